// The guard that keeps a bitmap selected into a memory device context for its lifetime.
#pragma once

namespace os {

// Handles of the drawing service, opaque here. The foundation cannot see the drawing layer, so
// that layer installs its calls at start-up (set_drawing_service); until then the guard is a stub
// that does nothing, as it is in tests of the foundation alone.
using HDC = void*;
using HBITMAP = void*;
using HGDIOBJ = void*;

struct DrawingService {
  HDC (*create_compatible_dc)(HDC other);            // null on failure
  HGDIOBJ (*select_object)(HDC dc, HGDIOBJ object);  // the object selected before; null on failure
  void (*delete_dc)(HDC dc);
};
// The service stays the caller's; null puts the stub back.
void set_drawing_service(const DrawingService* service);

class HDCSelector {
 public:
  // With no bitmap (or no drawing service) nothing happens. Otherwise a memory context compatible
  // with dc gets the bitmap selected into it; a selection that fails ends the program.
  HDCSelector(HDC dc, HBITMAP bitmap);
  ~HDCSelector();
  HDCSelector(const HDCSelector&) = delete;
  HDCSelector& operator=(const HDCSelector&) = delete;

  // The memory context with the bitmap in it; null when none was made.
  HDC dc() const { return memory_dc_; }

 private:
  const DrawingService* service_ = nullptr;  // the one that made memory_dc_
  HDC memory_dc_ = nullptr;
  HGDIOBJ previous_ = nullptr;  // selected in memory_dc_ before the bitmap
};

}  // namespace os
