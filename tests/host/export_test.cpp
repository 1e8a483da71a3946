// --export-assets: the files written, and a path that is a file refused up front.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/export_assets.h"
#include "host/scratch.h"
#include "test_support.h"

TEST(ExportAssets, WritesTheSongAndTheContentSheetsWithoutStartingTheShow) {
  const auto dir = host_test::UniqueScratchPath("tavo export test") / "nested";
  test_support::FreshMachine();
  PortOptions options;
  options.exportDirectory = dir.string();
  ASSERT_EQ(ExportAssets(options), 0);
  EXPECT_EQ(std::filesystem::file_size(dir / "song.wav"), 44u + 28u * 65536u);
  for (const char* name : {"song.mod", "font.png", "greetings.png", "picture.png", "picture-background.png",
                           "stones.obj", "letters.obj", "bowl.obj", "figure.obj"})
    EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
  EXPECT_EQ(showPhase, 0);  // the show never started
  EXPECT_NE(test_support::CapturedText().find("loading audio.." + std::string(17, '.') + "done."), std::string::npos);
  std::string error;
  EXPECT_FALSE(CheckExportDirectory((dir / "song.wav").string(), error));
  EXPECT_NE(error.find("is not a directory"), std::string::npos);
  std::filesystem::remove_all(dir.parent_path());
}
