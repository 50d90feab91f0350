// Starting other programs and opening addresses.
#include "app/Shell.h"

#include <shellapi.h>
#include <shlobj.h>

#include "base/Files.h"

namespace Tessera {

namespace {

std::wstring ProgramFilesFolder() {
  wchar_t buffer[MAX_PATH] = {};
  // The result is empty when the shell cannot report the program-files folder. FileExists on the
  // joined path then decides whether the fallback runs.
  if (!::SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_PROGRAM_FILES, FALSE)) return std::wstring();
  return buffer;
}

}  // namespace

bool OpenInBrowser(const std::wstring& target) {
  const INT_PTR first = reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(nullptr, nullptr, target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW returns a value above 32 on success and an error code of 32 or less on failure.
  if (first > 32) return true;

  const std::wstring browser = JoinPath(ProgramFilesFolder(), L"Internet Explorer\\iexplore.exe");
  if (!FileExists(browser)) return false;
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof(info);
  // NOCLOSEPROCESS asks the shell to return the started process's handle, and FLAG_NO_UI keeps the
  // shell from showing its own error dialog.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = browser.c_str();
  info.lpParameters = target.c_str();
  info.nShow = SW_SHOWNORMAL;
  const bool started = ::ShellExecuteExW(&info) != FALSE;
  // The browser's process handle is not needed.
  UniqueHandle process(info.hProcess);
  return started;
}

const wchar_t* ElevationVerb() {
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  // Systems that report 6.2 to programs without a compatibility manifest still get "runas".
  if (::GetVersionExW(&version) && version.dwMajorVersion >= 6) return L"runas";
  return nullptr;
}

INT_PTR RunElevated(const std::wstring& file, const std::wstring& parameters, const std::wstring& directory) {
  return reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, ElevationVerb(), file.c_str(), parameters.c_str(),
                                                   directory.empty() ? nullptr : directory.c_str(), SW_SHOWNORMAL));
}

bool RunWithConvertDb(const std::wstring& file, UniqueHandle* process) {
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof(info);
  // No error box on failure: this program reports failures by return value only.
  info.fMask = (process != nullptr ? SEE_MASK_NOCLOSEPROCESS : 0) | SEE_MASK_FLAG_NO_UI;
  // This is the calling thread's active window, or null when that thread has none. With null, no
  // window owns the start.
  info.hwnd = ::GetActiveWindow();
  info.lpFile = file.c_str();
  info.lpParameters = L"-convertdb";
  info.nShow = SW_SHOWNORMAL;
  // Success needs both a TRUE result and an instance value above 32.
  const bool ok = ::ShellExecuteExW(&info) != FALSE && reinterpret_cast<INT_PTR>(info.hInstApp) > 32;
  UniqueHandle handle(info.hProcess);
  // The handle reaches the caller only on success. Otherwise the local UniqueHandle keeps it, and
  // without |process| the mask never asked for one.
  if (process != nullptr && ok) *process = std::move(handle);
  return ok;
}

}  // namespace Tessera
