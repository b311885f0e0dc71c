// The message box's stderr form, unless a hook shows it.
#include "platform/msgbox.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/service_hooks.h"
#include "platform/text.h"

namespace platform {

void message_box(const void* owner, std::wstring_view caption, std::wstring_view text) {
  if (const auto hook = service_hooks().message_box) {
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

}  // namespace platform
