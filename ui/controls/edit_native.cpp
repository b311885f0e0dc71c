// The edit field's native behaviour: a system "edit" window over the field, kept in step with it,
// its keys passed to the form and its changes read back.
#include <algorithm>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "platform/window/edit.h"
#include "platform/window/window.h"
#include "ui/controls/edit.h"
#include "ui/device.h"
#include "ui/form.h"
#include "ui/form_window.h"

namespace skinner {
namespace pw = platform::window;
namespace {

std::wstring handle_text(HWND window) {
  return std::to_wstring(reinterpret_cast<uintptr_t>(window));
}

// The edit window's whole text through WM_GETTEXT.
std::wstring read_text(HWND edit) {
  const auto length =
      static_cast<size_t>(std::max<LRESULT>(0, pw::send_message(edit, pw::WM_GETTEXTLENGTH, 0, 0)));
  // One extra place takes the terminating zero that WM_GETTEXT writes, so even an empty window
  // gets a valid buffer of one character.
  std::vector<wchar_t> buffer(length + 1, 0);
  const LRESULT got =
      pw::send_message(edit, pw::WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  // The count that WM_GETTEXT returns decides the string, because WM_GETTEXTLENGTH may report more
  // than the text holds. The clamp keeps the terminator and anything past the buffer out.
  return std::wstring(buffer.data(),
                      static_cast<size_t>(std::clamp<LRESULT>(got, 0, static_cast<LRESULT>(length))));
}

// Whether a window is the form window or lies under it.
bool ours(HWND form, HWND window) {
  // A null window is never ours. The form window is compared on its own because a window is not
  // its own child.
  return window && (window == form || pw::is_child(form, window));
}

}  // namespace

ControlEditNativeImpl::ControlEditNativeImpl(ControlEdit& control)
    : ControlEditImpl(false), control_(&control), monitor_(*this) {
  form_window_ = control.get_form().impl().window();
  // An edit window reports changes to its parent through WM_COMMAND, so the form window is
  // subclassed as well as the edit window itself.
  monitor_.subclass(form_window_);
  pw::register_edit_class();
  // There is no WS_VISIBLE, so the window stays hidden until show(true); the 100 by 30 rectangle
  // only serves until move gives the real one.
  edit_ = pw::create_window_ex(0, pw::kEditClassName, L"",
                               pw::WS_CHILD | pw::WS_BORDER | pw::WS_TABSTOP | pw::ES_AUTOHSCROLL, 0, 0, 100,
                               30, form_window_);
  subclass(edit_);
  log_stream() << L"ControlEditNativeImpl::ControlEditNativeImpl hwnd=" << handle_text(edit_)
               << L" form_hwnd=" << handle_text(form_window_) << L"\n";
}

ControlEditNativeImpl::~ControlEditNativeImpl() {
  // Both hooks come off before the window is destroyed, so the messages its destruction sends no
  // longer reach on_message or the control.
  unsubclass();
  monitor_.unsubclass();
  if (edit_) pw::destroy_window(edit_);
}

// Does nothing off a smartphone; a mode other than the two names sends nothing, and the window
// keeps the mode it has.
void ControlEditNativeImpl::set_input_mode(const std::wstring& mode) {
  if (!static_capability_is_smartphone()) return;
  if (mode == L"TextDefault")
    pw::send_message(edit_, pw::EM_SETINPUTMODE, 0, 3);
  else if (mode == L"Numbers")
    pw::send_message(edit_, pw::EM_SETINPUTMODE, 0, 2);
}

// A single-line edit answers WM_SETTEXT with EN_CHANGE, so this call comes back through
// on_en_change, which stops there if the field already holds the same text.
void ControlEditNativeImpl::set_text(const std::wstring& text) {
  pw::send_message(edit_, pw::WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

bool ControlEditNativeImpl::set_focus() {
  pw::set_focus(edit_);
  return true;
}

// Positions count from 0 and end lies after the last selected character: 1 and 3 select two
// characters.
void ControlEditNativeImpl::set_selection(int32_t start, int32_t end) {
  pw::send_message(edit_, pw::EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
}

void ControlEditNativeImpl::set_readonly(bool readonly) {
  pw::send_message(edit_, pw::EM_SETREADONLY, readonly ? 1 : 0, 0);
}

void ControlEditNativeImpl::show(bool visible) {
  pw::show_window(edit_, visible ? pw::SW_SHOW : pw::SW_HIDE);
}

void ControlEditNativeImpl::focus_select_all() {
  pw::set_focus(edit_);
  // The end is the length of the field's text, not the window's, so the whole text is selected
  // only while the two are in step.
  pw::send_message(edit_, pw::EM_SETSEL, 0, static_cast<LPARAM>(control_->get_text().size()));
}

void ControlEditNativeImpl::focus_form() {
  control_->get_form().impl().set_focus_if_activated();
}

void ControlEditNativeImpl::move(Point position, Point size) {
  pw::set_window_pos(edit_, nullptr, position.x, position.y, size.x, size.y,
                     pw::SWP_NOZORDER | pw::SWP_NOACTIVATE);
}

// Only watches the messages: each path returns 0 and leaves the bool argument as it came.
LRESULT ControlEditNativeImpl::on_message(UINT message, WPARAM wparam, LPARAM, bool&) {
  const bool smartphone = static_capability_is_smartphone();
  switch (message) {
    case pw::WM_SETFOCUS: {
      if (!smartphone) break;
      const HWND old = reinterpret_cast<HWND>(wparam);
      log_stream() << L"ControlEditNativeImpl::WM_SETFOCUS hwnd=" << handle_text(edit_) << L" old_hwnd="
                   << handle_text(old) << L" par=" << handle_text(pw::get_parent(old)) << L"\n";
      if (ours(form_window_, old)) {
        log_stream() << L"ControlEditNativeImpl::WM_SETFOCUS from us\n";
      } else {
        log_stream() << L"ControlEditNativeImpl::WM_SETFOCUS from another app\n";
        // Reached for a null old window too. The form becomes active first, and then the field
        // takes the focus within it.
        control_->get_form().set_active(true);
      }
      control_->set_focus();
      break;
    }
    case pw::WM_KILLFOCUS: {
      if (!smartphone) break;
      const HWND next = reinterpret_cast<HWND>(wparam);
      log_stream() << L"ControlEditNativeImpl::WM_KILLFOCUS hwnd=" << handle_text(edit_) << L" new_hwnd="
                   << handle_text(next) << L" par=" << handle_text(pw::get_parent(next)) << L"\n"
                   << (ours(form_window_, next) ? L"ControlEditNativeImpl::WM_KILLFOCUS to us\n"
                                                : L"ControlEditNativeImpl::WM_KILLFOCUS to another app\n");
      break;
    }
    case pw::WM_KEYDOWN:
      control_->get_form().on_key_down(key_from_virtual_key(static_cast<uint32_t>(wparam)));
      break;
    case pw::WM_KEYUP:
      control_->get_form().on_key_up(key_from_virtual_key(static_cast<uint32_t>(wparam)));
      break;
    default:
      break;
  }
  return 0;
}

void ControlEditNativeImpl::on_en_change() {
  std::wstring text = read_text(edit_);
  if (text == control_->text_) return;
  // Text and both ends are stored before on_text_change runs, so its handlers see the new state.
  control_->text_ = std::move(text);
  // The edit window's own selection is the truth now; the field's ends must stay inside the text.
  control_->anchor_ = std::clamp(control_->anchor_, 0, control_->length());
  // A caret at 5 moves to 3 when the text shrinks to three characters.
  control_->caret_ = std::clamp(control_->caret_, 0, control_->length());
  control_->on_text_change();
  // The field's text is what the user typed: only its length goes to the log.
  log_stream() << L"ControlEditNativeImpl::on_en_change length=" << static_cast<int>(control_->text_.size())
               << L"\n";
}

LRESULT ControlEditNativeImpl::ControlEditParentMonitor::on_message(UINT message, WPARAM wparam,
                                                                    LPARAM lparam, bool&) {
  // The form window gets WM_COMMAND from other senders too, such as a second native field; lparam
  // names the sending window, so each monitor reacts to its own edit window alone.
  if (message == pw::WM_COMMAND && pw::HIWORD(wparam) == pw::EN_CHANGE &&
      reinterpret_cast<HWND>(lparam) == owner_->edit_)
    owner_->on_en_change();
  return 0;
}

}  // namespace skinner
