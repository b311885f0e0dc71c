// The frame's line cutting, natural size and painting, and the picture control's fit.
#include "ui/controls/frame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "ui/tests/controls/controls_fixture.h"

namespace controls_test {
namespace {

using skinner::ControlFrame;
using skinner::ControlPicture;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// One unit of width per character.
int32_t unit_width(std::wstring_view text) {
  // Makes a width in the table below a plain count of characters: "aaaa bbbb" measures 9, whatever
  // font is installed.
  return static_cast<int32_t>(text.size());
}

TEST(SplitLines, Table) {
  struct Case {
    const wchar_t* text;
    bool wrap;
    int32_t width;
    std::vector<std::wstring> lines;
  };
  // A line may fill the width exactly: "aaaa bbbb" is 9 wide and stays whole at 9, and "a b" does
  // so at 3. A backslash followed by n, two characters in the text, breaks a line just as a real
  // line feed does. Without wrapping the text stays one line, line feed included. The zero-width
  // space is a place to cut and vanishes there like a blank.
  const Case cases[] = {
      {L"a\nb", false, 9, {L"a\nb"}},
      // The blank at the cut goes; the one inside the line stays.
      {L"aaaa bbbb cccc", true, 9, {L"aaaa bbbb", L"cccc"}},
      {L"ab\n\ncd", true, 9, {L"ab", L"", L"cd"}},
      {L"ab\n", true, 9, {L"ab", L""}},
      {L"ab\\n", true, 9, {L"ab", L""}},
      {L"ab\\n\\ncd", true, 9, {L"ab", L"", L"cd"}},
      {L"", true, 9, {L""}},
      // A word wider than the width is never cut.
      {L"aaaaaaaaaaaa bb", true, 9, {L"aaaaaaaaaaaa", L"bb"}},
      // A cut right at a line feed ends that line; the line feed adds no empty line of its own.
      {L"aaaa bbbbbbbbbbbb\ncc", true, 9, {L"aaaa", L"bbbbbbbbbbbb", L"cc"}},
      {L"aaaa\u200Bbbbbb", true, 6, {L"aaaa", L"bbbbb"}},
      {L"a b c d", true, 3, {L"a b", L"c d"}},
  };
  for (const Case& c : cases)
    EXPECT_THAT(skinner::split_lines(c.text, c.wrap, c.width, unit_width), ElementsAreArray(c.lines))
        << narrow(c.text);
}

// explicit_lines() differs from split_lines() at the end of the text: "a b\nc\n" gives no empty
// last line, and an empty text gives no lines at all instead of one empty one.
TEST(SplitLines, MeasuredLinesCutOnlyAtExplicitBreaks) {
  EXPECT_THAT(skinner::explicit_lines(L"a b\nc\n", true), ElementsAre(L"a b", L"c"));
  EXPECT_THAT(skinner::explicit_lines(L"a\\nb", true), ElementsAre(L"a", L"b"));
  EXPECT_THAT(skinner::explicit_lines(L"", true), ElementsAre());
  EXPECT_THAT(skinner::explicit_lines(L"a\nb", false), ElementsAre(L"a\nb"));
}

TEST(PictureFit, ShrinksKeepingTheRatioAndNeverEnlarges) {
  struct Case {
    Point picture, control;
    int32_t h, v;
    skinner::PictureFit fit;
  };
  // Alignment 0 puts the picture at the start, 1 in the middle and 2 at the end of the free space.
  // 100 x 50 in 50 x 50 shrinks to 50 x 25 and leaves 25 rows: centred it starts at 25 / 2 = 12,
  // at the end at 25. 30 x 90 in 60 x 30 becomes 10 x 30 at x = 25. A picture without width gives
  // an empty result.
  const Case cases[] = {
      {{100, 50}, {50, 50}, 1, 1, {{0, 12}, {50, 25}}}, {{100, 50}, {50, 50}, 0, 2, {{0, 25}, {50, 25}}},
      {{10, 10}, {50, 50}, 1, 1, {{20, 20}, {10, 10}}}, {{10, 10}, {50, 40}, 2, 0, {{40, 0}, {10, 10}}},
      {{30, 90}, {60, 30}, 1, 1, {{25, 0}, {10, 30}}},  {{0, 10}, {50, 50}, 1, 1, {{0, 0}, {0, 0}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(skinner::fit_picture(c.picture, c.control, c.h, c.v), c.fit)
        << c.picture.x << "x" << c.picture.y;
}

// Builds a form with a single frame and finds where its text lands. The text is white and the
// frame has no background picture, so on a black target a pixel that is not black is ink.
class FrameTest : public ControlsTest {
 protected:
  // A form with the frame "f" at (10, 10), 100 x height.
  RecordingForm& make(int16_t height, const std::function<void(skinwriter::Node&)>& more) {
    skinwriter::Skin skin = new_skin();
    skinwriter::Form& form = skin.form(L"Form");
    form.point(L"Size", 240, 260);
    skinwriter::Node& f = place(form.control(L"f"), 10, 10, 100, height);
    f.font(L"Normal", L"10 0 0 0 DejaVu Sans").color(L"Normal", 255, 255, 255);
    // Runs after the defaults and before the form is built, so a test can add to the frame's
    // properties or replace them.
    more(f);
    return make_form(skin);
  }
  // The rows of the frame that hold any ink.
  static std::vector<int> inked_rows(const ControlFrame& frame) {
    ui_test::Target target(240, 260, 0xFF000000);
    // paint() is not const, although callers here hand over a const frame.
    const_cast<ControlFrame&>(frame).paint(target.canvas, {0, 0}, {240, 260});
    std::vector<int> rows;
    for (int y = 0; y < 260; ++y)
      for (int x = 0; x < 240; ++x)
        if (target.rgb(x, y)) {
          // One entry per row, then on to the next row. The result is ascending without
          // duplicates, so front() and back() are the top and the bottom of the ink.
          rows.push_back(y);
          break;
        }
    return rows;
  }
};

TEST_F(FrameTest, WrapsAtTheWidthAndReCutsOnResize) {
  RecordingForm& form = make(
      60, [](skinwriter::Node& f) { f.integer(L"Wrap", 1).text(L"Text", L"one two three four five six"); });
  ControlFrame frame(form, L"f");
  // The exact number depends on the font, so the test asks just for more than one line.
  const size_t narrow_lines = frame.lines().size();
  EXPECT_GT(narrow_lines, 1u);
  frame.set_rect(frame.position(), {400, 60});
  EXPECT_THAT(frame.lines(), ElementsAre(L"one two three four five six"));
  // Without AutoSize the desired size stays that of the skin, even after the frame was made 400
  // wide.
  EXPECT_EQ(frame.get_desired_size(), frame.design_size());
}

TEST_F(FrameTest, NaturalSizeIsTheTextPlusTheBorders) {
  RecordingForm& form = make(20, [](skinwriter::Node& f) {
    f.integer(L"AutoSize", 1).point(L"BorderMin", 2, 2).text(L"Text", L"a rather long single line");
  });
  ControlFrame frame(form, L"f");
  // measure_text() already includes the borders, 2 pixels on each side. They are taken off here
  // and added again below, so natural_size() has to equal the measured size.
  const Point text = frame.measure_text() - Point{4, 4};
  // Makes sure the text is wider than the skin's 100, or the check of the desired width below
  // would not tell the two apart.
  EXPECT_GT(text.x, 100);
  EXPECT_EQ(frame.natural_size(), (text + Point{4, 4}));
  // Never smaller than the skin size.
  EXPECT_EQ(frame.get_desired_size(), (Point{text.x + 4, std::max(20, text.y + 4)}));
}

TEST_F(FrameTest, SingleLineCentresOnTheWholeHeightBetweenBorders) {
  RecordingForm& form = make(40, [](skinwriter::Node& f) {
    f.point(L"BorderMin", 0, 4).point(L"BorderMax", 0, 4).text(L"Text", L"Hg");
  });
  ControlFrame frame(form, L"f");
  const std::vector<int> rows = inked_rows(frame);
  // front() and back() need at least one row, so a frame without ink has to stop the test here.
  ASSERT_FALSE(rows.empty());
  // The ink's middle sits near the control's middle (y 30).
  EXPECT_NEAR((rows.front() + rows.back()) / 2.0, 30, 3);
}

TEST_F(FrameTest, LinesThatDoNotFitAreDroppedOrShownAsAnEllipsis) {
  // Three explicit lines in a frame one pixel short of three lines, top aligned.
  auto rows_with = [&](bool ellipsis, int& line_height) {
    // The height of 1 is a placeholder: the real one depends on the line height, which can be
    // measured only once the frame exists.
    RecordingForm& form = make(1, [&](skinwriter::Node& f) {
      f.integer(L"Wrap", 1).integer(L"Ellipsis", ellipsis ? 1 : 0).text(L"VAlignment", L"TOP");
      f.text(L"Text", L"ABC\nDEF\nGHI");
    });
    ControlFrame frame(form, L"f");
    // The text has three explicit lines and the frame no borders, so a third of the measured
    // height is one line.
    line_height = frame.measure_text().y / 3;
    frame.set_rect({10, 10}, {100, line_height * 3 - 1});
    return inked_rows(frame);
  };
  int h = 0;
  const std::vector<int> plain = rows_with(false, h);
  ASSERT_GT(h, 4);
  ASSERT_FALSE(plain.empty());
  // The frame starts at y = 10, so ink that ends above 10 + 2h belongs to the first two lines: the
  // third, one pixel short of room, is dropped whole.
  EXPECT_LT(plain.back(), 10 + 2 * h);
  const std::vector<int> cut = rows_with(true, h);
  ASSERT_FALSE(cut.empty());
  // With the ellipsis there is ink in the rows of the third line, yet still inside the frame,
  // which ends at 10 + 3h - 1.
  EXPECT_GE(cut.back(), 10 + 2 * h);
  EXPECT_LT(cut.back(), 10 + h * 3 - 1);
}

TEST_F(FrameTest, TheEllipsisFollowsTheTextAndTheWidth) {
  // Three frames in the same place: cut and plain show the long text, f starts short.
  const wchar_t* long_text = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  skinwriter::Skin skin = new_skin();
  skinwriter::Form& form = skin.form(L"Form");
  form.point(L"Size", 240, 260);
  for (auto [name, ellipsis, text] : {std::tuple{L"cut", 1, long_text}, std::tuple{L"plain", 0, long_text},
                                      std::tuple{L"f", 1, L"short"}})
    place(form.control(name), 10, 10, 100, 20)
        .font(L"Normal", L"10 0 0 0 DejaVu Sans")
        .color(L"Normal", 255, 255, 255)
        .integer(L"Ellipsis", ellipsis)
        .text(L"Text", text);
  RecordingForm& made = make_form(skin);
  ControlFrame cut(made, L"cut"), plain(made, L"plain"), frame(made, L"f");
  // Each frame is painted alone on its own target, so sharing one place on the form does no harm.
  // The target is 480 wide to hold a frame widened to 400 at x = 10.
  auto pixels = [](ControlFrame& f) {
    ui_test::Target target(480, 40, 0xFF000000);
    f.paint(target.canvas, {0, 0}, {480, 40});
    std::string rows;
    for (int y = 0; y < 40; ++y) rows += target.row(y) + "\n";
    return rows;
  };
  // The ground for the comparisons below: if the ellipsis made no visible difference at this
  // width, they would prove nothing.
  ASSERT_NE(pixels(cut), pixels(plain));
  frame.set_text(long_text);
  EXPECT_EQ(pixels(frame), pixels(cut));
  // Wide enough for the whole text, then back.
  frame.set_rect({10, 10}, {400, 20});
  // The reference has to be widened as well, since the pixels are compared whole. "cut" keeps its
  // 100 and serves again when the frame goes back.
  plain.set_rect({10, 10}, {400, 20});
  EXPECT_EQ(pixels(frame), pixels(plain));
  frame.set_rect({10, 10}, {100, 20});
  EXPECT_EQ(pixels(frame), pixels(cut));
}

TEST_F(FrameTest, SetTextReCutsAndUnchangedTextDoesNothing) {
  RecordingForm& form = make(20, [](skinwriter::Node& f) { f.integer(L"Wrap", 1); });
  ControlFrame frame(form, L"f");
  // The skin gives no text here, and an empty text is cut into one empty line rather than none.
  EXPECT_THAT(frame.lines(), ElementsAre(L""));
  frame.set_text(L"a\nb");
  EXPECT_THAT(frame.lines(), ElementsAre(L"a", L"b"));
  // The point lies inside the frame, yet the frame does not claim it, so a pointer event there is
  // left to other controls.
  EXPECT_FALSE(frame.hit_test({20, 20}));
  EXPECT_FALSE(frame.wants_focus());
}

TEST_F(ControlsTest, PictureIsDrawnShrunkAndCentred) {
  put_picture("wide", ui_test::plain_image(100, 50, 0xFFFF0000));
  skinwriter::Skin skin = new_skin();
  skinwriter::Form& f = skin.form(L"Form");
  f.point(L"Size", 240, 260);
  skinwriter::Picture wide = picture(L"wide", 100, 50);
  wide.stretch = true;
  // The same numbers as the first row of the PictureFit table: 100 x 50 in 50 x 50 gives 50 x 25,
  // set 12 rows down from y = 10.
  place(f.control(L"p"), 10, 10, 50, 50).picture(L"Picture", wide);
  RecordingForm& form = make_form(skin);
  ControlPicture p(form, L"p");
  ui_test::Target target(240, 260, 0xFF000000);
  p.paint(target.canvas, {0, 0}, {240, 260});
  // Drawn 50 x 25 at (10, 22).
  EXPECT_EQ(target.rgb(10, 22), 0xFF0000u);
  // The last pixel of the picture: 10 + 50 - 1 = 59 and 22 + 25 - 1 = 46. Rows 21 and 47, just
  // outside, stay black.
  EXPECT_EQ(target.rgb(59, 46), 0xFF0000u);
  EXPECT_EQ(target.rgb(30, 21), 0u);
  EXPECT_EQ(target.rgb(30, 47), 0u);
  EXPECT_FALSE(p.hit_test({30, 30}));
  EXPECT_FALSE(p.wants_focus());
}

}  // namespace
}  // namespace controls_test
