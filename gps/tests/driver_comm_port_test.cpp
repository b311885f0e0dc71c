// The serial driver on pseudo-terminals and FIFOs: set mode, the rate walk of search mode on the
// virtual clock, ports that cannot be opened or shared, deletion while the reader waits, bursts.
#include "gps/driver_comm_port.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gps/tests/serial_fixture.h"

namespace serial_testing {
namespace {

using gps::Driver;
using gps::DriverCommPort;
using gps::PortEntry;
using ::testing::ElementsAre;

class DriverCommPortTest : public SerialTest {
 protected:
  // A set-mode driver on a line the test writes itself, once a first sentence has been read.
  std::unique_ptr<DriverCommPort> driver_on_written_line(Receiver& receiver, Recorder& heard) {
    EXPECT_TRUE(gps::map_port(L"COM7:", receiver.path()));
    auto driver = std::make_unique<DriverCommPort>(&heard, PortEntry{L"COM7:", 57600, false}, false);
    EXPECT_TRUE(write_until_read(receiver, gsa, heard));
    pump_for(100);
    return driver;
  }
  const std::string gsa = sentence("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1");
};

TEST_F(DriverCommPortTest, SetModeAtAKnownRateDeliversPoints) {
  set_log(true);
  Receiver receiver(9600);
  ASSERT_TRUE(gps::map_port(L"COM7:", receiver.path()));
  Recorder heard;
  auto driver = std::make_unique<DriverCommPort>(&heard, PortEntry{L"COM7:", 9600, false}, false);
  ASSERT_TRUE(pump_until([&] { return heard.points.size() >= 3; }));
  EXPECT_EQ(driver->state(), Driver::POSITION);
  EXPECT_NEAR(heard.points[0].latitude, 47.37690, 1e-4);  // the recording's first fix, 4722.6140 N
  EXPECT_NEAR(heard.points[0].longitude, 8.54170, 1e-4);
  EXPECT_EQ(receiver.pty().slave_rate(), 9600);
  EXPECT_TRUE(receiver.pty().slave_raw());
  EXPECT_EQ(driver->current_baud(), 9600);
  EXPECT_EQ(driver->port_entry(), (PortEntry{L"COM7:", 9600, false}));
  EXPECT_FALSE(driver->rate_timer_running());
  driver.reset();

  for (const wchar_t* line :
       {L"COM7: DriverCommPort::DriverCommPort()\n", L"DriverCommPort::create_port COM7:  start\n",
        L"DriverCommPort::create_port COM7: created file\n", L"DriverCommPort::set_port COM7: 57600 start\n",
        L"DriverCommPort::create_port COM7: finish (true) 1000\n", L"Long operation set mode COM7:9600\n",
        L"DriverCommPort::set_port COM7: 9600 GetCommStateSuccess=true baud=57600 bits=8 stop=0\n",
        L"1000COM7: starting Read\n", L"1000COM7: finished Read\n",
        L"COM7: DriverCommPort::~DriverCommPort\n", L"DriverCommPort::DoCancel() COM7: 9600start\n",
        L"DriverCommPort::DoCancel() COM7: 9600finish\n"})
    EXPECT_TRUE(log_has(line)) << line;
  EXPECT_TRUE(log_has(L"1000COM7: canceled\n") ||
              log_has(L"1000COM7: DriverCommPort::run need_termination()\n"));
  // A port whose state reads never risks a hanging read.
  EXPECT_FALSE(log_has(L"ReadFile could hang"));
}

TEST_F(DriverCommPortTest, SearchModeFindsAReceiverAt4800InItsFifthRate) {
  Receiver receiver(4800);
  ASSERT_TRUE(gps::map_port(L"COM7:", receiver.path()));
  Recorder heard;
  DriverCommPort driver(&heard, PortEntry{L"COM7:", 57600, false}, true);
  // Time passes before the reading thread's news is handled: the rates count from then.
  platform::clock::advance(1000);
  ASSERT_TRUE(pump_until([&] { return driver.rate_timer_running(); }));
  const uint32_t opened = elapsed();
  auto found = [&] { return heard.state() >= Driver::NO_POSITION; };
  std::vector<int> rates;
  while (!found() && rates.size() < 6) {
    rates.push_back(receiver.pty().slave_rate());
    EXPECT_EQ(driver.port_entry().rate, rates.back());
    // Long enough at each rate for the reader to take what the receiver sends.
    if (pump_until(found, rates.back() == 4800 ? 5000 : 150)) break;
    ASSERT_TRUE(step());
  }
  ASSERT_TRUE(found());
  EXPECT_THAT(rates, ElementsAre(57600, 38400, 19200, 9600, 4800));
  const uint32_t at = heard.state_ticks.back() - opened;
  EXPECT_GE(at, 12000u);
  EXPECT_LT(at, 15000u);
  EXPECT_EQ(driver.port_entry(), (PortEntry{L"COM7:", 4800, false}));
  // What the port search does with a driver that answered: it stays on the rate found.
  EXPECT_TRUE(driver.rate_timer_running());
  driver.stop_rate_timer();
  EXPECT_FALSE(step());
  EXPECT_EQ(receiver.pty().slave_rate(), 4800);
}

TEST_F(DriverCommPortTest, APortWithoutNmeaWalksTheSixRatesAndReportsNoGpsAt18Seconds) {
  set_log(true);
  Receiver receiver(115200);  // garbage at every rate of the table
  ASSERT_TRUE(gps::map_port(L"COM7:", receiver.path()));
  Recorder heard;
  DriverCommPort driver(&heard, PortEntry{L"COM7:", 57600, false}, true);
  ASSERT_TRUE(pump_until([&] { return driver.rate_timer_running(); }));
  std::vector<int> rates;
  std::vector<uint32_t> at;
  for (int i = 0; i < 6; ++i) {
    rates.push_back(receiver.pty().slave_rate());
    at.push_back(elapsed());
    pump_for(40);
    ASSERT_TRUE(step());
  }
  ASSERT_TRUE(pump_until([&] { return heard.heard(Driver::NO_GPS); }));
  EXPECT_THAT(rates, ElementsAre(57600, 38400, 19200, 9600, 4800, 2400));
  EXPECT_THAT(at, ElementsAre(0, 3000, 6000, 9000, 12000, 15000));
  EXPECT_THAT(heard.states, ElementsAre(Driver::NO_GPS));
  EXPECT_EQ(heard.state_ticks.back(), 18000u);
  EXPECT_EQ(heard.sentences, 0u);
  EXPECT_EQ(driver.port_entry().rate, 2400);
  EXPECT_FALSE(step());  // nothing more to come
  EXPECT_TRUE(log_has(L"DriverCommPort::on_timer_event rate_index= 4\n"));
  EXPECT_TRUE(
      log_has(L"DriverCommPort::on_timer_event rate_index= 5\n"
              L"DriverCommPort::on_timer_event request termination\n"));
  EXPECT_TRUE(log_has(L"Long operation search mode COM7:57600\n"));
  EXPECT_TRUE(log_has(L"COM7: DriverCommPort::RunL() switch_off\n"));
}

TEST_F(DriverCommPortTest, AFifoIsReadAsItIsAndClosedFirstOnCancel) {
  set_log(true);
  const std::string fifo = (dir_ / "gps.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Read-write, so it opens without a reader and keeps what it holds until the driver comes.
  int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  std::string text;
  size_t lines = 0;
  for (size_t i = 0; i < 12; ++i)
    for (const std::string& line : sample_seconds()[i].lines) text += line + "\r\n", ++lines;
  ASSERT_EQ(::write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ASSERT_TRUE(gps::map_port(L"COM9:", fifo));
  Recorder heard;
  auto driver = std::make_unique<DriverCommPort>(&heard, PortEntry{L"COM9:", 4800, false}, false);
  // Everything read and handled: the reading thread now waits in a read that could hang. Before,
  // a read handed over but not yet handled would be cancelled otherwise.
  ASSERT_TRUE(pump_until([&] { return heard.sentences >= lines; })) << heard.sentences << " of " << lines;
  EXPECT_GE(heard.points.size(), 3u);
  EXPECT_EQ(driver->current_baud(), 4800);  // no state to read it from
  EXPECT_EQ(driver->port_entry().rate, 4800);
  EXPECT_TRUE(
      log_has(L"DriverCommPort::set_port COM9: 4800 GetCommStateSuccess=false baud=0 bits=0 stop=0\n"));
  driver.reset();
  // The reader, woken at once, may log its read's end between the two.
  const std::wstring logged = test_support::log_text();
  const size_t closing = logged.find(L"1000COM9: ReadFile could hang, performing CloseHandle\n");
  ASSERT_NE(closing, std::wstring::npos);
  EXPECT_NE(logged.find(L"1000COM9: after CloseHandle\n", closing), std::wstring::npos);
  ::close(writer);
}

TEST_F(DriverCommPortTest, ANameThatOpensNothingReportsNoGpsAtOnce) {
  set_log(true);
  ASSERT_TRUE(gps::map_port(L"COM5:", (dir_ / "missing").string()));
  ASSERT_TRUE(gps::map_port(L"COM6:", "dev/ttyUSB0"));  // relative: maps nothing
  for (const wchar_t* name : {L"COM12:", L"COM5:", L"COM6:"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
    Recorder heard;
    DriverCommPort driver(&heard, PortEntry{name, 57600, false}, true);
    ASSERT_TRUE(pump_until([&] { return heard.heard(Driver::NO_GPS); }));
    EXPECT_FALSE(driver.rate_timer_running());
    EXPECT_EQ(driver.state(), Driver::NO_GPS);
    const std::wstring n = name;
    EXPECT_TRUE(log_has(L"DriverCommPort::create_port " + n +
                        L" cannot create file\nDriverCommPort::create_port " + n + L" finish\n"));
    EXPECT_TRUE(log_has(n + L" DriverCommPort::RunL() switch_off\n"));
  }
}

TEST_F(DriverCommPortTest, AnExclusivePortOpensOnceAndAVirtualOneIsFlagged) {
  Receiver receiver(0);
  ASSERT_TRUE(gps::map_port(L"COM7:", receiver.path()));
  Recorder first_heard, second_heard;
  auto first = std::make_unique<DriverCommPort>(&first_heard, PortEntry{L"COM7:", 57600, false}, false);
  ASSERT_TRUE(pump_until([&] { return receiver.pty().slave_raw(); }));
  DriverCommPort second(&second_heard, PortEntry{L"COM7:", 57600, false}, false);
  ASSERT_TRUE(pump_until([&] { return second_heard.heard(Driver::NO_GPS); }));
  pump_for(20);
  EXPECT_TRUE(first_heard.states.empty());
  EXPECT_FALSE(first->port_entry().is_virtual);
  first.reset();

  // A port that another program could open too: the driver says so and reads it all the same.
  std::vector<std::string> asked;
  DriverCommPort::Seams seams;
  seams.second_open_check = [&](const std::string& path) {
    asked.push_back(path);
    return true;
  };
  set_log(true);
  Recorder heard;
  DriverCommPort shared(&heard, PortEntry{L"COM7:", 57600, false}, false, seams);
  ASSERT_TRUE(pump_until([&] { return shared.port_entry().is_virtual; }));
  EXPECT_THAT(asked, ElementsAre(receiver.path()));
  EXPECT_TRUE(log_has(L"COM7: Is Virtual\n"));
  const std::string gsa = sentence("GPGSA,A,1,,,,,,,,,,,,,99.99,99.99,99.99");
  ASSERT_TRUE(write_until_read(receiver, gsa, heard));
}

// Numbered sentences: what the listener heard, by number, in the order heard.
class Numbered : public Recorder {
 public:
  static std::string text(size_t n) { return sentence("GPTXT,01,01,02," + std::to_string(n)); }
  void on_nmea_sentence(gps::Driver* driver, const std::wstring& text) override {
    Recorder::on_nmea_sentence(driver, text);
    const size_t at = text.find(L"GPTXT,01,01,02,");
    if (at != std::wstring::npos) numbers.push_back(std::stoul(text.substr(at + 15)));
  }
  std::vector<size_t> numbers;
};

// More than the reader keeps for a handler that does not run, from a thread: the write goes on
// as the handler takes what is pending.
class Flood {
 public:
  Flood(Receiver& receiver, size_t first) : first_(first) {
    for (size_t n = first; text_.size() < 2 * DriverCommPort::kPendingLimit; ++n, ++count_)
      text_ += Numbered::text(n);
    writer_ = std::thread([this, &receiver] {
      size_t done = 0;
      const Clock::time_point end = Clock::now() + std::chrono::seconds(30);
      while (done < text_.size() && !stop_ && Clock::now() < end)
        done += receiver.pty().write(text_.data() + done, text_.size() - done, 100);
    });
  }
  // Stops writing what nobody reads any more.
  ~Flood() {
    stop_ = true;
    writer_.join();
  }
  size_t first() const { return first_; }
  size_t count() const { return count_; }

 private:
  const size_t first_;
  size_t count_ = 0;
  std::string text_;
  std::atomic<bool> stop_{false};
  std::thread writer_;
};

// Waits, without running the handler, until the reader has filled what it keeps and waits.
bool reader_waits_for_room() {
  const Clock::time_point end = Clock::now() + std::chrono::seconds(30);
  while (!test_support::log_has(L"COM7: waits for the handler\n")) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Deleted with a completion queued and not yet run, the reader back in its read or waiting for
// the handler to make room: the thread ends, the completion is dropped, nothing more is heard.
TEST_F(DriverCommPortTest, DeletingTheDriverBeforeItsHandlerRunsEndsTheThreadAndDropsTheCompletion) {
  for (const bool full : {true, false}) {
    SCOPED_TRACE(full ? "the reader waits for room" : "the reader reads on");
    set_log(true);
    Receiver receiver(full ? 0 : 57600);
    ASSERT_TRUE(gps::map_port(L"COM7:", receiver.path()));
    Numbered heard;
    auto driver = std::make_unique<DriverCommPort>(&heard, PortEntry{L"COM7:", 57600, false}, false);
    std::optional<Flood> flood;
    if (full) {
      ASSERT_TRUE(write_until_read(receiver, Numbered::text(0), heard));
      flood.emplace(receiver, 1);
      ASSERT_TRUE(reader_waits_for_room());
    } else {
      ASSERT_TRUE(pump_until([&] { return heard.sentences > 0; }));
      // Not pumping: the reader completes with its next block.
      pw::MSG m;
      const Clock::time_point end = Clock::now() + std::chrono::seconds(5);
      while (!pw::peek_message(&m, scheduler_->window(), pw::WM_USER + 5, pw::WM_USER + 5, pw::PM_NOREMOVE)) {
        ASSERT_LT(Clock::now(), end);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    const size_t sentences = heard.sentences, states = heard.states.size();
    driver.reset();
    pump_for(50);
    EXPECT_EQ(heard.sentences, sentences);
    EXPECT_EQ(heard.states.size(), states);
    if (full) {
      EXPECT_TRUE(log_has(L"1000COM7: DriverCommPort::run need_termination()\n"));
    }
  }
}

// Reads handed over while the handler has not run yet, and more than the reader keeps: each
// sentence is parsed once, in the order sent.
TEST_F(DriverCommPortTest, ReadsThatComeBeforeTheHandlerRunsAreParsedOnceInOrder) {
  set_log(true);
  Receiver receiver(0);
  ASSERT_TRUE(gps::map_port(L"COM7:", receiver.path()));
  Numbered heard;
  DriverCommPort driver(&heard, PortEntry{L"COM7:", 57600, false}, false);
  ASSERT_TRUE(write_until_read(receiver, Numbered::text(0), heard));
  pump_for(50);
  const size_t seen = heard.numbers.size();  // sentence 0, perhaps written more than once
  // Bursts apart by more than the gathering time, each its own read, none handled yet.
  size_t next = 1;
  for (int burst = 0; burst < 4; ++burst) {
    std::string text;
    for (int i = 0; i < 3; ++i) text += Numbered::text(next++);
    ASSERT_EQ(receiver.pty().write(text.data(), text.size(), 1000), text.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * DriverCommPort::kGatherMs / 2));
  }
  Flood flood(receiver, next);
  ASSERT_TRUE(reader_waits_for_room());
  const size_t last = flood.first() + flood.count() - 1;
  ASSERT_TRUE(pump_until([&] { return !heard.numbers.empty() && heard.numbers.back() == last; }));
  pump_for(50);
  std::vector<size_t> expected;
  for (size_t n = 1; n <= last; ++n) expected.push_back(n);
  EXPECT_EQ(std::vector<size_t>(heard.numbers.begin() + static_cast<long>(seen), heard.numbers.end()), expected);
}

TEST_F(DriverCommPortTest, ABurstIsReadInFullBlocksWithoutPauses) {
  Receiver receiver(0);  // written by the test itself
  Recorder heard;
  const std::unique_ptr<DriverCommPort> driver = driver_on_written_line(receiver, heard);
  const size_t before = heard.sentences;
  std::string burst;
  size_t count = 0;
  for (; burst.size() < 8192; ++count) burst += gsa;
  ASSERT_EQ(receiver.pty().write(burst.data(), burst.size(), 1000), burst.size());
  const Clock::time_point start = Clock::now();
  ASSERT_TRUE(pump_until([&] { return heard.sentences == before + count; }));
  // Seventeen reads with a 50 ms pause after each would take 850 ms.
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_LT(took, 400);
  pump_for(60);
  EXPECT_EQ(heard.sentences, before + count);  // and nothing twice
}

// Each step: the burst's first octets came closely after the previous read or not, and (when the
// reader waited) whether more came while it gathered; then whether it waits at the next burst.
TEST(GatherRuleTest, WaitsUntilBurstsComeWholeAndAgainWhenTheyComeInPieces) {
  struct Step {
    bool closely, more, waits_next;
  };
  const int whole = gps::GatherRule::kWholeBursts;
  gps::GatherRule rule;
  std::vector<Step> steps;
  for (int i = 1; i <= whole; ++i) steps.push_back({false, false, i < whole});  // whole bursts
  steps.push_back({false, false, false});  // waiting stopped: the reader hands over at once
  steps.push_back({true, true, true});     // a piece right after the last: waits again
  for (int i = 1; i < whole; ++i) steps.push_back({false, false, true});
  steps.push_back({false, true, true});  // octets found while gathering start the count anew
  for (size_t i = 0; i < steps.size(); ++i) {
    rule.first_octets(steps[i].closely);
    if (rule.waits()) rule.gathered(steps[i].more);
    EXPECT_EQ(rule.waits(), steps[i].waits_next) << "step " << i;
  }
}

// A receiver the test drives by hand: each call to feed sends the recording's next second.
class HandReceiver {
 public:
  HandReceiver() { EXPECT_TRUE(pty_.open()); }
  void feed() {
    const auto& seconds = sample_seconds();
    std::string text;
    for (const std::string& line : seconds[next_++ % seconds.size()].lines) text += line + "\r\n";
    pty_.write(text.data(), text.size(), 100);
  }
  platform::serial::PseudoTerminal& pty() { return pty_; }

 private:
  platform::serial::PseudoTerminal pty_;
  size_t next_ = 0;
};

TEST_F(DriverCommPortTest, ALostReceiverIsReportedAndFoundAgainUnderItsName) {
  set_log(true);
  auto first = std::make_unique<HandReceiver>();
  ASSERT_TRUE(gps::map_port(L"COM7:", first->pty().slave_path()));
  Recorder heard;
  DriverCommPort driver(&heard, PortEntry{L"COM7:", 57600, false}, false);
  ASSERT_TRUE(pump_until([&] {
    first->feed();
    return heard.points.size() >= 2 && driver.state() == Driver::POSITION;
  }));

  // Unplugged: NO_GPS within a second, with its change event.
  const Clock::time_point unplugged = Clock::now();
  first->pty().close();
  ASSERT_TRUE(pump_until([&] { return driver.state() == Driver::NO_GPS; }, 1000));
  EXPECT_LT(Clock::now() - unplugged, std::chrono::seconds(1));
  EXPECT_EQ(heard.state(), Driver::NO_GPS);
  EXPECT_TRUE(log_has(L"COM7: the port is lost\n"));
  first.reset();

  // Plugged in again as another device file under the same mapped name: fixes again, no action.
  HandReceiver second;
  ASSERT_TRUE(gps::map_port(L"COM7:", second.pty().slave_path()));
  const size_t before = heard.points.size();
  ASSERT_TRUE(pump_until(
      [&] {
        second.feed();
        return heard.points.size() >= before + 2;
      },
      8000));
  EXPECT_EQ(driver.state(), Driver::POSITION);
  EXPECT_TRUE(log_has(L"COM7: the port is back\n"));
}

// A receiver switched on after the program: the saved port is tried from the start, and the
// sentences it sent before the port was opened are read, not purged.
TEST_F(DriverCommPortTest, AReceiverThatComesLaterIsPickedUpWithWhatItSentAlready) {
  set_log(true);
  ASSERT_TRUE(gps::map_port(L"COM7:", (dir_ / "not yet").string()));
  Recorder heard;
  DriverCommPort driver(&heard, PortEntry{L"COM7:", 57600, false}, false);
  ASSERT_TRUE(pump_until([&] { return heard.heard(Driver::NO_GPS); }));
  HandReceiver receiver;
  for (int i = 0; i < 8; ++i) receiver.feed();
  ASSERT_TRUE(gps::map_port(L"COM7:", receiver.pty().slave_path()));
  // Nothing more is sent: the fixes come from what waited in the port.
  ASSERT_TRUE(pump_until([&] { return heard.points.size() >= 1; }, 10000)) << heard.sentences;
  EXPECT_TRUE(log_has(L"COM7: the port is back\n"));
}

// A silent port costs no reads: the reader waits in its read, not in a loop of short pauses.
TEST_F(DriverCommPortTest, ASilentPortIsNotPolled) {
  set_log(true);
  Receiver receiver(0);
  Recorder heard;
  const std::unique_ptr<DriverCommPort> driver = driver_on_written_line(receiver, heard);
  auto reads = [] {
    const std::wstring text = test_support::log_text();
    size_t n = 0;
    for (size_t at = text.find(L"starting Read"); at != std::wstring::npos; at = text.find(L"starting Read", at + 1))
      ++n;
    return n;
  };
  const size_t before = reads();
  pump_for(500);
  EXPECT_EQ(reads(), before);
}

}  // namespace
}  // namespace serial_testing
