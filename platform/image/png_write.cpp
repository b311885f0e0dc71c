// The PNG writer through libpng. As in the reader, the frame that calls setjmp holds only plain
// pointers.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "platform/image/encode.h"
#include "platform/image/png_errors.h"

namespace platform::image {
namespace {

// The row buffer holds one RGB line and is used again for each row; the surface is only borrowed.
struct WriteJob {
  std::FILE* file = nullptr;
  const gdi::Surface* surface = nullptr;
  std::vector<png_byte> row;
  std::string error;
};

// Plain C frame: no object with a destructor may live here, a longjmp would skip it.
bool run(png_structp png, png_infop info, WriteJob* job) {
  // After an error the file is still open; write_png closes and removes it.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, job->file);
  const auto& s = *job->surface;
  png_set_IHDR(png, info, static_cast<png_uint_32>(s.width()), static_cast<png_uint_32>(s.height()), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_byte* row = job->row.data();
  for (int y = 0; y < s.height(); ++y) {
    const uint8_t* in = s.row(y);
    for (int x = 0; x < s.width(); ++x) {
      // For x = 2, bytes 10, 9 and 8 of the surface row go to 6, 7 and 8; byte 11, the alpha, is
      // left out.
      row[3 * x] = in[4 * x + 2];
      row[3 * x + 1] = in[4 * x + 1];
      row[3 * x + 2] = in[4 * x];
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool write_png(const gdi::Surface& surface, const std::string& path, std::string* error) {
  // Beside the target, so the rename stays within one folder and the old picture remains until the
  // new one is complete.
  const std::string temporary = path + ".part";
  WriteJob job;
  job.surface = &surface;
  job.row.resize(static_cast<size_t>(surface.width()) * 3);
  job.file = std::fopen(temporary.c_str(), "wb");
  if (!job.file) {
    if (error) *error = "cannot create " + temporary;
    return false;
  }
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &job.error, png_error_to_text, png_ignore_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info && run(png, info, &job);
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  // fclose stands first so that it runs even after a failed run. Its result counts because
  // buffered bytes may only reach the disk here, and a full disk can show up this late.
  ok = std::fclose(job.file) == 0 && ok;
  if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
    job.error = "cannot rename into " + path;
    ok = false;
  }
  if (!ok) {
    std::remove(temporary.c_str());
    // The text is empty when, for example, only fclose failed; the general message then stands in.
    if (error) *error = job.error.empty() ? "cannot write " + path : job.error;
  }
  return ok;
}

}  // namespace platform::image
