// Port listing from the order table and the registry, and the saved port settings.
#include "gps/port_list.h"

#include <algorithm>

#include "foundation/registry.h"
#include "gps/driver_comm_port.h"

namespace gps {
namespace {

constexpr wchar_t kPortValue[] = L"port";
constexpr wchar_t kRateValue[] = L"baudrate";
constexpr wchar_t kDriverInterfaceValue[] = L"DriverInterface";
constexpr int kIntermediateDriverRate = 57600;

// The GPS Intermediate Driver's port name; empty when none is set (an empty text names no port).
std::wstring intermediate_driver_name() {
  std::wstring name;
  if (!liba::registry_read_string(kIntermediateDriverKey, kDriverInterfaceValue, name)) return {};
  return name;
}

bool listed(const std::vector<PortEntry>& ports, const std::wstring& name) {
  return std::any_of(ports.begin(), ports.end(), [&](const PortEntry& p) { return p.name == name; });
}

}  // namespace

std::vector<PortEntry> list_ports() {
  std::vector<PortEntry> ports;
  // Rate 0 marks a port as not tried; the port finder accepts a receiver only on an entry that
  // still has it.
  for (int n : kComOrder) ports.push_back({L"COM" + std::to_wstring(n) + L":", 0, false});
  for (const std::wstring& sub : liba::registry_sub_keys(kActiveDriversKey)) {
    std::wstring name;
    if (!liba::registry_read_string(std::wstring(kActiveDriversKey) + L"\\" + sub, L"Name", name)) continue;
    // A name shorter than three characters is taken whole and then matches neither prefix.
    const std::wstring prefix = name.substr(0, 3);
    if ((prefix == L"COM" || prefix == L"BTC") && !listed(ports, name)) ports.push_back({name, 0, false});
  }
  if (std::wstring first = intermediate_driver_name(); !first.empty()) {
    ports.insert(ports.begin(), {first, 0, false});
    // The search starts behind the inserted entry, or it would find that one. One erase is enough,
    // since the list had no duplicates before: with "COM2:" set, the order becomes COM2, COM4,
    // COM1, COM3 and so on.
    auto again =
        std::find_if(ports.begin() + 1, ports.end(), [&](const PortEntry& p) { return p.name == first; });
    if (again != ports.end()) ports.erase(again);
  }
  return ports;
}

PortEntry intermediate_driver_port() {
  std::wstring name = intermediate_driver_name();
  if (name.empty()) return {};
  return {name, kIntermediateDriverRate, true};
}

PortEntry load_port_settings() {
  std::wstring name;
  // Only a failed read leads to the Intermediate Driver's port; an empty name that was read is
  // returned as it is, and create_saved_driver then builds nothing.
  if (!liba::registry_read_string(kGpsSettingsKey, kPortValue, name)) return intermediate_driver_port();
  int rate = 0;
  liba::registry_read_dword(kGpsSettingsKey, kRateValue, rate);
  return {name, rate, false};
}

bool save_port_settings(const PortEntry& entry) {
  // The two writes are separate statements because joining the calls with && would skip the rate
  // once the port failed.
  const bool port = liba::registry_write_string(kGpsSettingsKey, kPortValue, entry.name);
  const bool rate = liba::registry_write_dword(kGpsSettingsKey, kRateValue, static_cast<uint32_t>(entry.rate));
  return port && rate;
}

std::unique_ptr<DriverCommPort> create_saved_driver(Driver::Listener* listener) {
  PortEntry entry = load_port_settings();
  // With no saved port, an Intermediate Driver's port passes this test at 57600; a port saved
  // without a rate stops here with 0.
  if (entry.name.empty() || entry.rate == 0) return nullptr;
  return std::make_unique<DriverCommPort>(listener, entry, false);
}

}  // namespace gps
