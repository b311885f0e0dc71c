// What the data tests share: where the built files are, the devices and screens the skins are
// made for, and what the screens' code reads from each skin.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/native_path.h"
#include "ui/device.h"
#include "ui/skin/properties.h"
#include "ui/skin/properties_impl.h"
#include "ui/skin/skin_file.h"
#include "ui/tests/test_support.h"  // a registry file of the tests' own

namespace data_test {

inline std::filesystem::path run_dir() {
  return MORLENTA_RUN_DIR;
}
inline std::wstring run_path(const std::string& name) {
  return platform::internal_path((run_dir() / name).string());
}

struct Device {
  const char* device;  // MORLENTA_DEVICE
  int width, height;   // the screen
  int scale;           // the skin scale it should get
  const char* suffix;  // the variant of a full-screen form it should get
};

inline const std::vector<Device>& devices() {
  static const std::vector<Device> list = {
      {"pocketpc", 240, 320, 1, ""}, {"pocketpc", 320, 240, 1, "_Landscape"},
      {"pocketpc", 480, 640, 2, ""}, {"pocketpc", 640, 480, 2, "_Landscape"},
      {"wm5", 240, 320, 1, ""},      {"smartphone", 240, 320, 1, "_Smartphone"},
  };
  return list;
}

inline std::string device_name(const Device& d) {
  return std::string(d.device) + "_" + std::to_string(d.width) + "x" + std::to_string(d.height);
}

inline void PrintTo(const Device& d, std::ostream* os) {
  *os << device_name(d);
}

// Makes the platform answer for that device and screen from now on.
inline void use_device(const Device& d) {
  setenv("MORLENTA_DEVICE", d.device, 1);
  setenv("MORLENTA_SCREEN", (std::to_string(d.width) + "x" + std::to_string(d.height)).c_str(), 1);
  skinner::reset_device_queries_for_tests();
}

// Back to the platform's own choice.
inline void forget_device() {
  unsetenv("MORLENTA_DEVICE");
  unsetenv("MORLENTA_SCREEN");
  skinner::reset_device_queries_for_tests();
}

inline std::string u8(const std::wstring& s) {
  return platform::text::utf16_to_utf8(s);
}

// A form (or template) and the controls its code builds by name, each of which must have a node.
struct FormNeeds {
  std::wstring form;
  std::vector<std::wstring> controls;
  bool full_screen = true;  // takes the work area, so it has a variant per device
};

inline const std::vector<FormNeeds>& main_skin_forms() {
  static const std::vector<FormNeeds> list = {
      {L"FormMain",
       {L"menuMain", L"ctrlGPS", L"frmHead", L"frmScale", L"frmSpeed", L"frmHeight", L"frmDistance",
        L"frmDuration", L"btnZoomIn", L"btnZoomOut", L"btnPushpin", L"ctrlTrack", L"panelIndicator"}},
      {L"FormNote", {L"menuMain", L"edtNote", L"btnCancel", L"btnOk"}},
      {L"FormList", {L"menuMain", L"lstTracks"}},
      {L"FormView",
       {L"menuMain", L"pbStatus", L"panelPoints", L"panelTrack", L"panelTrack_smallsize",
        L"panelTrack_bigsize", L"frmHead", L"frmProgress", L"frmTooltip", L"frmPointer"}},
      {L"FormStatistics", {L"menuMain", L"lstValues"}},
      {L"TplIndicator", {L"picPushpin", L"picBreak", L"picSpeed", L"picLift", L"picPoint"}, false},
      {L"TplPoints", {L"btnLeft", L"btnRight", L"btnItem"}, false},
      {L"TplViewTrack",
       {L"frmUnits", L"frmMinLevel", L"frmMaxLevel", L"frmScale", L"btnZoomIn", L"btnZoomOut", L"picMode",
        L"ctrlTrack", L"ctrlLevels"},
       false},
  };
  return list;
}

// The names of the form's control nodes (of the variant chosen).
inline std::vector<std::wstring> control_names(skinner::Properties& p, const std::wstring& form) {
  const skinner::SkinFile& file = p.impl().file();
  std::vector<std::wstring> names;
  std::vector<std::uint32_t> todo{file.controls_root(p.impl().select_form(form))};
  while (!todo.empty()) {
    std::uint32_t node = todo.back();
    todo.pop_back();
    if (!node) continue;
    names.push_back(file.node_name(node));
    todo.push_back(file.left_child(node));
    todo.push_back(file.right_child(node));
  }
  return names;
}

inline const std::vector<FormNeeds>& dialogs_skin_forms() {
  static const std::vector<FormNeeds> list = {
      {L"GPSSettings", {L"MenuMain", L"SkyView", L"GPSState", L"pbProgress", L"frmPort", L"btnManual"}},
      {L"GPSManual", {L"MenuMain", L"listPorts", L"listSpeeds"}},
      {L"MessageYesNo", {L"MenuMain", L"btnCaption", L"frmText", L"btnYes", L"btnNo"}, false},
      {L"MessageOk", {L"MenuMain", L"btnCaption", L"frmText", L"btnOk"}, false},
      {L"FormAbout",
       {L"MenuMain", L"frmProduct", L"frmLOGO", L"btnLOGO", L"btnOstrel", L"btnClose", L"btnExit"}},
      {L"TplCyclo", {L"btnLeft", L"btnRight", L"btnItem"}, false},
  };
  return list;
}

}  // namespace data_test
