// The list of stored tracks: the current track and every archive in the storage folders, newest
// first; an archive is opened in the viewer (unpacked, and written back when its marks or levels
// changed), renamed in place or deleted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/datetime.h"
#include "foundation/finder.h"
#include "ui/controls/edit.h"
#include "ui/controls/grid.h"
#include "ui/draw/picture.h"
#include "ui/form.h"
#include "ui/menu/menu_controls.h"

class Document;
class MarkedTrack;
namespace skinner {
class MenuItem;
}

// What the list asks of its surroundings; tests replace them to run it without nested dialogs.
struct FormListSeams {
  // A skinned message over the parent (the Document's dialog skin); the clicked button's name.
  std::function<std::wstring(skinner::Form& parent, const std::wstring& caption, const std::wstring& text,
                             const std::wstring& form_name)>
      ask;
  // The item menu at a form point; the chosen id, empty for none.
  std::function<std::wstring(skinner::Form& form, const skinner::MenuItem& menu, skinner::Point point)> popup;
  // The viewer on a track, run modally and destroyed.
  std::function<void(skinner::Form& parent, skinner::Properties& properties, MarkedTrack* track)> view;

  // The real ones: the message in the Document's dialog skin, the skin's popup menu, the viewer.
  static FormListSeams defaults(Document& document);
};

class ListTracks : public skinner::ControlGrid,
                   public skinner::GridSelectionStrategySingleRow,
                   public os::Finder {
 public:
  static constexpr int32_t columns = 4;
  enum Kind : int { kind_current = 0, kind_main_memory = 1, kind_storage_card = 2 };

  struct Row {
    std::wstring path;  // expanded archive path; for the current track its archive-to-be
    std::wstring size_text;
    int kind = kind_main_memory;
    // The file as the sort found it, looked up once per row before sorting: a file that goes or
    // comes meanwhile cannot change an answer the sort already relied on.
    bool exists = false;
    DateTime created;  // local
  };

  ListTracks(skinner::Form& form, const std::wstring& name, int32_t kind, Document& document,
             const FormListSeams& seams);
  ~ListTracks() override;

  void on_item_click_broadcast(skinner::Control* sender, const skinner::GridCellEvent& cell) override;
  void on_inplace_edit_end_broadcast(skinner::Control* sender,
                                     const skinner::GridEditResult& result) override;
  bool on_key_down(skinner::Key key) override;
  void reload_properties() override;
  void draw_cell(int32_t column, int32_t row, skinner::Canvas& canvas, skinner::Point origin,
                 skinner::Point size, bool selected, bool highlighted) override;
  int32_t column_width(int32_t column) const override;
  int32_t row_count() const override { return static_cast<int32_t>(rows_.size()); }
  int32_t column_count() const override { return columns; }
  using skinner::GridSelectionStrategySingleRow::is_highlighted;
  bool on_file(const std::wstring& path) override;

  // The current track (when it has points) and the archives of every storage folder, sorted.
  void refill();
  // Takes the place of the row with the same path, else appends it.
  void add_row(const Row& row);
  // Looks up each row's file, then sorts the rows with compare_rows (an unstable sort).
  void sort_rows();
  // True when a goes before b: the current track first; two existing files newest first (equal
  // times are equal); otherwise by the lower-case name without folder and extension, descending.
  static bool compare_rows(const Row& a, const Row& b);
  // The entries the item menu offers for a row: Select, and for an archive Rename and Delete.
  skinner::MenuItem item_menu(const Row& row) const;
  // The item menu of the current row, at a tap (which must hit that row) or, for (0, 0), beside
  // its name.
  void show_item_menu(skinner::Point point);
  void start_rename();
  void delete_selected();
  void load_properties();

  // The current row, or null when there is none.
  const Row* current() const;
  const std::vector<Row>& rows() const { return rows_; }
  skinner::ControlEdit& edit_in_list() { return edit_in_list_; }
  int32_t size_width() const { return size_width_; }
  int32_t icon_width() const { return icon_width_; }
  // While set (the viewer runs) the list takes no command of its own.
  void set_busy(bool busy) { busy_ = busy; }
  bool busy() const { return busy_; }

 private:
  const skinner::Picture& kind_icon(int kind) const;
  // A message with the OK button over the list's form.
  void tell(const std::wstring& text);
  // The current track's archive-to-be, expanded; empty without a current track that has points.
  std::wstring current_track_path() const;

  Document& document_;
  const FormListSeams& seams_;
  std::vector<Row> rows_;
  int32_t size_width_ = 0;
  int32_t icon_width_ = 0;
  skinner::Picture item_even_, line_normal_, line_even_, line_selected_, current_track_, main_memory_,
      storage_card_;
  skinner::ControlEdit edit_in_list_;
  std::wstring documents_;  // the expanded documents folder: archives under it are in main memory
  std::wstring listing_;    // the storage folder being walked by refill
  bool busy_ = false;
};

class FormList : public skinner::Form {
 public:
  // An empty seam is the real one (FormListSeams::defaults).
  FormList(skinner::Form* parent, skinner::Properties& properties, Document& document,
           FormListSeams seams = {});
  ~FormList() override;

  void on_menu_item_click_broadcast(const std::wstring& id) override;
  // Opens the current row: the current track in the viewer, or an archive unpacked.
  void select();
  // Unpacks the archive, shows it, and stores it again when the marks changed or the levels had
  // to be rebuilt. An archive that cannot be unpacked whole shows "Bad_track" and is left as it was.
  void open_archive(const std::wstring& path);

  ListTracks& list() { return lst_tracks_; }

 private:
  Document& document_;
  FormListSeams seams_;
  skinner::ControlMenuMain menu_main_;
  skinner::MenuMainButton key_select_;
  skinner::MenuMainButton key_close_;
  ListTracks lst_tracks_;
};

// The main screen's command "Analyse": the list over the parent, run modally and destroyed.
void run_track_list(skinner::Form* parent, skinner::Properties& properties, Document& document);
