// The message box's stderr form and its replaceable hook.
#include "platform/msgbox.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

#include "platform/text.h"

namespace platform {
namespace {

std::mutex g_mutex;
MessageBoxHook g_hook;

}  // namespace

void message_box(const void* owner, std::wstring_view caption, std::wstring_view text) {
  MessageBoxHook hook;
  {
    std::lock_guard lock(g_mutex);
    hook = g_hook;
  }
  if (hook) {
    hook(owner, caption, text);
    return;
  }
  // One write, so boxes of two threads do not interleave; the fatal path may follow at once.
  std::string line = text::utf16_to_utf8(caption) + ": " + text::utf16_to_utf8(text) + "\n";
  size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

void set_message_box_hook(MessageBoxHook hook) {
  std::lock_guard lock(g_mutex);
  g_hook = std::move(hook);
}

}  // namespace platform
