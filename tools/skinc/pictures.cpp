// Picture stems to files beside the skin source, their checks, and the stored zip of a packed skin.
#include "tools/skinc/pictures.h"

#include <minizip/zip.h>

#include <fstream>
#include <iterator>
#include <span>
#include <system_error>

#include "platform/image/decode.h"
#include "platform/native_path.h"
#include "platform/text.h"

namespace skinc {

namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t max_picture_bytes = 64u << 20;

// The loose-file order of the run-time loader; a packed skin's members are GIF, then BMP.
const char* const loose_extensions[] = {".png", ".bmp", ".gif", ".jpg"};
const char* const packed_extensions[] = {".gif", ".bmp"};

bool equal_no_case(const std::string& a, const std::string& b) {
  return platform::text::equal_no_case(platform::text::utf8_to_utf16(a), platform::text::utf8_to_utf16(b));
}

// The existing entry of folder matching relative (components separated by "/") without regard to
// case, the exact name first, as the handheld's file system matched names.
std::optional<fs::path> find_ignoring_case(const fs::path& folder, const std::string& relative) {
  fs::path at = folder;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    std::string part = relative.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    std::error_code ec;
    if (fs::exists(at / part, ec)) {
      at /= part;
      continue;
    }
    std::optional<fs::path> match;
    for (const fs::directory_entry& e : fs::directory_iterator(at, ec))
      if (equal_no_case(e.path().filename().string(), part) && (!match || e.path() < *match)) match = e.path();
    if (!match) return std::nullopt;
    at = *match;
  }
  std::error_code ec;
  if (!fs::is_regular_file(at, ec)) return std::nullopt;
  return at;
}

bool read_file(const fs::path& path, std::vector<std::uint8_t>& bytes) {
  std::error_code ec;
  std::uintmax_t size = fs::file_size(path, ec);
  if (ec || size > max_picture_bytes) return false;
  std::ifstream in(path, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return in.good() || in.eof();
}

// The first file of name + extension that exists, decoded; a file that exists but does not decode
// is an error (the run-time loader would pass over it without a word). Packed, the archive's order.
std::optional<PictureFile> find_picture(const fs::path& folder, const std::string& name, bool pack,
                                        std::vector<std::string>& errors) {
  std::span<const char* const> extensions = pack ? std::span<const char* const>(packed_extensions)
                                                 : std::span<const char* const>(loose_extensions);
  for (const char* extension : extensions) {
    std::optional<fs::path> path = find_ignoring_case(folder, name + extension);
    if (!path) continue;
    std::string shown = name + extension;
    std::vector<std::uint8_t> bytes;
    if (!read_file(*path, bytes)) {
      errors.push_back("picture file \"" + shown + "\" cannot be read");
      return std::nullopt;
    }
    std::string why;
    platform::image::SurfacePtr surface = platform::image::decode(bytes, &why);
    if (!surface) {
      errors.push_back("picture file \"" + shown + "\" cannot be decoded: " + why);
      return std::nullopt;
    }
    // The member keeps the stem's folder part and the file's own name, so that the archive
    // lookup (which ignores case) finds it.
    std::size_t slash = name.rfind('/');
    std::string member = (slash == std::string::npos ? "" : name.substr(0, slash + 1)) + path->filename().string();
    return PictureFile{*path, member, surface->width(), surface->height()};
  }
  if (pack)
    for (const char* extension : {".png", ".jpg"})
      if (find_ignoring_case(folder, name + extension)) {
        errors.push_back("picture file \"" + name + extension +
                         "\" cannot be packed: an archive carries GIF and BMP pictures only");
        break;
      }
  return std::nullopt;
}

// A stem names a file inside the skin's folder, as the run-time loader insists.
bool stays_in_folder(const std::string& stem) {
  if (stem.empty() || stem[0] == '/' || stem[0] == '\\' || stem[0] == '%') return false;
  std::size_t start = 0;
  while (start <= stem.size()) {
    std::size_t end = stem.find_first_of("/\\", start);
    if (end == std::string::npos) end = stem.size();
    if (stem.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

void check_mask(const std::optional<PictureFile>& color, const std::optional<PictureFile>& mask,
                std::vector<std::string>& errors) {
  if (!color || !mask) return;
  if (mask->width != color->width || mask->height != color->height)
    errors.push_back("mask \"" + mask->member + "\" is " + std::to_string(mask->width) + "x" +
                     std::to_string(mask->height) + ", its picture \"" + color->member + "\" is " +
                     std::to_string(color->width) + "x" + std::to_string(color->height) +
                     ": the loader drops a mask of another size");
}

// The "_1" mask, else the "_8" alpha picture.
std::optional<PictureFile> find_mask(const fs::path& folder, const std::string& name, bool pack,
                                     std::vector<std::string>& errors) {
  if (auto mask = find_picture(folder, name + "_1", pack, errors)) return mask;
  return find_picture(folder, name + "_8", pack, errors);
}

}  // namespace

StemFiles resolve_stem(const fs::path& folder, const std::string& stem, bool pack) {
  StemFiles out;
  if (!stays_in_folder(stem)) {
    out.errors.push_back("picture stem \"" + stem + "\" must name a file inside the skin's folder");
    return out;
  }
  std::string name = stem;
  for (char& c : name)
    if (c == '\\') c = '/';
  out.color = find_picture(folder, name, pack, out.errors);
  if (!out.color) {
    if (out.errors.empty())
      out.errors.push_back("picture stem \"" + stem + "\" resolves to no file: looked for " + stem +
                           (pack ? ".gif and .bmp" : ".png, .bmp, .gif and .jpg") + " beside the source");
    return out;
  }
  out.mask = find_mask(folder, name, pack, out.errors);
  check_mask(out.color, out.mask, out.errors);
  out.color_x2 = find_picture(folder, name + "_x2", pack, out.errors);
  if (out.color_x2) {
    out.mask_x2 = find_mask(folder, name + "_x2", pack, out.errors);
    check_mask(out.color_x2, out.mask_x2, out.errors);
  }
  return out;
}

bool write_stored_zip(const std::string& path, const std::vector<Member>& members, std::string& error) {
  platform::ReplacingFile target(path);
  if (target.temp_path().empty()) {
    error = "cannot create a file beside " + path;
    return false;
  }
  zipFile zip = zipOpen(target.temp_path().c_str(), APPEND_STATUS_CREATE);
  if (!zip) {
    error = "cannot open " + path + " as a zip archive";
    return false;
  }
  bool ok = true;
  for (const Member& m : members) {
    zip_fileinfo info{};
    info.tmz_date.tm_mday = 1;  // 1 January 1980, the earliest the format holds: builds repeat exactly
    // Method 0, level 0: stored, the only members the skin reader walks.
    ok = zipOpenNewFileInZip(zip, m.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0) == ZIP_OK &&
         (m.bytes.empty() ||
          zipWriteInFileInZip(zip, m.bytes.data(), static_cast<unsigned>(m.bytes.size())) == ZIP_OK) &&
         zipCloseFileInZip(zip) == ZIP_OK;
    if (!ok) {
      error = "cannot write the member " + m.name;
      break;
    }
  }
  if (zipClose(zip, nullptr) != ZIP_OK && ok) {
    error = "cannot finish the archive " + path;
    ok = false;
  }
  if (ok && !target.commit()) {
    error = "cannot put the archive in place of " + path;
    ok = false;
  }
  return ok;
}

}  // namespace skinc
