// The system edit window: its state per window, editing, input, the clipboard and the painting.
#include "platform/window/edit.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/font/font.h"
#include "platform/gdi/draw_text.h"
#include "platform/text.h"
#include "platform/window/clipboard.h"
#include "platform/window/window.h"

namespace platform::window {
namespace {

constexpr uintptr_t kBlinkTimer = 1;
// The border paint draws is 1 pixel wide, so 2 leaves one blank pixel beside it. inner_width,
// index_at and paint share this value; if they differed, clicks would land beside the drawn
// characters.
constexpr int kPadding = 2;  // between the border and the text

// State of one edit window from its WM_CREATE to its WM_DESTROY. s is the part get_edit_state
// copies out. Its positions count units of s.text: anchor is the fixed end of the selection and
// caret the moving one, in either order, and equal values mean that nothing is selected.
struct Edit {
  EditState s;
  int32_t limit = kEditDefaultLimit;
  bool focused = false;
  bool dragging = false;
};

// WM_CREATE adds an entry and WM_DESTROY erases it. std::map keeps references to the other entries
// valid meanwhile, so an Edit& in use survives another edit window coming or going inside a nested
// message. There is no lock, so the callers must stay on one thread.
std::map<HWND, Edit>& edits() {
  static std::map<HWND, Edit> all;
  return all;
}

Edit* find(HWND window) {
  auto it = edits().find(window);
  return it == edits().end() ? nullptr : &it->second;
}

std::shared_ptr<const font::Font> edit_font() {
  return font::default_font();
}

int32_t length(const Edit& e) {
  return static_cast<int32_t>(e.s.text.size());
}
int32_t sel_start(const Edit& e) {
  return std::min(e.s.anchor, e.s.caret);
}
int32_t sel_end(const Edit& e) {
  return std::max(e.s.anchor, e.s.caret);
}
// A position outside the text counts as no space, so a caller may probe past either end.
bool space_at(const Edit& e, int32_t i) {
  return i >= 0 && i < length(e) && text::is_space(e.s.text[static_cast<size_t>(i)]);
}

// Pen advance of the text's first `count` units.
int width_of(const Edit& e, int32_t count) {
  auto f = edit_font();
  if (!f || count <= 0) return 0;
  const std::wstring_view prefix = std::wstring_view(e.s.text).substr(0, static_cast<size_t>(count));
  return font::line_width(*f, font::code_points(prefix));
}

// A client 100 pixels wide gives 96; one narrower than the padding gives 0, not a negative width.
int inner_width(HWND window) {
  RECT r;
  get_client_rect(window, &r);
  return std::max(0, r.width() - 2 * kPadding);
}

// The character boundary nearest to a client x.
int32_t index_at(HWND window, const Edit& e, int x) {
  // Reverses the offset paint applies: x0 there is the padding minus the scroll.
  const int content = x - kPadding + e.s.scroll;
  int previous = 0;
  for (int32_t i = 0; i < length(e); ++i) {
    const int right = width_of(e, i + 1);
    // The middle of a character decides which side wins. With characters 8 pixels wide and no
    // scroll, x = 5 gives content 3, below 4, so index 0; x = 7 gives 5, past 4 but below 12, so
    // index 1.
    if (content < (previous + right) / 2) return i;
    previous = right;
  }
  (void)window;
  return length(e);
}

// Keeps the caret inside the visible part (with ES_AUTOHSCROLL), the scroll never past the text.
void follow_caret(HWND window, Edit& e) {
  if (!(get_style(window) & ES_AUTOHSCROLL)) {
    e.s.scroll = 0;
    return;
  }
  // One pixel is kept for the caret bar itself. With an inner width of 96 room is 95, so a caret
  // at 120 gives scroll 25 and is painted in the last inner column.
  const int room = std::max(0, inner_width(window) - 1);
  const int caret = width_of(e, e.s.caret);
  if (caret - e.s.scroll > room) e.s.scroll = caret - room;
  if (caret - e.s.scroll < 0) e.s.scroll = caret;
  const int full = width_of(e, length(e));
  // After a deletion the old scroll can exceed what the shorter text needs; the clamp pulls it
  // back, so text is not hidden on the left while space is empty on the right. Text that fits
  // gives 0.
  e.s.scroll = std::clamp(e.s.scroll, 0, std::max(0, full - room));
  if (caret - e.s.scroll > room) e.s.scroll = caret - room;
}

// Setting the timer again under the same id restarts the blink, so the caret stays visible while
// the user types or moves it. Without the focus it is hidden and no timer starts.
void show_caret_now(HWND window, Edit& e) {
  e.s.caret_shown = e.focused;
  if (e.focused) set_timer(window, kBlinkTimer, kEditBlinkMs);  // a fresh half period
}

// Call this once text, anchor and caret have their new values, since the scroll is worked out from
// them. The repaint asks for no erasing because paint fills the whole client area.
void changed_view(HWND window, Edit& e) {
  follow_caret(window, e);
  show_caret_now(window, e);
  invalidate_rect(window, nullptr, false);
}

// The message is sent, not posted: the parent's handler runs before this returns and may read or
// change the edit window. So callers do it last, when text, selection and scroll agree again.
void notify_change(HWND window) {
  send_message(get_parent(window), WM_COMMAND, MAKEWPARAM(0, EN_CHANGE), reinterpret_cast<LPARAM>(window));
}

// The clamping lets callers pass caret - 1 at the start or caret + 1 at the end. The two ends are
// not sorted, so a backward selection keeps its moving end on the left.
void set_selection(HWND window, Edit& e, int32_t anchor, int32_t caret) {
  e.s.anchor = std::clamp(anchor, 0, length(e));
  e.s.caret = std::clamp(caret, 0, length(e));
  changed_view(window, e);
}

// Replaces the selection by text (cut to the limit); false when nothing changed.
bool replace_selection(HWND window, Edit& e, std::wstring_view text) {
  const int32_t start = sel_start(e), end = sel_end(e);
  // The selected units are leaving, so they count as free: limit 10, length 9 and 3 selected give
  // 10 - (9 - 3) = 4. The max covers a text already longer than a limit lowered later.
  const size_t room = static_cast<size_t>(std::max(0, e.limit - (length(e) - (end - start))));
  text = text.substr(0, std::min(text.size(), room));
  // Typing at the limit with nothing selected ends here, without EN_CHANGE. Empty text with a
  // selection goes on, which is how the callers delete.
  if (start == end && text.empty()) return false;
  e.s.text.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), text);
  e.s.anchor = e.s.caret = start + static_cast<int32_t>(text.size());
  changed_view(window, e);
  notify_change(window);
  return true;
}

void copy(const Edit& e) {
  const int32_t start = sel_start(e), end = sel_end(e);
  // Returning before the clipboard is opened keeps its old contents when nothing is selected.
  if (start == end) return;
  const std::wstring part = e.s.text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
  std::string octets = text::wide_to_utf16le(part);
  // CF_UNICODETEXT data ends with a zero UTF-16 unit, hence two zero bytes.
  octets.append(2, '\0');
  if (!open_clipboard()) return;
  empty_clipboard();
  set_clipboard_data(CF_UNICODETEXT, ClipboardBlock(octets.begin(), octets.end()));
  close_clipboard();
}

void paste(HWND window, Edit& e) {
  if (e.s.readonly || !open_clipboard()) return;
  std::optional<ClipboardBlock> block = get_clipboard_data(CF_UNICODETEXT);
  // Closed before replace_selection, whose EN_CHANGE runs the parent's code, which may want the
  // clipboard itself.
  close_clipboard();
  if (!block) return;
  std::wstring units =
      text::utf16le_to_wide(std::string_view(reinterpret_cast<const char*>(block->data()), block->size()));
  // One line: up to the first control character (the terminator among them).
  const auto end = std::find_if(units.begin(), units.end(), [](wchar_t c) { return c < 32; });
  // "ab", a line break and "cd" paste as "ab". Text that starts with a control character leaves
  // nothing, and the selection then stays as it is.
  units.erase(end, units.end());
  if (!units.empty()) replace_selection(window, e, units);
}

// Takes the word around the position together with the spaces after it: in "ab cd" position 1
// gives 0 to 3. Position 2, the space itself, gives the same, because the last loop walks back
// over the word before it.
void select_word(HWND window, Edit& e, int32_t at) {
  int32_t start = at, end = at;
  while (end < length(e) && !space_at(e, end)) ++end;
  while (end < length(e) && space_at(e, end)) ++end;
  while (start > 0 && !space_at(e, start - 1)) --start;
  set_selection(window, e, start, end);
}

// A key that is down has the high bit of its state set, which makes the value negative.
bool held(int vk) {
  return get_key_state(vk) < 0;
}

void key_down(HWND window, Edit& e, UINT vk) {
  const bool shift = held(VK_SHIFT), ctrl = held(VK_CONTROL);
  // With Shift the anchor stays and the selection grows or shrinks; without it both ends move and
  // the selection collapses.
  auto move_to = [&](int32_t at) { set_selection(window, e, shift ? e.s.anchor : at, at); };
  switch (vk) {
    case VK_LEFT:
      // A plain arrow with a selection goes to that edge of it instead of one unit on from the
      // caret.
      if (!shift && sel_start(e) != sel_end(e))
        move_to(sel_start(e));
      else
        move_to(e.s.caret - 1);
      break;
    case VK_RIGHT:
      if (!shift && sel_start(e) != sel_end(e))
        move_to(sel_end(e));
      else
        move_to(e.s.caret + 1);
      break;
    case VK_HOME:
      move_to(0);
      break;
    case VK_END:
      move_to(length(e));
      break;
    case VK_BACK:
      if (e.s.readonly) break;
      // A bare caret is first widened to a selection of one unit, so deleting shares the path of
      // replace_selection. At position 0 nothing is widened, and that call returns without a
      // change.
      if (sel_start(e) == sel_end(e) && e.s.caret > 0) e.s.anchor = e.s.caret - 1;
      replace_selection(window, e, L"");
      break;
    case VK_DELETE:
      if (e.s.readonly) break;
      // The copy comes before the widening below, so with nothing selected the clipboard is left
      // alone and just the next unit is deleted.
      if (shift) copy(e);
      if (sel_start(e) == sel_end(e) && e.s.caret < length(e)) e.s.anchor = e.s.caret + 1;
      replace_selection(window, e, L"");
      break;
    case VK_INSERT:
      if (ctrl) copy(e);
      if (shift) paste(window, e);
      break;
    case 'A':
      if (ctrl) set_selection(window, e, 0, length(e));
      break;
    case 'C':
      if (ctrl) copy(e);
      break;
    case 'X':
      if (ctrl && !e.s.readonly) {
        copy(e);
        replace_selection(window, e, L"");
      }
      break;
    case 'V':
      if (ctrl) paste(window, e);
      break;
    default:
      break;
  }
}

// The committed text of the window's input context.
std::wstring committed_text(HWND window) {
  HIMC context = imm_get_context(window);
  // Without a buffer the call answers the size in bytes: 6 means 3 UTF-16 units. Zero or a
  // negative error leaves the text empty.
  const int32_t octets = imm_get_composition_string(context, GCS_RESULTSTR, nullptr, 0);
  std::wstring text;
  if (octets > 0) {
    std::vector<char16_t> units(static_cast<size_t>(octets) / 2);
    const int32_t got = imm_get_composition_string(context, GCS_RESULTSTR, units.data(),
                                                   static_cast<uint32_t>(units.size() * 2));
    // The second answer is clamped to the buffer's size, so an error reads no units and a larger
    // count cannot run past the end.
    for (int32_t i = 0; i < std::clamp(got, 0, octets) / 2; ++i)
      text.push_back(static_cast<wchar_t>(units[static_cast<size_t>(i)]));
  }
  imm_release_context(window, context);
  return text;
}

void paint(HWND window, Edit& e) {
  PAINTSTRUCT ps;
  HDC dc = begin_paint(window, &ps);
  if (!dc) return;
  RECT client;
  get_client_rect(window, &client);
  const bool enabled = is_window_enabled(window);
  gdi::fill_rect(*dc, client, e.s.readonly || !enabled ? gdi::rgb(236, 236, 236) : gdi::rgb(255, 255, 255));
  if (get_style(window) & WS_BORDER) {
    const gdi::Color border = gdi::rgb(96, 96, 96);
    gdi::fill_rect(*dc, RECT{client.left, client.top, client.right, client.top + 1}, border);
    gdi::fill_rect(*dc, RECT{client.left, client.bottom - 1, client.right, client.bottom}, border);
    gdi::fill_rect(*dc, RECT{client.left, client.top, client.left + 1, client.bottom}, border);
    gdi::fill_rect(*dc, RECT{client.right - 1, client.top, client.right, client.bottom}, border);
  }
  const RECT inner{client.left + kPadding, client.top + kPadding, client.right - kPadding,
                   client.bottom - kPadding};
  // Set after the background and border, which lie partly outside the inner rectangle; scrolled
  // text can then not cover the border.
  dc->intersect_clip(inner);
  dc->select_font(edit_font());
  dc->set_bk_mode(gdi::TRANSPARENT);
  const int x0 = inner.left - e.s.scroll;
  const int32_t start = sel_start(e), end = sel_end(e);
  const gdi::Color ink = enabled ? gdi::rgb(0, 0, 0) : gdi::rgb(128, 128, 128);
  auto draw_part = [&](int32_t from, int32_t to, gdi::Color color) {
    if (from >= to) return;
    // Each part starts at the width of the whole prefix before it, the measure index_at uses too,
    // so text, selection and caret line up with the clicks.
    RECT r{x0 + width_of(e, from), inner.top, x0 + width_of(e, to) + 2, inner.bottom};
    dc->set_text_color(color);
    gdi::draw_text(
        *dc, std::wstring_view(e.s.text).substr(static_cast<size_t>(from), static_cast<size_t>(to - from)), r,
        gdi::DT_SINGLELINE | gdi::DT_VCENTER | gdi::DT_LEFT | gdi::DT_NOPREFIX);
  };
  if (start < end) {
    gdi::fill_rect(*dc, RECT{x0 + width_of(e, start), inner.top, x0 + width_of(e, end), inner.bottom},
                   e.focused ? gdi::rgb(0, 84, 166) : gdi::rgb(180, 180, 180));
  }
  draw_part(0, start, ink);
  draw_part(start, end, e.focused ? gdi::rgb(255, 255, 255) : ink);
  draw_part(end, length(e), ink);
  if (e.s.caret_shown) {
    const int x = x0 + width_of(e, e.s.caret);
    gdi::fill_rect(*dc, RECT{x, inner.top, x + 1, inner.bottom}, ink);
  }
  end_paint(window, &ps);
}

// WM_CREATE makes the window's state; messages before it or after WM_DESTROY find none and take
// the default handling. The rest edit through set_selection and replace_selection, which also
// scroll, repaint and, for text, notify the parent. Read-only mode is checked here, in key_down
// and in paste, not in replace_selection, so a new editing path needs its own check.
LRESULT edit_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) {
    Edit& e = edits()[window];
    const auto* create = reinterpret_cast<const CREATESTRUCT*>(lparam);
    if (create && create->lpszName) e.s.text = create->lpszName;
    e.s.readonly = (get_style(window) & ES_READONLY) != 0;
    return 0;
  }
  Edit* found = find(window);
  if (!found) return def_window_proc(window, message, wparam, lparam);
  Edit& e = *found;
  switch (message) {
    case WM_DESTROY:
      kill_timer(window, kBlinkTimer);
      edits().erase(window);
      return 0;
    case WM_SETTEXT: {
      const auto* text = reinterpret_cast<const wchar_t*>(lparam);
      // Read-only mode does not stop this message, so the program can still set the text; the
      // limit does apply.
      e.s.text = text ? std::wstring(text).substr(0, static_cast<size_t>(e.limit)) : std::wstring();
      e.s.anchor = e.s.caret = 0;
      e.s.scroll = 0;
      changed_view(window, e);
      notify_change(window);
      return 1;
    }
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<wchar_t*>(lparam);
      if (!buffer || wparam == 0) return 0;
      // wparam counts the terminator: a buffer of 5 takes 4 units and the zero.
      const size_t count = std::min(static_cast<size_t>(wparam) - 1, e.s.text.size());
      std::copy_n(e.s.text.begin(), count, buffer);
      buffer[count] = 0;
      return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(e.s.text.size());
    case EM_SETSEL: {
      const auto start = static_cast<int32_t>(static_cast<intptr_t>(wparam));
      const auto end = static_cast<int32_t>(lparam);
      if (start < 0)
        set_selection(window, e, e.s.caret, e.s.caret);  // -1: no selection
      else
        set_selection(window, e, start, end < 0 ? length(e) : end);
      return 0;
    }
    case EM_GETSEL: {
      if (auto* out = reinterpret_cast<uint32_t*>(wparam)) *out = static_cast<uint32_t>(sel_start(e));
      if (auto* out = reinterpret_cast<uint32_t*>(lparam)) *out = static_cast<uint32_t>(sel_end(e));
      return MAKELPARAM(sel_start(e), sel_end(e));
    }
    case EM_SETREADONLY:
      e.s.readonly = wparam != 0;
      invalidate_rect(window, nullptr, false);
      return 1;
    case EM_LIMITTEXT:
      // Text already present is not cut; the new limit acts on later changes. The cap keeps the
      // value from turning negative in int32_t.
      e.limit = wparam == 0 ? kEditDefaultLimit : static_cast<int32_t>(std::min<WPARAM>(wparam, 0x7FFFFFFF));
      return 0;
    case EM_SETINPUTMODE:
      return 0;
    case WM_CUT:
      if (!e.s.readonly) {
        copy(e);
        replace_selection(window, e, L"");
      }
      return 0;
    case WM_COPY:
      copy(e);
      return 0;
    case WM_PASTE:
      paste(window, e);
      return 0;
    case WM_CLEAR:
      if (!e.s.readonly) replace_selection(window, e, L"");
      return 0;
    case WM_SETFOCUS:
      e.focused = true;
      changed_view(window, e);
      return 0;
    case WM_KILLFOCUS:
      e.focused = false;
      e.s.caret_shown = false;
      e.dragging = false;
      kill_timer(window, kBlinkTimer);
      invalidate_rect(window, nullptr, false);
      return 0;
    case WM_TIMER:
      if (wparam == kBlinkTimer) {
        e.s.caret_shown = e.focused && !e.s.caret_shown;
        invalidate_rect(window, nullptr, false);
      }
      return 0;
    case WM_ENABLE:
      invalidate_rect(window, nullptr, false);
      return 0;
    case WM_LBUTTONDOWN: {
      // Focus comes first: WM_SETFOCUS is handled inside this call, so e.focused is set when
      // set_selection decides whether to show the caret.
      if (get_focus() != window) set_focus(window);
      const int32_t at = index_at(window, e, GET_X_LPARAM(lparam));
      set_selection(window, e, held(VK_SHIFT) ? e.s.anchor : at, at);
      e.dragging = true;
      // With the capture, moves outside the window still arrive, so a drag past the edge goes on
      // selecting and scrolling.
      set_capture(window);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      select_word(window, e, index_at(window, e, GET_X_LPARAM(lparam)));
      return 0;
    case WM_MOUSEMOVE:
      if (e.dragging) set_selection(window, e, e.s.anchor, index_at(window, e, GET_X_LPARAM(lparam)));
      return 0;
    case WM_LBUTTONUP:
      if (e.dragging) {
        e.dragging = false;
        release_capture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      e.dragging = false;
      return 0;
    case WM_KEYDOWN:
      key_down(window, e, static_cast<UINT>(wparam));
      return 0;
    case WM_CHAR:
      // Control characters (Backspace, Enter, Ctrl with a letter) were keys.
      if (wparam >= 32 && !e.s.readonly && !held(VK_CONTROL)) {
        const wchar_t c = static_cast<wchar_t>(wparam);
        replace_selection(window, e, std::wstring_view(&c, 1));
      }
      return 0;
    case WM_IME_COMPOSITION:
      if ((lparam & GCS_RESULTSTR) && !e.s.readonly) {
        std::wstring text = committed_text(window);
        const auto end = std::find_if(text.begin(), text.end(), [](wchar_t c) { return c < 32; });
        text.erase(end, text.end());
        replace_selection(window, e, text);
      }
      return 0;
    case WM_PAINT:
      paint(window, e);
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased; paint fills it, which avoids a flash between the two.
      return 1;
    default:
      return def_window_proc(window, message, wparam, lparam);
  }
}

}  // namespace

bool register_edit_class() {
  WindowClass existing;
  if (get_class_info(kEditClassName, &existing)) return true;
  WindowClass c;
  c.name = kEditClassName;
  // Without this style a second quick click arrives as another WM_LBUTTONDOWN and select_word
  // would not run.
  c.style = CS_DBLCLKS;
  c.procedure = &edit_proc;
  c.cursor = platform::load_system_cursor(platform::IDC_IBEAM);
  c.background = gdi::rgb(255, 255, 255);
  return register_class(c);
}

// The state is copied, so the caller's version does not follow later changes. A null state just
// asks whether this is an edit window.
bool get_edit_state(HWND edit, EditState* state) {
  Edit* e = find(edit);
  if (!e || !is_window(edit)) return false;
  if (state) *state = e->s;
  return true;
}

}  // namespace platform::window
