// kimzu_driver: drives Kimzu's windows from outside, as a user or the system would.
//
//   kimzu_driver close CLASS   posts WM_CLOSE to every top-level window of CLASS;
//                              exit code 0 when there was one, 1 when none
#include <windows.h>

#include <string>
#include <vector>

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

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wstring(argv[1]) == L"close") {
    Search search{argv[2], {}};
    ::EnumWindows(&Collect, reinterpret_cast<LPARAM>(&search));
    for (HWND hwnd : search.found) ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
    return search.found.empty() ? 1 : 0;
  }
  return 2;
}
