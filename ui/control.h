// The base of every element drawn on a skinned form: its place in a container, the common skin
// properties, effective visibility and enabled state, focus, its form timer, the virtual
// notifications the container sends it, and the events it raises and passes up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/anchors.h"
#include "ui/draw/cursor.h"
#include "ui/keys.h"
#include "ui/listener.h"

namespace skinner {

class Canvas;
class Container;
class Form;
class Properties;
class FontHandle;
class Picture;
struct Color;

// How a control finds its skin properties.
enum ControlKind : int32_t {
  KIND_FORM_CONTROL = 0,  // under (form name, control name)
  KIND_SKIN_KIND = 1,     // under (empty form name, kind name) from the skin's kinds tree
  KIND_NO_SKIN = 2,       // no skin properties: load_properties reads nothing
};

// A control registers with its container in its constructor and leaves it in its destructor; the
// container never owns it (except its automatic controls). Not copyable. UI thread only.
//
// Raising an event: call the event on this control with this as sender; unless the class
// overrides it, the control passes it to its container, which passes it to its outer listener (a
// panel), up to the form.
class Control : public Listener {
 public:
  // Stores the kind and parent (kind 1: name is the kind name), reads the properties, then
  // registers with the parent, which inserts the control by z order and places it.
  Control(Container& parent, const std::wstring& name, int32_t kind = KIND_FORM_CONTROL);
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  SKINNER_LISTENER_EVENTS(SKINNER_LISTENER_OVERRIDE)

  // ---- Virtual operations, in order -----------------------------------------------------------
  // Unregisters from the parent (which forgets it as focused, hovered and captured child and stops
  // its timer).
  ~Control() override;
  // Stores the z order and lets the parent re-sort its children (stable).
  virtual void set_z_order(int32_t z_order);
  // When the control no longer wants focus and has it, the parent moves the focus forward.
  virtual void set_want_focus(bool want);
  virtual bool wants_focus() const;
  // A control owning a system window gives it the keyboard focus here and answers true.
  virtual bool set_native_focus();
  virtual void on_focus_enter();  // invalidate
  virtual void on_focus_leave();  // invalidate
  virtual void on_visible_change(bool visible);
  virtual void set_gestures(bool gestures);
  virtual bool wants_gestures(Point point) const;
  virtual void on_enable_change(bool enabled);
  // Before the form paints (visible controls only): a control that builds its drawing lazily
  // builds it here and invalidates what changed, so that the paint covers just that.
  virtual void prepare_paint() {}
  // Draws the focus picture stretched over the control when it has the focus.
  virtual void paint(Canvas& canvas, Point dirty_origin, Point dirty_size);
  // Whether paint sets every pixel of the control's rectangle whatever lay below it, so the form
  // need not draw its background there first.
  virtual bool is_opaque() const { return false; }
  virtual Cursor get_cursor() const;
  // position <= point < position + size on both axes.
  virtual bool hit_test(Point point) const;
  virtual void on_pointer_enter();
  virtual void on_pointer_move(Point point);
  virtual void on_pointer_leave();
  virtual void on_pointer_down(Point point, bool double_tap);
  virtual void on_pointer_up(Point point, bool double_tap);
  virtual void on_context_down(Point point, bool double_tap);
  virtual void on_context_up(Point point, bool double_tap);
  virtual void on_secondary_down(Point point, bool double_tap);
  virtual void on_secondary_up(Point point, bool double_tap);
  virtual void on_wheel(Point point, int32_t amount);
  // Answer whether the control took the text or key (false here).
  virtual bool on_text(const std::wstring& text);
  virtual bool on_key_down(Key key);
  virtual bool on_key_up(Key key);
  virtual void on_timer_event();
  // on_timer_event when id is this control's timer.
  virtual void on_timer(uint32_t id);
  // Invalidates the old and the new rectangle when either changed.
  virtual void set_rect(Point position, Point size);
  virtual Point get_desired_size() const;  // the design size
  virtual void reload_properties();        // load_properties again
  // A panel answers its inner container.
  virtual Container* get_panel_container();

  // ---- Other operations -----------------------------------------------------------------------
  Form& get_form() const;
  Properties& get_properties() const;
  Container& get_parent() const { return *parent_; }
  void set_focus();
  bool has_focus() const;
  bool is_visible() const;  // own flag and the container's
  bool is_enabled() const;  // own flag and the container's
  bool is_highlighted() const;
  // 1 Shift, 2 Ctrl, 3 Alt: held now.
  bool is_key_down(int modifier) const;
  std::wstring translate(const std::wstring& id) const;
  std::wstring translate(const std::wstring& id, const std::wstring& fallback) const;
  void invalidate();
  // Invalidates a part of the control (control coordinates), cut to the control.
  void invalidate_area(Point origin, Point size);
  void set_visible(bool visible);
  void set_enabled(bool enabled);
  // The container's own state changed.
  void notify_visible();
  void notify_enabled();
  // Replaces the control's form timer by one of this period (and tolerance, as Form::set_timer).
  void set_timer(double seconds, double tolerance = 0);
  void kill_timer();
  void set_skin_rect(Point position, Point size);
  void update_rect();
  void load_properties();
  static bool compare_z_order(const Control* a, const Control* b) { return a->z_order_ < b->z_order_; }
  static bool compare_tab_order(const Control* a, const Control* b) { return a->tab_order_ < b->tab_order_; }

  // Property getters: the default when the skin lacks the key. (form, name) for kinds 0 and 2,
  // (empty form, kind name) for kind 1.
  Color get_color(const std::wstring& key, Color fallback) const;
  std::wstring get_text(const std::wstring& key, const std::wstring& fallback) const;    // translated
  std::wstring get_string(const std::wstring& key, const std::wstring& fallback) const;  // as stored
  int32_t get_scaled_int(const std::wstring& key, int32_t fallback) const;
  int32_t get_int(const std::wstring& key, int32_t fallback) const;
  Point get_point(const std::wstring& key, Point fallback) const;  // scaled
  Cursor get_cursor_property(const std::wstring& key, Cursor fallback) const;
  Picture get_picture(const std::wstring& key, const Picture& fallback) const;
  FontHandle get_font(const std::wstring& key, const FontHandle& fallback) const;
  // Report (log line and message box) a property the framework does not support: any integer
  // but 199901, any text but "199901".
  void check_unsupported_int(const std::wstring& key) const;
  void check_unsupported_string(const std::wstring& key) const;

  int32_t kind() const { return kind_; }
  const std::wstring& name() const { return name_; }
  const std::wstring& kind_name() const { return kind_name_; }
  int32_t z_order() const { return z_order_; }
  int32_t tab_order() const { return tab_order_; }
  Anchor anchor_x() const { return anchor_x_; }
  Anchor anchor_y() const { return anchor_y_; }
  Point position() const { return position_; }
  Point size() const { return size_; }
  Point design_position() const { return design_position_; }
  Point design_size() const { return design_size_; }
  uint32_t timer_id() const { return timer_id_; }
  bool own_visible() const { return visible_; }
  bool own_enabled() const { return enabled_; }

 private:
  friend class Container;
  const std::wstring& property_form() const;
  const std::wstring& property_control() const;
  void report_unsupported(const std::wstring& key, const wchar_t* what) const;

  int32_t kind_;
  Container* parent_;
  std::wstring name_;
  std::wstring kind_name_;
  Cursor cursor_;
  int32_t z_order_ = 0;
  bool visible_ = true, enabled_ = true, want_focus_ = true;
  Anchor anchor_x_ = MIN_SIDE, anchor_y_ = MIN_SIDE;
  Point position_, size_;
  Point design_position_, design_size_;
  std::unique_ptr<Picture> focus_;  // "Focus"; held apart so this header stays free of drawing types
  uint32_t timer_id_ = 0;
  int32_t tab_order_ = 0;
  bool gestures_ = false;
  // Registration order, which breaks ties of equal z order (the later registered goes first); a
  // re-created automatic control takes over the number of the one it replaces.
  uint64_t stacking_ = 0;
};

}  // namespace skinner
