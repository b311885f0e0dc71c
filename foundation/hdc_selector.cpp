// The bitmap selection guard over the installed drawing service.
#include "foundation/hdc_selector.h"

#include <atomic>

#include "foundation/report.h"

namespace os {

namespace {
std::atomic<const DrawingService*> drawing_service{nullptr};
}

void set_drawing_service(const DrawingService* service) {
  drawing_service.store(service);
}

HDCSelector::HDCSelector(HDC dc, HBITMAP bitmap) {
  const DrawingService* service = drawing_service.load();
  if (bitmap == nullptr || service == nullptr) return;
  service_ = service;
  memory_dc_ = service->create_compatible_dc(dc);
  // A context that could not be made fails the selection too: either way nothing can be drawn.
  if (memory_dc_ != nullptr) previous_ = service->select_object(memory_dc_, bitmap);
  if (previous_ == nullptr) report(L"HDCSelector::HDCSelector", L"Failed to select bitmap into context");
}

HDCSelector::~HDCSelector() {
  if (memory_dc_ == nullptr) return;
  service_->select_object(memory_dc_, previous_);
  service_->delete_dc(memory_dc_);
}

}  // namespace os
