// A bounded, deterministic fuzz of the option parser: argument vectors built at random from
// the option names of the option table, values near and past every limit, paths of every kind
// of file, control characters and random bytes. Each parse must end with either options in
// their documented ranges or one short line of error, create nothing, and give the same
// answer twice. Built as options_fuzz, a deterministic driver, and with clang as
// options_libfuzzer, libFuzzer's; CI runs both under the sanitizers.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "host/files/message_text.h"
#include "host/session/options.h"

namespace {
namespace fs = std::filesystem;

std::vector<std::string> OptionNames() {
  std::vector<std::string> names;
  for (const OptionHelp& option : OptionHelps()) names.push_back(option.name);
  return names;
}

const std::vector<std::string> values = {
    "", "0", "1", "-1", "2", "8", "9", "50", "1000", "1001", "2147483647", "2147483648", "-2147483648",
    "-2147483649", "99999999999999999999999", "+5", " 5", "5 ", "0x10", "1e3", "12x", "x", "-", "--", "-h",
    "4:3", "square", "stretch", "1280x960", "16x16", "15x16", "7680x4320", "7682x4320", "1281x960", "x960", "1280x",
    "5:a.png", "0:a.png", "-1:a.png", ":a.png", "5:", "5", "5:fifo", "5:/dev/null", "5:dir", "5:missing/a.png",
    "5:file/a.png", "a.mp4", "a.mkv", "a.webm", "a.avi", ".mp4", "fifo.mkv", "dir/a.mp4", "/dev/null.mp4",
    "missing/a.mp4", "dir", "file", "file/sub", "missing/deeper", "e", "a\nb", "\x1b[2J", "\t", "\xff\xfe",
    std::string(300, 'a'), std::string(5000, '9'), "5:" + std::string(300, 'p') + ".png",
};

std::string RandomBytes(std::mt19937& random) {
  std::string s(random() % 12, ' ');
  for (char& c : s) c = static_cast<char>(random() % 256);
  return s;
}

std::string Argument(std::mt19937& random, const std::vector<std::string>& names) {
  const std::string& name = names[random() % names.size()];
  switch (random() % 8) {
    case 0: return values[random() % values.size()];
    case 1: return name + "=" + values[random() % values.size()];
    case 2: return RandomBytes(random);
    case 3: return name.substr(0, random() % (name.size() + 1));
    default: return name;
  }
}

bool InRange(const PortOptions& o) {
  bool ok = o.fps >= 0 && o.fps <= 1000 && o.scale >= 0 && o.scale <= 8 && o.stopAt >= -1;
  ok = ok && o.captureWidth >= 16 && o.captureWidth <= 7680 && o.captureWidth % 2 == 0;
  ok = ok && o.captureHeight >= 16 && o.captureHeight <= 4320 && o.captureHeight % 2 == 0;
  for (const ScreenshotRequest& shot : o.screenshots) ok = ok && shot.tick >= 0 && !shot.path.empty();
  return ok && !o.showArguments.empty() && o.showArguments[0] == "tavo";
}

bool Same(const PortOptions& a, const PortOptions& b) {
  return a.headless == b.headless && a.fps == b.fps && a.seed == b.seed && a.capturePath == b.capturePath &&
         a.exportDirectory == b.exportDirectory && a.screenshots.size() == b.screenshots.size() &&
         a.showArguments == b.showArguments && a.help == b.help;
}

// Where the vectors' paths point: a directory, a file, two FIFOs; current while fuzzing.
fs::path MakeFixtures() {
  const fs::path work = fs::read_symlink("/proc/self/exe").parent_path() / "test-output" /
                        ("options fuzz " + std::to_string(getpid()));
  fs::create_directories(work / "dir");
  fs::current_path(work);
  mkfifo("fifo", 0600), mkfifo("fifo.mkv", 0600);
  std::fclose(std::fopen("file", "w"));
  return work;
}

size_t Entries(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// One vector parsed twice; false (with the reason) where an answer breaks a rule.
bool Holds(const std::vector<std::string>& args, bool& accepted, std::string& why) {
  std::vector<const char*> argvOf;
  for (const std::string& a : args) argvOf.push_back(a.c_str());
  PortOptions first, second;
  std::string error, again;
  accepted = ParsePortOptions(static_cast<int>(argvOf.size()), argvOf.data(), first, error);
  const bool twice = ParsePortOptions(static_cast<int>(argvOf.size()), argvOf.data(), second, again);
  why = error;
  if (accepted != twice || error != again) return false;
  if (accepted) return error.empty() && InRange(first) && Same(first, second);
  return !error.empty() && error.size() < 400 && error.find('\n') == std::string::npos;
}

void Report(const char* what, const std::vector<std::string>& args, const std::string& why) {
  std::fprintf(stderr, "options_fuzz: %s:", what);
  for (const std::string& a : args) std::fprintf(stderr, " %s", Quoted(a, 80).c_str());
  std::fprintf(stderr, " -> %s\n", Quoted(why, 200).c_str());
}

// A vector as a file: its arguments after the program name, each ended by a NUL byte.
void WriteCorpusEntry(const fs::path& dir, long n, const std::vector<std::string>& args) {
  std::string bytes;
  for (size_t k = 1; k < args.size(); ++k) bytes += args[k] + '\0';
  const fs::path entry = dir / std::to_string(n);
  if (std::FILE* f = std::fopen(entry.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}
}  // namespace

#ifdef TAVO_LIBFUZZER
// libFuzzer's entry: the input's NUL-separated pieces are the arguments.
fs::path fuzzWork;  // the fixtures, removed when libFuzzer exits

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzzWork.empty()) {
    fuzzWork = MakeFixtures();
    std::atexit([] { fs::remove_all(fuzzWork); });
  }
  const fs::path& work = fuzzWork;
  std::vector<std::string> args{"tavo"};
  std::string piece;
  for (size_t i = 0; i < size && args.size() < 64; ++i) {
    if (data[i] != 0) piece += static_cast<char>(data[i]);
    else args.push_back(piece), piece.clear();
  }
  if (!piece.empty()) args.push_back(piece);
  bool accepted = false;
  std::string why;
  if (!Holds(args, accepted, why)) Report("rule broken", args, why), std::abort();
  if (Entries(work) != 4) Report("files made or removed", args, why), std::abort();
  return 0;
}
#else
// options_fuzz [VECTORS [SEED [CORPUS-DIR]]]: with a directory, the vectors are also written
// there as a starting corpus for libFuzzer.
int main(int argc, char** argv) {
  const long vectors = argc > 1 ? std::atol(argv[1]) : 20000;
  std::mt19937 random(argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 1u);
  const fs::path corpus = argc > 3 ? fs::absolute(argv[3]) : fs::path();
  if (!corpus.empty()) fs::create_directories(corpus);
  const fs::path work = MakeFixtures();
  const std::vector<std::string> names = OptionNames();
  long accepted = 0, faults = 0;
  for (long n = 0; n < vectors; ++n) {
    std::vector<std::string> args{"tavo"};
    for (auto k = random() % 7; k > 0; --k) args.push_back(Argument(random, names));
    if (!corpus.empty()) WriteCorpusEntry(corpus, n, args);
    bool ok = false;
    std::string why;
    if (!Holds(args, ok, why) && ++faults <= 10) Report(("vector " + std::to_string(n)).c_str(), args, why);
    accepted += ok;
  }
  const size_t entries = Entries(work);
  fs::current_path(work.parent_path());
  fs::remove_all(work);
  if (entries != 4) {
    std::fprintf(stderr, "options_fuzz: parsing made or removed files (%zu entries)\n", entries);
    ++faults;
  }
  std::printf("options_fuzz: %ld vectors, %ld accepted, %ld faults\n", vectors, accepted, faults);
  return faults == 0 ? 0 : 1;
}
#endif

