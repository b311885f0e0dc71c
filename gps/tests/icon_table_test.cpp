// The icon table's shape and rows, and the exact, first-match lookup.
#include "gps/icon_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

using gps::find_icon;
using gps::IconCell;
using gps::IconTable;

namespace {

// Each wide character is cut to one char, which holds for ASCII alone; the result only labels
// failures.
std::string narrow(std::wstring_view w) { return std::string(w.begin(), w.end()); }  // names are ASCII

}  // namespace

TEST(IconTable, EveryRowIsAWholeCellOfAKnownPalette) {
  const auto rows = IconTable::rows();
  // Checked first, since the loop below would pass without testing anything on an empty table.
  ASSERT_EQ(rows.size(), 81u);
  // These rows start 4 pixels above a cell boundary: "sun_r" has y 92, and 92 % 32 = 28.
  const std::set<std::wstring_view> off_grid = {L"sun_r", L"rain_r", L"cloud_r", L"snow_r", L"thunder_r"};
  for (const auto& row : rows) {
    SCOPED_TRACE(narrow(row.name));
    EXPECT_FALSE(row.name.empty());
    EXPECT_NE(std::find(gps::kIconPalettes.begin(), gps::kIconPalettes.end(), row.cell.palette),
              gps::kIconPalettes.end());
    EXPECT_EQ(row.cell.width, 32);
    EXPECT_EQ(row.cell.height, 32);
    // A palette is 8 x 8 cells of 32 pixels.
    EXPECT_EQ(row.cell.x % 32, 0);
    EXPECT_EQ(row.cell.y % 32, off_grid.count(row.name) ? 28 : 0);
    // With the remainder check this caps x at 224, the eighth column, as 224 + 32 = 256.
    EXPECT_LE(row.cell.x + 32, 256);
    EXPECT_LE(row.cell.y + 32, 256);
  }
}

// Lookup stops at the first match, so a repeated name with a different cell fails here at its
// later row. Two names may still share one cell.
TEST(IconTable, EveryNameFindsItsOwnRow) {
  for (const auto& row : IconTable::rows()) {
    IconCell cell;
    ASSERT_TRUE(find_icon(row.name, cell)) << narrow(row.name);
    EXPECT_EQ(cell.palette, row.cell.palette) << narrow(row.name);
    EXPECT_EQ(cell.x, row.cell.x) << narrow(row.name);
    EXPECT_EQ(cell.y, row.cell.y) << narrow(row.name);
  }
}

// The expected cells are written out by hand, because comparing the table with itself would not
// notice a wrong value in a row.
TEST(IconTable, KnownRowsIncludingTheIrregularOnes) {
  struct Case {
    const wchar_t* name;
    std::wstring_view palette;
    int x, y;
  } cases[] = {
      {L"pushpin", gps::kIconPalette3, 224, 0},  // the first row
      {L"search", gps::kIconPalette4, 0, 192},   // the last row
      {L"google_r", gps::kIconPalette3, 32, 224},
      {L"golf", gps::kIconPalette2, 160, 192},
      {L"coffee", gps::kIconPalette2, 192, 0},
      {L"tree", gps::kIconPalette2, 128, 224},  // the same cell as "tree_r"
      {L"tree_r", gps::kIconPalette2, 128, 224},
      {L"medicine", gps::kIconPalette3, 192, 64},  // "medicine_r" is on palette 2
      {L"medicine_r", gps::kIconPalette2, 192, 96},
      {L"sun", gps::kIconPalette4, 32, 64},
      {L"sun_r", gps::kIconPalette4, 32, 92},
      {L"thunder_r", gps::kIconPalette4, 128, 92},
  };
  for (const auto& c : cases) {
    IconCell cell;
    ASSERT_TRUE(find_icon(c.name, cell)) << narrow(c.name);
    EXPECT_EQ(cell.palette, c.palette) << narrow(c.name);
    EXPECT_EQ(cell.x, c.x) << narrow(c.name);
    EXPECT_EQ(cell.y, c.y) << narrow(c.name);
    EXPECT_EQ(cell.width, 32);
    EXPECT_EQ(cell.height, 32);
  }
}

TEST(IconTable, OnlyExactNamesAreFound) {
  // A failed lookup must leave the caller's cell alone, so it starts with values that a match
  // would overwrite.
  const IconCell untouched{L"unchanged", 1, 2, 3, 4};
  for (const wchar_t* name : {L"Pushpin", L"PUSHPIN", L"Golf_r", L"coffee ", L" coffee", L"pushpi",
                              L"pushpins", L"google", L"", L"unknown"}) {
    // A fresh copy for each name keeps one bad write from showing up under the next name.
    IconCell cell = untouched;
    EXPECT_FALSE(find_icon(name, cell)) << narrow(name);
    EXPECT_EQ(cell.palette, untouched.palette);
    EXPECT_EQ(cell.x, 1);
  }
  IconCell cell;
  // The explicit length 6 keeps the NUL and the x in the view; built from the bare pointer it
  // would end at "golf", which is a row.
  EXPECT_FALSE(find_icon(std::wstring_view(L"golf\0x", 6), cell));  // no prefix match at a NUL
}

TEST(IconTable, TheFirstOfEqualNamesWins) {
  // The two "b" rows differ in palette and x, so the result shows which one was taken; "B" must
  // pass over both and reach x 96.
  const IconTable::Row rows[] = {
      {L"a", {gps::kIconPalette2, 0, 0, 32, 32}},
      {L"b", {gps::kIconPalette3, 32, 0, 32, 32}},
      {L"b", {gps::kIconPalette4, 64, 0, 32, 32}},
      {L"B", {gps::kIconPalette4, 96, 0, 32, 32}},
  };
  IconCell cell;
  ASSERT_TRUE(find_icon(rows, L"b", cell));
  EXPECT_EQ(cell.palette, gps::kIconPalette3);
  EXPECT_EQ(cell.x, 32);
  ASSERT_TRUE(find_icon(rows, L"B", cell));
  EXPECT_EQ(cell.x, 96);
  // An empty table is a plain miss.
  EXPECT_FALSE(find_icon(std::span<const IconTable::Row>(), L"a", cell));
}
