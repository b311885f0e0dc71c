// A form's native window: the message handler that turns window messages into container calls
// in form coordinates, the painting of the dirty rectangles into the window's surface (all of it
// with "Flicker"), pointer capture, and the message pump with the Pocket PC key path.
// This is the framework's one door to the window system.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/surface.h"
#include "ui/draw/cursor.h"
#include "ui/keys.h"
#include "ui/subclass.h"

namespace platform::gdi {
class Surface;
}
namespace platform::window {
struct MSG;
}

namespace skinner {

class Form;
class MenuManagerImpl;
struct FormSeams;

// Private messages of the form windows.
inline constexpr UINT WM_FORM_KEY = 0x0400 + 2;         // a key re-sent by the Pocket PC pump
inline constexpr UINT WM_FORM_SETTINGS = 0x0400 + 4;    // handled like a settings change
inline constexpr UINT WM_FORM_END_MODAL = 0x0400 + 33;  // wakes a modal loop to look at its flag
inline constexpr UINT WM_FORM_COPY_DATA = 0x0400 + 34;  // a queued WM_COPYDATA text is ready

// The text a WM_COPYDATA record carries: whole UTF-16 units inside the data, up to a terminator
// when one lies inside; none when the record is malformed (data missing or too long).
std::optional<std::wstring> copy_data_text(const void* data, uint32_t octets);

// The form paints since the program started: those that repainted the whole form and those that
// repainted less (the recording benchmark's figure).
struct PaintCounts {
  uint64_t full = 0;
  uint64_t partial = 0;
};
PaintCounts paint_counts();

class FormImpl : public ControlSubclass {
 public:
  // Creates and subscribes the window; reads "Flicker"; builds the menu manager.
  FormImpl(Form* parent, Form& form, const FormSeams& seams);
  // The back reference goes first; then the window is unsubscribed and destroyed.
  ~FormImpl() override;

  LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam, bool& pass_on) override;
  // Translates and dispatches one message, with the Pocket PC key re-sending; false when it was
  // the end-of-modal wake-up.
  bool process_message(const platform::window::MSG& msg);
  // Every message already queued, until the queue is empty or the form is closed; whether it is.
  bool pump_pending();
  void set_focus_if_activated();

  HWND window() const { return window_; }
  MenuManagerImpl* menu_manager() const { return menu_manager_.get(); }
  bool flicker() const { return flicker_; }
  Point dirty_origin() const { return dirty_origin_; }
  Point dirty_size() const { return dirty_size_; }
  void invalidate(Point origin, Point size);
  void invalidate_all();
  void forget_form() { form_ = nullptr; }

  // Window operations the form needs (the form itself never touches the window system).
  void set_timer(uint32_t id, double seconds, double tolerance = 0);
  void kill_timer(uint32_t id);
  Point window_origin() const;
  void move(Point position, Point size);
  void post_end_modal();
  void close();
  bool is_enabled() const;
  void set_enabled(bool enabled);
  bool is_visible() const;
  void hide_and_raise_owner();
  bool is_key_held(int modifier) const;
  static void bring_to_front(HWND window);

  // A modal loop: holds a message-loop scope and processes messages until end is set or the
  // quit arrives. An end set before the call returns at once.
  void run_modal_loop(const bool& end);

 private:
  void paint();
  void press(int button, Point point, bool double_tap);
  void release(int button, Point point);
  void send_release(int button, Point point, bool double_tap);
  void deliver_copy_data(LPARAM lparam);
  void menu_update();

  HWND window_ = nullptr;
  std::unique_ptr<MenuManagerImpl> menu_manager_;
  std::deque<std::wstring> copy_data_;
  Point dirty_origin_, dirty_size_;  // the union of dirty_
  // The dirty rectangles apart, so a paint redraws the speed at the top and the track in the
  // middle without all that lies between them.
  std::vector<platform::gdi::Rect> dirty_;
  // The window surface the form painted last; another one is painted whole.
  std::weak_ptr<platform::gdi::Surface> painted_;
  bool flicker_ = false;
  bool down_[3] = {false, false, false};
  bool double_tap_[3] = {false, false, false};
  Point last_release_{-1, -1};
  Form* form_;
};

}  // namespace skinner
