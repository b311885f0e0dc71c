// The reference-counted octet buffer.
#include "foundation/octet_buffer.h"

#include <cstring>

#include "foundation/thread.h"

// Keeps octets in a heap record with a use count, which starts at one for the buffer that makes
// it. Copying and assigning take another reference, and the release that brings the count to zero
// frees the octets and the record. An empty buffer has a record too, so copying and releasing need
// no null test.
OctetBuffer::Storage* OctetBuffer::make_storage(std::size_t capacity) {
  return new Storage{{1}, capacity, capacity ? new std::uint8_t[capacity] : nullptr};
}

void OctetBuffer::release(Storage* storage) {
  if (interlocked_decrement(&storage->use_count) != 0) return;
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
  interlocked_increment(&storage_->use_count);
}

OctetBuffer& OctetBuffer::operator=(const OctetBuffer& other) {
  // Take the new reference first, so assigning a buffer to itself never frees the storage.
  interlocked_increment(&other.storage_->use_count);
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
    // Only after the copy: if the other holders let go meanwhile, this release frees the octets
    // just read.
    release(storage_);
    storage_ = own;
    offset_ = 0;
  }
  return storage_->data + offset_;
}
