// The port list from registry contents, the GPS Intermediate Driver's port, and the saved port
// with the driver built from it.
#include "gps/port_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/registry.h"
#include "gps/driver_comm_port.h"
#include "gps/tests/serial_fixture.h"
#include "platform/registry.h"
#include "tests/support/files.h"

namespace serial_testing {
namespace {

using gps::PortEntry;
namespace reg = platform::registry;

// The order is part of the expectation, since the tests compare whole vectors: COM4:, COM2: and
// COM1: lead, and COM11: stands before COM10:.
const std::vector<std::wstring> kOrderTable = {L"COM4:",  L"COM2:",  L"COM1:",  L"COM3:",  L"COM5:",
                                               L"COM6:",  L"COM7:",  L"COM8:",  L"COM9:",  L"COM11:",
                                               L"COM10:", L"COM12:", L"COM13:", L"COM14:", L"COM15:",
                                               L"COM16:", L"COM17:", L"COM18:", L"COM19:", L"COM20:"};

// Drops the rate and the virtual flag, so tests that care about those check them on the entries
// themselves.
std::vector<std::wstring> names(const std::vector<PortEntry>& ports) {
  std::vector<std::wstring> out;
  for (const PortEntry& p : ports) out.push_back(p.name);
  return out;
}

// Takes its vectors by value, so building an expected list from kOrderTable leaves the table
// itself unchanged.
std::vector<std::wstring> with(std::vector<std::wstring> front, std::vector<std::wstring> middle,
                               std::vector<std::wstring> back) {
  front.insert(front.end(), middle.begin(), middle.end());
  front.insert(front.end(), back.begin(), back.end());
  return front;
}

class PortListTest : public SerialTest {
 protected:
  // Active drivers as the platform would list them: one sub key each, with these names (an
  // empty name: a driver without the value).
  static void active_drivers(std::vector<std::wstring> names) {
    // The names are captured by copy because the provider can be called after this function, and
    // its parameter, are gone.
    reg::store().set_active_drivers([names] {
      std::vector<reg::SyntheticKey> keys;
      for (size_t i = 0; i < names.size(); ++i) {
        reg::SyntheticKey key{L"Key" + std::to_wstring(i), {}};
        if (!names[i].empty()) key.values.push_back(reg::string_value(L"Name", names[i]));
        keys.push_back(key);
      }
      return keys;
    });
  }
  // Writing again replaces the earlier port, which lets a test switch ports without clearing the
  // key.
  static void intermediate_driver(const std::wstring& port) {
    liba::registry_write_string(gps::kIntermediateDriverKey, L"DriverInterface", port);
  }
};

TEST_F(PortListTest, WithoutRegistryEntriesTheOrderTableAlone) {
  const std::vector<PortEntry> ports = gps::list_ports();
  EXPECT_EQ(names(ports), kOrderTable);
  for (const PortEntry& p : ports) {
    EXPECT_EQ(p.rate, 0);
    EXPECT_FALSE(p.is_virtual);
  }
  EXPECT_EQ(gps::intermediate_driver_port(), PortEntry{});
}

TEST_F(PortListTest, ActiveDriversNamedComOrBtcAreAppendedOnce) {
  // COM4: is in the table already, XYZ1: has another prefix, com30: fails on its lower case, the
  // empty name yields a key without the value, the second BTC1: is a duplicate and BT is too
  // short. That leaves BTC1: and COM25:, in key order.
  active_drivers({L"COM4:", L"BTC1:", L"XYZ1:", L"com30:", L"", L"COM25:", L"BTC1:", L"BT"});
  EXPECT_EQ(names(gps::list_ports()), with(kOrderTable, {L"BTC1:", L"COM25:"}, {}));
}

TEST_F(PortListTest, TheIntermediateDriversPortComesFirstAndOnlyOnce) {
  active_drivers({L"BTC1:"});
  struct Case {
    std::wstring port;
    std::vector<std::wstring> listed;
  };
  std::vector<std::wstring> without_com9 = kOrderTable;
  // COM9: moves to the front instead of being listed twice, so the expected table loses it.
  std::erase(without_com9, L"COM9:");
  // The cases cover a port from the table, one from the active drivers, one in neither and none at
  // all. BTC1: moves up from the end, while GPD0: makes the list one longer: 22 entries.
  for (const Case& c : {Case{L"COM9:", with({L"COM9:"}, without_com9, {L"BTC1:"})},
                        Case{L"BTC1:", with({L"BTC1:"}, kOrderTable, {})},
                        Case{L"GPD0:", with({L"GPD0:"}, kOrderTable, {L"BTC1:"})},
                        // An empty text names no port.
                        Case{L"", with({}, kOrderTable, {L"BTC1:"})}}) {
    SCOPED_TRACE(testing::PrintToString(c.port));
    intermediate_driver(c.port);
    const std::vector<PortEntry> ports = gps::list_ports();
    EXPECT_EQ(names(ports), c.listed);
    // The listed entry carries only the name; 57600 and the virtual flag come from
    // intermediate_driver_port() alone.
    EXPECT_EQ(ports[0].rate, 0);
    EXPECT_FALSE(ports[0].is_virtual);
    EXPECT_EQ(gps::intermediate_driver_port(),
              (c.port.empty() ? PortEntry{} : PortEntry{c.port, 57600, true}));
  }
}

TEST_F(PortListTest, TheSavedPortLoadsWithItsRateAndFallsBackToTheIntermediateDriver) {
  EXPECT_EQ(gps::load_port_settings(), PortEntry{});
  intermediate_driver(L"GPD0:");
  EXPECT_EQ(gps::load_port_settings(), (PortEntry{L"GPD0:", 57600, true}));
  // A saved port without a rate: rate 0, and no driver is built from it.
  liba::registry_write_string(gps::kGpsSettingsKey, L"port", L"COM5:");
  EXPECT_EQ(gps::load_port_settings(), (PortEntry{L"COM5:", 0, false}));
  EXPECT_EQ(gps::create_saved_driver(nullptr), nullptr);

  struct Case {
    PortEntry saved, loaded;
  };
  // The intermediate driver's GPD0: stays in the registry throughout, so the last case shows that
  // a saved empty name still counts as saved. A rate of -1 comes back as it went in.
  for (const Case& c : {Case{{L"COM8:", 19200, true}, {L"COM8:", 19200, false}},  // virtual is not kept
                        Case{{L"BTC1:", -1, false}, {L"BTC1:", -1, false}},
                        Case{{L"", 0, false}, {L"", 0, false}}}) {  // an empty choice hides the fallback
    EXPECT_TRUE(gps::save_port_settings(c.saved));
    EXPECT_EQ(gps::load_port_settings(), c.loaded);
  }
  EXPECT_EQ(gps::create_saved_driver(nullptr), nullptr);
  uint32_t rate = 0;
  liba::registry_read_dword(gps::kGpsSettingsKey, L"baudrate", rate);
  EXPECT_EQ(rate, 0u);

  // A registry that cannot be written: the save says so instead of claiming it worked.
  test_support::write_file(dir_ / "blocked", "");
  // "blocked" is a plain file, so no path below it can be created, whatever the permissions.
  home_->set("MORLENTA_REGISTRY", (dir_ / "blocked" / "registry").string());
  EXPECT_FALSE(gps::save_port_settings({L"COM3:", 4800, false}));
}

TEST_F(PortListTest, WithNothingSavedTheDriverRunsOnTheIntermediateDriversPortAt57600) {
  EXPECT_EQ(gps::create_saved_driver(nullptr), nullptr);
  Receiver receiver(0);
  // The mapping has to exist before the driver is built, so that GPD0: leads to the
  // pseudo-terminal when it is opened.
  ASSERT_TRUE(gps::map_port(L"GPD0:", receiver.path()));
  intermediate_driver(L"GPD0:");
  Recorder heard;
  std::unique_ptr<gps::DriverCommPort> driver = gps::create_saved_driver(&heard);
  ASSERT_NE(driver, nullptr);
  // A driver built from a saved or fallback entry runs at that entry's rate, unlike the probes of
  // the port search.
  EXPECT_FALSE(driver->search_mode());
  EXPECT_EQ(driver->port_entry().name, L"GPD0:");
  EXPECT_EQ(driver->port_entry().rate, 57600);
  // Opening and setting the line completes only while the scheduler is pumped, so the test waits
  // for the terminal itself to show raw mode and the rate.
  ASSERT_TRUE(pump_until([&] { return receiver.pty().slave_raw() && receiver.pty().slave_rate() == 57600; }));

  // The saved choice wins.
  driver.reset();
  Receiver chosen(0);
  ASSERT_TRUE(gps::map_port(L"COM3:", chosen.path()));
  // GPD0: is still registered as the intermediate driver's port, so both sources now offer one and
  // the saved entry must take precedence.
  ASSERT_TRUE(gps::save_port_settings({L"COM3:", 4800, false}));
  driver = gps::create_saved_driver(&heard);
  ASSERT_NE(driver, nullptr);
  ASSERT_TRUE(pump_until([&] { return chosen.pty().slave_rate() == 4800; }));
  // Both drivers reported to this listener, and the test writes nothing to either receiver:
  // opening a port alone reports no state.
  EXPECT_TRUE(heard.states.empty());
}

}  // namespace
}  // namespace serial_testing
