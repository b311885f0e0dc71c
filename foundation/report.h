// The fatal path for broken invariants: tell what broke and where, then end the process.
#pragma once

#include <string>

namespace skinner {
class Form;
}

// Writes "Gluck: " message " @ " where "\n" to the log and flushes it, shows a message box with
// the place as caption (owned by the current form's window), and ends the process at once with a
// non-zero exit code (no destructor runs); in the fuzz build it aborts instead. Where may be empty.
[[noreturn]] void report(const std::wstring& where, const std::wstring& message);

namespace liba {

// The form whose modal loop runs, null when none: the modal run sets it and puts the previous
// value back when it ends; report reads it. Kept here so that both programs have it.
skinner::Form*& current_form_slot();
// How report finds a form's window; the UI layer installs it.
using FormWindowQuery = const void* (*)(const skinner::Form* form);
void set_form_window_query(FormWindowQuery query);

}  // namespace liba
