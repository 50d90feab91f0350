// TSVelmoWnd: the program's hidden top-level window.
#pragma once

#include <windows.h>

namespace Tessera {

// TSVelmoWnd is the one top-level window of the program, of class
// "TBookForm". Closing it ends the message loop; the object deletes itself
// once its window is gone, so it is always made with new.
class TSVelmoWnd {
 public:
  TSVelmoWnd() = default;
  virtual ~TSVelmoWnd() = default;

  TSVelmoWnd(const TSVelmoWnd&) = delete;
  TSVelmoWnd& operator=(const TSVelmoWnd&) = delete;

  // Registers the class (once) and creates the window; null on failure.
  // When creation fails the object stays alive and belongs to the caller.
  HWND Create(HWND parent, const wchar_t* title, DWORD style, DWORD exStyle, int x, int y, int width,
              int height);

  // The window's handle; null before Create and after destruction.
  HWND hwnd() const { return hwnd_; }

  // The window class name.
  static const wchar_t* ClassName() { return L"TBookForm"; }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  HWND hwnd_ = nullptr;   // the window, while it exists
  bool created_ = false;  // true once the window owns this object
};

}  // namespace Tessera
