// The wait cursor guard over the system cursors.
#include "foundation/wait_cursor.h"

#include "foundation/owned.h"

WaitCursor::WaitCursor()
    : previous_(platform::set_cursor(platform::load_system_cursor(platform::IDC_WAIT))) {}

WaitCursor::~WaitCursor() {
  platform::set_cursor(previous_);
}

void WaitCursor::delete_held(WaitCursor** held) {
  delete_owned(held);
}
