// The form window: painting through the back buffer and directly, invalidation, keys on both
// devices, text from the input method, tap-and-hold, capture loss, the copy-data queue and the
// screen-resolution event; checked by events and by pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "foundation/registry.h"
#include "platform/window/instance.h"
#include "tests/support/form_fixture.h"

namespace {

using skinner::Point;
using test_support::add_control;
using test_support::Probe;
using test_support::RecordingForm;
namespace pw = platform::window;
namespace headless = platform::window::headless;

// Written as 0xRRGGBB, the form in which rgb() answers, so kRed 0xFF0000 is what a probe painting
// {255, 0, 0, 255} leaves in a pixel.
constexpr uint32_t kCyan = 0x00FFFF, kMagenta = 0xFF00FF, kRed = 0xFF0000, kGreen = 0x00FF00;
constexpr int kTop = 26;  // the work area's top: forms placed at its origin start there

class FormWindowTest : public test_support::FormFixture {
 protected:
  // "Paint": 200 x 100 at the work area's origin; "Margin": the same, never placed, so its window
  // keeps the whole work area.
  skinner::Properties& skin() {
    // The three controls stand side by side: red covers x from 10 to 60, next from 60 to 100 and
    // green from 100 to 150. The neighbours share edges without overlapping, and the invalidation
    // test depends on that.
    skinwriter::Skin s = test_support::empty_skin();
    for (const wchar_t* name : {L"Paint", L"Margin", L"Fill"}) {
      skinwriter::Form& f = s.form(name);
      f.point(L"Size", 200, 100);
      f.integer(L"StartPosition", std::wstring(name) == L"Margin" ? 6
                                  : std::wstring(name) == L"Fill" ? 3
                                                                  : 4);
      add_control(f, L"red", 10, 10, 50, 50);
      add_control(f, L"green", 100, 10, 50, 50);
      add_control(f, L"next", 60, 10, 40, 50);
    }
    return load_skin(s);
  }
  std::vector<std::string> log_;
};

// The probes count their own paints, so the counts show which controls a paint reached and the
// pixels show what they left. The counts run on from step to step; a step added in the middle
// shifts the numbers after it.
TEST_F(FormWindowTest, BackBufferPaintingAndInvalidation) {
  RecordingForm form(nullptr, skin(), L"Paint");
  Probe red(form, L"red", &log_, {255, 0, 0, 255});
  Probe green(form, L"green", &log_, {0, 255, 0, 255});
  Probe next(form, L"next", &log_, {0, 0, 255, 255});
  paint_now(form);
  EXPECT_EQ(rgb(form, 0, 0), kCyan) << "a new buffer starts cyan where nothing paints";
  EXPECT_EQ(rgb(form, 20, 20), kRed);
  EXPECT_EQ(rgb(form, 120, 20), kGreen);
  // A paint uses up the pending area, so its size is zero again afterwards and the next
  // invalidation starts from nothing.
  EXPECT_EQ(form.dirty_size(), (Point{}));
  EXPECT_EQ(red.paints, 1);

  // Only what meets the dirty rectangle paints; a neighbour that only touches its edge does not.
  red.invalidate();
  EXPECT_EQ(form.dirty_origin(), (Point{10, 10}));
  EXPECT_EQ(form.dirty_size(), (Point{50, 50}));
  paint_now(form);
  EXPECT_EQ(red.paints, 2);
  EXPECT_EQ(next.paints, 1);
  EXPECT_EQ(green.paints, 1);

  // Two invalidations apart: the pending area holds both, but only what meets either paints,
  // not the control between them.
  form.invalidate({0, 0}, {10, 10});
  form.invalidate({100, 100}, {10, 10});
  EXPECT_EQ(form.dirty_origin(), (Point{0, 0}));
  // The area is the box around both rectangles: from 0,0 to the far corner of the second, 100 + 10
  // = 110 each way.
  EXPECT_EQ(form.dirty_size(), (Point{110, 110}));
  paint_now(form);
  // Red begins at 10,10, exactly where the first rectangle ends, and lies well before the second
  // at 100,100. It is inside the surrounding box but meets neither rectangle, so its count stays
  // at 2.
  EXPECT_EQ(red.paints, 2);
  // Overlapping ones paint as one: each control once.
  form.invalidate({0, 0}, {30, 30});
  form.invalidate({20, 20}, {30, 30});
  paint_now(form);
  // The rectangles run from 0 to 30 and from 20 to 50, and both cross red. One paint for the two
  // of them takes the count from 2 to 3; painting per rectangle would make it 4.
  EXPECT_EQ(red.paints, 3);

  // Setting the current rectangle invalidates nothing; a paint with nothing pending copies the
  // buffer unchanged.
  red.set_rect(red.position(), red.size());
  EXPECT_EQ(form.dirty_size(), (Point{}));
  int before = red.paints + green.paints + next.paints;
  // This marks the window itself as needing a paint while the form's own dirty area stays empty,
  // which is how a paint arrives that the form did not ask for.
  pw::invalidate_rect(window_of(form), nullptr, false);
  paint_now(form);
  EXPECT_EQ(red.paints + green.paints + next.paints, before);
  EXPECT_EQ(rgb(form, 20, 20), kRed);

  // A hidden control is not painted, though its place is.
  red.set_visible(false);
  // Hiding makes the control's old place pending, 50 by 50, so that what lies under it can be
  // drawn over it.
  EXPECT_EQ(form.dirty_size(), (Point{50, 50}));
  paint_now(form);
  EXPECT_EQ(red.paints, 3);
  EXPECT_TRUE(save_png(form, "paint.png"));
  EXPECT_TRUE(std::filesystem::file_size(dir_ / "paint.png") > 0);
}

TEST_F(FormWindowTest, TheMarginOutsideTheFormStaysCyan) {
  RecordingForm form(nullptr, skin(), L"Margin");
  Probe red(form, L"red", &log_);
  paint_now(form);
  EXPECT_EQ(rgb(form, 20, 20), kRed);
  // The form is 200 x 100 and the point 220,200 lies beyond it both ways, so no control reaches it
  // and the buffer's first colour is left.
  EXPECT_EQ(rgb(form, 220, 200), kCyan) << "the window is larger than the form";
}

TEST_F(FormWindowTest, FlickerPaintsDirectlyAndEverything) {
  liba::registry_write_dword(L"HKEY_CURRENT_USER\\Software\\Ostrel", L"Flicker", 1);
  RecordingForm form(nullptr, skin(), L"Paint");
  // The value is 1 just while the form is constructed. The form keeps what it read then, as the
  // next check shows, and forms made later do not find the setting switched on.
  liba::registry_write_dword(L"HKEY_CURRENT_USER\\Software\\Ostrel", L"Flicker", 0);
  EXPECT_TRUE(form.impl().flicker());
  Probe red(form, L"red", &log_), green(form, L"green", &log_, {0, 255, 0, 255});
  paint_now(form);
  // The same corner is cyan when painting goes through the back buffer, so magenta here shows that
  // the direct path was taken.
  EXPECT_EQ(rgb(form, 0, 0), kMagenta);
  EXPECT_EQ(rgb(form, 20, 20), kRed);
  red.invalidate();
  paint_now(form);
  EXPECT_EQ(red.paints, 2);
  EXPECT_EQ(green.paints, 2) << "every paint repaints every child";
}

TEST_F(FormWindowTest, PocketPcKeysComeAsTextFirst) {
  RecordingForm form(nullptr, skin(), L"Paint");
  Probe red(form, L"red", &log_), green(form, L"green", &log_);
  // With equal tab orders the control registered later comes first, so green would get the focus
  // and the keys. Refusing it leaves them to red.
  green.set_want_focus(false);
  headless::key('A', u'a');
  headless::key(pw::VK_UP);
  // The change is a step of the script, so it takes effect between the two letters: A is still
  // offered to a control that refuses text, B to one that takes it.
  headless::call([&] { red.takes_text = true; });
  headless::key('B', u'b');
  headless::text(L"Gr\u00fc\u00dfe");
  // Control characters are keys, even for a control that takes text.
  for (pw::UINT vk : {pw::VK_RETURN, pw::VK_BACK, pw::VK_TAB, pw::VK_ESCAPE}) headless::key(vk);
  run_script(form);
  std::vector<std::string> keys;
  std::copy_if(log_.begin(), log_.end(), std::back_inserter(keys),
               [](const std::string& l) { return l.find("focus") == std::string::npos; });
  // The refused "a" is followed by its key-down, while the accepted "b" has none and goes straight
  // to key-up 21. Text from the input method has no key events at all. The numbers are the form's
  // own key codes, not the VK values: VK_UP arrives as 6, Return as 9.
  EXPECT_EQ(keys, (std::vector<std::string>{"red text a", "red key-down 20", "red key-up 20",
                                            "red key-down 6", "red key-up 6", "red text b", "red key-up 21",
                                            "red text Gr\u00fc\u00dfe", "red key-down 9", "red key-up 9",
                                            "red key-down 11", "red key-up 11", "red key-down 18",
                                            "red key-up 18", "red key-down 8", "red key-up 8"}));
}

TEST_F(FormWindowTest, SmartphoneKeysComeAsKeysThenText) {
  setenv("MORLENTA_DEVICE", "smartphone", 1);
  // Device answers are kept once asked for, so they are reset after the variable changes and
  // before the form is made. The same pair of steps after the script puts the next test back on
  // the default device.
  skinner::reset_device_queries_for_tests();
  RecordingForm form(nullptr, skin(), L"Paint");
  Probe red(form, L"red", &log_);
  headless::key('A', u'a');
  headless::key(pw::VK_RETURN);
  run_script(form);
  unsetenv("MORLENTA_DEVICE");
  skinner::reset_device_queries_for_tests();
  std::vector<std::string> keys;
  std::copy_if(log_.begin(), log_.end(), std::back_inserter(keys),
               [](const std::string& l) { return l.find("focus") == std::string::npos; });
  // Here the text comes between key-down and key-up, and the key-down is sent although text
  // follows. Return brings no text, so it is a plain pair.
  EXPECT_EQ(keys, (std::vector<std::string>{"red key-down 20", "red text a", "red key-up 20",
                                            "red key-down 9", "red key-up 9"}));
}

TEST_F(FormWindowTest, TabWithModifiers) {
  RecordingForm form(nullptr, skin(), L"Paint");
  Probe red(form, L"red"), green(form, L"green"), next(form, L"next");
  std::vector<std::wstring> focused;
  // Runs as a script step between the keys, so every entry is the focus as the keys before it left
  // it.
  auto note = [&] { focused.push_back(form.focused() ? form.focused()->name() : L"none"); };
  headless::call(note);
  headless::key(pw::VK_TAB);
  headless::call(note);
  headless::key_down(pw::VK_SHIFT);
  headless::key(pw::VK_TAB);
  headless::key_up(pw::VK_SHIFT);
  headless::call(note);
  // Tab with Control held does not move the focus, so the last two names are the same.
  headless::key_down(pw::VK_CONTROL);
  headless::key(pw::VK_TAB);
  headless::key_up(pw::VK_CONTROL);
  headless::call(note);
  run_script(form);
  // Equal tab orders keep z order: next, green, red (the later registered first).
  EXPECT_EQ(focused, (std::vector<std::wstring>{L"next", L"green", L"next", L"next"}));
}

TEST_F(FormWindowTest, TapAndHoldAndCaptureLoss) {
  RecordingForm form(nullptr, skin(), L"Paint");
  // Uses the skin already loaded by skin() above. Both forms have the same place on the screen, so
  // the first is brought to the front before the stylus is used.
  RecordingForm other(nullptr, *properties_, L"Paint");
  pw::set_foreground_window(window_of(form));
  Probe red(form, L"red", &log_), green(form, L"green", &log_);
  red.set_gestures(true);
  // The script works in screen coordinates and the events in form coordinates: y is kTop + 20 = 46
  // on the screen and 20 in the event.
  headless::hold(20, kTop + 20);
  headless::tap(30, kTop + 30, 10);
  headless::hold(120, kTop + 20);  // green wants no gestures: an ordinary press
  // The stylus goes down on green and another window takes the capture.
  headless::press(120, kTop + 20, 10);
  headless::call([&] { pw::set_capture(window_of(other)); });
  headless::release(120, kTop + 20);
  run_script(form);
  std::vector<std::string> pointer;
  std::copy_if(log_.begin(), log_.end(), std::back_inserter(pointer), [](const std::string& l) {
    return l.find("focus") == std::string::npos && l.find("move") == std::string::npos;
  });
  // Red wants gestures, so its hold becomes a context pair, while green's is an ordinary down and
  // up. The press that loses the capture ends in a single up at -1,-1, a point outside the form;
  // the stylus release that follows adds no second one.
  EXPECT_EQ(pointer, (std::vector<std::string>{"red enter", "red context-down 20,20", "red context-up 20,20",
                                               "red down 30,30", "red up 30,30", "red leave", "green enter",
                                               "green down 120,20", "green up 120,20", "green down 120,20",
                                               "green up -1,-1"}));
}

TEST_F(FormWindowTest, ASecondTapSoonAfterIsADoubleTap) {
  RecordingForm form(nullptr, skin(), L"Paint");
  Probe green(form, L"green", &log_);
  headless::tap(120, kTop + 20);
  // One pixel away and 50 after the first tap still counts as the second half of a double tap. The
  // third tap waits 5000 and starts afresh with a plain down.
  headless::tap(121, kTop + 21, 50);
  headless::tap(120, kTop + 20, 5000);
  run_script(form);
  std::vector<std::string> pointer;
  std::copy_if(log_.begin(), log_.end(), std::back_inserter(pointer), [](const std::string& l) {
    return l.find(" down") != std::string::npos || l.find(" up") != std::string::npos;
  });
  EXPECT_EQ(pointer, (std::vector<std::string>{"green down 120,20", "green up 120,20", "green down2 121,21",
                                               "green up2 121,21", "green down 120,20", "green up 120,20"}));
}

TEST_F(FormWindowTest, CopyDataIsQueuedAndChecked) {
  struct Receiver : RecordingForm {
    using RecordingForm::RecordingForm;
    void on_copy_data(const std::wstring& text) override { texts.push_back(text); }
    std::vector<std::wstring> texts;
  } form(nullptr, skin(), L"Paint");
  headless::call([&] {
    for (const std::wstring& t : {std::wstring(L"first"), std::wstring(L"second")}) {
      // The octets and the structure live for one turn of the loop, but the text is delivered
      // after the whole step. The form must therefore have taken its own copy by the time
      // send_message returns.
      std::vector<uint8_t> octets = pw::copy_data_from_text(t);
      pw::COPYDATASTRUCT data{0, static_cast<uint32_t>(octets.size()), octets.data()};
      pw::send_message(window_of(form), pw::WM_COPYDATA, 0, reinterpret_cast<pw::LPARAM>(&data));
    }
    pw::COPYDATASTRUCT other{7, 0, nullptr};
    pw::send_message(window_of(form), pw::WM_COPYDATA, 0, reinterpret_cast<pw::LPARAM>(&other));
    // Claims 40 octets but brings no pointer, so the length must not be believed before the
    // pointer is checked. Neither this message nor the one marked 7 adds a text.
    pw::COPYDATASTRUCT broken{0, 40, nullptr};
    pw::send_message(window_of(form), pw::WM_COPYDATA, 0, reinterpret_cast<pw::LPARAM>(&broken));
    EXPECT_TRUE(form.texts.empty()) << "handled later, after the sender is let go";
  });
  run_script(form);
  EXPECT_EQ(form.texts, (std::vector<std::wstring>{L"first", L"second"}));

  struct Case {
    const char* what;
    std::vector<uint8_t> octets;
    bool null_data;
    std::optional<std::wstring> want;
  };
  const Case cases[] = {
      {"whole units", {'h', 0, 'i', 0}, false, L"hi"},
      {"an odd last octet is dropped", {'h', 0, 'i'}, false, L"h"},
      {"a terminator inside ends the text", {'h', 0, 0, 0, 'x', 0}, false, L"h"},
      {"empty", {}, false, L""},
      {"no data for a length", {}, true, std::nullopt},
      {"too long", std::vector<uint8_t>(pw::kMaxCopyDataBytes + 2, 'a'), false, std::nullopt},
  };
  for (const Case& c : cases) {
    // The null case claims 8 octets. An empty text may also come with a null pointer, but with
    // length 0, and that gives an empty string, not a refusal. The oversized case is 2 over the
    // limit to stay even, so its size alone refuses it.
    uint32_t length = c.null_data ? 8 : static_cast<uint32_t>(c.octets.size());
    EXPECT_EQ(skinner::copy_data_text(c.null_data ? nullptr : c.octets.data(), length), c.want) << c.what;
  }
}

TEST_F(FormWindowTest, ScreenResolutionAfterARotation) {
  RecordingForm form(nullptr, skin(), L"Fill");
  headless::call([] { pw::set_screen_size(320, 240); });
  run_script(form);
  EXPECT_NE(
      std::find(form.events.begin(), form.events.end(), "on_menu_item_click_broadcast #ScreenResolution#"),
      form.events.end());
  pw::RECT r;
  pw::get_window_rect(window_of(form), &r);
  // The form fills the new work area: the full 320 across, and from 26 down to 214, which leaves
  // 26 of the 240 rows at the bottom.
  EXPECT_EQ(r, (pw::RECT{0, 26, 320, 214})) << "placed again in the new work area";
  EXPECT_TRUE(save_screen("rotated.png"));
}

}  // namespace
