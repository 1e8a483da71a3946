// The port's command line: accepted forms, and one clear line for every refusal.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host/command/scene_list.h"
#include "host/command/usage_text.h"
#include "host/scratch.h"
#include "host/session/options.h"

namespace {
// Puts the program name in front, as argv has it, so each case lists just what follows "tavo".
// That is why showArguments holds the name at index 0 and the show's own first argument at index
// 1. The list is taken by value, so the insertion leaves the case tables untouched.
bool Parse(std::vector<const char*> args, PortOptions& options, std::string& error) {
  args.insert(args.begin(), "tavo");
  return ParsePortOptions(static_cast<int>(args.size()), args.data(), options, error);
}
}  // namespace

TEST(PortOptions, AcceptedFormsSetTheirFields) {
  PortOptions o;
  std::string error;
  // Both ways of giving a value are mixed here: "--fps=0" joined, the others as the next argument.
  // A dash does not decide by itself: "-3" is taken as the seed since --seed wants a value, while
  // "-5" stands where an option could and goes to the show. With the name that leaves {"tavo",
  // "-5", "x"}.
  ASSERT_TRUE(Parse({"--headless", "--seed", "-3", "--fps=0", "--stop-at", "12", "-5", "x"}, o, error)) << error;
  EXPECT_TRUE(o.headless);
  EXPECT_TRUE(o.seedGiven);
  EXPECT_EQ(o.seed, -3);
  EXPECT_EQ(o.fps, 0);
  EXPECT_EQ(o.stopAt, 12);
  ASSERT_EQ(o.showArguments.size(), 3u);
  EXPECT_EQ(o.showArguments[1], "-5");  // the show's first argument
  EXPECT_EQ(o.showArguments[2], "x");
}

TEST(PortOptions, DoubleDashEndsThePortOptions) {
  PortOptions o;
  std::string error;
  ASSERT_TRUE(Parse({"--", "--seed"}, o, error));
  // The "--" itself is dropped, so "--seed" follows the program name directly and is not refused
  // for lacking a value. at() throws on a short list, which fails the test instead of reading past
  // the end.
  EXPECT_EQ(o.showArguments.at(1), "--seed");
  EXPECT_FALSE(o.seedGiven);
}

TEST(PortOptions, RefusalsNameTheProblem) {
  const host_test::ScratchDirectory scratch("options");  // where a.mp4 is tried for writing
  // Each mention is a part of the expected message, so a row pins the wording that names the
  // problem and leaves the rest free. Numbers are tried just past their limits: 1001 for --fps,
  // and tick 10789, one after the last that --stop-at takes.
  const struct {
    std::vector<const char*> args;
    const char* mention;
  } cases[] = {
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"--seed"}, "--seed needs a value"},
      {{"--seed", "12x"}, "--seed needs a whole number"},
      {{"--seed", "99999999999"}, "--seed needs a whole number"},
      {{"--fps", "-1"}, "--fps needs"},
      {{"--fps", "1001"}, "--fps needs"},
      {{"--scale", "0"}, "--scale needs"},
      {{"--stop-at", ""}, "--stop-at needs"},
      {{"--screenshot", "12"}, "--screenshot needs TICK:FILE"},
      {{"--screenshot", "x:a.png"}, "--screenshot needs TICK:FILE"},
      {{"--screenshot", "5:"}, "--screenshot needs TICK:FILE"},
      {{"--screenshot", "5:/nonexistent-dir/a.png"}, "cannot write screenshot file"},
      {{"--headless=1"}, "--headless takes no value"},
      {{"--capture", "show.avi"}, "--capture needs a file name ending in .mp4, .mkv or .webm"},
      {{"--capture", "/nonexistent-dir/a.mp4"}, "cannot write capture file '/nonexistent-dir/a.mp4'"},
      {{"--capture", "a.mp4", "--fps", "0"}, "--capture needs frame slots"},
      {{"--capture-size", "1281x960"}, "--capture-size needs WIDTHxHEIGHT"},
      {{"--capture-size", "8x8"}, "--capture-size needs WIDTHxHEIGHT"},
      {{"--capture-size", "1280"}, "--capture-size needs WIDTHxHEIGHT"},
      {{"--aspect", "wide"}, "--aspect needs 4:3, square or stretch"},
      {{"--capture", "a.mp4", "--benchmark"}, "--capture is a run of its own: not with --benchmark"},
      {{"--stop-at", "10789"}, "--stop-at '10789' is past the show's end (tick 10788)"},
      {{"--seed", "1\n2"}, "not '1\\n2'"},  // one line, whatever the value holds
      {{"--screenshot", "5:pipe"}, "cannot write screenshot file 'pipe': is a FIFO"},
      {{"--capture", "pipe.mkv"}, "cannot write capture file 'pipe.mkv': is a FIFO"},
      {{"--screenshot", "5:/dev/full"}, "'/dev/full': is a device"},
      {{"--export-assets", "a.mp4/x"}, "cannot export into 'a.mp4/x'"},
      {{"--headless=\x1b[2J"}, "--headless takes no value, not '\\x1B[2J'"},
  };
  // The FIFOs have to exist before the loop, since the rows naming them expect "is a FIFO".
  // Nothing reads from them: a plain blocking open for writing would wait forever, so the parser
  // must find out the kind without one.
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  ASSERT_EQ(mkfifo("pipe.mkv", 0600), 0);
  // An ordinary file of this name makes "a.mp4/x" a path below something that is not a directory,
  // which the --export-assets row relies on.
  std::FILE* existing = std::fopen("a.mp4", "w");
  std::fclose(existing);
  for (const auto& c : cases) {
    // New options for each row, or a field set by one row could cause or hide a refusal in the
    // next.
    PortOptions o;
    std::string error;
    EXPECT_FALSE(Parse(c.args, o, error)) << c.mention;
    EXPECT_NE(error.find(c.mention), std::string::npos) << error;
    // Holds even for the value with a line break in it: "1\n2" has to come back with a backslash
    // and an n in place of the break.
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
  PortOptions o;
  std::string error;
  // A value of 10000 digits must not be echoed whole: the message stays under 200 bytes. The
  // temporary string lives until Parse has returned, so the pointer is good for the whole call.
  EXPECT_FALSE(Parse({"--seed", std::string(10000, '7').c_str()}, o, error));
  EXPECT_LT(error.size(), 200u) << error;
}

// Each pair that cannot mean anything is refused in one line naming both; the usage says so.
TEST(PortOptions, ConflictingOptionsAreRefused) {
  const host_test::ScratchDirectory scratch("options");
  // The order typed does not matter: "--fps 0 --capture" gets the message that starts with
  // --capture. Values are compared as numbers, not as text, so "00" is refused as --fps 0.
  const struct {
    std::vector<const char*> args;
    const char* mention;  // null: accepted
  } cases[] = {
      {{"--export-assets", "e", "--capture", "x.mkv"}, "--export-assets writes files without playing the show: not with --capture"},
      {{"--export-assets", "e", "--screenshot", "5:x.png"}, "not with --screenshot"},
      {{"--export-assets", "e", "--headless"}, "not with --headless"},
      {{"--export-assets", "e", "--benchmark"}, "not with --benchmark"},
      {{"--export-assets", "e", "--stop-at", "5"}, "not with --stop-at"},
      {{"--export-assets", "e", "--fps", "50"}, "not with --fps"},
      {{"--export-assets", "e", "--start-at", "scene 2"}, "not with --start-at"},
      {{"--export-assets", "e", "--scale", "2"}, "not with --scale"},
      {{"--export-assets", "e", "--aspect", "square"}, "not with --aspect"},
      {{"--headless", "--fullscreen"}, "--fullscreen is for the window: not with --headless"},
      {{"--headless", "--scale", "2"}, "--scale is for the window: not with --headless"},
      {{"--benchmark", "--integer-scaling"}, "--integer-scaling is for the window: not with --benchmark"},
      {{"--capture", "x.mkv", "--fullscreen"}, "--fullscreen is for the window: not with --capture"},
      {{"--headless", "--aspect", "square"}, "--aspect is for the window or a capture: not with --headless"},
      {{"--capture-size", "640x480"}, "--capture-size sizes a capture's video: not without --capture"},
      {{"--fingerprint", "--scale", "2"}, "--scale is for the window: not with --fingerprint"},
      {{"--export-assets", "e", "--fingerprint"}, "not with --fingerprint"},
      {{"--capture", "x.mkv", "--fingerprint"}, "--capture is a run of its own: not with --fingerprint"},
      {{"--fps", "0", "--capture", "x.mkv"}, "--capture needs frame slots: not with --fps 0"},
      {{"--headless", "--stop-at", "10788"}, nullptr},  // the show's end itself
      {{"--capture", "x.mkv", "--fps", "00"}, "not with --fps 0"},
      {{"--export-assets", "e", "--seed", "3", "0"}, nullptr},
      {{"--capture", "x.mkv", "--aspect", "square", "--capture-size", "640x480"}, nullptr},
      {{"--headless", "--screenshot", "5:x.png", "--stop-at", "9"}, nullptr},
      {{"--fullscreen", "--scale", "2", "--aspect", "stretch"}, nullptr},
      {{"--help", "--headless", "--fullscreen"}, nullptr},  // help answers whatever else is given
  };
  for (const auto& c : cases) {
    PortOptions o;
    std::string error;
    // One comparison covers both kinds of row: parsing must succeed exactly when mention is null.
    // The failure text reads args[1], so a new row needs at least two arguments.
    EXPECT_EQ(Parse(c.args, o, error), c.mention == nullptr) << c.args[0] << " " << c.args[1] << ": " << error;
    if (c.mention) {
      EXPECT_NE(error.find(c.mention), std::string::npos) << error;
    }
  }
  const std::string usage = UsageText();
  EXPECT_NE(usage.find("Refused together"), std::string::npos);
}

TEST(PortOptions, DashHAsksForHelpAndTheUsageSaysWhatTheProgramIs) {
  for (const char* ask : {"-h", "--help"}) {
    PortOptions o;
    std::string error;
    ASSERT_TRUE(Parse({ask}, o, error)) << error;
    EXPECT_TRUE(o.help) << ask;
    EXPECT_EQ(o.showArguments.size(), 1u) << ask;  // not the show's
  }
  PortOptions o;
  std::string error;
  ASSERT_TRUE(Parse({"-5", "--", "-h"}, o, error));
  EXPECT_FALSE(o.help);  // after --, everything is the show's
  const std::string usage = UsageText();
  // rfind with position 0 can match only at the very start, so this tests for a prefix.
  EXPECT_EQ(usage.rfind("tavo: ", 0), 0u);
  EXPECT_LT(usage.find('\n'), 110u);  // a one-line description first
  for (const char* said : {"1/50 s", "Exit status:\n", "  2 ", "A bad command line", "With no display", "-h"})
    EXPECT_NE(usage.find(said), std::string::npos) << said;
  // The line break and indent before the status, and the space after it, tie the match to the
  // start of an entry. Otherwise "1" would be found inside "129, 131, 143".
  for (const char* status : {"0", "1", "2", "129, 131, 143", "130", "200"})
    EXPECT_NE(usage.find("\n  " + std::string(status) + " "), std::string::npos) << status;
}

// Splits at any run of white space, so indents and line breaks vanish and two wrappings of a text
// compare equal when they have the same words in the same order.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// Wrapped at spaces to the width asked (40 at the least): no line wider, no word cut or lost.
TEST(PortOptions, TheUsageTextWrapsAtWordsToTheWidth) {
  const std::vector<std::string> words = Words(UsageText(1000));
  // 20 lies below the smallest width, so its lines are measured against 40 further down.
  for (const int columns : {20, 40, 57, 80, 132}) {
    const std::string usage = UsageText(columns);
    EXPECT_EQ(Words(usage), words) << columns;
    std::istringstream lines(usage);
    for (std::string line; std::getline(lines, line);) {
      // Counts characters, not bytes: UTF-8 continuation bytes have 10 as their top two bits and
      // are left out, so a character of three bytes counts once.
      const auto characters = std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; });
      EXPECT_LE(characters, std::max(columns, 40)) << columns << ": " << line;
      EXPECT_NE(line.back(), ' ') << columns << ": " << line;
    }
  }
  EXPECT_EQ(UsageText(20), UsageText(40));
  // The help starts at column 24: two spaces, the 14 characters of "--stop-at TICK" and eight more
  // spaces. The 56 characters up to "end," fill the line to exactly 80, so "10788)." moves down
  // and is indented to the same column.
  EXPECT_NE(UsageText(80).find("\n  --stop-at TICK        Hold Esc from show tick TICK on (at most the show's end,\n"
                               "                        10788).\n"), std::string::npos) << UsageText(80);
  // When narrow, the help leaves the option's line and starts on the next one, indented by eight.
  EXPECT_NE(UsageText(40).find("\n  --stop-at TICK\n        Hold Esc from"), std::string::npos) << UsageText(40);
}

// The port's note for what went to the show that is not of its form: one line, or none.
TEST(PortOptions, ArgumentsNotOfTheShowsFormAreNotedOnce) {
  // The show's form is one argument of a single digit, with or without a dash. So "-57" is a stray
  // for its second digit, and of "7", "8" just the "8" is. The note quotes at most three and
  // counts the rest: five strays give three names "and 2 more".
  const struct {
    std::vector<const char*> args;
    const char* note;  // empty: no note
  } cases[] = {
      {{"--headless"}, ""},
      {{"-5"}, ""},
      {{"0"}, ""},
      {{"-v"}, "passed '-v' on to the show"},
      {{"7", "8"}, "passed '8' on to the show"},
      {{"-57"}, "passed '-57' on"},
      {{"--", "--help"}, "passed '--help' on"},
      {{"-x", "a", "b", "c", "d"}, "passed '-x', 'a', 'b' and 2 more on"},
      {{"-x", "y"}, "passed '-x' and 'y' on"},
      {{"-\n"}, "passed '-\\n' on"},
  };
  for (const auto& c : cases) {
    PortOptions o;
    std::string error;
    // Strays are no refusal: parsing has to succeed, and the note is asked for separately.
    ASSERT_TRUE(Parse(c.args, o, error)) << error;
    const std::string note = StrayArgumentNote(o);
    // These rows need an exact comparison, because searching for an empty string succeeds in any
    // text.
    if (*c.note == '\0') {
      EXPECT_EQ(note, "") << c.args[0];
      continue;
    }
    EXPECT_NE(note.find(c.note), std::string::npos) << note;
    EXPECT_NE(note.find("-0 to -9 or 0 to 9"), std::string::npos) << note;
    EXPECT_EQ(note.find('\n'), std::string::npos) << note;
  }
}

// The man page from the same tables: every option, the refusals and every exit status, in roff.
TEST(PortOptions, TheManPageComesFromTheTables) {
  // A small template holding each placeholder once. The search for '@' then shows that all were
  // replaced and that the tables bring in none of their own.
  const std::string page = ManPage("v@TAVO_VERSION@\n.SH OPTIONS\n@TAVO_OPTIONS@.SS X\n@TAVO_COMBINATIONS@"
                                   ".SH KEYS\n@TAVO_KEYS@.SH EXIT STATUS\n@TAVO_EXIT_STATUS@", "9.8");
  EXPECT_EQ(page.find('@'), std::string::npos) << page;
  EXPECT_EQ(page.rfind("v9.8\n", 0), 0u);
  for (const OptionHelp& option : OptionHelps()) {
    std::string name;
    // In roff a bare "-" may be set as a typographic hyphen, so names carry "\-": --stop-at
    // becomes \-\-stop\-at. Options with an argument use .BI, which alternates bold and italic,
    // the others .B.
    for (const char* c = option.name; *c; ++c) name += *c == '-' ? std::string("\\-") : std::string(1, *c);
    EXPECT_NE(page.find("\n.B" + std::string(option.argument ? "I " : " ") + name), std::string::npos) << name;
  }
  EXPECT_NE(page.find(".IP \\(bu 2\n\\-\\-capture\\-size sizes a capture's video: not without \\-\\-capture.\n"),
            std::string::npos) << page;
  for (const char* status : {"0", "1", "2", "129, 131, 143", "130", "200"})
    EXPECT_NE(page.find(".TP\n.B " + std::string(status) + "\n"), std::string::npos) << status;
  EXPECT_NE(page.find(".TP\n.B F12\nSave the show's screen"), std::string::npos);
  EXPECT_EQ(page.find("this text"), std::string::npos);
}

// The README's table of refused combinations is the one the parser applies.
TEST(PortOptions, TheReadmeStatesTheRefusedCombinationsOfTheTable) {
  std::ifstream in(std::string(TAVO_GOLDEN_DIR) + "/../../README.md");
  const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that could not be opened reads as empty. Stopping here keeps that apart from a table
  // that is out of date.
  ASSERT_FALSE(readme.empty());
  // The table must appear character for character; on failure the message prints the text to put
  // there.
  EXPECT_NE(readme.find(CombinationsMarkdown()), std::string::npos) << "the README should hold:\n" << CombinationsMarkdown();
}

TEST(SceneList, TheSixScenesWithTheirStartTicksAndTimes) {
  const std::string list = SceneListText();
  // Times are ticks at 50 a second, cut to whole seconds: 1250 / 50 is 0:25, 9125 / 50 = 182.5 is
  // 3:02, and 10788 / 50 = 215.76 is 3:35.
  for (const char* line : {"  1  title            tick     0  0:00\n", "  2  stone circle     tick  1250  0:25\n",
                           "  6  greetings        tick  9125  3:02\n", "     (end of show)    tick 10788  3:35\n"})
    EXPECT_NE(list.find(line), std::string::npos) << line << list;
  // Six scenes and the end of the show, with no heading line.
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 7);
}

TEST(PortOptions, TheUsageTextListsEveryOptionTheParserKnowsWithItsHelp) {
  const std::string usage = UsageText();
  for (const OptionHelp& option : OptionHelps()) {
    const std::string left = std::string(option.name) + (option.argument ? std::string(" ") + option.argument : "");
    const size_t at = usage.find("\n  " + left);
    ASSERT_NE(at, std::string::npos) << left;
    // The 3 skips the line break and two spaces that were matched before the name. What follows
    // must be a space, or a line break when the help starts on the next line; a longer option that
    // merely begins with this text fails.
    EXPECT_TRUE(usage[at + 3 + left.size()] == ' ' || usage[at + 3 + left.size()] == '\n') << left;  // help follows
    EXPECT_GT(std::string(option.help).size(), 20u) << left;
    PortOptions o;
    std::string error;
    // The result is ignored on purpose: an option that needs a value is refused here for lacking
    // it. It just must not be refused as unknown.
    Parse({option.name}, o, error);
    EXPECT_EQ(error.find("unknown option"), std::string::npos) << error;
  }
  // Without a lower bound an empty table would pass, as the loop would check nothing.
  EXPECT_GE(OptionHelps().size(), 20u);
  EXPECT_NE(usage.find("  --stop-at TICK        Hold Esc"), std::string::npos) << usage;  // argument, then help
}
