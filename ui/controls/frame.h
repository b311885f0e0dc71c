// The two stock display controls: a static text with background, borders, alignment, word wrap,
// explicit line breaks, ellipsis and natural size (ControlFrame), and a picture shrunk to fit its
// rectangle (ControlPicture). Neither is hit by the pointer or takes the focus.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/control.h"
#include "ui/controls/button.h"

namespace skinner {

// The width of a piece of text.
using TextWidth = std::function<int32_t(std::wstring_view)>;

// The two-character line break a skin text may hold: a backslash and the letter n.
inline constexpr std::wstring_view kLineBreak = L"\\n";

// Cuts text into lines. Without wrap the whole text is one line. With wrap a line ends at a line
// feed or kLineBreak (both dropped), and a line wider than available is cut at its last break
// character (below 33, or U+200B), which is dropped; a word wider than available stays whole.
std::vector<std::wstring> split_lines(std::wstring_view text, bool wrap, int32_t available,
                                      const TextWidth& width);
// The lines measure_text sizes: cut only at line feeds and kLineBreak, a last empty piece dropped.
std::vector<std::wstring> explicit_lines(std::wstring_view text, bool wrap);

class ControlFrame : public Control {
 public:
  ControlFrame(Container& parent, const std::wstring& name, int32_t kind = KIND_FORM_CONTROL);
  ~ControlFrame() override;

  void paint(Canvas& canvas, Point dirty_origin, Point dirty_size) override;
  bool hit_test(Point) const override { return false; }
  // Then the lines are cut again for the new width.
  void set_rect(Point position, Point size) override;
  // The larger, per axis, of the natural size and the skin "Size".
  Point get_desired_size() const override;
  void reload_properties() override;
  // Builds the lines and the natural size.
  virtual void split_text(const std::wstring& text);

  // Stores, cuts and repaints; nothing when equal.
  void set_text(const std::wstring& text);
  // The size the whole text needs whatever the control's width.
  Point measure_text() const;

  const std::wstring& text() const { return text_; }
  const std::vector<std::wstring>& lines() const { return lines_; }
  Point natural_size() const { return natural_size_; }
  Point border_min() const { return border_min_; }
  Point border_max() const { return border_max_; }
  int32_t h_alignment() const { return h_alignment_; }
  int32_t v_alignment() const { return v_alignment_; }

 private:
  struct Look;
  void read_properties();
  Point line_size(std::wstring_view line) const;

  Point border_min_, border_max_;
  std::unique_ptr<Look> look_;  // picture, font and the two colours
  std::wstring text_;
  int32_t h_alignment_ = 1, v_alignment_ = 1;
  Point natural_size_;
  std::vector<std::wstring> lines_;
  // Each line as painted (cut with an ellipsis when it must be) and, for several lines, their
  // heights, made with the lines: a paint of unchanged text measures nothing.
  std::vector<std::wstring> shown_;
  std::vector<int32_t> heights_;
  bool wrap_ = false, auto_size_ = false, ellipsis_ = false;
};

// The fit of a w x h picture in a W x H control: shrunk (never enlarged) with the aspect ratio
// kept, then placed by the alignments. Offset from the control's origin and drawn size.
struct PictureFit {
  Point offset;
  Point size;
  friend bool operator==(const PictureFit&, const PictureFit&) = default;
};
PictureFit fit_picture(Point picture, Point control, int32_t h_alignment, int32_t v_alignment);

class ControlPicture : public ControlButton {
 public:
  ControlPicture(Container& parent, const std::wstring& name, int32_t kind = KIND_FORM_CONTROL);
  ~ControlPicture() override;

  void paint(Canvas& canvas, Point dirty_origin, Point dirty_size) override;
  bool hit_test(Point) const override { return false; }
  void reload_properties() override;

  void set_picture(const Picture& picture);
  const Picture& picture() const { return *picture_; }

 private:
  void read_properties();

  std::unique_ptr<Picture> picture_;
  int32_t h_alignment_ = 1, v_alignment_ = 1;
};

}  // namespace skinner
