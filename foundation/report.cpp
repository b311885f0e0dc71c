// The fatal report: the log line, the message box, the end of the process.
#include "foundation/report.h"

#include <atomic>
#include <cstdlib>

#include "foundation/log.h"
#include "platform/msgbox.h"

namespace liba {
namespace {
std::atomic<FormWindowQuery> g_window_query{nullptr};
}

skinner::Form*& current_form_slot() {
  static skinner::Form* form = nullptr;
  return form;
}

void set_form_window_query(FormWindowQuery query) {
  g_window_query.store(query);
}

}  // namespace liba

void report(const std::wstring& where, const std::wstring& message) {
  liba::TextOStream<wchar_t>& log = log_stream();
  log << L"Gluck: " << message << L" @ " << where << L"\n";
  log.flush();
  const void* owner = nullptr;
  skinner::Form* form = liba::current_form_slot();
  if (form) {
    if (auto query = liba::g_window_query.load()) owner = query(form);
  }
  platform::message_box(owner, where, message);
  // A failure must never look like a clean exit to whoever started the program. Under the fuzzer
  // it must be a crash, or the input that reached it is not kept.
#ifdef MORLENTA_REPORT_ABORTS
  std::abort();
#else
  std::_Exit(1);
#endif
}
