// The GPS setup dialog: the state and sky of the driver in use, the port search with its
// progress and the found-receiver question, the manual choice, and the chosen port kept in the
// registry; the driver the user ends with goes back to the caller.
#pragma once

#include <memory>
#include <string>

#include "app/controls/gps_controls.h"
#include "gps/port_finder.h"
#include "gps/port_list.h"
#include "ui/controls/button.h"
#include "ui/controls/frame.h"
#include "ui/controls/progress.h"
#include "ui/form.h"
#include "ui/menu/menu_controls.h"

class Document;

namespace gps::controls {

class FormGPSScanner : public skinner::Form,
                       public gps::ControlGroup,
                       public gps::DriverCommPortFinder::FinderListener {
 public:
  // Builds the dialog, lets the start-up lock go, runs it with the driver and returns the
  // driver the user ended with (possibly none).
  static std::unique_ptr<gps::Driver> run(gps::Driver::Listener* outer, skinner::Form* parent,
                                          skinner::Properties& properties, const std::wstring& form_name,
                                          std::unique_ptr<gps::Driver> driver);

  // outer: who gets the driver's events meanwhile and the driver's change at the end (the
  // Document; may be null).
  FormGPSScanner(gps::Driver::Listener* outer, skinner::Form* parent, skinner::Properties& properties,
                 const std::wstring& form_name);
  ~FormGPSScanner() override;

  std::unique_ptr<gps::Driver> do_modal(std::unique_ptr<gps::Driver> driver);
  void show_port();
  // The chosen port in the registry; an empty entry is never saved.
  void load_settings();
  void save_settings();

  void on_click_broadcast(skinner::Control* sender, const skinner::ClickEvent& click) override;
  void on_menu_item_click_broadcast(const std::wstring& id) override;

  // The driver's events (this dialog is the driver's listener while it runs).
  void on_point(gps::Driver* driver, const gps::Point& point, const DateTime& received) override;
  void on_gps_change(gps::Driver* driver) override;

  // The search's events.
  void on_finder_finished(gps::DriverCommPortFinder* finder) override;
  void on_finder_progress(gps::DriverCommPortFinder* finder, double fraction) override;
  void on_finder_found(gps::DriverCommPortFinder* finder, const gps::PortEntry& entry,
                       gps::DriverHolder driver) override;

  gps::Driver* driver() const { return driver_.get(); }
  const gps::DriverCommPortFinder* search() const { return search_.get(); }
  // A found receiver waiting for its question.
  bool asking() const { return offered_ != nullptr; }
  const gps::PortEntry& chosen_port() const { return chosen_; }
  ControlSkyView& sky_view() { return sky_view_; }
  ControlGPSState& state() { return state_; }
  skinner::ControlProgress& progress() { return progress_; }
  skinner::ControlFrame& port_text() { return port_text_; }
  skinner::ControlButton& manual_button() { return btn_manual_; }
  skinner::MenuMainButton& scan_key() { return scan_key_; }
  skinner::MenuMainButton& ok_key() { return ok_key_; }
  skinner::MenuMainButton& stop_key() { return stop_key_; }

 private:
  // Asks about the offered receiver, outside the event that offered it.
  void ask_found();
  void choose_manually();
  // Makes the driver the dialog's, reporting to this dialog (a previous one goes first).
  void take_driver(std::unique_ptr<gps::Driver> driver);
  // A finished search leaves through the scheduler, never inside its own event.
  void drop_search();
  // The keys and the port as they stand when no search runs.
  void show_search_over();
  void log_pair(const wchar_t* what, const void* first, const void* second) const;

  std::unique_ptr<gps::DriverCommPortFinder> search_;
  std::unique_ptr<gps::Driver> driver_;
  gps::Driver::Listener* outer_;
  gps::PortEntry chosen_;
  // The found receiver and its port until the question is answered.
  gps::DriverHolder offered_;
  gps::PortEntry offered_entry_;
  // Lets a deferred question know the dialog is still there.
  std::shared_ptr<FormGPSScanner*> self_;
  ControlSkyView sky_view_;
  ControlGPSState state_;
  skinner::ControlProgress progress_;
  skinner::ControlMenuMain menu_main_;
  skinner::MenuMainButton scan_key_;
  skinner::MenuMainButton ok_key_;
  skinner::MenuMainButton stop_key_;
  skinner::ControlFrame port_text_;
  skinner::ControlButton btn_manual_;
};

}  // namespace gps::controls

// The main screen's "GPS_settings": the Document's driver goes to the dialog and the one it
// returns (possibly none) back to the Document, which is then told of it.
void run_gps_settings(Document& document, skinner::Form* parent);
