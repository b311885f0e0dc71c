// Loads arbitrary bytes as a compiled skin; a file that passes validation gets every lookup the
// framework makes (each node and key found by walking it, plus names taken from the input). Then
// the same bytes, as a plain file and as the member of a stored zip, go through the property set,
// whose getters run for every form, control and kind found and whose searches run for the input's
// names as well.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/font/font.h"
#include "platform/native_path.h"
#include "ui/skin/properties.h"
#include "ui/skin/properties_impl.h"
#include "ui/skin/skin_file.h"

namespace {

std::string g_folder;

void put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  if (FILE* f = std::fopen((g_folder + "/" + name).c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

// A stored zip of one member: local header and data only, which is all the reader walks.
std::vector<std::uint8_t> stored_zip(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> zip;
  auto put_n = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) zip.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  put_n(0x04034B50, 4);
  put_n(10, 2);
  put_n(0, 2);
  put_n(0, 2);
  put_n(0, 4);
  put_n(0, 4);
  put_n(static_cast<std::uint32_t>(size), 4);
  put_n(static_cast<std::uint32_t>(size), 4);
  put_n(static_cast<std::uint32_t>(name.size()), 2);
  put_n(0, 2);
  zip.insert(zip.end(), name.begin(), name.end());
  zip.insert(zip.end(), data, data + size);
  return zip;
}

// Every getter on a node that exists; the searches alone for names that may not (a getter would
// end the program through its report, as it should).
void lookups(skinner::Properties& p, const std::vector<std::wstring>& names) {
  skinner::PropertiesImpl& impl = p.impl();
  const skinner::SkinFile& f = impl.file();
  auto getters = [&](const std::wstring& form, const std::wstring& control, const std::wstring& key) {
    p.get_int(form, control, key, 0);
    p.get_scaled_int(form, control, key, 0);
    p.get_point(form, control, key, {});
    p.get_color(form, control, key, {});
    p.get_text(form, control, key, L"");
    p.get_string(form, control, key, L"");
    p.get_cursor(form, control, key, {});
    p.get_picture(form, control, key, {});
    p.get_font(form, control, key, {});
  };
  std::vector<std::wstring> forms, kinds;
  std::function<void(std::uint32_t, std::vector<std::wstring>&)> collect =
      [&](std::uint32_t n, std::vector<std::wstring>& out) {
        if (!n) return;
        out.push_back(f.node_name(n));
        collect(f.left_child(n), out);
        collect(f.right_child(n), out);
      };
  collect(f.forms_root(), forms);
  collect(f.kinds_root(), kinds);
  // Enough to reach every kind of node; the work per input stays bounded.
  forms.resize(std::min<std::size_t>(forms.size(), 32));
  kinds.resize(std::min<std::size_t>(kinds.size(), 32));
  for (const auto& k : kinds)
    for (const auto& key : names) getters(L"", k, key);
  for (const auto& form : forms) {
    std::uint32_t node = impl.select_form(form);
    if (!node) continue;  // no variant fits the work area
    for (const auto& key : names) {
      p.get_form_int(form, key, 0);
      p.get_form_point(form, key, {});
      p.get_form_picture(form, key, {});
    }
    for (std::uint32_t i = 0; i < p.get_control_count(form) && i < 64; ++i) p.get_control_entry(form, i);
    std::vector<std::wstring> controls;
    collect(f.controls_root(node), controls);
    controls.resize(std::min<std::size_t>(controls.size(), 32));
    for (const auto& c : controls)
      for (const auto& key : names) getters(form, c, key);
    for (const auto& c : names) impl.select_control(form, c);
  }
  for (const auto& n : names) {
    impl.select_form(n);
    impl.find_kind(n);
  }
  for (const auto& n : names) p.check_version(n, {240, 320});
}

// A 2 x 2 picture for each stem that is a plain file name, so that skins with pictures load too
// (the default skins name about fifty); the names written, for removal.
std::vector<std::string> put_pictures(const std::vector<std::wstring>& stems) {
  static const std::vector<std::uint8_t> bmp = [] {
    std::vector<std::uint8_t> b = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  40,
                                   0,   0,   0,  2, 0, 0, 0, 2, 0, 0, 0,  1, 0, 24, 0};
    b.resize(54, 0);
    b.resize(70, 0x80);
    return b;
  }();
  std::vector<std::string> written;
  for (const std::wstring& stem : stems) {
    if (stem.empty() || stem.size() > 32 || written.size() >= 64) continue;
    std::string name;
    for (wchar_t c : stem)
      if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_')
        name.push_back(static_cast<char>(c));
    if (name.size() != stem.size()) continue;
    put(name + ".bmp", bmp);
    written.push_back(name + ".bmp");
  }
  return written;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // What the code logs and stamps comes from a clock that stands still: a run follows the same
  // paths on every start, so a fixed seed tries the same inputs.
  platform::clock::use_virtual_clock(true, 1000);
  // Never the real registry or program folder; fonts from the deterministic engine.
  char pattern[] = "/tmp/fuzz_skin-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  g_folder = pattern;
  std::atexit([] { std::filesystem::remove_all(g_folder); });
  setenv("MORLENTA_REGISTRY", (g_folder + "/registry").c_str(), 1);
  setenv("MORLENTA_APP_PATH", g_folder.c_str(), 1);
  setenv("MORLENTA_STATE_PATH", g_folder.c_str(), 1);
  platform::font::use_engine(platform::font::Engine::test);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  skinner::SkinFile f(std::vector<std::uint8_t>(data, data + size));
  if (!f.is_valid()) {
    // A packed skin (a zip) is not valid as it stands; the property set reads its member.
    put("plain.skin", std::vector<std::uint8_t>(data, data + size));
    skinner::Properties p;
    p.load(platform::internal_path(g_folder + "/plain.skin"), {240, 320}, {240, 268});
    if (p.impl().is_valid()) lookups(p, {L"", L"Size", L"Normal"});
    return 0;
  }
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

  keys.resize(std::min<std::size_t>(keys.size(), 64));
  names.resize(std::min<std::size_t>(names.size(), 64));
  names.insert(names.end(), keys.begin(), keys.end());
  put("plain.skin", std::vector<std::uint8_t>(data, data + size));
  put("packed.skin", stored_zip("inner.SKIN", data, size));
  std::vector<std::string> pictures = put_pictures(stems);
  for (const char* file : {"plain.skin", "packed.skin"}) {
    for (skinner::Point screen : {skinner::Point{240, 320}, skinner::Point{480, 640}}) {
      skinner::Properties p;
      p.load(platform::internal_path(g_folder + "/" + file), screen, {screen.x, screen.y - 52});
      // A stem that names no plain file has no picture, and the skin loads as invalid.
      if (p.impl().is_valid()) lookups(p, names);
    }
  }
  for (const std::string& name : pictures) unlink((g_folder + "/" + name).c_str());
  return 0;
}
