// Kimzu.exe: the process entry point.
#include <windows.h>

#include "app/DelayLoad.h"
#include "app/StartupMark.h"
#include "app/VelmoApp.h"
#include "ui/core/AnimationManager.h"

// The delay-load helper's hooks (read by the runtime's __delayLoadHelper2):
// delay-loaded DLLs come from the system folder, and one that cannot be had
// fails the operation that needed it instead of ending the program.
extern "C" {
PfnDliHook __pfnDliNotifyHook2 = &Tessera::DelayLoadNotify;
PfnDliHook __pfnDliFailureHook2 = &Tessera::DelayLoadFailure;
}

namespace {

// The application object lives from before the entry point until process exit.
Tessera::TSVelmoApp theApp;

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  // First of all: no DLL is to come from the program's or the current folder.
  Tessera::RestrictDllSearch();
  if (!theApp.Initialize(instance)) return -1;
  Tessera::TSAnimationManager::RunMessageLoop();
  Tessera::WriteStartupStep("end");
  return 0;
}
