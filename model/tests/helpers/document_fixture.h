// What the Document tests share: private program, documents and card folders, a fixed time zone,
// the scheduler on the virtual clock, a view that records hints, and fixes made to measure.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "foundation/active.h"
#include "foundation/tests/helpers/scheduler_fixture.h"
#include "gps/driver_nmea.h"
#include "gps/point.h"
#include "model/document.h"

namespace document_testing {

// Records every hint the Document sends.
class HintRecorder : public liba::Document<Document, Hint>::View {
 public:
  void update(const Hint& hint) override { codes.push_back(hint.code); }
  std::vector<int> take() {
    std::vector<int> out;
    out.swap(codes);
    return out;
  }
  std::vector<int> codes;
};

// 2008-05-17 10:00:00 UTC as a file time; the zone is two hours east, so 12:00 local.
inline constexpr uint64_t kFileTimeOf20080517T10 = 128554920000000000ull;
inline constexpr uint64_t kTicksPerMillisecond = 10000;

inline DateTime utc_at_ms(int64_t ms) {
  DateTime t;
  t.set_file_time(kFileTimeOf20080517T10 + static_cast<uint64_t>(ms) * kTicksPerMillisecond);
  return t;
}

// A valid fix on the equator near longitude 0, `east` metres east and `north` metres north of
// the origin, at ms after 2008-05-17 10:00:00 UTC.
inline gps::Point fix(int64_t ms, double east, double north = 0.0, double speed = 3.0,
                      double altitude = 100.0) {
  gps::Point p;
  p.longitude = east / gps::metres_per_degree_longitude;
  p.latitude = north / gps::metres_per_degree_latitude;
  p.altitude = altitude;
  p.speed = speed;
  p.satellites = 7;
  p.hdop = 1.0;
  p.time = utc_at_ms(ms);
  return p;
}

class DocumentEnvironment : public scheduler_testing::SchedulerEnvironment {
 protected:
  void SetUp() override {
    SchedulerEnvironment::SetUp();
    std::filesystem::create_directories(dir_ / "docs");
    std::filesystem::create_directories(dir_ / "card");
    home_->set("TZ", "UTC-2");
    tzset();
    scheduler_ = std::make_unique<CActiveScheduler>();
  }
  void TearDown() override {
    document_.reset();
    scheduler_.reset();
    SchedulerEnvironment::TearDown();
    tzset();
  }

  // The card becomes a storage card on a larger volume than the documents folder.
  void use_card() { home_->set("MORLENTA_STORAGE_CARDS", (dir_ / "card").string()); }

  Document::Seams seams() {
    Document::Seams s;
    s.driver_factory = [this](gps::Driver::Listener* listener) -> std::unique_ptr<gps::Driver> {
      ++drivers_made_;
      if (!give_drivers_) return nullptr;
      return std::make_unique<gps::DriverNMEA>(listener);
    };
    const std::filesystem::path card = dir_ / "card";
    s.volume_size = [card](const std::wstring& folder) {
      return os::path_is_under(platform::internal_path(card.string()), folder) ? 2e9 : 1e9;
    };
    return s;
  }

  Document& make_document() {
    document_.reset();
    document_ = std::make_unique<Document>(seams());
    document_->add_view(&view_);
    return *document_;
  }

  std::filesystem::path today(const char* name) const { return dir_ / "tracks" / "today" / name; }

  std::unique_ptr<CActiveScheduler> scheduler_;
  std::unique_ptr<Document> document_;
  HintRecorder view_;
  int drivers_made_ = 0;
  bool give_drivers_ = false;  // the factory's drivers, or none as without a saved port
};

}  // namespace document_testing
