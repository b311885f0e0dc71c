// The form: creation, the form list, placement, the modal run with its own end flag, timers.
#include "ui/form.h"

#include <algorithm>

#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/report.h"
#include "platform/msgbox.h"
#include "ui/device.h"
#include "ui/draw/picture.h"
#include "ui/form_window.h"
#include "ui/placement.h"
#include "ui/skin/properties.h"

namespace skinner {

namespace {

// Allocated on first use and never deleted, so a form destroyed during static teardown at exit can
// still take itself out of the list. Forms stand in the order they were constructed.
std::vector<Form*>& forms() {
  static auto* list = new std::vector<Form*>;
  return *list;
}

// Starts at 1 because kill_timer treats 0 as no timer.
uint32_t g_next_timer = 1;
// Tells a form from a later one that happens to be allocated at the same address.
uint64_t g_next_serial = 1;

// The address is looked up before anything is read through the pointer: for a deleted form the
// search fails and the && stops before serial() is called. The serial then rejects a new form at a
// reused address.
bool is_live(const Form* form, uint64_t serial) {
  return std::find(forms().begin(), forms().end(), form) != forms().end() && form->serial() == serial;
}

void log_modal_step(int step) {
  log_stream() << seconds_since_start() << L" Form::do_modal: " << step << L"\n";
}

// While a dialog runs, every other form that was enabled is disabled; exactly those that are still
// alive are enabled again when it ends.
class ModalDisabler {
 public:
  // Forms that are already disabled are not recorded, which makes nested dialogs unwind correctly.
  // If A is disabled by dialog B and B then opens C, C records B but not A; when C ends only B is
  // enabled, and A waits for B's own disabler.
  explicit ModalDisabler(const Form& dialog) {
    for (Form* f : forms()) {
      if (f == &dialog || !f->impl().is_enabled()) continue;
      disabled_.push_back({f, f->serial()});
      f->impl().set_enabled(false);
    }
  }
  ~ModalDisabler() {
    for (const auto& [form, serial] : disabled_)
      if (is_live(form, serial)) form->impl().set_enabled(true);
  }
  ModalDisabler(const ModalDisabler&) = delete;
  ModalDisabler& operator=(const ModalDisabler&) = delete;

 private:
  std::vector<std::pair<Form*, uint64_t>> disabled_;
};

// A new skin or language reaches every live form that reads this property set, in list order;
// a form that a reload deletes is skipped.
void reload_forms_using(Properties& properties) {
  // Reloading can create or delete forms, which would invalidate iterators into the live list, so
  // the loop walks a copy. Forms created meanwhile are not in it.
  std::vector<std::pair<Form*, uint64_t>> snapshot;
  for (Form* f : forms()) snapshot.push_back({f, f->serial()});
  for (const auto& [form, serial] : snapshot)
    if (is_live(form, serial) && &form->get_properties() == &properties) form->reload_properties();
}

}  // namespace

FormImplHolder::FormImplHolder(Form* parent, Form& form, const FormSeams& seams)
    : impl_(std::make_unique<FormImpl>(parent, form, seams)) {}

FormImplHolder::~FormImplHolder() {
  // Also covers a Form constructor that throws: ~Form does not run then, but this base destructor
  // does.
  impl_->forget_form();
  impl_.reset();
}

Form::Form(Form* parent, Properties& properties, const std::wstring& form_name, Listener* owner,
           const FormSeams& seams)
    : FormImplHolder(parent, *this, seams),
      Container(*this, properties, form_name, KIND_FORM_CONTROL, owner, seams.auto_controls),
      parent_(parent),
      background_(std::make_unique<Picture>()),
      serial_(g_next_serial++) {
  properties.set_forms_notifier(&reload_forms_using);
  // The form is listed before its properties load, so code run by the two calls below already
  // finds it in get_forms().
  forms().push_back(this);
  load_form_properties();
  create_auto_controls();
}

Form::~Form() {
  // From here on the window's messages go to the default handling: the form is half gone.
  impl().forget_form();
  // The automatic controls go while the form is whole: a soft-key button leaves its menu items.
  delete_auto_children();
  // From here is_live() fails for this form, so a pending ModalDisabler or reload snapshot skips
  // it.
  forms().erase(std::remove(forms().begin(), forms().end(), this), forms().end());
  if (liba::current_form_slot().form == this) liba::current_form_slot() = {};
  background_->reset();
}

const std::vector<Form*>& Form::get_forms() {
  return forms();
}
Form* Form::current_form() {
  return liba::current_form_slot().form;
}

// Blocks until the loop returns, then undoes its setup. Calls can nest: each keeps the previous
// current-form slot in a local and puts it back afterwards. end_modal_ is cleared after the loop
// and not before it, so a request_end made before this call is still set when the loop starts.
void Form::do_modal() {
  Form* previous = current_form();
  const liba::CurrentForm previous_slot = liba::current_form_slot();
  liba::current_form_slot() = {this, window_handle()};
  modal_ = true;
  log_modal_step(1);
  log_modal_step(2);
  set_active(true);
  log_modal_step(3);
  {
    std::unique_ptr<ModalDisabler> disabler;
    // Without a parent the other forms stay enabled while this one runs.
    if (parent_) disabler = std::make_unique<ModalDisabler>(*this);
    if (main_menu_ && menu_manager()) menu_manager()->update(*this);
    impl().run_modal_loop(end_modal_);
    // Ended explicitly, before the parent is raised, so a parent disabled above is enabled again
    // by the time bring_to_front runs.
    disabler.reset();
    if (parent_ && is_live(parent_, parent_->serial_) && parent_->impl().is_visible())
      bring_to_front(*parent_);
  }
  end_modal_ = false;
  set_active(false);
  modal_ = false;
  liba::current_form_slot() = previous_slot;
  if (previous && std::find(forms().begin(), forms().end(), previous) != forms().end()) {
    previous->refresh_menu();
    // Its wake-up may have been taken by this loop: wake the loop we return to once more.
    if (previous->end_modal_) previous->impl().post_end_modal();
  }
}

void Form::close() {
  log_stream() << L"Form WM_CLOSE sent\n";
  impl().close();
}

// Only sets the flag; do_modal passes that same flag to run_modal_loop.
void Form::request_end() {
  end_modal_ = true;
}

bool Form::pump_pending() {
  return impl().pump_pending();
}

// One counter serves all forms, so two forms do not share an id: if one gets 1, the next call gets
// 2, even on another form.
uint32_t Form::set_timer(double seconds, double tolerance) {
  uint32_t id = g_next_timer++;
  impl().set_timer(id, seconds, tolerance);
  return id;
}

void Form::kill_timer(uint32_t id) {
  if (id != 0) impl().kill_timer(id);
}

Point Form::get_window_origin() const {
  return impl().window_origin();
}

// Runs at construction and again on each reload. StartPosition is the fallback for both axes: with
// StartPosition 1 and only StartPositionY given as 2, the codes are 1 for x and 2 for y. They must
// be read before update_placement, which uses them.
void Form::load_form_properties() {
  *background_ = get_picture(L"Background", Picture());
  start_position_ = get_form_int(L"StartPosition", 0);
  start_position_x_ = get_form_int(L"StartPositionX", start_position_);
  start_position_y_ = get_form_int(L"StartPositionY", start_position_);
  update_placement();
  invalidate_all();
  refresh_menu();
}

void Form::update_placement() {
  WorkArea work = get_work_area(true);
  PlacementInput in;
  in.code_x = start_position_x_;
  in.code_y = start_position_y_;
  in.need = get_desired_size();
  in.current_size = get_size();
  in.window_position = get_window_origin();
  in.skin_position = get_form_point(L"Position", {});
  in.work_origin = work.origin;
  in.work_size = work.size;
  // Placement is relative to the parent's window, or to the work area for a form without a parent.
  in.reference_origin = parent_ ? parent_->get_window_origin() : work.origin;
  in.reference_size = parent_ ? parent_->get_size() : work.size;
  // An empty result leaves the window where it is.
  if (auto placed = place_form(in)) impl().move(placed->position, placed->size);
}

void Form::invalidate(Point origin, Point size) {
  impl().invalidate(origin, size);
}
void Form::invalidate_all() {
  impl().invalidate_all();
}
Point Form::dirty_origin() const {
  return impl().dirty_origin();
}
Point Form::dirty_size() const {
  return impl().dirty_size();
}
bool Form::is_modifier_down(int modifier) const {
  return impl().is_key_held(modifier);
}
const void* Form::window_handle() const {
  return impl().window();
}
MenuManagerImpl* Form::menu_manager() const {
  return impl().menu_manager();
}


void Form::on_activate() {}
void Form::on_deactivate() {}
bool Form::can_close() {
  return true;
}
void Form::on_copy_data(const std::wstring&) {
  bring_to_front(*this);
}

// The failure climbs the parent chain, and only the form at the top shows the message. For a modal
// dialog over a main form, the dialog closes itself silently and hands the picture on, then the
// main form reports it. A modal form at the top shows the message before it closes.
void Form::on_picture_failed_to_load(const Picture& picture) {
  if (!parent_) {
    // A picture without an entry has no key; the text then shows an empty name and path and scale
    // 0.
    const PictureKey* key = picture.get_key();
    std::wstring text = L"name=" + (key ? key->stem : std::wstring()) + L"\nscale=" +
                        std::to_wstring(key ? key->scale : 0) + L"\nbase_path=" +
                        (key ? key->path : std::wstring());
    show_message(this, translate_id(L"on_picture_failed_to_load", L"Out of memory"), text);
  }
  if (modal_) close();
  if (parent_) parent_->on_picture_failed_to_load(picture);
}

std::wstring Form::translate_id(const std::wstring& id, const std::wstring& fallback) const {
  return get_properties().translate(id, fallback);
}

// The origin and size for the final set_rect are read only after load_form_properties, because its
// placement step may have moved or resized the window.
void Form::reload_properties() {
  Container::reload_properties();
  load_form_properties();
  Container::set_rect(get_origin(), get_size());
}

void show_message(const Form* form, const std::wstring& caption, const std::wstring& text) {
  platform::message_box(form ? form->window_handle() : nullptr, caption, text);
}

void bring_to_front(const Form& form) {
  FormImpl::bring_to_front(form.impl().window());
}

}  // namespace skinner
