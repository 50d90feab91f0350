// TSVelmoWnd: the program's hidden top-level window.
#pragma once

#include <windows.h>

#include "ui/core/WindowWnd.h"

namespace Tessera {

// TSVelmoWnd is the one top-level window of the program, of class
// "TBookForm". Closing it ends the message loop. Once its window has been
// created the object belongs to the window and deletes itself when the
// window is gone; before that (a failed Create) it belongs to its creator.
class TSVelmoWnd : public TSWindowImplBase {
 public:
  TSVelmoWnd() = default;
  ~TSVelmoWnd() override = default;

  const wchar_t* ClassName() const override { return L"TBookForm"; }
  UINT ClassStyle() const override { return CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS; }
  void OnWindowGone(HWND hwnd) override;
  LRESULT OnDestroy(UINT msg, WPARAM wp, LPARAM lp, bool& handled) override;
  LRESULT OnCreate(UINT msg, WPARAM wp, LPARAM lp, bool& handled) override;

 private:
  bool ownedByWindow_ = false;  // set once WM_CREATE has been handled
};

}  // namespace Tessera
