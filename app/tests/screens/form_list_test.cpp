// The list of stored tracks: rows and their order, rename as a table, delete, keys and the item
// menu, opening the current track or an archive, hostile and broken archives, and when an archive
// is written again.
#include "app/screens/form_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/dialogs/form_message.h"
#include "app/screens/stored_tracks.h"
#include "app/tests/screen_fixture.h"
#include "foundation/path.h"
#include "gps/kmz.h"
#include "model/document.h"
#include "model/marks.h"
#include "platform/cursor.h"
#include "platform/native_path.h"
#include "platform/window/message_box.h"
#include "tests/support/zip_files.h"
#include "ui/menu/menu_item.h"

namespace {

namespace stdfs = std::filesystem;
namespace headless = platform::window::headless;
using screen_test::ScreenTest;
using test_support::internal;
using test_support::narrow;
using ::testing::ElementsAre;

// 2008-05-17 08:00:00 UTC as a file time, and one second.
constexpr uint64_t kStart = 128554848000000000ull;
// File times count steps of 100 nanoseconds, so ten million of them make a second.
constexpr uint64_t kSecond = 10000000ull;

// The same second gives the same fix, so tests can work out what a track holds. fix_at(20) lies 20
// seconds and about 30 m east of fix_at(0).
gps::Point fix_at(int second) {
  gps::Point p;
  p.longitude = 10.0 + 0.00002 * second;  // about 1.5 m a second eastwards
  p.latitude = 47.0;
  p.altitude = 500;
  p.speed = 1.5;
  p.satellites = 7;
  p.hdop = 1.0;
  p.time.set_file_time(kStart + static_cast<uint64_t>(second) * kSecond);
  return p;
}

// Drives the list without modal forms: seams() replaces the question box, the popup menu and the
// viewer by callbacks that note each call and return what the test put into answer, choice and
// in_view. A test lays out files under dir_, calls make(), and then reads the rows, the notes and
// the files.
class TrackList : public ScreenTest {
 protected:
  void SetUp() override {
    // The base goes first because it sets the screen and loads main_, the skin make() hands to the
    // list.
    ScreenTest::SetUp();
    set("TZ", "UTC0");
    // The C library has to take over the new TZ before any local date is worked out. The first fix
    // is at 08:00 UTC, so in a zone nine hours behind, the track would be dated 16 May and the
    // names expected below would not fit.
    tzset();
    set("MORLENTA_STORAGE_CARDS", (dir_ / "card").string());
    stdfs::create_directories(dir_ / "card");
    Document::Seams seams;
    // The factory hands out no driver, so the fixes come from record() alone.
    seams.driver_factory = [](gps::Driver::Listener*) { return std::unique_ptr<gps::Driver>(); };
    // A fixed size for whatever path is asked about keeps the results independent of the disk the
    // tests run on.
    seams.volume_size = [](const std::wstring&) { return 1e9; };
    document_ = std::make_unique<Document>(seams);
    // The history is shared by the whole process, and tests count its boxes exactly, so each
    // starts with an empty one.
    platform::window::clear_message_box_history();
  }
  void TearDown() override {
    // The list was built from *document_ and *main_, so it goes before both; main_ is released in
    // the base's TearDown.
    list_.reset();
    document_.reset();
    ScreenTest::TearDown();
    unsetenv("TZ");
    // Makes the C library drop UTC0 again for whatever runs next in this process.
    tzset();
  }

  // Fixes into the Document: its current track of 2008-05-17.
  void record(int count) {
    // Seconds run from 0 to count - 1. A second call would start again at second 0 and repeat the
    // same times.
    for (int i = 0; i < count; ++i) document_->on_point(nullptr, fix_at(i), fix_at(i).time);
  }

  // An archive of the program's own making at a path under the home, with two marks.
  std::wstring archive(const std::string& name, int points = 40) {
    // Files of an archive made earlier in the same test would otherwise lie beside the new track
    // under the same base name.
    stdfs::remove_all(dir_ / "src");
    stdfs::create_directories(dir_ / "src");
    auto track = std::make_unique<MarkedTrack>(internal(dir_ / "src" / "track"));
    for (int i = 0; i < points; ++i) EXPECT_TRUE(track->track().add(fix_at(i), false));
    // Local time is UTC here, so the date is 2008-05-17, the same day as that of the track from
    // record().
    track->date = to_local_time(fix_at(0).time);
    // The break sits in the middle: with 40 points its index is 20, which the test of opening an
    // archive checks.
    track->marks = {Mark(L"", 0, MarkType::Track_begin, 0.0, true),
                    Mark(L"", points / 2, MarkType::Break, 5.0, true)};
    stdfs::create_directories((dir_ / name).parent_path());
    const std::wstring path = internal(dir_ / name);
    // A failed export is reported but does not stop the test; the path is returned all the same.
    EXPECT_TRUE(document_->export_track(track, path)) << name;
    return path;
  }
  // Some octets under a name: the list shows any file called *.kmz.
  // The file system stamps birth times from a clock that moves in steps of a few milliseconds:
  // a pause first gives each file made here a later creation time than the one before.
  std::wstring file(const std::string& name, const std::string& octets = "kmz") {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    test_support::write_file(dir_ / name, octets);
    return internal(dir_ / name);
  }
  // Relative to dir_, so callers join the two. Files in this folder are listed with kind 1.
  static std::string memory(const std::string& name) { return "docs/Morlenta/" + name; }

  // The callbacks hold this, so a list made with them must not outlive the fixture. They read
  // answer, choice and in_view at the moment of the call, which lets a test change these without
  // making a new list.
  FormListSeams seams() {
    FormListSeams s;
    s.ask = [this](skinner::Form&, const std::wstring& caption, const std::wstring& text,
                   const std::wstring& form) {
      // Gives one line with form, caption and text, such as "MessageYesNo Warning: Delete this
      // track...", so a single comparison covers all three.
      asked.push_back(narrow(form + L" " + caption + L": " + text));
      return answer;
    };
    s.popup = [this](skinner::Form&, const skinner::MenuItem& menu, skinner::Point at) {
      std::string ids;
      // The ids are joined by single spaces, as in "Select Rename Delete"; an empty menu would
      // give an empty string.
      for (const skinner::MenuItem& item : menu.items) ids += (ids.empty() ? "" : " ") + narrow(item.id);
      menus.push_back(ids);
      menu_points.push_back(at);
      return choice;
    };
    s.view = [this](skinner::Form&, skinner::Properties&, MarkedTrack* track) {
      // The pointer is kept for comparison. What the track holds is read inside in_view, while the
      // call to the viewer is still running.
      viewed.push_back(track);
      if (in_view) in_view(track);
    };
    return s;
  }
  // Builds a new list that finds the files as they are now. References taken from an earlier
  // make() are dead after this call.
  FormList& make() {
    // Without this the new list would be built while the old one still lives, as the assignment
    // below destroys the old one last.
    list_.reset();
    list_ = std::make_unique<FormList>(nullptr, *main_, *document_, seams());
    list_->set_active(true);
    return *list_;
  }
  // Selects the current row; the points of the track viewed, -1 when none was.
  int select_and_count_points() {
    // Stays -1 when the archive is refused, because then the view callback is not reached.
    int points = -1;
    in_view = [&](MarkedTrack* t) { points = t->track().count(0); };
    list_->on_menu_item_click_broadcast(L"Select");
    // The callback holds a reference to the local points, so it must be gone before this method
    // returns.
    in_view = nullptr;
    return points;
  }
  // One string per row, the kind's number and the file name without extension: "0 2008-05-17" is
  // the current track, "1 new" an archive in main memory, "2 card" one on the storage card.
  std::vector<std::string> stems() const {
    std::vector<std::string> out;
    for (const ListTracks::Row& row : list_->list().rows())
      out.push_back(std::to_string(row.kind) + " " + narrow(os::path_stem(row.path)));
    return out;
  }
  // Reads from the working folder into which an opened archive is unpacked.
  std::string imported(const std::string& name) const {
    return test_support::read_file(dir_ / "tracks" / "imported" / name);
  }
  // The track files of an archive by member name (its KML document left out).
  std::map<std::string, std::string> members_of(const std::wstring& archive) {
    // The unpacked files stay in dir_/parts after the return, until the next call clears them; the
    // test of rewriting reads the marks from there.
    std::map<std::string, std::string> out;
    gps::GoogleEarthKMZ kmz(archive, gps::GoogleEarthKMZ::mode_read);
    stdfs::remove_all(dir_ / "parts");
    stdfs::create_directories(dir_ / "parts");
    for (const std::wstring& name : kmz.list()) {
      if (name == L"Doc.kml") continue;
      EXPECT_TRUE(kmz.extract(name, internal(dir_ / "parts")));
      out[narrow(name)] = test_support::read_file(dir_ / "parts" / narrow(name));
    }
    return out;
  }

  // Declared before list_, so that even plain destruction, which runs in reverse order, ends the
  // list first.
  std::unique_ptr<Document> document_;
  std::unique_ptr<FormList> list_;
  // Grows with each question or message; tests that look at several steps clear it in between.
  std::vector<std::string> asked;
  // The id of the button that counts as pressed. Yes-or-no questions need btnYes or btnNo here.
  std::wstring answer = L"btnOk";
  std::vector<std::string> menus;
  std::vector<skinner::Point> menu_points;
  // The id of the menu item that counts as chosen; empty stands for a menu closed without a
  // choice.
  std::wstring choice;
  std::vector<MarkedTrack*> viewed;
  std::function<void(MarkedTrack*)> in_view;
};

// Files made one after the other get later creation times; their write times follow too, for file
// systems that keep no birth time.
void age(const stdfs::path& path, int hours_ago) {
  // Moves the write time alone; the creation time stays. Callers therefore make the oldest file
  // first and give it the largest age, so that both times lead to the same order.
  stdfs::last_write_time(path, stdfs::file_time_type::clock::now() - std::chrono::hours(hours_ago));
}

// The files are made from oldest to newest, 4, 3, 2, 1 and 0 hours old, so the archives must come
// out in reverse. The one aged 2 hours is missing among them because it stands for the current
// track in row 0.
TEST_P(TrackList, TheCurrentTrackComesFirstThenTheArchivesNewestFirst) {
  {
    // Without a current track: the archives alone, the first one current.
    file(memory("lonely.kmz"));
    FormList& form = make();
    EXPECT_THAT(stems(), ElementsAre("1 lonely"));
    EXPECT_EQ(form.list().current_row(), 0);
    // The second half counts on a folder without this file. The block also ends the reference to
    // the first form before make() destroys it.
    stdfs::remove(dir_ / memory("lonely.kmz"));
  }
  record(5);
  // Another file on this file system, though its name differs from the current track's in case only.
  file(memory("2008-05-17.KMZ"));
  age(dir_ / memory("2008-05-17.KMZ"), 4);
  // A size of its own, so that the text of row 3 below can be told from the three octets of the
  // other files.
  file(memory("old.kmz"), std::string(1536, 'x'));
  age(dir_ / memory("old.kmz"), 3);
  file(memory("2008-05-17.kmz"));  // the current track's own archive: listed once, as the current track
  age(dir_ / memory("2008-05-17.kmz"), 2);
  file("card/docs/Morlenta/card.kmz");
  age(dir_ / "card/docs/Morlenta/card.kmz", 1);
  file(memory("new.KMZ"));
  file(memory("not-an-archive.txt"));
  FormList& form = make();
  EXPECT_THAT(stems(), ElementsAre("0 2008-05-17", "1 new", "2 card", "1 old", "1 2008-05-17"));
  // It opens as an archive (this one is none), not as the current track.
  form.list().set_current_row(4);
  // Row 4 holds the three octets "kmz", which are no ZIP archive, so the viewer stays closed and
  // one box appears.
  form.on_menu_item_click_broadcast(L"Select");
  EXPECT_TRUE(viewed.empty());
  EXPECT_EQ(platform::window::message_box_history().size(), 1u);
  form.list().set_current_row(0);
  const std::vector<ListTracks::Row>& rows = form.list().rows();
  // The current track's row carries the path of its own archive, with the extension in lower case,
  // and not that of the .KMZ file.
  EXPECT_EQ(rows[0].path, internal(dir_ / memory("2008-05-17.kmz")));
  EXPECT_EQ(rows[3].size_text, size_text(1536));
  EXPECT_EQ(form.list().current_row(), 0);
  // This queues the screenshot; it is taken when run_script reaches it.
  screenshot("list");
  run_script(form);
}

// compare_rows(a, b) tells whether a goes before b. Each pair is tried both ways round, since a
// sort needs false in both directions for rows that count as equal.
TEST(TrackListOrder, CompareRowsByKindTimeAndName) {
  using Row = ListTracks::Row;
  DateTime early, late;
  early.set_file_time(kStart);
  late.set_file_time(kStart + kSecond);
  auto row = [](const wchar_t* path, bool exists, DateTime created, int kind = ListTracks::kind_main_memory) {
    // No size text is given, as the order does not depend on it.
    return Row{path, L"", kind, exists, created};
  };
  // It has neither a file nor a creation time and still precedes an archive that has both, so the
  // kind decides before time and name.
  const Row current = row(L"/d/2008-05-17.kmz", false, {}, ListTracks::kind_current);
  struct Case {
    Row a, b;
    // The expected results of compare_rows(a, b) and compare_rows(b, a), in this order.
    bool a_first, b_first;
  };
  const Case cases[] = {
      {current, row(L"/d/z.kmz", true, late), true, false},
      {current, current, false, false},
      {row(L"/d/a.kmz", true, late), row(L"/d/z.kmz", true, early), true, false},    // newest first
      {row(L"/d/a.kmz", true, early), row(L"/d/z.kmz", true, early), false, false},  // equal times
      // A file gone since it was found goes by name, descending (case and folder aside).
      {row(L"/d/a.kmz", true, late), row(L"/e/B.KMZ", false, {}), false, true},
      {row(L"/d/a.kmz", false, {}), row(L"/d/b.kmz", false, {}), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(narrow(c.a.path + L" " + c.b.path));
    EXPECT_EQ(ListTracks::compare_rows(c.a, c.b), c.a_first);
    EXPECT_EQ(ListTracks::compare_rows(c.b, c.a), c.b_first);
  }
}

// Each case starts from the same folder, types one name over a.kmz, and compares the message, the
// file's new name and its contents.
TEST_P(TrackList, RenameAsATable) {
  // Folder permissions do not hold root back, so the case with the locked folder would fail for
  // root and is left out.
  const bool root = geteuid() == 0;
  // One octet beyond the 255 that common Linux file systems allow for a name.
  const std::string long_name(252, 'n');  // 256 octets with ".kmz"
  std::wstring wide;
  // Each of these letters takes two octets in UTF-8, so the limit is tried in octets and not in
  // letters: 124 of them with an e and the extension make 248 + 1 + 4 = 253 and pass, while 127
  // make 254 + 4 = 258 and are refused.
  for (int i = 0; i < 126; ++i) wide += L"\u00e9";  // 252 octets in UTF-8 with ".kmz"
  struct Case {
    std::wstring typed;
    std::string message;  // what the user is told ("" for nothing)
    std::string file;     // the archive's name afterwards
    // Runs after the name is typed and before the edit ends, to change the folder behind the
    // list's back.
    std::function<void()> before = {};
  };
  const std::string bad = "MessageOk Warning: A name must not contain : / \\ > < + * ?";
  // The expected names show some finer rules: the extension typed in b.txt gives way to .kmz,
  // OTHER clashes with other.kmz because case does not count, and A is allowed because the file it
  // would clash with is the one being renamed.
  std::vector<Case> cases = {
      {L"", "MessageOk Warning: The name must not be empty.", "a.kmz"},
      {std::wstring(long_name.begin(), long_name.end()), "MessageOk Warning: The name is too long.", "a.kmz"},
      {wide.substr(0, 124) + L"e", "", narrow(wide.substr(0, 124)) + "e.kmz"},
      {wide + L"\u00e9", "MessageOk Warning: The name is too long.", "a.kmz"},
      {L"b.txt", "", "b.kmz"},
      {L"OTHER", "MessageOk Warning: Sorry, this file exists already:\n\"OTHER.kmz\"", "a.kmz"},
      {L"a", "", "a.kmz"},
      {L"A", "", "A.kmz"},
      {L".a", "MessageOk Warning: A name must not begin with a dot.", "a.kmz"},
      {L"2008-05-17",
       "MessageOk Warning: This name is kept for the track being recorded:\n\"2008-05-17.kmz\"", "a.kmz"},
      {L"gone", "MessageOk Warning: The track could not be renamed:\n\"a.kmz\"\nNo such file or directory",
       "", [this] { stdfs::remove(dir_ / memory("a.kmz")); }},
  };
  // The character goes between two letters, as in "x:y", so no rule about the start or end of a
  // name comes into play. Tab and 0x7f bring the same message, though it does not list them.
  for (wchar_t c : std::wstring(L":/\\><+*?\t\x7f"))
    cases.push_back({L"x" + std::wstring(1, c) + L"y", bad, "a.kmz"});
  // The length is passed because a plain literal would end at the NUL.
  cases.push_back({std::wstring(L"b\0x", 3), bad, "a.kmz"});  // not "b" on its way to the file system
  if (!root)
    cases.push_back({L"locked",
                     "MessageOk Warning: The track could not be renamed:\n\"a.kmz\"\nPermission denied",
                     "a.kmz", [this] { chmod((dir_ / "docs/Morlenta").c_str(), 0555); }});
  // Once is enough: the Document lives through all the cases and keeps the date's name reserved.
  record(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(narrow(c.typed));
    // Removes what the case before left, such as b.kmz, which would add a row or clash with a new
    // name.
    stdfs::remove_all(dir_ / "docs");
    file(memory("a.kmz"), "mine");
    // Made first and aged, a.kmz sorts below other.kmz and is row 2 in every case.
    age(dir_ / memory("a.kmz"), 1);
    file(memory("other.kmz"), "other");
    FormList& form = make();
    ListTracks& list = form.list();
    ASSERT_THAT(stems(), ElementsAre("0 2008-05-17", "1 other", "1 a"));
    list.set_current_row(2);
    list.start_rename();
    ASSERT_EQ(list.inplace_control(), &list.edit_in_list());
    EXPECT_EQ(list.edit_in_list().get_text(), L"a");
    // The selection ends at 1, the length of "a": the field holds the name without its extension.
    EXPECT_EQ(list.edit_in_list().selection_end(), 1);
    list.edit_in_list().set_text(c.typed);
    // The list has already read the folder, so the missing file or the locked folder is met by the
    // rename itself.
    if (c.before) c.before();
    asked.clear();
    // True takes the typed text over, as Enter would; the rename and its message happen within
    // this call.
    list.stop_inplace_edit(true);
    // Gives the folder back its write permission after the locked case, or the next round could
    // not clear it. For the other cases it changes nothing.
    chmod((dir_ / "docs/Morlenta").c_str(), 0755);
    EXPECT_EQ(asked, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    if (c.file.empty()) {
      EXPECT_EQ(list.rows()[2].path, internal(dir_ / memory("a.kmz"))) << "a failed move keeps the row";
      continue;
    }
    // The contents tell that a.kmz itself was moved, or left in place after a refusal, and that no
    // other file took its name.
    EXPECT_EQ(test_support::read_file(dir_ / memory(c.file)), "mine");
    EXPECT_EQ(list.rows()[2].path, internal(dir_ / memory(c.file)));
    EXPECT_EQ(test_support::read_file(dir_ / memory("other.kmz")), "other");
  }
}

TEST_P(TrackList, RenameCancelledOrOfTheCurrentTrackChangesNothing) {
  record(3);
  file(memory("a.kmz"), "mine");
  FormList& form = make();
  ListTracks& list = form.list();
  list.start_rename();  // row 0 is the current track: no rename
  EXPECT_EQ(list.inplace_control(), nullptr);
  list.set_current_row(1);
  list.start_rename();
  list.edit_in_list().set_text(L"b");
  // The key goes to the list, which ends the edit and drops the text; compare
  // stop_inplace_edit(true), which keeps it.
  EXPECT_TRUE(list.on_key_down(skinner::KEY_ESCAPE));
  EXPECT_EQ(list.inplace_control(), nullptr);
  EXPECT_FALSE(list.edit_in_list().is_visible());
  EXPECT_TRUE(stdfs::exists(dir_ / memory("a.kmz")));
  EXPECT_FALSE(stdfs::exists(dir_ / memory("b.kmz")));
  EXPECT_TRUE(asked.empty());
}

// Three rows, c, b and a, are enough to delete one from the middle and then the last one, the two
// cases in which the current index behaves differently.
TEST_P(TrackList, DeleteAsksAndKeepsTheIndex) {
  file(memory("a.kmz"));
  age(dir_ / memory("a.kmz"), 2);
  file(memory("b.kmz"));
  age(dir_ / memory("b.kmz"), 1);
  file(memory("c.kmz"));
  FormList& form = make();
  ListTracks& list = form.list();
  ASSERT_THAT(stems(), ElementsAre("1 c", "1 b", "1 a"));
  list.set_current_row(1);
  answer = L"btnNo";
  list.delete_selected();
  EXPECT_THAT(asked, ElementsAre("MessageYesNo Warning: Delete this track\n\"b.kmz\"?"));
  EXPECT_TRUE(stdfs::exists(dir_ / memory("b.kmz")));
  EXPECT_EQ(list.rows().size(), 3u);
  answer = L"btnYes";
  list.delete_selected();
  EXPECT_FALSE(stdfs::exists(dir_ / memory("b.kmz")));
  EXPECT_THAT(stems(), ElementsAre("1 c", "1 a"));
  EXPECT_EQ(list.current_row(), 1) << "the index stays and names the row that followed";
  // The answer is still btnYes and row 1 is now a. Once it is gone, index 1 lies beyond the single
  // row left.
  list.delete_selected();
  EXPECT_THAT(stems(), ElementsAre("1 c"));
  EXPECT_EQ(list.current(), nullptr) << "the last row went: no current row";
  // Without a current row, both the command and the menu must do nothing.
  form.on_menu_item_click_broadcast(L"Select");
  list.show_item_menu({0, 0});
  EXPECT_TRUE(viewed.empty());
  EXPECT_TRUE(menus.empty());
}

TEST_P(TrackList, ADeleteThatFailsSaysWhy) {
  file(memory("a.kmz"), "mine");
  FormList& form = make();
  ListTracks& list = form.list();
  answer = L"btnYes";
  // Removed after make(), so the list still shows a row for a file that no longer exists.
  stdfs::remove(dir_ / memory("a.kmz"));  // vanished meanwhile: said, and the row goes
  list.delete_selected();
  EXPECT_THAT(asked, ElementsAre("MessageYesNo Warning: Delete this track\n\"a.kmz\"?",
                                 "MessageOk Warning: The track could not be deleted:\n\"a.kmz\"\n"
                                 "No such file or directory"));
  EXPECT_TRUE(list.rows().empty());
  if (geteuid() == 0) return;  // root deletes in a read-only folder
  file(memory("b.kmz"), "mine");
  make();
  // Deleting a file needs write permission on its folder, not on the file, so the folder is what
  // gets locked.
  chmod((dir_ / "docs/Morlenta").c_str(), 0555);
  asked.clear();
  list_->list().delete_selected();
  // Unlocked before the checks, so that the folder can be cleared whatever they find.
  chmod((dir_ / "docs/Morlenta").c_str(), 0755);
  EXPECT_THAT(asked, ElementsAre(::testing::_,
                                 "MessageOk Warning: The track could not be deleted:\n\"b.kmz\"\n"
                                 "Permission denied"));
  // The file is still there, so its row stays, unlike that of the vanished file above.
  EXPECT_EQ(list_->list().rows().size(), 1u);
}

// A name from the folder is one component, whatever it holds: nothing outside the folder is
// listed, sized, deleted or renamed through it.
TEST_P(TrackList, HostileFileNamesStayInsideTheirFolder) {
  // The two victims lie two levels and one level above the listed folder, where names with ".."
  // would lead if the backslash were taken as a separator. Their 5000 octets against the 2 of the
  // listed file show which one was measured.
  file("victim.kmz", std::string(5000, 'v'));
  file("docs/victim.kmz", std::string(5000, 'v'));
  // On POSIX systems a backslash is an ordinary character of a file name, and a name need not be
  // valid UTF-8, which the octets ff and fe are not.
  const std::vector<std::string> names = {"..\\..\\victim.kmz", "bad\xff\xfename.kmz", "a\\b.kmz",
                                          "..\\.kmz"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    file(memory(name), "in");
    FormList& form = make();
    ListTracks& list = form.list();
    ASSERT_EQ(list.rows().size(), 1u);
    EXPECT_EQ(list.rows()[0].size_text, size_text(2));
    // Turning the row's path back into a native one must give the very octets of the name, or
    // later calls would miss the file.
    EXPECT_EQ(platform::native_path(list.rows()[0].path), (dir_ / memory(name)).string());
    // Rename moves the file of the folder, and Delete removes it.
    list.start_rename();
    list.edit_in_list().set_text(L"renamed");
    list.stop_inplace_edit(true);
    EXPECT_THAT(asked, ElementsAre());
    EXPECT_EQ(test_support::read_file(dir_ / memory("renamed.kmz")), "in");
    EXPECT_FALSE(stdfs::exists(dir_ / memory(name)));
    // Puts the odd name back, so that Delete meets it as well as Rename.
    stdfs::rename(dir_ / memory("renamed.kmz"), dir_ / memory(name));
    // The old list still knows the file as renamed.kmz. This call destroys it, so form and list
    // may not be used from here on.
    make();
    answer = L"btnYes";
    list_->list().delete_selected();
    EXPECT_FALSE(stdfs::exists(dir_ / memory(name)));
    EXPECT_TRUE(list_->list().rows().empty());
    EXPECT_EQ(test_support::read_file(dir_ / "victim.kmz").size(), 5000u);
    EXPECT_EQ(test_support::read_file(dir_ / "docs/victim.kmz").size(), 5000u);
    // A fresh list reads the folder again, which shows that the row did not merely vanish from
    // memory.
    make();
    EXPECT_TRUE(list_->list().rows().empty()) << "deleted for good";
    asked.clear();
  }
}

TEST_P(TrackList, KeysAndTheItemMenu) {
  record(3);
  // Twenty-four archives, from t100 at 30 hours old to t123 at 7, make 25 rows with the current
  // track: enough to see a jump of ten rows both stopped at an end and in full.
  for (int i = 0; i < 24; ++i) {
    file(memory("t" + std::to_string(100 + i) + ".kmz"));
    age(dir_ / memory("t" + std::to_string(100 + i) + ".kmz"), 30 - i);
  }
  FormList& form = make();
  ListTracks& list = form.list();
  ASSERT_EQ(list.row_count(), 25);
  list.set_current_row(3);
  // Left goes ten rows up and Right ten rows down, stopping at the ends: 3 becomes 0, 20 becomes
  // 24, and 24 becomes 14.
  EXPECT_TRUE(list.on_key_down(skinner::KEY_LEFT));
  EXPECT_EQ(list.current_row(), 0);
  list.set_current_row(20);
  EXPECT_TRUE(list.on_key_down(skinner::KEY_RIGHT));
  EXPECT_EQ(list.current_row(), 24);
  EXPECT_TRUE(list.on_key_down(skinner::KEY_LEFT));
  EXPECT_EQ(list.current_row(), 14);

  // Enter: the menu beside the name of the current row; an archive can be renamed and deleted.
  choice = L"Rename";
  EXPECT_TRUE(list.on_key_down(skinner::KEY_ENTER));
  const skinner::Point name = list.cell_origin(1, 14);
  const int32_t h = list.cell_size(1, 14).y;
  ASSERT_THAT(menus, ElementsAre("Select Rename Delete"));
  // The menu opens one row height to the right of the name's corner and half a height below it.
  EXPECT_EQ(menu_points[0], (skinner::Point{name.x + h, name.y + h / 2}));
  EXPECT_EQ(list.inplace_control(), &list.edit_in_list()) << "Rename starts the edit";
  // Ends the edit that Rename started, so that the taps below meet a plain list.
  EXPECT_TRUE(list.on_key_down(skinner::KEY_ESCAPE));

  // A tap within the current row's rectangle (edges included) opens it; beside it, nothing.
  list.set_current_row(0);
  choice = L"";
  const skinner::Point row = list.cell_origin(0, 0);
  const int32_t rh = list.cell_size(0, 0).y;
  // The points are the top left corner, the bottom right corner and one just below the row. The
  // first two open the menu and the third does not, which makes three menus with the one from
  // Enter.
  for (skinner::Point at :
       {row, skinner::Point{row.x + list.size().x, row.y + rh}, skinner::Point{row.x + 5, row.y + rh + 1}})
    list.on_item_click_broadcast(&list, skinner::GridCellEvent{1, 0, {}, at, false});
  EXPECT_THAT(menus, ElementsAre("Select Rename Delete", "Select", "Select"))
      << "the current track only opens";

  // Select from the menu goes to the form's command.
  choice = L"Select";
  list.show_item_menu({0, 0});
  ASSERT_EQ(viewed.size(), 1u);
  // The viewer gets the Document's own track and not a copy read from an archive.
  EXPECT_EQ(viewed[0], document_->track());

  // The soft keys' commands.
  form.on_menu_item_click_broadcast(L"Select");
  EXPECT_EQ(viewed.size(), 2u);
  form.on_menu_item_click_broadcast(L"Other");
  // Queued beforehand, because do_modal does not return until the form ends.
  headless::call([&] { form.on_menu_item_click_broadcast(L"Close"); });
  form.do_modal();  // ends at the Close
  EXPECT_EQ(viewed.size(), 2u);
}

// Were a command let through, the choice Delete and the answer btnYes would carry it out, so the
// file still being there at the end means something.
TEST_P(TrackList, WhileTheViewerRunsTheListTakesNoCommand) {
  const std::wstring a = archive(memory("a.kmz"));
  FormList& form = make();
  ListTracks& list = form.list();
  choice = L"Delete";
  answer = L"btnYes";
  // The callback runs inside the call for Select, just when the list must count as busy.
  in_view = [&](MarkedTrack*) {
    EXPECT_TRUE(list.busy());
    form.on_menu_item_click_broadcast(L"Select");
    form.on_menu_item_click_broadcast(L"Close");
    // The key counts as handled, though no menu comes up.
    EXPECT_TRUE(list.on_key_down(skinner::KEY_ENTER));
    list.show_item_menu({0, 0});
    list.delete_selected();
    list.start_rename();
  };
  form.on_menu_item_click_broadcast(L"Select");
  EXPECT_EQ(viewed.size(), 1u);
  EXPECT_TRUE(menus.empty());
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(list.inplace_control(), nullptr);
  // The Close from inside the viewer is dropped and not kept for later.
  EXPECT_FALSE(form.end_requested());
  EXPECT_TRUE(stdfs::exists(dir_ / memory("a.kmz")));
  EXPECT_FALSE(list.busy());
}

TEST_P(TrackList, SelectOpensTheArchiveUnpackedIntoTheWorkingFolder) {
  const std::wstring a = archive(memory("a.kmz"), 40);
  // Left from an archive opened before: none of it may join this track.
  test_support::write_file(dir_ / "tracks/imported/track.9", std::string(16 * 7, 'z'));
  test_support::write_file(dir_ / "tracks/imported/old.xml", "<old/>");
  FormList& form = make();
  int points = -1;
  std::vector<Mark> marks;
  in_view = [&](MarkedTrack* t) {
    points = t->track().count(0);
    // Copied out, because the checks below run after the viewer's call has ended.
    marks = t->marks;
    EXPECT_TRUE(t->has_date());
    EXPECT_TRUE(t->track().check());
  };
  form.on_menu_item_click_broadcast(L"Select");
  ASSERT_EQ(viewed.size(), 1u);
  EXPECT_NE(viewed[0], document_->track());
  EXPECT_EQ(points, 40);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[1].index, 20);
  EXPECT_FALSE(stdfs::exists(dir_ / "tracks/imported/old.xml"));
  // The archive carries this document too, but opening it does not need it, so it stays packed.
  EXPECT_FALSE(stdfs::exists(dir_ / "tracks/imported/Doc.kml"));
  EXPECT_TRUE(platform::window::message_box_history().empty());
}

TEST_P(TrackList, HostileForeignAndBrokenArchivesShowBadTrackAndWriteNothing) {
  // A real track's files, to put under other names.
  std::map<std::string, std::string> parts = members_of(archive(memory("source.kmz"), 30));
  const std::string xml = parts["track.xml"];
  const std::string level0 = parts["track.0"];
  stdfs::remove(dir_ / memory("source.kmz"));
  using Members = std::vector<std::pair<std::string, std::string>>;
  // With stored set, members lie in the archive uncompressed, so the octets of track.0 can be
  // found there and changed.
  struct Case {
    const char* what;
    Members members;
    bool stored = false;
    bool damage = false;  // one octet of track.0 changed inside the archive
  };
  const Case cases[] = {
      {"names that leave the folder",
       {{"../x.0", level0}, {"/abs/track.xml", xml}, {"a\\..\\track.1", "junk"}, {"track.0/", ""}}},
      {"a foreign archive", {{"Doc.kml", "<kml/>"}, {"photo.jpg", "jpeg"}}},
      {"no marks file", {{"track.0", level0}}},
      {"marks without a date", {{"track.xml", "<Track><Marks/></Track>"}, {"track.0", level0}}},
      {"a damaged level file", {{"track.xml", xml}, {"track.0", level0}}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stdfs::remove_all(dir_ / "docs");
    stdfs::create_directories(dir_ / "docs/Morlenta");
    const stdfs::path path = dir_ / memory("bad.kmz");
    test_support::write_raw_archive(path, c.members, c.stored);
    if (c.damage) {
      std::string octets = test_support::read_file(path);
      const size_t at = octets.find(level0.substr(0, 32));
      ASSERT_NE(at, std::string::npos);
      // Octet 40 falls into the second 32-octet record of the level. All sizes stay right, but the
      // CRC-32 that ZIP keeps for the member no longer fits.
      octets[at + 40] ^= 0x55;
      test_support::write_file(path, octets);
    }
    // Read after the damage is done, as this is the state that must survive the attempt to open
    // it.
    const std::string before = test_support::read_file(path);
    // Each case expects exactly one box, so those of the case before must go.
    platform::window::clear_message_box_history();
    FormList& form = make();
    form.on_menu_item_click_broadcast(L"Select");
    EXPECT_TRUE(viewed.empty());
    const auto boxes = platform::window::message_box_history();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"Warning");
    EXPECT_EQ(boxes[0].text, L"This archive holds no track that can be shown:\n" + internal(path));
    EXPECT_EQ(boxes[0].type, platform::window::MB_ICONWARNING);
    EXPECT_EQ(test_support::read_file(path), before) << "the archive stays as it was";
    // These are the places where "../x.0" could land, depending on the folder it is joined to and
    // on whether its ".." is followed.
    EXPECT_FALSE(stdfs::exists(dir_ / "x.0"));
    EXPECT_FALSE(stdfs::exists(dir_ / "tracks/x.0"));
    EXPECT_FALSE(stdfs::exists(dir_ / "tracks/imported/x.0"));
    EXPECT_FALSE(stdfs::exists("/abs/track.xml"));
    // Level files consist of 32-octet records, so a remainder would mean part of a record was
    // written.
    EXPECT_EQ(imported("track.0").size() % 32, 0u);
    EXPECT_NE(imported("track.1"), "junk");
    EXPECT_TRUE(stdfs::is_empty(dir_ / "tracks/imported")) << "nothing of a refused archive is left";
  }
}

// A FIFO named like an archive is refused at once, not waited on.
TEST_P(TrackList, AFifoInTheListIsABadTrack) {
  stdfs::create_directories(dir_ / "docs/Morlenta");
  // A plain open of a FIFO for reading blocks until someone opens it for writing. Nobody does so
  // here, so the test would hang.
  ASSERT_EQ(mkfifo((dir_ / memory("pipe.kmz")).c_str(), 0600), 0);
  FormList& form = make();
  form.on_menu_item_click_broadcast(L"Select");
  EXPECT_TRUE(viewed.empty());
  ASSERT_EQ(platform::window::message_box_history().size(), 1u);
  EXPECT_EQ(platform::window::message_box_history()[0].text,
            L"This archive holds no track that can be shown:\n" + internal(dir_ / memory("pipe.kmz")));
}

// Only the marks file and the ten levels of the one track are unpacked, however many other
// members there are.
TEST_P(TrackList, OnlyTheTracksOwnMembersAreUnpacked) {
  std::map<std::string, std::string> parts = members_of(archive(memory("source.kmz"), 30));
  stdfs::remove(dir_ / memory("source.kmz"));
  std::vector<std::pair<std::string, std::string>> members;
  // The names end in a digit as level files do, for instance other17.7, so the extension alone
  // must not be enough to get unpacked.
  for (int i = 0; i < 5000; ++i)
    members.emplace_back("other" + std::to_string(i) + "." + std::to_string(i % 10), "x");
  members.emplace_back("track.xml", parts["track.xml"]);
  members.emplace_back("track.0", parts["track.0"]);
  // Differs from a level file in case alone.
  members.emplace_back("Track.1", "x");
  // A second marks file under the same name. It holds no date, and an archive without one is
  // refused, so the 30 points below show that the first was used.
  members.emplace_back("track.xml", "<second/>");
  test_support::write_raw_archive(dir_ / memory("many.kmz"), members);
  make();
  EXPECT_EQ(select_and_count_points(), 30);
  std::set<std::string> files;
  for (const auto& e : stdfs::directory_iterator(dir_ / "tracks/imported")) files.insert(e.path().filename());
  // True when the name begins with "track.", as rfind is allowed to look at position 0 alone.
  for (const std::string& f : files) EXPECT_EQ(f.rfind("track.", 0), 0u) << f;
  // Eleven are track.xml and track.0 to track.9.
  EXPECT_LE(files.size(), 11u);
}

TEST_P(TrackList, PlainMembersBesideHostileOnesAreUnpackedAlone) {
  std::map<std::string, std::string> parts = members_of(archive(memory("source.kmz"), 30));
  stdfs::remove(dir_ / memory("source.kmz"));
  // The names with folders end like the good members. If their folders were merely cut off,
  // "../track.0" would replace the real level and "sub/track.xml" the real marks, and the 30
  // points would not come out.
  test_support::write_raw_archive(dir_ / memory("mixed.kmz"), {{"track.xml", parts["track.xml"]},
                                                               {"track.0", parts["track.0"]},
                                                               {"../track.0", "up"},
                                                               {"sub/track.xml", "<x/>"},
                                                               {"a\\..\\track.1", "junk"}});
  make();
  EXPECT_EQ(select_and_count_points(), 30);
  EXPECT_FALSE(stdfs::exists(dir_ / "tracks/track.0"));
  EXPECT_NE(imported("track.1"), "junk");
}

TEST_P(TrackList, TheArchiveIsWrittenAgainOnlyWhenItsMarksOrLevelsChanged) {
  const std::wstring a = archive(memory("a.kmz"), 40);
  const std::string original = test_support::read_file(dir_ / memory("a.kmz"));
  FormList& form = make();

  // Viewed without changes: the same octets.
  form.on_menu_item_click_broadcast(L"Select");
  EXPECT_EQ(test_support::read_file(dir_ / memory("a.kmz")), original);

  // Only a checked flag changed: written again, with the flag.
  in_view = [](MarkedTrack* t) { t->marks[1].checked = false; };
  // The flag changes while the viewer is open, so the list has to notice the difference once the
  // viewer returns.
  form.on_menu_item_click_broadcast(L"Select");
  EXPECT_NE(test_support::read_file(dir_ / memory("a.kmz")), original);
  {
    // Called for the files it leaves in dir_/parts; the result is not needed.
    members_of(a);
    TrackMarks marks(internal(dir_ / "parts" / "track"));
    ASSERT_EQ(marks.marks.size(), 2u);
    EXPECT_FALSE(marks.marks[1].checked);
  }
  EXPECT_EQ(stems(), (std::vector<std::string>{"1 a"})) << "no other archive appeared";

  // Levels that disagree with the points (level 0 cut short): rebuilt, and written again
  // though the marks stayed.
  std::vector<std::pair<std::string, std::string>> members;
  for (auto [name, octets] : members_of(a)) {
    // Leaves 327 octets: ten whole records and 7 octets of an eleventh, while the other levels
    // still describe 40 points.
    if (name == "track.0") octets.resize(10 * 32 + 7);
    members.emplace_back(name, octets);
  }
  stdfs::remove(dir_ / memory("a.kmz"));
  test_support::write_raw_archive(dir_ / memory("a.kmz"), members);
  // Replaces the callback that cleared the flag, so this time the marks do not change and the
  // levels alone cause the rewrite.
  in_view = [](MarkedTrack* t) { EXPECT_TRUE(t->track().check()) << "rebuilt before the viewer"; };
  form.on_menu_item_click_broadcast(L"Select");
  // The archive now holds 320 octets for this level: the ten whole records stay and the 7 stray
  // octets are gone.
  EXPECT_EQ(members_of(a)["track.0"].size(), 10u * 32u);
}

TEST_P(TrackList, AFailedRewriteKeepsTheArchiveAndSaysSo) {
  const std::wstring a = archive(memory("a.kmz"), 40);
  const std::string original = test_support::read_file(dir_ / memory("a.kmz"));
  // A folder of that name cannot be opened as a file for writing, so the export fails. It must
  // come after archive(), which exports too.
  stdfs::create_directories(dir_ / "Doc.kml");  // where every export writes its KML document first
  FormList& form = make();
  in_view = [](MarkedTrack* t) { t->marks[1].checked = false; };
  form.on_menu_item_click_broadcast(L"Select");
  EXPECT_EQ(test_support::read_file(dir_ / memory("a.kmz")), original);
  const stdfs::path card = dir_ / "card/docs/Morlenta";
  EXPECT_TRUE(!stdfs::exists(card) || stdfs::is_empty(card)) << "no copy elsewhere";
  const auto boxes = platform::window::message_box_history();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, L"The changes could not be stored in the archive:\n" + a);
}

TEST_P(TrackList, TheRealViewerOpensAndClosesAnArchiveThatKeepsItsOctets) {
  archive(memory("a.kmz"), 60);
  const std::string original = test_support::read_file(dir_ / memory("a.kmz"));
  // Without seams the list uses the real viewer, so the test has to close that form itself.
  list_ = std::make_unique<FormList>(nullptr, *main_, *document_);
  list_->set_active(true);
  // Queued first, since Select returns when the viewer has ended. After 200 ms the form at the
  // back of the list of forms is the viewer.
  headless::call([] { skinner::Form::get_forms().back()->close(); }, 200);
  list_->on_menu_item_click_broadcast(L"Select");
  EXPECT_EQ(test_support::read_file(dir_ / memory("a.kmz")), original);
  EXPECT_FALSE(list_->end_requested()) << "the viewer's close is its own";
}

// Each cursor change with the number of forms then open: the viewer is built under the wait
// cursor when the arrow comes back with one form more.
std::vector<std::string> g_cursors;
// "WAIT 1" means the wait cursor came while the list was the one open form, and "ARROW 2" that the
// arrow came back with the viewer open as well.
void record_cursor(platform::Cursor c) {
  g_cursors.push_back(std::string(c ? c->name : "none") + " " +
                      std::to_string(skinner::Form::get_forms().size()));
}

TEST_P(TrackList, TheViewerIsBuiltUnderTheWaitCursorForTheCurrentTrackAndAnArchive) {
  record(5);
  archive(memory("a.kmz"), 60);
  list_ = std::make_unique<FormList>(nullptr, *main_, *document_);
  list_->set_active(true);
  ASSERT_EQ(list_->list().rows().size(), 2u);
  struct Case {
    int row;
    std::vector<std::string> cursors;
  };
  // An archive is unpacked under a wait cursor of its own first.
  const Case cases[] = {{0, {"WAIT 1", "ARROW 2", "modal ARROW"}},
                        {1, {"WAIT 1", "ARROW 1", "WAIT 1", "ARROW 2", "modal ARROW"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    g_cursors.clear();
    platform::set_cursor_sink(record_cursor);
    headless::call(
        [] {
          // Runs from the script while the viewer is modal, so it notes the cursor the user would
          // see there.
          g_cursors.push_back(std::string("modal ") + platform::current_cursor()->name);
          skinner::Form::get_forms().back()->close();
        },
        200);
    list_->list().set_current_row(c.row);
    list_->on_menu_item_click_broadcast(L"Select");
    // Taken away before the check, so that later cursor changes are not added to g_cursors.
    platform::set_cursor_sink(nullptr);
    EXPECT_EQ(g_cursors, c.cursors);
  }
}

TEST_P(TrackList, TheRealMessageBoxAsksBeforeDeleting) {
  // This test does without the ask callback, so the real box needs the Document's dialog skin.
  ASSERT_TRUE(document_->dialog_properties().load(
      platform::internal_path((screen_test::run_dir() / "skins/settings/dialogs.skin").string()),
      skinner::get_screen_size(), {0, 0}));
  file(memory("a.kmz"));
  list_ = std::make_unique<FormList>(nullptr, *main_, *document_);
  list_->set_active(true);
  std::wstring text;
  // Queued before the delete, which waits inside the box until a button is tapped. The text is
  // copied out because the box is gone by the time it is checked.
  headless::call([&] {
    auto* box = dynamic_cast<FormMessage*>(skinner::Form::current_form());
    ASSERT_NE(box, nullptr);
    text = box->text().text();
    tap(*box->find_control(L"btnYes"));
  });
  list_->list().delete_selected();
  EXPECT_EQ(text, L"Delete this track\n\"a.kmz\"?");
  EXPECT_FALSE(stdfs::exists(dir_ / memory("a.kmz")));
  EXPECT_TRUE(list_->list().rows().empty());
}

// These tests run at one size; GoogleTest ties them to this fixture class, so the derived
// TrackListScreens does not repeat them on every screen.
INSTANTIATE_TEST_SUITE_P(TrackList, TrackList, ::testing::Values(screen_test::Screen{240, 320}),
                         [](const auto& info) { return screen_test::screen_name(info.param); });

}  // namespace

namespace {

// Every device and screen the skins are made for: the list builds, and the rename's field lies
// over the name column of its row.
class TrackListScreens : public TrackList {};

TEST_P(TrackListScreens, TheListAndItsRenameFieldOnEveryScreen) {
  record(3);
  file(memory("a.kmz"));
  FormList& form = make();
  ListTracks& list = form.list();
  ASSERT_EQ(list.row_count(), 2);
  EXPECT_GT(list.size().x, 0);
  list.set_current_row(1);
  list.start_rename();
  ASSERT_EQ(list.inplace_control(), &list.edit_in_list());
  EXPECT_TRUE(list.edit_in_list().is_visible());
  // Column 1 holds the name, and row 1 is the archive below the current track.
  const skinner::Point cell = list.cell_origin(1, 1);
  EXPECT_EQ(list.edit_in_list().position().y, cell.y);
  // Queued with the field still open, so the picture taken in run_script shows it over the row.
  screenshot("list_rename");
  run_script(form);
}

// Names must be unique within a suite: the smartphone's screen becomes "smartphone_240x320" and so
// differs from the Pocket PC's "240x320".
INSTANTIATE_TEST_SUITE_P(Screens, TrackListScreens, ::testing::ValuesIn(screen_test::kDevices),
                         [](const auto& info) { return screen_test::screen_name(info.param); });

}  // namespace
