// Release helpers for owning raw pointers, and the empty routine.
#pragma once

#include <type_traits>

// Each takes the address of an owning pointer, releases what it holds (nothing when it is null)
// and clears it, so the owner cannot release it twice.

// Objects of a class hierarchy: deleted through the pointer's type, whose destructor must be
// virtual when the object may be of a derived class.
template <class T>
void delete_owned(T** owner) {
  if (owner == nullptr || *owner == nullptr) return;
  T* object = *owner;
  *owner = nullptr;
  delete object;
}

// Plain records: no destructor to run.
template <class T>
void free_owned(T** owner) {
  static_assert(std::is_trivially_destructible_v<T>, "free_owned is for records without a destructor");
  delete_owned(owner);
}

// Arrays of wide characters made with new[].
inline void free_owned_array(wchar_t** owner) {
  if (owner == nullptr || *owner == nullptr) return;
  wchar_t* array = *owner;
  *owner = nullptr;
  delete[] array;
}

// The empty routine: what every empty operation of the system does.
template <class... Args>
constexpr void do_nothing(const Args&...) {}
