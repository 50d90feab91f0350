// TSAnimationManager: the paint and event manager of one skinned window, and
// the UI thread's message loop.
#pragma once

#include <windows.h>

#include <vector>

namespace Tessera {

// TSAnimationManager lives inside every skinned window (TSWindowImplBase).
// It is bound to the window while the window handles WM_CREATE and sees the
// window's messages after the window's own handlers, and the thread's
// messages before they are dispatched (when on the pre-message list).
class TSAnimationManager {
 public:
  TSAnimationManager() = default;
  // Leaves the pre-message list.
  ~TSAnimationManager();

  TSAnimationManager(const TSAnimationManager&) = delete;
  TSAnimationManager& operator=(const TSAnimationManager&) = delete;

  // --- Binding ---
  // Records the window (and its device context) this manager serves.
  void BindWindow(HWND hwnd);
  // The bound window, or null.
  HWND window() const { return hwnd_; }

  // --- Messages ---
  // Offers one message of the bound window. True when handled; the window
  // then returns |result|.
  bool HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // Looks at a message of the thread before it is dispatched. True consumes it.
  bool PreTranslate(UINT message, WPARAM wParam);
  // Moves the keyboard focus to the next (or previous) tab stop.
  void FocusNextTabStop(bool forward);

  // --- The thread's message loop ---
  // Retrieves, pre-translates and dispatches messages until WM_QUIT.
  static void RunMessageLoop();
  // Puts |manager| on the pre-message list (once).
  static void AddPreMessage(TSAnimationManager* manager);
  // Takes |manager| off the pre-message list (its first entry).
  static void RemovePreMessage(TSAnimationManager* manager);
  // The managers that see messages before dispatch, in order.
  static std::vector<TSAnimationManager*>& PreMessageList();

 private:
  // Offers |msg| to the pre-message list; true when a manager consumed it.
  static bool PreTranslateMessage(const MSG& msg);

  HWND hwnd_ = nullptr;  // the bound window
  HDC dc_ = nullptr;     // the window's device context while bound
};

}  // namespace Tessera
