// The system's port names ("COM4:", "BTC1:", the GPS Intermediate Driver's name) and the device
// files they open: the user's own mappings in the registry, and the serial devices present, each
// with a number that stays its own.
#pragma once

#include <string>
#include <vector>

namespace gps {

// A user's (or a test's) mappings: one string value a port, its name the port name ("COM3:",
// "BTC2:", "GPD0:"), its text the absolute path of the device ("/dev/ttyUSB0",
// "/dev/serial/by-id/usb-...", "/dev/rfcomm0", a pseudo-terminal). A mapping wins over the name
// a device was given, and a device that is mapped is listed under its mapped name only.
inline constexpr wchar_t kPortMappingsKey[] = L"HKEY_CURRENT_USER\\Software\\Ostrel\\GPS\\Ports";
// The names given to serial devices, kept so a device has the same name whenever it is present
// and an absent device's name is not handed to another: one string value a device, named by its
// link under "serial/by-id/" where it has one (the same across plugging and ports), else by its
// device file's name ("ttyS0", "rfcomm0"); its text the port name.
inline constexpr wchar_t kDeviceNamesKey[] = L"HKEY_CURRENT_USER\\Software\\Ostrel\\GPS\\Devices";

// New USB and UART devices are named from "COM21:" up, after the names the port search always
// tries; Bluetooth links from "BTC1:" up.
inline constexpr int kFirstDeviceComNumber = 21;
inline constexpr int kFirstDeviceBtcNumber = 1;

// A name that opens something now.
struct NamedPort {
  std::wstring name;  // "COM21:"
  std::string path;   // the device file
  bool operator==(const NamedPort&) const = default;
};

// Makes HKEY_LOCAL_MACHINE\Drivers\Active answer with the named ports (one sub key "01", "02",
// ... each, with the string value "Name"), looking for devices under dev_root and sys_root.
// The program calls it at start; tests call it with a made-up device folder. Calling it again
// replaces the roots.
void init_port_names(const std::string& dev_root = "/dev", const std::string& sys_root = "/sys");
// Takes the provider away again: the key is empty and only the user's mappings open.
void close_port_names();

// The user's mappings that name an absolute path, then the devices present under the names
// they were given (new ones are named and the names kept), in the order of the device list.
std::vector<NamedPort> named_ports();

// The device file a port name opens (names compare without case); empty when the name is
// neither mapped nor given to a device present.
std::string port_device_path(const std::wstring& name);

// Writes a mapping (what a user may also write into the registry file by hand).
bool map_port(const std::wstring& name, const std::string& device_path);

}  // namespace gps
