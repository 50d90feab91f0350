// TSVelmoWnd: the program's hidden top-level window.
#include "app/VelmoWnd.h"

namespace Tessera {

void TSVelmoWnd::OnWindowGone(HWND) {
  if (ownedByWindow_) delete this;
}

LRESULT TSVelmoWnd::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  ::PostQuitMessage(0);
  handled = false;
  return 0;
}

LRESULT TSVelmoWnd::OnCreate(UINT, WPARAM, LPARAM, bool& handled) {
  manager_.BindWindow(hwnd_);
  TSAnimationManager::AddPreMessage(&manager_);
  ownedByWindow_ = true;
  handled = true;
  return 0;
}

}  // namespace Tessera
