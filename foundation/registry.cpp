// Registry access over the platform's registry store.
#include "foundation/registry.h"

#include <atomic>

#include "foundation/log.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace liba {
namespace {

namespace reg = platform::registry;

// Turns key path texts into the store's own key form and reads, writes, lists and deletes registry
// data through that store. The accessors first call store_key, which passes any waiting store
// report to the log and then rebuilds the path; when it gives an empty key, they return without
// asking the store for anything. Writes and deletes hand their result to counted, which raises the
// one counter that registry_change_count returns.
std::atomic<uint32_t> g_changes{0};

// The argument is evaluated before the call, so the count rises after the store has returned.
// Failed attempts count too, even for a path without a root, so a rise means that something may
// have changed.
bool counted(bool done) {
  g_changes.fetch_add(1, std::memory_order_relaxed);
  return done;
}

struct RootName {
  const wchar_t* name;
  RegistryRoot root;
};
constexpr RootName kRoots[] = {
    {L"HKEY_CLASSES_ROOT", RegistryRoot::classes_root},
    {L"HKEY_LOCAL_MACHINE", RegistryRoot::local_machine},
    {L"HKEY_USERS", RegistryRoot::users},
    {L"HKEY_CURRENT_USER", RegistryRoot::current_user},
};

// Logs what the store could not understand in its file, once. Fetching the log reads the
// registry again, which must not come back here.
void log_store_report() {
  // Kept per thread, so a report being written on one thread does not hold back another thread's.
  static thread_local bool reporting = false;
  if (reporting) return;
  std::wstring report = reg::store().take_report();
  if (report.empty()) return;
  reporting = true;
  log_stream() << report << L"\n";
  reporting = false;
}

// The store's form of a key path: the root's own name, "\", the sub-key path. Empty for none.
// Every access passes here, so it also tells the log what the last one found damaged.
std::wstring store_key(const std::wstring& key_path) {
  log_store_report();
  RegistryRoot root;
  std::wstring sub = registry_split_root(key_path, root);
  for (const auto& r : kRoots)
    if (r.root == root) return sub.empty() ? std::wstring(r.name) : std::wstring(r.name) + L"\\" + sub;
  // RegistryRoot::none is not in the table, so a path without a known root ends here.
  return {};
}

}  // namespace

std::wstring registry_split_root(const std::wstring& key_path, RegistryRoot& root) {
  for (const auto& r : kRoots) {
    std::wstring_view name = r.name;
    if (key_path.compare(0, name.size(), name) == 0) {
      root = r.root;
      // For "HKEY_USERS\A", 11 is below 12 and the result is "A". For "HKEY_USERS" alone,
      // substr(11) on 10 characters would throw, so the length is tested first.
      return name.size() + 1 < key_path.size() ? key_path.substr(name.size() + 1) : std::wstring();
    }
  }
  root = RegistryRoot::none;
  return {};
}

bool registry_read_string(const std::wstring& key_path, const std::wstring& value_name, std::wstring& out) {
  std::wstring key = store_key(key_path);
  if (key.empty() || !reg::store().open_key(key, true)) return false;
  auto v = reg::store().get_value(key, value_name);
  if (!v) return false;
  // Tested before the type, otherwise a short value of another type would fail instead of reading
  // as empty.
  if (v->data.size() <= 1) {
    out.clear();
    return true;
  }
  if (v->type != reg::REG_SZ) return false;
  std::wstring text = platform::text::utf16le_to_wide(v->data);
  // Without a terminator find gives npos, and substr then keeps the whole text.
  out = text.substr(0, text.find(L'\0'));  // the text ends at its terminator
  return true;
}

bool registry_read_dword(const std::wstring& key_path, const std::wstring& value_name, uint32_t& out) {
  std::wstring key = store_key(key_path);
  if (key.empty() || !reg::store().open_key(key, true)) return false;
  if (auto v = reg::store().get_value(key, value_name))
    if (auto n = reg::dword_of(*v)) out = *n;
  return true;
}

bool registry_read_dword(const std::wstring& key_path, const std::wstring& value_name, int& out) {
  // Starts from the caller's number, so out keeps it when no number is read. A stored 0xFFFFFFFF
  // comes back as -1.
  uint32_t n = static_cast<uint32_t>(out);
  bool ok = registry_read_dword(key_path, value_name, n);
  out = static_cast<int>(n);
  return ok;
}

bool registry_write_string(const std::wstring& key_path, const std::wstring& value_name,
                           const std::wstring& text) {
  std::wstring key = store_key(key_path);
  return counted(!key.empty() && reg::store().set_value(key, reg::string_value(value_name, text)));
}

bool registry_write_dword(const std::wstring& key_path, const std::wstring& value_name, uint32_t number) {
  std::wstring key = store_key(key_path);
  return counted(!key.empty() && reg::store().set_value(key, reg::dword_value(value_name, number)));
}

std::vector<std::wstring> registry_sub_keys(const std::wstring& key_path) {
  std::wstring key = store_key(key_path);
  if (key.empty()) return {};
  auto names = reg::store().sub_keys(key);
  // A name of 255 characters stays in the list; one of 256 is dropped.
  std::erase_if(names, [](const std::wstring& n) { return n.size() > 255; });
  return names;
}

bool registry_delete_value(const std::wstring& key_path, const std::wstring& value_name) {
  std::wstring key = store_key(key_path);
  return counted(!key.empty() && reg::store().delete_value(key, value_name));
}

bool registry_delete_key(const std::wstring& key_path) {
  std::wstring key = store_key(key_path);
  return counted(!key.empty() && reg::store().delete_key(key));
}

// The counter wraps to 0 after 4294967295, so compare two readings for difference, not for
// greater.
uint32_t registry_change_count() {
  return g_changes.load(std::memory_order_relaxed);
}

}  // namespace liba
