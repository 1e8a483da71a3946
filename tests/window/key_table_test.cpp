// The one key table: every key in it is a key SDL knows by that name, no key does two things,
// and the usage text and the README list every row.
#include <gtest/gtest.h>

#include <SDL.h>

#include <fstream>
#include <iterator>
#include <set>

#include "host/command/key_table.h"
#include "host/command/usage_text.h"

TEST(KeyTable, EveryKeyIsSdlsOnceAndEveryRowIsDocumented) {
  std::set<std::string> names;
  for (int r = 0; r < playerKeyRowCount; ++r) {
    const PlayerKeyRow& row = playerKeyRows[r];
    for (const PlayerKeyBinding& b : row.bindings) {
      if (!b.name) continue;
      EXPECT_NE(SDL_GetScancodeFromName(b.name), SDL_SCANCODE_UNKNOWN) << b.name;
      EXPECT_TRUE(names.insert(b.name).second) << b.name << " is bound twice";
      EXPECT_EQ(FindPlayerKey(b.name), &b);
    }
  }
  EXPECT_EQ(FindPlayerKey("Q"), nullptr);
  std::ifstream in(std::string(TAVO_GOLDEN_DIR) + "/../../README.md");
  const std::string readme{std::istreambuf_iterator<char>(in), {}};
  const std::string keys = readme.substr(readme.find("## Keys"));
  const std::string usage = UsageText(1000);  // one line per row
  for (int r = 0; r < playerKeyRowCount; ++r) {
    const std::string label = playerKeyRows[r].label, help = playerKeyHelp[r];
    EXPECT_NE(usage.find("  " + label + " "), std::string::npos) << label;
    EXPECT_NE(usage.find(help), std::string::npos) << help;
    std::string shown = label;  // the README's table writes the minus as a real one
    if (const size_t minus = shown.find(" and -"); minus != std::string::npos) shown.replace(minus, 6, " and \u2212");
    EXPECT_NE(keys.find("| " + shown + " |"), std::string::npos) << "README's keys lack " << shown;
  }
}
