// TSActiveX and its site, frame, enumerator and host child window.
#include "ui/controls/ActiveX.h"

#include <olectl.h>

#include "ui/core/Accessible.h"

namespace Tessera {

// {F38BC242-B950-11D1-8918-00C04FC2C836}
const GUID kDocHostCommandGroup = {0xf38bc242, 0xb950, 0x11d1, {0x89, 0x18, 0x00, 0xc0, 0x4f, 0xc2, 0xc8, 0x36}};

namespace {

// Class contexts tried by CoCreateInstance: in-process server and handler, local and remote server.
const DWORD kClassContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

// The script-error command of the document host command group.
const DWORD kShowScriptError = 40;

// The shape of a DLL's DllGetClassObject export. CreateHostedControl calls it directly when
// "modulename" names a DLL, so the class factory comes from that file and not from the registry.
typedef HRESULT(STDAPICALLTYPE* GetClassObjectFn)(REFCLSID, REFIID, void**);

// Pixels to HIMETRIC at the screen's resolution along one axis.
LONG PixelsToHimetric(int pixels, int axis) {
  // Reads the screen's dots per inch along |axis| (LOGPIXELSX or LOGPIXELSY). When there is no
  // screen DC, or the answer is zero or less, 96 is used instead.
  HDC screen = ::GetDC(nullptr);
  int perInch = screen != nullptr ? ::GetDeviceCaps(screen, axis) : 96;
  if (screen != nullptr) ::ReleaseDC(nullptr, screen);
  if (perInch <= 0) perInch = 96;
  // One inch is 2540 HIMETRIC units. MulDiv rounds the result: 100 pixels at 96 dpi gives
  // 100*2540/96 = 2645.8, so 2646; at 144 dpi it gives 1764.
  return ::MulDiv(pixels, 2540, perInch);
}

// IViewObject::Draw takes its bounds as a RECTL, so the four fields are copied across one by one.
RECTL ToRectL(const RECT& r) { return RECTL{r.left, r.top, r.right, r.bottom}; }

}  // namespace

// --- TSActiveXWnd ------------------------------------------------------------------

HWND TSActiveXWnd::Init(HWND parent) {
  // Without a parent the window is a hidden top-level window. With a parent it is a visible child.
  // It is created at zero size, and TSActiveX::UpdatePosition later moves and sizes it with
  // MoveWindow.
  DWORD style = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  if (parent != nullptr) style |= WS_CHILD | WS_VISIBLE;
  return Create(parent, L"UIActiveX", style, 0, 0, 0, 0, 0);
}

// Handles the host window of a windowed object. The site records focus changes and activates the
// object on demand. All other messages go on to TSWindowWnd.
LRESULT TSActiveXWnd::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // owner may be null once the site has been detached, so each use of it below checks for null
  // first.
  TSActiveX* owner = site_->owner();
  switch (message) {
    // When focus enters the host window, an object that is not yet UI-active is UI-activated in
    // the owner's rectangle. The message still reaches the base class afterwards.
    case WM_SETFOCUS:
      site_->set_focused(true);
      if (owner != nullptr && owner->oleObject() != nullptr && !site_->uiActive()) {
        RECT rect = owner->GetRect();
        owner->oleObject()->DoVerb(OLEIVERB_UIACTIVATE, nullptr, site_, 0, hwnd_, &rect);
      }
      break;
    case WM_KILLFOCUS:
      site_->set_focused(false);
      break;
    case WM_PAINT: {
      // The control paints its own windows; the host only validates.
      ::ValidateRect(hwnd_, nullptr);
      return 0;
    }
    // Returning 1 reports the background as erased while a view object exists, so the class brush
    // is not painted over the object. With no view object, default erasing runs.
    case WM_ERASEBKGND:
      if (site_->viewObject() != nullptr) return 1;
      break;
    // Objects that declare OLEMISC_NOUIACTIVATE are never activated by a click. Any other object
    // is in-place activated on its first click if it is not already active.
    case WM_MOUSEACTIVATE:
      if (owner != nullptr && (owner->miscStatus() & OLEMISC_NOUIACTIVATE) != 0) return 0;
      if (owner != nullptr && owner->oleObject() != nullptr && !site_->inPlaceActive()) {
        RECT rect = owner->GetRect();
        owner->oleObject()->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_, 0, hwnd_, &rect);
      }
      break;
    default:
      break;
  }
  return TSWindowWnd::OnMessage(message, wParam, lParam);
}

// --- TSActiveXCtrl -----------------------------------------------------------------

TSActiveXCtrl::TSActiveXCtrl(TSActiveX* owner) : owner_(owner) {}

// Detach does all the teardown, so a site that is released without ReleaseNow still drops its
// window, its lock and its table.
TSActiveXCtrl::~TSActiveXCtrl() { Detach(); }

// Picks the richest drawing interface the object has: IViewObjectEx, then IViewObject2, then
// IViewObject. viewIsEx_ later enables hit testing in FilterMessage. The members are reset first,
// so when every query fails no view from an earlier object is left behind.
void TSActiveXCtrl::TakeViewObject(IUnknown* object) {
  view_.Reset();
  viewIsEx_ = false;
  viewIs2_ = false;
  TSComPtr<IViewObjectEx> ex;
  TSComPtr<IViewObject2> two;
  if (ex.QueryFrom(object, IID_IViewObjectEx)) {
    ex->AddRef();
    view_ = TSComPtr<IViewObject>(ex.get());
    viewIsEx_ = true;
    viewIs2_ = true;
  } else if (two.QueryFrom(object, IID_IViewObject2)) {
    two->AddRef();
    view_ = TSComPtr<IViewObject>(two.get());
    viewIs2_ = true;
  } else {
    view_.QueryFrom(object, IID_IViewObject);
  }
}

void TSActiveXCtrl::Deactivate() {
  // Copying to a local keeps the interface referenced during the call, because the object's
  // OnInPlaceDeactivate callback resets inPlaceObject_ through EndInPlace before InPlaceDeactivate
  // returns.
  if (inPlaceObject_) {
    // The object answers with OnInPlaceDeactivate, which ends the in-place state.
    TSComPtr<IOleInPlaceObject> object = inPlaceObject_;
    object->InPlaceDeactivate();
  }
  // Also ends a lock taken by an activation that failed.
  EndInPlace();
}

// The order matters here. EndInPlace and DestroyWindow both need owner_ to unlock the object and
// to clear the owner's window pointers, so owner_ is cleared last. After this, the site answers
// most calls with E_UNEXPECTED.
void TSActiveXCtrl::Detach() {
  EndInPlace();
  DestroyWindow();
  if (accelerators_ != nullptr) {
    ::DestroyAcceleratorTable(accelerators_);
    accelerators_ = nullptr;
  }
  // Capture is released only if this site took it and some window still holds it.
  if (captured_ && ::GetCapture() != nullptr) ::ReleaseCapture();
  captured_ = false;
  view_.Reset();
  site_.Reset();
  owner_ = nullptr;
}

HWND TSActiveXCtrl::window() const { return window_ ? window_->hwnd() : nullptr; }

// Reuses a live host window. Otherwise it makes a child of the manager's window. On failure
// nothing is recorded and null is returned. The new window becomes the owner's host window and
// native window, and it is hidden at once if the owner is not visible, because Init creates child
// windows visible.
HWND TSActiveXCtrl::EnsureWindow() {
  if (owner_ == nullptr) return nullptr;
  if (window_ && window_->hwnd() != nullptr) return window_->hwnd();
  window_.reset(new TSActiveXWnd(this));
  HWND hwnd = window_->Init(owner_->ManagerWindow());
  if (hwnd == nullptr) {
    window_.reset();
    return nullptr;
  }
  owner_->set_hostWindow(hwnd);
  owner_->SetNativeWindow(hwnd);
  if (!owner_->IsVisible()) ::ShowWindow(hwnd, SW_HIDE);
  return hwnd;
}

// The owner's pointers are cleared only while they still name this window. In windowless mode the
// host window is the manager's window, so that entry is kept.
void TSActiveXCtrl::DestroyWindow() {
  if (!window_) return;
  const HWND hwnd = window_->hwnd();
  if (hwnd != nullptr) ::DestroyWindow(hwnd);
  window_.reset();
  if (owner_ != nullptr) {
    if (owner_->hostWindow() == hwnd) owner_->set_hostWindow(nullptr);
    if (owner_->nativeWindow() == hwnd) owner_->SetNativeWindow(nullptr);
  }
}

// Null unless the object is both in-place active and windowless, so FilterMessage forwards nothing
// to a windowed or inactive object.
IOleInPlaceObjectWindowless* TSActiveXCtrl::windowlessObject() const {
  return inPlaceActive_ && windowless_ ? windowlessInPlace_.get() : nullptr;
}

// Windowless objects draw in the manager window's client coordinates, so they use the owner's
// rectangle as it is. Windowed objects live in their own host window, so they get the same
// rectangle moved to the origin. For example, owner (40,30,240,130) becomes (0,0,200,100).
RECT TSActiveXCtrl::ObjectRect() const {
  if (owner_ == nullptr) return RECT{0, 0, 0, 0};
  RECT rect = owner_->GetRect();
  if (!windowless_) ::OffsetRect(&rect, -rect.left, -rect.top);
  return rect;
}

// Called from OnInPlaceActivate or OnInPlaceActivateEx while the object runs DoVerb. The
// windowless route is taken only when |flags| asks for it and the object supports it; otherwise
// the object gets a host window of its own. inPlaceActive_ is set from the result.
HRESULT TSActiveXCtrl::ActivateInPlace(DWORD flags) {
  if (owner_ == nullptr || owner_->oleObject() == nullptr) return E_UNEXPECTED;
  IOleObject* object = owner_->oleObject();
  // locked_ makes the running lock a single one per activation, however often the object
  // activates. EndInPlace removes it.
  if (!locked_ && SUCCEEDED(::OleLockRunning(object, TRUE, FALSE))) locked_ = true;
  HRESULT hr = E_FAIL;
  windowless_ = false;
  inPlaceObject_.Reset();
  windowlessInPlace_.Reset();
  // A windowless object shares the manager's window. The owner registers as a message filter so
  // that mouse and key messages reach FilterMessage. filtering_ prevents a second registration,
  // and filterManager_ records which manager ReleaseNow must remove the filter from.
  if ((flags & ACTIVATE_WINDOWLESS) != 0 && windowlessInPlace_.QueryFrom(object, IID_IOleInPlaceObjectWindowless)) {
    windowless_ = true;
    windowlessInPlace_->AddRef();
    inPlaceObject_ = TSComPtr<IOleInPlaceObject>(windowlessInPlace_.get());
    owner_->set_hostWindow(owner_->ManagerWindow());
    TSAnimationManager* manager = owner_->GetManager();
    if (manager != nullptr && !owner_->filtering_) {
      manager->AddFilter(owner_);
      owner_->filtering_ = true;
      owner_->filterManager_ = manager;
    }
    hr = S_OK;
  } else {
    // The windowed route needs both a host window and IOleInPlaceObject. If either is missing, hr
    // stays E_FAIL and the site does not count as in-place active.
    if (EnsureWindow() != nullptr && inPlaceObject_.QueryFrom(object, IID_IOleInPlaceObject)) hr = S_OK;
  }
  // The same rectangle is passed as both position and clip, in the coordinates chosen by
  // ObjectRect.
  if (inPlaceObject_) {
    const RECT rect = ObjectRect();
    inPlaceObject_->SetObjectRects(&rect, &rect);
  }
  inPlaceActive_ = SUCCEEDED(hr);
  return hr;
}

// Ends everything ActivateInPlace set up. It can run any number of times. The running lock is
// removed only if it was taken and the object is still there.
void TSActiveXCtrl::EndInPlace() {
  inPlaceActive_ = false;
  uiActive_ = false;
  inPlaceObject_.Reset();
  windowlessInPlace_.Reset();
  DestroyWindow();
  if (locked_ && owner_ != nullptr && owner_->oleObject() != nullptr)
    ::OleLockRunning(owner_->oleObject(), FALSE, FALSE);
  locked_ = false;
}

// IUnknown

STDMETHODIMP TSActiveXCtrl::QueryInterface(REFIID iid, void** out) {
  // One object answers for every site interface. IUnknown always maps to the IOleClientSite
  // pointer, so every query for IUnknown returns the same identity. The in-place site interfaces
  // all derive from one another, so they share the IOleInPlaceSiteWindowless pointer.
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IOleClientSite) *out = static_cast<IOleClientSite*>(this);
  else if (iid == IID_IOleInPlaceSiteWindowless || iid == IID_IOleInPlaceSiteEx || iid == IID_IOleInPlaceSite ||
           iid == IID_IOleWindow)
    *out = static_cast<IOleInPlaceSiteWindowless*>(this);
  else if (iid == IID_IOleControlSite) *out = static_cast<IOleControlSite*>(this);
  else if (iid == IID_IObjectWithSite) *out = static_cast<IObjectWithSite*>(this);
  else if (iid == IID_IOleContainer || iid == IID_IParseDisplayName) *out = static_cast<IOleContainer*>(this);
  else if (iid == IID_IDocHostUIHandler) *out = static_cast<IDocHostUIHandler*>(this);
  else if (iid == IID_IOleCommandTarget) *out = static_cast<IOleCommandTarget*>(this);
  if (*out == nullptr) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

// Reference counts are interlocked. Release deletes the site when the last reference goes.
// ReleaseNow drops the owner's reference after Detach.
STDMETHODIMP_(ULONG) TSActiveXCtrl::AddRef() { return ::InterlockedIncrement(&refs_); }

STDMETHODIMP_(ULONG) TSActiveXCtrl::Release() {
  const LONG left = ::InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  return left;
}

// IOleClientSite

STDMETHODIMP TSActiveXCtrl::SaveObject() { return E_NOTIMPL; }

// No moniker is ever given out, so the object cannot link to this container by name.
STDMETHODIMP TSActiveXCtrl::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  if (moniker != nullptr) *moniker = nullptr;
  return E_NOTIMPL;
}

// The site also acts as the object's container, so the container is fetched by querying the site
// itself.
STDMETHODIMP TSActiveXCtrl::GetContainer(IOleContainer** container) {
  if (container == nullptr) return E_POINTER;
  *container = nullptr;
  if (owner_ == nullptr) return E_UNEXPECTED;
  return QueryInterface(IID_IOleContainer, reinterpret_cast<void**>(container));
}

// Draws the object's content once into a DC of the host window, at ObjectRect. With no host window
// or no view object nothing is drawn, and the answer is still S_OK.
STDMETHODIMP TSActiveXCtrl::ShowObject() {
  if (owner_ == nullptr) return E_UNEXPECTED;
  const HWND hwnd = owner_->hostWindow();
  if (hwnd == nullptr || !view_) return S_OK;
  HDC dc = ::GetDC(hwnd);
  if (dc == nullptr) return E_FAIL;
  const RECTL bounds = ToRectL(ObjectRect());
  // An lindex of -1 asks for the whole content rather than one part of it.
  view_->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0);
  ::ReleaseDC(hwnd, dc);
  return S_OK;
}

STDMETHODIMP TSActiveXCtrl::OnShowWindow(BOOL) { return S_OK; }

STDMETHODIMP TSActiveXCtrl::RequestNewObjectLayout() { return E_NOTIMPL; }

// IOleWindow

STDMETHODIMP TSActiveXCtrl::GetWindow(HWND* hwnd) {
  // A windowed object gets its host window made here on demand. A windowless one gets the manager
  // window that ActivateInPlace recorded. E_FAIL is returned when neither exists.
  if (hwnd == nullptr) return E_POINTER;
  *hwnd = nullptr;
  if (owner_ == nullptr) return E_UNEXPECTED;
  if (owner_->hostWindow() == nullptr && !windowless_) EnsureWindow();
  *hwnd = owner_->hostWindow();
  return *hwnd != nullptr ? S_OK : E_FAIL;
}

STDMETHODIMP TSActiveXCtrl::ContextSensitiveHelp(BOOL) { return S_OK; }

// IOleInPlaceSite

STDMETHODIMP TSActiveXCtrl::CanInPlaceActivate() { return S_OK; }

// The older activation call carries no flags, so the owner's "windowless" attribute decides the
// route.
STDMETHODIMP TSActiveXCtrl::OnInPlaceActivate() {
  if (owner_ == nullptr) return E_UNEXPECTED;
  return ActivateInPlace(owner_->windowless() ? ACTIVATE_WINDOWLESS : 0);
}

STDMETHODIMP TSActiveXCtrl::OnUIActivate() {
  uiActive_ = true;
  return S_OK;
}

// Every out pointer is checked, after frame and document have been set to null so that a failure
// leaves nothing dangling. No document window is offered, only a frame that wraps this site.
STDMETHODIMP TSActiveXCtrl::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT pos,
                                             LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
  if (frame != nullptr) *frame = nullptr;
  if (document != nullptr) *document = nullptr;
  if (frame == nullptr || document == nullptr || pos == nullptr || clip == nullptr || info == nullptr)
    return E_POINTER;
  if (owner_ == nullptr) return E_UNEXPECTED;
  *frame = new TSActiveXFrameWnd(this);
  // Where the object goes, in the coordinates of the window it lives in.
  *pos = ObjectRect();
  *clip = *pos;
  // One table per site, however often the object asks.
  if (accelerators_ == nullptr) {
    // The frame information needs an accelerator table. This one holds a single empty entry and is
    // created once per site; Detach destroys it.
    ACCEL empty = {0, 0, 0};
    accelerators_ = ::CreateAcceleratorTableW(&empty, 1);
  }
  info->cb = sizeof(OLEINPLACEFRAMEINFO);
  info->fMDIApp = FALSE;
  info->hwndFrame = owner_->ManagerWindow();
  info->haccel = accelerators_;
  info->cAccelEntries = 1;
  return S_OK;
}

STDMETHODIMP TSActiveXCtrl::Scroll(SIZE) { return E_NOTIMPL; }

STDMETHODIMP TSActiveXCtrl::OnUIDeactivate(BOOL) {
  uiActive_ = false;
  return S_OK;
}

// Both deactivation calls end in EndInPlace through the Ex form.
STDMETHODIMP TSActiveXCtrl::OnInPlaceDeactivate() { return OnInPlaceDeactivateEx(TRUE); }

STDMETHODIMP TSActiveXCtrl::DiscardUndoState() { return S_OK; }

STDMETHODIMP TSActiveXCtrl::DeactivateAndUndo() { return S_OK; }

STDMETHODIMP TSActiveXCtrl::OnPosRectChange(LPCRECT) { return S_OK; }

// IOleInPlaceSiteEx

STDMETHODIMP TSActiveXCtrl::OnInPlaceActivateEx(BOOL* noRedraw, DWORD flags) {
  if (noRedraw != nullptr) *noRedraw = FALSE;
  return ActivateInPlace(flags);
}

STDMETHODIMP TSActiveXCtrl::OnInPlaceDeactivateEx(BOOL) {
  EndInPlace();
  return S_OK;
}

STDMETHODIMP TSActiveXCtrl::RequestUIActivate() { return S_OK; }

// IOleInPlaceSiteWindowless

STDMETHODIMP TSActiveXCtrl::CanWindowlessActivate() { return S_OK; }

// S_OK means the object holds the mouse capture and S_FALSE means it does not, as
// IOleInPlaceSiteWindowless expects.
STDMETHODIMP TSActiveXCtrl::GetCapture() { return captured_ ? S_OK : S_FALSE; }

// Capture is taken on the host window, which is the manager window when windowless. While
// captured_ is set, FilterMessage passes every mouse message to the object, whatever the point.
STDMETHODIMP TSActiveXCtrl::SetCapture(BOOL capture) {
  if (owner_ == nullptr) return E_UNEXPECTED;
  if (capture) {
    ::SetCapture(owner_->hostWindow());
    captured_ = true;
  } else {
    if (captured_) ::ReleaseCapture();
    captured_ = false;
  }
  return S_OK;
}

STDMETHODIMP TSActiveXCtrl::GetFocus() { return focused_ ? S_OK : S_FALSE; }

// Gaining focus moves the owner's control focus to this control. Losing focus is only recorded.
STDMETHODIMP TSActiveXCtrl::SetFocus(BOOL focus) {
  if (owner_ == nullptr) return E_UNEXPECTED;
  focused_ = focus != FALSE;
  if (focused_) owner_->SetFocus();
  return S_OK;
}

// Hands out a DC of the host window, which the object returns through ReleaseDC. The requested
// rectangle is ignored. OLEDC_PAINTBKGND fills the object's rectangle with the window colour
// before the DC is handed out.
STDMETHODIMP TSActiveXCtrl::GetDC(LPCRECT, DWORD flags, HDC* dc) {
  if (dc == nullptr) return E_POINTER;
  *dc = nullptr;
  if (owner_ == nullptr) return E_UNEXPECTED;
  *dc = ::GetDC(owner_->hostWindow());
  if (*dc == nullptr) return E_FAIL;
  if ((flags & OLEDC_PAINTBKGND) != 0) {
    const RECT rect = ObjectRect();
    ::FillRect(*dc, &rect, ::GetSysColorBrush(COLOR_WINDOW));
  }
  return S_OK;
}

STDMETHODIMP TSActiveXCtrl::ReleaseDC(HDC dc) {
  if (owner_ == nullptr) return E_UNEXPECTED;
  ::ReleaseDC(owner_->hostWindow(), dc);
  return S_OK;
}

// Forwards to the host window. A null rectangle invalidates all of it.
STDMETHODIMP TSActiveXCtrl::InvalidateRect(LPCRECT rect, BOOL erase) {
  if (owner_ == nullptr) return E_UNEXPECTED;
  ::InvalidateRect(owner_->hostWindow(), rect, erase);
  return S_OK;
}

STDMETHODIMP TSActiveXCtrl::InvalidateRgn(HRGN region, BOOL erase) {
  if (owner_ == nullptr) return E_UNEXPECTED;
  ::InvalidateRgn(owner_->hostWindow(), region, erase);
  return S_OK;
}

// Scrolling is not carried out, and the rectangle is left as the object gave it.
STDMETHODIMP TSActiveXCtrl::ScrollRect(INT, INT, LPCRECT, LPCRECT) { return S_OK; }

STDMETHODIMP TSActiveXCtrl::AdjustRect(LPRECT) { return S_OK; }

// Default processing runs against the host window, which is the manager window for a windowless
// object.
STDMETHODIMP TSActiveXCtrl::OnDefWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (result == nullptr) return E_POINTER;
  *result = 0;
  if (owner_ == nullptr) return E_UNEXPECTED;
  *result = ::DefWindowProcW(owner_->hostWindow(), message, wParam, lParam);
  return S_OK;
}

// IOleControlSite

STDMETHODIMP TSActiveXCtrl::OnControlInfoChanged() { return S_OK; }

// The lock is recorded in inPlaceLocked_; nothing here blocks deactivation because of it.
STDMETHODIMP TSActiveXCtrl::LockInPlaceActive(BOOL lock) {
  inPlaceLocked_ = lock != FALSE;
  return S_OK;
}

// There is no extended-control wrapper, so the object's own IDispatch is returned.
STDMETHODIMP TSActiveXCtrl::GetExtendedControl(IDispatch** control) {
  if (control == nullptr) return E_POINTER;
  *control = nullptr;
  if (owner_ == nullptr || owner_->oleObject() == nullptr) return E_UNEXPECTED;
  return owner_->oleObject()->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(control));
}

STDMETHODIMP TSActiveXCtrl::TransformCoords(POINTL*, POINTF*, DWORD) { return E_NOTIMPL; }

// S_FALSE: the site handles no accelerators for the control.
STDMETHODIMP TSActiveXCtrl::TranslateAccelerator(MSG*, DWORD) { return S_FALSE; }

STDMETHODIMP TSActiveXCtrl::OnFocus(BOOL gotFocus) {
  focused_ = gotFocus != FALSE;
  return S_OK;
}

STDMETHODIMP TSActiveXCtrl::ShowPropertyFrame() { return E_NOTIMPL; }

// IObjectWithSite

STDMETHODIMP TSActiveXCtrl::SetSite(IUnknown* site) {
  // Holds whatever site it is given, and GetSite queries that site. A null site empties it, and
  // GetSite then fails.
  if (site != nullptr) site->AddRef();
  site_ = TSComPtr<IUnknown>(site);
  return S_OK;
}

STDMETHODIMP TSActiveXCtrl::GetSite(REFIID iid, void** site) {
  if (site == nullptr) return E_POINTER;
  *site = nullptr;
  if (!site_) return E_FAIL;
  return site_->QueryInterface(iid, site);
}

// IOleContainer

STDMETHODIMP TSActiveXCtrl::ParseDisplayName(IBindCtx*, LPOLESTR, ULONG*, IMoniker** moniker) {
  if (moniker != nullptr) *moniker = nullptr;
  return E_NOTIMPL;
}

// The enumeration covers the one hosted object. When no object exists, the enumerator yields
// nothing.
STDMETHODIMP TSActiveXCtrl::EnumObjects(DWORD, IEnumUnknown** objects) {
  if (objects == nullptr) return E_POINTER;
  *objects = nullptr;
  if (owner_ == nullptr) return E_UNEXPECTED;
  *objects = new TSActiveXEnum(owner_->oleObject(), 0);
  return S_OK;
}

STDMETHODIMP TSActiveXCtrl::LockContainer(BOOL) { return S_OK; }

// IDocHostUIHandler

STDMETHODIMP TSActiveXCtrl::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) {
  // Which answer is returned depends on the owner's "enablecontextmenu" attribute.
  if (owner_ == nullptr) return E_UNEXPECTED;
  // S_FALSE lets the control show its own menu; S_OK claims the event.
  return owner_->enableContextMenu() ? S_FALSE : S_OK;
}

// Adds flags to the ones the control passed in and never clears any. Each flag reflects one of the
// owner's attributes.
STDMETHODIMP TSActiveXCtrl::GetHostInfo(DOCHOSTUIINFO* info) {
  if (info == nullptr) return E_POINTER;
  if (owner_ == nullptr) return E_UNEXPECTED;
  if (!owner_->enable3dBorder()) info->dwFlags |= DOCHOSTUIFLAG_NO3DBORDER;
  if (!owner_->enableScrollBar()) info->dwFlags |= DOCHOSTUIFLAG_SCROLL_NO;
  if (owner_->dialogStyle()) info->dwFlags |= DOCHOSTUIFLAG_DIALOG;
  return S_OK;
}

STDMETHODIMP TSActiveXCtrl::ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                                   IOleInPlaceUIWindow*) {
  return E_NOTIMPL;
}

STDMETHODIMP TSActiveXCtrl::HideUI() { return E_NOTIMPL; }

STDMETHODIMP TSActiveXCtrl::UpdateUI() { return E_NOTIMPL; }

STDMETHODIMP TSActiveXCtrl::EnableModeless(BOOL) { return E_NOTIMPL; }

STDMETHODIMP TSActiveXCtrl::OnDocWindowActivate(BOOL) { return E_NOTIMPL; }

STDMETHODIMP TSActiveXCtrl::OnFrameWindowActivate(BOOL) { return E_NOTIMPL; }

STDMETHODIMP TSActiveXCtrl::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) { return E_NOTIMPL; }

// F5 is swallowed only when "enablef5" is false; every other key goes back to the control.
STDMETHODIMP TSActiveXCtrl::TranslateAccelerator(LPMSG msg, const GUID*, DWORD) {
  if (owner_ == nullptr) return E_UNEXPECTED;
  // S_OK swallows the key; S_FALSE leaves it to the control.
  if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_F5 && !owner_->enableF5()) return S_OK;
  return S_FALSE;
}

STDMETHODIMP TSActiveXCtrl::GetOptionKeyPath(LPOLESTR* key, DWORD) {
  if (key != nullptr) *key = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP TSActiveXCtrl::GetDropTarget(IDropTarget*, IDropTarget** replacement) {
  if (replacement != nullptr) *replacement = nullptr;
  return E_NOTIMPL;
}

// Gives the caller its own reference to the object set with SetExternalObject. E_NOTIMPL is
// returned when none has been set.
STDMETHODIMP TSActiveXCtrl::GetExternal(IDispatch** external) {
  if (external == nullptr) return E_POINTER;
  *external = nullptr;
  if (owner_ == nullptr) return E_UNEXPECTED;
  IDispatch* object = owner_->externalObject();
  if (object == nullptr) return E_NOTIMPL;
  object->AddRef();
  *external = object;
  return S_OK;
}

STDMETHODIMP TSActiveXCtrl::TranslateUrl(DWORD, LPWSTR, LPWSTR* translated) {
  if (translated != nullptr) *translated = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP TSActiveXCtrl::FilterDataObject(IDataObject*, IDataObject** replacement) {
  if (replacement != nullptr) *replacement = nullptr;
  return E_NOTIMPL;
}

// IOleCommandTarget

STDMETHODIMP TSActiveXCtrl::QueryStatus(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) {
  // No command group is recognised here.
  return OLECMDERR_E_UNKNOWNGROUP;
}

// Only the script-error command is answered, and only when "enablejsmsgbox" is false. Every other
// group or id leaves the control to its default behaviour.
STDMETHODIMP TSActiveXCtrl::Exec(const GUID* group, DWORD id, DWORD, VARIANT*, VARIANT* out) {
  if (owner_ == nullptr) return E_UNEXPECTED;
  // Unknown to us: the control shows its standard error dialog.
  if (owner_->enableScriptErrorBox() || group == nullptr || *group != kDocHostCommandGroup)
    return OLECMDERR_E_UNKNOWNGROUP;
  if (id != kShowScriptError) return OLECMDERR_E_NOTSUPPORTED;
  // The error's details are of no use here; only the answer matters: keep
  // running the page's scripts and show no dialog.
  if (out == nullptr) return E_POINTER;
  ::VariantClear(out);
  // VARIANT_TRUE in |out| answers the script-error command, with no dialog shown.
  out->vt = VT_BOOL;
  out->boolVal = VARIANT_TRUE;
  return S_OK;
}

// --- TSActiveXFrameWnd --------------------------------------------------------------

TSActiveXFrameWnd::TSActiveXFrameWnd(TSActiveXCtrl* site) {
  // The frame holds a reference to the site, so the site outlives every frame it has handed out.
  if (site != nullptr) site->AddRef();
  site_ = TSComPtr<TSActiveXCtrl>(site);
}

// The frame exposes only the frame interfaces and their bases, all through the IOleInPlaceFrame
// pointer.
STDMETHODIMP TSActiveXFrameWnd::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IOleWindow || iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
    *out = static_cast<IOleInPlaceFrame*>(this);
  if (*out == nullptr) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) TSActiveXFrameWnd::AddRef() { return ::InterlockedIncrement(&refs_); }

STDMETHODIMP_(ULONG) TSActiveXFrameWnd::Release() {
  const LONG left = ::InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  return left;
}

// The manager's window stands as the frame window.
STDMETHODIMP TSActiveXFrameWnd::GetWindow(HWND* hwnd) {
  if (hwnd == nullptr) return E_POINTER;
  *hwnd = nullptr;
  TSActiveX* owner = site_ ? site_->owner() : nullptr;
  if (owner == nullptr) return E_UNEXPECTED;
  *hwnd = owner->ManagerWindow();
  return S_OK;
}

STDMETHODIMP TSActiveXFrameWnd::ContextSensitiveHelp(BOOL) { return S_OK; }

// There is no border space, so the object cannot place toolbars around the frame.
STDMETHODIMP TSActiveXFrameWnd::GetBorder(LPRECT) { return INPLACE_E_NOTOOLSPACE; }

STDMETHODIMP TSActiveXFrameWnd::RequestBorderSpace(LPCBORDERWIDTHS) { return INPLACE_E_NOTOOLSPACE; }

STDMETHODIMP TSActiveXFrameWnd::SetBorderSpace(LPCBORDERWIDTHS) { return S_OK; }

// Keeps the object's active-object interface; a null object releases the one held.
STDMETHODIMP TSActiveXFrameWnd::SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR) {
  if (object != nullptr) object->AddRef();
  active_ = TSComPtr<IOleInPlaceActiveObject>(object);
  return S_OK;
}

STDMETHODIMP TSActiveXFrameWnd::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) { return S_OK; }

STDMETHODIMP TSActiveXFrameWnd::SetMenu(HMENU, HOLEMENU, HWND) { return S_OK; }

STDMETHODIMP TSActiveXFrameWnd::RemoveMenus(HMENU) { return S_OK; }

STDMETHODIMP TSActiveXFrameWnd::SetStatusText(LPCOLESTR) { return S_OK; }

STDMETHODIMP TSActiveXFrameWnd::EnableModeless(BOOL) { return S_OK; }

// S_FALSE: the frame translates no keys.
STDMETHODIMP TSActiveXFrameWnd::TranslateAccelerator(LPMSG, WORD) { return S_FALSE; }

// --- TSActiveXEnum -----------------------------------------------------------------

TSActiveXEnum::TSActiveXEnum(IUnknown* object, ULONG position) : position_(position) {
  // The enumerator holds its own reference, so the object lives at least as long as the
  // enumerator.
  if (object != nullptr) object->AddRef();
  object_ = TSComPtr<IUnknown>(object);
}

STDMETHODIMP TSActiveXEnum::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IEnumUnknown) *out = static_cast<IEnumUnknown*>(this);
  if (*out == nullptr) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) TSActiveXEnum::AddRef() { return ::InterlockedIncrement(&refs_); }

STDMETHODIMP_(ULONG) TSActiveXEnum::Release() {
  const LONG left = ::InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  return left;
}

// The sequence has at most one item. For example, with count 3, an object present and position_ 0,
// one item is given, *fetched becomes 1 and S_FALSE is returned; a second call gives 0 items.
STDMETHODIMP TSActiveXEnum::Next(ULONG count, IUnknown** items, ULONG* fetched) {
  if (fetched != nullptr) *fetched = 0;
  if (items == nullptr) return E_POINTER;
  if (count == 0) return S_OK;
  const ULONG total = object_ ? 1 : 0;
  ULONG given = 0;
  while (given < count && position_ < total) {
    object_->AddRef();
    items[given++] = object_.get();
    ++position_;
  }
  if (fetched != nullptr) *fetched = given;
  return given == count ? S_OK : S_FALSE;
}

// Moves past at most the items that are left. With an object present and position_ 0, Skip(2)
// finds left = 1, sets position_ to 1 and returns S_FALSE; Skip(1) returns S_OK.
STDMETHODIMP TSActiveXEnum::Skip(ULONG count) {
  const ULONG total = object_ ? 1 : 0;
  const ULONG left = position_ < total ? total - position_ : 0;
  position_ += count < left ? count : left;
  return count <= left ? S_OK : S_FALSE;
}

STDMETHODIMP TSActiveXEnum::Reset() {
  position_ = 0;
  return S_OK;
}

// The copy starts where this enumerator stands and moves on its own from there.
STDMETHODIMP TSActiveXEnum::Clone(IEnumUnknown** copy) {
  if (copy == nullptr) return E_POINTER;
  *copy = new TSActiveXEnum(object_.get(), position_);
  return S_OK;
}

// --- TSActiveX ---------------------------------------------------------------------

TSActiveX::TSActiveX() = default;

// Gives back the hosted object, its site and the manager filter in the same order
// ReleaseHostedControl uses.
TSActiveX::~TSActiveX() { ReleaseNow(); }

// Null until the control belongs to a manager.
HWND TSActiveX::ManagerWindow() const { return manager_ != nullptr ? manager_->window() : nullptr; }

void TSActiveX::SetExternalObject(IDispatch* object) {
  if (object != nullptr) object->AddRef();
  externalObject_ = TSComPtr<IDispatch>(object);
}

// GUID_NULL is refused and leaves the previous class in place. Without delay, the object is
// created at once; with delay, creation waits for the first Place.
bool TSActiveX::SetClsid(const CLSID& clsid) {
  if (clsid == GUID_NULL) return false;
  clsid_ = clsid;
  if (!delayCreate_) return CreateHostedControl();
  return true;
}

// Turning delay off creates the object right away, but only if a class is known and no attempt has
// been made yet.
void TSActiveX::SetDelayCreate(bool delay) {
  if (delayCreate_ == delay) return;
  delayCreate_ = delay;
  if (!delay && clsid_ != GUID_NULL && !created_) CreateHostedControl();
}

// created_ is set before anything can fail, so Place does not retry a failed creation. The steps
// are: a factory from "modulename" if it is set, else CoCreateInstance; then the client site is
// set before or after InitNew as the object's misc status asks; then the object is activated in
// place unless it is invisible at run time.
bool TSActiveX::CreateHostedControl() {
  ReleaseHostedControl();
  created_ = true;
  if (clsid_ == GUID_NULL) return false;
  TSComPtr<IUnknown> unknown;
  if (!moduleName_.empty()) {
    // Loaded for the life of the process: objects of it may outlive this control.
    HMODULE module = ::LoadLibraryW(moduleName_.c_str());
    auto getClassObject =
        module != nullptr ? reinterpret_cast<GetClassObjectFn>(::GetProcAddress(module, "DllGetClassObject")) : nullptr;
    TSComPtr<IClassFactory> factory;
    if (getClassObject != nullptr && SUCCEEDED(getClassObject(clsid_, IID_IClassFactory, factory.OutVoid())) &&
        factory) {
      if (FAILED(factory->CreateInstance(nullptr, IID_IUnknown, unknown.OutVoid()))) unknown.Reset();
    }
  }
  // CoCreateInstance asks for IOleControl, so only control classes get through this route;
  // IOleObject is then queried from the result.
  if (!unknown && FAILED(::CoCreateInstance(clsid_, nullptr, kClassContext, IID_IOleControl, unknown.OutVoid())))
    unknown.Reset();
  if (!unknown || !oleObject_.QueryFrom(unknown.get(), IID_IOleObject)) return false;

  site_ = new TSActiveXCtrl(this);
  DWORD misc = 0;
  if (FAILED(oleObject_->GetMiscStatus(DVASPECT_CONTENT, &misc))) misc = 0;
  miscStatus_ = misc;
  IOleClientSite* clientSite = site_;
  if ((misc & OLEMISC_SETCLIENTSITEFIRST) != 0) oleObject_->SetClientSite(clientSite);
  TSComPtr<IPersistStreamInit> persist;
  if (persist.QueryFrom(oleObject_.get(), IID_IPersistStreamInit)) persist->InitNew();
  if ((misc & OLEMISC_SETCLIENTSITEFIRST) == 0) oleObject_->SetClientSite(clientSite);
  // The object calls back into the site during these calls: go on only
  // while both are still held.
  if (site_ == nullptr || !oleObject_) return false;
  site_->TakeViewObject(oleObject_.get());
  oleObject_->SetHostNames(L"UIActiveX", nullptr);

  HRESULT hr = S_OK;
  // An object invisible at run time is never activated in place, and hr then stays S_OK.
  if ((misc & OLEMISC_INVISIBLEATRUNTIME) == 0) {
    hr = ActivateInPlace();
    const HWND window = ManagerWindow();
    if (window != nullptr)
      ::RedrawWindow(window, &position_, nullptr, RDW_FRAME | RDW_ERASE | RDW_INTERNALPAINT | RDW_INVALIDATE);
  }
  // Activation and redrawing call back into the site, which could release the object or the site;
  // both are checked again before SetSite.
  if (!oleObject_ || site_ == nullptr) return false;
  TSComPtr<IObjectWithSite> withSite;
  if (withSite.QueryFrom(oleObject_.get(), IID_IObjectWithSite))
    withSite->SetSite(static_cast<IOleClientSite*>(site_));
  return SUCCEEDED(hr);
}

// Asks the object to activate in place at position_, with the manager's window as its parent. The
// site's OnInPlaceActivate callbacks do the actual work.
HRESULT TSActiveX::ActivateInPlace() {
  if (!oleObject_ || site_ == nullptr) return E_UNEXPECTED;
  RECT rect = position_;
  return oleObject_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_, 0, ManagerWindow(), &rect);
}

// E_PENDING means no object exists yet, for example while creation is delayed or after it failed.
HRESULT TSActiveX::QueryHostedControl(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (!oleObject_) return E_PENDING;
  return oleObject_->QueryInterface(iid, out);
}

void TSActiveX::ReleaseHostedControl() { ReleaseNow(); }

// Deactivates first, then clears the object's site, closes it without saving and drops its client
// site. After that the site is detached and released, and last the manager filter is removed.
void TSActiveX::ReleaseNow() {
  hostWindow_ = nullptr;
  // Each step may call back into the site; keep the site and object alive
  // until the end of the sequence.
  TSActiveXCtrl* site = site_;
  if (site != nullptr) site->Deactivate();
  if (oleObject_) {
    TSComPtr<IOleObject> object = oleObject_;
    TSComPtr<IObjectWithSite> withSite;
    if (withSite.QueryFrom(object.get(), IID_IObjectWithSite)) withSite->SetSite(nullptr);
    object->Close(OLECLOSE_NOSAVE);
    object->SetClientSite(nullptr);
    oleObject_.Reset();
  }
  if (site != nullptr) {
    site_ = nullptr;
    site->Detach();
    site->Release();
  }
  // The filter is removed from the manager it was added to, which may differ from the current one.
  if (filtering_ && filterManager_ != nullptr) filterManager_->RemoveFilter(this);
  filtering_ = false;
  filterManager_ = nullptr;
  hostWindow_ = nullptr;
  SetNativeWindow(nullptr);
}

// The control's own attributes, added to those of TSControl. Each setter takes the attribute's
// text.
const TSAttributeTable& TSActiveX::Attributes() {
  using K = TSValueKind;
  static const TSAttribute kOwn[] = {
      {L"clsid", K::kText, TS_DOC(L""), TS_DOC(L"the object's class: a class id in braces or a program id"),
       [](TSControl& c, const std::wstring& v, int) {
         // A cut text could name another class: refuse it whole.
         if (v.empty() || v.size() > kMaxClsidText) return;
         // A brace-enclosed value is parsed as a class id, and anything else is looked up as a
         // program id. On failure the class is GUID_NULL, which SetClsid refuses.
         CLSID clsid = GUID_NULL;
         HRESULT hr = v[0] == L'{' ? ::CLSIDFromString(const_cast<LPOLESTR>(v.c_str()), &clsid)
                                   : ::CLSIDFromProgID(v.c_str(), &clsid);
         if (FAILED(hr)) clsid = GUID_NULL;
         As<TSActiveX>(c).SetClsid(clsid);
       }},
      {L"modulename", K::kText, TS_DOC(L""), TS_DOC(L"the DLL the object is created from instead of the registry"),
       [](TSControl& c, const std::wstring& v, int) { As<TSActiveX>(c).moduleName_ = v; }},
      {L"delaycreate", K::kBool, TS_DOC(L"true"), TS_DOC(L"create the object after the window is shown"),
       [](TSControl& c, const std::wstring& v, int) { As<TSActiveX>(c).SetDelayCreate(ParseBool(v)); }},
      {L"enable3dborder", K::kBool, TS_DOC(L"true"), TS_DOC(L"the browser draws its sunken border"),
       [](TSControl& c, const std::wstring& v, int) { As<TSActiveX>(c).enable3dBorder_ = ParseBool(v); }},
      {L"enablescrollbar", K::kBool, TS_DOC(L"true"), TS_DOC(L"the browser shows its scroll bars"),
       [](TSControl& c, const std::wstring& v, int) { As<TSActiveX>(c).enableScrollBar_ = ParseBool(v); }},
      {L"enablecontextmenu", K::kBool, TS_DOC(L"true"), TS_DOC(L"the browser shows its context menu"),
       [](TSControl& c, const std::wstring& v, int) { As<TSActiveX>(c).enableContextMenu_ = ParseBool(v); }},
      {L"windowless", K::kBool, TS_DOC(L"false"), TS_DOC(L"host the object without a window of its own"),
       [](TSControl& c, const std::wstring& v, int) { As<TSActiveX>(c).windowless_ = ParseBool(v); }},
      {L"enablejsmsgbox", K::kBool, TS_DOC(L"true"), TS_DOC(L"the browser shows script error boxes"),
       [](TSControl& c, const std::wstring& v, int) { As<TSActiveX>(c).enableScriptErrorBox_ = ParseBool(v); }},
      {L"enablef5", K::kBool, TS_DOC(L"true"), TS_DOC(L"F5 reloads the browser's page"),
       [](TSControl& c, const std::wstring& v, int) { As<TSActiveX>(c).enableF5_ = ParseBool(v); }},
  };
  // Built once, chaining the base table so that lookups fall back to TSControl's attributes.
  static const TSAttributeTable table(L"TSActiveX", &TSControl::Attributes(), kOwn);
  return table;
}

// Placement both makes the first creation attempt and keeps the object's extent and window in step
// with the new rectangle.
void TSActiveX::Place(int l, int t, int r, int b) {
  TSControl::Place(l, t, r, b);
  // The first placement makes the one creation attempt, even without a class.
  if (!created_) CreateHostedControl();
  UpdatePosition();
}

// Sends the size in HIMETRIC, then the rectangles, then moves the window. For example, 200 x 100
// pixels at 96 dpi gives an extent of 5292 x 2646. site_ is checked again after each call, because
// the object may call back and release it.
void TSActiveX::UpdatePosition() {
  if (!oleObject_ || site_ == nullptr) return;
  SIZEL extent = {PixelsToHimetric(GetWidth(), LOGPIXELSX), PixelsToHimetric(GetHeight(), LOGPIXELSY)};
  oleObject_->SetExtent(DVASPECT_CONTENT, &extent);
  if (site_ == nullptr) return;
  if (IOleInPlaceObject* object = site_->inPlaceObject()) {
    const RECT rect = site_->ObjectRect();
    object->SetObjectRects(&rect, &rect);
  }
  // A windowed object's host window is moved to position_, in the manager window's coordinates.
  if (site_ != nullptr && !site_->windowless()) {
    const HWND hwnd = site_->window();
    if (hwnd != nullptr) ::MoveWindow(hwnd, position_.left, position_.top, GetWidth(), GetHeight(), TRUE);
  }
}

// Only a windowed object has its own window to show or hide. A windowless one is simply not drawn
// while hidden.
void TSActiveX::UpdateWindowVisibility() {
  if (site_ == nullptr || site_->windowless()) return;
  const HWND hwnd = site_->window();
  if (hwnd != nullptr) ::ShowWindow(hwnd, IsVisible() ? SW_SHOWNA : SW_HIDE);
}

void TSActiveX::SetVisible(bool visible) {
  TSControl::SetVisible(visible);
  UpdateWindowVisibility();
}

void TSActiveX::SetShownByParent(bool shown) {
  TSControl::SetShownByParent(shown);
  UpdateWindowVisibility();
}

// Only windowless, active objects are drawn here, onto the manager's DC at position_; windowed
// objects paint their own windows. paintRect_ keeps the part of the control being painted.
void TSActiveX::Paint(HDC dc, const RECT& area) {
  if (!IsVisible()) return;
  RECT dirty;
  if (!::IntersectRect(&dirty, &area, &position_)) return;
  paintRect_ = dirty;
  if (site_ != nullptr && site_->windowless() && site_->inPlaceActive() && site_->viewObject() != nullptr) {
    const RECTL bounds = ToRectL(position_);
    site_->viewObject()->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0);
  }
  // Only a live object is reported, and only once.
  if (manager_ != nullptr && firstPaintPending_ && oleObject_) {
    // The flag is cleared before the notify is sent, so kNotifyActiveXCreated is sent once per
    // control.
    firstPaintPending_ = false;
    SendNotify(kNotifyActiveXCreated);
  }
}

// Forwards the message to an active object that accepts accelerators. It works on a copy because
// the interface takes a non-const MSG.
void TSActiveX::TranslateAccelerator(const MSG& msg) {
  TSComPtr<IOleInPlaceActiveObject> active;
  if (!active.QueryFrom(oleObject_.get(), IID_IOleInPlaceActiveObject)) return;
  MSG copy = msg;
  active->TranslateAccelerator(&copy);
}

// Forwards manager-window messages to a windowless, active object. It returns 0 and leaves
// |handled| as it was when the object is not meant to see the message.
LRESULT TSActiveX::FilterMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  if (site_ == nullptr || !site_->inPlaceActive()) return 0;
  IOleInPlaceObjectWindowless* object = site_->windowlessObject();
  if (object == nullptr) return 0;
  bool pass = false;
  bool markHandled = true;
  switch (message) {
    case WM_SETCURSOR:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
    case WM_XBUTTONDBLCLK: {
      // WM_SETCURSOR reaches the object but is never marked handled, so the window still gets to
      // process it.
      if (message == WM_SETCURSOR) markHandled = false;
      if (site_->captured()) {
        pass = true;
        break;
      }
      // The coordinates are read as signed shorts, so points left of or above the window keep
      // their negative values.
      POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      // These two carry no client point: take the cursor's.
      if (message == WM_SETCURSOR || message == WM_MOUSEWHEEL) {
        ::GetCursorPos(&point);
        ::ScreenToClient(ManagerWindow(), &point);
      }
      if (!IsVisible()) break;
      // For example, a click at (50,60) inside position_ (40,30,240,130) is passed on by the
      // rectangle test; an IViewObjectEx may still answer outside for transparent parts.
      if (site_->viewIsEx()) {
        // Only an IViewObjectEx can hit-test; the others use the rectangle.
        DWORD hit = HITRESULT_OUTSIDE;
        auto* view = static_cast<IViewObjectEx*>(site_->viewObject());
        pass = SUCCEEDED(view->QueryHitPoint(DVASPECT_CONTENT, &position_, point, 0, &hit)) && hit == HITRESULT_HIT;
      } else {
        pass = ::PtInRect(&position_, point) != FALSE;
      }
      break;
    }
    // Help and context-menu messages are always passed on but never marked handled.
    case WM_HELP:
    case WM_CONTEXTMENU:
      pass = true;
      markHandled = false;
      break;
    // Keyboard messages go to the object only while this control has the focus.
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_DEADCHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_SYSDEADCHAR:
    case 0x108:  // WM_KEYLAST of the older headers
      pass = IsFocused();
      break;
    default:
      break;
  }
  if (!pass) return 0;
  LRESULT result = 0;
  // Keep the object alive across the call: it may release this control's site.
  TSComPtr<IOleInPlaceObjectWindowless> keep(object);
  object->AddRef();
  const HRESULT hr = object->OnWindowMessage(message, wParam, lParam, &result);
  // Only S_OK means the control processed it; S_FALSE leaves it to the window.
  if (hr == S_OK && markHandled) handled = true;
  // |result| is the object's answer when it processed the message, and 0 otherwise.
  return result;
}

// The control reports itself as a plain client area; the hosted object's own window describes its
// content.
void TSActiveX::DescribeAccess(TSAccessInfo& info) const { info.role = ROLE_SYSTEM_CLIENT; }

// Points accessibility at the host window as a whole object. In windowless mode that is the
// manager's window.
HWND TSActiveX::AccessWindow(LONG& object) const {
  // The hosted object's window answers for itself.
  object = OBJID_WINDOW;
  return hostWindow();
}

}  // namespace Tessera
