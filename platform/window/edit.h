// The system "edit" window class: a single-line text box drawn with our fonts. Border (WS_BORDER),
// a caret blinking on a window timer while it has the focus, a selection (EM_SETSEL, EM_GETSEL),
// horizontal scrolling that follows the caret (ES_AUTOHSCROLL), typed characters and committed
// input-method text, Backspace, Delete, the arrows, Home and End (with Shift: selecting), Ctrl+C,
// Ctrl+X, Ctrl+V and Ctrl+A, tap and drag selection, a double tap selecting a word, read-only mode
// (ES_READONLY, EM_SETREADONLY), WM_GETTEXT, WM_GETTEXTLENGTH, WM_SETTEXT, WM_CUT, WM_COPY,
// WM_PASTE, WM_CLEAR, EM_LIMITTEXT; every change of the text sends WM_COMMAND (EN_CHANGE in the
// high half of wParam, the edit window in lParam) to the parent.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window/messages.h"

namespace platform::window {

inline constexpr wchar_t kEditClassName[] = L"edit";
// The caret's half period.
inline constexpr uint32_t kEditBlinkMs = 500;
// Texts longer than this are cut (EM_LIMITTEXT changes it; 0 restores it).
inline constexpr int32_t kEditDefaultLimit = 30000;

// Registers the class unless it is there already; true when it is. UI thread.
bool register_edit_class();

// What an edit window holds, for tests and the screenshots' readers.
struct EditState {
  std::wstring text;
  int32_t anchor = 0, caret = 0;
  int32_t scroll = 0;  // pixels of text scrolled off to the left
  bool readonly = false;
  bool caret_shown = false;  // focused and in the visible half of the blink
};
// False for a window that is not an edit window.
bool get_edit_state(HWND edit, EditState* state);

}  // namespace platform::window
