// A small in-process ActiveX control for the host tests. It writes every call
// it receives into a log that the tests read through TestControlLog, paints
// itself in one colour, hit-tests only the left half of its rectangle and
// activates windowless or in a window of its own, as TestControlSetup asks.
#include "tests/ui/activex/test_control/TestControl.h"

#include <ocidl.h>
#include <ole2.h>
#include <olectl.h>

#include <cstdio>
#include <string>

namespace {

// Module handle kept from DllMain; the window class and the registry path both use it.
HINSTANCE g_module = nullptr;
// The number of TestControl objects alive: each constructor adds one and each destructor takes one
// away.
LONG g_live = 0;
LONG g_locks = 0;
// Misc status and mode given by TestControlSetup. A control copies them when it is constructed, so
// a later Setup changes only controls created after it.
DWORD g_misc = 0;
DWORD g_mode = 0;
// The window made by the most recent windowed activation, or null once that window is destroyed.
HWND g_window = nullptr;
std::wstring g_log;
// Guards g_log, which Log, TestControlSetup and TestControlLog all touch. DllMain initialises it
// on process attach.
CRITICAL_SECTION g_logLock;

// Appends one formatted entry and a newline to the log. TestControlLog hands out the whole text,
// and the host tests split it into entries at each newline.
void Log(const wchar_t* format, ...) {
  wchar_t line[256];
  va_list args;
  va_start(args, format);
  // Writes at most 255 characters. A longer entry is cut short, and then the call need not leave a
  // terminator.
  _vsnwprintf(line, 255, format, args);
  va_end(args);
  // Ends the buffer whatever the formatting returned, so a cut entry still reads as a string.
  line[255] = 0;
  ::EnterCriticalSection(&g_logLock);
  g_log += line;
  g_log += L"\n";
  ::LeaveCriticalSection(&g_logLock);
}

const wchar_t kWindowClass[] = L"KimzuTestControlWnd";

// Serves the control's own child window, used only in windowed activation.
LRESULT CALLBACK ControlWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Fills the whole client area with the test colour, which the host tests compare against what
    // they read from the screen.
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(hwnd, &ps);
      RECT client;
      ::GetClientRect(hwnd, &client);
      HBRUSH brush = ::CreateSolidBrush(KIMZU_TEST_CONTROL_COLOUR);
      ::FillRect(dc, &client, brush);
      ::DeleteObject(brush);
      ::EndPaint(hwnd, &ps);
      return 0;
    }
    // Reports the background as erased, so nothing but the single fill in WM_PAINT reaches the
    // screen.
    case WM_ERASEBKGND:
      return 1;
    // A key that reaches this window is logged. The tests can then tell keys sent to the child
    // window from those passed through OnWindowMessage.
    case WM_KEYDOWN:
      Log(L"WindowKeyDown(0x%x)", static_cast<unsigned>(wParam));
      return 0;
    default:
      return ::DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// The control: one object answering every interface a host talks to.
class TestControl : public IOleObject,
                    public IOleInPlaceObjectWindowless,
                    public IOleInPlaceActiveObject,
                    public IViewObjectEx,
                    public IPersistStreamInit,
                    public IOleControl,
                    public IObjectWithSite {
 public:
  // The reference count starts at 1, for the creator. Misc status and mode are fixed from the
  // globals as they stand now.
  TestControl() : misc_(g_misc), mode_(g_mode) {
    ::InterlockedIncrement(&g_live);
    Log(L"Create");
  }

  // --- IUnknown ---
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // With kTestNoOleObject set, only IUnknown and IOleControl are answered. Every OLE interface
    // below is refused.
    const bool ole = (mode_ & kTestNoOleObject) == 0;
    // IUnknown always comes from one base, so every interface pointer of this object gives the
    // same identity when asked for IUnknown.
    if (iid == IID_IUnknown) *out = static_cast<IOleControl*>(this);
    else if (iid == IID_IOleObject && ole) *out = static_cast<IOleObject*>(this);
    else if ((iid == IID_IOleInPlaceObjectWindowless || iid == IID_IOleInPlaceObject || iid == IID_IOleWindow) && ole)
      *out = static_cast<IOleInPlaceObjectWindowless*>(this);
    else if (iid == IID_IOleInPlaceActiveObject && ole) *out = static_cast<IOleInPlaceActiveObject*>(this);
    else if (iid == IID_IViewObjectEx && ole && (mode_ & kTestNoViewEx) == 0) *out = static_cast<IViewObjectEx*>(this);
    else if ((iid == IID_IViewObject2 || iid == IID_IViewObject) && ole) *out = static_cast<IViewObjectEx*>(this);
    else if ((iid == IID_IPersistStreamInit || iid == IID_IPersist) && ole) *out = static_cast<IPersistStreamInit*>(this);
    else if (iid == IID_IOleControl) *out = static_cast<IOleControl*>(this);
    else if (iid == IID_IObjectWithSite && ole) *out = static_cast<IObjectWithSite*>(this);
    // Every successful query adds a reference, and the caller must release it.
    if (*out == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ::InterlockedIncrement(&refs_); }
  // Frees the object when the last reference goes and logs "Destroy" first. The destructor then
  // deactivates the control and releases both sites.
  STDMETHODIMP_(ULONG) Release() override {
    const LONG left = ::InterlockedDecrement(&refs_);
    if (left == 0) {
      Log(L"Destroy");
      delete this;
    }
    return left;
  }

  // --- IOleObject ---
  STDMETHODIMP SetClientSite(IOleClientSite* site) override {
    // The new site is added before the old one is released. Setting the same site twice cannot
    // drop it to zero in between.
    Log(site != nullptr ? L"SetClientSite(site)" : L"SetClientSite(null)");
    if (site != nullptr) site->AddRef();
    if (clientSite_ != nullptr) clientSite_->Release();
    clientSite_ = site;
    return S_OK;
  }
  // The caller gets its own reference. With no site it gets null and still S_OK.
  STDMETHODIMP GetClientSite(IOleClientSite** site) override {
    if (site == nullptr) return E_POINTER;
    *site = clientSite_;
    if (clientSite_ != nullptr) clientSite_->AddRef();
    return S_OK;
  }
  STDMETHODIMP SetHostNames(LPCOLESTR app, LPCOLESTR) override {
    Log(L"SetHostNames(%ls)", app != nullptr ? app : L"");
    return S_OK;
  }
  STDMETHODIMP Close(DWORD option) override {
    Log(L"Close(%lu)", option);
    return S_OK;
  }
  STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  // Logs the verb and the position when one is given, then activates in place for the three
  // activating verbs only.
  STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT pos) override {
    if (pos != nullptr)
      Log(L"DoVerb(%ld,%d,%d,%d,%d)", verb, pos->left, pos->top, pos->right, pos->bottom);
    else
      Log(L"DoVerb(%ld)", verb);
    (void)parent;
    if (verb != OLEIVERB_INPLACEACTIVATE && verb != OLEIVERB_UIACTIVATE && verb != OLEIVERB_SHOW) return S_OK;
    // Already active in place: a second activating verb does nothing.
    if (inPlaceSite_ != nullptr) return S_OK;
    // The site passed in takes priority over the one stored by SetClientSite. With neither present
    // the verb fails.
    IOleClientSite* from = site != nullptr ? site : clientSite_;
    if (from == nullptr) return E_UNEXPECTED;
    return Activate(from);
  }
  STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
  STDMETHODIMP Update() override { return S_OK; }
  STDMETHODIMP IsUpToDate() override { return S_OK; }
  STDMETHODIMP GetUserClassID(CLSID* clsid) override {
    if (clsid == nullptr) return E_POINTER;
    *clsid = kTestControlClsid;
    return S_OK;
  }
  STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
  STDMETHODIMP SetExtent(DWORD aspect, SIZEL* size) override {
    if (size == nullptr) return E_POINTER;
    Log(L"SetExtent(%lu,%ld,%ld)", aspect, size->cx, size->cy);
    return S_OK;
  }
  STDMETHODIMP GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  STDMETHODIMP Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP Unadvise(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  // Returns the misc status fixed at construction, which tells the host, for example, whether to
  // set the client site first.
  STDMETHODIMP GetMiscStatus(DWORD aspect, DWORD* status) override {
    if (status == nullptr) return E_POINTER;
    Log(L"GetMiscStatus(%lu)", aspect);
    *status = misc_;
    return S_OK;
  }
  STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // --- IOleWindow (shared by the in-place object and active object) ---
  STDMETHODIMP GetWindow(HWND* hwnd) override {
    // A windowless or inactive control has no window, so it answers E_FAIL with null.
    if (hwnd == nullptr) return E_POINTER;
    *hwnd = window_;
    return window_ != nullptr ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // --- IOleInPlaceObject ---
  STDMETHODIMP InPlaceDeactivate() override {
    // Destroys any child window and tells the in-place site, through Deactivate.
    Log(L"InPlaceDeactivate");
    Deactivate();
    return S_OK;
  }
  STDMETHODIMP UIDeactivate() override {
    Log(L"UIDeactivate");
    return S_OK;
  }
  STDMETHODIMP SetObjectRects(LPCRECT pos, LPCRECT) override {
    if (pos == nullptr) return E_POINTER;
    Log(L"SetObjectRects(%d,%d,%d,%d)", pos->left, pos->top, pos->right, pos->bottom);
    // The window follows the position rectangle: for example, 10,20,410,220 moves it to 10,20 with
    // a size of 400 x 200.
    rect_ = *pos;
    if (window_ != nullptr)
      ::MoveWindow(window_, pos->left, pos->top, pos->right - pos->left, pos->bottom - pos->top, TRUE);
    return S_OK;
  }
  STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }

  // --- IOleInPlaceObjectWindowless ---
  STDMETHODIMP OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    // Mouse messages log their client coordinates from lParam as signed values, so points left of
    // or above the origin stay negative. Other messages log wParam.
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST)
      Log(L"OnWindowMessage(0x%x,%d,%d)", message, static_cast<short>(LOWORD(lParam)),
          static_cast<short>(HIWORD(lParam)));
    else
      Log(L"OnWindowMessage(0x%x,0x%x)", message, static_cast<unsigned>(wParam));
    if (result != nullptr) *result = 0;
    // F9 is a key this control does not process: it says so with S_FALSE.
    if ((message == WM_KEYDOWN || message == WM_KEYUP) && wParam == VK_F9) return S_FALSE;
    return S_OK;
  }
  STDMETHODIMP GetDropTarget(IDropTarget**) override { return E_NOTIMPL; }

  // --- IOleInPlaceActiveObject ---
  STDMETHODIMP TranslateAccelerator(LPMSG msg) override {
    // Every accelerator is logged and declined with S_FALSE, so the host goes on to process the
    // message itself.
    if (msg == nullptr) return E_POINTER;
    Log(L"TranslateAccelerator(0x%x,0x%x)", msg->message, static_cast<unsigned>(msg->wParam));
    return S_FALSE;
  }
  STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }

  // --- IViewObject, IViewObject2, IViewObjectEx ---
  STDMETHODIMP Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds, LPCRECTL,
                    BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) override {
    // Paints only into the given bounds on the given DC, in the same colour as the window, and
    // logs the aspect and bounds.
    if (bounds == nullptr || dc == nullptr) return E_INVALIDARG;
    Log(L"Draw(%lu,%ld,%ld,%ld,%ld)", aspect, bounds->left, bounds->top, bounds->right, bounds->bottom);
    RECT r = {bounds->left, bounds->top, bounds->right, bounds->bottom};
    HBRUSH brush = ::CreateSolidBrush(KIMZU_TEST_CONTROL_COLOUR);
    ::FillRect(dc, &r, brush);
    ::DeleteObject(brush);
    return S_OK;
  }
  STDMETHODIMP GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE**) override { return E_NOTIMPL; }
  STDMETHODIMP Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP Unfreeze(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP SetAdvise(DWORD, DWORD, IAdviseSink*) override { return S_OK; }
  STDMETHODIMP GetAdvise(DWORD*, DWORD*, IAdviseSink**) override { return E_NOTIMPL; }
  STDMETHODIMP GetExtent(DWORD, LONG, DVTARGETDEVICE*, LPSIZEL) override { return E_NOTIMPL; }
  STDMETHODIMP GetRect(DWORD, LPRECTL) override { return E_NOTIMPL; }
  STDMETHODIMP GetViewStatus(DWORD* status) override {
    // Opaque: the host need not paint anything underneath this control.
    if (status == nullptr) return E_POINTER;
    *status = VIEWSTATUS_OPAQUE;
    return S_OK;
  }
  // Hits only the left half of the bounds.
  STDMETHODIMP QueryHitPoint(DWORD aspect, LPCRECT bounds, POINT point, LONG, DWORD* result) override {
    if (bounds == nullptr || result == nullptr) return E_POINTER;
    Log(L"QueryHitPoint(%lu,%d,%d)", aspect, point.x, point.y);
    RECT left = *bounds;
    // Splits the width in half. With bounds 10..410, right becomes 10 + 200 = 210, so x = 209 hits
    // and x = 210 is outside, because PtInRect excludes the right edge.
    left.right = bounds->left + (bounds->right - bounds->left) / 2;
    *result = ::PtInRect(&left, point) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
    return S_OK;
  }
  STDMETHODIMP QueryHitRect(DWORD, LPCRECT, LPCRECT, LONG, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP GetNaturalExtent(DWORD, LONG, DVTARGETDEVICE*, HDC, DVEXTENTINFO*, LPSIZEL) override {
    return E_NOTIMPL;
  }

  // --- IPersistStreamInit ---
  STDMETHODIMP GetClassID(CLSID* clsid) override { return GetUserClassID(clsid); }
  // Never dirty, so a host has nothing to save.
  STDMETHODIMP IsDirty() override { return S_FALSE; }
  STDMETHODIMP Load(LPSTREAM) override { return E_NOTIMPL; }
  STDMETHODIMP Save(LPSTREAM, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  STDMETHODIMP InitNew() override {
    Log(L"InitNew");
    return S_OK;
  }

  // --- IOleControl ---
  STDMETHODIMP GetControlInfo(CONTROLINFO*) override { return E_NOTIMPL; }
  STDMETHODIMP OnMnemonic(MSG*) override { return E_NOTIMPL; }
  STDMETHODIMP OnAmbientPropertyChange(DISPID) override { return S_OK; }
  STDMETHODIMP FreezeEvents(BOOL) override { return S_OK; }

  // --- IObjectWithSite ---
  STDMETHODIMP SetSite(IUnknown* site) override {
    // Same order as SetClientSite: add the new site, then release the old one.
    Log(site != nullptr ? L"SetSite(site)" : L"SetSite(null)");
    if (site != nullptr) site->AddRef();
    if (site_ != nullptr) site_->Release();
    site_ = site;
    return S_OK;
  }
  STDMETHODIMP GetSite(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // Asks the stored site for the interface. Without a site it fails and leaves the out pointer
    // null.
    return site_ != nullptr ? site_->QueryInterface(iid, out) : E_FAIL;
  }

 private:
  // Private, so only Release can destroy the object. An object released while active still
  // deactivates and tells its site.
  virtual ~TestControl() {
    Deactivate();
    if (clientSite_ != nullptr) clientSite_->Release();
    if (site_ != nullptr) site_->Release();
    ::InterlockedDecrement(&g_live);
  }

  // In-place activation as the mode asks: windowless through the
  // windowless site, else in a child window of the site's window.
  HRESULT Activate(IOleClientSite* from) {
    IOleInPlaceSiteWindowless* windowless = nullptr;
    IOleInPlaceSite* site = nullptr;
    HRESULT hr = E_FAIL;
    // Windowless activation is tried only when the mode asks for it and the site offers
    // IOleInPlaceSiteWindowless.
    if ((mode_ & kTestWindowless) != 0 &&
        SUCCEEDED(from->QueryInterface(IID_IOleInPlaceSiteWindowless, reinterpret_cast<void**>(&windowless)))) {
      // If the site refuses windowless activation, hr stays E_FAIL and the activation fails below;
      // nothing falls back to a window.
      if (windowless->CanWindowlessActivate() == S_OK) {
        BOOL redraw = FALSE;
        hr = windowless->OnInPlaceActivateEx(&redraw, ACTIVATE_WINDOWLESS);
        Log(L"OnInPlaceActivateEx=0x%lx", static_cast<unsigned long>(hr));
      }
      // The windowless site is also an IOleInPlaceSite and keeps the reference from the query,
      // released on failure or in Deactivate.
      site = windowless;
    } else if (SUCCEEDED(from->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&site)))) {
      hr = site->OnInPlaceActivate();
      Log(L"OnInPlaceActivate=0x%lx", static_cast<unsigned long>(hr));
    }
    // Failure on either path releases any site taken and returns the site's error, or E_FAIL if no
    // site was found.
    if (FAILED(hr) || site == nullptr) {
      if (site != nullptr) site->Release();
      return FAILED(hr) ? hr : E_FAIL;
    }
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* document = nullptr;
    RECT pos = {};
    RECT clip = {};
    OLEINPLACEFRAMEINFO info = {};
    // The size is set before the call. The log then records cb, the accelerator count and whether
    // a table came back, so tests can check what the site filled in.
    info.cb = sizeof(info);
    // The frame and document are released at once; the control needs only the logged values.
    if (SUCCEEDED(site->GetWindowContext(&frame, &document, &pos, &clip, &info))) {
      Log(L"GetWindowContext(%u,%u,%d)", info.cb, info.cAccelEntries, info.haccel != nullptr ? 1 : 0);
      if (frame != nullptr) frame->Release();
      if (document != nullptr) document->Release();
    }
    // The window depends on the mode alone. A windowless mode whose site lacks windowless support
    // activates through OnInPlaceActivate without any window.
    if ((mode_ & kTestWindowless) == 0) {
      HWND parent = nullptr;
      // The child is created on the site's window. It starts with zero size until SetObjectRects
      // positions it.
      site->GetWindow(&parent);
      WNDCLASSW wc = {};
      wc.lpfnWndProc = &ControlWndProc;
      wc.hInstance = g_module;
      wc.lpszClassName = kWindowClass;
      // Registration after the first fails because the class already exists, and the window is
      // still created from that class.
      wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
      ::RegisterClassW(&wc);
      window_ = ::CreateWindowExW(0, kWindowClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent, nullptr, g_module,
                                  nullptr);
      g_window = window_;
      Log(L"Window(%d)", window_ != nullptr ? 1 : 0);
    }
    // Holds the site's reference until Deactivate. Its presence marks the control as active for
    // DoVerb.
    inPlaceSite_ = site;
    return S_OK;
  }

  // Reverses Activate and may run more than once: each step checks its own member and clears it.
  void Deactivate() {
    if (window_ != nullptr) {
      ::DestroyWindow(window_);
      // g_window is cleared only if it still names this window, not one made by a later control.
      if (g_window == window_) g_window = nullptr;
      window_ = nullptr;
    }
    if (inPlaceSite_ != nullptr) {
      IOleInPlaceSite* site = inPlaceSite_;
      // The member is cleared before the site is called, so a site that answers by calling
      // InPlaceDeactivate finds nothing left to do.
      inPlaceSite_ = nullptr;
      site->OnInPlaceDeactivate();
      site->Release();
    }
  }

  // Starts at 1 for the creator's reference; see CreateInstance.
  LONG refs_ = 1;
  DWORD misc_;
  DWORD mode_;
  IOleClientSite* clientSite_ = nullptr;
  IUnknown* site_ = nullptr;
  IOleInPlaceSite* inPlaceSite_ = nullptr;
  HWND window_ = nullptr;
  RECT rect_ = {};
};

// The class factory of the one class.
class Factory : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The factory is a static object, so its counts are fixed values and it is never deleted.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // Aggregation is refused.
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    TestControl* control = new TestControl;
    // Trace of the count: construction 1, a successful query 2, the release 1, owned by the
    // caller. A failed query drops it to 0 here, so the object deletes itself and logs "Destroy".
    const HRESULT hr = control->QueryInterface(iid, out);
    control->Release();
    return hr;
  }
  // Keeps a count of server locks in g_locks.
  STDMETHODIMP LockServer(BOOL lock) override {
    if (lock) ::InterlockedIncrement(&g_locks);
    else ::InterlockedDecrement(&g_locks);
    return S_OK;
  }
};

Factory g_factory;

// Creates the key if needed and writes a string value; a null name writes the key's default value.
// The size counts the terminator: "Apartment" is 9 characters, so 10 wide characters, which is 20
// bytes.
bool SetValue(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& value) {
  HKEY key = nullptr;
  if (::RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const LONG rc = ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  ::RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

// Deletes a key and all its subkeys. Children go first, because RegDeleteKeyW removes only a key
// that has no subkeys.
void DeleteTree(HKEY root, const std::wstring& path) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  wchar_t name[256];
  for (;;) {
    DWORD size = 256;
    // Index 0 is read every time: each subkey is deleted at once, so the next one moves down to
    // index 0.
    if (::RegEnumKeyExW(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    // The path is given relative to the open key.
    DeleteTree(key, name);
  }
  ::RegCloseKey(key);
  ::RegDeleteKeyW(root, path.c_str());
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  // The lock must exist before any control is created or any test reads the log.
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = instance;
    ::InitializeCriticalSection(&g_logLock);
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // Only the one class is served, and every instance comes from the static factory.
  if (clsid != kTestControlClsid) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(iid, out);
}

// Never unloaded while the tests hold its log.
STDAPI DllCanUnloadNow() { return S_FALSE; }

// Registers the class and its ProgID in the classes root.
STDAPI DllRegisterServer() {
  wchar_t path[MAX_PATH];
  if (::GetModuleFileNameW(g_module, path, MAX_PATH) == 0) return E_FAIL;
  // The class key with its in-process path, threading model and ProgID, plus the ProgID key
  // pointing back to the class.
  const std::wstring clsidKey = std::wstring(L"CLSID\\") + KIMZU_TEST_CONTROL_CLSID;
  bool ok = SetValue(HKEY_CLASSES_ROOT, clsidKey, nullptr, L"Kimzu test control");
  ok = ok && SetValue(HKEY_CLASSES_ROOT, clsidKey + L"\\InprocServer32", nullptr, path);
  ok = ok && SetValue(HKEY_CLASSES_ROOT, clsidKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
  ok = ok && SetValue(HKEY_CLASSES_ROOT, clsidKey + L"\\ProgID", nullptr, KIMZU_TEST_CONTROL_PROGID);
  ok = ok && SetValue(HKEY_CLASSES_ROOT, KIMZU_TEST_CONTROL_PROGID, nullptr, L"Kimzu test control");
  ok = ok && SetValue(HKEY_CLASSES_ROOT, std::wstring(KIMZU_TEST_CONTROL_PROGID) + L"\\CLSID", nullptr,
                      KIMZU_TEST_CONTROL_CLSID);
  // The chain stops at the first write that fails and reports SELFREG_E_CLASS.
  return ok ? S_OK : SELFREG_E_CLASS;
}

// Succeeds even when neither key exists, since DeleteTree returns quietly if it cannot open a key.
STDAPI DllUnregisterServer() {
  DeleteTree(HKEY_CLASSES_ROOT, std::wstring(L"CLSID\\") + KIMZU_TEST_CONTROL_CLSID);
  DeleteTree(HKEY_CLASSES_ROOT, KIMZU_TEST_CONTROL_PROGID);
  return S_OK;
}

// Clears the log, then sets the misc status and mode for controls created afterwards.
void __cdecl TestControlSetup(DWORD miscStatus, DWORD mode) {
  ::EnterCriticalSection(&g_logLock);
  g_log.clear();
  ::LeaveCriticalSection(&g_logLock);
  g_misc = miscStatus;
  g_mode = mode;
}

// Returns the size needed in wide characters, including the terminator. The text is copied only
// when the buffer holds all of it. A log of "Create\n" needs 8, so callers first pass null to
// learn the size.
int __cdecl TestControlLog(wchar_t* buffer, int size) {
  ::EnterCriticalSection(&g_logLock);
  const int needed = static_cast<int>(g_log.size()) + 1;
  if (buffer != nullptr && size >= needed) ::memcpy(buffer, g_log.c_str(), needed * sizeof(wchar_t));
  ::LeaveCriticalSection(&g_logLock);
  return needed;
}

// The number of control objects not yet destroyed.
LONG __cdecl TestControlLive() { return g_live; }

// The most recent control window, or null if there is none.
HWND __cdecl TestControlWindow() { return g_window; }

}  // extern "C"
