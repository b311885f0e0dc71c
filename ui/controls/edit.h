// The single-line text field: skinned (it draws and edits its text itself: caret, selection, words,
// keys, clipboard and its menu, the blink) or native (a system edit window placed over it and kept
// in step), the difference living in a behaviour object chosen when the properties are read.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/control.h"
#include "ui/subclass.h"

namespace skinner {

class ControlEdit;
class FontHandle;
class MenuItem;
class Picture;
struct ClickEvent;

// The clipboard opened for one read or one write, closed when it goes. Its own format numbers:
// 0 bitmap, 1 sound, 2 text, 3 Unicode text.
class Clipboard {
 public:
  enum Format : int32_t { FORMAT_DIB = 0, FORMAT_RIFF = 1, FORMAT_TEXT = 2, FORMAT_UNICODE_TEXT = 3 };
  Clipboard();
  ~Clipboard();
  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;

  bool is_open() const { return open_; }
  // Empties the clipboard and hands it the block; false when it is not open.
  bool write(int32_t format, std::vector<uint8_t> block);
  // The format's block, none when there is none.
  std::optional<std::vector<uint8_t>> read(int32_t format) const;

 private:
  bool open_;
};

// What a field hands to the platform. This plain form does nothing: the field draws and edits
// its text itself.
class ControlEditImpl {
 public:
  explicit ControlEditImpl(bool skinned = true) : skinned(skinned) {}
  virtual ~ControlEditImpl() = default;
  ControlEditImpl(const ControlEditImpl&) = delete;
  ControlEditImpl& operator=(const ControlEditImpl&) = delete;

  virtual void set_input_mode(const std::wstring& /*mode*/) {}
  virtual void set_text(const std::wstring& /*text*/) {}
  virtual bool set_focus() { return false; }
  virtual void set_selection(int32_t /*start*/, int32_t /*end*/) {}
  virtual void set_readonly(bool /*readonly*/) {}
  virtual void show(bool /*visible*/) {}
  virtual void focus_select_all() {}
  virtual void focus_form() {}
  virtual void move(Point /*position*/, Point /*size*/) {}

  const bool skinned;
};

// The Smartphone's form: a system "edit" window, a child of the form's window, over the field.
class ControlEditNativeImpl : public ControlEditImpl, public ControlSubclass {
 public:
  // Watches the form window for the edit window's change notifications.
  class ControlEditParentMonitor : public ControlSubclass {
   public:
    explicit ControlEditParentMonitor(ControlEditNativeImpl& owner) : owner_(&owner) {}
    LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam, bool& pass_on) override;

   private:
    ControlEditNativeImpl* owner_;
  };

  explicit ControlEditNativeImpl(ControlEdit& control);
  ~ControlEditNativeImpl() override;

  void set_input_mode(const std::wstring& mode) override;
  void set_text(const std::wstring& text) override;
  bool set_focus() override;
  void set_selection(int32_t start, int32_t end) override;
  void set_readonly(bool readonly) override;
  void show(bool visible) override;
  void focus_select_all() override;
  void focus_form() override;
  void move(Point position, Point size) override;
  LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam, bool& pass_on) override;

  HWND edit_window() const { return edit_; }

 private:
  friend class ControlEditParentMonitor;
  void on_en_change();

  ControlEdit* control_;
  HWND edit_ = nullptr;
  HWND form_window_ = nullptr;
  ControlEditParentMonitor monitor_;
};

class ControlEdit : public Control {
 public:
  ControlEdit(Container& parent, const std::wstring& name, int32_t kind = KIND_FORM_CONTROL);
  ~ControlEdit() override;

  // ---- Operations the field adds --------------------------------------------------------------
  virtual void on_text_change();                   // raises on_text_change_broadcast
  virtual void on_click(const ClickEvent& click);  // raises on_click_broadcast

  // ---- Control operations ---------------------------------------------------------------------
  bool set_native_focus() override;
  void on_focus_enter() override;
  void on_focus_leave() override;
  void on_visible_change(bool visible) override;
  void set_rect(Point position, Point size) override;
  void paint(Canvas& canvas, Point dirty_origin, Point dirty_size) override;
  bool hit_test(Point point) const override;
  void on_pointer_enter() override;
  void on_pointer_leave() override;
  void on_pointer_down(Point point, bool double_tap) override;
  void on_pointer_move(Point point) override;
  void on_pointer_up(Point point, bool double_tap) override;
  void on_context_down(Point point, bool double_tap) override;
  void on_context_up(Point point, bool double_tap) override;
  bool on_text(const std::wstring& text) override;
  bool on_key_down(Key key) override;
  void on_timer_event() override;
  void reload_properties() override;

  // ---- Text -----------------------------------------------------------------------------------
  std::wstring get_text() const { return text_; }
  void set_text(const std::wstring& text);
  // Both ends clamped to the text, then stored when they changed.
  void set_selection(int32_t anchor, int32_t caret);
  void delete_selection();
  void replace_selection(const std::wstring& text);
  // Nothing with an empty selection.
  void copy_selection();
  // The clipboard's Unicode text up to its first control character; nothing when there is none.
  void paste();
  // The five entries of the field's menu, enabled as the field stands now.
  MenuItem context_menu() const;
  // What a chosen menu entry does; an unknown id does nothing.
  void do_menu_command(const std::wstring& id);
  // The character index a form point stands for.
  int32_t index_at(Point point);

  int32_t anchor() const { return anchor_; }
  int32_t caret() const { return caret_; }
  int32_t selection_start() const { return std::min(anchor_, caret_); }
  int32_t selection_end() const { return std::max(anchor_, caret_); }
  int32_t scroll() const { return scroll_; }
  int32_t blink_counter() const { return blink_counter_; }
  int32_t blink_period() const { return blink_period_; }
  bool caret_visible() const;
  bool readonly() const { return readonly_; }
  void set_readonly(bool readonly);
  ControlEditImpl* impl() const { return impl_.get(); }
  Point border_min() const { return border_min_; }
  Point border_max() const { return border_max_; }

  // The behaviour object for this device: native on a Smartphone, else the plain one.
  static std::unique_ptr<ControlEditImpl> create_impl(ControlEdit& control);

 private:
  friend class ControlEditNativeImpl;
  void read_properties();
  const Picture& background_picture() const;
  const FontHandle& state_font() const;
  Color state_color() const;
  // Rebuilds char_right_ from the text in the state's font.
  void measure();
  int32_t width_before(int32_t index) const;
  void select_word();
  int32_t length() const { return static_cast<int32_t>(text_.size()); }
  bool space_at(int32_t index) const;

  std::unique_ptr<ControlEditImpl> impl_;
  // The pictures, fonts and colours, held apart so this header stays free of drawing types.
  struct Looks;
  std::unique_ptr<Looks> looks_;
  Point last_press_;
  std::wstring input_mode_;
  std::wstring text_;
  int32_t anchor_ = 0;
  int32_t caret_ = 0;
  int32_t blink_counter_ = 0;
  int32_t blink_period_ = 10;
  int32_t caret_width_ = 1;
  Point border_min_, border_max_;
  bool pointer_pressed_ = false;
  bool readonly_ = false;
  int32_t scroll_ = 0;
  std::vector<int32_t> char_right_;
};

}  // namespace skinner
