// The fatal report: the log line, the message box, the end of the process.
#include "foundation/report.h"

#include <cstdlib>

#include "foundation/log.h"
#include "platform/msgbox.h"

namespace liba {

CurrentForm& current_form_slot() {
  static CurrentForm current;
  return current;
}

}  // namespace liba

void report(const std::wstring& where, const std::wstring& message) {
  liba::TextOStream<wchar_t>& log = log_stream();
  log << L"Gluck: " << message << L" @ " << where << L"\n";
  log.flush();
  const liba::CurrentForm& current = liba::current_form_slot();
  platform::message_box(current.form ? current.window : nullptr, where, message);
  // A failure must never look like a clean exit to whoever started the program. Under the fuzzer
  // it must be a crash, or the input that reached it is not kept.
#ifdef MORLENTA_REPORT_ABORTS
  std::abort();
#else
  std::_Exit(1);
#endif
}
