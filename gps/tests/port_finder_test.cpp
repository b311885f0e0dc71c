// The port search on the virtual clock: with scripted probes (ports that fail at once, silent
// lines, sentences handed to the probe by the test) for the timers, pauses, progress and
// hand-over, and once whole, with real probes on two pseudo-terminals.
#include "gps/port_finder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gps/tests/serial_fixture.h"

namespace serial_testing {
namespace {

using gps::Driver;
using gps::DriverCommPort;
using gps::DriverCommPortFinder;
using gps::DriverHolder;
using gps::PortEntry;
using ::testing::DoubleEq;
using ::testing::ElementsAre;

// What the search told its listener, and what the listener does in return.
class SearchRecorder : public DriverCommPortFinder::FinderListener, public Recorder {
 public:
  void on_finder_finished(DriverCommPortFinder* finder) override {
    ++finished;
    if (then_finished) then_finished(finder);
  }
  void on_finder_progress(DriverCommPortFinder*, double fraction) override {
    progress.push_back(fraction);
    progress_ticks.push_back(platform::clock::tick_count() - scheduler_testing::kStartTick);
  }
  void on_finder_found(DriverCommPortFinder* finder, const PortEntry& entry, DriverHolder driver) override {
    found.push_back(entry);
    found_ticks.push_back(platform::clock::tick_count() - scheduler_testing::kStartTick);
    if (then_found)
      then_found(finder, std::move(driver));
    else
      kept = std::move(driver);
  }

  std::vector<double> progress;
  std::vector<uint32_t> progress_ticks;
  int finished = 0;
  std::vector<PortEntry> found;
  std::vector<uint32_t> found_ticks;
  DriverHolder kept;
  std::function<void(DriverCommPortFinder*)> then_finished;
  std::function<void(DriverCommPortFinder*, DriverHolder)> then_found;
};

std::vector<PortEntry> ports(std::initializer_list<const wchar_t*> names) {
  std::vector<PortEntry> out;
  for (const wchar_t* n : names) out.push_back({n, 0, false});
  return out;
}

class PortFinderTest : public SerialTest {
 protected:
  // Probes in set mode: a port that opens stays silent until the test hands its probe sentences,
  // and never ends by itself; one that does not open fails at once.
  // seams: what the probes ask of the system (the real checks by default).
  DriverCommPortFinder::ProbeFactory scripted(DriverCommPort::Seams seams = {}) {
    return [this, seams](Driver::Listener* listener, const PortEntry& entry) {
      auto probe = std::make_unique<DriverCommPort>(listener, entry, false, seams);
      probes_.push_back(probe.get());
      return probe;
    };
  }
  // Waits until the port at index has failed. Within the same pump the search goes on to the
  // next probe, since a failed port hands on at once.
  static bool settle(const DriverCommPortFinder& finder, size_t index) {
    return pump_until([&] { return finder.ports()[index].rate != 0; });
  }
  // Runs timers until the search finishes, every probe failing before time moves on.
  static void run_failing(DriverCommPortFinder& finder, const SearchRecorder& search) {
    for (int i = 0; i < 40; ++i) {
      ASSERT_TRUE(pump_until([&] {
        return search.finished != 0 || !finder.probe() ||
               finder.ports()[static_cast<size_t>(finder.port_index())].rate != 0;
      }));
      if (search.finished != 0) return;
      ASSERT_TRUE(step());
    }
    FAIL() << "the search did not finish";
  }
  static std::vector<int> rates(const DriverCommPortFinder& finder) {
    std::vector<int> out;
    for (const PortEntry& p : finder.ports()) out.push_back(p.rate);
    return out;
  }

  std::vector<DriverCommPort*> probes_;  // every probe made, valid while the finder holds it
};

TEST_F(PortFinderTest, ThreePortsThatFailReportQuarterSteps) {
  SearchRecorder search;
  DriverCommPortFinder finder(&search, ports({L"COM1:", L"COM2:", L"COM3:"}), scripted());
  run_failing(finder, search);
  EXPECT_THAT(search.progress, ElementsAre(DoubleEq(0.25), DoubleEq(0.5), DoubleEq(0.75), DoubleEq(1.0)));
  // 9 seconds on timer 1, 9 on timer 2, then each failed port hands on at once.
  EXPECT_THAT(search.progress_ticks, ElementsAre(18000, 18000, 18000, 18000));
  EXPECT_EQ(search.finished, 1);
  EXPECT_THAT(rates(finder), ElementsAre(-1, -1, -1));
  EXPECT_EQ(finder.probe(), nullptr);
  EXPECT_FALSE(step());
}

TEST_F(PortFinderTest, AnEmptyListEndsAfterNineSeconds) {
  SearchRecorder search;
  DriverCommPortFinder finder(&search, {}, scripted());
  ASSERT_TRUE(step());
  EXPECT_EQ(elapsed(), 9000u);
  EXPECT_THAT(search.progress, ElementsAre(DoubleEq(1.0)));
  EXPECT_EQ(search.finished, 1);
  EXPECT_FALSE(step());
}

TEST_F(PortFinderTest, AReceiverOnTheSecondPortIsHandedOverOnce) {
  Receiver silent(0);
  ASSERT_TRUE(gps::map_port(L"COM2:", silent.path()));
  SearchRecorder search;
  DriverCommPortFinder finder(&search, ports({L"COM1:", L"COM2:", L"COM3:"}), scripted());
  ASSERT_TRUE(step());  // 9 s: timer 1 hands on to timer 2
  ASSERT_TRUE(step());  // 18 s: COM1:, which fails and hands on to COM2: at once
  ASSERT_TRUE(settle(finder, 0));
  ASSERT_EQ(finder.port_index(), 1);
  EXPECT_EQ(elapsed(), 18000u);
  ASSERT_TRUE(pump_until([&] { return silent.pty().slave_raw(); }));
  DriverCommPort* probe = probes_.back();

  const std::string no_fix = sentence("GPRMC,083000.00,V,,,,,,,140625,,,N");
  probe->process(no_fix.data(), no_fix.size());
  ASSERT_EQ(search.found.size(), 1u);
  EXPECT_EQ(search.found[0], (PortEntry{L"COM2:", 57600, false}));
  EXPECT_EQ(search.kept.get(), probe);
  EXPECT_TRUE(finder.stopped());
  EXPECT_EQ(finder.probe(), nullptr);
  EXPECT_THAT(rates(finder), ElementsAre(-1, 57600, 0));
  EXPECT_THAT(search.progress, ElementsAre(DoubleEq(0.25), DoubleEq(0.5)));

  // The found driver goes on reporting to the finder, which does nothing more.
  const std::string fix = sentence("GPRMC,083006.00,A,4722.6140,N,00832.5020,E,2.62,75.0,140625,,,A") +
                          sentence("GPGGA,083006.00,4722.6140,N,00832.5020,E,1,08,1.0,410.0,M,48.0,M,,");
  probe->process(fix.data(), fix.size());
  EXPECT_EQ(probe->state(), Driver::POSITION);
  finder.on_gps_change(probe);
  EXPECT_EQ(search.found.size(), 1u);
  EXPECT_FALSE(step());  // no timer of the finder or the probe runs
  EXPECT_EQ(search.finished, 0);
  probe->set_listener(&search);
  search.kept.reset();
  pump();
}

TEST_F(PortFinderTest, TimerOneGivesAProbeUpAfter21SecondsAndThePauseFollowsTheVirtualFlag) {
  for (bool is_virtual : {false, true}) {
    SCOPED_TRACE(is_virtual);
    platform::clock::set_tick(scheduler_testing::kStartTick);
    DriverCommPort::Seams seams;
    seams.second_open_check = [is_virtual](const std::string&) { return is_virtual; };
    Receiver silent(0);
    ASSERT_TRUE(gps::map_port(L"COM2:", silent.path()));
    SearchRecorder search;
    DriverCommPortFinder finder(&search, ports({L"COM2:", L"COM3:"}), scripted(seams));
    ASSERT_TRUE(step());
    ASSERT_TRUE(step());  // 18 s: COM2:
    ASSERT_TRUE(pump_until([&] { return silent.pty().slave_raw(); }));
    pump_for(20);  // the virtual check follows the open
    ASSERT_EQ(finder.probe()->port_entry().is_virtual, is_virtual);
    ASSERT_TRUE(step());  // 39 s: given up
    EXPECT_EQ(elapsed(), 39000u);
    EXPECT_EQ(finder.probe(), nullptr);
    ASSERT_TRUE(step());  // after 1 second, or 9 after a virtual port: COM3:
    run_failing(finder, search);
    const uint32_t next = is_virtual ? 48000 : 40000;
    EXPECT_THAT(search.progress_ticks, ElementsAre(18000, next, next));
    EXPECT_THAT(rates(finder), ElementsAre(0, -1));  // given up keeps 0
    EXPECT_EQ(search.finished, 1);
  }
}

TEST_F(PortFinderTest, ARefusedDriverIsDeletedAfterItsEventAndTheSearchGoesOn) {
  set_log(true);
  Receiver silent(0);
  ASSERT_TRUE(gps::map_port(L"COM2:", silent.path()));
  SearchRecorder search;
  DriverCommPortFinder finder(&search, ports({L"COM2:", L"COM3:"}), scripted());
  bool deleted_in_event = true;
  search.then_found = [&](DriverCommPortFinder* f, DriverHolder driver) {
    driver.reset();
    deleted_in_event = log_has(L"COM2: DriverCommPort::~DriverCommPort\n");
    f->resume();
  };
  ASSERT_TRUE(step());
  ASSERT_TRUE(step());
  ASSERT_TRUE(pump_until([&] { return silent.pty().slave_raw(); }));
  // Two state changes in one block: the second reaches the finder after the driver was refused.
  const std::string block = sentence("GPRMC,083000.00,V,,,,,,,140625,,,N") +
                            sentence("GPGGA,083006.00,4722.6140,N,00832.5020,E,1,08,1.0,410.0,M,48.0,M,,");
  probes_.back()->process(block.data(), block.size());
  EXPECT_FALSE(deleted_in_event);
  EXPECT_FALSE(log_has(L"COM2: DriverCommPort::~DriverCommPort\n"));
  pump();
  EXPECT_TRUE(log_has(L"COM2: DriverCommPort::~DriverCommPort\n"));
  EXPECT_FALSE(finder.stopped());
  EXPECT_EQ(search.found.size(), 1u);
  ASSERT_TRUE(step());  // timer 1 ran at once, as after a probe given up: the default pause
  EXPECT_EQ(elapsed(), 27000u);
  EXPECT_EQ(finder.port_index(), 1);
  run_failing(finder, search);
  EXPECT_THAT(rates(finder), ElementsAre(57600, -1));
  EXPECT_EQ(search.finished, 1);
}

TEST_F(PortFinderTest, TheListenerMayEndTheSearchAndDeleteTheFinderFromItsEvents) {
  Receiver silent(0);
  ASSERT_TRUE(gps::map_port(L"COM2:", silent.path()));
  SearchRecorder search;
  auto finder = std::make_unique<DriverCommPortFinder>(&search, ports({L"COM2:", L"COM3:"}), scripted());
  search.then_found = [&](DriverCommPortFinder* f, DriverHolder driver) {
    driver->set_listener(&search);
    search.kept = std::move(driver);
    f->end_search();
  };
  search.then_finished = [&](DriverCommPortFinder* f) {
    EXPECT_EQ(f, finder.get());
    finder.reset();
  };
  ASSERT_TRUE(step());
  ASSERT_TRUE(step());
  ASSERT_TRUE(pump_until([&] { return silent.pty().slave_raw(); }));
  DriverCommPort* probe = probes_.back();
  const std::string block = sentence("GPRMC,083006.00,A,4722.6140,N,00832.5020,E,2.62,75.0,140625,,,A") +
                            sentence("GPGGA,083006.00,4722.6140,N,00832.5020,E,1,08,1.0,410.0,M,48.0,M,,") +
                            sentence("GPRMC,083007.00,A,4722.6142,N,00832.5030,E,2.65,77.1,140625,,,A");
  probe->process(block.data(), block.size());
  EXPECT_EQ(finder, nullptr);
  EXPECT_EQ(search.finished, 1);
  EXPECT_THAT(search.progress, ElementsAre(DoubleEq(1.0 / 3), DoubleEq(1.0)));
  EXPECT_EQ(search.kept.get(), probe);
  EXPECT_EQ(search.points.size(), 1u);  // the rest of the block went to the new listener
  EXPECT_FALSE(step());
  search.kept.reset();
  pump();
}

TEST_F(PortFinderTest, TheWholeSearchFindsA9600ReceiverBehindASilentPort) {
  Receiver quiet(115200);  // garbage at every rate tried
  Receiver receiver(9600);
  ASSERT_TRUE(gps::map_port(L"COM2:", quiet.path()));
  ASSERT_TRUE(gps::map_port(L"COM1:", receiver.path()));
  SearchRecorder search;
  std::unique_ptr<DriverCommPortFinder> finder = std::make_unique<DriverCommPortFinder>(&search);
  search.then_found = [&](DriverCommPortFinder* f, DriverHolder driver) {
    driver->set_listener(&search);
    search.kept = std::move(driver);
    f->end_search();
  };
  search.then_finished = [&](DriverCommPortFinder*) { scheduler_->delete_later(std::move(finder)); };
  ASSERT_EQ(finder->ports().size(), 20u);  // COM1: and COM2: are in the order table already

  for (int i = 0; i < 60 && search.found.empty(); ++i) {
    // Before time moves on, the probe has failed, or its rate steps have begun (or ended).
    if (const DriverCommPort* probe = finder->probe()) {
      const size_t index = static_cast<size_t>(finder->port_index());
      ASSERT_TRUE(pump_until([&] {
        return !search.found.empty() || finder->probe() != probe || finder->ports()[index].rate != 0 ||
               probe->rate_timer_running();
      }));
      if (!search.found.empty()) break;
      pump_for(100);  // long enough at each rate for the reader to take what comes
      if (!search.found.empty()) break;
    }
    ASSERT_TRUE(step());
  }
  ASSERT_EQ(search.found.size(), 1u);
  EXPECT_EQ(search.found[0], (PortEntry{L"COM1:", 9600, false}));
  // COM4: fails at 18 s, COM2: ends itself after its six rates at 36 s, and COM1: answers in
  // its fourth rate, 9 to 12 seconds after it began.
  EXPECT_THAT(search.progress_ticks, ElementsAre(18000, 18000, 36000, search.found_ticks[0]));
  EXPECT_THAT(search.progress,
              ElementsAre(DoubleEq(1.0 / 21), DoubleEq(2.0 / 21), DoubleEq(3.0 / 21), DoubleEq(1.0)));
  EXPECT_GE(search.found_ticks[0], 45000u);
  EXPECT_LT(search.found_ticks[0], 48000u);
  EXPECT_EQ(search.finished, 1);
  pump();

  // The receiver goes on at the rate found, and the choice is kept.
  ASSERT_TRUE(pump_until([&] { return search.points.size() >= 2; }));
  EXPECT_EQ(receiver.pty().slave_rate(), 9600);
  EXPECT_FALSE(step());
  ASSERT_TRUE(gps::save_port_settings(search.found[0]));
  search.kept.reset();
  pump();
  std::unique_ptr<DriverCommPort> saved = gps::create_saved_driver(&search);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->port_entry(), (PortEntry{L"COM1:", 9600, false}));
}

}  // namespace
}  // namespace serial_testing
