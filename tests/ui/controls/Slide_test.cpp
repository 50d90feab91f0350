// Tests of TSSlide: range and thumb geometry, rescaling and the per-cent
// notification, press, drag and hot state in a real window, and painting.
#include "ui/controls/Slide.h"

#include <gtest/gtest.h>

#include <climits>

#include <memory>
#include <vector>

#include "tests/ui/core/TestControls.h"
#include "ui/core/AnimationManager.h"
#include "ui/core/ResourceCache.h"

namespace Tessera {
namespace {

using testing::AddChild;
using testing::Canvas;
using testing::TestContainer;
using testing::TestWindow;

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Show(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

// Records the wParam of every slide notification.
class SlideSink : public INotify {
 public:
  void Notify(TSNotifyMsg& msg) override {
    if (msg.type == kNotifySlide) percents.push_back(static_cast<int>(msg.wParam));
  }
  std::vector<int> percents;
};

TEST(SlideType, AnswersOnlyForItselfAndTheControl) {
  TSSlide slide;
  EXPECT_EQ(slide.TypeCode(), 12);
  for (int code = 0; code <= 21; ++code) {
    EXPECT_EQ(slide.CastTo(code), code == 12 || code == 1 ? &slide : nullptr) << code;
  }
}

TEST(SlideGeometry, RangeIsTheThumbsTravelAndVerticalCountsFromTheBottom) {
  struct Case {
    const wchar_t* attributes;
    RECT rect;
    int position;
    int range;
    RECT thumb;
  } const cases[] = {
      {L"hor=\"true\" thumbsize=\"10\"", {0, 0, 100, 20}, 90, 90, {90, 0, 100, 20}},
      {L"hor=\"true\" thumbsize=\"10\"", {0, 0, 100, 20}, 0, 90, {0, 0, 10, 20}},
      {L"hor=\"true\" thumbsize=\"10\"", {5, 5, 105, 25}, 500, 90, {95, 5, 105, 25}},  // clamped to the range
      {L"hor=\"true\" thumbsize=\"10\" inset=\"5,2,5,2\"", {0, 0, 100, 20}, 40, 80, {45, 2, 55, 18}},
      {L"thumbsize=\"10\"", {0, 0, 20, 100}, 0, 90, {0, 90, 20, 100}},
      {L"thumbsize=\"10\"", {0, 0, 20, 100}, 90, 90, {0, 0, 20, 10}},
      {L"thumbsize=\"10\" inset=\"0,4,0,6\"", {0, 0, 20, 100}, 30, 80, {0, 54, 20, 64}},
      // A work area no larger than the thumb leaves no travel.
      {L"hor=\"true\" thumbsize=\"10\"", {0, 0, 10, 20}, 5, 0, {0, 0, 10, 20}},
      {L"hor=\"true\" thumbsize=\"10\"", {0, 0, 8, 20}, 5, 0, {-2, 0, 8, 20}},
      {L"thumbsize=\"10\"", {0, 0, 20, 8}, 5, 0, {0, 0, 20, 10}},
      // Extreme skin values neither wrap round nor make travel out of nothing.
      {L"hor=\"true\" thumbsize=\"10\" inset=\"2147483600,0,0,0\"", {10, 0, 110, 20}, 5, 0, {100, 0, 110, 20}},
      {L"thumbsize=\"10\" inset=\"0,2147483647,0,0\"", {0, 10, 20, 110}, 5, 0, {0, INT_MAX, 20, INT_MAX}},
      {L"hor=\"true\" thumbsize=\"2147483647\"", {10, 0, 110, 20}, 0, 0, {110 - INT_MAX, 0, 110, 20}},
      {L"thumbsize=\"2147483647\"", {0, 10, 20, 110}, 0, 0, {0, 10, 20, INT_MAX}},
  };
  for (const Case& c : cases) {
    TSSlide slide;
    slide.ApplyAttributes(c.attributes);
    slide.Place(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
    slide.SetPosition(c.position);
    const std::string label = ::testing::PrintToString(std::wstring(c.attributes)) + " " + Show(c.rect);
    EXPECT_EQ(slide.Range(), c.range) << label;
    EXPECT_TRUE(Same(slide.ThumbRect(), c.thumb)) << label << " thumb " << Show(slide.ThumbRect());
  }
}

TEST(SlideRange, RescalingKeepsThePercentAndEveryChangeIsReported) {
  TSAnimationManager manager;
  SlideSink sink;
  manager.AddNotifySink(&sink);
  TSSlide slide;
  slide.Attach(&manager);
  slide.ApplyAttributes(L"hor=\"true\" thumbsize=\"10\"");
  slide.Place(0, 0, 100, 20);
  EXPECT_EQ(slide.Range(), 90);
  EXPECT_TRUE(sink.percents.empty());  // position 0 stays 0
  slide.SetPosition(45);
  slide.SetPosition(45);  // unchanged: nothing
  slide.Place(0, 0, 190, 20);  // range 180: 50 % is 90
  EXPECT_EQ(slide.Position(), 90);
  slide.Place(0, 0, 10, 20);  // the work area is the thumb: range 0
  EXPECT_EQ(slide.Range(), 0);
  EXPECT_EQ(slide.Position(), 0);
  EXPECT_EQ(slide.Percent(), 0);
  slide.Place(0, 0, 100, 20);  // from a range of 0 the position stays 0
  EXPECT_EQ(slide.Position(), 0);
  slide.SetPosition(1000);
  EXPECT_EQ(slide.Position(), 90);
  slide.SetPosition(-7);
  EXPECT_EQ(sink.percents, (std::vector<int>{50, 50, 0, 100, 0}));
  // A value given before the geometry keeps its share at the first layout.
  TSSlide early;
  early.ApplyAttributes(L"value=\"50\" hor=\"true\" thumbsize=\"10\" inset=\"0,0,0,0\"");
  EXPECT_EQ(early.Position(), 50);
  early.Place(0, 0, 100, 20);
  EXPECT_EQ(early.Range(), 90);
  EXPECT_EQ(early.Position(), 45);
  // Without a manager nothing is sent, but the position still moves.
  TSSlide alone;
  alone.SetPosition(30);
  EXPECT_EQ(alone.Position(), 30);
  alone.SetRange(50);
  EXPECT_EQ(alone.Position(), 15);
}

// A 200 x 100 client area with a horizontal slider (10,10)-(110,30) and a
// vertical one (150,0)-(170,100), both with a 10-pixel thumb (range 90).
class SlideWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr));
    hwnd_ = window_.Create(nullptr, L"slides", WS_POPUP, 0, 100, 100, 200, 100);
    ASSERT_NE(nullptr, hwnd_);
    std::unique_ptr<TestContainer> root(new TestContainer);
    hor_ = AddChild<TSSlide>(root.get(), 10, 10, 100, 20, L"hor=\"true\" thumbsize=\"10\"");
    ver_ = AddChild<TSSlide>(root.get(), 150, 0, 20, 100, L"thumbsize=\"10\"");
    window_.manager().AttachRoot(std::move(root));
    window_.manager().AddNotifySink(&sink_);
    ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    ::UpdateWindow(hwnd_);
  }
  void TearDown() override {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
  }
  void Mouse(UINT message, int x, int y) {
    ::SendMessageW(hwnd_, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
  }

  TestWindow window_;
  SlideSink sink_;
  HWND hwnd_ = nullptr;
  TSSlide* hor_ = nullptr;
  TSSlide* ver_ = nullptr;
};

TEST_F(SlideWindowTest, PressJumpsTheThumbAndDragFollowsThePointer) {
  ASSERT_EQ(hor_->Range(), 90);
  Mouse(WM_LBUTTONDOWN, 60, 20);  // centre to 60: position 60 - 5 - 10 = 45
  EXPECT_EQ(hor_->Position(), 45);
  EXPECT_TRUE(Same(hor_->ThumbRect(), RECT{55, 10, 65, 30})) << Show(hor_->ThumbRect());
  EXPECT_EQ(hor_->ThumbState() & (kStatePushed | TSSlide::kStateCaptured),
            unsigned(kStatePushed | TSSlide::kStateCaptured));
  Mouse(WM_MOUSEMOVE, 70, 20);  // right of the centre, moving right: +10
  EXPECT_EQ(hor_->Position(), 55);
  Mouse(WM_MOUSEMOVE, 68, 20);  // left of the centre (70), moving left: -2
  EXPECT_EQ(hor_->Position(), 53);
  Mouse(WM_MOUSEMOVE, 0, 20);  // past the start: held at 0, thumb 10..20
  EXPECT_EQ(hor_->Position(), 0);
  Mouse(WM_MOUSEMOVE, 5, 20);  // moving right but left of the centre (15): the thumb waits
  EXPECT_EQ(hor_->Position(), 0);
  Mouse(WM_MOUSEMOVE, 190, 90);  // far out of the slider: held at the range
  EXPECT_EQ(hor_->Position(), 90);
  Mouse(WM_LBUTTONUP, 190, 90);
  EXPECT_EQ(hor_->ThumbState() & (kStatePushed | TSSlide::kStateCaptured), 0u);
  Mouse(WM_MOUSEMOVE, 40, 20);  // released: moves no longer drag
  EXPECT_EQ(hor_->Position(), 90);
  EXPECT_EQ(sink_.percents, (std::vector<int>{50, 61, 58, 0, 100}));
}

TEST_F(SlideWindowTest, AVerticalThumbFollowsThePointerUpwardsFromTheBottom) {
  ASSERT_TRUE(Same(ver_->ThumbRect(), RECT{150, 90, 170, 100})) << Show(ver_->ThumbRect());
  Mouse(WM_LBUTTONDOWN, 160, 60);  // centre to 60: thumb 55..65, 35 from the bottom
  EXPECT_EQ(ver_->Position(), 35);
  EXPECT_TRUE(Same(ver_->ThumbRect(), RECT{150, 55, 170, 65})) << Show(ver_->ThumbRect());
  Mouse(WM_MOUSEMOVE, 160, 50);  // above the centre, moving up: +10
  EXPECT_EQ(ver_->Position(), 45);
  Mouse(WM_MOUSEMOVE, 160, 53);  // below the centre (50), moving down: -3
  EXPECT_EQ(ver_->Position(), 42);
  Mouse(WM_MOUSEMOVE, 160, -40);
  EXPECT_EQ(ver_->Position(), 90);
  EXPECT_TRUE(Same(ver_->ThumbRect(), RECT{150, 0, 170, 10})) << Show(ver_->ThumbRect());
  Mouse(WM_LBUTTONUP, 160, -40);
}

TEST_F(SlideWindowTest, TheThumbIsHotUnderThePointerWhileEnabled) {
  Mouse(WM_MOUSEMOVE, 14, 20);  // over the thumb at 10..20
  EXPECT_TRUE(hor_->ThumbState() & kStateHot);
  Mouse(WM_MOUSEMOVE, 60, 20);  // on the slider, off the thumb
  EXPECT_FALSE(hor_->ThumbState() & kStateHot);
  Mouse(WM_MOUSEMOVE, 12, 12);
  EXPECT_TRUE(hor_->ThumbState() & kStateHot);
  Mouse(WM_MOUSEMOVE, 130, 50);  // off the slider: mouse leave
  EXPECT_FALSE(hor_->ThumbState() & kStateHot);
  Mouse(WM_MOUSEMOVE, 12, 12);
  hor_->SetEnabled(false);
  EXPECT_EQ(hor_->ThumbState(), 0u);
  Mouse(WM_MOUSEMOVE, 14, 20);
  Mouse(WM_LBUTTONDOWN, 60, 20);
  Mouse(WM_LBUTTONUP, 60, 20);
  EXPECT_EQ(hor_->ThumbState(), 0u);
  EXPECT_EQ(hor_->Position(), 0);
  EXPECT_TRUE(sink_.percents.empty());
}

TEST(SlidePaint, ImagesForTheStatesOrAnOutlinedThumb) {
  TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr));
  const DWORD kOutline = 0x85E4FF;
  struct Case {
    const wchar_t* attributes;
    bool enabled;
    DWORD background;  // at (5, 10), off the thumb
    DWORD thumbEdge;   // at (41, 10), the thumb's second column
    DWORD thumbInside; // at (45, 10)
  } const cases[] = {
      {L"", true, 0, kOutline, 0},
      {L"thumbnormalimage=\"file='no such image.png'\"", true, 0, kOutline, 0},
      {L"bknormalimage=\"res='149' restype='PNG' source='0,0,15,15'\" "
       L"thumbnormalimage=\"res='149' restype='PNG' source='0,75,15,90'\"",
       true, 0x0000FF, 0x00FF00, 0x00FF00},
      // Disabled: the disabled images, green background and blue thumb.
      {L"bknormalimage=\"res='149' restype='PNG' source='0,0,15,15'\" "
       L"bkdisabledimage=\"res='149' restype='PNG' source='0,75,15,90'\" "
       L"thumbnormalimage=\"res='149' restype='PNG' source='0,75,15,90'\" "
       L"thumbdisabledimage=\"res='149' restype='PNG' source='0,0,15,15'\"",
       false, 0x00FF00, 0x0000FF, 0x0000FF},
  };
  for (const Case& c : cases) {
    TSSlide slide;
    slide.ApplyAttributes(L"hor=\"true\" thumbsize=\"10\"");
    slide.ApplyAttributes(c.attributes);
    slide.Place(0, 0, 100, 20);
    slide.SetPosition(40);  // thumb 40..50
    slide.SetEnabled(c.enabled);
    Canvas canvas(110, 20);
    slide.Paint(canvas.dc(), RECT{0, 0, 110, 20});
    EXPECT_EQ(canvas.At(5, 10), c.background) << c.enabled;
    EXPECT_EQ(canvas.At(41, 10), c.thumbEdge) << c.enabled;
    EXPECT_EQ(canvas.At(45, 10), c.thumbInside) << c.enabled;
    EXPECT_EQ(canvas.At(51, 10), c.background) << c.enabled;
    EXPECT_EQ(canvas.At(105, 10), 0u);
  }
}

}  // namespace
}  // namespace Tessera
