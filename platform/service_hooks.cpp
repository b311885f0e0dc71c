// The process-wide services' hooks behind one lock.
#include "platform/service_hooks.h"

#include <mutex>

namespace platform {
namespace {

std::mutex g_mutex;

ServiceHooks& installed() {
  static auto* hooks = new ServiceHooks;  // never destroyed: a late box at exit still finds it
  return *hooks;
}

}  // namespace

ServiceHooks service_hooks() {
  std::lock_guard lock(g_mutex);
  return installed();
}

void change_service_hooks(const std::function<void(ServiceHooks&)>& change) {
  std::lock_guard lock(g_mutex);
  change(installed());
}

}  // namespace platform
