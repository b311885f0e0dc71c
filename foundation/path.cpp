// Path macro expansion.
#include "foundation/path.h"

namespace os {

// The identity until the macro table comes with the path helpers.
std::wstring expand_path(const std::wstring& path) {
  return path;
}

}  // namespace os
