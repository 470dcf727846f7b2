#pragma once
// Arrays whose elements start undefined: an array sized before a parallel step and written
// element by element by the tasks of that step has its pages first touched (and faulted in)
// by the threads that fill them, all at once, instead of zeroed by one thread first.
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace pk {

template <typename T>
struct FirstTouchAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = FirstTouchAllocator<U>;
  };
  FirstTouchAllocator() = default;
  template <typename U>
  FirstTouchAllocator(const FirstTouchAllocator<U>& /*other*/) noexcept {}
  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

template <typename T>
using FirstTouchArray = std::vector<T, FirstTouchAllocator<T>>;

}  // namespace pk
