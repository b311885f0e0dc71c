// The shape of the process-wide font and picture caches: entries made once per key and shared
// through reference counts, in a map that exists while any handle does. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

namespace skinner {

template <typename Key, typename Value>
class SharedCache {
 public:
  struct Entry {
    Key key;
    int32_t references = 0;
    std::unique_ptr<Value> value;
  };

  // User count up; the first makes the map.
  void acquire() {
    if (users_++ == 0) map_ = std::make_unique<Map>();
  }
  // User count down; the last deletes the map.
  void release() {
    if (--users_ == 0) map_.reset();
  }
  // The entry for the key, its value made by make(key) when absent; its reference count goes up.
  template <typename Make>
  Entry* find_or_make(const Key& key, Make&& make) {
    if (!map_) map_ = std::make_unique<Map>();
    auto& slot = (*map_)[key];
    if (!slot) slot.reset(new Entry{key, 0, make(key)});
    ++slot->references;
    return slot.get();
  }
  // Reference count down; at 0 the value is destroyed and the entry erased.
  void release_entry(Entry* entry) {
    if (--entry->references > 0 || !map_) return;
    auto it = map_->find(entry->key);
    if (it != map_->end()) map_->erase(it);
  }
  size_t size() const { return map_ ? map_->size() : 0; }

  // One counted reference to an entry, or none; a user of the cache while it lives. Copies share
  // the entry.
  class Handle {
   public:
    explicit Handle(SharedCache& cache) : cache_(&cache) { cache_->acquire(); }
    Handle(const Handle& other) : cache_(other.cache_), entry_(other.entry_) {
      cache_->acquire();
      if (entry_) ++entry_->references;
    }
    Handle& operator=(const Handle& other) {
      Entry* entry = other.entry_;
      if (entry) ++entry->references;  // first, so assigning to itself keeps the entry
      reset();
      entry_ = entry;
      return *this;
    }
    ~Handle() {
      reset();
      cache_->release();
    }
    // Takes an entry whose reference find_or_make already counted.
    void take(Entry* entry) {
      reset();
      entry_ = entry;
    }
    void reset() {
      if (entry_) cache_->release_entry(entry_);
      entry_ = nullptr;
    }
    Entry* get() const { return entry_; }

   private:
    SharedCache* cache_;
    Entry* entry_ = nullptr;
  };

 private:
  using Map = std::map<Key, std::unique_ptr<Entry>>;
  int32_t users_ = 0;
  std::unique_ptr<Map> map_;
};

}  // namespace skinner
