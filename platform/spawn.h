// Starting programs with an argument array (never through a shell), opening documents and
// addresses with the desktop's opener, and the split of a parameter text into arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::spawn {

// Splits a parameter text by the handheld's command-line rules: blanks and tabs separate, "..."
// groups, "" inside a group is one ", 2n backslashes before a " give n and the " quotes, 2n+1
// give n and a literal ", other backslashes are literal.
std::vector<std::wstring> split_parameters(std::wstring_view parameters);
// The inverse: arguments as one parameter text that split_parameters gives back exactly. An
// argument that is empty or holds a blank, a tab or a " is quoted; no arguments give "".
std::wstring join_parameters(const std::vector<std::wstring>& arguments);

// Starts program (looked up in PATH when it has no "/") with the arguments after argv[0], without
// waiting; the child is reaped in the background. True when it started; otherwise reason (when
// given) tells why, as the system words it.
bool start(const std::string& program, const std::vector<std::string>& arguments,
           std::string* reason = nullptr);
// Starts program and waits for it; its exit status, or -1 when it could not start or was killed.
int run_and_wait(const std::string& program, const std::vector<std::string>& arguments);
// Hands a document (native path) or an address to xdg-open. A target starting with "-" is refused,
// so it cannot pass for an option of the opener.
bool open_document(const std::string& target);
// What the handheld's shell "open" did: an executable file runs with the split parameters, any
// other existing file opens as a document (the parameters are not used); false when missing.
bool open_file(const std::string& native_file, std::wstring_view parameters);

// A request to start a program. While ServiceHooks::start_program is set, start() and everything
// built on it hands the request to it and returns its answer instead of starting anything.
struct Request {
  std::string program;
  std::vector<std::string> arguments;
};

}  // namespace platform::spawn
