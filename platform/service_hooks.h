// The replaceable ends of the process-wide services, in one place: how a message box is shown,
// where the clipboard text really goes, who hears that virtual time moved, and how a program is
// started. They are the process's by nature (one screen, one clipboard, one clock), so there is
// no object to hand them to: the window system and the desktop backend install theirs as they
// start, and a test replaces what it watches.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/spawn.h"

namespace platform {

struct ServiceHooks {
  // Shows a box; owner is the window it belongs to (null for none). Empty: a line on stderr.
  std::function<void(const void* owner, std::wstring_view caption, std::wstring_view text)> message_box;
  // The desktop's clipboard text (UTF-16 units). Empty: the clipboard keeps it in memory.
  std::function<bool(const std::wstring&)> clipboard_put;
  std::function<std::optional<std::wstring>()> clipboard_get;
  // Called whenever virtual time moves, so a waiting loop can re-check its timers.
  void (*clock_advanced)() = nullptr;
  // Takes every program start instead of the system and answers for it. Empty: real starts.
  std::function<bool(const spawn::Request&)> start_program;
};

// A copy of the hooks installed now. Any thread.
ServiceHooks service_hooks();
// Changes the installed hooks under their lock; each installer sets only its own fields.
void change_service_hooks(const std::function<void(ServiceHooks&)>& change);

}  // namespace platform
