// Loads arbitrary bytes as a compiled skin; a file that passes validation gets every lookup the
// framework makes (each node and key found by walking it, plus names taken from the input).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/skin_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  skinner::SkinFile f(std::vector<std::uint8_t>(data, data + size));
  if (!f.is_valid()) return 0;
  f.name();
  f.devices();
  for (int i = 0; i < 32; ++i) f.resolution(i);
  std::vector<std::wstring> stems = f.picture_stems(), fonts = f.font_descriptions();

  // Names from the input's tail: one unit per two octets, cut at zero units.
  std::vector<std::wstring> names(1);
  for (std::size_t i = size > 64 ? size - 64 : 0; i + 1 < size; i += 2) {
    wchar_t u = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
    if (u == 0)
      names.emplace_back();
    else
      names.back().push_back(u);
  }
  std::vector<std::wstring> keys = names;

  std::function<void(std::uint32_t, bool, int)> walk = [&](std::uint32_t node, bool form, int depth) {
    if (!node || depth > skinner::SkinFile::max_depth) __builtin_trap();  // validation bounds depth
    std::wstring name = f.node_name(node);
    names.push_back(name);
    for (int t = 0; t < 6; ++t) {
      auto table = static_cast<skinner::Table>(t);
      auto [begin, end] = f.table_range(node, table);
      for (std::uint32_t r = begin; r < end; r += skinner::record_size(table))
        keys.push_back(f.text_at(f.integer_record(r).name));
    }
    for (const auto& k : keys)
      for (int t = 0; t < 6; ++t) {
        std::uint32_t r = f.find_property(node, static_cast<skinner::Table>(t), k);
        if (!r) continue;
        if (t == 2) f.text_at(f.string_record(r).value);
        if (t == 3 && f.picture_record(r).index >= stems.size()) __builtin_trap();
        if (t == 5 && f.font_record(r).index >= fonts.size()) __builtin_trap();
      }
    if (form) {
      for (std::uint32_t i = 0; i < f.auto_control_count(node); ++i) f.auto_control(node, i);
      if (std::uint32_t c = f.controls_root(node)) walk(c, false, 1);
    }
    if (std::uint32_t l = f.left_child(node)) walk(l, form, depth + 1);
    if (std::uint32_t r = f.right_child(node)) walk(r, form, depth + 1);
  };
  if (f.kinds_root()) walk(f.kinds_root(), false, 1);
  if (f.forms_root()) walk(f.forms_root(), true, 1);
  for (const auto& n : names) {
    std::uint32_t form = f.find_in_tree(f.forms_root(), n);
    f.find_in_tree(f.kinds_root(), n);
    for (const auto& c : names) f.find_in_tree(f.controls_root(form), c);
  }
  return 0;
}
