// Helpers shared by the test programs.
#include "tests/support/TestSupport.h"

#include "ui/core/Render.h"

#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace kimzu_test {

// --- Paths -------------------------------------------------------------------------

std::wstring WinPath(const std::string& hostPath) {
  // Each byte is widened on its own and '/' becomes '\', so "/src/a" gives L"Z:\src\a"; only ASCII
  // paths keep their characters, since multi-byte UTF-8 is not decoded here.
  std::wstring out = L"Z:";
  for (char c : hostPath) out.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return out;
}

// The relative part is joined with '/' before conversion, so separators in either form end up as
// backslashes.
std::wstring BuildPath(const std::string& relative) { return WinPath(std::string(KIMZU_TEST_BUILD_DIR) + "/" + relative); }

std::wstring SourcePath(const std::string& relative) {
  return WinPath(std::string(KIMZU_TEST_SOURCE_DIR) + "/" + relative);
}

std::wstring ShipExe() { return WinPath(KIMZU_SHIP_EXE); }

// --- Text and files ------------------------------------------------------------------

std::wstring FromUtf8(const std::string& text) {
  if (text.empty()) return std::wstring();
  // The first call only measures: with a null buffer it returns the length in UTF-16 units, which
  // sizes |out| for the second call.
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(n, L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
  return out;
}

std::string ReadFileBytesOrEmpty(const std::wstring& path) {
  // Sharing read and write lets a log be opened while the program that writes it still has it
  // open.
  Tessera::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::string();
  std::string out;
  char buffer[4096];
  // Chunks of 4096 bytes are appended until ReadFile fails or reports 0 bytes (end of file); on a
  // failure part-way the bytes read so far are returned.
  DWORD read = 0;
  while (::ReadFile(file.Get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) out.append(buffer, read);
  return out;
}

std::vector<std::wstring> ReadLogLines(const std::wstring& path) {
  std::vector<std::wstring> lines;
  const std::wstring text = FromUtf8(ReadFileBytesOrEmpty(path));
  size_t start = 0;
  // "a\r\nb\n" gives {"a", "b"}: the loop ends when |start| reaches the end, so a final newline
  // adds no empty line, while empty lines in the middle are kept.
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    // Strips the CR of CRLF line ends; a lone '\n' line end needs nothing.
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  // CREATE_ALWAYS truncates an existing file; share mode 0 keeps others from opening it during the
  // write.
  Tessera::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD written = 0;
  // A short write counts as failure; empty |bytes| writes a zero-length file and succeeds.
  return ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

TempDir::TempDir() {
  wchar_t base[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, base);
  // The static counter, bumped with InterlockedIncrement, gives each TempDir in this process a
  // distinct number even across threads.
  static LONG counter = 0;
  for (;;) {
    wchar_t name[MAX_PATH];
    // GetTempPathW's result ends in a backslash, so the name is appended directly:
    // "<temp>kimzu-test-<pid>-<n>".
    wsprintfW(name, L"%skimzu-test-%lu-%ld", base, ::GetCurrentProcessId(), ::InterlockedIncrement(&counter));
    if (::CreateDirectoryW(name, nullptr)) {
      path_ = name;
      return;
    }
    // A name taken by an earlier run is skipped with the next number; any other error leaves
    // |path_| empty, and the destructor then removes nothing.
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return;
  }
}

TempDir::~TempDir() {
  // Only a folder this object created is removed.
  if (!path_.empty()) RemoveTree(path_);
}

void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  // Depth first: files and subfolders are removed before RemoveDirectoryW is called on |folder|,
  // which fails on a folder that is not empty; failures are not reported.
  HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      // FindFirstFileW lists "." and ".."; recursing into them would climb out of |folder|.
      if (name == L"." || name == L"..") continue;
      const std::wstring full = folder + L"\\" + name;
      // Before DeleteFileW, attributes are reset to normal because a read-only file cannot be
      // deleted.
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(full);
      } else {
        ::SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(full.c_str());
      }
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
  }
  ::RemoveDirectoryW(folder.c_str());
}

ScopedEnv::ScopedEnv(const std::wstring& name, const std::wstring& value) : name_(name) {
  wchar_t buffer[32768];
  const DWORD n = ::GetEnvironmentVariableW(name.c_str(), buffer, 32768);
  // A return of 32768 or more is the size the value would need, so a value too long for the buffer
  // is treated as not set.
  if (n > 0 && n < 32768) {
    hadOld_ = true;
    old_.assign(buffer, n);
  }
  ::SetEnvironmentVariableW(name.c_str(), value.c_str());
}

// A null value deletes the variable, so a name that was not set before is gone again afterwards.
ScopedEnv::~ScopedEnv() { ::SetEnvironmentVariableW(name_.c_str(), hadOld_ ? old_.c_str() : nullptr); }

bool ReferenceRewriteAsked() {
  wchar_t value[8] = {};
  const DWORD n = ::GetEnvironmentVariableW(L"KIMZU_UPDATE_REFERENCE", value, 8);
  // A value of 8 or more characters makes n at least 8, so only the exact one-character value "1"
  // asks for a rewrite.
  return n > 0 && n < 8 && lstrcmpW(value, L"1") == 0;
}

// --- Time and processes -----------------------------------------------------------------

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  // Unsigned subtraction of tick counts stays correct when GetTickCount wraps around.
  const DWORD start = ::GetTickCount();
  for (;;) {
    if (condition()) return true;
    // One last check after the time is up, so a condition that became true during the final sleep
    // still counts.
    if (::GetTickCount() - start >= timeoutMs) return condition();
    ::Sleep(20);
  }
}

void PumpMessages(int rounds, int* quitCode) {
  MSG msg;
  for (int round = 0; round < rounds; ++round) {
    // Drains the whole queue each round, not just one message.
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // WM_QUIT is removed and not dispatched; the loop goes on, so later messages are still
      // handled.
      if (msg.message == WM_QUIT) {
        if (quitCode != nullptr) *quitCode = static_cast<int>(msg.wParam);
        continue;
      }
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    // A single round returns at once; repeated rounds give other threads and windows time to post
    // follow-ups.
    if (rounds > 1) ::Sleep(5);
  }
}

bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs, int* quitCode) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    // |done| is asked only after a full pump, so a message that completes the condition has been
    // handled first.
    PumpMessages(1, quitCode);
    if (done()) return true;
    // Unlike WaitUntil, there is no last check of |done| after the time-out.
    if (::GetTickCount() - start >= timeoutMs) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

Tessera::UniqueHandle StartProgram(const std::wstring& exe, const std::wstring& arguments,
                                   const std::wstring& folder) {
  // The exe is quoted so a path with spaces stays one argument.
  std::wstring commandLine = L"\"" + exe + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  std::wstring cwd = folder;
  // With no backslash in |exe|, find_last_of returns npos and the whole |exe| string becomes the
  // folder.
  if (cwd.empty()) cwd = exe.substr(0, exe.find_last_of(L'\\'));
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  // CreateProcessW may write into the command line buffer, so a writable copy is passed rather
  // than a literal.
  if (!::CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, cwd.c_str(), &startup,
                        &info)) {
    return Tessera::UniqueHandle();
  }
  ::CloseHandle(info.hThread);
  // Only the process handle is returned; the thread handle was closed just before, as no caller
  // gets it.
  return Tessera::UniqueHandle(info.hProcess);
}

DWORD WaitForExit(HANDLE process, DWORD timeoutMs) {
  // A time-out and a failed wait both give STILL_ACTIVE.
  if (::WaitForSingleObject(process, timeoutMs) != WAIT_OBJECT_0) return STILL_ACTIVE;
  DWORD code = STILL_ACTIVE;
  ::GetExitCodeProcess(process, &code);
  return code;
}

namespace {

struct WindowSearch {
  const wchar_t* className;
  std::vector<HWND> found;
};

// Returning TRUE keeps EnumWindows going over every top-level window; class names beyond 255
// characters are cut off.
BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  wchar_t name[256] = {};
  ::GetClassNameW(hwnd, name, 256);
  if (lstrcmpW(name, search->className) == 0) search->found.push_back(hwnd);
  return TRUE;
}

}  // namespace

std::vector<HWND> FindTopLevelWindows(const wchar_t* className) {
  WindowSearch search{className, {}};
  ::EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

namespace {

// The ids of the processes (this one excepted) that run a program file named
// |exeName|; false when the processes cannot be listed.
bool ProcessIdsOf(const wchar_t* exeName, std::vector<DWORD>* ids) {
  Tessera::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return false;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more; more = ::Process32NextW(snapshot.Get(), &entry)) {
    // The comparison ignores case; this process is left out so a test program never counts or ends
    // itself.
    if (lstrcmpiW(entry.szExeFile, exeName) == 0 && entry.th32ProcessID != ::GetCurrentProcessId()) {
      ids->push_back(entry.th32ProcessID);
    }
  }
  return true;
}

}  // namespace

size_t CountProcesses(const wchar_t* exeName) {
  std::vector<DWORD> ids;
  // When the processes cannot be listed, |ids| stays empty and the count is 0.
  ProcessIdsOf(exeName, &ids);
  return ids.size();
}

bool StandInsEnded(DWORD timeoutMs) {
  return WaitUntil(
      [] {
        // Any one of the four still running makes this poll false; WaitUntil repeats the whole
        // check every 20 ms.
        for (const wchar_t* name : {L"fake_browser.exe", L"iexplore.exe", L"VelmoUpdater.exe", L"Velmo.exe"}) {
          if (CountProcesses(name) > 0) return false;
        }
        return true;
      },
      timeoutMs);
}

::testing::AssertionResult EndLeftPrograms(const wchar_t* exeName) {
  std::vector<DWORD> found;
  // Listing failure is reported, not treated as "none found".
  if (!ProcessIdsOf(exeName, &found)) return ::testing::AssertionFailure() << "the processes cannot be listed";
  std::string failures;
  for (DWORD id : found) {
    // SYNCHRONIZE is needed for the wait below, PROCESS_TERMINATE for TerminateProcess.
    Tessera::UniqueHandle process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id));
    if (!process) {
      // Gone meanwhile, or not ours to end.
      if (::GetLastError() == ERROR_INVALID_PARAMETER) continue;
      failures += " " + std::to_string(id) + " (not opened, error " + std::to_string(::GetLastError()) + ")";
      continue;
    }
    ::TerminateProcess(process.Get(), 1);
    // TerminateProcess returns before the process is gone, so each process is waited on for up to
    // 10 seconds.
    if (::WaitForSingleObject(process.Get(), 10000) != WAIT_OBJECT_0) {
      failures += " " + std::to_string(id) + " (still running)";
    }
  }
  if (!failures.empty()) {
    return ::testing::AssertionFailure() << "a " << ToUtf8(exeName) << " left by an earlier test could not be ended:"
                                         << failures;
  }
  return ::testing::AssertionSuccess();
}

// --- GDI objects -----------------------------------------------------------------------------

namespace {

// What the recorder has noted, shared with the wrappers (any thread).
struct GdiRecord {
  // Guards both fields: the wrappers can run on any thread that creates GDI objects.
  std::mutex mutex;
  // Handles in creation order; a handle value reused by GDI after deletion can appear twice.
  std::vector<HGDIOBJ> made;
  // Set only while a recorder lives; wrappers outside that time record nothing.
  bool active = false;
};

GdiRecord& Record() {
  // A function-local static is built on first use, so wrappers called before any recorder still
  // find it.
  static GdiRecord record;
  return record;
}

template <typename H>
H Noted(H handle) {
  // A failed creation returns null and is not recorded.
  if (handle != nullptr) {
    GdiRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.mutex);
    if (record.active) record.made.push_back(handle);
  }
  return handle;
}

// The real creating functions, and wrappers that note what they make.
HDC(WINAPI* g_createCompatibleDC)(HDC) = nullptr;
// All of these are filled by the recorder's constructor through GetProcAddress and stay null when
// gdi32 is not loaded.
HBITMAP(WINAPI* g_createCompatibleBitmap)(HDC, int, int) = nullptr;
HBITMAP(WINAPI* g_createBitmap)(int, int, UINT, UINT, const void*) = nullptr;
HBITMAP(WINAPI* g_createDIBSection)(HDC, const BITMAPINFO*, UINT, void**, HANDLE, DWORD) = nullptr;
HFONT(WINAPI* g_createFontIndirectW)(const LOGFONTW*) = nullptr;
HPEN(WINAPI* g_createPen)(int, int, COLORREF) = nullptr;
HBRUSH(WINAPI* g_createSolidBrush)(COLORREF) = nullptr;
HRGN(WINAPI* g_createRectRgn)(int, int, int, int) = nullptr;
HRGN(WINAPI* g_createRoundRectRgn)(int, int, int, int, int, int) = nullptr;

// Each wrapper calls the real function through its pointer, then records the handle via Noted.
HDC WINAPI NotedCreateCompatibleDC(HDC dc) { return Noted(g_createCompatibleDC(dc)); }
HBITMAP WINAPI NotedCreateCompatibleBitmap(HDC dc, int w, int h) { return Noted(g_createCompatibleBitmap(dc, w, h)); }
HBITMAP WINAPI NotedCreateBitmap(int w, int h, UINT planes, UINT bits, const void* data) {
  return Noted(g_createBitmap(w, h, planes, bits, data));
}
HBITMAP WINAPI NotedCreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                     DWORD offset) {
  return Noted(g_createDIBSection(dc, info, usage, bits, section, offset));
}
HFONT WINAPI NotedCreateFontIndirectW(const LOGFONTW* font) { return Noted(g_createFontIndirectW(font)); }
HPEN WINAPI NotedCreatePen(int style, int width, COLORREF color) { return Noted(g_createPen(style, width, color)); }
HBRUSH WINAPI NotedCreateSolidBrush(COLORREF color) { return Noted(g_createSolidBrush(color)); }
HRGN WINAPI NotedCreateRectRgn(int l, int t, int r, int b) { return Noted(g_createRectRgn(l, t, r, b)); }
HRGN WINAPI NotedCreateRoundRectRgn(int l, int t, int r, int b, int w, int h) {
  return Noted(g_createRoundRectRgn(l, t, r, b, w, h));
}

// One wrapped function: its name, where its real address is kept, and its wrapper.
struct Wrapped {
  const char* name;
  void** real;
  void* wrapper;
};

// The names must match gdi32's export names exactly, since the constructor looks them up with
// GetProcAddress.
const Wrapped kWrapped[] = {
    {"CreateCompatibleDC", reinterpret_cast<void**>(&g_createCompatibleDC), reinterpret_cast<void*>(&NotedCreateCompatibleDC)},
    {"CreateCompatibleBitmap", reinterpret_cast<void**>(&g_createCompatibleBitmap),
     reinterpret_cast<void*>(&NotedCreateCompatibleBitmap)},
    {"CreateBitmap", reinterpret_cast<void**>(&g_createBitmap), reinterpret_cast<void*>(&NotedCreateBitmap)},
    {"CreateDIBSection", reinterpret_cast<void**>(&g_createDIBSection), reinterpret_cast<void*>(&NotedCreateDIBSection)},
    {"CreateFontIndirectW", reinterpret_cast<void**>(&g_createFontIndirectW),
     reinterpret_cast<void*>(&NotedCreateFontIndirectW)},
    {"CreatePen", reinterpret_cast<void**>(&g_createPen), reinterpret_cast<void*>(&NotedCreatePen)},
    {"CreateSolidBrush", reinterpret_cast<void**>(&g_createSolidBrush), reinterpret_cast<void*>(&NotedCreateSolidBrush)},
    {"CreateRectRgn", reinterpret_cast<void**>(&g_createRectRgn), reinterpret_cast<void*>(&NotedCreateRectRgn)},
    {"CreateRoundRectRgn", reinterpret_cast<void**>(&g_createRoundRectRgn),
     reinterpret_cast<void*>(&NotedCreateRoundRectRgn)},
};

// Replaces every entry |from| of this program's import table by |to|; how many.
int ReplaceImport(void* from, void* to) {
  // Only the main executable's import table is walked, so calls made from inside DLLs are not
  // wrapped.
  auto* base = reinterpret_cast<BYTE*>(::GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  // A null |from| is the case where GetProcAddress found nothing; nothing is replaced.
  if (imports.VirtualAddress == 0 || from == nullptr) return 0;
  int replaced = 0;
  // The descriptor array ends with an entry whose Name is 0, one per imported DLL.
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name != 0; ++d) {
    // FirstThunk is the table the loader filled with addresses; it ends with a zero entry.
    for (auto* t = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk); t->u1.Function != 0; ++t) {
      if (reinterpret_cast<void*>(t->u1.Function) != from) continue;
      DWORD old = 0;
      // The table can be read-only, so the entry is made writable, changed, then given its old
      // protection back.
      if (!::VirtualProtect(&t->u1.Function, sizeof(t->u1.Function), PAGE_READWRITE, &old)) continue;
      t->u1.Function = reinterpret_cast<DWORD_PTR>(to);
      ::VirtualProtect(&t->u1.Function, sizeof(t->u1.Function), old, &old);
      ++replaced;
    }
  }
  return replaced;
}

}  // namespace

GdiObjectRecorder::GdiObjectRecorder() {
  GdiRecord& record = Record();
  {
    std::lock_guard<std::mutex> guard(record.mutex);
    record.made.clear();
    // Recording is switched on before the imports are replaced, so no object made through a
    // wrapper is missed.
    record.active = true;
  }
  const HMODULE gdi = ::GetModuleHandleW(L"gdi32.dll");
  for (const Wrapped& w : kWrapped) {
    *w.real = gdi != nullptr ? reinterpret_cast<void*>(::GetProcAddress(gdi, w.name)) : nullptr;
    // A sum of 0 means no creating function is imported directly by this program, and nothing will
    // be recorded.
    wrapped_ += ReplaceImport(*w.real, w.wrapper);
  }
}

GdiObjectRecorder::~GdiObjectRecorder() {
  // The imports are put back first, then recording stops, so no wrapper runs once |active| is
  // false.
  for (const Wrapped& w : kWrapped) ReplaceImport(w.wrapper, *w.real);
  GdiRecord& record = Record();
  std::lock_guard<std::mutex> guard(record.mutex);
  record.active = false;
  record.made.clear();
}

// Counts every handle made, deleted or not.
size_t GdiObjectRecorder::Made() const {
  GdiRecord& record = Record();
  std::lock_guard<std::mutex> guard(record.mutex);
  return record.made.size();
}

std::vector<HGDIOBJ> GdiObjectRecorder::Alive() const {
  GdiRecord& record = Record();
  std::lock_guard<std::mutex> guard(record.mutex);
  std::vector<HGDIOBJ> alive;
  for (HGDIOBJ object : record.made) {
    // GetObjectType returns 0 for a handle that no longer names an object.
    if (::GetObjectType(object) != 0) alive.push_back(object);
  }
  return alive;
}

}  // namespace kimzu_test

// --- The test server ---------------------------------------------------------------------

#include <winsock2.h>

#include <gtest/gtest.h>

namespace kimzu_test {

bool RecordedRequest::HasHeaderLine(const std::string& line) const {
  for (const std::string& h : headers) {
    if (h == line) return true;
  }
  return false;
}

std::string RecordedRequest::HeaderStartingWith(const std::string& prefix) const {
  for (const std::string& h : headers) {
    // compare on the first prefix.size() characters; an empty prefix matches the first header.
    if (h.compare(0, prefix.size(), prefix) == 0) return h;
  }
  return std::string();
}

bool RecordedRequest::HasHeader(const std::string& name, const std::string& value) const {
  for (const std::string& h : headers) {
    // "Accept:  text/html " matches name "Accept" and value "text/html": the name must match
    // exactly, case included, and spaces on both sides of the value are dropped.
    const size_t colon = h.find(':');
    if (colon == std::string::npos || h.substr(0, colon) != name) continue;
    size_t start = colon + 1;
    while (start < h.size() && h[start] == ' ') ++start;
    size_t end = h.size();
    while (end > start && h[end - 1] == ' ') --end;
    if (h.substr(start, end - start) == value) return true;
  }
  return false;
}

std::string RecordedRequest::AllHeaders() const {
  // The request line comes first, each header after it on its own line.
  std::string all = requestLine + "\n";
  for (const std::string& h : headers) all += h + "\n";
  return all;
}

std::string ServerControl(const std::string& method, const std::string& target, const std::string& body) {
  // The static initialiser runs WSAStartup once per process; later calls reuse its result.
  static bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) return std::string();
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return std::string();
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  // The control requests always use the plain HTTP port 9091 on the local machine.
  address.sin_port = ::htons(9091);
  address.sin_addr.s_addr = ::inet_addr("127.0.0.1");
  std::string answer;
  bool sent = false;
  if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
    // HTTP/1.0 tells the server to close the connection after answering, which ends the receive
    // loop below.
    const std::string request = method + " " + target + " HTTP/1.0\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    sent = ::send(s, request.data(), static_cast<int>(request.size()), 0) == static_cast<int>(request.size());
    char buffer[8192];
    // recv returns 0 when the server closes and a negative value on error; either stops reading.
    int n;
    while ((n = ::recv(s, buffer, sizeof(buffer), 0)) > 0) answer.append(buffer, n);
  }
  ::closesocket(s);
  // A test that could not tell the server what to answer, or read what it
  // recorded, would check something else than it means to: fail it here.
  const size_t split = answer.find("\r\n\r\n");
  // The 13 characters compared are "HTTP/1.1 200 "; any other status, no blank line, or a short
  // send fails the running test.
  if (!sent || split == std::string::npos || answer.compare(0, 13, "HTTP/1.1 200 ") != 0) {
    ADD_FAILURE() << "the test server did not take " << method << " " << target << ": "
                  << (sent ? answer.substr(0, answer.find("\r\n")) : std::string("not reachable on port 9091"));
    return std::string();
  }
  return answer.substr(split + 4);
}

std::vector<RecordedRequest> ServerRecords(const std::string& tag) {
  std::vector<RecordedRequest> records;
  // An empty text (failed control request) yields no records.
  const std::string text = ServerControl("GET", "/_control/records?tag=" + tag);
  RecordedRequest current;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    // The server's text is line-based: REQUEST starts a record, TIME, HEADER and BODY fill it, END
    // closes it.
    if (line.compare(0, 8, "REQUEST ") == 0) {
      current = RecordedRequest();
      current.requestLine = line.substr(8);
    } else if (line.compare(0, 5, "TIME ") == 0) {
      current.arrival = std::atof(line.c_str() + 5);
    } else if (line.compare(0, 7, "HEADER ") == 0) {
      current.headers.push_back(line.substr(7));
    } else if (line.compare(0, 5, "BODY ") == 0) {
      const std::string hex = line.substr(5);
      // Hex pairs become bytes, "4142" giving "AB"; a lone last digit is ignored, several BODY
      // lines are appended in order, and a pair that is not hex makes std::stoi throw.
      for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        current.body.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
      }
    } else if (line == "END") {
      // A record counts only once its END line arrives; a record missing END is dropped.
      records.push_back(current);
    }
  }
  return records;
}

std::string UniqueTag() {
  static int counter = 0;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Outside a running test the base is "test".
  std::string tag = info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : "test";
  for (char& c : tag) {
    // Non-alphanumeric characters become '_', so "Suite.Name/0" gives "Suite_Name_0", usable in a
    // URL path.
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  // The process id and the counter keep tags from several runs and several calls in one test
  // apart.
  return tag + "_" + std::to_string(::GetCurrentProcessId()) + "_" + std::to_string(++counter);
}

std::wstring ScenarioUrl(const std::string& tag, const std::string& scenario, bool secure) {
  const std::string url = std::string(secure ? "https://127.0.0.1:9090" : "http://127.0.0.1:9091") + "/t/" + tag +
                          "/" + scenario;
  // Each byte is widened on its own, which keeps ASCII URLs unchanged.
  return std::wstring(url.begin(), url.end());
}

}  // namespace kimzu_test

// --- The screen, the real pointer and the keyboard -----------------------------------------

namespace kimzu_test {

namespace {

// The screen's device context, released when it goes.
class ScreenDc {
 public:
  ScreenDc() : dc_(::GetDC(nullptr)) {}
  ~ScreenDc() {
    if (dc_ != nullptr) ::ReleaseDC(nullptr, dc_);
  }
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

// A memory device context compatible with |reference|, deleted when it goes.
class MemoryDc {
 public:
  explicit MemoryDc(HDC reference) : dc_(::CreateCompatibleDC(reference)) {}
  ~MemoryDc() {
    if (dc_ != nullptr) ::DeleteDC(dc_);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

// A GDI object selected into a device context, deselected and deleted when it goes.
class SelectedBitmap {
 public:
  // The bitmap is selected only when non-null; |old_| keeps what it replaced so it can be selected
  // back.
  SelectedBitmap(HDC dc, HBITMAP bitmap)
      : dc_(dc), bitmap_(bitmap), old_(bitmap != nullptr ? ::SelectObject(dc, bitmap) : nullptr) {}
  ~SelectedBitmap() {
    // A bitmap still selected into a DC cannot be deleted, so the old object is selected back
    // first.
    if (bitmap_ == nullptr) return;
    ::SelectObject(dc_, old_);
    ::DeleteObject(bitmap_);
  }
  SelectedBitmap(const SelectedBitmap&) = delete;
  SelectedBitmap& operator=(const SelectedBitmap&) = delete;
  bool ok() const { return bitmap_ != nullptr; }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

// A GDI object (font, brush), deleted when it goes.
class GdiObject {
 public:
  explicit GdiObject(HGDIOBJ object) : object_(object) {}
  ~GdiObject() {
    if (object_ != nullptr) ::DeleteObject(object_);
  }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  HGDIOBJ get() const { return object_; }

 private:
  HGDIOBJ object_;
};

// 0x00RRGGBB as a COLORREF.
COLORREF ColorRefOf(DWORD rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// Sends one mouse input of |flags| at the pointer's place; true when it was taken.
bool SendMouse(DWORD flags) {
  INPUT input = {};
  input.type = INPUT_MOUSE;
  // dx and dy stay 0, so this is a move to where the pointer already is.
  input.mi.dwFlags = flags;
  return ::SendInput(1, &input, sizeof(INPUT)) == 1;
}

}  // namespace

std::vector<DWORD> CaptureScreen(const RECT& screenRect) {
  // A rect {10, 20, 110, 70} gives w 100 and h 50, hence 5000 pixels.
  const int w = screenRect.right - screenRect.left, h = screenRect.bottom - screenRect.top;
  if (w <= 0 || h <= 0) return {};
  BITMAPINFO info = Tessera::TopDownDibInfo(w, h);
  ScreenDc screen;
  MemoryDc memory(screen.get());
  // Objects are destroyed in reverse order: the bitmap is deselected and deleted before the memory
  // DC goes, which in turn goes before the screen DC is released.
  if (screen.get() == nullptr || memory.get() == nullptr) return {};
  void* bits = nullptr;
  SelectedBitmap bitmap(memory.get(), ::CreateDIBSection(memory.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap.ok() ||
      !::BitBlt(memory.get(), 0, 0, w, h, screen.get(), screenRect.left, screenRect.top, SRCCOPY)) {
    return {};
  }
  ::GdiFlush();
  // The GdiFlush above makes sure the BitBlt has written into the DIB memory before it is read
  // here.
  const DWORD* p = static_cast<const DWORD*>(bits);
  std::vector<DWORD> pixels(p, p + w * h);
  // Only the low 24 bits (0x00RRGGBB) are kept; the top byte is cleared.
  for (DWORD& pixel : pixels) pixel &= 0xFFFFFF;
  return pixels;
}

std::vector<DWORD> DrawnText(const std::wstring& text, const LOGFONTW& font, DWORD color, DWORD backdrop, int width,
                             int height, int x, int y) {
  if (width <= 0 || height <= 0) return {};
  BITMAPINFO info = Tessera::TopDownDibInfo(width, height);
  // A null reference DC gives a memory DC compatible with the screen.
  MemoryDc dc(nullptr);
  GdiObject handle(::CreateFontIndirectW(&font));
  GdiObject brush(::CreateSolidBrush(ColorRefOf(backdrop)));
  if (dc.get() == nullptr || handle.get() == nullptr || brush.get() == nullptr) return {};
  void* bits = nullptr;
  SelectedBitmap bitmap(dc.get(), ::CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap.ok()) return {};
  // The font is selected back out before the function ends, so GdiObject can delete it afterwards.
  const HGDIOBJ oldFont = ::SelectObject(dc.get(), handle.get());
  RECT all = {0, 0, width, height};
  ::FillRect(dc.get(), &all, static_cast<HBRUSH>(brush.get()));
  ::SetBkMode(dc.get(), TRANSPARENT);
  ::SetTextColor(dc.get(), ColorRefOf(color));
  ::TextOutW(dc.get(), x, y, text.c_str(), static_cast<int>(text.size()));
  ::GdiFlush();
  ::SelectObject(dc.get(), oldFont);
  const DWORD* p = static_cast<const DWORD*>(bits);
  std::vector<DWORD> pixels(p, p + width * height);
  for (DWORD& pixel : pixels) pixel &= 0xFFFFFF;
  return pixels;
}

bool MovePointer(int x, int y) {
  // The display may still deliver an earlier move after the pointer was
  // placed, so the placing is repeated until the pointer stays put.
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (attempt > 0) ::Sleep(50);
    // Up to 20 attempts, 50 ms apart: about one second of waiting before giving up.
    if (!::SetCursorPos(x, y)) continue;
    // A move of nothing: the window under the pointer hears of it at once.
    if (!SendMouse(MOUSEEVENTF_MOVE)) continue;
    POINT at = {};
    if (::GetCursorPos(&at) && at.x == x && at.y == y) return true;
  }
  return false;
}

bool ClickAt(int x, int y) {
  if (!MovePointer(x, y)) return false;
  // Press and release go separately; when the press is not taken, no release is sent.
  return SendMouse(MOUSEEVENTF_LEFTDOWN) && SendMouse(MOUSEEVENTF_LEFTUP);
}

bool TypeText(const std::wstring& text) {
  for (wchar_t ch : text) {
    INPUT keys[2] = {};
    for (int i = 0; i < 2; ++i) {
      keys[i].type = INPUT_KEYBOARD;
      // With KEYEVENTF_UNICODE the UTF-16 unit goes in wScan; a surrogate pair is sent as two
      // separate units.
      keys[i].ki.wScan = ch;
      keys[i].ki.dwFlags = KEYEVENTF_UNICODE | (i == 1 ? KEYEVENTF_KEYUP : 0);
    }
    // Press and release of one character go in one SendInput call, so other input cannot come
    // between them.
    if (::SendInput(2, keys, sizeof(INPUT)) != 2) return false;
  }
  return true;
}

namespace {

struct ProcessWindowSearch {
  DWORD processId;
  bool visibleOnly;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectProcessWindow(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<ProcessWindowSearch*>(param);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(hwnd, &owner);
  // EnumWindows visits top-level windows only, so child windows of the process are never listed.
  if (owner == search->processId && (!search->visibleOnly || ::IsWindowVisible(hwnd))) {
    search->found.push_back(hwnd);
  }
  return TRUE;
}

}  // namespace

std::vector<HWND> ProcessWindows(DWORD processId, bool visibleOnly) {
  ProcessWindowSearch search{processId, visibleOnly, {}};
  ::EnumWindows(&CollectProcessWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t name[256] = {};
  ::GetClassNameW(hwnd, name, 256);
  // Class names longer than 255 characters are cut off.
  return name;
}

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  // The same two-pass way as FromUtf8: first the size in bytes, then the conversion.
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
  std::string out(n, '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
  return out;
}

std::wstring TextOf(HWND hwnd) {
  DWORD_PTR length = 0;
  // SMTO_ABORTIFHUNG with 5000 ms returns 0 for a hung window or on time-out instead of blocking
  // the test.
  if (!::SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return std::wstring();
  // Two extra characters leave room for the terminator: a length of 5 gives a buffer of 7.
  std::vector<wchar_t> buffer(length + 2, L'\0');
  DWORD_PTR copied = 0;
  if (!::SendMessageTimeoutW(hwnd, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                             SMTO_ABORTIFHUNG, 5000, &copied)) {
    return std::wstring();
  }
  // The count is capped at buffer.size() - 1, so a text that grew between the two messages can
  // never read past the buffer.
  return std::wstring(buffer.data(), std::min<size_t>(copied, buffer.size() - 1));
}

}  // namespace kimzu_test
