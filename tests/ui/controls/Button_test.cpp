// Tests of TSButton in a real window: tab stop and click by default, the
// hand cursor, and a double click counted as a press.
#include "ui/controls/Button.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/TestSupport.h"
#include "tests/support/TestControls.h"
#include "ui/core/ResourceCache.h"

namespace Tessera {
namespace {

using test::At;
using kimzu_test::PumpMessages;

using test::AddChild;
using test::TestContainer;
using test::TestWindow;

// A 300 x 100 client area: a label at (10,10)-(60,40), a button at (100,10)-(150,40).
class ButtonWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr));
    hwnd_ = window_.Create(nullptr, L"buttons", WS_POPUP, 0, 100, 100, 300, 100);
    ASSERT_NE(nullptr, hwnd_);
    std::unique_ptr<TestContainer> root(new TestContainer);
    root_ = root.get();
    label_ = AddChild<TSLabel>(root_, 10, 10, 50, 30, L"flags=\"setcursor\" notify=\"click\"");
    button_ = AddChild<TSButton>(root_, 100, 10, 50, 30, L"flags=\"setcursor\"");
    window_.manager().AttachRoot(std::move(root));
    window_.manager().AddNotifySink(&window_);
    ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    ::UpdateWindow(hwnd_);
    PumpMessages();
  }
  void TearDown() override {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
  }
  // Click notifications sent by |control| so far.
  int Clicks(TSControl* control) const {
    int n = 0;
    for (size_t i = 0; i < window_.notifications.size(); ++i) {
      n += window_.notifications[i] == kNotifyClick && window_.senders[i] == control ? 1 : 0;
    }
    return n;
  }

  TestWindow window_;
  HWND hwnd_ = nullptr;
  TestContainer* root_ = nullptr;
  TSLabel* label_ = nullptr;
  TSButton* button_ = nullptr;
};

TEST_F(ButtonWindowTest, AButtonIsATabStopAndReportsClicksWithoutANotifyAttribute) {
  EXPECT_TRUE(button_->TestFlag(kFlagTabStop));
  EXPECT_TRUE(button_->TestNotify(kNotifyClick));
  EXPECT_FALSE(label_->TestFlag(kFlagTabStop));
  EXPECT_FALSE(TSLabel().TestNotify(kNotifyClick));
  // The first paint focused the first tab stop: the button, not the label before it.
  EXPECT_EQ(window_.manager().FocusedControl(), button_);
  ::SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, At(120, 20));
  ::SendMessageW(hwnd_, WM_LBUTTONUP, 0, At(120, 20));
  EXPECT_EQ(Clicks(button_), 1);
  // Released outside: no click.
  ::SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, At(120, 20));
  ::SendMessageW(hwnd_, WM_LBUTTONUP, 0, At(200, 80));
  EXPECT_EQ(Clicks(button_), 1);
}

TEST_F(ButtonWindowTest, ADoubleClickIsAPress) {
  // The second press of a double click arrives as WM_LBUTTONDBLCLK.
  ::SendMessageW(hwnd_, WM_LBUTTONDBLCLK, MK_LBUTTON, At(120, 20));
  EXPECT_EQ(button_->state() & (kStatePushed | kStateButtonHeld), unsigned(kStatePushed | kStateButtonHeld));
  ::SendMessageW(hwnd_, WM_LBUTTONUP, 0, At(120, 20));
  EXPECT_EQ(Clicks(button_), 1);
  // A label ignores it, so its release is no click even with the click notification on.
  ::SendMessageW(hwnd_, WM_LBUTTONDBLCLK, MK_LBUTTON, At(20, 20));
  EXPECT_EQ(label_->state() & kStatePushed, 0u);
  ::SendMessageW(hwnd_, WM_LBUTTONUP, 0, At(20, 20));
  EXPECT_EQ(Clicks(label_), 0);
}

TEST_F(ButtonWindowTest, TheCursorIsTheHandOverAButtonAndTheArrowOverALabel) {
  struct Case {
    int x;
    const wchar_t* cursor;
  } const cases[] = {{120, IDC_HAND}, {20, IDC_ARROW}, {130, IDC_HAND}};
  for (const Case& c : cases) {
    POINT screen = {c.x, 20};
    ::ClientToScreen(hwnd_, &screen);
    ASSERT_TRUE(::SetCursorPos(screen.x, screen.y));
    const LRESULT handled = ::SendMessageW(hwnd_, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd_),
                                           MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(handled, TRUE) << c.x;
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, c.cursor)) << c.x;
  }
}

}  // namespace
}  // namespace Tessera
