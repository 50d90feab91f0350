// TSWindowWnd and TSWindowImplBase: native windows tied to objects.
#include "ui/core/WindowWnd.h"

#include "ui/core/ResourceCache.h"

namespace Tessera {

namespace {

// Key of the window property that binds the object to a superclassed window; plain windows use
// GWLP_USERDATA instead.
const wchar_t kObjectProperty[] = L"WndX";
// Resource id that LoadWindowIcons loads at both the large and the small icon size.
const int kIconId = 128;

// One module handle serves class registration, window creation and icon loading, so the class and
// its icon resource are looked up in the same module.
HINSTANCE ModuleInstance() { return TSResourceCache::Instance().GetModuleInstance(); }

}  // namespace

// --- TSWindowWnd -------------------------------------------------------------------

TSWindowWnd::~TSWindowWnd() {
  if (bigIcon_ != nullptr) ::DestroyIcon(bigIcon_);
  if (smallIcon_ != nullptr) ::DestroyIcon(smallIcon_);
}

bool TSWindowWnd::ShowWindow(bool show, bool takeFocus) {
  if (hwnd_ == nullptr || !::IsWindow(hwnd_)) return false;
  // Hiding ignores |takeFocus|. The result is that of ::ShowWindow, which tells whether the window
  // was visible before the call.
  return ::ShowWindow(hwnd_, !show ? SW_HIDE : (takeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE)) != FALSE;
}

bool TSWindowWnd::Close() {
  if (hwnd_ == nullptr || !::IsWindow(hwnd_)) return false;
  // Posted, not sent: true means WM_CLOSE was queued, and the window still exists when this
  // returns.
  return ::PostMessageW(hwnd_, WM_CLOSE, 0, 0) != FALSE;
}

LRESULT TSWindowWnd::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::CallWindowProcW(previousProc_, hwnd_, message, wParam, lParam);
}

HWND TSWindowWnd::Create(HWND parent, const wchar_t* name, DWORD style, DWORD exStyle, int x, int y, int width,
                         int height) {
  // A non-null BaseClassName selects the superclass path, which routes messages through
  // ControlProc and sets previousProc_ to the base class's procedure. Registration runs on every
  // Create, so each object gets previousProc_ even when the class already exists.
  const bool registered = BaseClassName() != nullptr ? RegisterSuperclass() : RegisterWindowClass();
  if (!registered) return nullptr;
  // |this| goes in as the creation parameter so that WindowProc or ControlProc can bind the object
  // at WM_NCCREATE, before CreateWindowExW returns. On failure hwnd_ becomes null.
  hwnd_ = ::CreateWindowExW(exStyle, ClassName(), name, style, x, y, width, height, parent, nullptr,
                            ModuleInstance(), this);
  return hwnd_;
}

bool TSWindowWnd::RegisterWindowClass() {
  WNDCLASSW wc = {};
  wc.style = ClassStyle();
  wc.lpfnWndProc = &TSWindowWnd::WindowProc;
  wc.hInstance = ModuleInstance();
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = ClassName();
  // A class that is already registered counts as success, so a second object of the same class can
  // call Create. The first registration's settings stay in force.
  return ::RegisterClassW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool TSWindowWnd::RegisterSuperclass() {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  // Looks for a system class first, with a null instance, and then for a class registered by this
  // module.
  if (!::GetClassInfoExW(nullptr, BaseClassName(), &wc) && !::GetClassInfoExW(ModuleInstance(), BaseClassName(), &wc)) {
    return false;
  }
  // Messages that the object does not handle are forwarded here, both by the default OnMessage and
  // at WM_NCDESTROY.
  previousProc_ = wc.lpfnWndProc;
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &TSWindowWnd::ControlProc;
  wc.hInstance = ModuleInstance();
  wc.lpszClassName = ClassName();
  return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void TSWindowWnd::RestoreWindowProc() {
  // Acts only on a window flagged as subclassed. Afterwards previousProc_ falls back to
  // DefWindowProcW, so later forwarded messages get default handling.
  if (hwnd_ == nullptr || !::IsWindow(hwnd_) || !subclassed_) return;
  ::SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc_));
  previousProc_ = ::DefWindowProcW;
  subclassed_ = FALSE;
}

void TSWindowWnd::LoadWindowIcons() {
  // The old handles are destroyed first, so calling this again does not leak icons.
  if (bigIcon_ != nullptr) ::DestroyIcon(bigIcon_);
  if (smallIcon_ != nullptr) ::DestroyIcon(smallIcon_);
  bigIcon_ = static_cast<HICON>(::LoadImageW(ModuleInstance(), MAKEINTRESOURCEW(kIconId), IMAGE_ICON,
                                             ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON),
                                             LR_DEFAULTCOLOR));
  smallIcon_ = static_cast<HICON>(::LoadImageW(ModuleInstance(), MAKEINTRESOURCEW(kIconId), IMAGE_ICON,
                                               ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON),
                                               LR_DEFAULTCOLOR));
  ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
  ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
}

LRESULT CALLBACK TSWindowWnd::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TSWindowWnd* self;
  // WM_NCCREATE is not always the first message a window gets. Before it, GWLP_USERDATA is 0, self
  // is null, and Dispatch sends the message to DefWindowProcW.
  if (message == WM_NCCREATE) {
    self = static_cast<TSWindowWnd*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->hwnd_ = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  } else {
    self = reinterpret_cast<TSWindowWnd*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  return Dispatch(self, hwnd, message, wParam, lParam, false);
}

LRESULT CALLBACK TSWindowWnd::ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TSWindowWnd* self;
  // Same binding as WindowProc, but the object is stored in a window property. Dispatch is
  // therefore told to remove the property at WM_NCDESTROY.
  if (message == WM_NCCREATE) {
    self = static_cast<TSWindowWnd*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->hwnd_ = hwnd;
    ::SetPropW(hwnd, kObjectProperty, self);
  } else {
    self = static_cast<TSWindowWnd*>(::GetPropW(hwnd, kObjectProperty));
  }
  return Dispatch(self, hwnd, message, wParam, lParam, true);
}

LRESULT TSWindowWnd::Dispatch(TSWindowWnd* self, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                              bool property) {
  // Null means the message came before WM_NCCREATE or after the object was unbound.
  if (self == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  // Every message except WM_NCDESTROY goes to OnMessage. WM_NCDESTROY is handled here, so
  // unbinding happens after the previous procedure has seen it.
  if (message != WM_NCDESTROY) return self->OnMessage(message, wParam, lParam);
  // The result is saved first because OnWindowGone may delete the object. Nothing touches |self|
  // after that call.
  const LRESULT result = ::CallWindowProcW(self->previousProc_, hwnd, message, wParam, lParam);
  if (property) {
    if (self->subclassed_) self->RestoreWindowProc();
    ::RemovePropW(hwnd, kObjectProperty);
  } else {
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    if (self->subclassed_) self->RestoreWindowProc();
  }
  self->hwnd_ = nullptr;
  self->OnWindowGone(hwnd);  // may delete the object
  return result;
}

// --- CenterOnOwner -------------------------------------------------------------------

void CenterOnOwner(HWND hwnd) {
  RECT window;
  if (!::GetWindowRect(hwnd, &window)) return;
  const LONG style = ::GetWindowLongW(hwnd, GWL_STYLE);
  RECT area;
  RECT reference;
  // For a child window, the parent's client rectangle is mapped to screen coordinates; the count
  // of 2 treats the RECT as two POINTs. It is then both the centring reference and the clamping
  // area.
  if (style & WS_CHILD) {
    const HWND parent = ::GetParent(hwnd);
    ::GetClientRect(parent, &area);
    ::MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&area), 2);
    reference = area;
  } else {
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    const HWND owner = ::GetWindow(hwnd, GW_OWNER);
    if (owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
      ::GetWindowRect(owner, &reference);
    } else {
      reference = area;
    }
  }
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;
  // Example: reference 0..1000 and width 300 give left = 500 - 150 = 350. With area 0..800 and
  // left 600, 600 + 300 > 800, so left becomes 500.
  int left = (reference.left + reference.right) / 2 - width / 2;
  int top = (reference.top + reference.bottom) / 2 - height / 2;
  if (left < area.left) {
    left = area.left;
  } else if (left + width > area.right) {
    left = area.right - width;
  }
  if (top < area.top) {
    top = area.top;
  } else if (top + height > area.bottom) {
    top = area.bottom - height;
  }
  POINT position = {left, top};
  // SetWindowPos takes a child's position in its parent's client coordinates, so the screen point
  // is converted back. SWP_NOSIZE makes the zero size ignored.
  if (style & WS_CHILD) ::ScreenToClient(::GetParent(hwnd), &position);
  ::SetWindowPos(hwnd, nullptr, position.x, position.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// --- TSWindowImplBase ------------------------------------------------------------------

LRESULT TSWindowImplBase::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Clients may keep the window's accessible objects: from here on they answer that it is gone.
  if (message == WM_DESTROY) manager_.DropAccessibility();
  // Each message of interest is mapped to a member-function pointer, so every handler is called
  // through the same path.
  typedef LRESULT (TSWindowImplBase::*Handler)(UINT, WPARAM, LPARAM, bool&);
  Handler handler = nullptr;
  switch (message) {
    case WM_DESTROY: handler = &TSWindowImplBase::OnDestroy; break;
    case WM_CREATE: handler = &TSWindowImplBase::OnCreate; break;
    case WM_COMMAND: handler = &TSWindowImplBase::OnCommand; break;
    case WM_NCACTIVATE: handler = &TSWindowImplBase::OnNcActivate; break;
    case WM_NCCALCSIZE: handler = &TSWindowImplBase::OnNcCalcSize; break;
    case WM_NCPAINT: handler = &TSWindowImplBase::OnNcPaint; break;
    case WM_NCHITTEST: handler = &TSWindowImplBase::OnNcHitTest; break;
    case WM_SYSCOMMAND: handler = &TSWindowImplBase::OnSysCommand; break;
    case WM_SIZE: handler = &TSWindowImplBase::OnSize; break;
    case WM_MOVE: handler = &TSWindowImplBase::OnMove; break;
    case WM_CLOSE: handler = &TSWindowImplBase::OnClose; break;
    case WM_GETMINMAXINFO: handler = &TSWindowImplBase::OnGetMinMaxInfo; break;
    case WM_MOUSEWHEEL: handler = &TSWindowImplBase::OnMouseWheel; break;
    case WM_KILLFOCUS: handler = &TSWindowImplBase::OnKillFocus; break;
    case WM_SETFOCUS: handler = &TSWindowImplBase::OnSetFocus; break;
    case WM_LBUTTONUP: handler = &TSWindowImplBase::OnLButtonUp; break;
    case WM_LBUTTONDOWN: handler = &TSWindowImplBase::OnLButtonDown; break;
    case WM_MOUSEMOVE: handler = &TSWindowImplBase::OnMouseMove; break;
    case WM_MOUSELEAVE: handler = &TSWindowImplBase::OnMouseLeave; break;
    case WM_NCMOUSEMOVE: handler = &TSWindowImplBase::OnNcMouseMove; break;
    case WM_NCMOUSELEAVE: handler = &TSWindowImplBase::OnNcMouseLeave; break;
    case WM_TIMER: handler = &TSWindowImplBase::OnTimer; break;
    case WM_CHAR: handler = &TSWindowImplBase::OnChar; break;
    case WM_KEYUP: handler = &TSWindowImplBase::OnKeyUp; break;
    case WM_KEYDOWN: handler = &TSWindowImplBase::OnKeyDown; break;
    case WM_WINDOWPOSCHANGED: handler = &TSWindowImplBase::OnWindowPosChanged; break;
    case kCustomMessage: handler = &TSWindowImplBase::OnCustomMessage; break;
    default: break;
  }
  if (handler != nullptr) {
    // |handled| starts true: a handler that overrides and leaves it alone claims the message. The
    // default Unhandled clears it.
    bool handled = true;
    const LRESULT result = (this->*handler)(message, wParam, lParam, handled);
    if (handled) return result;
  }
  LRESULT result = 0;
  // A message no handler claimed goes to the paint manager next; if the manager declines it, the
  // previous window procedure gets it.
  if (manager_.HandleWindowMessage(message, wParam, lParam, result)) return result;
  return ::CallWindowProcW(previousProc_, hwnd_, message, wParam, lParam);
}

}  // namespace Tessera
