// Skin properties: the scale choice, form variants, typed getters with their scaling and defaults,
// translation, the caches, re-loading, and the fatal reports.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <string>
#include <vector>

#include "tools/skinwriter/skin_writer.h"
#include "ui/device.h"
#include "ui/skin/properties.h"
#include "ui/skin/properties_impl.h"
#include "ui/tests/draw/picture_files.h"
#include "ui/tests/test_support.h"

namespace {

using skinner::Point;
using skinner::Properties;
using skinner::PropertiesImpl;

// With the defaults the skin suits any device and matches a 240 x 320 screen at scale 1. It has no
// forms yet; a test adds those it needs.
skinwriter::Skin base_skin(std::wstring devices = L"",
                           std::vector<skinwriter::DesignResolution> resolutions = {{240, 320}}) {
  skinwriter::Skin skin;
  skin.name = L"Morlenta_1.0";
  skin.devices = std::move(devices);
  skin.resolutions = std::move(resolutions);
  return skin;
}

// The octets serve both ways of reading: handed straight to a SkinFile, or written to a file that
// Properties loads. After a writer error the test is marked as failed but continues.
std::vector<std::uint8_t> compile(const skinwriter::Skin& skin) {
  skinwriter::Output out = skinwriter::write(skin);
  EXPECT_TRUE(out.ok()) << platform::text::utf16_to_utf8(out.error);
  return out.bytes;
}

// Chooses the device for one test and puts the default back after it.
class Device {
 public:
  explicit Device(const char* profile) {
    // The variable is set before the reset, so that the first query after the reset sees the new
    // profile. The 1 lets it replace a value that is already set.
    setenv("MORLENTA_DEVICE", profile, 1);
    skinner::reset_device_queries_for_tests();
  }
  ~Device() {
    // Runs at the end of the scope, also when a failed assertion leaves it early, so the profile
    // does not leak into the next test or the next round of a loop.
    unsetenv("MORLENTA_DEVICE");
    skinner::reset_device_queries_for_tests();
  }
};

// --- Scale choice and the version check ---------------------------------------------------------

TEST(SkinScale, ChooseScale) {
  // When nothing is found, the scale is still 1 and the design 0 x 0, so a caller has to look at
  // found. A screen of 0 x 0 gives the same scale and design but counts as found, since there is
  // no size to fit.
  struct Case {
    const char* what;
    std::vector<skinwriter::DesignResolution> resolutions;
    Point screen;
    bool found;
    int32_t scale;
    Point design;
  };
  // The cost is the unused width times the screen height, plus the unused height. On 240 x 320,
  // 230 x 310 costs 10 x 320 + 10 = 3210 and beats 200 x 300 with 40 x 320 + 20 = 12820. On 100 x
  // 10, 99 x 10 costs 1 x 10 and 100 x 0 costs 10, a tie that goes to the lower index. Between
  // scales a tie goes to scale 1, even when its resolution has the higher index.
  const Case cases[] = {
      {"exact at scale 1", {{240, 320}, {480, 640}}, {240, 320}, true, 1, {240, 320}},
      {"doubled", {{240, 320}}, {480, 640}, true, 2, {240, 320}},
      {"nothing fits", {{480, 640}}, {240, 320}, false, 1, {0, 0}},
      {"scale 1 before scale 2 at equal cost", {{240, 320}, {480, 640}}, {480, 640}, true, 1, {480, 640}},
      {"lower index first at equal cost", {{99, 10}, {100, 0}}, {100, 10}, true, 1, {99, 10}},
      {"the least cost", {{200, 300}, {230, 310}, {100, 100}}, {240, 320}, true, 1, {230, 310}},
      {"no screen", {{480, 640}}, {0, 0}, true, 1, {0, 0}},
      {"no resolutions", {}, {240, 320}, false, 1, {0, 0}},
      // Costs above 32 bits: scale 1 costs 35000 x 70000 + 35000, scale 2 nothing.
      {"64-bit costs", {{35000, 35000}}, {70000, 70000}, true, 2, {35000, 35000}},
      {"extreme sizes", {{INT32_MIN, 1}, {1, INT32_MIN}}, {INT32_MAX, INT32_MAX}, false, 1, {0, 0}},
  };
  for (const Case& c : cases) {
    skinner::SkinFile file(compile(base_skin(L"", c.resolutions)));
    // A skin without resolutions must be a valid file too, so that its "not found" comes from the
    // choice and not from a failed read.
    ASSERT_TRUE(file.is_valid());
    // The empty name accepts a skin of any name, which leaves the sizes to decide.
    skinner::ScaleChoice choice = PropertiesImpl::choose_scale(file, L"", c.screen);
    EXPECT_EQ(choice.found, c.found) << c.what;
    EXPECT_EQ(choice.scale, c.scale) << c.what;
    EXPECT_EQ(choice.design, c.design) << c.what;
  }
  // A screen of 0 x 0 would accept a valid skin without looking at sizes, so here the refusal is
  // due to the missing skin alone.
  EXPECT_FALSE(PropertiesImpl::choose_scale(skinner::SkinFile(), L"", {0, 0}).found) << "no skin";
}

TEST(SkinScale, NameAndDevices) {
  struct Case {
    const char* device;
    const wchar_t* devices;
    const wchar_t* expected_name;
    bool fits;
  };
  // Empty devices suit both profiles; otherwise the letter of the profile must occur, P for
  // pocketpc and wm5, S for smartphone, in any order. The name is compared exactly unless the
  // expected one is empty: another case or a trailing blank is enough to refuse.
  const Case cases[] = {
      {"pocketpc", L"", L"Morlenta_1.0", true},
      {"smartphone", L"", L"", true},
      {"pocketpc", L"SP", L"", true},
      {"smartphone", L"PS", L"", true},
      {"smartphone", L"P", L"", false},
      {"pocketpc", L"S", L"", false},
      {"wm5", L"P", L"", true},
      {"pocketpc", L"", L"morlenta_1.0", false},
      {"pocketpc", L"", L"Morlenta_1.0 ", false},
  };
  for (const Case& c : cases) {
    // Lives until the end of the round, so both calls below see the same profile.
    Device device(c.device);
    skinner::SkinFile file(compile(base_skin(c.devices)));
    EXPECT_EQ(PropertiesImpl::choose_scale(file, c.expected_name, {240, 320}).found, c.fits)
        << c.device << " " << platform::text::utf16_to_utf8(c.devices) << " "
        << platform::text::utf16_to_utf8(c.expected_name);
    // Without a screen the sizes drop out, but the name and the devices still decide.
    EXPECT_EQ(PropertiesImpl::choose_scale(file, c.expected_name, {0, 0}).found, c.fits) << "no screen";
  }
}

// --- A fixture with skins in a temporary folder --------------------------------------------------

class SkinProperties : public ui_test::TempFolder {
 protected:
  // Writes the skin to name and loads it; the result of load.
  bool load(Properties& p, const skinwriter::Skin& skin, const std::string& name = "s.skin",
            Point screen = {240, 320}, Point work_area = {240, 268}) {
    // Pictures that the skin names must be in the folder before this call, because load opens them
    // at once and fails on the first one missing.
    put(name, compile(skin));
    return p.load(path(name), screen, work_area);
  }
  // Skins name their pictures by stem, so the ending is added here. One flat colour will do, as
  // these tests look at sizes, scale and handles but not at pixels.
  void put_picture(const std::string& stem, int w, int h) {
    put(stem + ".bmp", ui_test::make_bmp(ui_test::plain_image(w, h, 0xFF336699)));
  }
};

// --- Form variants -------------------------------------------------------------------------------

struct Variant {
  const wchar_t* name;
  Point size;  // 0 x 0: no "Size"
  // With nullptr the form gets no "Devices" text and suits any device.
  const wchar_t* devices = nullptr;
  // With 0 the form gets no "Fullscreen" and is measured against the work area.
  int32_t fullscreen = 0;
};

TEST_F(SkinProperties, FormVariants) {
  struct Case {
    const char* what;
    std::vector<Variant> forms;
    Point work_area;
    const wchar_t* chosen;  // nullptr: none
  };
  // The form without a size fits everywhere but loses to any sized one that fits: at 240 x 268
  // both FormMain and FormMain240 fit and the sized one wins, while at 200 x 200 FormMain is what
  // remains.
  const std::vector<Variant> main_forms = {
      {L"FormMain", {0, 0}}, {L"FormMain240", {240, 268}}, {L"FormMain480", {480, 536}}};
  // A candidate's name begins with the name asked for, its devices include the current one and its
  // size fits. Among those the wider wins, then the taller, then the one visited last. So
  // FormMainX answers for FormMain, but the shorter FormMai does not.
  const Case cases[] = {
      {"the widest that fits", main_forms, {240, 268}, L"FormMain240"},
      {"only the one without a size fits", main_forms, {200, 200}, L"FormMain"},
      {"the large screen", main_forms, {480, 536}, L"FormMain480"},
      {"larger than every variant", main_forms, {1000, 1000}, L"FormMain480"},
      {"a full-screen variant measures against the screen",
       {{L"FormMain", {240, 268}}, {L"FormMainFull", {240, 320}, nullptr, 1}},
       {240, 268},
       L"FormMainFull"},
      {"a longer name is a candidate", {{L"FormMainX", {10, 10}}}, {240, 268}, L"FormMainX"},
      {"taller at equal width",
       {{L"FormMainA", {240, 200}}, {L"FormMainB", {240, 100}}},
       {240, 268},
       L"FormMainA"},
      // Pre-order visits B (the root), then A, then C: A is the last of the two largest.
      {"the last visited of equal sizes",
       {{L"FormMainA", {240, 268}}, {L"FormMainB", {240, 268}}, {L"FormMainC", {100, 100}}},
       {240, 268},
       L"FormMainA"},
      {"a variant for another device",
       {{L"FormMain", {0, 0}}, {L"FormMainS", {240, 268}, L"S"}},
       {240, 268},
       L"FormMain"},
      {"a variant for this device",
       {{L"FormMain", {0, 0}}, {L"FormMainP", {240, 268}, L"P"}},
       {240, 268},
       L"FormMainP"},
      {"nothing fits", {{L"FormMain", {300, 300}}}, {240, 268}, nullptr},
      {"an unrelated form is no candidate",
       {{L"FormMai", {0, 0}}, {L"FormList", {0, 0}}},
       {240, 268},
       nullptr},
  };
  for (const Case& c : cases) {
    skinwriter::Skin skin = base_skin();
    for (const Variant& v : c.forms) {
      skinwriter::Form& form = skin.form(v.name);
      form.text(L"Id", v.name);
      // A size of 0 x 0 is left out rather than written, since it is the absence of "Size" that
      // lets a form fit any area.
      if (v.size != Point{})
        form.point(L"Size", static_cast<int16_t>(v.size.x), static_cast<int16_t>(v.size.y));
      if (v.devices) form.text(L"Devices", v.devices);
      if (v.fullscreen) form.integer(L"Fullscreen", v.fullscreen);
    }
    // A new object for each case, so that no form remembered from the case before can answer.
    // Loading has to succeed even where no form fits, because a fitting form is no condition for a
    // valid skin.
    Properties p;
    // The screen stays at 240 x 320 while the work area varies, so the scale is 1 throughout and
    // the sizes compare as written.
    ASSERT_TRUE(load(p, skin, "s.skin", {240, 320}, c.work_area)) << c.what;
    std::uint32_t node = p.impl().select_form(L"FormMain");
    // If no form was chosen, the name of the returned node reads as empty, hence the comparison
    // with an empty text for nullptr.
    EXPECT_EQ(p.impl().file().node_name(node), c.chosen ? c.chosen : L"") << c.what;
    // Asked only when there is a choice, because a form getter that finds no fitting form ends the
    // process. The key is missing, so 7 can only be the default.
    if (c.chosen) {
      EXPECT_EQ(p.get_form_int(L"FormMain", L"Missing", 7), 7);
    }
  }
}

TEST_F(SkinProperties, VariantTrace) {
  skinwriter::Skin skin = base_skin();
  skin.form(L"FormList");
  // This form and the next have equal sizes and differ in their devices, so the device alone
  // decides between them.
  skin.form(L"FormMain").point(L"Size", 240, 268).text(L"Devices", L"S");
  skin.form(L"FormMainP").point(L"Size", 240, 268).text(L"Devices", L"P");
  Properties p;
  ASSERT_TRUE(load(p, skin));
  // The choice comes first, as the trace below describes its walk. A plus marks a name that begins
  // with the one asked for and a minus any other, which is listed without details; good_for_device
  // is added when the devices suit.
  EXPECT_NE(p.impl().select_form(L"FormMain"), 0u);
  // Pre-order from the middle name: FormMain, then FormList, then FormMainP.
  EXPECT_EQ(p.impl().variant_trace(),
            L"+FormMain Size=240 268 Devices=S\n"
            L"-FormList\n"
            L"+FormMainP Size=240 268 Devices=P good_for_device\n");
}

// --- Getters -------------------------------------------------------------------------------------

skinwriter::Skin getters_skin() {
  skinwriter::Skin skin = base_skin();
  skinwriter::Form& form = skin.form(L"FormMain");
  form.point(L"Size", 240, 268).integer(L"Margin", 3);
  skinwriter::Picture back;
  // The corners lie at 2, 6 and 8, so a getter that mixed them up would show, and so would a
  // missed scaling: at scale 2 they become 4, 12 and 16.
  back.stem = L"back";
  back.inner_origin = {2, 2};
  back.inner_end = {6, 6};
  back.source_end = {8, 8};
  back.stretch = true;
  form.picture(L"Background", back);
  // Auto.Frame is listed here but has no kind in this skin. Writer and reader accept that, since
  // an entry is just a pair of texts; asking for the kind is what fails, and FatalReports relies
  // on it.
  form.auto_controls = {{L"buttonOk", L"Auto.Button"}, {L"frameTitle", L"Auto.Frame"}};
  // "Normal" is a colour, a picture and a font at once, which works because each type has its own
  // table. "Text" and "Action" hold the same word, so that a test can tell the getter that
  // translates from the one that does not.
  form.control(L"buttonOk")
      .integer(L"Border", 5)
      .integer(L"Huge", INT32_MAX)
      .point(L"Position", -3, 7)
      .color(L"Normal", 1, 2, 3, 4)
      .text(L"Text", L"Speed")
      .text(L"Action", L"Speed")
      .text(L"Cursor", L"HAND")
      .text(L"BadCursor", L"hand")
      .picture(L"Normal", back)
      .font(L"Normal", L"10 1 0 0 DejaVu Sans");
  // Border is 5, 9, 6 or 11 depending on the node, so a value taken from the wrong control, form
  // or kind is noticed.
  form.control(L"frameTitle").integer(L"Border", 9);
  skin.form(L"FormOther").control(L"buttonOk").integer(L"Border", 6);
  // Wider and taller than the 240 x 268 work area: FormW finds this as a candidate by name, yet it
  // cannot be chosen there.
  skin.form(L"FormWide").point(L"Size", 300, 300);
  skin.kind(L"Auto.Button").integer(L"Border", 11).text(L"Text", L"Speed");
  return skin;
}

TEST_F(SkinProperties, GettersAtScale1) {
  put_picture("back", 8, 8);
  Properties p;
  ASSERT_TRUE(load(p, getters_skin()));
  EXPECT_EQ(p.impl().scale(), 1);
  // No node stores -1, so where -1 comes back below it must be the default.
  EXPECT_EQ(p.get_int(L"FormMain", L"buttonOk", L"Border", -1), 5);
  EXPECT_EQ(p.get_int(L"FormMain", L"buttonOk", L"Missing", -1), -1);
  EXPECT_EQ(p.get_int(L"FormMain", L"buttonOk", L"border", -1), -1) << "case counts";
  EXPECT_EQ(p.get_point(L"FormMain", L"buttonOk", L"Position", {}), (Point{-3, 7}));
  EXPECT_EQ(p.get_color(L"FormMain", L"buttonOk", L"Normal", {}), (skinner::Color{1, 2, 3, 4}));
  EXPECT_EQ(p.get_color(L"FormMain", L"buttonOk", L"Missing", {9, 9, 9, 9}), (skinner::Color{9, 9, 9, 9}));
  EXPECT_EQ(p.get_cursor(L"FormMain", L"buttonOk", L"Cursor", {}), skinner::Cursor::from_name(L"HAND"));
  // Cursor names are case-sensitive, so "hand" names no cursor. An unknown name then gives the
  // default, just as a missing key does.
  skinner::Cursor arrow = skinner::Cursor::from_name(L"ARROW");
  EXPECT_EQ(p.get_cursor(L"FormMain", L"buttonOk", L"BadCursor", arrow), arrow) << "no such cursor";
  EXPECT_EQ(p.get_cursor(L"FormMain", L"buttonOk", L"Missing", arrow), arrow);

  skinner::Picture picture = p.get_picture(L"FormMain", L"buttonOk", L"Normal", {});
  ASSERT_NE(picture.get_bitmap(), nullptr);
  EXPECT_EQ(picture.inner_origin(), (Point{2, 2}));
  EXPECT_EQ(picture.source_end(), (Point{8, 8}));
  EXPECT_TRUE(picture.stretch());
  // The default picture has no bitmap, so a null pointer shows that the default came back.
  EXPECT_EQ(p.get_picture(L"FormMain", L"buttonOk", L"Missing", {}).get_bitmap(), nullptr);
  EXPECT_NE(p.get_font(L"FormMain", L"buttonOk", L"Normal", {}).rep(), nullptr);
  EXPECT_EQ(p.get_font(L"FormMain", L"buttonOk", L"Missing", {}).rep(), nullptr);

  // The caches: another control, another form, a kind, and back.
  EXPECT_EQ(p.get_int(L"FormMain", L"frameTitle", L"Border", -1), 9);
  // FormOther has no size and therefore fits. Its buttonOk has the same name as the one in
  // FormMain, so a control remembered by its name alone would still answer 5.
  EXPECT_EQ(p.get_int(L"FormOther", L"buttonOk", L"Border", -1), 6);
  // An empty form name makes the second argument the name of a kind.
  EXPECT_EQ(p.get_int(L"", L"Auto.Button", L"Border", -1), 11);
  // Back to the first control after three other nodes, where a stale cache would give 11.
  EXPECT_EQ(p.get_int(L"FormMain", L"buttonOk", L"Border", -1), 5);
  EXPECT_EQ(p.get_int(L"", L"", L"Border", -1), -1) << "no form, no kind: the default without a report";

  EXPECT_EQ(p.get_form_int(L"FormMain", L"Margin", 0), 3);
  EXPECT_EQ(p.get_form_point(L"FormMain", L"Size", {}), (Point{240, 268}));
  EXPECT_EQ(p.get_form_picture(L"FormMain", L"Background", {}).source_end(), (Point{8, 8}));
  // An assertion, because entry 1 is read next and exists only if there are two.
  ASSERT_EQ(p.get_control_count(L"FormMain"), 2u);
  EXPECT_EQ(p.get_control_entry(L"FormMain", 1),
            (std::pair<std::wstring, std::wstring>{L"frameTitle", L"Auto.Frame"}));
  // The count covers automatic controls alone: FormOther does contain buttonOk but lists none as
  // automatic.
  EXPECT_EQ(p.get_control_count(L"FormOther"), 0u);
}

TEST_F(SkinProperties, ScaledGettersAndTheirUnscaledDefaults) {
  put_picture("back", 8, 8);
  Properties p;
  // The screen is exactly twice the one resolution, so scale 2 leaves nothing unused and wins. The
  // work area is in screen pixels, and FormMain fits it exactly once doubled to 480 x 536.
  ASSERT_TRUE(load(p, getters_skin(), "s.skin", {480, 640}, {480, 536}));
  ASSERT_EQ(p.impl().scale(), 2);
  EXPECT_EQ(p.get_int(L"FormMain", L"buttonOk", L"Border", -1), 5) << "plain integers are not scaled";
  EXPECT_EQ(p.get_scaled_int(L"FormMain", L"buttonOk", L"Border", -1), 10);
  // The default is returned as given, 7 and not 14, so callers have to state defaults in screen
  // pixels.
  EXPECT_EQ(p.get_scaled_int(L"FormMain", L"buttonOk", L"Missing", 7), 7);
  EXPECT_EQ(p.get_scaled_int(L"FormMain", L"buttonOk", L"Huge", 0), INT32_MAX) << "clamped, not wrapped";
  EXPECT_EQ(p.get_point(L"FormMain", L"buttonOk", L"Position", {}), (Point{-6, 14}));
  EXPECT_EQ(p.get_point(L"FormMain", L"buttonOk", L"Missing", {5, 5}), (Point{5, 5}));
  EXPECT_EQ(p.get_form_point(L"FormMain", L"Size", {}), (Point{480, 536}));
  skinner::Picture picture = p.get_picture(L"FormMain", L"buttonOk", L"Normal", {});
  EXPECT_EQ(picture.inner_origin(), (Point{4, 4}));
  EXPECT_EQ(picture.inner_end(), (Point{12, 12}));
  EXPECT_EQ(picture.source_end(), (Point{16, 16}));
  EXPECT_EQ(picture.get_bitmap()->scale, 2);
  // The getter hands out the font made when the skin was loaded rather than a new one.
  EXPECT_EQ(p.impl().fonts()[0].rep(), p.get_font(L"FormMain", L"buttonOk", L"Normal", {}).rep());
}

TEST_F(SkinProperties, TranslationOnAndOff) {
  put_picture("back", 8, 8);
  int notified = 0;
  // Adds 1 only if the notifier is called with p itself. Capturing p while it is being constructed
  // is fine, because its address is not used before the first call.
  Properties p([&](Properties& which) { notified += &which == &p; });
  Properties other;  // a set of its own: nothing reaches p's notifier from it
  ASSERT_TRUE(load(other, getters_skin()));
  EXPECT_EQ(notified, 0);
  ASSERT_TRUE(load(p, getters_skin()));
  EXPECT_EQ(notified, 1);
  // Reset, so that the counts below start after the first load of the skin.
  notified = 0;
  EXPECT_EQ(p.get_text(L"FormMain", L"buttonOk", L"Text", L""), L"Speed");
  EXPECT_EQ(p.translate(L"Speed"), L"Speed");
  // A language that fails to load tells nobody: the count after the next, successful call is still
  // 1.
  EXPECT_FALSE(p.load_language(path("missing.lng")));

  // A blank or an equals sign ends the key, and what follows is kept as it stands, so the second
  // translation begins with a blank. Speed is also the beginning of Speedometer, which shows that
  // whole keys are compared.
  std::string language = "Speed Vitesse\nSpeedometer= Compteur\n";
  put("fr.lng", ui_test::Octets(language.begin(), language.end()));
  ASSERT_TRUE(p.load_language(path("fr.lng")));
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(p.get_text(L"FormMain", L"buttonOk", L"Text", L""), L"Vitesse");
  // Texts of a kind are translated in the same way as those of a control.
  EXPECT_EQ(p.get_text(L"", L"Auto.Button", L"Text", L""), L"Vitesse");
  EXPECT_EQ(p.get_text(L"FormMain", L"buttonOk", L"Missing", L"Speed"), L"Speed")
      << "the default untranslated";
  EXPECT_EQ(p.get_string(L"FormMain", L"buttonOk", L"Action", L""), L"Speed") << "structural texts stay";
  EXPECT_EQ(p.get_string(L"FormMain", L"buttonOk", L"Missing", L"Speed"), L"Speed");
  EXPECT_EQ(p.translate(L"Speedometer"), L" Compteur");
  // Without an entry the text itself comes back, or the second argument where one is given.
  EXPECT_EQ(p.translate(L"Nope"), L"Nope");
  EXPECT_EQ(p.translate(L"Nope", L"other"), L"other");

  // A language file that cannot be read keeps the table.
  EXPECT_FALSE(p.load_language(path("missing.lng")));
  EXPECT_EQ(p.translate(L"Speed"), L"Vitesse");
  EXPECT_EQ(notified, 1);
  // The language table belongs to the Properties object and not to the skin, so loading the skin
  // again leaves it in place.
  ASSERT_TRUE(load(p, getters_skin()));
  EXPECT_EQ(notified, 2) << "a new skin reaches the forms";
  EXPECT_EQ(p.get_text(L"FormMain", L"buttonOk", L"Text", L""), L"Vitesse")
      << "the language outlives the skin";
}

// A re-load that fails keeps the skin that works; at start-up the failure takes the place.
TEST_F(SkinProperties, ReloadThatFailsKeepsTheWorkingSkin) {
  // Switched on before the loads, since the line about the skin that stays is looked for at the
  // end.
  set_log(true);
  put_picture("back", 8, 8);
  Properties p;
  EXPECT_FALSE(p.check_version(L"Morlenta_1.0", {240, 320})) << "nothing loaded";
  // There is no working skin to keep yet, so the failed one takes the place and its file name is
  // what get_file_name gives.
  EXPECT_FALSE(p.load(path("missing.skin"), {240, 320}, {240, 268}));
  EXPECT_EQ(p.get_file_name(), path("missing.skin"));
  EXPECT_FALSE(p.check_version(L"Morlenta_1.0", {240, 320}));

  // A file name of its own, so that writing broken.skin later leaves this file alone.
  ASSERT_TRUE(load(p, getters_skin(), "good.skin"));
  EXPECT_TRUE(p.check_version(L"Morlenta_1.0", {240, 320}));
  EXPECT_EQ(p.get_int(L"FormMain", L"buttonOk", L"Border", -1), 5);

  int notified = 0;
  // Set after the good load, so the count can only come from the load that fails.
  p.set_forms_notifier([&](Properties&) { ++notified; });
  skinwriter::Skin broken = getters_skin();
  // The one thing wrong with this skin is a picture whose file does not exist; back.bmp is still
  // in the folder.
  broken.forms[0].picture(L"Other", {L"gone", {}, {}, {}, {1, 1}, false});
  EXPECT_FALSE(load(p, broken, "broken.skin"));
  // A failed load leaves no trace in the object: no notice to the forms, and the old file name,
  // version and values remain.
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(p.get_file_name(), path("good.skin"));
  EXPECT_TRUE(p.check_version(L"Morlenta_1.0", {240, 320}));
  EXPECT_EQ(p.get_int(L"FormMain", L"buttonOk", L"Border", -1), 5);
  EXPECT_NE(log_text().find(L"Properties::load skin {" + path("broken.skin") + L"} is invalid; the skin {" +
                            path("good.skin") + L"} stays\n"),
            std::wstring::npos);
}

// --- The fatal reports ---------------------------------------------------------------------------

std::string regex_quoted(const std::string& text) {
  // The death tests match a regular expression, and a path may hold characters that mean something
  // there. Each gets a backslash in front, so "s.skin" becomes "s\.skin" and its dot matches a dot
  // alone.
  std::string out;
  for (char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// The name matters: googletest runs suites ending in DeathTest ahead of the others.
class SkinPropertiesDeathTest : public SkinProperties {
 protected:
  void SetUp() override {
    // The base goes first, so that the temporary folder is ready when the picture is written into
    // it.
    SkinProperties::SetUp();
    put_picture("back", 8, 8);
  }
};

TEST_F(SkinPropertiesDeathTest, FatalReports) {
  // Nothing was loaded, which is why the report shows an empty file name between its braces.
  Properties empty;
  // The statement runs in a child process, so the exit does not end the test, and the objects here
  // stay usable for the checks that follow.
  EXPECT_EXIT(empty.get_int(L"FormMain", L"buttonOk", L"Border", 0), testing::ExitedWithCode(1),
              "report_no_skin: Skin file \\{\\} was invalid, but no check_version performed");

  Properties p;
  ASSERT_TRUE(load(p, getters_skin()));
  // The path is part of each pattern below, so it is converted to UTF-8 and quoted once.
  const std::string file = regex_quoted(platform::text::utf16_to_utf8(path("s.skin")));
  EXPECT_EXIT(p.get_int(L"", L"Auto.Frame", L"Border", 0), testing::ExitedWithCode(1),
              "report_no_form: Skin file \\{" + file + "\\} has no kind \\{Auto.Frame\\}");
  EXPECT_EXIT(
      p.get_int(L"FormMain", L"buttonNo", L"Border", 0), testing::ExitedWithCode(1),
      "report_no_control: Skin file \\{" + file + "\\} form \\{FormMain\\} has no control \\{buttonNo\\}");
  EXPECT_EXIT(
      p.get_int(L"FormNone", L"buttonOk", L"Border", 0), testing::ExitedWithCode(1),
      "report_no_control: Skin file \\{" + file + "\\} form \\{FormNone\\} has no control \\{buttonOk\\}");
  // The walk starts at FormOther, the root of three.
  EXPECT_EXIT(p.get_form_int(L"FormW", L"Size", 0), testing::ExitedWithCode(1),
              "report_no_form: Skin file \\{" + file +
                  "\\} has no form \\{FormW\\} for workarea_size=240 268. list of all forms:\n"
                  "-FormOther\n-FormMain\n\\+FormWide Size=300 300 Devices= good_for_device\n");
  // An empty form name is fatal here, whereas get_int with both names empty quietly returns its
  // default.
  EXPECT_EXIT(p.get_control_count(L""), testing::ExitedWithCode(1), "report_no_form: .* has no form \\{\\}");
}

}  // namespace
