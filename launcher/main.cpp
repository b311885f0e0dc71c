// MorlentaCommands: shows the splash and starts the main program beside itself, or hands its
// command line to the main program that already runs.
#include <stdio.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/active.h"
#include "foundation/application.h"
#include "launcher/launcher.h"
#include "platform/window/sdl2/sdl2_backend.h"
#include "platform/window/message_box.h"

namespace {

// The launcher's one process object; destroyed at exit, which writes its closing lines.
std::unique_ptr<os::Application> application_holder;

void destroy_application_holder() {
  application_holder.reset();
}

// At program load: whichever way the launcher ends, its process object goes first.
bool register_holder_cleanup() {
  return std::atexit(&destroy_application_holder) == 0;
}
[[maybe_unused]] const bool g_holder_cleanup = register_holder_cleanup();

constexpr char kUsage[] =
    "Usage: MorlentaCommands [ARGUMENT...]\n"
    "Starts Morlenta, which lies beside it, and hands it the arguments exactly as given. Without\n"
    "arguments it shows the splash until Morlenta's window is up. When Morlenta already runs, the\n"
    "arguments go to the running program and nothing new is started.\n"
    "  --help     this text\n"
    "  --version  the version\n";

// --help and --version, alone: answered on the terminal before any file or instance is touched.
bool answer_terminal(int argc, char** argv) {
  if (argc != 2) return false;
  if (std::strcmp(argv[1], "--help") == 0) {
    fputs(kUsage, stdout);
    return true;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    printf("MorlentaCommands %s\n", MORLENTA_VERSION);
    return true;
  }
  return false;
}

}  // namespace

int WinMain(void* instance, void* /*previous*/, const std::vector<std::string>& arguments, int show_command) {
  application_holder = std::make_unique<os::Application>(instance);
  // The launcher's scheduler also logs each completion and each RunL.
  application_holder->scheduler()->set_completion_log(true);

  launcher::Invocation invocation;
  invocation.arguments = arguments;
  invocation.show_command = show_command;
  launcher::ProcessInstance instance_rule(*application_holder);
  launcher::Seams seams;
  return launcher::run(invocation, instance_rule, seams);
}

int main(int argc, char** argv) {
  if (answer_terminal(argc, argv)) return 0;
  // With a display the splash and the error box show in the desktop window, as the main program's.
  platform::window::choose_backend();
  platform::window::use_shell_message_box();
  const int code = WinMain(nullptr, nullptr, std::vector<std::string>(argv + 1, argv + argc),
                           platform::window::SW_SHOWNORMAL);
  destroy_application_holder();
  fflush(stdout);
  return code;
}
