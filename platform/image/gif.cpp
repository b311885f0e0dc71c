// GIF through giflib: the first frame only, drawn on the logical screen without transparency.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/image/decode.h"

namespace platform::image {
namespace {

struct Source {
  Bytes data;
  size_t position = 0;
};

// Gives giflib at most what is left: with 10 bytes, position 8 and count 5 it copies 2 and returns
// 2, and giflib takes the short count as a read error. position never passes the size, so the
// subtraction cannot wrap.
int read_bytes(GifFileType* gif, GifByteType* out, int count) {
  auto* src = static_cast<Source*>(gif->UserData);
  size_t n = std::min(static_cast<size_t>(std::max(count, 0)), src->data.size() - src->position);
  std::memcpy(out, src->data.data() + src->position, n);
  src->position += n;
  return static_cast<int>(n);
}

// Closes the GIF on every way out of decode_gif. It is declared after src there, so it goes first,
// while src still exists.
struct Closer {
  GifFileType* gif;
  ~Closer() {
    int ignored = 0;
    if (gif) DGifCloseFile(gif, &ignored);
  }
};

// An index outside the table, or no table, gives opaque black; red 0x12, green 0x34, blue 0x56
// give 0xFF123456.
uint32_t colour_of(const ColorMapObject* map, int index) {
  if (!map || index < 0 || index >= map->ColorCount) return 0xFF000000;
  const GifColorType& c = map->Colors[index];
  return 0xFF000000 | (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue;
}

SurfacePtr fail(std::string* error, const char* why) {
  if (error) *error = why;
  return nullptr;
}

SurfacePtr fail_code(std::string* error, int code) {
  const char* text = GifErrorString(code);
  return fail(error, text ? text : "GIF error");
}

}  // namespace

SurfacePtr decode_gif(Bytes data, std::string* error) {
  Source src{data};
  int code = 0;
  Closer file{DGifOpen(&src, read_bytes, &code)};
  GifFileType* gif = file.gif;
  if (!gif) return fail_code(error, code);
  if (gif->SWidth > max_image_side || gif->SHeight > max_image_side) return fail(error, "GIF too large");

  GifRecordType record = UNDEFINED_RECORD_TYPE;
  do {
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) return fail_code(error, gif->Error);
    if (record == EXTENSION_RECORD_TYPE) {
      int ext_code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &ext_code, &ext) == GIF_ERROR) return fail_code(error, gif->Error);
      // An extension's sub-blocks must be read to the end, where ext becomes null, before the next
      // record type can be read.
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return fail_code(error, gif->Error);
      }
    }
  } while (record != IMAGE_DESC_RECORD_TYPE && record != TERMINATE_RECORD_TYPE);
  if (record != IMAGE_DESC_RECORD_TYPE) return fail(error, "GIF has no image");
  if (DGifGetImageDesc(gif) == GIF_ERROR) return fail_code(error, gif->Error);

  const GifImageDesc& frame = gif->Image;
  if (frame.Width <= 0 || frame.Height <= 0 || frame.Width > max_image_side ||
      frame.Height > max_image_side || frame.Left < 0 || frame.Top < 0)
    return fail(error, "GIF frame size invalid");
  // The frame's own table wins over the global one.
  const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!map) return fail(error, "GIF has no colour table");
  // The logical screen; a file that leaves it 0 gets the frame's extent.
  int width = gif->SWidth > 0 ? gif->SWidth : frame.Left + frame.Width;
  int height = gif->SHeight > 0 ? gif->SHeight : frame.Top + frame.Height;
  // Checked again because the frame's extent may have set the size: Left 9000 with Width 2000
  // passes the frame check but makes 11000.
  if (width > max_image_side || height > max_image_side) return fail(error, "GIF too large");
  SurfacePtr surface = gdi::Surface::create(width, height);
  if (!surface) return fail(error, "out of memory");
  surface->fill(colour_of(gif->SColorMap, gif->SBackGroundColor));

  std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
  auto put_row = [&](int y) {
    int ty = frame.Top + y;
    // Parts beyond the screen are decoded but not drawn, since lines can only be read in sequence.
    // With Left 5 and a screen 12 wide, x stops after 6.
    if (ty >= height) return;
    for (int x = 0; x < frame.Width && frame.Left + x < width; ++x)
      surface->at(frame.Left + x, ty) = colour_of(map, line[static_cast<size_t>(x)]);
  };
  if (frame.Interlace) {
    // Lines arrive in four passes: for a height of 10 they are rows 0 8, then 4, then 2 6, then 1
    // 3 5 7 9.
    static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = start[pass]; y < frame.Height; y += step[pass]) {
        if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return fail_code(error, gif->Error);
        put_row(y);
      }
  } else {
    for (int y = 0; y < frame.Height; ++y) {
      if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return fail_code(error, gif->Error);
      put_row(y);
    }
  }
  return surface;
}

}  // namespace platform::image
