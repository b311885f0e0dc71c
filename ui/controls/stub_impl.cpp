// TEMPORARY until the menus land.
#include "ui/controls/button.h"
namespace skinner {
// Both factories build a plain ControlButtonImpl with the same two flags, so check boxes and
// buttons share one implementation class.
std::unique_ptr<ControlButtonImpl> ControlButtonImpl::create(ControlButtonBase& button) {
  return std::make_unique<ControlButtonImpl>(button, true, true);
}
std::unique_ptr<ControlButtonImpl> ControlCheckBox::create_impl(ControlCheckBox& box) {
  return std::make_unique<ControlButtonImpl>(box, true, true);
}
}  // namespace skinner
