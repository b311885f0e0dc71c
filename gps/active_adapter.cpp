// The worker/active-object pair: the thread body's last completion and the safety net.
#include "gps/active_adapter.h"

ActiveAdapter::ActiveAdapter() : active_(this) {}

ActiveAdapter::~ActiveAdapter() {
  // The derived part is gone: the cancel runs this class's own DoCancel.
  active_.Cancel();
  request_stop();
  event_.set();
  join();
}

void ActiveAdapter::DoCancel() {
  request_stop();
  event_.set();
}

void ActiveAdapter::thread_body() {
  run();
  active_.NotifyIfActive();
}
