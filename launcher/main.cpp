// MorlentaCommands: shows the splash and starts the main program beside itself, or hands its
// command line to the main program that already runs.
#include <memory>
#include <string>
#include <vector>

#include "foundation/active.h"
#include "foundation/application.h"
#include "launcher/launcher.h"

namespace {

// The launcher's one process object; destroyed at the end of main, which writes its closing lines.
std::unique_ptr<os::Application> application_holder;

}  // namespace

int main(int argc, char** argv) {
  application_holder = std::make_unique<os::Application>(nullptr);
  // The launcher's scheduler also logs each completion and each RunL.
  application_holder->scheduler()->set_completion_log(true);

  launcher::Invocation invocation;
  invocation.arguments.assign(argv + 1, argv + argc);
  launcher::ProcessInstance instance(*application_holder);
  launcher::Seams seams;
  const int code = launcher::run(invocation, instance, seams);
  application_holder.reset();
  return code;
}
