// Placeholders of the window system's newer calls, replaced file by file as they are built.
#include "platform/window/backend.h"
#include "platform/window/core.h"
#include "platform/window/headless/headless.h"

namespace platform::window {

// The WindowClass is left unwritten, so a caller may read it after a true result only.
bool get_class_info(std::wstring_view, WindowClass*) {
  return false;
}
// The first argument, the extended style, is dropped and the rest goes to create_window in the
// same order. get_ex_style matches this by answering 0 for any window.
HWND create_window_ex(uint32_t, std::wstring_view class_name, std::wstring_view title, uint32_t style, int x,
                      int y, int width, int height, HWND parent, void* create_param) {
  return create_window(class_name, title, style, x, y, width, height, parent, create_param);
}
uint32_t get_ex_style(HWND) {
  return 0;
}
// The callback is not invoked, so a caller collecting children ends up with an empty list.
void enum_child_windows(HWND, const std::function<bool(HWND)>&) {}
HWND window_from_point(POINT) {
  return nullptr;
}
bool show_window(HWND, int) {
  return false;
}
bool is_window_visible(HWND) {
  return false;
}
bool enable_window(HWND, bool) {
  return false;
}
// Answers true, unlike the visibility query above: enable_window changes nothing, so no window can
// have been disabled through it. The handle is not checked, so null also counts as enabled.
bool is_window_enabled(HWND) {
  return true;
}
bool bring_window_to_top(HWND) {
  return false;
}
bool set_window_pos(HWND, HWND, int, int, int, int, UINT) {
  return false;
}
bool move_window(HWND, int, int, int, int, bool) {
  return false;
}
// The RECT keeps whatever the caller put there; the same holds for the client rectangle and for
// the points of the two conversions below.
bool get_window_rect(HWND, RECT*) {
  return false;
}
bool get_client_rect(HWND, RECT*) {
  return false;
}
bool client_to_screen(HWND, POINT*) {
  return false;
}
bool screen_to_client(HWND, POINT*) {
  return false;
}
// Active and foreground window are one state here. The old handle must be read before the switch,
// or the new window could be returned as the previous one. The result of the switch is dropped, so
// the old handle comes back even if it was refused.
HWND set_active_window(HWND w) {
  HWND old = get_foreground_window();
  set_foreground_window(w);
  return old;
}
HWND get_active_window() {
  return get_foreground_window();
}
HWND set_focus(HWND) {
  return nullptr;
}
HWND get_focus() {
  return nullptr;
}
HWND set_capture(HWND) {
  return nullptr;
}
bool release_capture() {
  return false;
}
HWND get_capture() {
  return nullptr;
}
int16_t get_key_state(int) {
  return 0;
}
int16_t get_async_key_state(int) {
  return 0;
}
HIMC imm_get_context(HWND) {
  return nullptr;
}
bool imm_release_context(HWND, HIMC) {
  return false;
}
// An error code and not 0, since 0 would read as a composition string of zero length.
int32_t imm_get_composition_string(HIMC, uint32_t, void*, uint32_t) {
  return IMM_ERROR_GENERAL;
}
UINT recognize_gesture(const SHRGINFO&) {
  return 0;
}
bool invalidate_rect(HWND, const RECT*, bool) {
  return false;
}
bool validate_rect(HWND, const RECT*) {
  return false;
}
bool get_update_rect(HWND, RECT*, bool) {
  return false;
}
HDC begin_paint(HWND, PAINTSTRUCT*) {
  return nullptr;
}
bool end_paint(HWND, const PAINTSTRUCT*) {
  return false;
}
bool update_window(HWND) {
  return false;
}
HDC get_dc(HWND) {
  return nullptr;
}
bool release_dc(HWND, HDC) {
  return false;
}
int get_device_caps(HDC, int) {
  return 0;
}
// The pointer is empty, so callers must test it before dereferencing.
std::shared_ptr<const gdi::Surface> get_window_surface(HWND) {
  return nullptr;
}
// The device:: qualifier matters: without it the function would call itself without end.
device::ScreenSize screen_size() {
  return device::screen_size();
}
bool set_screen_size(int, int) {
  return false;
}
// Value-initialised, so all four edges are 0 and the area has no width or height.
RECT work_area() {
  return RECT{};
}
int shell_bar_height() {
  return 0;
}
void set_work_area(const RECT&, bool) {}
void set_sip_info(const SIPINFO&, bool) {}
bool system_parameters_info(UINT, UINT, void*, UINT) {
  return false;
}
bool get_version_ex(OSVERSIONINFO*) {
  return false;
}
int get_system_metrics(int) {
  return 0;
}
bool save_screen_png(const std::string&) {
  return false;
}
bool save_window_png(HWND, const std::string&) {
  return false;
}

// The backend is taken by value, so the one passed in is destroyed with the parameter and
// current_backend goes on returning core's.
bool set_backend(std::unique_ptr<Backend>) {
  return false;
}
Backend& current_backend() {
  return core::backend();
}
// The static keeps the 1 by 1 surface alive after the return, so the reference stays valid and
// each call yields the same surface.
const gdi::Surface& composed_screen() {
  static auto s = gdi::Surface::create(1, 1);
  return *s;
}
std::string describe_queue() {
  return {};
}

namespace input {
void pointer_down(int, int) {}
void pointer_move(int, int) {}
void pointer_up(int, int) {}
void key_down(UINT, char16_t) {}
void key_up(UINT) {}
// Down comes before up, and the character travels with the down half alone.
void key(UINT vk, char16_t c) {
  key_down(vk, c);
  key_up(vk);
}
void commit_text(std::wstring_view) {}
void shell_key(ShellKey, bool) {}
ShellKeyHook set_shell_key_hook(ShellKeyHook) {
  return {};
}
}  // namespace input

namespace headless {
bool active() {
  return false;
}
void tap(int, int, uint32_t) {}
void press(int, int, uint32_t) {}
void move_to(int, int, uint32_t) {}
void release(int, int, uint32_t) {}
void drag(POINT, POINT, int, uint32_t, uint32_t) {}
void hold(int, int, uint32_t, uint32_t) {}
void key(UINT, char16_t, uint32_t) {}
void key_down(UINT, char16_t, uint32_t) {}
void key_up(UINT, uint32_t) {}
void text(std::wstring_view, uint32_t) {}
void soft_key(int, uint32_t) {}
void back(uint32_t) {}
// The function is discarded without being run, which agrees with pending_steps reporting 0.
void call(std::function<void()>, uint32_t) {}
void pause(uint32_t) {}
size_t pending_steps() {
  return 0;
}
void clear_script() {}
DeadlockHandler set_deadlock_handler(DeadlockHandler) {
  return {};
}
void set_deadlock_grace_ms(uint32_t) {}
void set_idle_limit_ms(uint32_t) {}
}  // namespace headless

}  // namespace platform::window
namespace platform::window {
bool is_child(HWND, HWND) {
  return false;
}
// The hook passed in is not kept; the value returned is a default one.
ShellEventHook set_shell_event_hook(ShellEventHook) {
  return {};
}
}  // namespace platform::window
