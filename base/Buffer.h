// TSBuffer: a heap block of elements with its size.
#pragma once

#include <cstring>
#include <new>

namespace Tessera {

// TSBuffer owns one heap block of |size| elements. Resizing allocates exactly
// the new size and keeps the common prefix. |length| is free for the user:
// the buffer's own operations never read or change it.
template <typename T>
class TSBuffer {
 public:
  // Allocates |initialSize| elements (contents unspecified); 0 allocates nothing.
  explicit TSBuffer(int initialSize = 0) { Resize(initialSize); }
  virtual ~TSBuffer() { delete[] data; }

  TSBuffer(const TSBuffer&) = delete;
  TSBuffer& operator=(const TSBuffer&) = delete;

  // Reallocates to |n| elements, keeping the first min(size, n). A negative
  // count counts as 0. False when the allocation failed; the old block then
  // stays as it was.
  bool Resize(int n) {
    if (n < 0) n = 0;
    if (n == size) return true;
    T* fresh = nullptr;
    if (n > 0) {
      fresh = new (std::nothrow) T[n];
      if (fresh == nullptr) return false;
      const int keep = n < size ? n : size;
      if (keep > 0) std::memcpy(fresh, data, sizeof(T) * keep);
    }
    delete[] data;
    data = fresh;
    size = n;
    return true;
  }

  int size = 0;        // number of elements allocated in |data|
  T* data = nullptr;   // owned; null when |size| is 0
  int length = 0;      // caller's fill mark
};

}  // namespace Tessera
