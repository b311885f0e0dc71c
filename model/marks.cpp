// Marks, the marks file and the marked track.
#include "model/marks.h"

#include <algorithm>
#include <map>
#include <utility>

#include "foundation/file_ops.h"
#include "foundation/log.h"
#include "foundation/path.h"
#include "foundation/text.h"
#include "foundation/xml.h"
#include "model/units.h"

const wchar_t* mark_type_key(int32_t type) {
  switch (type) {
    case MarkType::Break:
      return L"Break";
    case MarkType::Disconnect:
      return L"Disconnect";
    case MarkType::Pass:
      return L"Pass";
    case MarkType::Pushpin:
      return L"Pushpin";
    case MarkType::Track_begin:
      return L"Track_begin";
    default:
      return nullptr;
  }
}

std::wstring mark_display_name(const Mark& mark) {
  if (!mark.name.empty()) return mark.name;
  const wchar_t* key = mark_type_key(mark.type);
  return key ? unit_word(key) : std::wstring();
}

bool same_marks(const std::vector<Mark>& a, const std::vector<Mark>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Mark& x, const Mark& y) {
    return x.index == y.index && x.type == y.type && x.value == y.value && x.checked == y.checked;
  });
}

namespace {

// Starts from the scratch mark and takes each attribute that is present and readable.
Mark read_mark(const XmlNode& node) {
  Mark mark;
  xml_get_attribute(node, L"name", mark.name);
  int number = 0;
  if (xml_get_int(node, L"index", number)) mark.index = number;
  if (xml_get_int(node, L"type", number)) mark.type = number;
  std::wstring text;
  double value = 0.0;
  if (xml_get_attribute(node, L"value", text) &&
      liba::parse_double(value, text.data(), text.data() + text.size()))
    mark.value = value;
  xml_get_bool(node, L"checked", mark.checked);
  return mark;
}

}  // namespace

TrackMarks::TrackMarks(const std::wstring& base_path) : base_path(base_path) {
  const std::wstring file = marks_file_path();
  if (os::file_size(file) > kMaxMarksFileSize) {
    const std::wstring kept = os::keep_aside(file);
    log_stream() << L"TrackMarks: " << os::path_expand(file) << L" is larger than a marks file can be, "
                 << (kept.empty() ? L"not read" : L"kept as " + os::path_expand(kept)) << L"\n";
    return;
  }
  XmlNode track = xml_find_child(xml_load(file, kMaxMarksFileSize), L"Track");
  std::wstring text;
  if (xml_get_attribute(track, L"date", text)) date = DateTime::from_compact(text);

  // As put_mark for each mark in turn (a later duplicate replaces the earlier one in its place),
  // with the positions kept in a map so a long file does not cost a scan per mark.
  std::map<std::pair<int32_t, int32_t>, size_t> positions;
  XmlNode list = xml_find_child(track, L"Marks");
  for (XmlNode node = xml_child_at(list, 0); node; node = xml_next_sibling(node)) {
    // Only mark elements: a comment or stray text between them is no mark at index 0.
    if (xml_node_name(node) != L"Mark") continue;
    Mark mark = read_mark(node);
    auto [at, added] = positions.try_emplace({mark.index, mark.type}, marks.size());
    if (added)
      marks.push_back(std::move(mark));
    else
      marks[at->second] = std::move(mark);
  }
  sort();
}

void TrackMarks::reset() {
  date = DateTime();
  marks.clear();
}

bool TrackMarks::has_date() const {
  return !base_path.empty() && !date.empty();
}

bool TrackMarks::save() const {
  if (base_path.empty()) return false;
  XmlNode document = xml_new_document();
  XmlNode track = xml_append_element(document, L"Track");
  xml_set_attribute(track, L"date", date.to_compact_seconds());
  XmlNode list = xml_append_element(track, L"Marks");
  std::wstring value;
  for (const Mark& mark : marks) {
    XmlNode node = xml_append_element(list, L"Mark");
    xml_set_attribute(node, L"name", mark.name);
    xml_set_int(node, L"index", mark.index);
    xml_set_int(node, L"type", mark.type);
    liba::convert_to_wide(liba::format_double(mark.value), value);
    xml_set_attribute(node, L"value", value);
    xml_set_bool(node, L"checked", mark.checked);
  }
  // xml_save writes a temporary file beside the target and renames it over: never a cut file.
  return xml_save(document, marks_file_path());
}

void TrackMarks::put_mark(const Mark& mark) {
  auto same = std::find(marks.begin(), marks.end(), mark);
  if (same != marks.end())
    *same = mark;
  else
    marks.push_back(mark);
}

void TrackMarks::sort() {
  std::stable_sort(marks.begin(), marks.end());
}

namespace {

template <class Predicate>
int first_position(const std::vector<Mark>& marks, Predicate predicate) {
  auto found = std::find_if(marks.begin(), marks.end(), predicate);
  return static_cast<int>(found - marks.begin());
}

template <class Predicate>
int last_position(const std::vector<Mark>& marks, Predicate predicate) {
  auto found = std::find_if(marks.rbegin(), marks.rend(), predicate);
  return found == marks.rend() ? static_cast<int>(marks.size()) : static_cast<int>(marks.rend() - found) - 1;
}

}  // namespace

int TrackMarks::start_index() const {
  return first_position(marks, [](const Mark& m) { return m.type > MarkType::Pushpin; });
}

int TrackMarks::pass_index() const {
  return last_position(marks, [](const Mark& m) { return m.type == MarkType::Pass; });
}

int TrackMarks::break_index() const {
  return last_position(marks, [](const Mark& m) { return m.type == MarkType::Break; });
}

void TrackMarks::checked_range(int end, int& first, int& last) const {
  first = 0;
  last = end;
  const size_t count = marks.size();
  size_t p = count;
  for (size_t i = 0; i < count; ++i) {
    if (marks[i].checked && marks[i].index < end) {
      first = marks[i].index;
      p = i;
      break;
    }
  }
  for (size_t i = count; i > p; --i) {
    if (!marks[i - 1].checked) continue;
    last = i < count ? marks[i].index : end;
    break;
  }
}

MarkedTrack::MarkedTrack(const std::wstring& base_path, gps::Track::Settings settings)
    : TrackMarks(base_path), track_(base_path, std::move(settings)) {}

bool MarkedTrack::save() {
  const bool handed = track_.hand_off();
  return TrackMarks::save() && handed;
}

MarkedTrack::~MarkedTrack() {
  // A destructor cannot report: owners that must know save first; the log tells of the rest.
  if (!save())
    log_stream() << L"MarkedTrack: the files of " << os::path_expand(base_path) << L" could not be written out whole\n";
  // track_ is destroyed after this body: the levels are written out and closed after the save.
}

void MarkedTrack::clear() {
  reset();
  track_.clear();
}

int64_t MarkedTrack::size() {
  return static_cast<int64_t>(os::FileInfo(marks_file_path()).size()) + track_.total_size();
}
