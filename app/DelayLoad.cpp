// Where the program's DLLs come from: the system folder only.
#include "app/DelayLoad.h"

#include <cstring>
#include <string>

#include "base/Files.h"

namespace Tessera {

namespace {

// SetDefaultDllDirectories' flag: search the system folder only.
const DWORD kSearchSystem32 = 0x00000800;

typedef BOOL(WINAPI* SetDllDirectoryFn)(LPCWSTR);
typedef BOOL(WINAPI* SetDefaultDllDirectoriesFn)(DWORD);

// A stand-in of a stdcall function taking |Args|: it pops its arguments as
// the real one would, and reports failure.
template <LONG kResult, typename... Args>
LONG WINAPI Fail(Args...) {
  ::SetLastError(ERROR_PROC_NOT_FOUND);
  return kResult;
}

typedef DWORD_PTR A;  // every argument of these functions takes one stack slot
const LONG kFailed = static_cast<LONG>(0x80004005L);  // E_FAIL

struct Fallback {
  const char* name;
  FARPROC stub;
};

template <typename F>
FARPROC Stub(F f) {
  return reinterpret_cast<FARPROC>(f);
}

// Every delay-loaded function the program calls (a test holds the shipped
// program's delay-import table to this list).
const Fallback kFallbacks[] = {
    // WinHTTP: null handles and FALSE end the attempt as failed.
    {"WinHttpAddRequestHeaders", Stub(&Fail<0, A, A, A, A>)},
    {"WinHttpCheckPlatform", Stub(&Fail<0>)},
    {"WinHttpCloseHandle", Stub(&Fail<0, A>)},
    {"WinHttpConnect", Stub(&Fail<0, A, A, A, A>)},
    {"WinHttpCrackUrl", Stub(&Fail<0, A, A, A, A>)},
    {"WinHttpGetIEProxyConfigForCurrentUser", Stub(&Fail<0, A>)},
    {"WinHttpOpen", Stub(&Fail<0, A, A, A, A, A>)},
    {"WinHttpOpenRequest", Stub(&Fail<0, A, A, A, A, A, A, A>)},
    {"WinHttpQueryDataAvailable", Stub(&Fail<0, A, A>)},
    {"WinHttpQueryHeaders", Stub(&Fail<0, A, A, A, A, A, A>)},
    {"WinHttpQueryOption", Stub(&Fail<0, A, A, A, A>)},
    {"WinHttpReadData", Stub(&Fail<0, A, A, A, A>)},
    {"WinHttpReceiveResponse", Stub(&Fail<0, A, A>)},
    {"WinHttpSendRequest", Stub(&Fail<0, A, A, A, A, A, A, A>)},
    {"WinHttpSetOption", Stub(&Fail<0, A, A, A, A>)},
    // WinINet: no cookies read or stored.
    {"InternetGetCookieW", Stub(&Fail<0, A, A, A, A>)},
    {"InternetSetCookieW", Stub(&Fail<0, A, A, A>)},
    // Version records: none.
    {"GetFileVersionInfoSizeW", Stub(&Fail<0, A, A>)},
    {"GetFileVersionInfoW", Stub(&Fail<0, A, A, A, A>)},
    {"VerQueryValueW", Stub(&Fail<0, A, A, A, A>)},
    // OLE automation: no strings; clearing fails.
    {"SysAllocString", Stub(&Fail<0, A>)},
    {"SysFreeString", Stub(&Fail<0, A>)},
    {"VariantClear", Stub(&Fail<kFailed, A>)},
    {"VariantInit", Stub(&Fail<0, A>)},
    // MSIMG32: nothing drawn.
    {"AlphaBlend", Stub(&Fail<0, A, A, A, A, A, A, A, A, A, A, A>)},
    // Active Accessibility: no object reaches a client.
    {"AccessibleObjectFromWindow", Stub(&Fail<kFailed, A, A, A, A>)},
    {"CreateStdAccessibleObject", Stub(&Fail<kFailed, A, A, A, A>)},
    {"LresultFromObject", Stub(&Fail<kFailed, A, A, A>)},
    // psapi: no counters.
    {"GetProcessMemoryInfo", Stub(&Fail<0, A, A, A>)},
    // Common controls: no tooltip class, so no tooltip.
    {"InitCommonControlsEx", Stub(&Fail<0, A>)},
};

// True when the activation context in force (the program manifest's, unless
// a caller activated another) redirects the DLL |name| to a side-by-side
// assembly, as the manifest does for the common controls 6: a load by that
// bare name then takes the assembly's DLL from the system's assembly store,
// where a load by the system-folder path would take the older version.
bool RedirectedToAssembly(const std::wstring& name) {
  ACTCTX_SECTION_KEYED_DATA data = {};
  data.cbSize = sizeof(data);
  return ::FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, name.c_str(), &data) !=
         FALSE;
}

}  // namespace

void RestrictDllSearch() {
  const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return;
  // The empty text removes the current folder from the search.
  const auto setDllDirectory = reinterpret_cast<SetDllDirectoryFn>(::GetProcAddress(kernel, "SetDllDirectoryW"));
  if (setDllDirectory != nullptr) setDllDirectory(L"");
  // Where it exists, the program's own folder goes too.
  const auto setDefault =
      reinterpret_cast<SetDefaultDllDirectoriesFn>(::GetProcAddress(kernel, "SetDefaultDllDirectories"));
  if (setDefault != nullptr) setDefault(kSearchSystem32);
}

FARPROC WINAPI DelayLoadNotify(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary || info == nullptr || info->szDll == nullptr) return nullptr;
  // The DLL names of the delay-import table are plain ASCII.
  const std::string narrow(info->szDll);
  const std::wstring name(narrow.begin(), narrow.end());
  HMODULE module = RedirectedToAssembly(name) ? ::LoadLibraryW(name.c_str()) : LoadSystemLibrary(name);
  // Never null: the helper would then load the DLL by its bare name.
  if (module == nullptr) module = ::GetModuleHandleW(nullptr);
  return reinterpret_cast<FARPROC>(module);
}

FARPROC WINAPI DelayLoadFailure(unsigned notification, PDelayLoadInfo info) {
  if (info == nullptr) return nullptr;
  if (notification == dliFailLoadLib) return reinterpret_cast<FARPROC>(::GetModuleHandleW(nullptr));
  if (notification != dliFailGetProc || !info->dlp.fImportByName) return nullptr;
  return DelayLoadFallback(info->dlp.szProcName);
}

FARPROC DelayLoadFallback(const char* name) {
  if (name == nullptr) return nullptr;
  for (const Fallback& f : kFallbacks) {
    if (std::strcmp(f.name, name) == 0) return f.stub;
  }
  return nullptr;
}

}  // namespace Tessera
