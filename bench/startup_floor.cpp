// The floor of the start-up benchmark: a program built like Kimzu.exe that
// only registers a window class, creates one hidden window, marks the moment
// and its working set there (see app/StartupMark.h) and exits. It also marks
// the moment its own code is reached ("main"), as Kimzu does; with
// KIMZU_STARTUP_STEP_WS set it records its working set there too.
#include <windows.h>

#include "app/StartupMark.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, wchar_t*, int) {
  Tessera::WriteStartupMark("main");
  Tessera::WriteStartupStep("main");
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = ::DefWindowProcW;
  wc.hInstance = instance;
  wc.lpszClassName = L"KimzuStartFloor";
  if (::RegisterClassExW(&wc) == 0) return 1;
  const HWND hwnd = ::CreateWindowExW(0, wc.lpszClassName, L"floor", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                      CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  if (hwnd == nullptr) return 1;
  Tessera::WriteStartupMark("window");
  Tessera::WriteStartupWorkingSet("window");
  ::DestroyWindow(hwnd);
  return 0;
}
