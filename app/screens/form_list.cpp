// The list of stored tracks: rows, sorting, drawing, the item menu, rename, delete and opening.
#include "app/screens/form_list.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "app/dialogs/form_message.h"
#include "app/screens/form_view.h"
#include "app/screens/stored_tracks.h"
#include "foundation/file_ops.h"
#include "foundation/path.h"
#include "foundation/wait_cursor.h"
#include "model/document.h"
#include "model/marks.h"
#include "model/units.h"
#include "platform/window/message_box.h"
#include "ui/controls/state_style.h"
#include "ui/draw/canvas.h"
#include "ui/form_window.h"
#include "ui/menu/menu.h"
#include "ui/menu/menu_item.h"

// Shows the stored track archives as a grid inside a form and carries out what the user picks for
// a row. The questions, the popup menu and the viewer are reached through replaceable functions.
// The list fills its rows from the document's current track and the storage folders; Enter or a
// tap opens the row's menu, from which renaming and deleting stay in the list while Select travels
// to the form. The form then views the live track or unpacks the archive, and stores it back if
// something changed. A busy flag on the list shuts out further commands meanwhile.
FormListSeams FormListSeams::defaults(Document& document) {
  FormListSeams seams;
  // The document is captured by reference here and in the view function, so it must outlive the
  // seams.
  seams.ask = [&document](skinner::Form& parent, const std::wstring& caption, const std::wstring& text,
                          const std::wstring& form_name) {
    FormMessage message(&parent, document.dialog_properties(), caption, text, form_name);
    return message.run();
  };
  seams.popup = [](skinner::Form& form, const skinner::MenuItem& menu, skinner::Point point) {
    return skinner::show_popup_menu(form, menu, point);
  };
  seams.view = [&document](skinner::Form& parent, skinner::Properties& properties, MarkedTrack* track) {
    run_track_viewer(&parent, properties, document, track);
  };
  return seams;
}

// ---- ListTracks ---------------------------------------------------------------------------------

ListTracks::ListTracks(skinner::Form& form, const std::wstring& name, int32_t kind, Document& document,
                       const FormListSeams& seams)
    : ControlGrid(form, name, kind),
      document_(document),
      seams_(seams),
      edit_in_list_(container(), L"EditInList", skinner::KIND_SKIN_KIND),
      documents_(os::path_expand(L"%my_documents%")) {
  load_properties();
  edit_in_list_.set_visible(false);
  refill();
  set_current_row(0);
}

ListTracks::~ListTracks() = default;

std::wstring ListTracks::current_track_path() const {
  MarkedTrack* track = document_.track();
  if (!track || track->track().count(0) == 0) return std::wstring();
  // Expanded because the rows hold expanded paths and are matched by exact comparison.
  return os::path_expand(kmz_file_name(document_.export_folder(), track->date, false));
}

void ListTracks::load_properties() {
  // The present widths serve as the fallback values, while the pictures below fall back to an
  // empty one.
  size_width_ = get_scaled_int(L"SizeWidth", size_width_);
  icon_width_ = get_scaled_int(L"IconWidth", icon_width_);
  const skinner::Picture none;
  item_even_ = get_picture(L"ItemEven", none);
  line_normal_ = get_picture(L"LineNormal", none);
  line_even_ = get_picture(L"LineEven", none);
  line_selected_ = get_picture(L"LineSelected", none);
  current_track_ = get_picture(L"CurrentTrack", none);
  main_memory_ = get_picture(L"MainMemory", none);
  storage_card_ = get_picture(L"StorageCard", none);
}

void ListTracks::reload_properties() {
  ControlGrid::reload_properties();
  load_properties();
}

void ListTracks::refill() {
  rows_.clear();
  const std::wstring current = current_track_path();
  // The current track goes in before the folders are walked, so that on_file finds its path taken.
  // Its size comes from the open track rather than from a file, and a non-empty path already
  // proves that the document has a track.
  if (!current.empty()) add_row(Row{current, size_text(document_.track()->size()), kind_current, false, {}});
  std::vector<std::wstring> folders;
  document_.storage_folders(folders);
  for (const std::wstring& folder : folders) {
    // on_file checks each path against this folder, so it must be set before the walk starts.
    listing_ = folder;
    find(folder, L"*.kmz", L"*", false);
  }
  listing_.clear();
  sort_rows();
  refresh();
}

// Paths are compared exactly: on this file system two names that differ in case are two files.
void ListTracks::add_row(const Row& row) {
  for (Row& existing : rows_) {
    if (existing.path != row.path) continue;
    // Overwriting in place keeps a path from getting two rows.
    existing = row;
    return;
  }
  rows_.push_back(row);
}

bool ListTracks::on_file(const std::wstring& path) {
  // Only what lies directly in the folder walked: every later command acts on the row's path.
  if (!os::path_is_in_folder(listing_, path)) return true;
  const std::wstring p = os::path_expand(path);
  // A path can turn up again, for instance as the already written archive of the current track.
  // The first row wins, so that one stays kind_current and remains barred from renaming and
  // deleting.
  const bool known = std::any_of(rows_.begin(), rows_.end(), [&](const Row& row) { return row.path == p; });
  if (!known)
    rows_.push_back(Row{p,
                        size_text(os::FileInfo(p).size()),
                        os::path_is_under(documents_, p) ? kind_main_memory : kind_storage_card,
                        false,
                        {}});
  return true;
}

void ListTracks::sort_rows() {
  // The file times are read once before sorting, so the comparison works on fixed values and does
  // not go to the disk. A missing file gets a default time.
  for (Row& row : rows_) {
    const os::FileInfo info(row.path);
    row.exists = info.exists();
    row.created = row.exists ? info.created() : DateTime();
  }
  std::sort(rows_.begin(), rows_.end(), compare_rows);
}

bool ListTracks::compare_rows(const Row& a, const Row& b) {
  // There is one current track at most; a row never goes before itself.
  if (a.kind == kind_current) return b.kind != kind_current;
  if (b.kind == kind_current) return false;
  if (a.exists && b.exists) return a.created.later_than(b.created);
  return os::path_stem(os::path_canonical(b.path)) < os::path_stem(os::path_canonical(a.path));
}

// Null when the list is empty or no valid row is current. The pointer goes into rows_, so it must
// not be kept across anything that can change the rows.
const ListTracks::Row* ListTracks::current() const {
  const int32_t r = current_row();
  return r >= 0 && r < row_count() ? &rows_[static_cast<size_t>(r)] : nullptr;
}

int32_t ListTracks::column_width(int32_t column) const {
  switch (column) {
    case 0:
      return icon_width_;
    case 1:
      return -1;
    case 2:
      // This column holds nothing but the dividing line, so it is as wide as that picture.
      return line_normal_.get_size().x;
    case 3:
      return size_width_;
    default:
      return -1;
  }
}

const skinner::Picture& ListTracks::kind_icon(int kind) const {
  if (kind == kind_current) return current_track_;
  if (kind == kind_storage_card) return storage_card_;
  return main_memory_;
}

void ListTracks::draw_cell(int32_t column, int32_t row, skinner::Canvas& canvas, skinner::Point origin,
                           skinner::Point size, bool selected, bool highlighted) {
  if (row < 0 || row >= row_count()) return;
  const Row& r = rows_[static_cast<size_t>(row)];
  const skinner::StateStyle& s = style_for(selected, highlighted);
  const bool odd = row % 2 != 0;
  // Even rows have their own background and odd rows take the style's picture; a selected row uses
  // the style's picture either way. Unselected row 0 thus gets item_even_ with line_even_ in
  // column 2, and row 1 gets s.picture with line_normal_.
  const skinner::Picture& back = column == 2 ? (selected ? line_selected_
                                                : odd    ? line_normal_
                                                         : line_even_)
                                             : (selected || odd ? s.picture : item_even_);
  back.draw(canvas, origin, size);
  if (column == 0) {
    const skinner::Picture& icon = kind_icon(r.kind);
    const skinner::Point is = icon.get_size();
    icon.draw(canvas, {origin.x + (size.x - is.x) / 2, origin.y + (size.y - is.y) / 2}, is);
  } else if (column == 1) {
    s.font.draw_text_ellipsis(canvas, s.color, os::path_stem(r.path), origin, size, 0, 1);
  } else if (column == 3) {
    s.font.draw_text_ellipsis(canvas, s.color, r.size_text, origin, size, 1, 1);
  }
}

bool ListTracks::on_key_down(skinner::Key key) {
  if (busy_) return true;
  // While a name is being edited, Enter and the arrows go on to the grid instead of opening the
  // menu or moving the row.
  if (inplace_control() == nullptr) {
    if (key == skinner::KEY_ENTER) {
      show_item_menu({0, 0});
      return true;
    }
    const int32_t rows = row_count();
    if ((key == skinner::KEY_LEFT || key == skinner::KEY_RIGHT) && rows > 0) {
      const int32_t r = current_row();
      // Left and right move by ten rows and stop at the ends: with 25 rows, left from row 4 gives
      // max(-6, 0) = 0 and right from row 18 gives min(28, 24) = 24.
      set_current_row(key == skinner::KEY_LEFT ? std::max(r - 10, 0) : std::min(r + 10, rows - 1));
      // Asking for both neighbours keeps the rows around the new one in view too.
      ensure_row_visible(current_row() - 1);
      ensure_row_visible(current_row() + 1);
      set_rect(position(), this->size());
      invalidate();
      return true;
    }
  }
  return ControlGrid::on_key_down(key);
}

void ListTracks::on_item_click_broadcast(skinner::Control*, const skinner::GridCellEvent& cell) {
  show_item_menu(cell.form_position);
}

skinner::MenuItem ListTracks::item_menu(const Row& row) const {
  skinner::MenuItem menu(L"", L"");
  menu.items.add(skinner::MenuItem(L"Select", translate(L"Select")));
  // The current row stands for the track the document still holds, so it can only be selected.
  // start_rename and delete_selected check this again themselves.
  if (row.kind != kind_current) {
    menu.items.add(skinner::MenuItem(L"Rename", translate(L"Rename")));
    menu.items.add(skinner::MenuItem(L"Delete", translate(L"Delete")));
  }
  return menu;
}

void ListTracks::show_item_menu(skinner::Point point) {
  const Row* row = current();
  if (busy_ || !row) return;
  const int32_t r = current_row();
  const skinner::Point origin = cell_origin(0, r);
  const int32_t height = cell_size(0, r).y;
  skinner::Point at = point;
  // Enter passes {0, 0}, which stands for no tap position. The menu then opens inside the name
  // cell: with the cell at (40, 60) and a height of 20 it appears at (60, 70).
  if (point == skinner::Point{0, 0}) {
    const skinner::Point name = cell_origin(1, r);
    at = {name.x + height, name.y + height / 2};
  } else if (point.x < origin.x || point.x > origin.x + size().x || point.y < origin.y ||
             point.y > origin.y + height) {
    return;  // a tap beside the current row
  }
  // The row pointer is not used once the menu has returned; each command looks up the current row
  // afresh.
  const std::wstring id = seams_.popup(get_form(), item_menu(*row), at);
  if (id == L"Select")
    get_form().on_menu_item_click_broadcast(L"Select");
  else if (id == L"Rename")
    start_rename();
  else if (id == L"Delete")
    delete_selected();
}

void ListTracks::start_rename() {
  const Row* row = current();
  if (busy_ || !row || row->kind == kind_current) return;
  start_inplace_edit(&edit_in_list_, 1, current_row());
  // Only the stem is offered for editing, fully selected so that typing replaces it.
  const std::wstring stem = os::path_stem(row->path);
  edit_in_list_.set_text(stem);
  edit_in_list_.set_selection(0, static_cast<int32_t>(stem.size()));
}

// Uses the same seam as the questions, with a form whose answer does not matter.
void ListTracks::tell(const std::wstring& text) {
  seams_.ask(get_form(), translate(L"Warning"), text, L"MessageOk");
}

// Takes the edited text as the row's new file name. The row changes only after the file has moved;
// a cancelled edit, an unchanged name or a refused one leaves both as they were.
void ListTracks::on_inplace_edit_end_broadcast(skinner::Control*, const skinner::GridEditResult& result) {
  if (!result.commit || result.row < 0 || result.row >= row_count()) return;
  Row& row = rows_[static_cast<size_t>(result.row)];
  if (row.kind == kind_current) return;
  const RenameCheck check = check_new_name(row.path, edit_in_list_.get_text(), current_track_path());
  switch (check.problem) {
    case NameProblem::Unchanged:
      return;
    case NameProblem::None:
      break;
    case NameProblem::Exists:
    case NameProblem::Reserved:
      tell(translate(name_problem_key(check.problem)) + L"\n\"" + os::path_file_name(check.new_path) + L"\"");
      return;
    default:
      tell(translate(name_problem_key(check.problem)));
      return;
  }
  // The move never replaces a file; when it fails the row keeps naming the old one.
  os::FileInfo old(row.path);
  if (!old.move_to(check.new_path)) {
    tell(translate(L"Not_renamed") + L"\n\"" + os::path_file_name(row.path) + L"\"\n" +
         os::error_text(old.last_error()));
    return;
  }
  if (!os::FileInfo(check.new_path).exists()) return;
  // Stored expanded like the other rows, since later lookups compare paths exactly.
  row.path = os::path_expand(check.new_path);
  refresh();
}

void ListTracks::delete_selected() {
  const Row* row = current();
  if (busy_ || !row || row->kind == kind_current) return;
  // A copy, because the row pointer may no longer hold after the question has been answered.
  const std::wstring path = row->path;
  const std::wstring text = translate(L"Confirm_deleting") + L"\n\"" + os::path_file_name(path) + L"\"?";
  // Anything but btnYes means no, including the empty answer of a window closed without a button.
  if (seams_.ask(get_form(), translate(L"Warning"), text, L"MessageYesNo") != L"btnYes") return;
  const int error = os::remove_file(path);
  if (error != 0) {
    tell(translate(L"Not_deleted") + L"\n\"" + os::path_file_name(path) + L"\"\n" + os::error_text(error));
    // An archive that vanished meanwhile has no row to keep.
    if (os::FileInfo(path).exists()) return;
  }
  // The answer came from a nested loop: find the row again rather than trusting the index.
  const auto it = std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.path == path; });
  if (it == rows_.end()) return;
  const int32_t at = static_cast<int32_t>(it - rows_.begin());
  rows_.erase(it);
  // The grid is told after the erase, so that it already meets the shortened list when it adjusts.
  on_rows_removed(at, 1);
  refresh();
}

// ---- FormList -----------------------------------------------------------------------------------

namespace {

// Fills in only the functions the caller left empty: given just ask, the result keeps it and takes
// the real popup and view.
FormListSeams with_defaults(FormListSeams seams, Document& document) {
  FormListSeams real = FormListSeams::defaults(document);
  if (!seams.ask) seams.ask = std::move(real.ask);
  if (!seams.popup) seams.popup = std::move(real.popup);
  if (!seams.view) seams.view = std::move(real.view);
  return seams;
}

}  // namespace

// The list is handed document_ and seams_, so both members have to be initialised before it.
FormList::FormList(skinner::Form* parent, skinner::Properties& properties, Document& document,
                   FormListSeams seams)
    : Form(parent, properties, L"FormList"),
      document_(document),
      seams_(with_defaults(std::move(seams), document)),
      menu_main_(*this, L"menuMain"),
      key_select_(*this, L"Select", L":)", 0, L"#smartphone_menu#"),
      key_close_(*this, L"Close", L":)", 1, L"#smartphone_ok#"),
      lst_tracks_(*this, L"lstTracks", skinner::KIND_FORM_CONTROL, document_, seams_) {}

FormList::~FormList() = default;

void FormList::on_menu_item_click_broadcast(const std::wstring& id) {
  // While the viewer runs (its analysis lets messages through) the list stays as it is.
  if (lst_tracks_.busy()) return;
  if (id == L"Select")
    select();
  else if (id == L"Close")
    close();
}

void FormList::select() {
  const ListTracks::Row* row = lst_tracks_.current();
  if (lst_tracks_.busy() || !row) return;
  // An archive is unpacked first and may be written back; the current track is viewed directly as
  // the document's own object, with no export here.
  if (row->kind != ListTracks::kind_current) {
    open_archive(row->path);
    return;
  }
  MarkedTrack* track = document_.track();
  if (!track) return;  // stored while the list was open
  lst_tracks_.set_busy(true);
  seams_.view(*this, get_properties(), track);
  lst_tracks_.set_busy(false);
}

// Unpacks the archive into one fixed working folder, views it from there and exports it to the
// same path if needed. Since every archive uses that folder, only one can be open at a time, which
// the busy flag ensures.
void FormList::open_archive(const std::wstring& path) {
  lst_tracks_.set_busy(true);
  std::unique_ptr<MarkedTrack> track;
  {
    WaitCursor wait;
    if (extract_track_files(path, kImportedFolder)) track = std::make_unique<MarkedTrack>(kImportedBasePath);
  }
  if (!track || !track->has_date()) {
    // The track goes first because it holds files of the folder open.
    track.reset();
    remove_track_files(kImportedFolder);  // nothing of a refused archive stays behind
    platform::window::message_box(impl().window(), lst_tracks_.translate(L"Bad_track") + L"\n" + path,
                                  lst_tracks_.translate(L"Warning"), platform::window::MB_ICONWARNING);
    lst_tracks_.set_busy(false);
    return;
  }
  const bool levels_ok = track->track().check();
  // A rebuilt track is written back even when the user changed nothing, so the archive does not
  // need the rebuild next time.
  if (!levels_ok) track->track().rebuild();
  // A copy, since the viewer works on the track itself and its marks may differ afterwards.
  const std::vector<Mark> before = track->marks;
  seams_.view(*this, get_properties(), track.get());
  if (!levels_ok || !same_marks(before, track->marks)) {
    bool stored;
    {
      // The inner block ends the wait cursor before a message box can appear.
      WaitCursor wait;
      stored = document_.export_track(track, path);
    }
    // The archive is as it was: the user should know the changes are not in it.
    if (!stored)
      platform::window::message_box(impl().window(), lst_tracks_.translate(L"Not_stored") + L"\n" + path,
                                    lst_tracks_.translate(L"Warning"), platform::window::MB_ICONWARNING);
  }
  track.reset();  // saves its marks in the working folder and closes its files
  lst_tracks_.set_busy(false);
}

void run_track_list(skinner::Form* parent, skinner::Properties& properties, Document& document) {
  std::unique_ptr<FormList> list;
  {
    WaitCursor wait;  // reading every storage folder can take a moment
    list = std::make_unique<FormList>(parent, properties, document);
  }
  // The wait cursor is already gone here; it covers only the construction, in which the list fills
  // itself.
  list->do_modal();
}
