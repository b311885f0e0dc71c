// The main screen's strip of event pictures: each indicator shows a picture for a few seconds
// after the Document reports its event, then goes blank by itself.
#pragma once

#include <array>
#include <string>

#include "foundation/timer.h"
#include "ui/controls/frame.h"
#include "ui/controls/panel.h"
#include "ui/draw/picture.h"

// A picture cell with its own one-shot timer that blanks it.
class ControlIndicator : public skinner::ControlPicture, public liba::Timer::Listener {
 public:
  ControlIndicator(skinner::Container& parent, const std::wstring& name,
                   int32_t kind = skinner::KIND_FORM_CONTROL);
  ~ControlIndicator() override;

  // The control's own form-timer event stays as it is; this is the one-shot timer's.
  using skinner::ControlPicture::on_timer_event;
  void on_timer_event(liba::Timer* timer) override;
  // Shows the picture and (re)starts the period.
  void show_for(const skinner::Picture& picture, double seconds);
  const liba::Timer& timer() const { return timer_; }

 private:
  liba::Timer timer_;
};

class PanelIndicator : public skinner::ControlPanel {
 public:
  static constexpr int hint_count = 11;  // Hint codes 0 to 10

  PanelIndicator(skinner::Container& parent, const std::wstring& name,
                 int32_t kind = skinner::KIND_FORM_CONTROL);
  ~PanelIndicator() override;

  void reload_properties() override;
  void load_properties();
  // Shows the hint's picture on its indicator for that long; a hint without an indicator
  // changes nothing.
  void indicate(int hint, double seconds);
  // The indicator that shows a hint; none for a hint without one.
  ControlIndicator* indicator_for(int hint);
  // The picture of a hint code; the empty picture for a code outside 0 to 10.
  const skinner::Picture& hint_picture(int hint) const;

 private:
  std::array<skinner::Picture, hint_count> pictures_;
  skinner::Picture none_;
  ControlIndicator pic_pushpin_;
  ControlIndicator pic_break_;
  ControlIndicator pic_speed_;
  ControlIndicator pic_lift_;
  ControlIndicator pic_point_;
};
