// A DLL planted beside a program under the name of a system DLL. Loading it
// runs DllMain, which appends one UTF-8 line to the log named by the
// environment variable KIMZU_PLANT_LOG:
//
//   <this DLL's file name> TAB <the process's program>
//
// It exports nothing, so a program that calls a function of the DLL it
// stands for finds none.
#include <windows.h>

#include <string>

namespace {

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
  std::string out(n, '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
  return out;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t log[MAX_PATH] = {};
  const DWORD n = ::GetEnvironmentVariableW(L"KIMZU_PLANT_LOG", log, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return TRUE;
  wchar_t dll[MAX_PATH] = {};
  wchar_t program[MAX_PATH] = {};
  ::GetModuleFileNameW(self, dll, MAX_PATH);
  ::GetModuleFileNameW(nullptr, program, MAX_PATH);
  const std::string line = ToUtf8(std::wstring(dll) + L"\t" + program + L"\n");
  HANDLE file = ::CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    ::CloseHandle(file);
  }
  return TRUE;
}
