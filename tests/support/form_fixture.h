// The form fixture for tests of forms and controls: a temporary home, the window system on the
// headless backend with the virtual clock, a skin built in the test (tools/skinwriter) and loaded,
// message boxes caught, scripted input played in a modal run, pixels and screenshots as PNG; an
// event recorder generated from the event list, and a probe control that records what its
// container tells it and paints one colour. Header only: the library test_support_ui, which
// brings ui and skinwriter.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/service_hooks.h"
#include "platform/text.h"
#include "platform/window/headless/headless.h"
#include "platform/window/window.h"
#include "tests/support/log.h"
#include "tests/support/temp_home.h"
#include "tools/skinwriter/skin_writer.h"
#include "ui/container.h"
#include "ui/control.h"
#include "ui/device.h"
#include "ui/draw/canvas.h"
#include "ui/form.h"
#include "ui/form_window.h"
#include "ui/skin/properties.h"

namespace test_support {

inline std::string narrow(const std::wstring& text) {
  return platform::text::utf16_to_utf8(text);
}

// A skin of one design resolution (240 x 320) with nothing in it yet.
inline skinwriter::Skin empty_skin() {
  skinwriter::Skin skin;
  skin.name = L"Morlenta_1.0";
  skin.resolutions = {{240, 320}};
  return skin;
}

// Adds a control node with its rectangle; the reference lasts until the next control.
inline skinwriter::Node& add_control(skinwriter::Form& form, const std::wstring& name, int16_t x, int16_t y,
                                     int16_t w, int16_t h) {
  return form.control(name).point(L"Position", x, y).point(L"Size", w, h);
}

struct MessageBoxSeen {
  std::wstring caption, text;
};

class FormFixture : public TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    platform::clock::use_virtual_clock(true, 1000);
    ASSERT_TRUE(platform::window::init_ui_thread());
    // The UI has threads of its own by now: a death test's child starts afresh rather than from a
    // fork that may hold another thread's lock (and hang).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    namespace headless = platform::window::headless;
    // Real time another thread has to post before the loop counts as dead: generous, since a
    // loaded machine can hold a thread back for a while.
    headless::set_deadlock_grace_ms(10000);
    headless::set_deadlock_handler([](const std::string& report) {
      ADD_FAILURE() << "deadlock:\n" << report;
    });
    platform::change_service_hooks([this](platform::ServiceHooks& hooks) {
      hooks.message_box = [this](const void*, std::wstring_view caption, std::wstring_view text) {
        boxes_.push_back({std::wstring(caption), std::wstring(text)});
        // Seen when a fatal report ends the test program.
        fprintf(stderr, "[message box] %s: %s\n", narrow(std::wstring(caption)).c_str(),
                narrow(std::wstring(text)).c_str());
      };
    });
  }
  void TearDown() override {
    platform::window::headless::clear_script();
    platform::window::headless::set_deadlock_handler({});
    platform::window::shutdown();
    platform::change_service_hooks([](platform::ServiceHooks& hooks) { hooks.message_box = {}; });
    platform::clock::use_virtual_clock(false);
    properties_.reset();
    test_support::set_log(false);
    TempHomeTest::TearDown();
  }

  // Writes the skin beside the program and loads it for the device's screen.
  skinner::Properties& load_skin(const skinwriter::Skin& skin, const std::string& name = "test.skin") {
    skinwriter::Output out = skinwriter::write(skin);
    EXPECT_TRUE(out.ok()) << narrow(out.error);
    put(name, std::string(out.bytes.begin(), out.bytes.end()));
    properties_ = std::make_unique<skinner::Properties>();
    EXPECT_TRUE(properties_->load(path(name), skinner::get_screen_size(), {}));
    return *properties_;
  }

  static platform::window::HWND window_of(const skinner::Form& form) { return form.impl().window(); }

  // Plays the script in the form's modal run, then closes the form.
  static void run_script(skinner::Form& form) {
    platform::window::headless::call([&form] { form.close(); });
    form.do_modal();
  }

  // Paints what is pending at once.
  static void paint_now(const skinner::Form& form) { platform::window::update_window(window_of(form)); }

  // The form window's own pixels.
  static std::shared_ptr<const platform::gdi::Surface> pixels(const skinner::Form& form) {
    return platform::window::get_window_surface(window_of(form));
  }
  static uint32_t rgb(const skinner::Form& form, int x, int y) {
    auto s = pixels(form);
    return s ? s->at(x, y) & 0xFFFFFF : 0xDEADBEEF;
  }

  // Saves the window (or the whole device screen) beside the program, for a look when a test fails.
  bool save_png(const skinner::Form& form, const std::string& name) {
    return platform::window::save_window_png(window_of(form), (dir_ / name).string());
  }
  bool save_screen(const std::string& name) {
    return platform::window::save_screen_png((dir_ / name).string());
  }

  std::unique_ptr<skinner::Properties> properties_;
  std::vector<MessageBoxSeen> boxes_;
};

// ---- What controls and forms are told ---------------------------------------------------------

inline std::string describe(const skinner::Control* c) {
  return c ? narrow(c->name()) : "none";
}
inline std::string describe(skinner::Control* c) {
  return describe(static_cast<const skinner::Control*>(c));
}
inline std::string describe(const std::wstring& text) {
  return narrow(text);
}
inline std::string describe(double value) {
  return std::to_string(value);
}
inline std::string describe(uintptr_t value) {
  return std::to_string(value);
}
template <class T>
std::string describe(const T&) {
  return "...";
}

// A form that records every event it receives as "event sender [argument]" in order.
class RecordingForm : public skinner::Form {
 public:
  using skinner::Form::Form;

#define UI_TEST_RECORD(name, params, args, role) \
  void name params override {                    \
    event_ = #name;                              \
    record args;                                 \
  }
  SKINNER_LISTENER_EVENTS(UI_TEST_RECORD)
#undef UI_TEST_RECORD

  std::vector<std::string> events;

 private:
  template <class... A>
  void record(const A&... a) {
    std::string line = event_;
    ((line += " " + describe(a)), ...);
    events.push_back(line);
  }
  std::string event_;
};

// A control that logs its notifications into a shared list and paints itself in one colour.
class Probe : public skinner::Control {
 public:
  Probe(skinner::Container& parent, const std::wstring& name, std::vector<std::string>* log = nullptr,
        skinner::Color color = {255, 0, 0, 255})
      : Control(parent, name), log_(log), color_(color) {}
  ~Probe() override = default;

  bool takes_keys = false;  // on_key_down answers this
  bool takes_text = false;  // on_text answers this
  int paints = 0;

  void on_focus_enter() override { note("focus-enter"), Control::on_focus_enter(); }
  void on_focus_leave() override { note("focus-leave"), Control::on_focus_leave(); }
  void on_visible_change(bool v) override { note(std::string("visible ") + (v ? "1" : "0")); }
  void on_enable_change(bool e) override { note(std::string("enabled ") + (e ? "1" : "0")); }
  void on_pointer_enter() override { note("enter"); }
  void on_pointer_leave() override { note("leave"); }
  void on_pointer_move(skinner::Point p) override { note("move", p); }
  void on_pointer_down(skinner::Point p, bool d) override { note(d ? "down2" : "down", p); }
  void on_pointer_up(skinner::Point p, bool d) override { note(d ? "up2" : "up", p); }
  void on_context_down(skinner::Point p, bool) override { note("context-down", p); }
  void on_context_up(skinner::Point p, bool) override { note("context-up", p); }
  void on_secondary_down(skinner::Point p, bool) override { note("secondary-down", p); }
  void on_secondary_up(skinner::Point p, bool) override { note("secondary-up", p); }
  bool on_text(const std::wstring& t) override {
    note("text " + narrow(t));
    return takes_text;
  }
  bool on_key_down(skinner::Key k) override {
    note("key-down " + std::to_string(k));
    return takes_keys;
  }
  bool on_key_up(skinner::Key k) override {
    note("key-up " + std::to_string(k));
    return takes_keys;
  }
  void on_timer_event() override { note("timer"); }
  void paint(skinner::Canvas& canvas, skinner::Point o, skinner::Point z) override {
    ++paints;
    canvas.fill_rect(position(), size(), color_);
    Control::paint(canvas, o, z);
  }

 private:
  void note(const std::string& what) {
    if (log_) log_->push_back(describe(static_cast<const skinner::Control*>(this)) + " " + what);
  }
  void note(const std::string& what, skinner::Point p) {
    note(what + " " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  std::vector<std::string>* log_;
  skinner::Color color_;
};

}  // namespace test_support
