// Rates in bits per second to termios speed codes and back (internal to platform/serial).
#pragma once

#include <termios.h>

#include <optional>

namespace platform::serial::detail {

// The speed code of a standard rate; none for any other rate.
std::optional<speed_t> speed_of(int rate);
// The rate of a speed code; 0 for B0 and unknown codes.
int rate_of(speed_t speed);

}  // namespace platform::serial::detail
