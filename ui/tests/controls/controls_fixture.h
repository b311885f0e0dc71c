// What the control tests add to the form fixture: the scheduler for the controls' own timers, a
// recorder that also writes what a click carries, picture files beside the skin, and the virtual
// clock run timer by timer.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/active.h"
#include "platform/clock.h"
#include "platform/window/window.h"
#include "tests/support/form_fixture.h"
#include "tests/support/log.h"
#include "tools/skinwriter/skin_writer.h"
#include "ui/controls/button.h"
#include "ui/device.h"
#include "ui/form.h"
#include "ui/tests/draw/picture_files.h"
#include "ui/tests/test_support.h"

namespace controls_test {

namespace pw = platform::window;
using skinner::Point;
using test_support::log_text;
using test_support::narrow;
using test_support::set_log;

// The form fixture's recorder, with the click's flag and position written out.
class RecordingForm : public test_support::RecordingForm {
 public:
  RecordingForm(skinner::Properties& properties, const std::wstring& form_name)
      : test_support::RecordingForm(nullptr, properties, form_name) {}

  void on_click_broadcast(skinner::Control* sender, const skinner::ClickEvent& click) override {
    events.push_back("on_click_broadcast " + test_support::describe(sender) +
                     (click.repeated ? " repeated" : "") + " at " + std::to_string(click.position.x) + "," +
                     std::to_string(click.position.y));
  }
  std::vector<std::string> take() { return std::exchange(events, {}); }
};

class ControlsTest : public test_support::FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    scheduler_ = std::make_unique<CActiveScheduler>();
  }
  void TearDown() override {
    form_.reset();
    scheduler_.reset();
    unsetenv("MORLENTA_DEVICE");
    skinner::reset_device_queries_for_tests();
    FormFixture::TearDown();
  }

  // Chooses the device the next skin and form are made for.
  static void use_device(const char* device) {
    setenv("MORLENTA_DEVICE", device, 1);
    skinner::reset_device_queries_for_tests();
  }

  static skinwriter::Skin new_skin() { return test_support::empty_skin(); }
  // The test form "Form", 240 x 260.
  static skinwriter::Form& test_form(skinwriter::Skin& skin) {
    skinwriter::Form& form = skin.form(L"Form");
    form.point(L"Size", 240, 260);
    return form;
  }
  static skinwriter::Node& place(skinwriter::Node& node, int16_t x, int16_t y, int16_t w, int16_t h) {
    return node.point(L"Position", x, y).point(L"Size", w, h);
  }

  // Loads the skin and makes the form, active (any earlier one goes first).
  RecordingForm& make_form(const skinwriter::Skin& skin, const std::wstring& form_name = L"Form") {
    form_.reset();
    form_ = std::make_unique<RecordingForm>(load_skin(skin), form_name);
    form_->set_active(true);
    return *form_;
  }

  // A BMP picture file beside the skin, and a skin picture of its whole area.
  void put_picture(const std::string& stem, const ui_test::Image& image) const {
    const ui_test::Octets bmp = ui_test::make_bmp(image);
    put(stem + ".bmp", std::string(bmp.begin(), bmp.end()));
  }
  static skinwriter::Picture picture(const std::wstring& stem, uint16_t w, uint16_t h) {
    return {stem, {0, 0}, {0, 0}, {w, h}, {w, h}, false};
  }

  // Dispatches every message queued now (due timers included) without waiting.
  void pump() {
    if (form_) form_->pump_pending();
  }
  static uint32_t now() { return platform::clock::tick_count(); }
  // Runs every timer due up to ms after start, in time order, and leaves the clock there.
  void run_until(uint32_t start, uint32_t ms) {
    pump();
    for (int guard = 0; guard < 10000; ++guard) {
      const uint32_t before = now();
      if (!pw::advance_clock_to_next_timer()) break;
      if (now() - start > ms) {
        platform::clock::set_tick(before);
        break;
      }
      pump();
    }
    if (now() - start < ms) platform::clock::set_tick(start + ms);
    pump();
  }

  std::unique_ptr<CActiveScheduler> scheduler_;
  std::unique_ptr<RecordingForm> form_;
};

}  // namespace controls_test
