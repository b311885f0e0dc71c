// The GPS driver that reads NMEA 0183: framing and checksums, the sentence parsers, the point
// assembled from RMC and GGA, the state and the satellite table.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "gps/driver.h"
#include "gps/nmea.h"

namespace gps {

class DriverNMEA : public Driver {
 public:
  explicit DriverNMEA(Listener* listener = nullptr);

  // Later events go to listener (not owned; may be null).
  void set_listener(Listener* listener) { listener_ = listener; }

  // Consumes one block of bytes as they came from the receiver, on the UI thread; a sentence may
  // arrive split over any number of blocks. Each line runs from "$" to a CR or LF (a "$" on the
  // way starts a new line) and must end in "*hh" right before it, hh being the hexadecimal XOR of
  // the octets between "$" and "*"; other lines are dropped silently. Of an unfinished line at most
  // the last 1000 characters are kept. Checked sentences go to the listener's on_nmea_sentence and
  // then to the parser of their type (RMC, GGA, GSV or GSA, of any talker), unless they have fewer
  // fields than the type needs: those are counted (short_sentences) and dropped. RMC and GGA
  // sentences of one time of day make one moment (receivers send one of each per constellation); a
  // moment's point reaches on_point when a sentence of another time arrives; state and satellite
  // changes reach on_gps_change. Drivers that own a port (the serial driver) call this with what
  // they read.
  void process(const char* data, size_t count);

  // Unless already switched off: state NO_GPS, the satellite table emptied, and the listener
  // told. The DGPS flag and the last point stay.
  void switch_off();

  State state() const override { return state_; }
  bool is_dgps() const override { return dgps_; }
  int64_t reserved() const override { return 0; }
  void last_point(Point& out) const override { out = last_point_; }
  const std::vector<SatelliteInfo>& satellites() const override { return satellites_; }

  // Sentences of a type the driver reads that had fewer fields than the type needs: dropped
  // before their parser.
  size_t short_sentences() const { return short_sentences_; }

  // Octets of an unfinished line kept for the next block.
  size_t buffered() const { return buffer_.size(); }

  // How much of an unfinished line is kept.
  static constexpr size_t max_line = 1000;

 private:
  struct SentenceType;
  static const SentenceType sentence_types[];

  // A checked sentence of fields fields: finds its type in sentence_types, drops it when too
  // short, else parses it and takes its values.
  void handle_sentence(const char* text, size_t length, size_t fields);
  // Parses a sentence with the parser member and, when that succeeds, takes its values and sets
  // the parser's flag; true when the satellite table changed.
  template <auto parser, bool (DriverNMEA::*take)()>
  static bool read_sentence(DriverNMEA& driver, const char* text, size_t length);
  // What each type's parse brings to the driver; true when the satellite table changed.
  bool take_rmc();
  bool take_gga();
  bool take_gsv();
  bool take_gsa();
  // Delivers the pending point when its time has a date (only RMC with status A gives one), then
  // starts a new one.
  void send_point();
  // A sentence of the time arrived: the pending moment goes out first unless it has that time.
  bool begins_moment(const DateTime& time);

  CSRMC rmc_;
  CSGGA gga_;
  CSGSA gsa_;
  CSGSV gsv_;
  // The pending moment: its time of day, and whether an RMC and a GGA with a fix filled it.
  DateTime moment_;
  bool has_moment_ = false;
  bool rmc_fix_ = false;
  bool gga_fix_ = false;
  Point pending_;
  std::string buffer_;  // received bytes not yet consumed
  std::vector<SatelliteInfo> satellites_;
  Point last_point_;
  State state_ = UNKNOWN;
  bool dgps_ = false;
  Listener* listener_;
  size_t short_sentences_ = 0;
  // Kept between sentences so the steady state allocates nothing.
  std::wstring sentence_text_;
  std::string time_text_;
  std::wstring log_line_;
};

}  // namespace gps
