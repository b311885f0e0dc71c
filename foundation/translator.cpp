// The language table and the reading of language files.
#include "foundation/translator.h"

#include <algorithm>

#include "foundation/file.h"
#include "foundation/text.h"

namespace liba {
namespace {

bool is_line_end(wchar_t c) {
  return c == L'\r' || c == L'\n';
}

}  // namespace

StringTranslator::StringTranslator(const std::wstring& path) : file_name_(path) {
  load(path);
}

bool StringTranslator::load(const std::wstring& path) {
  os::File file(path, os::File::mode_read);
  if (file.has_error()) return false;
  if (!load(file)) return false;
  file_name_ = path;
  return true;
}

bool StringTranslator::load(ResourceReader& reader) {
  int available = reader.size() - reader.position();
  if (available < 0 || available > max_file_size) return false;
  std::string narrow;
  std::wstring wide;
  if (!read_text(reader, narrow, wide, available)) {
    // 8-bit text, or a read that failed and left narrow short.
    if (static_cast<int>(narrow.size()) != available) return false;
    convert_to_wide(narrow, wide);
  }
  add_entries(wide);
  return true;
}

std::wstring StringTranslator::translate(const std::wstring& key, const std::wstring& fallback) const {
  auto it = table_.find(key);
  return it == table_.end() ? fallback : it->second;
}

void StringTranslator::add_entries(const std::wstring& text) {
  const wchar_t* p = text.data();
  const wchar_t* end = p + text.size();
  for (;;) {
    p = skip_spaces(p, end);
    if (p == end) break;
    std::wstring key;
    const wchar_t* after_key = read_token(key, p, end);
    const wchar_t* start = after_key;
    bool comment = key.compare(0, 2, L"//") == 0;
    if (comment) {
      key.clear();
    } else if (key.back() == L'=') {
      key.pop_back();  // the text starts right after the "=", white space included
    } else {
      start = skip_spaces(after_key, end);  // line ends too: a lone key takes the next line
    }
    p = std::find_if(start, end, is_line_end);
    // A lone "=" leaves no key: it stores nothing.
    if (!key.empty()) table_[key].assign(start, p);
  }
}

}  // namespace liba
