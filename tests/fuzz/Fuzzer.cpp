// The fuzz program: runs one target for a time budget (or replays saved
// inputs) and reports what ran and what it found.
//
//   kimzu_fuzz list
//   kimzu_fuzz run TARGET [--seconds S] [--runs N] [--seed N] [--corpus DIR]...
//                         [--findings DIR] [--replay-command TEXT] [--heap-log FILE]
//   kimzu_fuzz replay TARGET FILE...
//   kimzu_fuzz selfcheck [--findings DIR]
//
// A finding is an input that crashes the program, throws, damages the heap
// (a heap line in Wine's debug output, or a heap that fails validation),
// runs longer than a second, hangs (ten seconds: the watchdog ends the
// program) or leaves the working set above the target's bound. Each is
// saved as FINDINGS/<kind>-<hash>.bin with a .cmd file holding the command
// that replays it.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/fuzz/Fuzzer.h"

namespace kimzu_fuzz {

// --- Text helpers -------------------------------------------------------------------

std::wstring InputText(const std::string& bytes) {
  // A leading FF FE pair marks the rest as UTF-16 code units, low byte first; any other input is
  // read as UTF-8. For example FF FE 41 00 42 gives (5 - 2) / 2 = 1 unit, L"A", and the odd last
  // byte is dropped.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::wstring text((bytes.size() - 2) / 2, L'\0');
    for (size_t i = 0; i < text.size(); ++i) {
      text[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                     static_cast<unsigned char>(bytes[3 + 2 * i]) << 8);
    }
    return text;
  }
  // Empty input returns here, so the conversion below never gets a length of zero.
  if (bytes.empty()) return std::wstring();
  // The first call only measures; the second converts into a buffer of that size. If measuring
  // fails, n is 0 and the result is empty.
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(static_cast<size_t>(n), L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0], n);
  return text;
}

// Inverse of the UTF-16 branch of InputText: the FF FE mark, then each 16-bit unit low byte first,
// so L"A" becomes FF FE 41 00 and InputText gives L"A" back.
std::string Utf16Input(const std::wstring& text) {
  std::string bytes("\xFF\xFE", 2);
  for (wchar_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
  }
  return bytes;
}

// The same measure-then-convert pattern as InputText, in the other direction.
std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
  std::string bytes(static_cast<size_t>(n), '\0');
  if (n > 0) ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], n, nullptr, nullptr);
  return bytes;
}

// Keeps the path up to and including its last separator, so the result ends in a backslash. A path
// with no separator gives npos + 1 = 0, and the folder is empty.
std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  folder.erase(folder.find_last_of(L"\\/") + 1);
  return folder;
}

// Built once, on the first call, from the two registration functions in this order; later calls
// return the same list.
const std::vector<FuzzTarget>& Targets() {
  static const std::vector<FuzzTarget> targets = [] {
    std::vector<FuzzTarget> all;
    AddNetTargets(all);
    AddUiTargets(all);
    return all;
  }();
  return targets;
}

namespace {

// --- Files --------------------------------------------------------------------------------

std::wstring Wide(const char* text) {
  // Widens each byte to a code unit of its own, which is meant for ASCII text such as the finding
  // names that SaveFinding builds.
  std::wstring wide;
  for (; *text; ++text) wide.push_back(static_cast<unsigned char>(*text));
  return wide;
}

// Command-line arguments arrive in the ANSI code page. The count n includes the terminating null,
// which the resize drops. When conversion fails, one null is stored and the resize leaves an empty
// string.
std::wstring WideArg(const char* text) {
  const int n = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(n > 0 ? n : 1), L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], n);
  wide.resize(wcslen(wide.c_str()));
  return wide;
}

// Reads in 64 KiB pieces until ReadFile fails or reports zero bytes, which is the end of the file.
// Returns false only when the file cannot be opened.
bool ReadFileBytes(const std::wstring& path, std::string& bytes) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bytes.clear();
  char buffer[65536];
  DWORD read = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
  ::CloseHandle(file);
  return true;
}

// Writes without the C runtime's heap (also used after a crash).
bool WriteFileBytes(const wchar_t* path, const void* data, size_t size) {
  // CREATE_ALWAYS truncates an existing file, so saving the same finding again replaces it.
  // Success needs every byte written.
  HANDLE file = ::CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = ::WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr);
  ::CloseHandle(file);
  return ok && written == size;
}

void MakeFolders(const std::wstring& folder) {
  for (size_t i = 3; i <= folder.size(); ++i) {
    if (i == folder.size() || folder[i] == L'\\' || folder[i] == L'/') {
      ::CreateDirectoryW(folder.substr(0, i).c_str(), nullptr);
    }
  }
}

// The regular files of |folder|, sorted by name.
std::vector<std::wstring> FilesIn(const std::wstring& folder) {
  // Directories, including . and .., are skipped. The sort makes the corpus run in the same order
  // every time for the same folder.
  std::vector<std::wstring> files;
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return files;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(folder + L"\\" + found.cFileName);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  std::sort(files.begin(), files.end());
  return files;
}

// 64-bit FNV-1a over the input bytes. The same input always gives the same finding name.
uint64_t Fnv1a(const std::string& data) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (char c : data) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3ull;
  }
  return hash;
}

// --- The state the crash handlers need ----------------------------------------------------

struct RunState {
  // Shared with OnCrash, OnAbort and the Watchdog thread, which get no other context.
  const FuzzTarget* target = nullptr;
  std::wstring findings;               // folder of saved findings (Windows path)
  std::string replayCommand;           // printed before a finding's file name
  // Volatile so that the handlers and the watchdog read the pointer as it is now, not a cached
  // copy.
  const std::string* volatile current = nullptr;  // the input running now
  // Execute sets the low bit of the tick count, so a running input never stores 0, which is
  // reserved for "between inputs".
  volatile LONG inputStarted = 0;      // GetTickCount at its start; 0 between inputs
  volatile LONG hangMs = 10000;        // the watchdog's limit
  int findingCount = 0;
};

RunState g_state;

// Saves |input| as a finding of |kind|; prints and returns its file name.
std::string SaveFinding(const char* kind, const std::string& input, const char* detail) {
  // Counted before anything is written, so the exit code reflects the finding even if saving the
  // file fails.
  ++g_state.findingCount;
  char name[96];
  // Gives kind-<16 hex digits>.bin. The same input found for the same kind lands on the same file.
  std::snprintf(name, sizeof name, "%s-%016llx.bin", kind, static_cast<unsigned long long>(Fnv1a(input)));
  std::wstring path = g_state.findings + L"\\" + Wide(name);
  MakeFolders(g_state.findings);
  WriteFileBytes(path.c_str(), input.data(), input.size());
  // Only the file name is appended to the prefix, so the prefix has to carry any folder and
  // options the replay needs.
  const std::string command = g_state.replayCommand + name;
  const std::string line = command + "\n";
  // Drops the four characters ".bin" and puts the .cmd file next to the input.
  std::wstring cmdPath = path.substr(0, path.size() - 4) + L".cmd";
  WriteFileBytes(cmdPath.c_str(), line.data(), line.size());
  std::printf("finding: %s %s (%s): replay with: %s\n", g_state.target ? g_state.target->name : "?", kind,
              detail ? detail : "", command.c_str());
  std::fflush(stdout);
  return name;
}

// Installed as the unhandled exception filter. The kind carries the exception code, for example
// crash-c0000005 for an access violation.
LONG WINAPI OnCrash(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info != nullptr ? info->ExceptionRecord : nullptr;
  char kind[32];
  std::snprintf(kind, sizeof kind, "crash-%08lx", record ? static_cast<unsigned long>(record->ExceptionCode) : 0ul);
  // Where: the code address (an address inside the program can be looked up
  // with addr2line -e build/tests/fuzz/kimzu_fuzz.exe), and for an access
  // violation the data address.
  char detail[160] = "unhandled exception";
  if (record != nullptr) {
    // Finds the module that holds the faulting address, to print the offset inside it. When none
    // is found, the module stays null, the name stays "?", and the offset is the raw address.
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         static_cast<LPCWSTR>(record->ExceptionAddress), &module);
    char name[MAX_PATH] = "?";
    if (module != nullptr) ::GetModuleFileNameA(module, name, MAX_PATH);
    const char* base = std::strrchr(name, '\\');
    std::snprintf(detail, sizeof detail, "unhandled exception at %p (%s+0x%lx), data address %p",
                  record->ExceptionAddress, base ? base + 1 : name,
                  static_cast<unsigned long>(static_cast<const char*>(record->ExceptionAddress) -
                                             reinterpret_cast<const char*>(module)),
                  record->NumberParameters >= 2 ? reinterpret_cast<void*>(record->ExceptionInformation[1]) : nullptr);
  }
  // Between inputs current is null, so a crash there saves nothing and only ends the process.
  const std::string* input = g_state.current;
  if (input != nullptr) SaveFinding(kind, *input, detail);
  std::fflush(stdout);
  ::TerminateProcess(::GetCurrentProcess(), 3);
  return EXCEPTION_EXECUTE_HANDLER;
}

// The SIGABRT handler. It uses the same path as OnCrash and the same exit code 3.
void OnAbort(int) {
  const std::string* input = g_state.current;
  if (input != nullptr) SaveFinding("abort", *input, "abort()");
  std::fflush(stdout);
  ::TerminateProcess(::GetCurrentProcess(), 3);
}

// Polls every 200 ms, so a hang is noticed between hangMs and about hangMs + 200 ms after the
// input started.
DWORD WINAPI Watchdog(void*) {
  for (;;) {
    ::Sleep(200);
    const LONG started = g_state.inputStarted;
    // The difference is taken in DWORD arithmetic, so it survives the tick count wrapping. With
    // started 0xFFFFFF01 and now 0x100 it is 0x1FF, which is 511 ms.
    if (started != 0 && static_cast<LONG>(::GetTickCount() - static_cast<DWORD>(started)) > g_state.hangMs) {
      const std::string* input = g_state.current;
      if (input != nullptr) SaveFinding("hang", *input, "no end within the watchdog's limit");
      std::fflush(stdout);
      ::TerminateProcess(::GetCurrentProcess(), 4);
    }
  }
}

// --- Heap checks ---------------------------------------------------------------------------

// Follows a file Wine writes its debug output to and reports new heap lines.
class HeapLog {
 public:
  // |path| empty: the program's own standard error, when it is a file.
  void Open(const std::wstring& path) {
    std::wstring name = path;
    if (name.empty()) name = OwnErrorFile();
    if (name.empty()) return;
    // All sharing flags are given so that the process writing the log is not blocked.
    file_ = ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) {
      file_ = nullptr;
      return;
    }
    LARGE_INTEGER size = {};
    ::GetFileSizeEx(file_, &size);
    // Starts at the current end, so lines written before Open are not blamed on any input.
    offset_ = size.QuadPart;
  }
  bool active() const { return file_ != nullptr; }
  // The first new heap line since the last call, or empty.
  std::string NewHeapLine() {
    if (file_ == nullptr) return std::string();
    LARGE_INTEGER size = {};
    // Nothing was added since the last call.
    if (!::GetFileSizeEx(file_, &size) || size.QuadPart <= offset_) return std::string();
    LARGE_INTEGER at;
    at.QuadPart = offset_;
    ::SetFilePointerEx(file_, at, nullptr, FILE_BEGIN);
    // At most 1 MiB is read per call; the rest is left for later calls, since offset_ advances
    // only by what was read.
    std::string text(static_cast<size_t>(std::min<LONGLONG>(size.QuadPart - offset_, 1 << 20)), '\0');
    DWORD read = 0;
    ::ReadFile(file_, &text[0], static_cast<DWORD>(text.size()), &read, nullptr);
    text.resize(read);
    offset_ += read;
    // Matches the channel name as Wine prints it between colons. Only the first such line of the
    // new text is returned, but the whole text is consumed.
    const size_t hit = text.find(":heap:");
    if (hit == std::string::npos) return std::string();
    const size_t start = text.rfind('\n', hit);
    const size_t end = text.find('\n', hit);
    std::string line = text.substr(start == std::string::npos ? 0 : start + 1,
                                   end == std::string::npos ? std::string::npos : end - (start == std::string::npos ? 0 : start + 1));
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return line.empty() ? std::string("heap message") : line;
  }

 private:
  // Works only when standard error is a disk file. The function is looked up at run time, so
  // without it the log stays inactive. A result of 1024 or more means the path did not fit.
  static std::wstring OwnErrorFile() {
    HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE || ::GetFileType(error) != FILE_TYPE_DISK) return L"";
    typedef DWORD(WINAPI * FinalPath)(HANDLE, LPWSTR, DWORD, DWORD);
    FinalPath finalPath =
        reinterpret_cast<FinalPath>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetFinalPathNameByHandleW"));
    if (finalPath == nullptr) return L"";
    wchar_t buffer[1024] = {};
    const DWORD n = finalPath(error, buffer, 1024, 0);
    if (n == 0 || n >= 1024) return L"";
    return buffer;
  }

  // Null means inactive; an invalid handle from CreateFileW is turned into null in Open.
  HANDLE file_ = nullptr;
  LONGLONG offset_ = 0;
};

// True when every heap of the process passes validation.
bool HeapsValid() {
  // GetProcessHeaps returns the total count, which can exceed the 256 slots, so the loop checks i
  // < 256 as well.
  HANDLE heaps[256];
  const DWORD n = ::GetProcessHeaps(256, heaps);
  for (DWORD i = 0; i < n && i < 256; ++i) {
    if (!::HeapValidate(heaps[i], 0, nullptr)) return false;
  }
  return true;
}

size_t WorkingSetBytes(bool peak) {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  // On failure it returns 0, which never exceeds a memory bound.
  if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return peak ? counters.PeakWorkingSetSize : counters.WorkingSetSize;
}

// The processor time (user and kernel) this thread has used.
double ThreadCpuSeconds() {
  FILETIME created, ended, kernel, user;
  if (!::GetThreadTimes(::GetCurrentThread(), &created, &ended, &kernel, &user)) return 0;
  // FILETIME counts 100 ns units, so dividing by 1e7 gives seconds: 15,000,000 units are 1.5 s.
  const auto value = [](const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
  };
  return value(kernel) + value(user);
}

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to, const LARGE_INTEGER& frequency) {
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// --- The run loop --------------------------------------------------------------------------------

struct Options {
  double seconds = 10;
  // A negative value means no limit on the number of inputs.
  long long runs = -1;            // stop after this many inputs (also with time left)
  uint64_t seed = 1;
  std::vector<std::wstring> corpus;
  std::wstring findings = L".";
  std::string replayCommand;
  std::wstring heapLog;
  double slowSeconds = 1.0;
  bool quiet = false;
};

// Buckets of a hit count, so that 1, 2, 3, 4-7, 8-15, ... rounds of a loop
// count as different behaviour.
uint8_t Bucket(uint8_t count) {
  // Each bucket is a single bit, so virgin_ can collect them with OR. Counts map 1→1, 2→2, 3→4,
  // 5→8, 20→32, 100→64, 200→128, and the counter saturates at 255.
  if (count == 0) return 0;
  if (count <= 3) return static_cast<uint8_t>(1u << (count - 1));
  if (count <= 7) return 8;
  if (count <= 15) return 16;
  if (count <= 31) return 32;
  if (count <= 127) return 64;
  return 128;
}

class Engine {
 public:
  Engine(const FuzzTarget& target, const Options& options) : target_(target), options_(options), random_(options.seed) {
    ::QueryPerformanceFrequency(&frequency_);
    // virgin_ holds, for each edge, the bucket bits seen so far across all inputs.
    virgin_.assign(kEdgeMapSize, 0);
  }

  // Runs one input with every check; true when it reached new edges.
  bool Execute(const std::string& input) {
    // The map and the edge chain are cleared so that every count belongs to this input alone.
    std::memset(g_kimzuFuzzEdges, 0, kEdgeMapSize);
    ResetEdgeChain();
    g_state.current = &input;
    LARGE_INTEGER start, end;
    ::QueryPerformanceCounter(&start);
    g_state.inputStarted = static_cast<LONG>(::GetTickCount() | 1);
    bool threw = false;
    std::string what;
    try {
      target_.run(input);
    } catch (const std::exception& e) {
      threw = true;
      what = e.what();
    } catch (...) {
      threw = true;
      what = "unknown exception";
    }
    // Cleared before the checks, so time spent checking never counts toward a hang.
    g_state.inputStarted = 0;
    ::QueryPerformanceCounter(&end);
    const double seconds = Seconds(start, end, frequency_);
    ++inputs_;
    if (threw) Found("exception", input, what);
    double counted = seconds;
    // With a 1 s limit: 1.4 s first, then 1.2 s on the clock with 0.3 s of processor time, is not
    // slow; counted becomes 1.2 s. An exception in the second run is ignored.
    if (seconds > options_.slowSeconds) {
      // On a machine shared with other work the clock also counts their
      // time: the input runs once more, and it is slow when that run takes
      // more than the limit of this thread's own processor time, or three
      // times the limit on the clock.
      const double cpuBefore = ThreadCpuSeconds();
      ::QueryPerformanceCounter(&start);
      g_state.inputStarted = static_cast<LONG>(::GetTickCount() | 1);
      try {
        target_.run(input);
      } catch (...) {
      }
      g_state.inputStarted = 0;
      ::QueryPerformanceCounter(&end);
      const double cpu = ThreadCpuSeconds() - cpuBefore;
      const double again = Seconds(start, end, frequency_);
      // The smaller of the two clock times feeds slowest_.
      counted = again < seconds ? again : seconds;
      if (cpu > options_.slowSeconds || again > 3 * options_.slowSeconds) {
        char detail[96];
        std::snprintf(detail, sizeof detail, "%.0f ms, again %.0f ms of which %.0f ms processor time", seconds * 1000,
                      again * 1000, cpu * 1000);
        Found("slow", input, detail);
      }
    }
    if (counted > slowest_) slowest_ = counted;
    // The checked allocator raises g_heapDamage. Comparing with the last value seen reports one
    // finding per input, however many damages it caused.
    if (g_heapDamage != heapDamageSeen_) {
      heapDamageSeen_ = g_heapDamage;
      Found("heap", input, HeapDamageNote());
    }
    const std::string heapLine = heapLog_.NewHeapLine();
    if (!heapLine.empty()) Found("heap", input, heapLine);
    // Heap validation and the working set are costly, so they run on every 64th input and after
    // any input longer than 20 ms.
    if (inputs_ % 64 == 0 || seconds > 0.02) {
      if (!HeapsValid()) Found("heap", input, "heap validation failed");
      const size_t workingSet = WorkingSetBytes(false);
      // The bound is in MiB: 48 means 50,331,648 bytes. Only one memory finding is made per
      // engine.
      if (workingSet > target_.memoryBoundMiB * (size_t(1) << 20) && !memoryReported_) {
        memoryReported_ = true;  // one report: the memory stays taken
        char detail[64];
        std::snprintf(detail, sizeof detail, "working set %.1f MiB", workingSet / 1048576.0);
        Found("memory", input, detail);
      }
    }
    // From here on a crash or hang is not pinned on this input.
    g_state.current = nullptr;
    // New behaviour: a bucket of some edge not seen before.
    bool fresh = false;
    // Empty groups of four counters are skipped with one read. The loop covers kEdgeMapSize / 4
    // whole words, so it reads every counter only when the size is a multiple of four.
    const uint32_t* words = reinterpret_cast<const uint32_t*>(g_kimzuFuzzEdges);
    for (size_t w = 0; w < kEdgeMapSize / 4; ++w) {
      if (words[w] == 0) continue;
      for (size_t i = w * 4; i < w * 4 + 4; ++i) {
        const uint8_t bucket = Bucket(g_kimzuFuzzEdges[i]);
        if (bucket == 0) continue;
        // An edge counts once, the first time any of its buckets appears.
        if (virgin_[i] == 0) ++edges_;
        // An edge seen earlier only with count 1 (bit 1) and now with count 5 (bucket 8) is new
        // behaviour.
        if ((virgin_[i] & bucket) == 0) {
          virgin_[i] |= bucket;
          fresh = true;
        }
      }
    }
    return fresh;
  }

  int Run() {
    // Lets SaveFinding name the target in its message.
    g_state.target = &target_;
    heapLog_.Open(options_.heapLog);
    LARGE_INTEGER begin, now;
    ::QueryPerformanceCounter(&begin);
    const auto elapsed = [&] {
      ::QueryPerformanceCounter(&now);
      return Seconds(begin, now, frequency_);
    };
    const auto done = [&] {
      // With runs at -1 only the time budget ends the loop.
      return (options_.runs >= 0 && inputs_ >= options_.runs) || elapsed() >= options_.seconds;
    };

    // The corpus files first, whole: the seeds and every kept regression case.
    size_t fileSeeds = 0;
    // Every corpus file runs and is kept whatever its coverage, cut to maxLength.
    for (const std::wstring& folder : options_.corpus) {
      for (const std::wstring& file : FilesIn(folder)) {
        std::string bytes;
        if (!ReadFileBytes(file, bytes)) continue;
        if (bytes.size() > target_.maxLength) bytes.resize(target_.maxLength);
        Execute(bytes);
        AddToCorpus(bytes);
        ++fileSeeds;
      }
    }
    // Guided only if some instrumented block has run by now. Unguided, every made seed is kept and
    // no mutant ever is.
    const bool guided = CoverageAvailable();
    // Seeds made in code, in a seeded order, alternate with mutations.
    std::vector<std::string> made = target_.seeds ? target_.seeds() : std::vector<std::string>();
    // Shuffles by swapping each position with one that the seeded generator picks, so the same
    // --seed gives the same order.
    for (size_t i = made.size(); i > 1; --i) std::swap(made[i - 1], made[random_.Below(i)]);
    size_t nextMade = 0;
    // An empty string keeps the mutation step from picking from an empty corpus.
    if (corpus_.empty() && made.empty()) corpus_.push_back(std::string());
    while (!done()) {
      // Made seeds take the even-numbered inputs; while the corpus is empty they run back to back.
      if (nextMade < made.size() && (inputs_ % 2 == 0 || corpus_.empty())) {
        const std::string& input = made[nextMade++];
        if (Execute(input) || !guided) AddToCorpus(input);
        continue;
      }
      // Newer entries (which found something recently) are picked more often.
      const size_t n = corpus_.size();
      // Half the time the pick is among the last 16 entries: with 100 entries that is index 99
      // minus a value below 16, so 84 to 99.
      const size_t pick = random_.OneIn(2) ? n - 1 - random_.Below(std::min<size_t>(n, 16)) : random_.Below(n);
      std::string input = corpus_[pick];
      // A second random corpus entry is passed along with the dictionary and the length bound.
      Mutate(input, corpus_[random_.Below(n)], target_.dictionary, target_.maxLength, random_);
      if (Execute(input) && guided) AddToCorpus(input);
    }
    // No input is running, so a finding here is saved as an empty file.
    if (!HeapsValid()) Found("heap", std::string(), "heap validation failed at the end of the run");
    const double total = elapsed();
    // One summary line; edges shows n/a when the run was not guided.
    std::printf(
        "fuzz-result: target=%s inputs=%lld seconds=%.1f rate=%.1f edges=%s findings=%d peak_ws_mib=%.1f "
        "slowest_ms=%.1f corpus=%zu seeds=%zu made=%zu heap_log=%s\n",
        target_.name, inputs_, total, total > 0 ? inputs_ / total : 0.0,
        guided ? std::to_string(edges_).c_str() : "n/a", g_state.findingCount, WorkingSetBytes(true) / 1048576.0,
        slowest_ * 1000, corpus_.size(), fileSeeds, made.size(), heapLog_.active() ? "yes" : "no");
    std::fflush(stdout);
    return g_state.findingCount == 0 ? 0 : 1;
  }

  // Each file runs once with every check. An unreadable file counts as a finding so that the exit
  // code fails.
  int Replay(const std::vector<std::wstring>& files) {
    g_state.target = &target_;
    heapLog_.Open(options_.heapLog);
    for (const std::wstring& file : files) {
      std::string bytes;
      if (!ReadFileBytes(file, bytes)) {
        std::printf("replay: cannot read %ls\n", file.c_str());
        ++g_state.findingCount;
        continue;
      }
      // A file is reported as a FINDING when the count rose while it ran.
      const int before = g_state.findingCount;
      LARGE_INTEGER start, end;
      ::QueryPerformanceCounter(&start);
      Execute(bytes);
      ::QueryPerformanceCounter(&end);
      std::printf("replay: %ls: %s (%.1f ms)\n", file.c_str(), g_state.findingCount == before ? "clean" : "FINDING",
                  Seconds(start, end, frequency_) * 1000);
    }
    if (!HeapsValid()) Found("heap", std::string(), "heap validation failed after the replay");
    std::fflush(stdout);
    return g_state.findingCount == 0 ? 0 : 1;
  }

  long long inputs() const { return inputs_; }

 private:
  void Found(const char* kind, const std::string& input, const std::string& detail) {
    SaveFinding(kind, input, detail.c_str());
  }

  void AddToCorpus(const std::string& input) {
    // The corpus is capped at 48 MiB and 50,000 entries; past either cap, inputs are silently not
    // kept.
    if (corpusBytes_ + input.size() > (size_t(48) << 20) || corpus_.size() >= 50000) return;
    corpus_.push_back(input);
    corpusBytes_ += input.size();
  }

  const FuzzTarget& target_;
  Options options_;
  Random random_;
  LARGE_INTEGER frequency_;
  HeapLog heapLog_;
  std::vector<uint8_t> virgin_;
  std::vector<std::string> corpus_;
  size_t corpusBytes_ = 0;
  long long inputs_ = 0;
  size_t edges_ = 0;
  double slowest_ = 0;
  bool memoryReported_ = false;
  // Starts from the current counter, so damage from before this engine is not blamed on its first
  // input.
  long heapDamageSeen_ = g_heapDamage;
};

// --- Self-check: the detectors catch what they are for -------------------------------------

// The planted faults go through a pointer the compiler cannot see through,
// so that it neither drops the allocation nor warns about the fault.
char* Opaque(void* block) {
  // Reading through a volatile local hides where the pointer came from.
  char* volatile hidden = static_cast<char*>(block);
  return hidden;
}

// Writes 25 bytes into a 24-byte block, so the first guard byte is overwritten before the free.
void OverrunBlock(const std::string&) {
  volatile char* block = Opaque(std::malloc(24));
  for (int i = 0; i < 25; ++i) block[i] = 0x41;  // one byte past the end
  std::free(Opaque(const_cast<char*>(block)));
}

void FreeTwice(const std::string&) {
  char* block = Opaque(std::malloc(16));
  std::free(Opaque(block));
  std::free(Opaque(block));
}

// Spins for 1.2 s of processor time, above the default 1 s limit, so the second run is also slow
// by processor time.
void RunSlowly(const std::string&) {
  const DWORD start = ::GetTickCount();
  volatile unsigned spin = 0;
  while (::GetTickCount() - start < 1200) ++spin;  // processor time, not a wait
}

// Keeps the blocks alive so that the working set stays high until SelfCheck frees them at the end.
std::vector<char*> g_hoard;
void TakeMemory(const std::string&) {
  for (int i = 0; i < 96; ++i) {
    char* block = static_cast<char*>(std::malloc(1 << 20));
    if (block == nullptr) break;
    // Writing every byte brings the pages into the working set; 96 MiB exceeds the bound set for
    // this case.
    std::memset(block, 1, 1 << 20);
    g_hoard.push_back(block);
  }
}

void ThrowSomething(const std::string&) { throw std::runtime_error("thrown by the self-check"); }

// The start-up options of the process (the PEB's NtGlobalFlag).
unsigned long GlobalFlags() {
  const char* peb = nullptr;
  // The inline assembly reads through the fs segment, so this builds only for 32-bit x86.
  __asm__("movl %%fs:0x30, %0" : "=r"(peb));
  return *reinterpret_cast<const unsigned long*>(peb + 0x68);
}

int SelfCheck(const Options& base) {
  std::printf("selfcheck: start-up heap options 0x%lx\n", GlobalFlags());
  struct Case {
    const char* name;
    void (*run)(const std::string&);
  } cases[] = {{"exception", &ThrowSomething}, {"slow", &RunSlowly}, {"memory", &TakeMemory},
               {"double-free", &FreeTwice},   {"overrun", &OverrunBlock}};
  int missed = 0;
  for (const Case& c : cases) {
    FuzzTarget target{c.name, 16, 0, {}, c.run, nullptr};
    if (std::strcmp(c.name, "memory") == 0) {
      // The bound is the current working set plus 48 MiB, which the 96 MiB taken goes past. The
      // other cases get 1 << 20 MiB, which no input reaches.
      target.memoryBoundMiB = WorkingSetBytes(false) / (1 << 20) + 48;
    } else {
      target.memoryBoundMiB = 1 << 20;
    }
    Options options = base;
    options.runs = 1;
    Engine engine(target, options);
    const int before = g_state.findingCount;
    // With no files, Replay runs no input but opens the heap log and validates the heaps.
    engine.Replay({});  // opens the heap log
    engine.Execute("self-check");
    const std::string late = "after";  // damage seen only at the next heap use still counts
    std::string* copy = new std::string(late);
    delete copy;
    // Any finding saved during this case counts, including one from the heap validation in Replay.
    const bool caught = g_state.findingCount > before;
    std::printf("selfcheck: %-12s %s\n", c.name, caught ? "detected" : "MISSED");
    if (!caught) ++missed;
  }
  // Freed memory is overwritten (the test builds' operator delete).
  int* probe = new int(0x12345678);
  delete reinterpret_cast<int*>(Opaque(probe));
  // Reads the freed int on purpose; if the value is still there, freed memory is not overwritten.
  const bool poisoned = *reinterpret_cast<volatile int*>(Opaque(probe)) != 0x12345678;
  std::printf("selfcheck: %-12s %s\n", "poison", poisoned ? "detected" : "MISSED");
  if (!poisoned) ++missed;
  for (char* block : g_hoard) std::free(block);
  // Six detectors: the five cases and the poison probe.
  std::printf("selfcheck: %d of 6 detectors missed\n", missed);
  std::fflush(stdout);
  return missed == 0 ? 0 : 1;
}

int Usage() {
  std::printf(
      "usage: kimzu_fuzz list\n"
      "       kimzu_fuzz run TARGET [--seconds S] [--runs N] [--seed N] [--corpus DIR]... [--findings DIR]\n"
      "                             [--replay-command TEXT] [--heap-log FILE] [--slow-ms MS] [--hang-ms MS]\n"
      "       kimzu_fuzz replay TARGET FILE... [--findings DIR] [--heap-log FILE]\n"
      "       kimzu_fuzz selfcheck [--findings DIR] [--heap-log FILE]\n");
  // Exit code 2 marks wrong usage, apart from 0 and 1 for a clean or failing run.
  return 2;
}

}  // namespace

int Main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "list") {
    for (const FuzzTarget& t : Targets()) std::printf("%s\n", t.name);
    return 0;
  }
  Options options;
  std::vector<std::wstring> files;
  std::string targetName;
  int first = 2;
  if (command == "run" || command == "replay") {
    // run and replay need a target name before their options.
    if (argc < 3) return Usage();
    targetName = argv[2];
    first = 3;
  } else if (command != "selfcheck") {
    return Usage();
  }
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option given last without its value falls through to the later branches, which for these
    // names ends in Usage.
    const bool hasValue = i + 1 < argc;
    if (arg == "--seconds" && hasValue) {
      options.seconds = std::atof(argv[++i]);
    } else if (arg == "--runs" && hasValue) {
      options.runs = std::atoll(argv[++i]);
    } else if (arg == "--seed" && hasValue) {
      options.seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--corpus" && hasValue) {
      options.corpus.push_back(WideArg(argv[++i]));
    } else if (arg == "--findings" && hasValue) {
      options.findings = WideArg(argv[++i]);
    } else if (arg == "--replay-command" && hasValue) {
      options.replayCommand = argv[++i];
    } else if (arg == "--heap-log" && hasValue) {
      options.heapLog = WideArg(argv[++i]);
    } else if (arg == "--slow-ms" && hasValue) {
      options.slowSeconds = std::atof(argv[++i]) / 1000;
    } else if (arg == "--hang-ms" && hasValue) {
      // Stored in g_state directly, since the Watchdog thread reads it there.
      g_state.hangMs = std::atol(argv[++i]);
    } else if (command == "replay" && arg.compare(0, 2, "--") != 0) {
      files.push_back(WideArg(argv[i]));
    } else {
      return Usage();
    }
  }
  // The crash handlers read the folder and the command prefix from g_state, so these are copied
  // before the handlers are installed.
  g_state.findings = options.findings;
  g_state.replayCommand = options.replayCommand;
  ::SetUnhandledExceptionFilter(&OnCrash);
  std::signal(SIGABRT, &OnAbort);
  // No error boxes: a failing system call must not wait for a click.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  ::CloseHandle(::CreateThread(nullptr, 0, &Watchdog, nullptr, 0, nullptr));

  // selfcheck builds its own targets and needs no name.
  if (command == "selfcheck") return SelfCheck(options);
  // The first target with a matching name runs.
  for (const FuzzTarget& target : Targets()) {
    if (targetName != target.name) continue;
    Engine engine(target, options);
    return command == "run" ? engine.Run() : engine.Replay(files);
  }
  std::printf("unknown target %s\n", targetName.c_str());
  return 2;
}

}  // namespace kimzu_fuzz

// main only forwards to kimzu_fuzz::Main.
int main(int argc, char** argv) { return kimzu_fuzz::Main(argc, argv); }
