// Port names to device files: the user's mappings, the serial devices with their kept names, and
// the synthesised list of active drivers made from both.
#include "gps/port_names.h"

#include <filesystem>
#include <mutex>
#include <optional>

#include "foundation/log.h"
#include "foundation/registry.h"
#include "platform/registry.h"
#include "platform/serial/devices.h"
#include "platform/text.h"

namespace gps {
namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;
using platform::text::equal_no_case;

struct Roots {
  std::string dev;
  std::string sys;
};

// Guards the roots, and makes naming a new device one step, so two threads listing at once
// cannot give one name to two devices.
std::mutex g_mutex;
std::optional<Roots> g_roots;

std::wstring text_of(const reg::Value& value) {
  if (value.type != reg::REG_SZ) return {};
  std::wstring text = platform::text::utf16le_to_wide(value.data);
  return text.substr(0, text.find(L'\0'));
}

// The registry's values of a key that hold texts, as name and text.
std::vector<std::pair<std::wstring, std::wstring>> string_values(const wchar_t* key) {
  std::vector<std::pair<std::wstring, std::wstring>> out;
  for (const reg::Value& value : reg::store().values(key))
    if (value.type == reg::REG_SZ) out.emplace_back(value.name, text_of(value));
  return out;
}

bool contains_name(const std::vector<std::wstring>& names, const std::wstring& name) {
  for (const std::wstring& n : names)
    if (equal_no_case(n, name)) return true;
  return false;
}

// "COM" or "BTC", the number, ":"; the number, or -1 for any other text.
int number_of(const std::wstring& name, const wchar_t* prefix) {
  const std::wstring_view p = prefix;
  if (name.size() < p.size() + 2 || !equal_no_case(std::wstring_view(name).substr(0, p.size()), p) ||
      name.back() != L':')
    return -1;
  int n = 0;
  for (size_t i = p.size(); i + 1 < name.size(); ++i) {
    if (!platform::text::is_digit(name[i]) || n > 99999) return -1;
    n = n * 10 + (name[i] - L'0');
  }
  return n;
}

std::wstring port_name(const wchar_t* prefix, int number) {
  return prefix + std::to_wstring(number) + L":";
}

bool same_file(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  if (a == b) return true;
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

std::vector<NamedPort> list_named(const std::optional<Roots>& roots) {
  std::vector<NamedPort> ports;
  std::vector<std::wstring> taken;  // names in use in this listing
  for (auto& [name, path] : string_values(kPortMappingsKey)) {
    // A relative path would depend on the folder the program runs in.
    if (name.empty() || path.empty() || path[0] != L'/' || contains_name(taken, name)) continue;
    ports.push_back({name, platform::text::utf16_to_utf8(path)});
    taken.push_back(name);
  }
  if (!roots) return ports;
  const size_t mapped = ports.size();

  const auto kept = string_values(kDeviceNamesKey);
  std::vector<std::wstring> reserved = taken;  // names a new device must not get
  for (const auto& k : kept) reserved.push_back(k.second);

  for (const platform::serial::Device& device : platform::serial::list_devices(roots->dev, roots->sys)) {
    bool is_mapped = false;
    for (size_t i = 0; i < mapped && !is_mapped; ++i)
      is_mapped = same_file(ports[i].path, device.path) || same_file(ports[i].path, device.by_id);
    if (is_mapped) continue;

    const wchar_t* prefix = device.bluetooth ? L"BTC" : L"COM";
    const std::wstring key = platform::text::utf8_to_utf16(
        device.by_id.empty() ? device.name : "serial/by-id/" + fs::path(device.by_id).filename().string());
    std::wstring name;
    for (const auto& k : kept)
      if (equal_no_case(k.first, key)) name = k.second;
    if (number_of(name, prefix) < 0 || contains_name(taken, name)) {
      int n = device.bluetooth ? kFirstDeviceBtcNumber : kFirstDeviceComNumber;
      while (contains_name(reserved, port_name(prefix, n))) ++n;
      name = port_name(prefix, n);
      reserved.push_back(name);
      // The name holds for this run; unkept, the device may get another one at the next start.
      if (!liba::registry_write_string(kDeviceNamesKey, key, name))
        log_stream() << L"port_names: the name " << name << L" of " << key << L" could not be kept\n";
    }
    ports.push_back({name, device.path});
    taken.push_back(name);
  }
  return ports;
}

std::vector<reg::SyntheticKey> active_drivers() {
  std::vector<reg::SyntheticKey> keys;
  std::vector<NamedPort> ports = named_ports();
  for (size_t i = 0; i < ports.size(); ++i) {
    std::wstring number = std::to_wstring(i + 1);
    if (number.size() < 2) number.insert(0, 1, L'0');
    keys.push_back({number, {reg::string_value(L"Name", ports[i].name)}});
  }
  return keys;
}

}  // namespace

void init_port_names(const std::string& dev_root, const std::string& sys_root) {
  {
    std::lock_guard lock(g_mutex);
    g_roots = Roots{dev_root, sys_root};
  }
  reg::store().set_active_drivers(&active_drivers);
}

void close_port_names() {
  reg::store().set_active_drivers(nullptr);
  std::lock_guard lock(g_mutex);
  g_roots.reset();
}

std::vector<NamedPort> named_ports() {
  std::lock_guard lock(g_mutex);
  return list_named(g_roots);
}

std::string port_device_path(const std::wstring& name) {
  if (name.empty()) return {};
  for (const NamedPort& port : named_ports())
    if (equal_no_case(port.name, name)) return port.path;
  return {};
}

bool map_port(const std::wstring& name, const std::string& device_path) {
  return liba::registry_write_string(kPortMappingsKey, name, platform::text::utf8_to_utf16(device_path));
}

}  // namespace gps
