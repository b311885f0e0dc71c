// Archives written straight through minizip, so tests can try member names and layouts that the
// program's own writer never makes. Header only: for test programs that link the foundation
// library (which brings minizip).
#pragma once

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

// The members in order, each deflated, or kept as they are with stored (so a test can find and
// damage a member's octets in the file).
inline void write_raw_archive(const std::filesystem::path& path,
                              const std::vector<std::pair<std::string, std::string>>& members,
                              bool stored = false) {
  zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  for (const auto& [name, content] : members) {
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                  stored ? 0 : Z_DEFLATED, stored ? 0 : Z_DEFAULT_COMPRESSION),
              ZIP_OK);
    if (!content.empty()) {
      ASSERT_EQ(zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size())), ZIP_OK);
    }
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

}  // namespace test_support
