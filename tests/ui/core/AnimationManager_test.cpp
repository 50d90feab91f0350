// Tests of the paint and event manager with real windows: notifications,
// focus, mouse, timers, hit testing and window regions.
#include "ui/core/AnimationManager.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/support/TestSupport.h"
#include "tests/ui/core/TestControls.h"
#include "ui/controls/Container.h"
#include "ui/core/Image.h"
#include "ui/core/ResourceCache.h"

namespace Tessera {
namespace {

using testing::At;
using testing::Pump;

using testing::AddChild;
using testing::PaintProbe;
using testing::RecordingControl;
using testing::TestContainer;
using testing::TestWindow;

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

TEST_F(ManagerTest, ANewTimerNeverTakesTheIdOfALiveOne) {
  Show();
  // Kept alive all along: twenty timers of a and the rolling text of c.
  std::set<int> live;
  for (int key = 1; key <= 20; ++key) {
    ASSERT_TRUE(manager().StartTimer(a_, key, 100000));
    live.insert(manager().NativeTimerId(a_, key));
  }
  c_->SetText(L"a rather long text that does not fit in fifty pixels");
  manager().StartRollingText(c_);
  ASSERT_EQ(0, manager().RollingOffset(c_));
  ASSERT_EQ(20u, live.size());
  // Thousands of short-lived timers and hovers over rolling text later,
  // no new one has taken the id of a live one (SetTimer would silently
  // take that timer over).
  for (int round = 0; round < 3000; ++round) {
    if (round % 3 == 0) {
      manager().StartRollingText(b_);
      manager().StopRollingText(b_);
    }
    ASSERT_TRUE(manager().StartTimer(b_, 7, 100000));
    const int id = manager().NativeTimerId(b_, 7);
    ASSERT_EQ(0u, live.count(id)) << "round " << round << " reused id " << id;
    ASSERT_TRUE(manager().StopTimer(b_, 7));
  }
  // The live ones still tick for their own controls only.
  for (int key = 1; key <= 20; ++key) ASSERT_EQ(1u, live.count(manager().NativeTimerId(a_, key)));
  EXPECT_EQ(20u, manager().TimerCount());
  // And the rolling text's timer was never taken over and killed with a short-lived one.
  const DWORD start = ::GetTickCount();
  while (manager().RollingOffset(c_) < 2 && ::GetTickCount() - start < 3000) {
    Pump();
    ::Sleep(10);
  }
  EXPECT_GE(manager().RollingOffset(c_), 2);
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

TEST_F(ManagerTest, OnlyAPositiveToolTipDelayArmsHover) {
  Show();
  struct Case {
    const wchar_t* delay;
    bool hovers;
  };
  for (const Case& k : {Case{L"-1", false}, Case{L"400", true}, Case{L"0", false}, Case{L"-400", false},
                        Case{L"1", true}}) {
    c_->ApplyAttributes(std::wstring(L"tooltip=\"tip\" tooltipdelaytime=\"") + k.delay + L"\"");
    ::SendMessageW(hwnd_, WM_MOUSEMOVE, 0, At(250, 150));  // the root
    ::SendMessageW(hwnd_, WM_MOUSELEAVE, 0, 0);            // re-arms on the next move
    ::SendMessageW(hwnd_, WM_MOUSEMOVE, 0, At(20, 110));   // c
    const int hovers = c_->Count(kEventMouseHover);
    LRESULT result = 0;
    EXPECT_EQ(k.hovers, manager().HandleWindowMessage(WM_MOUSEHOVER, 0, At(20, 110), result)) << k.delay;
    EXPECT_EQ(k.hovers ? hovers + 1 : hovers, c_->Count(kEventMouseHover)) << k.delay;
    EXPECT_EQ(k.hovers, manager().shownToolTip() != nullptr) << k.delay;
    ::SendMessageW(hwnd_, WM_MOUSELEAVE, 0, 0);
  }
}

TEST_F(ManagerTest, RoundCornerImageShapesTheWindow) {
  // corners.png: 20 x 20 with the top-left 3 x 3 and the bottom-right 2 x 2 transparent.
  manager().settings().roundCornerImage =
      L"file='" + kimzu_test::BuildPath("tests/images/corners.png") + L"' corner='3,3,3,3'";
  manager().settings().roundCorner = SIZE{5, 5};  // the image wins
  for (int size = 0; size < 2; ++size) {  // the kept region serves every size change
    ::SendMessageW(hwnd_, WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    ASSERT_EQ(COMPLEXREGION, ::GetWindowRgn(hwnd_, region)) << size;
    for (const POINT& p : {POINT{0, 0}, POINT{2, 2}, POINT{298, 198}, POINT{299, 199}}) {
      EXPECT_FALSE(::PtInRegion(region, p.x, p.y)) << p.x << "," << p.y;
    }
    for (const POINT& p : {POINT{3, 3}, POINT{297, 197}, POINT{299, 0}, POINT{0, 199}, POINT{150, 100}}) {
      EXPECT_TRUE(::PtInRegion(region, p.x, p.y)) << p.x << "," << p.y;
    }
    ::DeleteObject(region);
  }
  // Without the image the round corners apply again.
  manager().settings().roundCornerImage.clear();
  ::SendMessageW(hwnd_, WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
  HRGN region = ::CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(ERROR, ::GetWindowRgn(hwnd_, region));
  EXPECT_FALSE(::PtInRegion(region, 0, 0));
  EXPECT_FALSE(::PtInRegion(region, 299, 0));  // rounded, where the image kept the corner
  EXPECT_TRUE(::PtInRegion(region, 150, 100));
  // An image that cannot be found shapes nothing: the round corners stay.
  manager().settings().roundCornerImage = L"file='no-such-image.png' corner='3,3,3,3'";
  manager().settings().roundCorner = SIZE{0, 0};
  ::SendMessageW(hwnd_, WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
  ASSERT_NE(ERROR, ::GetWindowRgn(hwnd_, region));
  EXPECT_TRUE(::PtInRegion(region, 0, 0));  // rectangular again
  EXPECT_TRUE(::PtInRegion(region, 299, 199));
  ::DeleteObject(region);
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

// Counts its own destruction.
struct Counted : RecordingControl {
  explicit Counted(int* deleted) : deleted_(deleted) {}
  ~Counted() override { ++*deleted_; }
  int* deleted_;
};

TEST_F(ManagerTest, QueuedControlsAreDeletedByThePostedWmApp1) {
  int deleted = 0;
  manager().QueueForDeletion(std::unique_ptr<TSControl>(new Counted(&deleted)));
  manager().QueueForDeletion(std::unique_ptr<TSControl>(new Counted(&deleted)));
  EXPECT_EQ(0, deleted);
  EXPECT_EQ(2u, manager().QueuedCount());
  // One WM_APP+1 is posted for the batch; it arrives with the next messages.
  MSG msg;
  ASSERT_TRUE(::PeekMessageW(&msg, hwnd_, TSAnimationManager::kDeleteQueued, TSAnimationManager::kDeleteQueued,
                             PM_NOREMOVE));
  Pump();
  EXPECT_EQ(2, deleted);
  EXPECT_EQ(0u, manager().QueuedCount());
  EXPECT_FALSE(::PeekMessageW(&msg, hwnd_, TSAnimationManager::kDeleteQueued, TSAnimationManager::kDeleteQueued,
                              PM_NOREMOVE));

  // A new root moves the old one to the queue, and the maps start again from the new tree.
  std::unique_ptr<TSControl> fresh(new TSControl);
  fresh->ApplyAttributes(L"name=\"fresh\" id=\"900\"");
  TSControl* freshRaw = fresh.get();
  int oldTreeDeleted = 0;  // a counter in the old tree
  root_->Add(std::unique_ptr<TSControl>(new Counted(&oldTreeDeleted)));
  manager().AttachRoot(std::move(fresh));
  EXPECT_EQ(nullptr, manager().ControlByName(L"a"));
  EXPECT_EQ(nullptr, manager().ControlByName(L"root"));
  EXPECT_EQ(nullptr, manager().ControlById(101));
  EXPECT_EQ(freshRaw, manager().ControlByName(L"fresh"));
  EXPECT_EQ(freshRaw, manager().ControlById(900));
  EXPECT_EQ(0, oldTreeDeleted);
  Pump();
  EXPECT_EQ(1, oldTreeDeleted);
  EXPECT_EQ(freshRaw, manager().ControlByName(L"fresh"));
}

TEST_F(ManagerTest, QueuedControlsAreDeletedWithTheManager) {
  int deleted = 0;
  {
    TestWindow other;
    ASSERT_NE(nullptr, other.Create(nullptr, L"other", WS_POPUP, 0, 0, 0, 50, 50));
    other.manager().QueueForDeletion(std::unique_ptr<TSControl>(new Counted(&deleted)));
    ::DestroyWindow(other.hwnd());  // the posted WM_APP+1 is never handled
    EXPECT_EQ(0, deleted);
  }
  EXPECT_EQ(1, deleted);
  Pump();
}

TEST_F(ManagerTest, RenamedOrRenumberedControlsLeaveNoStaleEntries) {
  struct Case {
    const wchar_t* name;  // the new name
    int id;               // the new id
  };
  for (const Case& k : {Case{L"x", 7}, Case{L"renamed", 7}, Case{L"x", 8}, Case{L"renamed", 8}}) {
    std::unique_ptr<TSContainer> holder(new TSContainer);
    TSContainer* box = holder.get();
    root_->Add(std::move(holder));
    TSControl* x = new TSControl;
    x->ApplyAttributes(L"name=\"x\" id=\"7\"");
    ASSERT_TRUE(box->AddChild(x));  // registers "x" and 7
    ASSERT_EQ(x, manager().ControlByName(L"x"));
    ASSERT_EQ(x, manager().ControlById(7));
    x->SetName(k.name);
    x->SetId(k.id);
    ASSERT_TRUE(box->RemoveChild(x));  // deletes it
    EXPECT_EQ(nullptr, manager().ControlByName(L"x")) << k.name << " " << k.id;
    EXPECT_EQ(nullptr, manager().ControlByName(L"renamed")) << k.name << " " << k.id;
    EXPECT_EQ(nullptr, manager().ControlById(7)) << k.name << " " << k.id;
    EXPECT_EQ(nullptr, manager().ControlById(8)) << k.name << " " << k.id;
  }
  EXPECT_EQ(a_, manager().ControlByName(L"a"));  // the others stay
  EXPECT_EQ(b_, manager().ControlById(102));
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

// The pixel at (x, y) of a top-down 32-bit DIB section, alpha included.
DWORD DibPixel(HBITMAP bitmap, int x, int y) {
  DIBSECTION dib = {};
  if (::GetObjectW(bitmap, sizeof(dib), &dib) != sizeof(dib) || dib.dsBm.bmBits == nullptr) return 0xDEADBEEF;
  ::GdiFlush();
  return static_cast<const DWORD*>(dib.dsBm.bmBits)[y * dib.dsBm.bmWidth + x];
}

TEST_F(ManagerTest, LayeredWindowsPaintAtOnceWithTheirAlpha) {
  manager().settings().layered = true;
  manager().settings().layeredAlpha = 255;  // above 100: opaque
  root_->SetAttribute(L"normalbkcolor", L"#ff336699");
  c_->SetAttribute(L"normalbkcolor", L"#80ff0000");  // translucent over the root
  ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
  manager().InvalidateRect(RECT{0, 0, 300, 200});
  EXPECT_TRUE(::GetWindowLongW(hwnd_, GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_EQ(1, window_.Count(kNotifyWindowReady));  // the layered painter ran the first-paint steps
  EXPECT_EQ(300, root_->GetRect().right);
  EXPECT_EQ(a_, manager().FocusedControl());

  // The buffer handed to UpdateLayeredWindow: the client size, premultiplied ARGB.
  HBITMAP buffer = manager().offscreenBitmap();
  ASSERT_NE(nullptr, buffer);
  DIBSECTION dib = {};
  ASSERT_EQ(static_cast<int>(sizeof(dib)), ::GetObjectW(buffer, sizeof(dib), &dib));
  EXPECT_EQ(300, dib.dsBm.bmWidth);
  EXPECT_EQ(200, dib.dsBm.bmHeight);
  EXPECT_EQ(32, dib.dsBm.bmBitsPixel);
  EXPECT_EQ(0xFF336699u, DibPixel(buffer, 250, 150));  // the root: opaque
  const DWORD mixed = DibPixel(buffer, 20, 110);      // half red over the root
  EXPECT_EQ(0xFFu, mixed >> 24);
  EXPECT_NEAR(0x80 + 0x19, static_cast<int>(mixed >> 16 & 0xFF), 3);
  EXPECT_NEAR(0x33, static_cast<int>(mixed >> 8 & 0xFF), 3);
  EXPECT_NEAR(0x4C, static_cast<int>(mixed & 0xFF), 3);

  // A translucent root leaves translucent, premultiplied pixels.
  root_->SetAttribute(L"normalbkcolor", L"#80336699");
  const DWORD half = DibPixel(manager().offscreenBitmap(), 250, 150);
  EXPECT_NEAR(0x80, static_cast<int>(half >> 24), 1);
  EXPECT_NEAR(0x19, static_cast<int>(half >> 16 & 0xFF), 2);
  EXPECT_NEAR(0x33, static_cast<int>(half >> 8 & 0xFF), 2);
  EXPECT_NEAR(0x4C, static_cast<int>(half & 0xFF), 2);

  // Each paint makes a new buffer and deletes the previous one: no GDI
  // object is left behind however often it paints. (Handles are checked one
  // by one: Wine does not count GDI objects in GetGuiResources.)
  for (int i = 0; i < 20; ++i) {
    const HBITMAP previous = manager().offscreenBitmap();
    manager().InvalidateRect(RECT{0, 0, 300, 200});
    ASSERT_NE(previous, manager().offscreenBitmap());
    EXPECT_EQ(0u, ::GetObjectType(previous)) << i;
    EXPECT_EQ(static_cast<DWORD>(OBJ_BITMAP), ::GetObjectType(manager().offscreenBitmap())) << i;
  }
}

TEST_F(ManagerTest, LayeredPaintsNeverNestAndLeaveNoBufferBehind) {
  // The first layered paint focuses the first tab stop (which invalidates it),
  // and the probe invalidates from inside its own paint as well.
  root_->SetAttribute(L"normalbkcolor", L"#ff336699");
  PaintProbe* probe = AddChild<PaintProbe>(root_, 200, 100, 60, 40, L"normalbkcolor=\"#ff00ff00\"");
  probe->invalidations = 2;
  manager().settings().layered = true;
  ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
  manager().InvalidateRect(RECT{0, 0, 300, 200});
  ASSERT_EQ(a_, manager().FocusedControl());
  EXPECT_EQ(1, window_.Count(kNotifyWindowReady));
  EXPECT_EQ(1, probe->maxDepth);  // never painted from inside its own paint
  ASSERT_EQ(2u, probe->dcAlive.size());
  EXPECT_TRUE(probe->dcAlive[0]);  // the DC being drawn into survived the request
  EXPECT_TRUE(probe->dcAlive[1]);
  // Painted again after each request, each time into a new buffer.
  EXPECT_EQ(3u, probe->dcs.size());
  ASSERT_FALSE(probe->dcs.empty());
  EXPECT_EQ(manager().offscreenBitmap(), probe->bitmaps.back());
  for (size_t i = 0; i + 1 < probe->dcs.size(); ++i) {
    EXPECT_EQ(0u, ::GetObjectType(probe->dcs[i])) << i;      // deleted, not leaked
    EXPECT_EQ(0u, ::GetObjectType(probe->bitmaps[i])) << i;
  }
  EXPECT_EQ(static_cast<DWORD>(OBJ_MEMDC), ::GetObjectType(probe->dcs.back()));
  EXPECT_EQ(0xFF00FF00u, DibPixel(manager().offscreenBitmap(), 210, 110));

  // A control that asks on every paint cannot hold the thread: the painter
  // stops after a few passes and leaves the rest to a WM_PAINT.
  probe->invalidations = 1000;
  const size_t before = probe->dcs.size();
  probe->Invalidate();
  EXPECT_LE(probe->dcs.size() - before, 3u);
  EXPECT_EQ(1, probe->maxDepth);
  RECT update;
  EXPECT_TRUE(::GetUpdateRect(hwnd_, &update, FALSE));
  probe->invalidations = 0;
  Pump();  // the WM_PAINT paints once more and validates the window
  EXPECT_FALSE(::GetUpdateRect(hwnd_, &update, FALSE));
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

  // WM_COMMAND and the edit colour messages from a child window are
  // reflected to it as message + 0x2000.
  struct Reflector : TSWindowWnd {
    const wchar_t* ClassName() const override { return L"KimzuTestReflector"; }
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == WM_COMMAND + 0x2000) return 55;
      if (message == WM_CTLCOLOREDIT + 0x2000) return 66;
      if (message == WM_CTLCOLORSTATIC + 0x2000) return 77;
      return TSWindowWnd::OnMessage(message, wParam, lParam);
    }
  } child;
  const HWND childHwnd = child.Create(hwnd_, L"", WS_CHILD, 0, 0, 0, 10, 10);
  ASSERT_NE(nullptr, childHwnd);
  struct Reflected {
    UINT message;
    LRESULT answer;
  };
  for (const Reflected& r : {Reflected{WM_COMMAND, 55}, Reflected{WM_CTLCOLOREDIT, 66},
                             Reflected{WM_CTLCOLORSTATIC, 77}}) {
    LRESULT result = 0;
    EXPECT_TRUE(manager().HandleWindowMessage(r.message, 1, reinterpret_cast<LPARAM>(childHwnd), result))
        << r.message;
    EXPECT_EQ(r.answer, result) << r.message;
    EXPECT_EQ(r.answer, ::SendMessageW(hwnd_, r.message, 1, reinterpret_cast<LPARAM>(childHwnd))) << r.message;
    // Without a child: left to the window.
    EXPECT_FALSE(manager().HandleWindowMessage(r.message, 1, 0, result)) << r.message;
  }

  // Losing the native focus takes the control focus away.
  ASSERT_NE(nullptr, manager().FocusedControl());
  ::SendMessageW(hwnd_, WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(nullptr, manager().FocusedControl());
  ::DestroyWindow(childHwnd);
}

}  // namespace
}  // namespace Tessera

namespace Tessera {
namespace {

// --- Tab order, with the real containers -------------------------------------------------------

// root
//   s1 (tab stop)
//   group
//     x
//     s2 (tab stop)
//     s3 (tab stop)
//   y
//   s4 (tab stop)
class TabOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr));
    hwnd_ = window_.Create(nullptr, L"tabs", WS_POPUP, 0, 100, 100, 300, 200);
    ASSERT_NE(nullptr, hwnd_);
    std::unique_ptr<TSVerticalLayout> root(new TSVerticalLayout);
    root_ = root.get();
    s1_ = Add(root_, L"name=\"s1\" flags=\"tabstop\"");
    group_ = new TSContainer;  // stacked: the order of the list is all that counts
    group_->SetName(L"group");
    root_->AddChild(group_);
    x_ = Add(group_, L"name=\"x\"");
    s2_ = Add(group_, L"name=\"s2\" flags=\"tabstop\"");
    s3_ = Add(group_, L"name=\"s3\" flags=\"tabstop\"");
    y_ = Add(root_, L"name=\"y\"");
    s4_ = Add(root_, L"name=\"s4\" flags=\"tabstop\"");
    manager().AttachRoot(std::move(root));
    manager().AddNotifySink(&window_);
    ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    ::UpdateWindow(hwnd_);
    Pump();
  }
  void TearDown() override {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
  }
  static TSControl* Add(TSContainer* parent, const wchar_t* attributes) {
    TSControl* control = new TSControl;
    control->ApplyAttributes(attributes);
    control->SetFixedHeight(20);
    parent->AddChild(control);
    return control;
  }
  TSAnimationManager& manager() { return window_.manager(); }

  TestWindow window_;
  HWND hwnd_ = nullptr;
  TSContainer* root_ = nullptr;
  TSContainer* group_ = nullptr;
  TSControl* s1_ = nullptr;
  TSControl* x_ = nullptr;
  TSControl* s2_ = nullptr;
  TSControl* s3_ = nullptr;
  TSControl* y_ = nullptr;
  TSControl* s4_ = nullptr;
};

TEST_F(TabOrderTest, TabGoesToTheNextTabStopInTreeOrderFromAnyFocusedControl) {
  ASSERT_EQ(s1_, manager().FocusedControl());  // the first paint focused the first tab stop
  struct Case {
    TSControl* from;      // focused before (null: nothing)
    TSControl* forward;   // after Tab
    TSControl* backward;  // after Shift+Tab
  };
  for (const Case& k : {Case{s1_, s2_, s4_}, Case{x_, s2_, s1_}, Case{s2_, s3_, s1_}, Case{s3_, s4_, s2_},
                        Case{y_, s4_, s3_}, Case{s4_, s1_, s3_}, Case{group_, s2_, s1_}, Case{root_, s1_, s4_},
                        Case{nullptr, s1_, s4_}}) {
    const std::wstring from = k.from != nullptr ? k.from->GetName() : L"(none)";
    for (bool forward : {true, false}) {
      manager().FocusControl(k.from, false);
      ASSERT_EQ(k.from, manager().FocusedControl()) << from;
      EXPECT_TRUE(manager().FocusNextTabStop(forward));
      TSControl* expected = forward ? k.forward : k.backward;
      EXPECT_EQ(expected, manager().FocusedControl())
          << from << (forward ? " Tab: " : " Shift+Tab: ")
          << (manager().FocusedControl() != nullptr ? manager().FocusedControl()->GetName() : L"(none)");
    }
  }
}

TEST_F(TabOrderTest, TabKeyWrapsAndSkipsHiddenAndDisabledTabStops) {
  ASSERT_EQ(s1_, manager().FocusedControl());
  EXPECT_TRUE(manager().PreTranslate(WM_KEYDOWN, VK_TAB));
  EXPECT_EQ(s2_, manager().FocusedControl());
  EXPECT_FALSE(manager().PreTranslate(WM_KEYDOWN, 'A'));
  EXPECT_EQ(s2_, manager().FocusedControl());
  s3_->SetEnabled(false);
  manager().FocusNextTabStop(true);
  EXPECT_EQ(s4_, manager().FocusedControl());
  manager().FocusNextTabStop(true);  // from the last: the first
  EXPECT_EQ(s1_, manager().FocusedControl());
  group_->SetVisible(false);  // hides s2 with its group
  manager().FocusNextTabStop(true);
  EXPECT_EQ(s4_, manager().FocusedControl());
  manager().FocusNextTabStop(false);
  EXPECT_EQ(s1_, manager().FocusedControl());
  manager().FocusNextTabStop(false);  // from the first, backwards: the last
  EXPECT_EQ(s4_, manager().FocusedControl());
}

// --- Controls removed by their own notifications ---------------------------------------------

// Removes a control when it raises a given notification: deleted by its
// container, or taken out of it and queued for deletion.
class Remover : public INotify {
 public:
  void Notify(TSNotifyMsg& msg) override {
    if (target == nullptr || msg.sender != target || msg.type != type) return;
    TSControl* doomed = target;
    target = nullptr;
    if (queue) {
      box->SetOwnsChildren(false);
      box->RemoveChild(doomed);
      box->SetOwnsChildren(true);
      manager->QueueForDeletion(std::unique_ptr<TSControl>(doomed));
    } else {
      box->RemoveChild(doomed);
    }
  }
  TSControl* target = nullptr;
  int type = 0;
  bool queue = false;
  TSContainer* box = nullptr;
  TSAnimationManager* manager = nullptr;
};

TEST_F(ManagerTest, AControlRemovedByItsOwnNotificationIsNotTouchedAgain) {
  struct Case {
    int type;    // the notification whose sink removes the button
    bool queue;  // queued for deletion instead of deleted at once
  };
  Show();
  Remover remover;  // one sink for all cases: sinks stay registered
  manager().AddNotifySink(&remover);
  for (const Case& k : {Case{kNotifySetFocus, false}, Case{kNotifyLButtonDown, false}, Case{kNotifyClick, false},
                        Case{kNotifyLButtonUp, false}, Case{kNotifySetFocus, true}, Case{kNotifyClick, true},
                        Case{kNotifyLButtonUp, true}}) {
    // A box at (200, 100)-(280, 160) whose one child fills it, and passes
    // its events to the box.
    std::unique_ptr<TSContainer> holder(new TSContainer);
    TSContainer* box = holder.get();
    box->ApplyAttributes(L"pos=\"200,100,280,160\" notify=\"click lbuttonup\"");
    root_->Add(std::move(holder));
    int deleted = 0;
    Counted* button = new Counted(&deleted);
    button->ApplyAttributes(
        L"name=\"doomed\" notify=\"click setfocus lbuttondown lbuttonup\" dispatch=\"lbuttondown lbuttonup activate\"");
    box->AddChild(button);
    root_->Place(0, 0, 300, 200);
    ASSERT_EQ(button, manager().ControlAt(POINT{210, 110}));
    remover.target = button;
    remover.type = k.type;
    remover.queue = k.queue;
    remover.box = box;
    remover.manager = &manager();
    const size_t seen = window_.senders.size();

    ::SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, At(210, 110));
    ::SendMessageW(hwnd_, WM_LBUTTONUP, 0, At(212, 112));

    const std::string what = std::to_string(k.type) + (k.queue ? " queued" : " deleted");
    EXPECT_EQ(nullptr, remover.target) << what;  // it did remove the button
    EXPECT_EQ(0, box->ChildCount()) << what;
    EXPECT_EQ(nullptr, manager().ControlByName(L"doomed")) << what;
    EXPECT_EQ(nullptr, manager().clickControl()) << what;
    EXPECT_NE(static_cast<TSControl*>(button), manager().FocusedControl()) << what;
    EXPECT_FALSE(manager().mouseCaptured()) << what;
    // Nothing came from the button after the notification that removed it,
    // and nothing was passed on from it to the box.
    int fromButton = 0;
    int afterRemoval = 0;
    for (size_t i = seen; i < window_.senders.size(); ++i) {
      if (window_.senders[i] != button) continue;
      ++fromButton;
      if (afterRemoval > 0 || window_.notifications[i] == k.type) ++afterRemoval;
    }
    EXPECT_EQ(1, afterRemoval) << what;  // the removing notification itself, and nothing after it
    EXPECT_GE(fromButton, 1) << what;
    for (size_t i = seen; i < window_.senders.size(); ++i) {
      EXPECT_FALSE(window_.senders[i] == box && window_.notifications[i] == kNotifyLButtonUp) << what;
    }
    Pump();  // the queued ones go with the posted WM_APP+1
    EXPECT_EQ(1, deleted) << what;
    EXPECT_EQ(0u, manager().QueuedCount()) << what;
    // The manager still works: a click elsewhere reaches a.
    const int clicks = window_.Count(kNotifyClick);
    ::SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, At(20, 20));
    ::SendMessageW(hwnd_, WM_LBUTTONUP, 0, At(20, 20));
    EXPECT_EQ(clicks + 1, window_.Count(kNotifyClick)) << what;
  }
  ::DestroyWindow(hwnd_);  // while the sink still exists
}

TEST_F(ManagerTest, AControlRemovedWhenTheMouseLeavesAnotherIsNotEntered) {
  Show();
  std::unique_ptr<TSContainer> holder(new TSContainer);
  TSContainer* box = holder.get();
  box->ApplyAttributes(L"pos=\"200,100,280,160\"");
  root_->Add(std::move(holder));
  int deleted = 0;
  Counted* target = new Counted(&deleted);
  target->ApplyAttributes(L"tooltipdelaytime=\"400\"");
  box->AddChild(target);
  root_->Place(0, 0, 300, 200);
  // Leaving a removes the control the mouse moves to.
  struct LeaveRemover : INotify {
    void Notify(TSNotifyMsg& msg) override {
      if (msg.type == kNotifyMouseLeave && box->ChildCount() > 0) box->RemoveChild(box->ChildAt(0));
    }
    TSContainer* box = nullptr;
  } remover;
  remover.box = box;
  manager().AddNotifySink(&remover);
  ::SendMessageW(hwnd_, WM_MOUSEMOVE, 0, At(20, 20));
  ASSERT_EQ(a_, manager().hoverControl());
  ::SendMessageW(hwnd_, WM_MOUSEMOVE, 0, At(210, 110));
  EXPECT_EQ(1, deleted);
  EXPECT_EQ(nullptr, manager().hoverControl());
  LRESULT result = 0;
  EXPECT_FALSE(manager().HandleWindowMessage(WM_MOUSEHOVER, 0, At(210, 110), result));  // no hover armed for it
  ::DestroyWindow(hwnd_);  // while the sink still exists
}

// --- Notifications without a notify word ---------------------------------------------------------

TEST_F(ManagerTest, SendNotifyIgnoresTheMaskWhileNotifyKeepsToIt) {
  struct Raiser : RecordingControl {
    using TSControl::Notify;
    using TSControl::SendNotify;
  };
  Raiser* raiser = AddChild<Raiser>(root_, 200, 100, 20, 20);
  raiser->Attach(&manager());
  const size_t seen = window_.notifications.size();
  for (int type : {kNotifySelectChanged, kNotifyReturn, kNotifyTextChanged, kNotifyComboSelect, kNotifySameItem}) {
    EXPECT_TRUE(raiser->SendNotify(type, static_cast<WPARAM>(type) + 100, 2));
    EXPECT_TRUE(raiser->Notify(type));  // no bit for it in the (empty) mask: nothing sent
  }
  EXPECT_TRUE(raiser->Notify(kNotifyClick));
  const std::vector<int> sent(window_.notifications.begin() + static_cast<long>(seen), window_.notifications.end());
  EXPECT_EQ((std::vector<int>{kNotifySelectChanged, kNotifyReturn, kNotifyTextChanged, kNotifyComboSelect,
                              kNotifySameItem}),
            sent);
  for (size_t i = seen; i < window_.senders.size(); ++i) {
    EXPECT_EQ(raiser, window_.senders[i]);
    EXPECT_EQ(static_cast<WPARAM>(window_.notifications[i]) + 100, window_.wParams[i]);
  }
  raiser->SetNotify(kNotifyClick, true);
  EXPECT_TRUE(raiser->Notify(kNotifyClick));
  EXPECT_EQ(kNotifyClick, window_.notifications.back());
}

}  // namespace
}  // namespace Tessera
