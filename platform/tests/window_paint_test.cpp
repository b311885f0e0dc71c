// Tests of painting: the order in which the queue hands out messages, invalidation, painting onto
// window surfaces, the composed screen with its PNG, and the screen size with the system
// parameters derived from it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/image/decode.h"
#include "platform/tests/window_test_fixture.h"
#include "tests/support/files.h"

namespace platform::window::testing {
namespace {

using ::testing::ElementsAre;

// Paints the whole window one colour when it is asked to.
void paint_with(HWND window, gdi::Color colour) {
  PAINTSTRUCT ps;
  HDC dc = begin_paint(window, &ps);
  ASSERT_NE(dc, nullptr);
  gdi::fill_rect(*dc, RECT{0, 0, 10000, 10000}, colour);
  end_paint(window, &ps);
}

// The screen pixel as a colour value (red low).
gdi::Color screen_at(int x, int y) {
  const uint32_t argb = composed_screen().at(x, y);
  return gdi::rgb((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

constexpr gdi::Color kRed = gdi::rgb(255, 0, 0), kGreen = gdi::rgb(0, 255, 0), kBlue = gdi::rgb(0, 0, 255),
                     kWhite = gdi::rgb(255, 255, 255);

TEST_F(WindowTest, SentThenPostedThenPaintThenTimersAlsoWhenPeeking) {
  HWND w = show(L"W", RECT{0, 0, 100, 100});
  drain();  // the first paint
  ASSERT_TRUE(set_timer(w, 7, 100));
  clock::advance(100);
  invalidate_rect(w, nullptr, false);
  post_message(w, WM_USER + 1, 0, 0);
  std::atomic<bool> sent{false};
  std::thread sender([&] {
    send_message(w, WM_USER + 2, 0, 0);
    sent = true;
  });
  while (!sent) {
    MSG m;
    peek_message(&m, nullptr, WM_USER + 9, WM_USER + 9, PM_NOREMOVE);  // runs the sent call only
    std::this_thread::yield();
  }
  sender.join();
  EXPECT_THAT(seen_of({WM_USER + 1, WM_USER + 2}), ElementsAre(Seen{w, WM_USER + 2, 0, 0}));

  std::vector<UINT> order;
  MSG m;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(peek_message(&m, nullptr, 0, 0, PM_NOREMOVE));
    UINT peeked = m.message;
    ASSERT_TRUE(get_message(&m));
    EXPECT_EQ(m.message, peeked);
    order.push_back(m.message);
    dispatch_message(&m);  // the default procedure validates the paint
  }
  EXPECT_THAT(order, ElementsAre(WM_USER + 1, WM_PAINT, WM_TIMER));
  // A paint stays until the window is validated, whatever takes it off the queue.
  invalidate_rect(w, nullptr, false);
  ASSERT_TRUE(peek_message(&m, nullptr, 0, 0, PM_REMOVE));
  ASSERT_TRUE(peek_message(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
  validate_rect(w, nullptr);
  EXPECT_FALSE(peek_message(&m, nullptr, 0, 0, PM_NOREMOVE));
  // Hidden windows get no paint.
  invalidate_rect(w, nullptr, false);
  show_window(w, SW_HIDE);
  EXPECT_FALSE(peek_message(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

TEST_F(WindowTest, InvalidationIsAUnionClippedToTheClientAndPaintingValidates) {
  HWND w = show(L"W", RECT{0, 0, 200, 150});
  drain();
  RECT r;
  EXPECT_FALSE(get_update_rect(w, &r, false));
  const RECT a{0, 0, 10, 10}, b{100, 100, 110, 110}, outside{190, 140, 300, 300};
  invalidate_rect(w, &a, true);
  invalidate_rect(w, &b, false);
  ASSERT_TRUE(get_update_rect(w, &r, false));
  EXPECT_EQ(r, (RECT{0, 0, 110, 110}));
  invalidate_rect(w, &outside, false);
  get_update_rect(w, &r, false);
  EXPECT_EQ(r, (RECT{0, 0, 200, 150}));

  // Validating a band across the whole width takes it off; the rest stays.
  const RECT top_band{0, 0, 200, 50};
  validate_rect(w, &top_band);
  get_update_rect(w, &r, false);
  EXPECT_EQ(r, (RECT{0, 50, 200, 150}));

  // Painting draws only inside the update rectangle, on the window's own surface.
  PAINTSTRUCT ps;
  HDC dc = begin_paint(w, &ps);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(ps.rcPaint, (RECT{0, 50, 200, 150}));
  EXPECT_FALSE(ps.fErase);
  EXPECT_FALSE(get_update_rect(w, nullptr, false));
  gdi::fill_rect(*dc, RECT{0, 0, 200, 150}, kWhite);
  end_paint(w, &ps);
  auto surface = get_window_surface(w);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->at(5, 10) & 0xFFFFFF, 0u);         // outside: the starting black
  EXPECT_EQ(surface->at(5, 60) & 0xFFFFFF, 0xFFFFFFu);  // inside
  EXPECT_FALSE(invalidate_rect(reinterpret_cast<HWND>(0x1), nullptr, false));
}

TEST_F(WindowTest, TheCompositorStacksWindowsAndChildrenInZOrder) {
  HWND back = show(L"Back", RECT{0, 0, 240, 320});
  HWND front = show(L"Front", RECT{100, 100, 200, 200});
  HWND child = create_window(L"Recorder", L"Child", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, front);
  HWND bar = create_window_ex(WS_EX_TOPMOST | WS_EX_NOACTIVATE, L"Recorder", L"Bar", WS_POPUP | WS_VISIBLE, 0,
                              294, 240, 26, nullptr);
  HWND later = show(L"Later", RECT{0, 280, 240, 320});  // newer, yet under the topmost bar
  g_handler = [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m != WM_PAINT) return def_window_proc(h, m, wp, lp);
    paint_with(h, h == back ? kRed : h == front ? kGreen : h == child ? kBlue : kWhite);
    return 0;
  };
  drain();
  EXPECT_EQ(get_active_window(), later);  // the bar was never activated
  EXPECT_EQ(screen_at(5, 5), kRed);
  EXPECT_EQ(screen_at(150, 150), kGreen);
  EXPECT_EQ(screen_at(115, 115), kBlue);  // a child over its parent
  EXPECT_EQ(screen_at(5, 285), kWhite);   // later
  EXPECT_EQ(screen_at(5, 300), kWhite);   // the bar, over later
  std::vector<HWND> order;
  enum_windows([&](HWND h) { return order.push_back(h), true; });
  EXPECT_EQ(order.front(), bar);

  // Moving carries the pixels along; hiding uncovers what lies under.
  move_window(front, 0, 0, 100, 100, false);
  EXPECT_EQ(screen_at(15, 15), kBlue);
  EXPECT_EQ(screen_at(150, 150), kRed);
  show_window(front, SW_HIDE);
  EXPECT_EQ(screen_at(15, 15), kRed);
  // Raising the back window brings it over the others but the topmost bar.
  set_foreground_window(back);
  EXPECT_EQ(screen_at(5, 285), kRed);
  EXPECT_EQ(screen_at(5, 300), kWhite);
}

TEST_F(WindowTest, APaintComposesAgainOnlyWhatItPaintedAndWhatCoversIt) {
  HWND back = show(L"Back", RECT{0, 0, 240, 320});
  HWND front = show(L"Front", RECT{100, 100, 200, 200});
  HWND child = create_window(L"Recorder", L"Child", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, back);
  gdi::Color back_colour = kRed, child_colour = kBlue;
  g_handler = [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m != WM_PAINT) return def_window_proc(h, m, wp, lp);
    paint_with(h, h == back ? back_colour : h == front ? kGreen : child_colour);
    return 0;
  };
  drain();
  // The back window paints green across its whole client, yet only the invalid part reaches it;
  // the front window and the child stay over it.
  back_colour = kWhite;
  const RECT part{90, 5, 130, 130};
  invalidate_rect(back, &part, false);
  drain();
  EXPECT_EQ(screen_at(95, 120), kWhite);
  EXPECT_EQ(screen_at(125, 8), kWhite);
  EXPECT_EQ(screen_at(120, 120), kGreen) << "the front window covers the painted part";
  EXPECT_EQ(screen_at(85, 120), kRed) << "outside the painted part";
  EXPECT_EQ(screen_at(15, 15), kBlue);
  // A child's paint lands where the child lies on the screen.
  child_colour = kGreen;
  invalidate_rect(child, nullptr, false);
  drain();
  EXPECT_EQ(screen_at(15, 15), kGreen);
  EXPECT_EQ(screen_at(35, 15), kRed);
  // Paints with no read of the screen between them all reach it when it is read.
  back_colour = kBlue;
  const RECT low{0, 250, 50, 300};
  invalidate_rect(back, &low, false);
  drain();
  child_colour = kGreen;
  invalidate_rect(child, nullptr, false);
  drain();
  invalidate_rect(front, nullptr, false);
  drain();
  EXPECT_EQ(screen_at(20, 260), kBlue);
  EXPECT_EQ(screen_at(60, 260), kRed);
  const gdi::Surface& screen = composed_screen();
  const std::vector<uint32_t> pieced(screen.pixels(), screen.pixels() + size_t(screen.width()) * screen.height());
  // The whole screen composed anew shows the same.
  move_window(front, 100, 100, 100, 100, false);
  show_window(front, SW_HIDE);
  show_window(front, SW_SHOW);
  EXPECT_EQ(screen_at(95, 120), kWhite);
  EXPECT_EQ(screen_at(120, 120), kGreen);
  EXPECT_EQ(screen_at(85, 120), kRed);
  EXPECT_EQ(screen_at(15, 15), kGreen);
  EXPECT_TRUE(std::equal(pieced.begin(), pieced.end(), composed_screen().pixels()));
}

TEST_F(WindowTest, TheScreenAndWindowsSaveAsPng) {
  HWND w = show(L"W", RECT{10, 20, 60, 70});
  g_handler = [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_PAINT) return paint_with(h, gdi::rgb(10, 200, 30)), 0;
    return def_window_proc(h, m, wp, lp);
  };
  drain();
  const test_support::TempFolder folder("morlenta-png-");
  ASSERT_TRUE(folder.ok());
  auto read = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return image::decode_png(bytes);
  };
  ASSERT_TRUE(save_screen_png((folder / "screen.png").string()));
  ASSERT_TRUE(save_window_png(w, (folder / "window.png").string()));
  auto screen = read(folder / "screen.png");
  auto window = read(folder / "window.png");
  ASSERT_TRUE(screen && window);
  EXPECT_EQ(screen->width(), 240);
  EXPECT_EQ(screen->height(), 320);
  EXPECT_EQ(screen->at(30, 40), 0xFF0AC81Eu);
  EXPECT_EQ(screen->at(5, 5), 0xFF000000u);
  EXPECT_EQ(window->width(), 50);
  EXPECT_EQ(window->at(0, 0), 0xFF0AC81Eu);
  // A file that cannot be written is reported, and nothing is left behind.
  EXPECT_FALSE(save_screen_png((folder / "missing" / "screen.png").string()));
  EXPECT_FALSE(save_window_png(reinterpret_cast<HWND>(0x1), (folder / "none.png").string()));
  EXPECT_FALSE(std::filesystem::exists(folder / "none.png"));
}

TEST_F(WindowTest, AScreenSizeChangeTellsEveryTopLevelWindow) {
  HWND a = show(L"A", RECT{0, 0, 10, 10});
  HWND b = create_window(L"Recorder", L"B", WS_POPUP, 0, 0, 10, 10, a);
  create_window(L"Recorder", L"Child", WS_CHILD, 0, 0, 5, 5, a);
  g_seen.clear();
  ASSERT_TRUE(set_screen_size(320, 240));
  auto told = seen_of({WM_SETTINGCHANGE});
  EXPECT_THAT(told, ::testing::UnorderedElementsAre(Seen{a, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0},
                                                    Seen{b, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0}));
  EXPECT_EQ(get_system_metrics(SM_CXSCREEN), 320);
  EXPECT_EQ(composed_screen().width(), 320);
  g_seen.clear();
  EXPECT_TRUE(set_screen_size(320, 240));  // the same: nobody is told
  EXPECT_TRUE(g_seen.empty());
  EXPECT_FALSE(set_screen_size(0, 240));

  struct Case {
    int width, height;
    int dpi;
    RECT work;  // Pocket PC bars
  };
  const Case cases[] = {
      {240, 320, 96, {0, 26, 240, 294}},
      {320, 240, 96, {0, 26, 320, 214}},
      {480, 640, 192, {0, 52, 480, 588}},
      {640, 480, 192, {0, 52, 640, 428}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(set_screen_size(c.width, c.height));
    HDC screen = get_dc(nullptr);
    EXPECT_EQ(get_device_caps(screen, HORZRES), c.width);
    EXPECT_EQ(get_device_caps(screen, VERTRES), c.height);
    EXPECT_EQ(get_device_caps(screen, LOGPIXELSX), c.dpi);
    release_dc(nullptr, screen);
    RECT work;
    ASSERT_TRUE(system_parameters_info(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work, c.work) << c.width;
    SIPINFO sip;
    ASSERT_TRUE(system_parameters_info(SPI_GETSIPINFO, 0, &sip, 0));
    EXPECT_EQ(sip.fdwFlags & SIPF_ON, 0u);
    EXPECT_EQ(sip.rcVisibleDesktop, c.work);
    // A window made with the default place and size covers the work area.
    HWND made = create_window(L"Recorder", L"", WS_POPUP, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr);
    RECT r;
    get_window_rect(made, &r);
    EXPECT_EQ(r, c.work);
    destroy_window(made);
  }
}

TEST_F(WindowTest, SystemQueriesAnswerTheDevice) {
  char16_t type[200];
  ASSERT_TRUE(system_parameters_info(SPI_GETPLATFORMTYPE, 200, type, 0));
  EXPECT_EQ(std::u16string(type), u"PocketPC");
  EXPECT_FALSE(system_parameters_info(SPI_GETPLATFORMTYPE, 3, type, 0));  // no room
  SIPINFO sip;
  sip.cbSize = 40;
  EXPECT_FALSE(system_parameters_info(SPI_GETSIPINFO, 0, &sip, 0));
  OSVERSIONINFO version;
  ASSERT_TRUE(get_version_ex(&version));
  EXPECT_EQ(version.dwMajorVersion, 4u);
  version.dwOSVersionInfoSize = 100;
  EXPECT_FALSE(get_version_ex(&version));
  // A class without a procedure still answers one that can be called.
  ASSERT_TRUE(register_class({L"Plain", 0, nullptr}));
  HWND plain = create_window(L"Plain", L"", WS_POPUP, 0, 0, 10, 10, nullptr);
  WNDPROC procedure = get_window_proc(plain);
  ASSERT_NE(procedure, nullptr);
  EXPECT_EQ(procedure(plain, WM_ERASEBKGND, 0, 0), 1);
}

TEST_F(WindowTest, AnUpdatePaintsAtOnceParentFirst) {
  HWND w = show(L"W", RECT{0, 0, 100, 100});
  HWND child = create_window(L"Recorder", L"C", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, w);
  g_seen.clear();
  EXPECT_TRUE(update_window(w));
  EXPECT_THAT(seen_of({WM_PAINT}), ElementsAre(Seen{w, WM_PAINT, 0, 0}, Seen{child, WM_PAINT, 0, 0}));
  g_seen.clear();
  update_window(w);  // nothing left to paint
  EXPECT_TRUE(g_seen.empty());
  // A resize reaches the window at once and asks for a full repaint.
  move_window(w, 0, 0, 50, 60, false);
  EXPECT_THAT(seen_of({WM_SIZE}), ElementsAre(Seen{w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(50, 60)}));
  RECT r;
  ASSERT_TRUE(get_update_rect(w, &r, false));
  EXPECT_EQ(r, (RECT{0, 0, 50, 60}));
  EXPECT_EQ(get_window_surface(w)->width(), 50);
}

}  // namespace
}  // namespace platform::window::testing
