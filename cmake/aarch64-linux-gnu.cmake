# Cross build for ARM64 Linux with Debian's g++-aarch64-linux-gnu; libraries from the arm64
# multiarch packages; programs run under qemu-aarch64 (tests and test discovery included).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# The loader from libc6:arm64, not the cross sysroot's: that one is an older glibc build than the
# libc.so.6 it then finds in /lib/aarch64-linux-gnu, and the pair hangs in the first pthread_create.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)
# Only the arm64 halves of multiarch packages, for find_package and pkg-config alike.
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
