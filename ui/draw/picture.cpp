// Loading skin pictures from archive members and loose files, the picture cache, nine-slice
// drawing with masks and alpha, and the transparency test.
#include "ui/draw/picture.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <tuple>
#include <vector>

#include "foundation/file.h"
#include "foundation/log.h"
#include "foundation/path.h"
#include "foundation/zip_file.h"
#include "platform/fs.h"
#include "platform/gdi/dc.h"
#include "platform/image/decode.h"
#include "ui/draw/dib_surface.h"

namespace skinner {

namespace gdi = platform::gdi;
using SurfacePtr = std::shared_ptr<gdi::Surface>;
using liba::operator<<;

namespace {

// ---- Loading ----

// Picture files larger than this are not read: no skin picture comes near it.
constexpr int kMaxPictureBytes = 64 << 20;

// What one source of the chain gave: a bitmap, nothing (try the next), or a failure that ends it.
struct Found {
  SurfacePtr surface;
  bool hard_failure = false;
};

// The rest of the stream; false when it is too large or fewer octets arrive than it announces.
bool read_all(liba::ResourceReader& reader, std::vector<uint8_t>& out) {
  const int size = reader.size() - reader.position();
  if (size < 0 || size > kMaxPictureBytes) return false;
  out.resize(static_cast<size_t>(size));
  return reader.read(out.data(), size) == size;
}

// The system image decompressor's part: GIF, BMP and JPEG (and anything else we can decode) by
// signature, whatever the name says.
SurfacePtr decompress(const std::vector<uint8_t>& bytes) {
  return platform::image::decode(bytes);
}

// A stem from a skin names a file beside the skin: it must not climb out of that folder, start at
// the root or bring a path macro of its own.
bool stem_stays_in_folder(const std::wstring& stem) {
  if (stem.empty() || stem[0] == L'\\' || stem[0] == L'/' || stem[0] == L'%') return false;
  size_t at = 0;
  while (at <= stem.size()) {
    size_t end = stem.find_first_of(L"\\/", at);
    if (end == std::wstring::npos) end = stem.size();
    if (stem.compare(at, end - at, L"..") == 0) return false;
    at = end + 1;
  }
  return true;
}

// The places a skin's pictures come from: the members of the skin path when it is an archive,
// then the loose files in the skin's folder.
class PictureSources {
 public:
  explicit PictureSources(const std::wstring& path) : archive_(path), folder_(os::path_directory(path)) {}

  // The bitmap of a stem from the first source that has one; a hard failure ends the chain.
  SurfacePtr load_image(const std::wstring& stem) {
    using Source = Found (PictureSources::*)(const std::wstring&);
    const struct {
      Source source;
      const wchar_t* extension;
    } chain[] = {
        {&PictureSources::member, L".gif"},     {&PictureSources::member, L".bmp"},
        {&PictureSources::loose_png, L".png"},  {&PictureSources::loose_file, L".bmp"},
        {&PictureSources::loose_file, L".gif"}, {&PictureSources::loose_file, L".jpg"},
    };
    const bool loose = stem_stays_in_folder(stem);
    for (const auto& step : chain) {
      if (step.source != &PictureSources::member && !loose) break;
      Found found = (this->*step.source)(stem + step.extension);
      if (found.hard_failure) return nullptr;
      if (found.surface) return found.surface;
    }
    return nullptr;
  }

 private:
  // An archive member that exists but cannot be read or decoded fails hard. Our decoder reads
  // every BMP the handheld's own fallback reader did, so that reader has no turn of its own.
  Found member(const std::wstring& name) {
    if (!archive_.find_entry(name)) return {};
    std::vector<uint8_t> bytes;
    SurfacePtr surface = read_all(archive_, bytes) ? decompress(bytes) : nullptr;
    return {surface, surface == nullptr};
  }
  // The loose file's path, matched ignoring case as the handheld's file system did.
  std::wstring loose_path(const std::wstring& name) const {
    return platform::fs::resolve_ignoring_case(os::expand_path(folder_ + name));
  }
  // A PNG whose bytes cannot all be read fails hard; one that does not decode does not.
  Found loose_png(const std::wstring& name) {
    os::File file(loose_path(name), os::File::mode_read);
    if (file.has_error()) return {};
    std::vector<uint8_t> bytes;
    if (!read_all(file, bytes)) return {nullptr, true};
    return {platform::image::decode_png(bytes)};
  }
  // A file that cannot be opened or decoded gives nothing, and the chain goes on.
  Found loose_file(const std::wstring& name) {
    os::File file(loose_path(name), os::File::mode_read);
    std::vector<uint8_t> bytes;
    if (file.has_error() || !read_all(file, bytes)) return {};
    return {decompress(bytes)};
  }

  liba::ZipFile archive_;
  std::wstring folder_;
};

bool same_size(const gdi::Surface& a, const gdi::Surface& b) {
  return a.width() == b.width() && a.height() == b.height();
}

// A mask that does not cover its colour bitmap pixel for pixel cannot be blitted with it.
SurfacePtr matching_mask(SurfacePtr mask, const gdi::Surface& color, const std::wstring& stem) {
  if (mask && !same_size(*mask, color)) {
    log_stream() << L"PictureBitmap::load mask size differs from bitmap {" << stem << L"}\n";
    return nullptr;
  }
  return mask;
}

// The colour bitmap of a stem with its "_1" mask, else its "_8" alpha picture.
bool load_stem(PictureSources& sources, const std::wstring& stem, PictureBitmap& bitmap) {
  SurfacePtr color = sources.load_image(stem);
  if (!color) return false;
  SurfacePtr mask = matching_mask(sources.load_image(stem + L"_1"), *color, stem + L"_1");
  bool alpha = false;
  if (!mask) {
    mask = matching_mask(sources.load_image(stem + L"_8"), *color, stem + L"_8");
    alpha = mask != nullptr;
  }
  bitmap.color = std::move(color);
  bitmap.mask = std::move(mask);
  bitmap.alpha = alpha;
  bitmap.width = bitmap.color->width();
  bitmap.height = bitmap.color->height();
  return true;
}

int scaled_side(int side, double s) {
  const double v = side * s;
  return v > gdi::max_surface_side ? gdi::max_surface_side + 1 : static_cast<int>(v);
}

// A new bitmap of the source's size times s with the source stretched onto it; null when it
// cannot be made.
SurfacePtr scaled_copy(const gdi::Surface& source, double s) {
  SurfacePtr out = gdi::Surface::create(scaled_side(source.width(), s), scaled_side(source.height(), s));
  if (!out) return nullptr;
  auto dc = gdi::DeviceContext::over(out);
  gdi::stretch_blt(*dc, 0, 0, out->width(), out->height(), source, 0, 0, source.width(), source.height(),
                   gdi::SRCCOPY);
  return out;
}

void scale_up(PictureBitmap& bitmap, double s) {
  const gdi::BitmapInfo info = bitmap.color->info();
  log_stream() << L"bmp: Width=" << info.width << L" Height=" << info.height << L" bmBitsPixel="
               << int{info.bits_pixel} << L" bmPlanes=" << int{info.planes} << L"\n";
  SurfacePtr color = scaled_copy(*bitmap.color, s);
  SurfacePtr mask;
  if (bitmap.mask) {
    const gdi::BitmapInfo mask_info = bitmap.mask->info();
    log_stream() << L"bitmap_info_a: bmBitsPixel=" << int{mask_info.bits_pixel} << L" bmPlanes="
                 << int{mask_info.planes} << L"\n";
    mask = scaled_copy(*bitmap.mask, s);
  }
  if (!color || (bitmap.mask && !mask)) {
    color = nullptr;
    mask = nullptr;
    bitmap.alpha = false;
  }
  bitmap.color = std::move(color);
  bitmap.mask = std::move(mask);
}

// ---- Drawing ----

// How the pieces of a picture reach the target.
enum class Rule {
  masked,  // OR the mask (opaque parts turn white), then AND the colour bitmap
  copy,    // plain copy
  paint,   // OR
};

// A pixel of a bitmap as a colour (0x00BBGGRR), or none outside it.
std::optional<gdi::Color> pixel_of(const gdi::Surface& s, int64_t x, int64_t y) {
  if (x < 0 || y < 0 || x >= s.width() || y >= s.height()) return std::nullopt;
  const uint32_t p = s.at(static_cast<int>(x), static_cast<int>(y));
  return gdi::rgb((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// Gives up the part of two borders that does not fit in span: half each, the second one the odd
// pixel, and a border that cannot give up its half leaves the whole span to the other.
void shrink_borders(int& first, int& second, int span) {
  const int t = first + second - span;
  if (t <= 0) return;
  first -= t / 2;
  second -= (t + 1) / 2;
  if (first < 0) {
    second += first;
    first = 0;
  }
  if (second < 0) {
    first += second;
    second = 0;
  }
}

class SliceDrawer {
 public:
  SliceDrawer(gdi::DeviceContext& dc, const gdi::Surface& source, const gdi::Surface* mask, Rule rule,
              int count, bool stretch)
      : dc_(dc),
        source_(source),
        mask_(mask),
        rule_(mask ? rule : (rule == Rule::masked ? Rule::copy : rule)),
        count_(count),
        stretch_(stretch) {}
  // In the render's colour pass a one-pixel centre is written straight, its mask value as alpha.
  void write_centre_straight() { straight_centre_ = true; }
  // The mask pixels of the solid fills in drawing order (what they log), and whether each was
  // wholly opaque or wholly clear, so that the parts laid out once and then ORed and ANDed give
  // the same pixels as the fills.
  const std::vector<gdi::Color>& solid_masks() const { return solid_masks_; }
  bool solids_plain() const { return solids_plain_; }
  // The pixels the solid fills covered (drawn or skipped).
  int64_t solid_area() const { return solid_area_; }
  // Writes no log lines (a layout made for later draws, which write them).
  void quiet() { quiet_ = true; }

  void draw(const Rect& target, const Picture& p) {
    const int x0 = target.left, y0 = target.top, x1 = target.right, y1 = target.bottom;
    const Point s0 = p.source_origin(), i0 = p.inner_origin(), i1 = p.inner_end(), s1 = p.source_end();
    int l = i0.x - s0.x, r = s1.x - i1.x, t = i0.y - s0.y, b = s1.y - i1.y;
    shrink_borders(l, r, x1 - x0);
    shrink_borders(t, b, y1 - y0);

    if (l > 0 && t > 0) blit(x0, y0, l, t, s0.x, s0.y);
    if (r > 0 && t > 0) blit(x1 - r, y0, r, t, s1.x - r, s0.y);
    if (l > 0 && b > 0) blit(x0, y1 - b, l, b, s0.x, s1.y - b);
    if (r > 0 && b > 0) blit(x1 - r, y1 - b, r, b, s1.x - r, s1.y - b);

    const int v = x1 - x0 - l - r, w = y1 - y0 - t - b;
    const int cw = i1.x - i0.x, ch = i1.y - i0.y;
    // Left and right edges: one line per source column when they are one design pixel wide.
    const int edge_x[] = {x0, x1 - r}, edge_sx[] = {s0.x, s1.x - r}, edge_w[] = {l, r};
    for (int e = 0; e < 2; ++e) {
      if (edge_w[e] == count_ && ch == count_) {
        for (int i = 0; i < count_; ++i)
          solid(Rect{edge_x[e] + i, y0 + t, edge_x[e] + i + 1, y0 + t + w}, edge_sx[e] + i, s0.y + t);
      } else {
        piece(edge_x[e], y0 + t, edge_w[e], w, edge_sx[e], s0.y + t, edge_w[e], ch);
      }
    }
    // Top and bottom edges: one row each.
    const int edge_y[] = {y0, y1 - b}, edge_sy[] = {s0.y, s1.y - b}, edge_h[] = {t, b};
    for (int e = 0; e < 2; ++e) {
      if (edge_h[e] == count_ && cw == count_) {
        for (int i = 0; i < count_; ++i)
          solid(Rect{x0 + l, edge_y[e] + i, x0 + l + v, edge_y[e] + i + 1}, s0.x + l, edge_sy[e] + i);
      } else {
        piece(x0 + l, edge_y[e], v, edge_h[e], s0.x + l, edge_sy[e], cw, edge_h[e]);
      }
    }
    if (cw == count_ && ch == count_) {
      const Rect centre{x0 + l, y0 + t, x0 + l + v, y0 + t + w};
      if (straight_centre_)
        straight(centre, i0.x, i0.y);
      else
        solid(centre, i0.x, i0.y);
    } else {
      piece(x0 + l, y0 + t, v, w, i0.x, i0.y, cw, ch);
    }
  }

 private:
  // One 1:1 blit by the rule.
  void blit(int x, int y, int w, int h, int sx, int sy) {
    if (rule_ == Rule::masked) {
      gdi::bit_blt(dc_, x, y, w, h, *mask_, sx, sy, gdi::SRCPAINT);
      gdi::bit_blt(dc_, x, y, w, h, source_, sx, sy, gdi::SRCAND);
    } else {
      gdi::bit_blt(dc_, x, y, w, h, source_, sx, sy, rule_ == Rule::copy ? gdi::SRCCOPY : gdi::SRCPAINT);
    }
  }
  // An edge or the centre, stretched or tiled; nothing when a size is 0 or less.
  void piece(int x, int y, int w, int h, int sx, int sy, int sw, int sh) {
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
    if (stretch_) {
      if (rule_ == Rule::masked) {
        gdi::stretch_blt(dc_, x, y, w, h, *mask_, sx, sy, sw, sh, gdi::SRCPAINT);
        gdi::stretch_blt(dc_, x, y, w, h, source_, sx, sy, sw, sh, gdi::SRCAND);
      } else {
        gdi::stretch_blt(dc_, x, y, w, h, source_, sx, sy, sw, sh,
                         rule_ == Rule::copy ? gdi::SRCCOPY : gdi::SRCPAINT);
      }
      return;
    }
    // Tiles from the top-left corner, the last column and row cut; only those the clip can show.
    const Rect target = rect_of({x, y}, {w, h});
    const Rect shown = gdi::intersect(target, dc_.clip_box());
    if (shown.empty()) return;
    const int64_t first_row = (int64_t{shown.top} - target.top) / sh;
    const int64_t first_column = (int64_t{shown.left} - target.left) / sw;
    for (int64_t ty = target.top + first_row * sh; ty < shown.bottom; ty += sh)
      for (int64_t tx = target.left + first_column * sw; tx < shown.right; tx += sw)
        blit(static_cast<int>(tx), static_cast<int>(ty),
             static_cast<int>(std::min<int64_t>(sw, target.right - tx)),
             static_cast<int>(std::min<int64_t>(sh, target.bottom - ty)), sx, sy);
  }
  // A one-pixel part as a solid fill in its source pixel's colour, drawn only where the mask is
  // opaque.
  void solid(const Rect& target, int sx, int sy) {
    const gdi::Color mask_pixel =
        mask_ ? pixel_of(*mask_, sx, sy).value_or(gdi::CLR_INVALID) : gdi::CLR_INVALID;
    if (!quiet_) log_stream() << L"ffill: mask_pix=" << static_cast<int>(mask_pixel) << L"\n";
    solid_masks_.push_back(mask_pixel);
    solid_area_ += std::max<int64_t>(0, int64_t{target.right} - target.left) *
                   std::max<int64_t>(0, int64_t{target.bottom} - target.top);
    if (mask_pixel != 0 && mask_pixel != gdi::rgb(255, 255, 255)) solids_plain_ = false;
    if (mask_ && mask_pixel == 0) return;
    if (auto colour = pixel_of(source_, sx, sy)) gdi::fill_rect(dc_, target, *colour);
  }
  void straight(const Rect& target, int sx, int sy) {
    const gdi::Color mask_pixel = pixel_of(*mask_, sx, sy).value_or(gdi::CLR_INVALID);
    if (log_enabled()) log_stream() << L"ffill: mask_pix=" << static_cast<int>(mask_pixel) << L"\n";
    if (mask_pixel == gdi::CLR_INVALID || !pixel_of(source_, sx, sy)) return;
    const uint32_t value = (source_.at(sx, sy) & 0x00FFFFFFu) | (mask_->at(sx, sy) & 0xFFu) << 24;
    const Rect r = gdi::intersect(target, dc_.clip_box());
    gdi::Surface& s = dc_.surface();
    for (int y = r.top; y < r.bottom; ++y) std::fill_n(&s.at(r.left, y), r.width(), value);
  }

  gdi::DeviceContext& dc_;
  const gdi::Surface& source_;
  const gdi::Surface* mask_;
  Rule rule_;
  int count_;
  bool stretch_;
  bool straight_centre_ = false;
  std::vector<gdi::Color> solid_masks_;
  bool solids_plain_ = true;
  bool quiet_ = false;
  int64_t solid_area_ = 0;
};

// The source coordinate under p on one axis of the nine-slice geometry (without shrinking), or
// none when p lies outside the target.
std::optional<int64_t> map_axis(int64_t p, int64_t t0, int64_t t1, int64_t s0, int64_t i0, int64_t i1,
                                int64_t s1, bool stretch) {
  if (p < t0 || p >= t1) return std::nullopt;
  const int64_t o = p - t0;
  if (o <= i0 - s0) return s0 + o;
  const int64_t k = (t1 - t0) - (s1 - i1);  // where the trailing border starts
  if (o >= k) return p + s1 - t1;
  if (stretch) return i0 + (o - (i0 - s0)) * (i1 - i0) / (k - (i0 - s0));
  return i1 > i0 ? i0 + (o - (i0 - s0)) % (i1 - i0) : i0;
}

}  // namespace

// A masked picture laid out at one size: its mask ORed, then its colour ANDed, give the pixels
// the slice drawer gives; clear parts hold no mask and a white colour, so they change nothing.
struct SlicedPictures {
  struct Layout {
    Point size, s0, i0, i1, s1;
    bool stretch = false;
    std::shared_ptr<gdi::Surface> mask, color;
    std::vector<gdi::Color> solid_masks;  // what the fills log at each draw
  };
  std::vector<Layout> layouts;  // the newest last
  // Pictures with an alpha mask, rendered.
  struct Rendered {
    Point size, s0, i0, i1, s1;
    bool stretch = false;
    std::unique_ptr<DibSurface> surface;
    std::vector<gdi::Color> solid_masks;
  };
  std::vector<Rendered> rendered;
};

namespace {

constexpr size_t kLayoutsKept = 4;
constexpr int64_t kLayoutPixels = int64_t{2048} * 2048;

// The layout of the picture at that size, made when absent; none when the parts cannot be laid
// out exactly (a fill whose mask pixel is neither clear nor opaque).
const SlicedPictures::Layout* sliced_layout(const PictureBitmap& b, const Picture& p, Point size) {
  if (!b.sliced) b.sliced = std::make_shared<SlicedPictures>();
  SlicedPictures& cache = *b.sliced;
  for (size_t i = 0; i < cache.layouts.size(); ++i) {
    const SlicedPictures::Layout& l = cache.layouts[i];
    if (l.size == size && l.s0 == p.source_origin() && l.i0 == p.inner_origin() && l.i1 == p.inner_end() &&
        l.s1 == p.source_end() && l.stretch == p.stretch())
      return l.mask ? &l : nullptr;
  }
  SlicedPictures::Layout l{
      size, p.source_origin(), p.inner_origin(), p.inner_end(), p.source_end(), p.stretch(), {}, {}, {}};
  auto mask = gdi::Surface::create(size.x, size.y), color = gdi::Surface::create(size.x, size.y);
  if (mask && color) {
    for (int y = 0; y < size.y; ++y) {
      std::fill_n(&mask->at(0, y), size.x, 0xFF000000u);
      std::fill_n(&color->at(0, y), size.x, 0xFFFFFFFFu);
    }
    const Rect target{0, 0, size.x, size.y};
    auto mask_dc = gdi::DeviceContext::over(mask), color_dc = gdi::DeviceContext::over(color);
    SliceDrawer masks(*mask_dc, *b.mask, nullptr, Rule::copy, b.scale, p.stretch());
    SliceDrawer colours(*color_dc, *b.color, b.mask.get(), Rule::copy, b.scale, p.stretch());
    // Laying out logs nothing: the draws replay what the fills log.
    masks.quiet();
    colours.quiet();
    masks.draw(target, p);
    colours.draw(target, p);
    // Mostly one fill (a plain centre): cutting it up is a single pass already, cheaper than two.
    if (colours.solids_plain() && colours.solid_area() * 2 < int64_t{size.x} * size.y) {
      l.mask = std::move(mask);
      l.color = std::move(color);
      l.solid_masks = colours.solid_masks();
    }
  }
  if (cache.layouts.size() >= kLayoutsKept) cache.layouts.erase(cache.layouts.begin());
  cache.layouts.push_back(std::move(l));
  return cache.layouts.back().mask ? &cache.layouts.back() : nullptr;
}

}  // namespace

namespace {

// Renders the picture; with `solids`, quietly, keeping what its fills would log.
void render_into(const Picture& picture, DibSurface& surface, std::vector<gdi::Color>* solids) {
  const PictureBitmap* b = picture.get_bitmap();
  if (!b || !b->is_loaded() || !surface.has_pixels()) return;
  auto dc = gdi::DeviceContext::over(surface.bitmap());
  const Rect target{0, 0, surface.size().x, surface.size().y};
  auto run = [&](SliceDrawer& drawer) {
    if (solids) drawer.quiet();
    drawer.draw(target, picture);
    if (solids) solids->insert(solids->end(), drawer.solid_masks().begin(), drawer.solid_masks().end());
  };
  if (!b->mask) {
    SliceDrawer copy(*dc, *b->color, nullptr, Rule::copy, b->scale, picture.stretch());
    run(copy);
    surface.make_opaque();
    return;
  }
  SliceDrawer masks(*dc, *b->mask, nullptr, Rule::copy, b->scale, picture.stretch());
  run(masks);
  // The mask's blue becomes the alpha; the colour pass then ORs onto cleared colour bytes.
  uint32_t* p = surface.bitmap()->pixels();
  const size_t count = static_cast<size_t>(surface.size().x) * surface.size().y;
  for (size_t i = 0; i < count; ++i) p[i] = (p[i] & 0xFFu) << 24;
  SliceDrawer colour(*dc, *b->color, b->mask.get(), Rule::paint, b->scale, picture.stretch());
  colour.write_centre_straight();
  run(colour);
}

// The picture rendered at that size, kept with the bitmap for the next draws at that size.
const SlicedPictures::Rendered* rendered_picture(const PictureBitmap& b, const Picture& p, Point size) {
  if (!b.sliced) b.sliced = std::make_shared<SlicedPictures>();
  auto& list = b.sliced->rendered;
  for (const SlicedPictures::Rendered& r : list)
    if (r.size == size && r.s0 == p.source_origin() && r.i0 == p.inner_origin() && r.i1 == p.inner_end() &&
        r.s1 == p.source_end() && r.stretch == p.stretch())
      return &r;
  SlicedPictures::Rendered r{size,
                             p.source_origin(),
                             p.inner_origin(),
                             p.inner_end(),
                             p.source_end(),
                             p.stretch(),
                             std::make_unique<DibSurface>(size),
                             {}};
  render_into(p, *r.surface, &r.solid_masks);
  if (list.size() >= kLayoutsKept) list.erase(list.begin());
  list.push_back(std::move(r));
  return &list.back();
}

}  // namespace

std::strong_ordering operator<=>(const PictureKey& a, const PictureKey& b) {
  return std::tie(a.scale, a.path, a.stem) <=> std::tie(b.scale, b.path, b.stem);
}

std::unique_ptr<PictureBitmap> PictureBitmap::load(const PictureKey& key) {
  auto bitmap = std::make_unique<PictureBitmap>();
  bitmap->scale = key.scale;
  PictureSources sources(key.path);
  if (key.scale != 1 && load_stem(sources, key.stem + L"_x" + std::to_wstring(key.scale), *bitmap))
    return bitmap;
  if (load_stem(sources, key.stem, *bitmap) && key.scale != 1) scale_up(*bitmap, key.scale);
  return bitmap;
}

void PictureBitmap::draw(Canvas& canvas, Point origin, Point end, const Picture& picture) const {
  const Point size = end - origin;
  if (size.x <= 0 || size.y <= 0 || !color) return;
  if (alpha && mask) {
    const DibSurface* over = nullptr;
    std::unique_ptr<DibSurface> large;
    if (int64_t{size.x} * size.y <= kLayoutPixels) {
      const SlicedPictures::Rendered* r = rendered_picture(*this, picture, size);
      if (log_enabled())
        for (gdi::Color m : r->solid_masks)
          log_stream() << L"ffill: mask_pix=" << static_cast<int>(m) << L"\n";
      over = r->surface.get();
    } else {
      large = DibSurface::from_picture(picture, size);
      over = large.get();
    }
    // Blended in place, inside the clip only: what the canvas shows there is the blend's target.
    if (over->has_pixels())
      gdi::alpha_blend(canvas.dc(), origin.x, origin.y, size.x, size.y, *over->bitmap(), 0, 0);
    return;
  }
  if (mask && int64_t{size.x} * size.y <= kLayoutPixels) {
    if (const SlicedPictures::Layout* l = sliced_layout(*this, picture, size)) {
      if (log_enabled())
        for (gdi::Color m : l->solid_masks)
          log_stream() << L"ffill: mask_pix=" << static_cast<int>(m) << L"\n";
      gdi::bit_blt(canvas.dc(), origin.x, origin.y, size.x, size.y, *l->mask, 0, 0, gdi::SRCPAINT);
      gdi::bit_blt(canvas.dc(), origin.x, origin.y, size.x, size.y, *l->color, 0, 0, gdi::SRCAND);
      return;
    }
  }
  SliceDrawer drawer(canvas.dc(), *color, mask.get(), Rule::masked, scale, picture.stretch());
  drawer.draw(Rect{origin.x, origin.y, end.x, end.y}, picture);
}

bool PictureBitmap::is_transparent_at(Point point, Point origin, Point end, const Picture& picture) const {
  const Point s0 = picture.source_origin(), i0 = picture.inner_origin(), i1 = picture.inner_end(),
              s1 = picture.source_end();
  auto x = map_axis(point.x, origin.x, end.x, s0.x, i0.x, i1.x, s1.x, picture.stretch());
  auto y = map_axis(point.y, origin.y, end.y, s0.y, i0.y, i1.y, s1.y, picture.stretch());
  if (!x || !y) return true;
  if (!mask) return false;
  auto pixel = pixel_of(*mask, *x, *y);
  return !pixel || *pixel == 0;
}

void render_picture(const Picture& picture, DibSurface& surface) {
  render_into(picture, surface, nullptr);
}

// ---- PictureCache and Picture ----

PictureCache::Shared& PictureCache::shared() {
  static Shared cache;
  return cache;
}

PictureCache::Entry* PictureCache::find_or_load(const PictureKey& key) {
  return shared().find_or_make(key, [](const PictureKey& k) { return PictureBitmap::load(k); });
}

Picture::Picture(const std::wstring& path, const std::wstring& stem, bool stretch, int32_t scale)
    : entry_(PictureCache::shared()), stretch_(stretch) {
  entry_.take(PictureCache::find_or_load(PictureKey{path, stem, scale}));
  const PictureBitmap& bitmap = *entry_.get()->value;
  inner_end_ = source_end_ = Point{bitmap.width, bitmap.height};
}

Point Picture::get_size() const {
  return source_end_ - source_origin_;
}

Point Picture::get_border_size() const {
  return (inner_origin_ - source_origin_) + (source_end_ - inner_end_);
}

const PictureBitmap* Picture::get_bitmap() const {
  return entry_.get() ? entry_.get()->value.get() : nullptr;
}

void Picture::draw(Canvas& canvas, Point position, Point size) const {
  if (const PictureBitmap* b = get_bitmap()) b->draw(canvas, position, position + size, *this);
}

bool Picture::is_transparent_at(Point point, Point position, Point size) const {
  const PictureBitmap* b = get_bitmap();
  return !b || !b->is_loaded() || b->is_transparent_at(point, position, position + size, *this);
}

}  // namespace skinner
