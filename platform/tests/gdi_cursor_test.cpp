// The system cursor table and the current cursor that the backend shows.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/cursor.h"

using namespace platform;

namespace {
// Filled by record in call order and not cleared anywhere here, so it holds the whole run of sink
// calls.
std::vector<Cursor> g_shown;
void record(Cursor c) {
  g_shown.push_back(c);
}
}  // namespace

TEST(Cursor, TwelveSystemCursorsByNumber) {
  struct Case {
    uint32_t id;
    const char* name;
  } cases[] = {
      {32512, "ARROW"},   {32649, "HAND"},     {32513, "IBEAM"},  {32643, "SIZENESW"},
      {32645, "SIZENS"},  {32642, "SIZENWSE"}, {32644, "SIZEWE"}, {32514, "WAIT"},
      {32646, "SIZEALL"}, {32648, "NO"},       {32651, "HELP"},   {32650, "APPSTARTING"},
  };
  for (const auto& c : cases) {
    Cursor cursor = load_system_cursor(c.id);
    // Must stop the test on null, because the next check reads through the handle.
    ASSERT_NE(cursor, nullptr) << c.name;
    EXPECT_STREQ(cursor->name, c.name);
    EXPECT_EQ(load_system_cursor(c.id), cursor);  // shared, the same handle every time
  }
  // 32647 falls between SIZEALL (32646) and NO (32648), so accepting the whole range of numbers
  // would fail here.
  EXPECT_EQ(load_system_cursor(32647), nullptr);
  EXPECT_EQ(load_system_cursor(0), nullptr);
}

TEST(Cursor, SetReturnsThePreviousAndTellsTheBackend) {
  EXPECT_EQ(current_cursor(), load_system_cursor(IDC_ARROW));  // the arrow at start
  set_cursor_sink(record);
  Cursor wait = load_system_cursor(IDC_WAIT);
  // The cursor goes arrow, wait, null, arrow; each call returns the one it replaces, and null is a
  // valid cursor to set and to get back.
  Cursor before = set_cursor(wait);
  EXPECT_EQ(before, load_system_cursor(IDC_ARROW));
  EXPECT_EQ(current_cursor(), wait);
  EXPECT_EQ(set_cursor(nullptr), wait);
  EXPECT_EQ(current_cursor(), nullptr);
  EXPECT_EQ(set_cursor(before), nullptr);
  set_cursor_sink(nullptr);
  EXPECT_EQ(g_shown, (std::vector<Cursor>{wait, nullptr, before}));
}
