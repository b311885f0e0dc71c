// The skin compiler's two directions: a readable XML skin source to a compiled skin file (with the
// checks that catch at build time what would go wrong at run time), and a compiled skin back to
// source text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/skinc/pictures.h"
#include "tools/skinwriter/skin_writer.h"

namespace skinner {
class SkinFile;
}

namespace skinc {

struct Diagnostic {
  int line = 0;  // 1-based line of the source; 0 for the skin as a whole
  bool warning = false;
  std::string message;
};

struct Options {
  // Where the pictures are (the source's folder); picture stems are checked only when set.
  std::optional<std::filesystem::path> picture_folder;
  // The skin will be packed with its pictures: only GIF and BMP files count.
  bool pack = false;
};

struct Compiled {
  skinwriter::Skin skin;
  std::vector<Diagnostic> diagnostics;
  std::vector<std::uint8_t> bytes;  // the compiled file; empty when any error was found
  // With a picture folder: every file the stems resolved to (pictures, masks, scale variants),
  // each once, in the order of first use.
  std::vector<PictureFile> picture_files;
  bool ok() const { return !bytes.empty(); }
};

// Parses and checks the source, then writes the file when no error was found. With a picture
// folder, also: every stem resolves to a picture file, corners lie inside the bitmap (and, doubled,
// inside a "_x2" variant), and a mask has its picture's size.
Compiled compile(std::string_view source, const Options& options = {});

// "file:line: message", or "file: message" for the skin as a whole.
std::string format(const std::string& file, const Diagnostic& d);

// The source text of a valid compiled skin: every tree in name order, every table in key order.
// Source-only attributes (class, variant-of) are not stored and so do not come back.
std::string dump(const skinner::SkinFile& file);

}  // namespace skinc
