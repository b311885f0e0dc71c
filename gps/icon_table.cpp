// The 81 rows of the mark icon table and the first-match lookup.
#include "gps/icon_table.h"

namespace gps {

namespace {

// The rows as exported documents have always carried them, irregular cells included: "tree" and
// "tree_r" share one cell, "medicine" lies on another palette than "medicine_r", and the five
// weather "_r" rows sit at y 92, off the 32-pixel grid. Only the palette pictures, which the
// program does not carry, could tell which cells are right, so none is "corrected" on a guess.
constexpr IconTable::Row kIconRows[IconTable::kRows] = {
    {L"pushpin", {kIconPalette3, 224, 0, 32, 32}},
    {L"flag", {kIconPalette4, 160, 128, 32, 32}},
    {L"down", {kIconPalette4, 128, 128, 32, 32}},
    {L"home", {kIconPalette3, 0, 0, 32, 32}},
    {L"sight_r", {kIconPalette3, 0, 96, 32, 32}},
    {L"dot1_r", {kIconPalette4, 0, 160, 32, 32}},
    {L"dot2_r", {kIconPalette4, 32, 160, 32, 32}},
    {L"dot3_r", {kIconPalette4, 64, 160, 32, 32}},
    {L"globe_r", {kIconPalette3, 96, 160, 32, 32}},
    {L"note_r", {kIconPalette3, 192, 32, 32, 32}},
    {L"attention_r", {kIconPalette3, 96, 32, 32, 32}},
    {L"info_r", {kIconPalette3, 96, 96, 32, 32}},
    {L"building", {kIconPalette3, 160, 160, 32, 32}},
    {L"mountain", {kIconPalette3, 160, 128, 32, 32}},
    {L"shield", {kIconPalette2, 0, 128, 32, 32}},
    {L"plus", {kIconPalette2, 224, 224, 32, 32}},
    {L"sight", {kIconPalette3, 0, 64, 32, 32}},
    {L"dot1", {kIconPalette4, 0, 128, 32, 32}},
    {L"dot2", {kIconPalette4, 32, 128, 32, 32}},
    {L"dot3", {kIconPalette4, 64, 128, 32, 32}},
    {L"globe", {kIconPalette3, 96, 128, 32, 32}},
    {L"note", {kIconPalette3, 192, 0, 32, 32}},
    {L"attention", {kIconPalette3, 96, 0, 32, 32}},
    {L"info", {kIconPalette3, 96, 64, 32, 32}},
    {L"coffee_r", {kIconPalette2, 192, 32, 32, 32}},
    {L"food_r", {kIconPalette2, 0, 96, 32, 32}},
    {L"r_r", {kIconPalette2, 32, 224, 32, 32}},
    {L"bar_r", {kIconPalette2, 96, 160, 32, 32}},
    {L"dollar_r", {kIconPalette2, 64, 32, 32, 32}},
    {L"bed_r", {kIconPalette2, 128, 160, 32, 32}},
    {L"refuelling_r", {kIconPalette2, 160, 160, 32, 32}},
    {L"shop_r", {kIconPalette3, 64, 160, 32, 32}},
    {L"post_r", {kIconPalette2, 224, 160, 32, 32}},
    {L"cinema_r", {kIconPalette2, 192, 160, 32, 32}},
    {L"photo_r", {kIconPalette4, 192, 96, 32, 32}},
    {L"web_r", {kIconPalette4, 160, 96, 32, 32}},
    {L"coffee", {kIconPalette2, 192, 0, 32, 32}},
    {L"food", {kIconPalette2, 0, 64, 32, 32}},
    {L"r", {kIconPalette2, 32, 192, 32, 32}},
    {L"bar", {kIconPalette2, 96, 128, 32, 32}},
    {L"dollar", {kIconPalette2, 64, 0, 32, 32}},
    {L"bed", {kIconPalette2, 128, 128, 32, 32}},
    {L"refuelling", {kIconPalette2, 160, 128, 32, 32}},
    {L"shop", {kIconPalette3, 64, 128, 32, 32}},
    {L"post", {kIconPalette2, 224, 128, 32, 32}},
    {L"cinema", {kIconPalette2, 192, 128, 32, 32}},
    {L"photo", {kIconPalette4, 192, 64, 32, 32}},
    {L"web", {kIconPalette4, 160, 64, 32, 32}},
    {L"airport_r", {kIconPalette2, 0, 32, 32, 32}},
    {L"stadium_r", {kIconPalette2, 32, 32, 32, 32}},
    {L"medicine_r", {kIconPalette2, 192, 96, 32, 32}},
    {L"tree_r", {kIconPalette2, 128, 224, 32, 32}},
    {L"golf_r", {kIconPalette2, 160, 224, 32, 32}},
    {L"car_green_r", {kIconPalette4, 192, 32, 32, 32}},
    {L"car_yellow_r", {kIconPalette4, 224, 160, 32, 32}},
    {L"car_red_r", {kIconPalette4, 224, 224, 32, 32}},
    {L"square_sight_r", {kIconPalette3, 128, 32, 32, 32}},
    {L"airport", {kIconPalette2, 0, 0, 32, 32}},
    {L"stadium", {kIconPalette2, 32, 0, 32, 32}},
    {L"medicine", {kIconPalette3, 192, 64, 32, 32}},
    {L"tree", {kIconPalette2, 128, 224, 32, 32}},
    {L"golf", {kIconPalette2, 160, 192, 32, 32}},
    {L"car_green", {kIconPalette4, 192, 0, 32, 32}},
    {L"car_yellow", {kIconPalette4, 224, 192, 32, 32}},
    {L"car_red", {kIconPalette4, 224, 128, 32, 32}},
    {L"square_sight", {kIconPalette3, 128, 0, 32, 32}},
    {L"temperature_r", {kIconPalette4, 192, 160, 32, 32}},
    {L"sun_r", {kIconPalette4, 32, 92, 32, 32}},
    {L"rain_r", {kIconPalette4, 0, 92, 32, 32}},
    {L"cloud_r", {kIconPalette4, 64, 92, 32, 32}},
    {L"snow_r", {kIconPalette4, 96, 92, 32, 32}},
    {L"thunder_r", {kIconPalette4, 128, 92, 32, 32}},
    {L"search_r", {kIconPalette4, 0, 224, 32, 32}},
    {L"google_r", {kIconPalette3, 32, 224, 32, 32}},
    {L"temperature", {kIconPalette4, 192, 128, 32, 32}},
    {L"sun", {kIconPalette4, 32, 64, 32, 32}},
    {L"rain", {kIconPalette4, 0, 64, 32, 32}},
    {L"cloud", {kIconPalette4, 64, 64, 32, 32}},
    {L"snow", {kIconPalette4, 96, 64, 32, 32}},
    {L"thunder", {kIconPalette4, 128, 64, 32, 32}},
    {L"search", {kIconPalette4, 0, 192, 32, 32}},
};

}  // namespace

// The span views the constant array in place, so nothing is copied and the result stays valid for
// the whole run. Its length is part of the return type, which ties the array to kRows: a row
// beyond that number fails to compile, while raising kRows without adding a row leaves a nameless
// last row that a lookup of an empty name would match.
std::span<const IconTable::Row, IconTable::kRows> IconTable::rows() { return std::span(kIconRows); }

// Scans from the front, so the rows need no sorting and a miss costs one comparison per row, 81
// for the built-in table. The span here has no fixed length, so a table of any size fits, an empty
// one included.
bool find_icon(std::span<const IconTable::Row> rows, std::wstring_view name, IconCell& cell) {
  for (const IconTable::Row& row : rows) {
    // Whole names are compared, so a name that is the beginning of another is not confused with
    // it: "sight" passes over "sight_r" in the fifth row and matches the seventeenth, giving the
    // cell at 0,64 rather than 0,96.
    if (row.name == name) {
      // The palette in the copied cell is still a view of the row's text. For the built-in table
      // that text is a literal and outlives every cell; with another table, its palette text must
      // live as long as the cell is used.
      cell = row.cell;
      // Stopping here is what gives the earlier of two rows with one name precedence; reordering
      // such rows would change the result.
      return true;
    }
  }
  // KmlDocument::add_mark tests this result before it reads the cell, so an unknown icon writes no
  // palette reference and no zero-sized cell.
  return false;
}

// The three arguments select the overload above, so this is no recursion; the fixed-length span
// from rows() converts to the unsized one by itself.
bool find_icon(std::wstring_view name, IconCell& cell) { return find_icon(IconTable::rows(), name, cell); }

}  // namespace gps
