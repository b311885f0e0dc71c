// The headless program's scripted session: the steps are handed to the headless input one run of
// plain steps at a time; a waiting step holds the rest back until its condition is met, checked at
// every hint of the Document and on a short timer (which also runs inside a dialog's loop).
#include "app/script_player.h"

#include <stdio.h>

#include <algorithm>
#include <csignal>

#include "foundation/log.h"
#include "foundation/text.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/window/backend.h"
#include "platform/window/headless/headless.h"
#include "platform/window/window.h"
#include "ui/control.h"
#include "ui/form.h"
#include "ui/form_window.h"

namespace pw = platform::window;

namespace {

// Turns a session text into steps and feeds them to the headless input. parse_script makes the
// list. advance, run from the constructor, each hint and the timer, walks it once: plain steps are
// queued as calls that later run play, while a wait, or an exit with something still ahead of it,
// stops the walk. next_ therefore counts steps handed over, not steps played. This interval is the
// delay when the walk stops behind queued steps or an open dialog.
constexpr double kPollSeconds = 0.1;

bool is_wait(const ScriptStep& step) {
  return step.verb == L"fixes" || step.verb == L"wait" || step.verb == L"form";
}

bool needs_argument(const std::wstring& verb) {
  return verb != L"exit" && verb != L"signal" && verb != L"close" && verb != L"turn" && verb != L"paints";
}

bool known(const std::wstring& verb) {
  for (const wchar_t* v : {L"fixes", L"wait", L"form", L"tap", L"command", L"key", L"text", L"soft",
                           L"screenshot", L"signal", L"close", L"turn", L"print", L"paints", L"exit"})
    if (verb == v) return true;
  return false;
}

// Text that is not a number counts as 0, so a wait or fixes step with such an argument is met at
// once.
int number(const std::wstring& text) {
  int n = 0;
  return liba::text_to_int(text, n) ? n : 0;
}

std::wstring trim(const std::wstring& s) {
  const size_t a = s.find_first_not_of(L" \t\r");
  if (a == std::wstring::npos) return L"";
  return s.substr(a, s.find_last_not_of(L" \t\r") - a + 1);
}

}  // namespace

// Steps end at a semicolon or newline, so no argument can hold either. " wait  500 ; exit" gives
// {wait, "500"} and {exit, ""}. One bad step discards the whole list; a blank text also gives an
// empty list, and only error, left untouched then, tells the two apart.
std::vector<ScriptStep> parse_script(const std::wstring& text, std::wstring* error) {
  std::vector<ScriptStep> steps;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(L";\n", start);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring line = trim(text.substr(start, end - start));
    // When the last piece ends at text.size(), this moves start past it and ends the loop.
    start = end + 1;
    if (line.empty()) continue;
    const size_t space = line.find(L' ');
    ScriptStep step{line.substr(0, space), space == std::wstring::npos ? L"" : trim(line.substr(space + 1))};
    if (!known(step.verb) || (needs_argument(step.verb) && step.argument.empty())) {
      if (error) *error = L"session step not understood: \"" + line + L"\"";
      return {};
    }
    steps.push_back(step);
  }
  return steps;
}

ScriptPlayer::ScriptPlayer(Document& document, skinner::Form& main_form, std::vector<ScriptStep> steps)
    : document_(document), main_form_(main_form), steps_(std::move(steps)), poll_(this) {
  document_.add_view(this);
  advance();
}

// Queued calls can outlive the player. They share self_, find null there and do nothing.
ScriptPlayer::~ScriptPlayer() {
  *self_ = nullptr;
}

void ScriptPlayer::update(const Hint& hint) {
  // Counted before advance, so the fix that completes a wait also releases it.
  if (hint.code == Hint::Point) ++fixes_;
  advance();
}

void ScriptPlayer::on_timer_event(liba::Timer*) {
  advance();
}

// With 12 fixes seen when the wait began, "+3" is met at 15, while a plain "3" counts from the
// player's first fix and is met already.
bool ScriptPlayer::ready(const ScriptStep& step) {
  if (step.verb == L"fixes") {
    if (!step.argument.empty() && step.argument[0] == L'+')
      return fixes_ - fixes_at_wait_ >= number(step.argument.substr(1));
    return fixes_ >= number(step.argument);
  }
  if (step.verb == L"form") {
    const auto& forms = skinner::Form::get_forms();
    return !forms.empty() && forms.back()->is_modal() && forms.back()->form_name() == step.argument;
  }
  // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32
  // ms.
  const uint32_t waited = platform::clock::tick_count() - wait_started_;
  return waited >= static_cast<uint32_t>(number(step.argument));
}

void ScriptPlayer::advance() {
  while (next_ < steps_.size()) {
    const ScriptStep& step = steps_[next_];
    if (is_wait(step)) {
      // A wait counts from when the steps before it were played.
      if (pw::headless::pending_steps() > 0) break;
      // advance comes here many times during one wait; the start is taken only the first time, or
      // the wait would never end.
      if (!waiting_) {
        waiting_ = true;
        wait_started_ = platform::clock::tick_count();
        fixes_at_wait_ = fixes_;
      }
      if (!ready(step)) break;
      waiting_ = false;
      ++next_;
      continue;
    }
    // The main screen closes once the dialogs over it have closed, as the user would leave it.
    if (step.verb == L"exit" && (pw::headless::pending_steps() > 0 || skinner::Form::get_forms().empty() ||
                                 skinner::Form::get_forms().back() != &main_form_))
      break;
    // The call runs later, so it holds its own copies of the step and of self_.
    pw::headless::call([self = self_, step] {
      if (*self) (*self)->play(step);
    });
    ++next_;
  }
  if (finished() || poll_.is_active()) return;
  // A wait for fixes hears of them through the hints and a timed wait needs only its end, so a
  // measured recording is not woken ten times a second by its own script.
  double seconds = kPollSeconds;
  if (waiting_ && pw::headless::pending_steps() == 0) {
    const ScriptStep& step = steps_[next_];
    if (step.verb == L"fixes") return;
    const uint32_t waited = platform::clock::tick_count() - wait_started_;
    const auto wanted = static_cast<uint32_t>(number(step.argument));
    // The time left, in seconds: "wait 500" after 120 ms gives 0.38. The comparison keeps the
    // unsigned difference from wrapping once the time is up.
    seconds = std::max(0.001, (wanted > waited ? wanted - waited : 0) / 1000.0);
  }
  poll_.start(seconds);
}

void ScriptPlayer::play(const ScriptStep& step) {
  log_stream() << L"session: " << step.verb << L" " << step.argument << L"\n";
  if (step.verb == L"tap") {
    skinner::Form* form = skinner::Form::get_forms().empty() ? nullptr : skinner::Form::get_forms().back();
    skinner::Control* c = form ? form->find_control(step.argument) : nullptr;
    if (!c) {
      log_stream() << L"session: no control " << step.argument << L"\n";
      return;
    }
    // Taps the control's centre: origin (0, 20), position (40, 60) and size (81, 30) give (80,
    // 95).
    const skinner::Point at = form->get_window_origin() + c->position();
    const int x = at.x + c->size().x / 2, y = at.y + c->size().y / 2;
    pw::input::pointer_down(x, y);
    pw::input::pointer_up(x, y);
  } else if (step.verb == L"command") {
    // Goes to the main form even while a dialog is on top.
    main_form_.on_menu_item_click_broadcast(step.argument);
  } else if (step.verb == L"key") {
    pw::input::key(static_cast<platform::window::UINT>(number(step.argument)));
  } else if (step.verb == L"text") {
    pw::input::commit_text(step.argument);
  } else if (step.verb == L"soft") {
    // Any argument but 2 means soft1.
    const auto key = number(step.argument) == 2 ? pw::input::ShellKey::soft2 : pw::input::ShellKey::soft1;
    pw::input::shell_key(key, true);
    pw::input::shell_key(key, false);
  } else if (step.verb == L"screenshot") {
    const std::string path = platform::text::utf16_to_utf8(step.argument);
    if (pw::save_screen_png(path)) screenshots_.push_back(path);
  } else if (step.verb == L"print") {
    printf("%s\n", platform::text::utf16_to_utf8(step.argument).c_str());
    // Flushed because stdout into a pipe is buffered, and a program reading it would get the line
    // late.
    fflush(stdout);
  } else if (step.verb == L"paints") {
    const skinner::PaintCounts counts = skinner::paint_counts();
    printf("paints %llu %llu\n", static_cast<unsigned long long>(counts.full),
           static_cast<unsigned long long>(counts.partial));
    fflush(stdout);
  } else if (step.verb == L"signal") {
    std::raise(SIGTERM);
  } else if (step.verb == L"turn") {
    const platform::device::ScreenSize screen = pw::screen_size();
    pw::set_screen_size(screen.height, screen.width);
  } else if (step.verb == L"close") {
    pw::request_close_all();
  } else if (step.verb == L"exit") {
    main_form_.close();
  }
}
