// Monotonic tick count, wall time and the virtual clock used by tests.
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>

#include "platform/service_hooks.h"

namespace platform::clock {
namespace {

// The origin of the tick count, fixed at its first use: other files' static objects read the tick
// count while statics are still being initialised, before a namespace-scope origin would be set.
std::chrono::steady_clock::time_point origin() {
  static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  return start;
}
// Taken during static initialisation at the latest, so the count starts with the process.
[[maybe_unused]] const bool g_origin_taken = (origin(), true);
std::atomic<bool> g_virtual{false};
std::atomic<uint32_t> g_tick{0};
std::atomic<int64_t> g_unix_ms{0};

LocalTime from_tm(const std::tm& t, int milli) {
  return LocalTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                   t.tm_min,         t.tm_sec,     milli,     t.tm_wday};
}

}  // namespace

uint32_t tick_count() {
  if (g_virtual.load()) return g_tick.load();
  auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - origin());
  return static_cast<uint32_t>(ms.count());
}

int64_t unix_now_ms() {
  if (g_virtual.load()) return g_unix_ms.load();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

LocalTime local_now() {
  int64_t ms = unix_now_ms();
  std::time_t s = static_cast<std::time_t>(ms / 1000);
  std::tm t{};
  localtime_r(&s, &t);
  return from_tm(t, static_cast<int>(ms % 1000));
}

LocalTime utc_now() {
  int64_t ms = unix_now_ms();
  std::time_t s = static_cast<std::time_t>(ms / 1000);
  std::tm t{};
  gmtime_r(&s, &t);
  return from_tm(t, static_cast<int>(ms % 1000));
}

int time_zone_bias_minutes(int64_t unix_seconds) {
  std::time_t s = static_cast<std::time_t>(unix_seconds);
  std::tm t{};
  localtime_r(&s, &t);
  return static_cast<int>(-t.tm_gmtoff / 60);
}

void use_virtual_clock(bool on, uint32_t start_tick, int64_t start_unix_ms) {
  g_tick.store(start_tick);
  g_unix_ms.store(start_unix_ms);
  g_virtual.store(on);
}

bool virtual_clock_on() {
  return g_virtual.load();
}

void advance(uint32_t ms) {
  g_tick.fetch_add(ms);
  g_unix_ms.fetch_add(ms);
  if (auto hook = service_hooks().clock_advanced) hook();
}

void set_tick(uint32_t tick) {
  uint32_t old = g_tick.exchange(tick);
  g_unix_ms.fetch_add(static_cast<int32_t>(tick - old));
  if (auto hook = service_hooks().clock_advanced) hook();
}

}  // namespace platform::clock
