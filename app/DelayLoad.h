// Where the program's DLLs come from: the system folder only.
#pragma once

#include <windows.h>
#include <delayimp.h>

namespace Tessera {

// Keeps the program's folder (and the current folder) out of the DLL search
// of this process: SetDllDirectoryW(L"") and, where kernel32 has it,
// SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32). Both are looked up
// at run time (Windows XP SP3 lacks the second). Called first thing at start.
void RestrictDllSearch();

// The delay-load helper's notification hook: each delay-loaded DLL is loaded
// from the system folder by its full path, or, when the program's manifest
// redirects it to a side-by-side assembly (the common controls 6), by its
// name through that activation context. A DLL that cannot be loaded is
// answered with the program's own module, which exports none of the DLL's
// functions, so each of them takes the failure hook's way.
FARPROC WINAPI DelayLoadNotify(unsigned notification, PDelayLoadInfo info);

// The delay-load helper's failure hook: a function that cannot be had is
// replaced by a stand-in that fails the way the function reports failure
// (null, FALSE, 0 or E_FAIL, last error ERROR_PROC_NOT_FOUND), so the
// operation that needed it fails instead of the program ending. Null for a
// function without a stand-in (the helper then raises its exception).
FARPROC WINAPI DelayLoadFailure(unsigned notification, PDelayLoadInfo info);

// The stand-in for the delay-loaded function |name|, or null when it has none.
FARPROC DelayLoadFallback(const char* name);

}  // namespace Tessera
