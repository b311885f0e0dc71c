// The menu manager a form window gets: none until the menu bars exist.
#include "ui/menu_manager.h"

namespace skinner {

std::unique_ptr<MenuManager> create_menu_manager(Form&) {
  return nullptr;
}

}  // namespace skinner
