// Settings.xml that a user or a crash damaged: kept beside the new file, and names and values from
// it checked before they are used.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "model/tests/helpers/document_fixture.h"

namespace document_testing {
namespace {

namespace fs = std::filesystem;

class SettingsTest : public DocumentEnvironment {};

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(SettingsTest, AFileThatCannotBeParsedIsKeptBesideTheNewOne) {
  const std::string damaged = "<Morlenta><Settings language=\"Deutsch\" unit_sys";
  std::ofstream(dir_ / "Settings.xml") << damaged;
  std::ofstream(dir_ / "Settings.xml.damaged") << "an older one";
  make_document().load_settings();
  EXPECT_EQ(document_->settings.language, L"English");
  set_log(true);
  EXPECT_TRUE(document_->save_settings());
  EXPECT_EQ(read_all(dir_ / "Settings.xml.damaged-1"), damaged);
  EXPECT_EQ(read_all(dir_ / "Settings.xml.damaged"), "an older one");
  EXPECT_NE(log_text().find(L"Document::save_settings: the damaged"), std::wstring::npos);
  make_document().load_settings();  // the new file reads
  EXPECT_TRUE(document_->save_settings());
  EXPECT_FALSE(fs::exists(dir_ / "Settings.xml.damaged-2"));
}

// A settings file larger than a settings file can be is not read (its size alone refuses it) and
// is kept aside like a damaged one.
TEST_F(SettingsTest, AnOversizedFileIsNotReadAndIsKeptAside) {
  // Well-formed: only its size is wrong.
  std::ofstream(dir_ / "Settings.xml") << "<Morlenta><Settings language=\"German\"/></Morlenta>"
                                       << std::string(kMaxSettingsFileSize, ' ');
  set_log(true);
  make_document().load_settings();
  EXPECT_EQ(document_->settings.language, L"English");
  EXPECT_NE(log_text().find(L"larger than a settings file can be"), std::wstring::npos);
  EXPECT_TRUE(document_->save_settings());
  EXPECT_GT(fs::file_size(dir_ / "Settings.xml.damaged"), kMaxSettingsFileSize);
}

TEST_F(SettingsTest, LanguageNamesAreFileNamesAndTheViewModeIsRangeChecked) {
  struct Case {
    const char* language;
    const wchar_t* kept;
  } cases[] = {
      {"Deutsch", L"Deutsch"},
      {"Fran\xC3\xA7"
       "ais",
       L"Fran\u00E7ais"},
      {"../../tmp/x", L"English"},
      {"/tmp/x", L"English"},
      {"..", L"English"},
      {"a\\\\b", L"English"},
      {"%app_path%", L"English"},
      {"C:x", L"English"},
      {"x..y", L"English"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    std::ofstream(dir_ / "Settings.xml", std::ios::trunc)
        << "<Morlenta><Settings language=\"" << c.language << "\"/><View view_mode=\"7\"/></Morlenta>";
    make_document().load_settings();
    EXPECT_EQ(document_->settings.language, c.kept);
    EXPECT_EQ(document_->view_mode, 0);
  }
}

}  // namespace
}  // namespace document_testing
