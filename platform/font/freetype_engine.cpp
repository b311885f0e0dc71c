// The FreeType engine: faces found through fontconfig (a missing face falls back to DejaVu Sans),
// bold and italic synthesised on the outline when the face found has neither.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/font/engines.h"
#include "platform/text.h"

namespace platform::font::detail {
namespace {

// FreeType wants face creation and destruction on one library serialised. The library lives until
// the process ends: fonts held in static caches outlive any static owner we could give it.
// fontconfig is shut down at exit (it keeps no state that a font needs after its creation).
struct Library {
  // Held around FT_New_Face and FT_Done_Face. Glyph loading and rendering go without it, which
  // relies on each font staying on one thread.
  std::mutex lock;
  // Null when FreeType could not start; create_freetype_font then returns null for every request.
  FT_Library ft = nullptr;
  bool fontconfig = false;
};

Library& library() {
  static Library* lib = [] {
    auto* l = new Library;
    if (FT_Init_FreeType(&l->ft) != 0) l->ft = nullptr;
    l->fontconfig = FcInit() == FcTrue;
    if (l->fontconfig) std::atexit([] { FcFini(); });
    return l;
  }();
  return *lib;
}

struct FaceChoice {
  std::string file;
  int index = 0;
  std::vector<std::string> families;
  int weight = FC_WEIGHT_REGULAR;
  int slant = FC_SLANT_ROMAN;
};

// fontconfig answers with its nearest match, so a result does not mean the asked family is
// installed; choose_face checks that against the returned family names.
std::optional<FaceChoice> match_face(const std::string& family, bool bold, bool italic, int pixels) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return std::nullopt;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixels);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions must come before FcFontMatch: they apply the user's configuration and fill
  // in what the pattern leaves open.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!found) return std::nullopt;
  std::optional<FaceChoice> choice;
  FcChar8* file = nullptr;
  if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file) {
    choice.emplace();
    // The strings belong to the found pattern, so they are copied here before it is destroyed
    // below.
    choice->file = reinterpret_cast<const char*>(file);
    // A property the pattern lacks leaves the FaceChoice default in place: index 0, regular
    // weight, roman slant.
    FcPatternGetInteger(found, FC_INDEX, 0, &choice->index);
    FcPatternGetInteger(found, FC_WEIGHT, 0, &choice->weight);
    FcPatternGetInteger(found, FC_SLANT, 0, &choice->slant);
    FcChar8* name = nullptr;
    // A face may carry several family names; all are kept so that has_family can match any of
    // them.
    for (int i = 0; FcPatternGetString(found, FC_FAMILY, i, &name) == FcResultMatch; ++i)
      choice->families.emplace_back(reinterpret_cast<const char*>(name));
  }
  FcPatternDestroy(found);
  return choice;
}

bool has_family(const FaceChoice& choice, const std::string& family) {
  std::wstring wanted = text::utf8_to_utf16(family);
  return std::any_of(choice.families.begin(), choice.families.end(), [&](const std::string& f) {
    return text::equal_no_case(text::utf8_to_utf16(f), wanted);
  });
}

// fontconfig's own aliases name no family of their own: whatever it picks for them is right.
bool is_generic(const std::string& family) {
  static const char* const generic[] = {"sans-serif", "sans", "serif", "monospace", "mono"};
  return std::any_of(std::begin(generic), std::end(generic), [&](const char* g) {
    return text::equal_no_case(text::utf8_to_utf16(g), text::utf8_to_utf16(family));
  });
}

constexpr const char* kFallbackFamily = "DejaVu Sans";

// Tries the asked family, then DejaVu Sans, then whatever the first match offered. A fallback is
// accepted only under its real name, since fontconfig may substitute for it too.
std::optional<FaceChoice> choose_face(const std::string& family, bool bold, bool italic, int pixels) {
  auto asked = match_face(family, bold, italic, pixels);
  if (asked && (has_family(*asked, family) || is_generic(family))) return asked;
  auto fallback = match_face(kFallbackFamily, bold, italic, pixels);
  if (fallback && has_family(*fallback, kFallbackFamily)) return fallback;
  // Without DejaVu Sans take whatever fontconfig offered.
  return asked ? asked : fallback;
}

// 26.6 values hold 64 units per pixel: 95 rounds to 1 and 96 to 2, while ceil26_6 turns 64 into 1
// and 65 into 2.
int round26_6(FT_Pos v) {
  return static_cast<int>((v + 32) >> 6);
}
int ceil26_6(FT_Pos v) {
  return static_cast<int>((v + 63) >> 6);
}

// Cached glyphs per font; past this many the cache starts again so hostile text cannot grow it
// without end.
constexpr size_t kGlyphCacheLimit = 4096;

class FreeTypeFont final : public Font {
 public:
  // Takes ownership of the face, whose pixel size must already be set because the metrics are read
  // from face_->size here.
  FreeTypeFont(const FontDesc& desc, FaceChoice choice, FT_Face face)
      : Font(desc), choice_(std::move(choice)), face_(face) {
    // Synthesis needs both a request and a face that falls short of it, so a face that is already
    // bold or slanted is not altered a second time.
    synth_bold_ = desc.weight >= 700 && choice_.weight < FC_WEIGHT_DEMIBOLD;
    synth_italic_ = desc.italic && choice_.slant == FC_SLANT_ROMAN;
    const FT_Size_Metrics& m = face_->size->metrics;
    metrics_.ascent = ceil26_6(m.ascender);
    // FreeType's descender is negative below the baseline, hence the sign change: -241 becomes 241
    // and rounds up to 4 pixels.
    metrics_.descent = std::max(0, ceil26_6(-m.descender));
    metrics_.line_height = metrics_.ascent + metrics_.descent;
    if (FT_IS_SCALABLE(face_)) {
      int thickness = std::max(1, round26_6(FT_MulFix(face_->underline_thickness, m.y_scale)));
      // underline_position is the centre of the stroke and negative below the baseline. It is
      // negated, and half the thickness taken off gives the top edge: centre 4 with thickness 3
      // starts at 3.
      int centre = round26_6(-FT_MulFix(face_->underline_position, m.y_scale));
      metrics_.underline_thickness = thickness;
      metrics_.underline_offset = std::max(0, centre - thickness / 2);
    } else {
      metrics_.underline_offset = 1;
    }
    // Keeps the underline inside the line's height: with descent 4 and thickness 1, an offset of 4
    // becomes 3. A stroke thicker than the descent starts at the baseline.
    if (metrics_.underline_offset + metrics_.underline_thickness > metrics_.descent)
      metrics_.underline_offset = std::max(0, metrics_.descent - metrics_.underline_thickness);
  }
  ~FreeTypeFont() override {
    std::lock_guard<std::mutex> guard(library().lock);
    FT_Done_Face(face_);
  }
  std::string family() const override { return choice_.families.empty() ? "" : choice_.families.front(); }
  std::string file() const override { return choice_.file; }

  const Glyph& glyph(char32_t c) const override {
    static const Glyph empty;
    if (is_control(c)) return empty;
    auto it = cache_.find(c);
    if (it != cache_.end()) return it->second;
    // Clearing ends the life of every reference returned earlier, so callers must not hold one
    // across another glyph call. Mere growth is harmless, because unordered_map does not move its
    // elements.
    if (cache_.size() >= kGlyphCacheLimit) cache_.clear();
    return cache_.emplace(c, render(c)).first->second;
  }

 private:
  // Stroke added by synthetic bold, in 26.6 pixels (the amount FreeType's own emboldening uses).
  FT_Pos strength() const { return FT_MulFix(face_->units_per_EM, face_->size->metrics.y_scale) / 24; }

  Glyph render(char32_t c) const {
    Glyph g;
    // An unmapped character yields index 0, the face's missing-glyph shape, and is drawn like any
    // other.
    FT_UInt index = FT_Get_Char_Index(face_, c);
    // Embedded bitmaps are refused for scalable faces, because the slant and emboldening below
    // work only on outlines.
    FT_Int32 flags = FT_IS_SCALABLE(face_) ? (FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) : FT_LOAD_DEFAULT;
    if (FT_Load_Glyph(face_, index, flags) != 0) return g;
    FT_GlyphSlot slot = face_->glyph;
    FT_Pos advance = slot->advance.x;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      if (synth_italic_) {
        // x grows by about 0.21 of y, so a point 10 pixels above the baseline moves about 2 pixels
        // right while the baseline stays put.
        FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
        FT_Outline_Transform(&slot->outline, &shear);
      }
      if (synth_bold_) {
        FT_Outline_Embolden(&slot->outline, strength());
        // The local advance is widened along with the strokes. At a 16-pixel em, strength() is
        // about 1024 / 24 = 42 units, two thirds of a pixel.
        advance += strength();
      }
    }
    g.advance = round26_6(advance);
    // The advance is set before this step, so a glyph that cannot be rendered still moves the pen;
    // one that failed to load has advance 0.
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return g;
    const FT_Bitmap& bm = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(bm.width);
    g.height = static_cast<int>(bm.rows);
    // A space ends here, with its advance but no coverage.
    if (g.width == 0 || g.height == 0 || !bm.buffer) {
      g.width = g.height = 0;
      return g;
    }
    g.coverage.resize(static_cast<size_t>(g.width) * g.height);
    for (int y = 0; y < g.height; ++y) {
      // With a negative pitch the rows are stored bottom up: of 3 rows, the top one is read from
      // stored row 2. The copy is top down and without row padding.
      const unsigned char* src = bm.pitch >= 0
                                     ? bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch
                                     : bm.buffer + static_cast<ptrdiff_t>(g.height - 1 - y) * -bm.pitch;
      uint8_t* dst = g.coverage.data() + static_cast<size_t>(y) * g.width;
      for (int x = 0; x < g.width; ++x) {
        // One bit per pixel, leftmost in the high bit: x = 10 tests 0x20 in byte 1. Grey with
        // fewer levels is stretched to 255, so 5 of 16 levels becomes 5 * 255 / 15 = 85.
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
          dst[x] = (src[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
        else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
          dst[x] = bm.num_grays == 256 ? src[x]
                                       : static_cast<uint8_t>(src[x] * 255 / std::max(1, bm.num_grays - 1));
      }
    }
    return g;
  }

  FaceChoice choice_;
  FT_Face face_;
  bool synth_bold_ = false, synth_italic_ = false;
  mutable std::unordered_map<char32_t, Glyph> cache_;
};

}  // namespace

std::shared_ptr<const Font> create_freetype_font(const FontDesc& desc) {
  Library& lib = library();
  if (!lib.ft || !lib.fontconfig) return nullptr;
  std::string family = text::utf16_to_utf8(desc.face);
  const bool bold = desc.weight >= 700;
  auto choice = choose_face(family, bold, desc.italic, desc.pixel_height);
  if (!choice) return nullptr;
  FT_Face face = nullptr;
  {
    std::lock_guard<std::mutex> guard(lib.lock);
    if (FT_New_Face(lib.ft, choice->file.c_str(), choice->index, &face) != 0) return nullptr;
  }
  // Width 0 means the same as the height. On failure no FreeTypeFont owns the face yet, so it is
  // released here, under the lock again.
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(desc.pixel_height)) != 0) {
    std::lock_guard<std::mutex> guard(lib.lock);
    FT_Done_Face(face);
    return nullptr;
  }
  return std::make_shared<FreeTypeFont>(desc, std::move(*choice), face);
}

}  // namespace platform::font::detail
