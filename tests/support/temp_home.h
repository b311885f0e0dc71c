// A temporary home for a test: one folder holding the registry file, the program folder, the
// documents folder and the instance folder, chosen through the MORLENTA_* overrides, with every
// variable and cached folder put back when it ends. The real home is never touched.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/environment.h"
#include "tests/support/files.h"

namespace test_support {

class TempHome {
 public:
  // Makes the folder (mode 0700) and points the program at it: MORLENTA_REGISTRY = <dir>/registry,
  // MORLENTA_APP_PATH = MORLENTA_STATE_PATH = <dir> (data and written files side by side, as most
  // tests want; a test that tells them apart sets its own), MORLENTA_DOCUMENTS = <dir>/docs (made by whoever needs it), no
  // storage cards, XDG_RUNTIME_DIR = <dir>, MORLENTA_INSTANCE_NAMESPACE = tests. Nothing is
  // created in the folder, so a test sees only its own files there.
  explicit TempHome(const std::string& prefix = "morlenta-test-");
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  bool ok() const { return !dir_.empty(); }

  // Sets or removes one variable for the home's lifetime; the cached folders and the registry
  // store follow the new value.
  void set(const std::string& name, const std::string& value);
  void unset(const std::string& name);
  // Forgets the cached folders and the registry store, so the next use reads the variables again.
  static void reset_caches();

  // Files by name inside the folder.
  std::wstring path(const std::string& name) const { return internal(dir_ / name); }
  void put(const std::string& name, const std::string& octets) const { write_file(dir_ / name, octets); }
  std::string get(const std::string& name) const { return read_file(dir_ / name); }

 private:
  std::filesystem::path dir_;
  ScopedEnvironment env_;
};

// A test fixture holding a TempHome for each test; dir_ is its folder.
class TempHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_.emplace();
    ASSERT_TRUE(home_->ok());
    dir_ = home_->dir();
  }
  void TearDown() override { home_.reset(); }

  TempHome& home() { return *home_; }
  void set(const std::string& name, const std::string& value) { home_->set(name, value); }
  std::wstring path(const std::string& name) const { return home_->path(name); }
  void put(const std::string& name, const std::string& octets) const { home_->put(name, octets); }
  std::string get(const std::string& name) const { return home_->get(name); }
  std::wstring folder() const { return internal(dir_); }

  std::optional<TempHome> home_;
  std::filesystem::path dir_;
};

}  // namespace test_support
