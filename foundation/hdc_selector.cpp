// The bitmap selection guard over the drawing layer's memory device contexts.
#include "foundation/hdc_selector.h"

#include <utility>

#include "foundation/report.h"

namespace os {

HDCSelector::HDCSelector(const platform::gdi::DeviceContext* dc, HBITMAP bitmap) {
  if (!bitmap) return;
  memory_dc_ = platform::gdi::DeviceContext::create_compatible(dc);
  // A context that could not be made fails the selection too: either way nothing can be drawn.
  if (memory_dc_) previous_ = memory_dc_->select_surface(std::move(bitmap));
  if (!previous_) report(L"HDCSelector::HDCSelector", L"Failed to select bitmap into context");
}

HDCSelector::~HDCSelector() {
  if (!memory_dc_) return;
  memory_dc_->select_surface(std::move(previous_));
  memory_dc_.reset();
}

}  // namespace os
