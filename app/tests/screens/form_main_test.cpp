// The main screen on the built skins: its texts per fix, the "Menu" popup with the language files
// found, the commands, the zoom buttons and keys with their limits, the keep-awake timer, and
// screenshots at both screen sizes.
#include "app/screens/form_main.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "app/dialogs/form_about.h"
#include "app/dialogs/form_gps_scanner.h"
#include "app/dialogs/form_message.h"
#include "app/dialogs/form_note.h"
#include "app/screens/form_list.h"
#include "app/script_player.h"
#include "app/tests/screen_fixture.h"
#include "foundation/path.h"
#include "model/units.h"
#include "platform/window/idle.h"
#include "tests/support/log.h"
#include "ui/menu/menu_item.h"

namespace {

namespace fs = std::filesystem;
namespace headless = platform::window::headless;
using screen_test::run_dir;

// 2008-05-17 10:00:00 UTC as a file time.
constexpr uint64_t kFileTime20080517T10 = 128554920000000000ull;

// Places the fix on the equator, east_metres from longitude 10, because the offset is turned into
// degrees with the length of one degree of longitude. Satellites and hdop are constant, so tests
// differ only in position, speed, altitude and time.
gps::Point fix(int second, double east_metres, double speed, double altitude) {
  gps::Point p;
  p.longitude = 10.0 + east_metres / gps::metres_per_degree_longitude;
  p.latitude = 0.0;
  p.altitude = altitude;
  p.speed = speed;
  p.satellites = 7;
  p.hdop = 1.0;
  // File times count units of 100 ns, so one second is 10,000,000 of them. Second 86400 therefore
  // lands exactly one day later, at 10:00 on 18 May.
  p.time.set_file_time(kFileTime20080517T10 + static_cast<uint64_t>(second) * 10'000'000ull);
  return p;
}

// Holds one document and at most one main form for a test. The form is built on references to the
// document and its skin properties, so the document has to outlive it.
class MainScreen : public screen_test::ScreenTest {
 protected:
  // Prepares a document that needs no hardware: fixes come in through feed() and the volume size
  // is a fixed number. The skins go in last, since make() passes their properties to the form.
  void SetUp() override {
    ScreenTest::SetUp();
    set("TZ", "UTC");
    // The C library keeps the time zone it has read, so the new TZ value counts for local times
    // only after this call.
    tzset();
    fs::create_directories(dir_ / "docs");
    Document::Seams seams;
    // An empty pointer means that no GPS driver exists, so no fix can arrive besides those a test
    // feeds.
    seams.driver_factory = [](gps::Driver::Listener*) { return std::unique_ptr<gps::Driver>(); };
    seams.volume_size = [](const std::wstring&) { return 1e9; };
    document_ = std::make_unique<Document>(seams);
    load_skins(*document_);
  }
  // The form goes first because it refers to the document. Both are gone before the base class
  // clears up its own state.
  void TearDown() override {
    form_main_.reset();
    document_.reset();
    ScreenTest::TearDown();
    // Runs after the base teardown so that the C library rereads whatever TZ value that leaves
    // behind.
    tzset();
  }

  // A failed ASSERT leaves just this function, but googletest then skips the test body, as a fatal
  // failure was recorded during SetUp.
  static void load_skins(Document& d) {
    const skinner::Point screen = skinner::get_screen_size();
    ASSERT_TRUE(d.main_properties().load(
        platform::internal_path((run_dir() / "skins/default/default.skin").string()), screen, {0, 0}));
    ASSERT_TRUE(d.dialog_properties().load(
        platform::internal_path((run_dir() / "skins/settings/dialogs.skin").string()), screen, {0, 0}));
    // English is read from the run directory, not from dir_. The texts are thus loaded while the
    // Language menu, which lists the files in dir_, stays empty until a test copies one there.
    const std::wstring english = platform::internal_path((run_dir() / "English.lng").string());
    d.main_properties().load_language(english);
    d.dialog_properties().load_language(english);
  }

  // The new form is built before the assignment destroys the previous one. A test that must not
  // have two forms alive resets form_main_ first. The returned reference ends with the next make()
  // or reset.
  FormMain& make() {
    form_main_ = std::make_unique<FormMain>(*document_, nullptr, document_->main_properties());
    return *form_main_;
  }
  // Enters the document where a driver would report a point, with a null driver and the fix's own
  // time.
  void feed(const gps::Point& p) { document_->on_point(nullptr, p, p.time); }
  // copy_file throws if the target already exists, so a test that copies the same name twice must
  // remove the file in between.
  void copy_language(const char* name) const { fs::copy_file(run_dir() / name, dir_ / name); }

  // Declared before the form, so that even without TearDown the reverse order of destruction would
  // remove the form first.
  std::unique_ptr<Document> document_;
  std::unique_ptr<FormMain> form_main_;
};

// Feeds three fixes and checks which texts lag behind: speed and height come from the fix before
// the newest, while duration and distance already include the newest. Pause, Resume, New and a
// track of the next day follow.
TEST_P(MainScreen, TextsFollowTheFixes) {
  FormMain& form = make();
  EXPECT_EQ(form.head().text(), L"Today: no points yet");
  // Kept from before the first fix, to prove below that this fix leaves the speed text unchanged.
  const std::wstring no_speed = form.speed().text();
  feed(fix(0, 0, 5.0, 300.0));
  const std::wstring date = date_time_text(document_->track()->date, false);
  EXPECT_EQ(form.head().text(), L"Today: " + date);
  // At a fix's hint the analysis queue holds the fixes before it: the first fix shows nothing yet.
  EXPECT_EQ(form.speed().text(), no_speed);
  feed(fix(1, 10, 7.5, 310.0));
  EXPECT_EQ(form.speed().text(), speed_text(5.0, true));
  EXPECT_EQ(form.height().text(), distance_text(300.0, false, true));
  // This fix has speed 10, yet the form shows 7.5 from the fix before. The duration does count it:
  // second 11 minus second 0 gives 11 s.
  feed(fix(11, 110, 10.0, 320.0));
  EXPECT_EQ(form.speed().text(), speed_text(7.5, true));
  EXPECT_EQ(form.duration().text(), duration_text(11.0));
  EXPECT_EQ(form.distance().text(), distance_text(document_->start_mark().value, true, true));
  // The fixes climb 10 m on each leg, so straight lines between them measure about 14.1 m and
  // 100.5 m, 114.6 m together, against 110 m on the flat.
  EXPECT_GT(document_->start_mark().value, 110.0);  // along the slope too
  // The track is drawn: its points, the last point and the pointer.
  ASSERT_GE(form.track_control().items().size(), 3u);
  EXPECT_TRUE(form.track_control().items().back().style.pointer);

  form.on_menu_item_click_broadcast(L"Pause");
  EXPECT_TRUE(document_->is_paused());
  EXPECT_EQ(form.head().text(), L"Today: Paused");
  form.on_menu_item_click_broadcast(L"Resume");
  EXPECT_EQ(form.head().text(), L"Today: " + date);

  // New stores the day and starts afresh: no text of the old track stays.
  form.on_menu_item_click_broadcast(L"New");
  EXPECT_EQ(document_->track(), nullptr);
  EXPECT_EQ(form.head().text(), L"Today: no points yet");
  EXPECT_EQ(form.duration().text(), duration_text(0));
  EXPECT_EQ(form.distance().text(), distance_text(0, true, true));
  EXPECT_TRUE(form.track_control().items().empty());
  // Counts the directory's entries by walking to the default-constructed end iterator. One entry
  // means that New stored the day once.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "docs" / "Morlenta"), fs::directory_iterator()), 1);

  // The next day's track shows its own date.
  feed(fix(86400, 0, 5.0, 300.0));
  // Must be fatal, because the next line dereferences the track.
  ASSERT_NE(document_->track(), nullptr);
  EXPECT_EQ(form.head().text(), L"Today: " + date_time_text(document_->track()->date, false));
  // Without this check the line above could pass with an unchanged head text, if both days gave
  // the same date.
  EXPECT_NE(form.head().text(), L"Today: " + date);
}

// New while a screen shows the track (the viewer pins it) keeps the track: deleting it there
// would leave the screen reading freed memory.
TEST_P(MainScreen, NewWhileTheTrackIsShownKeepsIt) {
  FormMain& form = make();
  feed(fix(0, 0, 5.0, 300.0));
  feed(fix(1, 10, 5.0, 300.0));
  // The raw pointer is compared after New: the document must still hold the same object, not an
  // equal new one.
  MarkedTrack* shown = document_->track();
  document_->pin_track();
  form.on_menu_item_click_broadcast(L"New");
  EXPECT_EQ(document_->track(), shown);
  EXPECT_EQ(shown->track().count(0), 2);
  // Once unpinned, the same command drops the track, which shows that the pin alone had held it
  // back.
  document_->unpin_track();
  form.on_menu_item_click_broadcast(L"New");
  EXPECT_EQ(document_->track(), nullptr);
}

// A step handed to the input plays nothing once its session has gone (the program ended while
// steps were still queued).
TEST_P(MainScreen, AStepQueuedWhenTheSessionEndsPlaysNothing) {
  // Building a ScriptPlayer queues its steps and play_script() runs them later, so a session can
  // be destroyed in between. The screenshot file tells whether the step ran.
  FormMain& form = make();
  const fs::path shot = dir_ / "late.png";
  auto session = std::make_unique<ScriptPlayer>(*document_, form,
                                                std::vector<ScriptStep>{{L"screenshot", shot.wstring()}});
  // Proves that a step really was queued. Otherwise the absent file below would say nothing.
  ASSERT_GT(headless::pending_steps(), 0u);
  session.reset();
  headless::play_script();
  EXPECT_FALSE(fs::exists(shot));
  // The same step of a live session plays.
  session = std::make_unique<ScriptPlayer>(*document_, form,
                                           std::vector<ScriptStep>{{L"screenshot", shot.wstring()}});
  headless::play_script();
  EXPECT_TRUE(fs::exists(shot));
}

// Builds a fresh form for each set of files and fills the popup the way the form does before
// showing it. Language appears between Units and Help only if at least one file is found.
TEST_P(MainScreen, MenuListsTheLanguageFilesBesideTheProgram) {
  struct Case {
    std::vector<const char*> files;
    std::wstring stored;
    std::vector<std::wstring> entries;
    std::wstring checked;
  };
  // In the second case the stored language has no file, so nothing is checked. In the third, the
  // stored "english" matches English.lng despite its case, and the entries come out sorted
  // although German is copied first.
  const Case cases[] = {
      {{}, L"English", {}, L""},
      {{"German.lng"}, L"English", {L"Language_German"}, L""},
      {{"German.lng", "English.lng"},
       L"english",
       {L"Language_English", L"Language_German"},
       L"Language_English"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files.size());
    // Clears what the previous case copied, since copy_file would throw on an existing target.
    // Removing an absent file is no error.
    for (const char* f : {"German.lng", "English.lng"}) fs::remove(dir_ / f);
    for (const char* f : c.files) copy_language(f);
    document_->settings.language = c.stored;
    FormMain& form = make();
    skinner::MenuItem menu(L"Menu", L"");
    form.before_menu_popup_broadcast(menu);
    std::vector<std::wstring> top;
    for (const auto& i : menu.items) top.push_back(i.id);
    EXPECT_EQ(top, (std::vector<std::wstring>{L"Analyse", L"Track", L"GPS_settings", L"General", L"Exit"}));
    EXPECT_EQ(menu.items[1].items[0].id, L"Pause");
    EXPECT_EQ(menu.items[1].items[1].id, L"New");
    const skinner::MenuItem& general = menu.items[3];
    std::vector<std::wstring> general_ids;
    for (const auto& i : general.items) general_ids.push_back(i.id);
    std::vector<std::wstring> want = {L"Units"};
    if (!c.entries.empty()) want.push_back(L"Language");
    want.insert(want.end(), {L"Help", L"About"});
    EXPECT_EQ(general_ids, want);
    const skinner::MenuItem& units = general.items[0];
    ASSERT_EQ(units.items.size(), 3);
    EXPECT_EQ(units.items[0].text, L"Metric");
    // The document starts in unit system 0, so the first of the three entries carries the check
    // mark.
    EXPECT_TRUE(units.items[0].checked);
    EXPECT_FALSE(units.items[1].checked);
    if (!c.entries.empty()) {
      std::vector<std::wstring> ids;
      std::wstring checked;
      for (const auto& i : general.items[1].items) {
        ids.push_back(i.id);
        EXPECT_EQ(L"Language_" + i.text, i.id);  // the stem, untranslated
        if (i.checked) checked = i.id;
      }
      EXPECT_EQ(ids, c.entries);
      EXPECT_EQ(checked, c.checked);
    }
    // Another item gets nothing.
    skinner::MenuItem other(L"Other", L"");
    form.before_menu_popup_broadcast(other);
    EXPECT_TRUE(other.items.empty());
    // Destroys the form now, so that the next make() does not build a second one beside it.
    form_main_.reset();
  }
}

// Sends the commands as the menu would, by id, with the value after the underscore. Texts must
// change at once, and Settings.xml must hold the choice without the program being closed.
TEST_P(MainScreen, UnitsAndLanguageCommandsChangeEveryTextAndAreSaved) {
  copy_language("German.lng");
  FormMain& form = make();
  feed(fix(0, 0, 5.0, 300.0));
  feed(fix(20, 200, 5.0, 300.0));
  const std::wstring metric_scale = form.scale_bar().text();

  // Three ids that must be ignored: no number, a number with a trailing letter, and 3, which is
  // past the last of the systems 0 to 2.
  form.on_menu_item_click_broadcast(L"Units_x");
  form.on_menu_item_click_broadcast(L"Units_1x");
  form.on_menu_item_click_broadcast(L"Units_3");
  EXPECT_EQ(document_->settings.unit_system, 0);
  form.on_menu_item_click_broadcast(L"Units_1");
  EXPECT_EQ(document_->settings.unit_system, 1);
  EXPECT_NE(form.scale_bar().text(), metric_scale);
  // The expected text is built after the switch, so it uses the new unit system as well.
  EXPECT_EQ(form.distance().text(), distance_text(document_->start_mark().value, true, true));
  EXPECT_NE(get("Settings.xml").find("unit_system"), std::string::npos);

  form.on_menu_item_click_broadcast(L"Language_German");
  EXPECT_EQ(document_->settings.language, L"German");
  // Searching backwards from position 0 can match only at the start, so a result of 0 means that
  // the text begins with the translated word.
  EXPECT_EQ(form.head().text().rfind(document_->main_properties().translate(L"Current_track") + L": ", 0),
            0u);
  EXPECT_NE(document_->main_properties().translate(L"Current_track"), L"Today");
  EXPECT_NE(get("Settings.xml").find("German"), std::string::npos);
  // A language file that is not there keeps the texts; the name is stored all the same.
  form.on_menu_item_click_broadcast(L"Language_Klingon");
  EXPECT_EQ(document_->settings.language, L"Klingon");
  // A translation equal to its key would mean that the loaded texts were lost.
  EXPECT_NE(document_->main_properties().translate(L"Current_track"), L"Current_track");
}

// The command runs the note as a modal dialog and returns when it closes. Whatever answers the
// dialog must therefore be queued before the command is sent.
TEST_P(MainScreen, PushpinNoteAddsAMarkOnlyWhenAccepted) {
  FormMain& form = make();
  feed(fix(0, 0, 5.0, 300.0));
  feed(fix(1, 5, 5.0, 300.0));
  form.set_active(true);
  // The newest form is last in the list, so while the dialog is open this is the note.
  auto note_form = [] { return skinner::Form::get_forms().back(); };
  // Cancelled: nothing.
  headless::call([&] { static_cast<FormNote*>(note_form())->close(false); });
  form.on_menu_item_click_broadcast(L"Pushpin");
  // Accepted with a text: one Pushpin mark with that name at the current point count.
  headless::call([&] {
    auto* note = static_cast<FormNote*>(note_form());
    note->note().set_text(L"Summit");
    note->close(true);
  });
  // The button must open the same note as the menu command does.
  form.on_click_broadcast(&form.pushpin(), skinner::ClickEvent{});
  std::vector<Mark> pins;
  // Picks out the pushpins, since a track may carry marks of other types. Finding exactly one also
  // proves that the cancelled note added nothing.
  for (const Mark& m : document_->track()->marks)
    if (m.type == MarkType::Pushpin) pins.push_back(m);
  ASSERT_EQ(pins.size(), 1u);
  EXPECT_EQ(pins[0].name, L"Summit");
  // Two fixes were fed, so the mark's index is the point count 2, one past the last point's index
  // 1.
  EXPECT_EQ(pins[0].index, 2);
}

TEST_P(MainScreen, AnalyseRunsTheListOfStoredTracks) {
  FormMain& form = make();
  form.set_active(true);
  bool list_shown = false;
  // Queued ahead of the command, this runs inside the list's modal loop. It notes the type of the
  // top form and closes it, so that the command can return.
  headless::call([&] {
    auto* list = dynamic_cast<FormList*>(skinner::Form::get_forms().back());
    list_shown = list != nullptr;
    if (list) list->close();
  });
  form.on_menu_item_click_broadcast(L"Analyse");
  EXPECT_TRUE(list_shown);
}

TEST_P(MainScreen, GpsSettingsRunsTheScannerOnTheDocumentsDriver) {
  FormMain& form = make();
  form.set_active(true);
  bool scanner_shown = false;
  // Works as in the Analyse test: the type of the form on top shows which dialog the command
  // opened, and closing it ends the modal run.
  headless::call([&] {
    auto* scanner = dynamic_cast<gps::controls::FormGPSScanner*>(skinner::Form::get_forms().back());
    scanner_shown = scanner != nullptr;
    if (scanner) scanner->close();
  });
  form.on_menu_item_click_broadcast(L"GPS_settings");
  EXPECT_TRUE(scanner_shown);
}

TEST_P(MainScreen, AboutShowsTheProductAndExitEndsTheRun) {
  FormMain& form = make();
  form.set_active(true);
  std::wstring product;
  headless::call([&] {
    auto* about = static_cast<dialogs::FormAbout*>(skinner::Form::get_forms().back());
    // Copied out while the dialog is open, because it no longer exists when the command has
    // returned.
    product = about->frm_product.text();
    about->close();
  });
  form.on_menu_item_click_broadcast(L"About");
  EXPECT_EQ(product.rfind(L"Morlenta ", 0), 0u);
  // Ids are compared exactly.
  form.on_menu_item_click_broadcast(L"exit");
  EXPECT_FALSE(form.end_requested());
  form.on_menu_item_click_broadcast(L"Exit");
  EXPECT_TRUE(form.end_requested());
}

TEST_P(MainScreen, ZoomButtonsAndDigitKeysStopAtTheirLimits) {
  FormMain& form = make();
  // The scale is in metres per pixel, so zooming in makes it smaller and zooming out larger.
  const double start = form.scale();
  // The digit key 3 zooms in on its release, the key 1 zooms out.
  EXPECT_TRUE(form.on_key_down(static_cast<skinner::Key>(skinner::KEY_0 + 3)));
  EXPECT_DOUBLE_EQ(form.scale(), start);
  EXPECT_TRUE(form.on_key_up(static_cast<skinner::Key>(skinner::KEY_0 + 3)));
  const double zoomed_in = form.scale();
  EXPECT_LT(zoomed_in, start);
  EXPECT_TRUE(form.on_key_down(static_cast<skinner::Key>(skinner::KEY_0 + 1)));
  EXPECT_TRUE(form.on_key_up(static_cast<skinner::Key>(skinner::KEY_0 + 1)));
  EXPECT_GT(form.scale(), zoomed_in * 1.5);  // snapped again, so not always the start
  // A digit without a zoom function is not claimed, so other code may still handle it.
  EXPECT_FALSE(form.on_key_down(static_cast<skinner::Key>(skinner::KEY_0 + 2)));

  // Far more clicks than there are steps, so the loop surely runs into the limit.
  for (int i = 0; i < 60; ++i) form.on_click_broadcast(&form.zoom_in(), skinner::ClickEvent{});
  const double smallest = form.scale();
  // The last step may snap to a round length just past the limit, hence a range: at or below
  // kMinScale, but by less than a factor of 2.5.
  EXPECT_LE(smallest, FormMain::kMinScale);
  EXPECT_GT(smallest, FormMain::kMinScale / 2.5);
  form.on_click_broadcast(&form.zoom_in(), skinner::ClickEvent{});
  EXPECT_DOUBLE_EQ(form.scale(), smallest);
  // Exactly at the limit (a bar 100 pixels wide shows 1 m) zooming in does nothing either.
  form.scale_bar().set_rect(form.scale_bar().position(), {100, form.scale_bar().size().y});
  form.set_scale(FormMain::kMinScale);
  // One metre over 100 pixels is already a round length, so snapping must leave the value exactly
  // as set.
  ASSERT_EQ(form.scale(), FormMain::kMinScale);
  form.on_click_broadcast(&form.zoom_in(), skinner::ClickEvent{});
  EXPECT_EQ(form.scale(), FormMain::kMinScale);
  for (int i = 0; i < 60; ++i) form.on_click_broadcast(&form.zoom_out(), skinner::ClickEvent{});
  const double largest = form.scale();
  EXPECT_GE(largest, FormMain::kMaxScale);
  form.on_click_broadcast(&form.zoom_out(), skinner::ClickEvent{});
  EXPECT_DOUBLE_EQ(form.scale(), largest);
  // The bar shows the snapped length: its width times the scale, a round number.
  EXPECT_EQ(form.scale_bar().text(), distance_text(largest * form.scale_bar().size().x, true, true));
}

// Every second when the loop wakes anyway (a fix a second), and at least every two seconds when
// nothing else wakes it.
TEST_P(MainScreen, KeepsTheDeviceAwakeWithinTwoSeconds) {
  // Queues its whole timetable first. Nothing runs until do_modal() turns the loop, and the queued
  // close ends it.
  FormMain& form = make();
  form.set_active(true);
  int before = platform::window::idle_timer_resets(), idle = 0;
  // With nothing else waking the loop for 4.5 s, resets are due at 2 s and 4 s, hence the 2
  // expected below.
  headless::pause(4500);
  headless::call([&] {
    idle = platform::window::idle_timer_resets() - before;
    // Restarts the count, so that the second stage does not include the idle resets.
    before = platform::window::idle_timer_resets();
  });
  // WM_NULL has no effect of its own and merely wakes the loop. Four wake-ups a second apart must
  // give four resets.
  for (int i = 0; i < 4; ++i)
    headless::call([] { platform::window::post_message(nullptr, platform::window::WM_NULL, 0, 0); }, 1000);
  headless::pause(500);
  headless::call([&] { form.close(); });
  form.do_modal();
  EXPECT_EQ(idle, 2);
  EXPECT_EQ(platform::window::idle_timer_resets() - before, 4);
}

TEST_P(MainScreen, ATurnedScreenReloadsBothSkins) {
  FormMain& form = make();
  const skinner::Point screen = skinner::get_screen_size(), turned{screen.y, screen.x};
  // Reads a size from the dialog skin directly, so its reload shows without opening a dialog.
  auto dialog_size = [&] {
    return document_->dialog_properties().get_form_point(L"GPSSettings", L"Size", {});
  };
  const skinner::Point upright = dialog_size();
  // The window system tells the forms of the new work area; the main screen reloads the skins.
  ASSERT_TRUE(platform::window::set_screen_size(turned.x, turned.y));
  EXPECT_EQ(form.get_size().x, turned.x);
  EXPECT_NE(dialog_size().x, upright.x);
  // Compares directions, so the check holds whether the screen starts upright or wide: the dialog
  // must grow exactly when the screen did.
  EXPECT_EQ(dialog_size().x > upright.x, turned.x > screen.x);
}

TEST_P(MainScreen, Screenshot) {
  FormMain& form = make();
  // Walks 12 m east each second, with speed and altitude rising, up to 468 m.
  for (int i = 0; i < 40; ++i) feed(fix(i, 12.0 * i, 3.0 + i * 0.1, 300.0 + i));
  // Added between the two legs, so the pushpin sits near the corner of the drawn track.
  document_->add_mark(L"Summit", MarkType::Pushpin, 0.0);
  for (int i = 40; i < 80; ++i) {
    gps::Point p = fix(i, 480, 3.0, 340.0);
    // The second leg turns north at 480 m east, 8 m per fix, and ends 312 m up. The track thus
    // extends in both directions.
    p.latitude = (i - 40) * 8.0 / gps::metres_per_degree_latitude;
    feed(p);
  }
  form.set_active(true);
  expect_screen("main_screen");
  // do_modal() returns only after the form closes, so the close has to be queued first.
  headless::call([&] { form.close(); });
  form.do_modal();
}

// Runs each test above once per screen in kScreens and puts the screen's name into the test name.
// Googletest requires these names to be unique.
INSTANTIATE_TEST_SUITE_P(Screens, MainScreen, ::testing::ValuesIn(screen_test::kScreens),
                         [](const auto& info) { return screen_test::screen_name(info.param); });

}  // namespace
