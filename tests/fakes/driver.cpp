// kimzu_driver: drives Kimzu's windows from outside, as a user or the system would.
//
//   kimzu_driver close CLASS
//       posts WM_CLOSE to every top-level window of CLASS; exit code 0 when
//       there was one, 1 when none
//   kimzu_driver dialog OUT.png accept|decline|wait [SECONDS]
//       waits (30 s by default) for the update dialog to show its text, saves
//       a picture of it as OUT.png, prints its text (UTF-8) and then presses
//       "下载新版本" (accept), "不更新" (decline) or nothing (wait: the user
//       answers); exit code 0 when the dialog was found, 1 when not
//   kimzu_driver show OUT.png [SECONDS] [park]
//       waits (30 s by default) for the main window (class TBookForm), sends
//       it the show command (WM_COMMAND 32822) as the tray menu's "显示VelmoTV"
//       would, waits until it has painted, saves a picture of it as OUT.png
//       and prints its size; "park" first moves the pointer to the screen's
//       bottom-right corner, off the window, so that nothing shows hot.
//       Exit code 0 when the window showed, 1 when not
#include <windows.h>

#include "tools/PngFile.h"

#include <cstdio>
#include <string>
#include <vector>

#include "ui/core/Render.h"

namespace {

struct Search {
  std::wstring className;
  std::vector<HWND> found;
};

BOOL CALLBACK Collect(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  wchar_t name[256] = {};
  ::GetClassNameW(hwnd, name, 256);
  if (search->className == name) search->found.push_back(hwnd);
  return TRUE;
}

const int kNotesId = 2037;

// The update dialog once its text is set, or null after |seconds|.
HWND WaitForDialog(int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    const HWND dialog = ::FindWindowW(L"#32770", L"更新提示");
    if (dialog != nullptr && ::SendDlgItemMessageW(dialog, kNotesId, WM_GETTEXTLENGTH, 0, 0) > 0) return dialog;
    ::Sleep(100);
  }
  return nullptr;
}

// The pixels of the screen area of a window, 0x00RRGGBB, top row first.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<DWORD> pixels;
};

// Copies the screen area of |hwnd|; false when it has none or the screen
// could not be read.
bool CaptureWindow(HWND hwnd, Picture* picture) {
  RECT r;
  if (!::GetWindowRect(hwnd, &r)) return false;
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return false;
  const BITMAPINFO info = Tessera::TopDownDibInfo(w, h);
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = bitmap != nullptr;
  if (ok) {
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ok = ::BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY) != FALSE;
    ::GdiFlush();
    ::SelectObject(memory, old);
  }
  if (ok) {
    const DWORD* p = static_cast<const DWORD*>(bits);
    picture->width = w;
    picture->height = h;
    picture->pixels.assign(p, p + static_cast<size_t>(w) * h);
    for (DWORD& pixel : picture->pixels) pixel &= 0x00FFFFFF;
  }
  if (bitmap != nullptr) ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  return ok;
}

// Writes |picture| as an RGB PNG file.
bool WritePng(const Picture& picture, const wchar_t* path) {
  const std::string png =
      kimzu_tools::EncodePng(picture.pixels.data(), picture.width, picture.height, kimzu_tools::PngColors::kRgb);
  return !png.empty() && kimzu_tools::WriteFileBytes(path, png);
}

// Copies the screen area of |hwnd| and writes it as an RGB PNG file.
bool SaveWindowPicture(HWND hwnd, const wchar_t* path) {
  Picture picture;
  return CaptureWindow(hwnd, &picture) && WritePng(picture, path);
}

int DriveDialog(const wchar_t* picture, const std::wstring& answer, int seconds) {
  const HWND dialog = WaitForDialog(seconds);
  if (dialog == nullptr) {
    std::fprintf(stderr, "no update dialog appeared\n");
    return 1;
  }
  ::Sleep(500);  // let it finish painting
  if (!SaveWindowPicture(dialog, picture)) std::fprintf(stderr, "could not save the picture\n");
  wchar_t text[4096] = {};
  ::SendDlgItemMessageW(dialog, kNotesId, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text));
  char utf8[16384] = {};
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof(utf8), nullptr, nullptr);
  std::fputs(utf8, stdout);
  std::fflush(stdout);
  if (answer == L"accept") ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  if (answer == L"decline") ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  return 0;
}

const UINT kShowCommand = 32822;

// Shows the main window with the show command and saves its picture once
// the window has painted (two copies of its screen area 300 ms apart agree,
// and it is not one plain colour).
int DriveShow(const wchar_t* path, int seconds, bool park) {
  HWND main = nullptr;
  for (int i = 0; i < seconds * 10 && main == nullptr; ++i) {
    main = ::FindWindowW(L"TBookForm", nullptr);
    if (main == nullptr) ::Sleep(100);
  }
  if (main == nullptr) {
    std::fprintf(stderr, "no main window appeared\n");
    return 1;
  }
  if (park) ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
  DWORD_PTR result = 0;
  if (!::SendMessageTimeoutW(main, WM_COMMAND, kShowCommand, 0, SMTO_ABORTIFHUNG, 10000, &result) ||
      !::IsWindowVisible(main)) {
    std::fprintf(stderr, "the main window did not show\n");
    return 1;
  }
  Picture last;
  Picture now;
  bool settled = false;
  for (int i = 0; i < 50 && !settled; ++i) {
    ::UpdateWindow(main);
    ::Sleep(300);
    if (!CaptureWindow(main, &now)) continue;
    bool plain = true;
    for (DWORD pixel : now.pixels) plain = plain && pixel == now.pixels[0];
    settled = !plain && now.width == last.width && now.height == last.height && now.pixels == last.pixels;
    last.width = now.width;
    last.height = now.height;
    last.pixels.swap(now.pixels);
  }
  if (!settled) std::fprintf(stderr, "the main window did not settle; saving what it shows\n");
  if (last.pixels.empty() || !WritePng(last, path)) {
    std::fprintf(stderr, "could not save the picture\n");
  }
  RECT r = {};
  ::GetWindowRect(main, &r);
  std::printf("%ld x %ld at %ld,%ld\n", r.right - r.left, r.bottom - r.top, r.left, r.top);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wstring(argv[1]) == L"close") {
    Search search{argv[2], {}};
    ::EnumWindows(&Collect, reinterpret_cast<LPARAM>(&search));
    for (HWND hwnd : search.found) ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
    return search.found.empty() ? 1 : 0;
  }
  if ((argc == 4 || argc == 5) && std::wstring(argv[1]) == L"dialog") {
    const int seconds = argc == 5 ? _wtoi(argv[4]) : 30;
    return DriveDialog(argv[2], argv[3], seconds > 0 ? seconds : 30);
  }
  if (argc >= 3 && argc <= 5 && std::wstring(argv[1]) == L"show") {
    const int seconds = argc >= 4 ? _wtoi(argv[3]) : 30;
    const bool park = argc == 5 && std::wstring(argv[4]) == L"park";
    if (argc == 5 && !park) return 2;
    return DriveShow(argv[2], seconds > 0 ? seconds : 30, park);
  }
  return 2;
}
