// Port names over a made-up device folder: the user's mappings, the kept names of serial devices
// across unplugging, and the synthesised list of active drivers.
#include "gps/port_names.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/registry.h"
#include "gps/port_list.h"
#include "gps/tests/serial_fixture.h"

namespace serial_testing {
namespace {

namespace fs = std::filesystem;
using gps::NamedPort;
using ::testing::ElementsAre;

class PortNamesTest : public SerialTest {
 protected:
  std::string node(const std::string& name) const {
    std::ofstream(dev() / name).put('\0');
    return (dev() / name).string();
  }
  void unplug(const std::string& name) const {
    fs::remove(dev() / name);
    for (const auto& link : fs::directory_iterator(dev() / "serial" / "by-id"))
      if (fs::read_symlink(link).filename() == name) fs::remove(link);
  }
  void by_id(const std::string& link, const std::string& target) const {
    fs::create_directories(dev() / "serial" / "by-id");
    fs::create_symlink("../../" + target, dev() / "serial" / "by-id" / link);
  }
  // A ttyS node with a UART behind it.
  std::string uart(const std::string& name) const {
    fs::create_directories(sys() / "class" / "tty" / name / "device");
    std::ofstream(sys() / "class" / "tty" / name / "type") << "4\n";
    return node(name);
  }
  static std::wstring kept(const std::wstring& device) {
    std::wstring name;
    liba::registry_read_string(gps::kDeviceNamesKey, device, name);
    return name;
  }
};

TEST_F(PortNamesTest, MappingsOpenTheirPathsWhateverTheCaseOfTheName) {
  ASSERT_TRUE(gps::map_port(L"COM3:", "/dev/pts/7"));
  ASSERT_TRUE(gps::map_port(L"GPD0:", "/dev/serial/by-id/usb-Acme_GNSS-if00"));
  ASSERT_TRUE(gps::map_port(L"COM5:", "dev/ttyUSB0"));  // relative: ignored
  EXPECT_EQ(gps::port_device_path(L"COM3:"), "/dev/pts/7");
  EXPECT_EQ(gps::port_device_path(L"com3:"), "/dev/pts/7");
  EXPECT_EQ(gps::port_device_path(L"GPD0:"), "/dev/serial/by-id/usb-Acme_GNSS-if00");
  EXPECT_EQ(gps::port_device_path(L"COM5:"), "");
  EXPECT_EQ(gps::port_device_path(L"COM4:"), "");
  EXPECT_EQ(gps::port_device_path(L""), "");
  // What a user writes by hand reads the same.
  ASSERT_TRUE(liba::registry_write_string(gps::kPortMappingsKey, L"BTC2:", L"/dev/rfcomm3"));
  EXPECT_EQ(gps::port_device_path(L"BTC2:"), "/dev/rfcomm3");
}

TEST_F(PortNamesTest, DevicesKeepTheirNamesAcrossUnplugging) {
  const std::string usb0 = node("ttyUSB0");
  by_id("usb-Acme_GNSS-if00-port0", "ttyUSB0");
  const std::string acm0 = node("ttyACM0");
  const std::string s0 = uart("ttyS0");
  node("ttyS1");  // no UART behind it
  const std::string rfcomm0 = node("rfcomm0");
  EXPECT_THAT(gps::named_ports(), ElementsAre(NamedPort{L"COM21:", usb0}, NamedPort{L"COM22:", acm0},
                                              NamedPort{L"COM23:", s0}, NamedPort{L"BTC1:", rfcomm0}));
  EXPECT_EQ(kept(L"serial/by-id/usb-Acme_GNSS-if00-port0"), L"COM21:");
  EXPECT_EQ(kept(L"ttyACM0"), L"COM22:");
  EXPECT_EQ(kept(L"rfcomm0"), L"BTC1:");

  // Another receiver in the same socket gets a name of its own; the absent one keeps its name.
  unplug("ttyUSB0");
  node("ttyUSB0");
  by_id("usb-Other_Receiver-if00-port0", "ttyUSB0");
  EXPECT_EQ(gps::port_device_path(L"COM24:"), usb0);
  EXPECT_EQ(gps::port_device_path(L"COM21:"), "");
  // The first one back, in another socket: its old name again.
  const std::string usb1 = node("ttyUSB1");
  by_id("usb-Acme_GNSS-if00-port0", "ttyUSB1");
  EXPECT_EQ(gps::port_device_path(L"COM21:"), usb1);
  EXPECT_EQ(gps::port_device_path(L"com24:"), usb0);
  EXPECT_EQ(gps::port_device_path(L"COM22:"), acm0);
}

TEST_F(PortNamesTest, AMappingTakesItsDeviceAndItsName) {
  const std::string usb0 = node("ttyUSB0");
  by_id("usb-Acme_GNSS-if00-port0", "ttyUSB0");
  const std::string acm0 = node("ttyACM0");
  ASSERT_EQ(gps::named_ports().size(), 2u);
  // The user names the receiver by its stable link, and gives the ACM device's name to a
  // pseudo-terminal: the receiver is listed once, under its mapped name, and the ACM device moves on.
  ASSERT_TRUE(gps::map_port(L"COM4:", (dev() / "serial" / "by-id" / "usb-Acme_GNSS-if00-port0").string()));
  ASSERT_TRUE(gps::map_port(L"COM22:", "/dev/pts/9"));
  EXPECT_THAT(
      gps::named_ports(),
      ElementsAre(NamedPort{L"COM4:", (dev() / "serial" / "by-id" / "usb-Acme_GNSS-if00-port0").string()},
                  NamedPort{L"COM22:", "/dev/pts/9"}, NamedPort{L"COM23:", acm0}));
  EXPECT_EQ(kept(L"ttyACM0"), L"COM23:");
}

TEST_F(PortNamesTest, TheActiveDriversAreTheNamedPorts) {
  node("ttyUSB0");
  node("rfcomm0");
  ASSERT_TRUE(gps::map_port(L"COM30:", "/dev/pts/4"));
  EXPECT_THAT(liba::registry_sub_keys(gps::kActiveDriversKey), ElementsAre(L"01", L"02", L"03"));
  std::vector<std::wstring> names;
  for (const std::wstring& sub : liba::registry_sub_keys(gps::kActiveDriversKey)) {
    std::wstring name;
    EXPECT_TRUE(
        liba::registry_read_string(std::wstring(gps::kActiveDriversKey) + L"\\" + sub, L"Name", name));
    names.push_back(name);
  }
  EXPECT_THAT(names, ElementsAre(L"COM30:", L"COM21:", L"BTC1:"));

  // Without the provider only the user's mappings open.
  gps::close_port_names();
  EXPECT_TRUE(liba::registry_sub_keys(gps::kActiveDriversKey).empty());
  EXPECT_EQ(gps::port_device_path(L"COM21:"), "");
  EXPECT_EQ(gps::port_device_path(L"COM30:"), "/dev/pts/4");
}

}  // namespace
}  // namespace serial_testing
