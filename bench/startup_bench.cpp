// Start-up benchmark: how long the shipped Kimzu.exe takes from process
// creation to the end of its skin build, and until its update query reaches
// the local server, against a floor program built the same way that only
// creates one hidden window. Prints the medians of several runs and the
// processes' peak working sets. Needs the local test server (bench/run.sh).
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

const int kRuns = 10;       // timed runs of each program
const int kMemoryRuns = 3;  // further runs that sample the working set
const ULONGLONG kUnixEpochAsFileTime = 116444736000000000ULL;

ULONGLONG AsNumber(const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// The time written under |step| in the mark file, as a FILETIME count; 0 when missing.
ULONGLONG ReadMark(const std::wstring& file, const std::string& step) {
  FILE* in = _wfopen(file.c_str(), L"r");
  if (in == nullptr) return 0;
  char name[32];
  unsigned long high = 0, low = 0;
  ULONGLONG found = 0;
  while (found == 0 && std::fscanf(in, "%31s %lu %lu", name, &high, &low) == 3) {
    if (step == name) found = (static_cast<ULONGLONG>(high) << 32) | low;
  }
  std::fclose(in);
  return found;
}

struct Run {
  double toMarkMs = -1;   // process creation to the mark
  double toMainMs = -1;   // process creation to the program's own code ("main", Kimzu only)
  double toHomeMs = -1;   // process creation to the home page handed to the shell ("home")
  double toCheckMs = -1;  // process creation to the start of the update check ("check")
  double toQueryMs = -1;  // process creation to the query's arrival at the server
  double peakMiB = 0;     // peak working set
};

// Starts |exe|, waits for it to end and measures one run: its times, or,
// with |sampleMemory|, its peak working set (sampling slows the program, so
// the two are measured in separate runs).
Run Measure(const std::wstring& exe, const std::wstring& markFile, const char* step, bool expectQuery,
            bool sampleMemory) {
  Run run;
  ::DeleteFileW(markFile.c_str());
  Tessera::UniqueHandle process = kimzu_test::StartProgram(exe, L"");
  if (!process.IsValid()) return run;
  // The working set is sampled while the program runs (the counters of an
  // ended process are not kept everywhere).
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof(counters);
  SIZE_T peak = 0;
  const DWORD begin = ::GetTickCount();
  while (::WaitForSingleObject(process.Get(), sampleMemory ? 5 : 50) == WAIT_TIMEOUT) {
    if (sampleMemory && ::GetProcessMemoryInfo(process.Get(), &counters, sizeof(counters))) {
      peak = std::max(peak, std::max(counters.PeakWorkingSetSize, counters.WorkingSetSize));
    }
    if (::GetTickCount() - begin > 30000) {
      std::fprintf(stderr, "the program did not end in 30 s\n");
      ::TerminateProcess(process.Get(), 1);
      return run;
    }
  }
  run.peakMiB = peak / (1024.0 * 1024.0);
  FILETIME created, exited, kernel, user;
  ::GetProcessTimes(process.Get(), &created, &exited, &kernel, &user);
  const ULONGLONG start = AsNumber(created);
  const ULONGLONG mark = ReadMark(markFile, step);
  auto since = [&](const char* name) {
    const ULONGLONG at = ReadMark(markFile, name);
    return at != 0 ? (static_cast<double>(at) - static_cast<double>(start)) / 1e4 : -1.0;
  };
  if (mark != 0) run.toMarkMs = (static_cast<double>(mark) - static_cast<double>(start)) / 1e4;
  run.toMainMs = since("main");
  run.toHomeMs = since("home");
  run.toCheckMs = since("check");
  if (expectQuery) {
    const auto records = kimzu_test::ServerRecords("update");
    if (!records.empty()) {
      const double startUnix = (static_cast<double>(start) - kUnixEpochAsFileTime) / 1e7;
      run.toQueryMs = (records.front().arrival - startUnix) * 1000.0;
    }
  }
  return run;
}

double Median(std::vector<double> values) {
  values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }), values.end());
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main() {
  kimzu_test::TempDir install;
  const std::wstring kimzu = install.Join(L"Kimzu.exe");
  const std::wstring floor = kimzu_test::BuildPath("ship/StartFloor.exe");
  if (!::CopyFileW(kimzu_test::ShipExe().c_str(), kimzu.c_str(), FALSE) ||
      !::CopyFileW(kimzu_test::BuildPath("tests/fakes/velmo-1.0.0.1/Velmo.exe").c_str(),
                   install.Join(L"Velmo.exe").c_str(), FALSE) ||
      ::GetFileAttributesW(floor.c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::fprintf(stderr, "build the tests preset first (Kimzu.exe, StartFloor.exe and the fakes)\n");
    return 1;
  }
  const std::wstring markFile = install.Join(L"marks.txt");
  kimzu_test::ScopedEnv markEnv(L"KIMZU_STARTUP_MARK", markFile);
  kimzu_test::ScopedEnv logEnv(L"KIMZU_FAKE_LOG", install.Join(L"fakes.log"));

  std::vector<double> floorWindow, kimzuSkin, kimzuQuery, floorPeak, kimzuPeak, kimzuMain, kimzuHome, kimzuCheck;
  for (int i = 0; i < kRuns + kMemoryRuns; ++i) {
    const bool memory = i >= kRuns;
    const Run f = Measure(floor, markFile, "window", false, memory);
    kimzu_test::ServerControl("GET", "/_control/reset?tag=update");
    kimzu_test::ServerControl("POST", "/_control/update?status=200", "[velmo]\r\nVersion=1.0.0.1\r\nurl=u\r\n");
    const Run k = Measure(kimzu, markFile, "skin", true, memory);
    if (memory) {
      floorPeak.push_back(f.peakMiB);
      kimzuPeak.push_back(k.peakMiB);
    } else {
      floorWindow.push_back(f.toMarkMs);
      kimzuSkin.push_back(k.toMarkMs);
      kimzuQuery.push_back(k.toQueryMs);
      kimzuMain.push_back(k.toMainMs);
      kimzuHome.push_back(k.toHomeMs);
      kimzuCheck.push_back(k.toCheckMs);
    }
  }

  const double floorMs = Median(floorWindow);
  const double skinMs = Median(kimzuSkin);
  const double queryMs = Median(kimzuQuery);
  const double floorMiB = Median(floorPeak);
  const double kimzuMiB = Median(kimzuPeak);
  std::printf("Start-up, median of %d runs (process creation as the origin)\n", kRuns);
  std::printf("  floor program, start to its hidden window   %8.1f ms\n", floorMs);
  std::printf("  Kimzu.exe, start to the end of the skin build %6.1f ms   (%.2fx the floor; target 1.3x)\n", skinMs,
              floorMs > 0 ? skinMs / floorMs : 0.0);
  std::printf("    of which: to its own code %.1f ms, to the home page handed to the shell %.1f ms\n",
              Median(kimzuMain), Median(kimzuHome));
  std::printf("  Kimzu.exe, start to the query at the server  %7.1f ms   (target 1100 ms; the check starts 1 s after the window)\n",
              queryMs);
  std::printf("    of which: to the start of the check %.1f ms\n", Median(kimzuCheck));
  std::printf("Peak working set, median of %d runs\n", kMemoryRuns);
  std::printf("  floor program %6.1f MiB\n", floorMiB);
  std::printf("  Kimzu.exe     %6.1f MiB   (+%.1f MiB; target under +12 MiB)\n", kimzuMiB, kimzuMiB - floorMiB);
  return 0;
}
