// The process object and the single-instance check over the running instances' windows.
#include "foundation/application.h"

#include <atomic>

#include "foundation/active.h"
#include "foundation/log.h"
#include "foundation/report.h"
#include "platform/clock.h"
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
  log_stream() << tick() << L" Application::~Application 1\n";
  scheduler_.reset();
  log_stream() << tick() << L" Application::~Application 2\n";
  show_running_instance_close_bracket();
  log_stream() << tick() << L" Application::~Application 3\n";
  com_.reset();
  log_stream() << tick() << L" Application::~Application 4\n";
  g_application.store(nullptr);
}

Application* Application::instance() {
  return g_application.load();
}

bool Application::show_running_instance_open_bracket(const std::wstring& command_line,
                                                     const std::wstring& application_name) {
  application_name_ = application_name;
  class_name_ = std::wstring(pw::kInstanceClassPrefix) + application_name;
  if (class_name_.size() > kMaxClassName)
    report(L"Application::Application", L"Application name is too long. Sorry.");
  // A lock this process already holds would make the wait below wait for itself.
  show_running_instance_close_bracket();
  auto mutex = std::make_unique<pw::InstanceLock>();
  // Waits while another instance is between its check and its close bracket, so a running
  // instance's main window exists once this returns.
  if (!mutex->acquire(class_name_)) {
    log_stream() << L"Application::show_running_instance_open_bracket mutex==0\n";
    return false;
  }
  mutex_ = std::move(mutex);
  command_line_ = command_line;
  found_ = false;
  for (const pw::PeerWindow& window : pw::list_peer_windows())
    if (!EnumProc(window)) break;
  return found_;
}

void Application::show_running_instance_close_bracket() {
  mutex_.reset();
}

bool Application::EnumProc(const pw::PeerWindow& window) {
  if (window.has_parent) return true;
  if (window.class_name == class_name_) {
    log_stream() << L"Application::EnumProc window found\n";
    found_ = true;
    std::vector<uint8_t> octets = pw::copy_data_from_text(command_line_);
    pw::COPYDATASTRUCT data{0, static_cast<uint32_t>(octets.size()), octets.data()};
    // The delivery is not confirmed: the running instance's answer is not looked at.
    pw::send_copy_data(window, data);
    return false;
  }
  if (window.class_name == kDialogClass && window.title == application_name_) {
    log_stream() << L"Application::EnumProc window found 2\n";
    found_ = true;
    pw::raise_peer_window(window);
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
