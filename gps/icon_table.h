// The mark icon table: icon names used by marks mapped to cells of the icon palettes that Google
// Earth carries, and the lookup the KML writer uses.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace gps {

// Palette pictures that Google Earth resolves itself; the program reads no icon files.
inline constexpr std::wstring_view kIconPalette2 = L"root://icons/palette-2.png";
inline constexpr std::wstring_view kIconPalette3 = L"root://icons/palette-3.png";
inline constexpr std::wstring_view kIconPalette4 = L"root://icons/palette-4.png";
inline constexpr std::array<std::wstring_view, 3> kIconPalettes = {kIconPalette2, kIconPalette3,
                                                                   kIconPalette4};

// One icon: a palette picture and the cell in it, in pixels.
struct IconCell {
  std::wstring_view palette;
  int x = 0, y = 0, width = 0, height = 0;
};

// The fixed table, constant data for the program's whole life.
class IconTable {
 public:
  struct Row {
    std::wstring_view name;
    IconCell cell;
  };
  static constexpr std::size_t kRows = 81;

  // In table order; lookups take the first row with a matching name.
  static std::span<const Row, kRows> rows();
};

// Fills the cell of the first row whose name equals the given one exactly (case-sensitive);
// false, leaving the cell untouched, when no row has that name.
bool find_icon(std::wstring_view name, IconCell& cell);
// The same lookup over any table in the table's shape.
bool find_icon(std::span<const IconTable::Row> rows, std::wstring_view name, IconCell& cell);

}  // namespace gps
