// The wait cursor: shown while the guard lives, then the cursor before it comes back.
#pragma once

#include "platform/cursor.h"

class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

  // Ends the wait cursor held by the pointer, when there is one, and clears the pointer.
  static void delete_held(WaitCursor** held);

 private:
  platform::Cursor previous_;
};
