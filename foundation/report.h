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

// The form whose modal loop runs with its window (a form keeps one window all its life), both null
// when none: the modal run sets them and puts the previous ones back when it ends; report owns its
// box by the window. Kept here so that both programs have it.
struct CurrentForm {
  skinner::Form* form = nullptr;
  const void* window = nullptr;
};
CurrentForm& current_form_slot();

}  // namespace liba
