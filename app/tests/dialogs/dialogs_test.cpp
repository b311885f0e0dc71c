// The note, message and About dialogs on the built skins at both screen sizes: their answers,
// the note's Ok rule, the portal's logo and links, and a screenshot of each.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/dialogs/form_about.h"
#include "app/dialogs/form_message.h"
#include "app/dialogs/form_note.h"
#include "app/tests/screen_fixture.h"
#include "ui/draw/picture.h"

namespace {

using screen_test::ScreenTest;
namespace headless = platform::window::headless;

// The suite runs once for each screen in kScreens; the fixture builds the skins for that screen.
class Dialogs : public ScreenTest {};

// The headless calls and tap() only queue steps. They are played in order once do_modal() runs its
// loop, so the checks on the state between two keys have to be queued as well.
TEST_P(Dialogs, NoteAcceptsTheTextAsTypedAndOkFollowsWhetherThereIsAny) {
  FormNote note(nullptr, *main_, main_->translate(L"Pushpin"));
  EXPECT_EQ(note.note().get_text(), L"Pushpin");
  // The whole proposed text is selected, 0 to 7 for "Pushpin", which is why the first typed letter
  // replaces it.
  EXPECT_EQ(note.note().selection_start(), 0);
  EXPECT_EQ(note.note().selection_end(), 7);
  screenshot("note");
  // Typing replaces the selected text; Backspace then empties the field.
  headless::text(L"X");
  headless::call([&] {
    EXPECT_EQ(note.note().get_text(), L"X");
    EXPECT_TRUE(note.ok_button().is_enabled());
  });
  headless::key(0x08);
  headless::call([&] {
    EXPECT_EQ(note.note().get_text(), L"");
    // Without text there is nothing to accept: the button is greyed, while the soft key disappears
    // altogether.
    EXPECT_FALSE(note.ok_button().is_enabled());
    EXPECT_FALSE(note.ok_key().own_visible());
  });
  // The leading space and the accented letter must come back unchanged: the text is neither
  // trimmed nor reduced to ASCII.
  headless::text(L" Summit, 2 \u00e9");
  headless::call([&] {
    EXPECT_TRUE(note.ok_button().is_enabled());
    EXPECT_TRUE(note.ok_key().own_visible());
  });
  tap(note.ok_button());
  note.do_modal();
  EXPECT_EQ(note.result(), L" Summit, 2 \u00e9");
}

// In each case the field holds "Pushpin" to the end, so an empty result comes from the way the
// dialog was left and not from missing text.
TEST_P(Dialogs, NoteAnswersOnlyWhenAccepted) {
  struct Case {
    const char* what;
    std::function<void(FormNote&)> end;
    const wchar_t* result;
  } cases[] = {
      {"cancel button", [](FormNote& n) { tap(n.cancel_button()); }, L""},
      {"cancel soft key",
       [](FormNote& n) { headless::call([&n] { n.on_menu_item_click_broadcast(L"Cancel"); }); }, L""},
      {"window closed",
       [](FormNote& n) {
         headless::call(
             [&n] { platform::window::post_message(window_of(n), platform::window::WM_CLOSE, 0, 0); });
       },
       L""},
      {"ok soft key", [](FormNote& n) { headless::call([&n] { n.on_menu_item_click_broadcast(L"Ok"); }); },
       L"Pushpin"},
  };
  for (const Case& c : cases) {
    FormNote note(nullptr, *main_, L"Pushpin");
    // Queued before the loop starts; do_modal() needs this step to come to an end.
    c.end(note);
    note.do_modal();
    EXPECT_EQ(note.result(), c.result) << c.what;
  }
}

TEST_P(Dialogs, MessageAnswersTheClickedButtonsName) {
  namespace pw = platform::window;
  // Returns an action instead of acting at once, because each case makes its own box and the
  // button can be looked up only there.
  auto tap_on = [](const wchar_t* name) {
    return [name](FormMessage& box) {
      skinner::Control* button = box.find_control(name);
      ASSERT_NE(button, nullptr) << test_support::narrow(name);
      tap(*button);
    };
  };
  // Posting WM_CLOSE ends the box without a button, so the answer is empty.
  auto close = [](FormMessage& box) {
    headless::call([&box] { pw::post_message(window_of(box), pw::WM_CLOSE, 0, 0); });
  };
  struct Case {
    const wchar_t* form;
    std::function<void(FormMessage&)> act;
    const wchar_t* answer;
  } cases[] = {
      {L"MessageYesNo", tap_on(L"btnYes"), L"btnYes"},
      {L"MessageYesNo", tap_on(L"btnNo"), L"btnNo"},
      // The caption answers nothing: the window still needs closing.
      {L"MessageYesNo",
       [&](FormMessage& box) {
         // The tap on the caption must leave the box open; the close after it is what ends the
         // loop.
         tap_on(L"btnCaption")(box);
         close(box);
       },
       L""},
      {L"MessageYesNo", close, L""},
      // A question has no OK in the top bar: a command for it answers nothing, the window still
      // needs closing (a Yes needs the Yes button).
      {L"MessageYesNo",
       [&](FormMessage& box) {
         // IDOK is what the OK in a title bar sends. Were it taken for a Yes here, the answer
         // would not be empty.
         headless::call([&box] { pw::post_message(window_of(box), pw::WM_COMMAND, pw::IDOK, 0); });
         close(box);
       },
       L""},
      {L"MessageOk", tap_on(L"btnOk"), L"btnOk"},
  };
  for (const Case& c : cases) {
    FormMessage box(nullptr, *dialogs_, L"GPS receiver found",
                    L"A GPS receiver answers on COM21: at 4800 bit/s. Use it?", c.form);
    EXPECT_EQ(box.caption().text(), L"GPS receiver found");
    EXPECT_EQ(box.text().text(), L"A GPS receiver answers on COM21: at 4800 bit/s. Use it?");
    // Picks one case for each form, so the same picture is not taken again for the other answers.
    // The wstring makes this a comparison of text; two plain pointers would compare addresses.
    if (c.answer == std::wstring(L"btnYes") || c.answer == std::wstring(L"btnOk"))
      screenshot(test_support::narrow(std::wstring(L"message_") + c.form));
    c.act(box);
    EXPECT_EQ(box.run(), c.answer) << test_support::narrow(c.form);
  }
}

class About : public ScreenTest {
 protected:
  std::unique_ptr<dialogs::FormAbout> make(const std::wstring& form = L"FormAbout") {
    // The last argument is called in place of a browser and records each address asked for, so the
    // test opens nothing.
    return std::make_unique<dialogs::FormAbout>(nullptr, *dialogs_, form, L"Morlenta 0.1\nGPS track recorder",
                                                [this](const std::wstring& url) { opened_.push_back(url); });
  }
  std::vector<std::wstring> opened_;
};

TEST_P(About, ShowsThePortalsLogoAndOpensItsLinks) {
  // The files have to be there before make(): the constructor reads them, and name, logo and
  // visibility are checked before the loop runs.
  copy_portal_files();
  auto about = make();
  EXPECT_EQ(about->portal_name, L"Ostrel");
  EXPECT_EQ(about->frm_product.text(), L"Morlenta 0.1\nGPS track recorder");
  EXPECT_TRUE(about->frm_logo.own_visible());
  EXPECT_TRUE(about->btn_logo.own_visible());
  ASSERT_NE(about->frm_logo.picture().get_key(), nullptr);
  EXPECT_EQ(about->frm_logo.picture().get_key()->stem, L"logo_medium");
  screenshot("about");
  // Neither link closes the dialog, so both can be tapped in one run. Logo and button lead to the
  // same address, which is why it is recorded twice.
  tap(about->btn_logo);
  tap(about->btn_ostrel);
  tap(about->btn_close);
  about->do_modal();
  EXPECT_THAT(opened_,
              ::testing::ElementsAre(L"https://example.org/morlenta/", L"https://example.org/morlenta/"));
}

TEST_P(About, WithoutPortalFileTheLogoAndItsLinkAreHidden) {
  // No portal files were copied this time. The name falls back to Ostrel, but without a logo
  // neither the frame nor the button over it is shown.
  auto about = make();
  EXPECT_EQ(about->portal_name, L"Ostrel");
  EXPECT_FALSE(about->frm_logo.own_visible());
  EXPECT_FALSE(about->btn_logo.own_visible());
  tap(about->btn_exit);
  about->do_modal();
  EXPECT_TRUE(opened_.empty());
}

TEST_P(About, AnotherPortalsKeysAndALogoTooLargeForTheFrame) {
  // Portal Alpha: its medium logo is larger than frmLOGO, so the small one shows, large as it is.
  std::ofstream(dir_ / "portal.txt") << "Portal Alpha\n";
  std::filesystem::create_directories(dir_ / "fun");
  // The medium logo is too tall at 400 px and is passed over. The small one is taken although it
  // is 300 px wide, since there is nothing smaller to fall back on.
  put_picture("fun/alpha_s", ui_test::plain_image(300, 20, 0xFF00FF00));
  put_picture("fun/alpha_m", ui_test::plain_image(30, 400, 0xFFFF0000));
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // load_language() reads it. The keys begin with the portal's name, "Alpha", followed by _LOGO_S,
  // _LOGO_M or _LOGO_URL.
  std::ofstream(dir_ / "alpha.txt")
      << "Alpha_LOGO_S alpha_s\nAlpha_LOGO_M alpha_m\nAlpha_LOGO_URL https://alpha.example/\n";
  ASSERT_TRUE(dialogs_->load_language(path("alpha.txt")));
  auto about = make();
  EXPECT_EQ(about->portal_name, L"Alpha");
  ASSERT_NE(about->frm_logo.picture().get_key(), nullptr);
  EXPECT_EQ(about->frm_logo.picture().get_key()->stem, L"alpha_s");
  headless::call([&] { about->btn_logo.click(); });
  tap(about->btn_close);
  about->do_modal();
  EXPECT_THAT(opened_, ::testing::ElementsAre(L"https://alpha.example/"));
}

TEST_P(About, LogoNamesThatLeaveTheFunFolderAreRefused) {
  std::ofstream(dir_ / "portal.txt") << "Portal Alpha\n";
  std::filesystem::create_directories(dir_ / "fun");
  // The picture does exist, one folder above "fun", so the logo stays hidden because of its name
  // and not because the file is missing.
  put_picture("escape", ui_test::plain_image(20, 20, 0xFF00FF00));
  // One name uses a backslash and the other a slash, so both separators are covered.
  std::ofstream(dir_ / "alpha.txt") << "Alpha_LOGO_S ..\\escape\nAlpha_LOGO_M ../escape\n";
  ASSERT_TRUE(dialogs_->load_language(path("alpha.txt")));
  auto about = make();
  EXPECT_FALSE(about->frm_logo.own_visible());
  EXPECT_FALSE(about->btn_logo.own_visible());
}

// Each test of the suite is repeated for every screen and carries the screen's name, so a failure
// tells which size it came from.
INSTANTIATE_TEST_SUITE_P(Screens, Dialogs, ::testing::ValuesIn(screen_test::kScreens),
                         [](const auto& info) { return screen_test::screen_name(info.param); });
INSTANTIATE_TEST_SUITE_P(Screens, About, ::testing::ValuesIn(screen_test::kScreens),
                         [](const auto& info) { return screen_test::screen_name(info.param); });

}  // namespace

namespace {

// A suite of its own, so that it can run on the smartphone screen alone.
class SmartphoneMessage : public ScreenTest {};

// On a Smartphone a question's No is a soft key; its Yes is a drawn button only, so that no soft
// key pressed in passing answers Yes.
TEST_P(SmartphoneMessage, SoftKeysAnswerWithTheirButtonsNames) {
  std::vector<std::wstring> answers;
  for (int key : {1, 2}) {
    FormMessage box(nullptr, *dialogs_, L"Delete", L"Delete the track?", L"MessageYesNo");
    if (key == 1) screenshot("message_MessageYesNo");
    platform::window::headless::soft_key(key);
    // One of the two keys answers nothing and would leave the box open, so it is closed in any
    // case. After a No this changes nothing: the answer is already set.
    platform::window::headless::call([&box] { box.close(); });
    answers.push_back(box.run());
  }
  // Unordered, because which of the two keys carries No is left to the skin. What counts is that
  // one says No and the other nothing.
  EXPECT_THAT(answers, ::testing::UnorderedElementsAre(L"", L"btnNo"));
}

INSTANTIATE_TEST_SUITE_P(Smartphone, SmartphoneMessage,
                         ::testing::Values(screen_test::Screen{240, 320, "smartphone"}),
                         [](const auto& info) { return screen_test::screen_name(info.param); });

}  // namespace
