// AccessTree: prints the accessible tree of another program's window, as a
// screen reader sees it. Usage: AccessTree.exe [window class] (default:
// "TBookForm", Kimzu's main window); a class that matches no window is
// tried as a window title.
#include <windows.h>

#include <cstdio>
#include <string>

#include "tools/AccessibleTree.h"

int wmain(int argc, wchar_t** argv) {
  const wchar_t* which = argc > 1 ? argv[1] : L"TBookForm";
  HWND hwnd = ::FindWindowW(which, nullptr);
  if (hwnd == nullptr) hwnd = ::FindWindowW(nullptr, which);
  if (hwnd == nullptr) {
    std::fprintf(stderr, "no window of class or title %ls\n", which);
    return 2;
  }
  ::CoInitialize(nullptr);
  int rc = 0;
  {
    const auto client = kimzu_tools::ClientObject(hwnd);
    if (!client) {
      std::fprintf(stderr, "the window answers no accessible object\n");
      rc = 1;
    } else {
      const std::wstring text = kimzu_tools::FormatTree(kimzu_tools::ReadTree(client));
      // UTF-8, whatever the console's code page.
      const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                             nullptr, nullptr);
      std::string bytes(static_cast<size_t>(size), '\0');
      ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &bytes[0], size, nullptr,
                            nullptr);
      std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    }
  }
  ::CoUninitialize();
  return rc;
}
