// The subclass registry and the shared window procedure of every subscribed window.
#include "ui/subclass.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/window/window.h"

namespace skinner {

namespace pw = platform::window;

namespace {

struct Entry {
  pw::WNDPROC previous = nullptr;
  std::vector<ControlSubclass*> subscribers;  // in the order of subscription
};

// Never destroyed, so a window torn down during exit still finds it.
std::map<HWND, Entry>& registry() {
  static auto* map = new std::map<HWND, Entry>;
  return *map;
}

bool subscribed(HWND window, const ControlSubclass* s) {
  auto it = registry().find(window);
  if (it == registry().end()) return false;
  const auto& list = it->second.subscribers;
  return std::find(list.begin(), list.end(), s) != list.end();
}

}  // namespace

ControlSubclass::~ControlSubclass() {
  unsubclass();
}

void ControlSubclass::subclass(HWND window) {
  if (window_ == window && subscribed(window, this)) return;
  unsubclass();
  window_ = window;
  Entry& entry = registry()[window];
  if (!entry.previous) {
    entry.previous = pw::get_window_proc(window);
    if (!entry.previous) entry.previous = &pw::def_window_proc;
    pw::set_window_proc(window, &ControlSubclass::window_proc);
  }
  entry.subscribers.push_back(this);
}

void ControlSubclass::unsubclass() {
  if (!window_) return;
  auto it = registry().find(window_);
  if (it != registry().end()) {
    auto& list = it->second.subscribers;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (list.empty()) {
      pw::set_window_proc(window_, it->second.previous);
      registry().erase(it);
    }
  }
  window_ = nullptr;
}

LRESULT ControlSubclass::on_message(UINT, WPARAM, LPARAM, bool&) {
  return 0;
}

LRESULT ControlSubclass::window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto it = registry().find(window);
  if (it == registry().end()) return 0;
  // A subscriber may leave (or be deleted) while another runs: walk a copy and skip the gone.
  pw::WNDPROC previous = it->second.previous;
  std::vector<ControlSubclass*> snapshot = it->second.subscribers;
  bool handled = false;
  LRESULT answer = 0;
  for (auto s = snapshot.rbegin(); s != snapshot.rend(); ++s) {
    if (!subscribed(window, *s)) continue;
    bool pass_on = true;
    LRESULT result = (*s)->on_message(message, wparam, lparam, pass_on);
    if (!pass_on) handled = true, answer = result;  // the earliest subscriber's answer wins
  }
  if (message == pw::WM_DESTROY) {
    for (auto s = snapshot.rbegin(); s != snapshot.rend(); ++s)
      if (subscribed(window, *s)) (*s)->unsubclass();
  }
  if (handled) return answer;
  return previous ? previous(window, message, wparam, lparam) : 0;
}

}  // namespace skinner
