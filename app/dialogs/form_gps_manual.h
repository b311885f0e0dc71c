// The manual GPS port dialog: a port and a speed picked by hand from two spin selectors, with
// the speed table, the port order and the preselection its caller uses to fill them.
#pragma once

#include <string>
#include <vector>

#include "gps/port_list.h"
#include "ui/controls/cyclobox.h"
#include "ui/form.h"
#include "ui/menu/menu_controls.h"

namespace gps::controls {

class FormGPSManual : public skinner::Form {
 public:
  // The rates offered, slowest first (the dialog keeps its own copy of the driver's table).
  static constexpr int kRates[] = {2400, 4800, 9600, 19200, 38400, 57600};

  FormGPSManual(skinner::Form* parent, skinner::Properties& properties, const std::wstring& form_name);
  ~FormGPSManual() override;

  // "Ok" accepts (only while there is a port to accept), "Cancel" does not; both close.
  void on_menu_item_click_broadcast(const std::wstring& id) override;

  // Fills both lists and preselects the chosen entry: its rate (else 57600) and its port name
  // (else the first port).
  void fill(std::vector<std::wstring> port_names, const PortEntry& chosen);
  // The selections, once accepted: {port name, rate, not virtual}.
  PortEntry selection() const;
  bool accepted() const { return accepted_; }

  skinner::ControlCyclobox& ports() { return list_ports_; }
  skinner::ControlCyclobox& speeds() { return list_speeds_; }

 private:
  skinner::ControlMenuMain menu_main_;
  skinner::MenuMainButton ok_key_;
  skinner::MenuMainButton cancel_key_;
  skinner::ControlCyclobox list_ports_;
  skinner::ControlCyclobox list_speeds_;
  bool accepted_ = false;
};

// Shorter names first, names of one length in the order of their UTF-16 units: "BTC1:",
// "COM2:", "COM10:".
void sort_port_names(std::vector<std::wstring>& names);

}  // namespace gps::controls
