// Every fixed text of the default skins (a frame's or a button's "Text", and the texts the screens
// put into fixed boxes) fits its control as the control lays it out, on every form at every
// variant and in both languages, unless the control asks for an ellipsis: nothing is cut short.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/tests/support.h"
#include "ui/controls/frame.h"
#include "ui/draw/font.h"
#include "ui/skin/properties.h"

namespace {

using namespace data_test;
using skinner::Point;

// Texts the screens' code shows in a skin's box, by language key.
struct CodeText {
  const wchar_t* form;
  const wchar_t* control;
  const wchar_t* key;
};
const CodeText kCodeTexts[] = {
    {L"GPSSettings", L"frmPort", L"Searching"},
    {L"GPSSettings", L"frmPort", L"No_GPS_chosen"},
};

class TextsFit : public ::testing::TestWithParam<Device> {
 protected:
  void SetUp() override { use_device(GetParam()); }
  void TearDown() override { forget_device(); }

  // The text as the control lays it out: its lines (wrapped where it wraps) within its borders.
  // A code text must fit even where the box has an ellipsis for what else it shows (a device's
  // path); a box of no size is not shown on that device.
  static void check(const skinner::Properties& p, const std::wstring& form, const std::wstring& control,
                    const std::wstring& text, const char* language, bool ellipsis_allowed = true) {
    if (text.empty() || (ellipsis_allowed && p.get_int(form, control, L"Ellipsis", 0) != 0)) return;
    const skinner::FontHandle font = p.get_font(form, control, L"Normal", {});
    const Point size = p.get_point(form, control, L"Size", {});
    if (size.x <= 0 || size.y <= 0) return;
    const Point bmin = p.get_point(form, control, L"BorderMin", {});
    const Point bmax = p.get_point(form, control, L"BorderMax", bmin);
    const Point room = size - bmin - bmax;
    const bool wrap = p.get_int(form, control, L"Wrap", 0) != 0;
    int height = 0, width = 0;
    for (const std::wstring& line : skinner::split_lines(text, wrap, room.x, [&](std::wstring_view piece) {
           return font.get_text_extent(piece).x;
         })) {
      const Point extent = font.get_text_extent(line.empty() ? L" " : line);
      width = std::max(width, extent.x);
      height += extent.y;
    }
    const std::string where = std::string(language) + " " + u8(form) + "/" + u8(control) + ": \"" + u8(text) + "\"";
    EXPECT_LE(width, room.x) << where << " is cut at the side";
    EXPECT_LE(height, room.y) << where << " is cut at the bottom";
  }

  void check_skin(const std::string& skin, const std::vector<FormNeeds>& forms) {
    for (const char* language : {"English.lng", "German.lng"}) {
      skinner::Properties p;
      ASSERT_TRUE(p.load(run_path(skin), {GetParam().width, GetParam().height}, {0, 0}));
      ASSERT_TRUE(p.load_language(run_path(language)));
      for (const FormNeeds& f : forms)
        for (const std::wstring& control : control_names(p, f.form))
          check(p, f.form, control, p.get_text(f.form, control, L"Text", L""), language);
      for (const CodeText& t : kCodeTexts)
        if (p.impl().select_control(t.form, t.control)) check(p, t.form, t.control, p.translate(t.key), language, false);
    }
  }
};

TEST_P(TextsFit, MainSkin) {
  check_skin("skins/default/default.skin", main_skin_forms());
}

TEST_P(TextsFit, DialogsSkin) {
  check_skin("skins/settings/dialogs.skin", dialogs_skin_forms());
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, TextsFit, ::testing::ValuesIn(devices()),
                         [](const auto& info) { return device_name(info.param); });

}  // namespace
