// The wait cursor: shown while the guard lives, then the cursor before it comes back.
#pragma once

namespace os {

// Cursor handles, opaque here. The window system installs its calls at start-up
// (set_cursor_service); until then the guard is a stub that does nothing.
using HCURSOR = const void*;

struct CursorService {
  HCURSOR (*set_cursor)(HCURSOR cursor);  // makes it current; returns the one current before
  HCURSOR (*wait_cursor)();               // the system's wait cursor
};
// The service stays the caller's; null puts the stub back.
void set_cursor_service(const CursorService* service);

}  // namespace os

class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

  // Ends the wait cursor held by the pointer, when there is one, and clears the pointer.
  static void delete_held(WaitCursor** held);

 private:
  const os::CursorService* service_;  // the one that showed the wait cursor; null for the stub
  os::HCURSOR previous_ = nullptr;
};
