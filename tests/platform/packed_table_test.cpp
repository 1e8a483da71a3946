// Packed tables: the decoder's layout on a small case, and every generated table rebuilt at
// start-up to the very bytes its generator packed.
#include <gtest/gtest.h>

#include <vector>

#include "platform/packed_table.h"

// Written by the generators beside their tables; each list ends in an entry without a name.
extern const PackedTableSum songPackedSums[];
extern const PackedTableSum modelPackedSums[];
extern const PackedTableSum picturePackedSums[];

TEST(PackedTable, ColumnsComeFirstAndChangesAddUpInEachColumn) {
  // Rows {1, 2, 3}, {4, 6, 255}, {5, 0, 0}: columns 1 4 5 | 2 6 0 | 3 255 0.
  const uint8_t columns[] = {1, 4, 5, 2, 6, 0, 3, 255, 0};
  const uint8_t changes[] = {1, 3, 1, 2, 4, 250, 3, 252, 1};
  const std::vector<uint8_t> want = {1, 2, 3, 4, 6, 255, 5, 0, 0};
  for (const auto& [packed, delta] : {std::pair{columns, false}, std::pair{changes, true}}) {
    std::vector<uint8_t> plain(9, 0xAA);
    UnpackColumns(plain.data(), plain.size(), packed, 3, delta);
    EXPECT_EQ(plain, want) << "delta " << delta;
  }
}

TEST(PackedTable, EveryGeneratedTableIsRebuiltToItsGeneratorsBytes) {
  int tables = 0;
  for (const PackedTableSum* list : {songPackedSums, modelPackedSums, picturePackedSums})
    for (const PackedTableSum* t = list; t->name; ++t, ++tables) {
      ASSERT_GT(t->size, 0u) << t->name;
      EXPECT_EQ(TableSum(t->plain, t->size), t->sum) << t->name;
    }
  EXPECT_EQ(tables, 2 + 8 + 1);  // the song's patterns and samples, four models' two tables, the picture
}
