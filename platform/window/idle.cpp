// The idle timer's resets, and the desktop's screen saver held off through SDL2.
#include "platform/window/idle.h"

#include <SDL.h>

#include <atomic>

namespace platform::window {
namespace {
std::atomic<int> g_resets{0};
}  // namespace

void reset_idle_timer() {
  ++g_resets;
  if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_IsScreenSaverEnabled()) SDL_DisableScreenSaver();
}

int idle_timer_resets() {
  return g_resets.load();
}

void allow_screen_saver() {
  if (SDL_WasInit(SDL_INIT_VIDEO) && !SDL_IsScreenSaverEnabled()) SDL_EnableScreenSaver();
}

}  // namespace platform::window
