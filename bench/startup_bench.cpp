// Start-up benchmark: the shipped Kimzu.exe against four floor programs
// built the same way (win32 thread model, XP link options, in the ship tree):
//   StartFloor.exe  creates one hidden window ("window" mark);
//   ImportsFloor.exe  has Kimzu's manifest and ordinary imports, does the
//                   platform work Kimzu's start does before its skin (OLE,
//                   the home page handed to the shell), then creates one
//                   hidden window ("main", "ole", "home", "window" marks);
//   QueryFloor.exe  makes the update query with the same WinHTTP settings
//                   ("request" mark at its start);
//   ImportsQueryFloor.exe  the imports floor that then makes the same query
//                   on a thread, as Kimzu does (memory runs only): the
//                   platform work of Kimzu's whole start and check.
// Figures, medians of several runs, each printed beside its floor and target:
//   start -> end of the skin build        <= 1.10 x start -> imports floor's window
//   working set at the start of the check <= imports floor's at its window + 1 MiB
//   peak working set of a check with nothing new
//                                         <= query floor's peak + the imports' share
//                                            (imports floor's peak - window floor's) + 2 MiB
// Each target ends in a line starting "[met] " or "[not met] ", which
// bench/run.sh gathers, followed by a line "  held back by: ..." that splits
// the distance into its parts. The time from the start of the check to the
// query's arrival at the server is printed as well, beside the query floor's.
// Beside the peak's target, Kimzu's peak is set against ImportsQueryFloor's:
// what is left is Kimzu's own. The working set at each named step of
// Kimzu's start and check (written by the program itself in the memory
// runs, see app/StartupMark.h) is printed as a table, beside the floors'
// steps. Needs the local test server (bench/run.sh).
//   startup_bench.exe [TIMED_RUNS [MEMORY_RUNS]]   (20 and 5 by default)
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

const int kRuns = 20;       // timed runs of each program, by default
const int kMemoryRuns = 5;  // further runs that sample the working sets, by default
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
  double peakMiB = -1;     // sampled peak working set
  std::map<std::string, double> stepMiB;      // working set at each step written ("<step>.ws")
  std::map<std::string, double> stepPeakMiB;  // the peak working set by then
};

// Every "<step>.ws" line of the mark file into |run|.
void ReadSteps(const std::wstring& file, Run& run) {
  FILE* in = _wfopen(file.c_str(), L"r");
  if (in == nullptr) return;
  char name[64];
  unsigned long current = 0, peak = 0;
  while (std::fscanf(in, "%63s %lu %lu", name, &current, &peak) == 3) {
    std::string step = name;
    if (step.size() <= 3 || step.compare(step.size() - 3, 3, ".ws") != 0) continue;
    step.resize(step.size() - 3);
    if (run.stepMiB.count(step) != 0) continue;  // the first of a step (a retried query marks again)
    run.stepMiB[step] = current / kMiB;
    run.stepPeakMiB[step] = peak / kMiB;
  }
  std::fclose(in);
}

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
  ReadSteps(markFile, run);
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

// Median over runs of the working set at |step| (|peak|: the peak by then); -1 when never written.
double StepMedian(const std::vector<Run>& runs, const std::string& step, bool peak) {
  std::vector<double> values;
  for (const Run& r : runs) {
    const std::map<std::string, double>& steps = peak ? r.stepPeakMiB : r.stepMiB;
    const auto it = steps.find(step);
    if (it != steps.end()) values.push_back(it->second);
  }
  return Median(values);
}

// One named step of Kimzu's start and check, with what happens before it.
struct Step {
  const char* name;
  const char* what;
};

// Kimzu's steps in their order (app/VelmoApp.cpp, app/VelmoWnd.cpp,
// app/UpdateChecker.cpp, app/main.cpp).
const Step kKimzuSteps[] = {
    {"main", "process start to its own code (imports mapped, runtime and static objects)"},
    {"ole", "OleInitialize"},
    {"home", "single-instance event, home page handed to the shell"},
    {"window", "window class and hidden window, to its creation message"},
    {"skin", "skin build: document parsed, controls made"},
    {"check", "message loop up to the check's timer (1 s)"},
    {"query", "transfer and its thread started"},
    {"answer", "query made and answer received (transfer thread, WinHTTP)"},
    {"decoded", "answer decoded and copied as text"},
    {"written", "temporary answer file made and written"},
    {"settings", "time of the check written to the settings"},
    {"profile", "answer read through the profile functions"},
    {"version", "installed reader's version resource read"},
    {"reported", "outcome worked out"},
    {"end", "outcome reported, window closed, message loop left"},
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int runs = argc > 1 && _wtoi(argv[1]) > 0 ? _wtoi(argv[1]) : kRuns;
  const int memoryRuns = argc > 2 && _wtoi(argv[2]) > 0 ? _wtoi(argv[2]) : kMemoryRuns;
  kimzu_test::TempDir install;
  const std::wstring kimzu = install.Join(L"Kimzu.exe");
  const std::wstring startFloor = kimzu_test::BuildPath("ship/StartFloor.exe");
  const std::wstring importsFloor = kimzu_test::BuildPath("ship/ImportsFloor.exe");
  const std::wstring queryFloor = kimzu_test::BuildPath("ship/QueryFloor.exe");
  const std::wstring importsQueryFloor = kimzu_test::BuildPath("ship/ImportsQueryFloor.exe");
  if (!::CopyFileW(kimzu_test::ShipExe().c_str(), kimzu.c_str(), FALSE) ||
      !::CopyFileW(kimzu_test::BuildPath("tests/fakes/velmo-1.0.0.1/Velmo.exe").c_str(),
                   install.Join(L"Velmo.exe").c_str(), FALSE) ||
      ::GetFileAttributesW(startFloor.c_str()) == INVALID_FILE_ATTRIBUTES ||
      ::GetFileAttributesW(importsFloor.c_str()) == INVALID_FILE_ATTRIBUTES ||
      ::GetFileAttributesW(queryFloor.c_str()) == INVALID_FILE_ATTRIBUTES ||
      ::GetFileAttributesW(importsQueryFloor.c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::fprintf(stderr, "build kimzu_ship (Kimzu.exe and the floor programs) and the fakes first\n");
    return 1;
  }
  const std::wstring markFile = install.Join(L"marks.txt");
  kimzu_test::ScopedEnv markEnv(L"KIMZU_STARTUP_MARK", markFile);
  kimzu_test::ScopedEnv logEnv(L"KIMZU_FAKE_LOG", install.Join(L"fakes.log"));

  std::vector<Run> windowFloor, importsFloorRuns, requestFloor, kimzuRuns;
  std::vector<Run> windowFloorMem, importsFloorMem, requestFloorMem, kimzuMem, importsQueryFloorMem;
  for (int i = 0; i < runs + memoryRuns; ++i) {
    const bool memory = i >= runs;
    (memory ? windowFloorMem : windowFloor).push_back(Measure(startFloor, markFile, "window", false, memory));
    (memory ? importsFloorMem : importsFloorRuns).push_back(Measure(importsFloor, markFile, "window", false, memory));
    (memory ? requestFloorMem : requestFloor).push_back(Measure(queryFloor, markFile, "answer", true, memory));
    (memory ? kimzuMem : kimzuRuns).push_back(Measure(kimzu, markFile, "check", true, memory));
    if (memory) importsQueryFloorMem.push_back(Measure(importsQueryFloor, markFile, "answer", true, true));
  }
  char line[320];

  // 1. Start-up: to the end of the skin build, against the imports floor's
  // start to its hidden window.
  const auto mainOf = [](const Run& r) { return r.mainMs; };
  const auto oleOf = [](const Run& r) { return r.oleMs; };
  const auto homeOf = [](const Run& r) { return r.homeMs; };
  const auto windowOf = [](const Run& r) { return r.windowMs; };
  const auto skinOf = [](const Run& r) { return r.skinMs; };
  const double floorWindowMs = MedianOf(windowFloor, windowOf);
  const double importsWindowMs = MedianOf(importsFloorRuns, windowOf);
  const double skinMs = MedianOf(kimzuRuns, skinOf);
  const double skinRatio = importsWindowMs > 0 && skinMs > 0 ? skinMs / importsWindowMs : -1;
  std::printf("Start-up, median of %d runs (process creation as the origin)\n", runs);
  std::printf("  window floor, start to its hidden window        %8.1f ms   (its own code reached at %.1f ms)\n",
              floorWindowMs, MedianOf(windowFloor, mainOf));
  const double importsMainMs = MedianOf(importsFloorRuns, mainOf);
  const double importsOleMs = MedianSpan(importsFloorRuns, mainOf, oleOf);
  const double importsShellMs = MedianSpan(importsFloorRuns, oleOf, homeOf);
  const double importsWindowSpanMs = MedianSpan(importsFloorRuns, homeOf, windowOf);
  std::printf("  imports floor, start to its hidden window       %8.1f ms   (%.2fx the window floor)\n",
              importsWindowMs, floorWindowMs > 0 ? importsWindowMs / floorWindowMs : -1);
  std::printf("    steps: to its own code %.1f ms, OleInitialize %.1f ms, event and home page handed to the shell"
              " %.1f ms, class and hidden window %.1f ms\n",
              importsMainMs, importsOleMs, importsShellMs, importsWindowSpanMs);
  const double kimzuMainMs = MedianOf(kimzuRuns, mainOf);
  const double kimzuOleMs = MedianSpan(kimzuRuns, mainOf, oleOf);
  const double kimzuShellMs = MedianSpan(kimzuRuns, oleOf, homeOf);
  const double kimzuSkinSpanMs = MedianSpan(kimzuRuns, homeOf, skinOf);
  std::printf("  Kimzu.exe, start to the end of the skin build   %8.1f ms   (%.2fx the imports floor; target <= 1.10x)\n",
              skinMs, skinRatio);
  std::printf("    steps: to its own code %.1f ms, OleInitialize %.1f ms, event and home page handed to the shell"
              " %.1f ms, class, window and skin build %.1f ms\n",
              kimzuMainMs, kimzuOleMs, kimzuShellMs, kimzuSkinSpanMs);
  std::snprintf(line, sizeof(line),
                "start to end of skin build %.1f ms = %.2fx the imports floor's %.1f ms (target <= 1.10x)", skinMs,
                skinRatio, importsWindowMs);
  Verdict(skinRatio > 0, skinRatio <= 1.10, line);
  std::printf("  held back by: %+.1f ms over the imports floor: to its own code %+.1f ms (a larger program and its"
              " static objects), OleInitialize %+.1f ms, the shell call %+.1f ms, window and skin build against the"
              " floor's class and window %+.1f ms\n",
              skinMs - importsWindowMs, kimzuMainMs - importsMainMs, kimzuOleMs - importsOleMs,
              kimzuShellMs - importsShellMs, kimzuSkinSpanMs - importsWindowSpanMs);

  // 2. The working set at the start of the check, against the imports
  // floor's at its window.
  const auto markedOf = [](const Run& r) { return r.markedMiB; };
  const double floorWindowMiB = MedianOf(windowFloor, markedOf);
  const double importsWindowMiB = MedianOf(importsFloorRuns, markedOf);
  const double checkMiB = MedianOf(kimzuRuns, markedOf);
  std::printf("Working set written by the programs themselves, median of %d runs\n", runs);
  std::printf("  window floor, at its window                     %8.1f MiB\n", floorWindowMiB);
  std::printf("  imports floor, at its window                    %8.1f MiB   (%+.1f MiB over the window floor)\n",
              importsWindowMiB, importsWindowMiB - floorWindowMiB);
  std::printf("  Kimzu.exe, at the start of the check            %8.1f MiB   (%+.1f MiB over the imports floor;"
              " target <= +1 MiB)\n",
              checkMiB, checkMiB - importsWindowMiB);
  std::snprintf(line, sizeof(line),
                "working set at the start of the check %.1f MiB = the imports floor's %.1f MiB %+.1f MiB"
                " (target <= +1 MiB)",
                checkMiB, importsWindowMiB, checkMiB - importsWindowMiB);
  Verdict(checkMiB > 0 && importsWindowMiB > 0, checkMiB - importsWindowMiB <= 1.0, line);
  const double kimzuStepMain = StepMedian(kimzuMem, "main", false);
  const double kimzuStepCheck = StepMedian(kimzuMem, "check", false);
  const double importsStepMain = StepMedian(importsFloorMem, "main", false);
  const double importsStepWindow = StepMedian(importsFloorMem, "window", false);
  std::printf("  held back by (memory runs): at its own code %+.1f MiB over the imports floor's (a larger program),"
              " from there to the check %+.1f MiB against the floor's %+.1f MiB to its window (skin, window and"
              " the data they keep)\n",
              kimzuStepMain - importsStepMain, kimzuStepCheck - kimzuStepMain, importsStepWindow - importsStepMain);

  // 3. The peak working set of a check with nothing new, against the query
  // floor's with the share of the ordinary imports the query floor does not
  // load (imports floor over window floor).
  const auto peakOf = [](const Run& r) { return r.peakMiB; };
  const double windowPeakMiB = MedianOf(windowFloorMem, peakOf);
  const double importsPeakMiB = MedianOf(importsFloorMem, peakOf);
  const double queryPeakMiB = MedianOf(requestFloorMem, peakOf);
  const double kimzuPeakMiB = MedianOf(kimzuMem, peakOf);
  const double importsShareMiB = importsPeakMiB - windowPeakMiB;
  const double peakLimitMiB = queryPeakMiB + importsShareMiB + 2.0;
  std::printf("Peak working set, sampled every 5 ms, median of %d runs\n", memoryRuns);
  std::printf("  window floor %6.1f MiB, imports floor %6.1f MiB (the imports' share %+.1f MiB), query floor %6.1f MiB,"
              " imports floor with the query %6.1f MiB\n",
              windowPeakMiB, importsPeakMiB, importsShareMiB, queryPeakMiB, MedianOf(importsQueryFloorMem, peakOf));
  std::printf("  Kimzu.exe    %6.1f MiB   (%+.1f MiB over the query floor and the imports' share; target <= +2 MiB)\n",
              kimzuPeakMiB, kimzuPeakMiB - queryPeakMiB - importsShareMiB);
  std::snprintf(line, sizeof(line),
                "peak working set of a check with nothing new %.1f MiB = the query floor's %.1f MiB + the imports'"
                " share %.1f MiB %+.1f MiB (target <= +2 MiB)",
                kimzuPeakMiB, queryPeakMiB, importsShareMiB, kimzuPeakMiB - queryPeakMiB - importsShareMiB);
  Verdict(kimzuPeakMiB > 0 && queryPeakMiB > 0 && importsPeakMiB > 0 && windowPeakMiB > 0,
          kimzuPeakMiB <= peakLimitMiB, line);
  const double queryStepRequest = StepMedian(requestFloorMem, "request", false);
  const double queryStepAnswer = StepMedian(requestFloorMem, "answer", false);
  const double kimzuStepAnswer = StepMedian(kimzuMem, "answer", false);
  const double importsQueryPeakMiB = MedianOf(importsQueryFloorMem, peakOf);
  const double importsQueryWindow = StepMedian(importsQueryFloorMem, "window", false);
  const double importsQueryAnswer = StepMedian(importsQueryFloorMem, "answer", false);
  std::printf("  held back by: the same platform work alone (imports floor, then the query on a thread) peaks at"
              " %.1f MiB = %+.1f MiB over the target's sum (the query made after the imports and a window adds"
              " %+.1f MiB, where the query floor's start to its peak is %+.1f MiB over the window floor's);"
              " Kimzu's own work adds %+.1f MiB over it: %+.1f MiB at the check, the query to its answer"
              " %+.1f MiB against the floor's %+.1f MiB, the answer's handling to the peak %+.1f MiB (steps below)\n",
              importsQueryPeakMiB, importsQueryPeakMiB - queryPeakMiB - importsShareMiB,
              importsQueryAnswer - importsQueryWindow, queryPeakMiB - windowPeakMiB,
              kimzuPeakMiB - importsQueryPeakMiB, kimzuStepCheck - importsStepWindow,
              kimzuStepAnswer - kimzuStepCheck, importsQueryAnswer - importsQueryWindow,
              kimzuPeakMiB - kimzuStepAnswer);

  // Kimzu's steps: the working set written at each, what it added, and the
  // peak by then.
  std::printf("Kimzu.exe's working set at its steps, written by the program, median of %d runs\n", memoryRuns);
  std::printf("  %-9s %9s %9s %9s   %s\n", "step", "MiB", "change", "peak", "since the step before");
  double before = 0;
  for (const Step& step : kKimzuSteps) {
    const double at = StepMedian(kimzuMem, step.name, false);
    const double peak = StepMedian(kimzuMem, step.name, true);
    if (at < 0) {
      std::printf("  %-9s %9s %9s %9s   %s\n", step.name, "-", "-", "-", step.what);
      continue;
    }
    std::printf("  %-9s %9.2f %+9.2f %9.2f   %s\n", step.name, at, before > 0 ? at - before : 0.0, peak, step.what);
    before = at;
  }
  std::printf("  %-9s %9s %9s %9.2f   sampled from outside to the process's end\n", "(peak)", "", "", kimzuPeakMiB);
  std::printf("  floors' steps: window floor at its own code %.2f MiB, at its window %.2f MiB; imports floor at its"
              " own code %.2f MiB, after OleInitialize %.2f MiB, after the shell call %.2f MiB, at its window %.2f MiB;"
              " query floor at its request %.2f MiB, at its answer %.2f MiB\n",
              StepMedian(windowFloorMem, "main", false), StepMedian(windowFloorMem, "window", false), importsStepMain,
              StepMedian(importsFloorMem, "ole", false), StepMedian(importsFloorMem, "home", false), importsStepWindow,
              queryStepRequest, queryStepAnswer);

  // The query's time, for information: from the start of the check to its
  // arrival at the server, beside the query floor's start of request to arrival.
  const auto queryFloorSpan = [](const Run& r) { return r.requestMs >= 0 && r.arrivalMs >= 0 ? r.arrivalMs - r.requestMs : -1; };
  const auto kimzuSpan = [](const Run& r) { return r.checkMs >= 0 && r.arrivalMs >= 0 ? r.arrivalMs - r.checkMs : -1; };
  const double floorQueryMs = MedianOf(requestFloor, queryFloorSpan);
  const double kimzuQueryMs = MedianOf(kimzuRuns, kimzuSpan);
  std::printf("Update query, median of %d runs: Kimzu.exe's start of the check to arrival at the server %.1f ms,"
              " the query floor's start of request to arrival %.1f ms (%.2fx)\n",
              runs, kimzuQueryMs, floorQueryMs, floorQueryMs > 0 && kimzuQueryMs > 0 ? kimzuQueryMs / floorQueryMs : -1);
  return 0;
}
