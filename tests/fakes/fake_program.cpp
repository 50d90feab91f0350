// A recording stand-in for a program that Kimzu starts (browser, updater or
// reader). Each start appends one UTF-8 line to a log:
//
//   <role> TAB <command line> TAB <current folder>
//
// The log is the file named by the environment variable KIMZU_FAKE_LOG, or
// "<this program>.log" beside the program. KIMZU_FAKE_EXIT sets the exit
// code (default 0) and KIMZU_FAKE_SLEEP_MS keeps the program alive a while.
#include <windows.h>

#include <string>

namespace {

std::wstring Env(const wchar_t* name) {
  wchar_t buffer[32768];
  const DWORD n = ::GetEnvironmentVariableW(name, buffer, 32768);
  return n > 0 && n < 32768 ? std::wstring(buffer, n) : std::wstring();
}

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
  std::string out(n, '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
  return out;
}

void AppendLine(const std::wstring& path, const std::string& line) {
  // Several fakes may log at once: retry while another holds the file.
  for (int attempt = 0; attempt < 200; ++attempt) {
    HANDLE file = ::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
      ::CloseHandle(file);
      return;
    }
    ::Sleep(10);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  std::wstring log = Env(L"KIMZU_FAKE_LOG");
  if (log.empty()) {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    log = std::wstring(self) + L".log";
  }
  wchar_t cwd[MAX_PATH] = {};
  ::GetCurrentDirectoryW(MAX_PATH, cwd);
  const std::wstring line = std::wstring(KIMZU_FAKE_ROLE) + L"\t" + ::GetCommandLineW() + L"\t" + cwd + L"\n";
  AppendLine(log, ToUtf8(line));

  const std::wstring sleep = Env(L"KIMZU_FAKE_SLEEP_MS");
  if (!sleep.empty()) ::Sleep(static_cast<DWORD>(_wtoi(sleep.c_str())));
  const std::wstring code = Env(L"KIMZU_FAKE_EXIT");
  return code.empty() ? 0 : _wtoi(code.c_str());
}
