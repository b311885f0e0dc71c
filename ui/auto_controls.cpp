// The automatic controls a skin form lists for itself: the stock control of each known kind name
// (exact, case-sensitive), none for any other kind, which is not reported.
#include "ui/container.h"
#include "ui/controls/button.h"
#include "ui/controls/frame.h"
#include "ui/controls/panel.h"

namespace skinner {

std::unique_ptr<Control> create_auto_control(const std::wstring& kind, Container& container,
                                             const std::wstring& name) {
  if (kind == L"Auto.Button") return std::make_unique<ControlButton>(container, name, KIND_FORM_CONTROL);
  if (kind == L"Auto.Frame") return std::make_unique<ControlFrame>(container, name, KIND_FORM_CONTROL);
  if (kind == L"Auto.Picture") return std::make_unique<ControlPicture>(container, name, KIND_FORM_CONTROL);
  // Without skin properties of its own, the panel's inner container reads its container's.
  if (kind == L"Auto.Panel") return std::make_unique<ControlPanel>(container, name, KIND_FORM_CONTROL);
  return nullptr;
}

}  // namespace skinner
