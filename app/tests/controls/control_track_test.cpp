// The track control: the palette, pixels of the off-screen image (segments, blends, icons, the
// pointer), the image kept across drags and rebuilt on redraw or resize, the drag and click
// rules; the line processor's projection and the dimming of disconnections.
#include "app/controls/control_track.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gps/point.h"
#include "gps/transformation.h"
#include "model/marks.h"
#include "ui/draw/dib_surface.h"
#include "ui/tests/controls/controls_fixture.h"

namespace {

using skinner::Point;
using Item = ControlTrack::Item;
using Style = ControlTrack::ItemStyle;

// These expected colours leave the alpha byte at zero because image_rgb masks it off; a value with
// alpha would not compare equal.
constexpr uint32_t kBack = 0x0A141E;  // BackColor 10, 20, 30
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kBlack = 0x000000;
constexpr uint32_t kPin = 0xFFFF00, kPointer = 0xFF00FF;

// In the tests x and y are pixels from the centre of the image with y pointing up, so (-46.5, -20)
// lands left of the centre and below it. A joined item starts a segment that runs to the next item
// in the vector; an unjoined one ends the run.
Item item(double x, double y, int32_t index, bool joined, Style style = {}) {
  return Item{x, y, index, joined, style};
}
Style colour(int32_t index) {
  Style s;
  s.color_index = index;
  return s;
}

// The fixture is also the control's listener. It writes each callback down as text, so a test can
// compare the kind, the order and the coordinates of the calls in one go. It hears nothing until a
// test passes it to set_listener.
class ControlTrackTest : public controls_test::ControlsTest, public ControlTrack::Listener {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // The pictures are opaque and of a single colour, so one pixel tells whether an icon was drawn
    // there. Their sizes differ, 8 and 6, so that the pin still shows around a pointer centred on
    // the same place.
    put_picture("pin", ui_test::plain_image(8, 8, 0xFF000000 | kPin));
    put_picture("ptr", ui_test::plain_image(6, 6, 0xFF000000 | kPointer));
  }
  void TearDown() override {
    // The control was built on form_, so it goes before the base class tears its own things down.
    track_.reset();
    ControlsTest::TearDown();
  }

  // A 100 x 80 track control at (20, 10): Color0 to Color2 red, green, blue and nothing more.
  // Another control of the same looks, `also`, when given (placed where the first is).
  ControlTrack& make_track(const wchar_t* also = nullptr) {
    skinwriter::Skin skin = new_skin();
    skinwriter::Form& form = test_form(skin);
    looks(place(form.control(L"ctrlTrack"), 20, 10, 100, 80));
    if (also) looks(place(form.control(also), 20, 10, 100, 80));
    // The skin has to be complete before the form is made from it, and the form has to exist
    // before the control, which is looked up in it by name.
    make_form(skin);
    track_ = std::make_unique<ControlTrack>(*form_, L"ctrlTrack");
    return *track_;
  }
  // The widths act as half-widths: WidthSmall 2 gives a band reaching 2 px to either side of the
  // line, WidthBig 4 one reaching 4 px.
  void looks(skinwriter::Node& n) {
    n.color(L"BackColor", 10, 20, 30)
        .color(L"Color0", 255, 0, 0)
        .color(L"Color1", 0, 255, 0)
        .color(L"Color2", 0, 0, 255)
        .integer(L"WidthSmall", 2)
        .integer(L"WidthBig", 4)
        .picture(L"MarkPushpin", picture(L"pin", 8, 8))
        .picture(L"Pointer", picture(L"ptr", 6, 6));
  }

  // Rebuilds the image through a paint on a surface of the form's size.
  void render() {
    // The surface is thrown away afterwards. The tests look at the control's own image, which this
    // paint brings up to date if it is stale and otherwise just copies.
    skinner::DibSurface target({240, 260});
    skinner::Canvas canvas(target.create_canvas());
    track_->paint(canvas, {0, 0}, {240, 260});
  }
  // The coordinates are those of the control's image, not of the form: (0, 0) here is (20, 10) on
  // the form.
  uint32_t image_rgb(int x, int y) const { return track_->image().bitmap()->at(x, y) & 0xFFFFFF; }

  void on_track_down(Point p) override { calls_.push_back("down " + text(p)); }
  void on_track_click(Point p) override { calls_.push_back("click " + text(p)); }
  // The offset comes by reference, so the listener can change what the control goes on with;
  // setting it to zero takes the drag back.
  void on_track_drag(Point& d) override {
    calls_.push_back("drag " + text(d));
    if (cancel_drag_) d = {};
  }
  static std::string text(Point p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

  std::unique_ptr<ControlTrack> track_;
  std::vector<std::string> calls_;
  bool cancel_drag_ = false;
};

// Three colours are given and the palette has four entries: the missing ones add a single black at
// index 3, however many they are. The modulo in the segment colours therefore works with 4.
TEST_F(ControlTrackTest, PaletteHoldsTheDistinctColoursWithBlackOnceForTheMissingOnes) {
  ControlTrack& t = make_track();
  ASSERT_EQ(t.palette().size(), 4u);
  EXPECT_EQ(t.palette()[3], (skinner::Color{0, 0, 0, 255}));
  EXPECT_EQ(t.background_color(), (skinner::Color{10, 20, 30, 255}));
  EXPECT_EQ(t.small_width(), 2);
  EXPECT_EQ(t.big_width(), 4);
}

TEST_F(ControlTrackTest, EmptyItemsPaintTheBackgroundOnly) {
  make_track();
  render();
  for (auto [x, y] : {std::pair{0, 0}, {99, 79}, {50, 40}})
    EXPECT_EQ(image_rgb(x, y), kBack) << x << "," << y;
}

// With four entries a negative index wraps upwards: -1 becomes 3 (black) and -3 becomes 1 (green).
// The lowest int32_t is a multiple of 4 and gives entry 0. A plain % would leave -1 negative and
// index outside the palette.
TEST_F(ControlTrackTest, SegmentColourIsThePaletteEntryOfTheIndexModuloItsSize) {
  struct Case {
    int32_t index;
    uint32_t rgb;
  } cases[] = {{0, kRed}, {1, kGreen},  {2, kBlue},   {3, kBlack},
               {4, kRed}, {-1, kBlack}, {-3, kGreen}, {-2147483647 - 1, kRed}};
  ControlTrack& t = make_track();
  for (const Case& c : cases) {
    // The segment runs level through the centre, along row 40 from column 20 to 80, so (50, 40) is
    // inside the band and (50, 30) is 10 px clear of it.
    t.items() = {item(-30, 0, 0, true, colour(c.index)), item(30, 0, 1, false)};
    t.redraw();
    render();
    EXPECT_EQ(image_rgb(50, 40), c.rgb) << "colour index " << c.index;
    EXPECT_EQ(image_rgb(50, 30), kBack) << "the band is only 2 px wide on each side";
  }
}

TEST_F(ControlTrackTest, DimmedEndDrawsTheSegmentWithAlpha63) {
  ControlTrack& t = make_track();
  Style dimmed;
  dimmed.dimmed = true;
  // The dimmed style sits on the second item, the one the segment leads into, while the colour
  // comes from the first, the one it starts from.
  t.items() = {item(-30, 0, 0, true, colour(0)), item(30, 0, 1, false, dimmed)};
  t.redraw();
  render();
  const uint32_t p = image_rgb(50, 40);
  // Over the background 10, 20, 30: red 10 + 245 x 63/255, green and blue a quarter less.
  EXPECT_NEAR(static_cast<int>(p >> 16), 10 + 245 * 63 / 255, 2);
  // In whole numbers the blend gives red 10 + 60 = 70, green 20 - 4 = 16 and blue 30 - 7 = 23. The
  // tolerance of 2 leaves room for the rounding of the blend.
  EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 20 - 20 * 63 / 255, 2);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 30 - 30 * 63 / 255, 2);
}

TEST_F(ControlTrackTest, TopPassIsDrawnOverTheFirstAndWideUsesTheBigWidth) {
  ControlTrack& t = make_track();
  Style top = colour(1);
  // In vector order alone the red segment would cover the green at the crossing. Green at (50, 40)
  // therefore shows that top items are drawn in a later pass.
  top.top = true;
  top.wide = true;
  // The green top segment comes first in the vector, the red one crosses it later.
  t.items() = {item(0, -30, 0, true, top), item(0, 30, 1, false), item(-30, 0, 2, true, colour(0)),
               item(30, 0, 3, false)};
  t.redraw();
  render();
  EXPECT_EQ(image_rgb(50, 40), kGreen);
  // Row 20 is far from the crossing, so this pixel, 3 px to the right of the green line, depends
  // on the wide band alone.
  EXPECT_EQ(image_rgb(53, 20), kGreen) << "half-width 4 reaches 3 px off the line";
  EXPECT_EQ(image_rgb(30, 42), kBack) << "half-width 2 does not";
}

// A segment of no length has no direction to build a band from, so the point needs a shape of its
// own. Both ways to get there are tried: a joined item with no successor, and two items at one
// place. Pixels 3 px out stay background with a half-width of 2.
TEST_F(ControlTrackTest, LoneOrRepeatedPointDrawsADiamondOfTheHalfWidth) {
  ControlTrack& t = make_track();
  for (auto items : {std::vector<Item>{item(0, 0, 0, true, colour(2))},
                     std::vector<Item>{item(0, 0, 0, true, colour(2)), item(0, 0, 1, false)}}) {
    t.items() = items;
    t.redraw();
    render();
    EXPECT_EQ(image_rgb(50, 40), kBlue);
    EXPECT_EQ(image_rgb(50, 37), kBack);
    EXPECT_EQ(image_rgb(53, 40), kBack);
  }
}

// The end must move along the ray, not by clamping x and y separately. Clamped to half the image,
// 50 and 40, the line would pass column 85 near row 40 + 35 x 40 / 50 = 68, and the pixel at (85,
// 75) would be missed.
TEST_F(ControlTrackTest, FarEndpointIsPulledAlongItsRayToTheEdgeOfTheBox) {
  ControlTrack& t = make_track();
  t.items() = {item(0, 0, 0, true, colour(0)), item(10000, -10000, 1, false)};
  t.redraw();
  render();
  // Down and to the right at 45 degrees from the centre (50, 40).
  EXPECT_EQ(image_rgb(85, 75), kRed);
  EXPECT_EQ(image_rgb(95, 60), kBack);
}

// Skipping a segment because both its ends lie outside the image would lose these. For the top
// edge y = 41.5 is row 40 - 41.5 = -1.5, and the band from -3.5 to 0.5 still covers half of row 0.
TEST_F(ControlTrackTest, ASegmentJustOutsideTheImageStillShadesItsEdge) {
  // Bands of half-width 2 centred 1.5 px beyond each edge of the 100 x 80 image: half of the edge
  // row or column is covered.
  struct Case {
    const char* edge;
    double x1, y1, x2, y2;
    int px, py;
  } cases[] = {
      {"top", -30, 41.5, 30, 41.5, 50, 0},     {"bottom", -30, -41.5, 30, -41.5, 50, 79},
      {"left", -51.5, -20, -51.5, 20, 0, 40},  {"right", 51.5, -20, 51.5, 20, 99, 40},
  };
  ControlTrack& t = make_track();
  for (const Case& c : cases) {
    t.items() = {item(c.x1, c.y1, 0, true, colour(0)), item(c.x2, c.y2, 1, false)};
    t.redraw();
    render();
    const uint32_t p = image_rgb(c.px, c.py);
    // The edge pixel has to be a blend: the background colour would mean the segment was dropped,
    // full red that its partial cover was ignored.
    EXPECT_NE(p, kBack) << c.edge;
    EXPECT_NE(p, kRed) << c.edge;
  }
}

TEST_F(ControlTrackTest, IconsWithANegativeLeftOrTopAreNotDrawnAndUnknownTypesHaveNone) {
  ControlTrack& t = make_track();
  Style pin;
  pin.mark_type = MarkType::Pushpin;
  // left = trunc(x + 50 + 0.5 - 4): -1 for x = -48 (not drawn, though 7 of its 8 columns would
  // show), 0 for x = -46.5.
  t.items() = {item(-48, 20, 0, false, pin), item(-46.5, -20, 1, false, pin)};
  t.redraw();
  render();
  // The first icon would start at column -1 and row trunc(40 - 20 + 0.5 - 4) = 16, so (1, 16)
  // would be inside it if it were drawn.
  EXPECT_EQ(image_rgb(1, 16), kBack);
  // The second icon covers columns 0 to 7 and rows 56 to 63; this pixel and the next one checked
  // are its opposite corners.
  EXPECT_EQ(image_rgb(0, 56), kPin);
  EXPECT_EQ(image_rgb(7, 63), kPin);

  // Types below zero and above the known ones must be turned away before they pick a picture. The
  // lowest int32_t is written as a subtraction because 2147483648 does not fit an int before the
  // minus is applied.
  for (int32_t type : {-1, 1, 7, 100, -2147483647 - 1}) {
    Style s;
    s.mark_type = type;
    t.items() = {item(0, 0, 0, false, s)};
    t.redraw();
    render();
    EXPECT_EQ(image_rgb(50, 40), kBack) << "type " << type;
    EXPECT_EQ(t.mark_picture(type).get_bitmap(), nullptr);
  }
}

TEST_F(ControlTrackTest, PointerIsDrawnOverEveryMarkIcon) {
  ControlTrack& t = make_track();
  Style pin;
  pin.mark_type = MarkType::Pushpin;
  // The pointer item comes first, the mark after it at the same place.
  t.items() = {item(0, 0, 1, false, Style::pointer_style()), item(0, 0, 0, false, pin)};
  t.redraw();
  render();
  EXPECT_EQ(image_rgb(50, 40), kPointer);
  // The pin starts at trunc(50.5 - 4) = 46 and the pointer at trunc(50.5 - 3) = 47, so the pin's
  // corner pixel (46, 36) is left uncovered.
  EXPECT_EQ(image_rgb(46, 36), kPin) << "the mark shows around the smaller pointer";
}

TEST_F(ControlTrackTest, ImageIsRebuiltOnlyAfterRedrawOrANewSize) {
  ControlTrack& t = make_track();
  t.items() = {item(0, 0, 0, true, colour(0))};
  render();
  EXPECT_EQ(image_rgb(50, 40), kRed);
  // items() gives direct access to the vector, so the control does not learn of a change made
  // through it; whoever changes the items has to call redraw() to see them drawn.
  t.items().clear();
  render();
  EXPECT_EQ(image_rgb(50, 40), kRed) << "no redraw: the cached image is copied";
  t.reload_properties();
  render();
  EXPECT_EQ(image_rgb(50, 40), kRed) << "reloading the looks keeps the image";
  // A new size makes the kept image useless, so this paint rebuilds it without a redraw. The items
  // were cleared above, hence the background at the new centre (30, 60).
  t.set_rect(t.position(), {60, 120});
  render();
  EXPECT_EQ(t.image().size(), (Point{60, 120}));
  EXPECT_EQ(image_rgb(30, 60), kBack);
  t.items() = {item(0, 0, 0, true, colour(1))};
  t.redraw();
  EXPECT_TRUE(t.is_stale());
  render();
  EXPECT_EQ(image_rgb(30, 60), kGreen) << "drawn about the new centre";
}

// Each case paints a first line and then a changed one on the same control, and compares every
// pixel with a control that draws the last items from nothing. The count of full renders shows
// whether the kept image was really used, since equal pixels alone would not.
TEST_F(ControlTrackTest, ANewPointThatExtendsTheLineAddsItsSegmentToTheKeptImage) {
  Style pin = colour(0);
  pin.mark_type = MarkType::Pushpin;
  Style current = colour(1);
  current.wide = current.top = true;
  Style pointer = Style::pointer_style();
  // The main screen's shape: an older run, the current one on top, the pointer at the end.
  const std::vector<Item> line = {item(-40, -20, 0, true, pin), item(-20, -10.5, 1, true),
                                  item(-5.3, 0, 2, true, current), item(3.7, 2.2, 3, true, current)};
  auto extended = [&](std::vector<Item> items, std::vector<Item> more) {
    items.insert(items.end(), more.begin(), more.end());
    return items;
  };
  // Paints the items once, as a redraw does; the image's pixels afterwards.
  auto paint = [&](ControlTrack& track, const std::vector<Item>& items) {
    track.items() = items;
    track.redraw();
    skinner::DibSurface target({240, 260});
    skinner::Canvas canvas(target.create_canvas());
    track.paint(canvas, {0, 0}, {240, 260});
    // Whole pixels are copied, alpha included, so the comparison is stricter than one through
    // image_rgb.
    const auto& b = *track.image().bitmap();
    return std::vector<uint32_t>(b.pixels(), b.pixels() + b.width() * b.height());
  };
  struct Case {
    const char* what;
    std::vector<Item> next;
    // A count of 1 means that the paints after the first one added to the kept image or left it
    // alone. In the last case there are four paints and three full renders: the first, the pan and
    // one of the two that follow it, so exactly one of those two was kept.
    int full_renders;                          // after the first paint, this one and those in `then`
    std::vector<std::vector<Item>> then = {};  // painted after next, in turn; the pixels are the last's
  };
  const std::vector<Item> first = extended(line, {item(9.1, 7.4, 4, false, pointer)});
  const Case cases[] = {
      {"a new top segment only extends the line",
       extended(line, {item(9.1, 7.4, 4, true, current), item(15, 9.6, 5, false, pointer)}), 1},
      {"the same items again", first, 1},
      {"a new segment in the first pass is drawn before the top ones",
       {item(-40, -20, 0, true, pin), item(-20, -10.5, 1, true), item(-10, -4, 2, true),
        item(-5.3, 0, 3, true, current), item(9.1, 7.4, 4, false, pointer)},
       2},
      {"a pan moves every segment",
       {item(-39.5, -20, 0, true, pin), item(-19.5, -10.5, 1, false, pointer)},
       2},
      {"after a pan the points that follow it are kept again",
       {item(-39.5, -20, 0, true, pin), item(-19.5, -10.5, 1, false, pointer)},
       3,
       {{item(-39.5, -20, 0, true, pin), item(-19.5, -10.5, 1, true), item(-10, -4, 2, false, pointer)},
        {item(-39.5, -20, 0, true, pin), item(-19.5, -10.5, 1, true), item(-10, -4, 2, true),
         item(0, 3, 3, false, pointer)}}},
  };
  for (const Case& c : cases) {
    // make_track makes a form again, so the control built on the previous case's form has to go
    // first.
    track_.reset();
    ControlTrack& kept = make_track();
    paint(kept, first);
    std::vector<uint32_t> incremental = paint(kept, c.next);
    for (const std::vector<Item>& items : c.then) incremental = paint(kept, items);
    EXPECT_EQ(kept.full_renders(), c.full_renders) << c.what;
    track_.reset();
    // The comparison control is new but stands on the same form, with the same looks and size, so
    // a difference in pixels can come only from how the image was built.
    track_ = std::make_unique<ControlTrack>(*form_, L"ctrlTrack");
    EXPECT_EQ(paint(*track_, c.then.empty() ? c.next : c.then.back()), incremental)
        << c.what << ": the pixels of a drawing from scratch";
  }
}

TEST_F(ControlTrackTest, ARedrawRepaintsWhereTheOldOrTheNewDrawingIsAndTheScreenMatchesAFreshOne) {
  ControlTrack& shown = make_track(L"ctrlFresh");
  // A control of the same looks, never on the screen: each drawing from scratch.
  ControlTrack fresh(*form_, L"ctrlFresh");
  // Both controls have the same rectangle on the form; a visible second one would be painted there
  // too and spoil the comparison.
  fresh.set_visible(false);
  Style pin = colour(0);
  pin.mark_type = MarkType::Pushpin;
  // A short stroke of 10 px with a pin at its start and the pointer at its end, so a move has
  // icons as well as a segment to clear away.
  auto short_line = [&](double x, double y) {
    return std::vector<Item>{item(x, y, 0, true, pin), item(x + 10, y + 0.4, 1, true),
                             item(x + 10, y + 0.4, 2, false, Style::pointer_style())};
  };
  struct Case {
    const char* what;
    std::vector<Item> items;
    bool in_part;  // the redraw leaves the rest of the control as it is
  };
  const Case cases[] = {
      {"a small move in the top left", short_line(-39.6, 30.3), true},
      {"the line moves to the other corner: the old one goes", short_line(20, -25), false},
      {"a stroke only grows",
       [&] {
         std::vector<Item> items = short_line(20, -25);
         // The new item goes before the last one, so the pointer stays at the end of the line and
         // the old stroke is unchanged.
         items.insert(items.end() - 1, item(28, -20, 2, true));
         return items;
       }(),
       true},
      {"nothing left to draw", {}, true},
  };
  shown.items() = short_line(-40, 30);
  shown.redraw();
  // The first drawing has to be on the screen before the cases begin. The cases then build on each
  // other: each one must clear what the one before it drew.
  paint_now(*form_);
  for (const Case& c : cases) {
    shown.items() = c.items;
    shown.redraw();
    // The size of the pending paint is read before paint_now, which carries that paint out.
    const Point pending = form_->dirty_size();
    EXPECT_GT(pending.x * pending.y, 0) << c.what << ": a paint is asked for";
    if (c.in_part) {
      EXPECT_LT(pending.x * pending.y, 100 * 80) << c.what << ": only the old drawing's tiles";
    }
    paint_now(*form_);
    fresh.items() = c.items;
    fresh.redraw();
    skinner::DibSurface scratch({240, 260});
    skinner::Canvas canvas(scratch.create_canvas());
    fresh.paint(canvas, {0, 0}, {240, 260});
    int differ = 0;
    // Pixel (x, y) of the control is (20 + x, 10 + y) on the form. The whole control is compared,
    // so leftovers of the old drawing outside the repainted part are found as well.
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 100; ++x)
        differ += rgb(*form_, 20 + x, 10 + y) != (fresh.image().bitmap()->at(x, y) & 0xFFFFFF);
    EXPECT_EQ(differ, 0) << c.what << ": pixels on the screen unlike a drawing from scratch";
  }
}

TEST_F(ControlTrackTest, PaintLogsTheTimeOfEachStepAndACopyOnlyTheLast) {
  ControlTrack& t = make_track();
  test_support::set_log(true);
  render();
  render();
  const std::wstring log = test_support::log_text();
  auto count = [&log](const wchar_t* needle) {
    int n = 0;
    // The search goes on one character after each match, which ends the loop once find has nothing
    // more to return.
    for (size_t at = log.find(needle); at != std::wstring::npos; at = log.find(needle, at + 1)) ++n;
    return n;
  };
  // The first paint rebuilds the image, the second only copies it.
  EXPECT_EQ(count(L"ControlTrack::paint1 "), 1);
  EXPECT_EQ(count(L"ControlTrack::paint2 "), 1);
  EXPECT_EQ(count(L"ControlTrack::paint3 "), 1);
  EXPECT_EQ(count(L"ControlTrack::paint4 "), 2);
  EXPECT_FALSE(t.is_stale());
}

// The two limits are separate. A release at (1, -1) is a click without a drag, one at (10, 0) or
// (2, 14) gives both calls with the drag first, and one at 15 px straight or more is a drag alone.
TEST_F(ControlTrackTest, ReleaseDistanceDecidesBetweenDragAndClick) {
  struct Case {
    int dx, dy;
    std::vector<std::string> calls;
  } cases[] = {
      {0, 0, {"down 50,50", "click 50,50"}},
      {1, -1, {"down 50,50", "click 51,49"}},
      {10, 0, {"down 50,50", "drag 10,0", "click 60,50"}},
      {2, 14, {"down 50,50", "drag 2,14", "click 52,64"}},
      {20, 0, {"down 50,50", "drag 20,0"}},
      {0, -15, {"down 50,50", "drag 0,-15"}},
  };
  ControlTrack& t = make_track();
  t.set_listener(this);
  for (const Case& c : cases) {
    calls_.clear();
    t.on_pointer_down({50, 50}, false);
    // No move comes between press and release, so the drag reported here is worked out from the
    // two points themselves.
    t.on_pointer_up({50 + c.dx, 50 + c.dy}, false);
    EXPECT_EQ(calls_, c.calls) << c.dx << "," << c.dy;
  }
  // The listener may take the drag back: the click test then sees no movement.
  cancel_drag_ = true;
  calls_.clear();
  t.on_pointer_down({50, 50}, false);
  // The release is 40 px away, far beyond the click limit, yet it counts as a click because the
  // listener zeroed the offset first. The click still reports the real release point, 90,50.
  t.on_pointer_up({90, 50}, false);
  EXPECT_THAT(calls_, ::testing::ElementsAre("down 50,50", "drag 40,0", "click 90,50"));
}

TEST_F(ControlTrackTest, DragShiftsTheCachedImageOnTheScreenWithoutRebuildingIt) {
  ControlTrack& t = make_track();
  t.items() = {item(0, 0, 0, true, colour(0))};
  t.redraw();
  paint_now(*form_);
  // The control is at (20, 10): its centre is (70, 50) on the form.
  EXPECT_EQ(rgb(*form_, 70, 50), kRed);
  t.on_pointer_move({80, 60});
  EXPECT_EQ(t.drag_offset(), (Point{}));  // without a listener nothing moves
  t.set_listener(this);
  t.on_pointer_down({70, 50}, false);
  // Moving from (70, 50) to (80, 55) gives the offset (10, 5), so the red centre has to turn up at
  // (80, 55) although the items are unchanged and nothing is stale.
  t.on_pointer_move({80, 55});
  paint_now(*form_);
  EXPECT_EQ(t.drag_offset(), (Point{10, 5}));
  EXPECT_FALSE(t.is_stale());
  EXPECT_EQ(rgb(*form_, 80, 55), kRed);
  EXPECT_NE(rgb(*form_, 70, 50), kRed);
  t.on_pointer_up({80, 55}, false);
  // The kept image was drawn for the position before the drag. A redraw after the release drops
  // the offset; keeping it would shift the new image a second time.
  t.redraw();
  paint_now(*form_);
  EXPECT_EQ(t.drag_offset(), (Point{})) << "a rebuilt image starts unshifted";
  EXPECT_EQ(rgb(*form_, 70, 50), kRed);
}

TEST_F(ControlTrackTest, StylusDragOnTheFormReachesTheListenerInFormCoordinates) {
  ControlTrack& t = make_track();
  t.set_listener(this);
  namespace headless = platform::window::headless;
  // The headless input takes screen coordinates, so the window's origin is added to each point.
  const Point o = form_->get_window_origin();
  headless::press(o.x + 40, o.y + 30);
  headless::move_to(o.x + 50, o.y + 33);
  // The check is handed over as a step between the move and the release, because the offset has to
  // be read while the stylus is still down.
  headless::call([&] { EXPECT_EQ(t.drag_offset(), (Point{10, 3})); });
  headless::release(o.x + 52, o.y + 33);
  run_script(*form_);
  // The move to (50, 33) shifts the image but makes no call of its own; the one drag reported is
  // the release minus the press, 52,33 - 40,30 = 12,3.
  EXPECT_THAT(calls_, ::testing::ElementsAre("down 40,30", "drag 12,3", "click 52,33"));
}

// Where two items share an index, the unjoined one ends the segment coming in and the joined one
// starts the next. The other way round the line would break there. Equal items compare false in
// both directions, as sorting requires.
TEST(ControlTrackOrder, ItemsSortByIndexThenUnjoinedFirst) {
  EXPECT_TRUE(ControlTrack::item_less(item(0, 0, 1, true), item(0, 0, 2, false)));
  EXPECT_TRUE(ControlTrack::item_less(item(0, 0, 2, false), item(0, 0, 2, true)));
  EXPECT_FALSE(ControlTrack::item_less(item(0, 0, 2, true), item(0, 0, 2, false)));
  EXPECT_FALSE(ControlTrack::item_less(item(0, 0, 2, true), item(0, 0, 2, true)));
}

// ---- LineProcessor --------------------------------------------------------------------------

class LineProcessorTest : public ::testing::Test {
 protected:
  // The centre is given as longitude 10, latitude 60, and the scale as 2 metres a pixel.
  void SetUp() override {
    transformation_.set_center(10.0, 60.0);
    transformation_.set_scale(2.0);
  }
  gps::SimpleTransformation transformation_;
  std::vector<Item> items_;
};

TEST_F(LineProcessorTest, ProjectsFixedUnitsAndDegreesThroughTheTransformation) {
  // The line processor writes into the vector it was given, so the results are read from items_.
  LineProcessor lines(items_, transformation_);
  // 0.01 degree east and north of the centre at latitude 60: cos 60 = 0.5, 2 metres a pixel.
  gps::Track::LevelRecord entry{gps::to_fixed_units(10.01), gps::to_fixed_units(60.01), 7, 0};
  lines.on_line(entry, true);
  gps::Point p;
  p.longitude = 9.99;
  p.latitude = 60.0;
  Style s = Style::pointer_style();
  EXPECT_TRUE(lines.add_position(8, p, false, s));
  ASSERT_EQ(items_.size(), 2u);
  // The distance is about 1111.11 m: north this gives 1111.11 / 2 = 555.56 px, east it is halved
  // by the latitude first, 277.78 px.
  const double metres = 111111.111111 * 0.01;
  EXPECT_NEAR(items_[0].x, metres * 0.5 / 2.0, 0.01);
  EXPECT_NEAR(items_[0].y, metres / 2.0, 0.01);
  EXPECT_EQ(items_[0].point_index, 7);
  EXPECT_TRUE(items_[0].joined);
  EXPECT_FALSE(items_[0].style.pointer);
  EXPECT_NEAR(items_[1].x, -metres * 0.5 / 2.0, 0.01);
  EXPECT_NEAR(items_[1].y, 0.0, 1e-6);
  EXPECT_EQ(items_[1].point_index, 8);
  EXPECT_TRUE(items_[1].style.pointer);
  EXPECT_TRUE(lines.contains_index(7));
  EXPECT_FALSE(lines.contains_index(9));
}

TEST_F(LineProcessorTest, TrackPointsOutsideLevelZeroAreNotAdded) {
  // The directory is declared before the track, so it is destroyed after it, when the track no
  // longer uses its files.
  test_support::TempHome home("morlenta-lines-");
  {
    gps::Track track(home.path("track"));
    gps::Point p;
    p.longitude = 10.0;
    p.latitude = 60.0;
    p.altitude = 100;
    ASSERT_TRUE(track.add(p, true));
    LineProcessor lines(items_, transformation_);
    EXPECT_TRUE(lines.add_track_point(0, &track, true, Style{}));
    // The track has a single point, index 0, so 1 is the first index past its end. The count of
    // items after the block shows that a refused point adds nothing.
    for (int32_t index : {1, -1, 1000}) EXPECT_FALSE(lines.add_track_point(index, &track, true, Style{}));
    EXPECT_FALSE(lines.add_track_point(0, nullptr, true, Style{}));
  }
  ASSERT_EQ(items_.size(), 1u);
  // Within the fixed units' step (under a centimetre).
  EXPECT_NEAR(items_[0].x, 0.0, 0.01);
  EXPECT_NEAR(items_[0].y, 0.0, 0.01);
}

TEST(UnjoinTimeGoingBack, NoSegmentLeadsIntoARunThatBeginsEarlier) {
  test_support::TempHome home("morlenta-lines-");
  gps::Track track(home.path("track"));
  // Seconds of the points: 0 1 2 | 100 101 (a gap forward) | 50 51 (the time went back).
  const int seconds[] = {0, 1, 2, 100, 101, 50, 51};
  for (int i = 0; i < 7; ++i) {
    gps::Point p;
    p.latitude = 60.0;
    p.longitude = 10.0 + i * 1e-4;
    p.altitude = 100;
    // File times count in steps of 100 nanoseconds, ten million to the second.
    p.time.set_file_time(128554920000000000ull + static_cast<uint64_t>(seconds[i]) * 10'000'000);
    ASSERT_TRUE(track.add(p, true));
  }
  const std::vector<Mark> marks = {Mark(L"", 0, MarkType::Track_begin, 0.0, true),
                                   Mark(L"", 3, MarkType::Disconnect, 0.0, true),
                                   Mark(L"", 5, MarkType::Disconnect, 0.0, true)};
  std::vector<Item> items;
  // Every item starts out joined, so an unjoined one afterwards is the work of the function under
  // test.
  for (int32_t i = 0; i < 7; ++i) items.push_back(item(0, 0, i, true));
  unjoin_time_going_back(track, marks, items);
  std::vector<int32_t> unjoined;
  for (const Item& i : items)
    if (!i.joined) unjoined.push_back(i.point_index);
  // Item 4 is the last one before the disconnection at 5, where the time goes from 101 back to 50;
  // unjoining it removes the segment from 4 to 5. At 3 the time goes from 2 forward to 100, so
  // item 2 keeps its segment.
  EXPECT_EQ(unjoined, std::vector<int32_t>{4});  // the gap forward stays joined (dimmed)
}

TEST(FlagDisconnectItems, DimsTheFirstItemAtOrAfterEachDisconnection) {
  auto mark = [](int32_t index, int32_t type) { return Mark(L"", index, type, 0.0, true); };
  struct Case {
    std::vector<Mark> marks;
    std::vector<int32_t> dimmed;  // point indexes of the dimmed items
  } cases[] = {
      {{}, {}},
      {{mark(4, MarkType::Disconnect)}, {5}},
      {{mark(2, MarkType::Disconnect)}, {2}},
      {{mark(3, MarkType::Pushpin), mark(8, MarkType::Disconnect)}, {8}},
      {{mark(6, MarkType::Disconnect), mark(7, MarkType::Disconnect)}, {8}},
      {{mark(20, MarkType::Disconnect)}, {}},
  };
  for (const Case& c : cases) {
    std::vector<Item> items;
    // The item indexes have gaps, so a mark may fall between two of them: 4 goes to item 5, while
    // 6 and 7 both go to item 8, which is dimmed once. Nothing follows 20, so that mark dims
    // nothing.
    for (int32_t i : {0, 2, 5, 8, 9}) items.push_back(item(0, 0, i, true));
    flag_disconnect_items(c.marks, items);
    std::vector<int32_t> dimmed;
    for (const Item& i : items)
      if (i.style.dimmed) dimmed.push_back(i.point_index);
    EXPECT_EQ(dimmed, c.dimmed);
  }
}

}  // namespace

namespace {

// A mark acts on the first item at or after its index. A checked mark that starts a run takes the
// next colour, an unchecked one gives colour 0, and the last run is wide and on top. Two marks
// meeting on one item both count for the colour, 2, and the later one gives the icon.
TEST(StyleItemsFromMarks, RunsColoursWidthIconsAndDimmingFollowTheMarks) {
  auto mark = [](int32_t index, int32_t type, bool checked = true) {
    return Mark(L"", index, type, 0.0, checked);
  };
  struct Case {
    const char* what;
    std::vector<Mark> marks;
    std::string colours;  // per item with indexes 0, 2, 5, 8, 9
    std::string wide;     // 1: wide and top
    std::string icons;    // mark type per item
    std::string dimmed;
  } cases[] = {
      {"no marks", {}, "00000", "11111", "00000", "00000"},
      {"track begin", {mark(0, MarkType::Track_begin)}, "11111", "11111", "60000", "00000"},
      {"pushpin",
       {mark(0, MarkType::Track_begin), mark(5, MarkType::Pushpin)},
       "11222",
       "00111",
       "60500",
       "00000"},
      {"unchecked pass",
       {mark(0, MarkType::Track_begin), mark(4, MarkType::Pass, false)},
       "11000",
       "00111",
       "60400",
       "00000"},
      {"break does not start a run",
       {mark(0, MarkType::Track_begin), mark(3, MarkType::Break)},
       "11111",
       "11111",
       "60200",
       "00000"},
      {"disconnect",
       {mark(0, MarkType::Track_begin), mark(7, MarkType::Disconnect)},
       "11122",
       "00011",
       "60030",
       "00010"},
      {"two marks on one item",
       {mark(6, MarkType::Pass), mark(7, MarkType::Pushpin)},
       "00022",
       "00011",
       "00050",
       "00000"},
      {"mark beyond the items", {mark(20, MarkType::Pushpin)}, "00000", "11111", "00000", "00000"},
  };
  for (const Case& c : cases) {
    std::vector<Item> items;
    for (int32_t i : {0, 2, 5, 8, 9}) items.push_back(item(0, 0, i, true));
    style_items_from_marks(c.marks, items);
    std::string colours, wide, icons, dimmed;
    for (const Item& i : items) {
      // Each item adds one character, so position in the string stands for the item; this holds as
      // long as colour indexes and mark types stay below 10.
      colours += std::to_string(i.style.color_index);
      // An item counts as 1 when it is both wide and top; one flag without the other shows as 0
      // and fails the comparison.
      wide += i.style.wide && i.style.top ? '1' : '0';
      icons += std::to_string(i.style.mark_type);
      dimmed += i.style.dimmed ? '1' : '0';
    }
    EXPECT_EQ(colours, c.colours) << c.what;
    EXPECT_EQ(wide, c.wide) << c.what;
    EXPECT_EQ(icons, c.icons) << c.what;
    EXPECT_EQ(dimmed, c.dimmed) << c.what;
  }
}

}  // namespace
