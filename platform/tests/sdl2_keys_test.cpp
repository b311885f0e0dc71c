// The desktop backend's key table and its choice by MORLENTA_BACKEND (no display needed).
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/window/sdl2/sdl2_backend.h"

namespace platform::window {
namespace {

TEST(Sdl2Keys, VirtualKeysOfDesktopKeys) {
  struct Case {
    int sdl;
    UINT vk;
  } cases[] = {
      {SDLK_a, 'A'},
      {SDLK_z, 'Z'},
      {SDLK_0, '0'},
      {SDLK_9, '9'},
      {SDLK_RETURN, VK_RETURN},
      {SDLK_KP_ENTER, VK_RETURN},
      {SDLK_BACKSPACE, VK_BACK},
      {SDLK_TAB, VK_TAB},
      {SDLK_LEFT, VK_LEFT},
      {SDLK_DOWN, VK_DOWN},
      {SDLK_PAGEUP, VK_PRIOR},
      {SDLK_DELETE, VK_DELETE},
      {SDLK_LCTRL, VK_CONTROL},
      {SDLK_RALT, VK_MENU},
      {SDLK_APPLICATION, VK_APPS},
      {SDLK_F3, VK_F3},
      {SDLK_F4, VK_F4},
      {SDLK_COMMA, 0xBC},
      {SDLK_KP_0, 0x60},
      {SDLK_KP_9, 0x69},
      // The backend's own keys (soft keys, Back, turning the device) and unknown ones have none.
      {SDLK_F1, 0},
      {SDLK_F2, 0},
      {SDLK_ESCAPE, 0},
      {SDLK_F5, 0},
      {SDLK_CAPSLOCK, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(virtual_key_from_sdl(c.sdl), c.vk) << c.sdl;
}

TEST(Sdl2Keys, BackendChoice) {
  setenv("MORLENTA_BACKEND", "headless", 1);
  EXPECT_EQ(choose_backend(), "headless");
  setenv("MORLENTA_BACKEND", "bogus", 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(choose_backend(), "headless");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("expected headless or sdl2"), std::string::npos);
  unsetenv("MORLENTA_BACKEND");
  EXPECT_EQ(desktop_scale(), 0);
  EXPECT_FALSE(save_desktop_png("/nonexistent/x.png"));
}

}  // namespace
}  // namespace platform::window
