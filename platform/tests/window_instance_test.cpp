// Tests of the instance folder, the instance lock and the hand-over between processes.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/tests/window_test_fixture.h"
#include "platform/text.h"
#include "platform/window/instance.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"

namespace platform::window::testing {
namespace {

// The helper program, run with pipes on its standard input and output.
class Peer : public test_support::ChildProcess {
 public:
  explicit Peer(std::vector<std::string> args) : ChildProcess(WINDOW_PEER_HELPER, std::move(args)) {}
};

class InstanceTest : public WindowTest {
 protected:
  void SetUp() override {
    home_.emplace("morlenta-window-test-");
    ASSERT_TRUE(home_->ok());
    runtime_ = home_->dir().string();
    WindowTest::SetUp();
  }
  void TearDown() override {
    WindowTest::TearDown();
    home_.reset();
  }
  std::optional<test_support::TempHome> home_;

  // Runs this process's queue while the helper hands over; answers the helper's one line.
  std::string pump_while(Peer& peer, HWND window) {
    std::string said;
    std::thread reader([&] {
      said = peer.line().value_or("(nothing)");
      post_message(window, WM_USER + 100, 0, 0);
    });
    MSG m;
    while (get_message(&m) && m.message != WM_USER + 100) dispatch_message(&m);
    reader.join();
    return said;
  }

  std::string runtime_;
};

TEST_F(InstanceTest, TheFolderIsPrivateAndNamespaced) {
  std::string folder = instance_folder();
  EXPECT_EQ(folder, runtime_ + "/morlenta/tests");
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A folder opened to others is closed again; one that is a link elsewhere is refused.
  chmod(folder.c_str(), 0755);
  EXPECT_EQ(instance_folder(), folder);
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(runtime_ + "/elsewhere");
  std::filesystem::create_directory_symlink(runtime_ + "/elsewhere", folder);
  EXPECT_EQ(instance_folder(), "");
  InstanceLock lock;
  EXPECT_FALSE(lock.try_acquire(L"Morlenta"));
  EXPECT_TRUE(std::filesystem::is_empty(runtime_ + "/elsewhere"));
  // Names become plain file names: nothing in them can climb out of the folder.
  setenv("MORLENTA_INSTANCE_NAMESPACE", "../up", 1);
  EXPECT_EQ(instance_folder(), runtime_ + "/morlenta/%2E%2E%2Fup");
  ASSERT_TRUE(lock.try_acquire(L"../x"));
  EXPECT_TRUE(std::filesystem::exists(runtime_ + "/morlenta/%2E%2E%2Fup/%2E%2E%2Fx.lock"));
}

TEST_F(InstanceTest, TheLockExcludesAnotherHolderInTheSameProcess) {
  InstanceLock a, b;
  ASSERT_TRUE(a.try_acquire(L"SkinnerClass_Morlenta"));
  EXPECT_FALSE(b.try_acquire(L"SkinnerClass_Morlenta"));
  EXPECT_FALSE(b.held());
  EXPECT_TRUE(b.try_acquire(L"SkinnerClass_Other"));
  a.release();
  EXPECT_TRUE(b.try_acquire(L"SkinnerClass_Morlenta"));
}

TEST_F(InstanceTest, TheLockIsHeldAcrossProcessesUntilReleasedOrTheHolderDies) {
  InstanceLock mine;
  ASSERT_TRUE(mine.acquire(L"SkinnerClass_Morlenta"));
  Peer second({"lock", "SkinnerClass_Morlenta"});
  EXPECT_EQ(second.line(200), std::nullopt);  // it waits while this process holds the lock
  mine.release();
  EXPECT_EQ(second.line(), "locked");
  EXPECT_FALSE(mine.try_acquire(L"SkinnerClass_Morlenta"));
  second.kill_now();  // the kernel lets go of a dead holder's lock
  second.wait();
  EXPECT_TRUE(mine.acquire(L"SkinnerClass_Morlenta"));
}

struct Received {
  uintptr_t dw_data;
  uint32_t cb_data;
  std::wstring text;
};

TEST_F(InstanceTest, ARunningInstanceReceivesTheCommandLineExactly) {
  ASSERT_TRUE(register_class({L"SkinnerClass_Morlenta", 0, &recording_proc}));
  HWND main = create_window(L"SkinnerClass_Morlenta", L"Morlenta", WS_POPUP, 0, 0, 0, 0, nullptr);
  ASSERT_NE(main, nullptr);
  std::vector<Received> received;
  g_handler = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m != WM_COPYDATA) return def_window_proc(w, m, wp, lp);
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lp);
    received.push_back({data->dwData, data->cbData, text_from_copy_data(*data)});
    return 1234;
  };
  const std::wstring texts[] = {
      L"", L"/open \"C:\\My Documents\\tracks\\a b.kmz\"",
      L"Gr\u00FC\u00DFe \u2014 \u65E5\u672C \xD834\xDD1E",  // a character outside the first plane too
  };
  for (const auto& text : texts) {
    received.clear();
    Peer second({"handover", "Morlenta", text::utf16_to_utf8(text)});
    EXPECT_EQ(pump_while(second, main), "sent 1234");
    EXPECT_EQ(second.wait(), 0);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].dw_data, 0u);
    EXPECT_EQ(received[0].cb_data, 2 * text.size());
    EXPECT_EQ(received[0].text, text);
    EXPECT_EQ(g_seen.back().thread, std::this_thread::get_id());
  }
}

TEST_F(InstanceTest, ADialogTitledWithTheNameIsRaisedInstead) {
  ASSERT_TRUE(register_class({L"SkinnerClass_Morlenta", 0, &recording_proc}));
  ASSERT_TRUE(register_class({L"#32770", 0, &recording_proc}));
  HWND main = create_window(L"SkinnerClass_Morlenta", L"Morlenta", WS_POPUP, 0, 0, 0, 0, nullptr);
  HWND box = create_window(L"#32770", L"Morlenta", WS_POPUP, 0, 0, 0, 0, nullptr);
  ASSERT_TRUE(main && box);
  ASSERT_TRUE(set_foreground_window(main));
  ASSERT_TRUE(set_foreground_window(box));
  g_seen.clear();
  {
    // The box is on top, so a second start raises it and sends nothing.
    Peer second({"handover", "Morlenta", "ignored"});
    EXPECT_EQ(pump_while(second, main), "raised");
  }
  EXPECT_EQ(get_foreground_window(), box);
  for (auto& s : g_seen) EXPECT_NE(s.message, WM_COPYDATA);
  // Once the instance's window is gone nobody answers.
  destroy_window(main);
  Peer third({"handover", "Morlenta", "x"});
  EXPECT_EQ(third.line(), "none");
}

TEST_F(InstanceTest, AReceiverThatClosesWhileHandlingTheHandOverDoesNotHang) {
  ASSERT_TRUE(register_class({L"SkinnerClass_Morlenta", 0, &recording_proc}));
  HWND main = create_window(L"SkinnerClass_Morlenta", L"Morlenta", WS_POPUP, 0, 0, 0, 0, nullptr);
  HWND other = create_window(L"Recorder", L"", WS_POPUP, 0, 0, 0, 0, nullptr);
  g_handler = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_COPYDATA) destroy_window(w);  // stops the listener that waits for this very call
    return def_window_proc(w, m, wp, lp);
  };
  Peer second({"handover", "Morlenta", "x"});
  EXPECT_EQ(pump_while(second, other), "failed");
  EXPECT_FALSE(is_window(main));
}

TEST_F(InstanceTest, WithNoInstanceRunningNothingIsFound) {
  Peer second({"handover", "Morlenta", "x"});
  EXPECT_EQ(second.line(), "none");
  EXPECT_TRUE(list_peer_windows().empty());
}

// Connects to a peer's socket and sends raw octets; answers whether the peer answered anything.
bool peer_answers(const std::string& socket_path, const std::vector<uint8_t>& octets) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  send(fd, octets.data(), octets.size(), MSG_NOSIGNAL);
  timeval limit{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  char answer[16];
  ssize_t n = recv(fd, answer, sizeof answer, 0);
  close(fd);
  return n > 0;
}

std::vector<uint8_t> header(uint32_t magic, uint32_t type, uint32_t length) {
  std::vector<uint8_t> out;
  for (uint32_t v : {magic, type, length})
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return out;
}

TEST_F(InstanceTest, APeerDropsMalformedFramesAndKeepsServing) {
  Peer running({"serve", "Morlenta"});
  ASSERT_EQ(running.line(), "ready");
  auto windows = list_peer_windows();
  ASSERT_EQ(windows.size(), 1u);
  const PeerWindow& w = windows[0];
  EXPECT_EQ(w.class_name, L"SkinnerClass_Morlenta");
  EXPECT_EQ(w.title, L"Morlenta main");
  EXPECT_FALSE(w.has_parent);
  EXPECT_EQ(w.pid, running.pid());

  constexpr uint32_t kMagic = 0x4E574C4D, kCopyData = 2;
  std::vector<uint8_t> too_long = header(kMagic, kCopyData, 16 + kMaxCopyDataBytes + 1);
  too_long.resize(too_long.size() + 16 + kMaxCopyDataBytes + 1, 'x');
  EXPECT_FALSE(peer_answers(w.socket, too_long));
  EXPECT_FALSE(peer_answers(w.socket, header(0x12345678, kCopyData, 16)));  // wrong magic
  EXPECT_FALSE(peer_answers(w.socket, header(kMagic, 99, 0)));              // unknown kind
  EXPECT_FALSE(peer_answers(w.socket, header(kMagic, kCopyData, 4)));       // shorter than its head
  // A record over the cap is refused before it leaves.
  std::vector<uint8_t> big(kMaxCopyDataBytes + 1);
  EXPECT_FALSE(send_copy_data(w, COPYDATASTRUCT{0, static_cast<uint32_t>(big.size()), big.data()}));

  // The largest record that fits still goes through, and so does a message to a stale window.
  std::vector<uint8_t> full(kMaxCopyDataBytes, 0xAB);
  LRESULT result = 0;
  std::optional<std::string> got;
  std::thread reader([&] { got = running.line(); });  // its report is longer than a pipe holds
  EXPECT_TRUE(send_copy_data(w, COPYDATASTRUCT{5, static_cast<uint32_t>(full.size()), full.data()}, &result));
  reader.join();
  EXPECT_EQ(result, 1234);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->substr(0, 17), "copydata 5 65536 ");
  EXPECT_EQ(got->size(), 17u + 2 * kMaxCopyDataBytes);
  PeerWindow stale = w;
  stale.handle += 1000;
  EXPECT_FALSE(send_copy_data(stale, COPYDATASTRUCT{}));
  EXPECT_TRUE(raise_peer_window(w));

  running.close_stdin();
  EXPECT_EQ(running.wait(), 0);
  EXPECT_TRUE(list_peer_windows().empty());  // its socket went with its window
}

}  // namespace
}  // namespace platform::window::testing
