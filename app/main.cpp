// Kimzu.exe: the process entry point.
#include <windows.h>

#include "app/VelmoApp.h"
#include "ui/core/AnimationManager.h"

namespace {

// The application object lives from before the entry point until process exit.
Tessera::TSVelmoApp theApp;

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  if (!theApp.Initialize(instance)) return -1;
  Tessera::TSAnimationManager::RunMessageLoop();
  return 0;
}
