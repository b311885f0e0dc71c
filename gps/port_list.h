// The ports that may hold a GPS receiver, the GPS Intermediate Driver's port, and the chosen port
// and rate kept in the registry, from which the running driver is built.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gps/driver.h"

namespace gps {

class DriverCommPort;

struct PortEntry {
  std::wstring name;        // as the port is opened: "COM4:", "BTC1:"
  int rate = 0;             // bits per second; 0 not yet known, -1 failed in the port search
  bool is_virtual = false;  // could be opened a second time while held exclusively (not saved)
  bool operator==(const PortEntry&) const = default;
};

// The chosen port: "port" (string) and "baudrate" (number).
inline constexpr wchar_t kGpsSettingsKey[] = L"HKEY_CURRENT_USER\\Software\\Ostrel\\GPS";
// One sub key an active driver, each with the string value "Name".
inline constexpr wchar_t kActiveDriversKey[] = L"HKEY_LOCAL_MACHINE\\Drivers\\Active";
// "DriverInterface": the GPS Intermediate Driver's port name; absent unless a user sets it.
inline constexpr wchar_t kIntermediateDriverKey[] =
    L"HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\GPS Intermediate Driver\\Multiplexer";

// The COM ports always listed, in the order they are listed.
inline constexpr int kComOrder[] = {4, 2, 1, 3, 5, 6, 7, 8, 9, 11, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20};

// The COM names of the order table, then the active drivers named "COM..." or "BTC..." not yet
// listed, in registry order; the GPS Intermediate Driver's port first when there is one (and
// then only once). Every rate 0, none virtual.
std::vector<PortEntry> list_ports();
// {its port, 57600, virtual} when "DriverInterface" names one; else {empty, 0, false}.
PortEntry intermediate_driver_port();
// {"port", "baudrate" (0 when missing), false} when "port" is saved; else the GPS Intermediate
// Driver's port.
PortEntry load_port_settings();
// Writes the entry's name as "port" and its rate as "baudrate"; false when the registry did
// not take both (both are tried).
[[nodiscard]] bool save_port_settings(const PortEntry& entry);
// A driver in set mode on the saved entry when its name is not empty and its rate not 0; else
// none. The caller owns it.
std::unique_ptr<DriverCommPort> create_saved_driver(Driver::Listener* listener);

}  // namespace gps
