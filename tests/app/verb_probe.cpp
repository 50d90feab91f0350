// Writes "<major>.<minor> <verb>" to the file named on the command line: the
// system version this process sees and the verb RunElevated would use.
#include <windows.h>

#include <string>

#include "base/Files.h"
#include "app/Shell.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  ::GetVersionExW(&version);
  const wchar_t* verb = Tessera::ElevationVerb();
  const std::wstring text = std::to_wstring(version.dwMajorVersion) + L"." + std::to_wstring(version.dwMinorVersion) +
                            L" " + (verb != nullptr ? verb : L"default");
  std::string narrow(text.begin(), text.end());
  return Tessera::WriteFileBytes(argv[1], narrow) ? 0 : 1;
}
