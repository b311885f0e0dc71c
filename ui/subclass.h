// Window subclassing: several objects listening to the messages of one system window through a
// program-wide registry, called from the last subscriber to the first.
#pragma once

#include "platform/window/messages.h"

namespace skinner {

using platform::window::HWND;
using platform::window::LPARAM;
using platform::window::LRESULT;
using platform::window::UINT;
using platform::window::WPARAM;

// One subscriber. A subscription lasts from subclass until unsubclass, the subscriber's
// destruction or the window's WM_DESTROY, whichever comes first. UI thread only.
class ControlSubclass {
 public:
  ControlSubclass() = default;
  ControlSubclass(const ControlSubclass&) = delete;
  ControlSubclass& operator=(const ControlSubclass&) = delete;
  virtual ~ControlSubclass();

  // Subscribes to the window: the first subscriber of a window installs window_proc on it and
  // keeps its previous procedure. A subscriber follows one window: subscribing again to another
  // ends the first subscription.
  void subclass(HWND window);
  // Ends the subscription; the last one gone puts the previous procedure back.
  void unsubclass();
  HWND subclassed_window() const { return window_; }

  // Clears pass_on when the previous procedure must not run; the result then counts (the
  // earliest subscriber's that cleared it, when several did).
  virtual LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam, bool& pass_on);

  // The procedure of every subscribed window.
  static LRESULT window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  HWND window_ = nullptr;
};

}  // namespace skinner
