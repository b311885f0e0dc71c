// The switchable log stream and its text operators.
#include "foundation/log.h"

#include <atomic>
#include <vector>

#include "foundation/file_ops.h"
#include "foundation/path.h"
#include "foundation/registry.h"
#include "foundation/text.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace liba {

TextOStream<wchar_t>& operator<<(TextOStream<wchar_t>& s, const wchar_t* text) {
  if (text) s.write(text, text + std::char_traits<wchar_t>::length(text));
  return s;
}

TextOStream<wchar_t>& operator<<(TextOStream<wchar_t>& s, const std::wstring& text) {
  s.write(text.data(), text.data() + text.size());
  return s;
}

TextOStream<wchar_t>& operator<<(TextOStream<wchar_t>& s, const char* text) {
  if (!text || s.discards()) return s;
  std::wstring wide;
  if (convert_to_wide(text, wide)) s << wide;
  return s;
}

TextOStream<wchar_t>& operator<<(TextOStream<wchar_t>& s, int value) {
  if (s.discards()) return s;
  std::wstring text;
  int_to_text(value, text);
  return s << text;
}

TextOStream<wchar_t>& operator<<(TextOStream<wchar_t>& s, double value) {
  if (s.discards()) return s;
  // Sized to the result: huge values from outside input must not overflow a fixed buffer.
  return s << format_double(value).c_str();
}

}  // namespace liba

namespace os {

TextOStreamFile<wchar_t>::TextOStreamFile(const std::wstring& path) : path_(path) {
  open();
}

void TextOStreamFile<wchar_t>::open() {
  // Emptied only once it is ours: a second start that hands its command line over must not wipe
  // the log the running program is writing (it writes nothing then, as its exclusive open failed
  // on the handheld).
  file_ = std::make_unique<File>(path_, File::mode_read_write);
  if (!file_->lock_exclusive() || !file_->truncate(0)) {
    file_.reset();
    written_ = 0;
    return;
  }
  static const unsigned char bom[2] = {0xFF, 0xFE};
  file_->write(bom, 2);
  written_ = 2;
}

void TextOStreamFile<wchar_t>::write(const wchar_t* begin, const wchar_t* end) {
  if (!file_ || end <= begin) return;
  std::string octets =
      platform::text::wide_to_utf16le(std::wstring_view(begin, static_cast<size_t>(end - begin)));
  file_->write(octets.data(), static_cast<int>(octets.size()));
  written_ += octets.size();
}

void TextOStreamFile<wchar_t>::rotate(const std::wstring& old_path) {
  file_.reset();
  delete_file(old_path);
  FileInfo(path_).move_to(old_path);
  open();
}

void TextOStreamFile<wchar_t>::flush() {
  if (file_) file_->flush();
}

void TextOStreamFile<wchar_t>::close() {
  file_.reset();
}

Log<wchar_t>::Log(const std::wstring& path, uint64_t size_limit)
    : TextOStreamFile<wchar_t>(path), old_path_(old_path_of(path)), size_limit_(size_limit) {}

std::wstring Log<wchar_t>::old_path_of(const std::wstring& path) {
  const std::wstring suffix = L".txt";
  if (path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
    return path.substr(0, path.size() - suffix.size()) + L".old" + suffix;
  return path + L".old";
}

namespace {

// The line each thread is putting together; past this size it goes in unfinished.
thread_local std::wstring t_line;
constexpr size_t kLineLimit = 64 * 1024;

}  // namespace

void Log<wchar_t>::write(const wchar_t* begin, const wchar_t* end) {
  if (end <= begin) return;
  t_line.append(begin, end);
  const size_t last = t_line.rfind(L'\n');
  if (last == std::wstring::npos && t_line.size() < kLineLimit) return;
  const size_t n = last == std::wstring::npos ? t_line.size() : last + 1;
  write_lines(t_line.data(), t_line.data() + n);
  t_line.erase(0, n);
}

void Log<wchar_t>::write_lines(const wchar_t* begin, const wchar_t* end) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (retired_) return;
  // Two octets a character: a piece that would pass the limit starts the next file, unless the
  // file holds nothing but its FF FE yet (a piece larger than the limit goes in whole).
  const uint64_t octets = 2 * static_cast<uint64_t>(end - begin);
  if (written() > 2 && written() + octets > size_limit_) rotate(old_path_);
  TextOStreamFile<wchar_t>::write(begin, end);
}

void Log<wchar_t>::flush() {
  if (!t_line.empty()) {
    write_lines(t_line.data(), t_line.data() + t_line.size());
    t_line.clear();
  }
  std::lock_guard<std::recursive_mutex> hold(lock_);
  TextOStreamFile<wchar_t>::flush();
}

void Log<wchar_t>::retire() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  retired_ = true;
  close();
}

}  // namespace os

namespace {

struct LogState {
  std::mutex lock;
  liba::TextOStream<wchar_t>* current = nullptr;
  os::Log<wchar_t>* current_file = nullptr;
  bool on = false;
  // Every stream ever handed out lives until the process ends: a thread may still hold one.
  std::vector<std::unique_ptr<os::Log<wchar_t>>> streams;
  liba::TextOStreamEmpty<wchar_t> empty;
};

LogState& state() {
  static LogState* s = new LogState;  // never destroyed: logging may run during exit
  return *s;
}

// Reading "Log" costs a key look-up, allocations and the store's look at its file: the answer is
// kept for the whole process for a second of the tick clock, or until this process changes the
// registry, so no log call on the per-fix path touches the file system.
constexpr uint32_t kLogCheckMs = 1000;
std::atomic<bool> g_checked{false};
std::atomic<bool> g_on{false};
std::atomic<uint32_t> g_checked_tick{0};
std::atomic<uint32_t> g_checked_changes{0};
std::atomic<bool> g_looking{false};  // a thread is looking at the registry for the others

bool read_log_switch() {
  const uint32_t now = platform::clock::tick_count();
  const uint32_t changes = liba::registry_change_count();
  const bool checked = g_checked.load(std::memory_order_acquire);
  const bool same_changes = changes == g_checked_changes.load(std::memory_order_relaxed);
  if (checked && same_changes && now - g_checked_tick.load(std::memory_order_relaxed) < kLogCheckMs)
    return g_on.load(std::memory_order_relaxed);
  // The second is up: threads that find it so together (the UI thread and a serial reader woken by
  // the same fix) look once between them, the others keeping the last value. A change made in this
  // process is looked at by whoever asks, at once.
  const bool looker = !g_looking.exchange(true, std::memory_order_acquire);
  if (checked && same_changes && !looker) return g_on.load(std::memory_order_relaxed);
  uint32_t value = 0;
  liba::registry_read_dword(L"HKEY_CURRENT_USER\\Software\\Ostrel", L"Log", value);
  g_on.store(value != 0, std::memory_order_relaxed);
  g_checked_tick.store(now, std::memory_order_relaxed);
  g_checked_changes.store(changes, std::memory_order_relaxed);
  g_checked.store(true, std::memory_order_release);
  if (looker) g_looking.store(false, std::memory_order_release);
  return value != 0;
}

}  // namespace

std::wstring log_file_path() {
  return os::path_join(L"%state_path%", os::path_file_name(os::module_file_name()) + L".txt");
}

bool log_enabled() {
  return read_log_switch();
}

liba::TextOStream<wchar_t>& log_stream() {
  const bool on = read_log_switch();
  LogState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  if (s.current && on == s.on) return *s.current;
  if (s.current_file) s.current_file->retire();
  s.current_file = nullptr;
  s.on = on;
  if (on) {
    // Beside the user's other files, named after the program: an installed program's own
    // folder is not the user's to write.
    os::create_directories(L"%state_path%");
    auto file = std::make_unique<os::Log<wchar_t>>(log_file_path());
    s.current_file = file.get();
    s.current = file.get();
    s.streams.push_back(std::move(file));
  } else {
    s.current = &s.empty;
  }
  return *s.current;
}
