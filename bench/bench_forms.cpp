// A skinned form of 40 labelled controls on the headless window system: layout plus a full
// repaint (back buffer made anew, every control painted, one block copy to the window) at
// 240x320 and 480x640, and the repaint of one invalidated control.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/native_path.h"
#include "platform/window/window.h"
#include "tools/skinwriter/skin_writer.h"
#include "ui/container.h"
#include "ui/control.h"
#include "ui/device.h"
#include "ui/draw/canvas.h"
#include "ui/draw/font.h"
#include "ui/form.h"
#include "ui/form_window.h"
#include "ui/skin/properties.h"

namespace {

namespace stdfs = std::filesystem;
namespace pw = platform::window;

constexpr int kColumns = 5, kRows = 8;  // 40 controls

const stdfs::path& work_folder() {
  static const stdfs::path folder = [] {
    std::string pattern = (stdfs::temp_directory_path() / "morlenta-bench-forms-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    setenv("MORLENTA_APP_PATH", pattern.c_str(), 1);
    setenv("MORLENTA_STATE_PATH", pattern.c_str(), 1);
    setenv("MORLENTA_REGISTRY", (pattern + "/registry").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
    return stdfs::path(pattern);
  }();
  return folder;
}

// One form covering the work area of the 240 x 320 design screen, with a grid of controls that
// scale with it.
std::wstring write_skin() {
  skinwriter::Skin skin;
  skin.name = L"Morlenta_1.0";
  skin.resolutions = {{240, 320}};
  skinwriter::Form& form = skin.form(L"Bench");
  form.point(L"Size", 240, 268).integer(L"StartPosition", 4);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c)
      form.control(L"c" + std::to_wstring(r * kColumns + c))
          .point(L"Position", static_cast<int16_t>(4 + 48 * c), static_cast<int16_t>(4 + 33 * r))
          .point(L"Size", 44, 30)
          .text(L"AnchorX", L"RATIO")
          .text(L"AnchorY", L"RATIO")
          .font(L"Font", L"9 0 0 0 Tahoma")
          .color(L"Color", 40, 40, 40)
          .color(L"Back", 200, 220, 240);
  skinwriter::Output out = skinwriter::write(skin);
  if (!out.ok()) std::abort();
  stdfs::path file = work_folder() / "bench.skin";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(out.bytes.data()), static_cast<std::streamsize>(out.bytes.size()));
  return platform::internal_path(file.string());
}

// A label: its background colour and its name centred in its font.
class Label : public skinner::Control {
 public:
  Label(skinner::Container& parent, const std::wstring& name)
      : Control(parent, name),
        font_(get_font(L"Font", skinner::FontHandle())),
        color_(get_color(L"Color", {})),
        back_(get_color(L"Back", {})) {}
  void paint(skinner::Canvas& canvas, skinner::Point, skinner::Point) override {
    canvas.fill_rect(position(), size(), back_);
    font_.draw_text(canvas, color_, name(), position(), size(), 1, 1);
  }

 private:
  skinner::FontHandle font_;
  skinner::Color color_, back_;
};

// The window system, the skin and the form for one screen size.
struct Scene {
  explicit Scene(int width, int height) {
    std::wstring skin = write_skin();
    pw::shutdown();
    std::string screen = std::to_string(width) + "x" + std::to_string(height);
    setenv("MORLENTA_SCREEN", screen.c_str(), 1);
    skinner::reset_device_queries_for_tests();
    platform::clock::use_virtual_clock(true, 1000);
    pw::init_ui_thread();
    properties = std::make_unique<skinner::Properties>();
    properties->load(skin, skinner::get_screen_size(), {});
    form = std::make_unique<skinner::Form>(nullptr, *properties, L"Bench");
    for (int i = 0; i < kColumns * kRows; ++i)
      labels.push_back(std::make_unique<Label>(*form, L"c" + std::to_wstring(i)));
    paint();
  }
  ~Scene() {
    labels.clear();
    form.reset();
    properties.reset();
    pw::shutdown();
  }
  void paint() { pw::update_window(form->impl().window()); }

  std::unique_ptr<skinner::Properties> properties;
  std::unique_ptr<skinner::Form> form;
  std::vector<std::unique_ptr<Label>> labels;
};

void BM_LayoutAndFullRepaint(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = width * 4 / 3;
  Scene scene(width, height);
  skinner::Point size = scene.form->get_size();
  int flip = 0;
  for (auto _ : state) {
    // A size change each time, so every control is placed again.
    scene.form->set_rect({0, 0}, {size.x, size.y - (flip ^= 1)});
    scene.form->invalidate_all();
    scene.paint();
  }
  state.counters["controls"] = kColumns * kRows;
}
BENCHMARK(BM_LayoutAndFullRepaint)->Arg(240)->Arg(480)->Unit(benchmark::kMicrosecond);

void BM_OneControlRepaint(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = width * 4 / 3;
  Scene scene(width, height);
  Label& one = *scene.labels[17];
  for (auto _ : state) {
    one.invalidate();
    scene.paint();
  }
}
BENCHMARK(BM_OneControlRepaint)->Arg(240)->Arg(480)->Unit(benchmark::kMicrosecond);

}  // namespace
