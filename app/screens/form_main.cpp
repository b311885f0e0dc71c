// The recording screen: its texts from the Document's hints, the drawn track under its budget,
// the zoom, the "Menu" popup and the commands.
#include "app/screens/form_main.h"

#include <algorithm>
#include <cwctype>
#include <memory>

#include "app/dialogs/form_about.h"
#include "app/dialogs/form_gps_scanner.h"
#include "app/dialogs/form_message.h"
#include "app/dialogs/form_note.h"
#include "app/screens/form_list.h"
#include "foundation/file_ops.h"
#include "foundation/finder.h"
#include "foundation/log.h"
#include "foundation/path.h"
#include "foundation/text.h"
#include "model/units.h"
#include "platform/window/idle.h"
#include "ui/device.h"
#include "ui/menu/menu_item.h"
#include "ui/skin/properties.h"

namespace {

// The product line under the name and version comes from the language file.
constexpr wchar_t kProductName[] = L"Morlenta 0.1\n";

// Collects the names of the files it is shown.
class LanguageFinder : public os::Finder {
 public:
  bool on_file(const std::wstring& path) override {
    files.push_back(path);
    return true;
  }
  std::vector<std::wstring> files;
};

skinner::MenuItem entry(const skinner::Properties& properties, const std::wstring& id) {
  return skinner::MenuItem(id, properties.translate(id));
}

// A whole decimal number, nothing before or after it.
bool whole_int(const std::wstring& text, int& out) {
  if (text.empty() || text.size() > 9) return false;
  if (!std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) return false;
  return liba::text_to_int(text, out);
}

}  // namespace

std::vector<std::wstring> find_language_files(const std::wstring& folder) {
  LanguageFinder finder;
  finder.find(folder, L"*.lng", L"", false);
  std::sort(finder.files.begin(), finder.files.end());
  return finder.files;
}

FormMain::FormMain(Document& document, skinner::Form* parent, skinner::Properties& properties)
    : Form(parent, properties, L"FormMain"),
      document_(document),
      menu_main_(*this, L"menuMain"),
      menu_(*this, L"Menu", L":)", 0, L"#smartphone_menu#"),
      pushpin_key_(*this, L"Pushpin", L":)", 1, L"#smartphone_ok#"),
      ctrl_gps_(nullptr, *this, L"ctrlGPS"),
      frm_head_(*this, L"frmHead"),
      frm_scale_(*this, L"frmScale"),
      frm_speed_(*this, L"frmSpeed"),
      frm_height_(*this, L"frmHeight"),
      frm_distance_(*this, L"frmDistance"),
      frm_duration_(*this, L"frmDuration"),
      btn_zoom_in_(*this, L"btnZoomIn"),
      btn_zoom_out_(*this, L"btnZoomOut"),
      btn_pushpin_(*this, L"btnPushpin"),
      ctrl_track_(*this, L"ctrlTrack"),
      panel_indicator_(*this, L"panelIndicator") {
  document_.add_view(this);
  // Keeps the device awake; a second late is far inside any screen-saver time, so it rides on
  // the fixes' wakes instead of waking the loop on its own.
  timer_id_ = set_timer(1.0, 1.0);
  set_scale(transformation_.scale());
  update_track();
  set_scale(1.0);
  for (skinner::Control* c : std::initializer_list<skinner::Control*>{
           &btn_zoom_in_, &btn_zoom_out_, &btn_pushpin_, &ctrl_gps_, &ctrl_track_})
    c->set_want_focus(false);
  refresh_all();
}

FormMain::~FormMain() {
  kill_timer(timer_id_);
  platform::window::allow_screen_saver();
}

void FormMain::refresh_all() {
  update(Hint{Hint::TrackChanged});
}

void FormMain::update(const Hint& hint) {
  ctrl_gps_.on_gps_change(document_.driver());
  const skinner::Properties& p = get_properties();

  std::wstring head = p.translate(L"Current_track") + L": ";
  MarkedTrack* track = document_.track();
  if (document_.is_paused()) {
    head += p.translate(L"Paused");
  } else if (track) {
    const DateTime& date = track->date;
    const int64_t day = int64_t{date.year()} * 10000 + date.month() * 100 + date.day();
    if (day != head_day_) {
      head_date_text_ = date_time_text(date, false);
      head_day_ = day;
    }
    head += head_date_text_;
  } else {
    head += p.translate(L"No_points");
  }

  std::wstring speed = frm_speed_.text(), height = frm_height_.text();
  // The analysis queue's newest point: at a fix's hint that is the fix before it, since the
  // Document analyses a fix after telling its views.
  if (hint.code == Hint::Point && !document_.analysis().recent.empty()) {
    const gps::Point& newest = document_.analysis().recent.back();
    height = distance_text(newest.altitude, false, true);
    speed = speed_text(newest.speed, true);
  }

  std::wstring duration = frm_duration_.text(), distance = frm_distance_.text();
  if (hint.code == Hint::TrackChanged) {
    if (track) {
      if (track->track().count(0) > 0) duration = duration_text(track_duration(*track));
    } else {
      duration = duration_text(0);
    }
    distance = distance_text(document_.start_mark().value, true, true);
  }

  frm_head_.set_text(head);
  frm_speed_.set_text(speed);
  frm_height_.set_text(height);
  frm_duration_.set_text(duration);
  frm_distance_.set_text(distance);

  if (hint.code == Hint::Point) {
    panel_indicator_.indicate(Hint::Point, 0.1);
  } else {
    panel_indicator_.indicate(hint.code, 5.0);
    if (hint.code == Hint::TrackChanged) update_track();
  }
}

void FormMain::set_scale(double metres_per_pixel) {
  double length = 0.0;
  const double snapped = snap_scale(metres_per_pixel, frm_scale_.size().x, length);
  transformation_.set_scale(snapped);
  // A bar too narrow to snap still shows its length (0 then), never a stale one.
  frm_scale_.set_text(distance_text(length, true, true));
}

void FormMain::update_track() {
  MarkedTrack* track = document_.track();
  if (!track || track->track().count(0) <= 0) {
    ctrl_track_.redraw_later([this] { ctrl_track_.items().clear(); });
    return;
  }
  const int n = track->track().count(0);
  const gps::Point centre = document_.analysis().recent.empty() ? track->track().get_point(n - 1)
                                                                : document_.analysis().recent.back();
  // At many fixes a second the track is drawn far less often than it changes: it is rendered
  // from its files once, at the paint, with the marks, centre and scale as they are now (every new
  // point and every mark that restyles the line comes here again).
  ctrl_track_.redraw_later([this, marks = track->marks, centre, transformation = transformation_]() mutable {
    MarkedTrack* now = document_.track();
    if (now && now->track().count(0) > 0)
      show_track_around(ctrl_track_, now->track(), marks, centre, transformation, kTrackQuota);
  });
}

void FormMain::on_click_broadcast(skinner::Control* sender, const skinner::ClickEvent&) {
  if (sender == &btn_pushpin_) {
    on_menu_item_click_broadcast(L"Pushpin");
  } else if (sender == &ctrl_gps_) {
    on_menu_item_click_broadcast(L"GPS_settings");
  } else if (sender == &btn_zoom_in_) {
    if (transformation_.scale() > kMinScale) {
      set_scale(transformation_.scale() * 0.5);
      update_track();
    }
  } else if (sender == &btn_zoom_out_) {
    if (transformation_.scale() < kMaxScale) {
      set_scale(transformation_.scale() * 2);
      update_track();
    }
  }
}

// The digit keys 1 and 3 press the zoom buttons; the release clicks them.
skinner::ControlButton* FormMain::zoom_button_for(skinner::Key key) {
  if (key == skinner::KEY_0 + 1) return &btn_zoom_out_;
  if (key == skinner::KEY_0 + 3) return &btn_zoom_in_;
  return nullptr;
}

bool FormMain::on_key_down(skinner::Key key) {
  if (Form::on_key_down(key)) return true;
  skinner::ControlButton* button = zoom_button_for(key);
  if (button) button->set_pressed(true);
  return button != nullptr;
}

bool FormMain::on_key_up(skinner::Key key) {
  if (Form::on_key_up(key)) return true;
  skinner::ControlButton* button = zoom_button_for(key);
  if (button) button->set_pressed(false);
  return button != nullptr;
}

void FormMain::on_timer(uint32_t id) {
  if (id == timer_id_) platform::window::reset_idle_timer();
  Container::on_timer(id);
}

void FormMain::on_copy_data(const std::wstring& text) {
  log_stream() << L"FormMain::on_copy_data(" << text << L")\n";
  Form::on_copy_data(text);
}

void FormMain::reload_properties() {
  Form::reload_properties();
  set_scale(transformation_.scale());
  update_track();
}

void FormMain::add_pushpin() {
  auto note = std::make_unique<FormNote>(this, get_properties(), get_properties().translate(L"Pushpin"));
  note->do_modal();
  if (!note->result().empty()) document_.add_mark(note->result(), MarkType::Pushpin, 0.0);
}

void FormMain::change_language(const std::wstring& name) {
  document_.settings.language = name;
  const std::wstring file = L"%app_path%/" + name + L".lng";
  document_.main_properties().load_language(file);
  document_.dialog_properties().load_language(file);
  if (!document_.save_settings())
    log_stream() << L"FormMain: the language " << name
                 << L" holds for this run only, the settings could not be saved\n";
  refresh_all();
}

void FormMain::on_menu_item_click_broadcast(const std::wstring& id) {
  if (id == L"Analyse") {
    run_track_list(this, get_properties(), document_);
  } else if (id == L"Pause") {
    document_.set_recording(false);
  } else if (id == L"Resume") {
    document_.set_recording(true);
  } else if (id == L"New") {
    // A track New could not close stays current and goes on recording: the Document has told
    // the user what could not be written.
    switch (document_.close_track()) {
      case Document::Closed::closed:
        break;
      case Document::Closed::shown:
        log_stream() << L"FormMain: New: the track is shown on a screen, kept\n";
        break;
      case Document::Closed::not_stored:
        log_stream() << L"FormMain: New: the track could not be stored, kept\n";
        break;
    }
    document_.set_recording(true);
    refresh_all();
  } else if (id == L"Pushpin") {
    add_pushpin();
  } else if (id == L"GPS_settings") {
    run_gps_settings(document_, this);
  } else if (id.compare(0, 6, L"Units_") == 0) {
    int system = 0;
    // Only the three systems there are: the settings file would read any other back as metric.
    if (!whole_int(id.substr(6), system) || system < 0 || system > 2) return;
    document_.settings.unit_system = system;
    if (!document_.save_settings())
      log_stream() << L"FormMain: the units hold for this run only, the settings could not be saved\n";
    set_scale(transformation_.scale());
    document_.update_all_views(Hint{Hint::TrackChanged});
  } else if (id.compare(0, 9, L"Language_") == 0) {
    change_language(id.substr(9));
  } else if (id == L"Help") {
    os::execute_file(L"%app_path%/" + get_properties().translate(L"Help_link"), L"");
  } else if (id == L"About") {
    dialogs::FormAbout about(this, document_.dialog_properties(), L"FormAbout",
                             kProductName + document_.dialog_properties().translate(L"About_product"));
    about.do_modal();
  } else if (id == L"Exit") {
    close();
  } else if (id == L"#ScreenResolution#") {
    // Both skins follow the new screen: a dialog opened later must fit it too.
    for (skinner::Properties* p : {&document_.main_properties(), &document_.dialog_properties()}) {
      const std::wstring file = p->get_file_name();
      p->load(file, skinner::get_screen_size(), {0, 0});
    }
  }
}

void FormMain::before_menu_popup_broadcast(skinner::MenuItem& item) {
  log_stream() << L"FormMain::before_menu_popup_broadcast\n";
  if (item.id != L"Menu") return;
  const skinner::Properties& p = get_properties();
  item.items.add(entry(p, L"Analyse"));

  skinner::MenuItem track = entry(p, L"Track");
  track.items.add(entry(p, document_.is_paused() ? L"Resume" : L"Pause"));
  track.items.add(entry(p, L"New"));
  item.items.add(track);

  item.items.add(entry(p, L"GPS_settings"));

  skinner::MenuItem general = entry(p, L"General");
  skinner::MenuItem units = entry(p, L"Units");
  const wchar_t* names[] = {L"Metric", L"English", L"Nautical"};
  for (int i = 0; i < 3; ++i) {
    skinner::MenuItem u(L"Units_" + std::to_wstring(i), p.translate(names[i]));
    u.checked = document_.settings.unit_system == i;
    units.items.add(u);
  }
  general.items.add(units);
  const std::vector<std::wstring> files = find_language_files(os::expand_path(L"%app_path%"));
  if (!files.empty()) {
    skinner::MenuItem languages = entry(p, L"Language");
    for (const std::wstring& file : files) {
      const std::wstring stem = os::path_stem(file);
      skinner::MenuItem l(L"Language_" + stem, stem);
      l.checked = os::path_equal(stem, document_.settings.language);
      languages.items.add(l);
    }
    general.items.add(languages);
  }
  general.items.add(entry(p, L"Help"));
  general.items.add(entry(p, L"About"));
  item.items.add(general);

  item.items.add(entry(p, L"Exit"));
}
