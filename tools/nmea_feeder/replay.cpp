// Recording split into seconds, paced replay and the garbage of a receiver at the wrong rate.
#include "tools/nmea_feeder/replay.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/calendar.h"

namespace nmea_feeder {
namespace {

// The time field of an RMC or GGA sentence ("$xxRMC,hhmmss.ss,..."), or empty.
std::string_view time_field(std::string_view line) {
  // The comma at index 6 fixes a five-character address, two for the talker and three for the
  // type: "$GPRMC,123519,A" gives "123519". An empty time field looks the same to callers as a
  // sentence without one.
  if (line.size() < 7 || line[0] != '$' || line[6] != ',') return {};
  std::string_view type = line.substr(3, 3);
  if (type != "RMC" && type != "GGA") return {};
  std::string_view rest = line.substr(7);
  return rest.substr(0, rest.find_first_of(",*"));
}

// Sleeps until due, in short steps so a stop request is seen; false when stopped.
bool wait_until(std::chrono::steady_clock::time_point due, const std::atomic<bool>& stop) {
  for (;;) {
    // Tested before the time, so a stop request wins even when the moment is already due.
    if (stop) return false;
    auto now = std::chrono::steady_clock::now();
    if (now >= due) return true;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(due - now, std::chrono::milliseconds(20)));
  }
}

constexpr int kSendTimeoutMs = 1000;
constexpr int64_t kDayMs = 86'400'000;

// True for an empty text as well, so a caller that needs digits checks the length itself.
bool digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expects digits only and does not check for overflow; callers pass at most four.
int number(std::string_view text) {
  int n = 0;
  for (char c : text) n = n * 10 + (c - '0');
  return n;
}

// "hhmmss" or "hhmmss.f...": milliseconds of the day, and the count of decimals written.
bool parse_time(std::string_view field, int64_t& ms, size_t& decimals) {
  if (field.size() < 6 || !digits(field.substr(0, 6))) return false;
  decimals = 0;
  int64_t fraction = 0;
  if (field.size() > 6) {
    // A bare point, as in "123519.", passes with no decimals, and format_time then leaves the
    // point out.
    std::string_view f = field.substr(7);
    if (field[6] != '.' || !digits(f)) return false;
    decimals = f.size();
    // Exactly three places are read, filled up with zeros: ".5" gives 500 and ".1234" gives 123.
    for (size_t i = 0; i < 3; ++i) fraction = fraction * 10 + (i < f.size() ? f[i] - '0' : 0);
  }
  const int h = number(field.substr(0, 2)), m = number(field.substr(2, 2)), sec = number(field.substr(4, 2));
  // Second 60 is let in for a leap second; 23:59:60 becomes 86,400,000, a whole day.
  if (h > 23 || m > 59 || sec > 60) return false;
  ms = ((h * 60 + m) * 60 + sec) * 1000 + fraction;
  return true;
}

// Expects ms within one day. 45,296,500 with two decimals gives "123456.50"; places beyond the
// third are filled with zeros, which keeps the field's width.
std::string format_time(int64_t ms, size_t decimals) {
  char text[32];
  const int64_t s = ms / 1000;
  std::snprintf(text, sizeof text, "%02d%02d%02d", static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                static_cast<int>(s % 60));
  std::string out = text;
  if (decimals > 0) {
    std::snprintf(text, sizeof text, "%03d", static_cast<int>(ms % 1000));
    out += '.';
    out += std::string(text).substr(0, std::min<size_t>(decimals, 3));
    if (decimals > 3) out += std::string(decimals - 3, '0');
  }
  return out;
}

// The day, month and year moved by days; a two-digit year stays two digits (1980 to 2079).
// An invalid date stays as it is.
void move_date(std::string& day, std::string& month, std::string& year, int64_t days) {
  namespace calendar = platform::calendar;
  const bool short_year = year.size() == 2;
  calendar::Fields f;
  const int y = number(year);
  f.year = static_cast<uint16_t>(short_year ? y + (y < 80 ? 2000 : 1900) : y);
  f.month = static_cast<uint16_t>(number(month));
  f.day = static_cast<uint16_t>(number(day));
  uint64_t file_time = 0;
  constexpr int64_t kTicksPerDay = 864'000'000'000;
  // The file time is unsigned, so a move to before its start is refused first. A negative product
  // then wraps in the cast, and the addition wraps back to the right earlier time.
  if (!calendar::to_file_time(f, file_time) || days < -static_cast<int64_t>(file_time / kTicksPerDay) ||
      !calendar::from_file_time(file_time + static_cast<uint64_t>(days * kTicksPerDay), f))
    return;
  char text[16];
  std::snprintf(text, sizeof text, "%02d", f.day);
  day = text;
  std::snprintf(text, sizeof text, "%02d", f.month);
  month = text;
  std::snprintf(text, sizeof text, short_year ? "%02d" : "%04d", short_year ? f.year % 100 : f.year);
  year = text;
}

unsigned checksum(std::string_view body) {
  unsigned sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  return sum;
}

// Milliseconds of the day of a second: its first RMC or GGA time; -1 without one.
int64_t second_time(const Second& second) {
  for (const std::string& line : second.lines) {
    int64_t ms = 0;
    size_t decimals = 0;
    std::string_view field = time_field(line);
    // A time that does not parse is passed over, and a later line of the same second may still
    // supply one.
    if (!field.empty() && parse_time(field, ms, decimals)) return ms;
  }
  return -1;
}

}  // namespace

// Moves a sentence's time by shift_ms by splitting the body at its commas, rewriting the time
// field, moving the date if midnight was crossed, and joining it all again under a new checksum. A
// type with no known time position comes back as it was.
std::string shift_sentence(std::string_view line, int64_t shift_ms) {
  if (line.size() < 7 || line[0] != '$' || shift_ms == 0) return std::string(line);
  const size_t star = line.find('*');
  const std::string_view body = line.substr(1, star == std::string_view::npos ? std::string_view::npos : star - 1);
  const std::string_view type = body.substr(2, 3);
  // Positions count the address as field 0. GGA, GNS and GLL get no date position, so their time
  // just wraps at midnight.
  int time_at = -1, date_at = -1;
  if (type == "RMC") time_at = 1, date_at = 9;
  else if (type == "GGA" || type == "GNS") time_at = 1;
  else if (type == "GLL") time_at = 5;
  else if (type == "ZDA") time_at = 1, date_at = 2;
  if (time_at < 0 || body.size() < 6 || body[5] != ',') return std::string(line);

  std::vector<std::string> fields;
  // Empty fields are kept, so the positions hold and joining gives back the same commas.
  for (size_t from = 0;;) {
    const size_t comma = body.find(',', from);
    fields.emplace_back(body.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  int64_t ms = 0;
  size_t decimals = 0;
  if (static_cast<size_t>(time_at) >= fields.size() || !parse_time(fields[time_at], ms, decimals))
    return std::string(line);
  const int64_t moved = ms + shift_ms;
  // Rounds down, so the remaining time is never negative: 00:00:01 moved by -2000 gives -1000,
  // which is day -1 and 23:59:59. Plain division would give day 0 and a negative time.
  const int64_t days = moved >= 0 ? moved / kDayMs : -((-moved + kDayMs - 1) / kDayMs);
  fields[time_at] = format_time(moved - days * kDayMs, decimals);
  if (days != 0 && date_at >= 0) {
    // RMC packs the date into one field, so "311299" moved by one day becomes "010100"; ZDA
    // spreads it over three. A date of another shape stays, though the time has moved.
    if (type == "RMC" && static_cast<size_t>(date_at) < fields.size() && fields[date_at].size() == 6 &&
        digits(fields[date_at])) {
      std::string d = fields[date_at].substr(0, 2), m = fields[date_at].substr(2, 2), y = fields[date_at].substr(4, 2);
      move_date(d, m, y, days);
      fields[date_at] = d + m + y;
    } else if (type == "ZDA" && fields.size() > 4 && fields[2].size() == 2 && fields[3].size() == 2 &&
               fields[4].size() == 4 && digits(fields[2]) && digits(fields[3]) && digits(fields[4])) {
      move_date(fields[2], fields[3], fields[4], days);
    }
  }
  std::string out = "$";
  for (size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + fields[i];
  if (star != std::string_view::npos) {
    std::string_view tail = line.substr(star + 1);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", checksum(out.substr(1)));
    // A checksum that was wrong stays wrong: the recording meant it.
    char old_hex[3];
    std::snprintf(old_hex, sizeof old_hex, "%02X", checksum(body));
    // Lower-case digits count as right too, but the new checksum is written in capitals. Whatever
    // follows the two digits is kept.
    const bool was_right =
        tail.size() >= 2 && std::toupper(tail[0]) == old_hex[0] && std::toupper(tail[1]) == old_hex[1];
    out += '*';
    out += was_right ? std::string(hex) + std::string(tail.substr(2)) : std::string(tail);
  }
  return out;
}

// Adds up the steps between timed seconds, plus the shortest step so that the next round does not
// repeat the last time. For 235958, 235959 and 000000 that is 2000 + 1000 = 3000, and the next
// round starts at 000001. Without any time the result is 0, and the rounds repeat unchanged.
int64_t loop_shift_ms(const std::vector<Second>& seconds) {
  int64_t first = -1, previous = -1, period = 0;
  int64_t elapsed = 0;  // from the first timed second, across midnight
  for (const Second& second : seconds) {
    const int64_t t = second_time(second);
    if (t < 0) continue;
    if (first < 0) {
      first = previous = t;
      continue;
    }
    int64_t step = t - previous;
    // A time that goes back is taken as a passage over midnight.
    if (step < 0) step += kDayMs;
    if (step > 0 && (period == 0 || step < period)) period = step;
    elapsed += step;
    previous = t;
  }
  if (first < 0) return 0;
  return elapsed + (period > 0 ? period : 1000);
}

std::vector<Second> split_seconds(std::string_view recording) {
  // One group is open from the start, so lines ahead of the first time join the first timed
  // second.
  std::vector<Second> seconds(1);
  std::string current_time;
  bool timed = false;
  while (!recording.empty()) {
    size_t end = recording.find('\n');
    std::string_view line = recording.substr(0, end);
    recording = end == std::string_view::npos ? std::string_view{} : recording.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.empty()) continue;
    std::string_view time = time_field(line);
    if (!time.empty()) {
      // Times are compared as text, so "123519" and "123519.00" count as two seconds. Lines
      // without a time stay with the group that is open.
      if (timed && time != current_time) seconds.emplace_back();
      current_time = time;
      timed = true;
    }
    seconds.back().lines.emplace_back(line);
  }
  if (seconds.back().lines.empty()) seconds.pop_back();
  return seconds;
}

bool PtyOutput::send(std::string_view octets) {
  // Only a port that is no longer open ends the replay; a write that does not get through does not
  // by itself.
  pty_.write(octets.data(), octets.size(), kSendTimeoutMs);
  return pty_.is_open();
}

bool DeviceOutput::send(std::string_view octets) {
  port_.write(octets.data(), octets.size(), kSendTimeoutMs);
  return port_.is_open();
}

// The seed has to be nonzero, since xorshift never leaves zero. It is carried on through the
// reference, so successive lines get different garbage.
std::string garbage(size_t size, uint32_t& seed) {
  std::string out(size, '\0');
  for (char& c : out) {
    // xorshift32: cheap, and the same garbage on every run.
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    c = static_cast<char>(seed >> 24);
    // No "$" may appear, or a reader could take the garbage for the start of a sentence.
    if (c == '$') c = '#';
  }
  return out;
}

// Returns how many seconds were sent whole, counted over all rounds; one cut short by a failed
// send is not included.
long play(const std::vector<Second>& seconds, const Options& options, Output& out,
          const std::atomic<bool>& stop) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  uint32_t seed = 0x2545F491u;
  long played = 0;
  if (seconds.empty()) return 0;
  // Each repetition of a loop goes on from the end of the one before, a day's track for hours.
  const int64_t loop_shift = options.loop ? loop_shift_ms(seconds) : 0;
  int64_t shift = 0;
  for (size_t i = 0;; ++i) {
    if (i == seconds.size()) {
      if (!options.loop) break;
      i = 0;
      shift += loop_shift;
    }
    // A negative limit means none. As played is not reset between rounds, the limit covers the
    // whole run.
    if (options.max_seconds >= 0 && played >= options.max_seconds) break;
    if (options.speed > 0) {
      // Reckoned from the start and not from the last second, so delays do not add up: at speed
      // 20, second 40 is due 2 s after the start, and a late replay catches up without waiting.
      auto due = start + std::chrono::duration_cast<Clock::duration>(
                             std::chrono::duration<double>(played / options.speed));
      if (!wait_until(due, stop)) break;
    } else if (stop) {
      break;
    }
    for (const std::string& line : seconds[i].lines) {
      // split_seconds took the line ends off, so each line gets CR LF again. In the first round
      // shift is 0 and the text goes out as recorded.
      std::string text = (shift != 0 ? shift_sentence(line, shift) : line) + "\r\n";
      // Checked for each line, so a rate change inside a second takes effect at once.
      if (options.baud != 0 && out.receiver_rate() != options.baud) text = garbage(text.size(), seed);
      if (!out.send(text)) return played;
    }
    ++played;
  }
  return played;
}

}  // namespace nmea_feeder
