// The settings file set.ini and the install paths.
#include "app/Settings.h"

#include <windows.h>
#include <shlobj.h>

#include "base/Files.h"
#include "base/Text.h"

namespace Tessera {

namespace {

const wchar_t kSection[] = L"General";

// GetPrivateProfileIntW yields |fallback| when the key or the file is missing. It returns an
// unsigned value, so the cast back to int is the only sign handling here, and each caller clamps
// the result itself.
int ReadSetting(const wchar_t* key, int fallback) {
  return static_cast<int>(::GetPrivateProfileIntW(kSection, key, fallback, GetSettingsFilePath().c_str()));
}

}  // namespace

// |name| is appended as it stands, so |folder| must already end with a backslash, as
// GetInstallFolder's result does: "C:\Tools\Velmo\" + "Velmo.exe".
std::wstring InstallFolderProgram(const std::wstring& folder, const wchar_t* name) {
  return folder.empty() ? std::wstring() : folder + name;
}

// --- Paths -------------------------------------------------------------------------

std::wstring GetDataFolder() {
  wchar_t buffer[MAX_PATH] = {};
  if (!::SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_APPDATA, FALSE)) return std::wstring();
  // The trailing backslash lets callers append a file name directly, as GetSettingsFilePath does
  // with "set.ini".
  return std::wstring(buffer) + L"\\velmo\\";
}

std::wstring GetSettingsFilePath() {
  const std::wstring folder = GetDataFolder();
  return folder.empty() ? std::wstring() : folder + L"set.ini";
}

std::wstring GetInstallFolder() {
  const std::wstring module = GetModuleFilePath();
  if (module.empty()) return std::wstring();
  std::wstring full;
  size_t namePart = 0;
  // |namePart| is used as the length of the folder part. For "C:\Tools\Velmo\Kimzu.exe" it is 15,
  // which keeps "C:\Tools\Velmo\".
  if (!GetFullPath(module, full, &namePart)) return std::wstring();
  return full.substr(0, namePart);
}

std::wstring GetReaderProgramPath() { return InstallFolderProgram(GetInstallFolder(), L"Velmo.exe"); }

std::wstring GetUpdaterProgramPath() { return InstallFolderProgram(GetInstallFolder(), L"VelmoUpdater.exe"); }

std::wstring GetClientVersion() {
  std::wstring version;
  FormatString(version, L"%d.%d.%d.%d", 1, 0, 0, 1);
  return version;
}

// --- Settings ----------------------------------------------------------------------

bool ReadCheckUpdateAutoDown() { return ReadSetting(L"CheckUpdateAutoDown", 0) != 0; }

int ReadLastCheckUpdateDate() {
  const int value = ReadSetting(L"LastCheckUpdateDate", 0);
  // A negative stored value reads as 0, the same as a missing key.
  return value < 0 ? 0 : value;
}

int ReadAutoUpdateTime() {
  const int value = ReadSetting(L"AutoUpdateTime", 7);
  // A stored 150 becomes 99 and -3 becomes 0. With 0 days, a check is due once any second has
  // passed since the last answer.
  return value < 0 ? 0 : (value > 99 ? 99 : value);
}

// Only the exact value 1 counts as on, so "RunUpdate=2" turns reporting off.
bool ReadRunUpdate() { return ReadSetting(L"RunUpdate", 1) == 1; }

void WriteLastCheckUpdateDate(int seconds) {
  const std::wstring file = GetSettingsFilePath();
  // Without a data folder there is no file to write: an empty name would let
  // the profile functions fall back to a file in the Windows folder.
  if (file.empty()) return;
  std::wstring text;
  FormatString(text, L"%d", seconds);
  ::WritePrivateProfileStringW(kSection, L"LastCheckUpdateDate", text.c_str(), file.c_str());
}

// --- The update due test -----------------------------------------------------------

int CurrentTime32() {
  FILETIME ft;
  ::GetSystemTimeAsFileTime(&ft);
  ULARGE_INTEGER t;
  t.LowPart = ft.dwLowDateTime;
  t.HighPart = ft.dwHighDateTime;
  const unsigned long long kEpochDifference = 116444736000000000ULL;  // 1601 to 1970, in 100 ns
  // Subtracting the epoch difference and dividing by ten million turns 100 ns ticks since 1601
  // into whole seconds since 1970.
  const unsigned long long seconds = (t.QuadPart - kEpochDifference) / 10000000ULL;
  // Only the low 32 bits are kept. They are converted to unsigned first, then reinterpreted as
  // int.
  return static_cast<int>(static_cast<unsigned int>(seconds & 0xFFFFFFFFULL));
}

// The test is strictly greater. With last 395200 and 7 days (604800 s), now 1000000 is not due,
// but now 1000001 is.
bool IsCheckDue(int now, int last, int days) {
  // Computed in 64 bits so that a clock past 2038 cannot overflow.
  return static_cast<long long>(now) - last > static_cast<long long>(days) * 86400;
}

// The settings are read again on each call. Without a settings file, last is 0 and days is 7, so a
// check is due.
bool IsUpdateCheckDue() { return IsCheckDue(CurrentTime32(), ReadLastCheckUpdateDate(), ReadAutoUpdateTime()); }

}  // namespace Tessera
