// The implementation behind skin properties: one skin's bytes with its scale, pictures and fonts,
// and the searches of forms, controls and kinds. Only the skin code and its tests include it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/draw/cursor.h"
#include "ui/draw/font.h"
#include "ui/draw/picture.h"
#include "ui/skin/skin_file.h"

namespace skinner {

// What choose_scale settles on: whether a design resolution fits, the scale and that resolution.
struct ScaleChoice {
  bool found = false;
  int32_t scale = 1;
  Point design;
};

// The bytes of one skin with everything derived from them: scale, pictures, fonts, and the last
// form, control and kind found. A missing skin, form, kind or control ends the program through the
// report operations; a missing property never does.
class PropertiesImpl {
 public:
  PropertiesImpl() = default;  // no skin
  // Reads the skin at path, chooses its scale for the screen, then loads its pictures and fonts.
  // A work area of 0 x 0 is taken from get_work_area (without the input panel). The first picture
  // that fails to load makes the skin invalid.
  PropertiesImpl(const std::wstring& path, Point screen, Point work_area);
  PropertiesImpl(const PropertiesImpl&) = delete;
  PropertiesImpl& operator=(const PropertiesImpl&) = delete;

  bool is_valid() const { return file_.is_valid(); }
  const SkinFile& file() const { return file_; }
  const std::wstring& path() const { return path_; }
  Point screen() const { return screen_; }
  Point work_area() const { return work_area_; }
  int32_t scale() const { return scale_; }
  const std::vector<Picture>& pictures() const { return pictures_; }
  const std::vector<FontHandle>& fonts() const { return fonts_; }
  // The candidates of the last form-variant walk, one line each.
  const std::wstring& variant_trace() const { return variant_trace_; }

  // The scale and design resolution at which the skin fits the screen W x H best (the least
  // (W - s w) H + (H - s h), neither part negative; the first of equal costs), when its devices
  // suit this device and its name is the expected one (an empty expected name takes any). A
  // screen of 0 x 0 fits at scale 1. An invalid skin fits nothing.
  static ScaleChoice choose_scale(const SkinFile& file, std::wstring_view expected_name, Point screen);
  // An empty devices text suits every device; otherwise it must hold "S" on a Smartphone and "P"
  // on a Pocket PC.
  static bool fits_device(std::wstring_view devices);

  // Searches with their caches; 0 when not found.
  // The variant of the form that fits the work area (or the screen, for a full-screen variant):
  // among the nodes whose names start with name, the widest that fits, then the tallest, then the
  // last visited in a pre-order walk.
  std::uint32_t select_form(std::wstring_view name);
  std::uint32_t select_control(std::wstring_view form, std::wstring_view control);
  std::uint32_t find_kind(std::wstring_view name);

  // The node a property lookup reads: the control of the form, or with an empty form the kind
  // named by control (an empty kind name: 0, so every getter answers its default). Reports and
  // ends the program when the skin is invalid or the form, control or kind is missing.
  std::uint32_t node_for(std::wstring_view form, std::wstring_view control);
  // The form's own node for the form operations, with the same reports.
  std::uint32_t form_node_for(std::wstring_view form);

  [[noreturn]] void report_no_skin() const;
  [[noreturn]] void report_no_kind(std::wstring_view kind) const;
  [[noreturn]] void report_no_form(std::wstring_view form) const;
  [[noreturn]] void report_no_control(std::wstring_view form, std::wstring_view control) const;

  // The record of the key in the node's table; 0 when absent or for node 0 (no node).
  std::uint32_t property(std::uint32_t node, Table table, std::wstring_view key) const;
  // A node's own property records, decoded and scaled; the default when absent (node 0 included).
  int32_t node_int(std::uint32_t node, std::wstring_view key, int32_t fallback) const;
  Point node_point(std::uint32_t node, std::wstring_view key, Point fallback) const;
  // Untranslated.
  std::wstring node_string(std::uint32_t node, std::wstring_view key, std::wstring_view fallback) const;
  Picture node_picture(std::uint32_t node, std::wstring_view key, const Picture& fallback) const;

 private:
  void choose_form_variant(std::wstring_view name, Point& best);

  Point work_area_;
  Point screen_;
  SkinFile file_;
  std::vector<Picture> pictures_;
  std::vector<FontHandle> fonts_;
  std::uint32_t form_node_ = 0, control_node_ = 0, kind_node_ = 0;
  std::wstring form_name_, control_name_, kind_name_;
  std::wstring path_;
  int32_t scale_ = 1;
  std::wstring variant_trace_;
};

}  // namespace skinner
