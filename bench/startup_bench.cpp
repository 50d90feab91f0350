// Start-up benchmark: the shipped Kimzu.exe against three floor programs
// built the same way (win32 thread model, XP link options, in the ship tree):
//   StartFloor.exe  creates one hidden window ("window" mark);
//   ImportsFloor.exe  has Kimzu's manifest and ordinary imports, does the
//                   platform work Kimzu's start does before its skin (OLE,
//                   the home page handed to the shell), then creates one
//                   hidden window ("main", "ole", "home", "window" marks);
//   QueryFloor.exe  makes the update query with the same WinHTTP settings
//                   ("request" mark at its start).
// Figures, medians of several runs, each printed beside its floor and target:
//   start -> end of the skin build        <= 1.3 x start -> floor's window
//   working set at the start of the check <= floor's at its window + 6 MiB
//   start of the check -> query at server <= 1.15 x floor's request -> arrival
//   peak working set                      <= query floor's peak + 8 MiB
// Each target ends in a line starting "[met] " or "[not met] ", which
// bench/run.sh gathers. The two start-up targets are followed by a line
// "  held back by: ..." that splits Kimzu's distance from the window floor
// into the imports floor's share (the platform libraries and calls) and the
// rest (Kimzu's own work). Needs the local test server (bench/run.sh).
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

const int kRuns = 20;       // timed runs of each program
const int kMemoryRuns = 3;  // further runs that sample the peak working set
const ULONGLONG kUnixEpochAsFileTime = 116444736000000000ULL;
const double kMiB = 1024.0 * 1024.0;

ULONGLONG AsNumber(const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// The two numbers written under |step| in the mark file; false when missing.
bool ReadMarkLine(const std::wstring& file, const std::string& step, unsigned long& first, unsigned long& second) {
  FILE* in = _wfopen(file.c_str(), L"r");
  if (in == nullptr) return false;
  char name[64];
  unsigned long a = 0, b = 0;
  bool found = false;
  while (!found && std::fscanf(in, "%63s %lu %lu", name, &a, &b) == 3) {
    if (step == name) {
      first = a;
      second = b;
      found = true;
    }
  }
  std::fclose(in);
  return found;
}

// The time written under |step|, as a FILETIME count; 0 when missing.
ULONGLONG ReadMark(const std::wstring& file, const std::string& step) {
  unsigned long high = 0, low = 0;
  if (!ReadMarkLine(file, step, high, low)) return 0;
  return (static_cast<ULONGLONG>(high) << 32) | low;
}

// The working set recorded under "<step>.ws" in MiB; -1 when missing.
double ReadWorkingSet(const std::wstring& file, const std::string& step) {
  unsigned long current = 0, peak = 0;
  if (!ReadMarkLine(file, step + ".ws", current, peak)) return -1;
  return current / kMiB;
}

// One run of a program: milliseconds from process creation to its marks and
// to its query's arrival at the server (-1 when missing), the working set it
// recorded itself, and the peak working set sampled from outside.
struct Run {
  double mainMs = -1, homeMs = -1, skinMs = -1, checkMs = -1;  // Kimzu's marks (the floors' "main" too)
  double oleMs = -1;                                           // ImportsFloor's mark after OLE
  double windowMs = -1;                                        // the window floors' mark
  double requestMs = -1, answerMs = -1;                        // QueryFloor's marks
  double arrivalMs = -1;   // the query read by the server
  double markedMiB = -1;   // working set the program wrote at its mark
  double mainMiB = -1, oleMiB = -1, homeMiB = -1;  // the floors' working set at their steps (memory runs)
  double peakMiB = -1;     // sampled peak working set
};

// Starts |exe|, waits for it to end and measures one run. With
// |sampleMemory| the working set is polled every few milliseconds and the
// floors record theirs at each step, which slows the programs, so the times
// of such runs are not used.
Run Measure(const std::wstring& exe, const std::wstring& markFile, const char* memoryStep, bool expectQuery,
            bool sampleMemory) {
  Run run;
  ::DeleteFileW(markFile.c_str());
  if (expectQuery) {
    kimzu_test::ServerControl("GET", "/_control/reset?tag=update");
    kimzu_test::ServerControl("POST", "/_control/update?status=200", "[velmo]\r\nVersion=1.0.0.1\r\nurl=u\r\n");
  }
  std::unique_ptr<kimzu_test::ScopedEnv> stepMemory;
  if (sampleMemory) stepMemory.reset(new kimzu_test::ScopedEnv(L"KIMZU_STARTUP_STEP_WS", L"1"));
  Tessera::UniqueHandle process = kimzu_test::StartProgram(exe, L"");
  if (!process.IsValid()) return run;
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
  if (sampleMemory) run.peakMiB = peak / kMiB;
  FILETIME created, exited, kernel, user;
  ::GetProcessTimes(process.Get(), &created, &exited, &kernel, &user);
  const ULONGLONG start = AsNumber(created);
  auto since = [&](const char* name) {
    const ULONGLONG at = ReadMark(markFile, name);
    return at != 0 ? (static_cast<double>(at) - static_cast<double>(start)) / 1e4 : -1.0;
  };
  run.mainMs = since("main");
  run.oleMs = since("ole");
  run.homeMs = since("home");
  run.skinMs = since("skin");
  run.checkMs = since("check");
  run.windowMs = since("window");
  run.requestMs = since("request");
  run.answerMs = since("answer");
  run.markedMiB = ReadWorkingSet(markFile, memoryStep);
  run.mainMiB = ReadWorkingSet(markFile, "main");
  run.oleMiB = ReadWorkingSet(markFile, "ole");
  run.homeMiB = ReadWorkingSet(markFile, "home");
  if (expectQuery) {
    const auto records = kimzu_test::ServerRecords("update");
    if (!records.empty()) {
      const double startUnix = (static_cast<double>(start) - kUnixEpochAsFileTime) / 1e7;
      run.arrivalMs = (records.front().arrival - startUnix) * 1000.0;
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

// Medians of one field over runs.
template <typename Field>
double MedianOf(const std::vector<Run>& runs, Field field) {
  std::vector<double> values;
  for (const Run& r : runs) values.push_back(field(r));
  return Median(values);
}

// Differences b - a per run, where both are known.
template <typename A, typename B>
double MedianSpan(const std::vector<Run>& runs, A a, B b) {
  std::vector<double> values;
  for (const Run& r : runs) {
    if (a(r) >= 0 && b(r) >= 0) values.push_back(b(r) - a(r));
  }
  return Median(values);
}

// Prints the verdict line of one target; a missing figure is not met.
void Verdict(bool known, bool met, const char* what) {
  std::printf("%s %s\n", known && met ? "[met]" : "[not met]", what);
}

}  // namespace

int main() {
  kimzu_test::TempDir install;
  const std::wstring kimzu = install.Join(L"Kimzu.exe");
  const std::wstring startFloor = kimzu_test::BuildPath("ship/StartFloor.exe");
  const std::wstring importsFloor = kimzu_test::BuildPath("ship/ImportsFloor.exe");
  const std::wstring queryFloor = kimzu_test::BuildPath("ship/QueryFloor.exe");
  if (!::CopyFileW(kimzu_test::ShipExe().c_str(), kimzu.c_str(), FALSE) ||
      !::CopyFileW(kimzu_test::BuildPath("tests/fakes/velmo-1.0.0.1/Velmo.exe").c_str(),
                   install.Join(L"Velmo.exe").c_str(), FALSE) ||
      ::GetFileAttributesW(startFloor.c_str()) == INVALID_FILE_ATTRIBUTES ||
      ::GetFileAttributesW(importsFloor.c_str()) == INVALID_FILE_ATTRIBUTES ||
      ::GetFileAttributesW(queryFloor.c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::fprintf(stderr, "build kimzu_ship (Kimzu.exe and the floor programs) and the fakes first\n");
    return 1;
  }
  const std::wstring markFile = install.Join(L"marks.txt");
  kimzu_test::ScopedEnv markEnv(L"KIMZU_STARTUP_MARK", markFile);
  kimzu_test::ScopedEnv logEnv(L"KIMZU_FAKE_LOG", install.Join(L"fakes.log"));

  std::vector<Run> windowFloor, importsFloorRuns, requestFloor, kimzuRuns;
  std::vector<Run> windowFloorMem, importsFloorMem, requestFloorMem, kimzuMem;
  for (int i = 0; i < kRuns + kMemoryRuns; ++i) {
    const bool memory = i >= kRuns;
    (memory ? windowFloorMem : windowFloor).push_back(Measure(startFloor, markFile, "window", false, memory));
    (memory ? importsFloorMem : importsFloorRuns).push_back(Measure(importsFloor, markFile, "window", false, memory));
    (memory ? requestFloorMem : requestFloor).push_back(Measure(queryFloor, markFile, "answer", true, memory));
    (memory ? kimzuMem : kimzuRuns).push_back(Measure(kimzu, markFile, "check", true, memory));
  }

  // 1. Start-up: to the end of the skin build, and the working set then.
  const double floorWindowMs = MedianOf(windowFloor, [](const Run& r) { return r.windowMs; });
  const double importsWindowMs = MedianOf(importsFloorRuns, [](const Run& r) { return r.windowMs; });
  const double skinMs = MedianOf(kimzuRuns, [](const Run& r) { return r.skinMs; });
  const double skinRatio = floorWindowMs > 0 && skinMs > 0 ? skinMs / floorWindowMs : -1;
  const double importsRatio = floorWindowMs > 0 && importsWindowMs > 0 ? importsWindowMs / floorWindowMs : -1;
  const double skinOverImports = importsWindowMs > 0 && skinMs > 0 ? skinMs / importsWindowMs : -1;
  std::printf("Start-up, median of %d runs (process creation as the origin)\n", kRuns);
  const auto mainOf = [](const Run& r) { return r.mainMs; };
  const auto oleOf = [](const Run& r) { return r.oleMs; };
  const auto homeOf = [](const Run& r) { return r.homeMs; };
  const auto windowOf = [](const Run& r) { return r.windowMs; };
  const double floorMainMs = MedianOf(windowFloor, mainOf);
  const double importsMainMs = MedianOf(importsFloorRuns, mainOf);
  const double oleSpanMs = MedianSpan(importsFloorRuns, mainOf, oleOf);
  const double shellSpanMs = MedianSpan(importsFloorRuns, oleOf, homeOf);
  std::printf("  window floor, start to its hidden window        %8.1f ms   (its own code reached at %.1f ms)\n",
              floorWindowMs, floorMainMs);
  std::printf("  imports floor, start to its hidden window       %8.1f ms   (%.2fx the window floor)\n",
              importsWindowMs, importsRatio);
  const double importsWindowSpanMs = MedianSpan(importsFloorRuns, homeOf, windowOf);
  std::printf("    of which: to its own code %.1f ms, OleInitialize %.1f ms, event and home page handed to the shell"
              " %.1f ms,\n              class and hidden window %.1f ms\n",
              importsMainMs, oleSpanMs, shellSpanMs, importsWindowSpanMs);
  // The DLLs mapped at load initialise part of the window system that the
  // window floor sets up only when it creates its window, so the loading and
  // the window count as one step against the window floor's whole start.
  const double loadAndWindowMs = importsMainMs + importsWindowSpanMs - floorWindowMs;
  std::printf("  Kimzu.exe, start to the end of the skin build   %8.1f ms   (%.2fx the window floor, %.2fx the imports"
              " floor; target <= 1.30x the window floor)\n",
              skinMs, skinRatio, skinOverImports);
  std::printf("    of which: to its own code %.1f ms, to the home page handed to the shell %.1f ms,\n"
              "              home page to the end of the skin build %.1f ms\n",
              MedianOf(kimzuRuns, [](const Run& r) { return r.mainMs; }),
              MedianOf(kimzuRuns, [](const Run& r) { return r.homeMs; }),
              MedianSpan(kimzuRuns, [](const Run& r) { return r.homeMs; }, [](const Run& r) { return r.skinMs; }));
  char line[256];
  std::snprintf(line, sizeof(line), "start to end of skin build %.1f ms = %.2fx the floor's %.1f ms (target <= 1.30x)",
                skinMs, skinRatio, floorWindowMs);
  Verdict(skinRatio > 0, skinRatio <= 1.3, line);
  std::printf("  held back by: the platform work alone (imports floor) takes %.1f ms = %.2fx the window floor"
              " (%+.1f ms: loading the ordinary imports with class and window %+.1f ms, OleInitialize %+.1f ms,"
              " the shell call %+.1f ms); Kimzu's own work adds %+.1f ms over it (%.2fx the imports floor)\n",
              importsWindowMs, importsRatio, importsWindowMs - floorWindowMs, loadAndWindowMs, oleSpanMs, shellSpanMs,
              skinMs - importsWindowMs, skinOverImports);

  const double floorWindowMiB = MedianOf(windowFloor, [](const Run& r) { return r.markedMiB; });
  const double importsWindowMiB = MedianOf(importsFloorRuns, [](const Run& r) { return r.markedMiB; });
  const double checkMiB = MedianOf(kimzuRuns, [](const Run& r) { return r.markedMiB; });
  std::printf("Working set written by the programs themselves, median of %d runs\n", kRuns);
  std::printf("  window floor, at its window                     %8.1f MiB\n", floorWindowMiB);
  std::printf("  imports floor, at its window                    %8.1f MiB   (%+.1f MiB over the window floor)\n",
              importsWindowMiB, importsWindowMiB - floorWindowMiB);
  // The steps' working sets come from the memory runs (recorded at each step).
  const double floorMainMiB = MedianOf(windowFloorMem, [](const Run& r) { return r.mainMiB; });
  const double importsMainMiB = MedianOf(importsFloorMem, [](const Run& r) { return r.mainMiB; });
  const auto mainMiBOf = [](const Run& r) { return r.mainMiB; };
  const auto oleMiBOf = [](const Run& r) { return r.oleMiB; };
  const auto homeMiBOf = [](const Run& r) { return r.homeMiB; };
  const auto windowMiBOf = [](const Run& r) { return r.markedMiB; };
  const double oleMiB = MedianSpan(importsFloorMem, mainMiBOf, oleMiBOf);
  const double shellMiB = MedianSpan(importsFloorMem, oleMiBOf, homeMiBOf);
  const double importsWindowSpanMiB = MedianSpan(importsFloorMem, homeMiBOf, windowMiBOf);
  // As for the times: the loading and the window against the window floor's whole working set.
  const double loadAndWindowMiB = importsMainMiB + importsWindowSpanMiB -
                                  MedianOf(windowFloorMem, [](const Run& r) { return r.markedMiB; });
  std::printf("    steps, median of %d runs: window floor at its own code %.1f MiB; imports floor at its own code"
              " %.1f MiB,\n              OleInitialize %+.1f MiB, event and shell call %+.1f MiB, class and window %+.1f MiB\n",
              kMemoryRuns, floorMainMiB, importsMainMiB, oleMiB, shellMiB, importsWindowSpanMiB);
  std::printf("  Kimzu.exe, at the start of the check            %8.1f MiB   (%+.1f MiB over the window floor, %+.1f MiB"
              " over the imports floor; target <= +6 MiB over the window floor)\n",
              checkMiB, checkMiB - floorWindowMiB, checkMiB - importsWindowMiB);
  std::snprintf(line, sizeof(line), "working set before the check %.1f MiB = floor's %.1f MiB %+.1f MiB (target <= +6 MiB)",
                checkMiB, floorWindowMiB, checkMiB - floorWindowMiB);
  Verdict(checkMiB > 0 && floorWindowMiB > 0, checkMiB - floorWindowMiB <= 6.0, line);
  std::printf("  held back by: the platform work alone (imports floor) holds %.1f MiB = %+.1f MiB over the window floor"
              " (the ordinary imports mapped at load with class and window %+.1f MiB, OleInitialize %+.1f MiB,"
              " the shell call %+.1f MiB); Kimzu's own code and data add %+.1f MiB over it\n",
              importsWindowMiB, importsWindowMiB - floorWindowMiB, loadAndWindowMiB, oleMiB, shellMiB,
              checkMiB - importsWindowMiB);

  // 2. The query: from its start to its arrival at the server, and the peak
  // working set of the whole run.
  const auto queryFloorSpan = [](const Run& r) { return r.requestMs >= 0 && r.arrivalMs >= 0 ? r.arrivalMs - r.requestMs : -1; };
  const auto kimzuSpan = [](const Run& r) { return r.checkMs >= 0 && r.arrivalMs >= 0 ? r.arrivalMs - r.checkMs : -1; };
  const double floorQueryMs = MedianOf(requestFloor, queryFloorSpan);
  const double kimzuQueryMs = MedianOf(kimzuRuns, kimzuSpan);
  const double queryRatio = floorQueryMs > 0 && kimzuQueryMs > 0 ? kimzuQueryMs / floorQueryMs : -1;
  std::printf("Update query, median of %d runs\n", kRuns);
  std::printf("  query floor, start of request to arrival        %8.1f ms   (its start %.1f ms after creation)\n",
              floorQueryMs, MedianOf(requestFloor, [](const Run& r) { return r.requestMs; }));
  std::printf("  Kimzu.exe, start of the check to arrival        %8.1f ms   (%.2fx the floor; target <= 1.15x)\n",
              kimzuQueryMs, queryRatio);
  std::printf("    the check starts %.1f ms after creation (1 s after the window); the query arrives %.1f ms after creation\n",
              MedianOf(kimzuRuns, [](const Run& r) { return r.checkMs; }),
              MedianOf(kimzuRuns, [](const Run& r) { return r.arrivalMs; }));
  std::snprintf(line, sizeof(line), "check to query at server %.1f ms = %.2fx the floor's %.1f ms (target <= 1.15x)",
                kimzuQueryMs, queryRatio, floorQueryMs);
  Verdict(queryRatio > 0, queryRatio <= 1.15, line);

  const double floorPeakMiB = MedianOf(requestFloorMem, [](const Run& r) { return r.peakMiB; });
  const double kimzuPeakMiB = MedianOf(kimzuMem, [](const Run& r) { return r.peakMiB; });
  std::printf("Peak working set, sampled every 5 ms, median of %d runs\n", kMemoryRuns);
  std::printf("  window floor %6.1f MiB, imports floor %6.1f MiB, query floor %6.1f MiB\n",
              MedianOf(windowFloorMem, [](const Run& r) { return r.peakMiB; }),
              MedianOf(importsFloorMem, [](const Run& r) { return r.peakMiB; }), floorPeakMiB);
  std::printf("  Kimzu.exe    %6.1f MiB   (+%.1f MiB over the query floor; target <= +8 MiB)\n", kimzuPeakMiB,
              kimzuPeakMiB - floorPeakMiB);
  std::snprintf(line, sizeof(line), "peak working set %.1f MiB = query floor's %.1f MiB %+.1f MiB (target <= +8 MiB)",
                kimzuPeakMiB, floorPeakMiB, kimzuPeakMiB - floorPeakMiB);
  Verdict(kimzuPeakMiB > 0 && floorPeakMiB > 0, kimzuPeakMiB - floorPeakMiB <= 8.0, line);
  // The query floor loads only what the query needs; the ordinary imports
  // that Kimzu maps at start are measured by the imports floor.
  const double importsPeakCostMiB = MedianOf(importsFloorMem, [](const Run& r) { return r.peakMiB; }) -
                                    MedianOf(windowFloorMem, [](const Run& r) { return r.peakMiB; });
  std::printf("  held back by: the ordinary imports Kimzu maps at start, which the query floor does not load,"
              " hold %+.1f MiB (imports floor over window floor); the rest, %+.1f MiB, is Kimzu's own work beyond"
              " both floors\n",
              importsPeakCostMiB, kimzuPeakMiB - floorPeakMiB - importsPeakCostMiB);
  return 0;
}
