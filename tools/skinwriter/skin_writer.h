// Builds a compiled skin file (the binary the skin reader maps in place) from an in-memory
// description of its forms, controls, kinds and typed properties.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace skinwriter {

// A property of one type, addressed by its key.
template <class T>
struct Entry {
  std::wstring key;
  T value;
};

struct Point {
  std::int16_t x = 0;
  std::int16_t y = 0;
};

struct Corner {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
};

// A picture by its stem (file or archive member name without extension) and the four corners that
// cut it into nine parts, in design pixels.
struct Picture {
  std::wstring stem;
  Corner source_origin, inner_origin, inner_end, source_end;
  bool stretch = false;
};

struct Color {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
};

// One node of the forms, controls or kinds tree with its six typed tables. Order does not matter:
// the writer sorts every table and tree, and refuses a key given twice in one table.
struct Node {
  std::wstring name;
  std::vector<Entry<std::int32_t>> integers;
  std::vector<Entry<Point>> points;
  std::vector<Entry<std::wstring>> strings;
  std::vector<Entry<Picture>> pictures;
  std::vector<Entry<Color>> colors;
  std::vector<Entry<std::wstring>> fonts;  // font descriptions: "size bold italic underline face"

  Node& integer(std::wstring key, std::int32_t value);
  Node& point(std::wstring key, std::int16_t x, std::int16_t y);
  Node& text(std::wstring key, std::wstring value);
  Node& picture(std::wstring key, Picture value);
  Node& color(std::wstring key, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
              std::uint8_t alpha = 255);
  Node& font(std::wstring key, std::wstring description);
};

// A control the form builds by itself: its name and a kind string such as "Auto.Button".
struct AutoControl {
  std::wstring control;
  std::wstring kind;
};

struct Form : Node {
  std::vector<Node> controls;
  std::vector<AutoControl> auto_controls;

  Node& control(std::wstring name);  // appends a control; the reference lasts until the next append
};

struct DesignResolution {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct Skin {
  std::wstring name;     // at most 31 units
  std::wstring devices;  // "", or letters such as "P" (Pocket PC) and "S" (Smartphone); at most 31
  std::vector<DesignResolution> resolutions;  // at most 32
  std::vector<Form> forms;
  std::vector<Node> kinds;

  // Append a form or kind; the reference lasts until the next append of the same sort.
  Form& form(std::wstring name);
  Node& kind(std::wstring name);
};

// The file, or an error that names the form, control or kind and the key at fault.
struct Output {
  std::vector<std::uint8_t> bytes;
  std::wstring error;
  bool ok() const { return error.empty(); }
};

Output write(const Skin& skin);

// The order of every tree and table: unit by unit as unsigned 16-bit values, a proper prefix first.
int compare_names(std::wstring_view a, std::wstring_view b);

// Layout limits the format imposes.
inline constexpr std::uint32_t header_size = 540;
inline constexpr std::uint32_t low_limit = 65536;  // strings addressed by 16-bit offsets end below
inline constexpr std::size_t max_pictures = 256;   // the picture index is one octet
inline constexpr std::size_t max_resolutions = 32;
inline constexpr std::size_t max_header_text = 31;  // units of the name and devices fields
inline constexpr std::size_t max_name_units = 255;  // node names, keys, automatic control names

}  // namespace skinwriter
