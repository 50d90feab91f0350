// TSActiveX: an OLE control hosted inside the windowless control tree, with
// its site, frame, enumerator and host child window.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <ocidl.h>
#include <mshtmhst.h>

#include <memory>
#include <string>

#include "ui/core/AnimationManager.h"
#include "ui/core/Control.h"
#include "ui/core/WindowWnd.h"

namespace Tessera {

class TSActiveX;
class TSActiveXCtrl;

// The document host's command group, whose command 40 reports a page's script error.
extern const GUID kDocHostCommandGroup;

// --- TSComPtr ----------------------------------------------------------------------

// TSComPtr owns one reference of a COM interface.
template <typename T>
class TSComPtr {
 public:
  TSComPtr() = default;
  // Takes over a reference the caller already holds.
  explicit TSComPtr(T* adopted) : p_(adopted) {}
  TSComPtr(const TSComPtr& other) : p_(other.p_) {
    if (p_ != nullptr) p_->AddRef();
  }
  TSComPtr& operator=(const TSComPtr& other) {
    if (other.p_ != nullptr) other.p_->AddRef();
    Reset();
    p_ = other.p_;
    return *this;
  }
  ~TSComPtr() { Reset(); }

  // Drops the reference held.
  void Reset() {
    T* old = p_;
    p_ = nullptr;
    if (old != nullptr) old->Release();
  }
  // Drops the reference held and answers the slot for an out argument.
  T** Out() {
    Reset();
    return &p_;
  }
  // Drops the reference held and answers the slot as void** (QueryInterface).
  void** OutVoid() { return reinterpret_cast<void**>(Out()); }
  // Queries |from| for this pointer's interface |iid|; false when absent.
  bool QueryFrom(IUnknown* from, REFIID iid) {
    Reset();
    return from != nullptr && SUCCEEDED(from->QueryInterface(iid, OutVoid())) && p_ != nullptr;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// --- TSActiveXWnd ------------------------------------------------------------------

// TSActiveXWnd is the child window "UIActiveX" a windowed control lives in.
// It UI-activates the control when it gains the focus and leaves the
// painting to the control's own windows.
class TSActiveXWnd : public TSWindowWnd {
 public:
  // |site| outlives the window (the site destroys it).
  explicit TSActiveXWnd(TSActiveXCtrl* site) : site_(site) {}

  // Creates the window under |parent| (a plain child when there is one), at zero size.
  HWND Init(HWND parent);

  const wchar_t* ClassName() const override { return L"TSActiveXWnd"; }
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  TSActiveXCtrl* site_;  // not owned
};

// --- TSActiveXCtrl -----------------------------------------------------------------

// TSActiveXCtrl is the container's site for one hosted control: client site,
// windowless in-place site, control site, object-with-site, container,
// document host and command target. It is reference counted; its owner
// holds one reference and detaches itself before letting go.
class TSActiveXCtrl : public IOleClientSite,
                      public IOleInPlaceSiteWindowless,
                      public IOleControlSite,
                      public IObjectWithSite,
                      public IOleContainer,
                      public IDocHostUIHandler,
                      public IOleCommandTarget {
 public:
  // Starts with one reference, held by |owner|.
  explicit TSActiveXCtrl(TSActiveX* owner);

  // --- Used by the owner ---
  // Takes the object's view object (IViewObjectEx, else IViewObject2, else IViewObject).
  void TakeViewObject(IUnknown* object);
  // Asks the in-place object to deactivate (it calls back OnInPlaceDeactivate).
  void Deactivate();
  // The owner is going: drops every reference and window it holds.
  void Detach();
  // The host child window, while it exists.
  HWND window() const;
  // Creates the host child window when there is none; its handle.
  HWND EnsureWindow();
  // The object's window-message handler while windowless and in-place active.
  IOleInPlaceObjectWindowless* windowlessObject() const;
  // The in-place object (windowless or not) while active.
  IOleInPlaceObject* inPlaceObject() const { return inPlaceObject_.get(); }
  // The view object held (any of the three), or null.
  IViewObject* viewObject() const { return view_.get(); }
  // True when the view object held is an IViewObjectEx (it can hit-test).
  bool viewIsEx() const { return viewIsEx_; }
  // True when the site holds an IViewObject2 or better.
  bool viewIs2() const { return viewIs2_; }
  bool focused() const { return focused_; }
  void set_focused(bool focused) { focused_ = focused; }
  bool captured() const { return captured_; }
  bool inPlaceActive() const { return inPlaceActive_; }
  bool uiActive() const { return uiActive_; }
  bool windowless() const { return windowless_; }
  bool locked() const { return locked_; }
  HACCEL accelerators() const { return accelerators_; }
  TSActiveX* owner() const { return owner_; }
  // The object rectangle: the control's rectangle, from 0,0 when windowed.
  RECT ObjectRect() const;

  // --- IUnknown ---
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // --- IOleClientSite ---
  STDMETHODIMP SaveObject() override;
  STDMETHODIMP GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
  STDMETHODIMP GetContainer(IOleContainer** container) override;
  STDMETHODIMP ShowObject() override;
  STDMETHODIMP OnShowWindow(BOOL show) override;
  STDMETHODIMP RequestNewObjectLayout() override;

  // --- IOleWindow ---
  STDMETHODIMP GetWindow(HWND* hwnd) override;
  STDMETHODIMP ContextSensitiveHelp(BOOL enter) override;

  // --- IOleInPlaceSite ---
  STDMETHODIMP CanInPlaceActivate() override;
  STDMETHODIMP OnInPlaceActivate() override;
  STDMETHODIMP OnUIActivate() override;
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT pos,
                                LPRECT clip, LPOLEINPLACEFRAMEINFO info) override;
  STDMETHODIMP Scroll(SIZE extent) override;
  STDMETHODIMP OnUIDeactivate(BOOL undoable) override;
  STDMETHODIMP OnInPlaceDeactivate() override;
  STDMETHODIMP DiscardUndoState() override;
  STDMETHODIMP DeactivateAndUndo() override;
  STDMETHODIMP OnPosRectChange(LPCRECT pos) override;

  // --- IOleInPlaceSiteEx ---
  STDMETHODIMP OnInPlaceActivateEx(BOOL* noRedraw, DWORD flags) override;
  STDMETHODIMP OnInPlaceDeactivateEx(BOOL noRedraw) override;
  STDMETHODIMP RequestUIActivate() override;

  // --- IOleInPlaceSiteWindowless ---
  STDMETHODIMP CanWindowlessActivate() override;
  STDMETHODIMP GetCapture() override;
  STDMETHODIMP SetCapture(BOOL capture) override;
  STDMETHODIMP GetFocus() override;
  STDMETHODIMP SetFocus(BOOL focus) override;
  STDMETHODIMP GetDC(LPCRECT rect, DWORD flags, HDC* dc) override;
  STDMETHODIMP ReleaseDC(HDC dc) override;
  STDMETHODIMP InvalidateRect(LPCRECT rect, BOOL erase) override;
  STDMETHODIMP InvalidateRgn(HRGN region, BOOL erase) override;
  STDMETHODIMP ScrollRect(INT dx, INT dy, LPCRECT scroll, LPCRECT clip) override;
  STDMETHODIMP AdjustRect(LPRECT rect) override;
  STDMETHODIMP OnDefWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // --- IOleControlSite ---
  STDMETHODIMP OnControlInfoChanged() override;
  STDMETHODIMP LockInPlaceActive(BOOL lock) override;
  STDMETHODIMP GetExtendedControl(IDispatch** control) override;
  STDMETHODIMP TransformCoords(POINTL* himetric, POINTF* container, DWORD flags) override;
  STDMETHODIMP TranslateAccelerator(MSG* msg, DWORD modifiers) override;
  STDMETHODIMP OnFocus(BOOL gotFocus) override;
  STDMETHODIMP ShowPropertyFrame() override;

  // --- IObjectWithSite ---
  STDMETHODIMP SetSite(IUnknown* site) override;
  STDMETHODIMP GetSite(REFIID iid, void** site) override;

  // --- IParseDisplayName, IOleContainer ---
  STDMETHODIMP ParseDisplayName(IBindCtx* context, LPOLESTR name, ULONG* eaten, IMoniker** moniker) override;
  STDMETHODIMP EnumObjects(DWORD flags, IEnumUnknown** objects) override;
  STDMETHODIMP LockContainer(BOOL lock) override;

  // --- IDocHostUIHandler ---
  STDMETHODIMP ShowContextMenu(DWORD id, POINT* point, IUnknown* target, IDispatch* reserved) override;
  STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override;
  STDMETHODIMP ShowUI(DWORD id, IOleInPlaceActiveObject* active, IOleCommandTarget* target, IOleInPlaceFrame* frame,
                      IOleInPlaceUIWindow* document) override;
  STDMETHODIMP HideUI() override;
  STDMETHODIMP UpdateUI() override;
  STDMETHODIMP EnableModeless(BOOL enable) override;
  STDMETHODIMP OnDocWindowActivate(BOOL activate) override;
  STDMETHODIMP OnFrameWindowActivate(BOOL activate) override;
  STDMETHODIMP ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frameWindow) override;
  STDMETHODIMP TranslateAccelerator(LPMSG msg, const GUID* group, DWORD command) override;
  STDMETHODIMP GetOptionKeyPath(LPOLESTR* key, DWORD reserved) override;
  STDMETHODIMP GetDropTarget(IDropTarget* target, IDropTarget** replacement) override;
  STDMETHODIMP GetExternal(IDispatch** external) override;
  STDMETHODIMP TranslateUrl(DWORD reserved, LPWSTR url, LPWSTR* translated) override;
  STDMETHODIMP FilterDataObject(IDataObject* data, IDataObject** replacement) override;

  // --- IOleCommandTarget ---
  STDMETHODIMP QueryStatus(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT* text) override;
  STDMETHODIMP Exec(const GUID* group, DWORD id, DWORD option, VARIANT* in, VARIANT* out) override;

 private:
  virtual ~TSActiveXCtrl();
  // The in-place activation the object asked for (windowless when |flags| has ACTIVATE_WINDOWLESS).
  HRESULT ActivateInPlace(DWORD flags);
  // Drops the in-place object and the host window after deactivation.
  void EndInPlace();
  void DestroyWindow();

  LONG refs_ = 1;
  TSActiveX* owner_;                                   // cleared by Detach
  std::unique_ptr<TSActiveXWnd> window_;               // the host child window, when windowed
  TSComPtr<IViewObject> view_;                         // one of the three view interfaces
  bool viewIsEx_ = false;                              // view_ is an IViewObjectEx
  bool viewIs2_ = false;                               // view_ is an IViewObject2 or better
  TSComPtr<IOleInPlaceObject> inPlaceObject_;          // while in-place active
  TSComPtr<IOleInPlaceObjectWindowless> windowlessInPlace_;  // the same object, when windowless
  TSComPtr<IUnknown> site_;                            // set through IObjectWithSite
  bool focused_ = false;
  bool captured_ = false;
  bool inPlaceActive_ = false;
  bool uiActive_ = false;
  bool locked_ = false;          // locked running by OleLockRunning
  bool inPlaceLocked_ = false;   // LockInPlaceActive
  bool windowless_ = false;
  HACCEL accelerators_ = nullptr;  // owned; made once for the frame information
};

// --- TSActiveXFrameWnd --------------------------------------------------------------

// TSActiveXFrameWnd is the in-place frame given to the control. It reaches
// the owner through the site, so it stays harmless after the owner is gone.
class TSActiveXFrameWnd : public IOleInPlaceFrame {
 public:
  // Holds a reference to |site|; starts with one reference.
  explicit TSActiveXFrameWnd(TSActiveXCtrl* site);

  // The object given to SetActiveObject, or null.
  IOleInPlaceActiveObject* activeObject() const { return active_.get(); }

  // --- IUnknown ---
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  // --- IOleWindow ---
  STDMETHODIMP GetWindow(HWND* hwnd) override;
  STDMETHODIMP ContextSensitiveHelp(BOOL enter) override;
  // --- IOleInPlaceUIWindow ---
  STDMETHODIMP GetBorder(LPRECT border) override;
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS widths) override;
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS widths) override;
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR name) override;
  // --- IOleInPlaceFrame ---
  STDMETHODIMP InsertMenus(HMENU shared, LPOLEMENUGROUPWIDTHS widths) override;
  STDMETHODIMP SetMenu(HMENU shared, HOLEMENU ole, HWND active) override;
  STDMETHODIMP RemoveMenus(HMENU shared) override;
  STDMETHODIMP SetStatusText(LPCOLESTR text) override;
  STDMETHODIMP EnableModeless(BOOL enable) override;
  STDMETHODIMP TranslateAccelerator(LPMSG msg, WORD id) override;

 private:
  virtual ~TSActiveXFrameWnd() = default;

  LONG refs_ = 1;
  TSComPtr<TSActiveXCtrl> site_;
  TSComPtr<IOleInPlaceActiveObject> active_;
};

// --- TSActiveXEnum -----------------------------------------------------------------

// TSActiveXEnum enumerates the one hosted object.
class TSActiveXEnum : public IEnumUnknown {
 public:
  // Holds a reference to |object| (may be null: nothing to enumerate); starts with one reference.
  TSActiveXEnum(IUnknown* object, ULONG position);

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP Next(ULONG count, IUnknown** items, ULONG* fetched) override;
  STDMETHODIMP Skip(ULONG count) override;
  STDMETHODIMP Reset() override;
  STDMETHODIMP Clone(IEnumUnknown** copy) override;

 private:
  virtual ~TSActiveXEnum() = default;

  LONG refs_ = 1;
  TSComPtr<IUnknown> object_;
  ULONG position_;
};

// --- TSActiveX ---------------------------------------------------------------------

// TSActiveX creates an OLE control from a CLSID or ProgID (optionally from a
// named DLL without registration), is its container through a
// TSActiveXCtrl site, activates it windowless (painted into the manager's
// buffer, fed window messages through the manager's filter hook) or in a
// TSActiveXWnd child window, and keeps its extent, rectangles and visibility
// in step with the control. The first paint of a live object sends
// notification 20 once.
class TSActiveX : public TSControl, public IMessageFilterUI {
 public:
  TSActiveX();
  // Releases the hosted control.
  ~TSActiveX() override;

  // Longest "clsid" attribute accepted; a longer one is refused whole.
  static constexpr size_t kMaxClsidText = 99;

  // --- Type ---
  int TypeCode() const override { return kTypeActiveX; }
  TSControl* CastTo(int code) override { return code == kTypeActiveX || code == kTypeControl ? this : nullptr; }

  // --- The hosted control ---
  // Sets the class (a zero GUID is ignored); creates at once unless creation is delayed.
  virtual bool SetClsid(const CLSID& clsid);
  // Creates the control, releasing any earlier one; false when nothing runs.
  virtual bool CreateHostedControl();
  // QueryInterface on the hosted control: E_POINTER for a null |out|, E_PENDING without a control.
  HRESULT QueryHostedControl(REFIID iid, void** out);
  // Takes the control out of place and lets go of it and of the site.
  virtual void ReleaseHostedControl();

  // --- Settings and state ---
  const CLSID& clsid() const { return clsid_; }
  bool created() const { return created_; }
  bool delayCreate() const { return delayCreate_; }
  void SetDelayCreate(bool delay);
  const std::wstring& moduleName() const { return moduleName_; }
  void SetModuleName(const std::wstring& name) { moduleName_ = name; }
  // The hosted control's IOleObject, or null (the control keeps the reference).
  IOleObject* oleObject() const { return oleObject_.get(); }
  // The site, or null (the control keeps the reference).
  TSActiveXCtrl* site() const { return site_; }
  // The window the control lives in: the host child window, or the manager's window when windowless.
  HWND hostWindow() const { return hostWindow_; }
  void set_hostWindow(HWND hwnd) { hostWindow_ = hwnd; }
  // The control's misc status for the content aspect (read at creation).
  DWORD miscStatus() const { return miscStatus_; }
  bool enable3dBorder() const { return enable3dBorder_; }
  bool dialogStyle() const { return dialogStyle_; }
  bool enableF5() const { return enableF5_; }
  bool enableScrollBar() const { return enableScrollBar_; }
  bool enableContextMenu() const { return enableContextMenu_; }
  bool enableScriptErrorBox() const { return enableScriptErrorBox_; }
  bool windowless() const { return windowless_; }
  bool firstPaintPending() const { return firstPaintPending_; }
  // The object offered to page scripts (not owned by the caller; the control keeps a reference).
  IDispatch* externalObject() const { return externalObject_.get(); }
  void SetExternalObject(IDispatch* object);
  // The manager's window, or null.
  HWND ManagerWindow() const;

  // --- TSControl ---
  void DescribeAccess(TSAccessInfo& info) const override;
  HWND AccessWindow(LONG& object) const override;
  // The attributes this class adds to its base class's.
  static const TSAttributeTable& Attributes();
  const TSAttributeTable& AttributeTable() const override { return Attributes(); }
  void Place(int l, int t, int r, int b) override;
  void SetVisible(bool visible) override;
  void SetShownByParent(bool shown) override;
  void Paint(HDC dc, const RECT& area) override;
  void TranslateAccelerator(const MSG& msg) override;

  // --- IMessageFilterUI ---
  LRESULT FilterMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

 protected:
  // Activates the control in place (verb -5) over the control's rectangle.
  HRESULT ActivateInPlace();
  // Passes the extent and the rectangles to the control and moves its window.
  void UpdatePosition();
  // Shows or hides the host child window with the control.
  void UpdateWindowVisibility();
  // Does the work of ReleaseHostedControl (also from the destructor).
  void ReleaseNow();

  CLSID clsid_ = {};
  bool created_ = false;
  bool delayCreate_ = true;
  TSComPtr<IOleObject> oleObject_;
  TSActiveXCtrl* site_ = nullptr;  // one reference held
  HWND hostWindow_ = nullptr;
  std::wstring moduleName_;
  DWORD miscStatus_ = 0;
  bool enable3dBorder_ = true;
  bool dialogStyle_ = false;  // nothing sets it
  bool enableF5_ = true;
  bool enableScrollBar_ = true;
  bool enableContextMenu_ = true;
  bool firstPaintPending_ = true;
  bool windowless_ = false;
  bool enableScriptErrorBox_ = true;
  TSComPtr<IDispatch> externalObject_;
  bool filtering_ = false;  // registered as the manager's message filter
  TSAnimationManager* filterManager_ = nullptr;  // the manager it is registered with

  friend class TSActiveXCtrl;
};

}  // namespace Tessera
