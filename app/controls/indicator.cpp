// The indicator panel: the hint picture table from the skin and the restart rule.
#include "app/controls/indicator.h"

#include "model/document.h"

// Shows the picture of a hint code in one of five cells and blanks the cell when its time is up.
// The panel keeps a table of pictures indexed by hint code; indicate() picks the cell and the
// picture, and show_for() sets the picture and starts the cell's own timer, whose event clears it.
// Cells therefore run independently, while two hints that share a cell replace each other and
// restart its period.
ControlIndicator::ControlIndicator(skinner::Container& parent, const std::wstring& name, int32_t kind)
    : ControlPicture(parent, name, kind), timer_(this) {}

ControlIndicator::~ControlIndicator() = default;

void ControlIndicator::on_timer_event(liba::Timer* timer) {
  if (timer == &timer_) set_picture(skinner::Picture());
}

void ControlIndicator::show_for(const skinner::Picture& picture, double seconds) {
  set_picture(picture);
  timer_.start(seconds);  // a running period is cancelled first
}

PanelIndicator::PanelIndicator(skinner::Container& parent, const std::wstring& name, int32_t kind)
    : ControlPanel(parent, name, kind),
      pic_pushpin_(container(), L"picPushpin"),
      pic_break_(container(), L"picBreak"),
      pic_speed_(container(), L"picSpeed"),
      pic_lift_(container(), L"picLift"),
      pic_point_(container(), L"picPoint") {
  set_want_focus(false);
  load_properties();
}

PanelIndicator::~PanelIndicator() = default;

void PanelIndicator::load_properties() {
  struct Slot {
    int hint;
    const wchar_t* key;
  };
  // Codes missing from this list keep the empty picture their array element was constructed with.
  // Each code is used as an index, so it has to stay below hint_count.
  static constexpr Slot slots[] = {{Hint::Pass, L"Pushpin"},    {Hint::Break, L"Break"},
                                   {Hint::SpeedUp, L"SpeedUp"}, {Hint::SlowDown, L"SlowDown"},
                                   {Hint::Lift, L"Lift"},       {Hint::Slope, L"Slope"},
                                   {Hint::Point, L"Point"}};
  const skinner::Picture none;
  for (const Slot& s : slots) pictures_[static_cast<size_t>(s.hint)] = get_picture(s.key, none);
}

void PanelIndicator::reload_properties() {
  ControlPanel::reload_properties();
  // Refills the table only; a picture already handed to a cell is not changed by this call.
  load_properties();
}

ControlIndicator* PanelIndicator::indicator_for(int hint) {
  switch (hint) {
    case Hint::Pass:
      return &pic_pushpin_;
    case Hint::Break:
      return &pic_break_;
    // Speeding up and slowing down share a cell, as do lift and slope below, so only the latest of
    // each pair shows.
    case Hint::SpeedUp:
    case Hint::SlowDown:
      return &pic_speed_;
    case Hint::Lift:
    case Hint::Slope:
      return &pic_lift_;
    case Hint::Point:
      return &pic_point_;
    default:
      return nullptr;
  }
}

const skinner::Picture& PanelIndicator::hint_picture(int hint) const {
  return hint >= 0 && hint < hint_count ? pictures_[static_cast<size_t>(hint)] : none_;
}

void PanelIndicator::indicate(int hint, double seconds) {
  if (ControlIndicator* indicator = indicator_for(hint)) indicator->show_for(hint_picture(hint), seconds);
}
