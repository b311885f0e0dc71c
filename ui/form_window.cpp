// The form window: message handling, painting, invalidation, capture and the message pump. The
// only part of the framework that talks to the window system.
#include "ui/form_window.h"

#include <algorithm>
#include <vector>

#include "foundation/application.h"
#include "foundation/log.h"
#include "foundation/registry.h"
#include "platform/clock.h"
#include "platform/device.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/surface.h"
#include "platform/window/instance.h"
#include "platform/window/window.h"
#include "ui/device.h"
#include "ui/draw/canvas.h"
#include "ui/draw/picture.h"
#include "ui/form.h"
#include "ui/menu/menu_manager.h"

namespace skinner {

namespace pw = platform::window;
namespace gdi = platform::gdi;

namespace {

constexpr int kShowToFront = 13;  // the show command that brings a window to the front
constexpr uint32_t kIconResource = 116;
const std::wstring kScreenResolution = L"#ScreenResolution#";
// The most octets of composed text taken from an input context at once.
constexpr int32_t kMaxCompositionOctets = 64 * 1024;

// The coordinates are signed because, while the window holds the capture, the pointer can be left
// of or above the client area.
Point point_of(LPARAM lparam) {
  return {pw::GET_X_LPARAM(lparam), pw::GET_Y_LPARAM(lparam)};
}

// Each form window gets its class from here, and bring_to_front() compares class names to tell
// forms from other owned windows.
std::wstring class_name() {
  os::Application* app = os::Application::instance();
  return app ? app->class_name() : std::wstring(pw::kInstanceClassPrefix);
}

std::wstring one_char(uintptr_t unit) {
  return std::wstring(1, static_cast<wchar_t>(unit & 0xFFFF));
}

}  // namespace

// Zero octets give an empty text, even with null data; only missing or overlong data gives none,
// so callers can tell an empty message from a malformed one.
std::optional<std::wstring> copy_data_text(const void* data, uint32_t octets) {
  if (octets > pw::kMaxCopyDataBytes || (octets > 0 && data == nullptr)) return std::nullopt;
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::wstring text;
  text.reserve(octets / 2);
  // Only whole units inside the data; a terminator inside it ends the text.
  for (uint32_t i = 0; i + 1 < octets; i += 2) {
    // The low octet comes first: 0x41 then 0x04 gives 0x0441. Going octet by octet needs no
    // alignment of the data and works where wchar_t is wider than 16 bits.
    wchar_t unit = static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

Point get_screen_size() {
  platform::device::ScreenSize s = pw::is_ui_thread() ? pw::screen_size() : platform::device::screen_size();
  return {s.width, s.height};
}

// None means either that the query failed or that the panel is not up; callers cannot tell the two
// apart.
std::optional<Point> input_panel_visible_end() {
  pw::SIPINFO info;
  info.cbSize = sizeof(info);
  if (!pw::system_parameters_info(pw::SPI_GETSIPINFO, sizeof(info), &info, 0)) return std::nullopt;
  if (!(info.fdwFlags & pw::SIPF_ON)) return std::nullopt;
  return Point{info.rcVisibleDesktop.right, info.rcVisibleDesktop.bottom};
}

// The form passed in is still under construction: its FormImplHolder base comes before the
// container, so only its address may be kept or handed on here, and no container call may be made.
FormImpl::FormImpl(Form* parent, Form& form, const FormSeams& seams) : form_(&form) {
  if (seams.menu_manager) menu_manager_ = seams.menu_manager(form);
  uint32_t flicker = 0;
  liba::registry_read_dword(L"HKEY_CURRENT_USER\\Software\\Ostrel", L"Flicker", flicker);
  flicker_ = flicker != 0;
  pw::WindowClass window_class;
  window_class.name = class_name();
  window_class.style = pw::CS_DBLCLKS | pw::CS_HREDRAW | pw::CS_VREDRAW;
  window_class.icon = kIconResource;
  pw::register_class(window_class);  // a second registration fails harmlessly
  uint32_t style = parent ? pw::WS_POPUP : (static_capability_is_smartphone() ? 0 : pw::WS_SYSMENU);
  style |= pw::WS_VISIBLE | pw::WS_CLIPCHILDREN;
  // The parent's window becomes the owner of this one. WM_CLOSE uses that link to bring the parent
  // forward, and bring_to_front() follows it the other way, from owner to owned.
  window_ = pw::create_window(window_class.name, L"Loading...", style, pw::CW_USEDEFAULT, 0,
                              pw::CW_USEDEFAULT, 0, parent ? parent->impl().window() : nullptr);
  pw::update_window(window_);
  // Subscribing comes last, so the messages sent while the window is created and first updated do
  // not reach on_message(), which would call into a container not yet built.
  subclass(window_);
}

FormImpl::~FormImpl() {
  // Destroying a window sends it messages, and by now the container part of the form is already
  // gone. With no form to reach, on_message() and send_release() do nothing.
  form_ = nullptr;
  HWND window = window_;
  unsubclass();
  if (window) pw::destroy_window(window);
}

// ---- Messages -----------------------------------------------------------------------------------

LRESULT FormImpl::on_message(UINT message, WPARAM wparam, LPARAM lparam, bool& pass_on) {
  if (!form_) return 0;
  Form& form = *form_;
  const bool smartphone = static_capability_is_smartphone();
  // A case that leaves pass_on alone lets the default handling see the message as well. A case
  // that returns instead of breaking also skips menu_update() at the end.
  switch (message) {
    case pw::WM_PAINT:
      paint();
      pass_on = false;
      break;
    case pw::WM_ERASEBKGND:
      pass_on = false;
      // A non-zero answer says the background is taken care of. paint() draws the background
      // itself, so erasing first would only flash.
      return 1;
    case pw::WM_SIZE:
      // A minimized window reports an empty size, which would lay the controls out for nothing.
      // Otherwise the width is in the low word and the height in the high one: 0x00F00140 is 320
      // by 240. The container gets its size first because invalidate_all() reads it back.
      if (wparam != pw::SIZE_MINIMIZED) {
        form.set_rect({0, 0}, {static_cast<int16_t>(pw::LOWORD(static_cast<uintptr_t>(lparam))),
                               static_cast<int16_t>(pw::HIWORD(static_cast<uintptr_t>(lparam)))});
        invalidate_all();
      }
      break;
    case pw::WM_ACTIVATE: {
      // Only the low word tells the activation; the high word carries the minimized state, so
      // testing the whole value could take a deactivation for an activation.
      bool active = pw::LOWORD(wparam) != pw::WA_INACTIVE;
      if (active)
        form.on_activate();
      else
        form.on_deactivate();
      if (!smartphone) {
        form.set_active(active);
        if (active) {
          form.update_placement();
          if (menu_manager_) menu_manager_->set_visible(form, pw::is_window_visible(window_));
        }
      } else if (active && form.set_native_focus()) {
        // The default handling of an activation gives the focus to the form's own window, which
        // would take it away from the control that has just received it.
        pass_on = false;
      }
      break;
    }
    case pw::WM_SETFOCUS:
    case pw::WM_KILLFOCUS: {
      if (smartphone) {
        bool set = message == pw::WM_SETFOCUS;
        // The other window is the one losing the focus for WM_SETFOCUS and the one gaining it for
        // WM_KILLFOCUS. It may be null when no window is involved.
        HWND other = reinterpret_cast<HWND>(wparam);
        HWND owner = pw::get_owner(other);
        log_stream() << (set ? L"WM_SETFOCUS hwnd=" : L"WM_KILLFOCUS hwnd=")
                     << std::to_wstring(reinterpret_cast<uintptr_t>(window_))
                     << (set ? L" old_hwnd=" : L" new_hwnd=") << std::to_wstring(wparam) << L" par="
                     << std::to_wstring(reinterpret_cast<uintptr_t>(owner)) << L"\n";
        if (set)
          log_stream() << (owner == window_ ? L"WM_SETFOCUS from us\n" : L"WM_SETFOCUS from another app\n");
        else
          log_stream() << (owner == window_ ? L"WM_KILLFOCUS to us\n" : L"WM_KILLFOCUS to another app\n");
      }
      pass_on = false;
      return 0;
    }
    case pw::WM_CLOSE:
      log_stream() << std::to_wstring(platform::clock::tick_count()) << L" WM_CLOSE received\n";
      // When can_close() refuses, nothing changes and the message is still swallowed below, so the
      // form stays open and its loop goes on.
      if (form.can_close()) {
        form.request_end();
        // The flag is set before the wake-up is posted: a loop waiting in get_message() returns
        // for the message, then finds the flag already true.
        post_end_modal();
        // The owner comes forward while this window is still shown; hiding the active window first
        // would leave the system to choose the next one.
        if (HWND owner = pw::get_owner(window_)) pw::set_foreground_window(owner);
        pw::show_window(window_, pw::SW_HIDE);
      }
      // The default handling of WM_CLOSE would destroy the window while the form still uses it.
      // Here it is only hidden, and the destructor destroys it.
      pass_on = false;
      return 0;
    case pw::WM_LBUTTONDOWN: {
      Point point = point_of(lparam);
      if (form.wants_gestures(point)) {
        pw::SHRGINFO info;
        info.hwndClient = window_;
        info.ptDown = {point.x, point.y};
        info.dwFlags = pw::SHRG_RETURNCMD;
        // The recognizer waits to see whether the stylus is held. A hold becomes a full context
        // press and release at the same point, with no capture and no primary press; anything else
        // goes on as an ordinary press.
        if (pw::recognize_gesture(info) == pw::GN_CONTEXTMENU) {
          form.on_context_down(point, false);
          form.on_context_up(point, false);
          break;
        }
      }
      press(Container::PRIMARY, point, false);
      break;
    }
    // The second press of a double tap arrives as this message instead of WM_LBUTTONDOWN, which
    // needs CS_DBLCLKS in the window class. It therefore has to mark the button down just as a
    // press does.
    case pw::WM_LBUTTONDBLCLK:
      press(Container::PRIMARY, point_of(lparam), true);
      break;
    case pw::WM_LBUTTONUP:
      release(Container::PRIMARY, point_of(lparam));
      break;
    case pw::WM_MOUSEMOVE:
      form.on_pointer_move(point_of(lparam));
      break;
    case pw::WM_CAPTURECHANGED:
      log_stream() << L"WM_CAPTURECHANGED\n";
      // The capture has gone, so no more button-up messages can be relied on: each button still
      // down is released now. After release() the point is where the button went up; when
      // something else took the capture it is (-1, -1), as press() left it.
      for (int b : {Container::PRIMARY, Container::SECONDARY, Container::CONTEXT}) {
        if (!down_[b]) continue;
        // The mark goes before the call, so a capture change caused by the release handler cannot
        // release the same button twice.
        down_[b] = false;
        send_release(b, last_release_, double_tap_[b]);
      }
      break;
    case pw::WM_TIMER:
      form.on_timer(static_cast<uint32_t>(wparam));
      break;
    case pw::WM_KEYDOWN:
    case pw::WM_SYSKEYDOWN:
      // Elsewhere the key comes back as WM_FORM_KEY, once process_message() has paired it with its
      // character; acting on it here too would handle it twice.
      if (smartphone) form.on_key_down(key_from_virtual_key(static_cast<uint32_t>(wparam)));
      break;
    case pw::WM_KEYUP:
    case pw::WM_SYSKEYUP:
      form.on_key_up(key_from_virtual_key(static_cast<uint32_t>(wparam)));
      break;
    case pw::WM_CHAR:
      // Characters below 32, such as backspace (8) and Enter (13), are not text; those keys act
      // through on_key_down().
      if (smartphone && wparam >= 32) form.on_text(one_char(wparam));
      break;
    case WM_FORM_KEY:
      if (!smartphone) {
        // The text is offered first, and the key goes down only if nobody took it. Typing "a"
        // gives wparam 0x41 and lparam 0x61: a text field takes the character and no key is
        // reported. An arrow key has lparam 0 and goes straight to on_key_down().
        bool taken = lparam != 0 && form.on_text(one_char(static_cast<uintptr_t>(lparam)));
        if (!taken) form.on_key_down(key_from_virtual_key(static_cast<uint32_t>(wparam)));
      }
      break;
    case pw::WM_IME_COMPOSITION:
      if (lparam & pw::GCS_RESULTSTR) {
        pw::HIMC context = pw::imm_get_context(window_);
        // Without a buffer the call answers the length needed, in octets; zero or a negative error
        // code leaves the text empty.
        int32_t octets = pw::imm_get_composition_string(context, pw::GCS_RESULTSTR, nullptr, 0);
        std::wstring text;
        if (octets > 0) {
          octets = std::min(octets, kMaxCompositionOctets);
          std::vector<char16_t> units(static_cast<size_t>(octets) / 2 + 1);
          int32_t got = pw::imm_get_composition_string(context, pw::GCS_RESULTSTR, units.data(),
                                                       static_cast<uint32_t>(units.size() * 2));
          // The second call may fail with a negative code, which becomes 0, and no answer can make
          // the loop read past what was asked for.
          got = std::clamp<int32_t>(got, 0, octets);
          for (int32_t i = 0; i < got / 2; ++i)
            text.push_back(static_cast<wchar_t>(units[static_cast<size_t>(i)]));
        }
        pw::imm_release_context(window_, context);
        if (!text.empty()) form.on_text(text);
      }
      return 1;  // passed on: the default handling's answer is the one returned
    case pw::WM_SETTINGCHANGE:
    case WM_FORM_SETTINGS:
      if (wparam == pw::SETTINGCHANGE_RESET || wparam == pw::SPI_SETWORKAREA) {
        // The broadcast goes out before the form is placed again. A change of the input panel
        // alone only places it.
        form.on_menu_item_click_broadcast(kScreenResolution);
        form.update_placement();
      } else if (wparam == pw::SPI_SETSIPINFO) {
        form.update_placement();
      }
      break;
    case pw::WM_COPYDATA:
      deliver_copy_data(lparam);
      break;
    case WM_FORM_COPY_DATA:
      // Each queued text has one posted message of its own. The text leaves the queue before the
      // form sees it, so if the form runs a nested message loop, the next message delivers the
      // next text and not this one again.
      if (!copy_data_.empty()) {
        std::wstring text = std::move(copy_data_.front());
        copy_data_.pop_front();
        form.on_copy_data(text);
      }
      break;
    case pw::WM_COMMAND:
      if (menu_manager_) menu_manager_->on_command(form, wparam, lparam);
      break;
    case pw::WM_INITMENUPOPUP:
      if (menu_manager_) menu_manager_->fill_popup(form, wparam, lparam);
      break;
    case pw::WM_HOTKEY:
      if (menu_manager_) menu_manager_->on_hotkey(form, wparam, lparam);
      break;
    default:
      break;
  }
  // A menu rebuild asked for by any handler above happens here, after the handler is done, so
  // several requests within one message cost one update.
  menu_update();
  return 0;
}

void FormImpl::menu_update() {
  if (form_ && form_->main_menu() && menu_manager_) menu_manager_->update(*form_);
}

void FormImpl::deliver_copy_data(LPARAM lparam) {
  const auto* data = reinterpret_cast<const pw::COPYDATASTRUCT*>(lparam);
  // Records with another dwData are ignored without a log entry; only a record of the expected
  // kind with bad data is reported as refused.
  if (!data || data->dwData != 0) return;
  std::optional<std::wstring> text = copy_data_text(data->lpData, data->cbData);
  if (!text) {
    log_stream() << L"WM_COPYDATA refused: malformed data\n";
    return;
  }
  // The sender waits inside its call, and its data is valid only until this handler returns. The
  // text is therefore copied and queued, and the sender does not wait for on_copy_data().
  copy_data_.push_back(std::move(*text));
  pw::post_message(window_, WM_FORM_COPY_DATA, 0, 0);
}

// ---- Pointer ------------------------------------------------------------------------------------

void FormImpl::press(int button, Point point, bool double_tap) {
  // Only the first button down takes the capture; a second one pressed meanwhile shares it, and
  // release() gives it up with the last.
  if (!down_[0] && !down_[1] && !down_[2]) pw::set_capture(window_);
  // Until a button really goes up, a lost capture has no true release point, so the handler
  // reports one outside the form.
  last_release_ = {-1, -1};
  down_[button] = true;
  double_tap_[button] = double_tap;
  if (form_) form_->button_down(static_cast<Container::Button>(button), point, double_tap);
}

void FormImpl::release(int button, Point point) {
  // This must be stored before the capture is given up, because WM_CAPTURECHANGED can arrive
  // inside that call and reads it. Up at (10, 20) with one button down: the capture handler sends
  // the release at (10, 20), and the check below then finds the mark cleared and returns. If no
  // such message came, the release is sent at the end.
  last_release_ = point;
  bool others = false;
  for (int b = 0; b < 3; ++b) others = others || (b != button && down_[b]);
  if (!others) pw::release_capture();  // may release every marked button at once
  // This also drops a button-up whose press this window never saw.
  if (!down_[button]) return;
  down_[button] = false;
  send_release(button, point, double_tap_[button]);
}

void FormImpl::send_release(int button, Point point, bool double_tap) {
  if (form_) form_->button_up(static_cast<Container::Button>(button), point, double_tap);
}

// ---- Painting -----------------------------------------------------------------------------------

namespace {

int64_t area_of(const Rect& r) {
  // Widening the first factor makes the product 64-bit: 50000 by 50000 is 2,500,000,000, too much
  // for 32 bits.
  return int64_t{r.right - r.left} * (r.bottom - r.top);
}

Rect unite(const Rect& a, const Rect& b) {
  return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

bool contains(const Rect& outer, const Rect& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

// Adds a rectangle to a short list, merging it with any it touches or that two apart would cost
// more than together; too many pieces become their union.
void add_dirty(std::vector<Rect>& rects, Rect r) {
  constexpr size_t most = 8;
  for (bool merged = true; merged;) {
    // After each merge the search starts again, since the grown rectangle may now touch pieces it
    // missed before. Each merge removes one piece, so the loop ends.
    merged = false;
    for (size_t i = 0; i < rects.size(); ++i) {
      const Rect u = unite(rects[i], r);
      // Two 10 by 10 squares side by side unite to 200, no more than 100 + 100, and merge. With
      // one at the top and one 80 below it, the union is 1000 against 200 and they do not overlap,
      // so they stay apart.
      if (area_of(u) <= area_of(rects[i]) + area_of(r) || !gdi::intersect(rects[i], r).empty()) {
        r = u;
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(i));
        merged = true;
        break;
      }
    }
  }
  rects.push_back(r);
  if (rects.size() > most) {
    Rect all = rects.front();
    for (const Rect& q : rects) all = unite(all, q);
    rects.assign(1, all);
  }
}

// Whether a visible child paints all of r over whatever lies below it.
bool covered_by_opaque_child(const Form& form, const Rect& r) {
  // One child has to cover the rectangle by itself; two that cover it together do not count. That
  // errs on the harmless side, as the background is then drawn without need.
  for (const Control* c : form.children())
    if (c->is_visible() && c->is_opaque() && contains(rect_of(c->position(), c->size()), r)) return true;
  return false;
}

}  // namespace

void FormImpl::invalidate(Point origin, Point size) {
  // A zero dirty_size_ means that nothing is pending, so an empty rectangle must not be recorded.
  if (size.x <= 0 || size.y <= 0) return;
  if (dirty_size_ == Point{}) {
    dirty_origin_ = origin;
    dirty_size_ = size;
  } else {
    // The far corner is worked out before the origin moves. Pending (10, 10) sized (20, 20) plus
    // (50, 0) sized (10, 10): the end is (60, 30), the origin (10, 0) and the size (50, 30).
    Point end = max(dirty_origin_ + dirty_size_, origin + size);
    dirty_origin_ = min(dirty_origin_, origin);
    dirty_size_ = end - dirty_origin_;
  }
  add_dirty(dirty_, rect_of(origin, size));
  Rect rect = rect_of(dirty_origin_, dirty_size_);
  pw::invalidate_rect(window_, &rect, false);
}

void FormImpl::invalidate_all() {
  Point size = form_ ? form_->get_size() : Point{};
  dirty_origin_ = {};
  dirty_size_ = {};
  dirty_.clear();
  // Forgetting the surface makes the next paint treat it as new, so the whole client area is
  // filled and drawn, including any part beyond the form's size.
  painted_.reset();
  pw::invalidate_rect(window_, nullptr, false);
  invalidate({}, size);
}

namespace {
PaintCounts g_paints;
}  // namespace

PaintCounts paint_counts() {
  return g_paints;
}

void FormImpl::paint() {
  // What the controls invalidate as they build their drawings joins this paint's update area.
  if (form_) form_->prepare_paint();
  pw::PAINTSTRUCT ps;
  pw::HDC dc = pw::begin_paint(window_, &ps);
  pw::RECT client;
  pw::get_client_rect(window_, &client);
  if (dc && form_) {
    Form& form = *form_;
    const Point form_size = form.get_size();
    if (!flicker_) {
      // The form paints straight into the window's surface, which keeps its pixels between paints;
      // a surface it has not painted yet (the first paint, a new size) gets the whole form.
      const std::shared_ptr<gdi::Surface>& surface = dc->shared_surface();
      bool fresh = false;
      // A weak reference does not keep a replaced surface alive, and once that surface is gone it
      // yields null, so a new surface at the same address is not mistaken for the old one.
      if (painted_.lock() != surface) {
        painted_ = surface;
        dirty_origin_ = {};
        dirty_size_ = form_size;
        fresh = true;
      }
      // Its own context over the surface, so the paint's clip to the update rectangle stays: that
      // is all the screen is told has changed. A fresh surface is painted and shown whole.
      Canvas canvas(std::make_unique<RSCanvasImpl>(dc, surface, Point{client.width(), client.height()}));
      const Rect update = fresh ? Rect{0, 0, client.width(), client.height()} : ps.rcPaint;
      // The paint context arrives clipped to the update region, which may be smaller than the
      // surface; a fresh surface has no earlier pixels to fall back on outside it.
      if (fresh) dc->reset_clip();
      canvas.push_clip({update.left, update.top}, {update.width(), update.height()});
      ClipScope update_area(canvas);
      if (fresh) canvas.fill_rect({0, 0}, {client.width(), client.height()}, Color{0, 255, 255, 255});
      std::vector<Rect> rects;
      if (fresh) {
        rects.push_back(Rect{0, 0, form_size.x, form_size.y});
      } else if (dirty_size_ != Point{}) {
        rects = dirty_;
      }
      const Rect all = rect_of(dirty_origin_, dirty_size_);
      if (!rects.empty()) {
        // A single piece that covers the form counts as full even on a known surface. A paint with
        // nothing dirty counts as neither.
        const bool whole = fresh || (all.left <= 0 && all.top <= 0 && all.right >= form_size.x &&
                                     all.bottom >= form_size.y && rects.size() == 1);
        ++(whole ? g_paints.full : g_paints.partial);
      }
      // The pending state is emptied before any drawing, with the pieces already copied to rects,
      // so what a control invalidates while it paints is kept for the next paint.
      dirty_size_ = {};
      dirty_.clear();
      // Where the window asks for more than the form had dirty (uncovered, say), its surface
      // still holds the form's pixels: they reach the screen again without a paint.
      for (const Rect& r : rects) {
        const Point origin{r.left, r.top}, size{r.right - r.left, r.bottom - r.top};
        canvas.push_clip(origin, size);
        ClipScope scope(canvas);
        // The background is drawn at the full form size and cut down by the clip, so its pixels
        // line up with those around the piece.
        if (!covered_by_opaque_child(form, r)) form.background().draw(canvas, {0, 0}, form_size);
        form.paint(canvas, origin, size);
      }
    } else {
      Point origin{0, 0}, end{client.width(), client.height()};
      // The area is at least the client area and grows to take in dirt outside it: client 240 by
      // 300 with (-10, 0) sized (20, 20) pending gives origin (-10, 0) and a size of 250 by 300.
      if (dirty_size_ != Point{}) {
        origin = min(dirty_origin_, origin);
        end = max(dirty_origin_ + dirty_size_, end);
      }
      Canvas canvas(std::make_unique<CanvasImpl>(dc, origin, end - origin));
      ++g_paints.full;
      canvas.fill_rect(origin, end - origin, Color{255, 0, 255, 255});
      form.background().draw(canvas, {0, 0}, form_size);
      form.paint(canvas, origin, end - origin);
      dirty_size_ = {};
      dirty_.clear();
    }
  }
  // Ending the paint is needed even when nothing was drawn, as every begin_paint() must be
  // matched.
  pw::end_paint(window_, &ps);
}

// ---- Pump ---------------------------------------------------------------------------------------

bool FormImpl::process_message(const pw::MSG& msg) {
  // Translating posts the WM_CHAR that the code below looks for, so it has to come before the
  // peek.
  pw::translate_message(&msg);
  pw::dispatch_message(&msg);
  if (msg.message == WM_FORM_END_MODAL) return false;
  if (static_capability_is_smartphone()) return true;
  if (msg.message == pw::WM_KEYDOWN || msg.message == pw::WM_SYSKEYDOWN) {
    pw::MSG ch;
    LPARAM character = 0;
    // The character is taken off the queue and travels with its key, so it is not handled a second
    // time on its own. Backspace brings character 8: it is removed too, but the key is sent with
    // 0.
    if (pw::peek_message(&ch, nullptr, pw::WM_CHAR, pw::WM_CHAR, pw::PM_REMOVE) && ch.wParam >= 32)
      character = static_cast<LPARAM>(ch.wParam);
    pw::send_message(msg.hwnd, WM_FORM_KEY, msg.wParam, character);
  } else if (msg.message == pw::WM_CHAR) {
    // A character not collected with a key press comes here alone, and its own code also stands in
    // for the key.
    pw::send_message(msg.hwnd, WM_FORM_KEY, msg.wParam,
                     msg.wParam >= 32 ? static_cast<LPARAM>(msg.wParam) : 0);
  }
  return true;
}

void FormImpl::run_modal_loop(const bool& end) {
  pw::MessageLoopScope scope;
  pw::MSG msg;
  bool closed = false;
  // The flag is a reference to the form's own, so a close handled inside process_message() is seen
  // at the next check. The loop ignores what process_message() returns: an end message only wakes
  // it.
  while (!end) {
    // The program is ending: this form closes as its close button would, once the loops inside
    // it have ended (they check first, being innermost).
    if (!closed && form_ && pw::close_all_in_force()) {
      // The form is asked once only; if can_close() refuses, the loop carries on without asking at
      // every message.
      closed = true;
      form_->close();
      // close() handles WM_CLOSE before it returns, so the flag may already be set and waiting for
      // another message would be pointless.
      if (end) break;
    }
    if (!pw::get_message(&msg)) break;
    process_message(msg);
  }
}

bool FormImpl::pump_pending() {
  pw::MSG msg;
  auto ended = [this] { return !form_ || form_->end_requested() || pw::quit_in_force(); };
  while (!ended()) {
    // The program is ending: the form's long work stops, and the form closes as in its own loop.
    if (pw::close_all_in_force()) {
      form_->close();
      // There is no second try: the answer tells whether the form agreed to close or the quit is
      // in force.
      break;
    }
    if (!pw::peek_message(&msg, nullptr, 0, 0, pw::PM_REMOVE)) break;
    if (msg.message == pw::WM_QUIT) break;
    process_message(msg);
  }
  return ended();
}

void FormImpl::set_focus_if_activated() {
  log_stream() << L"FormImpl::set_focus_if_activated\n";
  pw::set_focus(window_);
}

// ---- Window operations --------------------------------------------------------------------------

void FormImpl::set_timer(uint32_t id, double seconds, double tolerance) {
  auto to_ms = [](double s) {
    const double ms = s * 1000.0;
    // The fraction is dropped, so 0.25 s is 250 ms and 0.0004 s is 0. The upper limit is tested
    // before the cast, because converting a double that does not fit is undefined.
    return ms <= 0 ? 0u : ms >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(ms);
  };
  pw::set_coalescable_timer(window_, id, to_ms(seconds), to_ms(tolerance));
}

void FormImpl::kill_timer(uint32_t id) {
  pw::kill_timer(window_, id);
}

Point FormImpl::window_origin() const {
  pw::RECT r;
  if (!pw::get_window_rect(window_, &r)) return {};
  return {r.left, r.top};
}

void FormImpl::move(Point position, Point size) {
  pw::move_window(window_, position.x, position.y, size.x, size.y, true);
}
void FormImpl::post_end_modal() {
  pw::post_message(window_, WM_FORM_END_MODAL, 0, 0);
}
void FormImpl::close() {
  // Sent rather than posted: can_close() has been asked, and the end flag set if it agreed, by the
  // time this returns.
  pw::send_message(window_, pw::WM_CLOSE, 0, 0);
}
bool FormImpl::is_enabled() const {
  return pw::is_window_enabled(window_);
}
void FormImpl::set_enabled(bool enabled) {
  pw::enable_window(window_, enabled);
}
bool FormImpl::is_visible() const {
  return pw::is_window_visible(window_);
}

bool FormImpl::is_key_held(int modifier) const {
  int vk = modifier == MODIFIER_SHIFT  ? pw::VK_SHIFT
           : modifier == MODIFIER_CTRL ? pw::VK_CONTROL
           : modifier == MODIFIER_ALT  ? pw::VK_MENU
                                       : 0;
  // The top bit of the 16-bit state means the key is down, which makes the value negative. An
  // unknown modifier maps to 0 and counts as not held.
  return vk != 0 && pw::get_key_state(vk) < 0;
}

void FormImpl::bring_to_front(HWND window) {
  // If A is disabled by its dialog B, and B by its own dialog C, the walk goes A, B, C and raises
  // C. The depth limit keeps it finite.
  HWND searched = window;
  // A disabled window has a modal child running: follow the chain of owned windows to its end.
  for (int depth = 0; searched && depth < 64; ++depth) {
    if (pw::is_window_enabled(searched)) {
      pw::show_window(searched, kShowToFront);
      pw::set_foreground_window(searched);
      return;
    }
    HWND owned = nullptr;
    // Only a form over it: the shell's bars are owned by the form too, and raising one of them would
    // put the form's bars and soft keys over the dialog that runs.
    const std::wstring form_class = pw::get_class_name(searched);
    pw::enum_windows([&](HWND w) {
      // Returning true goes on to the next window and false stops the search. Hidden windows are
      // passed over, since a form that has closed stays hidden until it is deleted.
      if (pw::get_owner(w) != searched || pw::get_class_name(w) != form_class || !pw::is_window_visible(w))
        return true;
      owned = w;
      return false;
    });
    // When no such window is found this is null, and the loop ends with nothing raised.
    searched = owned;
  }
}

}  // namespace skinner
