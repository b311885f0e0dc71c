// The abstract GPS driver: its states and DGPS flag, its satellite table, and the listener that
// receives its fixes and changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/datetime.h"
#include "gps/point.h"

namespace gps {

// One row of a satellite table; the table is indexed by PRN. A row no GSV sentence filled has
// SNR -1.
struct SatelliteInfo {
  int32_t elevation = 0;  // degrees
  int32_t azimuth = 0;    // degrees
  int32_t snr = -1;
  bool used = false;  // named by the last GSA sentence
};

class Driver {
 public:
  // The screens look the state pictures up by these names.
  enum State {
    UNKNOWN = 0,      // nothing seen yet
    NO_GPS = 1,       // switched off, or the port could not be opened or was lost
    NO_DATA = 2,      // checksum-valid sentences arrive
    NO_POSITION = 3,  // the receiver reports no fix
    POSITION = 4,     // the receiver reports a fix
  };

  // The receiver of one driver's events, called on the UI thread. A listener must outlive its
  // registration; the driver never deletes it, and a listener must neither delete the driver nor
  // feed it bytes from inside one of these calls.
  class Listener {
   public:
    virtual ~Listener() = default;
    // A new fix; point is the driver's own last point, valid during the call. received is the
    // local time at which the driver delivered it.
    virtual void on_point(Driver* driver, const Point& point, const DateTime& received) = 0;
    // The driver's state or satellite table changed, or it was switched off. Null: the listener
    // has no driver any more.
    virtual void on_gps_change(Driver* driver) = 0;
    // One checksum-valid sentence from its "$" up to, not including, the "*"; called only for a
    // listener whose wants_sentences() is true, since widening every sentence costs.
    virtual void on_nmea_sentence(Driver* driver, const std::wstring& sentence);
    virtual bool wants_sentences() const { return false; }
  };

  virtual ~Driver() = default;
  virtual State state() const = 0;
  // True while the last GGA sentence with a fix reported a differential fix.
  virtual bool is_dgps() const = 0;
  // Kept for drivers that have a 64-bit value to offer; nothing in the system calls it.
  virtual int64_t reserved() const = 0;
  // A copy of the last fix delivered; a new point while none was.
  virtual void last_point(Point& out) const = 0;
  virtual const std::vector<SatelliteInfo>& satellites() const = 0;
};

}  // namespace gps
