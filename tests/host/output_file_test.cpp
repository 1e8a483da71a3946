// Files written whole or not at all: the committed file, what a failure leaves (nothing new,
// an old file intact), planted links, a full disk, and the checks made before a run.
#include "host/files/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "host/files/message_text.h"
#include "host/scratch.h"

namespace {
namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// the same here. Where that matters, a test asks for the size or the entry count instead.
std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary, destroyed at the end of the statement, so the text is flushed and
// closed before the caller's next line.
void Put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Counts one level only. Dot files are included and "." and ".." are not, so a leftover temporary
// with a hidden name still raises the count.
size_t Entries(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

using host_test::SmallDisk;

TEST(OutputFile, CommitReplacesTheTargetAndLeavesNoTemporary) {
  host_test::ScratchDirectory scratch("output file");
  Put("kept.txt", "old");
  // 0640 differs from the 0644 a new file gets under the common umask of 022, so a mode carried
  // over can be told from a default one.
  chmod("kept.txt", 0640);
  std::string error;
  ASSERT_TRUE(WriteWholeFile("kept.txt", std::string_view("new contents"), error)) << error;
  ASSERT_TRUE(WriteWholeFile("fresh.txt", std::string_view(""), error)) << error;
  EXPECT_EQ(Contents("kept.txt"), "new contents");
  EXPECT_EQ(fs::file_size("fresh.txt"), 0u);
  EXPECT_EQ(fs::status("kept.txt").permissions() & fs::perms::all, fs::perms(0640));  // a replacement keeps the mode
  // umask can only be read by setting it, so a throwaway value goes in and the next call puts the
  // real one back.
  const mode_t mask = umask(022);
  umask(mask);
  EXPECT_EQ(static_cast<mode_t>(fs::status("fresh.txt").permissions() & fs::perms::all), 0666 & ~mask);
  EXPECT_EQ(Entries("."), 2u);
}

TEST(OutputFile, WhatIsNotCommittedLeavesNothingAndKeepsTheOldFile) {
  host_test::ScratchDirectory scratch("output file");
  Put("kept.txt", "old");
  {
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.Open("kept.txt", error)) << error;
    ASSERT_TRUE(file.Write("half of it"));
    // Nameless while written where the file system allows, so that even a SIGKILL leaves nothing.
    if (file.TemporaryPath().empty()) {
      // Only kept.txt has a name in the directory, although the new file is open and partly
      // written.
      EXPECT_EQ(Entries("."), 1u);
    } else {
      EXPECT_TRUE(fs::exists(file.TemporaryPath()));
    }
    EXPECT_EQ(Contents("kept.txt"), "old");
  }  // dropped before commit, as when a writer fails
  EXPECT_EQ(Contents("kept.txt"), "old");
  EXPECT_EQ(Entries("."), 1u);
}

TEST(OutputFile, TemporariesAreUniqueAndALinkAtTheTargetIsReplacedNotFollowed) {
  host_test::ScratchDirectory scratch("output file");
  Put("victim.txt", "precious");
  // The set-user-ID bit and the missing group and other bits make this mode easy to recognise,
  // should it be copied through the link to the new file.
  chmod("victim.txt", 04700);
  fs::create_symlink("victim.txt", "v.png");
  // Both are open on the same target at once, so a temporary name derived from the target alone
  // would collide.
  OutputFile a, b;
  std::string error;
  ASSERT_TRUE(a.Open("v.png", error)) << error;
  ASSERT_TRUE(b.Open("v.png", error)) << error;
  a.Write("picture");
  if (!a.TemporaryPath().empty()) {  // else nameless until the commit
    EXPECT_NE(a.TemporaryPath(), b.TemporaryPath());
  }
  // Dropping one writer must not disturb the other, whose data is still uncommitted.
  b.Discard();
  ASSERT_TRUE(a.Commit(error)) << error;
  EXPECT_EQ(Contents("victim.txt"), "precious");
  EXPECT_FALSE(fs::is_symlink("v.png"));
  EXPECT_EQ(Contents("v.png"), "picture");
  const mode_t mask = umask(022);
  umask(mask);
  // perms::mask is 07777 where perms::all is 0777, so a set-user-ID bit taken from the victim
  // would show up here.
  EXPECT_EQ(static_cast<mode_t>(fs::status("v.png").permissions() & fs::perms::mask), 0666 & ~mask);  // not the victim's
}

TEST(OutputFile, FailuresGiveTheReasonAndLeaveNothing) {
  host_test::ScratchDirectory scratch("output file");
  fs::create_directory("dir");
  // Opening a FIFO for writing normally blocks until a reader appears, and there is none, so
  // plainly opening the target would hang the test.
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  std::string error;
  struct Case {
    const char* target;
    const char* reason;
  } const cases[] = {
      {"missing/x.png", "No such file or directory"},
      {"dir", "is a directory, not a regular file"},
      {"pipe", "is a FIFO, not a regular file"},
      {"dir/", "not a file name"},
      {"", "not a file name"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(WriteWholeFile(c.target, std::string_view("x"), error)) << c.target;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.target << ": " << error;
  }
  EXPECT_TRUE(fs::is_directory("dir"));
  // Neither "dir" nor "dir/" may be taken as a place to put a file.
  EXPECT_EQ(Entries("dir"), 0u);
  EXPECT_EQ(Entries("."), 2u);
}

TEST(OutputFile, AFullDiskFailsTheCommitAndKeepsTheOldFile) {
  SmallDisk disk;
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
  const std::string target = (disk.path / "song.wav").string();
  std::string error;
  ASSERT_TRUE(WriteWholeFile(target, std::string_view("old"), error)) << error;
  // 204800 bytes, against the three of "old" that fitted just before.
  const std::vector<unsigned char> big(200 * 1024, 7);
  EXPECT_FALSE(WriteWholeFile(target, big, error));
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  EXPECT_EQ(Contents(target), "old");
  // song.wav alone: the part of the big file that did fit is gone too.
  EXPECT_EQ(Entries(disk.path), 1u);
}

TEST(OutputFile, PathChecksLookWithoutOpening) {
  host_test::ScratchDirectory scratch("output check");
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  fs::create_directory("dir");
  Put("file", "x");
  fs::create_symlink("file", "link");
  struct Case {
    std::string target;
    bool ok;
    const char* reason;
  } const cases[] = {
      {"new.png", true, ""},
      {"file", true, ""},
      {"link", true, ""},
      {"dir/new.png", true, ""},
      {"pipe", false, "is a FIFO"},
      {"/dev/null", false, "is a device"},
      {"dir", false, "is a directory"},
      {"missing/new.png", false, "No such file or directory"},
      {"file/new.png", false, "Not a directory"},
      {"", false, "not a file name"},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so no message carries over from the one before.
    std::string error;
    EXPECT_EQ(CheckOutputPath(c.target, error), c.ok) << c.target << ": " << error;
    // Accepted cases have an empty reason, which find locates at position 0 in any string, so this
    // line only tests the refusals.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.target << ": " << error;
    if (!c.ok) {
      EXPECT_NE(error.find(Quoted(c.target)), std::string::npos) << error;
    }
  }
  EXPECT_EQ(Entries("."), 4u);  // nothing made
}

TEST(OutputFile, PathChecksRefuseAReadOnlyDisk) {
  // A read-only mount refuses root as well, so unlike the permission test below this one can run
  // with full privileges.
  SmallDisk disk("size=64k", MS_RDONLY);
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
  std::string error;
  EXPECT_FALSE(CheckOutputPath((disk.path / "x.png").string(), error));
  EXPECT_NE(error.find("Read-only file system"), std::string::npos) << error;
  // The write must give the same reason as the check made beforehand.
  EXPECT_FALSE(WriteWholeFile((disk.path / "x.png").string(), std::string_view("x"), error));
  EXPECT_NE(error.find("Read-only file system"), std::string::npos) << error;
}

TEST(OutputFile, PathChecksRefuseWhatCannotBeWritten) {
  // Root passes the mode bits by, so the refusals expected below would not come.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
  host_test::ScratchDirectory scratch("output check");
  fs::create_directory("ro");
  Put("ro-file", "x");
  chmod("ro", 0555);
  chmod("ro-file", 0444);
  std::string error;
  EXPECT_FALSE(CheckOutputPath("ro/x.png", error));
  EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
  // The directory around ro-file is writable, so a rename over it would be allowed. The refusal
  // has to come from the file's own mode.
  EXPECT_FALSE(CheckOutputPath("ro-file", error));
  EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
  // Removing entries from a directory needs write permission on it, so at 0555 the scratch
  // directory's cleanup could not delete a file left inside.
  chmod("ro", 0755);
}

TEST(Quoted, ValuesComeOutOnOneLineAndCut) {
  struct Case {
    // A std::string with an explicit length, since a plain C string would end at the NUL. In the
    // C1 case the literal is split before "1m" because a hex escape would otherwise take in the 1
    // as another digit.
    std::string value;
    std::string shown;
  } const cases[] = {
      {"x.png", "'x.png'"},
      {"two\nlines", "'two\\nlines'"},
      {"tab\there", "'tab\\there'"},
      {std::string("nul\0x", 5), "'nul\\x00x'"},
      {"\x1b[2J", "'\\x1B[2J'"},
      {"it's", "'it\\'s'"},
      {"caf\xc3\xa9", "'caf\xc3\xa9'"},    // UTF-8 stays
      {"\xc2\x9b" "1m", "'\\xC2\\x9B1m'"},  // a C1 control does not
      {"\xff\xfe", "'\\xFF\\xFE'"},
      {std::string(61, 'a'), std::string("'").append(60, 'a') + "'..."},
      {std::string(60, 'a'), std::string("'").append(60, 'a') + "'"},
  };
  for (const Case& c : cases) EXPECT_EQ(Quoted(c.value), c.shown);
  // Each newline is shown as two characters, so 60 of them make 120, and two quotes and three dots
  // bring that to 125.
  EXPECT_LT(Quoted(std::string(10000, '\n')).size(), 130u);
}
}  // namespace
