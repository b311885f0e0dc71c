// skinc: compiles an XML skin source into a compiled skin file (optionally packed with its
// pictures into a stored zip archive), or prints a compiled skin as source.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/native_path.h"
#include "platform/text.h"
#include "tools/skinc/pictures.h"
#include "tools/skinc/skin_source.h"
#include "ui/skin/skin_file.h"

namespace {

int usage() {
  std::cerr << "usage: skinc SOURCE.xml -o OUTPUT.skin [--pack]\n"
               "       skinc --dump FILE.skin\n"
               "--pack writes OUTPUT.skin as a stored zip archive holding the skin and its GIF/BMP pictures\n";
  return 2;
}

// Reads at most limit octets; false when the file cannot be read or is larger.
bool read_file(const std::filesystem::path& path, std::size_t limit, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0 || static_cast<std::uint64_t>(size) > limit) return false;
  in.seekg(0);
  out.resize(static_cast<std::size_t>(size));
  return static_cast<bool>(in.read(out.data(), size));
}

// A plain skin or one packed in an archive, read the way the program reads it.
int dump(const std::string& path) {
  std::string lines;
  skinner::SkinFile file = skinner::read_skin_file(
      platform::internal_path(path), [&](std::wstring_view line) { lines += platform::text::utf16_to_utf8(line); });
  if (!file.is_valid()) {
    std::cerr << lines << path << ": error: not a valid skin: " << platform::text::utf16_to_utf8(file.fault())
              << "\n";
    return 1;
  }
  std::cout << skinc::dump(file);
  return 0;
}

int compile(const std::string& source_path, const std::string& output_path, bool pack) {
  std::string source;
  if (!read_file(source_path, 64u << 20, source)) {
    std::cerr << source_path << ": error: cannot read the source\n";
    return 1;
  }
  skinc::Options options;
  options.picture_folder = std::filesystem::absolute(source_path).parent_path();
  options.pack = pack;
  skinc::Compiled compiled = skinc::compile(source, options);
  for (const skinc::Diagnostic& d : compiled.diagnostics) std::cerr << skinc::format(source_path, d) << "\n";
  if (!compiled.ok()) return 1;
  if (!pack) {
    std::string octets(compiled.bytes.begin(), compiled.bytes.end());
    if (!platform::write_file_atomically(output_path, octets)) {
      std::cerr << output_path << ": error: cannot write the skin\n";
      return 1;
    }
    return 0;
  }
  // The skin member comes first: the reader takes the first ".skin" among the leading members.
  std::vector<skinc::Member> members;
  members.push_back({std::filesystem::path(output_path).stem().string() + ".skin", std::move(compiled.bytes)});
  for (const skinc::PictureFile& f : compiled.picture_files) {
    std::string bytes;
    if (!read_file(f.path, 64u << 20, bytes)) {
      std::cerr << f.path.string() << ": error: cannot read the picture\n";
      return 1;
    }
    members.push_back({f.member, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
  }
  std::string error;
  if (!skinc::write_stored_zip(output_path, members, error)) {
    std::cerr << output_path << ": error: " << error << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "--dump") return dump(args[1]);
  if (args.size() == 3 && args[1] == "-o") return compile(args[0], args[2], false);
  if (args.size() == 4 && args[1] == "-o" && args[3] == "--pack") return compile(args[0], args[2], true);
  return usage();
}
