// One screen: a top-level window drawn from a skin form and filled with controls. Creation and
// placement, the modal run and its end, form timers, invalidation, the program-wide form list and
// the current form.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/container.h"
#include "ui/menu/menu_manager.h"

namespace skinner {

class FormImpl;
class ControlMenuMain;
class Picture;

// What a form is built with beyond its skin; the defaults are the program's own.
struct FormSeams {
  // Builds the automatic controls the skin form lists.
  AutoControlFactory auto_controls = create_auto_control;
  // Builds the menu manager of the form's window (none: no menu bar).
  std::function<std::unique_ptr<MenuManagerImpl>(Form&)> menu_manager = create_menu_manager;
};

// Owns the form's window. A base placed before the container, so that the window (and with it
// the menu manager and the timers) outlives every control the container still holds.
class FormImplHolder {
 public:
  FormImplHolder(const FormImplHolder&) = delete;
  FormImplHolder& operator=(const FormImplHolder&) = delete;
  FormImpl& impl() const { return *impl_; }

 protected:
  FormImplHolder(Form* parent, Form& form, const FormSeams& seams);
  ~FormImplHolder();

 private:
  std::unique_ptr<FormImpl> impl_;
};

// Screens derive from Form, build their controls in their constructors, override the events
// they react to, and are run with do_modal by the code that creates and later deletes them.
//
// The menus side adds to this class the menu items its controls register (sorted by their
// order, with a reference back to the form), register_menu_main, and fills in
// create_menu_manager (menu_manager.h). The window and the menu manager outlive every control
// (FormImplHolder is the first base), so menu controls may talk to the manager in their
// destructors.
class Form : public FormImplHolder, public Container {
 public:
  // Creates the window ("Loading...", owned by the parent form's window), the container (design
  // size from "Size"), joins the form list, reads the form properties (which place the window),
  // then builds the automatic controls. owner: the panel whose listener the container forwards
  // to (none for every screen).
  Form(Form* parent, Properties& properties, const std::wstring& form_name, Listener* owner = nullptr,
       const FormSeams& seams = {});
  ~Form() override;

  // Runs the form until it is closed (or the quit arrives). Returns at once when the form was
  // closed before the run began. Each run ends on its own form's close only, however the
  // loops nest.
  void do_modal();
  // Logs "Form WM_CLOSE sent\n" and sends WM_CLOSE to the window.
  void close();
  // Whether the form was closed and its modal run has not yet seen it.
  bool end_requested() const { return end_modal_; }
  bool is_modal() const { return modal_; }
  // Takes every message already queued through the pump, stopping early when this form has been
  // closed; answers whether it has been, or the quit is in force (the close stays for do_modal
  // to see). For long computations on the UI thread, which stop when it answers true.
  bool pump_pending();

  // A periodic window timer; ids come from a program-wide counter starting at 1 and are never
  // reused. kill_timer(0) does nothing. With a tolerance (seconds) the loop may fire it that much
  // late, with a wake it has anyway, rather than waking for it alone.
  uint32_t set_timer(double seconds, double tolerance = 0);
  void kill_timer(uint32_t id);
  Point get_window_origin() const;
  void load_form_properties();

  // Adds the rectangle to the pending dirty rectangle (their union) and asks for a paint.
  void invalidate(Point origin, Point size);
  // Drops the back buffer and asks for a repaint of the whole form.
  void invalidate_all();
  // The pending dirty rectangle; size (0, 0) when nothing is pending.
  Point dirty_origin() const;
  Point dirty_size() const;
  // 1 Shift, 2 Ctrl, 3 Alt: held now.
  bool is_modifier_down(int modifier) const;
  void show_sip(bool show);

  Form* parent_form() const { return parent_; }
  const Picture& background() const { return *background_; }
  int32_t start_position_x() const { return start_position_x_; }
  int32_t start_position_y() const { return start_position_y_; }
  // The window's handle as an opaque value (for logs and the fatal report).
  const void* window_handle() const;
  uint64_t serial() const { return serial_; }

  // The menus (ui/menu/menu_form.cpp): the main menu control, the manager, and the registered items
  // sorted by order (equal orders keep their registration order).
  ControlMenuMain* main_menu() const { return main_menu_; }
  MenuManagerImpl* menu_manager() const;
  // When the form has a main menu control: the manager rebuilds at its next update, and the
  // control is repainted.
  void refresh_menu();
  // A second main menu control, or unregistering another one, is fatal.
  void register_menu_main(ControlMenuMain* control);
  void unregister_menu_main(ControlMenuMain* control);
  // An item registered twice is listed once; unregistering removes it wherever it is.
  void register_menu_item(MenuManager::Item* item);
  void unregister_menu_item(MenuManager::Item* item);
  const MenuManager::ItemList& menu_items() const { return menu_items_; }

  // Every live form, in the order of construction.
  static const std::vector<Form*>& get_forms();
  // The form whose modal loop is the innermost one running, or none.
  static Form* current_form();

  // ---- Virtual operations after the container's -----------------------------------------------
  virtual void on_activate();
  virtual void on_deactivate();
  virtual void update_placement();
  virtual bool can_close();
  virtual void on_copy_data(const std::wstring& text);
  virtual void on_picture_failed_to_load(const Picture& picture);

  void reload_properties() override;

 private:
  friend class FormImpl;

  // Set by the window's WM_CLOSE when can_close agrees.
  void request_end();
  std::wstring translate_id(const std::wstring& id, const std::wstring& fallback) const;

  bool modal_ = false;
  bool end_modal_ = false;
  Form* parent_;
  ControlMenuMain* main_menu_ = nullptr;
  MenuManager::ItemList menu_items_;
  std::unique_ptr<Picture> background_;
  int32_t start_position_ = 0;
  int32_t start_position_x_ = 0, start_position_y_ = 0;
  uint64_t serial_;  // tells a deleted form from a new one at the same address
};

// A system message box with an OK button owned by the form's window (none without a form).
void show_message(const Form* form, const std::wstring& caption, const std::wstring& text);
// Shows the form's window and makes it the foreground one; when a modal child disables it, the
// enabled end of its chain of owned windows instead.
void bring_to_front(const Form& form);

}  // namespace skinner
