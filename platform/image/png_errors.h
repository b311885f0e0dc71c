// libpng's error and warning callbacks, shared by the PNG reader and writer: the error pointer
// given to libpng is the std::string that receives the message; an error then jumps back to the
// caller's setjmp.
#pragma once

#include <png.h>

#include <string>

namespace platform::image {

inline void png_error_to_text(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message ? message : "PNG error";
  png_longjmp(png, 1);
}

inline void png_ignore_warning(png_structp, png_const_charp) {}

}  // namespace platform::image
