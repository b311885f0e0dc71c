// Path helpers: the macro expansion that files apply to the paths they are given.
#pragma once

#include <string>

namespace os {

// Expands the path macro at the start of path ("%app_path%" and the others).
std::wstring expand_path(const std::wstring& path);

}  // namespace os
