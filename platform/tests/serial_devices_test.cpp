// Serial device enumeration over a fake device folder and sys tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/serial/devices.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;
namespace serial = platform::serial;

namespace {

// Builds a device folder and a sys tree out of ordinary files, folders and links in a temporary
// folder, so the enumeration can be tested without hardware. A test adds entries first and then
// passes dev() and sys() to list_devices, which must join what it finds in both.
struct FakeMachine {
  FakeMachine() {
    EXPECT_TRUE(folder.ok());
    fs::create_directories(dev() / "serial" / "by-id");
    fs::create_directories(sys());
  }
  fs::path dev() const { return root / "dev"; }
  fs::path sys() const { return root / "sys"; }
  void node(const std::string& name) const { std::ofstream(dev() / name); }
  // A ttyS entry in the kernel's tty class, with or without a device behind it.
  void uart(const std::string& name, bool device, const char* type) const {
    fs::path tty = sys() / "class" / "tty" / name;
    fs::create_directories(tty);
    if (device) fs::create_directories(tty / "device");
    if (type) std::ofstream(tty / "type") << type << "\n";
  }
  void by_id(const std::string& link, const std::string& target) const {
    // The target is relative to the link's own folder: from dev/serial/by-id, "../../ttyUSB1"
    // leads to dev/ttyUSB1.
    fs::create_symlink("../../" + target, dev() / "serial" / "by-id" / link);
  }
  // Must stay declared before root, which is bound to this object's path; members are initialised
  // in the order of declaration.
  const test_support::TempFolder folder{"morlenta-devices-"};
  const fs::path& root = folder.dir();
};

}  // namespace

TEST(SerialDevices, ListsPresentSerialDevicesInFamilyAndNumberOrder) {
  FakeMachine m;
  // Given out of order, and with names that lack a number or belong to no serial family. Numbers
  // must compare as numbers: 0, 1, 10.
  for (const char* name : {"ttyUSB10", "ttyUSB1", "ttyUSB0", "ttyACM0", "ttyS0", "ttyS1", "ttyS2", "ttyS3",
                           "rfcomm0", "tty0", "ttyS", "ttyUSBx", "ttyprintk", "null"})
    m.node(name);
  fs::create_directories(m.dev() / "rfcomm1");  // a folder is no device
  m.uart("ttyS0", true, "4");                   // a UART behind it
  m.uart("ttyS1", true, "0");                   // probed, nothing found
  m.uart("ttyS2", false, "4");                  // no device at all
  // No type file is written here. The port is still expected in the list: only a type of 0 rules
  // out one that has a device.
  m.uart("ttyS3", true, nullptr);
  m.by_id("usb-Acme_Serial_A1B2-if00-port0", "ttyUSB1");
  m.by_id("usb-Acme_GNSS_Receiver-if00", "ttyACM0");
  // Two links lead to ttyACM0; the one expected is if00, the first by name.
  m.by_id("usb-Acme_GNSS_Receiver-if01", "ttyACM0");

  std::vector<serial::Device> devices = serial::list_devices(m.dev().string(), m.sys().string());
  struct Want {
    const char* name;
    bool bluetooth;
    const char* by_id;
  } want[] = {
      {"ttyUSB0", false, ""},  {"ttyUSB1", false, "usb-Acme_Serial_A1B2-if00-port0"},
      {"ttyUSB10", false, ""}, {"ttyACM0", false, "usb-Acme_GNSS_Receiver-if00"},
      {"ttyS0", false, ""},    {"ttyS3", false, ""},
      {"rfcomm0", true, ""},
  };
  // Stops the test on a mismatch, because the loop uses the same index for both lists.
  ASSERT_EQ(devices.size(), std::size(want));
  for (size_t i = 0; i < devices.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(devices[i].name, want[i].name);
    EXPECT_EQ(devices[i].path, (m.dev() / want[i].name).string());
    EXPECT_EQ(devices[i].bluetooth, want[i].bluetooth);
    std::string link = *want[i].by_id ? (m.dev() / "serial" / "by-id" / want[i].by_id).string() : "";
    EXPECT_EQ(devices[i].by_id, link);
  }
}

TEST(SerialDevices, MissingFoldersListNothing) {
  FakeMachine m;
  EXPECT_TRUE(serial::list_devices((m.root / "none").string(), (m.root / "none").string()).empty());
  m.node("ttyS0");  // no sys tree: no UART can be shown to be there
  EXPECT_TRUE(serial::list_devices(m.dev().string(), (m.root / "none").string()).empty());
}
