// Serial device enumeration from the device folder, the kernel's tty classes and udev's by-id links.
#include "platform/serial/devices.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>
#include <tuple>

namespace platform::serial {
namespace {

namespace fs = std::filesystem;

struct Family {
  std::string_view prefix;
  bool bluetooth;
  bool needs_hardware;  // the kernel makes ttyS0..ttySn whether or not a UART is there
};

constexpr Family kFamilies[] = {
    {"ttyUSB", false, false},
    {"ttyACM", false, false},
    {"ttyS", false, true},
    {"rfcomm", true, false},
};

// The number after the family's prefix, or -1 when name is not prefix followed by digits.
long number_after(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return -1;
  long n = 0;
  for (char c : name.substr(prefix.size())) {
    if (c < '0' || c > '9' || n > 1'000'000) return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// A ttyS node is real when the kernel has a device behind it and the UART type is known (type 0
// is a port the 8250 driver probed and found nothing at).
bool uart_present(const fs::path& sys_root, const std::string& name) {
  std::error_code ec;
  fs::path tty = sys_root / "class" / "tty" / name;
  if (!fs::exists(tty / "device", ec)) return false;
  std::ifstream type(tty / "type");
  int value = -1;
  if (type >> value) return value != 0;
  return true;
}

// by-id link target file names to the link's path.
std::map<std::string, std::string> by_id_links(const fs::path& dev_root) {
  std::map<std::string, std::string> links;
  std::error_code ec;
  for (fs::directory_iterator it(dev_root / "serial" / "by-id", ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code lec;
    if (!it->is_symlink(lec)) continue;
    fs::path target = fs::read_symlink(it->path(), lec);
    if (lec) continue;
    std::string file = target.filename().string();
    // Two links to one device (several interfaces): keep the first by name, the same each time.
    auto [pos, added] = links.emplace(file, it->path().string());
    if (!added && it->path().string() < pos->second) pos->second = it->path().string();
  }
  return links;
}

}  // namespace

std::vector<Device> list_devices(const std::string& dev_root, const std::string& sys_root) {
  struct Found {
    size_t family;
    long number;
    Device device;
  };
  std::vector<Found> found;
  std::error_code ec;
  for (fs::directory_iterator it(dev_root, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    for (size_t f = 0; f < std::size(kFamilies); ++f) {
      long n = number_after(name, kFamilies[f].prefix);
      if (n < 0) continue;
      std::error_code sec;
      if (it->is_directory(sec)) break;
      if (kFamilies[f].needs_hardware && !uart_present(sys_root, name)) break;
      found.push_back({f, n, Device{it->path().string(), name, kFamilies[f].bluetooth, {}}});
      break;
    }
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return std::tie(a.family, a.number) < std::tie(b.family, b.number);
  });
  std::map<std::string, std::string> links = by_id_links(dev_root);
  std::vector<Device> devices;
  devices.reserve(found.size());
  for (Found& f : found) {
    if (auto link = links.find(f.device.name); link != links.end()) f.device.by_id = link->second;
    devices.push_back(std::move(f.device));
  }
  return devices;
}

bool device_present(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

}  // namespace platform::serial
