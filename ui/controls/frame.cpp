// The frame (wrapped, aligned static text) and the picture control.
#include "ui/controls/frame.h"

#include <algorithm>

#include "ui/controls/state_style.h"

namespace skinner {

namespace {

// Below 33 lie the space, the tab, the line feed and the other control characters. A no-break
// space (U+00A0) is not a break.
bool is_break(wchar_t c) {
  return c < 33 || c == 0x200B;
}

// The length of the line end at i: 1 for a line feed, 2 for the sequence, 0 for none.
size_t line_end_at(std::wstring_view text, size_t i) {
  if (text[i] == L'\n') return 1;
  // substr stops at the end of the text, so a lone backslash in the last place compares unequal
  // and stays ordinary text.
  return text.substr(i, kLineBreak.size()) == kLineBreak ? kLineBreak.size() : 0;
}

}  // namespace

std::vector<std::wstring> split_lines(std::wstring_view text, bool wrap, int32_t available,
                                      const TextWidth& width) {
  std::vector<std::wstring> lines;
  if (!wrap) {
    lines.emplace_back(text);
    return lines;
  }
  // s is the start of the pending line and b its last break. b == s means there is no break to cut
  // at, which is why a first word that is too wide stays whole.
  size_t s = 0, b = 0;
  // A pending line too wide for the width is cut at its last break, which is dropped.
  auto check = [&](size_t i) {
    // With one unit per character and 5 available, "aa bb cc" passes at the second space (5 is not
    // above 5). At the end of the text 8 is too wide, so "aa bb" is cut off at b = 5 and "cc"
    // starts at 6.
    if (b != s && width(text.substr(s, i - s)) > available) {
      lines.emplace_back(text.substr(s, b - s));
      s = b = b + 1;
    }
  };
  for (size_t i = 0; i < text.size();) {
    if (is_break(text[i])) {
      // Measured while b still names the previous break, so the cut falls before the word that ran
      // over; only then does b move here.
      check(i);
      b = i;
    }
    if (const size_t end = line_end_at(text, i)) {
      // The backslash of kLineBreak is no break character, so a line ending there has not been
      // measured yet.
      check(i);
      // A cut at this very line feed has ended the line already.
      if (s <= i) lines.emplace_back(text.substr(s, i - s));
      i += end;
      s = b = i;
      continue;
    }
    ++i;
  }
  check(text.size());
  // Added even when empty, so the result always has at least one line: empty text gives one empty
  // line, and "a" with a line feed gives "a" and an empty line.
  lines.emplace_back(text.substr(s));
  return lines;
}

std::vector<std::wstring> explicit_lines(std::wstring_view text, bool wrap) {
  std::vector<std::wstring> lines;
  if (!wrap) {
    lines.emplace_back(text);
    return lines;
  }
  size_t s = 0;
  for (size_t i = 0; i < text.size();) {
    if (const size_t end = line_end_at(text, i)) {
      lines.emplace_back(text.substr(s, i - s));
      i += end;
      s = i;
      continue;
    }
    ++i;
  }
  // Unlike split_lines, wrapped empty text gives no line here, and a closing line feed adds none.
  if (s < text.size()) lines.emplace_back(text.substr(s));
  return lines;
}

PictureFit fit_picture(Point picture, Point control, int32_t h_alignment, int32_t v_alignment) {
  // Avoids a division by zero; ControlPicture::paint draws nothing for the empty fit.
  if (picture.x == 0 || picture.y == 0) return {};
  const double fx = control.x < picture.x ? static_cast<double>(control.x) / picture.x : 1.0;
  const double fy = control.y < picture.y ? static_cast<double>(control.y) / picture.y : 1.0;
  // The smaller factor serves both axes. A 200 by 100 picture in a 100 by 80 control has factors
  // 0.5 and 0.8, so it is drawn 100 by 50, and centred it starts at (0, 15).
  const Point drawn = scale_point(picture, std::min(fx, fy));
  auto offset = [](int32_t alignment, int32_t room) {
    // 1 centres, 2 moves to the far edge, and any other value stays at the near edge.
    return alignment == 1 ? room / 2 : alignment == 2 ? room : 0;
  };
  return {{offset(h_alignment, control.x - drawn.x), offset(v_alignment, control.y - drawn.y)}, drawn};
}

// ---- ControlFrame --------------------------------------------------------------------------------

struct ControlFrame::Look {
  Picture picture;
  FontHandle font;
  Color color{0, 0, 0, 0};
  Color disabled_color{0, 0, 0, 0};
};

ControlFrame::ControlFrame(Container& parent, const std::wstring& name, int32_t kind)
    : Control(parent, name, kind), look_(std::make_unique<Look>()) {
  set_want_focus(false);
  // Ends in split_text, which is virtual: during construction ControlFrame's own version runs, not
  // an override further down. look_ must exist by now, as the properties are written through it.
  read_properties();
}

// Defined here, where Look is complete, because unique_ptr needs the full type to delete it.
ControlFrame::~ControlFrame() = default;

void ControlFrame::read_properties() {
  border_min_ = get_point(L"BorderMin", {});
  // Falls back to BorderMin, so it must be read after it.
  border_max_ = get_point(L"BorderMax", border_min_);
  h_alignment_ = parse_h_alignment(get_string(L"HAlignment", L""));
  v_alignment_ = parse_v_alignment(get_string(L"VAlignment", L""));
  look_->picture = get_picture(L"Normal", Picture());
  look_->font = get_font(L"Normal", FontHandle());
  look_->color = get_color(L"Normal", Color{});
  look_->disabled_color = get_color(L"Disabled", Color{});
  // The current text is the fallback, so a reload with no "Text" in the skin keeps what set_text
  // stored.
  text_ = get_text(L"Text", text_);
  wrap_ = get_int(L"Wrap", 0) != 0;
  auto_size_ = get_int(L"AutoSize", 0) != 0;
  ellipsis_ = get_int(L"Ellipsis", 0) != 0;
  // Comes last, since the cut needs the font, the borders and the three flags read above.
  split_text(text_);
}

void ControlFrame::reload_properties() {
  Control::reload_properties();
  read_properties();
}

Point ControlFrame::line_size(std::wstring_view line) const {
  return look_->font.get_text_extent(line);
}

void ControlFrame::split_text(const std::wstring& text) {
  // A width of 200 with borders of 10 and 10 leaves 180. The result can be zero or negative for a
  // narrow control; set_rect cuts again when the size changes.
  const int32_t available = size().x - border_min_.x - border_max_.x;
  lines_ =
      split_lines(text, wrap_, available, [this](std::wstring_view piece) { return line_size(piece).x; });
  natural_size_ = {};
  // Without AutoSize the natural size is the borders alone. With it, lines of 80 by 16 and 50 by
  // 16 and borders of 5 on each side give 90 by 42.
  if (auto_size_) {
    for (const std::wstring& line : lines_) {
      const Point extent = line_size(line);
      natural_size_.x = std::max(natural_size_.x, extent.x);
      natural_size_.y += extent.y;
    }
  }
  natural_size_ = natural_size_ + border_min_ + border_max_;
  shown_.clear();
  heights_.clear();
  for (const std::wstring& line : lines_) {
    shown_.push_back(ellipsis_ ? look_->font.ellipsis_text(line, available) : line);
    // paint reads heights_ only when there is more than one line, so this condition and the one in
    // paint must change together.
    if (lines_.size() > 1) heights_.push_back(line_size(line).y);
  }
}

void ControlFrame::set_text(const std::wstring& text) {
  if (text == text_) return;
  text_ = text;
  split_text(text_);
  invalidate();
}

void ControlFrame::set_rect(Point position, Point size) {
  Control::set_rect(position, size);
  // The base goes first, because split_text reads the new size().
  split_text(text_);
}

Point ControlFrame::get_desired_size() const {
  return max(natural_size_, Control::get_desired_size());
}

Point ControlFrame::measure_text() const {
  Point total;
  for (const std::wstring& line : explicit_lines(text_, wrap_)) {
    const Point extent = line_size(line);
    total.x = std::max(total.x, extent.x);
    total.y += extent.y;
  }
  return total + border_min_ + border_max_;
}

void ControlFrame::paint(Canvas& canvas, Point dirty_origin, Point dirty_size) {
  const Point p = position(), s = size();
  look_->picture.draw(canvas, p, s);
  const Color color = is_enabled() ? look_->color : look_->disabled_color;
  const FontHandle& font = look_->font;
  auto draw = [&](std::wstring_view text, Point origin, Point extent, int32_t vertical) {
    font.draw_text(canvas, color, text, origin, extent, h_alignment_, vertical);
  };
  // A single line leaves its vertical placing to the font's drawing; several lines are placed by
  // hand below.
  if (shown_.size() == 1) {
    Point origin = p + border_min_;
    Point extent = s - border_min_ - border_max_;
    if (v_alignment_ == 1) {
      // Centred between unequal borders, the text centres on the band both borders leave.
      const int32_t m = std::min(border_min_.y, border_max_.y);
      // The box grows by m at both ends, so its centre stays put: height 50 with borders 10 and 4
      // turns the band 10 to 46 into 6 to 50, with centre 28 both times. A tall line gets more
      // room.
      origin.y -= m;
      extent.y += 2 * m;
    }
    draw(shown_.front(), origin, extent, v_alignment_);
  } else {
    canvas.push_clip(p, s);
    ClipScope clip(canvas);
    int32_t total = 0;
    for (int32_t t : heights_) total += t;
    const int32_t top = border_min_.y, bottom = border_max_.y;
    int32_t y = top;
    if (v_alignment_ == 1) {
      const int32_t half = (s.y - top - bottom - total) / 2;
      // Height 100, borders 10 and 10 and 48 of text give half = 16 and y = 26. Text too tall for
      // the band starts at the top border instead of above it.
      if (half >= 1) y += half;
    } else if (v_alignment_ == 2) {
      // Text that is too tall gives a y above the top border, even a negative one: the last lines
      // stay in view and the clip cuts the first.
      y = s.y - bottom - total;
    }
    const int32_t width = s.x - border_min_.x - border_max_.x;
    for (size_t i = 0; i < shown_.size(); ++i) {
      const int32_t t = heights_[i];
      // A line may run into the bottom border but not past the control's end. The first that would
      // ends the painting, with an ellipsis in its place if asked for.
      if (y + t > s.y) {
        if (ellipsis_) draw(font.ellipsis_text(L"\u2026", width), {p.x + border_min_.x, p.y + y}, {width, t}, 0);
        break;
      }
      draw(shown_[i], {p.x + border_min_.x, p.y + y}, {width, t}, 0);
      y += t;
    }
  }
  Control::paint(canvas, dirty_origin, dirty_size);
}

// ---- ControlPicture ------------------------------------------------------------------------------

ControlPicture::ControlPicture(Container& parent, const std::wstring& name, int32_t kind)
    : ControlButton(parent, name, kind), picture_(std::make_unique<Picture>()) {
  set_want_focus(false);
  read_properties();
}

ControlPicture::~ControlPicture() = default;

// The current picture is the fallback, so a reload without "Picture" in the skin keeps the one
// given to set_picture.
void ControlPicture::read_properties() {
  h_alignment_ = parse_h_alignment(get_string(L"PictureHAlignment", L""));
  v_alignment_ = parse_v_alignment(get_string(L"PictureVAlignment", L""));
  *picture_ = get_picture(L"Picture", *picture_);
}

void ControlPicture::reload_properties() {
  ControlButton::reload_properties();
  read_properties();
}

namespace {

// The same bitmaps with the same corners draw the same pixels.
bool same_picture(const Picture& a, const Picture& b) {
  // Bitmaps are compared by pointer, so equal pixels in two separate bitmaps count as different
  // and only cost a repaint.
  return a.get_bitmap() == b.get_bitmap() && a.source_origin() == b.source_origin() &&
         a.inner_origin() == b.inner_origin() && a.inner_end() == b.inner_end() &&
         a.source_end() == b.source_end() && a.stretch() == b.stretch();
}

}  // namespace

void ControlPicture::set_picture(const Picture& picture) {
  // An indicator shown again with its picture, or blanked while blank, repaints nothing.
  if (same_picture(*picture_, picture)) return;
  *picture_ = picture;
  invalidate();
}

void ControlPicture::paint(Canvas& canvas, Point, Point) {
  const PictureFit fit = fit_picture(picture_->get_size(), size(), h_alignment_, v_alignment_);
  // ControlButton::paint is not called, so the picture is all that is drawn. An empty fit, from no
  // picture or from a control without area, draws nothing.
  if (fit.size.x > 0 && fit.size.y > 0) picture_->draw(canvas, position() + fit.offset, fit.size);
}

}  // namespace skinner
