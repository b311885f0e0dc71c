// The reference-counted octet buffer.
#include "foundation/octet_buffer.h"

#include <cstring>

OctetBuffer::Storage* OctetBuffer::make_storage(std::size_t capacity) {
  return new Storage{{1}, capacity, capacity ? new std::uint8_t[capacity] : nullptr};
}

void OctetBuffer::release(Storage* storage) {
  // The last owner frees; acq_rel makes every other owner's writes visible before the free.
  if (storage->use_count.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  delete[] storage->data;
  delete storage;
}

OctetBuffer::OctetBuffer() : storage_(make_storage(0)) {}

OctetBuffer::OctetBuffer(std::size_t size) : storage_(make_storage(size)), length_(size) {}

OctetBuffer::OctetBuffer(std::size_t size, const void* data) : OctetBuffer(size) {
  if (size != 0) std::memcpy(storage_->data, data, size);
}

OctetBuffer::OctetBuffer(const OctetBuffer& other)
    : storage_(other.storage_), offset_(other.offset_), length_(other.length_) {
  storage_->use_count.fetch_add(1, std::memory_order_relaxed);
}

OctetBuffer& OctetBuffer::operator=(const OctetBuffer& other) {
  // Take the new reference first, so assigning a buffer to itself never frees the storage.
  other.storage_->use_count.fetch_add(1, std::memory_order_relaxed);
  release(storage_);
  storage_ = other.storage_;
  offset_ = other.offset_;
  length_ = other.length_;
  return *this;
}

OctetBuffer::~OctetBuffer() {
  release(storage_);
}

std::uint8_t* OctetBuffer::unique_data() {
  if (shared()) {
    Storage* own = make_storage(length_);
    if (length_ != 0) std::memcpy(own->data, data(), length_);
    release(storage_);
    storage_ = own;
    offset_ = 0;
  }
  return storage_->data + offset_;
}
