// A hook for the start-up benchmark: when the environment variable
// KIMZU_STARTUP_MARK names a file, WriteStartupMark appends "<step> <time>"
// to it, the time as a FILETIME count (100 ns units since 1601, UTC).
// Without the variable it does nothing.
#pragma once

#include <windows.h>

#include <cstdio>

namespace Tessera {

inline void WriteStartupMark(const char* step) {
  wchar_t path[MAX_PATH];
  const DWORD n = ::GetEnvironmentVariableW(L"KIMZU_STARTUP_MARK", path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  char line[64];
  const int length = std::snprintf(line, sizeof(line), "%s %lu %lu\r\n", step, now.dwHighDateTime, now.dwLowDateTime);
  HANDLE file = ::CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(file, line, static_cast<DWORD>(length), &written, nullptr);
  ::CloseHandle(file);
}

}  // namespace Tessera
