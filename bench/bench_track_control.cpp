// The track control at 480 x 640: rendering 500 and 5,000 items into its off-screen image (thick
// anti-aliased segments, two passes, mark icons, the pointer) and the copy of that image when the
// user only drags it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/controls/control_track.h"
#include "bench/headless_device.h"
#include "foundation/active.h"
#include "platform/native_path.h"
#include "tools/skinwriter/skin_writer.h"
#include "ui/device.h"
#include "ui/draw/canvas.h"
#include "ui/draw/dib_surface.h"
#include "ui/form.h"
#include "ui/skin/properties.h"

namespace {

namespace stdfs = std::filesystem;

// A headless 480 x 640 Pocket PC, a skin with one full-screen track control, and its form.
struct Screen {
  Screen() {
    folder = start_headless_pocketpc("track", "480x640");

    skinwriter::Skin skin;
    skin.name = L"Morlenta_1.0";
    skin.resolutions = {{480, 640}};
    skinwriter::Form& f = skin.form(L"Form");
    f.point(L"Size", 480, 640).integer(L"Fullscreen", 1);
    skinwriter::Node& t = f.control(L"ctrlTrack").point(L"Position", 0, 0).point(L"Size", 480, 640);
    t.color(L"BackColor", 255, 255, 255).integer(L"WidthSmall", 2).integer(L"WidthBig", 4);
    const char* colours[] = {"5C6B77", "0B5FA5", "C62828", "1E8E3E", "6A1B9A", "E8710A"};
    for (int i = 0; i < 6; ++i) {
      unsigned v = std::stoul(colours[i], nullptr, 16);
      t.color(L"Color" + std::to_wstring(i), v >> 16, (v >> 8) & 0xFF, v & 0xFF);
    }
    skinwriter::Output out = skinwriter::write(skin);
    std::ofstream(folder / "bench.skin", std::ios::binary)
        .write(reinterpret_cast<const char*>(out.bytes.data()),
               static_cast<std::streamsize>(out.bytes.size()));
    properties = std::make_unique<skinner::Properties>();
    if (!properties->load(platform::internal_path((folder / "bench.skin").string()),
                          skinner::get_screen_size(), {}))
      std::abort();
    scheduler = std::make_unique<CActiveScheduler>();
    form = std::make_unique<skinner::Form>(nullptr, *properties, L"Form");
    track = std::make_unique<ControlTrack>(*form, L"ctrlTrack");
  }

  stdfs::path folder;
  std::unique_ptr<skinner::Properties> properties;
  std::unique_ptr<CActiveScheduler> scheduler;
  std::unique_ptr<skinner::Form> form;
  std::unique_ptr<ControlTrack> track;
};

Screen& screen() {
  static Screen* s = new Screen;  // lives to the end: the window system goes with the process
  return *s;
}

// A winding track across about twice the screen, as the main screen's rendering leaves it: runs
// between marks in their colours, the current run wide and on top, a mark every 50 items.
void fill_items(ControlTrack& t, int count) {
  t.items().clear();
  double x = -400, y = -300, heading = 0;
  for (int i = 0; i < count; ++i) {
    ControlTrack::Item item;
    item.x = x;
    item.y = y;
    item.point_index = i;
    item.joined = i + 1 < count;
    item.style.color_index = i * 6 / count;
    item.style.wide = item.style.top = i >= count * 5 / 6;
    item.style.mark_type = i % 50 == 25 ? 2 + (i / 50) % 5 : 0;
    t.items().push_back(item);
    heading += std::sin(i * 0.05) * 0.2;
    x += 1600.0 / count * 3 * std::cos(heading);
    y += 1600.0 / count * 3 * std::sin(heading);
  }
  ControlTrack::Item pointer;
  pointer.x = x;
  pointer.y = y;
  pointer.point_index = count;
  pointer.style = ControlTrack::ItemStyle::pointer_style();
  t.items().push_back(pointer);
}

struct Dragger : ControlTrack::Listener {};

void BM_RenderImage(benchmark::State& state) {
  Screen& s = screen();
  fill_items(*s.track, static_cast<int>(state.range(0)));
  skinner::DibSurface target({480, 640});
  skinner::Canvas canvas(target.create_canvas());
  for (auto _ : state) {
    s.track->redraw();
    s.track->paint(canvas, {0, 0}, {480, 640});
  }
  state.counters["items"] = static_cast<double>(s.track->items().size());
}
BENCHMARK(BM_RenderImage)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_DragCopy(benchmark::State& state) {
  Screen& s = screen();
  fill_items(*s.track, static_cast<int>(state.range(0)));
  skinner::DibSurface target({480, 640});
  skinner::Canvas canvas(target.create_canvas());
  s.track->redraw();
  s.track->paint(canvas, {0, 0}, {480, 640});
  Dragger dragger;
  s.track->set_listener(&dragger);
  s.track->on_pointer_down({240, 320}, false);
  int step = 0;
  for (auto _ : state) {
    s.track->on_pointer_move({240 + step % 40, 320 + step % 30});
    s.track->paint(canvas, {0, 0}, {480, 640});
    ++step;
  }
  s.track->on_pointer_up({240, 320}, false);
  s.track->set_listener(nullptr);
  if (s.track->is_stale()) state.SkipWithError("the drag rebuilt the image");
}
BENCHMARK(BM_DragCopy)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
