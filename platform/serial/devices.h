// The serial devices present on the machine, from which the system's list of active port drivers
// is made.
#pragma once

#include <string>
#include <vector>

namespace platform::serial {

// One serial device found.
struct Device {
  std::string path;        // the device file, e.g. "/dev/ttyUSB0" (under the given device root)
  std::string name;        // its file name, e.g. "ttyUSB0"
  bool bluetooth = false;  // an RFCOMM link (named "BTCn:" by the system; the others "COMn:")
  std::string by_id;       // its link in serial/by-id (stable across plugging), or empty
};

// USB serial (ttyUSB*), USB modems (ttyACM*), real UARTs (ttyS* with hardware behind them in
// sys_root/class/tty) and Bluetooth links (rfcomm*), in that order, each by number.
std::vector<Device> list_devices(const std::string& dev_root = "/dev", const std::string& sys_root = "/sys");

// Whether something exists at the device path now (a device file, a link to one); cheap enough
// to ask several times a second while a lost receiver is awaited.
bool device_present(const std::string& path);

}  // namespace platform::serial
