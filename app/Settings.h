// The settings file set.ini and the install paths.
#pragma once

#include <string>

namespace Tessera {

// --- Paths (rebuilt on every call) -------------------------------------------------

// "<application data>\velmo\", or empty when the application-data folder is unknown.
std::wstring GetDataFolder();
// "<data folder>set.ini", or empty.
std::wstring GetSettingsFilePath();
// The running executable's folder, ending with "\", or empty.
std::wstring GetInstallFolder();
// |folder| + |name|: a program of the install folder |folder|. Empty when the
// folder is unknown (empty): a bare name would be searched for in the
// current folder and the PATH.
std::wstring InstallFolderProgram(const std::wstring& folder, const wchar_t* name);
// "<install folder>Velmo.exe", or empty when the folder is unknown.
std::wstring GetReaderProgramPath();
// "<install folder>VelmoUpdater.exe", or empty when the folder is unknown.
std::wstring GetUpdaterProgramPath();
// This program's version as sent in the update query: "1.0.0.1".
std::wstring GetClientVersion();

// --- Settings (section "General"; never fail) ----------------------------------------

// "CheckUpdateAutoDown": accept an offered update without asking. Default off.
bool ReadCheckUpdateAutoDown();
// "LastCheckUpdateDate": seconds since 1970 of the last stored answer; 0 by default, never negative.
int ReadLastCheckUpdateDate();
// "AutoUpdateTime": days between checks, 7 by default, kept within 0..99.
int ReadAutoUpdateTime();
// "RunUpdate": report every check's result. On only for exactly 1 (the default).
bool ReadRunUpdate();
// Stores "LastCheckUpdateDate" as decimal text. Failures are not reported.
void WriteLastCheckUpdateDate(int seconds);

// --- The update due test -----------------------------------------------------------

// The current time in seconds since 1970 (the low 32 bits of the 64-bit clock).
int CurrentTime32();
// True when more than |days| days have passed between |last| and |now|.
bool IsCheckDue(int now, int last, int days);
// IsCheckDue with the current time and the stored settings.
bool IsUpdateCheckDue();

}  // namespace Tessera
