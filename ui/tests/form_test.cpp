// Forms: creation and placement of the window, the form list, nested modal runs with their own
// end flags, owners disabled and re-enabled exactly, the pump, and the current form.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "tests/support/form_fixture.h"
#include "ui/draw/picture.h"

namespace {

using skinner::Point;
using test_support::add_control;
using test_support::Probe;
using test_support::RecordingForm;
namespace pw = platform::window;
namespace headless = platform::window::headless;

// Each test writes a small skin, opens forms from it on the headless window system and compares
// window rectangles, styles and states. The expected rectangles rest on a work area of 240 x 268
// whose top left is (0, 26) on the screen. Since do_modal blocks, the modal tests queue their
// steps with headless::call before it, and the form's own message loop runs them.
class FormTest : public test_support::FormFixture {
 protected:
  // Forms "Main" (240 x 268, at the work area's origin) and "Dialog" (100 x 60, centred on its
  // parent), and "Placed", whose start positions a test sets.
  skinner::Properties& skin(int32_t placed_x = 0, int32_t placed_y = 0, bool placed_default = false) {
    skinwriter::Skin s = test_support::empty_skin();
    auto& main = s.form(L"Main");
    main.point(L"Size", 240, 268).integer(L"StartPosition", 4);
    // The tests that need a live control attach a Probe to this one by its name, so a skin that
    // replaces this one needs an "a" too.
    add_control(main, L"a", 10, 10, 50, 50);
    s.form(L"Dialog").point(L"Size", 100, 60).integer(L"StartPosition", 2);
    auto& placed = s.form(L"Placed");
    placed.point(L"Size", 100, 50).point(L"Position", 3, 4);
    // With placed_default one StartPosition serves both axes and placed_y is not used; otherwise
    // each axis gets its own code.
    if (placed_default)
      placed.integer(L"StartPosition", placed_x);
    else
      placed.integer(L"StartPositionX", placed_x).integer(L"StartPositionY", placed_y);
    return load_skin(s);
  }
  static pw::RECT rect_of(const skinner::Form& f) {
    pw::RECT r;
    // Screen coordinates as left, top, right, bottom, so the 26 pixels above the work area count
    // in every vertical value.
    pw::get_window_rect(window_of(f), &r);
    return r;
  }
};

TEST_F(FormTest, CreationMakesTheWindowAndJoinsTheList) {
  skinner::Properties& p = skin();
  RecordingForm main(nullptr, p, L"Main");
  pw::HWND window = window_of(main);
  EXPECT_EQ(pw::get_window_text(window), L"Loading...");
  EXPECT_EQ(pw::get_class_name(window), L"SkinnerClass_");
  // WS_POPUP is in the mask but not in the expected value, so this also checks that a form without
  // a parent is no popup.
  EXPECT_EQ(pw::get_style(window) & (pw::WS_VISIBLE | pw::WS_CLIPCHILDREN | pw::WS_SYSMENU | pw::WS_POPUP),
            pw::WS_VISIBLE | pw::WS_CLIPCHILDREN | pw::WS_SYSMENU);
  EXPECT_TRUE(pw::is_window_visible(window));
  EXPECT_EQ(rect_of(main), (pw::RECT{0, 26, 240, 294}));
  EXPECT_EQ(main.get_size(), (Point{240, 268})) << "WM_SIZE set the container's rectangle";
  {
    RecordingForm dialog(&main, p, L"Dialog");
    EXPECT_EQ(pw::get_owner(window_of(dialog)), window);
    EXPECT_EQ(pw::get_style(window_of(dialog)) & (pw::WS_POPUP | pw::WS_SYSMENU), pw::WS_POPUP);
    // Centred by (240 - 100) / 2 = 70 across and (268 - 60) / 2 = 104 down, then moved by the
    // parent's top of 26.
    EXPECT_EQ(rect_of(dialog), (pw::RECT{70, 26 + 104, 170, 26 + 164})) << "centred on the parent";
    EXPECT_EQ(skinner::Form::get_forms(), (std::vector<skinner::Form*>{&main, &dialog}));
  }
  EXPECT_EQ(skinner::Form::get_forms(), (std::vector<skinner::Form*>{&main}));
  // The end of the owned dialog must not take its owner's window with it.
  EXPECT_FALSE(pw::is_window(window) == false);
}

TEST_F(FormTest, PlacementCodesFromTheSkin) {
  struct Case {
    const char* what;
    int32_t x, y;
    bool as_default;
    pw::RECT want;
  };
  // For the 100 x 50 form, centring gives (240 - 100) / 2 = 70 and (268 - 50) / 2 = 109, and the
  // far edges give 240 - 100 = 140 and 268 - 50 = 218; the vertical values are then moved by 26.
  // The skin's own position (3, 4) is taken as screen coordinates, without that shift. A 6 on
  // either axis yields the whole work area, whatever the other axis says.
  const Case cases[] = {
      {"0 0: the skin's position and the need", 0, 0, false, {3, 4, 103, 54}},
      {"StartPosition 1 alone centres on both axes", 1, 0, true, {70, 26 + 109, 170, 26 + 159}},
      {"3 4: filled across, at the top", 3, 4, false, {0, 26, 240, 76}},
      {"5 5: against the far edges", 5, 5, false, {140, 26 + 218, 240, 294}},
      {"6: left where the system put it", 6, 1, false, {0, 26, 240, 294}},
      {"6 on y only", 1, 6, false, {0, 26, 240, 294}},
  };
  for (const Case& c : cases) {
    // The form lives for one pass only, so it is gone before the next pass loads its skin.
    RecordingForm placed(nullptr, skin(c.x, c.y, c.as_default), L"Placed");
    EXPECT_EQ(rect_of(placed), c.want) << c.what;
  }
}

TEST_F(FormTest, AFullscreenVariantCoversTheScreen) {
  skinwriter::Skin s = test_support::empty_skin();
  s.form(L"Full").point(L"Size", 200, 200).integer(L"StartPosition", 4);
  s.form(L"Full_screen").point(L"Size", 240, 320).integer(L"Fullscreen", 1).integer(L"StartPosition", 0);
  RecordingForm full(nullptr, load_skin(s), L"Full");
  EXPECT_EQ(rect_of(full), (pw::RECT{0, 0, 240, 320})) << "the variant for the screen, not the work area";
  EXPECT_EQ(full.get_size(), (Point{240, 320}));
}

TEST_F(FormTest, PlacementAboveAShowingInputPanel) {
  pw::SIPINFO sip;
  sip.fdwFlags = pw::SIPF_ON;
  sip.rcVisibleDesktop = {0, 26, 240, 200};
  sip.rcSipRect = {0, 200, 240, 294};
  pw::set_sip_info(sip, false);
  // The panel is set before the form is created, so this first placement already has to respect
  // it.
  RecordingForm placed(nullptr, skin(3, 5), L"Placed");
  EXPECT_EQ(rect_of(placed), (pw::RECT{0, 200 - 50, 240, 200})) << "filled across, against the panel";
  // The panel goes away: the form follows at the next settings change.
  sip.fdwFlags = pw::SIPF_OFF;
  // Only the flag has changed: the structure still holds a visible desktop ending at 200, so a
  // bottom of 294 shows that the full work area counts again.
  pw::set_sip_info(sip, true);
  EXPECT_EQ(rect_of(placed), (pw::RECT{0, 294 - 50, 240, 294}));
}

TEST_F(FormTest, ANewSkinReloadsTheFormsThatUseIt) {
  skinner::Properties& p = skin();
  RecordingForm main(nullptr, p, L"Main");
  std::vector<std::string> log;
  Probe a(main, L"a", &log);
  skinwriter::Skin s = test_support::empty_skin();
  auto& f = s.form(L"Main");
  f.point(L"Size", 100, 80).integer(L"StartPosition", 1);
  add_control(f, L"a", 5, 6, 20, 30);
  skinwriter::Output out = skinwriter::write(s);
  put("other.skin", std::string(out.bytes.begin(), out.bytes.end()));
  // The new skin goes into the same Properties object, because the open form holds on to that one;
  // the checks come after notify_forms.
  ASSERT_TRUE(p.load(path("other.skin"), skinner::get_screen_size(), {}));
  p.notify_forms();
  // Centred anew with the new size: (240 - 100) / 2 = 70 and (268 - 80) / 2 = 94.
  EXPECT_EQ(rect_of(main), (pw::RECT{70, 26 + 94, 170, 26 + 174}));
  EXPECT_EQ(main.get_size(), (Point{100, 80}));
  EXPECT_EQ(a.position(), (Point{5, 6}));
  EXPECT_EQ(a.size(), (Point{20, 30}));
}

TEST_F(FormTest, NestedModalRunsEndOnTheirOwnClose) {
  skinner::Properties& p = skin();
  RecordingForm main(nullptr, p, L"Main");
  auto other = std::make_unique<RecordingForm>(nullptr, p, L"Main");  // enabled: disabled by the dialog
  RecordingForm off(nullptr, p, L"Main");                             // disabled before: stays so
  pw::enable_window(window_of(off), false);
  std::vector<std::string> seen;
  // This step runs inside main.do_modal, and the two it queues run inside dialog.do_modal, which
  // nests the loops.
  headless::call([&] {
    EXPECT_EQ(skinner::Form::current_form(), &main);
    RecordingForm dialog(&main, p, L"Dialog");
    headless::call([&] {
      EXPECT_EQ(skinner::Form::current_form(), &dialog);
      EXPECT_FALSE(pw::is_window_enabled(window_of(main)));
      EXPECT_FALSE(pw::is_window_enabled(window_of(*other)));
      EXPECT_TRUE(pw::is_window_enabled(window_of(dialog)));
      skinner::bring_to_front(main);  // disabled: its running dialog comes to the front instead
      EXPECT_EQ(pw::get_foreground_window(), window_of(dialog));
      other.reset();  // deleted while the dialog runs: skipped when it ends
      // The main form is closed while the dialog's loop runs: the dialog keeps running.
      main.close();
      seen.push_back("main closed");
    });
    // A separate step, because only a further turn of the dialog's loop proves that closing the
    // main form did not end it.
    headless::call([&] {
      seen.push_back("dialog still running");
      dialog.close();
    });
    dialog.do_modal();
    seen.push_back("dialog ended");
    // The main form is current and enabled again although its close is already pending; its own
    // loop ends only after this step returns.
    EXPECT_EQ(skinner::Form::current_form(), &main);
    EXPECT_TRUE(pw::is_window_enabled(window_of(main)));
    EXPECT_FALSE(pw::is_window_enabled(window_of(off))) << "re-enables exactly what it disabled";
  });
  main.do_modal();
  seen.push_back("main ended");
  EXPECT_EQ(seen,
            (std::vector<std::string>{"main closed", "dialog still running", "dialog ended", "main ended"}));
  EXPECT_EQ(skinner::Form::current_form(), nullptr);
  EXPECT_FALSE(main.is_modal());
  EXPECT_FALSE(main.is_active());
}

TEST_F(FormTest, CloseBeforeTheRunAndASecondRun) {
  RecordingForm main(nullptr, skin(), L"Main");
  test_support::set_log(true);
  main.close();
  EXPECT_FALSE(pw::is_window_visible(window_of(main)));
  main.do_modal();  // the flag was set before: returns at once
  // The run has used up the end flag; were it left set, the second run below would return at once
  // too.
  EXPECT_FALSE(main.end_requested());
  const std::wstring log = test_support::log_text();
  for (const wchar_t* line : {L"Form WM_CLOSE sent\n", L"1000 WM_CLOSE received\n", L" Form::do_modal: 1\n",
                              L" Form::do_modal: 2\n", L" Form::do_modal: 3\n"})
    EXPECT_NE(log.find(line), std::wstring::npos) << test_support::narrow(line);

  // A second run works like the first; the window is shown again by whoever runs it.
  pw::show_window(window_of(main), pw::SW_SHOW);
  int steps = 0;
  headless::call([&] { ++steps; });
  run_script(main);
  // The step counts only if the loop really ran.
  EXPECT_EQ(steps, 1);

  // A form whose can_close refuses stays open.
  struct Stubborn : RecordingForm {
    using RecordingForm::RecordingForm;
    bool can_close() override { return allow; }
    bool allow = false;
  } stubborn(nullptr, *properties_, L"Main");
  headless::call([&] {
    stubborn.close();
    EXPECT_TRUE(pw::is_window_visible(window_of(stubborn)));
    // From here on a close is accepted, which the run needs in order to end.
    stubborn.allow = true;
  });
  run_script(stubborn);
}

TEST_F(FormTest, PumpPendingReportsTheCloseWithoutTakingIt) {
  RecordingForm main(nullptr, skin(), L"Main");
  bool first = false, second = false;
  headless::call([&] {
    // An ordinary message gives the pump something to handle, so false means more than an empty
    // queue.
    pw::post_message(window_of(main), pw::WM_USER + 200, 0, 0);
    EXPECT_FALSE(main.pump_pending()) << "queue emptied, form not closed";
    main.close();
    first = main.pump_pending();
    // Asked twice, since a pump that took the close would report it once and leave do_modal below
    // without an end.
    second = main.pump_pending();
  });
  main.do_modal();  // ends on the close the pump saw
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
}

TEST_F(FormTest, TheQuitEndsEveryLoop) {
  skinner::Properties& p = skin();
  RecordingForm main(nullptr, p, L"Main");
  bool inner_ended = false;
  headless::call([&] {
    RecordingForm dialog(&main, p, L"Dialog");
    // One quit is posted and neither form is closed, so the dialog's loop must pass the quit on;
    // otherwise main.do_modal would go on waiting.
    headless::call([] { pw::post_quit_message(3); });
    dialog.do_modal();
    inner_ended = true;
  });
  main.do_modal();
  EXPECT_TRUE(inner_ended);
}

TEST_F(FormTest, APictureThatFailedIsReportedByTheTopForm) {
  skinner::Properties& p = skin();
  RecordingForm main(nullptr, p, L"Main");
  RecordingForm dialog(&main, p, L"Dialog");
  skinner::Picture missing(L"\\skins\\a.skin", L"gone", false, 2);
  // Reported to the dialog, which has a parent, so the single box expected below must come from
  // the main form.
  headless::call([&] { dialog.on_picture_failed_to_load(missing); });
  dialog.do_modal();  // the modal dialog closes itself
  ASSERT_EQ(boxes_.size(), 1u) << "only the form without parent shows it";
  EXPECT_EQ(boxes_[0].caption, L"Out of memory");
  EXPECT_EQ(boxes_[0].text, L"name=gone\nscale=2\nbase_path=\\skins\\a.skin");
}

TEST_F(FormTest, TimersReachTheFormAndItsControls) {
  RecordingForm main(nullptr, skin(), L"Main");
  std::vector<std::string> log;
  Probe a(main, L"a", &log);
  a.set_timer(0.1);
  // Periods of 100 ms fall due at 100 and 200 within the 250 ms; the third, at 300, lies beyond
  // the pause.
  headless::pause(250);
  run_script(main);
  // Other entries of the probe's log are dropped, so that only timer calls are counted.
  log.erase(std::remove_if(log.begin(), log.end(), [](const std::string& l) { return l != "a timer"; }),
            log.end());
  EXPECT_EQ(log.size(), 2u) << "two periods of 100 ms in 250 ms";
}

}  // namespace
