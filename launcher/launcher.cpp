// The launcher's steps in order, and the real instance rule, spawner, splash and message loop.
#include "launcher/launcher.h"

#include <cstdio>

#include "foundation/application.h"
#include "foundation/log.h"
#include "foundation/path.h"
#include "launcher/splash.h"
#include "platform/msgbox.h"
#include "platform/native_path.h"
#include "platform/spawn.h"
#include "platform/text.h"
#include "platform/window/instance.h"
#include "platform/window/window.h"

namespace pw = platform::window;

namespace launcher {

bool ProcessInstance::open_bracket(const std::wstring& command_line) {
  return application_.show_running_instance_open_bracket(command_line, kMainProgramName);
}

void ProcessInstance::close_bracket() {
  // The main program it started is the instance that runs, not the launcher.
  application_.release_lifetime_lock();
  application_.show_running_instance_close_bracket();
}

bool ProcessInstance::main_window_exists() {
  if (os::Application::instance() != &application_) return false;
  // Listed means its hand-over socket answered for it.
  for (const pw::PeerWindow& window : pw::list_peer_windows())
    if (!window.has_parent && window.class_name == application_.class_name()) return true;
  return false;
}

Seams::Seams()
    : create_splash(
          [](int show_command, std::function<bool()> main_window_exists) -> std::unique_ptr<Splash> {
            return SplashWindow::create(show_command, std::move(main_window_exists));
          }),
      start([](const std::string& program, const std::vector<std::string>& arguments, std::string* reason) {
        return platform::spawn::start(program, arguments, reason);
      }),
      run_message_loop([] {
        pw::MessageLoopScope scope;
        pw::MSG message;
        // A signal or the desktop window's close ends the splash as its time would.
        while (!pw::close_all_in_force() && pw::get_message(&message)) {
          pw::translate_message(&message);
          pw::dispatch_message(&message);
        }
      }),
      message_box([](std::wstring_view caption, std::wstring_view text) {
        // The launcher has no form: the box has no owner.
        platform::message_box(nullptr, caption, text);
      }) {}

std::string main_program_path() {
  return platform::native_path(os::path_expand(kMainProgramFile));
}

bool start_main_program(const std::vector<std::string>& parameters, Seams& seams, std::string* reason) {
  const std::string program = main_program_path();
  log_stream() << L"start_main_program(" << platform::internal_path(program) << L", "
               << os::command_line_from_arguments(parameters) << L")\n";
  return seams.start(program, parameters, reason);
}

int run(const Invocation& invocation, Instance& instance, Seams& seams) {
  const std::wstring command_line = os::command_line_from_arguments(invocation.arguments);
  // A running main program now has the command line (or its dialog is in front): nothing more.
  if (instance.open_bracket(command_line)) {
    std::printf("Morlenta runs already: the command line went to it.\n");
    return 0;
  }

  // This launcher holds the lock from here until the main program is on its way, so the main
  // program's own check waits until then.
  std::unique_ptr<Splash> splash;
  if (invocation.arguments.empty())
    splash =
        seams.create_splash(invocation.show_command, [&instance] { return instance.main_window_exists(); });

  std::string reason;
  const std::string program = main_program_path();
  const bool started = start_main_program(invocation.arguments, seams, &reason);
  instance.close_bracket();

  if (!started) {
    // Said at once, rather than a splash waiting out its time for a window that never comes.
    splash.reset();
    const std::wstring why = platform::text::utf8_to_utf16(reason);
    log_stream() << L"start_main_program failed: " << why << L"\n";
    log_stream().flush();
    seams.message_box(kMainProgramName, L"Morlenta cannot be started.\n" +
                                            platform::text::utf8_to_utf16(program) + L": " + why);
    return 1;
  }
  if (splash) seams.run_message_loop();
  return 0;
}

}  // namespace launcher
