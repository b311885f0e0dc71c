// Window-system constants with the handheld's numbers: messages, styles, flags, and the message and
// copy-data records, so the code above reads like the behaviour it implements.
#pragma once

#include <cstdint>

#include "platform/gdi/surface.h"

namespace platform::window {

struct HWND__;
// A window handle: an opaque number that is never reused, so a stale handle is refused, not followed.
using HWND = HWND__*;
using UINT = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// A point and a rectangle (right and bottom exclusive), in pixels.
struct POINT {
  int32_t x = 0, y = 0;
  friend bool operator==(const POINT&, const POINT&) = default;
};
using RECT = gdi::Rect;

// The halves of a message parameter.
constexpr uint16_t LOWORD(uintptr_t v) {
  return static_cast<uint16_t>(v & 0xFFFF);
}
constexpr uint16_t HIWORD(uintptr_t v) {
  return static_cast<uint16_t>((v >> 16) & 0xFFFF);
}
constexpr LPARAM MAKELPARAM(int low, int high) {
  return static_cast<LPARAM>(static_cast<uint32_t>((static_cast<uint32_t>(low) & 0xFFFF) |
                                                   ((static_cast<uint32_t>(high) & 0xFFFF) << 16)));
}
constexpr WPARAM MAKEWPARAM(int low, int high) {
  return static_cast<WPARAM>(static_cast<uint32_t>(MAKELPARAM(low, high)));
}
// Pointer coordinates in lParam are two signed 16-bit halves (x low, y high).
constexpr int GET_X_LPARAM(LPARAM lp) {
  return static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lp)));
}
constexpr int GET_Y_LPARAM(LPARAM lp) {
  return static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lp)));
}

// The parent that makes a window message-only: never listed, found or shown.
inline const HWND HWND_MESSAGE = reinterpret_cast<HWND>(static_cast<intptr_t>(-3));

// One queued message.
struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  uint32_t time = 0;  // tick count when it was posted (or synthesised)
  // With an input key down: the character it types (translate_message's WM_CHAR); 0 for none.
  char16_t character = 0;
};

// The record that WM_COPYDATA carries in lParam; lpData holds cbData octets.
struct COPYDATASTRUCT {
  uintptr_t dwData = 0;
  uint32_t cbData = 0;
  void* lpData = nullptr;
};

// What WM_CREATE carries in lParam.
struct CREATESTRUCT {
  void* lpCreateParams;
  HWND hwndParent;  // parent of a child, owner of a top-level window, HWND_MESSAGE, or null
  uint32_t style;
  int x, y, cx, cy;
  const wchar_t* lpszName;
  const wchar_t* lpszClass;
};

// Messages.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_SETTINGCHANGE = 0x001A;
inline constexpr UINT WM_CANCELMODE = 0x001F;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_COPYDATA = 0x004A;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_DEADCHAR = 0x0103;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_IME_STARTCOMPOSITION = 0x010D;
inline constexpr UINT WM_IME_ENDCOMPOSITION = 0x010E;
inline constexpr UINT WM_IME_COMPOSITION = 0x010F;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
inline constexpr UINT WM_MENUSELECT = 0x011F;
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_IME_CHAR = 0x0286;
inline constexpr UINT WM_CUT = 0x0300;
inline constexpr UINT WM_COPY = 0x0301;
inline constexpr UINT WM_PASTE = 0x0302;
inline constexpr UINT WM_CLEAR = 0x0303;
inline constexpr UINT WM_UNDO = 0x0304;
inline constexpr UINT WM_HOTKEY = 0x0312;
inline constexpr UINT WM_USER = 0x0400;

inline constexpr UINT WM_KEYFIRST = WM_KEYDOWN;
inline constexpr UINT WM_KEYLAST = 0x0108;
inline constexpr UINT WM_MOUSEFIRST = WM_MOUSEMOVE;
inline constexpr UINT WM_MOUSELAST = 0x0209;

// Pointer message wParam: the stylus is down.
inline constexpr WPARAM MK_LBUTTON = 0x0001;

// Edit-window messages, notifications (high half of WM_COMMAND's wParam) and styles, for the
// native edit window that comes with the edit field.
inline constexpr UINT EM_GETSEL = 0x00B0;
inline constexpr UINT EM_SETSEL = 0x00B1;
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
inline constexpr UINT EM_SETREADONLY = 0x00CF;
inline constexpr UINT EM_SETINPUTMODE = WM_USER + 222;
inline constexpr UINT EN_SETFOCUS = 0x0100;
inline constexpr UINT EN_KILLFOCUS = 0x0200;
inline constexpr UINT EN_CHANGE = 0x0300;
inline constexpr uint32_t ES_LEFT = 0x0000;
inline constexpr uint32_t ES_PASSWORD = 0x0020;
inline constexpr uint32_t ES_AUTOHSCROLL = 0x0080;
inline constexpr uint32_t ES_READONLY = 0x0800;

// Dialog command ids (WM_COMMAND's low half).
inline constexpr WPARAM IDOK = 1;
inline constexpr WPARAM IDCANCEL = 2;

// Virtual keys. On a Smartphone the Back key is VK_TBACK and the soft keys are VK_TSOFT1/2.
inline constexpr UINT VK_LBUTTON = 0x01;
inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
inline constexpr UINT VK_MENU = 0x12;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_INSERT = 0x2D;
inline constexpr UINT VK_DELETE = 0x2E;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A: the characters themselves.
inline constexpr UINT VK_APPS = 0x5D;
inline constexpr UINT VK_F1 = 0x70;
inline constexpr UINT VK_F2 = 0x71;
inline constexpr UINT VK_F3 = 0x72;
inline constexpr UINT VK_F4 = 0x73;
inline constexpr UINT VK_F5 = 0x74;
inline constexpr UINT VK_F6 = 0x75;
inline constexpr UINT VK_F7 = 0x76;
inline constexpr UINT VK_F8 = 0x77;
inline constexpr UINT VK_F9 = 0x78;
inline constexpr UINT VK_F10 = 0x79;
inline constexpr UINT VK_F11 = 0x7A;
inline constexpr UINT VK_F12 = 0x7B;
inline constexpr UINT VK_TSOFT1 = VK_F1;
inline constexpr UINT VK_TSOFT2 = VK_F2;
inline constexpr UINT VK_TTALK = VK_F3;
inline constexpr UINT VK_TEND = VK_F4;
inline constexpr UINT VK_TBACK = VK_ESCAPE;

// Window styles.
inline constexpr uint32_t WS_OVERLAPPED = 0x00000000;
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_DISABLED = 0x08000000;
inline constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000;
inline constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_BORDER = 0x00800000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_TABSTOP = 0x00010000;

// Extended styles (create_window_ex): a topmost window stays above every other; a no-activate
// window (the shell's bars) is never activated by a tap or as the next active window.
inline constexpr uint32_t WS_EX_TOPMOST = 0x00000008;
inline constexpr uint32_t WS_EX_NOACTIVATE = 0x08000000;

// Class styles.
inline constexpr uint32_t CS_VREDRAW = 0x0001;
inline constexpr uint32_t CS_HREDRAW = 0x0002;
inline constexpr uint32_t CS_DBLCLKS = 0x0008;

// Default position or size in create_window.
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// peek_message flags.
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// Show commands. SW_SHOWNOACTIVATE and SW_SHOWNA show without activating; every other command
// but SW_HIDE (13, which the forms use to bring a window to the front, among them) shows and
// activates a top-level window.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;

// set_window_pos: where the window goes in the z-order, and what the call leaves alone.
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(static_cast<intptr_t>(1));
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-2));
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;

// WM_SIZE wParam.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;

// WM_ACTIVATE wParam (low half).
inline constexpr WPARAM WA_INACTIVE = 0;
inline constexpr WPARAM WA_ACTIVE = 1;
inline constexpr WPARAM WA_CLICKACTIVE = 2;

// System parameters (system_parameters_info actions); the SET ones are also WM_SETTINGCHANGE's
// wParam when that setting changed.
inline constexpr UINT SPI_SETWORKAREA = 47;
inline constexpr UINT SPI_GETWORKAREA = 48;
inline constexpr UINT SPI_SETSIPINFO = 224;
inline constexpr UINT SPI_GETSIPINFO = 225;
inline constexpr UINT SPI_GETPLATFORMTYPE = 257;
inline constexpr WPARAM SETTINGCHANGE_RESET = 0x3002;

// The input panel's state as SPI_GETSIPINFO reports it (48 octets, as on the handheld).
inline constexpr uint32_t SIPF_OFF = 0x0;
inline constexpr uint32_t SIPF_ON = 0x1;
inline constexpr uint32_t SIPF_DOCKED = 0x2;
inline constexpr uint32_t SIPF_LOCKED = 0x4;
struct SIPINFO {
  uint32_t cbSize = 48;
  uint32_t fdwFlags = SIPF_OFF;
  RECT rcVisibleDesktop;  // the screen part not covered by the panel or the shell's bars
  RECT rcSipRect;         // where the panel is (or would be)
  uint32_t dwImDataSize = 0;
  uint32_t pvImData = 0;  // no input-method data here
};
static_assert(sizeof(SIPINFO) == 48);

// The system's version record; dwOSVersionInfoSize must be 276.
struct OSVERSIONINFO {
  uint32_t dwOSVersionInfoSize = 276;
  uint32_t dwMajorVersion = 0, dwMinorVersion = 0, dwBuildNumber = 0, dwPlatformId = 0;
  char16_t szCSDVersion[128] = {};
};
static_assert(sizeof(OSVERSIONINFO) == 276);

// get_system_metrics indexes.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;

// get_device_caps indexes.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;

// The input context's strings (imm_get_composition_string): the committed result, the one being
// composed. WM_IME_COMPOSITION's lParam carries GCS_RESULTSTR when a result is ready.
inline constexpr uint32_t GCS_COMPSTR = 0x0008;
inline constexpr uint32_t GCS_RESULTSTR = 0x0800;
inline constexpr int32_t IMM_ERROR_NODATA = -1;
inline constexpr int32_t IMM_ERROR_GENERAL = -2;

// Tap-and-hold: recognize_gesture's answer for a hold, and its flags.
inline constexpr UINT GN_CONTEXTMENU = 1000;
inline constexpr uint32_t SHRG_RETURNCMD = 0x00000001;
inline constexpr uint32_t SHRG_NOTIFYPARENT = 0x00000002;
inline constexpr uint32_t SHRG_LONGDELAY = 0x00000008;
struct SHRGINFO {
  uint32_t cbSize = 20;
  HWND hwndClient = nullptr;
  POINT ptDown;  // client coordinates of hwndClient
  uint32_t dwFlags = SHRG_RETURNCMD;
};

// Timers: periods are clamped into [USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM] milliseconds.
inline constexpr uint32_t USER_TIMER_MINIMUM = 10;
inline constexpr uint32_t USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// The "no time limit" of the waits.
inline constexpr uint32_t INFINITE = 0xFFFFFFFF;

}  // namespace platform::window
