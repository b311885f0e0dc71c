// The manual GPS port dialog.
#include "app/dialogs/form_gps_manual.h"

#include <algorithm>

namespace gps::controls {

// Lets the user pick a serial port and a speed from two lists and returns the pair as a PortEntry.
// The caller runs fill() before the dialog, then checks accepted() and reads selection(). The
// speed list is filled in the order of kRates, so a position in that list is also an index into
// the table.
FormGPSManual::FormGPSManual(skinner::Form* parent, skinner::Properties& properties,
                             const std::wstring& form_name)
    : Form(parent, properties, form_name),
      menu_main_(*this, L"MenuMain"),
      ok_key_(*this, L"Ok", L"Ok", 1, L"#smartphone_ok#"),
      cancel_key_(*this, L"Cancel", L"Cancel", 0, L"#smartphone_menu#"),
      list_ports_(*this, L"listPorts"),
      list_speeds_(*this, L"listSpeeds") {}

FormGPSManual::~FormGPSManual() = default;

void FormGPSManual::on_menu_item_click_broadcast(const std::wstring& id) {
  if (id == L"Ok") {
    // Nothing to accept without a port: Ok then means Cancel.
    accepted_ = !list_ports_.items.empty();
    close();
  } else if (id == L"Cancel") {
    close();
  } else {
    Form::on_menu_item_click_broadcast(id);
  }
}

void sort_port_names(std::vector<std::wstring>& names) {
  // std::wstring compares its units by value: the ordinal order within one length.
  std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
    // Length first puts "COM2:" before "COM10:"; a plain comparison would put '1' before '2' and
    // reverse them.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
}

void FormGPSManual::fill(std::vector<std::wstring> port_names, const PortEntry& chosen) {
  list_speeds_.items.clear();
  for (int rate : kRates) list_speeds_.items.push_back(std::to_wstring(rate));
  list_speeds_.refresh();
  // A rate that is not in the table, such as 115200, selects the last of the six, index 5.
  if (!list_speeds_.select_text(std::to_wstring(chosen.rate)))
    list_speeds_.set_index(static_cast<int32_t>(std::size(kRates)) - 1);

  sort_port_names(port_names);
  list_ports_.items = std::move(port_names);
  list_ports_.refresh();
  if (!list_ports_.select_text(chosen.name)) list_ports_.set_index(0);
}

PortEntry FormGPSManual::selection() const {
  PortEntry out;
  const int32_t port = list_ports_.get_index();
  // With no ports no index passes this check, and the name keeps its default from PortEntry.
  if (port >= 0 && static_cast<size_t>(port) < list_ports_.items.size())
    out.name = list_ports_.items[static_cast<size_t>(port)];
  const int32_t speed = list_speeds_.get_index();
  if (speed >= 0 && static_cast<size_t>(speed) < std::size(kRates)) out.rate = kRates[speed];
  return out;
}

}  // namespace gps::controls
