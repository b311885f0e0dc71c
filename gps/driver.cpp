// The listener's optional event.
#include "gps/driver.h"

namespace gps {

void Driver::Listener::on_nmea_sentence(Driver*, const std::wstring&) {}

}  // namespace gps
