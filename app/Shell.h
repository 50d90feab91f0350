// Starting other programs and opening addresses.
#pragma once

#include <windows.h>

#include <string>

#include "base/Handles.h"

namespace Tessera {

// Opens |target| with the program the system associates with it. When that
// fails, starts Internet Explorer from the program-files folder with the
// target as its parameter (if it is installed). True when either started.
bool OpenInBrowser(const std::wstring& target);

// The verb for starting a program with administrator rights: "runas" on
// systems of major version 6 and above, null (the default verb) before.
const wchar_t* ElevationVerb();

// Starts |file| with |parameters| using ElevationVerb(), in the working
// folder |directory| (the caller's when empty). Returns the ShellExecute
// instance value (above 32 on success).
INT_PTR RunElevated(const std::wstring& file, const std::wstring& parameters,
                    const std::wstring& directory = std::wstring());

// Starts |file| with the parameter "-convertdb", owned by the active window.
// When |process| is given it receives the new process's handle. True when
// the program was started.
bool RunWithConvertDb(const std::wstring& file, UniqueHandle* process);

}  // namespace Tessera
