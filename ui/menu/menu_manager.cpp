// The menu manager a form window gets, by device.
#include "ui/menu/menu_manager.h"

#include "ui/device.h"
#include "ui/menu/menu_managers.h"

namespace skinner {

std::unique_ptr<MenuManagerImpl> create_menu_manager(Form&) {
  if (static_capability_is_smartphone()) return std::make_unique<MenuManagerImplSmartphone>();
  return std::make_unique<MenuManagerImplPocket>(static_capability_is_wm5());
}

}  // namespace skinner
