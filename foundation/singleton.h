// A class made single for the whole program: one instance pointer, set while the object lives.
#pragma once

#include "foundation/report.h"

namespace liba {

// T derives from Singleton<T>. The pointer is kept as the base part and turned into T only when
// asked for, so nothing treats the object as a T while its T part is still being built.
template <class T>
class Singleton {
 public:
  Singleton(const Singleton&) = delete;
  Singleton& operator=(const Singleton&) = delete;

  // The one instance, or null when none exists.
  static T* instance() { return instance_ ? static_cast<T*>(instance_) : nullptr; }

 protected:
  // A second instance while one lives is a broken invariant: the program ends.
  Singleton() {
    if (instance_ != nullptr) report(L"Singleton::Singleton()", L"Singleton is already instantiated");
    instance_ = this;
  }
  ~Singleton() { instance_ = nullptr; }

 private:
  static inline Singleton* instance_ = nullptr;
};

}  // namespace liba
