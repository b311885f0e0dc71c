// A reference-counted octet buffer: copies share the octets until one asks to write them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// Copies share one storage record; its use count is interlocked, so copies of one buffer may be made
// and released on different threads. The octets themselves are not guarded.
class OctetBuffer {
 public:
  OctetBuffer();                                    // empty, capacity 0
  explicit OctetBuffer(std::size_t size);           // size octets, content undefined
  OctetBuffer(std::size_t size, const void* data);  // size octets copied from data
  OctetBuffer(const OctetBuffer& other);
  OctetBuffer& operator=(const OctetBuffer& other);
  ~OctetBuffer();

  const std::uint8_t* data() const { return storage_->data + offset_; }
  std::size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }
  // Whether another buffer shares the storage; a hint only while other threads hold copies.
  bool shared() const { return storage_->use_count.load(std::memory_order_acquire) != 1; }

  // Makes the octets this buffer's own (copying them when the storage is shared) and returns
  // them for writing. The pointer stays valid until the buffer is assigned or destroyed.
  std::uint8_t* unique_data();

 private:
  struct Storage {
    std::atomic<std::int32_t> use_count;
    std::size_t capacity;
    std::uint8_t* data;
  };
  static Storage* make_storage(std::size_t capacity);
  static void release(Storage* storage);

  Storage* storage_;
  std::size_t offset_ = 0;  // start of this buffer inside the storage
  std::size_t length_ = 0;
};
