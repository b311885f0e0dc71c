// The system cursor table and the current cursor.
#include "platform/cursor.h"

#include <atomic>

namespace platform {
namespace {

// Looks cursors up by number in a constant table, hands out pointers into it, and keeps the
// current one in an atomic that set_cursor swaps before telling the sink.
const CursorShape kCursors[] = {
    {IDC_ARROW, "ARROW"},
    {IDC_IBEAM, "IBEAM"},
    {IDC_WAIT, "WAIT"},
    {IDC_SIZENWSE, "SIZENWSE"},
    {IDC_SIZENESW, "SIZENESW"},
    {IDC_SIZEWE, "SIZEWE"},
    {IDC_SIZENS, "SIZENS"},
    {IDC_SIZEALL, "SIZEALL"},
    {IDC_NO, "NO"},
    {IDC_HAND, "HAND"},
    {IDC_APPSTARTING, "APPSTARTING"},
    {IDC_HELP, "HELP"},
};

std::atomic<Cursor> g_current{&kCursors[0]};
std::atomic<CursorSink> g_sink{nullptr};

}  // namespace

Cursor load_system_cursor(uint32_t id) {
  for (const CursorShape& c : kCursors)
    if (c.id == id) return &c;
  return nullptr;
}

Cursor set_cursor(Cursor cursor) {
  Cursor old = g_current.exchange(cursor);
  // Null is passed on too, so a sink must handle it as "hide".
  if (CursorSink sink = g_sink.load()) sink(cursor);
  return old;
}

Cursor current_cursor() {
  return g_current.load();
}

void set_cursor_sink(CursorSink sink) {
  // The new sink is not called here; it first hears of a cursor at the next set_cursor.
  g_sink.store(sink);
}

}  // namespace platform
