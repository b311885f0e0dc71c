// The program's clocks: a millisecond tick count from process start, the local time now, and a
// virtual clock that tests set and advance by hand (every timer of the system reads this tick).
#pragma once

#include <cstdint>

namespace platform::clock {

// Milliseconds since the process started (wraps after 49.7 days of running); under the virtual
// clock, its current value.
uint32_t tick_count();

// Broken-down local time now, with milliseconds.
struct LocalTime {
  int year, month, day;            // month 1-12, day 1-31
  int hour, minute, second, milli;
  int day_of_week;                 // 0 = Sunday
};
LocalTime local_now();
// Broken-down UTC time now.
LocalTime utc_now();
// Minutes to add to local time to get UTC (west of Greenwich is positive), for the given UTC
// time in seconds since 1970; from the C library's zone rules.
int time_zone_bias_minutes(int64_t unix_seconds);
// Milliseconds since 1970 (UTC) now; under the virtual clock, its wall time.
int64_t unix_now_ms();

// The virtual clock: when on, tick_count() and the wall clock move only through advance().
void use_virtual_clock(bool on, uint32_t start_tick = 0, int64_t start_unix_ms = 1'767'225'600'000);
bool virtual_clock_on();
void advance(uint32_t ms);
void set_tick(uint32_t tick);
// Whenever virtual time moves the clock calls ServiceHooks::clock_advanced, so a waiting loop can
// re-check its timers.

}  // namespace platform::clock
