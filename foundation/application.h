// The process object: COM for the UI thread, the active-object scheduler, and the single-instance
// rule (a lock named after the program, and the hand-over of the command line to a running one).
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

  // The single-instance check under the program's name (at most 25 characters; longer ends the
  // program). Waits until no other instance is between its own check and its close bracket, then
  // hands command_line to a running instance's main window (or raises a dialog of it titled with
  // the name): true when one was found. This instance then holds the lock until the close bracket.
  bool show_running_instance_open_bracket(const std::wstring& command_line,
                                          const std::wstring& application_name);
  // Releases the lock when held; call once this instance's main window exists.
  void show_running_instance_close_bracket();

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
