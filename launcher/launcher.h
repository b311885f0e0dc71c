// The launcher's steps: the single-instance check against the main program, the splash, the start
// of the main program beside the launcher, and the message loop while the splash lives.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/messages.h"

namespace os {
class Application;
}

namespace launcher {

// The name the main program checks under (its main window's class is "SkinnerClass_" + it), and
// where it lies: beside the launcher.
inline constexpr wchar_t kMainProgramName[] = L"Morlenta";
inline constexpr wchar_t kMainProgramFile[] = L"%app_path%/Morlenta";

// The single-instance rule against the main program.
class Instance {
 public:
  virtual ~Instance() = default;
  // Takes the instance lock (waiting while another start holds it), then hands command_line to a
  // running main program or raises its dialog; true when one was found.
  virtual bool open_bracket(const std::wstring& command_line) = 0;
  // Lets go of the lock, so the main program's own check can go on.
  virtual void close_bracket() = 0;
  // True once the main program's main window exists, that is, answers on its hand-over socket.
  virtual bool main_window_exists() = 0;
};

// The rule as the process object keeps it, against the running processes of this user.
class ProcessInstance : public Instance {
 public:
  explicit ProcessInstance(os::Application& application) : application_(application) {}
  bool open_bracket(const std::wstring& command_line) override;
  void close_bracket() override;
  bool main_window_exists() override;

 private:
  os::Application& application_;
};

// A splash on the screen; destroying the object takes it away without ending the message loop.
class Splash {
 public:
  virtual ~Splash() = default;
};

// How the launcher reaches the world; the defaults are the real window system, spawner and box.
struct Seams {
  // The splash shown with show_command; main_window_exists is what it watches to close itself.
  // Null when there is none (the class or the window could not be made).
  std::function<std::unique_ptr<Splash>(int show_command, std::function<bool()> main_window_exists)>
      create_splash;
  // Starts program with the arguments after its name, not waiting; false with a reason on failure.
  std::function<bool(const std::string& program, const std::vector<std::string>& arguments,
                     std::string* reason)>
      start;
  // Runs the message loop until the quit: get, translate, dispatch.
  std::function<void()> run_message_loop;
  // Tells the user something went wrong; returns when the box is dismissed.
  std::function<void(std::wstring_view caption, std::wstring_view text)> message_box;

  Seams();
};

// What the launcher was started with: its arguments after its own name, exactly as given, and how
// its window is to be shown.
struct Invocation {
  std::vector<std::string> arguments;
  int show_command = platform::window::SW_SHOWNORMAL;
};

// Starts the main program beside the launcher ("%app_path%/Morlenta") with exactly these
// parameters, never through a shell, and logs it; false with the reason when it cannot start.
bool start_main_program(const std::vector<std::string>& parameters, Seams& seams, std::string* reason);

// The launcher's program. Returns its exit code: 0, or 1 when the main program could not be started.
int run(const Invocation& invocation, Instance& instance, Seams& seams);

// The main program's file as a native path.
std::string main_program_path();

}  // namespace launcher
