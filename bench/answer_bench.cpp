// Memory benchmark of hostile update answers: the shipped Kimzu.exe runs the
// update check against three answers of the local test server and its peak
// working set is sampled from outside (every 5 ms) until it ends:
//   an ordinary answer ("nothing newer", a few dozen bytes);
//   a gzip bomb: about 1 MiB that inflates to 1 GiB of zeros;
//   a plain answer of 64 MiB.
// Target: each hostile answer's peak at most 4 MiB above the ordinary
// check's (one line "[met] ..." or "[not met] ..." for both, gathered by
// bench/run.sh). The program may not end by itself after a hostile answer
// (a failed query reports nothing and the window stays): it is closed with
// WM_CLOSE once the server has answered and the peak has not risen for
// three seconds. Needs the local test server (bench/run.sh).
//   answer_bench.exe [KIMZU.EXE]   (the shipped build's by default)
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

const int kRuns = 3;
const double kMiB = 1024.0 * 1024.0;

struct Answer {
  const char* name;
  std::string control;  // the control request that queues it
  std::string body;
};

// Closes the main window of |processId|, if it has one.
void CloseMainWindow(DWORD processId) {
  for (HWND hwnd : kimzu_test::ProcessWindows(processId, false)) {
    if (kimzu_test::ClassOf(hwnd) == L"TBookForm") ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
  }
}

// One run: the peak working set in MiB, -1 when the run failed.
double PeakOfOneRun(const std::wstring& exe, const Answer& answer) {
  kimzu_test::ServerControl("GET", "/_control/reset?tag=update");
  kimzu_test::ServerControl("POST", answer.control, answer.body);
  Tessera::UniqueHandle process = kimzu_test::StartProgram(exe, L"");
  if (!process.IsValid()) return -1;
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof(counters);
  SIZE_T peak = 0;
  const DWORD begin = ::GetTickCount();
  DWORD answeredAt = 0;
  DWORD peakRoseAt = begin;
  DWORD lastAsked = begin;
  while (::WaitForSingleObject(process.Get(), 5) == WAIT_TIMEOUT) {
    const DWORD now = ::GetTickCount();
    if (::GetProcessMemoryInfo(process.Get(), &counters, sizeof(counters))) {
      const SIZE_T sample = std::max(counters.PeakWorkingSetSize, counters.WorkingSetSize);
      if (sample > peak) {
        peak = sample;
        peakRoseAt = now;
      }
    }
    if (answeredAt == 0 && now - lastAsked >= 100) {
      lastAsked = now;
      if (!kimzu_test::ServerRecords("update").empty()) answeredAt = now;
    }
    // The answer has been read and handled: the peak stays where it is.
    if (answeredAt != 0 && now - answeredAt > 3000 && now - peakRoseAt > 3000) {
      CloseMainWindow(::GetProcessId(process.Get()));
    }
    if (now - begin > 60000) {
      std::fprintf(stderr, "%s: the program did not end in 60 s\n", answer.name);
      ::TerminateProcess(process.Get(), 1);
      return -1;
    }
  }
  return peak / kMiB;
}

double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  kimzu_test::TempDir install;
  const std::wstring kimzu = install.Join(L"Kimzu.exe");
  const std::wstring source = argc > 1 ? argv[1] : kimzu_test::ShipExe();
  if (!::CopyFileW(source.c_str(), kimzu.c_str(), FALSE) ||
      !::CopyFileW(kimzu_test::BuildPath("tests/fakes/velmo-1.0.0.1/Velmo.exe").c_str(),
                   install.Join(L"Velmo.exe").c_str(), FALSE)) {
    std::fprintf(stderr, "build kimzu_ship and the fakes first\n");
    return 1;
  }
  kimzu_test::ScopedEnv logEnv(L"KIMZU_FAKE_LOG", install.Join(L"fakes.log"));
  const std::string nothingNew = "[velmo]\r\nVersion=1.0.0.1\r\nurl=u\r\n";
  const Answer answers[] = {
      {"ordinary answer", "/_control/update?status=200", nothingNew},
      {"gzip bomb (1 GiB inflated)", "/_control/update?status=200&encoding=bomb&bomb_mib=1024", ""},
      {"plain answer of 64 MiB", "/_control/update?status=200&encoding=big&bytes=67108864", ""},
  };
  std::printf("Peak working set of Kimzu.exe over an update check, sampled every 5 ms, median of %d runs\n", kRuns);
  // The ordinary check first: the hostile answers are measured against it.
  double ordinary = -1;
  double worst = -1;
  bool allKnown = true;
  std::string figures;
  for (const Answer& answer : answers) {
    std::vector<double> peaks;
    for (int i = 0; i < kRuns; ++i) {
      const double peak = PeakOfOneRun(kimzu, answer);
      if (peak > 0) peaks.push_back(peak);
    }
    const double median = Median(peaks);
    if (&answer == &answers[0]) {
      ordinary = median;
      std::printf("  %-28s %7.1f MiB\n", answer.name, median);
      continue;
    }
    std::printf("  %-28s %7.1f MiB   (%+.1f MiB over the ordinary check; target <= +4 MiB)\n", answer.name, median,
                median - ordinary);
    if (median <= 0 || ordinary <= 0) allKnown = false;
    worst = std::max(worst, median - ordinary);
    char figure[120];
    std::snprintf(figure, sizeof(figure), "%s%s %.1f MiB (%+.1f MiB)", figures.empty() ? "" : ", ", answer.name,
                  median, median - ordinary);
    figures += figure;
  }
  // One verdict for the row: every hostile answer within 4 MiB of the ordinary check.
  std::printf("%s peak working set during a hostile answer: %s, the ordinary check %.1f MiB (target <= +4 MiB)\n",
              allKnown && worst <= 4.0 ? "[met]" : "[not met]", figures.c_str(), ordinary);
  return 0;
}
