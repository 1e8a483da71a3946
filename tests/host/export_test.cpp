// --export-assets: the files written, all or none of them, and directory problems found
// before anything starts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "host/export/export_assets.h"
#include "host/scratch.h"
#include "host/session/options.h"
#include "host/tavo_process.h"
#include "test_support.h"

namespace {
namespace fs = std::filesystem;

const char* const exported[] = {"song.wav", "song.mod", "font.png", "greetings.png", "picture.png",
                                "picture-background.png", "stones.obj", "stones.mtl", "letters.obj", "letters.mtl",
                                "bowl.obj", "bowl.mtl", "figure.obj", "figure.mtl"};

TEST(ExportAssets, WritesTheSongAndTheContentSheetsWithoutStartingTheShow) {
  const auto dir = host_test::UniqueScratchPath("tavo export test") / "nested";
  test_support::FreshMachine();
  PortOptions options;
  options.exportDirectory = dir.string();
  testing::internal::CaptureStderr();
  const int status = ExportAssets(options);
  const std::string listed = testing::internal::GetCapturedStderr();
  ASSERT_EQ(status, 0);
  EXPECT_EQ(fs::file_size(dir / "song.wav"), 44u + 28u * 65536u);
  for (const char* name : exported) EXPECT_TRUE(fs::exists(dir / name)) << name;
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), std::size(exported));  // no temporaries
  EXPECT_EQ(listed.rfind("tavo: exported 14 files into '" + dir.string() + "': song.wav, ", 0), 0u) << listed;
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 1) << listed;
  for (const char* name : exported) EXPECT_NE(listed.find(name), std::string::npos) << name << listed;
  EXPECT_EQ(showPhase, 0);  // the show never started
  EXPECT_NE(test_support::CapturedText().find("loading audio.." + std::string(17, '.') + "done."), std::string::npos);
  fs::remove_all(dir.parent_path());
}

// What a user opening the files sees is what the show shows: each reference screen is the
// show's own screen and DAC at that moment (tests/scenes).
TEST(ExportAssets, PicturesAndMaterialsComeInTheColoursTheShowShowsThem) {
  const auto dir = host_test::UniqueScratchPath("tavo export colours");
  test_support::FreshMachine();
  PortOptions options;
  options.exportDirectory = dir.string();
  testing::internal::CaptureStderr();
  ASSERT_EQ(ExportAssets(options), 0);
  testing::internal::GetCapturedStderr();
  struct Image {
    std::vector<uint8_t> pixels, rgb;
    int width = 0, height = 0;
  };
  const auto read = [](const fs::path& path) {
    Image image;
    EXPECT_TRUE(test_support::ReadIndexedPng(path.string(), image.pixels, image.rgb, image.width, image.height)) << path;
    EXPECT_EQ(image.rgb.size(), 3u * 256) << path << ": not indexed";
    return image;
  };
  for (const char* sheet : {"font.png", "greetings.png", "picture.png"}) read(dir / sheet);
  // The darkened background is scene 5's screen before it melts, pixel for pixel, colour for colour.
  const Image background = read(dir / "picture-background.png"), picture = read(dir / "picture.png");
  const Image melt = read(fs::path(TAVO_GOLDEN_DIR) / "scene5_picture.png");
  int differing = 0, differingColours = 0;
  for (size_t i = 0; i < melt.pixels.size() && background.pixels.size() == melt.pixels.size(); ++i) {
    const uint8_t p = melt.pixels[i];
    differing += background.pixels[i] != p;
    for (int c = 0; c < 3; ++c) differingColours += background.rgb[3 * p + c] != melt.rgb[3 * p + c];
  }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(differingColours, 0);
  // The picture keeps its levels 0..63; its brightest shows warm, as on screen.
  const uint8_t brightest = *std::max_element(picture.pixels.begin(), picture.pixels.end());
  EXPECT_EQ(brightest, 63);
  const uint8_t* warm = &picture.rgb[3 * brightest];
  EXPECT_TRUE(warm[0] > warm[1] && warm[1] > warm[2]) << int(warm[0]) << " " << int(warm[1]) << " " << int(warm[2]);
  // The models' materials: each entry as the scene's screen shows it (within the palettes' noise).
  const struct {
    const char* model;
    const char* screen;
    int offset;  // the scene's model walk
  } models[] = {{"stones", "stone_circle_2000", 0}, {"bowl", "scene4_flight", 64}};
  for (const auto& m : models) {
    const Image screen = read(fs::path(TAVO_GOLDEN_DIR) / (std::string(m.screen) + ".png"));
    std::ifstream mtl(dir / (std::string(m.model) + ".mtl"));
    int colours = 0;
    for (std::string word, name; mtl >> word;) {
      if (word == "newmtl") mtl >> name;
      if (word != "Kd") continue;
      double kd[3];
      mtl >> kd[0] >> kd[1] >> kd[2];
      const int e = (std::stoi(name.substr(1)) + m.offset) & 0xFF;
      for (int c = 0; c < 3; ++c)  // DAC levels, one of noise, four decimals
        EXPECT_NEAR(kd[c] * 63, std::round(screen.rgb[3 * e + c] * 63 / 255.0), 1.01) << m.model << " " << name;
      ++colours;
    }
    EXPECT_GT(colours, 3) << m.model;
  }
  fs::remove_all(dir);
}

TEST(ExportAssets, AFullDiskLeavesNoneOfTheFilesAndNoDirectoryItMade) {
  host_test::SmallDisk disk("size=1900k");  // the song fits, not everything
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
  std::ofstream(disk.path / "song.mod") << "an older export";
  for (const fs::path& dir : {disk.path, disk.path / "new" / "nested"}) {
    test_support::FreshMachine();
    PortOptions options;
    options.exportDirectory = dir.string();
    testing::internal::CaptureStderr();
    EXPECT_EQ(ExportAssets(options), 1) << dir;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("No space left on device; nothing exported"), std::string::npos) << said;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(disk.path), fs::directory_iterator()), 1);
  std::ifstream old(disk.path / "song.mod");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), std::istreambuf_iterator<char>()), "an older export");
}

// Every entry of dir as what it is: a file's size and hash, a link's target, or its kind.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> seen;
  if (!fs::exists(dir)) return seen;
  for (const auto& e : fs::directory_iterator(dir)) {
    const auto status = fs::symlink_status(e.path());
    std::string& what = seen[e.path().filename().string()];
    if (fs::is_symlink(status)) what = "link to " + fs::read_symlink(e.path()).string();
    else if (fs::is_regular_file(status)) {
      std::ifstream in(e.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      what = std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>()(bytes));
    } else what = fs::is_directory(status) ? "a directory" : "something else";
  }
  return seen;
}

int Export(const std::string& dir, std::string* said = nullptr) {
  test_support::FreshMachine();
  PortOptions options;
  options.exportDirectory = dir;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  const int status = ExportAssets(options);
  testing::internal::GetCapturedStdout();
  const std::string errors = testing::internal::GetCapturedStderr();
  if (said) *said = errors;
  return status;
}

// A re-export that fails at its last file, or its first, leaves the earlier export as it
// was: the files renamed before the failure are put back, a user's link at a name too.
TEST(ExportAssets, AFailedReExportKeepsEveryEarlierFile) {
  const struct {
    const char* name;
    const char* plant;
  } cases[] = {{"figure.mtl", "directory"}, {"figure.mtl", "fifo"}, {"song.wav", "directory"}};
  for (const auto& c : cases) {
    const host_test::ScratchDirectory scratch("export again");
    ASSERT_EQ(Export("ex"), 0);
    fs::remove("ex/song.wav");
    fs::create_symlink("../mine.wav", "ex/song.wav");
    fs::remove(fs::path("ex") / c.name);
    if (std::string(c.plant) == "fifo") ASSERT_EQ(mkfifo(("ex/" + std::string(c.name)).c_str(), 0600), 0);
    else fs::create_directory(fs::path("ex") / c.name);
    const auto before = Snapshot("ex");
    std::string said;
    EXPECT_EQ(Export("ex", &said), 1) << c.name << " " << c.plant;
    EXPECT_NE(said.find("nothing exported"), std::string::npos) << said;
    const std::string kind = std::string(c.plant) == "fifo" ? "is a FIFO" : "is a directory";
    EXPECT_NE(said.find(kind), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(Snapshot("ex"), before) << c.name << " " << c.plant;
  }
}

// A signal at any point of the writing: the run ends by it as it would have, and leaves no
// temporary, no directory it made and the older files as they were (or, for a Ctrl-C that
// came too late to matter, the whole new set).
TEST(ExportAssets, AnInterruptedExportLeavesWhatWasThere) {
  if (host_test::TavoProgram().empty()) GTEST_SKIP() << "no tavo program beside the tests";
  const host_test::ScratchDirectory scratch("export interrupted");
  ASSERT_EQ(Export("ex"), 0);
  const auto older = Snapshot("ex");
  int caught = 0;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    for (const std::string dir : {"ex", "new/sub"}) {
      const auto before = Snapshot(dir);
      host_test::TavoProcess tavo = host_test::StartTavo({"--export-assets", dir});
      // Stopped once its first temporary is there, then signalled: somewhere in the writing.
      bool writing = false;
      siginfo_t info{};
      while (!writing && waitid(P_PID, static_cast<id_t>(tavo.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
             info.si_pid == 0) {
        std::error_code none;
        for (const auto& e : fs::directory_iterator(dir, none))
          if (e.path().filename().string()[0] == '.') writing = true;
      }
      if (writing) kill(tavo.pid, SIGSTOP), kill(tavo.pid, signal), kill(tavo.pid, SIGCONT);
      const host_test::TavoEnd end = host_test::WaitForTavo(tavo);
      const auto after = Snapshot(dir);
      if (WIFSIGNALED(end.status)) {
        ++caught;
        EXPECT_EQ(WTERMSIG(end.status), signal);
        EXPECT_EQ(after, before) << strsignal(signal) << " into " << dir;
        if (dir != "ex") {
          EXPECT_FALSE(fs::exists("new")) << strsignal(signal);
        }
      } else {
        EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) << end.errors;
        EXPECT_EQ(after.size(), older.size()) << strsignal(signal) << " into " << dir;
      }
      fs::remove_all("new");
    }
  }
  EXPECT_GT(caught, 0);
}

// Past the file size limit the write fails and says so; the run is not killed by SIGXFSZ.
TEST(ExportAssets, AFileSizeLimitFailsTheExportWithAMessage) {
  if (host_test::TavoProgram().empty()) GTEST_SKIP() << "no tavo program beside the tests";
  const host_test::ScratchDirectory scratch("export size limit");
  const host_test::TavoEnd end = host_test::RunTavo({"--export-assets", "new/ex"}, host_test::FileSizeLimit(100 * 1024));
  ASSERT_TRUE(WIFEXITED(end.status)) << "ended by signal " << WTERMSIG(end.status);
  EXPECT_EQ(WEXITSTATUS(end.status), 1) << end.errors;
  EXPECT_NE(end.errors.find("File too large; nothing exported"), std::string::npos) << end.errors;
  EXPECT_TRUE(fs::is_empty(".")) << "leftovers";
}

TEST(ExportAssets, DirectoryProblemsAreFoundUpFrontWithTheReason) {
  const host_test::ScratchDirectory scratch("export check");
  std::ofstream("file") << "x";
  fs::create_directory("dir");
  const struct {
    const char* dir;
    bool ok;
    const char* reason;
  } cases[] = {
      {"dir", true, ""},
      {"new/deeper", true, ""},  // made when exporting
      {"dir/new", true, ""},
      {"file", false, "'file': it exists and is not a directory"},
      {"file/sub", false, "'file/sub': Not a directory"},
      {"", false, "needs a directory"},
      {"/proc/x", false, "'/proc/x': it lies on a kernel file system"},
      {"/sys/new/deeper", false, "'/sys/new/deeper': it lies on a kernel file system"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(CheckExportDirectory(c.dir, error), c.ok) << c.dir << ": " << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.dir << ": " << error;
  }
  EXPECT_FALSE(fs::exists("new"));  // checking makes nothing
  host_test::SmallDisk readOnly("size=64k", MS_RDONLY);
  if (!readOnly.mounted) return;
  std::string error;
  EXPECT_FALSE(CheckExportDirectory((readOnly.path / "a" / "b").string(), error));
  EXPECT_NE(error.find("Read-only file system"), std::string::npos) << error;
}
}  // namespace
