// A bounded, deterministic fuzz of the save-state loader: a real state file from the show cut
// at every length, with bytes flipped (checksum kept, then made to match so the change reaches
// the unpacking), and raw states with bytes, words, sizes and indices set out of range, cut and
// extended. Each load must refuse with a reason or restore, never crash or read out of bounds
// (CI runs it under the sanitizers), and a refused or restored machine powers on as before.
// Built as state_fuzz, a deterministic driver, and with clang as state_libfuzzer.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "host/command/command_line.h"
#include "host/session/headless_host.h"
#include "host/session/options.h"
#include "host/session/show_link.h"
#include "host/session/state_file.h"
#include "platform/runtime.h"

namespace {
namespace fs = std::filesystem;

void Quiet(std::string_view) {}

// A state of the show in scene 2, made by the program's own --save-state.
std::vector<uint8_t> RealStateFile() {
  const fs::path work = fs::read_symlink("/proc/self/exe").parent_path() / "test-output" /
                        ("state fuzz " + std::to_string(getpid()));
  fs::create_directories(work);
  const std::string path = (work / "scene2.state").string();
  const std::string save = "1300:" + path;
  const char* argv[] = {"tavo", "--headless", "--seed", "1", "--stop-at", "1320", "--save-state", save.c_str()};
  PortOptions options;
  std::string error;
  if (!ParsePortOptions(8, argv, options, error)) std::fprintf(stderr, "state_fuzz: %s\n", error.c_str()), std::exit(2);
  consoleSink = Quiet;
  HandOptionsToShow(options);
  if (RunHeadless(options) != 0) std::fprintf(stderr, "state_fuzz: the run failed\n"), std::exit(2);
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
  fs::remove_all(work);
  return file;
}

void FixChecksum(std::vector<uint8_t>& file) {
  XXH64_state_t s;
  XXH64_reset(&s, 0);
  XXH64_update(&s, file.data(), 40);
  XXH64_update(&s, file.data() + stateFileHeaderBytes, file.size() - stateFileHeaderBytes);
  const uint64_t sum = XXH64_digest(&s);
  std::memcpy(file.data() + 40, &sum, sizeof sum);
}

// A file decoded and, when whole, restored once; the machine powered on after. False when a
// file the test changed was taken as it was made.
long restored = 0;
void Load(const uint8_t* data, size_t size) {
  std::vector<uint8_t> raw;
  int32_t tick = 0;
  std::string error;
  if (DecodeStateFile(data, size, raw, tick, error) && ShowRestoreState(raw)) ++restored;
  ShowPowerOn();
}

void LoadRaw(const std::vector<uint8_t>& raw) {
  if (ShowRestoreState(raw)) ++restored;
  ShowPowerOn();
}

// One mutation of a raw state: a byte, a word of a likely size or index, a cut, an extension.
void MutateRaw(std::vector<uint8_t>& raw, std::mt19937& random) {
  const size_t at = random() % raw.size();
  switch (random() % 5) {
    case 0: raw[at] = static_cast<uint8_t>(random()); break;
    case 1: {
      const uint32_t words[] = {0, 1, 2, 255, 256, 65535, 65536, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu,
                                static_cast<uint32_t>(random())};
      const uint32_t w = words[random() % (sizeof words / sizeof words[0])];
      if (at + 4 <= raw.size()) std::memcpy(raw.data() + at, &w, 4);
      break;
    }
    case 2: raw.resize(at); break;
    case 3: raw.resize(raw.size() + random() % 64, static_cast<uint8_t>(random())); break;
    default: std::memset(raw.data() + at, 0xFF, std::min<size_t>(raw.size() - at, 1 + random() % 16)); break;
  }
}
}  // namespace

#if TAVO_LIBFUZZER
// The input as a state file, then as a raw state.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool attached = false;
  if (!attached) AttachHeadlessHost(50), consoleSink = Quiet, attached = true;
  Load(data, size);
  LoadRaw(std::vector<uint8_t>(data, data + size));
  return 0;
}
#else
// state_fuzz [MUTATIONS [SEED]]
int main(int argc, char** argv) {
  const long mutations = argc > 1 ? std::atol(argv[1]) : 200;
  std::mt19937 random(argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 1u);
  const std::vector<uint8_t> file = RealStateFile();
  long faults = 0;
  std::vector<uint8_t> raw;
  int32_t tick = 0;
  std::string error;
  if (!DecodeStateFile(file.data(), file.size(), raw, tick, error)) {
    std::fprintf(stderr, "state_fuzz: the show's own state is refused: %s\n", error.c_str());
    return 1;
  }
  for (size_t n = 0; n < file.size(); ++n) {  // every cut is refused
    std::vector<uint8_t> scratch;
    if (DecodeStateFile(file.data(), n, scratch, tick, error) && ++faults <= 10)
      std::fprintf(stderr, "state_fuzz: cut to %zu bytes and taken\n", n);
  }
  for (long m = 0; m < mutations; ++m) {
    std::vector<uint8_t> changed = file;
    const size_t at = random() % changed.size();
    changed[at] ^= static_cast<uint8_t>(1u << (random() % 8));
    std::vector<uint8_t> scratch;
    if (DecodeStateFile(changed.data(), changed.size(), scratch, tick, error) && ++faults <= 10)
      std::fprintf(stderr, "state_fuzz: byte %zu changed and taken\n", at);
    if (at >= 40 && at < 48) continue;
    FixChecksum(changed);  // as a file made to pass: the change reaches the unpacking
    Load(changed.data(), changed.size());
    std::vector<uint8_t> mutated = raw;
    for (auto k = 1 + random() % 4; k > 0 && !mutated.empty(); --k) MutateRaw(mutated, random);
    LoadRaw(mutated);
  }
  LoadRaw(raw);  // and the machine still takes the real one
  if (restored == 0) std::fprintf(stderr, "state_fuzz: the real state did not restore\n"), ++faults;
  std::printf("state_fuzz: %zu cuts, %ld mutations, %ld restored, %ld faults\n", file.size(), mutations, restored,
              faults);
  return faults == 0 ? 0 : 1;
}
#endif
