// The program Morlenta: its start-up in order (one instance, the Document and both skins, the
// settings, the skin check, the main screen, today's track and the GPS), the main screen's modal
// run, and the shut-down in reverse order that stores what was recorded.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/screens/form_main.h"
#include "app/script_player.h"
#include "foundation/application.h"
#include "foundation/datetime.h"
#include "foundation/finder.h"
#include "foundation/log.h"
#include "foundation/path.h"
#include "foundation/timer.h"
#include "gps/port_names.h"
#include "model/document.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/native_path.h"
#include "platform/text.h"
#include "platform/window/backend.h"
#include "platform/window/headless/headless.h"
#include "platform/window/message_box.h"
#include "platform/window/sdl2/sdl2_backend.h"
#include "platform/window/shell.h"
#include "platform/window/shell_signal.h"
#include "ui/device.h"

namespace {

// Set while the program image initialises, before main runs.
const uint32_t g_start_tick = platform::clock::tick_count();
Stopwatch g_step_watch;
Stopwatch g_total_watch;

constexpr wchar_t kApplicationName[] = L"Morlenta";
constexpr wchar_t kMainSkinName[] = L"Morlenta_1.0";
constexpr wchar_t kDialogSkinName[] = L"Morlenta_dialogs_1.0";

void log_lap(const wchar_t* text) {
  log_stream() << text << g_step_watch.lap() << L"\n";
}

// Every archive in the storage folders, to tell the user which one the shut-down wrote.
std::set<std::wstring> archives(const Document& document) {
  std::vector<std::wstring> folders;
  document.storage_folders(folders);
  std::set<std::wstring> found;
  for (const std::wstring& folder : folders) {
    os::FileFinder finder;
    finder.find(folder, L"*.kmz", L"", false);
    for (const std::wstring& p : finder.paths()) found.insert(os::path_expand(p));
  }
  return found;
}

std::string utf8(const std::wstring& text) {
  return platform::text::utf16_to_utf8(text);
}

// The headless program's session from MORLENTA_SESSION, or none.
std::vector<ScriptStep> script_steps(bool* bad) {
  *bad = false;
  const char* text = getenv("MORLENTA_SESSION");
  if (!text || !*text || !platform::window::headless::active()) return {};
  std::wstring error;
  std::vector<ScriptStep> steps = parse_script(platform::text::utf8_to_utf16(text), &error);
  if (steps.empty()) {
    fprintf(stderr, "MORLENTA_SESSION: %s\n", utf8(error).c_str());
    *bad = true;
  }
  return steps;
}

// Both skins must be whole and suit the screen before anything is recorded: a dialog opened later
// on a broken dialogs skin would otherwise end the program with points not yet written. Empty
// when they do; else the message, naming the skin that failed and why.
std::wstring skins_fit(Document& document, bool main_loaded, bool dialogs_loaded) {
  const skinner::Point screen = skinner::get_screen_size();
  const bool main_fits = document.main_properties().check_version(kMainSkinName, screen);
  if (main_fits && document.dialog_properties().check_version(kDialogSkinName, screen)) return std::wstring();
  const bool loaded = main_fits ? dialogs_loaded : main_loaded;
  return document.translate(main_fits ? L"Dialogs_skin_failed" : L"Default_skin_failed") + L"\n" +
         document.translate(loaded ? L"Skin_unsuited" : L"Skin_damaged");
}

constexpr char kUsage[] =
    "Usage: Morlenta [ARGUMENT...]\n"
    "Records the track of the GPS receiver on the saved port and shows it; with a display in a\n"
    "desktop window, else headless (MORLENTA_BACKEND=headless|sdl2 chooses). Arguments of a second\n"
    "start are handed to the program that already runs. Closing the window, Ctrl+C or SIGTERM end\n"
    "it the normal way: the settings are saved and the day's track is stored as a KMZ archive.\n"
    "  --help     this text\n"
    "  --version  the version\n";

// --help and --version, alone: answered on the terminal before any file or instance is touched.
bool answer_terminal(int argc, char** argv) {
  if (argc != 2) return false;
  if (strcmp(argv[1], "--help") == 0) {
    fputs(kUsage, stdout);
    return true;
  }
  if (strcmp(argv[1], "--version") == 0) {
    printf("Morlenta %s\n", MORLENTA_VERSION);
    return true;
  }
  return false;
}

// A headless run without a session would otherwise say nothing while it records.
void tell_headless_recording(const Document& document) {
  const std::string program_folder = platform::native_path(os::path_expand(L"%app_path%"));
  const std::string archives = platform::native_path(os::path_expand(document.export_folder()));
  printf("Morlenta records headless (no desktop window): settings and today's track in %s, archives in %s; "
         "Ctrl+C ends it and stores the track.\n",
         program_folder.c_str(), archives.c_str());
  fflush(stdout);
}

// The user's files that could not be written, told in message boxes outside the fix handling
// that found them (a modal box inside it would take the next fixes there).
class WriteFailureBoxes : public liba::Timer::Listener {
 public:
  WriteFailureBoxes() : timer_(this) {}
  void set_document(const Document* document) { document_ = document; }
  void set_owner(platform::window::HWND owner) { owner_ = owner; }
  void add(const std::wstring& path, const std::wstring& reason) {
    pending_.push_back(platform::text::utf8_to_utf16(platform::native_path(path)) + L"\n" + reason);
    timer_.start(0.0);
  }
  // Every box not shown yet, at once (after the main screen's loop no timer runs).
  void show_pending() {
    timer_.stop();
    while (!pending_.empty()) {
      const std::wstring where = pending_.front();
      pending_.erase(pending_.begin());
      platform::window::message_box(owner_, text(L"Write_failed") + L"\n" + where, text(L"Warning"),
                                    platform::window::MB_ICONWARNING);
    }
  }
  void on_timer_event(liba::Timer*) override { show_pending(); }

 private:
  std::wstring text(const wchar_t* key) const { return document_ ? document_->translate(key) : key; }
  liba::Timer timer_;
  const Document* document_ = nullptr;
  platform::window::HWND owner_ = nullptr;
  std::vector<std::wstring> pending_;
};

// The per-user state folder must take files before anything is recorded: otherwise the settings,
// today's track and the log would be lost without a word.
bool state_folder_usable(const Document& document) {
  const std::wstring folder = os::path_expand(L"%state_path%");
  const std::wstring reason = platform::folders::prepare_folder(folder);
  if (reason.empty()) return true;
  const std::string native = platform::native_path(folder);
  log_stream() << L"Morlenta: the folder " << folder << L" cannot be created or written: " << reason << L"\n";
  fprintf(stderr, "Morlenta: the folder %s cannot be created or written: %s\n", native.c_str(),
          utf8(reason).c_str());
  platform::window::message_box(
      nullptr, document.translate(L"State_folder_failed") + L"\n" + platform::text::utf8_to_utf16(native) + L"\n" + reason,
      document.translate(L"Warning"), platform::window::MB_ICONWARNING);
  return false;
}

}  // namespace

int WinMain(void* instance, void* /*previous*/, const wchar_t* command_line, int /*show*/) {
  log_stream() << L"load start: " << static_cast<int>(g_start_tick) << L" load0: " << g_step_watch.lap()
               << L"\n";
  os::Application application(instance);
  if (application.show_running_instance_open_bracket(command_line ? command_line : L"", kApplicationName)) {
    printf("Morlenta runs already: the command line went to it.\n");
    return 0;
  }
  log_lap(L" load1: ");

  gps::init_port_names();
  WriteFailureBoxes write_failures;
  Document::Seams seams = Document::default_seams();
  seams.write_failed = [&write_failures](const std::wstring& path, const std::wstring& reason) {
    write_failures.add(path, reason);
  };
  auto document = std::make_unique<Document>(std::move(seams));
  write_failures.set_document(document.get());
  log_lap(L" load2: ");
  const bool main_loaded = document->main_properties().load(L"%app_path%/skins/default/default.skin",
                                                            skinner::get_screen_size(), {0, 0});
  log_lap(L" load3: ");
  const bool dialogs_loaded = document->dialog_properties().load(L"%app_path%/skins/settings/dialogs.skin",
                                                                 skinner::get_screen_size(), {0, 0});
  log_lap(L" load4: ");
  document->load_settings();
  if (const std::wstring failed = skins_fit(*document, main_loaded, dialogs_loaded); !failed.empty()) {
    platform::window::message_box(nullptr, failed, document->translate(L"Warning"),
                                  platform::window::MB_ICONWARNING);
    document.reset();
    return 0;
  }
  if (!state_folder_usable(*document)) {
    document.reset();
    return 0;
  }
  log_lap(L" load5: ");

  auto form = std::make_unique<FormMain>(*document, nullptr, document->main_properties());
  application.show_running_instance_close_bracket();
  // SIGTERM, SIGINT and the desktop window's close end the program the normal way.
  platform::window::close_on_signal(
      static_cast<platform::window::HWND>(const_cast<void*>(form->window_handle())));
  write_failures.set_owner(static_cast<platform::window::HWND>(const_cast<void*>(form->window_handle())));
  log_lap(L" load6: ");

  document->open_today_track();
  document->start_gps();
  log_lap(L" load7: ");
  log_stream() << L" load total: " << g_total_watch.lap() << L"\n";

  bool bad_session = false;
  std::unique_ptr<ScriptPlayer> session;
  if (std::vector<ScriptStep> steps = script_steps(&bad_session); !steps.empty())
    session = std::make_unique<ScriptPlayer>(*document, *form, std::move(steps));
  if (bad_session) form->close();
  const bool headless = platform::window::headless::active();
  if (headless && !session && !bad_session) tell_headless_recording(*document);
  const std::set<std::wstring> before = headless ? archives(*document) : std::set<std::wstring>();

  form->do_modal();

  platform::window::close_on_signal(nullptr);
  // What could not be written was logged and is told in the boxes below; the exit code says so too.
  const bool stored = document->shut_down();
  if (!stored) log_stream() << L"Morlenta: the settings or today's track could not be written at the end\n";
  write_failures.set_owner(nullptr);
  write_failures.show_pending();
  if (session) {
    for (const std::string& shot : session->screenshots()) printf("Screenshot: %s\n", shot.c_str());
    session.reset();
  }
  if (headless) {
    // New archives, and the day's archive stored over its earlier state.
    std::set<std::wstring> written;
    for (const std::wstring& archive : archives(*document))
      if (!before.count(archive)) written.insert(archive);
    if (!document->last_archive().empty()) written.insert(os::path_expand(document->last_archive()));
    for (const std::wstring& archive : written)
      printf("Track archive: %s\n", platform::native_path(archive).c_str());
  }
  form.reset();
  document.reset();
  return stored ? 0 : 1;
}

int main(int argc, char** argv) {
  if (answer_terminal(argc, argv)) return 0;
  platform::window::choose_backend();
  // The bars and the drawn message boxes headless too: the session's screenshots show the screen
  // as the user sees it, and every box is recorded.
  platform::window::shell_start();
  platform::window::use_shell_message_box();
  const std::wstring command_line = os::command_line_from_arguments(
      std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + std::max(argc, 1)));
  const int result = WinMain(nullptr, nullptr, command_line.c_str(), platform::window::SW_SHOWNORMAL);
  if (platform::window::headless::active())
    for (const auto& box : platform::window::message_box_history())
      printf("Message box: %s: %s\n", utf8(box.caption).c_str(), utf8(box.text).c_str());
  fflush(stdout);
  return result;
}
