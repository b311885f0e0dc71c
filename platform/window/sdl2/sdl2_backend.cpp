// The SDL2 backend: the desktop window, its event translation and its presentation.
#include "platform/window/sdl2/sdl2_backend.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/cursor.h"
#include "platform/image/encode.h"
#include "platform/service_hooks.h"
#include "platform/text.h"
#include "platform/window/clipboard.h"
#include "platform/window/menubar.h"
#include "platform/window/message_box.h"
#include "platform/window/shell.h"
#include "platform/window/window.h"

namespace platform::window {
namespace {

// Shows the device screen in one resizable SDL window and turns desktop input into stylus and key
// calls. open() builds window, renderer and texture in that order and installs the cursor and
// clipboard hooks. Frames enter through present() or present_area(), which fill the texture, and
// redraw() scales it to the window. Input runs the other way: wait() sleeps until an event is
// queued, pump() drains the queue, and handle() and key() translate. Both directions rest on
// width_ and height_, the device screen's size. The free functions at the end reach the backend in
// use through sdl2().
constexpr int kDefaultScale = 2;

// The desktop's cursor for the current system cursor (made once each, kept for the run).
void show_cursor(Cursor cursor) {
  // A null cursor means no pointer at all; the SDL_ENABLE at the end undoes this when a real
  // cursor comes back.
  if (!cursor) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  // A cursor id without a case below keeps the arrow.
  SDL_SystemCursor shape = SDL_SYSTEM_CURSOR_ARROW;
  switch (cursor->id) {
    case IDC_IBEAM:
      shape = SDL_SYSTEM_CURSOR_IBEAM;
      break;
    case IDC_WAIT:
      shape = SDL_SYSTEM_CURSOR_WAIT;
      break;
    case IDC_APPSTARTING:
      shape = SDL_SYSTEM_CURSOR_WAITARROW;
      break;
    case IDC_SIZENWSE:
      shape = SDL_SYSTEM_CURSOR_SIZENWSE;
      break;
    case IDC_SIZENESW:
      shape = SDL_SYSTEM_CURSOR_SIZENESW;
      break;
    case IDC_SIZEWE:
      shape = SDL_SYSTEM_CURSOR_SIZEWE;
      break;
    case IDC_SIZENS:
      shape = SDL_SYSTEM_CURSOR_SIZENS;
      break;
    case IDC_SIZEALL:
      shape = SDL_SYSTEM_CURSOR_SIZEALL;
      break;
    case IDC_NO:
      shape = SDL_SYSTEM_CURSOR_NO;
      break;
    case IDC_HAND:
      shape = SDL_SYSTEM_CURSOR_HAND;
      break;
    default:
      break;
  }
  static SDL_Cursor* made[SDL_NUM_SYSTEM_CURSORS] = {};
  // A shape that cannot be made leaves its slot null: the previous pointer stays, and the next
  // call tries again.
  if (!made[shape]) made[shape] = SDL_CreateSystemCursor(shape);
  if (made[shape]) SDL_SetCursor(made[shape]);
  SDL_ShowCursor(SDL_ENABLE);
}

class Sdl2Backend final : public Backend {
 public:
  // open() can stop half way and the half-built object still comes through here, so each handle is
  // tested. The texture belongs to the renderer and the renderer to the window, hence the order.
  ~Sdl2Backend() override {
    change_service_hooks([](ServiceHooks& hooks) {
      hooks.clipboard_put = {};
      hooks.clipboard_get = {};
    });
    set_cursor_sink(nullptr);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  bool open(std::string* error) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGTERM and SIGINT close the main form instead
    // The click that gives the window focus is also delivered as a click, so the first tap on an
    // unfocused window already counts as a stylus tap.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail(error);
    // An event type of our own, which wake() pushes to end a wait().
    wake_event_ = SDL_RegisterEvents(1);
    device::ScreenSize s = screen_size();
    width_ = s.width;
    height_ = s.height;
    window_ = SDL_CreateWindow("Morlenta", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               width_ * kDefaultScale, height_ * kDefaultScale, SDL_WINDOW_RESIZABLE);
    if (!window_) return fail(error);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // Without an accelerated renderer, for example on a machine with no usable graphics driver,
    // drawing falls back to software.
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return fail(error);
    // SDL reads this hint when a texture is created, so it has to be set before make_texture().
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (!make_texture()) return fail(error);
    // Makes SDL send SDL_TEXTINPUT events, from which key() takes the typed character.
    SDL_StartTextInput();
    set_navigate_back_action([this] { SDL_MinimizeWindow(window_); });
    set_cursor_sink(&show_cursor);
    // The sink is told of changes from here on; the cursor that is already current has to be
    // applied by hand.
    show_cursor(current_cursor());
    change_service_hooks([](ServiceHooks& hooks) {
      hooks.clipboard_put = [](const std::wstring& units) {
        return SDL_SetClipboardText(text::utf16_to_utf8(units).c_str()) == 0;
      };
      // No text on the clipboard answers nullopt, while text that SDL fails to fetch answers an
      // empty string. SDL allocates the UTF-8 copy, so it goes back through SDL_free after the
      // conversion.
      hooks.clipboard_get = []() -> std::optional<std::wstring> {
        if (!SDL_HasClipboardText()) return std::nullopt;
        char* got = SDL_GetClipboardText();
        std::wstring units = got ? text::utf8_to_utf16(got) : std::wstring();
        SDL_free(got);
        return units;
      };
    });
    return true;
  }

  const char* name() const override { return "sdl2"; }

  void wait(uint32_t timeout_ms) override {
    // The null event pointer leaves the event in the queue, where pump() then finds it. SDL takes
    // the timeout as a signed int, so larger values are capped at 0x7FFFFFFF instead of turning
    // negative.
    if (timeout_ms == INFINITE)
      SDL_WaitEvent(nullptr);
    else
      SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<uint32_t>(timeout_ms, 0x7FFFFFFF)));
  }

  void wake() override {
    // The event carries no data: its arrival ends SDL_WaitEvent, and handle() drops it in its
    // default case.
    SDL_Event e{};
    e.type = wake_event_;
    SDL_PushEvent(&e);
  }

  void pump() override {
    // The whole queue is taken first so that an event can look at the one behind it. Events that
    // arrive during the handling wait for the next pump().
    std::vector<SDL_Event> events;
    SDL_Event e;
    while (SDL_PollEvent(&e)) events.push_back(e);
    for (size_t i = 0; i < events.size(); ++i) {
      const SDL_Event& ev = events[i];
      // A key that types a character is followed by its text; they make one key press.
      const SDL_Event* text =
          i + 1 < events.size() && events[i + 1].type == SDL_TEXTINPUT ? &events[i + 1] : nullptr;
      // handle() answered that the text went with its key, so it is skipped; otherwise it would be
      // typed a second time.
      if (handle(ev, text) && text) ++i;
    }
  }

  void present(const gdi::Surface& screen) override {
    // The texture has exactly width_ by height_ pixels, so a surface of another size is dropped
    // rather than copied with the wrong bounds.
    if (screen.width() != width_ || screen.height() != height_) return;
    SDL_UpdateTexture(texture_, nullptr, screen.pixels(), screen.stride());
    redraw();
  }

  // Only the changed rows and columns go to the texture.
  void present_area(const gdi::Surface& screen, const gdi::Rect& changed) override {
    if (screen.width() != width_ || screen.height() != height_) return;
    // Clipped to the screen, since at() below needs a real pixel. A change of {-5, 10, 20, 30}
    // becomes {0, 10, 20, 30}: 20 by 20 pixels read from (0, 10), stepping by the full surface's
    // stride.
    const gdi::Rect r = gdi::intersect(changed, screen.bounds());
    if (r.empty()) return;
    const SDL_Rect area{r.left, r.top, r.width(), r.height()};
    SDL_UpdateTexture(texture_, &area, &screen.at(r.left, r.top), screen.stride());
    redraw();
  }

  void screen_size_changed(int width, int height) override {
    // The scale has to be read before width_ and height_ change. At scale 2, turning 240x320 to
    // 320x240 takes the desktop window from 480x640 to 640x480.
    int scale = desktop_scale_now();
    width_ = width;
    height_ = height;
    make_texture();
    SDL_SetWindowSize(window_, width * scale, height * scale);
  }

  void foreground_changed(HWND window) override {
    // A second start hands over to the running program, which brings its form to the front: the
    // desktop window comes up with it.
    if (window && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS)) SDL_RaiseWindow(window_);
  }

  std::shared_ptr<gdi::Surface> pixels() {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return nullptr;
    // Draws without presenting, because the back buffer's contents are no longer defined after
    // SDL_RenderPresent. The pixels are read in between, and presenting afterwards happens even
    // when the read failed.
    redraw(false);
    auto surface = gdi::Surface::create(w, h);
    bool read = surface && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                                surface->pixels(), surface->stride()) == 0;
    SDL_RenderPresent(renderer_);
    return read ? surface : nullptr;
  }

  int desktop_scale_now() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    // The smaller whole factor of the two sides: a 500x700 window over a 240x320 screen gives
    // min(2, 2) = 2. A window smaller than the screen gives 0, raised to 1, so the result can be
    // multiplied without making an empty window.
    int scale = std::min(w / std::max(1, width_), h / std::max(1, height_));
    return std::max(1, scale);
  }

 private:
  static bool fail(std::string* error) {
    if (error) *error = SDL_GetError();
    return false;
  }

  // Used at start and after each change of the screen size, since a texture cannot be resized. The
  // logical size is set along with it: SDL then scales the drawing and also reports mouse
  // positions in device pixels.
  bool make_texture() {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width_, height_);
    SDL_RenderSetLogicalSize(renderer_, width_, height_);
    fit();
    return texture_ != nullptr;
  }

  // The device screen fills the window on both sides, letterboxed: by a whole factor when the
  // window holds it once at least (sharp pixels), else shrunk to fit, never cut.
  void fit() {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    // With a 240x320 screen, a 500x700 window shows it at 2 (480x640) with margins, while a
    // 200x300 window turns the whole-factor mode off and shrinks it to about 0.83.
    SDL_RenderSetIntegerScale(renderer_, w >= width_ && h >= height_ ? SDL_TRUE : SDL_FALSE);
  }

  // Draws from the texture alone, so an uncovered or resized window is repainted without a new
  // frame from the program. The clear colour is what shows in the margins.
  void redraw(bool show = true) {
    SDL_SetRenderDrawColor(renderer_, 0x30, 0x30, 0x30, 0xFF);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    if (show) SDL_RenderPresent(renderer_);
  }

  static bool ctrl_or_alt() { return SDL_GetModState() & (KMOD_CTRL | KMOD_ALT); }

  // Answers whether the text event that follows was used with this one.
  bool handle(const SDL_Event& ev, const SDL_Event* text) {
    switch (ev.type) {
      case SDL_QUIT:
        close_main();
        return false;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) close_main();
        // The scaling mode depends on the window's size, so it is chosen before the redraw below.
        if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) fit();
        if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          redraw();
        return false;
      case SDL_MOUSEBUTTONDOWN:
        if (ev.button.button == SDL_BUTTON_LEFT) {
          stylus_ = true;
          // The position is already in device pixels, because the renderer has a logical size; no
          // scaling is needed here.
          input::pointer_down(ev.button.x, ev.button.y);
        } else if (ev.button.button == SDL_BUTTON_RIGHT) {
          stylus_ = true;
          input::pointer_hold_down(ev.button.x, ev.button.y);
        }
        return false;
      case SDL_MOUSEMOTION:
        // A stylus cannot hover: moves count only while it touches.
        if (stylus_) input::pointer_move(ev.motion.x, ev.motion.y);
        return false;
      case SDL_MOUSEBUTTONUP:
        // Lifting either button ends the touch. With both held, the second release finds stylus_
        // false and is ignored, so one touch ends once.
        if (stylus_ && (ev.button.button == SDL_BUTTON_LEFT || ev.button.button == SDL_BUTTON_RIGHT)) {
          stylus_ = false;
          input::pointer_up(ev.button.x, ev.button.y);
        }
        return false;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        return key(ev, text);
      case SDL_TEXTINPUT:
        // Text with no key of its own (an input method's): committed as it is.
        if (!ctrl_or_alt()) input::commit_text(text::utf8_to_utf16(ev.text.text));
        return false;
      default:
        return false;
    }
  }

  // Handles one press or release and answers whether the text event behind it is used up. The
  // backend's own keys come first and ignore auto-repeat; other keys pass repeats on as further
  // key_down calls.
  bool key(const SDL_Event& ev, const SDL_Event* text) {
    bool down = ev.type == SDL_KEYDOWN;
    SDL_Keycode code = ev.key.keysym.sym;
    switch (code) {
      case SDLK_F1:
        if (!ev.key.repeat) input::shell_key(input::ShellKey::soft1, down);
        return false;
      case SDLK_F2:
        if (!ev.key.repeat) input::shell_key(input::ShellKey::soft2, down);
        return false;
      case SDLK_ESCAPE:
        if (!ev.key.repeat) input::shell_key(input::ShellKey::back, down);
        return false;
      case SDLK_F5:
        // Turning the handheld: the screen's sides swap.
        if (down && !ev.key.repeat) set_screen_size(height_, width_);
        return false;
      default:
        break;
    }
    UINT vk = virtual_key_from_sdl(code);
    if (!down) {
      if (vk) input::key_up(vk);
      return false;
    }
    // With Ctrl or Alt held the key counts as a command and carries no character, yet the text is
    // still reported as used below, so pump() does not type it.
    std::wstring typed = text && !ctrl_or_alt() ? text::utf8_to_utf16(text->text.text) : std::wstring();
    // A key without a virtual key, such as an accented letter, still types: its text is committed
    // directly.
    if (!vk) {
      if (!typed.empty()) input::commit_text(typed);
      return text != nullptr;
    }
    // The first UTF-16 unit travels with the key and the rest follows as plain text. The A key
    // without Shift gives key_down('A', 'a').
    input::key_down(vk, typed.empty() ? 0 : static_cast<char16_t>(typed[0]));
    if (typed.size() > 1) input::commit_text(std::wstring_view(typed).substr(1));
    return text != nullptr;
  }

  // The title bar's close: every open screen ends through its own cancel path, then the main form.
  void close_main() { request_close_all(); }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  uint32_t wake_event_ = 0;
  // The device screen's size in its own pixels, not the desktop window's.
  int width_ = 0, height_ = 0;
  // True from a left or right press until the release; moves are passed on only in between.
  bool stylus_ = false;
};

Sdl2Backend* sdl2() {
  // Null when another backend, such as the headless one, is in use; the callers below test for it.
  return dynamic_cast<Sdl2Backend*>(&current_backend());
}

}  // namespace

std::unique_ptr<Backend> make_sdl2_backend(std::string* error) {
  auto backend = std::make_unique<Sdl2Backend>();
  // open() has already stored the reason in error; the partly opened backend is destroyed on
  // return.
  if (!backend->open(error)) return nullptr;
  return backend;
}

std::string choose_backend() {
  const char* chosen = std::getenv("MORLENTA_BACKEND");
  std::string want = chosen ? chosen : "";
  // What counts is that a variable exists, not what it holds.
  bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
  if (want == "sdl2" || (want.empty() && display)) {
    std::string error;
    // The backend is installed before the shell starts, since the shell creates its windows
    // straight away.
    if (auto backend = make_sdl2_backend(&error); backend && set_backend(std::move(backend))) {
      shell_start();
      use_shell_message_box();
      return "sdl2";
    }
    // Only an explicit request reports the failure; when SDL2 was just the default, the program
    // goes on headless without a message.
    if (want == "sdl2")
      fprintf(stderr, "MORLENTA_BACKEND=sdl2: no desktop window (%s); running headless\n", error.c_str());
  } else if (!want.empty() && want != "headless") {
    fprintf(stderr, "MORLENTA_BACKEND=%s: expected headless or sdl2; running headless\n", want.c_str());
  }
  return current_backend().name();
}

std::shared_ptr<gdi::Surface> desktop_pixels() {
  Sdl2Backend* b = sdl2();
  return b ? b->pixels() : nullptr;
}

bool save_desktop_png(const std::string& path) {
  auto pixels = desktop_pixels();
  return pixels && image::write_png(*pixels, path);
}

int desktop_scale() {
  Sdl2Backend* b = sdl2();
  return b ? b->desktop_scale_now() : 0;
}

UINT virtual_key_from_sdl(int code) {
  // Relies on SDL's letter codes being the lower-case characters in a row: SDLK_c is 2 past SDLK_a
  // and gives 'C'.
  if (code >= SDLK_a && code <= SDLK_z) return static_cast<UINT>('A' + (code - SDLK_a));
  if (code >= SDLK_0 && code <= SDLK_9) return static_cast<UINT>('0' + (code - SDLK_0));
  // The keypad's 1 to 9 are consecutive in SDL, but its 0 comes after the 9, so it has its own
  // case below. Keypad 5 gives 0x61 + 4 = 0x65.
  if (code >= SDLK_KP_1 && code <= SDLK_KP_9) return static_cast<UINT>(0x61 + (code - SDLK_KP_1));
  switch (code) {
    case SDLK_KP_0:
      return 0x60;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return VK_RETURN;
    case SDLK_BACKSPACE:
      return VK_BACK;
    case SDLK_TAB:
      return VK_TAB;
    case SDLK_SPACE:
      return VK_SPACE;
    case SDLK_LEFT:
      return VK_LEFT;
    case SDLK_RIGHT:
      return VK_RIGHT;
    case SDLK_UP:
      return VK_UP;
    case SDLK_DOWN:
      return VK_DOWN;
    case SDLK_HOME:
      return VK_HOME;
    case SDLK_END:
      return VK_END;
    case SDLK_PAGEUP:
      return VK_PRIOR;
    case SDLK_PAGEDOWN:
      return VK_NEXT;
    case SDLK_INSERT:
      return VK_INSERT;
    case SDLK_DELETE:
      return VK_DELETE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
      return VK_MENU;
    case SDLK_APPLICATION:
      return VK_APPS;
    case SDLK_F3:
      return VK_F3;
    case SDLK_F4:
      return VK_F4;
    case SDLK_F6:
      return VK_F6;
    case SDLK_F7:
      return VK_F7;
    case SDLK_F8:
      return VK_F8;
    case SDLK_F9:
      return VK_F9;
    case SDLK_F10:
      return VK_F10;
    case SDLK_F11:
      return VK_F11;
    case SDLK_F12:
      return VK_F12;
    // Punctuation goes by the key, not the character typed. The comma and period codes are the
    // same ones the input panel in shell.cpp sends, so both keyboards look alike to a program.
    case SDLK_SEMICOLON:
      return 0xBA;
    case SDLK_EQUALS:
      return 0xBB;
    case SDLK_COMMA:
      return 0xBC;
    case SDLK_MINUS:
      return 0xBD;
    case SDLK_PERIOD:
      return 0xBE;
    case SDLK_SLASH:
      return 0xBF;
    case SDLK_BACKQUOTE:
      return 0xC0;
    case SDLK_LEFTBRACKET:
      return 0xDB;
    case SDLK_BACKSLASH:
      return 0xDC;
    case SDLK_RIGHTBRACKET:
      return 0xDD;
    case SDLK_QUOTE:
      return 0xDE;
    default:
      // A key that ends here can still type: key() commits its text without a key press, as with
      // the keypad's plus.
      return 0;
  }
}

}  // namespace platform::window
