// A temporary home for a test.
#include "tests/support/temp_home.h"

#include "platform/folders.h"
#include "platform/registry.h"

namespace stdfs = std::filesystem;

namespace test_support {

// Points the program at a temporary folder through environment variables, dropping cached values
// after a change so that the next use reads the new ones. When no folder could be made, the
// variables stay as they were.
TempHome::TempHome(const std::string& prefix) : dir_(make_temp_folder(prefix)) {
  if (dir_.empty()) return;
  env_.set("MORLENTA_REGISTRY", (dir_ / "registry").string());
  env_.set("MORLENTA_APP_PATH", dir_.string());
  env_.set("MORLENTA_STATE_PATH", dir_.string());
  env_.set("MORLENTA_DOCUMENTS", (dir_ / "docs").string());
  env_.set("MORLENTA_STORAGE_CARDS", "");
  env_.set("XDG_RUNTIME_DIR", dir_.string());
  env_.set("MORLENTA_INSTANCE_NAMESPACE", "tests");
  reset_caches();
}

TempHome::~TempHome() {
  env_.restore();
  // Only after the variables are back, or the next use could cache the folder that is about to go.
  reset_caches();
  remove_folder(dir_);
}

void TempHome::set(const std::string& name, const std::string& value) {
  env_.set(name, value);
  reset_caches();
}

void TempHome::unset(const std::string& name) {
  env_.unset(name);
  reset_caches();
}

void TempHome::reset_caches() {
  platform::registry::reset_store();
  platform::folders::reset_for_tests();
}

}  // namespace test_support
