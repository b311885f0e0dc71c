// JPEG through libjpeg(-turbo). Its errors leave by longjmp from our error handler: the function
// that calls setjmp holds only plain pointers, and everything with a destructor lives in the
// caller's frame.
// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jerror.h>
#include <jpeglib.h>
// clang-format on

#include <csetjmp>

#include "platform/image/decode.h"

namespace platform::image {
namespace {

struct JpegError {
  jpeg_error_mgr mgr;  // first, so the library's pointer to it is a pointer to us
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void on_error(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  longjmp(err->jump, 1);
}

// A file cut short makes the library invent an end and fill the rest grey: refuse it instead.
void on_message(j_common_ptr cinfo, int level) {
  if (level == -1 && cinfo->err->msg_code == JWRN_JPEG_EOF) on_error(cinfo);
}

// The libjpeg's own large buffers (progressive coefficients) stay under this.
constexpr long kMemoryLimit = 768L << 20;

struct JpegJob {
  Bytes data;
  SurfacePtr surface;
};

// Plain C frame: no object with a destructor may live here, a longjmp would skip it.
bool run(jpeg_decompress_struct* cinfo, JpegError* err, JpegJob* job) {
  if (setjmp(err->jump)) return false;
  jpeg_create_decompress(cinfo);
  cinfo->mem->max_memory_to_use = kMemoryLimit;
  jpeg_mem_src(cinfo, job->data.data(), static_cast<unsigned long>(job->data.size()));
  jpeg_read_header(cinfo, TRUE);
  if (cinfo->image_width == 0 || cinfo->image_height == 0 || cinfo->image_width > max_image_side ||
      cinfo->image_height > max_image_side) {
    std::snprintf(err->message, sizeof err->message, "JPEG too large");
    return false;
  }
  cinfo->out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(cinfo);
  job->surface =
      gdi::Surface::create(static_cast<int>(cinfo->output_width), static_cast<int>(cinfo->output_height));
  if (!job->surface || cinfo->output_components != 4) {
    std::snprintf(err->message, sizeof err->message, "JPEG could not be converted");
    return false;
  }
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = job->surface->row(static_cast<int>(cinfo->output_scanline));
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

}  // namespace

SurfacePtr decode_jpeg(Bytes data, std::string* error) {
  if (data.size() < 3 || data[0] != 0xFF || data[1] != 0xD8) {
    if (error) *error = "not a JPEG file";
    return nullptr;
  }
  JpegJob job;
  job.data = data;
  jpeg_decompress_struct cinfo{};
  JpegError err{};
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = on_error;
  err.mgr.emit_message = on_message;
  bool ok = run(&cinfo, &err, &job);
  jpeg_destroy_decompress(&cinfo);
  if (!ok) {
    if (error) *error = err.message[0] ? err.message : "JPEG error";
    return nullptr;
  }
  return job.surface;
}

}  // namespace platform::image
