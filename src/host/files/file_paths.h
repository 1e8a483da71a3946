// Path names as the host's file code takes them apart and looks them up: a target's
// directory and base name, a name joined to a directory, a program on the PATH. Knows no
// files of its own and opens nothing but for the one move that names two paths.
#pragma once

#include <string>

// The directory part of path ("." for a bare name, "/" for one at the root).
std::string DirectoryOf(const std::string& path);
// The directory above dir, trailing slashes ignored ("." for a bare name, "/" at the root).
std::string ParentOf(const std::string& dir);
// The last component of path.
std::string BaseOf(const std::string& path);
// name inside dir.
std::string JoinedPath(const std::string& dir, const std::string& name);
// Where an executable of that name is on the PATH; empty when nowhere.
std::string FindOnPath(const std::string& name);
// The descriptor that path names in this process: 1 for "-" and "/dev/stdout", 2 for
// "/dev/stderr", N for "/dev/fd/N" and "/proc/self/fd/N"; -1 for any other path.
int DescriptorNamedBy(const std::string& path);
// Whether dir lies on one of the kernel's own file systems (/proc, /sys, ...), where no file
// can be made whatever the permissions say.
bool OnKernelFileSystem(const std::string& dir);
// Moves from to the name to only if that is free: 0, or -1 with errno (EEXIST when taken).
int RenameNoReplace(const std::string& from, const std::string& to);
