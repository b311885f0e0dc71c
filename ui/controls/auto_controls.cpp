// The automatic-control factory: the stock controls a skin form lists for itself.
#include <memory>
#include <string>

#include "ui/container.h"
#include "ui/controls/button.h"
#include "ui/controls/frame.h"
#include "ui/controls/panel.h"

namespace skinner {

// Kinds are compared exactly; an unknown kind builds nothing and is not reported.
std::unique_ptr<Control> create_auto_control(const std::wstring& kind, Container& container,
                                             const std::wstring& name) {
  if (kind == L"Auto.Button") return std::make_unique<ControlButton>(container, name, KIND_FORM_CONTROL);
  if (kind == L"Auto.Frame") return std::make_unique<ControlFrame>(container, name, KIND_FORM_CONTROL);
  if (kind == L"Auto.Picture") return std::make_unique<ControlPicture>(container, name, KIND_FORM_CONTROL);
  // The panel's inner container reads its container's skin properties.
  if (kind == L"Auto.Panel") return std::make_unique<ControlPanel>(container, name, KIND_FORM_CONTROL);
  return nullptr;
}

}  // namespace skinner
