// A GPS driver whose state, DGPS flag and satellite table the test sets.
#pragma once

#include <vector>

#include "gps/driver.h"

namespace gps_test {

class FakeDriver : public gps::Driver {
 public:
  State state() const override { return state_; }
  bool is_dgps() const override { return dgps_; }
  int64_t reserved() const override { return 0; }
  void last_point(gps::Point& out) const override { out = gps::Point(); }
  const std::vector<gps::SatelliteInfo>& satellites() const override { return satellites_; }

  State state_ = UNKNOWN;
  bool dgps_ = false;
  std::vector<gps::SatelliteInfo> satellites_;
};

}  // namespace gps_test
