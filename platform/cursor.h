// System cursors: the named shapes a control can ask for, and which one is current. The window
// system's backend shows the current one; headless, it is only recorded.
#pragma once

#include <cstdint>

namespace platform {

// The system cursor numbers.
constexpr uint32_t IDC_ARROW = 32512;
constexpr uint32_t IDC_IBEAM = 32513;
constexpr uint32_t IDC_WAIT = 32514;
constexpr uint32_t IDC_SIZENWSE = 32642;
constexpr uint32_t IDC_SIZENESW = 32643;
constexpr uint32_t IDC_SIZEWE = 32644;
constexpr uint32_t IDC_SIZENS = 32645;
constexpr uint32_t IDC_SIZEALL = 32646;
constexpr uint32_t IDC_NO = 32648;
constexpr uint32_t IDC_HAND = 32649;
constexpr uint32_t IDC_APPSTARTING = 32650;
constexpr uint32_t IDC_HELP = 32651;

// A cursor shape; system cursors are shared and never destroyed, so handles are copied freely.
struct CursorShape {
  uint32_t id;
  const char* name;  // "ARROW", "HAND", ...
};
using Cursor = const CursorShape*;

// The system cursor with that number, or null for an unknown one.
Cursor load_system_cursor(uint32_t id);
// Makes a cursor current (null hides it) and returns the one that was current; the arrow at start.
Cursor set_cursor(Cursor cursor);
Cursor current_cursor();

// The backend that shows cursors registers here; it is called with every new current cursor.
using CursorSink = void (*)(Cursor);
void set_cursor_sink(CursorSink sink);

}  // namespace platform
