// TSAnimationManager: the paint and event manager of one skinned window, and
// the UI thread's message loop.
#include "ui/core/AnimationManager.h"

#include <algorithm>

namespace Tessera {

TSAnimationManager::~TSAnimationManager() {
  RemovePreMessage(this);
  if (dc_ != nullptr) ::ReleaseDC(hwnd_, dc_);
}

void TSAnimationManager::BindWindow(HWND hwnd) {
  if (dc_ != nullptr) ::ReleaseDC(hwnd_, dc_);
  hwnd_ = hwnd;
  dc_ = hwnd != nullptr ? ::GetDC(hwnd) : nullptr;
}

bool TSAnimationManager::HandleWindowMessage(UINT, WPARAM, LPARAM, LRESULT& result) {
  result = 0;
  // Nothing is handled while no window is bound; the control tree that takes
  // the other messages attaches to a bound manager.
  return false;
}

bool TSAnimationManager::PreTranslate(UINT message, WPARAM wParam) {
  if (message == WM_KEYDOWN && wParam == VK_TAB) {
    FocusNextTabStop(::GetKeyState(VK_SHIFT) >= 0);
    return true;
  }
  return false;
}

void TSAnimationManager::FocusNextTabStop(bool) {
  // Tab stops are controls of the tree; a manager without controls has none.
}

std::vector<TSAnimationManager*>& TSAnimationManager::PreMessageList() {
  static std::vector<TSAnimationManager*> list;
  return list;
}

void TSAnimationManager::AddPreMessage(TSAnimationManager* manager) {
  auto& list = PreMessageList();
  if (manager != nullptr && std::find(list.begin(), list.end(), manager) == list.end()) list.push_back(manager);
}

void TSAnimationManager::RemovePreMessage(TSAnimationManager* manager) {
  auto& list = PreMessageList();
  const auto it = std::find(list.begin(), list.end(), manager);
  if (it != list.end()) list.erase(it);
}

bool TSAnimationManager::PreTranslateMessage(const MSG& msg) {
  const HWND parent = ::GetParent(msg.hwnd);
  const LONG style = ::GetWindowLongW(msg.hwnd, GWL_STYLE);
  // Indexed, and re-read on every step: a manager may leave the list meanwhile.
  for (size_t i = 0; i < PreMessageList().size(); ++i) {
    TSAnimationManager* manager = PreMessageList()[i];
    const HWND own = manager->window();
    const bool mine = own == msg.hwnd || (own == parent && (style & WS_CHILD) != 0);
    if (mine && own != nullptr && manager->PreTranslate(msg.message, msg.wParam)) return true;
  }
  return false;
}

void TSAnimationManager::RunMessageLoop() {
  MSG msg;
  // GetMessageW gives -1 on an error (an invalid window, say): that ends the
  // loop as well instead of spinning.
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (PreTranslateMessage(msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

}  // namespace Tessera
