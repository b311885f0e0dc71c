// Loads arbitrary bytes as a language file and checks what every stored entry must be: a key
// without white space that is no comment, and a text without a line end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/translator.h"
#include "platform/text.h"

namespace {

class Bytes : public liba::ResourceReader {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(static_cast<int>(size)) {}
  int read(void* buffer, int count) override {
    int n = std::min(count, size_ - position_);
    if (n <= 0) return 0;
    std::memcpy(buffer, data_ + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
  }
  int skip(int count) override {
    int to = std::clamp(position_ + count, 0, size_);
    int moved = to - position_;
    position_ = to;
    return moved;
  }
  int size() override { return size_; }
  bool seek(int position) override {
    if (position < 0 || position > size_) return false;
    position_ = position;
    return true;
  }
  int position() override { return position_; }

 private:
  const std::uint8_t* data_;
  int size_;
  int position_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 20) return 0;
  Bytes bytes(data, size);
  liba::StringTranslator t;
  if (!t.load(bytes)) __builtin_trap();  // a whole stream always loads
  for (const auto& [key, text] : t.table()) {
    if (key.empty() || key.compare(0, 2, L"//") == 0) __builtin_trap();
    if (std::any_of(key.begin(), key.end(), platform::text::is_space)) __builtin_trap();
    if (text.find_first_of(L"\r\n") != std::wstring::npos) __builtin_trap();
    if (t.translate(key, L"") != text) __builtin_trap();
  }
  return 0;
}
