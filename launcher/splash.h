// The splash window: "%app_path%/splash.bmp" centred on the device screen in a popup window that
// closes itself once the main program's main window exists, or after 20 seconds at the latest.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "launcher/launcher.h"
#include "platform/gdi/surface.h"
#include "platform/window/messages.h"

namespace launcher {

inline constexpr wchar_t kSplashClass[] = L"MorlentaCommands";
inline constexpr wchar_t kSplashTitle[] = L"Morlenta";
inline constexpr wchar_t kSplashFile[] = L"%app_path%/splash.bmp";
// The icon resource the class names; the program has no icon of that number, so it shows none.
inline constexpr int kSplashIcon = 116;

// Timer 1 ends the splash after its longest time; timer 2 looks for the main window.
inline constexpr uintptr_t kCloseTimer = 1;
inline constexpr uint32_t kCloseAfterMs = 20'000;
inline constexpr uintptr_t kWatchTimer = 2;
inline constexpr uint32_t kWatchEveryMs = 1'000;

struct Origin {
  int x = 0, y = 0;
  friend bool operator==(const Origin&, const Origin&) = default;
};
// Where a picture of the given size lies centred on the screen: the signed halves of the
// differences, truncated toward zero, so a picture larger than the screen starts left of or above it.
Origin splash_origin(int screen_width, int screen_height, int picture_width, int picture_height);

// Registers the splash window's class (arrow cursor, white background, the icon number above);
// true when the window system accepted it (a second registration of the name is refused).
bool register_splash_class(const std::wstring& class_name);

class SplashWindow : public Splash {
 public:
  // Registers the class, loads the picture (none when it is missing or unreadable: a 0 x 0 window),
  // creates the window centred on the device screen, shows it and starts both timers. Null when the
  // class or the window cannot be made. UI thread.
  static std::unique_ptr<SplashWindow> create(int show_command, std::function<bool()> main_window_exists);
  // Destroys the window if it still exists (without posting the quit) and forgets the class.
  ~SplashWindow() override;

  platform::window::HWND window() const { return window_; }
  // The picture shown; null when none was loaded.
  const platform::gdi::Surface* picture() const { return picture_.get(); }

 private:
  SplashWindow() = default;
  static platform::window::LRESULT splash_wnd_proc(platform::window::HWND window,
                                                   platform::window::UINT message,
                                                   platform::window::WPARAM wparam,
                                                   platform::window::LPARAM lparam);
  void paint();
  friend bool register_splash_class(const std::wstring& class_name);

  platform::window::HWND window_ = nullptr;
  std::shared_ptr<platform::gdi::Surface> picture_;
  int width_ = 0, height_ = 0;
  std::function<bool()> main_window_exists_;
  bool quit_on_destroy_ = true;
};

}  // namespace launcher
