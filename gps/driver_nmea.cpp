// NMEA framing, checksums, point assembly and the driver's state.
#include "gps/driver_nmea.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "foundation/log.h"
#include "platform/text.h"

namespace gps {

namespace {

// 0-15 for a hexadecimal digit of either case, else -1.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The fields of a checked line (its commas + 1), or 0 when its checksum fails. line[0] is "$",
// line[c] the line end and line[c - 3] the "*".
size_t checked_fields(const char* line, size_t c) {
  int high = hex_value(line[c - 2]), low = hex_value(line[c - 1]);
  // A character that is not a hex digit fails the line; counted as -1 it could make a garbled
  // checksum match.
  if (high < 0 || low < 0) return 0;
  // The fields are counted in the checksum's pass, and in octets over runs of at most 255:
  // so the count costs next to nothing.
  unsigned char sum = 0;
  size_t commas = 0;
  for (size_t i = 1; i + 3 < c;) {
    const size_t run_end = std::min(c - 3, i + 255);
    unsigned char run = 0;
    for (; i < run_end; ++i) {
      sum ^= static_cast<unsigned char>(line[i]);
      run += line[i] == ',';
    }
    commas += run;
  }
  // Each octet counts sign-extended, and the XOR of sign-extended octets is their XOR
  // sign-extended: an odd number of octets above 127 never matches.
  if (static_cast<signed char>(sum) != 16 * high + low) return 0;
  return commas + 1;
}

bool same_time_of_day(const DateTime& a, const DateTime& b) {
  return a.hour() == b.hour() && a.minute() == b.minute() && a.second() == b.second() &&
         a.millisecond() == b.millisecond();
}

// "%f" (six decimals, no exponent) without the allocation of a formatted string; to_chars is
// locale-free and rounds exactly as printf does.
void append_fixed(std::wstring& out, double value) {
  char text[400];  // the longest double in this form has 317 characters
  auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  if (error != std::errc()) return;
  for (const char* c = text; c != end; ++c) out += static_cast<wchar_t>(*c);
}

void append_int(std::wstring& out, int value) {
  char text[16];
  auto [end, error] = std::to_chars(text, text + sizeof text, value);
  if (error != std::errc()) return;
  for (const char* c = text; c != end; ++c) out += static_cast<wchar_t>(*c);
}

}  // namespace

DriverNMEA::DriverNMEA(Listener* listener) : listener_(listener) {
  buffer_.reserve(4 * max_line);
  satellites_.reserve(ParserNMEA::max_prn + 1);
  sentence_text_.reserve(2 * max_line);
  log_line_.reserve(128);
}

void DriverNMEA::process(const char* data, size_t count) {
  if (count > 0) buffer_.append(data, count);
  // Consumed lines are cut off once at the end rather than one by one.
  const char* const base = buffer_.data();
  const size_t size = buffer_.size();
  size_t start = 0;
  for (;;) {
    while (start < size && base[start] != '$') ++start;
    if (start == size) {
      buffer_.clear();
      return;
    }
    // A line ends at CR or LF (receivers and the tools that pass logs on use either or both); a
    // "$" before the end starts a new line, so a doubled "$" or a stray 0x24 of another protocol
    // costs nothing but itself.
    size_t end = start + 1;
    while (end < size && base[end] != '\r' && base[end] != '\n' && base[end] != '$') ++end;
    if (end == size) {
      buffer_.erase(0, start);
      if (buffer_.size() > max_line) buffer_.erase(0, buffer_.size() - max_line);
      return;
    }
    if (base[end] != '$') {
      size_t c = end - start;
      const char* line = base + start;
      if (c >= 6 && line[c - 3] == '*')
        if (size_t fields = checked_fields(line, c)) handle_sentence(line, c - 3, fields);
    }
    start = end;
  }
}

bool DriverNMEA::begins_moment(const DateTime& time) {
  // Every constellation's copy of a sentence carries the moment's time: only another time is a
  // new moment.
  if (has_moment_ && same_time_of_day(time, moment_)) return false;
  send_point();
  moment_ = time;
  has_moment_ = true;
  return true;
}

// One sentence type the driver reads.
struct DriverNMEA::SentenceType {
  char name[4];       // the three letters after the talker
  size_t min_fields;  // fewer (the identifier counted) and the sentence is dropped unread
  // read_sentence of the type's parser and what the driver takes from it.
  bool (*read)(DriverNMEA&, const char* text, size_t length);
};

template <auto parser, bool (DriverNMEA::*take)()>
bool DriverNMEA::read_sentence(DriverNMEA& driver, const char* text, size_t length) {
  auto& p = driver.*parser;
  if (!p.parse(text, length)) return false;
  const bool satellites_changed = (driver.*take)();
  p.flag = true;
  return satellites_changed;
}

// The types in the order they are tried; a sentence names one type, so at most one parser reads
// it. A new type is one entry here, its parser and what the driver takes from it.
const DriverNMEA::SentenceType DriverNMEA::sentence_types[] = {
    // Time, status, position (four fields), speed, course, date.
    {"RMC", 10, &read_sentence<&DriverNMEA::rmc_, &DriverNMEA::take_rmc>},
    // Time, position, quality, satellites, HDOP, altitude.
    {"GGA", 10, &read_sentence<&DriverNMEA::gga_, &DriverNMEA::take_gga>},
    // The three counts only: a first message empties the parser's table even when its satellites
    // are cut off.
    {"GSV", 4, &read_sentence<&DriverNMEA::gsv_, &DriverNMEA::take_gsv>},
    // Mode, fix type, twelve PRNs, three DOPs.
    {"GSA", 18, &read_sentence<&DriverNMEA::gsa_, &DriverNMEA::take_gsa>},
};

void DriverNMEA::handle_sentence(const char* text, size_t length, size_t fields) {
  if (listener_ && listener_->wants_sentences()) {
    sentence_text_.resize(length);
    for (size_t i = 0; i < length; ++i)
      sentence_text_[i] = platform::text::ansi_char_to_wide(static_cast<unsigned char>(text[i]));
    listener_->on_nmea_sentence(this, sentence_text_);
  }
  State old_state = state_;
  if (state_ == UNKNOWN || state_ == NO_GPS) state_ = NO_DATA;
  bool satellites_changed = false;
  // "$", a talker of any two characters, the type, then a "," or the end.
  if (length >= 6 && (length == 6 || text[6] == ',') && text[1] != ',' && text[2] != ',') {
    for (const SentenceType& type : sentence_types) {
      if (std::memcmp(text + 3, type.name, 3) != 0) continue;
      if (fields < type.min_fields)
        ++short_sentences_;
      else
        satellites_changed = type.read(*this, text, length);
      break;
    }
  }
  if ((state_ != old_state || satellites_changed) && listener_) listener_->on_gps_change(this);
}

bool DriverNMEA::take_rmc() {
  begins_moment(rmc_.time);
  // Of the moment's copies the first with a fix counts; a later copy without one (a
  // constellation not yet fixed) must not take the fix back.
  if (rmc_.valid && !rmc_fix_) {
    rmc_fix_ = true;
    pending_.time = rmc_.time;
    pending_.latitude = rmc_.latitude;
    pending_.longitude = rmc_.longitude;
    pending_.speed = rmc_.speed;
    pending_.course = rmc_.course;
  } else if (!rmc_.valid && !rmc_fix_) {
    state_ = NO_POSITION;
  }
  return false;
}

bool DriverNMEA::take_gga() {
  begins_moment(gga_.time);
  if (gga_.quality != 0 && !gga_fix_) {
    gga_fix_ = true;
    dgps_ = gga_.quality == 2;
    state_ = POSITION;
    // The time of day field by field: through the double seconds a millisecond could be lost.
    DateTime::Fields f = pending_.time.fields();
    const DateTime::Fields& g = gga_.time.fields();
    f.hour = g.hour;
    f.minute = g.minute;
    f.second = g.second;
    f.milli = g.milli;
    pending_.time.set_system_time(f);
    pending_.latitude = gga_.latitude;
    pending_.longitude = gga_.longitude;
    pending_.altitude = gga_.altitude;
    pending_.hdop = gga_.hdop;
    pending_.satellites = static_cast<uint8_t>(std::clamp(gga_.satellites, 0, 255));
  } else if (gga_.quality != 0) {
    // Another constellation's copy: its satellites are in the fix too, never fewer.
    pending_.satellites = static_cast<uint8_t>(std::clamp(gga_.satellites, int{pending_.satellites}, 255));
  } else if (!gga_fix_) {
    state_ = NO_POSITION;
  }
  return false;
}

// The GSV table reaches the driver's only with the next GSA.
bool DriverNMEA::take_gsv() {
  return false;
}

bool DriverNMEA::take_gsa() {
  satellites_ = gsv_.satellites;  // capacity kept
  for (int prn : gsa_.prns)
    if (prn >= 0 && static_cast<size_t>(prn) < satellites_.size())
      satellites_[static_cast<size_t>(prn)].used = true;
  // Told even when nothing else changed.
  return true;
}

void DriverNMEA::send_point() {
  static const DateTime empty;
  if (pending_.time.year() != empty.year()) {
    if (log_enabled()) {
      time_text_.clear();
      pending_.time.append_fields(time_text_);
      log_line_.assign(L"Send point time=");
      for (char c : time_text_) log_line_ += platform::text::ansi_char_to_wide(static_cast<unsigned char>(c));
      log_line_ += L" height=";
      append_fixed(log_line_, pending_.altitude);
      log_line_ += L" speed=";
      append_fixed(log_line_, pending_.speed);
      log_line_ += L" n_sat=";
      append_int(log_line_, pending_.satellites);
      log_line_ += L'\n';
      log_stream() << log_line_;
    }
    if (listener_) {
      last_point_ = pending_;
      listener_->on_point(this, last_point_, DateTime::now());
    }
  }
  pending_ = Point();
  rmc_.flag = false;
  gga_.flag = false;
  rmc_fix_ = false;
  gga_fix_ = false;
  has_moment_ = false;
}

void DriverNMEA::switch_off() {
  if (state_ == NO_GPS) return;
  state_ = NO_GPS;
  satellites_.clear();
  if (listener_) listener_->on_gps_change(this);
}

}  // namespace gps
