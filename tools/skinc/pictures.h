// The skin compiler's picture side: finding each picture stem's files beside the source as the
// run-time loader would, the checks on what it found, and packing a skin with its pictures into a
// stored zip archive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace skinc {

// One decoded picture file beside the source.
struct PictureFile {
  std::filesystem::path path;
  std::string member;  // its name inside a packed skin: the stem's folder, the file's own name
  int width = 0, height = 0;
};

// What a stem resolves to: its picture, the "_1" mask or else the "_8" alpha picture, and the
// "_x2" variant used at scale 2 with its own mask. Problems are collected as messages.
struct StemFiles {
  std::optional<PictureFile> color, mask;
  std::optional<PictureFile> color_x2, mask_x2;
  std::vector<std::string> errors;
};

// Looks the stem up in folder: loose files stem + ".png", ".bmp", ".gif", ".jpg" in that order,
// the name matched without regard to case. When pack is set, only GIF and BMP files count (an
// archive carries no others).
StemFiles resolve_stem(const std::filesystem::path& folder, const std::string& stem, bool pack);

// A stored member of a packed skin.
struct Member {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// Writes a zip archive of stored (uncompressed) members in the given order, in place of path only
// when it was written whole. False with a reason otherwise.
bool write_stored_zip(const std::string& path, const std::vector<Member>& members, std::string& error);

}  // namespace skinc
