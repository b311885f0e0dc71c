// The user's settings as the "Settings" element of "%state_path%/Settings.xml" holds them.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/xml.h"

// Settings.xml holds a language name and a few numbers: a file over this is no settings file.
inline constexpr uint64_t kMaxSettingsFileSize = 16 * 1024;

struct Settings {
  std::wstring language = L"English";  // the language file's name without folder and extension
  int unit_system = 0;                 // a UnitSystem value, 0 to 2

  // "language" replaces the language only when present and a plain file name (it becomes a path:
  // no folder, no "..", no path macro); "unit_system" is read when present, and a value outside
  // 0-2 (a damaged file) becomes 0.
  void read(const XmlNode& element);
  // "language", then "unit_system".
  void write(const XmlNode& element) const;
};

// Whether the text may name a language file: a plain file name of at most 64 characters.
bool is_plain_language_name(const std::wstring& name);
