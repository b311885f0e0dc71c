// The process object: COM for the UI thread, the active-object scheduler, and the single-instance
// rule (a lock named after the program, the hand-over of the command line to a running one, and a
// lock held for the whole life of the instance that runs, so one that does not answer is still
// known to be there).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/thread.h"

class CActiveScheduler;

namespace platform::window {
class InstanceLock;
struct PeerWindow;
}  // namespace platform::window

namespace os {

class Application {
 public:
  // On the UI thread, once per process: a second one while one lives ends the program.
  explicit Application(void* module_instance);
  // Deletes the scheduler (every active object must be idle by then), releases the lock, ends COM.
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The living process object, or null.
  static Application* instance();
  void* hinstance() const { return module_instance_; }
  CActiveScheduler* scheduler() const { return scheduler_.get(); }

  // What the start-up check found.
  enum class Running {
    none,           // no other instance: this one runs, holding the lifetime lock until it ends
    handed_over,    // a running instance took the command line, or its dialog was raised
    not_answering,  // one is alive (its lifetime lock is held) but took nothing in time
  };
  // The single-instance check under the program's name (at most 25 characters; longer ends the
  // program). Waits (at most the hand-over's time-out) until no other instance is between its own
  // check and its close bracket, then hands command_line to a running instance's main window (or
  // raises a dialog of it titled with the name). This instance then holds the start-up lock until
  // the close bracket. After not_answering nothing has been written, the log included, and the
  // program must end without touching any file.
  Running check_running_instance(const std::wstring& command_line, const std::wstring& application_name);
  // The same check for the start-up: true when the program must end, because another instance
  // took the command line or because one runs but does not answer (which a message box tells).
  bool show_running_instance_open_bracket(const std::wstring& command_line,
                                          const std::wstring& application_name);
  // Releases the lock when held; call once this instance's main window exists.
  void show_running_instance_close_bracket();
  // For a process that checked but is not itself the instance that runs (the launcher): lets the
  // program it starts take the lifetime lock.
  void release_lifetime_lock();

  // "SkinnerClass_" before the check, "SkinnerClass_" + the name after it: the main window's class.
  const std::wstring& class_name() const { return class_name_; }
  const std::wstring& application_name() const { return application_name_; }

  static constexpr size_t kMaxClassName = 38;

 private:
  // One window of the walk; false stops it.
  bool EnumProc(const platform::window::PeerWindow& window);

  std::unique_ptr<ComInitializer> com_;
  void* module_instance_;
  std::unique_ptr<platform::window::InstanceLock> mutex_;  // null when none is held
  std::unique_ptr<platform::window::InstanceLock> life_;   // held while this instance runs
  bool quiet_ = false;                                     // another instance owns the files
  bool delivered_ = false;
  std::wstring class_name_;
  std::wstring application_name_;
  std::unique_ptr<CActiveScheduler> scheduler_;
  bool found_ = false;
  std::wstring command_line_;
};

// The command line a program hands over and starts another with: its arguments after the
// program's name, from UTF-8, joined so that splitting the text gives them back exactly.
std::wstring command_line_from_arguments(const std::vector<std::string>& arguments);

}  // namespace os
