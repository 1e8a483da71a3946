// --export-assets: the files written, all or none of them, and directory problems found
// before anything starts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/export_assets.h"
#include "host/scratch.h"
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
  testing::internal::CaptureStdout();
  const int status = ExportAssets(options);
  const std::string listed = testing::internal::GetCapturedStdout();
  ASSERT_EQ(status, 0);
  EXPECT_EQ(fs::file_size(dir / "song.wav"), 44u + 28u * 65536u);
  for (const char* name : exported) EXPECT_TRUE(fs::exists(dir / name)) << name;
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), std::size(exported));  // no temporaries
  for (const char* name : exported)
    EXPECT_NE(listed.find("wrote " + dir.string() + "/" + name + "\n"), std::string::npos) << name << listed;
  EXPECT_EQ(showPhase, 0);  // the show never started
  EXPECT_NE(test_support::CapturedText().find("loading audio.." + std::string(17, '.') + "done."), std::string::npos);
  fs::remove_all(dir.parent_path());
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
