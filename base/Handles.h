// Owning wrappers for kernel handles.
#pragma once

#include <windows.h>

namespace Tessera {

// UniqueHandle: owns one kernel object handle and closes it when it goes.
// Both null and INVALID_HANDLE_VALUE count as "no handle".
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  ~UniqueHandle() { Reset(); }

  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }

  // The handle, still owned by this object.
  HANDLE Get() const { return handle_; }
  // True when a usable handle is held.
  bool IsValid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  explicit operator bool() const { return IsValid(); }
  // Gives up ownership and returns the handle.
  HANDLE Release() {
    HANDLE h = handle_;
    handle_ = nullptr;
    return h;
  }
  // Closes the held handle (if any) and takes |handle| instead.
  void Reset(HANDLE handle = nullptr) {
    if (IsValid()) ::CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = nullptr;
};

// CriticalSectionLock holds a critical section for as long as it lives (also
// while an exception leaves the scope).
class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CRITICAL_SECTION* cs) : cs_(cs) { ::EnterCriticalSection(cs_); }
  ~CriticalSectionLock() { ::LeaveCriticalSection(cs_); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  CRITICAL_SECTION* cs_;
};

}  // namespace Tessera
