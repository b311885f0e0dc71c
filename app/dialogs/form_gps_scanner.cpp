// The GPS setup dialog and the main screen's way into it.
#include "app/dialogs/form_gps_scanner.h"

#include <stdio.h>

#include <cerrno>
#include <cstdint>
#include <set>
#include <system_error>

#include "app/dialogs/form_gps_manual.h"
#include "app/dialogs/form_message.h"
#include "foundation/active.h"
#include "foundation/application.h"
#include "foundation/log.h"
#include "gps/driver_comm_port.h"
#include "gps/port_names.h"
#include "model/document.h"
#include "platform/registry.h"
#include "platform/serial/port.h"
#include "platform/text.h"
#include "platform/window/message_box.h"
#include "ui/form_window.h"

namespace gps::controls {
namespace {

// Runs the modal GPS setup: it takes over the current driver, lets the user search the ports or
// choose one by hand, and returns the driver that remains, or null. Meanwhile the dialog listens
// to the driver, feeds its own controls through ControlGroup and passes the events to the outer
// listener. A driver found by the search waits in offered_ until ask_found() gets an answer; a yes
// moves it to driver_. Work that could destroy an object inside its own event goes through the
// scheduler when there is one.
void log(const std::wstring& line) {
  log_stream() << line;
}

// Where pointers are wider than int, the cast drops the upper bits, so the number serves to follow
// objects in the log, not to prove that two are the same.
int identity(const void* object) {
  return static_cast<int>(reinterpret_cast<intptr_t>(object));
}

// Points a driver's later events at the listener; only NMEA drivers can be told.
void set_listener(gps::Driver* driver, gps::Driver::Listener* listener) {
  // The cast gives null for a null driver too, so callers may pass one.
  if (auto* nmea = dynamic_cast<gps::DriverNMEA*>(driver)) nmea->set_listener(listener);
}

// Why the port's device cannot be read, tried the way the driver opens it; empty when it opens
// (the receiver is then silent or busy, not missing).
std::wstring device_problem(const skinner::Properties& p, const std::string& path) {
  platform::serial::Port probe;
  if (probe.open(path)) return L"";
  const int error = probe.error();
  // The first means there is no such file; the other two mean that the file is there but no device
  // answers behind it.
  if (error == ENOENT || error == ENODEV || error == ENXIO)
    return p.translate(L"Port_not_found", L"not found");
  if (error == EACCES || error == EPERM)
    return p.translate(L"Port_permission_denied", L"permission denied: add yourself to the dialout group");
  if (error == EBUSY) return L"";  // held: by the driver itself or another program, so it exists
  // Other errors are shown in the system's own words for the code.
  return platform::text::utf8_to_utf16(std::generic_category().message(error));
}

}  // namespace

// Both controls get the dialog as their group. As a base class the group is constructed before
// these members and destroyed after them, so they have left by the time its destructor checks for
// leftovers.
FormGPSScanner::FormGPSScanner(gps::Driver::Listener* outer, skinner::Form* parent,
                               skinner::Properties& properties, const std::wstring& form_name)
    : Form(parent, properties, form_name),
      outer_(outer),
      self_(std::make_shared<FormGPSScanner*>(this)),
      sky_view_(this, *this, L"SkyView"),
      state_(this, *this, L"GPSState"),
      progress_(*this, L"pbProgress"),
      menu_main_(*this, L"MenuMain"),
      scan_key_(*this, L"Scan", L"Scan", 0, L"#smartphone_menu#"),
      ok_key_(*this, L"Ok", L"Ok", 1, L"#smartphone_ok#"),
      stop_key_(*this, L"Cancel", L"Stop", 0, L"#smartphone_menu#"),
      port_text_(*this, L"frmPort"),
      btn_manual_(*this, L"btnManual") {
  stop_key_.set_visible(false);
  progress_.set_visible(false);
}

// A delayed question holds self_ weakly; the null tells it that the dialog is gone even if the
// shared pointer is still held elsewhere.
FormGPSScanner::~FormGPSScanner() {
  *self_ = nullptr;
}

std::unique_ptr<gps::Driver> FormGPSScanner::run(gps::Driver::Listener* outer, skinner::Form* parent,
                                                 skinner::Properties& properties,
                                                 const std::wstring& form_name,
                                                 std::unique_ptr<gps::Driver> driver) {
  FormGPSScanner dialog(outer, parent, properties, form_name);
  if (os::Application* application = os::Application::instance())
    application->show_running_instance_close_bracket();
  return dialog.do_modal(std::move(driver));
}

void FormGPSScanner::log_pair(const wchar_t* what, const void* first, const void* second) const {
  log(what + std::to_wstring(identity(first)) + L" " + std::to_wstring(identity(second)) + L"\n");
}

std::unique_ptr<gps::Driver> FormGPSScanner::do_modal(std::unique_ptr<gps::Driver> driver) {
  driver_ = std::move(driver);
  if (driver_) {
    log(L"FormGPSScanner::do_modal driver get() OK\n");
    set_listener(driver_.get(), static_cast<gps::ControlGroup*>(this));
    load_settings();
    show_port();
    log_pair(L"FormGPSScanner::on_finder_found ", this, driver_.get());
  } else {
    log(L"FormGPSScanner::do_modal driver get() BAD\n");
  }
  // Called without a driver as well, so the controls, the port line's owner and the outer listener
  // all start from the same state.
  on_gps_change(driver_.get());

  Form::do_modal();

  // However the dialog ended, no search outlives it.
  search_.reset();
  offered_.reset();
  if (driver_) {
    log(L"FormGPSScanner::do_modal driver found\n");
    // The events have to be turned back before returning: run() destroys the dialog right
    // afterwards, and the driver would go on calling it.
    set_listener(driver_.get(), outer_);
  } else {
    log(L"FormGPSScanner::do_modal no driver result\n");
  }
  log_pair(L"FormGPSScanner::do_modal ", outer_, driver_.get());
  // Told while driver_ still owns the object, so the pointer is valid during the call; null
  // reports that no driver is left.
  if (outer_) outer_->on_gps_change(driver_.get());
  // A member is not moved by a plain return, so the move is spelled out; it leaves driver_ empty.
  return std::move(driver_);
}

// Shows the port and rate, such as "COM2: @ 4800", unless the driver reports NO_GPS; only then is
// the device tried for a reason. An incomplete entry shows as blank.
void FormGPSScanner::show_port() {
  if (!driver_) {
    port_text_.set_text(get_properties().translate(L"No_GPS_chosen"));
    return;
  }
  if (chosen_.name.empty() || chosen_.rate == 0) {
    port_text_.set_text(L"");
    return;
  }
  const std::wstring port = chosen_.name + L" @ " + std::to_wstring(chosen_.rate);
  if (driver_->state() != gps::Driver::NO_GPS) {
    port_text_.set_text(port);
    return;
  }
  // The red cross alone does not tell the user what to mend: the device and the reason do.
  const std::string path = gps::port_device_path(chosen_.name);
  // An empty path means that the name leads to no device, so there is nothing to try to open.
  const std::wstring reason = path.empty() ? get_properties().translate(L"Port_not_found", L"not found")
                                           : device_problem(get_properties(), path);
  if (reason.empty()) {
    port_text_.set_text(port);
    return;
  }
  // With the path /dev/ttyS1 and the fallback text this reads "COM2: /dev/ttyS1: not found", and
  // without a path "COM2: not found".
  const std::wstring line = chosen_.name + L" " +
                            (path.empty() ? std::wstring() : platform::text::utf8_to_utf16(path) + L": ") +
                            reason;
  port_text_.set_text(line);
  log(L"FormGPSScanner: " + line + L"\n");
  // The terminal hears of each once: the screen may show it many times.
  static std::set<std::wstring> told;
  // The set is static, so it lasts across dialogs in one run. It compares the whole line, so the
  // same port with another reason is printed again.
  if (told.insert(line).second)
    fprintf(stderr, "Morlenta: GPS %s\n", platform::text::utf16_to_utf8(line).c_str());
}

void FormGPSScanner::load_settings() {
  chosen_ = gps::load_port_settings();
}

void FormGPSScanner::save_settings() {
  // A dialog opened without a driver has nothing chosen: the saved port stays.
  if (chosen_.name.empty()) return;
  if (gps::save_port_settings(chosen_)) return;
  // The port works for this run all the same; the next start would not find it.
  const std::string registry = platform::registry::default_path();
  log(L"FormGPSScanner::save_settings: the port " + chosen_.name + L" could not be saved in " +
      platform::text::utf8_to_utf16(registry) + L"\n");
  platform::window::message_box(
      impl().window(),
      get_properties().translate(L"Write_failed") + L"\n" + platform::text::utf8_to_utf16(registry),
      get_properties().translate(L"Warning"), platform::window::MB_ICONWARNING);
}

void FormGPSScanner::take_driver(std::unique_ptr<gps::Driver> driver) {
  driver_ = std::move(driver);
  set_listener(driver_.get(), static_cast<gps::ControlGroup*>(this));
}

// The finder may be the caller, as in on_finder_finished(), and must not be destroyed while its
// own method runs. The scheduler takes it over; without one it is destroyed at once.
void FormGPSScanner::drop_search() {
  if (!search_) return;
  if (CActiveScheduler* scheduler = CActiveScheduler::instance())
    scheduler->delete_later(std::move(search_));
  else
    search_.reset();
}

void FormGPSScanner::on_menu_item_click_broadcast(const std::wstring& id) {
  if (id == L"Scan") {
    log(L"FormGPSScanner::on_menu_item_click_broadcast 1\n");
    // The old driver goes before the search starts, so it does not hold its port while the finder
    // tries the ports. The null event then makes the listeners let go of it.
    driver_.reset();
    on_gps_change(nullptr);
    log(L"FormGPSScanner::on_menu_item_click_broadcast 2\n");
    search_.reset();
    // A question still waiting in the scheduler for the earlier offer finds offered_ empty and
    // does nothing.
    offered_.reset();
    // Hidden while the search runs; show_search_over() brings both back.
    ok_key_.set_visible(false);
    btn_manual_.set_visible(false);
    log(L"FormGPSScanner::on_menu_item_click_broadcast 3\n");
    search_ = std::make_unique<gps::DriverCommPortFinder>(this);
    log(L"FormGPSScanner::on_menu_item_click_broadcast 4\n");
    scan_key_.set_visible(false);
    stop_key_.set_visible(true);
    progress_.set_value(0);
    progress_.set_visible(true);
    port_text_.set_text(get_properties().translate(L"Searching"));
  } else if (id == L"Cancel") {
    // This is the Stop key: the dialog stays open. The driver is dropped before
    // show_search_over(), whose port line then says that no GPS is chosen.
    driver_.reset();
    search_.reset();
    offered_.reset();
    show_search_over();
    on_gps_change(nullptr);
  } else if (id == L"Ok") {
    save_settings();
    close();
  } else {
    Form::on_menu_item_click_broadcast(id);
  }
}

void FormGPSScanner::on_click_broadcast(skinner::Control* sender, const skinner::ClickEvent& click) {
  log(L"FormGPSScanner::on_click_broadcast\n");
  if (sender == &btn_manual_) {
    choose_manually();
  } else if (sender && sender->name() == L"btnOk") {
    save_settings();
    close();
  } else {
    Form::on_click_broadcast(sender, click);
  }
}

void FormGPSScanner::choose_manually() {
  FormGPSManual manual(this, get_properties(), L"GPSManual");
  std::vector<std::wstring> names;
  for (const gps::PortEntry& port : gps::list_ports()) names.push_back(port.name);
  manual.fill(std::move(names), chosen_);
  manual.do_modal();
  if (!manual.accepted()) return;
  // Released only once the choice is accepted, and before the new driver is made, since both may
  // use the same port.
  driver_.reset();
  const gps::PortEntry selected = manual.selection();
  chosen_.rate = selected.rate;
  chosen_.name = selected.name;
  // Saved at once, without waiting for Ok to close the dialog.
  save_settings();
  take_driver(std::make_unique<gps::DriverCommPort>(static_cast<gps::ControlGroup*>(this), chosen_, false));
  show_port();
  // The state and sky belong to the new driver from now, and the caller learns of it.
  on_gps_change(driver_.get());
}

// Does not call the group's version, so the dialog's own controls receive no points.
void FormGPSScanner::on_point(gps::Driver* driver, const gps::Point& point, const DateTime& received) {
  if (outer_) outer_->on_point(driver, point, received);
}

void FormGPSScanner::on_gps_change(gps::Driver* driver) {
  log_pair(L"FormGPSScanner::on_gps_change ", outer_, driver);
  gps::ControlGroup::on_gps_change(driver);
  // Only the dialog's own driver refreshes the port line, and not during a search, when the line
  // shows the search text.
  if (driver && driver == driver_.get() && !search_) show_port();
  if (outer_) outer_->on_gps_change(driver);
  log(L"FormGPSScanner::on_gps_change stop\n");
}

void FormGPSScanner::on_finder_finished(gps::DriverCommPortFinder* finder) {
  // A finder that has since been replaced or dropped must not end the current search.
  if (finder != search_.get()) return;
  drop_search();
  show_search_over();
}

void FormGPSScanner::show_search_over() {
  scan_key_.set_visible(true);
  stop_key_.set_visible(false);
  progress_.set_visible(false);
  show_port();
  // Found or not, the user can leave with OK or choose by hand again.
  ok_key_.set_visible(true);
  btn_manual_.set_visible(true);
}

void FormGPSScanner::on_finder_progress(gps::DriverCommPortFinder* finder, double fraction) {
  if (finder == search_.get()) progress_.set_value(fraction);
}

void FormGPSScanner::on_finder_found(gps::DriverCommPortFinder* finder, const gps::PortEntry& entry,
                                     gps::DriverHolder driver) {
  if (finder != search_.get()) return;  // the holder drops the driver after its event
  // The question runs a modal loop: never inside the found driver's own event.
  offered_ = std::move(driver);
  offered_entry_ = entry;
  // The callback may run after the dialog is gone, so it captures this weak reference and not the
  // dialog itself.
  std::weak_ptr<FormGPSScanner*> self = self_;
  auto ask = [self] {
    if (std::shared_ptr<FormGPSScanner*> alive = self.lock(); alive && *alive) (*alive)->ask_found();
  };
  if (CActiveScheduler* scheduler = CActiveScheduler::instance())
    scheduler->delete_later(ask);
  else
    ask();
}

void FormGPSScanner::ask_found() {
  if (!offered_ || !search_) return;  // stopped or started anew meanwhile
  // Copied before the question, whose modal loop lets other events run that may replace
  // offered_entry_.
  const gps::PortEntry entry = offered_entry_;
  FormMessage question(this, get_properties(), get_properties().translate(L"GPSFoundCaption"),
                       get_properties().translate(L"GPSFoundText1") + entry.name + L" @ " +
                           std::to_wstring(entry.rate) + get_properties().translate(L"GPSFoundText2"),
                       L"MessageYesNo");
  const std::wstring answer = question.run();
  if (!offered_ || !search_) return;  // the search was ended while the question showed
  // Any other answer counts as a refusal, not just an explicit no.
  if (answer != L"btnYes") {
    // The search goes on with the next port; the refused driver leaves through the scheduler.
    offered_.reset();
    search_->resume();
    return;
  }
  // Set before on_gps_change() and show_port(), which need the entry that belongs to the new
  // driver.
  chosen_ = entry;
  // Ownership passes from the holder to a plain unique_ptr, so the holder no longer drops the
  // driver.
  take_driver(std::unique_ptr<gps::Driver>(offered_.release()));
  log(driver_ ? L"FormGPSScanner::on_finder_found driver OK\n"
              : L"FormGPSScanner::on_finder_found driver BAD\n");
  log_pair(L"FormGPSScanner::on_finder_found ", this, driver_.get());
  on_gps_change(driver_.get());
  // on_finder_finished() drops the search, so search_ must not be used after this call.
  search_->end_search();  // ends in on_finder_finished
  show_port();
  ok_key_.set_visible(true);
  btn_manual_.set_visible(true);
}

}  // namespace gps::controls

void run_gps_settings(Document& document, skinner::Form* parent) {
  // The document gives up its driver for as long as the dialog runs and hears of changes as the
  // outer listener.
  std::unique_ptr<gps::Driver> driver = gps::controls::FormGPSScanner::run(
      &document, parent, document.dialog_properties(), L"GPSSettings", document.take_driver());
  // Null is handed back too, when the user ended without a driver.
  document.put_driver(std::move(driver));
  // The dialog's last event came before the document owned the driver again; this one repeats it
  // with the ownership settled.
  document.on_gps_change(document.driver());
}
