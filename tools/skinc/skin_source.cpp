// Skin source (XML) to skin description with build-time checks, and compiled skin back to source.
#include "tools/skinc/skin_source.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include <set>
#include <sstream>

#include "platform/text.h"
#include "ui/skin/skin_file.h"

namespace skinc {

namespace {

using platform::text::utf16_to_utf8;
using platform::text::utf8_to_utf16;

// The values index type_names, so both must keep one order. Dumper::properties also uses the same
// number as a skinner::Table, so a reordering here has to match that enum too.
enum class Type { integer, point, text, picture, color, font };
// These are the XML element names of the properties. Parser::node turns a tag into a Type by its
// position in this array, and the dump writes the tag back by the same position.
const char* const type_names[] = {"int", "point", "text", "picture", "color", "font"};

// Texts the controls match exactly against their own tables; anything else silently falls back.
const std::vector<std::string> anchors = {"MIN_SIDE", "BOTH_SIDE", "MAX_SIDE", "RATIO", "CENTER"};
const std::vector<std::string> h_alignments = {"LEFT", "CENTER", "RIGHT"};
const std::vector<std::string> v_alignments = {"TOP", "VCENTER", "BOTTOM"};
const std::vector<std::string> actions = {
    "NOTHING",         "CAPTION",          "BORDER_LEFT",        "BORDER_RIGHT",
    "BORDER_BOTTOM",   "BORDER_TOP",       "CORNER_BOTTOM_LEFT", "CORNER_BOTTOM_RIGHT",
    "CORNER_TOP_LEFT", "CORNER_TOP_RIGHT", "BUTTON_CLOSE",       "BUTTON_MINIMIZE",
    "BUTTON_MAXIMIZE", "BUTTON_SYSMENU",   "BUTTON_OK",          "BUTTON_CANCEL",
    "BUTTON_YES",      "BUTTON_NO_MENU"};
const std::vector<std::string> cursors = {"ARROW",  "HAND", "IBEAM",   "SIZENESW", "SIZENS", "SIZENWSE",
                                          "SIZEWE", "WAIT", "SIZEALL", "NO",       "HELP",   "APPSTARTING"};

// Keys whose type and values the framework fixes.
struct KeyRule {
  const char* key;
  Type type;
  // nullptr means that any value is accepted and just the type is checked. A list is compared with
  // the "value" attribute, so it fits text keys.
  const std::vector<std::string>* values;
};
// Parser::node applies these rules after the property itself was read without error. A key missing
// from the table may have any type and any value.
const KeyRule key_rules[] = {
    {"AnchorX", Type::text, &anchors},
    {"AnchorY", Type::text, &anchors},
    {"HAlignment", Type::text, &h_alignments},
    {"VAlignment", Type::text, &v_alignments},
    {"Action", Type::text, &actions},
    {"Cursor", Type::text, &cursors},
    {"Size", Type::point, nullptr},
    {"Position", Type::point, nullptr},
    {"Devices", Type::text, nullptr},
    {"FormTemplate", Type::text, nullptr},
    {"Fullscreen", Type::integer, nullptr},
    {"TabOrder", Type::integer, nullptr},
    {"ZOrder", Type::integer, nullptr},
};

// Keys the framework refuses with its "Unsupported" message: on every control, and per class
// (with the type the class reads them as; none means any type).
struct Unsupported {
  const char* control_class;  // nullptr: every control
  const char* key;
  std::optional<Type> type;
};
// Key, class and type must all match for a refusal. For example "Readonly" as an int on an edit is
// an error, while the same key on a button, or as a text on an edit, passes this table.
const Unsupported unsupported[] = {
    {nullptr, "Visible", {}},
    {nullptr, "Enabled", {}},
    {nullptr, "Gestures", {}},
    {nullptr, "WantFocus", {}},
    {"scrollbar", "Min", Type::integer},
    {"scrollbar", "Max", Type::integer},
    {"scrollbar", "Page", Type::integer},
    {"edit", "InputMode", Type::text},
    {"edit", "Readonly", Type::integer},
    {"edit", "PasswordChar", {}},
};

// The names accepted in the class attribute of <kind> and <control>. The values of auto_classes
// and the classes in the unsupported table are spelled the same way, because they are compared as
// exact strings.
const std::vector<std::string> classes = {"button", "checkbox", "frame",    "picture",  "panel", "scrollbar",
                                          "edit",   "grid",     "progress", "cyclobox", "custom"};

// What the automatic-control factory builds for a kind string, as a class.
const std::map<std::string, std::string> auto_classes = {
    {"Auto.Button", "button"}, {"Auto.Frame", "frame"}, {"Auto.Picture", "picture"}, {"Auto.Panel", "panel"}};

// An exact comparison in which letter case counts: "left" is not found in h_alignments.
bool contains(const std::vector<std::string>& list, std::string_view v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

std::string join(const std::vector<std::string>& list) {
  std::string out;
  for (const auto& s : list) out += (out.empty() ? "" : ", ") + s;
  return out;
}

struct FormSource {
  std::size_t index;  // into skin.forms
  int line;
  std::string name, variant_of;
};

// Where a picture property uses a stem, and how far its corners reach.
struct PictureUse {
  int line;
  std::string stem;
  // The source end corner in pixels at scale 1. It is an exclusive edge: it may equal the bitmap's
  // width or height but not exceed it.
  int end_x, end_y;
};

// Reads one source and collects its problems instead of stopping at the first. It holds a view of
// the source and a reference to the options, so both must outlive it, and run() moves the results
// out, so an object serves for one run.
class Parser {
 public:
  Parser(std::string_view source, const Options& options) : source_(source), options_(options) {}
  Compiled run();

 private:
  int line_at(std::size_t offset) const {
    return 1 + static_cast<int>(
                   std::count(source_.begin(), source_.begin() + std::min(offset, source_.size()), '\n'));
  }
  int line_of(pugi::xml_node n) const {
    auto offset = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, n.offset_debug()));
    if (n.type() == pugi::node_pcdata) {  // report where the text itself starts
      std::string_view v = n.value();
      offset += v.find_first_not_of(" \t\r\n") == std::string_view::npos ? 0 : v.find_first_not_of(" \t\r\n");
    }
    return line_at(offset);
  }
  // An error, unlike a warning, keeps run() from writing the compiled file.
  void error(pugi::xml_node n, std::string message) {
    diagnostics_.push_back({line_of(n), false, std::move(message)});
  }
  // A warning is listed with the errors but does not stop the output.
  void warn(pugi::xml_node n, std::string message) {
    diagnostics_.push_back({line_of(n), true, std::move(message)});
  }
  // Reports every attribute that is in neither list and every required one that is absent. Callers
  // drop the element when it returns false.
  bool attributes(pugi::xml_node n, std::initializer_list<const char*> required,
                  std::initializer_list<const char*> optional);
  std::optional<long long> number(pugi::xml_node n, const char* attribute, long long min, long long max);
  std::optional<std::vector<long long>> numbers(pugi::xml_node n, const char* attribute, std::size_t count,
                                                long long min, long long max);
  // A missing attribute reads as an empty string, so an optional attribute needs no test before
  // the call.
  std::wstring text(pugi::xml_node n, const char* attribute) {
    return utf8_to_utf16(n.attribute(attribute).value());
  }
  void no_text(pugi::xml_node n);

  void node(pugi::xml_node element, skinwriter::Node& node, const std::string& where,
            std::string control_class, bool is_control);
  bool property(pugi::xml_node p, skinwriter::Node& node, Type type, const std::string& key);
  void form(pugi::xml_node element);
  void check_forms();
  void check_pictures(std::vector<PictureFile>& files);

  std::string_view source_;
  const Options& options_;
  std::vector<PictureUse> picture_uses_;
  std::vector<Diagnostic> diagnostics_;
  // Filled while parsing, even after errors, so that later elements are still checked. It is
  // handed to the writer only when no error was found.
  skinwriter::Skin skin_;
  std::vector<FormSource> forms_;
};

bool Parser::attributes(pugi::xml_node n, std::initializer_list<const char*> required,
                        std::initializer_list<const char*> optional) {
  bool ok = true;
  for (pugi::xml_attribute a : n.attributes()) {
    // Serves both lists: it tells whether the attribute in hand has the given name.
    auto is = [&](const char* name) { return std::string_view(name) == a.name(); };
    if (std::none_of(required.begin(), required.end(), is) &&
        std::none_of(optional.begin(), optional.end(), is)) {
      error(n, std::string("<") + n.name() + "> has no attribute \"" + a.name() + "\"");
      ok = false;
    }
  }
  // This tests presence, not content. An attribute given as "" passes here, and empty keys and
  // stems are caught by the code that uses them.
  for (const char* r : required)
    if (!n.attribute(r)) {
      error(n, std::string("<") + n.name() + "> needs the attribute \"" + r + "\"");
      ok = false;
    }
  return ok;
}

std::optional<long long> Parser::number(pugi::xml_node n, const char* attribute, long long min,
                                        long long max) {
  // numbers() returns either nothing or exactly the requested count, so element 0 exists whenever
  // v is set.
  auto v = numbers(n, attribute, 1, min, max);
  return v ? std::optional<long long>((*v)[0]) : std::nullopt;
}

// Reads whitespace-separated decimal integers and wants exactly count of them, each within min ..
// max. On failure it reports one message and returns nothing, so a caller need not report again.
std::optional<std::vector<long long>> Parser::numbers(pugi::xml_node n, const char* attribute,
                                                      std::size_t count, long long min, long long max) {
  std::string_view s = n.attribute(attribute).value();
  std::vector<long long> values;
  std::size_t i = 0;
  while (true) {
    while (i < s.size() && platform::text::is_space_narrow(s[i])) ++i;
    if (i == s.size()) break;
    long long v = 0;
    auto [end, ec] = std::from_chars(s.data() + i, s.data() + s.size(), v);
    // A number must be followed by whitespace or the end. For "12px" from_chars stops at the "p",
    // the list is cleared, and the count test below reports it. A number too large for long long
    // takes the same way.
    if (ec != std::errc() || (end != s.data() + s.size() && !platform::text::is_space_narrow(*end))) {
      values.clear();
      break;
    }
    // Checking the range here is what makes the callers' narrowing casts lossless.
    if (v < min || v > max) {
      error(n, std::string("\"") + attribute + "\" value " + std::to_string(v) + " is outside " +
                   std::to_string(min) + " .. " + std::to_string(max));
      return std::nullopt;
    }
    values.push_back(v);
    i = static_cast<std::size_t>(end - s.data());
  }
  // This catches too few values, too many, and the list emptied by a malformed number; an empty
  // attribute ends here as well.
  if (values.size() != count) {
    error(n, std::string("\"") + attribute + "\" must be " +
                 (count == 1 ? "a decimal integer" : std::to_string(count) + " decimal integers"));
    return std::nullopt;
  }
  return values;
}

void Parser::no_text(pugi::xml_node n) {
  // Looks at direct children alone. Indentation between elements raises no message, because
  // pugixml's default parsing drops text that is nothing but whitespace.
  for (pugi::xml_node c : n.children())
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) error(c, "unexpected text");
}

// A font description as the font parser reads it: four integers, then a face name.
bool font_description(std::string_view s) {
  std::size_t i = 0;
  for (int field = 0; field < 4; ++field) {
    while (i < s.size() && platform::text::is_space_narrow(s[i])) ++i;
    // One sign is allowed before the digits; a sign without digits after it fails the test below.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = i;
    while (i < s.size() && platform::text::is_digit_narrow(s[i])) ++i;
    if (i == digits) return false;
  }
  while (i < s.size() && platform::text::is_space_narrow(s[i])) ++i;
  // Something other than whitespace must remain as the face name: "12 1 0 0 Tahoma" passes, "12 1
  // 0 0" does not.
  return i < s.size();
}

// Checks one property element and stores it in the node under its key. It returns false when
// nothing was stored, and by then the reason has already been reported, so the caller just moves
// on.
bool Parser::property(pugi::xml_node p, skinwriter::Node& node, Type type, const std::string& key) {
  std::wstring wkey = utf8_to_utf16(key);
  switch (type) {
    case Type::integer: {
      if (!attributes(p, {"key", "value"}, {})) return false;
      auto v = number(p, "value", INT32_MIN, INT32_MAX);
      if (!v) return false;
      node.integer(wkey, static_cast<std::int32_t>(*v));
      return true;
    }
    case Type::point: {
      if (!attributes(p, {"key", "x", "y"}, {})) return false;
      // Both coordinates are read before either is tested, so a point with two bad values gets two
      // messages. The range is that of the 16-bit fields they are stored in.
      auto x = number(p, "x", INT16_MIN, INT16_MAX), y = number(p, "y", INT16_MIN, INT16_MAX);
      if (!x || !y) return false;
      node.point(wkey, static_cast<std::int16_t>(*x), static_cast<std::int16_t>(*y));
      return true;
    }
    case Type::text:
      if (!attributes(p, {"key", "value"}, {})) return false;
      node.text(wkey, text(p, "value"));
      return true;
    case Type::picture: {
      if (!attributes(p, {"key", "stem", "corners"}, {"stretch"})) return false;
      // Four corners as x y pairs: source origin, inner origin, inner end, source end. In "0 0 4 4
      // 12 12 16 16" the inner part runs from 4,4 to 12,12 in a 16x16 source.
      auto c = numbers(p, "corners", 8, 0, UINT16_MAX);
      // An absent stretch counts as 0. When it is given it must be 0 or 1, and anything else
      // leaves the optional empty and rejects the picture.
      std::optional<long long> stretch = p.attribute("stretch") ? number(p, "stretch", 0, 1) : 0;
      if (!c || !stretch) return false;
      const auto& v = *c;
      // Axis 0 compares v[0], v[2], v[4], v[6] (the x values) and axis 1 the odd positions (the y
      // values). Equal neighbours are allowed, so a border may have no width.
      for (int axis = 0; axis < 2; ++axis)
        if (!(v[axis] <= v[2 + axis] && v[2 + axis] <= v[4 + axis] && v[4 + axis] <= v[6 + axis])) {
          error(p, std::string("picture corners must not decrease along ") + (axis ? "y" : "x") +
                       ": source origin <= inner origin <= inner end <= source end");
          return false;
        }
      skinwriter::Picture pic;
      pic.stem = text(p, "stem");
      if (pic.stem.empty()) {
        error(p, "a picture needs a stem");
        return false;
      }
      // The order of these pointers must follow the order of the pairs in the attribute, since
      // corner i takes v[2i] and v[2i + 1].
      skinwriter::Corner* corners[4] = {&pic.source_origin, &pic.inner_origin, &pic.inner_end,
                                        &pic.source_end};
      for (int i = 0; i < 4; ++i)
        *corners[i] = {static_cast<std::uint16_t>(v[2 * i]), static_cast<std::uint16_t>(v[2 * i + 1])};
      pic.stretch = *stretch != 0;
      // The files are not looked at yet; check_pictures does that after the whole source was read.
      // v[6] and v[7] are the source end, which the checks above made the furthest corner on each
      // axis.
      picture_uses_.push_back({line_of(p), p.attribute("stem").value(), static_cast<int>(v[6]),
                               static_cast<int>(v[7])});
      node.picture(wkey, std::move(pic));
      return true;
    }
    case Type::color: {
      if (!attributes(p, {"key", "value"}, {})) return false;
      std::string_view v = p.attribute("value").value();
      // Size 7 is "#" with three byte pairs, size 9 adds the alpha pair. The size is tested before
      // v[0], so an empty value is not indexed.
      bool hex = (v.size() == 7 || v.size() == 9) && v[0] == '#' &&
                 std::all_of(v.begin() + 1, v.end(),
                             [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
      if (!hex) {
        error(p, "a colour is #RRGGBB or #RRGGBBAA");
        return false;
      }
      // Runs after the hex check, so stoi cannot meet a character it would throw on.
      auto byte = [&](std::size_t at) {
        return static_cast<std::uint8_t>(std::stoi(std::string(v.substr(at, 2)), nullptr, 16));
      };
      // "#FF800040" gives 255, 128, 0 and alpha 64; without the last pair the alpha is 255, fully
      // opaque.
      node.color(wkey, byte(1), byte(3), byte(5), v.size() == 9 ? byte(7) : 255);
      return true;
    }
    case Type::font:
      if (!attributes(p, {"key", "value"}, {})) return false;
      if (!font_description(p.attribute("value").value())) {
        error(p, "a font is \"size bold italic underline face\", for example \"12 1 0 0 Tahoma\"");
        return false;
      }
      node.font(wkey, text(p, "value"));
      return true;
  }
  return false;
}

// Reads the properties of a form, kind or control and applies the key tables. is_control is false
// for a form, which skips the unsupported keys. An empty control_class means the class is not
// known, so just the refusals meant for every control apply.
void Parser::node(pugi::xml_node element, skinwriter::Node& node, const std::string& where,
                  std::string control_class, bool is_control) {
  // Keyed by type and name together: an int "X" beside a text "X" is no duplicate, two ints "X"
  // are.
  std::set<std::pair<int, std::string>> seen;
  for (pugi::xml_node p : element.children()) {
    if (p.type() != pugi::node_element) continue;
    std::string_view tag = p.name();
    if (tag == "control" || tag == "auto") continue;  // the form's business
    auto type_it = std::find(std::begin(type_names), std::end(type_names), tag);
    if (type_it == std::end(type_names)) {
      error(p, std::string("unknown element <") + p.name() + "> in " + where);
      continue;
    }
    no_text(p);
    auto type = static_cast<Type>(type_it - std::begin(type_names));
    std::string key = p.attribute("key").value();
    // The key is recorded before its value is checked, so a second use counts as a duplicate even
    // when the first one was faulty. An empty key is left out here and reported below.
    if (!key.empty() && !seen.emplace(static_cast<int>(type), key).second) {
      error(p, where + ": " + std::string(tag) + " key \"" + key + "\" given twice");
      continue;
    }
    if (!property(p, node, type, key)) continue;
    // Reached when the key attribute is present but empty; a missing one already made property()
    // fail.
    if (key.empty()) error(p, "an empty key");
    for (const KeyRule& rule : key_rules) {
      if (key != rule.key) continue;
      if (type != rule.type) {
        // With a wrong type the value list is not consulted, since the element may not even have a
        // "value" attribute: a point has x and y.
        error(p, "\"" + key + "\" is read as " + type_names[static_cast<int>(rule.type)] + ", not as " +
                     std::string(tag));
      } else if (rule.values && !contains(*rule.values, p.attribute("value").value())) {
        error(p, "\"" + key + "\" value \"" + p.attribute("value").value() + "\" is none of " +
                     join(*rule.values) + " (letter case counts)");
      }
    }
    if (!is_control) continue;
    for (const Unsupported& u : unsupported) {
      // Skips an entry when the key differs, when the entry names another class, or when it names
      // another type. An entry without a class or type matches whatever the control has there.
      if (key != u.key || (u.control_class && control_class != u.control_class) ||
          (u.type && *u.type != type))
        continue;
      error(p, "\"" + key + "\" is not supported" +
                   (u.control_class ? std::string(" on a ") + u.control_class : std::string()) +
                   ": the framework reports it as Unsupported at run time");
    }
  }
}

// Reads a form in three passes: its own properties, its automatic controls, then its controls. The
// automatic ones come before the controls because they decide the class a control is checked
// against. A form with bad attributes is skipped with everything in it.
void Parser::form(pugi::xml_node element) {
  if (!attributes(element, {"name"}, {"variant-of"})) return;
  no_text(element);
  std::string name = element.attribute("name").value();
  skinwriter::Form& f = skin_.form(utf8_to_utf16(name));
  // The source line and variant-of are kept here for check_forms, which can compare names only
  // when every form has been read.
  forms_.push_back({skin_.forms.size() - 1, line_of(element), name, element.attribute("variant-of").value()});
  std::string where = "form \"" + name + "\"";
  node(element, f, where, "", false);

  std::map<std::string, std::string> auto_class;  // control name -> class of its automatic kind
  std::set<std::string> auto_names;
  for (pugi::xml_node a : element.children("auto")) {
    if (!attributes(a, {"name", "kind"}, {})) continue;
    no_text(a);
    std::string control = a.attribute("name").value(), kind = a.attribute("kind").value();
    // The duplicate is reported but still processed, so the later kind replaces the earlier one in
    // auto_class. That does no harm to the output, because the error already prevents it.
    if (!auto_names.insert(control).second)
      error(a, where + ": automatic control \"" + control + "\" given twice");
    auto it = auto_classes.find(kind);
    if (it == auto_classes.end())
      warn(a, "automatic control kind \"" + kind +
                  "\" builds nothing (known: Auto.Button, Auto.Frame, "
                  "Auto.Picture, Auto.Panel)");
    else
      auto_class[control] = it->second;
    // Also added when the kind is unknown: that is a warning, and the entry goes into the compiled
    // skin as written.
    f.auto_controls.push_back({utf8_to_utf16(control), utf8_to_utf16(kind)});
  }

  std::set<std::string> control_names;
  for (pugi::xml_node c : element.children("control")) {
    if (!attributes(c, {"name"}, {"class"})) continue;
    no_text(c);
    std::string name_c = c.attribute("name").value(), cls = c.attribute("class").value();
    if (!cls.empty() && !contains(classes, cls)) {
      error(c, "unknown class \"" + cls + "\" (known: " + join(classes) + ")");
      // Cleared so that the checks below treat the class as not given and do not report the same
      // mistake again.
      cls.clear();
    }
    // The automatic kind wins over the class attribute. With kind "Auto.Button" and class "edit"
    // the conflict is reported, and the properties are then checked as those of a button.
    auto a = auto_class.find(name_c);
    if (a != auto_class.end()) {
      if (!cls.empty() && cls != a->second)
        error(c, "control \"" + name_c + "\" is built as a " + a->second + " by its automatic kind, not a " +
                     cls);
      cls = a->second;
    }
    // The properties of a repeated control are skipped, so they do not mix with those of the first
    // one.
    if (!control_names.insert(name_c).second) {
      error(c, where + ": control \"" + name_c + "\" given twice");
      continue;
    }
    node(c, f.control(utf8_to_utf16(name_c)), where + " control \"" + name_c + "\"", cls, true);
  }
  // An automatic control reads its properties under its own name: without a node every lookup ends
  // the program.
  for (pugi::xml_node a : element.children("auto"))
    if (a.attribute("name") && !control_names.count(a.attribute("name").value()))
      error(a, "automatic control \"" + std::string(a.attribute("name").value()) +
                   "\" has no <control> of that name in " + where);
}

// A lookup of form A considers every form whose name starts with A; that is meant only for the
// variants of A (the same screen at other sizes or for other devices).
void Parser::check_forms() {
  // When s is shorter than the prefix, compare sees unequal lengths and the result is false.
  auto starts = [](const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
  };
  for (const FormSource& b : forms_) {
    if (!b.variant_of.empty() && !starts(b.name, b.variant_of))
      diagnostics_.push_back(
          {b.line, false, "variant-of \"" + b.variant_of + "\" is not the start of \"" + b.name + "\""});
    // Tests each form against each shorter name. Names of equal length are skipped, which also
    // keeps a form from being compared with itself.
    for (const FormSource& a : forms_) {
      if (a.name.size() >= b.name.size() || !starts(b.name, a.name)) continue;
      // Two cases are intended: b is marked as a variant of a, or both are variants of the same
      // form. With "Main_2" and "Main_20" both marked variant-of "Main", the first being a prefix
      // of the second is no error.
      if (b.variant_of == a.name || (!b.variant_of.empty() && b.variant_of == a.variant_of)) continue;
      diagnostics_.push_back({b.line, false,
                              "form \"" + a.name + "\" is a prefix of form \"" + b.name +
                                  "\": a lookup of \"" + a.name + "\" may choose \"" + b.name +
                                  "\"; mark it variant-of=\"" + a.name + "\" or rename one"});
    }
  }
}

// The stems against the files beside the source, as the run-time loader would find them.
void Parser::check_pictures(std::vector<PictureFile>& files) {
  // Each stem is resolved once, however many properties use it. Its resolution errors are
  // therefore reported at the line of the first use.
  std::map<std::string, StemFiles> stems;
  // Keeps the list free of repeated paths, since different stems may lead to the same file. Absent
  // files are ignored.
  auto add_file = [&](const std::optional<PictureFile>& f) {
    if (f && std::none_of(files.begin(), files.end(), [&](const PictureFile& g) { return g.path == f->path; }))
      files.push_back(*f);
  };
  for (const PictureUse& use : picture_uses_) {
    auto [it, first] = stems.try_emplace(use.stem);
    if (first) {
      // The folder is dereferenced without a test: run() calls this method only when it is set.
      it->second = resolve_stem(*options_.picture_folder, use.stem, options_.pack);
      for (const std::string& e : it->second.errors) diagnostics_.push_back({use.line, false, e});
      for (const auto* f : {&it->second.color, &it->second.mask, &it->second.color_x2, &it->second.mask_x2})
        add_file(*f);
    }
    // Runs for every use, not just the first, because each may have its own corners. A file that
    // was not found is passed over.
    auto inside = [&](const std::optional<PictureFile>& f, int factor) {
      if (!f || (use.end_x * factor <= f->width && use.end_y * factor <= f->height)) return;
      diagnostics_.push_back({use.line, false,
                              "picture corners reach " + std::to_string(use.end_x * factor) + "," +
                                  std::to_string(use.end_y * factor) + ", outside the " +
                                  std::to_string(f->width) + "x" + std::to_string(f->height) + " bitmap \"" +
                                  f->member + "\""});
    };
    inside(it->second.color, 1);
    // Corners are given for scale 1 and doubled for the "_x2" picture: an end of 16,16 needs at
    // least 32x32 pixels there.
    inside(it->second.color_x2, 2);
  }
}

// Parses, checks, writes, then sorts the messages. The two early returns leave bytes empty, so
// Compiled::ok() is false, and put their message straight into the result, because diagnostics_ is
// moved there only further down.
Compiled Parser::run() {
  Compiled out;
  pugi::xml_document doc;
  pugi::xml_parse_result parsed =
      doc.load_buffer(source_.data(), source_.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    out.diagnostics.push_back({line_at(static_cast<std::size_t>(parsed.offset)), false,
                               std::string("XML: ") + parsed.description()});
    return out;
  }
  pugi::xml_node root = doc.document_element();
  if (std::string_view(root.name()) != "skin") {
    out.diagnostics.push_back({line_of(root), false, "the document element must be <skin>"});
    return out;
  }
  // After a bad <skin> tag the name and devices stay empty, but parsing goes on so that the rest
  // of the source is still checked.
  if (attributes(root, {"name"}, {"devices"})) {
    skin_.name = text(root, "name");
    skin_.devices = text(root, "devices");
  }
  no_text(root);
  for (pugi::xml_node e : root.children()) {
    if (e.type() != pugi::node_element) continue;
    std::string_view tag = e.name();
    if (tag == "resolution") {
      if (!attributes(e, {"width", "height"}, {})) continue;
      auto w = number(e, "width", 1, INT32_MAX), h = number(e, "height", 1, INT32_MAX);
      if (w && h) skin_.resolutions.push_back({static_cast<std::int32_t>(*w), static_cast<std::int32_t>(*h)});
    } else if (tag == "kind") {
      if (!attributes(e, {"name"}, {"class"})) continue;
      no_text(e);
      std::string cls = e.attribute("class").value();
      if (!cls.empty() && !contains(classes, cls))
        error(e, "unknown class \"" + cls + "\" (known: " + join(classes) + ")");
      // node() passes over <control> and <auto> without a word because they are legal in a form,
      // so inside a kind they have to be reported here.
      for (pugi::xml_node c : e.children())
        if (c.type() == pugi::node_element &&
            (std::string_view(c.name()) == "control" || std::string_view(c.name()) == "auto"))
          error(c, std::string("<") + c.name() + "> belongs in a <form>");
      std::string name = e.attribute("name").value();
      // A kind is checked as a control, so the unsupported keys are refused here too, with those
      // of its class if one is given.
      node(e, skin_.kind(utf8_to_utf16(name)), "kind \"" + name + "\"", cls, true);
    } else if (tag == "form") {
      form(e);
    } else {
      error(e, std::string("unknown element <") + e.name() + "> in <skin>");
    }
  }
  // Must follow the loop: a form may be a prefix of one that comes later in the source.
  check_forms();
  if (options_.picture_folder) check_pictures(out.picture_files);

  out.diagnostics = std::move(diagnostics_);
  bool failed = std::any_of(out.diagnostics.begin(), out.diagnostics.end(),
                            [](const Diagnostic& d) { return !d.warning; });
  if (!failed) {
    skinwriter::Output written = skinwriter::write(skin_);
    if (written.ok())
      out.bytes = std::move(written.bytes);
    else
      out.diagnostics.push_back({0, false, utf16_to_utf8(written.error)});
  }
  std::stable_sort(out.diagnostics.begin(), out.diagnostics.end(),
                   [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
  out.skin = std::move(skin_);
  return out;
}

// --- Dump ---------------------------------------------------------------------------------------

class Dumper {
 public:
  // Keeps a reference, so the file must outlive the dumper.
  explicit Dumper(const skinner::SkinFile& f) : f_(f) {}
  std::string run();

 private:
  std::string u8(const std::wstring& s) const { return utf16_to_utf8(s); }
  void properties(pugi::xml_node out, std::uint32_t node);
  // Visits the left subtree, the node, then the right one, which gives the order of the stored
  // search tree. Node 0 stands for no node and ends the recursion, whose depth is the height of
  // the tree.
  void in_order(std::uint32_t node, const std::function<void(std::uint32_t)>& visit) const {
    if (!node) return;
    in_order(f_.left_child(node), visit);
    visit(node);
    in_order(f_.right_child(node), visit);
  }
  const skinner::SkinFile& f_;
};

void Dumper::properties(pugi::xml_node out, std::uint32_t node) {
  using skinner::Table;
  const std::vector<std::wstring> stems = f_.picture_stems(), fonts = f_.font_descriptions();
  for (int t = 0; t < 6; ++t) {
    auto table = static_cast<Table>(t);
    // The range is half open and measured in the file's own offsets. The step depends on the
    // table, as the records differ in size.
    auto [begin, end] = f_.table_range(node, table);
    for (std::uint32_t r = begin; r < end; r += skinner::record_size(table)) {
      pugi::xml_node p = out.append_child(type_names[t]);
      // The name is read through integer_record whatever the table, which relies on every record
      // type keeping its name at the same place.
      p.append_attribute("key") = u8(f_.text_at(f_.integer_record(r).name)).c_str();
      switch (table) {
        case Table::integer:
          p.append_attribute("value") = f_.integer_record(r).value;
          break;
        case Table::point:
          p.append_attribute("x") = f_.point_record(r).x;
          p.append_attribute("y") = f_.point_record(r).y;
          break;
        case Table::string:
          p.append_attribute("value") = u8(f_.text_at(f_.string_record(r).value)).c_str();
          break;
        case Table::picture: {
          skinner::PictureNode pic = f_.picture_record(r);
          p.append_attribute("stem") = u8(stems[pic.index]).c_str();
          std::ostringstream corners;
          // The same order of x y pairs that Parser::property reads, so the attribute can be
          // compiled again as it is.
          corners << pic.source_origin_x << ' ' << pic.source_origin_y << ' ' << pic.inner_origin_x << ' '
                  << pic.inner_origin_y << ' ' << pic.inner_end_x << ' ' << pic.inner_end_y << ' '
                  << pic.source_end_x << ' ' << pic.source_end_y;
          p.append_attribute("corners") = corners.str().c_str();
          // Left out when not set, since the parser takes a missing stretch as 0.
          if (pic.stretch) p.append_attribute("stretch") = 1;
          break;
        }
        case Table::color: {
          skinner::ColorNode c = f_.color_record(r);
          // Alpha is always written: a source colour "#336699" comes back as "#336699FF", which
          // compiles to the same value.
          p.append_attribute("value") =
              platform::text::format("#%02X%02X%02X%02X", c.red, c.green, c.blue, c.alpha).c_str();
          break;
        }
        case Table::font:
          p.append_attribute("value") = u8(fonts[f_.font_record(r).index]).c_str();
          break;
      }
    }
  }
}

std::string Dumper::run() {
  pugi::xml_document doc;
  pugi::xml_node skin = doc.append_child("skin");
  skin.append_attribute("name") = u8(f_.name()).c_str();
  if (!f_.devices().empty()) skin.append_attribute("devices") = u8(f_.devices()).c_str();
  for (int i = 0; i < 32; ++i) {
    skinner::DesignResolution r = f_.resolution(i);
    // A slot of 0 by 0 is unused. Writing it out would make the dump fail to compile, since the
    // parser wants at least 1 for both.
    if (r.width == 0 && r.height == 0) continue;
    pugi::xml_node e = skin.append_child("resolution");
    e.append_attribute("width") = r.width;
    e.append_attribute("height") = r.height;
  }
  in_order(f_.kinds_root(), [&](std::uint32_t k) {
    pugi::xml_node e = skin.append_child("kind");
    e.append_attribute("name") = u8(f_.node_name(k)).c_str();
    properties(e, k);
  });
  // Which forms are variants is not stored; a form whose name starts with another form's name is
  // shown as a variant of the shortest such form, so that the dump compiles again.
  std::vector<std::wstring> form_names;
  // All names are gathered in a first walk because the choice of variant-of below compares each
  // form with every other.
  in_order(f_.forms_root(), [&](std::uint32_t form) { form_names.push_back(f_.node_name(form)); });
  in_order(f_.forms_root(), [&](std::uint32_t form) {
    pugi::xml_node e = skin.append_child("form");
    std::wstring name = f_.node_name(form);
    e.append_attribute("name") = u8(name).c_str();
    const std::wstring* base = nullptr;
    // Taking the shortest prefix gives related forms one common base. "Main", "Main_2" and
    // "Main_20" yield variant-of "Main" for the last two, which check_forms accepts; naming
    // "Main_2" as the base of "Main_20" would leave its match with "Main" an error.
    for (const std::wstring& other : form_names)
      if (other.size() < name.size() && name.compare(0, other.size(), other) == 0 &&
          (!base || other.size() < base->size()))
        base = &other;
    if (base) e.append_attribute("variant-of") = u8(*base).c_str();
    properties(e, form);
    for (std::uint32_t i = 0; i < f_.auto_control_count(form); ++i) {
      auto [control, kind] = f_.auto_control(form, i);
      pugi::xml_node a = e.append_child("auto");
      a.append_attribute("name") = u8(control).c_str();
      a.append_attribute("kind") = u8(kind).c_str();
    }
    in_order(f_.controls_root(form), [&](std::uint32_t c) {
      pugi::xml_node ce = e.append_child("control");
      ce.append_attribute("name") = u8(f_.node_name(c)).c_str();
      properties(ce, c);
    });
  });
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

}  // namespace

// A fresh Parser for each call, so nothing carries over from one source to the next.
Compiled compile(std::string_view source, const Options& options) {
  return Parser(source, options).run();
}

std::string format(const std::string& file, const Diagnostic& d) {
  std::string where = d.line ? file + ":" + std::to_string(d.line) : file;
  return where + ": " + (d.warning ? "warning: " : "error: ") + d.message;
}

std::string dump(const skinner::SkinFile& file) {
  return Dumper(file).run();
}

}  // namespace skinc
