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
#include <windows.h>

#include <zlib.h>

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

void PutBig32(std::string& out, unsigned long v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBig32(out, static_cast<unsigned long>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  PutBig32(out, crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
}

// Copies the screen area of |hwnd| and writes it as an RGB PNG file.
bool SaveWindowPicture(HWND hwnd, const wchar_t* path) {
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
  std::string raw;
  if (ok) {
    const unsigned char* p = static_cast<const unsigned char*>(bits);
    for (int y = 0; y < h; ++y) {
      raw.push_back(0);  // no filter
      for (int x = 0; x < w; ++x, p += 4) {
        raw.push_back(static_cast<char>(p[2]));
        raw.push_back(static_cast<char>(p[1]));
        raw.push_back(static_cast<char>(p[0]));
      }
    }
  }
  if (bitmap != nullptr) ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  if (!ok) return false;
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
               static_cast<uLong>(raw.size())) != Z_OK) {
    return false;
  }
  packed.resize(packedSize);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  PutBig32(header, static_cast<unsigned long>(w));
  PutBig32(header, static_cast<unsigned long>(h));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", std::string());
  FILE* f = _wfopen(path, L"wb");
  if (f == nullptr) return false;
  ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  return std::fclose(f) == 0 && ok;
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
  return 2;
}
