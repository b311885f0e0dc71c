// Cursor names and application, and the point helpers' truncation toward zero.
#include "ui/draw/cursor.h"

#include <gtest/gtest.h>

#include "ui/tests/test_support.h"

using skinner::Cursor;
using skinner::Point;

TEST(Cursor, NamesAreExactAndMapToTheSystemCursors) {
  const struct {
    const wchar_t* name;
    uint32_t id;
  } table[] = {
      {L"ARROW", platform::IDC_ARROW},     {L"HAND", platform::IDC_HAND},
      {L"IBEAM", platform::IDC_IBEAM},     {L"SIZENESW", platform::IDC_SIZENESW},
      {L"SIZENS", platform::IDC_SIZENS},   {L"SIZENWSE", platform::IDC_SIZENWSE},
      {L"SIZEWE", platform::IDC_SIZEWE},   {L"WAIT", platform::IDC_WAIT},
      {L"SIZEALL", platform::IDC_SIZEALL}, {L"NO", platform::IDC_NO},
      {L"HELP", platform::IDC_HELP},       {L"APPSTARTING", platform::IDC_APPSTARTING},
  };
  for (const auto& row : table) {
    Cursor c;
    EXPECT_TRUE(c.parse(row.name)) << row.name;
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c.handle()->id, row.id);
    EXPECT_EQ(Cursor::from_name(row.name), c);
  }
  // A failed parse sets none, whatever the cursor held before.
  Cursor c = Cursor::from_name(L"HAND");
  // Wrong case, a trailing space, an empty text and an unlisted name are all refused.
  for (const wchar_t* bad : {L"arrow", L"Hand", L"ARROW ", L"", L"CROSS"}) {
    EXPECT_FALSE(c.parse(bad)) << bad;
    EXPECT_TRUE(c.empty());
    EXPECT_TRUE(Cursor::from_name(bad).empty());
    // The failed parse has emptied the cursor, so it gets HAND again; otherwise the next bad name
    // would be tried on an empty one.
    c = Cursor::from_name(L"HAND");
  }
}

TEST(Cursor, ApplyMakesItCurrentAndNoneShowsTheArrow) {
  // The current cursor is shared by the whole process, so it is saved here and put back at the
  // end.
  platform::Cursor before = platform::current_cursor();
  Cursor::from_name(L"IBEAM").apply();
  // The temporary Cursor is already gone here, so the applied cursor must outlive it.
  EXPECT_EQ(platform::current_cursor()->id, platform::IDC_IBEAM);
  Cursor copy = Cursor::from_name(L"WAIT");
  copy.apply();
  EXPECT_EQ(platform::current_cursor()->id, platform::IDC_WAIT);
  Cursor().apply();
  EXPECT_EQ(platform::current_cursor()->id, platform::IDC_ARROW);
  platform::set_cursor(before);
}

TEST(Point, HelpersTruncateTowardZero) {
  EXPECT_EQ(skinner::max(Point{1, 9}, Point{5, -2}), (Point{5, 9}));
  EXPECT_EQ(skinner::min(Point{1, 9}, Point{5, -2}), (Point{1, -2}));
  // -4.5 becomes -4 and 7.5 becomes 7; rounding down would give -5.
  EXPECT_EQ(skinner::scale_point(Point{-3, 5}, 1.5), (Point{-4, 7}));
  EXPECT_EQ(skinner::divide_point(Point{5, -5}, 2), (Point{2, -2}));
  // Values 32 bits cannot hold are clamped, not undefined.
  EXPECT_EQ(skinner::scale_point(Point{2000000000, -2000000000}, 4.0), (Point{INT32_MAX, INT32_MIN}));
  // Dividing by zero is allowed and ends at the limit on the side of the value's sign.
  EXPECT_EQ(skinner::divide_point(Point{1, -1}, 0), (Point{INT32_MAX, INT32_MIN}));

  Point p{7, -7};
  skinner::scale_point_in_place(p, 0.5);
  EXPECT_EQ(p, (Point{3, -3}));
  // The half cut off before does not come back: 3.5 was stored as 3, and 3 / 0.5 is 6, not 7.
  skinner::divide_point_in_place(p, 0.5);
  EXPECT_EQ(p, (Point{6, -6}));

  std::string narrow = "Size=";
  // The point is appended, so the text already in the string stays.
  skinner::write_point(narrow, Point{-12, 40});
  EXPECT_EQ(narrow, "Size=-12 40");
  std::wstring wide;
  skinner::write_point(wide, Point{3, 0});
  EXPECT_EQ(wide, L"3 0");
}
