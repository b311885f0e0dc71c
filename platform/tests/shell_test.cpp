// The shell's pieces on the headless screen: menu bars from their resources, taps and soft keys,
// the Back key, popup menus tracked by keys and stylus, message boxes, the top bar's OK button and
// the input panel.
#include "platform/window/shell.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/tests/window_test_fixture.h"
#include "platform/window/headless/headless.h"
#include "platform/window/menubar.h"
#include "platform/window/message_box.h"
#include "platform/window/popup_menu.h"
#include "platform/window/shell_draw.h"

namespace platform::window::testing {
namespace {

class ShellTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // A worker thread on a loaded machine may take long to post: only a long silence is a deadlock.
    headless::set_deadlock_grace_ms(10000);
    headless::set_deadlock_handler([this](const std::string&) { ++deadlocks_; });
    clear_message_box_history();
  }
  void TearDown() override {
    headless::clear_script();
    headless::set_deadlock_handler({});
    WindowTest::TearDown();
  }
  // A visible top-level window in the work area, active.
  HWND make_form(std::wstring_view title = L"Form", HWND owner = nullptr) {
    HWND w =
        create_window(L"Recorder", title, WS_POPUP | WS_VISIBLE, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, owner);
    EXPECT_TRUE(w);
    return w;
  }
  // Runs the loop until the script has played and the queue is empty (or a deadlock was seen).
  void run_script() {
    headless::call([this] {
      script_done_ = true;
      post_message(nullptr, WM_NULL, 0, 0);  // wakes the loop below
    });
    script_done_ = false;
    while (!script_done_) {
      MSG m;
      if (!get_message(&m)) break;
      translate_message(&m);
      dispatch_message(&m);
    }
    drain();
  }
  std::vector<Seen> seen(UINT message) const {
    std::vector<Seen> out;
    for (const Seen& s : g_seen)
      if (s.message == message) out.push_back(s);
    return out;
  }
  HWND bar_for(HWND owner, UINT resource) {
    SHMENUBARINFO info;
    info.hwndParent = owner;
    info.nToolBarId = resource;
    EXPECT_TRUE(sh_create_menu_bar(&info));
    return info.hwndMB;
  }
  int bar_top() const { return screen_size().height - shell_bar_height(); }

  int deadlocks_ = 0;
  bool script_done_ = false;
};

TEST_F(ShellTest, MenuBarResources) {
  struct Case {
    UINT id;
    std::vector<UINT> commands;
    std::vector<uint8_t> styles;
  } cases[] = {
      {117, {40011}, {TBSTYLE_AUTOSIZE}},
      {121, {40011}, {TBSTYLE_AUTOSIZE}},
      {1117, {40000, 40001}, {TBSTYLE_AUTOSIZE, TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE}},
      {18100, {18201, 18200}, {TBSTYLE_AUTOSIZE, TBSTYLE_AUTOSIZE}},
  };
  for (const Case& c : cases) {
    HWND form = make_form();
    HWND bar = bar_for(form, c.id);
    ASSERT_TRUE(bar) << c.id;
    EXPECT_EQ(menu_bar_of(form), bar);
    std::vector<TBBUTTON> buttons = menu_bar_buttons(bar);
    ASSERT_EQ(buttons.size(), c.commands.size()) << c.id;
    for (size_t i = 0; i < buttons.size(); ++i) {
      EXPECT_EQ(buttons[i].idCommand, c.commands[i]) << c.id;
      EXPECT_EQ(buttons[i].fsStyle, c.styles[i]) << c.id;
      EXPECT_EQ(buttons[i].fsState, TBSTATE_ENABLED) << c.id;
    }
    if (c.id == 1117) {
      HMENU popup = menu_bar_sub_menu(bar, 40001);
      ASSERT_EQ(get_menu_item_count(popup), 1);
      EXPECT_EQ(get_menu_entry(popup, 0)->command, 40002u);
    }
    SHMENUBARINFO again;
    again.hwndParent = form;
    again.nToolBarId = c.id;
    EXPECT_FALSE(sh_create_menu_bar(&again)) << "one bar per window";
    destroy_window(form);
    EXPECT_FALSE(is_window(bar)) << "the bar goes with its owner";
  }
  SHMENUBARINFO unknown;
  unknown.hwndParent = make_form();
  unknown.nToolBarId = 116;
  EXPECT_FALSE(sh_create_menu_bar(&unknown));
  EXPECT_EQ(unknown.hwndMB, nullptr);
}

TEST_F(ShellTest, BarShowsForTheActiveWindowOnly) {
  HWND first = make_form(L"First");
  HWND first_bar = bar_for(first, 1117);
  EXPECT_TRUE(is_window_visible(first_bar));
  HWND second = make_form(L"Second");
  HWND second_bar = bar_for(second, 1118);
  EXPECT_FALSE(is_window_visible(first_bar));
  EXPECT_TRUE(is_window_visible(second_bar));
  set_foreground_window(first);
  EXPECT_TRUE(is_window_visible(first_bar));
  EXPECT_FALSE(is_window_visible(second_bar));
  menu_bar_set_visible(first_bar, false);
  EXPECT_FALSE(is_window_visible(first_bar));
  menu_bar_set_visible(first_bar, true);
  EXPECT_TRUE(is_window_visible(first_bar));
  // Always above the forms, whichever was activated last.
  EXPECT_EQ(window_from_point({10, bar_top() + 5}), first_bar);
  EXPECT_EQ(window_from_point({10, 5}), shell_top_bar());
}

TEST_F(ShellTest, TapsOnBarButtonsSendCommandsAndOpenPopups) {
  HWND form = make_form();
  HWND bar = bar_for(form, 117);
  while (menu_bar_button_count(bar) > 0) menu_bar_delete_button(bar, 0);
  TBBUTTON plain;
  plain.idCommand = 100;
  plain.label = L"&Go";
  plain.fsStyle = TBSTYLE_AUTOSIZE;
  TBBUTTON drop;
  drop.idCommand = 101;
  drop.label = L"More";
  drop.fsStyle = TBSTYLE_DROPDOWN | TBSTYLE_NO_DROPDOWN_ARROW | TBSTYLE_AUTOSIZE;
  drop.popup = create_popup_menu();
  ASSERT_TRUE(menu_bar_insert_button(bar, 0, plain));
  ASSERT_TRUE(menu_bar_insert_button(bar, 1, drop));
  HMENU popup = menu_bar_sub_menu(bar, 101);
  // The owner fills the empty popup when it opens, as the menus do.
  g_handler = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_INITMENUPOPUP) {
      HMENU menu = reinterpret_cast<HMENU>(wp);
      while (get_menu_item_count(menu) > 0) delete_menu(menu, 0, MF_BYPOSITION);
      append_menu(menu, MF_STRING, 102, L"First");
      append_menu(menu, MF_STRING, 103, L"Second");
    }
    return def_window_proc(w, m, wp, lp);
  };
  int y = bar_top() + shell_bar_height() / 2;
  headless::tap(4, y);                                       // "Go"
  headless::tap(shell_draw::text_width(L"Go") + 12 + 4, y);  // "More": the popup opens above the bar
  headless::key(VK_DOWN);
  headless::key(VK_DOWN);
  headless::key(VK_RETURN);
  run_script();
  auto init = seen(WM_INITMENUPOPUP);
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(reinterpret_cast<HMENU>(init[0].wparam), popup);
  EXPECT_EQ(LOWORD(static_cast<uintptr_t>(init[0].lparam)), 101);
  auto commands = seen(WM_COMMAND);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].wparam, 100u);
  EXPECT_EQ(commands[1].wparam, 103u);
  EXPECT_EQ(deadlocks_, 0);
}

TEST_F(ShellTest, SoftKeysPressTheBarsButtons) {
  HWND form = make_form();
  HWND bar = bar_for(form, 18100);
  menu_bar_set_button(bar, IDM_SOFT_LEFT, L"Done", TBSTATE_ENABLED);
  menu_bar_set_button(bar, IDM_SOFT_RIGHT, L"Menu", TBSTATE_ENABLED);
  headless::soft_key(1);
  headless::soft_key(2);
  run_script();
  auto commands = seen(WM_COMMAND);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].wparam, IDM_SOFT_LEFT);
  EXPECT_EQ(commands[1].wparam, IDM_SOFT_RIGHT);
  // A key in the indeterminate state sends nothing.
  g_seen.clear();
  menu_bar_set_button(bar, IDM_SOFT_LEFT, L"", TBSTATE_INDETERMINATE);
  headless::soft_key(1);
  run_script();
  EXPECT_TRUE(seen(WM_COMMAND).empty());
}

TEST_F(ShellTest, BackKeyOverriddenSendsHotKeysOnly) {
  HWND form = make_form();
  HWND bar = bar_for(form, 18100);
  headless::back();
  run_script();
  ASSERT_EQ(seen(WM_KEYDOWN).size(), 1u) << "not overridden: Back is Escape";
  EXPECT_EQ(seen(WM_KEYDOWN)[0].wparam, VK_ESCAPE);
  EXPECT_TRUE(seen(WM_HOTKEY).empty());

  g_seen.clear();
  ASSERT_TRUE(menu_bar_override_key(bar, VK_TBACK, SHMBOF_NODEFAULT | SHMBOF_NOTIFY));
  headless::back();
  run_script();
  auto hot = seen(WM_HOTKEY);
  ASSERT_EQ(hot.size(), 2u);
  EXPECT_EQ(HIWORD(static_cast<uintptr_t>(hot[0].lparam)), VK_TBACK);
  EXPECT_EQ(hot[0].lparam & HOTKEY_RELEASE, 0);
  EXPECT_EQ(HIWORD(static_cast<uintptr_t>(hot[1].lparam)), VK_TBACK);
  EXPECT_NE(hot[1].lparam & HOTKEY_RELEASE, 0);
  EXPECT_TRUE(seen(WM_KEYDOWN).empty());
  EXPECT_TRUE(seen(WM_KEYUP).empty());

  // Handed to the focused window, Back is its Backspace.
  g_seen.clear();
  headless::call([] { EXPECT_TRUE(sh_send_back_to_focus_window(WM_HOTKEY, 0, MAKELPARAM(0, VK_TBACK))); });
  run_script();
  ASSERT_EQ(seen(WM_KEYDOWN).size(), 1u);
  EXPECT_EQ(seen(WM_KEYDOWN)[0].wparam, VK_BACK);
  ASSERT_EQ(seen(WM_CHAR).size(), 1u);
  EXPECT_EQ(seen(WM_CHAR)[0].wparam, 8u);

  int before = navigate_back_count();
  sh_navigate_back();
  EXPECT_EQ(navigate_back_count(), before + 1);
}

// A menu with a checked entry, a separator, a greyed entry and a sub-menu.
HMENU sample_menu() {
  HMENU menu = create_popup_menu();
  HMENU sub = create_popup_menu();
  append_menu(sub, MF_STRING, 21, L"Inner one");
  append_menu(sub, MF_STRING, 22, L"Inner two");
  append_menu(menu, MF_STRING | MF_CHECKED, 11, L"&Open\tCtrl+O");
  append_menu(menu, MF_SEPARATOR, 0, L"");
  append_menu(menu, MF_STRING | MF_GRAYED, 12, L"Greyed");
  append_menu(menu, MF_POPUP, reinterpret_cast<uintptr_t>(sub), L"Sub");
  append_menu(menu, MF_STRING, 13, L"&Last");
  return menu;
}

TEST_F(ShellTest, PopupByKeys) {
  HWND form = make_form();
  struct Case {
    const char* name;
    std::vector<UINT> keys;
    UINT chosen;
  } cases[] = {
      {"first entry", {VK_DOWN, VK_RETURN}, 11},
      {"separator skipped, greyed not chosen", {VK_DOWN, VK_DOWN, VK_RETURN}, 0},
      {"up wraps to the last", {VK_UP, VK_RETURN}, 13},
      {"sub-menu by Right", {VK_UP, VK_UP, VK_RIGHT, VK_DOWN, VK_RETURN}, 22},
      {"Left closes the sub-menu", {VK_UP, VK_UP, VK_RIGHT, VK_LEFT, VK_DOWN, VK_RETURN}, 13},
      {"mnemonic", {'L'}, 13},
      {"Escape", {VK_ESCAPE}, 0},
  };
  for (const Case& c : cases) {
    HMENU menu = sample_menu();
    for (UINT k : c.keys) headless::key(k);
    headless::key(VK_ESCAPE);  // ends a case that chose nothing
    headless::key(VK_ESCAPE);
    g_seen.clear();
    UINT chosen = track_popup_menu(menu, TPM_RETURNCMD, 20, 40, form);
    headless::clear_script();
    EXPECT_EQ(chosen, c.chosen) << c.name;
    destroy_menu(menu);
  }
  // A sub-menu opens after the owner was told, with its position (below 100) in lParam.
  HMENU menu = sample_menu();
  headless::key(VK_UP);
  headless::key(VK_UP);
  headless::key(VK_RETURN);
  headless::key(VK_RETURN);
  g_seen.clear();
  EXPECT_EQ(track_popup_menu(menu, TPM_RETURNCMD, 20, 40, form), 21u);
  auto init = seen(WM_INITMENUPOPUP);
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(init[0].lparam, 3);
  EXPECT_EQ(reinterpret_cast<HMENU>(init[0].wparam), get_menu_entry(menu, 3)->popup);
  EXPECT_EQ(deadlocks_, 0);
}

TEST_F(ShellTest, PopupByStylusAndItsLoopKeepsTimersRunning) {
  HWND form = make_form();
  ASSERT_TRUE(set_timer(form, 7, 100));
  HMENU menu = sample_menu();
  int item = shell_draw::line_height() + 6;
  int top = 100;
  // Aligned by its bottom-right corner: the menu lies left of and above the point.
  headless::pause(1000);
  headless::tap(150, top - 2 - item * 4 - 7 + item / 2);  // "&Open", the first entry
  g_seen.clear();
  UINT chosen = track_popup_menu(menu, TPM_RETURNCMD | TPM_RIGHTALIGN | TPM_BOTTOMALIGN, 200, top, form);
  EXPECT_EQ(chosen, 11u);
  EXPECT_GE(seen(WM_TIMER).size(), 5u) << "timers ran while the menu was open";
  EXPECT_TRUE(seen(WM_LBUTTONDOWN).empty()) << "the stylus belonged to the menu";

  // A tap outside answers nothing; without TPM_RETURNCMD the choice is posted as WM_COMMAND.
  headless::tap(5, 300);
  EXPECT_EQ(track_popup_menu(menu, TPM_RETURNCMD, 20, 40, form), 0u);
  headless::key(VK_DOWN);
  headless::key(VK_RETURN);
  g_seen.clear();
  EXPECT_EQ(track_popup_menu(menu, 0, 20, 40, form), 1u);
  drain();
  ASSERT_EQ(seen(WM_COMMAND).size(), 1u);
  EXPECT_EQ(seen(WM_COMMAND)[0].wparam, 11u);
  kill_timer(form, 7);
  destroy_menu(menu);
  EXPECT_EQ(deadlocks_, 0);
}

// The key that chose an entry is the menu's, its release too: the window beneath, given the
// focus again, never takes that release for a key of its own.
TEST_F(ShellTest, TheReleaseOfTheChoosingKeyStaysWithTheMenu) {
  HWND form = make_form();
  HMENU menu = sample_menu();
  headless::key(VK_DOWN);
  headless::key(VK_RETURN);
  g_seen.clear();
  EXPECT_EQ(track_popup_menu(menu, TPM_RETURNCMD, 20, 40, form), 11u);
  headless::key(VK_SPACE);  // a later key reaches the window as ever
  run_script();
  ASSERT_EQ(seen(WM_KEYUP).size(), 1u);
  EXPECT_EQ(seen(WM_KEYUP)[0].wparam, static_cast<WPARAM>(VK_SPACE));
  destroy_menu(menu);
  EXPECT_EQ(deadlocks_, 0);
}

// A sub-menu opened by a press on its entry: where neither side of the menu has room it opens
// below that entry, never over it, and the release of the opening press chooses nothing; a tap
// on its entry afterwards does.
TEST_F(ShellTest, ASubMenuOpenedByAPressTakesNoChoiceFromItsRelease) {
  HWND form = make_form();
  const int width = screen_size().width;
  const std::wstring wide(static_cast<size_t>(width / 16), L'W');  // a label of most of the screen
  HMENU menu = create_popup_menu();
  HMENU sub = create_popup_menu();
  append_menu(sub, MF_STRING, 21, (L"Inner " + wide).c_str());
  append_menu(sub, MF_STRING, 22, L"Two");
  append_menu(menu, MF_STRING, 11, wide.c_str());
  append_menu(menu, MF_POPUP, reinterpret_cast<uintptr_t>(sub), L"Sub");
  const int item = shell_draw::line_height() + 6, border = 2;
  const int top = 40, sub_y = top + border + item + item / 2;
  std::vector<RECT> levels;
  auto popups = [&levels] {
    levels.clear();
    enum_windows([&](HWND w) {
      RECT r;
      if (get_class_name(w) == L"MorlentaPopupMenu" && get_window_rect(w, &r)) levels.push_back(r);
      return true;
    });
  };
  headless::press(20, sub_y);
  headless::release(20, sub_y);
  headless::call(popups);
  headless::key(VK_ESCAPE);
  headless::key(VK_ESCAPE);
  EXPECT_EQ(track_popup_menu(menu, TPM_RETURNCMD, 0, top, form), 0u) << "the release chose";
  ASSERT_EQ(levels.size(), 2u);
  const RECT& inner = levels[0].top == top ? levels[1] : levels[0];
  EXPECT_FALSE(inner.contains(20, sub_y)) << "the sub-menu covers its entry";
  EXPECT_GE(inner.top, top + border + 2 * item);

  // Pressed and released on its entry, the sub-menu chooses.
  headless::press(20, sub_y);
  headless::release(20, sub_y);
  headless::call(popups);
  headless::call([&] {
    const RECT& r = levels[0].top == top ? levels[1] : levels[0];
    input::pointer_down(r.left + 10, r.top + border + item / 2);
    input::pointer_up(r.left + 10, r.top + border + item / 2);
  });
  EXPECT_EQ(track_popup_menu(menu, TPM_RETURNCMD, 0, top, form), 21u);

  destroy_menu(menu);
  EXPECT_EQ(deadlocks_, 0);
}

TEST_F(ShellTest, MessageBoxKeysOwnerAndRecord) {
  HWND form = make_form(L"Owner");
  struct Case {
    UINT type;
    UINT key;
    int answer;
  } cases[] = {
      {MB_OK, VK_RETURN, IDOK},
      {MB_OK, VK_ESCAPE, IDOK},
      {MB_OKCANCEL, VK_ESCAPE, IDCANCEL},
      {MB_YESNO, VK_RETURN, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, VK_RETURN, IDNO},
  };
  for (const Case& c : cases) {
    bool disabled_while_shown = false;
    headless::call([&] { disabled_while_shown = !is_window_enabled(form) && current_message_box(); });
    headless::key(c.key);
    EXPECT_EQ(message_box(form, L"Text", L"Caption", c.type), c.answer) << c.type;
    EXPECT_TRUE(disabled_while_shown);
    EXPECT_TRUE(is_window_enabled(form)) << "the owner is enabled again";
    EXPECT_EQ(get_active_window(), form);
  }
  // An owner disabled before stays disabled after.
  enable_window(form, false);
  headless::key(VK_RETURN);
  message_box(form, L"Text", L"Caption", MB_OK);
  EXPECT_FALSE(is_window_enabled(form));
  enable_window(form, true);

  // Nothing scripted: the default button answers at once, and the box is recorded.
  EXPECT_EQ(message_box(form, L"Quiet", L"Box", MB_YESNO | MB_DEFBUTTON2), IDNO);
  auto history = message_box_history();
  ASSERT_EQ(history.size(), std::size(cases) + 2);
  EXPECT_EQ(history.back().caption, L"Box");
  EXPECT_EQ(history.back().text, L"Quiet");
  EXPECT_EQ(history.back().answer, IDNO);
  EXPECT_EQ(history.back().owner, form);
  EXPECT_EQ(deadlocks_, 0);
}

TEST_F(ShellTest, MessageBoxFromAWorkerThreadAndItsLoop) {
  HWND form = make_form(L"Owner");
  ASSERT_TRUE(set_timer(form, 3, 50));
  std::atomic<int> answer{-1};
  size_t timers_while_shown = 0;
  std::function<void()> wait_answer;
  // Waits (in virtual steps) until the worker's box shows, lets time pass, then presses Escape.
  std::function<void()> wait_box = [&] {
    if (!current_message_box()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      headless::call(wait_box, 10);
      return;
    }
    size_t before = seen(WM_TIMER).size();
    headless::pause(500);
    headless::call([&, before] { timers_while_shown = seen(WM_TIMER).size() - before; });
    headless::key(VK_ESCAPE);
    headless::call(wait_answer);
  };
  // The worker thread may be slow to take the answer on a loaded machine: the script keeps waiting
  // for it, so the timers never run alone meanwhile (that would be a deadlock).
  std::atomic<bool> answered{false};
  wait_answer = [&] {
    if (answer != -1) {
      answered = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    headless::call(wait_answer, 10);
  };
  headless::call(wait_box);
  std::thread worker([&] { answer = message_box(form, L"From a worker", L"Worker", MB_OKCANCEL); });
  while (!answered) {
    MSG m;
    if (!get_message(&m)) break;
    translate_message(&m);
    dispatch_message(&m);
  }
  worker.join();
  EXPECT_EQ(answer, IDCANCEL);
  EXPECT_GE(timers_while_shown, 8u) << "timers ran while the box showed";
  ASSERT_FALSE(message_box_history().empty());
  EXPECT_EQ(message_box_history().back().caption, L"Worker");
  kill_timer(form, 3);
  EXPECT_EQ(deadlocks_, 0);
}

TEST_F(ShellTest, WarningIconIsDrawnAndTextWraps) {
  HWND form = make_form(L"Owner");
  std::shared_ptr<const gdi::Surface> shot;
  headless::call([&] {
    HWND box = current_message_box();
    update_window(box);
    shot = get_window_surface(box);
  });
  headless::key(VK_RETURN);
  message_box(form, L"A rather long line of text that cannot fit on one line of the box", L"Warning",
              MB_OK | MB_ICONWARNING);
  ASSERT_TRUE(shot);
  int warning = 0;
  for (int y = 0; y < shot->height(); ++y)
    for (int x = 0; x < shot->width(); ++x)
      if ((shot->at(x, y) & 0xFFFFFF) == 0xF0B000) ++warning;  // kWarning as 0xRRGGBB
  EXPECT_GT(warning, 100);

  std::vector<std::wstring> lines = wrap_text(L"one two three\nfour", shell_draw::text_width(L"one two") + 1);
  EXPECT_EQ(lines, (std::vector<std::wstring>{L"one two", L"three", L"four"}));
}

TEST_F(ShellTest, TopBarOkButtonSendsIdOk) {
  HWND form = make_form(L"Title");
  ASSERT_TRUE(sh_done_button(form, SHDB_SHOW));
  int h = shell_bar_height();
  headless::tap(screen_size().width - h, h / 2);
  run_script();
  ASSERT_EQ(seen(WM_COMMAND).size(), 1u);
  EXPECT_EQ(seen(WM_COMMAND)[0].wparam, IDOK);
  g_seen.clear();
  sh_done_button(form, SHDB_HIDE);
  headless::tap(screen_size().width - h, h / 2);
  run_script();
  EXPECT_TRUE(seen(WM_COMMAND).empty());
}

TEST_F(ShellTest, InputPanelFollowsTheActiveWindow) {
  HWND form = make_form(L"Typing");
  shell_start();
  HWND other = make_form(L"Other");
  EXPECT_FALSE(sh_sip_preference(form, SIP_UP)) << "only the active window may raise it";
  set_foreground_window(form);
  g_seen.clear();
  ASSERT_TRUE(sh_sip_preference(form, SIP_UP));
  EXPECT_TRUE(input_panel_showing());
  auto changes = seen(WM_SETTINGCHANGE);
  ASSERT_FALSE(changes.empty());
  for (const Seen& c : changes) EXPECT_EQ(c.wparam, SPI_SETSIPINFO);
  SIPINFO info;
  ASSERT_TRUE(system_parameters_info(SPI_GETSIPINFO, sizeof info, &info, 0));
  EXPECT_TRUE(info.fdwFlags & SIPF_ON);
  RECT panel;
  get_window_rect(shell_input_panel(), &panel);
  EXPECT_EQ(info.rcVisibleDesktop.bottom, panel.top);
  EXPECT_EQ(panel.bottom, screen_size().height - shell_bar_height());

  // Its keys type into the window with the focus: "q" is the first key of the second row.
  g_seen.clear();
  headless::tap(panel.left + 3, panel.top + panel.height() * 3 / 8);
  run_script();
  ASSERT_EQ(seen(WM_CHAR).size(), 1u);
  EXPECT_EQ(seen(WM_CHAR)[0].wparam, static_cast<WPARAM>(u'q'));
  EXPECT_EQ(seen(WM_CHAR)[0].window, form);

  // Another window becoming active puts it away.
  set_foreground_window(other);
  EXPECT_FALSE(input_panel_showing());
  ASSERT_TRUE(system_parameters_info(SPI_GETSIPINFO, sizeof info, &info, 0));
  EXPECT_FALSE(info.fdwFlags & SIPF_ON);
}

}  // namespace
}  // namespace platform::window::testing
