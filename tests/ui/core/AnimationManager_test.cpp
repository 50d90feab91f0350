// Tests of the paint and event manager with real windows: notifications,
// focus, mouse, timers, hit testing and window regions.
#include "ui/core/AnimationManager.h"

#include <gtest/gtest.h>

#include "tests/ui/core/TestControls.h"
#include "ui/core/Image.h"
#include "ui/core/ResourceCache.h"

namespace Tessera {
namespace {

using testing::AddChild;
using testing::RecordingControl;
using testing::TestContainer;
using testing::TestWindow;

LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

void Pump() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

// A 300 x 200 client area with a root container and three children:
//   a (10,10)-(60,40) tab stop, b (100,10)-(150,40) tab stop, c (10,100)-(60,130)
class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr));
    hwnd_ = window_.Create(nullptr, L"skinned", WS_POPUP, 0, 100, 100, 300, 200);
    ASSERT_NE(nullptr, hwnd_);
    std::unique_ptr<TestContainer> root(new TestContainer);
    root_ = root.get();
    root_->SetName(L"root");
    a_ = AddChild(root_, 10, 10, 50, 30, L"name=\"a\" id=\"101\" flags=\"tabstop\" notify=\"click setfocus killfocus lbuttonup mouseenter mouseleave\"");
    b_ = AddChild(root_, 100, 10, 50, 30, L"name=\"b\" id=\"102\" flags=\"tabstop\"");
    c_ = AddChild(root_, 10, 100, 50, 30, L"name=\"c\" flags=\"notfocus setcursor\" notify=\"click\"");
    manager().AttachRoot(std::move(root));
    manager().AddNotifySink(&window_);
  }
  void TearDown() override {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
  }
  TSAnimationManager& manager() { return window_.manager(); }
  // Shows the window and lets the first paint run.
  void Show() {
    ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    ::UpdateWindow(hwnd_);
    Pump();
  }

  TestWindow window_;
  HWND hwnd_ = nullptr;
  TestContainer* root_ = nullptr;
  RecordingControl* a_ = nullptr;
  RecordingControl* b_ = nullptr;
  RecordingControl* c_ = nullptr;
};

TEST_F(ManagerTest, FirstPaintLaysOutFocusesAndSendsWindowReadyOnce) {
  EXPECT_EQ(a_, manager().ControlByName(L"a"));
  EXPECT_EQ(b_, manager().ControlById(102));
  EXPECT_EQ(nullptr, manager().ControlById(0));
  EXPECT_FALSE(manager().AddNotifySink(&window_));  // once only

  Show();
  EXPECT_EQ(1, window_.Count(kNotifyWindowReady));
  ASSERT_FALSE(window_.notifications.empty());
  EXPECT_EQ(root_, window_.senders[std::find(window_.notifications.begin(), window_.notifications.end(),
                                             kNotifyWindowReady) -
                                   window_.notifications.begin()]);
  // Laid out, and the first tab stop focused before the ready notification.
  EXPECT_EQ(300, root_->GetRect().right);
  EXPECT_EQ(60, a_->GetRect().right);
  EXPECT_EQ(a_, manager().FocusedControl());
  EXPECT_EQ(kNotifySetFocus, window_.notifications.front());
  ::InvalidateRect(hwnd_, nullptr, FALSE);
  ::UpdateWindow(hwnd_);
  EXPECT_EQ(1, window_.Count(kNotifyWindowReady));
  EXPECT_EQ(c_, manager().ControlAt(POINT{20, 110}));
  EXPECT_EQ(root_, manager().ControlAt(POINT{250, 150}));
}

TEST_F(ManagerTest, TabAndShiftTabWrap) {
  Show();
  ASSERT_EQ(a_, manager().FocusedControl());
  EXPECT_TRUE(manager().PreTranslate(WM_KEYDOWN, VK_TAB));
  EXPECT_EQ(b_, manager().FocusedControl());
  manager().FocusNextTabStop(true);  // from the last: the first
  EXPECT_EQ(a_, manager().FocusedControl());
  manager().FocusNextTabStop(false);  // from the first, backwards: the last
  EXPECT_EQ(b_, manager().FocusedControl());
  b_->SetVisible(false);
  manager().FocusNextTabStop(true);
  EXPECT_EQ(a_, manager().FocusedControl());
  EXPECT_FALSE(manager().PreTranslate(WM_KEYDOWN, 'A'));
}

TEST_F(ManagerTest, ClickSendsClickAndNotFocusKeepsFocusAway) {
  Show();
  ::SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, At(20, 20));
  EXPECT_EQ(a_, manager().clickControl());
  EXPECT_TRUE(manager().mouseCaptured());
  ::SendMessageW(hwnd_, WM_LBUTTONUP, 0, At(25, 25));
  EXPECT_FALSE(manager().mouseCaptured());
  EXPECT_EQ(1, window_.Count(kNotifyClick));

  // Pressed inside, dragged out and released outside: no click.
  ::SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, At(20, 20));
  ::SendMessageW(hwnd_, WM_MOUSEMOVE, MK_LBUTTON, At(200, 150));
  EXPECT_EQ(static_cast<unsigned>(kStateButtonHeld), a_->state() & (kStatePushed | kStateButtonHeld));
  ::SendMessageW(hwnd_, WM_MOUSEMOVE, MK_LBUTTON, At(30, 30));
  EXPECT_TRUE(a_->state() & kStatePushed);
  ::SendMessageW(hwnd_, WM_MOUSEMOVE, MK_LBUTTON, At(200, 150));
  ::SendMessageW(hwnd_, WM_LBUTTONUP, 0, At(200, 150));
  EXPECT_EQ(1, window_.Count(kNotifyClick));

  // c is not focusable: clicking it leaves the focus where it was.
  ::SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, At(20, 110));
  ::SendMessageW(hwnd_, WM_LBUTTONUP, 0, At(20, 110));
  EXPECT_EQ(a_, manager().FocusedControl());
  EXPECT_EQ(2, window_.Count(kNotifyClick));
}

TEST_F(ManagerTest, HoverEnterAndLeaveAndLeavingTheWindowWhilePressed) {
  Show();
  ::SendMessageW(hwnd_, WM_MOUSEMOVE, 0, At(20, 20));
  EXPECT_EQ(a_, manager().hoverControl());
  EXPECT_EQ(1, window_.Count(kNotifyMouseEnter));
  EXPECT_TRUE(a_->state() & kStateHot);
  ::SendMessageW(hwnd_, WM_MOUSEMOVE, 0, At(120, 20));
  EXPECT_EQ(b_, manager().hoverControl());
  EXPECT_EQ(1, window_.Count(kNotifyMouseLeave));
  EXPECT_FALSE(a_->state() & kStateHot);

  ::SendMessageW(hwnd_, WM_MOUSEMOVE, 0, At(20, 20));
  ::SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, At(20, 20));
  ::SendMessageW(hwnd_, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(1, window_.Count(kNotifyLButtonUp));  // the pressed control gets its button up
  EXPECT_EQ(nullptr, manager().clickControl());
  EXPECT_EQ(nullptr, manager().hoverControl());
  EXPECT_EQ(0, window_.Count(kNotifyClick));
}

TEST_F(ManagerTest, CaptureKeepsOtherControlsFromBecomingHover) {
  Show();
  a_->SetAttribute(L"capture", L"true");
  ::SendMessageW(hwnd_, WM_MOUSEMOVE, 0, At(20, 20));
  ::SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, At(20, 20));
  ::SendMessageW(hwnd_, WM_MOUSEMOVE, MK_LBUTTON, At(120, 20));
  EXPECT_EQ(0, b_->Count(kEventMouseEnter));
  EXPECT_EQ(nullptr, manager().hoverControl());
  EXPECT_GE(a_->Count(kEventMouseMove), 1);  // moves go to the pressed control
}

TEST_F(ManagerTest, SetCursorReachesOnlyControlsWithTheFlag) {
  Show();
  RECT window;
  ::GetWindowRect(hwnd_, &window);
  ::SetCursorPos(window.left + 20, window.top + 110);  // over c
  LRESULT r = ::SendMessageW(hwnd_, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd_), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(1, c_->Count(kEventSetCursor));
  EXPECT_EQ(TRUE, r);
  ::SetCursorPos(window.left + 20, window.top + 20);  // over a: no flag
  ::SendMessageW(hwnd_, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd_), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(0, a_->Count(kEventSetCursor));
}

TEST_F(ManagerTest, TimerIdsCountFrom17AndWrapAfter254) {
  EXPECT_TRUE(manager().StartTimer(a_, 1, 10000));
  EXPECT_EQ(17, manager().NativeTimerId(a_, 1));
  EXPECT_TRUE(manager().StartTimer(a_, 1, 5000));  // the same key restarts the same timer
  EXPECT_EQ(1u, manager().TimerCount());
  for (int key = 2; key <= 238; ++key) ASSERT_TRUE(manager().StartTimer(b_, key, 10000));
  EXPECT_EQ(254, manager().NativeTimerId(b_, 238));
  ASSERT_TRUE(manager().StartTimer(b_, 239, 10000));
  EXPECT_EQ(0, manager().NativeTimerId(b_, 239));

  EXPECT_TRUE(manager().StopTimer(b_, TSAnimationManager::kAllTimers));
  EXPECT_EQ(1u, manager().TimerCount());
  EXPECT_FALSE(manager().StopTimer(b_, 5));
  EXPECT_TRUE(manager().StopTimer(a_, 1));
  EXPECT_EQ(0u, manager().TimerCount());
}

TEST_F(ManagerTest, ControlTimersDeliverTimerEventsWithTheirKey) {
  ASSERT_TRUE(manager().StartTimer(a_, 42, 10));
  const DWORD start = ::GetTickCount();
  while (a_->Count(kEventTimer) == 0 && ::GetTickCount() - start < 5000) {
    Pump();
    ::Sleep(5);
  }
  EXPECT_GE(a_->Count(kEventTimer), 1);
  manager().StopTimer(a_, 42);
}

TEST_F(ManagerTest, RemovedControlsAreForgotten) {
  Show();
  ::SendMessageW(hwnd_, WM_MOUSEMOVE, 0, At(120, 20));
  ASSERT_EQ(b_, manager().hoverControl());
  manager().StartTimer(b_, 3, 10000);
  manager().ForgetControl(b_);
  EXPECT_EQ(nullptr, manager().hoverControl());
  EXPECT_EQ(nullptr, manager().ControlByName(L"b"));
  EXPECT_EQ(nullptr, manager().ControlById(102));
  EXPECT_EQ(0u, manager().TimerCount());
}

struct HitCase {
  int x;
  int y;
  LRESULT code;
};

TEST_F(ManagerTest, HitTestingSizeBoxCornersAndCaption) {
  auto& s = manager().settings();
  s.sizeBox = RECT{4, 4, 4, 4};
  s.sizeBoxCorner = 6;
  s.caption = RECT{0, 0, 0, 50};
  a_->SetAttribute(L"caption", L"true");
  Show();
  RECT window;
  ::GetWindowRect(hwnd_, &window);
  const auto hit = [&](int x, int y) {
    return ::SendMessageW(hwnd_, WM_NCHITTEST, 0, MAKELPARAM(window.left + x, window.top + y));
  };
  for (const HitCase& c : {HitCase{1, 1, HTTOPLEFT}, HitCase{8, 1, HTTOPLEFT}, HitCase{150, 1, HTTOP},
                           HitCase{298, 1, HTTOPRIGHT}, HitCase{291, 2, HTTOPRIGHT}, HitCase{290, 2, HTTOP}, HitCase{1, 198, HTBOTTOMLEFT},
                           HitCase{150, 198, HTBOTTOM}, HitCase{298, 198, HTBOTTOMRIGHT}, HitCase{1, 100, HTLEFT},
                           HitCase{1, 8, HTTOPLEFT}, HitCase{298, 100, HTRIGHT}, HitCase{298, 192, HTBOTTOMRIGHT},
                           HitCase{20, 20, HTCAPTION}, HitCase{120, 20, HTCLIENT}, HitCase{20, 110, HTCLIENT}}) {
    EXPECT_EQ(c.code, hit(c.x, c.y)) << c.x << "," << c.y;
  }
  // Maximised: no sizing codes, the caption still answers.
  ::ShowWindow(hwnd_, SW_MAXIMIZE);
  Pump();
  ::GetWindowRect(hwnd_, &window);
  RECT client;
  ::GetClientRect(hwnd_, &client);
  POINT origin = {0, 0};
  ::ClientToScreen(hwnd_, &origin);
  EXPECT_EQ(HTCLIENT, ::SendMessageW(hwnd_, WM_NCHITTEST, 0, MAKELPARAM(origin.x + 1, origin.y + client.bottom / 2)));
  EXPECT_EQ(HTCAPTION, ::SendMessageW(hwnd_, WM_NCHITTEST, 0, MAKELPARAM(origin.x + 20, origin.y + 20)));
}

TEST_F(ManagerTest, RoundCornersShapeTheWindowRegion) {
  struct Case {
    SIZE corner;
    bool top;
    bool bottom;
  };
  for (const Case& c : {Case{{5, 0}, true, false}, Case{{0, 5}, false, true}, Case{{5, 5}, true, true}}) {
    manager().settings().roundCorner = c.corner;
    ::SendMessageW(hwnd_, WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(ERROR, ::GetWindowRgn(hwnd_, region));
    EXPECT_EQ(!c.top, ::PtInRegion(region, 0, 0) != FALSE) << c.corner.cx << "," << c.corner.cy;
    EXPECT_EQ(!c.bottom, ::PtInRegion(region, 0, 199) != FALSE) << c.corner.cx << "," << c.corner.cy;
    EXPECT_TRUE(::PtInRegion(region, 150, 100));
    ::DeleteObject(region);
  }
  manager().settings().roundCorner = SIZE{0, 0};
  ::SendMessageW(hwnd_, WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
  HRGN region = ::CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(ERROR, ::GetWindowRgn(hwnd_, region));
  EXPECT_TRUE(::PtInRegion(region, 0, 0));  // rectangular again
  EXPECT_TRUE(::PtInRegion(region, 0, 199));
  ::DeleteObject(region);
}

TEST_F(ManagerTest, ToolTipOnHoverOnlyWithADelay) {
  Show();
  a_->ApplyAttributes(L"tooltip=\"提示\" tooltipdelaytime=\"400\"");
  ::SendMessageW(hwnd_, WM_MOUSEMOVE, 0, At(120, 20));  // b: no delay, no hover timer
  EXPECT_FALSE(::SendMessageW(hwnd_, WM_MOUSEHOVER, 0, At(120, 20)));
  EXPECT_EQ(nullptr, manager().shownToolTip());
  ::SendMessageW(hwnd_, WM_MOUSEMOVE, 0, At(20, 20));  // a: armed with 400 ms
  ::SendMessageW(hwnd_, WM_MOUSELEAVE, 0, 0);            // re-arms on the next move
  ::SendMessageW(hwnd_, WM_MOUSEMOVE, 0, At(20, 20));
  EXPECT_EQ(0, ::SendMessageW(hwnd_, WM_MOUSEHOVER, 0, At(20, 20)));  // handled: result 0
  EXPECT_EQ(1, a_->Count(kEventMouseHover));
  const HWND tip = manager().shownToolTip();
  ASSERT_NE(nullptr, tip);
  wchar_t cls[64] = {};
  ::GetClassNameW(tip, cls, 64);
  EXPECT_STREQ(L"tooltips_class32", cls);
  ::SendMessageW(hwnd_, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(nullptr, manager().shownToolTip());
}

TEST_F(ManagerTest, KeysGoToTheFocusedControl) {
  Show();
  ASSERT_EQ(a_, manager().FocusedControl());
  ::SendMessageW(hwnd_, WM_KEYDOWN, 'K', 0);
  ::SendMessageW(hwnd_, WM_CHAR, 'k', 0);
  ::SendMessageW(hwnd_, WM_KEYUP, 'K', 0);
  EXPECT_EQ(1, a_->Count(kEventKeyDown));
  EXPECT_EQ(1, a_->Count(kEventChar));
  EXPECT_EQ(1, a_->Count(kEventKeyUp));
  EXPECT_FALSE(manager().PreTranslate(WM_SYSKEYDOWN, 'F'));
  EXPECT_EQ(1, a_->Count(kEventSysKey));
  EXPECT_EQ(0, b_->Count(kEventKeyDown));
}

TEST_F(ManagerTest, QueuedControlsAreDeletedOnWmApp1) {
  struct Counted : TSControl {
    explicit Counted(int* deleted) : deleted_(deleted) {}
    ~Counted() override { ++*deleted_; }
    int* deleted_;
  };
  int deleted = 0;
  manager().QueueForDeletion(std::unique_ptr<TSControl>(new Counted(&deleted)));
  EXPECT_EQ(0, deleted);
  ::SendMessageW(hwnd_, TSAnimationManager::kDeleteQueued, 0, 0);
  EXPECT_EQ(1, deleted);

  // A new root moves the old one to the queue; deleting it forgets its names.
  manager().AttachRoot(std::unique_ptr<TSControl>(new TSControl));
  EXPECT_EQ(a_, manager().ControlByName(L"a"));
  ::SendMessageW(hwnd_, TSAnimationManager::kDeleteQueued, 0, 0);
  EXPECT_EQ(nullptr, manager().ControlByName(L"a"));
  EXPECT_EQ(nullptr, manager().ControlById(101));
}

TEST_F(ManagerTest, FontsAndAttributeSetsAndGroups) {
  TSFont* font = manager().AddFont(L"title", L"SimSun", 14, true, false, false);
  ASSERT_NE(nullptr, font);
  EXPECT_EQ(14, font->size);
  EXPECT_GT(font->metrics.tmHeight, 0);
  EXPECT_EQ(font, manager().GetFont(L"title"));
  TSFont* fallback = manager().GetFont(L"missing");
  ASSERT_NE(nullptr, fallback);
  EXPECT_EQ(fallback, manager().DefaultFont());
  EXPECT_EQ(fallback, manager().GetFont(L""));

  manager().AddAttributeSet(L"Button", L"width=\"10\"");
  manager().AddAttributeSet(L"Button", L"width=\"20\"");
  EXPECT_EQ(L"width=\"20\"", manager().GetAttributeSet(L"Button"));
  manager().RemoveAttributeSet(L"Button");
  EXPECT_EQ(L"", manager().GetAttributeSet(L"Button"));

  EXPECT_TRUE(manager().JoinGroup(1, a_));
  EXPECT_FALSE(manager().JoinGroup(1, a_));
  EXPECT_TRUE(manager().JoinGroup(1, b_));
  ASSERT_NE(nullptr, manager().GroupMembers(1));
  EXPECT_EQ(2u, manager().GroupMembers(1)->size());
  manager().LeaveGroup(1, a_);
  EXPECT_EQ(1u, manager().GroupMembers(1)->size());
  EXPECT_EQ(nullptr, manager().GroupMembers(2));
}

}  // namespace
}  // namespace Tessera

namespace Tessera {
namespace {

TEST_F(ManagerTest, RollingTextRunsWhileTheMouseIsOnTheControl) {
  Show();
  b_->ApplyAttributes(L"flags=\"enterrolltext\" text=\"a rather long text that does not fit\"");
  EXPECT_EQ(-1, manager().RollingOffset(b_));
  ::SendMessageW(hwnd_, WM_MOUSEMOVE, 0, At(120, 20));
  ASSERT_EQ(0, manager().RollingOffset(b_));
  const DWORD start = ::GetTickCount();
  while (manager().RollingOffset(b_) < 2 && ::GetTickCount() - start < 5000) {
    Pump();
    ::Sleep(10);
  }
  EXPECT_GE(manager().RollingOffset(b_), 2);
  std::wstring offset;
  ASSERT_TRUE(GetImageAttribute(b_->imageOverrides(), kKeyRollText, offset));
  EXPECT_GE(_wtoi(offset.c_str()), 2);
  ::SendMessageW(hwnd_, WM_MOUSEMOVE, 0, At(250, 150));  // leaves b
  EXPECT_EQ(-1, manager().RollingOffset(b_));
  ASSERT_TRUE(GetImageAttribute(b_->imageOverrides(), kKeyRollText, offset));
  EXPECT_EQ(L"0", offset);
}

TEST_F(ManagerTest, LayeredWindowsPaintAtOnceWithTheirAlpha) {
  manager().settings().layered = true;
  manager().settings().layeredAlpha = 255;  // above 100: opaque
  root_->SetAttribute(L"normalbkcolor", L"#ff336699");
  ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
  manager().InvalidateRect(RECT{0, 0, 300, 200});
  EXPECT_TRUE(::GetWindowLongW(hwnd_, GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_EQ(1, window_.Count(kNotifyWindowReady));  // the layered painter ran the first-paint steps
  EXPECT_EQ(300, root_->GetRect().right);
  EXPECT_EQ(a_, manager().FocusedControl());
}

}  // namespace
}  // namespace Tessera

namespace Tessera {
namespace {

// Records the time of every hover event.
class HoverTimingControl : public RecordingControl {
 public:
  void OnMouseHover(TSEvent& event) override {
    if (hoverAt == 0) hoverAt = ::GetTickCount();
    RecordingControl::OnMouseHover(event);
  }
  DWORD hoverAt = 0;
};

TEST_F(ManagerTest, RealHoverShowsTheToolTipAfterTheDelay) {
  HoverTimingControl* hover = AddChild<HoverTimingControl>(root_, 200, 100, 60, 40, L"tooltip=\"tip\" tooltipdelaytime=\"400\"");
  Show();
  ::SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  RECT window;
  ::GetWindowRect(hwnd_, &window);
  ::SetCursorPos(window.left + 220, window.top + 120);
  const DWORD start = ::GetTickCount();
  ::SendMessageW(hwnd_, WM_MOUSEMOVE, 0, At(220, 120));
  while (hover->hoverAt == 0 && ::GetTickCount() - start < 5000) {
    Pump();
    ::Sleep(5);
  }
  ASSERT_NE(0u, hover->hoverAt) << "no hover within 5 s";
  EXPECT_GE(hover->hoverAt - start, 350u);  // the system's hover timer, 400 ms
  EXPECT_NE(nullptr, manager().shownToolTip());
}

TEST_F(ManagerTest, MinMaxInfoContextMenuReflectionAndFocusLoss) {
  auto& s = manager().settings();
  s.minInfo = SIZE{950, 400};
  MINMAXINFO info = {};
  info.ptMaxPosition = POINT{-4, -4};
  ::SendMessageW(hwnd_, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(950, info.ptMinTrackSize.x);
  EXPECT_EQ(400, info.ptMinTrackSize.y);
  RECT work;
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(4 + (work.right - work.left), info.ptMaxTrackSize.x);
  EXPECT_EQ(-4 + work.left, info.ptMaxPosition.x);

  Show();
  a_->ApplyAttributes(L"notify=\"rbuttondown contextmenu\"");
  ::SendMessageW(hwnd_, WM_RBUTTONDOWN, MK_RBUTTON, At(20, 20));
  EXPECT_EQ(1, window_.Count(kNotifyRButtonDown));
  POINT screen = {20, 20};
  ::ClientToScreen(hwnd_, &screen);
  ::SendMessageW(hwnd_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd_), MAKELPARAM(screen.x, screen.y));
  EXPECT_EQ(1, window_.Count(kNotifyContextMenu));
  EXPECT_FALSE(manager().mouseCaptured());

  // WM_COMMAND from a child window is reflected to it as message + 0x2000.
  struct Reflector : TSWindowWnd {
    const wchar_t* ClassName() const override { return L"KimzuTestReflector"; }
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == WM_COMMAND + 0x2000) return 55;
      return TSWindowWnd::OnMessage(message, wParam, lParam);
    }
  } child;
  const HWND childHwnd = child.Create(hwnd_, L"", WS_CHILD, 0, 0, 0, 10, 10);
  ASSERT_NE(nullptr, childHwnd);
  EXPECT_EQ(55, ::SendMessageW(hwnd_, WM_COMMAND, 1, reinterpret_cast<LPARAM>(childHwnd)));

  // Losing the native focus takes the control focus away.
  ASSERT_NE(nullptr, manager().FocusedControl());
  ::SendMessageW(hwnd_, WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(nullptr, manager().FocusedControl());
  ::DestroyWindow(childHwnd);
}

}  // namespace
}  // namespace Tessera
