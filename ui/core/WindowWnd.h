// TSWindowWnd and TSWindowImplBase: native windows tied to objects.
#pragma once

#include <windows.h>

#include "ui/core/AnimationManager.h"
#include "ui/core/Events.h"

namespace Tessera {

// TSWindowWnd ties one native window to an object: it registers the class
// (or a superclass of a system class), creates the window with the object as
// creation parameter and turns every message into OnMessage.
class TSWindowWnd {
 public:
  TSWindowWnd() = default;
  // Destroys the icons; a live window is not destroyed.
  virtual ~TSWindowWnd();

  TSWindowWnd(const TSWindowWnd&) = delete;
  TSWindowWnd& operator=(const TSWindowWnd&) = delete;

  // --- Virtual operations (in slot order) ---
  // Hides, or shows with or without activation. False without a window.
  virtual bool ShowWindow(bool show, bool takeFocus);
  // Posts WM_CLOSE. False without a window.
  virtual bool Close();
  // The class to register or create.
  virtual const wchar_t* ClassName() const = 0;
  // A system class to superclass, or null.
  virtual const wchar_t* BaseClassName() const { return nullptr; }
  // The class style to register.
  virtual UINT ClassStyle() const { return 0; }
  // Handles one message; by default the previous window procedure does.
  virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // The window is gone (after WM_NCDESTROY); the object may delete itself here.
  virtual void OnWindowGone(HWND /*hwnd*/) {}

  // Registers the class and creates the window; null on failure.
  HWND Create(HWND parent, const wchar_t* name, DWORD style, DWORD exStyle, int x, int y, int width, int height);
  // Puts back the procedure of a subclassed window.
  void RestoreWindowProc();
  // Loads icon resource 128 at the large and small sizes and sets them on the window.
  void LoadWindowIcons();

  // The window, while it exists.
  HWND hwnd() const { return hwnd_; }

 protected:
  HWND hwnd_ = nullptr;                             // set at WM_NCCREATE, cleared at WM_NCDESTROY
  WNDPROC previousProc_ = ::DefWindowProcW;         // where unhandled messages go
  BOOL subclassed_ = FALSE;                         // an existing window's procedure was replaced
  HICON bigIcon_ = nullptr;                         // owned
  HICON smallIcon_ = nullptr;                       // owned

 private:
  bool RegisterWindowClass();
  bool RegisterSuperclass();
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT Dispatch(TSWindowWnd* self, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                          bool property);
};

// Centres |hwnd| on its owner (when the owner is visible and not minimised),
// else on the desktop's work area, keeping it inside the work area. A child
// window is centred in its parent's client area.
void CenterOnOwner(HWND hwnd);

// TSWindowImplBase is a skinned window: it owns a paint manager and refines
// OnMessage into one handler per message of interest. What a handler leaves
// alone goes to the paint manager and then to the previous procedure.
class TSWindowImplBase : public TSWindowWnd, public INotify {
 public:
  TSWindowImplBase() = default;
  ~TSWindowImplBase() override = default;

  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  // INotify: nothing here; concrete windows override it.
  void Notify(TSNotifyMsg&) override {}

  // --- Message handlers: set |handled| false to pass the message on ---
  virtual LRESULT OnDestroy(UINT msg, WPARAM wp, LPARAM lp, bool& handled) { return Unhandled(msg, wp, lp, handled); }
  virtual LRESULT OnCreate(UINT msg, WPARAM wp, LPARAM lp, bool& handled) { return Unhandled(msg, wp, lp, handled); }
  virtual LRESULT OnCommand(UINT msg, WPARAM wp, LPARAM lp, bool& handled) { return Unhandled(msg, wp, lp, handled); }
  virtual LRESULT OnNcActivate(UINT msg, WPARAM wp, LPARAM lp, bool& handled) { return Unhandled(msg, wp, lp, handled); }
  virtual LRESULT OnNcCalcSize(UINT msg, WPARAM wp, LPARAM lp, bool& handled) { return Unhandled(msg, wp, lp, handled); }
  virtual LRESULT OnNcPaint(UINT msg, WPARAM wp, LPARAM lp, bool& handled) { return Unhandled(msg, wp, lp, handled); }
  virtual LRESULT OnNcHitTest(UINT msg, WPARAM wp, LPARAM lp, bool& handled) { return Unhandled(msg, wp, lp, handled); }
  virtual LRESULT OnSysCommand(UINT msg, WPARAM wp, LPARAM lp, bool& handled) { return Unhandled(msg, wp, lp, handled); }
  virtual LRESULT OnSize(UINT msg, WPARAM wp, LPARAM lp, bool& handled) { return Unhandled(msg, wp, lp, handled); }
  virtual LRESULT OnMove(UINT msg, WPARAM wp, LPARAM lp, bool& handled) { return Unhandled(msg, wp, lp, handled); }
  virtual LRESULT OnClose(UINT msg, WPARAM wp, LPARAM lp, bool& handled) { return Unhandled(msg, wp, lp, handled); }
  virtual LRESULT OnGetMinMaxInfo(UINT msg, WPARAM wp, LPARAM lp, bool& handled) { return Unhandled(msg, wp, lp, handled); }
  virtual LRESULT OnMouseWheel(UINT msg, WPARAM wp, LPARAM lp, bool& handled) { return Unhandled(msg, wp, lp, handled); }
  virtual LRESULT OnKillFocus(UINT msg, WPARAM wp, LPARAM lp, bool& handled) { return Unhandled(msg, wp, lp, handled); }
  virtual LRESULT OnSetFocus(UINT msg, WPARAM wp, LPARAM lp, bool& handled) { return Unhandled(msg, wp, lp, handled); }
  virtual LRESULT OnLButtonUp(UINT msg, WPARAM wp, LPARAM lp, bool& handled) { return Unhandled(msg, wp, lp, handled); }
  virtual LRESULT OnLButtonDown(UINT msg, WPARAM wp, LPARAM lp, bool& handled) { return Unhandled(msg, wp, lp, handled); }
  virtual LRESULT OnMouseMove(UINT msg, WPARAM wp, LPARAM lp, bool& handled) { return Unhandled(msg, wp, lp, handled); }
  virtual LRESULT OnMouseLeave(UINT msg, WPARAM wp, LPARAM lp, bool& handled) { return Unhandled(msg, wp, lp, handled); }
  virtual LRESULT OnNcMouseMove(UINT msg, WPARAM wp, LPARAM lp, bool& handled) { return Unhandled(msg, wp, lp, handled); }
  virtual LRESULT OnNcMouseLeave(UINT msg, WPARAM wp, LPARAM lp, bool& handled) { return Unhandled(msg, wp, lp, handled); }
  virtual LRESULT OnTimer(UINT msg, WPARAM wp, LPARAM lp, bool& handled) { return Unhandled(msg, wp, lp, handled); }
  virtual LRESULT OnChar(UINT msg, WPARAM wp, LPARAM lp, bool& handled) { return Unhandled(msg, wp, lp, handled); }
  virtual LRESULT OnKeyUp(UINT msg, WPARAM wp, LPARAM lp, bool& handled) { return Unhandled(msg, wp, lp, handled); }
  virtual LRESULT OnKeyDown(UINT msg, WPARAM wp, LPARAM lp, bool& handled) { return Unhandled(msg, wp, lp, handled); }
  virtual LRESULT OnWindowPosChanged(UINT msg, WPARAM wp, LPARAM lp, bool& handled) { return Unhandled(msg, wp, lp, handled); }
  virtual LRESULT OnCustomMessage(UINT msg, WPARAM wp, LPARAM lp, bool& handled) { return Unhandled(msg, wp, lp, handled); }

  // The private message that reaches OnCustomMessage.
  static constexpr UINT kCustomMessage = 0x2345;

  // The window's paint manager.
  TSAnimationManager& manager() { return manager_; }

 protected:
  // The shared default of every handler: not handled, result 0.
  static LRESULT Unhandled(UINT, WPARAM, LPARAM, bool& handled) {
    handled = false;
    return 0;
  }

  TSAnimationManager manager_;  // destroyed before the icons of the base
};

}  // namespace Tessera
