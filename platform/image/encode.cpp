// PNG writing through libpng. As in the reader, the frame that calls setjmp holds only plain
// pointers.
#include "platform/image/encode.h"

#include <png.h>

#include <csetjmp>

#include "platform/image/png_errors.h"
#include "platform/native_path.h"

namespace platform::image {
namespace {

// libpng hands over the file in pieces, in order; each goes on the end of the vector that run gave
// it as the io pointer.
void write_bytes(png_structp png, png_bytep data, png_size_t count) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + count);
}

// Needed although it does nothing: given a null flush callback, libpng falls back to its own,
// which takes the io pointer for a FILE.
void flush(png_structp) {}

bool run(png_structp png, png_infop info, std::vector<uint8_t>* out, png_bytep* rows, int width, int height) {
  // A libpng error in the calls below comes back here with 1, and encode_png then drops the
  // partial bytes.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, write_bytes, flush);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::vector<uint8_t> encode_png(const gdi::Surface& surface) {
  const int width = surface.width(), height = surface.height();
  std::vector<uint8_t> out;
  if (width <= 0 || height <= 0) return out;
  // Pixels are 0xAARRGGBB little-endian (blue first); PNG wants red, green, blue.
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* from = surface.row(y);
    // Rows are packed without padding: at width 5, row 2 starts at byte 30.
    uint8_t* to = rows[y] = rgb.data() + static_cast<size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x, from += 4, to += 3) {
      // A pixel 0xFF102030 lies in memory as 30 20 10 FF and leaves as 10 20 30.
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
    }
  }
  std::string error;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, png_error_to_text, png_ignore_warning);
  if (!png) return out;
  png_infop info = png_create_info_struct(png);
  if (!info || !run(png, info, &out, rows.data(), width, height)) out.clear();
  png_destroy_write_struct(&png, &info);
  return out;
}

bool write_png(const gdi::Surface& surface, const std::string& path, std::string* error) {
  const std::vector<uint8_t> octets = encode_png(surface);
  // An empty result stops here, before the file at path is touched.
  const bool ok = !octets.empty() &&
                  write_file_atomically(
                      path, std::string_view(reinterpret_cast<const char*>(octets.data()), octets.size()));
  if (!ok && error) *error = "cannot write " + path;
  return ok;
}

}  // namespace platform::image
