// TSWebBrowser: the platform web browser hosted through TSActiveX.
#pragma once

#include <windows.h>
#include <exdisp.h>

#include <vector>

#include "ui/controls/ActiveX.h"

namespace Tessera {

// Type code of the web browser (TypeCode and CastTo).
enum TSWebBrowserTypeCode { kTypeWebBrowser = 19 };

// The browser's class, as braced text.
extern const wchar_t kWebBrowserClsid[];

class TSWebBrowserSink;

// IHTMLChangeNotify is the change notice a browser host offers its document:
// one operation, told that the document changed. The toolchain's headers do
// not declare it, so it is declared here.
struct IHTMLChangeNotify : public IUnknown {
  // The document changed.
  virtual HRESULT STDMETHODCALLTYPE Notify() = 0;
};

// The interface id this program gives IHTMLChangeNotify.
extern const IID kIidHtmlChangeNotify;

// TSBrowserEventArgs are the arguments of one browser event, in the order
// the event declares them (the dispatch call hands them over reversed), with
// references to variants already followed.
class TSBrowserEventArgs {
 public:
  // Reads |params|; null or empty parameters give no arguments.
  explicit TSBrowserEventArgs(const DISPPARAMS* params);
  UINT count() const { return static_cast<UINT>(args_.size()); }
  // Argument |index| in declaration order, or null when there are fewer.
  const VARIANT* at(UINT index) const { return index < args_.size() ? args_[index] : nullptr; }
  // Argument |index| as a 32-bit integer (0 when absent or of another kind).
  LONG IntAt(UINT index) const;
  // Argument |index| as a boolean (false when absent or of another kind).
  bool BoolAt(UINT index) const;

 private:
  std::vector<const VARIANT*> args_;  // not owned: valid during the call
};

// TSWebBrowser always hosts the platform web browser. It subscribes to the
// browser's events on every connection point it offers (or, when it cannot
// list them, on the two browser event interfaces), turns them into
// overridable hooks, tracks the back and forward command states and a
// navigation-error flag, and unsubscribes before the object is released.
class TSWebBrowser : public TSActiveX, public IHTMLChangeNotify {
 public:
  // The attributes of the class: none of its own, those of its base class.
  static const TSAttributeTable& Attributes();
  const TSAttributeTable& AttributeTable() const override { return Attributes(); }
  TSWebBrowser();
  // Unsubscribes, releases the browser, then the hosted control.
  ~TSWebBrowser() override;

  // --- Type ---
  int TypeCode() const override { return kTypeWebBrowser; }
  TSControl* CastTo(int code) override {
    return code == kTypeWebBrowser || code == kTypeActiveX || code == kTypeControl ? this : nullptr;
  }

  // --- Browser ---
  // The browser's IWebBrowser2, or null (the control keeps the reference).
  IWebBrowser2* browser() const { return browser_.get(); }
  // Navigates to |url|; false without a browser or when the browser refuses.
  bool Navigate(const std::wstring& url);
  bool navigationError() const { return navigationError_; }
  bool canGoBack() const { return canGoBack_; }
  bool canGoForward() const { return canGoForward_; }
  // The interfaces of the subscribed connection points, in order.
  std::vector<IID> SubscribedInterfaces() const;

  // --- Event hooks (arguments in declaration order) ---
  virtual void OnEvent0(const TSBrowserEventArgs&) {}
  virtual void OnStatusTextChange(const TSBrowserEventArgs&) {}
  virtual void OnProgressChange(const TSBrowserEventArgs&) {}
  // Command 1 is the forward state, command 2 the back state.
  virtual void OnCommandStateChange(const TSBrowserEventArgs& args);
  virtual void OnTitleChange(const TSBrowserEventArgs&) {}
  virtual void OnNavigateComplete(const TSBrowserEventArgs&) {}
  // Sets the navigation-error flag.
  virtual void OnNavigateError(const TSBrowserEventArgs& args);
  virtual void OnBeforeNavigate2(const TSBrowserEventArgs&) {}
  virtual void OnBeforeNavigate(const TSBrowserEventArgs&) {}
  virtual void OnDocumentComplete(const TSBrowserEventArgs&) {}
  virtual void OnNewWindow2(const TSBrowserEventArgs&) {}
  virtual void OnNewWindow3(const TSBrowserEventArgs&) {}
  virtual void OnNewWindow(const TSBrowserEventArgs&) {}

  // Routes one event by its dispatch id to its hook (the sink calls this).
  void DispatchEvent(DISPID id, const DISPPARAMS* params);

  // --- TSControl ---
  void OnTreeReady() override;
  void SetFocus() override;

  // --- TSActiveX ---
  void ReleaseHostedControl() override;

  // --- IHTMLChangeNotify ---
  // Answers IUnknown and IHTMLChangeNotify. The control's life is the
  // tree's: the reference count is not kept.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return 1; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // Not implemented: the browser's changes need nothing of the host.
  STDMETHODIMP Notify() override { return E_NOTIMPL; }

 private:
  struct Subscription {
    IID iid;
    DWORD cookie;
    TSComPtr<IConnectionPoint> point;
  };
  // Advises the sink on |point|; false when it refuses.
  bool Subscribe(IConnectionPoint* point);
  // Undoes every subscription and drops the browser.
  void Unsubscribe();

  TSComPtr<IWebBrowser2> browser_;
  TSWebBrowserSink* sink_ = nullptr;  // one reference held; its owner cleared on destruction
  std::vector<Subscription> subscriptions_;
  bool canGoBack_ = false;
  bool canGoForward_ = false;
  bool navigationError_ = false;
};

}  // namespace Tessera
