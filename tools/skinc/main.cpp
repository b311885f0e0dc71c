// skinc: compiles an XML skin source into a compiled skin file, or prints a compiled skin as source.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/native_path.h"
#include "tools/skinc/skin_source.h"
#include "ui/skin_file.h"

namespace {

int usage() {
  std::cerr << "usage: skinc SOURCE.xml -o OUTPUT.skin\n"
               "       skinc --dump FILE.skin\n";
  return 2;
}

// Reads at most limit octets; false when the file cannot be read or is larger.
bool read_file(const std::string& path, std::size_t limit, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0 || static_cast<std::uint64_t>(size) > limit) return false;
  in.seekg(0);
  out.resize(static_cast<std::size_t>(size));
  return static_cast<bool>(in.read(out.data(), size));
}

int dump(const std::string& path) {
  std::string bytes;
  if (!read_file(path, skinner::SkinFile::max_size, bytes)) {
    std::cerr << path << ": error: cannot read the file, or it is larger than a skin may be\n";
    return 1;
  }
  skinner::SkinFile file(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  if (!file.is_valid()) {
    std::wstring fault = file.fault();
    std::cerr << path << ": error: not a valid skin: " << std::string(fault.begin(), fault.end()) << "\n";
    return 1;
  }
  std::cout << skinc::dump(file);
  return 0;
}

int compile(const std::string& source_path, const std::string& output_path) {
  std::string source;
  if (!read_file(source_path, 64u << 20, source)) {
    std::cerr << source_path << ": error: cannot read the source\n";
    return 1;
  }
  skinc::Compiled compiled = skinc::compile(source);
  for (const skinc::Diagnostic& d : compiled.diagnostics) std::cerr << skinc::format(source_path, d) << "\n";
  if (!compiled.ok()) return 1;
  std::string octets(compiled.bytes.begin(), compiled.bytes.end());
  if (!platform::write_file_atomically(output_path, octets)) {
    std::cerr << output_path << ": error: cannot write the skin\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "--dump") return dump(args[1]);
  if (args.size() == 3 && args[1] == "-o") return compile(args[0], args[2]);
  return usage();
}
