// The test control's own switches and log, shared by the DLL and the tests
// that load it.
#pragma once

#include <windows.h>

// The class of the test control and its ProgID (registered by DllRegisterServer).
// {6C0D6E2A-4B1F-4E8A-9C3B-2D7A5E9F1A01}
static const CLSID kTestControlClsid = {0x6c0d6e2a, 0x4b1f, 0x4e8a, {0x9c, 0x3b, 0x2d, 0x7a, 0x5e, 0x9f, 0x1a, 0x01}};
#define KIMZU_TEST_CONTROL_CLSID L"{6C0D6E2A-4B1F-4E8A-9C3B-2D7A5E9F1A01}"
#define KIMZU_TEST_CONTROL_PROGID L"Kimzu.TestControl"

// Behaviour switches of the objects created after TestControlSetup.
enum TestControlMode {
  kTestWindowless = 1 << 0,   // asks the site for windowless activation
  kTestNoViewEx = 1 << 1,     // offers IViewObject2 but not IViewObjectEx
  kTestNoOleObject = 1 << 2,  // offers no IOleObject at all
};

// The colour the control paints itself with (windowless and windowed alike).
#define KIMZU_TEST_CONTROL_COLOUR RGB(0x20, 0x40, 0x80)

// Exported by the DLL (looked up with GetProcAddress by the tests):
// clears the log and sets the misc status and mode of later objects.
typedef void(__cdecl* TestControlSetupFn)(DWORD miscStatus, DWORD mode);
// Copies the log (one call a line) into |buffer|; the length it needs.
typedef int(__cdecl* TestControlLogFn)(wchar_t* buffer, int size);
// The number of test control objects alive now.
typedef LONG(__cdecl* TestControlLiveFn)();
// The windowed object's own window (null when windowless or inactive).
typedef HWND(__cdecl* TestControlWindowFn)();
