// Save-state files: the layout below, little-endian, checked whole before anything is used.
//   0  "TAVOSTAT"   8  version   12  0   16  layout id   24  show tick   28  raw size
//   32 packed size  36  0        40  XXH64 of bytes 0..39 and the packed state (seed 0)
//   48 the state, one zstd frame
#include "host/session/state_file.h"

#if TAVO_HAS_ZSTD
#include <zstd.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstring>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "host/files/message_text.h"
#include "host/files/output_file.h"
#include "host/session/session.h"
#include "host/session/show_link.h"

namespace {
constexpr char magic[8] = {'T', 'A', 'V', 'O', 'S', 'T', 'A', 'T'};

// Overwrites bytes in place and never grows the vector, so the caller sizes it first. memcpy
// allows any offset, and the bytes keep the machine's own order, which matches the file on a
// little-endian machine.
template <typename T>
void Put(std::vector<uint8_t>& out, size_t at, T value) {
  std::memcpy(out.data() + at, &value, sizeof value);
}
template <typename T>
T Get(const uint8_t* in, size_t at) {
  T value;
  std::memcpy(&value, in + at, sizeof value);
  return value;
}

// Bytes 40..47 are left out because the result is stored there; writer and reader thus hash the
// same bytes whatever that field holds. The size must be at least the header's, or the subtraction
// wraps.
uint64_t Checksum(const uint8_t* file, size_t size) {
  XXH64_state_t state;
  XXH64_reset(&state, 0);
  XXH64_update(&state, file, 40);
  XXH64_update(&state, file + stateFileHeaderBytes, size - stateFileHeaderBytes);
  return XXH64_digest(&state);
}
}  // namespace

#if TAVO_HAS_ZSTD
std::vector<uint8_t> CompressState(const std::vector<uint8_t>& raw, int level) {
  std::vector<uint8_t> packed(ZSTD_compressBound(raw.size()));
  const size_t n = ZSTD_compress(packed.data(), packed.size(), raw.data(), raw.size(), level);
  // A zstd failure becomes an empty vector, which the StateStore contract reads as a state not
  // kept.
  packed.resize(ZSTD_isError(n) ? 0 : n);
  return packed;
}

bool DecompressState(const uint8_t* packed, size_t size, size_t rawSize, std::vector<uint8_t>& raw) {
  // The limit is tested first so that a forged size cannot cause a huge allocation below. zstd
  // reports an unknown or invalid content size as a value near the top of 64 bits, which no
  // rawSize within the limit equals.
  if (rawSize > stateRawLimit || ZSTD_getFrameContentSize(packed, size) != rawSize) return false;
  if (ZSTD_findFrameCompressedSize(packed, size) != size) return false;  // one frame, nothing after it
  raw.resize(rawSize);
  const size_t n = ZSTD_decompress(raw.data(), raw.size(), packed, size);
  return !ZSTD_isError(n) && n == rawSize;
}
#else
std::vector<uint8_t> CompressState(const std::vector<uint8_t>& raw, int) { return raw; }

// Without zstd the packed form is the raw state itself, so the two sizes must agree.
bool DecompressState(const uint8_t* packed, size_t size, size_t rawSize, std::vector<uint8_t>& raw) {
  if (size != rawSize || rawSize > stateRawLimit) return false;
  raw.assign(packed, packed + size);
  return true;
}
#endif

std::vector<uint8_t> EncodeStateFile(const std::vector<uint8_t>& raw, int32_t tick) {
  const std::vector<uint8_t> packed = CompressState(raw, 3);
  std::vector<uint8_t> file(stateFileHeaderBytes);
  std::memcpy(file.data(), magic, sizeof magic);
  Put<uint32_t>(file, 8, stateFileVersion);
  Put<uint32_t>(file, 12, 0);
  Put<uint64_t>(file, 16, ShowStateLayoutId());
  Put<int32_t>(file, 24, tick);
  Put<uint32_t>(file, 28, static_cast<uint32_t>(raw.size()));
  Put<uint32_t>(file, 32, static_cast<uint32_t>(packed.size()));
  Put<uint32_t>(file, 36, 0);
  file.insert(file.end(), packed.begin(), packed.end());
  // Written last, since it covers the header fields above and the packed state; a field changed
  // after this makes the file fail its check.
  Put<uint64_t>(file, 40, Checksum(file.data(), file.size()));
  return file;
}

bool DecodeStateFile(const uint8_t* file, size_t size, std::vector<uint8_t>& raw, int32_t& tick, std::string& error) {
  error.clear();
  // The magic goes before the header's length, so a short foreign file is called foreign rather
  // than truncated.
  if (size < sizeof magic || std::memcmp(file, magic, sizeof magic) != 0) return error = "not a tavo state file", false;
  if (size < stateFileHeaderBytes) return error = "truncated", false;
  const uint32_t version = Get<uint32_t>(file, 8);
  const uint32_t packedSize = Get<uint32_t>(file, 32);
#if !TAVO_HAS_ZSTD
  if (version == stateFileVersion) return error = "cannot be read by this build (no zstd)", false;
#endif
  // The order gives the most useful reason: version and layout come before the checksum, so a file
  // of another build is not called corrupted. The size is already at least 48, so the subtractions
  // cannot wrap: with a packed size of 20, a 60-byte file leaves 12 and is truncated, a 70-byte
  // one leaves 22 and has bytes after its end. On failure raw and tick may already have been
  // written.
  if (version > stateFileVersion) error = "made by a newer tavo (format " + std::to_string(version) + ")";
  else if (version != stateFileVersion) error = "unknown format " + std::to_string(version);
  else if (Get<uint64_t>(file, 16) != ShowStateLayoutId()) error = "made by another build of tavo (its state layout differs)";
  else if (size - stateFileHeaderBytes < packedSize) error = "truncated";
  else if (size - stateFileHeaderBytes > packedSize) error = "has bytes after its end";
  else if (Get<uint32_t>(file, 12) != 0 || Get<uint32_t>(file, 36) != 0 || Get<uint64_t>(file, 40) != Checksum(file, size))
    error = "corrupted (its checksum does not match)";
  else if (!DecompressState(file + stateFileHeaderBytes, packedSize, Get<uint32_t>(file, 28), raw))
    error = "corrupted (its state does not unpack)";
  else if ((tick = Get<int32_t>(file, 24)) < 0 || tick >= showLengthTicks)
    error = "holds a show tick out of range";
  return error.empty();
}

// Only a regular file of a state file's size at most is read (not a FIFO, a device, /dev/zero).
bool ReadStateFile(const std::string& path, std::vector<uint8_t>& file, std::string& reason) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return reason = std::strerror(errno), false;
  // Tested before open, because opening a FIFO for reading waits for a writer.
  if (!S_ISREG(info.st_mode)) return reason = "not a regular file", false;
  if (static_cast<uint64_t>(info.st_size) > stateFileHeaderBytes + stateRawLimit) return reason = "too large", false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return reason = std::strerror(errno), false;
  file.resize(static_cast<size_t>(info.st_size));
  size_t got = 0;
  while (got < file.size()) {
    const ssize_t n = read(fd, file.data() + got, file.size() - got);
    // A signal may interrupt the read before it delivers anything; that is retried, while end of
    // file or another error keeps what has arrived.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  file.resize(got);  // a file cut while read is refused below as truncated
  return true;
}

// Kept states are packed at level 1 as the show plays, trading size for speed; files go through
// EncodeStateFile at level 3. The extern declaration in session.h gives this const object external
// linkage.
const StateStore fileStateStore = {
    [](const std::vector<uint8_t>& raw) { return CompressState(raw, 1); },
    [](const std::vector<uint8_t>& packed, size_t rawSize, std::vector<uint8_t>& raw) {
      return DecompressState(packed.data(), packed.size(), rawSize, raw);
    },
    [](const std::string& path, const std::vector<uint8_t>& raw, int32_t tick, std::string& error) {
      return WriteWholeFile(path, EncodeStateFile(raw, tick), error);
    },
};

bool LoadStateFile(const std::string& path, std::vector<uint8_t>& raw, int32_t& tick, std::string& error) {
  std::string reason;
  std::vector<uint8_t> file;
  // Each step runs only if the one before succeeded, and the first two leave their own reason; the
  // trial restore returns just a bool, so its reason is set here. On success raw and tick hold the
  // state for the caller to restore later.
  if (ReadStateFile(path, file, reason) && DecodeStateFile(file.data(), file.size(), raw, tick, reason) && !ShowRestoreState(raw))
    reason = "holds a value this build cannot run (out of range)";
  // Runs on failure too, even when no restore was tried, so any show state from before the call is
  // lost: load before the show starts.
  ShowPowerOn();  // the trial restore undone
  if (reason.empty()) return true;
  error = "cannot load state file " + Quoted(path) + ": " + reason;
  return false;
}
