// Tests of TSActiveX and its site with our own test control: creation from
// a module and through the registry, the order of the calls the control
// receives, windowless painting and input, the host child window, the
// notification of the first paint and the release.
#include "ui/controls/ActiveX.h"

#include <gtest/gtest.h>
#include <olectl.h>

#include <cstdio>

#include "tests/ui/activex/HostFixture.h"

namespace Tessera {
namespace activex_test {
namespace {

using ActiveX = HostTest;

// Registers (or with "/u" unregisters) the test control with regsvr32; true when it exits with 0.
bool RunRegsvr32(const std::wstring& options) {
  // Starts regsvr32 with the given options and the control module's path in quotes, so a path with
  // spaces stays one argument; "/s" keeps it silent and "/u" unregisters.
  Tessera::UniqueHandle process =
      kimzu_test::StartProgram(L"C:\\windows\\system32\\regsvr32.exe", options + L" \"" + ControlDll() + L"\"");
  // If the program cannot be started there is no handle, and registration counts as failed.
  if (!process) return false;
  // Waits at most 60000 ms; only an exit code of 0 counts as success, so a timeout or a refused
  // registration both give false.
  return kimzu_test::WaitForExit(process.Get(), 60000) == 0;
}

// The skin places the control at left 10, top 20, right 410, bottom 220, which is 400 by 200
// pixels; the pixel, extent and log checks below all rest on those numbers.
TEST_F(ActiveX, WindowlessControlFromItsModulePaintsTakesHitMouseAndFocusedKeys) {
  Dll().Setup(0, kTestWindowless);
  SkinWindow w(OneControlSkin(ModuleAttributes() + " windowless=\"true\""));
  TSActiveX* ax = w.Control<TSActiveX>(1, kTypeActiveX);
  ASSERT_NE(ax, nullptr);
  ASSERT_NE(ax->oleObject(), nullptr);
  const RECT r = ax->GetRect();
  ASSERT_EQ(r.left, 10);
  ASSERT_EQ(r.top, 20);
  ASSERT_EQ(r.right, 410);
  ASSERT_EQ(r.bottom, 220);

  // The extent is in HIMETRIC units of 2540 per inch: at 96 dots per inch, 400 × 2540 / 96 =
  // 10583.3 gives 10583 and 200 × 2540 / 96 = 5291.7 gives 5292. DoVerb -5 is the in-place
  // activation verb, sent with the window rectangle.
  std::vector<std::string> log = Dll().Log();
  // Creation, in order: client site after initialisation, names, activation, site.
  const char* const order[] = {"Create", "GetMiscStatus(1)", "InitNew", "SetClientSite(site)",
                               "SetHostNames(UIActiveX)", "DoVerb(-5,10,20,410,220)", "OnInPlaceActivateEx=0x0",
                               "GetWindowContext(20,1,1)", "SetSite(site)", "SetExtent(1,10583,5292)",
                               "Draw(1,10,20,410,220)"};
  // Each entry must come after the one before it; starting at -1 only requires the first to be
  // present, and a missing entry gives -1 and fails.
  int last = -1;
  for (const char* entry : order) {
    const int at = IndexOf(log, entry);
    EXPECT_GT(at, last) << entry << " in " << Joined(log);
    last = at;
  }
  // SetObjectRects must appear, but its place in the order is not fixed.
  EXPECT_GE(IndexOf(log, "SetObjectRects(10,20,410,220)"), 0) << Joined(log);
  EXPECT_EQ(ax->site()->windowless(), true);
  // A windowless control has no window of its own, so its host window is the skin window itself.
  EXPECT_EQ(ax->hostWindow(), w.hwnd());

  // The control drew itself into the window, over its rectangle only.
  EXPECT_EQ(w.WindowPixel(10, 20), kControlPixel);
  // Right and bottom are exclusive: 409,219 is the last pixel inside the control and 410,220 the
  // first one outside it.
  EXPECT_EQ(w.WindowPixel(409, 219), kControlPixel);
  EXPECT_NE(w.WindowPixel(5, 5), kControlPixel);
  EXPECT_NE(w.WindowPixel(410, 220), kControlPixel);

  // Notification 20 once, however often it paints.
  w.Paint();
  w.Paint();
  // However many paints follow, the notification is sent once for this control.
  EXPECT_EQ(w.Sent(kNotifyActiveXCreated, ax), 1);

  // ShowObject draws the view object over the control's rectangle of the window.
  Dll().Setup(0, kTestWindowless);
  // Setting the control up again just before clears its log, so the log holds only what ShowObject
  // caused: a single Draw over the window rectangle.
  EXPECT_EQ(ax->site()->ShowObject(), S_OK);
  EXPECT_EQ(Dll().Log(), std::vector<std::string>{"Draw(1,10,20,410,220)"});

  // Mouse: only where the control's hit test says so (its left half).
  Dll().Setup(0, kTestWindowless);
  ::SendMessageW(w.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(20, 30));
  ::SendMessageW(w.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(21, 31));
  ::SendMessageW(w.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(300, 30));
  ::SendMessageW(w.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(500, 300));
  // The hit test accepts the left half, x from 10 up to 210. So 20 and 21 are forwarded with
  // window coordinates (0x200 is WM_MOUSEMOVE, 0x201 WM_LBUTTONDOWN). For 300 the control is asked
  // through QueryHitPoint and refuses, and 500,300 lies outside the rectangle.
  log = Dll().Log();
  EXPECT_GE(IndexOf(log, "OnWindowMessage(0x200,20,30)"), 0) << Joined(log);
  EXPECT_GE(IndexOf(log, "OnWindowMessage(0x201,21,31)"), 0) << Joined(log);
  EXPECT_GE(IndexOf(log, "QueryHitPoint(1,300,30)"), 0) << Joined(log);
  EXPECT_EQ(IndexOf(log, "OnWindowMessage(0x200,300,30)"), -1) << Joined(log);
  EXPECT_EQ(IndexOf(log, "OnWindowMessage(0x200,500,300)"), -1) << Joined(log);

  // Keys: only while the control has the focus.
  Dll().Setup(0, kTestWindowless);
  // Taking the focus away first makes the 'A' key arrive while no control is focused, so the
  // control must never see it.
  w.manager().FocusControl(nullptr, false);
  ::SendMessageW(w.hwnd(), WM_KEYDOWN, 'A', 0);
  w.manager().FocusControl(ax, false);
  ASSERT_TRUE(ax->IsFocused());
  ::SendMessageW(w.hwnd(), WM_KEYDOWN, 'B', 0);
  ::SendMessageW(w.hwnd(), WM_CHAR, 'b', 0);
  log = Dll().Log();
  // The log writes codes in hexadecimal: 0x100 is WM_KEYDOWN, 0x102 WM_CHAR, 0x41 and 0x42 the
  // keys 'A' and 'B', 0x62 the character 'b'.
  EXPECT_EQ(IndexOf(log, "OnWindowMessage(0x100,0x41)"), -1) << Joined(log);
  EXPECT_GE(IndexOf(log, "OnWindowMessage(0x100,0x42)"), 0) << Joined(log);
  EXPECT_GE(IndexOf(log, "OnWindowMessage(0x102,0x62)"), 0) << Joined(log);

  // Only S_OK means the control processed a message: a key it answers with
  // S_FALSE goes on to the window.
  Dll().Setup(0, kTestWindowless);
  LRESULT result = 0;
  // HandleWindowMessage returns true only for an S_OK answer. The control answers 'C' with S_OK
  // and F9 (0x78) with S_FALSE, so F9 gives false even though the control was asked.
  EXPECT_TRUE(w.manager().HandleWindowMessage(WM_KEYDOWN, 'C', 0, result));
  EXPECT_FALSE(w.manager().HandleWindowMessage(WM_KEYDOWN, VK_F9, 0, result));
  // A key-up the control does not process is also left to the window.
  EXPECT_FALSE(w.manager().HandleWindowMessage(WM_KEYUP, VK_F9, 0, result));
  log = Dll().Log();
  EXPECT_GE(IndexOf(log, "OnWindowMessage(0x100,0x78)"), 0) << Joined(log);  // it was asked
}

// With kTestNoViewEx the object offers IViewObject2 but not IViewObjectEx, so the site has no
// QueryHitPoint to call.
TEST_F(ActiveX, ObjectWithOnlyViewObject2IsHitTestedByItsRectangle) {
  Dll().Setup(0, kTestWindowless | kTestNoViewEx);
  SkinWindow w(OneControlSkin(ModuleAttributes() + " windowless=\"true\""));
  TSActiveX* ax = w.Control<TSActiveX>(1, kTypeActiveX);
  ASSERT_NE(ax, nullptr);
  ASSERT_NE(ax->site(), nullptr);
  EXPECT_FALSE(ax->site()->viewIsEx());
  EXPECT_TRUE(ax->site()->viewIs2());
  // Drawing still works through IViewObject2: a pixel inside the rectangle takes the control's
  // colour.
  EXPECT_EQ(w.WindowPixel(100, 100), kControlPixel);
  Dll().Setup(0, kTestWindowless | kTestNoViewEx);
  ::SendMessageW(w.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(300, 30));
  ::SendMessageW(w.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(500, 300));
  const std::vector<std::string> log = Dll().Log();
  // Without a hit-test call the rectangle alone decides. 300,30 lies inside 10..410 by 20..220 and
  // is forwarded, although the control's own hit test would refuse it; 500,300 lies outside and is
  // not.
  EXPECT_EQ(CountPrefix(log, "QueryHitPoint"), 0) << Joined(log);
  EXPECT_GE(IndexOf(log, "OnWindowMessage(0x200,300,30)"), 0) << Joined(log);
  EXPECT_EQ(IndexOf(log, "OnWindowMessage(0x200,500,300)"), -1) << Joined(log);
}

// Without the windowless attribute the control is windowed and lives in a child host window of the
// skin window.
TEST_F(ActiveX, WindowedControlLivesInAHostWindowAtItsRectangle) {
  Dll().Setup(0, 0);
  SkinWindow w(OneControlSkin(ModuleAttributes()));
  TSActiveX* ax = w.Control<TSActiveX>(1, kTypeActiveX);
  ASSERT_NE(ax, nullptr);
  ASSERT_NE(ax->site(), nullptr);
  const HWND host = ax->hostWindow();
  ASSERT_NE(host, nullptr);
  // For a windowed control the native window and the host window are the same window.
  EXPECT_EQ(ax->nativeWindow(), host);
  EXPECT_EQ(::GetParent(host), w.hwnd());
  wchar_t text[32] = {};
  ::GetWindowTextW(host, text, 32);
  // The host window's title is the host name the control receives in SetHostNames.
  EXPECT_STREQ(text, L"UIActiveX");
  ::GetClassNameW(host, text, 32);
  EXPECT_STREQ(text, L"TSActiveXWnd");
  RECT rect;
  ::GetWindowRect(host, &rect);
  ::MapWindowPoints(nullptr, w.hwnd(), reinterpret_cast<POINT*>(&rect), 2);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(rect.right, 410);
  EXPECT_EQ(rect.bottom, 220);
  EXPECT_TRUE(::IsWindowVisible(host));

  const std::vector<std::string> log = Dll().Log();
  EXPECT_GE(IndexOf(log, "OnInPlaceActivate=0x0"), 0) << Joined(log);
  EXPECT_GE(IndexOf(log, "Window(1)"), 0) << Joined(log);
  // Object rectangles of a windowed control are relative to the host window, so they start at 0,0
  // and measure 400 by 200, while the extent stays 10583 by 5292 HIMETRIC.
  EXPECT_GE(IndexOf(log, "SetObjectRects(0,0,400,200)"), 0) << Joined(log);
  EXPECT_GE(IndexOf(log, "SetExtent(1,10583,5292)"), 0) << Joined(log);
  EXPECT_EQ(CountPrefix(log, "Draw("), 0) << Joined(log);  // it paints its own window
  // The control's own window fills the host window.
  const HWND own = Dll().Window();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(::GetParent(own), host);
  RECT client;
  ::GetWindowRect(own, &client);
  // The control's own window takes the host window's full 400 by 200 pixels.
  EXPECT_EQ(client.right - client.left, 400);
  EXPECT_EQ(client.bottom - client.top, 200);

  // The host window gaining the focus UI-activates the control once.
  Dll().Setup(0, 0);
  ::SendMessageW(host, WM_SETFOCUS, 0, 0);
  // The first WM_SETFOCUS marks the site focused and sends exactly one call, the UI-activation
  // verb -4 with the window rectangle.
  EXPECT_TRUE(ax->site()->focused());
  EXPECT_EQ(Dll().Log(), std::vector<std::string>{"DoVerb(-4,10,20,410,220)"});
  ::SendMessageW(host, WM_KILLFOCUS, 0, 0);
  EXPECT_FALSE(ax->site()->focused());
  // Once the site's OnUIActivate has been called, a later WM_SETFOCUS sends no verb and the log
  // stays empty.
  EXPECT_EQ(ax->site()->OnUIActivate(), S_OK);
  Dll().Setup(0, 0);
  ::SendMessageW(host, WM_SETFOCUS, 0, 0);
  EXPECT_TRUE(Dll().Log().empty()) << Joined(Dll().Log());

  // Shown and hidden with the control.
  ax->SetVisible(false);
  // The host window follows both the control's own visibility and whether its parent shows it;
  // either one being false hides it.
  EXPECT_FALSE(::IsWindowVisible(host));
  ax->SetVisible(true);
  EXPECT_TRUE(::IsWindowVisible(host));
  ax->SetShownByParent(false);
  EXPECT_FALSE(::IsWindowVisible(host));
  ax->SetShownByParent(true);
  EXPECT_TRUE(::IsWindowVisible(host));

  // A new position moves the host window and passes the new extent.
  Dll().Setup(0, 0);
  // The new rectangle 30,40 to 130,140 is 100 by 100 pixels, so 100 × 2540 / 96 = 2645.8 gives
  // 2646 HIMETRIC each way, and the host-relative object rectangles become 0,0,100,100.
  ax->Place(30, 40, 130, 140);
  ::GetWindowRect(host, &rect);
  ::MapWindowPoints(nullptr, w.hwnd(), reinterpret_cast<POINT*>(&rect), 2);
  EXPECT_EQ(rect.left, 30);
  EXPECT_EQ(rect.bottom, 140);
  const std::vector<std::string> moved = Dll().Log();
  EXPECT_GE(IndexOf(moved, "SetExtent(1,2646,2646)"), 0) << Joined(moved);
  EXPECT_GE(IndexOf(moved, "SetObjectRects(0,0,100,100)"), 0) << Joined(moved);

  // Focus changes, visibility changes and the move do not send the creation notification again.
  EXPECT_EQ(w.Sent(kNotifyActiveXCreated, ax), 1);
}

// A host window answers WM_MOUSEACTIVATE with MA_ACTIVATE, but with 0 when the control's misc
// status holds OLEMISC_NOUIACTIVATE.
TEST_F(ActiveX, MouseActivationOfTheHostWindowFollowsTheMiscStatus) {
  struct Case {
    DWORD misc;
    LRESULT expected;
  } const cases[] = {{0, MA_ACTIVATE}, {OLEMISC_NOUIACTIVATE, 0}};
  for (const Case& c : cases) {
    Dll().Setup(c.misc, 0);
    SkinWindow w(OneControlSkin(ModuleAttributes()));
    TSActiveX* ax = w.Control<TSActiveX>(1, kTypeActiveX);
    ASSERT_NE(ax, nullptr);
    ASSERT_NE(ax->hostWindow(), nullptr);
    // The site keeps the misc status exactly as the control reported it.
    EXPECT_EQ(ax->miscStatus(), c.misc);
    const LRESULT answer =
        ::SendMessageW(ax->hostWindow(), WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(w.hwnd()),
                       MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    EXPECT_EQ(answer, c.expected) << "misc " << c.misc;
  }
}

// Each misc status gets a fresh window. With none, InitNew comes before SetClientSite, and
// OLEMISC_SETCLIENTSITEFIRST reverses them. OLEMISC_INVISIBLEATRUNTIME skips the activation verb,
// so the site is never in-place active.
TEST_F(ActiveX, CreationOrderFollowsTheMiscStatus) {
  struct Case {
    DWORD misc;
    bool siteFirst;
    bool activated;
  } const cases[] = {
      {0, false, true},
      {OLEMISC_SETCLIENTSITEFIRST, true, true},
      {OLEMISC_INVISIBLEATRUNTIME, false, false},
  };
  for (const Case& c : cases) {
    Dll().Setup(c.misc, kTestWindowless);
    SkinWindow w(OneControlSkin(ModuleAttributes() + " windowless=\"true\""));
    TSActiveX* ax = w.Control<TSActiveX>(1, kTypeActiveX);
    ASSERT_NE(ax, nullptr);
    ASSERT_NE(ax->oleObject(), nullptr);
    const std::vector<std::string> log = Dll().Log();
    const int site = IndexOf(log, "SetClientSite(site)");
    const int init = IndexOf(log, "InitNew");
    ASSERT_GE(site, 0) << Joined(log);
    ASSERT_GE(init, 0) << Joined(log);
    // Comparing the two positions checks the order in both directions with one expectation per
    // case.
    EXPECT_EQ(site < init, c.siteFirst) << "misc " << c.misc << ": " << Joined(log);
    EXPECT_EQ(CountPrefix(log, "DoVerb"), c.activated ? 1 : 0) << Joined(log);
    EXPECT_EQ(ax->site()->inPlaceActive(), c.activated);
    // In every case SetSite comes after SetHostNames.
    EXPECT_EQ(IndexOf(log, "SetSite(site)") > IndexOf(log, "SetHostNames(UIActiveX)"), true) << Joined(log);
    // A control that is not activated draws nothing.
    EXPECT_EQ(w.WindowPixel(100, 100) == kControlPixel, c.activated);
  }
}

// Runs once windowless and once windowed; only the windowed case has a host window of its own that
// must be destroyed.
TEST_F(ActiveX, ReleaseTakesTheControlDownInOrderAndLeavesNothing) {
  struct Case {
    DWORD mode;
    const char* attributes;
  } const cases[] = {{kTestWindowless, " windowless=\"true\""}, {0, ""}};
  for (const Case& c : cases) {
    Dll().Setup(0, c.mode);
    SkinWindow w(OneControlSkin(ModuleAttributes() + c.attributes));
    TSActiveX* ax = w.Control<TSActiveX>(1, kTypeActiveX);
    ASSERT_NE(ax, nullptr);
    // Live counts test-control objects still alive; exactly one exists before the release.
    ASSERT_EQ(Dll().Live(), 1);
    TSActiveXCtrl* site = ax->site();
    ASSERT_NE(site, nullptr);
    site->AddRef();  // kept to ask it after the release
    const HWND host = site->window();
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* document = nullptr;
    RECT pos = {}, clip = {};
    OLEINPLACEFRAMEINFO info = {};
    // GetWindowContext hands out a frame with a reference the test must release. It gives no
    // document window, and its frame window is the skin window.
    ASSERT_EQ(site->GetWindowContext(&frame, &document, &pos, &clip, &info), S_OK);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(document, nullptr);
    EXPECT_EQ(info.hwndFrame, w.hwnd());
    HWND frameWindow = nullptr;
    EXPECT_EQ(frame->GetWindow(&frameWindow), S_OK);
    EXPECT_EQ(frameWindow, w.hwnd());
    // One accelerator table for every call.
    EXPECT_EQ(info.haccel, site->accelerators());
    EXPECT_NE(info.haccel, nullptr);

    Dll().Setup(0, c.mode);
    // The release must deactivate in place, clear the site, close and clear the client site, in
    // that order.
    ax->ReleaseHostedControl();
    const std::vector<std::string> log = Dll().Log();
    const char* const order[] = {"InPlaceDeactivate", "SetSite(null)", "Close(1)", "SetClientSite(null)"};
    int last = -1;
    for (const char* entry : order) {
      const int at = IndexOf(log, entry);
      EXPECT_GT(at, last) << entry << " in " << Joined(log);
      last = at;
    }
    EXPECT_EQ(ax->oleObject(), nullptr);
    EXPECT_EQ(ax->site(), nullptr);
    EXPECT_EQ(ax->hostWindow(), nullptr);
    EXPECT_EQ(ax->nativeWindow(), nullptr);
    // The check is skipped when the site had no window to destroy.
    if (host != nullptr) {
      EXPECT_FALSE(::IsWindow(host));
    }
    // The accelerator table handed out in GetWindowContext is gone after the release.
    EXPECT_EQ(site->accelerators(), nullptr);
    // The site without its owner answers nothing, and neither does the frame.
    HWND hwnd = nullptr;
    // A site or frame left without its owner answers E_UNEXPECTED, while a null out pointer is
    // still reported as E_POINTER.
    EXPECT_EQ(site->GetWindow(&hwnd), E_UNEXPECTED);
    EXPECT_EQ(frame->GetWindow(&frameWindow), E_UNEXPECTED);
    EXPECT_EQ(site->GetWindow(nullptr), E_POINTER);
    frame->Release();
    site->Release();
    // Live is checked only after the test has dropped its own references to the frame and the
    // site.
    EXPECT_EQ(Dll().Live(), 0) << Joined(Dll().Log());

    // The filter is gone: the window's mouse messages no longer reach anything.
    Dll().Setup(0, c.mode);
    ::SendMessageW(w.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(20, 30));
    w.Paint();
    // Neither a mouse move nor a paint reaches the released control: its fresh log stays empty.
    EXPECT_TRUE(Dll().Log().empty()) << Joined(Dll().Log());
  }
}

// Closing the window at the end of the block releases the control without an explicit call, and
// the object's Destroy is logged after SetClientSite(null).
TEST_F(ActiveX, DestroyingTheWindowReleasesTheControl) {
  Dll().Setup(0, kTestWindowless);
  {
    SkinWindow w(OneControlSkin(ModuleAttributes() + " windowless=\"true\""));
    ASSERT_EQ(Dll().Live(), 1);
  }
  const std::vector<std::string> log = Dll().Log();
  EXPECT_EQ(Dll().Live(), 0) << Joined(log);
  EXPECT_GE(IndexOf(log, "Close(1)"), 0) << Joined(log);
  EXPECT_GT(IndexOf(log, "Destroy"), IndexOf(log, "SetClientSite(null)")) << Joined(log);
}

// Builds the skin directly, without SkinWindow, so the check can run before any layout happens.
TEST_F(ActiveX, DelayCreateFalseCreatesWhileTheSkinIsBuilt) {
  Dll().Setup(0, 0);
  testing::TestWindow window;
  const HWND hwnd = window.Create(nullptr, L"delay", WS_POPUP, 0, 0, 0, 300, 200);
  TSSkinBuilder builder(ControlTags());
  // Control 1 gives modulename, then delaycreate="false", then clsid; control 3 gives the module
  // attributes first and delaycreate="false" last; control 2 keeps the default delayed creation.
  std::unique_ptr<TSControl> root = builder.BuildSkinFromText(
      &window.manager(), nullptr,
      "<Window><Container><ActiveX id=\"1\" modulename=\"" + Narrow(ControlDll()) +
          "\" delaycreate=\"false\" clsid=\"" + Narrow(KIMZU_TEST_CONTROL_CLSID) +
          "\"/><ActiveX id=\"2\" " + ModuleAttributes() + "/><ActiveX id=\"3\" " + ModuleAttributes() +
          " delaycreate=\"false\"/></Container></Window>",
      "");
  ASSERT_NE(root, nullptr);
  // Before any layout: the first and third exist (whichever attribute came
  // first), the delayed one does not.
  const std::vector<std::string> log = Dll().Log();
  // Two Create calls and two live objects: controls 1 and 3, and not control 2.
  EXPECT_EQ(CountPrefix(log, "Create"), 2) << Joined(log);
  EXPECT_EQ(Dll().Live(), 2);
  // Freeing the control tree releases both objects; the window is destroyed only after the tree
  // built on its manager.
  root.reset();
  EXPECT_EQ(Dll().Live(), 0);
  ::DestroyWindow(hwnd);
}

// A ProgID that is not registered: creation is tried, fails, and the control still counts as
// created, with no object.
TEST_F(ActiveX, UnknownProgIdLeavesAnEmptyControlThatIsNotCreatedAgain) {
  Dll().Setup(0, kTestWindowless);
  SkinWindow w(OneControlSkin("clsid=\"Kimzu.NoSuchControl\" windowless=\"true\""));
  TSActiveX* ax = w.Control<TSActiveX>(1, kTypeActiveX);
  ASSERT_NE(ax, nullptr);
  EXPECT_TRUE(ax->created());
  EXPECT_EQ(ax->oleObject(), nullptr);
  EXPECT_EQ(ax->site(), nullptr);
  // out starts as a non-null value so the check shows that QueryHostedControl writes null when it
  // returns E_PENDING.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(ax->QueryHostedControl(IID_IUnknown, &out), E_PENDING);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(ax->QueryHostedControl(IID_IUnknown, nullptr), E_POINTER);
  // A class given later does not make the next layout try again.
  ax->SetAttribute(L"modulename", ControlDll());
  ax->SetAttribute(L"clsid", KIMZU_TEST_CONTROL_CLSID);
  EXPECT_EQ(ax->clsid(), kTestControlClsid);
  ax->Place(10, 20, 410, 220);
  w.Paint();
  EXPECT_EQ(ax->oleObject(), nullptr);
  EXPECT_TRUE(Dll().Log().empty()) << Joined(Dll().Log());
  // Nothing was created, so no notification is sent and nothing is drawn.
  EXPECT_EQ(w.Sent(kNotifyActiveXCreated, ax), 0);
  EXPECT_NE(w.WindowPixel(100, 100), kControlPixel);
}

TEST_F(ActiveX, ObjectWithoutOleObjectLeavesTheControlEmpty) {
  // With kTestNoOleObject the object lacks IOleObject: it is created, asked for it, and released
  // at once, so no object stays alive and no notification follows.
  Dll().Setup(0, kTestNoOleObject);
  SkinWindow w(OneControlSkin(ModuleAttributes()));
  TSActiveX* ax = w.Control<TSActiveX>(1, kTypeActiveX);
  ASSERT_NE(ax, nullptr);
  EXPECT_TRUE(ax->created());
  EXPECT_EQ(ax->oleObject(), nullptr);
  EXPECT_EQ(Dll().Live(), 0);  // created, asked, let go
  EXPECT_EQ(w.Sent(kNotifyActiveXCreated, ax), 0);
}

// A control with no manager and no window: once the class is known, Place alone creates it.
TEST_F(ActiveX, WithoutAManagerAWindowlessControlDrawsAndFiltersNothing) {
  Dll().Setup(0, kTestWindowless);
  TSActiveX ax;
  ax.SetAttribute(L"windowless", L"true");
  ax.SetAttribute(L"modulename", ControlDll());
  ax.SetAttribute(L"clsid", KIMZU_TEST_CONTROL_CLSID);
  // Place(5,5,45,25) makes the control 40 by 20 pixels.
  ax.Place(5, 5, 45, 25);
  ASSERT_NE(ax.oleObject(), nullptr);
  ASSERT_NE(ax.site(), nullptr);
  EXPECT_TRUE(ax.site()->windowless());
  EXPECT_EQ(ax.hostWindow(), nullptr);
  testing::Canvas canvas(50, 30);
  // Paint draws into the 50 by 30 canvas: 5,5 and 44,24 lie inside, while 45,25 lies just outside
  // and keeps the canvas value 0.
  ax.Paint(canvas.dc(), RECT{0, 0, 50, 30});
  EXPECT_EQ(canvas.At(5, 5), kControlPixel);
  EXPECT_EQ(canvas.At(44, 24), kControlPixel);
  EXPECT_EQ(canvas.At(45, 25), 0u);
  EXPECT_TRUE(ax.firstPaintPending());  // nothing to tell without a manager
}

TEST_F(ActiveX, AttributesSetTheSwitchesAndLongClassTextIsRefused) {
  TSActiveX ax;
  // By default creation is delayed, every enable switch is on and windowless is off.
  EXPECT_TRUE(ax.delayCreate());
  EXPECT_TRUE(ax.enableF5());
  EXPECT_TRUE(ax.enableContextMenu());
  EXPECT_TRUE(ax.enable3dBorder());
  EXPECT_TRUE(ax.enableScrollBar());
  EXPECT_TRUE(ax.enableScriptErrorBox());
  EXPECT_FALSE(ax.windowless());
  struct Case {
    const wchar_t* name;
    // A pointer to a const getter, called through (ax.*c.get)().
    bool (TSActiveX::*get)() const;
  } const cases[] = {
      {L"enablef5", &TSActiveX::enableF5},           {L"enablecontextmenu", &TSActiveX::enableContextMenu},
      {L"enable3dborder", &TSActiveX::enable3dBorder}, {L"enablescrollbar", &TSActiveX::enableScrollBar},
      {L"enablejsmsgbox", &TSActiveX::enableScriptErrorBox}, {L"windowless", &TSActiveX::windowless},
  };
  // Each switch is set to "false", then "true", then "TRUE": only the lower-case "true" turns it
  // on, and the upper-case form reads as false.
  for (const Case& c : cases) {
    ax.SetAttribute(c.name, L"false");
    EXPECT_FALSE((ax.*c.get)()) << c.name;
    ax.SetAttribute(c.name, L"true");
    EXPECT_TRUE((ax.*c.get)()) << c.name;
    ax.SetAttribute(c.name, L"TRUE");
    EXPECT_FALSE((ax.*c.get)()) << c.name;
  }
  ax.SetAttribute(L"clsid", KIMZU_TEST_CONTROL_CLSID);
  EXPECT_EQ(ax.clsid(), kTestControlClsid);
  // Setting the class does not create the control while delayCreate is on.
  EXPECT_FALSE(ax.created());  // delayed
  // 100 characters: refused whole, the class stays.
  std::wstring longText = L"{8856F961-340A-11D0-A96B-00C04FD705A2}";
  // The 38-character class text, padded with spaces to exactly 100 characters, is refused whole,
  // so the earlier class stays.
  longText.append(100 - longText.size(), L' ');
  ax.SetAttribute(L"clsid", longText);
  EXPECT_EQ(ax.clsid(), kTestControlClsid);
  // The zero class is ignored.
  ax.SetAttribute(L"clsid", L"{00000000-0000-0000-0000-000000000000}");
  // A class of all zeros leaves the earlier class in place.
  EXPECT_EQ(ax.clsid(), kTestControlClsid);
  EXPECT_EQ(ax.TypeCode(), kTypeActiveX);
  // CastTo returns the control itself for its own type and for the control base type, and null for
  // a container.
  EXPECT_EQ(ax.CastTo(kTypeActiveX), &ax);
  EXPECT_EQ(ax.CastTo(kTypeControl), &ax);
  EXPECT_EQ(ax.CastTo(kTypeContainer), nullptr);
}

TEST_F(ActiveX, ContainerEnumeratesTheOneHostedObject) {
  Dll().Setup(0, kTestWindowless);
  SkinWindow w(OneControlSkin(ModuleAttributes() + " windowless=\"true\""));
  TSActiveX* ax = w.Control<TSActiveX>(1, kTypeActiveX);
  ASSERT_NE(ax, nullptr);
  ASSERT_NE(ax->site(), nullptr);
  IOleContainer* container = nullptr;
  ASSERT_EQ(ax->site()->GetContainer(&container), S_OK);
  IEnumUnknown* objects = nullptr;
  ASSERT_EQ(container->EnumObjects(OLECONTF_EMBEDDINGS, &objects), S_OK);
  IUnknown* items[2] = {};
  // fetched starts at 7 so the check shows that Next writes the count: asking for two items yields
  // one and S_FALSE.
  ULONG fetched = 7;
  EXPECT_EQ(objects->Next(2, items, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u);
  IUnknown* identity = nullptr;
  IUnknown* expected = nullptr;
  // COM identity is compared through IUnknown pointers from QueryInterface, because other
  // interface pointers of one object may differ.
  items[0]->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
  ax->QueryHostedControl(IID_IUnknown, reinterpret_cast<void**>(&expected));
  EXPECT_EQ(identity, expected);
  identity->Release();
  expected->Release();
  // The two QueryInterface calls and the enumerated item each hold a reference of their own, so
  // there are three releases.
  items[0]->Release();
  EXPECT_EQ(objects->Next(1, items, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(objects->Reset(), S_OK);
  EXPECT_EQ(objects->Skip(1), S_OK);
  // After Reset and Skip(1) the one item has been passed, so Next gives S_FALSE; a null count
  // pointer is accepted when one element is asked for.
  EXPECT_EQ(objects->Next(1, items, nullptr), S_FALSE);
  EXPECT_EQ(objects->Reset(), S_OK);
  // Skipping two past a list of one returns S_FALSE.
  EXPECT_EQ(objects->Skip(2), S_FALSE);
  objects->Release();
  container->Release();
}

// A windowed control whose own window holds the keyboard focus while the manager's focus is on the
// control.
TEST_F(ActiveX, FocusedHostGetsAcceleratorsFromTheLoopExceptPlainKeys) {
  Dll().Setup(0, 0);
  SkinWindow w(OneControlSkin(ModuleAttributes()));
  TSActiveX* ax = w.Control<TSActiveX>(1, kTypeActiveX);
  ASSERT_NE(ax, nullptr);
  const HWND own = Dll().Window();
  ASSERT_NE(own, nullptr);
  ::SetForegroundWindow(w.hwnd());
  ::SetFocus(own);
  ASSERT_EQ(::GetFocus(), own);
  w.manager().FocusControl(ax, false);
  ASSERT_EQ(w.manager().FocusedControl(), ax);
  // Pending messages are handled before the control is set up again, so the log holds only the
  // posted keys.
  Pump();
  Dll().Setup(0, 0);
  const WPARAM keys[] = {VK_F5, VK_RETURN, VK_BACK, VK_PRIOR, VK_NEXT};
  // WM_QUIT is retrieved only once no other posted message waits, so RunMessageLoop handles all
  // five keys before it returns.
  for (WPARAM key : keys) ::PostMessageW(own, WM_KEYDOWN, key, 0);
  ::PostQuitMessage(0);
  TSAnimationManager::RunMessageLoop();
  const std::vector<std::string> log = Dll().Log();
  // F5 (0x74) goes through the control's TranslateAccelerator, while Enter, Backspace, Page Up and
  // Page Down skip it and reach the control's window as plain key-downs.
  EXPECT_GE(IndexOf(log, "TranslateAccelerator(0x100,0x74)"), 0) << Joined(log);
  for (WPARAM key : {VK_RETURN, VK_BACK, VK_PRIOR, VK_NEXT}) {
    char entry[64];
    // Entries are built in lower-case hexadecimal, matching the log's format.
    snprintf(entry, sizeof(entry), "TranslateAccelerator(0x100,0x%x)", static_cast<unsigned>(key));
    EXPECT_EQ(IndexOf(log, entry), -1) << entry << " in " << Joined(log);
    snprintf(entry, sizeof(entry), "WindowKeyDown(0x%x)", static_cast<unsigned>(key));
    EXPECT_GE(IndexOf(log, entry), 0) << entry << " in " << Joined(log);
  }
}

// The site's answers to the document-host and command-target questions.
TEST_F(ActiveX, SiteAnswersTheBrowserSwitches) {
  Dll().Setup(0, 0);
  SkinWindow w(OneControlSkin(ModuleAttributes()));
  TSActiveX* ax = w.Control<TSActiveX>(1, kTypeActiveX);
  ASSERT_NE(ax, nullptr);
  TSActiveXCtrl* site = ax->site();
  ASSERT_NE(site, nullptr);

  // Context menu: S_FALSE lets the control show its own.
  struct MenuCase {
    const wchar_t* value;
    HRESULT expected;
  } const menus[] = {{L"true", S_FALSE}, {L"false", S_OK}};
  for (const MenuCase& c : menus) {
    ax->SetAttribute(L"enablecontextmenu", c.value);
    POINT p = {1, 1};
    // An enabled menu gives S_FALSE so the control shows its own; a disabled one gives S_OK,
    // reporting the menu as handled by the host.
    EXPECT_EQ(site->ShowContextMenu(CONTEXT_MENU_DEFAULT, &p, nullptr, nullptr), c.expected) << c.value;
  }

  // Host information flags.
  struct InfoCase {
    const wchar_t* border;
    const wchar_t* scroll;
    DWORD flags;
  } const infos[] = {{L"true", L"true", 0},
                     {L"false", L"true", DOCHOSTUIFLAG_NO3DBORDER},
                     {L"true", L"false", DOCHOSTUIFLAG_SCROLL_NO},
                     {L"false", L"false", DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO}};
  for (const InfoCase& c : infos) {
    ax->SetAttribute(L"enable3dborder", c.border);
    ax->SetAttribute(L"enablescrollbar", c.scroll);
    DOCHOSTUIINFO info = {};
    info.cbSize = sizeof(info);
    EXPECT_EQ(site->GetHostInfo(&info), S_OK);
    // Each switch turned off adds one flag: no 3D border adds DOCHOSTUIFLAG_NO3DBORDER and no
    // scroll bar adds DOCHOSTUIFLAG_SCROLL_NO; both on leave 0.
    EXPECT_EQ(info.dwFlags, c.flags);
  }
  EXPECT_EQ(site->GetHostInfo(nullptr), E_POINTER);

  // F5 is swallowed only when switched off; other keys are left to the control.
  struct KeyCase {
    const wchar_t* f5;
    UINT message;
    WPARAM key;
    HRESULT expected;
  } const keys[] = {{L"true", WM_KEYDOWN, VK_F5, S_FALSE},
                    {L"false", WM_KEYDOWN, VK_F5, S_OK},
                    {L"false", WM_KEYUP, VK_F5, S_FALSE},
                    {L"false", WM_KEYDOWN, VK_F4, S_FALSE}};
  for (const KeyCase& c : keys) {
    ax->SetAttribute(L"enablef5", c.f5);
    MSG msg = {};
    msg.message = c.message;
    msg.wParam = c.key;
    // The cast picks the document-host handler's TranslateAccelerator among the site's methods of
    // that name. Only a WM_KEYDOWN of F5 with enablef5 off returns S_OK, which swallows it.
    EXPECT_EQ(static_cast<IDocHostUIHandler*>(site)->TranslateAccelerator(&msg, nullptr, 0), c.expected);
  }

  // Script errors: only our group's command 40 is answered, with "keep running".
  struct ExecCase {
    const wchar_t* box;
    const GUID* group;
    DWORD id;
    bool withOut;
    HRESULT expected;
  } const execs[] = {
      {L"true", &kDocHostCommandGroup, 40, true, OLECMDERR_E_UNKNOWNGROUP},
      {L"false", &IID_IUnknown, 40, true, OLECMDERR_E_UNKNOWNGROUP},
      {L"false", nullptr, 40, true, OLECMDERR_E_UNKNOWNGROUP},
      {L"false", &kDocHostCommandGroup, 41, true, OLECMDERR_E_NOTSUPPORTED},
      {L"false", &kDocHostCommandGroup, 40, false, E_POINTER},
      {L"false", &kDocHostCommandGroup, 40, true, S_OK},
  };
  for (const ExecCase& c : execs) {
    ax->SetAttribute(L"enablejsmsgbox", c.box);
    VARIANT out;
    ::VariantInit(&out);
    // With the box enabled the command is unanswered as an unknown group. With it disabled, a null
    // or foreign group is unknown, id 41 is not supported and a missing out variant gives
    // E_POINTER.
    EXPECT_EQ(site->Exec(c.group, c.id, 0, nullptr, c.withOut ? &out : nullptr), c.expected) << c.id;
    if (c.expected == S_OK) {
      EXPECT_EQ(out.vt, VT_BOOL);
      EXPECT_EQ(out.boolVal, VARIANT_TRUE);
    } else {
      // VariantInit left the variant VT_EMPTY, and a failing call does not change it.
      EXPECT_EQ(out.vt, VT_EMPTY);
    }
  }
  // QueryStatus reports even the document-host group as unknown.
  EXPECT_EQ(site->QueryStatus(&kDocHostCommandGroup, 0, nullptr, nullptr), OLECMDERR_E_UNKNOWNGROUP);

  // The object offered to scripts.
  IDispatch* external = reinterpret_cast<IDispatch*>(1);
  // With no external object set, GetExternal returns E_NOTIMPL and writes null over the non-null
  // start value.
  EXPECT_EQ(site->GetExternal(&external), E_NOTIMPL);
  EXPECT_EQ(external, nullptr);
  EXPECT_EQ(site->GetExternal(nullptr), E_POINTER);
  IDispatch* object = nullptr;
  // Any dispatch object will do: a standard font object.
  FONTDESC font = {};
  font.cbSizeofstruct = sizeof(FONTDESC);
  font.lpstrName = const_cast<LPOLESTR>(L"Arial");
  // cySize is a CY, scaled by 10000, so 100000 is a 10-point font.
  font.cySize.int64 = 100000;
  font.sWeight = FW_NORMAL;
  ASSERT_EQ(::OleCreateFontIndirect(&font, IID_IDispatch, reinterpret_cast<void**>(&object)), S_OK);
  ax->SetExternalObject(object);
  // GetExternal returns the object that was set, with a reference the test releases.
  EXPECT_EQ(site->GetExternal(&external), S_OK);
  EXPECT_EQ(external, object);
  external->Release();
  // The external object is cleared before the test releases its own reference to it.
  ax->SetExternalObject(nullptr);
  object->Release();

  // Capture and focus answers.
  EXPECT_EQ(site->GetCapture(), S_FALSE);
  // SetCapture(TRUE) gives the window capture to the host window; GetCapture answers S_OK only
  // while the capture is held.
  EXPECT_EQ(site->SetCapture(TRUE), S_OK);
  EXPECT_EQ(site->GetCapture(), S_OK);
  EXPECT_EQ(::GetCapture(), ax->hostWindow());
  EXPECT_EQ(site->SetCapture(FALSE), S_OK);
  EXPECT_EQ(site->GetCapture(), S_FALSE);
  EXPECT_EQ(site->OnFocus(TRUE), S_OK);
  // GetFocus answers S_OK only after OnFocus(TRUE) and S_FALSE after OnFocus(FALSE).
  EXPECT_EQ(site->GetFocus(), S_OK);
  EXPECT_EQ(site->OnFocus(FALSE), S_OK);
  EXPECT_EQ(site->GetFocus(), S_FALSE);
  EXPECT_EQ(site->SetFocus(TRUE), S_OK);
  // SetFocus(TRUE) moves the manager's focus to this control.
  EXPECT_EQ(w.manager().FocusedControl(), ax);
}

// Registration through regsvr32: the class by its ProgID, by its CLSID, and
// as the fall-back of a module that cannot be loaded.
class RegisteredActiveX : public HostTest {
 protected:
  // Registers once for the whole suite and keeps the result, so each test can assert it and
  // tear-down unregisters only what was registered.
  static void SetUpTestSuite() { registered_ = RunRegsvr32(L"/s"); }
  static void TearDownTestSuite() {
    if (registered_) RunRegsvr32(L"/u /s");
    registered_ = false;
  }
  static bool registered_;
};

bool RegisteredActiveX::registered_ = false;

TEST_F(RegisteredActiveX, ClassIsFoundByProgIdByClsidAndAfterABadModule) {
  // Every case needs the class in the registry.
  ASSERT_TRUE(registered_);
  struct Case {
    std::string attributes;
  } const cases[] = {
      {"clsid=\"Kimzu.TestControl\""},
      {"clsid=\"" + Narrow(KIMZU_TEST_CONTROL_CLSID) + "\""},
      {"modulename=\"Z:\\no\\such\\module.dll\" clsid=\"" + Narrow(KIMZU_TEST_CONTROL_CLSID) + "\""},
  };
  // The third case names a module that cannot be loaded, so creation falls back to the class
  // registered under the CLSID.
  for (const Case& c : cases) {
    Dll().Setup(0, kTestWindowless);
    SkinWindow w(OneControlSkin(c.attributes + " windowless=\"true\""));
    TSActiveX* ax = w.Control<TSActiveX>(1, kTypeActiveX);
    ASSERT_NE(ax, nullptr);
    // The ProgID resolves to the same CLSID as the literal class text.
    EXPECT_EQ(ax->clsid(), kTestControlClsid) << c.attributes;
    ASSERT_NE(ax->oleObject(), nullptr) << c.attributes;
    EXPECT_EQ(Dll().Live(), 1);
    EXPECT_EQ(w.WindowPixel(100, 100), kControlPixel) << c.attributes;
    EXPECT_EQ(w.Sent(kNotifyActiveXCreated, ax), 1);
  }
  // Each window is destroyed at the end of its iteration, so no test objects stay alive.
  EXPECT_EQ(Dll().Live(), 0);
}

TEST_F(ActiveX, ModuleNameWorksWithoutRegistration) {
  // Unregistering first leaves the class unknown, as the failing ProgID lookup and
  // CoCreateInstance confirm.
  ASSERT_TRUE(RunRegsvr32(L"/u /s"));  // whatever an earlier run left behind
  CLSID clsid;
  ASSERT_FALSE(SUCCEEDED(::CLSIDFromProgID(KIMZU_TEST_CONTROL_PROGID, &clsid)));
  IUnknown* unknown = nullptr;
  ASSERT_FALSE(SUCCEEDED(::CoCreateInstance(kTestControlClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                            reinterpret_cast<void**>(&unknown))));
  Dll().Setup(0, kTestWindowless);
  // modulename loads the module directly, and the control is still created and draws.
  SkinWindow w(OneControlSkin(ModuleAttributes() + " windowless=\"true\""));
  TSActiveX* ax = w.Control<TSActiveX>(1, kTypeActiveX);
  ASSERT_NE(ax, nullptr);
  EXPECT_NE(ax->oleObject(), nullptr);
  EXPECT_EQ(w.WindowPixel(100, 100), kControlPixel);
}

}  // namespace
}  // namespace activex_test
}  // namespace Tessera
