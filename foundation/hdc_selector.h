// The guard that keeps a bitmap selected into a memory device context for its lifetime.
#pragma once

#include <memory>

#include "platform/gdi/dc.h"
#include "platform/gdi/surface.h"

namespace os {

// A device context and a bitmap as the drawing layer has them.
using HDC = platform::gdi::DeviceContext*;
using HBITMAP = std::shared_ptr<platform::gdi::Surface>;

class HDCSelector {
 public:
  // With no bitmap nothing happens. Otherwise a memory context compatible with dc (null: the
  // screen) gets the bitmap selected into it; a context or selection that fails ends the program.
  HDCSelector(const platform::gdi::DeviceContext* dc, HBITMAP bitmap);
  ~HDCSelector();
  HDCSelector(const HDCSelector&) = delete;
  HDCSelector& operator=(const HDCSelector&) = delete;

  // The memory context with the bitmap in it; null when none was made.
  HDC dc() const { return memory_dc_.get(); }

 private:
  std::unique_ptr<platform::gdi::DeviceContext> memory_dc_;
  HBITMAP previous_;  // selected in memory_dc_ before the bitmap
};

}  // namespace os
