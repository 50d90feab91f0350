// TSWebBrowser and its event sink.
#include "ui/controls/WebBrowser.h"

#include <exdispid.h>
#include <ocidl.h>

namespace Tessera {

// OnTreeReady parses this class id with CLSIDFromString. If parsing fails, no browser is created.
const wchar_t kWebBrowserClsid[] = L"{8856F961-340A-11D0-A96B-00C04FD705A2}";

// TSWebBrowser::QueryInterface answers this interface id and IID_IUnknown only.
const IID kIidHtmlChangeNotify = {0x452e2e79, 0x864b, 0x4be3, {0xa6, 0x9b, 0x59, 0x78, 0xd1, 0x69, 0xdf, 0x69}};

// --- TSWebBrowserSink --------------------------------------------------------------

// TSWebBrowserSink receives the browser's events and hands method calls to
// its owner. The browser may keep it after the owner is gone; it then
// ignores everything.
class TSWebBrowserSink : public IDispatch {
 public:
  // The owner pointer carries no reference count. The owner's destructor detaches it before
  // dropping its own reference.
  explicit TSWebBrowserSink(TSWebBrowser* owner) : owner_(owner) {}

  // The owner is going.
  void Detach() { owner_ = nullptr; }

  // Both browser event dispinterfaces return the same IDispatch, so events from either connection
  // point reach Invoke. On failure *out stays null.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID_DWebBrowserEvents2 ||
        iid == DIID_DWebBrowserEvents)
      *out = static_cast<IDispatch*>(this);
    if (*out == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ::InterlockedIncrement(&refs_); }
  // The object deletes itself when the count reaches zero. The private destructor leaves Release
  // as the only way to delete it.
  STDMETHODIMP_(ULONG) Release() override {
    const LONG left = ::InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return left;
  }
  // No type information is offered, so callers must invoke by DISPID.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info != nullptr) *info = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // Only method calls are forwarded, and only while an owner is attached. Property gets and puts
  // are ignored.
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                      UINT*) override {
    if (owner_ != nullptr && (flags & DISPATCH_METHOD) != 0) {
      // The owner may go from inside a hook; hold on to this object meanwhile.
      AddRef();
      owner_->DispatchEvent(id, params);
      Release();
    }
    return E_NOTIMPL;
  }

 private:
  virtual ~TSWebBrowserSink() = default;

  // The count starts at 1, for the reference the owner holds in sink_.
  LONG refs_ = 1;
  TSWebBrowser* owner_;
};

// --- TSBrowserEventArgs ------------------------------------------------------------

TSBrowserEventArgs::TSBrowserEventArgs(const DISPPARAMS* params) {
  // DISPPARAMS stores arguments last to first, so walking down from cArgs makes index 0 the first
  // declared argument. A by-reference VARIANT is unwrapped one level. The stored pointers are
  // valid only during the dispatch.
  if (params == nullptr || params->rgvarg == nullptr) return;
  for (UINT i = params->cArgs; i > 0; --i) {
    const VARIANT* arg = &params->rgvarg[i - 1];
    if (V_VT(arg) == (VT_BYREF | VT_VARIANT) && V_VARIANTREF(arg) != nullptr) arg = V_VARIANTREF(arg);
    args_.push_back(arg);
  }
}

// An index out of range gives 0, as does any type not listed. Example: VT_UI4 holding 0xFFFFFFFF
// gives -1.
LONG TSBrowserEventArgs::IntAt(UINT index) const {
  const VARIANT* arg = at(index);
  if (arg == nullptr) return 0;
  switch (V_VT(arg)) {
    case VT_I4: return V_I4(arg);
    case VT_INT: return V_INT(arg);
    case VT_I4 | VT_BYREF: return V_I4REF(arg) != nullptr ? *V_I4REF(arg) : 0;
    case VT_I2: return V_I2(arg);
    case VT_UI4: return static_cast<LONG>(V_UI4(arg));
    default: return 0;
  }
}

// Any VARIANT_BOOL other than VARIANT_FALSE counts as true, whether held by value or by reference.
bool TSBrowserEventArgs::BoolAt(UINT index) const {
  const VARIANT* arg = at(index);
  if (arg == nullptr) return false;
  if (V_VT(arg) == VT_BOOL) return V_BOOL(arg) != VARIANT_FALSE;
  if (V_VT(arg) == (VT_BOOL | VT_BYREF)) return V_BOOLREF(arg) != nullptr && *V_BOOLREF(arg) != VARIANT_FALSE;
  return false;
}

// --- TSWebBrowser ------------------------------------------------------------------

TSWebBrowser::TSWebBrowser() : sink_(new TSWebBrowserSink(this)) {}

// Unsubscribing first stops the connection points from calling in. Detach covers references the
// browser still keeps to the sink, and Release then drops the owner's own reference.
TSWebBrowser::~TSWebBrowser() {
  Unsubscribe();
  sink_->Detach();
  sink_->Release();
  sink_ = nullptr;
  // The base destructor releases the hosted control.
}

// This works only after OnTreeReady has obtained browser_. One VT_EMPTY VARIANT is passed for all
// four optional arguments. The string is freed whatever Navigate returns.
bool TSWebBrowser::Navigate(const std::wstring& url) {
  if (!browser_) return false;
  BSTR address = ::SysAllocString(url.c_str());
  if (address == nullptr) return false;
  VARIANT empty;
  ::VariantInit(&empty);
  const HRESULT hr = browser_->Navigate(address, &empty, &empty, &empty, &empty);
  ::SysFreeString(address);
  return SUCCEEDED(hr);
}

// The ids come back in subscription order.
std::vector<IID> TSWebBrowser::SubscribedInterfaces() const {
  std::vector<IID> iids;
  for (const Subscription& s : subscriptions_) iids.push_back(s.iid);
  return iids;
}

// Argument 0 is the command and argument 1 its enabled flag. Calls with fewer than two arguments,
// and other commands, change nothing.
void TSWebBrowser::OnCommandStateChange(const TSBrowserEventArgs& args) {
  if (args.count() < 2) return;
  const LONG command = args.IntAt(0);
  if (command == CSC_NAVIGATEFORWARD) canGoForward_ = args.BoolAt(1);
  else if (command == CSC_NAVIGATEBACK) canGoBack_ = args.BoolAt(1);
}

void TSWebBrowser::OnNavigateError(const TSBrowserEventArgs&) { navigationError_ = true; }

// DispatchEvent maps each DISPID to its hook. Both navigate-complete ids share one hook, DISPID 0
// goes to OnEvent0, and unknown ids are ignored.
void TSWebBrowser::DispatchEvent(DISPID id, const DISPPARAMS* params) {
  const TSBrowserEventArgs args(params);
  switch (id) {
    case 0: OnEvent0(args); break;
    case DISPID_BEFORENAVIGATE: OnBeforeNavigate(args); break;
    case DISPID_NAVIGATECOMPLETE:
    case DISPID_NAVIGATECOMPLETE2: OnNavigateComplete(args); break;
    case DISPID_STATUSTEXTCHANGE: OnStatusTextChange(args); break;
    case DISPID_COMMANDSTATECHANGE: OnCommandStateChange(args); break;
    case DISPID_NEWWINDOW: OnNewWindow(args); break;
    case DISPID_PROGRESSCHANGE: OnProgressChange(args); break;
    case DISPID_TITLECHANGE: OnTitleChange(args); break;
    case DISPID_BEFORENAVIGATE2: OnBeforeNavigate2(args); break;
    case DISPID_NEWWINDOW2: OnNewWindow2(args); break;
    case DISPID_DOCUMENTCOMPLETE: OnDocumentComplete(args); break;
    case DISPID_NAVIGATEERROR: OnNavigateError(args); break;
    case DISPID_NEWWINDOW3: OnNewWindow3(args); break;
    default: break;
  }
}

// A subscription is recorded only when both the interface query and Advise succeed. It keeps the
// interface id, the cookie Unadvise needs, and the point.
bool TSWebBrowser::Subscribe(IConnectionPoint* point) {
  if (point == nullptr) return false;
  IID iid = IID_NULL;
  if (FAILED(point->GetConnectionInterface(&iid))) return false;
  DWORD cookie = 0;
  if (FAILED(point->Advise(static_cast<IDispatch*>(sink_), &cookie))) return false;
  point->AddRef();
  subscriptions_.push_back(Subscription{iid, cookie, TSComPtr<IConnectionPoint>(point)});
  return true;
}

// The list is swapped out before any Unadvise, so a call made meanwhile, or a later second call,
// finds it empty. browser_ is dropped last.
void TSWebBrowser::Unsubscribe() {
  // Each subscription is undone at its own point.
  std::vector<Subscription> subscriptions;
  subscriptions.swap(subscriptions_);
  for (Subscription& s : subscriptions) s.point->Unadvise(s.cookie);
  subscriptions.clear();
  browser_.Reset();
}

// The connections are undone before the base releases the hosted control.
void TSWebBrowser::ReleaseHostedControl() {
  Unsubscribe();
  TSActiveX::ReleaseHostedControl();
}

// The steps run in order: parse the class id, create the control, subscribe to every connection
// point, fall back to the two event interfaces, then query IWebBrowser2.
void TSWebBrowser::OnTreeReady() {
  // A second sink tells the tree again: the browser is made once.
  if (browser_) return;
  delayCreate_ = false;
  CLSID clsid = GUID_NULL;
  if (FAILED(::CLSIDFromString(const_cast<LPOLESTR>(kWebBrowserClsid), &clsid))) return;
  // Creates at once: creation is no longer delayed.
  clsid_ = clsid;
  if (!CreateHostedControl()) {
    // An object that failed to activate may still be there to talk to.
    if (!oleObject_) return;
  }
  TSComPtr<IConnectionPointContainer> container;
  if (container.QueryFrom(oleObject_.get(), IID_IConnectionPointContainer)) {
    TSComPtr<IEnumConnectionPoints> points;
    if (SUCCEEDED(container->EnumConnectionPoints(points.Out())) && points) {
      IConnectionPoint* point = nullptr;
      ULONG fetched = 0;
      // Points are fetched one at a time. The enumerator's reference is released after Subscribe,
      // which keeps its own.
      while (points->Next(1, &point, &fetched) == S_OK && fetched == 1 && point != nullptr) {
        Subscribe(point);
        point->Release();
        point = nullptr;
      }
    }
    // A browser that cannot list its points still finds the two event interfaces.
    if (subscriptions_.empty()) {
      for (const IID* iid : {&DIID_DWebBrowserEvents2, &DIID_DWebBrowserEvents}) {
        TSComPtr<IConnectionPoint> point;
        if (SUCCEEDED(container->FindConnectionPoint(*iid, point.Out())) && point) Subscribe(point.get());
      }
    }
  }
  // If the object does not answer IWebBrowser2, browser_ stays null, and Navigate returns false.
  browser_.QueryFrom(oleObject_.get(), IID_IWebBrowser2);
}

STDMETHODIMP TSWebBrowser::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (iid != IID_IUnknown && iid != kIidHtmlChangeNotify) return E_NOINTERFACE;
  *out = static_cast<IHTMLChangeNotify*>(this);
  return S_OK;
}

// The manager is told first. Only a windowed site that has a window and an object is UI-activated,
// with position_ as its rectangle.
void TSWebBrowser::SetFocus() {
  if (manager_ != nullptr) manager_->FocusControl(this, true);
  if (site_ != nullptr && !site_->windowless() && oleObject_) {
    const HWND hwnd = site_->window();
    if (hwnd != nullptr) {
      RECT rect = position_;
      oleObject_->DoVerb(OLEIVERB_UIACTIVATE, nullptr, site_, 0, hwnd, &rect);
    }
  }
}

// The browser adds no attributes: the list is empty and the table is chained to TSActiveX's.
const TSAttributeTable& TSWebBrowser::Attributes() {
  static const TSAttributeTable table(L"TSWebBrowser", &TSActiveX::Attributes(), {});
  return table;
}

}  // namespace Tessera
