// Marks: the marks file both ways, the list operations, the checked range and the marked track.
#include "model/marks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gps/tests/track_fixture.h"
#include "model/units.h"

namespace {

// Checks the marks of a track from the XML file on disk up to the track that owns them. The
// fixture writes raw bytes into the test's own folder or reads them back, and the objects under
// test reach the same file through base(), to which they add the extension. Loaded marks are
// turned into short strings, so a whole list, its order included, is compared at once. Tests of
// list operations and the checked range work in memory. The last tests cover lifetime: destroying
// a marked track is what writes its marks, so they close a scope or reset the owner before looking
// at the files.
class MarksFolder : public track_test::TrackFolder {
 protected:
  // The temporary stream closes at the end of the statement, so the file is complete before a test
  // loads it. Existing content is replaced, not appended to.
  void put(const std::string& octets, const char* name = "track.xml") const {
    std::ofstream(dir_ / name, std::ios::binary) << octets;
  }
  // A missing file gives an empty string, the same as an empty file.
  std::string get(const char* name = "track.xml") const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// The empty date is mapped to an empty string here, so a table row can expect "no date" with a
// plain literal.
std::wstring compact(const DateTime& date) {
  return date.empty() ? L"" : date.to_compact_seconds();
}

// A mark as the tests write it: index, type, value, checked, name.
std::string show(const Mark& m) {
  std::ostringstream s;
  // Default stream formatting drops trailing zeros, so a value stored as 812.500000 shows as 812.5
  // and 0.0 as 0. The name is narrowed one character at a time, which suits ASCII names and no
  // others.
  s << m.index << "/" << m.type << "/" << m.value << "/" << (m.checked ? "c" : "-") << "/"
    << std::string(m.name.begin(), m.name.end());
  return s.str();
}

// Keeps the list's order, so comparing the result also checks sorting and the place of replaced
// marks.
std::vector<std::string> show(const std::vector<Mark>& marks) {
  std::vector<std::string> out;
  for (const Mark& m : marks) out.push_back(show(m));
  return out;
}

TEST_F(MarksFolder, SaveWritesTheFileAndLoadReadsItBack) {
  TrackMarks saved;
  saved.base_path = base();
  saved.date = DateTime::from_compact(L"20080517T090503");
  // The second name holds a non-ASCII letter, every character XML reserves and a line break. An
  // XML reader turns a raw line break in an attribute into a space, so the name survives only if
  // the break is written as a character reference.
  saved.marks = {Mark(L"", 0, MarkType::Track_begin, 1234.25, true),
                 Mark(L"caf\u00e9 <\"&'>\nline two", 12, MarkType::Pushpin, 0.0, false),
                 Mark(L"", 40, MarkType::Break, 12.5, true)};
  ASSERT_TRUE(saved.save());

  std::string text = get();
  EXPECT_NE(text.find("<Track date=\"20080517T090503\">"), std::string::npos) << text;
  // Pins the text format itself: attribute order, the numeric type, six decimals and the words
  // true and false.
  EXPECT_NE(text.find("<Mark name=\"\" index=\"40\" type=\"2\" value=\"12.500000\" checked=\"true\""),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("type=\"5\" value=\"0.000000\" checked=\"false\""), std::string::npos) << text;
  // Replaced in one step: nothing is left beside the file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);

  TrackMarks loaded(base());
  EXPECT_TRUE(loaded.has_date());
  EXPECT_EQ(loaded.date, saved.date);
  EXPECT_TRUE(same_marks(loaded.marks, saved.marks));
  ASSERT_EQ(loaded.marks.size(), 3u);
  // Compared separately because same_marks ignores names.
  EXPECT_EQ(loaded.marks[1].name, saved.marks[1].name);

  // The empty date survives as the empty date.
  saved.reset();
  // Saving still works after reset, which shows that reset clears the date and marks but keeps the
  // base path.
  ASSERT_TRUE(saved.save());
  TrackMarks empty(base());
  EXPECT_FALSE(empty.has_date());
  EXPECT_TRUE(empty.marks.empty());
}

TEST_F(MarksFolder, LoadTable) {
  // The head leaves Track and Marks open. Rows add the tail to close them, except the one that
  // needs a truncated file.
  const std::string head = "<?xml version=\"1.0\"?>\n<Track date=\"20080517T101500\"><Marks>";
  const std::string tail = "</Marks></Track>";
  // One file and what loading it must give. The marks are in the form show writes, in their order
  // after loading. In the row with unreadable attributes, index " 9x" reads as 9 and "2.5e1" as
  // 25, while "abc", "x" and "yes" leave 0, 0 and checked. In the truncated row even the date and
  // the complete first mark are dropped.
  struct Case {
    const char* what;
    std::string file;
    const wchar_t* date;  // compact, "" for the empty value
    std::vector<std::string> marks;
  } cases[] = {
      {"valid, sorted by index on load",
       head +
           "<Mark name=\"pin\" index=\"30\" type=\"5\" value=\"0.000000\" checked=\"false\"/>"
           "<Mark name=\"\" index=\"0\" type=\"6\" value=\"812.500000\" checked=\"true\"/>" +
           tail,
       L"20080517T101500",
       {"0/6/812.5/c/", "30/5/0/-/pin"}},
      {"no date", "<Track><Marks><Mark index=\"3\" type=\"3\"/></Marks></Track>", L"", {"3/3/0/c/"}},
      {"a later duplicate of index and type wins, in the first one's place",
       head +
           "<Mark name=\"a\" index=\"5\" type=\"5\"/><Mark index=\"5\" type=\"4\" value=\"7\"/>"
           "<Mark name=\"b\" index=\"5\" type=\"5\" checked=\"false\"/>" +
           tail,
       L"20080517T101500",
       {"5/5/0/-/b", "5/4/7/c/"}},
      {"missing and unreadable attributes keep the scratch mark's values",
       head +
           "<Mark/><Mark index=\"abc\" type=\"4\" value=\"x\" checked=\"yes\"/><Mark index=\" 9x\" "
           "value=\"2.5e1\"/>" +
           tail,
       L"20080517T101500",
       {"0/0/0/c/", "0/4/0/c/", "9/0/25/c/"}},
      {"comments, white space and text between marks are no marks",
       head +
           "\n  <!-- first -->\n  <Mark index=\"1\" type=\"6\"/>\n  stray text\n  <Other index=\"2\" "
           "type=\"5\"/>\n"
           "  <![CDATA[x]]><Mark index=\"4\" type=\"3\"/>\n" +
           tail,
       L"20080517T101500",
       {"1/6/0/c/", "4/3/0/c/"}},
      {"a date that is no date", "<Track date=\"20081317T000000\"><Marks/></Track>", L"", {}},
      {"no Marks element keeps the date", "<Track date=\"20080517T101500\"/>", L"20080517T101500", {}},
      {"no Track element",
       "<Route date=\"20080517T101500\"><Marks><Mark index=\"1\"/></Marks></Route>",
       L"",
       {}},
      {"not XML", "Track date=20080517", L"", {}},
      {"cut short", head + "<Mark index=\"1\" type=\"6\"/><Mark ind", L"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put(c.file);
    TrackMarks loaded(base());
    EXPECT_EQ(loaded.base_path, base());
    EXPECT_EQ(compact(loaded.date), c.date);
    // The base path is set in each row, so has_date depends on the date alone; a first character
    // of zero means the expected date is empty.
    EXPECT_EQ(loaded.has_date(), *c.date != 0);
    EXPECT_EQ(show(loaded.marks), c.marks);
  }

  // A file that does not exist must load as no date and no marks, like an unreadable one.
  std::filesystem::remove(dir_ / "track.xml");
  TrackMarks missing(base());
  EXPECT_FALSE(missing.has_date());
  EXPECT_TRUE(missing.marks.empty());
}

// A marks file larger than its marks can make is damaged: kept aside whole, not read.
TEST_F(MarksFolder, AMarksFileOverItsLimitIsKeptAsideUnread) {
  // Well-formed, with one attribute past the limit.
  const std::string head = "<Track date=\"20080517T101500\" junk=\"";
  // The padding alone equals the limit, so the markup around it takes the file over. The date is
  // valid, so a missing date afterwards shows the content was not read.
  put(head + std::string(kMaxMarksFileSize, 'x') + "\"><Marks/></Track>");
  TrackMarks marks(base());
  EXPECT_FALSE(marks.has_date());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "track.xml"));
  EXPECT_GT(std::filesystem::file_size(dir_ / "track.xml.damaged"), kMaxMarksFileSize);
  // Overwrites the set-aside file with the same markup minus the padding, then moves it back under
  // the name the loader reads.
  put(head + "\"><Marks/></Track>", "track.xml.damaged");
  std::filesystem::rename(dir_ / "track.xml.damaged", dir_ / "track.xml");
  EXPECT_TRUE(TrackMarks(base()).has_date()) << "one under the limit reads";
}

TEST(TrackMarksTest, HasDateNeedsBasePathAndDate) {
  TrackMarks marks;
  marks.date = DateTime::from_compact(L"20080517T000000");
  EXPECT_FALSE(marks.has_date());
  EXPECT_FALSE(marks.save());  // no base path: nothing to write to
  marks.base_path = L"track";
  EXPECT_TRUE(marks.has_date());
  marks.reset();
  EXPECT_FALSE(marks.has_date());
}

// The target folder does not exist. Save must report failure, leave the mark in the list and not
// create the folder.
TEST_F(MarksFolder, FailedSaveKeepsTheMarksInMemory) {
  TrackMarks marks;
  marks.base_path = base("missing/track");
  marks.put_mark(Mark(L"", 1, MarkType::Pushpin, 0.0, true));
  EXPECT_FALSE(marks.save());
  EXPECT_EQ(marks.marks.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
}

// put_mark replaces a mark of equal index and type, and sort orders by index while keeping
// insertion order among equals. The three lookups return positions in the sorted list, not point
// indexes, and the list's size when nothing matches. With types 6, 2, 4, 4, 2, 3 the start is 0,
// the last pass 3 and the last break 4.
TEST(TrackMarksTest, PutSortAndIndexes) {
  struct Case {
    const char* what;
    std::vector<Mark> put;
    std::vector<std::string> sorted;
    int start, pass, brk;
  } cases[] = {
      {"empty", {}, {}, 0, 0, 0},
      {"pushpin and pass at one index are both kept",
       {Mark(L"", 0, 6, 0, true), Mark(L"note", 10, 5, 0, true), Mark(L"", 10, 4, 3.5, true)},
       {"0/6/0/c/", "10/5/0/c/note", "10/4/3.5/c/"},
       0,
       2,
       3},
      {"a second pushpin at one index replaces the first, name included",
       {Mark(L"first", 10, 5, 0, true), Mark(L"second", 10, 5, 0, false)},
       {"10/5/0/-/second"},
       1,
       1,
       1},
      {"no track begin: every index is the count",
       {Mark(L"", 20, 3, 0, true), Mark(L"", 5, 5, 0, true)},
       {"5/5/0/c/", "20/3/0/c/"},
       2,
       2,
       2},
      {"track begin at 0 with marks after it; the last pass and last break count",
       {Mark(L"", 50, 2, 30, true), Mark(L"", 0, 6, 0, true), Mark(L"", 30, 4, 8, true),
        Mark(L"", 10, 2, 60, true), Mark(L"", 40, 4, 2, true), Mark(L"", 60, 3, 0, true)},
       {"0/6/0/c/", "10/2/60/c/", "30/4/8/c/", "40/4/2/c/", "50/2/30/c/", "60/3/0/c/"},
       0,
       3,
       4},
      {"the first mark above pushpin is the start, unknown types included",
       {Mark(L"", 3, 7, 0, true), Mark(L"", 8, 6, 0, true)},
       {"3/7/0/c/", "8/6/0/c/"},
       0,
       2,
       2},
      {"equal indexes keep the order they were put in",
       {Mark(L"", 9, 3, 0, true), Mark(L"", 9, 2, 1, true), Mark(L"", 1, 6, 0, true)},
       {"1/6/0/c/", "9/3/0/c/", "9/2/1/c/"},
       0,
       3,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TrackMarks marks;
    for (const Mark& m : c.put) marks.put_mark(m);
    marks.sort();
    EXPECT_EQ(show(marks.marks), c.sorted);
    EXPECT_EQ(marks.start_index(), c.start);
    EXPECT_EQ(marks.pass_index(), c.pass);
    EXPECT_EQ(marks.break_index(), c.brk);
  }
}

// The range starts at the first checked mark before end, or 0 if there is none. It stops at the
// mark following the last checked one, or at end if none follows. With 0 unchecked, 20 and 40
// checked and 70 unchecked, the result is 20 to 70; an unchecked mark between two checked ones
// does not split it.
TEST(TrackMarksTest, CheckedRange) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, bool>> marks;  // index, checked
    int end, first, last;
  } cases[] = {
      {"no marks", {}, 100, 0, 100},
      {"first and last checked", {{0, true}, {40, false}, {70, true}}, 100, 0, 100},
      {"only the middle checked", {{0, false}, {40, true}, {70, false}}, 100, 40, 70},
      {"none checked", {{0, false}, {40, false}}, 100, 0, 100},
      {"a checked run in the middle", {{0, false}, {20, true}, {40, true}, {70, false}}, 100, 20, 70},
      {"a checked mark at end does not start the range", {{0, false}, {100, true}}, 100, 0, 100},
      {"checked marks only at or past end", {{0, false}, {100, true}, {120, true}}, 100, 0, 100},
      {"the first checked before end starts; the last checked ends at end",
       {{10, true}, {100, true}},
       100,
       10,
       100},
      {"an unchecked mark past end still ends the range", {{10, true}, {150, false}}, 100, 10, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TrackMarks marks;
    // Marks are appended directly, without put_mark or sort, so each row must list them in index
    // order.
    for (auto [index, checked] : c.marks)
      marks.marks.push_back(Mark(L"", index, MarkType::Pushpin, 0.0, checked));
    // Neither value is a valid result, so an output left unset fails the row.
    int first = -1, last = -1;
    marks.checked_range(c.end, first, last);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
  }
}

// Wraps each key in angle brackets, so a translated name can be told from one taken straight from
// the mark.
class Words : public UnitContext {
 public:
  int unit_system() const override { return 0; }
  std::wstring translate(const std::wstring& key) const override { return L"<" + key + L">"; }
};

TEST(MarkTest, DisplayNameEqualityAndSameMarks) {
  Words words;
  ScopedUnitContext installed(words);
  EXPECT_EQ(mark_display_name(Mark(L"Hut", 1, MarkType::Pushpin, 0, true)), L"Hut");
  const wchar_t* keys[] = {L"<Break>", L"<Disconnect>", L"<Pass>", L"<Pushpin>", L"<Track_begin>"};
  // Ties the numbers 2 to 6, which are also what the marks file stores, to their keys: type 2 uses
  // keys[0], type 6 keys[4]. Types outside that range give an empty name.
  for (int type = 2; type <= 6; ++type)
    EXPECT_EQ(mark_display_name(Mark(L"", 1, type, 0, true)), keys[type - 2]) << type;
  EXPECT_EQ(mark_display_name(Mark(L"", 1, 0, 0, true)), L"");
  EXPECT_EQ(mark_display_name(Mark(L"", 1, 7, 0, true)), L"");

  // Equal by index and type; ordered by index alone.
  EXPECT_EQ(Mark(L"a", 4, 5, 1.0, true), Mark(L"b", 4, 5, 2.0, false));
  EXPECT_FALSE(Mark(L"", 4, 5, 0, true) == Mark(L"", 4, 4, 0, true));
  EXPECT_LT(Mark(L"", 3, 6, 0, true), Mark(L"", 4, 2, 0, true));
  EXPECT_FALSE(Mark(L"", 4, 2, 0, true) < Mark(L"", 4, 6, 0, true));

  std::vector<Mark> a = {Mark(L"x", 0, 6, 10.0, true), Mark(L"", 5, 2, 3.0, false)};
  std::vector<Mark> b = a;
  b[0].name = L"other";
  EXPECT_TRUE(same_marks(a, b));  // names do not count
  b[1].value = 3.5;
  EXPECT_FALSE(same_marks(a, b));
  b = a;
  b[1].checked = true;
  EXPECT_FALSE(same_marks(a, b));
  // The remaining mark equals the first of the other list, so only the difference in length can
  // make this false.
  b.pop_back();
  EXPECT_FALSE(same_marks(a, b));
}

TEST_F(MarksFolder, MarkedTrackLoadsOpensSavesAndClears) {
  put("<Track date=\"20080517T101500\"><Marks><Mark index=\"0\" type=\"6\" value=\"5.0\"/></Marks></Track>");
  gps::Point p = track_test::at(7.0, 46.0, 500.0);
  {
    MarkedTrack track(base());
    // The marks came from the file; the level files were created when missing.
    EXPECT_EQ(compact(track.date), L"20080517T101500");
    EXPECT_EQ(show(track.marks), std::vector<std::string>{"0/6/5/c/"});
    for (int level = 0; level < gps::Track::level_count; ++level)
      EXPECT_TRUE(std::filesystem::exists(level_file(level))) << level;

    ASSERT_TRUE(track.track().add(p, false));
    ASSERT_TRUE(track.track().add(track_test::moved(p, 30.0, 0.0), false));
    track.put_mark(Mark(L"pin", 2, MarkType::Pushpin, 0.0, true));
    // The new pin is in memory only, so the size counts the marks file as it still stands on disk
    // plus the track's own total.
    EXPECT_EQ(track.size(), static_cast<int64_t>(get().size()) + track.track().total_size());
  }
  // Deleting it saved the marks and wrote out the levels.
  EXPECT_NE(get().find("name=\"pin\" index=\"2\" type=\"5\""), std::string::npos) << get();
  // Level 0 holds one record for each of the two points added.
  EXPECT_EQ(std::filesystem::file_size(level_file(0)), 2u * gps::Track::point_record_size);

  {
    MarkedTrack track(base());
    EXPECT_EQ(track.marks.size(), 2u);
    EXPECT_EQ(track.track().count(0), 2);
    const std::string before = get();
    track.clear();
    EXPECT_FALSE(track.has_date());
    EXPECT_TRUE(track.marks.empty());
    EXPECT_EQ(track.track().count(0), 0);
    EXPECT_EQ(get(), before);  // clear leaves the file to the next save
  }
  // The cleared track was destroyed at the end of the scope, and that save replaced the old marks
  // with an empty state.
  TrackMarks after(base());
  EXPECT_FALSE(after.has_date());
  EXPECT_TRUE(after.marks.empty());
  EXPECT_EQ(std::filesystem::file_size(level_file(0)), 0u);
}

// Destroys the object through a pointer to its base, which needs a virtual destructor for the
// derived part to run.
TEST_F(MarksFolder, MarkedTrackDeletedThroughItsMarksStillSaves) {
  std::unique_ptr<TrackMarks> owner = std::make_unique<MarkedTrack>(base());
  owner->date = DateTime::from_compact(L"20080517T100000");
  owner.reset();
  EXPECT_TRUE(TrackMarks(base()).has_date());
}

}  // namespace
