// KMZ archives: the export's member list and order, extraction (flat, repeated, hostile names,
// damaged members), and failures (unwritable folders, a full disk, a missing file) that must leave
// an existing archive as it was and say so.
#include "gps/kmz.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "gps/point.h"
#include "gps/tests/export_fixture.h"
#include "gps/track.h"
#include "tests/support/zip_files.h"

using export_test::ExportFolder;
using test_support::run_command;
using test_support::write_raw_archive;
namespace stdfs = std::filesystem;

namespace {

const gps::Rgb kBlue{0, 0, 255};

// The files of a recorded track, in the order a walk of its folder finds them.
const std::vector<std::string> kTrackFiles = {"track.0", "track.1", "track.2",  "track.3",
                                              "track.4", "track.5", "track.6",  "track.7",
                                              "track.8", "track.9", "track.xml"};

// Every file and folder below root, as paths relative to it.
std::set<std::string> tree(const stdfs::path& root) {
  std::set<std::string> out;
  for (const auto& entry : stdfs::recursive_directory_iterator(root))
    out.insert(stdfs::relative(entry.path(), root).string());
  return out;
}

std::string random_octets(size_t n) {
  std::mt19937 generator(1234);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(generator());
  return s;
}

// Runs body in a forked child and returns its exit code (-1 when it did not exit). A file size
// limit makes every write past it fail as on a full disk; unprivileged drops root, so that file
// permissions hold in the child.
int in_child(const std::function<int()>& body, rlim_t file_size_limit, bool unprivileged) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (file_size_limit != RLIM_INFINITY) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{file_size_limit, file_size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(100);
    }
    if (unprivileged && geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
          setresuid(65534, 65534, 65534) != 0)
        _exit(101);
    }
    _exit(body());
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

class Kmz : public ExportFolder {
 protected:
  void SetUp() override {
    ExportFolder::SetUp();
    today_ = dir_ / "today";
    store_ = dir_ / "store";
    stdfs::create_directories(store_);
    archive_ = store_ / "2008-05-17.kmz";
  }

  // A recorded track in today's folder: the ten level files, the marks file and a stray file.
  void record_track(int points) {
    auto track = make_track(today_ / "track", walk(points));
    track.reset();
    write(today_ / "track.xml", "<?xml version=\"1.0\"?>\n<Track date=\"20080517T101500\"/>\n");
    write(today_ / "notes.txt", "not part of the track\n");
  }

  // The export as the recording model runs it: placemarks, then the track files, then finish.
  bool export_track(const stdfs::path& archive, const std::vector<std::string>& files = kTrackFiles) {
    gps::KmlExport kmz(internal(archive));
    {
      gps::Track track(internal(today_ / "track"));
      kmz.add_track(track, 0, track.count(0), L"Run 1", L"the whole track", kBlue, 4.0, false);
    }
    gps::Point start;
    start.longitude = 8.5;
    start.latitude = 47.25;
    kmz.add_mark(start, L"Start", L"", L"golf");
    for (const std::string& name : files) kmz.add_file(internal(today_ / name), L"");
    return kmz.finish();
  }

  // Lets the unprivileged child use every folder and file of the test.
  void open_up_for_child() {
    stdfs::permissions(dir_, stdfs::perms::all, stdfs::perm_options::replace);
    for (const auto& entry : stdfs::recursive_directory_iterator(dir_)) {
      bool folder = entry.is_directory();
      stdfs::permissions(entry.path(), folder ? stdfs::perms::all : stdfs::perms(0666),
                         stdfs::perm_options::replace);
    }
  }

  stdfs::path today_, store_, archive_;
};

TEST_F(Kmz, ExportHoldsTheTrackFilesThenDocKml) {
  record_track(50);
  ASSERT_TRUE(export_track(archive_));

  std::vector<std::wstring> expected;
  for (const std::string& name : kTrackFiles) expected.push_back(std::wstring(name.begin(), name.end()));
  expected.push_back(L"Doc.kml");
  gps::GoogleEarthKMZ kmz(internal(archive_), gps::GoogleEarthKMZ::mode_read);
  EXPECT_EQ(kmz.list(), expected);

  // Each member is its file octet for octet; Doc.kml holds the placemarks; nothing is left over.
  stdfs::path out = dir_ / "out";
  stdfs::create_directories(out);
  for (const std::string& name : kTrackFiles) {
    ASSERT_TRUE(kmz.extract(std::wstring(name.begin(), name.end()), internal(out))) << name;
    EXPECT_EQ(read(out / name), read(today_ / name)) << name;
  }
  ASSERT_TRUE(kmz.extract(L"Doc.kml", internal(out)));
  std::string doc = read(out / "Doc.kml");
  EXPECT_NE(doc.find("<name>Run 1</name>"), std::string::npos);
  EXPECT_NE(doc.find("<coordinates>8.500000,47.250000,0</coordinates>"), std::string::npos);
  EXPECT_FALSE(stdfs::exists(app_ / "Doc.kml"));
  EXPECT_EQ(tree(store_), std::set<std::string>{"2008-05-17.kmz"});

  // Another reader agrees: every member deflated and whole, the archive's comment in place.
  int status = 0;
  std::string listing = run_command(
      "python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
      "print([(i.filename, i.compress_type) for i in z.infolist()], z.testzip(), z.comment)\" '" +
          archive_.string() + "'",
      status);
  ASSERT_EQ(status, 0) << listing;
  EXPECT_NE(listing.find("('track.0', 8), ('track.1', 8)"), std::string::npos) << listing;
  EXPECT_NE(listing.find("('track.xml', 8), ('Doc.kml', 8)] None b'comment'"), std::string::npos) << listing;
}

// A Doc.kml left by an interrupted export belongs to another track: it is not carried in.
TEST_F(Kmz, LeftoverDocKmlIsNotCarriedIntoTheNextExport) {
  record_track(5);
  write(app_ / "Doc.kml", R"(<kml xmlns="http://earth.google.com/kml/2.1"><Document><Placemark>
    <name>other track</name><Point><coordinates>1,2,0</coordinates></Point></Placemark></Document></kml>)");
  ASSERT_TRUE(export_track(archive_));
  gps::GoogleEarthKMZ kmz(internal(archive_), gps::GoogleEarthKMZ::mode_read);
  ASSERT_TRUE(kmz.extract(L"Doc.kml", internal(dir_)));
  std::string doc = read(dir_ / "Doc.kml");
  EXPECT_EQ(doc.find("other track"), std::string::npos);
  EXPECT_NE(doc.find("Start"), std::string::npos);
}

// Without finish the export still completes when it ends; a finished export takes no more.
TEST_F(Kmz, DestructorFinishesAndFinishIsFinal) {
  record_track(5);
  {
    gps::KmlExport kmz(internal(archive_));
    EXPECT_TRUE(kmz.add_file(internal(today_ / "track.0"), L""));
  }
  EXPECT_EQ(gps::GoogleEarthKMZ(internal(archive_), 0).list(),
            (std::vector<std::wstring>{L"track.0", L"Doc.kml"}));

  stdfs::path second = store_ / "second.kmz";
  gps::KmlExport kmz(internal(second));
  EXPECT_TRUE(kmz.finish());
  EXPECT_TRUE(kmz.finish());
  EXPECT_FALSE(kmz.add_file(internal(today_ / "track.0"), L""));
  EXPECT_EQ(gps::GoogleEarthKMZ(internal(second), 0).list(), std::vector<std::wstring>{L"Doc.kml"});
}

TEST_F(Kmz, ArchiveInWriteModeIsPutInPlaceOnlyWhenKept) {
  write(today_ / "a.0", "level zero");
  write(archive_, "the archive that was there");
  {
    gps::GoogleEarthKMZ kmz(internal(archive_), gps::GoogleEarthKMZ::mode_write);
    EXPECT_TRUE(kmz.add_file(internal(today_ / "a.0"), L""));
    EXPECT_TRUE(kmz.list().empty());  // no reader while writing
    EXPECT_FALSE(kmz.close(false));
  }
  EXPECT_EQ(read(archive_), "the archive that was there");
  EXPECT_EQ(tree(store_), std::set<std::string>{"2008-05-17.kmz"});
  { gps::GoogleEarthKMZ kmz(internal(archive_), gps::GoogleEarthKMZ::mode_write); }
  EXPECT_TRUE(gps::GoogleEarthKMZ(internal(archive_), 0).list().empty());  // a new, empty archive

  gps::GoogleEarthKMZ neither(internal(archive_), 2);
  EXPECT_FALSE(neither.add_file(internal(today_ / "a.0"), L""));
  EXPECT_TRUE(neither.list().empty());
  EXPECT_FALSE(neither.extract(L"a.0", internal(dir_)));
}

// Each failure leaves the archive of an earlier export as it was, leaves no temporary file, and
// is reported by finish.
TEST_F(Kmz, FailedExportLeavesTheExistingArchive) {
  record_track(300);
  write(today_ / "big.0", random_octets(256 * 1024));  // deflate cannot shrink it
  ASSERT_TRUE(export_track(archive_));
  const std::string good = read(archive_);
  open_up_for_child();

  struct Case {
    const char* what;
    std::vector<std::string> files;
    rlim_t file_size_limit;
    const stdfs::path* read_only;  // a folder the child cannot write to
  };
  const Case cases[] = {
      {"a track file that cannot be read", {"track.0", "track.missing", "track.xml"}, RLIM_INFINITY, nullptr},
      {"a full disk", {"track.0", "big.0", "track.xml"}, 64 * 1024, nullptr},
      {"an unwritable archive folder", kTrackFiles, RLIM_INFINITY, &store_},
      {"an unwritable program folder (no Doc.kml)", kTrackFiles, RLIM_INFINITY, &app_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.read_only)
      stdfs::permissions(*c.read_only,
                         stdfs::perms::owner_write | stdfs::perms::group_write | stdfs::perms::others_write,
                         stdfs::perm_options::remove);
    int code = in_child([&] { return export_track(archive_, c.files) ? 0 : 1; }, c.file_size_limit, true);
    if (c.read_only) open_up_for_child();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(read(archive_), good);
    EXPECT_EQ(tree(store_), std::set<std::string>{"2008-05-17.kmz"});
    EXPECT_FALSE(stdfs::exists(app_ / "Doc.kml"));
  }
  // The same export with room to write replaces the archive.
  EXPECT_EQ(in_child(
                [&] {
                  return export_track(archive_, {"track.0", "big.0"}) ? 0 : 1;
                },
                RLIM_INFINITY, true),
            0);
  EXPECT_EQ(gps::GoogleEarthKMZ(internal(archive_), 0).list(),
            (std::vector<std::wstring>{L"track.0", L"big.0", L"Doc.kml"}));
}

TEST_F(Kmz, ExtractIntoAFolderFlatAndRepeatable) {
  write(today_ / "track.3", "level three");
  write(today_ / "track.xml", "<Track/>");
  {
    gps::GoogleEarthKMZ kmz(internal(archive_), gps::GoogleEarthKMZ::mode_write);
    ASSERT_TRUE(kmz.add_file(internal(today_ / "track.3"), L"today"));  // a member in a sub-folder
    ASSERT_TRUE(kmz.add_file(internal(today_ / "track.xml"), L""));
  }
  gps::GoogleEarthKMZ kmz(internal(archive_), gps::GoogleEarthKMZ::mode_read);
  EXPECT_EQ(kmz.list(), (std::vector<std::wstring>{L"today/", L"today/track.3", L"track.xml"}));
  stdfs::path imported = dir_ / "tracks" / "imported";
  stdfs::create_directories(imported);
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_TRUE(kmz.extract(L"today/track.3", internal(imported)));
    EXPECT_TRUE(kmz.extract(L"track.xml", internal(imported)));
  }
  EXPECT_EQ(read(imported / "track.3"), "level three");
  EXPECT_EQ(read(imported / "track.xml"), "<Track/>");
  EXPECT_EQ(tree(imported), (std::set<std::string>{"track.3", "track.xml"}));

  // Names are matched exactly; what is not found makes no file.
  EXPECT_FALSE(kmz.extract(L"TRACK.xml", internal(imported)));
  EXPECT_FALSE(kmz.extract(L"track.3", internal(imported)));
  EXPECT_FALSE(kmz.extract(L"today/", internal(imported)));  // the folder entry names no file
  EXPECT_FALSE(kmz.extract(L"track.xml", internal(dir_ / "no such folder")));
  EXPECT_FALSE(kmz.extract(L"track.xml", L""));
  EXPECT_EQ(tree(imported), (std::set<std::string>{"track.3", "track.xml"}));

  gps::GoogleEarthKMZ missing(internal(store_ / "missing.kmz"), gps::GoogleEarthKMZ::mode_read);
  EXPECT_TRUE(missing.list().empty());
  EXPECT_FALSE(missing.extract(L"track.xml", internal(imported)));
}

// No member name reaches outside the target folder: only its last component counts.
TEST_F(Kmz, MemberNamesCannotLeaveTheTargetFolder) {
  write_raw_archive(archive_, {{"../x.0", "up"},
                               {"/abs/track.xml", "absolute"},
                               {"a\\..\\track.1", "backslashes"},
                               {"../../../../../../../../tmp/evil.2", "far up"},
                               {"..", "dots"},
                               {"sub/..", "dots in a folder"},
                               {"sub/.", "dot"},
                               {"sub\\", "folder"},
                               {"", "no name"}});
  stdfs::path target = dir_ / "a" / "b";
  stdfs::create_directories(target);
  std::set<std::string> before = tree(dir_);
  gps::GoogleEarthKMZ kmz(internal(archive_), gps::GoogleEarthKMZ::mode_read);
  struct Case {
    const wchar_t* name;
    const char* file;  // null: refused
  };
  for (const Case& c :
       {Case{L"../x.0", "x.0"}, Case{L"/abs/track.xml", "track.xml"}, Case{L"a\\..\\track.1", "track.1"},
        Case{L"../../../../../../../../tmp/evil.2", "evil.2"}, Case{L"..", nullptr}, Case{L"sub/..", nullptr},
        Case{L"sub/.", nullptr}, Case{L"sub\\", nullptr}, Case{L"", nullptr}}) {
    SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
    EXPECT_EQ(kmz.extract(c.name, internal(target)), c.file != nullptr);
  }
  std::set<std::string> after = tree(dir_);
  for (const std::string& entry : before) after.erase(entry);
  EXPECT_EQ(after, (std::set<std::string>{"a/b/x.0", "a/b/track.xml", "a/b/track.1", "a/b/evil.2"}));
  EXPECT_EQ(read(target / "track.1"), "backslashes");
  EXPECT_FALSE(stdfs::exists("/tmp/evil.2"));
}

// Sizes are bounded before the work: a declared size over the limit writes nothing, and the limit
// holds octet by octet.
TEST_F(Kmz, MemberSizesAreBoundedBeforeAndWhileExtracting) {
  const std::string level = random_octets(1000);
  write_raw_archive(archive_, {{"track.0", level}}, true);
  stdfs::path out = dir_ / "out";
  stdfs::create_directories(out);
  {
    gps::GoogleEarthKMZ kmz(internal(archive_), gps::GoogleEarthKMZ::mode_read);
    EXPECT_FALSE(kmz.extract(L"track.0", internal(out), 999));
    EXPECT_TRUE(tree(out).empty());
    EXPECT_TRUE(kmz.extract(L"track.0", internal(out), 1000));
    EXPECT_EQ(read(out / "track.0"), level);
    stdfs::remove(out / "track.0");
  }
  // The same member declaring 3 GiB (local header at 22, central directory at 24): refused before
  // a single octet is written, whatever limit, as the room left is smaller or the limit is.
  std::string octets = read(archive_);
  const size_t central = octets.find(std::string("PK\x01\x02", 4));
  ASSERT_NE(central, std::string::npos);
  for (size_t at : {size_t{22}, central + 24}) {
    octets[at] = 0;
    octets[at + 1] = 0;
    octets[at + 2] = 0;
    octets[at + 3] = static_cast<char>(0xC0);
  }
  write(archive_, octets);
  gps::GoogleEarthKMZ kmz(internal(archive_), gps::GoogleEarthKMZ::mode_read);
  EXPECT_FALSE(kmz.extract(L"track.0", internal(out), gps::Track::max_level_size(0)));
  EXPECT_TRUE(tree(out).empty());
}

// A damaged member, or a disk that fills during the copy, reports failure and keeps the file
// that was already there.
TEST_F(Kmz, DamagedMemberOrFullDiskKeepsTheExtractedFile) {
  std::string level = random_octets(20000);
  write_raw_archive(archive_, {{"track.0", level}, {"track.xml", std::string(70000, 'x')}});
  const std::string intact = read(archive_);
  stdfs::path out = dir_ / "out";
  stdfs::create_directories(out);
  write(out / "track.0", "the file already there");
  write(out / "track.xml", "the marks already there");

  // The CRC-32 of the first member, in its local header (offset 14) and in the central directory.
  size_t central = intact.find(std::string("PK\x01\x02", 4));
  ASSERT_NE(central, std::string::npos);
  std::string bad_crc = intact;
  for (size_t at : {size_t{14}, central + 16}) bad_crc[at] = static_cast<char>(bad_crc[at] ^ 0x5A);
  std::string bad_data = intact;
  bad_data[30 + 7 + 10000] = static_cast<char>(bad_data[30 + 7 + 10000] ^ 0xFF);  // inside track.0's data

  for (const std::string* damaged : {&bad_crc, &bad_data}) {
    write(archive_, *damaged);
    gps::GoogleEarthKMZ kmz(internal(archive_), gps::GoogleEarthKMZ::mode_read);
    EXPECT_FALSE(kmz.extract(L"track.0", internal(out)));
    EXPECT_EQ(read(out / "track.0"), "the file already there");
    EXPECT_TRUE(kmz.extract(L"track.xml", internal(dir_)));  // the other member is sound
  }

  write(archive_, intact);
  auto extract = [&](const wchar_t* name) {
    return in_child(
        [&] { return gps::GoogleEarthKMZ(internal(archive_), 0).extract(name, internal(out)) ? 0 : 1; },
        32 * 1024, false);
  };
  EXPECT_EQ(extract(L"track.xml"), 1);  // 70000 octets do not fit
  EXPECT_EQ(read(out / "track.xml"), "the marks already there");
  EXPECT_EQ(extract(L"track.0"), 0);
  EXPECT_EQ(read(out / "track.0"), level);
  EXPECT_EQ(tree(out), (std::set<std::string>{"track.0", "track.xml"}));
}
