// The wait cursor guard over the installed cursor service.
#include "foundation/wait_cursor.h"

#include <atomic>

#include "foundation/owned.h"

namespace {
std::atomic<const os::CursorService*> cursor_service{nullptr};
}

void os::set_cursor_service(const CursorService* service) {
  cursor_service.store(service);
}

WaitCursor::WaitCursor() : service_(cursor_service.load()) {
  if (service_ != nullptr) previous_ = service_->set_cursor(service_->wait_cursor());
}

WaitCursor::~WaitCursor() {
  if (service_ != nullptr) service_->set_cursor(previous_);
}

void WaitCursor::delete_held(WaitCursor** held) {
  delete_owned(held);
}
