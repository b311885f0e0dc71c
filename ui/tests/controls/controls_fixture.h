// What the control tests share: a private home on the virtual clock with the UI thread and the
// scheduler, a skin built in the test and loaded, a form that records every event raised inside
// it, picture files made from pixel grids, and the timers run by hand.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/active.h"
#include "foundation/log.h"
#include "foundation/path.h"
#include "foundation/registry.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/native_path.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/window/window.h"
#include "tools/skinwriter/skin_writer.h"
#include "ui/controls/button.h"
#include "ui/device.h"
#include "ui/form.h"
#include "ui/properties.h"
#include "ui/tests/picture_files.h"
#include "ui/tests/test_support.h"

namespace controls_test {

namespace pw = platform::window;
using skinner::Point;

inline std::string narrow(const std::wstring& text) {
  return platform::text::utf16_to_utf8(text);
}

// A form that writes one line per event it receives: the event's name, then its sender's name
// (or kind name) and what the event carries.
class RecordingForm : public skinner::Form {
 public:
  RecordingForm(skinner::Properties& properties, const std::wstring& form_name)
      : Form(nullptr, properties, form_name) {}

  std::vector<std::string> events;
  std::vector<std::string> take() { return std::exchange(events, {}); }

 private:
  struct Line {
    RecordingForm* form;
    std::string text;
    template <class... A>
    void operator()(const A&... args) {
      (add(args), ...);
      form->events.push_back(text);
    }
    void add(skinner::Control* sender) {
      text += " " + narrow(sender ? (sender->name().empty() ? sender->kind_name() : sender->name()) : L"-");
    }
    void add(const skinner::ClickEvent& click) {
      text += click.repeated ? " repeated" : "";
      text += " at " + std::to_string(click.position.x) + "," + std::to_string(click.position.y);
    }
    void add(const std::wstring& id) { text += " " + narrow(id); }
    void add(double value) {
      std::ostringstream out;
      out << " " << value;
      text += out.str();
    }
    template <class T>
    void add(const T&) {}
  };

 public:
  // The names the event list uses.
  using Control = skinner::Control;
  using ClickEvent = skinner::ClickEvent;
  using GridCellEvent = skinner::GridCellEvent;
  using GridHeaderEvent = skinner::GridHeaderEvent;
  using GridEditResult = skinner::GridEditResult;
  using MenuItem = skinner::MenuItem;
#define CONTROLS_TEST_RECORD(name, params, args, role) \
  void name params override {                          \
    Line{this, #name} args;                            \
  }
  SKINNER_LISTENER_EVENTS(CONTROLS_TEST_RECORD)
#undef CONTROLS_TEST_RECORD
};

inline constexpr uint32_t kStartTick = 1000;

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ui_test::make_temp_folder("morlenta-controls-");
    ASSERT_FALSE(dir_.empty());
    std::filesystem::create_directory(dir_ / "run");
    setenv("MORLENTA_REGISTRY", (dir_ / "registry").c_str(), 1);
    setenv("MORLENTA_APP_PATH", dir_.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
    platform::registry::reset_store();
    platform::folders::reset_for_tests();
    platform::clock::use_virtual_clock(true, kStartTick);
    ASSERT_TRUE(pw::init_ui_thread());
    scheduler_ = std::make_unique<CActiveScheduler>();
  }

  void TearDown() override {
    form_.reset();
    properties_.reset();
    scheduler_.reset();
    set_log(false);
    pw::shutdown();
    platform::clock::use_virtual_clock(false);
    unsetenv("MORLENTA_DEVICE");
    skinner::reset_device_queries_for_tests();
    for (const char* name : {"MORLENTA_REGISTRY", "MORLENTA_APP_PATH", "XDG_RUNTIME_DIR"}) unsetenv(name);
    platform::registry::reset_store();
    platform::folders::reset_for_tests();
    std::filesystem::remove_all(dir_);
  }

  // Chooses the device the next form is made for.
  static void use_device(const char* device) {
    setenv("MORLENTA_DEVICE", device, 1);
    skinner::reset_device_queries_for_tests();
  }

  // A skin of one design resolution 240 x 320 with the forms and kinds the test adds.
  static skinwriter::Skin new_skin() {
    skinwriter::Skin skin;
    skin.name = L"Test";
    skin.resolutions.push_back({240, 320});
    return skin;
  }
  // A control node at position with size.
  static skinwriter::Node& place(skinwriter::Node& node, int16_t x, int16_t y, int16_t w, int16_t h) {
    return node.point(L"Position", x, y).point(L"Size", w, h);
  }

  // Writes the skin beside the test's pictures, loads it and makes the form (any earlier one first
  // goes away).
  RecordingForm& make_form(const skinwriter::Skin& skin, const std::wstring& form_name = L"Form") {
    form_.reset();
    properties_.reset();
    skinwriter::Output out = skinwriter::write(skin);
    EXPECT_TRUE(out.ok()) << narrow(out.error);
    put("test.skin", out.bytes);
    properties_ = std::make_unique<skinner::Properties>();
    EXPECT_TRUE(
        properties_->load(platform::internal_path((dir_ / "test.skin").string()), {240, 320}, {240, 268}));
    form_ = std::make_unique<RecordingForm>(*properties_, form_name);
    form_->set_active(true);
    return *form_;
  }

  void put(const std::string& name, const std::vector<uint8_t>& octets) const {
    std::ofstream(dir_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(octets.data()), static_cast<std::streamsize>(octets.size()));
  }
  // A BMP picture file beside the skin.
  void put_picture(const std::string& stem, const ui_test::Image& image) const {
    put(stem + ".bmp", ui_test::make_bmp(image));
  }
  static skinwriter::Picture picture(const std::wstring& stem, uint16_t w, uint16_t h) {
    return {stem, {0, 0}, {0, 0}, {w, h}, {w, h}, false};
  }

  static void set_log(bool on) {
    liba::registry_write_dword(L"HKEY_CURRENT_USER\\Software\\Ostrel", L"Log", on ? 1 : 0);
    log_stream();
  }
  static std::wstring log_text() {
    std::filesystem::path file = platform::native_path(os::path_expand(L"%app_full_name%")) + ".txt";
    std::ifstream in(file, std::ios::binary);
    std::stringstream octets;
    octets << in.rdbuf();
    std::wstring text = platform::text::utf16le_to_wide(octets.str());
    if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
    return text;
  }

  // Dispatches every message queued now (due timers included) without waiting.
  static int pump() {
    int count = 0;
    pw::MSG m;
    while (pw::peek_message(&m, nullptr, 0, 0, pw::PM_REMOVE) && m.message != pw::WM_QUIT) {
      pw::dispatch_message(&m);
      ++count;
    }
    return count;
  }
  // Milliseconds since the test began, on the virtual clock.
  static uint32_t elapsed() { return platform::clock::tick_count() - kStartTick; }
  // Runs every timer due up to ms after the start of the test, in time order, and leaves the
  // clock there.
  static void run_until(uint32_t ms) {
    pump();
    for (int guard = 0; guard < 10000; ++guard) {
      const uint32_t now = elapsed();
      if (!pw::advance_clock_to_next_timer()) break;
      if (elapsed() > ms) {
        platform::clock::set_tick(kStartTick + now);
        break;
      }
      pump();
    }
    if (elapsed() < ms) platform::clock::set_tick(kStartTick + ms);
    pump();
  }

  std::filesystem::path dir_;
  std::unique_ptr<CActiveScheduler> scheduler_;
  std::unique_ptr<skinner::Properties> properties_;
  std::unique_ptr<RecordingForm> form_;
};

}  // namespace controls_test
