// The automatic controls a skin form lists for itself: the stock control of each known kind name
// (exact, case-sensitive), none for any other kind, which is not reported.
#include "ui/container.h"

namespace skinner {

// The stock controls fill this in as they come ("Auto.Button", "Auto.Frame", "Auto.Picture",
// "Auto.Panel" with its inner container on the container's skin properties).
std::unique_ptr<Control> create_auto_control(const std::wstring&, Container&, const std::wstring&) {
  return nullptr;
}

}  // namespace skinner
