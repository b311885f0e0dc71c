// The children of one skin form (a form's, or a panel's inner container): sorted by z order,
// placed by their anchors, painted in z order within the dirty rectangle, fed pointer, key, text
// and timer notifications; it owns the hovered, captured and focused child, moves the focus by
// tab order, builds the skin's automatic controls, and ends or forwards the children's events.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/control.h"
#include "ui/draw/cursor.h"
#include "ui/keys.h"
#include "ui/listener.h"

namespace skinner {

class Canvas;
class Form;
class Picture;
class Properties;

// Builds the automatic control that a skin form lists as (kind, control name) for a container,
// or none for a kind it does not know. The control registers itself; the container owns it.
using AutoControlFactory = std::function<std::unique_ptr<Control>(
    const std::wstring& kind, Container& container, const std::wstring& name)>;
// The stock factory of the automatic-control kinds ("Auto.Button", "Auto.Frame", "Auto.Picture",
// "Auto.Panel"; ui/auto_controls.cpp): each built with (container, name, kind 0). It builds
// nothing until the stock controls exist.
std::unique_ptr<Control> create_auto_control(const std::wstring& kind, Container& container,
                                             const std::wstring& name);

class Container : public Listener {
 public:
  // Pointer buttons by index: the stylus tap, the secondary button, the context tap-and-hold.
  enum Button : int { PRIMARY = 0, SECONDARY = 1, CONTEXT = 2 };

  // form: the form the container belongs to (a form passes itself); outer: the panel that owns
  // the container, none for a form. Reads the design size, which becomes the current size.
  Container(Form& form, Properties& properties, const std::wstring& form_name,
            int32_t kind = KIND_FORM_CONTROL, Listener* outer = nullptr,
            AutoControlFactory factory = create_auto_control);
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;

  SKINNER_LISTENER_EVENTS(SKINNER_LISTENER_OVERRIDE)

  // ---- Virtual operations, in order -----------------------------------------------------------
  virtual void set_focused(Control* control);
  virtual bool is_focused(const Control* control) const;  // active and that child focused
  virtual void set_active(bool active);
  ~Container() override;  // deletes the automatic children, last first
  // Paints every effectively visible child that overlaps the dirty rectangle, in z order.
  virtual void paint(Canvas& canvas, Point dirty_origin, Point dirty_size);
  // Before the form paints: every effectively visible child's prepare_paint, panels' children too.
  void prepare_paint();
  // Stores the rectangle and places every child (last first).
  virtual void set_rect(Point origin, Point size);
  virtual void reload_properties();
  virtual void on_pointer_move(Point point);
  virtual void on_pointer_leave();
  virtual void on_pointer_down(Point point, bool double_tap);
  virtual void on_pointer_up(Point point, bool double_tap);
  virtual void on_context_down(Point point, bool double_tap);
  virtual void on_context_up(Point point, bool double_tap);
  virtual void on_secondary_down(Point point, bool double_tap);
  virtual void on_secondary_up(Point point, bool double_tap);
  virtual void on_wheel(Point point, int32_t amount);
  virtual bool on_text(const std::wstring& text);
  // The focused child first; then Tab (without Ctrl or Alt), Down and Up move the focus.
  virtual bool on_key_down(Key key);
  virtual bool on_key_up(Key key);
  virtual void on_timer(uint32_t id);  // to every child, in z order

  // ---- Other operations -----------------------------------------------------------------------
  // The press or release operation of a button index (on_pointer_down, on_secondary_down,
  // on_context_down and their releases), called virtually.
  void button_down(Button button, Point point, bool double_tap);
  void button_up(Button button, Point point, bool double_tap);
  // A second control of the same non-empty name ends the program.
  void register_control(Control& control);
  void unregister_control(Control& control);
  Control* find_control(const std::wstring& name) const;
  void create_auto_controls();
  void sort_children();
  // Focus to the next (previous) candidate by tab order; false when it wrapped or there is none.
  bool move_focus(bool forward);
  // Answers whether the hovered child changed to a control.
  bool set_hovered(Control* control);
  void layout_child(Control& control, Point origin, Point size);
  void relayout();
  void store_rect(Point origin, Point size);
  Point get_desired_size() const;
  Point get_size() const { return size_; }
  Point get_origin() const { return origin_; }
  Point get_design_size() const { return design_size_; }
  bool hit_child(Point point) const;
  bool wants_gestures(Point point) const;
  bool set_native_focus();
  void set_enabled(bool enabled);
  void set_visible(bool visible);
  bool is_visible() const { return visible_; }
  bool is_enabled() const { return enabled_; }
  bool is_active() const { return active_; }
  void load_size();
  void set_template_name(const std::wstring& name) { form_name_ = name; }
  int32_t get_form_int(const std::wstring& key, int32_t fallback) const;
  Point get_form_point(const std::wstring& key, Point fallback) const;
  Picture get_picture(const std::wstring& key, const Picture& fallback) const;

  Form& get_form() const { return *form_; }
  Properties& get_properties() const { return *properties_; }
  const std::wstring& form_name() const { return form_name_; }
  const std::wstring& kind_name() const { return kind_name_; }
  Listener* outer_listener() const { return outer_; }
  // Children in z order, lowest first.
  const std::vector<Control*>& children() const { return children_; }
  Control* focused() const { return focused_; }
  Control* hovered() const { return hovered_; }
  Control* captured() const { return captured_; }
  Point last_pointer() const { return last_pointer_; }

 protected:
  // Last first. A form calls it from its own destructor, while the controls may still reach it
  // (a soft-key button leaves the form's menu items as it goes).
  void delete_auto_children();

 private:
  void press(Button button, Point point, bool double_tap);
  void release(Button button, Point point, bool double_tap);
  // The topmost effectively visible child containing the point.
  Control* child_at(Point point) const;
  bool is_child(const Control* control) const;

  Point size_;
  int32_t kind_;
  Properties* properties_;
  std::wstring form_name_;
  std::wstring kind_name_;
  Point design_size_;
  Point origin_;
  Point last_pointer_;
  bool visible_ = true, enabled_ = true;
  Listener* outer_;
  Form* form_;
  std::vector<Control*> children_;
  std::vector<std::unique_ptr<Control>> auto_children_;
  Control* focused_ = nullptr;
  bool active_ = false;
  Control* hovered_ = nullptr;
  Control* captured_ = nullptr;
  bool buttons_[3] = {false, false, false};
  AutoControlFactory factory_;
  // While a reload re-creates the automatic controls: their names and former stacking numbers.
  std::map<std::wstring, uint64_t> restacking_;
};

}  // namespace skinner
