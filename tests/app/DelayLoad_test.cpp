// Tests of where the program's DLLs come from: system DLLs by their full
// path in the system folder, and the stand-ins that make a DLL or function
// that cannot be had fail the operation that needed it.
#include "app/DelayLoad.h"

#include <winhttp.h>

#include <gtest/gtest.h>

#include <string>

#include "base/Files.h"

namespace Tessera {
namespace {

std::wstring SystemFolder() {
  wchar_t buffer[MAX_PATH] = {};
  const UINT n = ::GetSystemDirectoryW(buffer, MAX_PATH);
  return std::wstring(buffer, n);
}

std::wstring ModulePath(HMODULE module) {
  wchar_t buffer[MAX_PATH] = {};
  const DWORD n = ::GetModuleFileNameW(module, buffer, MAX_PATH);
  return std::wstring(buffer, n);
}

bool SameText(const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) == 0; }

TEST(LoadSystemLibrary, LoadsFromTheSystemFolderOnly) {
  const HMODULE version = LoadSystemLibrary(L"version.dll");
  ASSERT_NE(nullptr, version);
  EXPECT_TRUE(SameText(SystemFolder() + L"\\version.dll", ModulePath(version))) << ModulePath(version).c_str();
  ::FreeLibrary(version);
  // A name that is not a system DLL finds nothing, wherever else it may be.
  EXPECT_EQ(nullptr, LoadSystemLibrary(L"kimzu-no-such-library.dll"));
  EXPECT_EQ(nullptr, LoadSystemLibrary(L""));
  EXPECT_EQ(nullptr, LoadSystemLibrary(L"..\\version.dll"));
}

DelayLoadInfo InfoFor(const char* dll, const char* function) {
  DelayLoadInfo info = {};
  info.cb = sizeof(info);
  info.szDll = dll;
  info.dlp.fImportByName = TRUE;
  info.dlp.szProcName = function;
  return info;
}

TEST(DelayLoadNotify, LoadsTheDllByItsFullSystemPath) {
  DelayLoadInfo info = InfoFor("winhttp.dll", "WinHttpOpen");
  const HMODULE module = reinterpret_cast<HMODULE>(DelayLoadNotify(dliNotePreLoadLibrary, &info));
  ASSERT_NE(nullptr, module);
  EXPECT_TRUE(SameText(SystemFolder() + L"\\winhttp.dll", ModulePath(module))) << ModulePath(module).c_str();
  ::FreeLibrary(module);
  // Other notifications leave the helper's own steps alone.
  EXPECT_EQ(nullptr, DelayLoadNotify(dliStartProcessing, &info));
  EXPECT_EQ(nullptr, DelayLoadNotify(dliNotePreGetProcAddress, &info));
  EXPECT_EQ(nullptr, DelayLoadNotify(dliNoteEndProcessing, &info));
}

TEST(DelayLoadNotify, ADllMissingFromTheSystemFolderIsAnsweredWithTheProgramItself) {
  DelayLoadInfo info = InfoFor("kimzu-no-such-library.dll", "WinHttpOpen");
  EXPECT_EQ(reinterpret_cast<FARPROC>(::GetModuleHandleW(nullptr)), DelayLoadNotify(dliNotePreLoadLibrary, &info));
  EXPECT_EQ(reinterpret_cast<FARPROC>(::GetModuleHandleW(nullptr)), DelayLoadFailure(dliFailLoadLib, &info));
}

TEST(DelayLoadFailure, StandInsFailTheWayTheFunctionsReportFailure) {
  DelayLoadInfo open = InfoFor("winhttp.dll", "WinHttpOpen");
  const auto winHttpOpen = reinterpret_cast<HINTERNET(WINAPI*)(LPCWSTR, DWORD, LPCWSTR, LPCWSTR, DWORD)>(
      DelayLoadFailure(dliFailGetProc, &open));
  ASSERT_NE(nullptr, winHttpOpen);
  // Called many times: each call pops exactly its own arguments.
  for (int i = 0; i < 1000; ++i) {
    ::SetLastError(0);
    EXPECT_EQ(nullptr, winHttpOpen(L"agent", 0, nullptr, nullptr, 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PROC_NOT_FOUND), ::GetLastError());
  }
  const auto alphaBlend = reinterpret_cast<BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int,
                                                         BLENDFUNCTION)>(DelayLoadFallback("AlphaBlend"));
  ASSERT_NE(nullptr, alphaBlend);
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, 0};
  for (int i = 0; i < 1000; ++i) EXPECT_FALSE(alphaBlend(nullptr, 1, 2, 3, 4, nullptr, 5, 6, 7, 8, blend));
  const auto variantClear = reinterpret_cast<HRESULT(WINAPI*)(void*)>(DelayLoadFallback("VariantClear"));
  ASSERT_NE(nullptr, variantClear);
  EXPECT_EQ(E_FAIL, variantClear(nullptr));
  // No common controls: no tooltip class is registered.
  const auto initCommonControls =
      reinterpret_cast<BOOL(WINAPI*)(const void*)>(DelayLoadFallback("InitCommonControlsEx"));
  ASSERT_NE(nullptr, initCommonControls);
  for (int i = 0; i < 1000; ++i) EXPECT_FALSE(initCommonControls(nullptr));
  // No stand-in: the helper raises its exception as before.
  DelayLoadInfo unknown = InfoFor("winhttp.dll", "WinHttpNoSuchFunction");
  EXPECT_EQ(nullptr, DelayLoadFailure(dliFailGetProc, &unknown));
  EXPECT_EQ(nullptr, DelayLoadFallback(nullptr));
}

}  // namespace
}  // namespace Tessera
