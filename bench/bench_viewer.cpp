// The track viewer at 480 x 640 on the default skin: opening it and its first full analysis run
// on a day recorded at 1 Hz (86,400 points) and on a week (604,800 points), and one pan or zoom
// redraw (the rendering, the styling and the track control's image), which must fit in a frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/screens/form_view.h"
#include "bench/headless_device.h"
#include "foundation/active.h"
#include "model/document.h"
#include "model/marks.h"
#include "platform/native_path.h"
#include "ui/device.h"
#include "ui/draw/canvas.h"
#include "ui/draw/dib_surface.h"
#include "ui/skin/properties.h"

namespace {

namespace stdfs = std::filesystem;

constexpr int kDay = 24 * 3600;
constexpr int kWeek = 7 * kDay;

// A headless 480 x 640 Pocket PC with the built default skin and English texts.
struct Screen {
  Screen() {
    folder = start_headless_pocketpc("viewer", "480x640");
    const stdfs::path run = MORLENTA_RUN_DIR;
    properties = std::make_unique<skinner::Properties>();
    if (!properties->load(platform::internal_path((run / "skins/default/default.skin").string()),
                          skinner::get_screen_size(), {0, 0}) ||
        !properties->load_language(platform::internal_path((run / "English.lng").string())))
      std::abort();
    scheduler = std::make_unique<CActiveScheduler>();
    Document::Seams seams;
    seams.driver_factory = [](gps::Driver::Listener*) { return std::unique_ptr<gps::Driver>(); };
    document = std::make_unique<Document>(seams);
  }
  ~Screen() { stdfs::remove_all(folder); }

  // A track of `seconds` points a second apart wandering across some kilometres, a Break mark
  // every hour, every other hour's segment checked; built once per length.
  MarkedTrack& track(int seconds) {
    auto& slot = seconds == kDay ? day : week;
    if (slot) return *slot;
    slot = std::make_unique<MarkedTrack>(
        platform::internal_path((folder / ("track" + std::to_string(seconds))).string()));
    gps::Point p;
    p.longitude = 10.0;
    p.latitude = 47.0;
    p.satellites = 8;
    p.hdop = 1.0;
    double heading = 0.0;
    for (int i = 0; i < seconds; ++i) {
      heading += std::sin(i * 0.001) * 0.01;
      p.speed = 3.0 + 2.0 * std::sin(i * 0.0007);
      p.altitude = 500 + 200 * std::sin(i * 0.0001);
      p.longitude += p.speed * std::cos(heading) / 76000.0;
      p.latitude += p.speed * std::sin(heading) / 111000.0;
      p.time.set_file_time(128554848000000000ull + static_cast<uint64_t>(i) * 10000000ull);
      slot->track().add(p, false);
      if (i % 3600 == 0)
        slot->marks.emplace_back(L"", i, i == 0 ? MarkType::Track_begin : MarkType::Break, 0.0,
                                 i / 3600 % 2 == 0);
    }
    if (!slot->track().flush()) {
      std::fprintf(stderr, "bench_viewer: the scratch track could not be written\n");
      std::exit(1);
    }
    slot->date = slot->track().get_point(0).time;
    return *slot;
  }

  stdfs::path folder;
  std::unique_ptr<skinner::Properties> properties;
  std::unique_ptr<CActiveScheduler> scheduler;
  std::unique_ptr<Document> document;
  std::unique_ptr<MarkedTrack> day, week;
};

Screen& screen() {
  static Screen* s = new Screen;  // lives to the end: the window system goes with the process
  return *s;
}

void BM_OpenViewer(benchmark::State& state) {
  Screen& s = screen();
  MarkedTrack& track = s.track(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    FormView view(nullptr, *s.properties, *s.document, &track);
    benchmark::DoNotOptimize(view.ctrl_track().items().size());
  }
  state.counters["points"] = track.track().count(0);
}
BENCHMARK(BM_OpenViewer)->Arg(kDay)->Arg(kWeek)->Unit(benchmark::kMillisecond);

void BM_FirstAnalysisRun(benchmark::State& state) {
  Screen& s = screen();
  MarkedTrack& track = s.track(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto view = std::make_unique<FormView>(nullptr, *s.properties, *s.document, &track);
    state.ResumeTiming();
    view->analyse_track();
    state.PauseTiming();
    if (!view->total_ready() || view->segments().empty()) state.SkipWithError("the run did not finish");
    view.reset();
    state.ResumeTiming();
  }
  state.counters["points"] = track.track().count(0);
}
BENCHMARK(BM_FirstAnalysisRun)->Arg(kDay)->Arg(kWeek)->Unit(benchmark::kMillisecond)->Iterations(2);

// One user step as the screen shows it: the key or button handler's update_screen_track, then
// the control's image rebuilt and drawn.
void BM_PanZoomRedraw(benchmark::State& state) {
  Screen& s = screen();
  MarkedTrack& track = s.track(static_cast<int>(state.range(0)));
  FormView view(nullptr, *s.properties, *s.document, &track);
  view.analyse_track();
  // Zoomed in twice, so a pan renders a part of the track at a finer level.
  view.on_click_broadcast(&view.btn_zoom_in(), skinner::ClickEvent{});
  view.on_click_broadcast(&view.btn_zoom_in(), skinner::ClickEvent{});
  skinner::DibSurface target({480, 640});
  skinner::Canvas canvas(target.create_canvas());
  const skinner::Key keys[] = {skinner::KEY_LEFT, skinner::KEY_UP, skinner::KEY_RIGHT, skinner::KEY_DOWN};
  int step = 0;
  for (auto _ : state) {
    if (step % 5 == 4)
      view.on_click_broadcast(step % 10 == 4 ? &view.btn_zoom_out() : &view.btn_zoom_in(),
                              skinner::ClickEvent{});
    else
      view.on_key_down(keys[step % 4]);
    view.ctrl_track().paint(canvas, view.ctrl_track().position(), view.ctrl_track().size());
    ++step;
  }
  state.counters["items"] = static_cast<double>(view.ctrl_track().items().size());
}
BENCHMARK(BM_PanZoomRedraw)->Arg(kDay)->Arg(kWeek)->Unit(benchmark::kMillisecond);

}  // namespace
