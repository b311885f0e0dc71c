// The headless device the drawing benchmarks run on: a temporary program folder (the registry and
// the runtime folder inside it), a Pocket PC screen of the given size, the virtual clock and the UI
// thread. Aborts when any of it cannot be had, since no figure would mean anything then.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "platform/window/window.h"
#include "ui/device.h"

inline std::filesystem::path start_headless_pocketpc(const std::string& name, const char* screen) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / ("morlenta-bench-" + name + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) std::abort();
  setenv("MORLENTA_APP_PATH", pattern.c_str(), 1);
  setenv("MORLENTA_STATE_PATH", pattern.c_str(), 1);
  setenv("MORLENTA_REGISTRY", (pattern + "/registry").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
  setenv("MORLENTA_DEVICE", "pocketpc", 1);
  setenv("MORLENTA_SCREEN", screen, 1);
  skinner::reset_device_queries_for_tests();
  platform::clock::use_virtual_clock(true, 1000);
  if (!platform::window::init_ui_thread()) std::abort();
  return pattern;
}
