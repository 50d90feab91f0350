// A hook for the start-up benchmark: when the environment variable
// KIMZU_STARTUP_MARK names a file, WriteStartupMark appends "<step> <time>"
// to it, the time as a FILETIME count (100 ns units since 1601, UTC), and
// WriteStartupWorkingSet appends "<step>.ws <working set> <peak working set>"
// in bytes. Without the variable they do nothing (and load nothing).
// WriteStartupStep records the working set at one of the named steps of the
// start and the update check, only when KIMZU_STARTUP_STEP_WS is set as well
// (sampling slows the program, so the benchmark asks for it only in the runs
// whose times it does not use).
#pragma once

#include <windows.h>
#include <psapi.h>

#include <cstdio>

namespace Tessera {

// Appends one line to the mark file, if the benchmark asked for one.
// (Not inlined: the program calls these at many steps, and only the
// benchmark's runs get past their first test.)
__attribute__((noinline)) inline void AppendStartupLine(const char* step, unsigned long first, unsigned long second) {
  wchar_t path[MAX_PATH];
  const DWORD n = ::GetEnvironmentVariableW(L"KIMZU_STARTUP_MARK", path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  char line[80];
  const int length = std::snprintf(line, sizeof(line), "%.40s %lu %lu\r\n", step, first, second);
  if (length <= 0) return;
  HANDLE file = ::CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(file, line, static_cast<DWORD>(length), &written, nullptr);
  ::CloseHandle(file);
}

// Marks the moment |step| is reached.
__attribute__((noinline)) inline void WriteStartupMark(const char* step) {
  if (::GetEnvironmentVariableW(L"KIMZU_STARTUP_MARK", nullptr, 0) == 0) return;
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  AppendStartupLine(step, now.dwHighDateTime, now.dwLowDateTime);
}

// Records the process's working set at |step| as "<step>.ws". psapi.dll is
// loaded on first use, so only benchmark runs load it.
__attribute__((noinline)) inline void WriteStartupWorkingSet(const char* step) {
  if (::GetEnvironmentVariableW(L"KIMZU_STARTUP_MARK", nullptr, 0) == 0) return;
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof(counters);
  if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters))) return;
  char name[48];
  std::snprintf(name, sizeof(name), "%.40s.ws", step);
  AppendStartupLine(name, static_cast<unsigned long>(counters.WorkingSetSize),
                    static_cast<unsigned long>(counters.PeakWorkingSetSize));
}

// Records the working set at |step| when the benchmark asked for the steps'
// working sets (KIMZU_STARTUP_STEP_WS) as well as for a mark file.
__attribute__((noinline)) inline void WriteStartupStep(const char* step) {
  if (::GetEnvironmentVariableW(L"KIMZU_STARTUP_STEP_WS", nullptr, 0) == 0) return;
  WriteStartupWorkingSet(step);
}

}  // namespace Tessera
