// The window system: window classes and windows (top-level and child), the UI thread's one message
// queue, sent messages, the sticky quit, periodic window timers on platform/clock.h's tick,
// activation, keyboard focus, pointer capture, invalidation and painting onto per-window surfaces,
// the composed device screen, system parameters and the tap-and-hold recogniser.
//
// The rules, in short (the forms, menus and dialogs build on them):
// - One UI thread (the first to call init_ui_thread or create_window) owns windows, procedures,
//   timers and the queue calls; any thread may post_message, send_message and post_quit_message.
// - register_class (name, style, procedure, cursor, background, icon), create_window (parent
//   HWND_MESSAGE: message-only; WS_CHILD: a child of parent; else the owner of a top-level window);
//   WM_CREATE and WM_DESTROY reach the procedure; destroying a window first destroys what it owns
//   and its children. Handles are never reused. CW_USEDEFAULT in x gives the work area's origin
//   (y ignored), in width the work area's size (height ignored).
// - Retrieval order, for get_message and peek_message alike: other threads' sent messages run
//   first, then posted and input messages (oldest first; a WM_CHAR made by translate_message goes
//   first), then the quit, then WM_PAINT for a visible window with something invalid, then due
//   timers as WM_TIMER.
// - send_message calls at once on the UI thread; from another thread it waits until the UI thread
//   has run it in its next get/peek/wait. wait_for_message takes one kind for one window only.
// - The quit is sticky: get_message answers false, and peek reports WM_QUIT, in every loop until
//   the outermost MessageLoopScope ends after seeing it; with no scope open the first taker takes
//   it. A pump that peeks WM_QUIT must stop and leave it to its loop. Window and range filters
//   never hold the quit back, in get and peek alike.
// - Top-level windows stack in one z-order (topmost first; WS_EX_TOPMOST ones above the rest; a
//   window stays above its owner), children in their parent's (topmost first) and are drawn over
//   it. Rectangles: a top-level window's in screen pixels, a child's in its parent's client
//   pixels; there is no frame, so the client rectangle is (0, 0, width, height). A size change
//   sends WM_SIZE at once and invalidates the whole window; a move keeps the z-order.
// - Activation: one active top-level window at a time (the foreground window). Changing it sends
//   WM_ACTIVATE (WA_INACTIVE, lParam the new one) to the window losing it first, then WM_ACTIVATE
//   (WA_ACTIVE or WA_CLICKACTIVE, lParam the old one) to the new one, whose default procedure
//   gives itself the focus. Showing (all commands but SW_SHOWNA and SW_SHOWNOACTIVATE) or creating
//   a visible top-level window activates it; hiding or destroying the active window activates its
//   owner (when visible), else the topmost visible window that may be activated. A tap on an
//   inactive, enabled top-level window activates it before its WM_LBUTTONDOWN. set_foreground
//   works on a disabled window too.
// - Focus: one window (the active one or a child of it) takes keys; set_focus sends WM_KILLFOCUS
//   (wParam the new one) to the old, then WM_SETFOCUS (wParam the old one) to the new. Keys go to
//   the focus window, else to the active window; a disabled window (or one in a disabled
//   top-level window) gets no keys and no pointer input.
// - Pointer (stylus): WM_LBUTTONDOWN/UP to the capture window, else to the topmost visible enabled
//   window under the point (children before their parent); WM_LBUTTONDBLCLK in place of the
//   second down only for classes with CS_DBLCLKS; WM_MOUSEMOVE only while the stylus is down.
//   Coordinates are client pixels as two signed 16-bit halves of lParam, outside the window while
//   captured. set_capture/release_capture send WM_CAPTURECHANGED (lParam the new capture window)
//   to the window losing the capture, at once; a change of the active window and hiding or
//   destroying the capture window end the capture too.
// - Keys: WM_KEYDOWN/UP (WM_SYSKEYDOWN/UP while Alt is held), with get_key_state telling what is
//   held now. translate_message turns a key down into WM_CHAR (the character the input gave with
//   the key, else the key's plain character) at the head of the queue. Committed text of an input
//   method arrives as one WM_IME_COMPOSITION (GCS_RESULTSTR) per commit: while its procedure runs
//   the window's input context holds that text; the default procedure answers 0 and makes no
//   WM_CHAR of it.
// - Painting: invalidate_rect adds to the window's update rectangle (a union, clipped to the
//   client; nothing is erased); begin_paint hands a device context over the window's own BGRA
//   surface clipped to it and validates; the default WM_PAINT only validates. The compositor
//   draws the visible top-level windows (each with its visible children) onto the device screen
//   in z-order; the backend shows it (backend.h).
// - The screen: MORLENTA_SCREEN's size at start; set_screen_size changes it (a rotation swaps the
//   sides) and sends WM_SETTINGCHANGE (SPI_SETWORKAREA) to every top-level window.
// - Timers: set_timer (window, id, ms) arms or re-arms a periodic timer, set_coalescable_timer one
//   that may fire up to a tolerance late with another wake; tests on the virtual clock
//   let the headless backend move the clock (headless/headless.h) or call
//   advance_clock_to_next_timer instead of sleeping. Backends sit behind backend.h, one folder
//   each.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cursor.h"
#include "platform/device.h"
#include "platform/gdi/dc.h"
#include "platform/window/messages.h"

namespace platform::window {

// Makes the calling thread the UI thread; true when it is (now or already), false when another
// thread is.
bool init_ui_thread();
bool is_ui_thread();
// Destroys every window (WM_DESTROY to each), drops queued messages, timers, classes and the quit,
// answers waiting senders with 0 and forgets the UI thread. UI thread only (or no UI thread yet).
void shutdown();

// ---- Classes and windows -------------------------------------------------------------------

struct WindowClass {
  std::wstring name;
  uint32_t style = 0;           // CS_*
  WNDPROC procedure = nullptr;  // null means def_window_proc
  Cursor cursor = nullptr;      // null: the arrow
  // The colour a window's surface starts with (and gets where it grows); none: opaque black.
  std::optional<gdi::Color> background = std::nullopt;
  uint32_t icon = 0;  // the program's icon resource number; 0 for none
};
// False (and the first registration stays) when the name is taken or empty.
bool register_class(const WindowClass& window_class);
// False when the name is unknown or a window of the class still exists.
bool unregister_class(std::wstring_view name);
// The class as registered; false when the name is unknown.
bool get_class_info(std::wstring_view name, WindowClass* out);

// Null when the class is unknown, the caller is not the UI thread, a child has no valid parent,
// or the procedure answered -1 to WM_CREATE.
HWND create_window(std::wstring_view class_name, std::wstring_view title, uint32_t style, int x, int y,
                   int width, int height, HWND parent, void* create_param = nullptr);
// The same with extended styles (WS_EX_*).
HWND create_window_ex(uint32_t ex_style, std::wstring_view class_name, std::wstring_view title,
                      uint32_t style, int x, int y, int width, int height, HWND parent,
                      void* create_param = nullptr);
bool destroy_window(HWND window);
bool is_window(HWND window);

// The parent of a child, or the owner of a top-level window (null for none), as the handheld answers.
HWND get_parent(HWND window);
HWND get_owner(HWND window);
bool is_message_only(HWND window);
uint32_t get_style(HWND window);
uint32_t get_ex_style(HWND window);

std::wstring get_class_name(HWND window);
std::wstring get_window_text(HWND window);
bool set_window_text(HWND window, std::wstring_view text);

// The window's procedure (def_window_proc when its class has none: never null for a valid window);
// set_window_proc installs another and answers the previous one (null on failure), which is how a
// window is subclassed.
WNDPROC get_window_proc(HWND window);
WNDPROC set_window_proc(HWND window, WNDPROC procedure);
// One pointer of the caller's own per window (null at creation).
void* get_user_data(HWND window);
bool set_user_data(HWND window, void* data);

// Top-level windows (not message-only, not children) of this process, topmost first; the walk
// stops when the callback answers false.
void enum_windows(const std::function<bool(HWND)>& callback);
// The topmost top-level window whose class and title match; an empty view matches any.
HWND find_window(std::wstring_view class_name, std::wstring_view title);

// The window is `parent` or lies under it (a child, a child's child...).
bool is_child(HWND parent, HWND window);
// Children of a window, topmost first; the walk stops when the callback answers false.
void enum_child_windows(HWND parent, const std::function<bool(HWND)>& callback);
// The window that a tap at this screen point would reach (ignoring the capture); null for none.
HWND window_from_point(POINT screen_point);

// ---- Showing, enabling, z-order, rectangles ----------------------------------------------------

// Answers whether the window was visible before. Sends WM_SHOWWINDOW when the state changes.
bool show_window(HWND window, int command);
// The window and every parent are visible.
bool is_window_visible(HWND window);
// Sends WM_ENABLE when the state changes; a disabled window loses the focus and the capture.
// Answers whether the window was disabled before.
bool enable_window(HWND window, bool enable);
// The window's own enabled state (WS_DISABLED clear).
bool is_window_enabled(HWND window);

// A top-level window goes to the top of the z-order (its band) and becomes active; a child goes on
// top of its siblings.
bool bring_window_to_top(HWND window);
// Moves and resizes; `insert_after` (HWND_TOP, HWND_BOTTOM, HWND_TOPMOST, HWND_NOTOPMOST or a
// sibling to go under) applies without SWP_NOZORDER; a top-level window is activated unless
// SWP_NOACTIVATE. WM_MOVE and WM_SIZE are sent at once when they change.
bool set_window_pos(HWND window, HWND insert_after, int x, int y, int width, int height, UINT flags);
// set_window_pos without z-order change or activation; repaint invalidates the whole window.
bool move_window(HWND window, int x, int y, int width, int height, bool repaint);
// In screen pixels.
bool get_window_rect(HWND window, RECT* rect);
// (0, 0, width, height).
bool get_client_rect(HWND window, RECT* rect);
bool client_to_screen(HWND window, POINT* point);
bool screen_to_client(HWND window, POINT* point);

// ---- Activation and focus --------------------------------------------------------------------

// Puts a top-level window (or a child's top-level window) on top of the z-order and activates it,
// even when it is disabled.
bool set_foreground_window(HWND window);
HWND get_foreground_window();
// Activates a top-level window (as set_foreground_window); answers the window active before.
HWND set_active_window(HWND window);
HWND get_active_window();
// Gives the focus to a window (null: to none), activating its top-level window first when needed;
// answers the focus window before, or null when the window is not valid.
HWND set_focus(HWND window);
HWND get_focus();

// ---- Pointer capture and keys ------------------------------------------------------------------

// Answers the window that had the capture.
HWND set_capture(HWND window);
bool release_capture();
HWND get_capture();
// High bit (0x8000 as a negative short) while the key is held now; low bit toggled by each press.
int16_t get_key_state(int virtual_key);
int16_t get_async_key_state(int virtual_key);

// ---- Input method ------------------------------------------------------------------------------

// A window's input context. Null for a window that is not valid.
struct InputContext;
using HIMC = InputContext*;
HIMC imm_get_context(HWND window);
bool imm_release_context(HWND window, HIMC context);
// Copies the string `index` (GCS_RESULTSTR or GCS_COMPSTR) as UTF-16 units into buffer, at most
// buffer_octets octets, and answers the octets copied; with a null buffer or 0 octets, the octets
// it holds. IMM_ERROR_GENERAL for an unknown index or context.
int32_t imm_get_composition_string(HIMC context, uint32_t index, void* buffer, uint32_t buffer_octets);

// ---- Tap and hold ------------------------------------------------------------------------------

// Called while handling WM_LBUTTONDOWN: waits (running the backend, not the queue) until the
// stylus of that press is lifted or moves away (0), or stays within a few pixels of ptDown for
// half a second (GN_CONTEXTMENU; the rest of that stroke is then dropped). The moves and the
// button-up of a tap stay queued. 0 when the stylus is not down.
UINT recognize_gesture(const SHRGINFO& info);
inline constexpr uint32_t kHoldTimeMs = 500;
inline constexpr int kHoldTolerancePixels = 5;  // at 96 dots per inch; doubled at 192

// ---- Painting ----------------------------------------------------------------------------------

using HDC = gdi::DeviceContext*;
struct PAINTSTRUCT {
  HDC hdc = nullptr;
  bool fErase = false;
  RECT rcPaint;  // client pixels
};

// Adds `rect` (client pixels; null: the whole client) to the update rectangle. erase is accepted
// and ignored: nothing is erased.
bool invalidate_rect(HWND window, const RECT* rect, bool erase);
// Takes `rect` (null: all) off the update rectangle where it covers a whole side of it.
bool validate_rect(HWND window, const RECT* rect);
// False when nothing is invalid; rect (when given) receives the update rectangle.
bool get_update_rect(HWND window, RECT* rect, bool erase);
// A context over the window's surface clipped to the update rectangle, which becomes empty. The
// context lives until end_paint.
HDC begin_paint(HWND window, PAINTSTRUCT* paint);
bool end_paint(HWND window, const PAINTSTRUCT* paint);
// Sends WM_PAINT at once to the window and then its children while they have something invalid.
bool update_window(HWND window);
// A context over the window's surface (null window: the device screen), not clipped; give it back
// with release_dc.
HDC get_dc(HWND window);
bool release_dc(HWND window, HDC dc);
// HORZRES, VERTRES (the screen's size, for any context), BITSPIXEL (32), LOGPIXELSX/Y (192 on a
// screen 480 or more pixels wide, else 96).
int get_device_caps(HDC dc, int index);
// The window's surface (its client size), for tests and screenshots; null for a message-only or
// unknown window.
std::shared_ptr<const gdi::Surface> get_window_surface(HWND window);

// ---- Screen and system parameters ------------------------------------------------------------

device::ScreenSize screen_size();
// Changes the device screen's size (sides 1..device::max_screen_side), re-derives the work area
// and the input panel's rectangles, and sends WM_SETTINGCHANGE (SPI_SETWORKAREA) to every
// top-level window. False for a size out of range; true without sending when it is the same.
bool set_screen_size(int width, int height);
// The work area: the screen between the shell's top bar and its menu bar (one bar height each:
// on a Smartphone by screen width 176: 20, 240: 27, 352: 40, 480: 54, else 0; on a Pocket PC 26
// below 480 pixels of width, else 52).
RECT work_area();
int shell_bar_height();
// For the shell's pieces: replace the work area (and tell the windows, with notify), or the input
// panel's state (and send WM_SETTINGCHANGE (SPI_SETSIPINFO) with notify).
void set_work_area(const RECT& area, bool notify);
void set_sip_info(const SIPINFO& info, bool notify);
// SPI_GETWORKAREA (RECT), SPI_GETSIPINFO (SIPINFO with cbSize 48), SPI_GETPLATFORMTYPE (param:
// room in UTF-16 units of the char16_t buffer, terminator included). False for another action or a
// short buffer.
bool system_parameters_info(UINT action, UINT param, void* data, UINT win_ini);
// False unless dwOSVersionInfoSize is 276.
bool get_version_ex(OSVERSIONINFO* info);
// SM_CXSCREEN, SM_CYSCREEN, SM_CXDOUBLECLK, SM_CYDOUBLECLK; 0 for others.
int get_system_metrics(int index);

// The device screen as last composed, as a PNG file; each window's surface likewise. False when
// the file cannot be written.
bool save_screen_png(const std::string& path);
bool save_window_png(HWND window, const std::string& path);

// ---- Shell events ------------------------------------------------------------------------------

// What the shell's own pieces (top bar, menu bar) follow, told on the UI thread right after it
// happened: a window became active (null: none is), a title changed, a top-level window was shown,
// hidden or destroyed, the screen size changed (window null).
enum class ShellEvent { activated, title_changed, shown, hidden, destroyed, screen_changed };
using ShellEventHook = std::function<void(ShellEvent event, HWND window)>;
// Answers the hook it replaces.
ShellEventHook set_shell_event_hook(ShellEventHook hook);

// ---- Messages --------------------------------------------------------------------------------

// Any thread. A null window posts a thread message (dispatched to no procedure). False when the
// window is not valid or the queue is full.
bool post_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Any thread: puts the quit in force with this exit code (a later code replaces an earlier one).
void post_quit_message(int exit_code);
bool quit_in_force();

// Any thread: the program is asked to end (a signal, the desktop window's close). Every modal loop
// running ends through its own cancel path, innermost first (a popup is dismissed, a message box
// answers its cancel, a form gets WM_CLOSE), the main form's last, so the program shuts down the
// normal way. In force until the outermost loop ends; a loop that starts meanwhile ends at once.
void request_close_all();
bool close_all_in_force();

// Calls the window's procedure and answers its result; 0 for a window that is not valid. From a
// thread other than the UI thread it waits until the UI thread has run it; 0 without a UI thread.
LRESULT send_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// As send_message, but from another thread gives up when the UI thread has not started the call
// within timeout_ms (real time); a call once started is always waited for. False on time-out or
// when the window is not valid.
bool send_message_timeout(HWND window, UINT message, WPARAM wparam, LPARAM lparam, uint32_t timeout_ms,
                          LRESULT* result);

// Filters: a window matches itself and its children (null: every message, thread messages too); the
// range [first, last] is inclusive, and 0, 0 admits every message.
// Blocks until a matching message comes; false when it is the quit (msg holds WM_QUIT and the exit
// code in wParam; the quit is reported whatever the filters), and false with WM_NULL when the caller
// is not the UI thread.
bool get_message(MSG* msg, HWND window = nullptr, UINT first = 0, UINT last = 0);
// Does not block; true when msg holds a matching message (removed with PM_REMOVE). The quit is
// reported only without a window filter and with a range that admits WM_QUIT.
bool peek_message(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
// Blocks until a message of this kind for exactly this window is queued, and removes it, leaving
// every other message queued; the quit does not end it. False when the window is destroyed, the
// caller is not the UI thread, or timeout_ms (real time) passed.
bool wait_for_message(MSG* msg, HWND window, UINT message, uint32_t timeout_ms = INFINITE);

// A key down (WM_KEYDOWN or WM_SYSKEYDOWN) with a character puts WM_CHAR (WM_SYSCHAR) with it at
// the head of the queue and answers true; other messages answer false.
bool translate_message(const MSG* msg);
// Calls the procedure of the message's window; 0 for thread messages and windows that are gone.
LRESULT dispatch_message(const MSG* msg);
// What a window does with a message its procedure leaves alone: WM_CLOSE destroys the window,
// WM_ERASEBKGND answers 1, WM_PAINT validates, WM_ACTIVATE (activating) gives the window the
// focus, every other message (WM_IME_COMPOSITION included) answers 0.
LRESULT def_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Held by every modal loop for as long as it runs, so a quit reaches each nested loop in turn.
class MessageLoopScope {
 public:
  MessageLoopScope();
  ~MessageLoopScope();
  MessageLoopScope(const MessageLoopScope&) = delete;
  MessageLoopScope& operator=(const MessageLoopScope&) = delete;
};

// ---- Timers ----------------------------------------------------------------------------------

// Arms (or re-arms, with a fresh due time) the periodic timer (window, id): due every period_ms,
// clamped into [USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM]. UI thread; false for a window that is not
// valid.
bool set_timer(HWND window, uintptr_t id, uint32_t period_ms);
// The same with a tolerance: the timer is due at its time, but the loop does not wake for it before
// tolerance_ms later; any earlier wake once it is due (a message, another timer, input) fires it.
// So a timer that need not run on the dot rides on wakes the loop has anyway.
bool set_coalescable_timer(HWND window, uintptr_t id, uint32_t period_ms, uint32_t tolerance_ms);
// False when no such timer runs.
bool kill_timer(HWND window, uintptr_t id);
// For tests on the virtual clock: moves the clock forward to the earliest due time of the running
// timers, tolerance left out (not at all when one is already due); false when no timer runs or the
// clock is real. The headless loop, left alone, moves it as a real sleep would end: to the
// earliest due time plus tolerance.
bool advance_clock_to_next_timer();

}  // namespace platform::window
