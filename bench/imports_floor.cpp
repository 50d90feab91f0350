// The imports floor of the start-up benchmark: a program built like
// Kimzu.exe, with its manifest and the same ordinary imports (the system DLLs
// the loader maps at process start once WinHTTP, WinINet, OLE automation,
// MSIMG32, the common controls, version.dll and psapi are delay-loaded; the
// common controls are linked the same delay-loaded way, and like Kimzu's
// start it never calls them), that does only the
// platform work Kimzu's start does before its skin build: OLE initialisation,
// the single-instance event, the home page handed to the shell. It then
// registers a window class, creates one hidden window, marks the moment and
// its working set there ("window", see app/StartupMark.h) and exits. Its
// distance from the window floor (StartFloor.exe) is what those libraries
// and calls cost by themselves. It also marks the steps on the way, as
// Kimzu does: its own code reached ("main"), OLE initialised ("ole"), the
// home page handed to the shell ("home"); with KIMZU_STARTUP_STEP_WS set it
// records its working set at each of them as well (slower, so the benchmark
// asks for it only in the runs whose times it does not use).
// Built a second time with KIMZU_FLOOR_QUERY as ImportsQueryFloor.exe, it
// then also makes the update query (bench/FloorQuery.h) on a thread of its
// own, as Kimzu's transfer does, while its window exists, and marks the
// answer ("answer") and its working set there: the platform work of Kimzu's
// whole start and check, whose peak is the fair floor of Kimzu's.
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>

#include "app/BuildConfig.h"
#include "app/StartupMark.h"
#include "base/Handles.h"
#ifdef KIMZU_FLOOR_QUERY
#include "bench/FloorQuery.h"
#endif

namespace {

// The home page address Kimzu opens, with the same length and form.
std::wstring HomePage() {
  return std::wstring(L"http://") + KIMZU_HOME_HOST +
         L"/?channel_code=034174&channel_key=5e0c3a9d71b24f86a0d9c3e2b7f41a68";
}

// Calls one function of each ordinary import DLL that the steps above do not
// reach (USER32's mouse tracking, GDI32 and SHELL32's folder query, ole32's
// class lookup), as Kimzu does; |hwnd| is the hidden window.
void TouchImports(HWND hwnd) {
  TRACKMOUSEEVENT track = {};
  track.cbSize = sizeof(track);
  track.dwFlags = TME_QUERY;
  track.hwndTrack = hwnd;
  ::TrackMouseEvent(&track);
  ::GetStockObject(DEFAULT_GUI_FONT);
  wchar_t folder[MAX_PATH];
  ::SHGetSpecialFolderPathW(nullptr, folder, CSIDL_APPDATA, FALSE);
  CLSID clsid;
  ::CLSIDFromString(const_cast<wchar_t*>(L"{00000000-0000-0000-0000-000000000000}"), &clsid);
}

#ifdef KIMZU_FLOOR_QUERY
// The query on a thread of its own; its HTTP status is the thread's exit code.
DWORD WINAPI QueryThread(void*) { return kimzu_floor::Query(); }
#endif

// Marks |step| and, when the benchmark asked for it, the working set there.
void Step(const char* step) {
  Tessera::WriteStartupMark(step);
  Tessera::WriteStartupStep(step);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, wchar_t*, int) {
  Step("main");
  const bool oleReady = SUCCEEDED(::OleInitialize(nullptr));
  Step("ole");
  const Tessera::UniqueHandle single(::CreateEventW(nullptr, FALSE, FALSE, L"KimzuImportsFloor"));
  ::ShellExecuteW(nullptr, nullptr, HomePage().c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  Step("home");

  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = ::DefWindowProcW;
  wc.hInstance = instance;
  wc.lpszClassName = L"KimzuImportsFloor";
  int result = 1;
  if (::RegisterClassExW(&wc) != 0) {
    const HWND hwnd = ::CreateWindowExW(0, wc.lpszClassName, L"floor", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (hwnd != nullptr) {
      Tessera::WriteStartupMark("window");
      Tessera::WriteStartupWorkingSet("window");
      TouchImports(hwnd);
      result = 0;
#ifdef KIMZU_FLOOR_QUERY
      const Tessera::UniqueHandle query(::CreateThread(nullptr, 0, &QueryThread, nullptr, 0, nullptr));
      DWORD status = 0;
      if (!query.IsValid() || ::WaitForSingleObject(query.Get(), INFINITE) != WAIT_OBJECT_0 ||
          !::GetExitCodeThread(query.Get(), &status) || status != 200) {
        result = 1;
      }
      Tessera::WriteStartupMark("answer");
      Tessera::WriteStartupWorkingSet("answer");
#endif
      ::DestroyWindow(hwnd);
    }
  }
  if (oleReady) ::OleUninitialize();
  return result;
}
