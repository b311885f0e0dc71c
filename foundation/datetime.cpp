// DateTime conversions, compact texts and stream form; the stopwatches.
#include "foundation/datetime.h"

#include <cmath>

#include "foundation/text.h"
#include "platform/clock.h"

namespace cal = platform::calendar;

// Builds on the default member values: set_date works from midnight of the empty value, then
// set_time puts in the time of day, and each recomputes file time and count through
// set_system_time. Where an unchanged copy matters, assign, or pass raw() to the Raw constructor.
DateTime::DateTime(const DateTime& other) {
  set_date(static_cast<int>(other.year()), static_cast<int>(other.month()), static_cast<int>(other.day()));
  set_time(static_cast<int>(other.hour()), static_cast<int>(other.minute()), other.seconds());
}

DateTime::DateTime(const Raw& raw) : fields_(raw.fields), low_(raw.low), high_(raw.high), count_(raw.count) {}

// Copies the stored members as they are, so unlike the copy constructor it keeps the milliseconds
// and the weekday exactly.
DateTime& DateTime::operator=(const DateTime& other) {
  if (this != &other) {
    fields_ = other.fields_;
    low_ = other.low_;
    high_ = other.high_;
    count_ = other.count_;
  }
  return *this;
}

DateTime DateTime::now() {
  platform::clock::LocalTime t = platform::clock::local_now();
  Fields f;
  f.year = static_cast<uint16_t>(t.year);
  f.month = static_cast<uint16_t>(t.month);
  f.day_of_week = static_cast<uint16_t>(t.day_of_week);
  f.day = static_cast<uint16_t>(t.day);
  f.hour = static_cast<uint16_t>(t.hour);
  f.minute = static_cast<uint16_t>(t.minute);
  f.second = static_cast<uint16_t>(t.second);
  f.milli = static_cast<uint16_t>(t.milli);
  DateTime d;
  // File time and count are derived from local fields, so they hold local time and compare
  // correctly only with other local values.
  d.set_system_time(f);
  return d;
}

void DateTime::store_file_time(uint64_t file_time) {
  low_ = static_cast<uint32_t>(file_time);
  high_ = static_cast<uint32_t>(file_time >> 32);
}

void DateTime::set_system_time(const Fields& fields) {
  // Stored before the conversion is tried, so rejected fields stay readable; from_compact relies
  // on this when it checks them with cal::valid.
  fields_ = fields;
  uint64_t ft = 0;
  if (cal::to_file_time(fields, ft)) {
    store_file_time(ft);
    count_ = static_cast<int64_t>(ft);
  }
}

void DateTime::set_file_time(uint64_t file_time) {
  store_file_time(file_time);
  Fields f;
  if (cal::from_file_time(file_time, f)) {
    fields_ = f;
    count_ = static_cast<int64_t>(file_time);
  }
}

// Unlike set_file_time, this takes over the count even when the conversion fails; the fields then
// still show the earlier instant.
bool DateTime::set_ticks(int64_t count) {
  count_ = count;
  store_file_time(static_cast<uint64_t>(count));
  Fields f;
  if (!cal::from_file_time(static_cast<uint64_t>(count), f)) return false;
  fields_ = f;
  return true;
}

namespace {
// A value no 16-bit field can hold becomes one the calendar rejects, never a wrapped valid one.
uint16_t field(int v) {
  // Without the range test 65537 would wrap to 1 and pass as January; here it becomes 0xFFFF,
  // while 13 stays 13 and is left for the calendar to reject.
  return v >= 0 && v <= 0xFFFF ? static_cast<uint16_t>(v) : 0xFFFF;
}
}  // namespace

bool DateTime::set_date(int year, int month, int day) {
  // Starting from the current fields keeps the time of day. The result is true for a rejected date
  // too, so a caller that must know checks the fields itself.
  Fields f = fields_;
  f.year = field(year);
  f.month = field(month);
  f.day = field(day);
  set_system_time(f);
  return true;
}

bool DateTime::set_time(int hour, int minute, double seconds) {
  Fields f = fields_;
  f.hour = field(hour);
  f.minute = field(minute);
  // A NaN fails both comparisons and takes the other branch; the upper bound keeps the cast to 16
  // bits in range.
  if (seconds >= 0.0 && seconds < 65536.0) {
    double whole = std::trunc(seconds);
    f.second = static_cast<uint16_t>(whole);
    // 3.25 gives second 3 and 250 ms. Truncation cannot exceed 999, whereas rounding 0.9996 would
    // give 1000, which is no valid millisecond.
    f.milli = static_cast<uint16_t>(std::trunc((seconds - whole) * 1000.0));
  } else {
    // Outside every field: a second the calendar rejects, never an out-of-range conversion.
    f.second = 0xFFFF;
    f.milli = 0;
  }
  set_system_time(f);
  return true;
}

void DateTime::add_hours(int32_t hours) {
  // One hour is 3600 s of 10,000,000 units of 100 ns, already too large for 32 bits. set_ticks
  // rebuilds the fields from the new count, so 23:30 plus 2 hours becomes 01:30 on the next day.
  set_ticks(count_ + static_cast<int64_t>(hours) * 36'000'000'000LL);
}

double DateTime::seconds() const {
  return fields_.milli * 0.001 + fields_.second;
}

double DateTime::seconds_since(const DateTime& other) const {
  // Unsigned subtraction: two far-apart values must not overflow.
  auto d = static_cast<int64_t>(static_cast<uint64_t>(count_) - static_cast<uint64_t>(other.count_));
  // One unit is 100 ns, so a difference of 10,000,000 gives 1.0; the result is negative when other
  // is the later one.
  return static_cast<double>(d) * 0.0000001;
}

int DateTime::minutes_since(const DateTime& other) const {
  auto d = static_cast<int64_t>(static_cast<uint64_t>(count_) - static_cast<uint64_t>(other.count_));
  // Whole seconds are kept in 32 bits, which spans about 68 years either way. Both divisions
  // truncate toward zero: 119 s is 1 minute, and -119 s is -1.
  auto low = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(d / 10'000'000)));
  return low / 60;
}

int DateTime::hours_since(const DateTime& other) const {
  return minutes_since(other) / 60;
}

bool DateTime::later_than(const DateTime& other) const {
  // Compares the file time, while operator== compares the count; the two agree after a successful
  // conversion.
  return file_time() > other.file_time();
}

bool DateTime::write(liba::ResourceWriter& writer) const {
  Stream::write_integer(writer, static_cast<int>(high_), 4);
  Stream::write_integer(writer, static_cast<int>(low_), 4);
  return !writer.has_error();
}

bool DateTime::read(liba::ResourceReader& reader) {
  // The two reads are separate statements because their order must match write, and operands
  // within one expression have no fixed order.
  auto high = static_cast<uint32_t>(Stream::read_integer(reader, 4));
  auto low = static_cast<uint32_t>(Stream::read_integer(reader, 4));
  // Widened before the shift, since shifting a 32-bit value by 32 is undefined. This runs after a
  // failed read as well, so use the value only when the result is true.
  set_file_time((static_cast<uint64_t>(high) << 32) | low);
  return !reader.has_error();
}

namespace {

// One field of the compact form: parse_int confined to [first, last), at least one digit.
bool compact_field(const wchar_t* first, const wchar_t* last, int& out) {
  return liba::parse_int(out, first, last) != nullptr;
}

// Writes just the last two decimal digits: 7 gives 07 and 123 gives 23.
void two_digits(std::wstring& out, unsigned v) {
  out += static_cast<wchar_t>(L'0' + (v / 10) % 10);
  out += static_cast<wchar_t>(L'0' + v % 10);
}

void two_digits(std::string& out, unsigned v) {
  out += static_cast<char>('0' + (v / 10) % 10);
  out += static_cast<char>('0' + v % 10);
}

}  // namespace

DateTime DateTime::from_compact(const std::wstring& text) {
  size_t t = text.find(L'T');
  std::wstring date = t == std::wstring::npos ? text : text.substr(0, t);
  // Without a T, or with nothing after it, the time is empty and the value is midnight of the
  // date.
  std::wstring time = t == std::wstring::npos ? std::wstring() : text.substr(t + 1);
  // The exact length keeps the three fixed field ranges below inside the text.
  if (date.size() != 8) return DateTime();
  const wchar_t* d = date.c_str();
  int year = 0, month = 0, day = 0;
  if (!compact_field(d, d + 4, year) || !compact_field(d + 4, d + 6, month) ||
      !compact_field(d + 6, d + 8, day))
    return DateTime();
  DateTime value;
  value.set_date(year, month, day);
  int hour = 0, minute = 0, second = 0;
  if (!time.empty()) {
    if (time.size() != 4 && time.size() != 6) return DateTime();
    const wchar_t* p = time.c_str();
    if (!compact_field(p, p + 2, hour) || !compact_field(p + 2, p + 4, minute)) return DateTime();
    if (time.size() == 6 && !compact_field(p + 4, p + 6, second)) return DateTime();
  }
  value.set_time(hour, minute, second);
  // Fields the calendar rejects (month 13, 31 February) leave the value empty, never half-set.
  if (!cal::valid(value.fields())) return DateTime();
  // The seconds are whole, so the rebuild in the copy constructor has no milliseconds to lose.
  return DateTime(value);
}

std::wstring DateTime::to_compact_date() const {
  std::wstring out;
  out << static_cast<int>(fields_.year);
  // Padding month and day makes 4 July 2006 read 20060704, the eight characters from_compact
  // requires.
  two_digits(out, fields_.month);
  two_digits(out, fields_.day);
  return out;
}

// Extends the date form, as to_compact_seconds extends this one: 20060704T0905, then
// 20060704T090503. What a form leaves out is dropped, not rounded.
std::wstring DateTime::to_compact_minutes() const {
  std::wstring out = to_compact_date();
  out += L'T';
  two_digits(out, fields_.hour);
  two_digits(out, fields_.minute);
  return out;
}

std::wstring DateTime::to_compact_seconds() const {
  std::wstring out = to_compact_minutes();
  two_digits(out, fields_.second);
  return out;
}

bool DateTime::append_fields(std::string& out) const {
  out += liba::format_int(fields_.year);
  for (unsigned v :
       {unsigned(fields_.month), unsigned(fields_.day), unsigned(fields_.hour), unsigned(fields_.minute)}) {
    out += ' ';
    two_digits(out, v);
  }
  double s = seconds();
  double whole = std::trunc(s);
  auto milli = static_cast<unsigned>(std::trunc((s - whole) * 1000.0));
  out += ' ';
  two_digits(out, static_cast<unsigned>(whole));
  if (milli != 0) {
    out += '.';
    // The hundreds digit is written separately because two_digits covers the other two: 45 ms
    // gives .045.
    out += static_cast<char>('0' + milli / 100 % 10);
    two_digits(out, milli % 100);
  }
  return true;
}

std::wstring DateTime::short_date_text() const {
  return cal::short_date_text(fields_.year, fields_.month, fields_.day);
}

std::wstring DateTime::long_date_text() const {
  return cal::long_date_text(fields_.year, fields_.month, fields_.day);
}

int time_zone_bias() {
  int64_t now = platform::clock::unix_now_ms() / 1000;
  // Whole hours by truncation toward zero: a bias of -330 minutes gives -5.
  return platform::clock::time_zone_bias_minutes(now) / 60;
}

void Stopwatch::start() {
  start_ = platform::clock::tick_count();
}

double Stopwatch::elapsed() const {
  // The 32-bit type carries the wrap: from 0xFFFFFF00 to 0x100 is 0x200, or 0.512 s.
  const uint32_t d = platform::clock::tick_count() - start_;
  return d * 0.001;
}

double Stopwatch::lap() {
  // One reading both ends this lap and starts the next, so no time is lost between laps.
  const uint32_t now = platform::clock::tick_count();
  const uint32_t d = now - start_;
  start_ = now;
  return d * 0.001;
}

namespace {
// Constructed during static initialisation, which starts it; being const, it cannot be restarted.
const Stopwatch g_program_stopwatch;
}

double seconds_since_start() {
  return g_program_stopwatch.elapsed();
}

TickCounter::TickCounter() : count_(platform::clock::tick_count()) {}

uint32_t TickCounter::lap() {
  uint32_t now = platform::clock::tick_count();
  uint32_t d = now - count_;
  count_ = now;
  return d;
}
