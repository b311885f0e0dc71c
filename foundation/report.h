// The fatal path for broken invariants: tell what broke and where, then end the process.
#pragma once

#include <string>

// Writes "Gluck: " message " @ " where and ends the process at once with a non-zero exit code
// (no destructor runs). Where may be empty.
[[noreturn]] void report(const std::wstring& where, const std::wstring& message);
