// Menus: the soft-key building rules as a table, the stable order of items, both Pocket PC bar
// modes against the expected bar, popups filled on opening, commands back to their listeners,
// the Smartphone keys (direct send or popup, its point and alignment) and the Back key, hidden
// buttons, dismissed popups, and a popup opened while the form's close is pending.
#include "ui/menu/menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "foundation/report.h"
#include "platform/window/menubar.h"
#include "platform/window/message_box.h"
#include "platform/window/popup_menu.h"
#include "platform/window/shell.h"
#include "platform/window/shell_draw.h"
#include "tests/support/form_fixture.h"
#include "ui/menu/menu_controls.h"
#include "ui/menu/menu_managers.h"

namespace {

using skinner::MenuItem;
using skinner::MenuManager;
using test_support::RecordingForm;
namespace pw = platform::window;
namespace headless = platform::window::headless;

// ---- The soft-key rules on items alone ------------------------------------------------------

struct FakeItem : MenuManager::Item {
  // What item() hands out as a copy, so a builder may change what it got without changing this
  // item for the next builder.
  MenuItem entry;
  std::wstring tag_;
  bool submenu = false;
  int32_t order_ = 0;
  void item(MenuItem& out) const override { out = entry; }
  bool is_submenu() const override { return submenu; }
  std::wstring tag() const override { return tag_; }
  int32_t order() const override { return order_; }
};

// "id" a plain item; "id>a,b" a sub-menu with entries a and b; each with its tag.
std::unique_ptr<FakeItem> fake(const std::wstring& spec, const std::wstring& tag) {
  auto f = std::make_unique<FakeItem>();
  size_t arrow = spec.find(L'>');
  // Without an arrow, find() gives npos and substr takes the whole spec. The text is the id with a
  // T before it, so "s>x,y" makes the item s with the text Ts.
  f->entry = MenuItem(spec.substr(0, arrow), L"T" + spec.substr(0, arrow));
  f->tag_ = tag;
  if (arrow != std::wstring::npos) {
    f->submenu = true;
    std::wstring rest = spec.substr(arrow + 1);
    // For "x,y" the first turn takes x and moves past the comma to 2; the second finds no comma,
    // takes y and leaves. An empty list after the arrow still gives one entry, with an empty id.
    for (size_t at = 0; at <= rest.size();) {
      size_t comma = rest.find(L',', at);
      std::wstring id = rest.substr(at, comma == std::wstring::npos ? std::wstring::npos : comma - at);
      f->entry.items.add(MenuItem(id, L"T" + id));
      if (comma == std::wstring::npos) break;
      at = comma + 1;
    }
  }
  return f;
}

// The root as a line: "text[id]: a b | c" (| after an entry with separator_after, > for a sub-menu).
std::wstring shape(const MenuItem& root) {
  std::wstring out = root.text + L"[" + root.id + L"]:";
  for (const MenuItem& e : root.items) {
    out += L" " + e.id;
    // The number after > is how many entries the sub-menu has, so "s>2" is the item s with two of
    // them. Their own ids are not shown.
    if (!e.items.empty()) out += L">" + std::to_wstring(e.items.size());
    if (e.separator_after) out += L" |";
  }
  return out;
}

// Both builders get the same list in every case, so a row also checks that OK items stay out of
// the Menu key and the others out of the OK key.
TEST(SoftKeyRules, OkAndMenuKeysFromTheItems) {
  const std::wstring ok = skinner::kTagSoftOk, menu = skinner::kTagSoftMenu, tab = skinner::kTagSoftTab;
  struct Case {
    const char* name;
    std::vector<std::pair<std::wstring, std::wstring>> items;  // spec, tag
    std::wstring ok_key, menu_key;
  } cases[] = {
      {"nothing", {}, L"[#FakeId#]:", L"[#FakeId#]:"},
      {"one OK item: the key is the entry", {{L"done", ok}}, L"Tdone[done]:", L"[#FakeId#]:"},
      {"two OK items: a popup named by the language",
       {{L"a", ok}, {L"b", ok}},
       L"Action[#FakeId#]: a b",
       L"[#FakeId#]:"},
      {"an OK sub-menu is spread out and names the key",
       {{L"s>x,y", ok}},
       L"Ts[#FakeId#]: x y",
       L"[#FakeId#]:"},
      {"untagged items stay as they are, sub-menus nested",
       {{L"a", L"a"}, {L"s>x,y", L"s"}},
       L"[#FakeId#]:",
       L"Menu[#FakeId#]: a s>2"},
      {"a menu sub-menu gives its entries directly",
       {{L"m>x,y,z", menu}},
       L"[#FakeId#]:",
       L"Tm[#FakeId#]: x y z"},
      {"a tab item between separators, after the rest",
       {{L"t>x,y", tab}, {L"a", L"a"}},
       L"[#FakeId#]:",
       L"Tt[#FakeId#]: a | x y |"},
      {"menu items after untagged ones, naming the key",
       {{L"m>x", menu}, {L"a", L""}},
       L"[#FakeId#]:",
       L"Tm[#FakeId#]: a x"},
  };
  // Knows the OK key's name alone and gives the fallback for the rest, which is why the expected
  // texts have "Action" for one key and the built-in "Menu" for the other.
  auto translate = [](const std::wstring& key, const std::wstring& fallback) {
    return key == L"menuSoftButtonOk" ? std::wstring(L"Action") : fallback;
  };
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<FakeItem>> owned;
    MenuManager::ItemList items;
    for (const auto& [spec, tag] : c.items) {
      // The list holds plain pointers, so the items are owned here and must outlive both builders.
      owned.push_back(fake(spec, tag));
      items.push_back(owned.back().get());
    }
    // Both roots start with the placeholder id and no text. A key with nothing to offer keeps them
    // and shows as "[#FakeId#]:", while a single OK item replaces both with its own.
    MenuItem ok_root(L"#FakeId#", L""), menu_root(L"#FakeId#", L"");
    skinner::build_soft_key_ok_item(items, translate, ok_root);
    skinner::build_soft_key_menu_item(items, translate, menu_root);
    EXPECT_EQ(shape(ok_root), c.ok_key) << c.name;
    EXPECT_EQ(shape(menu_root), c.menu_key) << c.name;
  }
}

TEST(SoftKeyRules, EqualOrdersKeepTheirRegistrationOrder) {
  std::vector<std::unique_ptr<FakeItem>> owned;
  MenuManager::ItemList list;
  for (auto [id, order] : std::vector<std::pair<const wchar_t*, int>>{
           {L"b1", 2}, {L"a1", 1}, {L"b2", 2}, {L"c", 3}, {L"a2", 1}, {L"b3", 2}}) {
    owned.push_back(fake(id, L""));
    // Set before the insertion, because the order is what decides the place.
    owned.back()->order_ = order;
    skinner::insert_menu_item_sorted(list, owned.back().get());
  }
  std::wstring ids;
  for (MenuManager::Item* item : list) {
    MenuItem e;
    item->item(e);
    ids += e.id + L" ";
  }
  // A new item goes behind those of equal order. Before the last step the list is a1 a2 b1 b2 c,
  // and b3 with order 2 goes after b2 and before c.
  EXPECT_EQ(ids, L"a1 a2 b1 b2 b3 c ");
}

// ---- On forms --------------------------------------------------------------------------------

// A form whose sub-menus fill themselves: "sub" gets three entries.
class MenuForm : public RecordingForm {
 public:
  using RecordingForm::RecordingForm;
  void before_menu_popup_broadcast(MenuItem& item) override {
    RecordingForm::before_menu_popup_broadcast(item);
    // The base class records the event first, then the entries are added. An id that is not in the
    // map gets an empty list from operator[], so such a menu stays as it was.
    for (const auto& id : fill[item.id]) item.items.add(MenuItem(id, L"T" + id));
  }
  bool on_key_down(skinner::Key key) override {
    // Noted before the base class sees the key, so the list holds a key whether or not it is then
    // handled.
    keys.push_back("down " + std::to_string(key));
    return RecordingForm::on_key_down(key);
  }
  bool on_key_up(skinner::Key key) override {
    keys.push_back("up " + std::to_string(key));
    return RecordingForm::on_key_up(key);
  }
  std::map<std::wstring, std::vector<std::wstring>> fill;
  std::vector<std::string> keys;
};

class MenuTest : public test_support::FormFixture {
 protected:
  void TearDown() override {
    // The fixture is taken down while the device is still the one the test chose; after that the
    // variable goes and the kept answers are reset, so the next test asks again.
    test_support::FormFixture::TearDown();
    unsetenv("MORLENTA_DEVICE");
    skinner::reset_device_queries_for_tests();
  }
  skinner::Properties& skin(const char* device) {
    // The device must be chosen before a form is constructed, since the form's menu manager
    // depends on it. A test therefore calls skin() first.
    setenv("MORLENTA_DEVICE", device, 1);
    skinner::reset_device_queries_for_tests();
    skinwriter::Skin s = test_support::empty_skin();
    s.form(L"Menu").point(L"Size", 240, 260).integer(L"StartPosition", 4);
    s.form(L"Dialog").point(L"Size", 100, 60).integer(L"StartPosition", 2);
    return load_skin(s);
  }
  // Runs the form modally until the script has played: its last step closes the form.
  static void run_to_end(skinner::Form& form) {
    // Two calls deep for the sake of order. A test's step may queue taps and keys of its own, and
    // these come after the outer call. The inner call is queued when the outer one runs, so it
    // lands behind them and the form closes after they have played.
    headless::call([&form] { headless::call([&form] { form.close(); }); });
    form.do_modal();
  }
  // Lets the form window handle a message, after which its menu is brought up to date.
  static void poke(const skinner::Form& form) { pw::post_message(window_of(form), pw::WM_NULL, 0, 0); }
  static pw::HWND bar_of(const skinner::Form& form) { return pw::menu_bar_of(window_of(form)); }
  static std::vector<std::wstring> labels(const skinner::Form& form) {
    std::vector<std::wstring> out;
    // A button reads as "label=command" and a separator as "|", which has no command to show.
    for (const pw::TBBUTTON& b : pw::menu_bar_buttons(bar_of(form)))
      out.push_back(b.fsStyle & pw::TBSTYLE_SEP ? L"|" : b.label + L"=" + std::to_wstring(b.idCommand));
    return out;
  }
  static std::vector<std::string> clicks(const RecordingForm& form) {
    std::vector<std::string> out;
    // The event name has 28 letters and a space follows it, so cutting 29 leaves the id of the
    // chosen item.
    for (const std::string& e : form.events)
      if (e.starts_with("on_menu_item_click_broadcast")) out.push_back(e.substr(29));
    return out;
  }
  // The middle of bar button i (toolbar mode: left to right from its labels' widths).
  static pw::POINT bar_point(const skinner::Form& form, pw::UINT command) {
    pw::RECT bar;
    pw::get_window_rect(bar_of(form), &bar);
    auto buttons = pw::menu_bar_buttons(bar_of(form));
    // Exactly two buttons, the first not a separator, are taken as soft keys, and the points lie
    // 10 pixels in from the bar's outer ends. In other layouts the answer is 5 pixels from the
    // left end whatever the command, which suits the first button alone.
    bool halves = buttons.size() == 2 && !(buttons[0].fsStyle & pw::TBSTYLE_SEP);
    for (size_t i = 0; i < buttons.size(); ++i)
      if (buttons[i].idCommand == command && halves)
        return {i == 0 ? bar.left + 10 : bar.right - 10, bar.top + bar.height() / 2};
    return {bar.left + 5, bar.top + bar.height() / 2};
  }
};

TEST_F(MenuTest, ToolbarModeBuildsTheBarAndSendsCommands) {
  skinner::Properties& p = skin("pocketpc");
  test_support::set_log(true);
  MenuForm form(nullptr, p, L"Menu");
  skinner::ControlMenuMain main(form, L"MenuMain");
  // Registered before "first" but with the higher order, so the bar's order shows that the order
  // value counts, not the registration.
  skinner::MenuMainButton second(form, L"second", L"Sec&ond", 2);
  skinner::MenuMainButton first(form, L"first", L"&First", 1);
  skinner::MenuMainSubMenu sub(form, L"sub", L"Sub", 3);
  first.set_separator_after(true);
  sub.set_separator_after(true);  // the last item: no separator follows it
  form.fill[L"sub"] = {L"x", L"y", L"z"};
  headless::call([&] {
    // Commands are numbered from 100 in bar order and the separator uses up no number. The
    // ampersand of "&First" is not part of the label.
    EXPECT_EQ(labels(form), (std::vector<std::wstring>{L"First=100", L"|", L"Second=101", L"Sub=102"}));
    auto buttons = pw::menu_bar_buttons(bar_of(form));
    EXPECT_EQ(buttons[3].fsStyle,
              pw::TBSTYLE_DROPDOWN | pw::TBSTYLE_NO_DROPDOWN_ARROW | pw::TBSTYLE_AUTOSIZE);
    EXPECT_EQ(buttons[0].fsStyle, pw::TBSTYLE_AUTOSIZE);
  });
  // A tap on "First" clicks it; the sub-menu's popup is filled when it opens, and its choice
  // comes back to the sub-menu's listener.
  headless::call([&] {
    pw::POINT at = bar_point(form, 100);
    headless::tap(at.x, at.y);
    pw::RECT bar;
    pw::get_window_rect(bar_of(form), &bar);
    // Buttons as wide as their labels and a margin, the separator a small gap.
    int x = pw::shell_draw::text_width(L"First") + 12 + 6 + pw::shell_draw::text_width(L"Second") + 12 + 4;
    headless::tap(bar.left + x, bar.top + 5);  // the left end of "Sub"
    // The popup opens with nothing selected: the first Down goes to x, the second to y.
    headless::key(pw::VK_DOWN);
    headless::key(pw::VK_DOWN);
    headless::key(pw::VK_RETURN);
  });
  run_to_end(form);
  EXPECT_EQ(clicks(form), (std::vector<std::string>{"first", "y"}));
  std::wstring log = test_support::log_text();
  EXPECT_NE(log.find(L"MenuManagerImplPocket::build() creating 121\n"), std::wstring::npos);
  // The bar's pictures cannot be loaded here. That is logged and does not stop the bar, whose
  // labels were checked above.
  EXPECT_NE(log.find(L"MenuManagerImplPocket::build() loading bitmaps\nERROR: LoadBitmap failed\n"
                     L"ERROR: Toolbar image failed to load\n"),
            std::wstring::npos);
  // The log keeps the text as registered, with its ampersand.
  EXPECT_NE(log.find(L"wince_bug_resource_id=-1 text=&First id=first\n"), std::wstring::npos);
}

TEST_F(MenuTest, SoftKeyModeOkAndMenuKeys) {
  skinner::Properties& p = skin("wm5");
  MenuForm form(nullptr, p, L"Menu");
  skinner::ControlMenuMain main(form, L"MenuMain");
  skinner::MenuMainButton ok(form, L"ok", L"Done", 1, skinner::kTagSoftOk);
  skinner::MenuMainButton a(form, L"a", L"Alpha", 2);
  skinner::MenuMainSubMenu m(form, L"m", L"More", 3, skinner::kTagSoftMenu);
  form.fill[L"m"] = {L"x", L"y"};
  auto* manager = dynamic_cast<skinner::MenuManagerImplPocket*>(form.menu_manager());
  // The cast gives null if the form chose another manager, so the test stops here before using the
  // pointer.
  ASSERT_TRUE(manager);
  EXPECT_TRUE(manager->soft_keys());
  headless::call([&] {
    // The Menu key takes the name of the sub-menu spread out into it.
    EXPECT_EQ(labels(form), (std::vector<std::wstring>{L"Done=100", L"More=101"}));
    pw::POINT left = bar_point(form, 100), right = bar_point(form, 101);
    headless::tap(left.x, left.y);    // one OK item: sent at once
    headless::tap(right.x, right.y);  // Alpha, x, y in a popup
    // With nothing selected yet, Up goes round to the last entry, which is y.
    headless::key(pw::VK_UP);
    headless::key(pw::VK_RETURN);
    headless::soft_key(2);  // the same by the soft key
    headless::key(pw::VK_DOWN);
    // The second opening starts without a selection again, so one Down reaches Alpha and the click
    // is "a".
    headless::key(pw::VK_RETURN);
  });
  run_to_end(form);
  EXPECT_EQ(clicks(form), (std::vector<std::string>{"ok", "y", "a"}));
}

TEST_F(MenuTest, HiddenButtonContributesNothingUntilShownAgain) {
  skinner::Properties& p = skin("pocketpc");
  MenuForm form(nullptr, p, L"Menu");
  skinner::ControlMenuMain main(form, L"MenuMain");
  skinner::MenuMainButton a(form, L"a", L"A", 1);
  skinner::MenuMainButton b(form, L"b", L"B", 2);
  // The bar follows a change once the window has handled a message. Every step therefore changes
  // the controls and pokes the form last, and the next step looks at the bar.
  headless::call([&] {
    EXPECT_EQ(labels(form), (std::vector<std::wstring>{L"A=100", L"B=101"}));
    a.set_visible(false);
    poke(form);
  });
  headless::call([&] {
    // Numbers go by place in the bar, not by button: with A hidden, B moves up from 101 to 100. A
    // command number must not be kept across an update.
    EXPECT_EQ(labels(form), (std::vector<std::wstring>{L"B=100"}));
    a.set_visible(true);
    b.set_enabled(false);
    poke(form);
  });
  headless::call([&] {
    EXPECT_EQ(labels(form), (std::vector<std::wstring>{L"A=100", L"B=101"}));
    // A disabled button keeps its place and number and loses its enabled state, unlike a hidden
    // one, which leaves the bar.
    EXPECT_EQ(pw::menu_bar_buttons(bar_of(form))[1].fsState, 0) << "disabled with its control";
  });
  run_to_end(form);
}

TEST_F(MenuTest, SmartphoneKeysSendOrOpenAPopupAboveThemselves) {
  skinner::Properties& p = skin("smartphone");
  MenuForm form(nullptr, p, L"Menu");
  skinner::ControlMenuMain main(form, L"MenuMain");
  skinner::MenuMainButton ok(form, L"ok", L"Done", 1, skinner::kTagSoftOk);
  skinner::MenuMainButton a(form, L"a", L"Alpha", 2);
  skinner::MenuMainButton b(form, L"b", L"Beta", 3);
  // Starts as all zeros and is filled while the popup is on the screen. If no popup window is
  // found, the checks at the end fail.
  pw::RECT popup{};
  auto popup_rect = [&] {
    pw::enum_windows([&](pw::HWND w) {
      if (pw::get_class_name(w) == L"MorlentaPopupMenu") pw::get_window_rect(w, &popup);
      return true;
    });
  };
  headless::call([&] {
    auto buttons = pw::menu_bar_buttons(bar_of(form));
    // Stops this step if the count is wrong, before the two buttons are indexed. Being in a
    // lambda, it does not end the test itself.
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].label, L"Done");
    EXPECT_EQ(buttons[1].label, L"Menu");
    headless::soft_key(1);
    headless::soft_key(2);
    // Queued between the key that opens the popup and the keys that close it. Called directly, it
    // would look before the popup exists, as the soft key is merely queued at that point.
    headless::call(popup_rect);
    headless::key(pw::VK_DOWN);
    headless::key(pw::VK_DOWN);
    headless::key(pw::VK_RETURN);
  });
  run_to_end(form);
  EXPECT_EQ(clicks(form), (std::vector<std::string>{"ok", "b"}));
  // Right-aligned at the work area's right edge, its bottom just inside the bar.
  skinner::WorkArea area = skinner::get_work_area(true);
  EXPECT_EQ(popup.right, area.origin.x + area.size.x);
  // The rectangle's bottom is one past its last row, and the extra 1 lets the popup overlap the
  // bar by a single row.
  EXPECT_EQ(popup.bottom, area.origin.y + area.size.y + 1);
}

TEST_F(MenuTest, SmartphoneBackKey) {
  skinner::Properties& p = skin("smartphone");
  test_support::set_log(true);
  MenuForm main_form(nullptr, p, L"Menu");
  skinner::ControlMenuMain main(main_form, L"MenuMain");
  skinner::MenuMainButton a(main_form, L"a", L"Alpha", 1);
  // The counter is not reset for a test, so the checks compare with its value at the start.
  int before = pw::navigate_back_count();
  // Back on the main screen, unused by it: the program goes back to the previous application on
  // release.
  headless::back();
  headless::call([&] { EXPECT_EQ(pw::navigate_back_count(), before + 1); });
  // Back on a dialog: Escape and Backspace for the form only.
  headless::call([&] {
    // The dialog lives inside one step of the main form's script and runs its own modal loop
    // there. The step goes on once the dialog has closed, so the checks below see its complete key
    // list.
    MenuForm dialog(&main_form, p, L"Dialog");
    skinner::ControlMenuMain dialog_main(dialog, L"MenuMain");
    headless::back();
    run_to_end(dialog);
    // Both keys go down before either comes up: 8 is Escape and 11 is Backspace. The count below
    // stays where the main form's Back left it.
    EXPECT_EQ(dialog.keys, (std::vector<std::string>{"down 8", "down 11", "up 8", "up 11"}));
    EXPECT_EQ(pw::navigate_back_count(), before + 1);
  });
  run_script(main_form);
  std::wstring log = test_support::log_text();
  EXPECT_NE(log.find(L"want_to_go_back = true\n"), std::wstring::npos);
  EXPECT_NE(log.find(L"SHSendBackToFocusWindow\n"), std::wstring::npos);
}

TEST_F(MenuTest, SmartphoneBackInAnEditWindowDeletesACharacter) {
  skinner::Properties& p = skin("smartphone");
  MenuForm form(nullptr, p, L"Menu");
  skinner::ControlMenuMain main(form, L"MenuMain");
  std::vector<pw::UINT> seen;
  // A window procedure is a plain function pointer, so the lambda cannot capture the list and
  // reaches it through this static pointer. It points to a local and holds for this test's run
  // alone.
  static std::vector<pw::UINT>* g_seen;
  g_seen = &seen;
  pw::register_class({L"Edit", 0, [](pw::HWND w, pw::UINT m, pw::WPARAM wp, pw::LPARAM lp) -> pw::LRESULT {
                        if (m == pw::WM_KEYDOWN || m == pw::WM_CHAR)
                          g_seen->push_back(m == pw::WM_CHAR ? 1000 + wp : wp);
                        return pw::def_window_proc(w, m, wp, lp);
                      }});
  pw::HWND edit =
      pw::create_window(L"Edit", L"", pw::WS_CHILD | pw::WS_VISIBLE, 0, 0, 50, 20, window_of(form));
  // Queued ahead of the Back key, so that the edit window has the focus when the key comes.
  headless::call([&] { pw::set_focus(edit); });
  headless::back();
  int before = pw::navigate_back_count();
  run_to_end(form);
  // The edit window gets Backspace as a key and then as a character, once each, and the program
  // does not go back to another application.
  EXPECT_EQ(seen, (std::vector<pw::UINT>{pw::VK_BACK, 1008}));
  EXPECT_EQ(pw::navigate_back_count(), before);
}

TEST_F(MenuTest, DismissedPopupAnswersNothing) {
  skinner::Properties& p = skin("pocketpc");
  MenuForm form(nullptr, p, L"Menu");
  MenuItem root(L"root", L"");
  root.items.add(MenuItem(L"one", L"One"));
  // A marker that is not null and is not followed. The call has to write null over it, just as it
  // has to replace "unset" with an empty id; otherwise an untouched output would pass for an
  // answer.
  skinner::Control* listener = reinterpret_cast<skinner::Control*>(1);
  std::wstring id = L"unset";
  headless::call([&] {
    // Queued before the popup is shown, because show_popup_menu returns only when the popup is
    // gone and nothing after it could dismiss it.
    headless::tap(230, 280);  // outside the menu
    id = skinner::show_popup_menu(form, root, {10, 10}, &listener);
  });
  run_to_end(form);
  EXPECT_EQ(id, L"");
  EXPECT_EQ(listener, nullptr);
  EXPECT_TRUE(clicks(form).empty());
}

TEST_F(MenuTest, PopupOrBoxWhileTheCloseIsPendingStillEndsTheForm) {
  skinner::Properties& p = skin("pocketpc");
  MenuForm form(nullptr, p, L"Menu");
  MenuItem root(L"root", L"");
  root.items.add(MenuItem(L"one", L"One"));
  std::vector<std::string> steps;
  headless::call([&] {
    // The step is still running inside do_modal, so the form stays open as an object while its
    // close waits for the loop.
    form.close();
    // The closed form is off the screen: its popup answers nothing at once.
    steps.push_back("popup " + test_support::narrow(skinner::show_popup_menu(form, root, {10, 10})));
    // Meant for the box below, which runs a loop of its own until it is answered, so the key must
    // be queued first.
    headless::key(pw::VK_RETURN);
    pw::message_box(window_of(form), L"Text", L"Box", pw::MB_OK);
    steps.push_back("box");
  });
  form.do_modal();  // ends: the close stays pending through the box's loop
  steps.push_back("ended");
  // The popup's answer is empty and the box returns before the form ends. The box's loop must not
  // swallow the pending close, or "ended" would not be reached.
  EXPECT_EQ(steps, (std::vector<std::string>{"popup ", "box", "ended"}));
}

TEST_F(MenuTest, AnyNumberOfFormsHaveBars) {
  skinner::Properties& p = skin("pocketpc");
  test_support::set_log(true);
  std::vector<std::unique_ptr<MenuForm>> forms;
  std::vector<std::unique_ptr<skinner::ControlMenuMain>> menus;
  for (int i = 0; i < 7; ++i) {
    forms.push_back(std::make_unique<MenuForm>(nullptr, p, L"Menu"));
    menus.push_back(std::make_unique<skinner::ControlMenuMain>(*forms.back(), L"MenuMain"));
    // No message loop runs in this test, so the bar is brought up to date by a direct call.
    forms.back()->menu_manager()->update(*forms.back());
    EXPECT_TRUE(bar_of(*forms.back())) << "bar " << i + 1;
  }
  // The main menus refer to their forms and go first. Both lists are emptied before the log is
  // read, so that lines written on destruction are in it too.
  menus.clear();
  forms.clear();
  std::wstring log = test_support::log_text();
  for (const wchar_t* line : {L"build() creating 121\n", L"build() creating 117\n", L"returning id117\n"})
    EXPECT_NE(log.find(line), std::wstring::npos) << test_support::narrow(line);
  size_t creating = 0;
  // The search text stops after the first digit, so it finds the line for any of the bar ids.
  // Seven forms give seven lines: one bar built for each, and none built twice.
  for (size_t at = log.find(L"build() creating 1"); at != std::wstring::npos;
       at = log.find(L"build() creating 1", at + 1))
    ++creating;
  EXPECT_EQ(creating, 7u);
}

TEST_F(MenuTest, TrackedPopupLeavesTheBarsCommandsAlone) {
  skinner::Properties& p = skin("pocketpc");
  MenuForm form(nullptr, p, L"Menu");
  skinner::ControlMenuMain main(form, L"MenuMain");
  skinner::MenuMainButton a(form, L"a", L"A", 1);
  skinner::MenuMainSubMenu sub(form, L"sub", L"Sub", 2);
  // Gives the bar a sub-menu of its own, so its command table is in use while an unrelated popup
  // is tracked.
  form.fill[L"sub"] = {L"x"};
  auto* manager = dynamic_cast<skinner::MenuManagerImplPocket*>(form.menu_manager());
  MenuItem root(L"root", L"");
  MenuItem nested(L"nested", L"Nested");
  nested.items.add(MenuItem(L"inner", L"Inner"));
  root.items.add(nested);
  std::wstring chosen;
  size_t commands = 0;
  headless::call([&] {
    // Taken inside the step, when the bar has been built, and compared once the popup has gone.
    commands = manager->commands().size();
    headless::key(pw::VK_DOWN);
    headless::key(pw::VK_RETURN);  // opens the sub-menu: WM_INITMENUPOPUP with a position below 100
    // Opening the nested menu by key leaves its first entry selected, so this Return chooses
    // "inner".
    headless::key(pw::VK_RETURN);
    chosen = skinner::show_popup_menu(form, root, {10, 10});
    EXPECT_EQ(manager->commands().size(), commands) << "the bar's table is not cut";
  });
  run_to_end(form);
  EXPECT_EQ(chosen, L"inner");
  // The table is indexed by command number. A is 100 and Sub is 101, so it needs 102 places.
  EXPECT_EQ(commands, 102u);
}

TEST_F(MenuTest, FatalReportShowsTheShellsBox) {
  skinner::Properties& p = skin("pocketpc");
  MenuForm form(nullptr, p, L"Menu");
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs in a child process, which is the one that ends; this process keeps its own
  // message box setting. The text is looked for in the child's error output, where the place and
  // the message are joined by a colon.
  EXPECT_DEATH(
      {
        pw::use_shell_message_box();
        report(L"where", L"what broke");
      },
      "where: what broke");
}

TEST_F(MenuTest, SecondMainMenuIsFatal) {
  skinner::Properties& p = skin("pocketpc");
  MenuForm form(nullptr, p, L"Menu");
  skinner::ControlMenuMain main(form, L"MenuMain");
  // Another name does not help: a form takes one main menu. The attempt is made in a child
  // process, so the first menu is still there when the test ends, and the message is matched
  // exactly as the program spells it.
  EXPECT_DEATH(skinner::ControlMenuMain(form, L"Other"), "Menu main is already exists");
}

}  // namespace
