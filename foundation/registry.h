// Registry values by key path text: "HKEY_CURRENT_USER\Software\Ostrel" and the value's name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace liba {

enum class RegistryRoot { none, classes_root, local_machine, users, current_user };

// The sub-key path after the root name and the one character after it (whatever it is); the root
// in root. A text starting with no root name gives an empty path and RegistryRoot::none.
std::wstring registry_split_root(const std::wstring& key_path, RegistryRoot& root);

// Reading opens the key by creating it when missing, so a read can leave an empty key behind.
//
// A string value reads whole (up to its terminator); a value of at most one octet, of any type,
// reads as an empty text. False with out untouched for a missing value, another type, or a key
// that cannot be opened.
bool registry_read_string(const std::wstring& key_path, const std::wstring& value_name, std::wstring& out);
// True whenever the key could be opened; out changes only for a number value of 4 octets.
bool registry_read_dword(const std::wstring& key_path, const std::wstring& value_name, uint32_t& out);
bool registry_read_dword(const std::wstring& key_path, const std::wstring& value_name, int& out);

// Both create the key when missing; a string is stored with its terminating zero.
bool registry_write_string(const std::wstring& key_path, const std::wstring& value_name,
                           const std::wstring& text);
bool registry_write_dword(const std::wstring& key_path, const std::wstring& value_name, uint32_t number);

// The names of the key's direct sub keys in enumeration order; never creates the key.
std::vector<std::wstring> registry_sub_keys(const std::wstring& key_path);

// True when the value, or the key with all its sub keys, existed and is gone.
bool registry_delete_value(const std::wstring& key_path, const std::wstring& value_name);
bool registry_delete_key(const std::wstring& key_path);

// Counts the changes made through these functions in this process, so a reader that caches a
// value can see at once that it may be stale.
uint32_t registry_change_count();

}  // namespace liba
