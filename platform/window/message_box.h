// The shell's message box: a caption, the text wrapped to the screen, an optional icon and a set
// of buttons, shown over its owner (disabled meanwhile) with a loop of its own that keeps timers,
// posted messages (the scheduler's WM_USER+5 among them) and painting running. Enter chooses the
// default button, Escape cancels. Callable from any thread: a call from another thread runs on
// the UI thread and waits for the answer.
//
// Headless: with scripted input still to play, the box waits for it (taps, Enter, Escape); with
// none, it answers its default button at once. Either way every box is recorded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/window/messages.h"

namespace platform::window {

inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;
inline constexpr UINT MB_SETFOREGROUND = 0x10000;
inline constexpr UINT MB_TOPMOST = 0x40000;

inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Answers the button chosen (IDOK, IDCANCEL, IDYES, ...); 0 when the quit ended it or no UI
// thread exists.
int message_box(HWND owner, std::wstring_view text, std::wstring_view caption, UINT type);

struct MessageBoxRecord {
  HWND owner;
  std::wstring caption, text;
  UINT type;
  int answer;
};
std::vector<MessageBoxRecord> message_box_history();
void clear_message_box_history();

// The box's window while one shows (null otherwise), for tests.
HWND current_message_box();

// Lets platform::message_box (the fatal report's box among them) show this box.
void use_shell_message_box();

// The lines of text as the box wraps them to a width in pixels (for tests).
std::vector<std::wstring> wrap_text(std::wstring_view text, int width);

}  // namespace platform::window
