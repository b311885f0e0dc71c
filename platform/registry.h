// The registry store: keys with typed values kept in one human-readable text file, shared safely
// between the threads of a process and between processes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry {

// Value types, with the numbers stored values have always carried.
constexpr uint32_t REG_NONE = 0;
constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_EXPAND_SZ = 2;
constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;
constexpr uint32_t REG_MULTI_SZ = 7;

struct Value {
  std::wstring name;
  uint32_t type = REG_NONE;
  std::string data;  // raw octets: a string is UTF-16LE with its terminator, a number 4 octets LE
};

// HKEY_LOCAL_MACHINE\Drivers\Active and everything below it come from the machine, not from the
// file: they are read-only and answered by this provider (the serial devices present). Paths are
// relative to that key ("COM3", or deeper with "\"); keys between are implied. The provider runs
// outside every store lock, so it may itself read the store. Without one the key is empty.
struct SyntheticKey {
  std::wstring path;
  std::vector<Value> values;
};
using SyntheticProvider = std::function<std::vector<SyntheticKey>()>;

// A key path is a list of names separated by "\" (empty names are ignored) whose first name is a
// root: HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE, HKEY_USERS or HKEY_CURRENT_USER. Key and value
// names compare without case and keep the spelling they were created with; names of keys are at
// most 255 characters. Roots always exist. Enumeration follows the order of creation.
//
// Each call first re-reads the file when it changed on disk (another process wrote it); each
// change re-reads it under an exclusive lock on "<file>.lock", applies itself and replaces the file
// atomically, so concurrent writers never lose each other's changes. A file that cannot be read
// (other than missing) reads as empty and refuses changes, so it is never overwritten. A rewrite
// keeps comments, lines it cannot understand and unchanged values exactly as they were read.
class Store {
 public:
  explicit Store(std::string native_path, SyntheticProvider active_drivers = {});
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const std::string& path() const;
  // What the last reading found it could not understand (one line for the log), told once per
  // damage: empty when there is nothing new. Such lines are kept in the file as they are.
  std::wstring take_report();

  // True when the key exists afterwards; create makes it with its missing parents.
  bool open_key(std::wstring_view key, bool create);
  // None when the key or the value is missing.
  std::optional<Value> get_value(std::wstring_view key, std::wstring_view name);
  std::vector<Value> values(std::wstring_view key);
  // Creates the key when missing; replaces a value of the same name (keeping its place).
  [[nodiscard]] bool set_value(std::wstring_view key, const Value& value);
  // True when the value (or the key with all its sub keys) existed and is gone.
  bool delete_value(std::wstring_view key, std::wstring_view name);
  bool delete_key(std::wstring_view key);
  // The names of the direct sub keys; never creates; empty when the key is missing.
  std::vector<std::wstring> sub_keys(std::wstring_view key);

  // Replaces the provider of the drivers key (the process-wide store gets the one of the serial
  // ports once they are known).
  void set_active_drivers(SyntheticProvider provider);
  SyntheticProvider active_drivers_provider() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// $MORLENTA_REGISTRY, else $XDG_CONFIG_HOME/morlenta/registry, else ~/.config/morlenta/registry.
std::string default_path();
// The process-wide store on default_path(), chosen at first use.
Store& store();
// For tests: forgets the process-wide store, so the next store() reads the environment again
// (the drivers key's provider stays: it belongs to the machine). No reference to the old store may
// be in use.
void reset_store();

// Helpers for the two common value kinds.
Value string_value(std::wstring name, std::wstring_view text);  // REG_SZ with its terminator
Value dword_value(std::wstring name, uint32_t number);          // REG_DWORD, 4 octets LE
// The number of a REG_DWORD value of exactly 4 octets; none for any other value.
std::optional<uint32_t> dword_of(const Value& value);

}  // namespace platform::registry
