// The button behaviours: the choice by action and device, and what each does to the form: its
// menu items, the window title, the close and the shell's OK button.
#include "ui/controls/button_impl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/window/menubar.h"
#include "ui/controls/button_shell.h"
#include "ui/menu/menu_controls.h"
#include "ui/menu/menu_item.h"
#include "ui/tests/controls/controls_fixture.h"

namespace controls_test {
namespace {

using skinner::ButtonDevice;
using skinner::ControlButton;
using skinner::ControlCheckBox;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// An action outside the table is no action: on every device, as a form control or not, it gets
// what a button without one gets.
TEST(ButtonImplChoice, ActionsOutsideTheTableAreNoAction) {
  // Three of the four flag pairs are tried; {true, false} is left out. With both candidate values
  // and three actions that makes 18 rounds, each checking the button and the check box.
  for (const ButtonDevice device : {ButtonDevice{true, true}, ButtonDevice{false, true}, ButtonDevice{false, false}})
    for (const bool candidate : {true, false})
      for (const int32_t action : {-1, skinner::ACTION_BUTTON_NO_MENU + 1, INT32_MAX}) {
        // The three values lie just below the table, just past its last entry and at the far end
        // of the type, so a missing bound on either side shows. The result is compared with that
        // for ACTION_NOTHING instead of a fixed expectation, so the test still holds if the
        // default behaviour of a device changes.
        EXPECT_EQ(skinner::choose_button_impl(action, device, candidate),
                  skinner::choose_button_impl(skinner::ACTION_NOTHING, device, candidate))
            << action;
        EXPECT_EQ(skinner::choose_check_box_impl(action, device, candidate),
                  skinner::choose_check_box_impl(skinner::ACTION_NOTHING, device, candidate))
            << action;
      }
}

// make() only describes the two buttons in the skin; each test constructs the control objects
// itself, on the returned form. Those objects have to go before their form does. Locals meet this
// because TearDown drops the form after the test body has ended, and a second make() in one test
// destroys the first form, so no control of that one may still be alive.
class ButtonImplTest : public ControlsTest {
 protected:
  // A form of 200 x 150 with the buttons "a" at (10, 10) and "b" at (10, 40), each 40 x 20, with
  // the given actions (empty: none).
  RecordingForm& make(const wchar_t* device, const wchar_t* action_a, const wchar_t* action_b = L"") {
    // The device has to be set before the form is made, because use_device also resets the device
    // queries that the form and its buttons depend on.
    use_device(narrow(device).c_str());
    skinwriter::Skin skin = new_skin();
    skinwriter::Form& form = skin.form(L"Form");
    form.point(L"Size", 200, 150);
    skinwriter::Node& a = place(form.control(L"a"), 10, 10, 40, 20).text(L"Text", L"Alpha");
    // An empty action leaves the property out altogether, so the button meets a skin without
    // "Action" and not one with an empty value.
    if (*action_a) a.text(L"Action", action_a);
    skinwriter::Node& b = place(form.control(L"b"), 10, 40, 40, 20).text(L"Text", L"Beta");
    if (*action_b) b.text(L"Action", action_b);
    return make_form(skin);
  }
  // Gives one string per menu item in the form's order, with the tag after the bar. An untagged
  // item therefore ends in the bar, as in "Alpha|", while an OK button's reads
  // "Alpha|#smartphone_ok#".
  static std::vector<std::wstring> item_texts(const skinner::Form& form) {
    std::vector<std::wstring> out;
    for (const skinner::MenuManager::Item* item : form.menu_items()) {
      // A fresh entry for each item keeps a field that one item leaves alone from showing the
      // value of the item before.
      skinner::MenuItem entry;
      item->item(entry);
      out.push_back(entry.text + L"|" + item->tag());
    }
    return out;
  }
};

// What each action makes of a button on each device, as the form shows it: drawn or not, taking
// the focus or not, the menu items it adds (text|tag), whether it holds the shell's OK button,
// keeps the window title, and closes the form when clicked.
TEST_F(ButtonImplTest, WhatEachActionDoesOnEachDevice) {
  enum Widget { button, check_box };
  struct Case {
    const wchar_t* device;
    const wchar_t* action;
    Widget widget;
    bool drawn, focusable;
    std::vector<std::wstring> items;
    // The last three members have defaults, so a row may stop after its items. A row that needs a
    // later member must spell out those before it: the smartphone BUTTON_CLOSE row writes 0 and
    // false only to reach closes = true.
    int ok_users = 0;
    bool titles = false, closes = false;
  };
  const std::wstring ok = L"Alpha|#smartphone_ok#", menu = L"Alpha|#smartphone_menu#";
  const Case cases[] = {
      {L"smartphone", L"BORDER_LEFT", button, false, false, {}},
      {L"smartphone", L"CORNER_TOP_RIGHT", button, false, false, {}},
      {L"smartphone", L"BUTTON_MAXIMIZE", button, false, false, {}},
      {L"smartphone", L"BUTTON_NO_MENU", button, true, true, {}},
      {L"smartphone", L"BUTTON_CLOSE", button, false, false, {L"Alpha|"}, 0, false, true},
      {L"smartphone", L"BUTTON_OK", button, false, false, {ok}},
      {L"smartphone", L"BUTTON_YES", button, false, false, {ok}},
      {L"smartphone", L"BUTTON_CANCEL", button, false, false, {menu}},
      {L"smartphone", L"CAPTION", button, false, false, {}, 0, true},
      {L"smartphone", L"BUTTON_OK", check_box, false, false, {L"Alpha|"}},
      {L"smartphone", L"BUTTON_NO_MENU", check_box, true, true, {}},
      {L"wm5", L"", button, true, true, {}},
      {L"wm5", L"BORDER_TOP", button, false, false, {}},
      {L"wm5", L"BUTTON_SYSMENU", button, true, true, {}},
      {L"wm5", L"BUTTON_CLOSE", button, true, true, {}, 0, false, true},
      {L"wm5", L"BUTTON_OK", button, false, false, {ok}, 1},
      {L"wm5", L"BUTTON_YES", button, true, true, {ok}, 1},
      {L"wm5", L"BUTTON_CANCEL", button, true, true, {menu}},
      {L"wm5", L"CAPTION", button, false, false, {}, 0, true},
      {L"wm5", L"BUTTON_OK", check_box, true, true, {}},
      {L"pocketpc", L"", button, true, true, {}},
      {L"pocketpc", L"CORNER_BOTTOM_LEFT", button, false, false, {}},
      {L"pocketpc", L"BUTTON_MINIMIZE", button, true, true, {}},
      {L"pocketpc", L"BUTTON_OK", button, false, false, {}, 1},
      {L"pocketpc", L"BUTTON_YES", button, true, true, {}, 1},
      {L"pocketpc", L"BUTTON_CANCEL", button, true, true, {}},
      {L"pocketpc", L"BUTTON_NO_MENU", button, true, true, {}},
      {L"pocketpc", L"", check_box, true, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(narrow(std::wstring(c.device) + L" " + c.action + (c.widget == check_box ? L" check box" : L"")));
    // The previous form is destroyed here. That is in order only because the button of the last
    // round was reset at the end of the loop body.
    RecordingForm& form = make(c.device, c.action);
    // Read before the button exists, since a CAPTION button changes the title as soon as it is
    // constructed. Rows without titles then expect exactly this text back.
    const std::wstring title_before = pw::get_window_text(window_of(form));
    // Held by pointer to the common base so that one set of checks serves both widgets, and so
    // that the button can be destroyed while the form lives on for the last two checks.
    std::unique_ptr<skinner::ControlButtonBase> a;
    if (c.widget == check_box)
      a = std::make_unique<ControlCheckBox>(form, L"a");
    else
      a = std::make_unique<ControlButton>(form, L"a");
    EXPECT_EQ(a->draws(), c.drawn);
    EXPECT_EQ(a->wants_focus(), c.focusable);
    EXPECT_EQ(item_texts(form), c.items);
    EXPECT_EQ(skinner::button_shell::ok_button_users(window_of(form)), c.ok_users);
    EXPECT_EQ(pw::get_window_text(window_of(form)), c.titles ? L"Alpha" : title_before);
    a->click();
    // The close is posted and not carried out inside the click, so end_requested() only tells the
    // rows apart once the queue has been dispatched.
    pump();
    EXPECT_EQ(form.end_requested(), c.closes);
    // Destroying the button must undo what it gave the form: its menu items and its hold on the
    // shell's OK button. Leftovers would point at a dead control.
    a.reset();
    EXPECT_THAT(item_texts(form), IsEmpty());
    EXPECT_EQ(skinner::button_shell::ok_button_users(window_of(form)), 0);
  }
}

TEST_F(ButtonImplTest, SmartphoneButtonBecomesAMenuItemThatClicksIt) {
  RecordingForm& form = make(L"smartphone", L"");
  ControlButton a(form, L"a");
  EXPECT_FALSE(a.draws());
  // The point is well inside the button's rectangle, x 10 to 49 and y 10 to 29, so the miss comes
  // from the behaviour and not from the position.
  EXPECT_FALSE(a.hit_test({20, 20}));
  EXPECT_FALSE(a.wants_focus());
  EXPECT_THAT(item_texts(form), ElementsAre(L"Alpha|"));
  skinner::MenuItem entry;
  form.menu_items().front()->item(entry);
  EXPECT_EQ(entry.id, L"a");
  // The button itself listens to its item. The call below goes through this pointer, the way a
  // menu would, and the click is reported at the button's centre: 10 + 40 / 2 = 30 and 10 + 20 / 2
  // = 20.
  EXPECT_EQ(entry.listener, &a);
  EXPECT_EQ(form.menu_items().front()->order(), 1000000);
  entry.listener->on_menu_item_click_broadcast(entry.id);
  EXPECT_THAT(form.take(), ElementsAre("on_click_broadcast a at 30,20"));

  // Hidden, its item goes; shown again, it comes back once.
  a.set_visible(false);
  EXPECT_THAT(item_texts(form), IsEmpty());
  a.set_visible(true);
  // The repeated call is deliberate: showing a button that is already visible must not add a
  // second item.
  a.set_visible(true);
  EXPECT_THAT(item_texts(form), ElementsAre(L"Alpha|"));
  // A reload replaces the behaviour: the old item goes before the new one comes.
  a.reload_properties();
  EXPECT_THAT(item_texts(form), ElementsAre(L"Alpha|"));
  // Without the want-focus flag it is a drawn button that never takes the focus.
  a.set_want_focus(false);
  EXPECT_TRUE(a.draws());
  // Asks the behaviour and not the button, whose own want-focus flag has just been cleared, so the
  // check shows which behaviour was chosen.
  EXPECT_FALSE(a.impl()->focusable);
  EXPECT_THAT(item_texts(form), IsEmpty());
}

TEST_F(ButtonImplTest, SmartphoneKindButtonIsDrawnButNotFocusable) {
  RecordingForm& form = make(L"smartphone", L"");
  // Same device and same lack of an action as the button that becomes a menu item; only the kind
  // passed here differs. Such a button has to stay drawn and must add nothing to the form's menu.
  ControlButton kind_button(form, L"", skinner::KIND_SKIN_KIND);
  EXPECT_TRUE(kind_button.draws());
  EXPECT_FALSE(kind_button.wants_focus());
  EXPECT_THAT(item_texts(form), IsEmpty());
}

TEST_F(ButtonImplTest, SmartphoneCheckBoxItemCarriesTheCheckAndToggles) {
  RecordingForm& form = make(L"smartphone", L"");
  ControlCheckBox a(form, L"a");
  skinner::MenuItem entry;
  form.menu_items().front()->item(entry);
  EXPECT_FALSE(entry.checked);
  a.on_menu_item_click_broadcast(L"a");
  EXPECT_TRUE(a.is_checked());
  // The entry is only a copy of the item's state when it was asked, so it has to be filled again
  // to see the toggle.
  form.menu_items().front()->item(entry);
  EXPECT_TRUE(entry.checked);
}

TEST_F(ButtonImplTest, WindowsMobile5YesButtonIsDrawnAnOkKeyAndBehindTheShellsOk) {
  RecordingForm& form = make(L"wm5", L"BUTTON_YES", L"BUTTON_CANCEL");
  ControlButton a(form, L"a");
  ControlButton b(form, L"b");
  EXPECT_TRUE(a.draws());
  EXPECT_TRUE(a.wants_focus());
  EXPECT_TRUE(b.draws());
  EXPECT_THAT(item_texts(form), ElementsAre(L"Alpha|#smartphone_ok#", L"Beta|#smartphone_menu#"));
  // Only the BUTTON_YES button holds the shell's button; BUTTON_CANCEL adds a tagged menu item but
  // no user.
  EXPECT_EQ(skinner::button_shell::ok_button_users(window_of(form)), 1);
  // The shell's OK button sends IDOK: one click each time.
  pw::send_message(window_of(form), pw::WM_COMMAND, pw::IDOK, 0);
  // A different command id between the two OK messages must click nothing, which is why three
  // messages give two clicks.
  pw::send_message(window_of(form), pw::WM_COMMAND, 2, 0);
  pw::send_message(window_of(form), pw::WM_COMMAND, pw::IDOK, 0);
  EXPECT_THAT(form.take(), ElementsAre("on_click_broadcast a at 30,20", "on_click_broadcast a at 30,20"));
}

TEST_F(ButtonImplTest, TwoOkButtonsShareTheShellsOkButton) {
  RecordingForm& form = make(L"pocketpc", L"BUTTON_OK", L"BUTTON_YES");
  // On the heap so that it can be destroyed by hand after b, letting the user count be followed
  // down from 2 to 1 to 0.
  auto a = std::make_unique<ControlButton>(form, L"a");
  {
    ControlButton b(form, L"b");
    EXPECT_FALSE(a->draws());
    EXPECT_TRUE(b.draws());
    EXPECT_EQ(skinner::button_shell::ok_button_users(window_of(form)), 2);
    // A reload replaces the behaviour, so the old one must give up its hold as the new one takes
    // its own. A leak would leave 3 here, and a hold not taken again would leave 1.
    b.reload_properties();
    EXPECT_EQ(skinner::button_shell::ok_button_users(window_of(form)), 2);
  }
  EXPECT_EQ(skinner::button_shell::ok_button_users(window_of(form)), 1);
  // With b gone, the remaining user still gets the command: the shared button must not be taken
  // down by the first of its users to leave.
  pw::send_message(window_of(form), pw::WM_COMMAND, pw::IDOK, 0);
  EXPECT_THAT(form.take(), ElementsAre("on_click_broadcast a at 30,20"));
  a.reset();
  EXPECT_EQ(skinner::button_shell::ok_button_users(window_of(form)), 0);
}

TEST_F(ButtonImplTest, OlderPocketPcCancelAndSystemMenuArePlainButtons) {
  RecordingForm& form = make(L"pocketpc", L"BUTTON_CANCEL", L"BUTTON_SYSMENU");
  ControlButton a(form, L"a");
  ControlButton b(form, L"b");
  for (ControlButton* button : {&a, &b}) {
    // Fatal on purpose: a button without a behaviour would make the calls that follow meaningless.
    ASSERT_NE(button->impl(), nullptr);
    EXPECT_TRUE(button->draws());
    EXPECT_TRUE(button->wants_focus());
  }
  EXPECT_THAT(item_texts(form), IsEmpty());
  // Every use of the system-menu button works.
  b.set_text(L"x");
  b.set_visible(false);
  b.set_visible(true);
  b.set_enabled(false);
  b.set_enabled(true);
  b.click();
  b.reload_properties();
  // Only the click is recorded, at b's centre (10 + 20, 40 + 10). The changes of text, visibility
  // and enabling and the reload send the form no event.
  EXPECT_THAT(form.take(), ElementsAre("on_click_broadcast b at 30,50"));
}

TEST_F(ButtonImplTest, SmartphoneSystemMenuAndMinimiseAreNeitherDrawnNorFocusable) {
  RecordingForm& form = make(L"smartphone", L"BUTTON_SYSMENU", L"BUTTON_MINIMIZE");
  ControlButton a(form, L"a");
  ControlButton b(form, L"b");
  // The contrast is with the older device, where the system-menu button is drawn and takes the
  // focus like any other.
  for (ControlButton* button : {&a, &b}) {
    EXPECT_FALSE(button->draws());
    EXPECT_FALSE(button->wants_focus());
  }
}

TEST_F(ButtonImplTest, CaptionButtonKeepsTheWindowTitle) {
  RecordingForm& form = make(L"pocketpc", L"CAPTION");
  ControlButton a(form, L"a");
  // The title is set by construction alone; the next step shows that later text changes follow it
  // too.
  EXPECT_EQ(pw::get_window_text(window_of(form)), L"Alpha");
  a.set_text(L"Gamma");
  EXPECT_EQ(pw::get_window_text(window_of(form)), L"Gamma");
  EXPECT_FALSE(a.draws());
}

TEST_F(ButtonImplTest, SmartphoneCaptionLogsAndTellsTheTray) {
  set_log(true);
  RecordingForm& form = make(L"smartphone", L"CAPTION");
  pw::WindowClass tray_class;
  tray_class.name = L"tray";
  tray_class.procedure = pw::def_window_proc;
  ASSERT_TRUE(pw::register_class(tray_class));
  // The window has to exist before the button is constructed, because construction already posts
  // one of the two messages counted below.
  pw::HWND tray = pw::create_window(L"tray", L"tray", 0, 0, 0, 10, 10, nullptr);
  ASSERT_NE(tray, nullptr);
  ControlButton a(form, L"a");
  a.set_text(L"Gamma");
  EXPECT_EQ(pw::get_window_text(window_of(form)), L"Gamma");
  int posted = 0;
  pw::MSG m;
  // Messages are removed as they are read, so the loop ends when the tray's queue is empty. One
  // message comes from the construction and one from set_text, which makes two.
  while (pw::peek_message(&m, tray, 0, 0, pw::PM_REMOVE))
    if (m.message == pw::WM_USER && m.wParam == 4 && m.lParam == 0) ++posted;
  EXPECT_EQ(posted, 2);
  // The log writes the window handle as a decimal number, so the expected line is built the same
  // way.
  const std::wstring handle = std::to_wstring(reinterpret_cast<uintptr_t>(window_of(form)));
  EXPECT_NE(log_text().find(L"Setting gext of hwnd=" + handle + L" to {Gamma\n"), std::wstring::npos);
  pw::destroy_window(tray);
}

TEST_F(ButtonImplTest, CloseButtonPostsTheCloseAfterItsClick) {
  set_log(true);
  RecordingForm& form = make(L"pocketpc", L"BUTTON_CLOSE");
  ControlButton a(form, L"a");
  a.click();
  EXPECT_THAT(form.take(), ElementsAre("on_click_broadcast a at 30,20"));
  // At this point the close is only queued. Whoever handles the click still finds the form open,
  // and the end is requested when the queue is pumped.
  EXPECT_FALSE(form.end_requested());
  pump();
  EXPECT_TRUE(form.end_requested());
  EXPECT_NE(log_text().find(L"ControlButtonImplClosePocket WM_CLOSE sent\n"), std::wstring::npos);
}

}  // namespace
}  // namespace controls_test

namespace controls_test {
namespace {

TEST_F(ButtonImplTest, AutomaticSoftKeyButtonLeavesTheMenuBeforeItsFormGoes) {
  // Written out instead of calling make(), because the skin needs auto_controls: the form then
  // creates the button itself, and the test has to look it up.
  use_device("smartphone");
  skinwriter::Skin skin = new_skin();
  skinwriter::Form& f = skin.form(L"Form");
  f.point(L"Size", 200, 150);
  f.auto_controls = {{L"a", L"Auto.Button"}};
  place(f.control(L"a"), 10, 10, 40, 20).text(L"Text", L"Alpha");
  RecordingForm& form = make_form(skin);
  // The cast to a reference throws if the form made another kind of control, so the test fails
  // here and not through a bad pointer.
  ControlButton& a = dynamic_cast<ControlButton&>(*form.find_control(L"a"));
  // Automatic controls do not want the focus, so this one is a drawn button; make it an item.
  a.set_want_focus(true);
  // Fatal because the destruction below proves something only while the button really has an item
  // in the menu.
  ASSERT_EQ(form.menu_items().size(), 1u);
  // The test passes if this runs through. Both references, form and a, are dead afterwards, and
  // the reset in TearDown finds nothing left to do.
  form_.reset();
}

}  // namespace
}  // namespace controls_test

namespace controls_test {
namespace {

TEST_F(ButtonImplTest, SmartphoneSoftKeysClickTheirButtons) {
  RecordingForm& form = make(L"smartphone", L"BUTTON_OK", L"BUTTON_CANCEL");
  // Declared before the buttons and so destroyed after them, which lets their items leave while
  // the menu still exists.
  skinner::ControlMenuMain menu(form, L"MenuMain");
  ControlButton a(form, L"a");
  ControlButton b(form, L"b");
  // The left key reaches the item tagged as OK and the right key the one tagged as menu, so the
  // keys follow the actions of the buttons and not their places on the form.
  pw::send_message(window_of(form), pw::WM_COMMAND, pw::IDM_SOFT_LEFT, 0);
  pw::send_message(window_of(form), pw::WM_COMMAND, pw::IDM_SOFT_RIGHT, 0);
  EXPECT_THAT(form.take(), ElementsAre("on_click_broadcast a at 30,20", "on_click_broadcast b at 30,50"));
  // A disabled button's key sends nothing.
  a.set_enabled(false);
  pw::send_message(window_of(form), pw::WM_COMMAND, pw::IDM_SOFT_LEFT, 0);
  EXPECT_THAT(form.take(), IsEmpty());
}

}  // namespace
}  // namespace controls_test
