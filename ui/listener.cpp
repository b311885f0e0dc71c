// The listener's do-nothing events.
#include "ui/listener.h"

namespace skinner {

// The parameters are named in the list for those who override; here they go unused.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define SKINNER_LISTENER_DEFINE(name, params, args, role) \
  void Listener::name params {}
SKINNER_LISTENER_EVENTS(SKINNER_LISTENER_DEFINE)
#undef SKINNER_LISTENER_DEFINE
#pragma GCC diagnostic pop

}  // namespace skinner
