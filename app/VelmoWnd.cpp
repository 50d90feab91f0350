// TSVelmoWnd: the program's hidden top-level window.
#include "app/VelmoWnd.h"

#include "ui/core/ResourceCache.h"

namespace Tessera {

HWND TSVelmoWnd::Create(HWND parent, const wchar_t* title, DWORD style, DWORD exStyle, int x, int y, int width,
                        int height) {
  const HINSTANCE instance = TSResourceCache::Instance().GetModuleInstance();
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  if (!::GetClassInfoExW(instance, ClassName(), &wc)) {
    wc.cbSize = sizeof(wc);
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = &TSVelmoWnd::WindowProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = ClassName();
    if (!::RegisterClassExW(&wc)) return nullptr;
  }
  const HWND hwnd = ::CreateWindowExW(exStyle, ClassName(), title, style, x, y, width, height, parent, nullptr,
                                      instance, this);
  // From here on the window owns this object; before, a failed creation
  // leaves it to the caller.
  created_ = hwnd != nullptr;
  return hwnd;
}

LRESULT CALLBACK TSVelmoWnd::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TSVelmoWnd* self = nullptr;
  if (message == WM_NCCREATE) {
    self = static_cast<TSVelmoWnd*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->hwnd_ = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  } else {
    self = reinterpret_cast<TSVelmoWnd*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  switch (message) {
    case WM_DESTROY: ::PostQuitMessage(0); break;
    case WM_NCDESTROY: {
      const LRESULT result = ::DefWindowProcW(hwnd, message, wParam, lParam);
      if (self != nullptr) {
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        if (self->created_) delete self;
      }
      return result;
    }
    default: break;
  }
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace Tessera
