// The program's log in tests: switched on (a new, empty file) or off through the registry value
// "Log", and read back as text. Header only, for the test programs that link the foundation.
#pragma once

#include <filesystem>
#include <string>

#include "foundation/log.h"
#include "foundation/path.h"
#include "foundation/registry.h"
#include "platform/native_path.h"
#include "platform/text.h"
#include "tests/support/files.h"

namespace test_support {

inline void set_log(bool on) {
  liba::registry_write_dword(L"HKEY_CURRENT_USER\\Software\\Ostrel", L"Log", on ? 1 : 0);
  log_stream();
}

// What the log file holds now, without its byte-order mark.
inline std::wstring log_text() {
  std::filesystem::path file = platform::native_path(os::path_expand(log_file_path()));
  std::wstring text = platform::text::utf16le_to_wide(read_file(file));
  if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
  return text;
}

inline bool log_has(const std::wstring& line) {
  return log_text().find(line) != std::wstring::npos;
}

}  // namespace test_support
