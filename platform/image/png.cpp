// PNG through libpng. libpng reports errors by longjmp: the function that calls setjmp holds only
// plain pointers, and everything with a destructor lives in the caller's frame.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "platform/image/decode.h"
#include "platform/image/png_errors.h"

namespace platform::image {
namespace {

// Lives in decode_png's frame and reaches run by pointer, so its members are still destroyed
// normally after a longjmp out of run.
struct PngJob {
  Bytes data;
  size_t position = 0;
  SurfacePtr surface;
  std::vector<png_bytep> rows;
  std::string error;
};

void read_bytes(png_structp png, png_bytep out, png_size_t count) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  // png_error does not return, so nothing is copied from a short remainder: 3 bytes left with 4
  // asked for refuses the picture.
  if (job->data.size() - job->position < count) png_error(png, "PNG data cut short");
  std::memcpy(out, job->data.data() + job->position, count);
  job->position += count;
}

// Plain C frame: no object with a destructor may live here, a longjmp would skip it.
bool run(png_structp png, png_infop info, PngJob* job) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, job, read_bytes);
  // Set before png_read_info, so that libpng itself refuses an oversized header while reading it.
  png_set_user_limits(png, max_image_side, max_image_side);
  // Caps the memory one chunk may take at 8 MiB.
  png_set_chunk_malloc_max(png, 8u << 20);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  if (width == 0 || height == 0 || width > max_image_side || height > max_image_side) {
    job->error = "PNG too large";
    return false;
  }
  // Every form becomes 8-bit blue, green, red, alpha.
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  // Scales small grey samples to the full range: a 1-bit 1 becomes 255.
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  // Keeps the high byte of each sample: 0x12FF becomes 0x12.
  if (depth == 16) png_set_strip_16(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  // Adds alpha 0xFF only where the pixels have no alpha by now; alpha from the file or from tRNS
  // stays.
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  // Applies the transformations asked for above to info, so the row size checked next is that of
  // the output.
  png_read_update_info(png, info);
  // libpng will write this many bytes into each surface row, so it must be exactly four per pixel:
  // 400 for a width of 100.
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) {
    job->error = "PNG row layout unexpected";
    return false;
  }
  job->surface = gdi::Surface::create(static_cast<int>(width), static_cast<int>(height));
  if (!job->surface) {
    job->error = "out of memory";
    return false;
  }
  job->rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) job->rows[y] = job->surface->row(static_cast<int>(y));
  png_read_image(png, job->rows.data());
  // Reads on to the end chunk, so a file cut off after its pixels is refused too.
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

SurfacePtr decode_png(Bytes data, std::string* error) {
  PngJob job;
  job.data = data;
  // The size is tested first because png_sig_cmp reads 8 bytes.
  if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0) {
    if (error) *error = "not a PNG file";
    return nullptr;
  }
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &job.error, png_error_to_text, png_ignore_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info && run(png, info, &job);
  png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
  if (!ok) {
    if (error) *error = job.error.empty() ? "PNG error" : job.error;
    return nullptr;
  }
  return job.surface;
}

}  // namespace platform::image
