// Arbitrary bytes as a KMZ archive: listed and every member extracted into a target folder, the
// stored members walked, and a Doc.kml (extracted, or the bytes themselves) loaded and saved.
// Nothing may land outside the target folder, no temporary file may stay, and a saved document
// must load again with the placemarks it had.
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/path.h"
#include "foundation/xml.h"
#include "foundation/zip_file.h"
#include "gps/kml.h"
#include "gps/kmz.h"
#include "gps/point.h"
#include "gps/track.h"
#include "platform/clock.h"
#include "platform/native_path.h"

namespace {

namespace stdfs = std::filesystem;

constexpr int kMostMembers = 64;

stdfs::path g_root;  // the program folder of the run: in.kmz, out/ and doc/ below it

std::wstring internal(const stdfs::path& p) {
  return platform::internal_path(p.string());
}

void write_file(const stdfs::path& path, const void* data, size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A stored (uncompressed) member, the kind the stored-member walk reads.
void add_stored(zipFile zip, const char* name, const std::string& content) {
  zip_fileinfo info{};
  if (zipOpenNewFileInZip(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, 0, 0) != ZIP_OK) return;
  zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size()));
  zipCloseFileInZip(zip);
}

// Rewrites an archive with every member's date fixed, so that a generated seed is the same bytes
// on every run (the export stamps members with the files' modification times).
void fix_member_times(const stdfs::path& path) {
  const stdfs::path copy = path.string() + ".fixed";
  unzFile in = unzOpen(path.c_str());
  zipFile out = zipOpen(copy.c_str(), APPEND_STATUS_CREATE);
  bool ok = in && out;
  for (int more = ok ? unzGoToFirstFile(in) : UNZ_EOF; ok && more == UNZ_OK; more = unzGoToNextFile(in)) {
    char name[512];
    unz_file_info info;
    int method = 0, level = 0;
    ok = unzGetCurrentFileInfo(in, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK &&
         unzOpenCurrentFile2(in, &method, &level, 1) == UNZ_OK;
    zip_fileinfo fixed{};
    fixed.tmz_date.tm_year = 2008;
    fixed.tmz_date.tm_mon = 4;
    fixed.tmz_date.tm_mday = 17;
    fixed.internal_fa = info.internal_fa;
    fixed.external_fa = info.external_fa;
    ok = ok && zipOpenNewFileInZip2(out, name, &fixed, nullptr, 0, nullptr, 0, nullptr, method, level, 1) == ZIP_OK;
    char buffer[4096];
    for (int n; ok && (n = unzReadCurrentFile(in, buffer, sizeof buffer)) > 0;)
      ok = zipWriteInFileInZip(out, buffer, static_cast<unsigned>(n)) == ZIP_OK;
    if (ok) ok = zipCloseFileInZipRaw(out, info.uncompressed_size, info.crc) == ZIP_OK;
    unzCloseCurrentFile(in);
  }
  if (in) unzClose(in);
  if (out) zipClose(out, nullptr);
  std::error_code ignored;
  if (ok) stdfs::rename(copy, path, ignored);
  stdfs::remove(copy, ignored);
}

// Seeds made by the program's own export (no binary is kept in the source tree), written into each
// corpus folder named on the command line that does not have them yet.
void write_seeds(const stdfs::path& corpus) {
  if (stdfs::exists(corpus / "generated-export.kmz")) return;
  stdfs::path today = g_root / "seed";
  stdfs::create_directories(today);
  {
    gps::KmlExport kmz(internal(corpus / "generated-export.kmz"));
    {
      gps::Track track(internal(today / "track"),
                       gps::Track::Settings{[](const std::wstring&) { return 1e12; }});
      gps::Point p;
      for (int i = 0; i < 20; ++i) {
        p.longitude = 8.5 + i * 0.001;
        p.latitude = 47.25 + i * 0.0005;
        track.add(p, false);
      }
      kmz.add_track(track, 0, 20, L"Run 1", L"10:00<br>1 km", {0, 0, 255}, 4.0, false);
      kmz.add_mark(p, L"Pause", L"5 min", L"coffee");
    }
    std::ofstream(today / "track.xml") << "<?xml version=\"1.0\"?>\n<Track date=\"20080517\"/>\n";
    // Level files in a sub-folder too: readers find them wherever they lie.
    for (const char* name : {"track.0", "track.1", "track.5", "track.9"})
      kmz.add_file(internal(today / name), L"today");
    kmz.add_file(internal(today / "track.xml"), L"");
    if (!kmz.finish()) {
      std::fprintf(stderr, "fuzz_kmz: the seed %s could not be written\n", (corpus / "generated-export.kmz").c_str());
      return;
    }
  }
  fix_member_times(corpus / "generated-export.kmz");
  if (zipFile zip = zipOpen((corpus / "generated-stored.kmz").c_str(), APPEND_STATUS_CREATE)) {
    add_stored(zip, "Doc.kml",
               "<kml xmlns=\"http://earth.google.com/kml/2.1\"><Document><Placemark><name>a</name>"
               "<Point><coordinates>1,2,0</coordinates></Point></Placemark></Document></kml>");
    add_stored(zip, "../up.0", "up");
    add_stored(zip, "sub\\..\\track.1", "level one");
    add_stored(zip, "empty.2", "");
    zipClose(zip, nullptr);
  }
  stdfs::remove_all(today);
}

// A name the safe replace gives its temporary file: the target's name, ".tmp-" and eight letters
// or digits.
bool temporary_name(const std::string& name) {
  static const std::regex pattern(".*\\.tmp-[A-Za-z0-9]{8}");
  return std::regex_match(name, pattern);
}

// Everything below root that the run may leave: the input, flat files in out/, doc/Doc.kml, and the
// registry file (with its lock) that the log consults. A file named like a temporary one is left
// behind unless it is a member's own extraction name (a member may be called "t.tmp-abcdefgh").
bool only_expected_files(const std::set<std::string>& extracted) {
  std::error_code error;
  for (auto it = stdfs::recursive_directory_iterator(g_root, error); !error && it != stdfs::end(it);
       it.increment(error)) {
    stdfs::path relative = stdfs::relative(it->path(), g_root);
    std::string first = relative.begin()->string();
    std::string name = relative.filename().string();
    size_t depth = static_cast<size_t>(std::distance(relative.begin(), relative.end()));
    bool member = depth == 2 && first == "out" && extracted.count(name);
    if (temporary_name(name) && !member) return false;
    if (depth == 1 &&
        (first == "in.kmz" || first == "out" || first == "doc" || first.rfind("registry", 0) == 0))
      continue;
    if (depth == 2 && first == "out" && !it->is_directory()) continue;
    if (depth == 2 && first == "doc" && name == "Doc.kml") continue;
    return false;
  }
  return !error;
}

// Loads the document and saves it; the saved file must load again with as many placemarks.
void load_and_save(const stdfs::path& doc) {
  size_t points = 0, lines = 0;
  {
    gps::KmlDocument document(internal(doc));
    points = document.point_placemarks().size();
    lines = document.line_placemarks().size();
    if (!document.save()) return;  // a file it cannot write (a folder of that name)
  }
  gps::KmlDocument again(internal(doc));
  if (again.point_placemarks().size() != points || again.line_placemarks().size() != lines) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // What the code logs and stamps comes from a clock that stands still: a run follows the same
  // paths on every start, so a fixed seed tries the same inputs.
  platform::clock::use_virtual_clock(true, 1000);
  std::string pattern = (stdfs::temp_directory_path() / "morlenta-fuzz-kmz-XXXXXX").string();
  if (!mkdtemp(pattern.data())) abort();
  g_root = pattern;
  setenv("MORLENTA_APP_PATH", pattern.c_str(), 1);
  setenv("MORLENTA_STATE_PATH", pattern.c_str(), 1);
  setenv("MORLENTA_REGISTRY", (g_root / "registry").c_str(), 1);
  for (int i = 1; i < *argc; ++i) {
    std::error_code error;
    if ((*argv)[i][0] != '-' && stdfs::is_directory((*argv)[i], error)) write_seeds((*argv)[i]);
  }
  stdfs::create_directories(g_root / "out");
  stdfs::create_directories(g_root / "doc");
  atexit([] {
    std::error_code ignored;
    stdfs::remove_all(g_root, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 20) return 0;
  const stdfs::path archive = g_root / "in.kmz";
  const stdfs::path out = g_root / "out";
  write_file(archive, data, size);
  std::set<std::string> extracted;

  {
    gps::GoogleEarthKMZ kmz(internal(archive), gps::GoogleEarthKMZ::mode_read);
    std::vector<std::wstring> names = kmz.list();
    for (size_t i = 0; i < names.size() && i < kMostMembers; ++i) {
      kmz.extract(names[i], internal(out));
      // The name on disk of what the member would become, as the extraction forms it.
      std::wstring target = os::path_join(internal(out), os::path_file_name(names[i]));
      extracted.insert(stdfs::path(platform::native_path(target)).filename().string());
    }
  }
  {
    liba::ZipFile zip(internal(archive));
    std::wstring name;
    char buffer[4096];
    for (int i = 0; i < kMostMembers && zip.next_entry(name); ++i) {
      int total = 0;
      for (int n; (n = zip.read(buffer, sizeof buffer)) > 0;) total += n;
      if (total != zip.size()) __builtin_trap();  // a stored member reads as its whole size
    }
    zip.find_entry(L"Doc.kml");
  }
  if (!only_expected_files(extracted)) __builtin_trap();

  if (stdfs::is_regular_file(out / "Doc.kml")) load_and_save(out / "Doc.kml");
  write_file(g_root / "doc" / "Doc.kml", data, size);
  load_and_save(g_root / "doc" / "Doc.kml");
  if (!only_expected_files(extracted)) __builtin_trap();

  std::error_code ignored;
  for (const auto& entry : stdfs::directory_iterator(out, ignored)) stdfs::remove_all(entry.path(), ignored);
  return 0;
}
