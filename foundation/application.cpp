// The process object and the single-instance check over the running instances' windows.
#include "foundation/application.h"

#include <atomic>

#include "foundation/active.h"
#include "foundation/log.h"
#include "foundation/report.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/spawn.h"
#include "platform/text.h"
#include "platform/window/instance.h"

namespace pw = platform::window;

namespace os {
namespace {

std::atomic<Application*> g_application{nullptr};

// The class of the system's dialogs, such as message boxes.
constexpr wchar_t kDialogClass[] = L"#32770";

int tick() {
  return static_cast<int>(platform::clock::tick_count());
}

}  // namespace

Application::Application(void* module_instance)
    : module_instance_(module_instance), class_name_(pw::kInstanceClassPrefix) {
  com_ = std::make_unique<ComInitializer>();
  if (g_application.load() != nullptr) report(L"Application::Application", L"instance != 0");
  g_application.store(this);
  scheduler_ = std::make_unique<CActiveScheduler>(module_instance);
}

Application::~Application() {
  // An instance that found another one running but not answering writes nothing: the log file
  // and the registry are that instance's.
  const auto say = [this](const wchar_t* line) {
    if (!quiet_) log_stream() << tick() << line;
  };
  say(L" Application::~Application 1\n");
  scheduler_.reset();
  say(L" Application::~Application 2\n");
  show_running_instance_close_bracket();
  life_.reset();
  say(L" Application::~Application 3\n");
  com_.reset();
  say(L" Application::~Application 4\n");
  g_application.store(nullptr);
}

Application* Application::instance() {
  return g_application.load();
}

Application::Running Application::check_running_instance(const std::wstring& command_line,
                                                         const std::wstring& application_name) {
  application_name_ = application_name;
  class_name_ = std::wstring(pw::kInstanceClassPrefix) + application_name;
  if (class_name_.size() > kMaxClassName)
    report(L"Application::Application", L"Application name is too long. Sorry.");
  // A lock this process already holds would make the wait below wait for itself.
  show_running_instance_close_bracket();
  const std::wstring life_name = class_name_ + L".life";
  auto mutex = std::make_unique<pw::InstanceLock>();
  // Waits while another instance is between its check and its close bracket, so a running
  // instance's main window exists once this returns; one stopped there is not waited for.
  if (!mutex->acquire_within(class_name_, pw::kHandOverTimeoutMs)) {
    if (!pw::instance_folder().empty() && !life_ && !pw::InstanceLock().try_acquire(life_name)) {
      quiet_ = true;
      return Running::not_answering;
    }
    log_stream() << L"Application::show_running_instance_open_bracket mutex==0\n";
    return Running::none;
  }
  mutex_ = std::move(mutex);
  command_line_ = command_line;
  found_ = delivered_ = false;
  for (const pw::PeerWindow& window : pw::list_peer_windows())
    if (!EnumProc(window)) break;
  if (delivered_) return Running::handed_over;
  // Nobody took the command line. An instance that is stopped, or busy beyond the time-outs,
  // still holds its lifetime lock: then this one must not run beside it.
  if (!life_) {
    auto life = std::make_unique<pw::InstanceLock>();
    if (!life->try_acquire(life_name)) {
      quiet_ = true;
      show_running_instance_close_bracket();
      return Running::not_answering;
    }
    life_ = std::move(life);
  }
  return Running::none;
}

bool Application::show_running_instance_open_bracket(const std::wstring& command_line,
                                                     const std::wstring& application_name) {
  const Running found = check_running_instance(command_line, application_name);
  if (found == Running::not_answering)
    platform::message_box(nullptr, application_name,
                          application_name + L" is already running but not answering. Try again later.");
  return found != Running::none;
}

void Application::release_lifetime_lock() {
  life_.reset();
}

void Application::show_running_instance_close_bracket() {
  mutex_.reset();
}

bool Application::EnumProc(const pw::PeerWindow& window) {
  if (window.has_parent) return true;
  // The log line follows the delivery: after a failed one this instance may have to end without
  // writing anything.
  if (window.class_name == class_name_) {
    found_ = true;
    std::vector<uint8_t> octets = pw::copy_data_from_text(command_line_);
    pw::COPYDATASTRUCT data{0, static_cast<uint32_t>(octets.size()), octets.data()};
    // Delivered in time is enough; what the running instance's procedure answers is not looked at.
    delivered_ = pw::send_copy_data(window, data);
    if (delivered_) log_stream() << L"Application::EnumProc window found\n";
    return false;
  }
  if (window.class_name == kDialogClass && window.title == application_name_) {
    found_ = true;
    delivered_ = pw::raise_peer_window(window);
    if (delivered_) log_stream() << L"Application::EnumProc window found 2\n";
    return false;
  }
  return true;
}

std::wstring command_line_from_arguments(const std::vector<std::string>& arguments) {
  std::vector<std::wstring> texts;
  for (const std::string& argument : arguments) texts.push_back(platform::text::utf8_to_utf16(argument));
  return platform::spawn::join_parameters(texts);
}

}  // namespace os
