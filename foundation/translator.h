// liba::StringTranslator: the language table from text keys to the texts shown to the user.
#pragma once

#include <map>
#include <string>

#include "foundation/stream.h"

namespace liba {

// Filled from language files: UTF-16LE after the octets FF FE, else 8-bit text in the ANSI code
// page. One entry a line: a key (the first run without white space), then its text.
//   "Key Text"   stores Key -> "Text" (white space after the key skipped, line ends included, so a
//                key alone on its line takes the next line as its text);
//   "Key= Text"  stores Key -> " Text" (everything after the "=" up to the line end);
//   "// ..."     a comment; a lone "=" has no key and stores nothing.
// Texts are taken character for character, trailing blanks included. A key met again replaces
// its text, also across files; the table never loses a key.
class StringTranslator {
 public:
  StringTranslator() = default;
  // The file name is path even when the file cannot be loaded.
  explicit StringTranslator(const std::wstring& path);
  virtual ~StringTranslator() = default;

  // Adds the entries of the file (macro-expanded) and remembers its path; false, with nothing
  // changed, when it cannot be opened or read, or is larger than a language file can be.
  bool load(const std::wstring& path);
  // Adds the entries of the rest of the stream; false when it cannot be read whole.
  bool load(ResourceReader& reader);
  // The text stored for key, else fallback.
  std::wstring translate(const std::wstring& key, const std::wstring& fallback) const;

  const std::wstring& file_name() const { return file_name_; }
  const std::map<std::wstring, std::wstring>& table() const { return table_; }

  // Far above any real language file; a larger file is refused rather than read into memory.
  static constexpr int max_file_size = 16 << 20;

 private:
  void add_entries(const std::wstring& text);

  std::map<std::wstring, std::wstring> table_;
  std::wstring file_name_;
};

}  // namespace liba
