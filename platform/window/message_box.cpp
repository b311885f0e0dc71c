// The message box window: layout, painting, its buttons and keys, its own loop, the hand-over
// from other threads and the record of every box.
#include "platform/window/message_box.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/gdi/draw_text.h"
#include "platform/msgbox.h"
#include "platform/service_hooks.h"
#include "platform/text.h"
#include "platform/window/core.h"
#include "platform/window/headless/headless.h"
#include "platform/window/shell.h"
#include "platform/window/shell_draw.h"
#include "platform/window/window.h"

namespace platform::window {
namespace {

// Shows modal message boxes and returns the chosen answer. message_box carries a call from another
// thread over to the UI thread, where show_on_ui_thread wraps the text, sizes and opens the
// window, disables the owner and runs its own message loop. box_proc turns taps, keys and a close
// into an answer through finish, which ends that loop. A box may open inside another: g_box points
// at the innermost, and each call puts the previous pointer back. Each way out of
// show_on_ui_thread adds a record to the history, which has its own lock.
constexpr wchar_t kBoxClass[] = L"MorlentaMessageBox";

struct Box {
  HWND window = nullptr;
  std::wstring caption;
  std::vector<std::wstring> lines;
  UINT type = 0;
  std::vector<std::pair<int, std::wstring>> buttons;  // answer, label
  int focused = 0;                                    // the default button
  int pressed = -1;
  int answer = 0;
  bool done = false;
};

// Points at a local of show_on_ui_thread, so it must be put back before that call returns.
Box* g_box = nullptr;  // the innermost box that shows (a box may open another)
std::mutex g_history_lock;
std::vector<MessageBoxRecord> g_history;

std::vector<std::pair<int, std::wstring>> buttons_of(UINT type) {
  // The low four bits choose the buttons, so icon and default-button flags do not disturb the
  // choice; an unknown value gives a lone OK. MB_DEFBUTTON2 and MB_DEFBUTTON3 count in the order
  // listed here.
  switch (type & 0xF) {
    case MB_OKCANCEL:
      return {{IDOK, L"OK"}, {IDCANCEL, L"Cancel"}};
    case MB_ABORTRETRYIGNORE:
      return {{IDABORT, L"Abort"}, {IDRETRY, L"Retry"}, {IDIGNORE, L"Ignore"}};
    case MB_YESNOCANCEL:
      return {{IDYES, L"Yes"}, {IDNO, L"No"}, {IDCANCEL, L"Cancel"}};
    case MB_YESNO:
      return {{IDYES, L"Yes"}, {IDNO, L"No"}};
    case MB_RETRYCANCEL:
      return {{IDRETRY, L"Retry"}, {IDCANCEL, L"Cancel"}};
    default:
      return {{IDOK, L"OK"}};
  }
}

// What Escape answers: Cancel where there is one, OK on a lone OK, else nothing.
int escape_answer(const Box& box) {
  for (const auto& [answer, label] : box.buttons)
    if (answer == IDCANCEL) return IDCANCEL;
  if (box.buttons.size() == 1) return box.buttons.front().first;
  // Yes/No and Abort/Retry/Ignore end here. finish ignores the 0, so Escape leaves those boxes
  // open.
  return 0;
}

// What a close answers (the window's close, the program ending): the answer that changes nothing,
// so a question such as "Delete this track?" is never taken as Yes.
int cancel_answer(const Box& box) {
  if (int answer = escape_answer(box)) return answer;
  // Serves the sets without Cancel: Yes/No gives No, and Abort/Retry/Ignore gives Abort.
  for (int safe : {IDNO, IDABORT})
    for (const auto& [answer, label] : box.buttons)
      if (answer == safe) return answer;
  return box.buttons.back().first;
}

int s() {
  return shell_draw::scale();
}
int caption_height() {
  return shell_draw::line_height() + 8 * s();
}
int button_height() {
  return shell_draw::line_height() + 10 * s();
}
int icon_size() {
  return 24 * s();
}
bool has_icon(UINT type) {
  return (type & 0xF0) != 0;
}

std::vector<RECT> button_boxes(const Box& box, const RECT& client) {
  int gap = 6 * s();
  std::vector<int> widths;
  int total = 0;
  for (const auto& b : box.buttons) {
    widths.push_back(std::max(shell_draw::text_width(b.second) + 16 * s(), 56 * s()));
    total += widths.back();
  }
  total += gap * static_cast<int>(widths.size() - 1);
  // Centres the row. At scale 1, two buttons of 56 with a gap of 6 make 118; in a client 224 wide
  // they start at 53 and 115, which leaves 53 on the right as well.
  int x = (client.width() - total) / 2;
  int bottom = client.bottom - gap;
  std::vector<RECT> boxes;
  for (int w : widths) {
    boxes.push_back({x, bottom - button_height(), x + w, bottom});
    x += w + gap;
  }
  return boxes;
}

void draw_icon(gdi::DeviceContext& dc, UINT type, const RECT& r) {
  gdi::Color back = shell_draw::kHighlight;
  const wchar_t* mark = L"i";
  switch (type & 0xF0) {
    case MB_ICONWARNING:
      back = shell_draw::kWarning;
      mark = L"!";
      break;
    case MB_ICONHAND:
      back = gdi::rgb(0xC0, 0x20, 0x20);
      mark = L"x";
      break;
    case MB_ICONQUESTION:
      mark = L"?";
      break;
  }
  gdi::fill_rect(dc, r, back);
  shell_draw::frame(dc, r, shell_draw::kPanelLine);
  shell_draw::label(dc, mark, r, gdi::DT_CENTER,
                    (type & 0xF0) == MB_ICONWARNING ? shell_draw::kPanelText : shell_draw::kHighlightText,
                    true);
}

void paint_box(HWND window, const Box& box) {
  shell_draw::paint(window, [&](gdi::DeviceContext& dc, const RECT& client) {
    gdi::fill_rect(dc, client, shell_draw::kPanelBack);
    RECT title{0, 0, client.right, caption_height()};
    gdi::fill_rect(dc, title, shell_draw::kBarBack);
    int pad = 6 * s();
    shell_draw::label(dc, box.caption, {pad, 0, client.right - pad, title.bottom}, gdi::DT_LEFT,
                      shell_draw::kBarText, true);
    shell_draw::frame(dc, client, shell_draw::kPanelLine);
    // The offsets must match the height summed up in show_on_ui_thread: caption, pad, text or
    // icon, pad, buttons, pad.
    int x = pad, y = title.bottom + pad;
    if (has_icon(box.type)) {
      draw_icon(dc, box.type, {x, y, x + icon_size(), y + icon_size()});
      x += icon_size() + pad;
    }
    auto font = shell_draw::font();
    int lh = shell_draw::line_height();
    for (const std::wstring& line : box.lines) {
      if (font) {
        auto old = dc.select_font(font);
        dc.set_text_color(shell_draw::kPanelText);
        dc.set_bk_mode(gdi::TRANSPARENT);
        RECT r{x, y, client.right - pad, y + lh};
        gdi::draw_text(dc, line, r, gdi::DT_LEFT | gdi::DT_SINGLELINE | gdi::DT_TOP);
        dc.select_font(old);
      }
      y += lh;
    }
    std::vector<RECT> boxes = button_boxes(box, client);
    for (size_t i = 0; i < boxes.size(); ++i) {
      bool lit = static_cast<int>(i) == box.pressed;
      gdi::fill_rect(dc, boxes[i], lit ? shell_draw::kHighlight : gdi::rgb(0xE8, 0xE8, 0xE8));
      shell_draw::frame(dc, boxes[i], shell_draw::kPanelLine);
      if (static_cast<int>(i) == box.focused) {
        RECT inner{boxes[i].left + 1, boxes[i].top + 1, boxes[i].right - 1, boxes[i].bottom - 1};
        shell_draw::frame(dc, inner, shell_draw::kPanelLine);
      }
      shell_draw::label(dc, box.buttons[i].second, boxes[i], gdi::DT_CENTER,
                        lit ? shell_draw::kHighlightText : shell_draw::kPanelText);
    }
  });
}

// Null for an outer box while an inner one is up, and for a new box until create_window has
// returned and its handle is stored. box_proc hands such messages to def_window_proc.
Box* box_of(HWND window) {
  return g_box && g_box->window == window ? g_box : nullptr;
}

// An answer of 0 means none and leaves the box open. Nothing is destroyed here: the loop in
// show_on_ui_thread sees done and takes the window down.
void finish(Box& box, int answer) {
  if (!answer) return;
  box.answer = answer;
  box.done = true;
}

int button_at(Box& box, HWND window, LPARAM lparam) {
  RECT client;
  get_client_rect(window, &client);
  std::vector<RECT> boxes = button_boxes(box, client);
  for (size_t i = 0; i < boxes.size(); ++i)
    if (boxes[i].contains(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam))) return static_cast<int>(i);
  return -1;
}

LRESULT box_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Box* box = box_of(window);
  if (!box) return def_window_proc(window, message, wparam, lparam);
  switch (message) {
    case WM_PAINT:
      paint_box(window, *box);
      return 0;
    case WM_LBUTTONDOWN:
      box->pressed = button_at(*box, window, lparam);
      if (box->pressed >= 0) set_capture(window);
      invalidate_rect(window, nullptr, false);
      return 0;
    case WM_LBUTTONUP: {
      int was = box->pressed;
      box->pressed = -1;
      if (get_capture() == window) release_capture();
      invalidate_rect(window, nullptr, false);
      // As on the menu bar, the release has to be over the button that was pressed, so sliding off
      // cancels.
      if (was >= 0 && was == button_at(*box, window, lparam))
        finish(*box, box->buttons[static_cast<size_t>(was)].first);
      return 0;
    }
    case WM_KEYDOWN: {
      int n = static_cast<int>(box->buttons.size());
      switch (wparam) {
        case VK_RETURN:
        case VK_SPACE:
          finish(*box, box->buttons[static_cast<size_t>(box->focused)].first);
          break;
        case VK_ESCAPE:
          finish(*box, escape_answer(*box));
          break;
        case VK_LEFT:
        case VK_UP:
          // Adding n before the modulo keeps the value from going negative: with three buttons,
          // going left from 0 gives (0 + 3 - 1) % 3 = 2.
          box->focused = (box->focused + n - 1) % n;
          invalidate_rect(window, nullptr, false);
          break;
        case VK_RIGHT:
        case VK_DOWN:
        case VK_TAB:
          box->focused = (box->focused + 1) % n;
          invalidate_rect(window, nullptr, false);
          break;
      }
      return 0;
    }
    case WM_CLOSE:
      // The message stops here instead of reaching def_window_proc, so the window lives until the
      // owner has been enabled again.
      finish(*box, cancel_answer(*box));
      return 0;
    default:
      return def_window_proc(window, message, wparam, lparam);
  }
}

void record(HWND owner, std::wstring_view caption, std::wstring_view text, UINT type, int answer) {
  std::lock_guard hold(g_history_lock);
  // The views are copied because the history outlives the caller's text. Caption comes before text
  // here, the reverse of message_box.
  g_history.push_back({owner, std::wstring(caption), std::wstring(text), type, answer});
}

int default_answer(UINT type) {
  auto buttons = buttons_of(type);
  // The index is cut to the last button: MB_YESNO with MB_DEFBUTTON3 asks for 2, gets 1 and
  // answers No. show_on_ui_thread picks the focused button by the same rule, so the two must
  // change together.
  size_t index = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
  return buttons[std::min(index, buttons.size() - 1)].first;
}

int show_on_ui_thread(HWND owner, std::wstring_view text, std::wstring_view caption, UINT type) {
  if (headless::active() && headless::pending_steps() == 0) {
    // Nothing scripted will ever answer: the default button does, and the box is only recorded.
    int answer = default_answer(type);
    record(owner, caption, text, type, answer);
    return answer;
  }
  shell_start();
  register_class(
      {kBoxClass, 0, &box_proc, nullptr, shell_draw::kPanelBack, 0});  // refused when there already
  // A stale owner counts as none, and the record then holds null for it.
  if (owner && !is_window(owner)) owner = nullptr;
  Box box;
  box.caption = caption;
  box.type = type;
  box.buttons = buttons_of(type);
  box.focused = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
  box.focused = std::min(box.focused, static_cast<int>(box.buttons.size()) - 1);

  RECT area = work_area();
  int margin = 8 * s(), pad = 6 * s();
  int width = area.width() - 2 * margin;
  // In a work area 240 wide at scale 1, the box is 224 wide and the text gets 212, or 182 beside
  // an icon of 24 and its pad of 6.
  int text_width = width - 2 * pad - (has_icon(type) ? icon_size() + pad : 0);
  box.lines = wrap_text(text, text_width);
  int text_height = std::max(static_cast<int>(box.lines.size()) * shell_draw::line_height(),
                             has_icon(type) ? icon_size() : 0);
  int height = caption_height() + pad + text_height + pad + button_height() + pad;
  // A box with a long text stops at the work area's height. The buttons stay in view because
  // button_boxes places them from the bottom edge up.
  height = std::min(height, area.height());
  int x = area.left + margin, y = area.top + (area.height() - height) / 2;

  Box* outer = g_box;
  g_box = &box;
  // An owner that was disabled already, perhaps by an outer box, must stay so when this one ends.
  // Hence its state is noted before the change and put back only if it was enabled.
  bool owner_was_enabled = owner && is_window_enabled(owner);
  box.window = create_window(kBoxClass, caption, WS_POPUP, x, y, width, height, owner);
  if (!box.window) {
    g_box = outer;
    record(owner, caption, text, type, 0);
    return 0;
  }
  if (owner_was_enabled) enable_window(owner, false);
  show_window(box.window, SW_SHOW);
  set_foreground_window(box.window);
  {
    MessageLoopScope scope;
    // The window can also go without an answer, for instance when it is destroyed along with its
    // owner; the call then returns 0.
    while (!box.done && is_window(box.window)) {
      // Checked before each wait for a message, so that a program that is closing gets the
      // cancelling answer instead of waiting for the user.
      if (close_all_in_force()) {
        finish(box, cancel_answer(box));
        break;
      }
      MSG m;
      if (!get_message(&m)) break;  // the quit stays in force for the loops outside
      translate_message(&m);
      dispatch_message(&m);
    }
  }
  // The owner is enabled again before the box goes, so that it is the one activated next.
  if (owner_was_enabled && is_window(owner)) enable_window(owner, true);
  if (is_window(box.window)) destroy_window(box.window);
  if (owner && is_window(owner) && is_window_visible(owner)) set_foreground_window(owner);
  g_box = outer;
  record(owner, caption, text, type, box.answer);
  return box.answer;
}

}  // namespace

// Splits at line feeds, dropping a carriage return before them, then fills each line with as many
// words as fit. With room for five characters, "one two three" gives "one", "two" and "three",
// since "one two" is too wide. An empty paragraph keeps its empty line, so an empty text gives one
// line.
std::vector<std::wstring> wrap_text(std::wstring_view text, int width) {
  std::vector<std::wstring> lines;
  auto font = shell_draw::font();
  auto fits = [&](const std::wstring& line) {
    // Without a font nothing can be measured, and the text breaks at line feeds alone.
    return !font || font::measure_text(*font, line).width <= width;
  };
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(L'\n', start);
    std::wstring_view para =
        text.substr(start, end == std::wstring_view::npos ? std::wstring_view::npos : end - start);
    if (!para.empty() && para.back() == L'\r') para.remove_suffix(1);
    std::wstring line;
    size_t i = 0;
    if (para.empty()) lines.emplace_back();
    while (i < para.size()) {
      size_t word_end = para.find(L' ', i);
      if (word_end == std::wstring_view::npos) word_end = para.size();
      std::wstring word(para.substr(i, word_end - i));
      std::wstring candidate = line.empty() ? word : line + L" " + word;
      if (fits(candidate)) {
        line = candidate;
      } else {
        if (!line.empty()) lines.push_back(line);
        line.clear();
        // A word wider than the box breaks where it must.
        for (wchar_t c : word) {
          // A word that starts a new line passes through here too, and breaks only if it is too
          // wide by itself: with room for three characters, "abcdefg" becomes "abc", "def" and a
          // "g" that the next word may join. The test for an empty line gives each line at least
          // one character, however narrow the box.
          if (!line.empty() && !fits(line + c)) lines.push_back(line), line.clear();
          line += c;
        }
      }
      i = word_end + 1;
    }
    if (!line.empty()) lines.push_back(line);
    if (end == std::wstring_view::npos) break;
    start = end + 1;
  }
  return lines;
}

int message_box(HWND owner, std::wstring_view text, std::wstring_view caption, UINT type) {
  if (is_ui_thread()) return show_on_ui_thread(owner, text, caption, type);
  std::wstring t(text), c(caption);
  LRESULT answer = 0;
  // The lambda holds this function's locals by reference, which relies on the call waiting, here
  // without a time limit, until the box is answered. If the call fails, the result is 0, the same
  // as for a box that closed without an answer.
  if (!core::call_on_ui_thread([&] { return static_cast<LRESULT>(show_on_ui_thread(owner, t, c, type)); },
                               nullptr, INFINITE, &answer))
    return 0;
  return static_cast<int>(answer);
}

std::vector<MessageBoxRecord> message_box_history() {
  std::lock_guard hold(g_history_lock);
  // Returns a copy made under the lock, so the caller can read it while further boxes are
  // recorded.
  return g_history;
}

void clear_message_box_history() {
  std::lock_guard hold(g_history_lock);
  g_history.clear();
}

HWND current_message_box() {
  return g_box ? g_box->window : nullptr;
}

void use_shell_message_box() {
  change_service_hooks([](ServiceHooks& hooks) {
    // The hook passes caption before text, while message_box takes text first; both are wide
    // string views, so the compiler would not notice a swap.
    hooks.message_box = [](const void* owner, std::wstring_view caption, std::wstring_view text) {
      // The terminal hears of it too: a fatal report's box is often the last thing the program does.
      std::string line = text::utf16_to_utf8(caption) + ": " + text::utf16_to_utf8(text) + "\n";
      // Written before the box opens, since message_box does not return until the box has ended.
      fputs(line.c_str(), stderr);
      message_box(static_cast<HWND>(const_cast<void*>(owner)), text, caption, MB_OK);
    };
  });
}

}  // namespace platform::window
