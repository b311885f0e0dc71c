// The registry's keys in memory, shared by the store, its text form and the synthesised drivers
// key. Only the registry's own files include it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/registry.h"

namespace platform::registry::detail {

using Path = std::vector<std::wstring>;

// A line of the file kept as it was, placed before the value it preceded when read.
struct Kept {
  static constexpr size_t kTrailing = static_cast<size_t>(-1);  // after every value, new ones too
  size_t before = kTrailing;
  std::string octets;  // without its line end
};

struct Key {
  Path path;
  std::vector<Value> values;
  std::string header;                               // its line as read; empty when made here
  std::vector<std::pair<Value, std::string>> read;  // values as read, with their lines
  std::vector<Kept> kept;
};

struct Model {
  std::vector<Key> keys;              // in order of creation
  std::vector<std::string> preamble;  // lines before the first key
  bool bom = false;
  std::vector<std::string> strange;  // the lines reading did not understand
  std::wstring not_understood;       // the same for the log, by line number; empty when none
};

// Key and value names compare without case.
bool same(std::wstring_view a, std::wstring_view b);
// Splits a key path; none when it has no known root or a name is too long.
std::optional<Path> split_key(std::wstring_view key);
bool starts_with(const Path& path, const Path& prefix);
bool equal_paths(const Path& a, const Path& b);
// HKEY_LOCAL_MACHINE\Drivers\Active.
const Path& active_drivers();
Key* find_key(Model& model, const Path& path);
Value* find_value(std::vector<Value>& values, std::wstring_view name);
// Adds the key and its missing parents (roots are implied and need no entry unless they hold
// values); returns the key.
Key& add_key(Model& model, const Path& path);
// Names of the direct children of path among the given paths (implied ones included), in order.
std::vector<std::wstring> children(const std::vector<const Path*>& paths, const Path& parent);

// ---- The text form (registry_text.cpp) ----

// The file's octets for the model: the lines as read where nothing changed.
std::string serialize(const Model& model);
// The model of the file's octets; file names the file in the report of what was not understood.
Model parse(std::string_view octets, const std::string& file);
// UTF-16LE with its terminator.
std::string text_to_utf16le(std::wstring_view text);

// ---- The synthesised drivers key (registry_active_drivers.cpp) ----

struct Synthetic {
  std::vector<Path> paths;  // full paths
  std::vector<std::vector<Value>> values;
};
// The keys the provider lists, under HKEY_LOCAL_MACHINE\Drivers\Active; none without one.
Synthetic synthesise(const SyntheticProvider& provider);

}  // namespace platform::registry::detail
