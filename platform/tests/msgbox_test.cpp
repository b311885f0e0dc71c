// The message box's stderr form and its hook, from several threads.
#include "platform/msgbox.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/service_hooks.h"

TEST(MessageBox, WritesToStderrUntilHooked) {
  testing::internal::CaptureStderr();
  // The wide text comes out as UTF-8: U+00E9 becomes the two octets C3 A9.
  platform::message_box(nullptr, L"Form::do_modal", L"caf\u00e9 broken");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Form::do_modal: caf\xC3\xA9 broken\n");

  std::mutex m;
  std::vector<std::wstring> seen;
  int owner = 0;
  const void* seen_owner = nullptr;
  platform::change_service_hooks([&](platform::ServiceHooks& hooks) {
    hooks.message_box = [&](const void* o, std::wstring_view caption, std::wstring_view text) {
      // The hook runs on the thread that calls message_box, so the shared records are locked.
      std::lock_guard lock(m);
      seen_owner = o;
      seen.push_back(std::wstring(caption) + L"|" + std::wstring(text));
    };
  });
  std::thread other([&] { platform::message_box(&owner, L"where", L"what"); });
  // Joining before the next call fixes the order of the two records.
  other.join();
  platform::message_box(&owner, L"", L"");
  // The hook refers to locals of this test, so it must be emptied before they go; the last check
  // then sees the stderr form return.
  platform::change_service_hooks([](platform::ServiceHooks& hooks) { hooks.message_box = {}; });
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"where|what", L"|"}));
  EXPECT_EQ(seen_owner, &owner);

  testing::internal::CaptureStderr();
  platform::message_box(nullptr, L"a", L"b");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "a: b\n");
}
