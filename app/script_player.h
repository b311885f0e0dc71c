// The headless script player: a scripted session of the program (steps that wait for fixes, tap
// controls, type, save screenshots and end the program), played on the running screens through
// the headless input.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/timer.h"
#include "model/document.h"

// One step of a session; the text form is "<verb> <argument>", steps separated by ";" or new lines:
//   fixes N          wait until N fixes (Hint::Point) arrived since the session began; "+N":
//                    N more from when the step is reached
//   wait MS          wait that many milliseconds
//   form NAME        wait until the topmost form is the named skin form, running
//   tap NAME         tap the centre of the named control of the topmost form
//   command ID       run a command on the main screen, as its menu would
//   key VK           a key press and release by virtual-key number
//   text WORDS       text typed into the focused control
//   soft N           soft key 1 or 2
//   screenshot PATH  the device screen as a PNG file
//   print WORDS      a line on the standard output (for whoever runs the program)
//   paints           "paints FULL PARTIAL": the form paints so far, whole-form and smaller ones
//   signal           a SIGTERM to the program itself
//   turn             the handheld turned: the screen's sides swap (F5 on the desktop)
//   close            the desktop window's close, as its title bar sends it, over whatever is open
//   exit             close the main screen, once no dialog is open over it
struct ScriptStep {
  std::wstring verb;
  std::wstring argument;
};

// Steps from their text form; a step with an unknown verb or a missing argument makes the whole
// script fail (empty result, the reason in error), so a typo never runs half a session.
std::vector<ScriptStep> parse_script(const std::wstring& text, std::wstring* error);

class ScriptPlayer : public liba::Document<Document, Hint>::View, public liba::Timer::Listener {
 public:
  // The main form is closed by "exit"; starts with the first step.
  ScriptPlayer(Document& document, skinner::Form& main_form, std::vector<ScriptStep> steps);
  ~ScriptPlayer() override;

  void update(const Hint& hint) override;
  void on_timer_event(liba::Timer* timer) override;

  // The screenshots written, in order.
  const std::vector<std::string>& screenshots() const { return screenshots_; }
  bool finished() const { return next_ >= steps_.size(); }

 private:
  // Plays steps until one has to wait.
  void advance();
  // Runs a step that does not wait; false for a step that waits and is not yet done.
  bool ready(const ScriptStep& step);
  void play(const ScriptStep& step);

  Document& document_;
  skinner::Form& main_form_;
  std::vector<ScriptStep> steps_;
  size_t next_ = 0;
  int fixes_ = 0;
  int fixes_at_wait_ = 0;  // fixes_ when the current wait began
  uint32_t wait_started_ = 0;
  bool waiting_ = false;
  bool scheduled_ = false;
  liba::Timer poll_;
  std::vector<std::string> screenshots_;
  // The steps handed to the headless input hold this, not the session: one still queued when the
  // session has gone (the program ended meanwhile, a destructor pumping messages) plays nothing.
  std::shared_ptr<ScriptPlayer*> self_ = std::make_shared<ScriptPlayer*>(this);
};
