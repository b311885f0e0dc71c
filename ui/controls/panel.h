// A control that holds a whole container laid out from a template skin form: it passes every
// notification on to the inner container, paints its background and then its children, and lets
// the children's events travel through it to its own container.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/container.h"
#include "ui/control.h"

namespace skinner {

class ControlPanel : public Control {
 public:
  // The inner container reads properties (none: the parent container's) under the template form
  // named by "FormTemplate", and builds that form's automatic controls.
  ControlPanel(Container& parent, const std::wstring& name, int32_t kind = KIND_FORM_CONTROL,
               Properties* properties = nullptr);
  ~ControlPanel() override;

  // Focusing a nested control focuses every panel on the way up.
  void on_focus_request_broadcast() override;
  bool set_native_focus() override;
  void on_focus_enter() override;
  void on_focus_leave() override;
  void on_visible_change(bool visible) override;
  bool wants_gestures(Point point) const override;
  void on_enable_change(bool enabled) override;
  void paint(Canvas& canvas, Point dirty_origin, Point dirty_size) override;
  // Over a visible child, or over an opaque part of the background.
  bool hit_test(Point point) const override;
  void on_pointer_move(Point point) override;
  void on_pointer_leave() override;
  void on_pointer_down(Point point, bool double_tap) override;
  void on_pointer_up(Point point, bool double_tap) override;
  void on_context_down(Point point, bool double_tap) override;
  void on_context_up(Point point, bool double_tap) override;
  void on_secondary_down(Point point, bool double_tap) override;
  void on_secondary_up(Point point, bool double_tap) override;
  void on_wheel(Point point, int32_t amount) override;
  bool on_text(const std::wstring& text) override;
  bool on_key_down(Key key) override;
  bool on_key_up(Key key) override;
  void on_timer(uint32_t id) override;
  // The inner container takes the same rectangle and re-places its children.
  void set_rect(Point position, Point size) override;
  Point get_desired_size() const override;
  void reload_properties() override;
  Container* get_panel_container() override { return &container_; }

  Container& container() { return container_; }
  const Container& container() const { return container_; }
  const Picture& background() const { return *background_; }

 protected:
  // For subclasses that place their children themselves.
  void set_rect_keep_children(Point position, Point size);

 private:
  void read_background();

  Container container_;
  std::unique_ptr<Picture> background_;
};

}  // namespace skinner
