// A message box with one OK button that any thread may show. Until the window system draws real
// ones it writes the caption and the text to stderr and returns at once; the window system's hook
// (ServiceHooks::message_box) takes its place.
#pragma once

#include <string_view>

namespace platform {

// Shows text under caption; owner is the window it belongs to (null for none). Returns when the
// box is dismissed (at once for the stderr form).
void message_box(const void* owner, std::wstring_view caption, std::wstring_view text);

}  // namespace platform
