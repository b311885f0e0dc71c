// The splash window: its class, the picture, the placement and the two timers that close it.
#include "launcher/splash.h"

#include <vector>

#include "foundation/file.h"
#include "foundation/hdc_selector.h"
#include "foundation/log.h"
#include "platform/cursor.h"
#include "platform/gdi/dc.h"
#include "platform/image/decode.h"
#include "platform/window/window.h"

namespace pw = platform::window;

namespace launcher {
namespace {

// A splash picture is small; anything far larger is not read into memory.
constexpr int kMaxSplashBytes = 64 << 20;

std::shared_ptr<platform::gdi::Surface> load_splash_picture() {
  os::File file(kSplashFile, os::File::mode_read);
  const int size = file.size();
  if (size <= 0 || size > kMaxSplashBytes) return nullptr;
  std::vector<uint8_t> octets(static_cast<size_t>(size));
  if (file.read(octets.data(), size) != size) return nullptr;
  // The file is a device-independent bitmap; another kind of picture under its name is not shown.
  return platform::image::decode_bmp(octets);
}

}  // namespace

Origin splash_origin(int screen_width, int screen_height, int picture_width, int picture_height) {
  // Integer division truncates toward zero, as the placement asks for.
  return {(screen_width - picture_width) / 2, (screen_height - picture_height) / 2};
}

bool register_splash_class(const std::wstring& class_name) {
  pw::WindowClass window_class;
  window_class.name = class_name;
  window_class.style = pw::CS_HREDRAW | pw::CS_VREDRAW;
  window_class.procedure = &SplashWindow::splash_wnd_proc;
  window_class.cursor = platform::load_system_cursor(platform::IDC_ARROW);
  window_class.background = platform::gdi::rgb(255, 255, 255);
  window_class.icon = kSplashIcon;
  return pw::register_class(window_class);
}

std::unique_ptr<SplashWindow> SplashWindow::create(int show_command,
                                                   std::function<bool()> main_window_exists) {
  if (!register_splash_class(kSplashClass)) return nullptr;
  std::unique_ptr<SplashWindow> splash(new SplashWindow());
  splash->main_window_exists_ = std::move(main_window_exists);
  splash->picture_ = load_splash_picture();
  if (splash->picture_) {
    splash->width_ = splash->picture_->width();
    splash->height_ = splash->picture_->height();
  }
  const platform::device::ScreenSize screen = pw::screen_size();
  const Origin at = splash_origin(screen.width, screen.height, splash->width_, splash->height_);
  splash->window_ = pw::create_window(kSplashClass, kSplashTitle, pw::WS_POPUP, at.x, at.y, splash->width_,
                                      splash->height_, nullptr);
  if (!splash->window_) return nullptr;  // which forgets the class again
  pw::set_user_data(splash->window_, splash.get());
  pw::show_window(splash->window_, show_command);
  pw::update_window(splash->window_);
  pw::set_timer(splash->window_, kCloseTimer, kCloseAfterMs);
  pw::set_timer(splash->window_, kWatchTimer, kWatchEveryMs);
  return splash;
}

SplashWindow::~SplashWindow() {
  if (pw::is_window(window_)) {
    quit_on_destroy_ = false;
    pw::destroy_window(window_);
  }
  pw::unregister_class(kSplashClass);
}

void SplashWindow::paint() {
  pw::PAINTSTRUCT paint;
  pw::HDC dc = pw::begin_paint(window_, &paint);
  if (dc && picture_) {
    // A selection that fails ends the program with a report.
    os::HDCSelector memory(dc, picture_);
    platform::gdi::bit_blt(*dc, 0, 0, width_, height_, memory.dc()->surface(), 0, 0, platform::gdi::SRCCOPY);
  }
  pw::end_paint(window_, &paint);
}

pw::LRESULT SplashWindow::splash_wnd_proc(pw::HWND window, pw::UINT message, pw::WPARAM wparam,
                                          pw::LPARAM lparam) {
  auto* splash = static_cast<SplashWindow*>(pw::get_user_data(window));
  switch (message) {
    case pw::WM_PAINT:
      if (splash) {
        splash->paint();
        return 0;
      }
      break;  // before the object knows its window: the default validates
    case pw::WM_TIMER:
      if (wparam == kCloseTimer) {
        pw::post_message(window, pw::WM_CLOSE, 0, 0);
      } else if (wparam == kWatchTimer && splash && splash->main_window_exists_ &&
                 splash->main_window_exists_()) {
        pw::post_message(window, pw::WM_CLOSE, 0, 0);
      }
      return 0;
    case pw::WM_DESTROY:
      if (!splash || splash->quit_on_destroy_) pw::post_quit_message(0);
      return 0;
  }
  return pw::def_window_proc(window, message, wparam, lparam);
}

}  // namespace launcher
