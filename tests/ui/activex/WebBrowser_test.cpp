// Tests of TSWebBrowser with the platform's browser object: creation,
// subscription to its events, a navigation that ends in its error event,
// and the event arguments handed to the hooks.
#include "ui/controls/WebBrowser.h"

#include <gtest/gtest.h>

#include <exdispid.h>

#include "tests/ui/activex/HostFixture.h"
#include "ui/controls/Advert.h"

namespace Tessera {
namespace activex_test {
namespace {

using WebBrowser = HostTest;

// A browser that records the events reaching its hooks.
class RecordingBrowser : public TSWebBrowser {
 public:
  void OnBeforeNavigate2(const TSBrowserEventArgs& args) override {
    events.push_back(DISPID_BEFORENAVIGATE2);
    TSWebBrowser::OnBeforeNavigate2(args);
  }
  void OnNavigateError(const TSBrowserEventArgs& args) override {
    events.push_back(DISPID_NAVIGATEERROR);
    errorArgs = args.count();
    const VARIANT* url = args.at(1);
    if (url != nullptr && V_VT(url) == VT_BSTR && V_BSTR(url) != nullptr) errorUrl = V_BSTR(url);
    TSWebBrowser::OnNavigateError(args);
  }
  std::vector<DISPID> events;
  UINT errorArgs = 0;
  std::wstring errorUrl;
};

TEST_F(WebBrowser, BrowserIsCreatedSubscribedAndNavigatesToItsErrorEvent) {
  testing::TestWindow window;
  const HWND hwnd = window.Create(nullptr, L"browser", WS_POPUP, 0, 50, 50, 400, 300);
  ASSERT_NE(hwnd, nullptr);
  auto* browser = new RecordingBrowser;
  window.manager().AttachRoot(std::unique_ptr<TSControl>(browser));
  window.manager().AddNotifySink(&window);
  ASSERT_NE(browser->browser(), nullptr);
  ASSERT_NE(browser->oleObject(), nullptr);
  EXPECT_TRUE(browser->created());
  EXPECT_FALSE(browser->delayCreate());
  EXPECT_NE(browser->miscStatus() & OLEMISC_SETCLIENTSITEFIRST, 0u);
  // The browser offers no IViewObjectEx: the site keeps an IViewObject2.
  ASSERT_NE(browser->site(), nullptr);
  EXPECT_FALSE(browser->site()->viewIsEx());
  EXPECT_TRUE(browser->site()->viewIs2());
  // Both event interfaces are subscribed, whether listed or found one by one.
  const std::vector<IID> subscribed = browser->SubscribedInterfaces();
  EXPECT_NE(std::find(subscribed.begin(), subscribed.end(), DIID_DWebBrowserEvents2), subscribed.end());
  EXPECT_NE(std::find(subscribed.begin(), subscribed.end(), DIID_DWebBrowserEvents), subscribed.end());

  ::ShowWindow(hwnd, SW_SHOW);
  ::UpdateWindow(hwnd);
  Pump();
  ::UpdateWindow(hwnd);
  // Windowed, in the host child window over the whole client area.
  const HWND host = browser->hostWindow();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(::GetParent(host), hwnd);
  RECT rect;
  ::GetClientRect(host, &rect);
  EXPECT_EQ(rect.right, 400);
  EXPECT_EQ(rect.bottom, 300);
  int created = 0;
  for (int type : window.notifications) created += type == kNotifyActiveXCreated ? 1 : 0;
  EXPECT_EQ(created, 1);

  // Focus goes to the browser through the manager.
  browser->SetFocus();
  EXPECT_EQ(window.manager().FocusedControl(), browser);

  // Without an HTML engine every navigation ends in the error event (after
  // about ten seconds under Wine).
  const std::wstring url = L"http://127.0.0.1:9/missing";
  ASSERT_TRUE(browser->Navigate(url));
  EXPECT_TRUE(kimzu_test::WaitUntil(
      [&] {
        Pump();
        return browser->navigationError();
      },
      60000));
  EXPECT_NE(std::find(browser->events.begin(), browser->events.end(), DISPID_NAVIGATEERROR), browser->events.end());
  EXPECT_EQ(browser->errorArgs, 5u);
  EXPECT_EQ(browser->errorUrl, url);

  ::DestroyWindow(hwnd);
  Pump();
}

TEST_F(WebBrowser, EventArgumentsArriveInDeclarationOrderWithReferencesFollowed) {
  // rgvarg holds the arguments last first; the second is a reference to a variant.
  VARIANT inner;
  ::VariantInit(&inner);
  inner.vt = VT_BOOL;
  inner.boolVal = VARIANT_TRUE;
  VARIANT args[2];
  args[1].vt = VT_I4;  // the first argument: the command
  args[1].lVal = CSC_NAVIGATEBACK;
  args[0].vt = VT_BYREF | VT_VARIANT;  // the second: enabled
  args[0].pvarVal = &inner;
  DISPPARAMS params = {args, nullptr, 2, 0};
  const TSBrowserEventArgs read(&params);
  ASSERT_EQ(read.count(), 2u);
  EXPECT_EQ(read.IntAt(0), CSC_NAVIGATEBACK);
  EXPECT_TRUE(read.BoolAt(1));
  EXPECT_EQ(read.at(2), nullptr);
  EXPECT_EQ(read.IntAt(5), 0);

  DISPPARAMS none = {nullptr, nullptr, 3, 0};
  EXPECT_EQ(TSBrowserEventArgs(&none).count(), 0u);
  EXPECT_EQ(TSBrowserEventArgs(nullptr).count(), 0u);

  // Command state changes drive the back and forward states; errors the flag.
  TSWebBrowser browser;
  struct Case {
    LONG command;
    VARIANT_BOOL enabled;
    bool back;
    bool forward;
  } const cases[] = {{CSC_NAVIGATEBACK, VARIANT_TRUE, true, false},
                     {CSC_NAVIGATEFORWARD, VARIANT_TRUE, true, true},
                     {CSC_NAVIGATEBACK, VARIANT_FALSE, false, true},
                     {CSC_UPDATECOMMANDS, VARIANT_FALSE, false, true}};
  for (const Case& c : cases) {
    VARIANT pair[2];
    pair[1].vt = VT_I4;
    pair[1].lVal = c.command;
    pair[0].vt = VT_BOOL;
    pair[0].boolVal = c.enabled;
    DISPPARAMS p = {pair, nullptr, 2, 0};
    browser.DispatchEvent(DISPID_COMMANDSTATECHANGE, &p);
    EXPECT_EQ(browser.canGoBack(), c.back) << c.command;
    EXPECT_EQ(browser.canGoForward(), c.forward) << c.command;
  }
  // Too few arguments change nothing.
  browser.DispatchEvent(DISPID_COMMANDSTATECHANGE, &params);
  ASSERT_TRUE(browser.canGoBack());
  DISPPARAMS one = {args + 1, nullptr, 1, 0};
  browser.DispatchEvent(DISPID_COMMANDSTATECHANGE, &one);
  EXPECT_TRUE(browser.canGoBack());
  EXPECT_FALSE(browser.navigationError());
  browser.DispatchEvent(DISPID_NAVIGATEERROR, nullptr);
  EXPECT_TRUE(browser.navigationError());
}

TEST_F(WebBrowser, SkinTagsBuildTheHostControls) {
  SkinWindow w("<Window size=\"600,400\"><HorizontalLayout>"
               "<ActiveX id=\"1\" width=\"100\"/><WebBrowser id=\"2\" width=\"200\"/><Advert id=\"3\"/>"
               "</HorizontalLayout></Window>",
               false);
  struct Case {
    int id;
    int type;
  } const cases[] = {{1, kTypeActiveX}, {2, kTypeWebBrowser}, {3, kTypeAdvert}};
  for (const Case& c : cases) {
    TSControl* control = w.manager().ControlById(c.id);
    ASSERT_NE(control, nullptr) << c.id;
    EXPECT_EQ(control->TypeCode(), c.type);
  }
  TSControl* browser = w.manager().ControlById(2);
  EXPECT_EQ(browser->CastTo(kTypeActiveX), browser);
  EXPECT_EQ(browser->CastTo(kTypeWebBrowser), browser);
  EXPECT_EQ(browser->CastTo(kTypeControl), browser);
  EXPECT_EQ(browser->CastTo(kTypeContainer), nullptr);
  TSControl* advert = w.manager().ControlById(3);
  EXPECT_EQ(advert->CastTo(kTypeContainer), nullptr);
  EXPECT_EQ(advert->CastTo(kTypeAdvert), advert);
}

TEST(WebBrowserChangeNotify, AnswersTheInterfaceWhoseOneOperationIsNotImplemented) {
  TSWebBrowser browser;
  IUnknown* unknown = nullptr;
  ASSERT_EQ(browser.QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  ASSERT_NE(unknown, nullptr);
  IHTMLChangeNotify* notify = nullptr;
  ASSERT_EQ(unknown->QueryInterface(kIidHtmlChangeNotify, reinterpret_cast<void**>(&notify)), S_OK);
  ASSERT_NE(notify, nullptr);
  EXPECT_EQ(notify, static_cast<IHTMLChangeNotify*>(&browser));
  EXPECT_EQ(notify->Notify(), E_NOTIMPL);
  // Anything else is refused, and the out pointer cleared.
  void* other = &browser;
  EXPECT_EQ(notify->QueryInterface(IID_IDispatch, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(notify->QueryInterface(kIidHtmlChangeNotify, nullptr), E_POINTER);
  // The control lives as long as its tree holds it, whatever the count says.
  notify->AddRef();
  notify->Release();
  notify->Release();
  EXPECT_EQ(browser.TypeCode(), kTypeWebBrowser);
}

}  // namespace
}  // namespace activex_test
}  // namespace Tessera
