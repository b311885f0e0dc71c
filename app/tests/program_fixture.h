// The fixture of the tests that start the real program headless: a temporary home holding the
// program's data files (the skins, the languages, the portal list) as the build lays them out,
// the screen of a Pocket PC, the registry with the log on and a receiver as the saved port, and
// what the program leaves (the log, the stored archives) read back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/support/temp_home.h"

namespace program_testing {

namespace fs = std::filesystem;

// The run folder: the built program's data files.
inline const fs::path kRun = MORLENTA_RUN_DIR;

// The registry: the log on, and the receiver as the saved port COM4: at 4800 bit/s.
inline std::string receiver_registry(const std::string& device) {
  return "[HKEY_CURRENT_USER\\Software\\Ostrel]\n\"Log\"=dword:1\n"
         "[HKEY_CURRENT_USER\\Software\\Ostrel\\GPS]\n\"port\"=string:\"COM4:\"\n\"baudrate\"=dword:4800\n"
         "[HKEY_CURRENT_USER\\Software\\Ostrel\\GPS\\Ports]\n\"COM4:\"=string:\"" +
         device + "\"\n";
}

class ProgramHome : public test_support::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    // The data files beside the program, as the build lays them out; the program itself stays in
    // the run folder and finds them through MORLENTA_APP_PATH.
    fs::copy(kRun / "skins", dir_ / "skins", fs::copy_options::recursive);
    for (const char* f : {"English.lng", "German.lng", "portal.txt"}) fs::copy_file(kRun / f, dir_ / f);
    fs::create_directories(dir_ / "docs");
    set("MORLENTA_BACKEND", "headless");
    set("MORLENTA_SCREEN", "240x320");
    set("MORLENTA_DEVICE", "pocketpc");
  }

  void use_receiver(const std::string& device) { put("registry", receiver_registry(device)); }
  void log_only() { put("registry", "[HKEY_CURRENT_USER\\Software\\Ostrel]\n\"Log\"=dword:1\n"); }

  // The program's log as UTF-8, without its byte-order mark.
  std::string log() const {
    std::wstring text = platform::text::utf16le_to_wide(get("Morlenta.txt"));
    if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
    return platform::text::utf16_to_utf8(text);
  }

  // The archives stored in the documents folder.
  std::vector<fs::path> archives() const {
    std::vector<fs::path> found;
    if (fs::exists(dir_ / "docs" / "Morlenta"))
      for (const auto& e : fs::directory_iterator(dir_ / "docs" / "Morlenta"))
        if (e.path().extension() == ".kmz") found.push_back(e.path());
    return found;
  }
};

}  // namespace program_testing
