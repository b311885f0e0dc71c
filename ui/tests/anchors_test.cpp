// Anchored placement of a control and placement codes of a form window, each from a table.
#include "ui/anchors.h"

#include <gtest/gtest.h>

#include "ui/keys.h"
#include "ui/placement.h"

namespace {

using skinner::Anchor;
using skinner::AxisPlacement;
using skinner::Point;

// The match is exact, and text that is no anchor name gives MIN_SIDE instead of an error: a
// different case, a trailing space and the empty string all end there.
TEST(Anchors, TextsMatchExactly) {
  EXPECT_EQ(skinner::anchor_from_text(L"MIN_SIDE"), skinner::MIN_SIDE);
  EXPECT_EQ(skinner::anchor_from_text(L"BOTH_SIDE"), skinner::BOTH_SIDE);
  EXPECT_EQ(skinner::anchor_from_text(L"MAX_SIDE"), skinner::MAX_SIDE);
  EXPECT_EQ(skinner::anchor_from_text(L"RATIO"), skinner::RATIO);
  EXPECT_EQ(skinner::anchor_from_text(L"CENTER"), skinner::CENTER);
  EXPECT_EQ(skinner::anchor_from_text(L"center"), skinner::MIN_SIDE);
  EXPECT_EQ(skinner::anchor_from_text(L"CENTER "), skinner::MIN_SIDE);
  EXPECT_EQ(skinner::anchor_from_text(L""), skinner::MIN_SIDE);
}

// Each row gives one anchor with its container and design numbers, and want holds the expected
// position and size. Position includes the container's origin, so an offset of 20 at origin 10
// lands at 30 for MIN_SIDE.
TEST(Anchors, PlacementOnOneAxis) {
  struct Case {
    const char* what;
    Anchor anchor;
    int32_t origin, size, design, offset, design_size;
    AxisPlacement want;
  };
  // A container designed 100 wide, now 200 wide at origin 10, unless a case says otherwise.
  const Case cases[] = {
      {"min keeps its offset", skinner::MIN_SIDE, 10, 200, 100, 20, 30, {30, 30}},
      {"both grows with the container", skinner::BOTH_SIDE, 10, 200, 100, 20, 30, {30, 130}},
      {"both shrinks with it", skinner::BOTH_SIDE, 10, 50, 100, 20, 30, {30, -20}},
      {"max keeps the far distance", skinner::MAX_SIDE, 10, 200, 100, 20, 30, {130, 30}},
      {"ratio scales offset and size", skinner::RATIO, 10, 200, 100, 20, 30, {50, 60}},
      {"ratio truncates each end", skinner::RATIO, 0, 150, 100, 1, 1, {1, 2}},
      {"center keeps the relative centre", skinner::CENTER, 10, 200, 100, 20, 30, {65, 30}},
      {"negative offset, min", skinner::MIN_SIDE, 10, 200, 100, -5, 30, {5, 30}},
      {"negative offset, ratio truncates toward zero", skinner::RATIO, 0, 150, 100, -3, 10, {-4, 14}},
      {"negative offset, center", skinner::CENTER, 0, 200, 100, -10, 10, {-15, 10}},
      {"zero size stays zero", skinner::CENTER, 0, 200, 100, 40, 0, {80, 0}},
      {"zero design: ratio as min", skinner::RATIO, 10, 200, 0, 20, 30, {30, 30}},
      {"zero design: center as min", skinner::CENTER, 10, 200, 0, 20, 30, {30, 30}},
      {"unchanged container", skinner::RATIO, 0, 100, 100, 20, 30, {20, 30}},
  };
  // BOTH_SIDE adds the container's growth to the size, 30 + (200 - 100) = 130, and does not clamp:
  // 30 + (50 - 100) = -20. MAX_SIDE keeps the distance 100 - 20 - 30 = 50, so 210 - 50 - 30 = 130.
  // RATIO scales both ends and subtracts: with 1.5, ends 1 and 2 become 1 and 3, size 2; ends -3
  // and 7 become -4 and 10, size 14. CENTER scales the middle: 35 becomes 70, then 10 + 70 - 15 =
  // 65.
  for (const Case& c : cases) {
    EXPECT_EQ(skinner::place_on_axis(c.anchor, c.origin, c.size, c.design, c.offset, c.design_size), c.want)
        << c.what;
  }
}

// The product 999 * 2'000'000'000 is far beyond 32 bits, though the quotient 1'998'000'000 fits,
// so the multiplication needs a wider type. The far end scales to 2'000'000'000, which leaves a
// size of 2'000'000.
TEST(Anchors, LargeValuesDoNotOverflow) {
  AxisPlacement p = skinner::place_on_axis(skinner::RATIO, 0, 2'000'000'000, 1000, 999, 1);
  EXPECT_EQ(p.position, 1'998'000'000);
  EXPECT_EQ(p.size, 2'000'000);
}

TEST(FormPlacement, CodesPerAxis) {
  // Work area (0, 26) 240 x 268; parent window at (20, 40), 200 x 200; the form needs 100 x 50,
  // is now 80 x 60, sits at (7, 9) and its skin says (3, 4).
  skinner::PlacementInput base;
  base.need = {100, 50};
  // Narrower than the need but taller than it, so the row for other codes must take the need on x
  // (100) and the current size on y (60).
  base.current_size = {80, 60};
  base.window_position = {7, 9};
  base.skin_position = {3, 4};
  base.work_origin = {0, 26};
  base.work_size = {240, 268};
  struct Case {
    const char* what;
    int32_t code;
    bool parent;
    int32_t x, width;  // on the x axis
    int32_t y, height;
  };
  // Code 1 gives x = (240 - 100) / 2 = 70 and y = 26 + (268 - 50) / 2 = 135. Code 2 on the parent
  // also gives x = 20 + 50 = 70, so only y, 115 against 135, tells the two apart. Code 5 ends at
  // the far edge: 240 - 100 = 140 and 26 + 268 - 50 = 244.
  const Case cases[] = {
      {"0: skin position, need", 0, false, 3, 100, 4, 50},
      {"1: centred in the work area", 1, false, 70, 100, 26 + 109, 50},
      {"1: the parent does not matter", 1, true, 70, 100, 26 + 109, 50},
      {"2: centred on the parent", 2, true, 20 + 50, 100, 40 + 75, 50},
      {"2: without parent, the work area", 2, false, 70, 100, 26 + 109, 50},
      {"3: the work area filled", 3, false, 0, 240, 26, 268},
      {"4: at the work area's origin", 4, false, 0, 100, 26, 50},
      {"5: against the far edge", 5, false, 140, 100, 26 + 218, 50},
      {"other: window position, larger of size and need", 9, false, 7, 100, 9, 60},
  };
  for (const Case& c : cases) {
    skinner::PlacementInput in = base;
    in.code_x = in.code_y = c.code;
    // The caller chooses the reference rectangle: without a parent the work area is passed as the
    // reference, which is why code 2 then gives the same result as code 1.
    in.reference_origin = c.parent ? Point{20, 40} : in.work_origin;
    in.reference_size = c.parent ? Point{200, 200} : in.work_size;
    auto placed = skinner::place_form(in);
    // A fatal check, because the lines below dereference the result.
    ASSERT_TRUE(placed) << c.what;
    EXPECT_EQ(placed->position, (Point{c.x, c.y})) << c.what;
    EXPECT_EQ(placed->size, (Point{c.width, c.height})) << c.what;
  }
}

TEST(FormPlacement, EdgeCases) {
  skinner::PlacementInput in;
  in.need = {300, 50};
  in.current_size = {300, 50};
  in.work_origin = {0, 26};
  in.work_size = {240, 268};
  in.reference_origin = in.work_origin;
  in.reference_size = in.work_size;
  // The axes carry different codes here, so each is placed by its own rule: x tries to fill 240
  // but needs 300, while y is centred.
  in.code_x = 3;
  in.code_y = 1;
  auto placed = skinner::place_form(in);
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->size.x, 300) << "code 3 keeps a need larger than the work area";
  EXPECT_EQ(placed->position.x, 0);
  // Code 1 with a need larger than the work area centres with a negative offset.
  in.code_x = 1;
  // (240 - 300) / 2 = -30: the overhang is split between both sides and not clamped to the work
  // area's origin.
  EXPECT_EQ(skinner::place_form(in)->position.x, -30);

  // x still has code 1, which was placed a moment ago, so the 6 on y alone prevents the placement.
  // The next pair swaps the axes.
  in.code_y = 6;
  EXPECT_FALSE(skinner::place_form(in)) << "6 on either axis: never placed";
  in.code_y = 0;
  in.code_x = 6;
  EXPECT_FALSE(skinner::place_form(in));
  in.code_x = 0;
  // Both codes are 0 again, which otherwise places the form, so the empty current size is the sole
  // reason for no result.
  in.current_size = {};
  EXPECT_FALSE(skinner::place_form(in)) << "no size yet";
}

TEST(Keys, FromVirtualKeys) {
  struct Case {
    uint32_t vk;
    skinner::Key key;
  };
  // Letters and digits map to two adjoining runs: 'A' to 'Z' are 20 to 45 and '0' to '9' are 46 to
  // 55. The input is a virtual key and not a character, so 'a' (97) is no letter and gives
  // KEY_OTHER, as do 0 and 112.
  const Case cases[] = {
      {16, skinner::KEY_SHIFT},
      {17, skinner::KEY_CTRL},
      {18, skinner::KEY_ALT},
      {37, skinner::KEY_LEFT},
      {39, skinner::KEY_RIGHT},
      {38, skinner::KEY_UP},
      {40, skinner::KEY_DOWN},
      {27, skinner::KEY_ESCAPE},
      {13, skinner::KEY_ENTER},
      {32, skinner::KEY_SPACE},
      {8, skinner::KEY_BACKSPACE},
      {46, skinner::KEY_DELETE},
      {45, skinner::KEY_INSERT},
      {36, skinner::KEY_HOME},
      {35, skinner::KEY_END},
      {34, skinner::KEY_PAGE_DOWN},
      {33, skinner::KEY_PAGE_UP},
      {9, skinner::KEY_TAB},
      {93, skinner::KEY_APPS},
      {'A', static_cast<skinner::Key>(20)},
      {'Z', static_cast<skinner::Key>(45)},
      {'0', static_cast<skinner::Key>(46)},
      {'9', static_cast<skinner::Key>(55)},
      {114, skinner::KEY_F3},
      {115, skinner::KEY_F4},
      {112, skinner::KEY_OTHER},
      {'a', skinner::KEY_OTHER},
      {0, skinner::KEY_OTHER},
  };
  for (const Case& c : cases) EXPECT_EQ(skinner::key_from_virtual_key(c.vk), c.key) << c.vk;
  EXPECT_EQ(skinner::action_key(), skinner::KEY_ENTER);
}

}  // namespace
