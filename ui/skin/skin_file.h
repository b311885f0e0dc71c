// The compiled skin file: its byte layout, the load-time validation and the two search primitives
// (tree descent by node name, binary search of a record table) that every skin lookup uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skinner {

// Records as stored, little-endian. Natural alignment gives each struct its stored size, which the
// reader logs at construction; values are decoded field by field, never through these layouts.
struct IntegerNode {
  static constexpr std::uint32_t Size = 8;
  std::uint16_t name;
  std::uint16_t unused;
  std::int32_t value;
};
struct PointNode {
  static constexpr std::uint32_t Size = 6;
  std::uint16_t name;
  std::int16_t x, y;
};
struct StringNode {
  static constexpr std::uint32_t Size = 4;
  std::uint16_t name;
  std::uint16_t value;  // offset of the zero-terminated text
};
struct PictureNode {
  static constexpr std::uint32_t Size = 20;
  std::uint16_t name;
  std::uint16_t source_origin_x, source_origin_y, inner_origin_x, inner_origin_y;
  std::uint16_t inner_end_x, inner_end_y, source_end_x, source_end_y;
  std::uint8_t index;    // into the picture stems
  std::uint8_t stretch;  // non-zero: stretch, else tile
};
struct ColorNode {
  static constexpr std::uint32_t Size = 6;
  std::uint16_t name;
  std::uint8_t red, green, blue, alpha;
};
struct FontNode {
  static constexpr std::uint32_t Size = 8;
  std::uint16_t name;
  std::uint16_t unused;
  std::uint32_t index;  // into the font descriptions
};

// The six record tables of a node, in the order the node lists their ranges.
enum class Table { integer = 0, point, string, picture, color, font };
std::uint32_t record_size(Table table);

struct DesignResolution {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Whether a 32-unit header text (64 octets) holds a zero unit and only zero units after it.
bool check_header_name(std::span<const std::uint8_t, 64> field);

// One skin file held in memory. Nodes, records and texts are addressed by their byte offsets into
// the file (0 means none) and read in place. read_skin_file below obtains the bytes.
class SkinFile {
 public:
  static constexpr std::uint32_t header_size = 540;
  static constexpr std::size_t max_size = 8u << 20;   // larger inputs are refused before reading
  static constexpr std::size_t max_name_units = 255;  // node names and keys, without terminator
  static constexpr int max_depth = 1024;              // of any tree

  SkinFile() = default;  // no bytes: an invalid skin
  // Validates the header (size, name and devices fields, magic, in that order), then every offset,
  // range, text and index of the file; any failure leaves an invalid skin.
  explicit SkinFile(std::vector<std::uint8_t> bytes);

  bool is_valid() const { return valid_; }
  // Why the file was refused (for tools and tests); empty for a valid skin.
  const std::wstring& fault() const { return fault_; }
  // Drops the header: the skin becomes invalid (a picture of the skin failed to load).
  void invalidate();
  const std::vector<std::uint8_t>& bytes() const { return data_; }

  // Header; each answers 0 or empty on an invalid skin.
  std::wstring name() const;
  std::wstring devices() const;
  DesignResolution resolution(int index) const;  // 0 .. 31
  std::uint32_t forms_root() const;
  std::uint32_t kinds_root() const;
  std::uint32_t picture_count() const;
  std::uint32_t font_count() const;
  std::vector<std::wstring> picture_stems() const;
  std::vector<std::wstring> font_descriptions() const;

  // The node of that name in the tree below root, or 0.
  std::uint32_t find_in_tree(std::uint32_t root, std::wstring_view name) const;
  // The record of that name in a sorted table [begin, end) of records of record_size octets, or 0.
  std::uint32_t find_record(std::uint32_t begin, std::uint32_t end, std::uint32_t record_size,
                            std::wstring_view name) const;
  // find_record on one table of a node.
  std::uint32_t find_property(std::uint32_t node, Table table, std::wstring_view key) const;

  // Nodes.
  std::wstring node_name(std::uint32_t node) const;
  bool node_name_starts_with(std::uint32_t node, std::wstring_view prefix) const;
  std::uint32_t left_child(std::uint32_t node) const;
  std::uint32_t right_child(std::uint32_t node) const;
  std::pair<std::uint32_t, std::uint32_t> table_range(std::uint32_t node, Table table) const;
  std::uint32_t controls_root(std::uint32_t form) const;
  std::uint32_t auto_control_count(std::uint32_t form) const;
  // The control name and kind string of pair i of a form.
  std::pair<std::wstring, std::wstring> auto_control(std::uint32_t form, std::uint32_t index) const;

  // Records found by find_record / find_property.
  IntegerNode integer_record(std::uint32_t record) const;
  PointNode point_record(std::uint32_t record) const;
  StringNode string_record(std::uint32_t record) const;
  PictureNode picture_record(std::uint32_t record) const;
  ColorNode color_record(std::uint32_t record) const;
  FontNode font_record(std::uint32_t record) const;
  std::wstring text_at(std::uint32_t offset) const;  // a zero-terminated text

 private:
  friend class SkinValidator;
  std::uint32_t u16(std::uint32_t at) const;
  std::uint32_t u32(std::uint32_t at) const;
  // Wanted name against the stored name at offset: < 0 when wanted sorts before it.
  int compare_to_stored(std::wstring_view wanted, std::uint32_t offset) const;
  std::uint32_t size() const { return static_cast<std::uint32_t>(data_.size()); }

  std::vector<std::uint8_t> data_;
  bool valid_ = false;
  std::wstring fault_ = L"no skin loaded";
};

// Log texts of the skin reader. The ten node-size lines go out one write per line at the
// reader's construction; the two failure lines when a read yields fewer bytes than announced.
using LineSink = std::function<void(std::wstring_view line)>;
void write_node_size_lines(const LineSink& sink);
std::wstring load_failed_line(std::wstring_view path);
std::wstring archive_load_failed_line(std::wstring_view path);
// When a file or member is larger than SkinFile::max_size.
std::wstring too_large_line(std::wstring_view path);

// Reads and validates the skin at path (macros allowed). The skin is the first member whose
// extension is "skin" (case ignored) among the leading stored members of a zip archive; when the
// walk finds none, or the path is no archive, the whole file. The size is checked against
// SkinFile::max_size before anything is allocated. A file that cannot be opened is an invalid
// skin without a line; a short read or an oversized skin writes its line to log.
SkinFile read_skin_file(const std::wstring& path, const LineSink& log);

}  // namespace skinner
