// Serial port on pseudo-terminals, FIFOs and files: set-up, raw reads, time-outs, exclusion, cancel.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "platform/serial/port.h"
#include "platform/serial/pty.h"
#include "tests/support/files.h"

namespace serial = platform::serial;
using serial::ReadStatus;
using Clock = std::chrono::steady_clock;

namespace {

long ms_since(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Reads until want octets arrived or a read gives nothing for a second.
std::string read_all(serial::Port& port, size_t want, size_t chunk = 512) {
  std::string got;
  char buffer[4096];
  while (got.size() < want) {
    serial::ReadResult r = port.read(buffer, std::min(chunk, sizeof buffer), 1000);
    if (r.status != ReadStatus::data) break;
    got.append(buffer, r.count);
  }
  return got;
}

class SerialPty : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pty.open()); }
  serial::PseudoTerminal pty;
  serial::Port port;
};

}  // namespace

TEST_F(SerialPty, OpensRawAndSetsEveryRate) {
  ASSERT_FALSE(pty.slave_raw());  // a fresh terminal is cooked: the open must make it raw
  ASSERT_TRUE(port.open(pty.slave_path()));
  EXPECT_TRUE(port.state_readable());
  EXPECT_TRUE(pty.slave_raw());
  for (int rate : {57600, 38400, 19200, 9600, 4800, 2400, 115200, 300}) {
    SCOPED_TRACE(rate);
    ASSERT_EQ(port.set_line({rate, 8, serial::Parity::none, 1}), serial::SetResult::done);
    std::optional<serial::LineSettings> now = port.line_settings();
    ASSERT_TRUE(now);
    EXPECT_EQ(*now, (serial::LineSettings{rate, 8, serial::Parity::none, 1}));
    EXPECT_EQ(pty.slave_rate(), rate);  // what a feeder on the master sees
  }
  ASSERT_EQ(port.set_line({9600, 8, serial::Parity::none, 2}), serial::SetResult::done);
  EXPECT_EQ(*port.line_settings(), (serial::LineSettings{9600, 8, serial::Parity::none, 2}));
  // Settings the device cannot take are refused and the line stays as it was (a pseudo-terminal
  // is always 8 bits without parity).
  for (serial::LineSettings bad : {serial::LineSettings{12345, 8, serial::Parity::none, 1},
                                   serial::LineSettings{4800, 7, serial::Parity::even, 1},
                                   serial::LineSettings{4800, 9, serial::Parity::none, 1},
                                   serial::LineSettings{4800, 8, serial::Parity::none, 3}}) {
    EXPECT_EQ(port.set_line(bad), serial::SetResult::failed);
    EXPECT_EQ(port.error(), EINVAL);
    EXPECT_EQ(*port.line_settings(), (serial::LineSettings{9600, 8, serial::Parity::none, 2}));
  }
  // The feeder's view of the line outlives the driver's open.
  port.close();
  EXPECT_EQ(pty.slave_rate(), 9600);
  EXPECT_EQ(port.set_line({4800, 8, serial::Parity::none, 1}), serial::SetResult::failed);
  EXPECT_FALSE(port.line_settings());
  EXPECT_FALSE(port.purge());
  EXPECT_EQ(port.read(nullptr, 0, 0).status, ReadStatus::failed);
}

TEST_F(SerialPty, RawModePassesEveryOctet) {
  ASSERT_TRUE(port.open(pty.slave_path()));
  std::string sent = "$GPRMC,1*00\r\n\r\r\n";
  for (int pass = 0; pass < 2; ++pass)
    for (int c = 0; c < 256; ++c) sent.push_back(static_cast<char>(c));
  ASSERT_EQ(pty.write(sent.data(), sent.size(), 1000), sent.size());
  EXPECT_EQ(read_all(port, sent.size()), sent);
}

TEST_F(SerialPty, ReadWaitsAtMostItsTimeOut) {
  ASSERT_TRUE(port.open(pty.slave_path()));
  char buffer[16];
  Clock::time_point start = Clock::now();
  EXPECT_EQ(port.read(buffer, sizeof buffer, 0).status, ReadStatus::timed_out);
  EXPECT_LT(ms_since(start), 50);
  start = Clock::now();
  EXPECT_EQ(port.read(buffer, sizeof buffer, 60).status, ReadStatus::timed_out);
  long waited = ms_since(start);
  EXPECT_GE(waited, 55);
  EXPECT_LT(waited, 1000);
  // What has arrived is returned at once, without waiting to fill the buffer.
  pty.write("abc", 3, 100);
  start = Clock::now();
  serial::ReadResult r = port.read(buffer, sizeof buffer, 5000);
  EXPECT_EQ(r.status, ReadStatus::data);
  EXPECT_EQ(r.count, 3u);
  EXPECT_LT(ms_since(start), 1000);
  // A purge drops what was not read yet.
  pty.write("stale", 5, 100);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(port.purge());
  EXPECT_EQ(port.read(buffer, sizeof buffer, 20).status, ReadStatus::timed_out);
}

TEST_F(SerialPty, BurstIsReadBackToBackInFullBlocks) {
  ASSERT_TRUE(port.open(pty.slave_path()));
  ASSERT_EQ(port.set_line({57600, 8, serial::Parity::none, 1}), serial::SetResult::done);
  std::string burst(8192, '\0');
  for (size_t i = 0; i < burst.size(); ++i) burst[i] = static_cast<char>("$GPGGA,*\r\n0123456789"[i % 20]);
  std::thread writer([&] { EXPECT_EQ(pty.write(burst.data(), burst.size(), 5000), burst.size()); });
  std::string got;
  int full_blocks = 0;
  char buffer[512];
  while (got.size() < burst.size()) {
    serial::ReadResult r = port.read(buffer, sizeof buffer, 2000);
    ASSERT_EQ(r.status, ReadStatus::data) << "after " << got.size() << " octets";
    full_blocks += r.count == sizeof buffer;
    got.append(buffer, r.count);
  }
  writer.join();
  EXPECT_EQ(got, burst);
  EXPECT_GT(full_blocks, 0);
}

TEST_F(SerialPty, ExclusiveOpenAndTheVirtualCheck) {
  // The harness's own slave descriptor is not exclusive: such a port counts as virtual.
  EXPECT_TRUE(serial::can_open_again(pty.slave_path()));
  ASSERT_TRUE(port.open(pty.slave_path()));
  serial::Port second;
  EXPECT_FALSE(second.open(pty.slave_path()));
  EXPECT_EQ(second.error(), EBUSY);
  EXPECT_FALSE(serial::can_open_again(pty.slave_path()));
  // Closing releases the port for the next driver.
  port.close();
  EXPECT_TRUE(second.open(pty.slave_path()));
}

TEST_F(SerialPty, CancelWakesABlockedReadForGood) {
  ASSERT_TRUE(port.open(pty.slave_path()));
  std::promise<void> reading;
  std::future<serial::ReadResult> result = std::async(std::launch::async, [&] {
    char buffer[16];
    reading.set_value();
    return port.read(buffer, sizeof buffer, -1);
  });
  reading.get_future().wait();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // Settings change from another thread while the read waits, as a rate step does.
  EXPECT_EQ(port.set_line({4800, 8, serial::Parity::none, 1}), serial::SetResult::done);
  port.request_cancel();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(result.get().status, ReadStatus::cancelled);
  // Later reads end at once, even with data waiting.
  pty.write("x", 1, 100);
  char buffer[4];
  EXPECT_EQ(port.read(buffer, sizeof buffer, -1).status, ReadStatus::cancelled);
  EXPECT_TRUE(port.cancel_requested());
}

TEST_F(SerialPty, MasterGoneIsAHangUp) {
  ASSERT_TRUE(port.open(pty.slave_path()));
  pty.close();
  char buffer[16];
  EXPECT_EQ(port.read(buffer, sizeof buffer, 1000).status, ReadStatus::hung_up);
}

TEST(SerialPort, FifoIsUsedAsItIs) {
  test_support::TempFolder folder("morlenta-serial-");
  ASSERT_TRUE(folder.ok());
  std::string fifo = (folder / "gps").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  serial::Port port;
  ASSERT_TRUE(port.open(fifo));
  EXPECT_FALSE(port.state_readable());
  EXPECT_EQ(port.set_line({4800, 8, serial::Parity::none, 1}), serial::SetResult::state_not_readable);
  EXPECT_FALSE(port.line_settings());
  EXPECT_FALSE(port.purge());
  char buffer[64];
  EXPECT_EQ(port.read(buffer, sizeof buffer, 20).status, ReadStatus::timed_out);  // no writer yet
  int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "$GPGSA*00\r", 10), 10);
  serial::ReadResult r = port.read(buffer, sizeof buffer, 1000);
  EXPECT_EQ(r.status, ReadStatus::data);
  EXPECT_EQ(std::string(buffer, r.count), "$GPGSA*00\r");
  ::close(writer);
  EXPECT_EQ(port.read(buffer, sizeof buffer, 1000).status, ReadStatus::hung_up);
  // Exclusive for FIFOs too.
  EXPECT_FALSE(serial::can_open_again(fifo));
}

TEST(SerialPort, OpenFailuresComeAtOnce) {
  test_support::TempFolder folder("morlenta-serial-");
  ASSERT_TRUE(folder.ok());
  std::ofstream(folder / "recorded.nmea") << "$GPGGA*00\r\n";
  struct Case {
    std::string path;
    int error;
  } cases[] = {
      {(folder / "missing").string(), ENOENT},
      {folder.dir().string(), EISDIR},
      {(folder / "recorded.nmea" / "x").string(), ENOTDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    serial::Port port;
    Clock::time_point start = Clock::now();
    EXPECT_FALSE(port.open(c.path));
    EXPECT_LT(ms_since(start), 100);
    EXPECT_EQ(port.error(), c.error);
    EXPECT_FALSE(port.is_open());
  }
  // A regular file reads like a port whose state cannot be read, up to its end.
  serial::Port file;
  ASSERT_TRUE(file.open((folder / "recorded.nmea").string()));
  EXPECT_FALSE(file.state_readable());
  EXPECT_EQ(read_all(file, 11), "$GPGGA*00\r\n");
  char buffer[4];
  EXPECT_EQ(file.read(buffer, sizeof buffer, 1000).status, ReadStatus::hung_up);
}
