// The fatal report: for now to standard error only; the log and the message box join it later.
#include "foundation/report.h"

#include <cstdio>
#include <cstdlib>

#include "platform/text.h"

void report(const std::wstring& where, const std::wstring& message) {
  std::string line = "Gluck: " + platform::text::utf16_to_utf8(message) + " @ " +
                     platform::text::utf16_to_utf8(where) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  // A failure must never look like a clean exit to whoever started the program.
  std::_Exit(1);
}
