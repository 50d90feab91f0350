// Helpers shared by the test programs: paths into the build tree, temporary
// folders, environment variables, files and processes.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Handles.h"

namespace kimzu_test {

// --- Paths -------------------------------------------------------------------------

// The Windows form (drive Z:) of a path on the host.
std::wstring WinPath(const std::string& hostPath);
// A path inside the build tree, in Windows form.
std::wstring BuildPath(const std::string& relative);
// A path inside the source tree, in Windows form.
std::wstring SourcePath(const std::string& relative);
// The shipped Kimzu.exe under test.
std::wstring ShipExe();

// --- Text and files ------------------------------------------------------------------

// UTF-8 to UTF-16 (for reading the fakes' logs).
std::wstring FromUtf8(const std::string& text);
// The whole file's bytes; empty when it cannot be read.
std::string ReadFileBytesOrEmpty(const std::wstring& path);
// The file's lines (UTF-8, without line ends).
std::vector<std::wstring> ReadLogLines(const std::wstring& path);
// Writes |bytes| to |path|, replacing it; true on success.
bool WriteWholeFile(const std::wstring& path, const std::string& bytes);

// A module loaded for its resources only, freed when it goes.
class DataModule {
 public:
  explicit DataModule(const std::wstring& path)
      : module_(::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
  ~DataModule() {
    if (module_ != nullptr) ::FreeLibrary(module_);
  }
  DataModule(const DataModule&) = delete;
  DataModule& operator=(const DataModule&) = delete;
  HMODULE get() const { return module_; }

 private:
  HMODULE module_;
};

// A temporary folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder, without a trailing backslash.
  const std::wstring& path() const { return path_; }
  // path() + "\" + |name|.
  std::wstring Join(const std::wstring& name) const { return path_ + L"\\" + name; }

 private:
  std::wstring path_;
};

// Removes a folder and everything in it.
void RemoveTree(const std::wstring& folder);

// Sets an environment variable of this process (inherited by programs it
// starts) and restores the previous value when it goes.
class ScopedEnv {
 public:
  ScopedEnv(const std::wstring& name, const std::wstring& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::wstring name_;
  std::wstring old_;
  bool hadOld_ = false;
};

// True when the run is to write new reference pictures instead of comparing
// with them: the environment variable KIMZU_UPDATE_REFERENCE is exactly "1"
// (any other value, "0" among them, compares). A test that rewrites its
// reference fails, saying so: it compared nothing.
bool ReferenceRewriteAsked();

// --- Time and processes -----------------------------------------------------------------

// Polls |condition| every 20 ms until it holds or |timeoutMs| passes.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs);

// Dispatches every message waiting for this thread (keys translated). A
// WM_QUIT is taken off the queue, its exit code noted in |quitCode| when
// given. With |rounds| above 1 it sleeps 5 ms after each round, so that
// follow-ups posted by other windows (pop-ups, posted closes) are handled too.
void PumpMessages(int rounds = 1, int* quitCode = nullptr);

// Pumps this thread's messages until |done| holds (asked after each round)
// or |timeoutMs| passes, waiting up to 5 ms for new messages between rounds;
// true when |done| held. With a |done| that never holds it pumps for
// |timeoutMs|. WM_QUIT as in PumpMessages.
bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs, int* quitCode = nullptr);

// Starts |exe| with |arguments| in |folder| (the exe's folder when empty).
Tessera::UniqueHandle StartProgram(const std::wstring& exe, const std::wstring& arguments,
                                   const std::wstring& folder = std::wstring());

// Waits for the process to end; its exit code, or STILL_ACTIVE on time-out.
DWORD WaitForExit(HANDLE process, DWORD timeoutMs);

// Top-level windows (hidden ones included) of class |className|.
std::vector<HWND> FindTopLevelWindows(const wchar_t* className);

// How many processes of the prefix run a program file named |exeName|.
size_t CountProcesses(const wchar_t* exeName);

// Waits until none of the stand-ins that Kimzu starts (tests/fakes: browser,
// Internet Explorer, updater, reader) runs; false after |timeoutMs|. A
// program starts its stand-ins before it goes on, and each writes its line
// before it ends: once they have ended, the stand-ins' log is complete.
bool StandInsEnded(DWORD timeoutMs = 20000);

// Ends every process of the prefix whose program file is named |exeName|
// (say one that a test program killed by its time-out left running) and
// waits until they are gone; a failure names each process it could not end.
::testing::AssertionResult EndLeftPrograms(const wchar_t* exeName);

// --- GDI objects -----------------------------------------------------------------------------

// GdiObjectRecorder notes every GDI object (DC, bitmap, DIB section, font,
// pen, brush, region) that this program's own code makes while it lives:
// it puts wrappers of the creating functions into the program's import
// table and restores them when it goes. A test then checks the handles
// themselves (GetObjectType): Wine counts no GDI objects in
// GetGuiResources. One recorder at a time.
class GdiObjectRecorder {
 public:
  GdiObjectRecorder();
  ~GdiObjectRecorder();
  GdiObjectRecorder(const GdiObjectRecorder&) = delete;
  GdiObjectRecorder& operator=(const GdiObjectRecorder&) = delete;

  // How many import-table entries were wrapped (0: nothing is recorded).
  int wrapped() const { return wrapped_; }
  // How many objects were made so far.
  size_t Made() const;
  // The objects made so far that still exist.
  std::vector<HGDIOBJ> Alive() const;

 private:
  int wrapped_ = 0;
};

}  // namespace kimzu_test

namespace kimzu_test {

// --- The test server (tests/server) -------------------------------------------------------

// One request as the server received it.
struct RecordedRequest {
  std::string requestLine;           // "GET /path HTTP/1.1"
  std::vector<std::string> headers;  // header lines as sent, in order
  std::string body;                  // the request body
  double arrival = 0;                // seconds since 1970 (UTC) when the server read it
  // True when one header line is exactly |line|.
  bool HasHeaderLine(const std::string& line) const;
  // The first header line that starts with |prefix|, or empty.
  std::string HeaderStartingWith(const std::string& prefix) const;
  // True when a header |name| has the value |value| (spaces around the value ignored).
  bool HasHeader(const std::string& name, const std::string& value) const;
  // All header lines, one per line (for failure messages).
  std::string AllHeaders() const;
};

// Sends a control request to the server's plain HTTP port; the answer's
// body. The running test fails when the server does not answer it with 200.
std::string ServerControl(const std::string& method, const std::string& target, const std::string& body = "");
// The requests recorded under |tag|.
std::vector<RecordedRequest> ServerRecords(const std::string& tag);
// A tag of its own for the running test (test name plus a counter).
std::string UniqueTag();
// "https://127.0.0.1:9090/t/<tag>/<scenario>" (or http and port 9091).
std::wstring ScenarioUrl(const std::string& tag, const std::string& scenario, bool secure = true);

}  // namespace kimzu_test

namespace kimzu_test {

// --- The screen, the real pointer and the keyboard -----------------------------------------

// The screen's pixels inside |screenRect| (0x00RRGGBB, row by row, top row
// first); empty when the screen could not be read.
std::vector<DWORD> CaptureScreen(const RECT& screenRect);

// Moves the real pointer to |x|, |y| (screen) and sends one mouse move there
// through the input queue; true when the pointer is there.
bool MovePointer(int x, int y);

// Moves the real pointer to |x|, |y| (screen) and presses and releases the
// left button there through the input queue; true when the input was taken.
bool ClickAt(int x, int y);

// Types |text| through the input queue, each character a Unicode key press
// and release; true when all of it was taken.
bool TypeText(const std::wstring& text);

// The top-level windows of process |processId|, hidden ones too unless
// |visibleOnly|.
std::vector<HWND> ProcessWindows(DWORD processId, bool visibleOnly);

// The class name of |hwnd|.
std::wstring ClassOf(HWND hwnd);

// The pixels (0x00RRGGBB, row by row) of a |width| x |height| picture of
// |backdrop| on which |text| is drawn at |x|, |y| with |font| in |color|
// (colours as 0x00RRGGBB); empty when it could not be drawn.
std::vector<DWORD> DrawnText(const std::wstring& text, const LOGFONTW& font, DWORD color, DWORD backdrop, int width,
                             int height, int x, int y);

// One channel (shift 0 blue, 8 green, 16 red) of a 0x00RRGGBB colour.
inline int Channel(DWORD c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

// |over| blended with white at |alpha| (0..255), as a translucent white cell draws.
inline DWORD WhiteOver(DWORD over, int alpha) {
  DWORD out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int c = Channel(over, shift);
    out |= static_cast<DWORD>(c + (255 - c) * alpha / 255) << shift;
  }
  return out;
}

// UTF-16 to UTF-8 (for failure messages).
std::string ToUtf8(const std::wstring& text);

// The text of another process's window, asked of the window itself
// (WM_GETTEXT, with a time limit of five seconds); empty when it does not
// answer.
std::wstring TextOf(HWND hwnd);

}  // namespace kimzu_test
