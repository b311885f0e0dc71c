// The shell's look: font, frames and labels with mnemonics.
#include "platform/window/shell_draw.h"

#include "platform/gdi/draw_text.h"
#include "platform/window/popup_menu.h"

namespace platform::window::shell_draw {

// Sizes and draws the shell's text and frames from the current screen width. A width of 480 or
// more doubles the unit, which sets the font height (24 pixels instead of 12), the fallback line
// height and the thickness of the mnemonic underline. Measuring and drawing both strip the
// mnemonic marks first, so a measured width fits a label drawn in the plain font.
int scale() {
  return screen_size().width >= 480 ? 2 : 1;
}

std::shared_ptr<const font::Font> font(bool bold) {
  font::FontDesc desc;
  desc.face = L"Tahoma";
  desc.pixel_height = 12 * scale();
  desc.weight = bold ? 700 : 400;
  return font::create_font(desc);
}

int line_height() {
  auto f = font();
  return f ? f->metrics().line_height : 12 * scale();
}

int text_width(std::wstring_view text) {
  auto f = font();
  if (!f) return 0;
  return font::measure_text(*f, strip_mnemonic(text)).width;
}

void frame(gdi::DeviceContext& dc, const gdi::Rect& r, gdi::Color c) {
  gdi::fill_rect(dc, {r.left, r.top, r.right, r.top + 1}, c);
  // Right and bottom are exclusive, so in a rectangle from 0 to 5 the lower line fills row 4.
  gdi::fill_rect(dc, {r.left, r.bottom - 1, r.right, r.bottom}, c);
  gdi::fill_rect(dc, {r.left, r.top, r.left + 1, r.bottom}, c);
  gdi::fill_rect(dc, {r.right - 1, r.top, r.right, r.bottom}, c);
}

void label(gdi::DeviceContext& dc, std::wstring_view text, const gdi::Rect& r, uint32_t align, gdi::Color c,
           bool bold) {
  auto f = font(bold);
  if (!f) return;
  wchar_t mnemonic = 0;
  std::wstring shown = strip_mnemonic(text, &mnemonic);
  auto old_font = dc.select_font(f);
  auto old_color = dc.set_text_color(c);
  int old_mode = dc.set_bk_mode(gdi::TRANSPARENT);
  gdi::Rect box = r;
  gdi::draw_text(dc, shown, box, align | gdi::DT_SINGLELINE | gdi::DT_VCENTER);
  if (mnemonic) {
    // Underline the marked character: measure the text before it and the character itself.
    size_t at = 0;
    // Counts in characters of the stripped text, so a doubled "&&" adds one: "A&&B&C" stops with
    // at = 3, which is the C of "A&BC".
    for (size_t i = 0; i + 1 < text.size(); ++i) {
      if (text[i] == L'&' && text[i + 1] != L'&') break;
      if (text[i] == L'&') ++i;
      ++at;
    }
    int total = font::measure_text(*f, shown).width;
    int before = font::measure_text(*f, std::wstring_view(shown).substr(0, at)).width;
    int width = font::measure_text(*f, std::wstring_view(shown).substr(at, 1)).width;
    int left = r.left;
    if (align & gdi::DT_CENTER) left = r.left + (r.width() - total) / 2;
    if (align & gdi::DT_RIGHT) left = r.right - total;
    // The underline starts one pixel below the baseline of the centred line: height 20, line
    // height 14 and ascent 11 give r.top + 15.
    int base = r.top + (r.height() - f->metrics().line_height) / 2 + f->metrics().ascent + 1;
    gdi::fill_rect(dc, gdi::intersect({left + before, base, left + before + width, base + scale()}, r), c);
  }
  dc.set_bk_mode(old_mode);
  dc.set_text_color(old_color);
  dc.select_font(old_font);
}

}  // namespace platform::window::shell_draw
