// Tests of TSScrollbar: part geometry, presses, drags, held buttons, the
// owner's scrolling, painting and the repeat timer of a real window.
#include "ui/controls/Scrollbar.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/support/TestSupport.h"
#include "tests/support/TestControls.h"
#include "ui/controls/Container.h"
#include "ui/core/ResourceCache.h"

namespace Tessera {
namespace {

using test::Canvas;
using test::RecordingControl;
using test::TestWindow;

// RECT has no equality operator, so the four edges are compared one by one.
bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Prints a rectangle as "(left,top,right,bottom)" so that a failed check shows the part that was
// actually computed.
std::string Show(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

// Builds the event by hand and passes it straight to HandleEvent, so the bar is driven with no
// window or manager; the mouse point is in the same coordinates as the rectangle given to Place.
void Send(TSControl& control, int type, int x, int y, WPARAM wParam = 0) {
  TSEvent event;
  event.type = type;
  event.mouse = POINT{x, y};
  event.wParam = wParam;
  control.HandleEvent(event);
}

// Carries TSScrollbar::kRepeatTimer as wParam, the one timer id the bar keeps for itself; any
// other id is treated as a foreign timer (see OtherTimersGoToTheParentWhenDispatched).
void Tick(TSControl& control) { Send(control, kEventTimer, 0, 0, TSScrollbar::kRepeatTimer); }

// In a 100-long bar with 16-pixel buttons the track is 68 and the thumb 22, leaving 46 of travel.
// At value 100 the thumb starts at 16 + 100 × 46 / 200 = 39. Value 999 is held at the range end,
// 16 + 46 = 62. With showbutton1 false the track is 0-84, so the thumb is 100 × 84 / 300 = 28.
TEST(ScrollbarGeometry, PartsFollowLengthThicknessRangeAndPosition) {
  const RECT kEmpty = {0, 0, 0, 0};
  struct Case {
    const wchar_t* attributes;
    RECT bar;
    RECT button1, button2, thumb;
  } const cases[] = {
      // Track 68, thumb 100 x 68 / 300 = 22.
      {L"range=\"200\"", {0, 0, 16, 100}, {0, 0, 16, 16}, {0, 84, 16, 100}, {0, 16, 16, 38}},
      {L"range=\"200\" value=\"100\"", {0, 0, 16, 100}, {0, 0, 16, 16}, {0, 84, 16, 100}, {0, 39, 16, 61}},
      // At the end of the range the thumb ends at button 2's top.
      {L"range=\"200\" value=\"200\"", {0, 0, 16, 100}, {0, 0, 16, 16}, {0, 84, 16, 100}, {0, 62, 16, 84}},
      {L"range=\"200\" value=\"999\"", {0, 0, 16, 100}, {0, 0, 16, 16}, {0, 84, 16, 100}, {0, 62, 16, 84}},
      {L"range=\"0\"", {0, 0, 16, 100}, {0, 0, 16, 16}, {0, 84, 16, 100}, kEmpty},
      // A huge range still leaves a thumb as long as the bar is thick.
      {L"range=\"100000\"", {0, 0, 16, 100}, {0, 0, 16, 16}, {0, 84, 16, 100}, {0, 16, 16, 32}},
      // No room for a thumb: each button takes half the length.
      {L"range=\"200\"", {0, 0, 16, 20}, {0, 0, 16, 10}, {0, 10, 16, 20}, kEmpty},
      {L"range=\"200\" showbutton1=\"false\"", {0, 0, 16, 100}, {0, 0, 0, 0}, {0, 84, 16, 100}, {0, 0, 16, 28}},
      {L"range=\"200\" showbutton2=\"no\"", {5, 5, 21, 105}, {5, 5, 21, 21}, {5, 105, 5, 105}, {5, 21, 21, 49}},
      {L"hor=\"true\" range=\"200\"", {0, 0, 100, 16}, {0, 0, 16, 16}, {84, 0, 100, 16}, {16, 0, 38, 16}},
      {L"hor=\"true\" range=\"200\"", {0, 0, 20, 16}, {0, 0, 10, 16}, {10, 0, 20, 16}, kEmpty},
  };
  // A fresh bar for each case, so no range, value or orientation carries over from the one before.
  for (const Case& c : cases) {
    TSScrollbar bar;
    // The attributes are applied before Place, so the parts are laid out with this case's range
    // and value.
    bar.ApplyAttributes(c.attributes);
    bar.Place(c.bar.left, c.bar.top, c.bar.right, c.bar.bottom);
    const std::string label = ::testing::PrintToString(std::wstring(c.attributes)) + " " + Show(c.bar);
    EXPECT_TRUE(Same(bar.PartRect(TSScrollbar::kButton1), c.button1))
        << label << " button 1 " << Show(bar.PartRect(TSScrollbar::kButton1));
    EXPECT_TRUE(Same(bar.PartRect(TSScrollbar::kButton2), c.button2))
        << label << " button 2 " << Show(bar.PartRect(TSScrollbar::kButton2));
    const RECT thumb = bar.PartRect(TSScrollbar::kThumb);
    // An expected empty thumb is checked only for emptiness, since an empty part's coordinates are
    // not fixed by these cases.
    if (::IsRectEmpty(&c.thumb)) {
      EXPECT_TRUE(::IsRectEmpty(&thumb)) << label << " thumb " << Show(thumb);
    } else {
      EXPECT_TRUE(Same(thumb, c.thumb)) << label << " thumb " << Show(thumb);
    }
  }
}

// A length of 100 leaves no room for a thumb, so each button takes 50 pixels: 10-60 and 60-110.
TEST(ScrollbarGeometry, HugeThicknessOrLengthNeverInvertsAPart) {
  // Edges such as left + thickness are held within int instead of wrapping.
  TSScrollbar thick;
  // A thickness of INT_MAX would push right = left + thickness past the int limit; the expected
  // right edge is held at INT_MAX instead.
  thick.SetFixedWidth(INT_MAX);
  thick.Place(10, 10, 26, 110);  // no room for a thumb: each button half the length
  EXPECT_TRUE(Same(thick.PartRect(TSScrollbar::kButton1), RECT{10, 10, INT_MAX, 60}))
      << Show(thick.PartRect(TSScrollbar::kButton1));
  EXPECT_TRUE(Same(thick.PartRect(TSScrollbar::kButton2), RECT{10, 60, INT_MAX, 110}))
      << Show(thick.PartRect(TSScrollbar::kButton2));

  TSScrollbar wide;
  wide.SetHorizontal(true);
  // With the default range of 100, position 50 places the thumb near the middle, well away from
  // both buttons.
  wide.SetPosition(50);
  // The bar is 4,000,000,000 long, more than an int can hold, yet each button keeps its 16 pixels:
  // -2000000000 + 16 = -1999999984.
  wide.Place(-2000000000, 0, 2000000000, 16);  // longer than an int can hold
  const RECT b1 = wide.PartRect(TSScrollbar::kButton1);
  const RECT b2 = wide.PartRect(TSScrollbar::kButton2);
  const RECT thumb = wide.PartRect(TSScrollbar::kThumb);
  EXPECT_TRUE(Same(b1, RECT{-2000000000, 0, -1999999984, 16})) << Show(b1);
  EXPECT_TRUE(Same(b2, RECT{1999999984, 0, 2000000000, 16})) << Show(b2);
  // The thumb's exact edges depend on how the overlong length is scaled, so only a positive length
  // lying between the buttons is required.
  EXPECT_LT(thumb.left, thumb.right) << Show(thumb);
  EXPECT_GE(thumb.left, b1.right) << Show(thumb);
  EXPECT_LE(thumb.right, b2.left) << Show(thumb);
}

// The defaults are thickness 16, range 100 and line size 8. The orientation moves the fixed 16
// between width and height, and range and position are clamped to stay at zero or above.
TEST(ScrollbarGeometry, OrientationRangeAndPositionRules) {
  TSScrollbar bar;
  EXPECT_EQ(bar.GetFixedWidth(), 16);
  EXPECT_EQ(bar.Range(), 100);
  EXPECT_EQ(bar.LineSize(), 8);
  bar.SetAttribute(L"hor", L"yes");  // only "true" switches
  EXPECT_FALSE(bar.IsHorizontal());
  bar.SetAttribute(L"hor", L"true");
  EXPECT_TRUE(bar.IsHorizontal());
  EXPECT_EQ(bar.GetFixedWidth(), 0);
  EXPECT_EQ(bar.GetFixedHeight(), 16);
  bar.SetHorizontal(false);
  EXPECT_EQ(bar.GetFixedWidth(), 16);
  EXPECT_EQ(bar.GetFixedHeight(), 0);
  bar.SetPosition(80);
  // Shrinking the range below the current position pulls the position down with it: 80 becomes 50.
  bar.SetRange(50);
  EXPECT_EQ(bar.Position(), 50);
  // A negative range is stored as 0, and the position follows it to 0.
  bar.SetRange(-5);
  EXPECT_EQ(bar.Range(), 0);
  EXPECT_EQ(bar.Position(), 0);
  bar.SetRange(40);
  bar.SetPosition(-3);
  EXPECT_EQ(bar.Position(), 0);
}

// --- Presses, drags and held buttons (a bar without an owner) ---------------------------------------

class FreeBarTest : public ::testing::Test {
 protected:
  // Same layout as the first geometry case: track 68, thumb 22 at 16-38, 46 pixels of travel.
  void SetUp() override {
    bar_.SetRange(200);
    bar_.Place(0, 0, 16, 100);  // buttons 0-16 and 84-100, thumb 16-38
  }
  TSScrollbar bar_;
};

TEST_F(FreeBarTest, DraggingTheThumbScalesByTheTravel) {
  Send(bar_, kEventLButtonDown, 8, 20);
  EXPECT_TRUE(bar_.PartState(TSScrollbar::kThumb) & TSScrollbar::kStateCaptured);
  // Moving 23 of 46 travel pixels maps to 23 × 200 / 46 = 100 of the range. It is held in
  // dragDelta and not applied yet.
  Send(bar_, kEventMouseMove, 8, 43);  // 23 pixels of a 46-pixel travel
  EXPECT_EQ(bar_.dragDelta(), 100);
  EXPECT_EQ(bar_.Position(), 0);  // applied by the next tick
  Tick(bar_);
  EXPECT_EQ(bar_.Position(), 100);
  // A pointer above the drag's start gives a negative delta; the tick clamps the result at 0.
  Send(bar_, kEventMouseMove, 8, 0);  // back past the start: clamped at 0
  Tick(bar_);
  EXPECT_EQ(bar_.Position(), 0);
  Send(bar_, kEventLButtonUp, 8, 0);
  // Release clears both the pushed and the captured bits and drops any pending drag delta.
  EXPECT_EQ(bar_.PartState(TSScrollbar::kThumb) & (kStatePushed | TSScrollbar::kStateCaptured), 0u);
  EXPECT_EQ(bar_.dragDelta(), 0);
}

// y=90 lies on button 2 (84-100). The press itself steps by the line size of 8, ticks 1 to 5 only
// count up, and from the sixth tick each tick adds another 8.
TEST_F(FreeBarTest, AHeldButtonStepsOnceThenRepeatsFromTheSixthTick) {
  Send(bar_, kEventLButtonDown, 8, 90);
  EXPECT_EQ(bar_.Position(), 8);
  EXPECT_TRUE(bar_.PartState(TSScrollbar::kButton2) & kStatePushed);
  for (int tick = 1; tick <= 5; ++tick) {
    Tick(bar_);
    EXPECT_EQ(bar_.Position(), 8) << "tick " << tick;
  }
  Tick(bar_);
  EXPECT_EQ(bar_.Position(), 16);
  Tick(bar_);
  EXPECT_EQ(bar_.Position(), 24);
  Send(bar_, kEventLButtonUp, 8, 90);
  EXPECT_FALSE(bar_.PartState(TSScrollbar::kButton2) & kStatePushed);
  // Release resets the tick count, so the next hold waits through the same delay again.
  EXPECT_EQ(bar_.repeatTicks(), 0);
  // y=5 lies on button 1, so a single press steps back from 24 by 8 to 16.
  Send(bar_, kEventLButtonDown, 8, 5);
  EXPECT_EQ(bar_.Position(), 16);
}

TEST_F(FreeBarTest, TrackPressesPageByTheBarLength) {
  // A track press moves by a page equal to the bar's 100-pixel length: 0 becomes 100, and the
  // thumb moves to 39-61.
  Send(bar_, kEventLButtonDown, 8, 70);  // below the thumb
  EXPECT_EQ(bar_.Position(), 100);
  Send(bar_, kEventLButtonUp, 8, 70);
  Send(bar_, kEventLButtonDown, 8, 20);  // above the thumb, now at 39-61
  EXPECT_EQ(bar_.Position(), 0);
  Send(bar_, kEventLButtonUp, 8, 20);
  bar_.SetEnabled(false);
  // A disabled bar ignores the press, so the position stays at 0.
  Send(bar_, kEventLButtonDown, 8, 70);
  EXPECT_EQ(bar_.Position(), 0);
}

TEST_F(FreeBarTest, HotStatesFollowTheMouseAndDisablingClearsThem) {
  // With the pointer on the thumb, both buttons are hot as well as the thumb, so the buttons' hot
  // bit follows the pointer being over the bar, not over the button.
  Send(bar_, kEventMouseEnter, 8, 20);
  EXPECT_TRUE(bar_.PartState(TSScrollbar::kButton1) & kStateHot);
  EXPECT_TRUE(bar_.PartState(TSScrollbar::kButton2) & kStateHot);
  EXPECT_TRUE(bar_.PartState(TSScrollbar::kThumb) & kStateHot);
  // y=60 is on the track below the thumb (16-38), so only the thumb loses its hot bit.
  Send(bar_, kEventMouseMove, 8, 60);
  EXPECT_FALSE(bar_.PartState(TSScrollbar::kThumb) & kStateHot);
  Send(bar_, kEventMouseMove, 8, 30);
  EXPECT_TRUE(bar_.PartState(TSScrollbar::kThumb) & kStateHot);
  Send(bar_, kEventMouseLeave, 50, 50);
  EXPECT_FALSE(bar_.PartState(TSScrollbar::kButton1) & kStateHot);
  EXPECT_FALSE(bar_.PartState(TSScrollbar::kThumb) & kStateHot);
  Send(bar_, kEventMouseEnter, 8, 20);
  bar_.SetEnabled(false);
  // Right after disabling, every state bit reads zero. The disabled bit appears only after a paint
  // (see StateImagesInPriorityOrderAtTheirPartsRectangles).
  EXPECT_EQ(bar_.PartState(TSScrollbar::kButton1), 0u);
  EXPECT_EQ(bar_.PartState(TSScrollbar::kThumb), 0u);
}

TEST_F(FreeBarTest, OtherTimersGoToTheParentWhenDispatched) {
  RecordingControl parent;
  bar_.SetParent(&parent);
  // Id 3 is not the repeat timer; without dispatch="timer" it is not passed on.
  Send(bar_, kEventTimer, 0, 0, 3);
  EXPECT_EQ(parent.Count(kEventTimer), 0);
  bar_.SetAttribute(L"dispatch", L"timer");
  Send(bar_, kEventTimer, 0, 0, 3);
  EXPECT_EQ(parent.Count(kEventTimer), 1);
  // Even with dispatch set, the bar keeps its own repeat tick, so the parent's count stays at 1.
  Tick(bar_);
  EXPECT_EQ(parent.Count(kEventTimer), 1);
}

// --- A bar owned by a container ------------------------------------------------------------------------

TEST(OwnedScrollbar, StepsAndDragsGoThroughTheOwner) {
  // A 300-tall child in a 100-tall layout gives a range of 300 - 100 = 200, and line size 5 comes
  // from the scrollbar style attribute.
  TSVerticalLayout layout;
  layout.SetAttribute(L"vscrollbarstyle", L"linesize=\"5\"");
  TSControl* tall = new TSControl;
  tall->SetFixedHeight(300);
  layout.AddChild(tall);
  layout.Place(0, 0, 100, 100);
  // The bar belongs to the layout; the test only keeps a pointer to it.
  TSScrollbar* bar = layout.VerticalScrollBar();
  ASSERT_TRUE(bar->IsVisible());
  ASSERT_EQ(bar->Range(), 200);
  Send(*bar, kEventLButtonDown, 90, 95);  // button 2
  EXPECT_EQ(layout.ScrollPosition().y, 5);
  EXPECT_EQ(tall->GetRect().top, -5);
  Send(*bar, kEventLButtonUp, 90, 95);
  const RECT thumb = bar->PartRect(TSScrollbar::kThumb);
  // Pressing one pixel inside the thumb's top makes sure the press lands on the thumb and not on
  // the track.
  Send(*bar, kEventLButtonDown, 90, thumb.top + 1);
  Send(*bar, kEventMouseMove, 90, thumb.top + 1 + 23);
  Tick(*bar);
  // The bar has the same 46-pixel travel as the free bar, so 23 pixels again add 100 to the
  // owner's scroll.
  EXPECT_EQ(layout.ScrollPosition().y, 5 + 100);
  EXPECT_EQ(tall->GetRect().top, -105);
  Send(*bar, kEventLButtonUp, 90, 0);
  // At 105 the thumb starts near 16 + 105 × 46 / 200 ≈ 40, so y=20 is on the track above it, and
  // one 100-pixel page brings 105 back to 5.
  Send(*bar, kEventLButtonDown, 90, 20);  // track above the thumb: one page up
  EXPECT_EQ(layout.ScrollPosition().y, 5);
}

// --- Painting ----------------------------------------------------------------------------------------

const DWORD kOutline = 0x85E4FF;
// These are the colours the two source regions of resource 149 paint when read back through
// Canvas::At: 0,75,15,90 gives kGreen and 0,0,15,15 gives kBlue.
const DWORD kGreen = 0x00FF00;
const DWORD kBlue = 0x0000FF;

TEST(ScrollbarPaint, PartsWithoutImagesShowAnOutline) {
  // Image resources are looked up in the running test program's module.
  TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr));
  struct Case {
    int range;
    bool thumbOutlined;
  } const cases[] = {{200, true}, {0, false}};
  for (const Case& c : cases) {
    TSScrollbar bar;
    bar.SetRange(c.range);
    // The thumb's image file cannot be loaded, so the thumb falls back to an outline like the
    // buttons, which have no image at all.
    bar.SetAttribute(L"thumbnormalimage", L"file='no such image.png'");
    bar.Place(0, 0, 16, 100);
    Canvas canvas(16, 100);
    bar.Paint(canvas.dc(), RECT{0, 0, 16, 100});
    EXPECT_EQ(canvas.At(0, 0), kOutline);
    EXPECT_EQ(canvas.At(15, 99), kOutline);
    EXPECT_EQ(canvas.At(8, 8), 0u);  // an outline, not a fill
    // (1,17) lies on the thumb's left edge just below its top. With range 0 there is no thumb, so
    // the pixel stays unpainted.
    EXPECT_EQ(canvas.At(1, 17), c.thumbOutlined ? kOutline : 0u) << c.range;
    EXPECT_EQ(canvas.At(8, 27), 0u);
  }
}

TEST(ScrollbarPaint, StateImagesInPriorityOrderAtTheirPartsRectangles) {
  TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr));
  TSScrollbar bar;
  bar.SetRange(200);
  bar.ApplyAttributes(
      L"button1normalimage=\"res='149' restype='PNG' source='0,75,15,90'\" "
      L"button1disabledimage=\"res='149' restype='PNG' source='0,0,15,15'\" "
      L"thumbnormalimage=\"res='149' restype='PNG' source='0,75,15,90'\" "
      L"bknormalimage=\"res='149' restype='PNG' source='0,0,15,15'\"");
  // Placed at 10,10: button 1 covers 10-26, the thumb 26-48, button 2 94-110, and the background
  // fills the rest.
  bar.Place(10, 10, 26, 110);
  Canvas canvas(40, 120);
  bar.Paint(canvas.dc(), RECT{0, 0, 40, 120});
  EXPECT_EQ(canvas.At(18, 18), kGreen);  // button 1
  EXPECT_EQ(canvas.At(18, 35), kGreen);  // thumb, 26-48
  EXPECT_EQ(canvas.At(18, 60), kBlue);   // background
  EXPECT_EQ(canvas.At(10, 100), kOutline);  // button 2 has no image
  EXPECT_EQ(canvas.At(5, 5), 0u);
  // Disabled, button 1 switches to its disabled image, which takes priority over the normal one.
  bar.SetEnabled(false);
  bar.Paint(canvas.dc(), RECT{0, 0, 40, 120});
  EXPECT_EQ(canvas.At(18, 18), kBlue);
  EXPECT_TRUE(bar.PartState(TSScrollbar::kButton1) & kStateDisabled);
}

TEST(ScrollbarPaint, HiddenButtonsDrawNothing) {
  // A hidden button keeps an empty rectangle; drawn with it as "dest" its
  // image would cover the whole bar.
  TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr));
  struct Case {
    const wchar_t* hide;
    bool horizontal;
  } const cases[] = {
      {L"showbutton1=\"false\"", false},
      {L"showbutton2=\"false\"", false},
      {L"showbutton1=\"false\"", true},
      {L"showbutton2=\"false\"", true},
  };
  for (const Case& c : cases) {
    TSScrollbar bar;
    bar.SetRange(0);  // no thumb: only the buttons draw
    bar.SetHorizontal(c.horizontal);
    bar.ApplyAttributes(c.hide);
    bar.ApplyAttributes(
        L"button1normalimage=\"res='149' restype='PNG' source='0,75,15,90'\" "
        L"button2normalimage=\"res='149' restype='PNG' source='0,75,15,90'\"");
    if (c.horizontal) {
      bar.Place(0, 0, 100, 16);
    } else {
      bar.Place(0, 0, 16, 100);
    }
    Canvas canvas(100, 100);
    bar.Paint(canvas.dc(), RECT{0, 0, 100, 100});
    // "showbutton" has ten letters, so index 10 is the button's digit; the first button is shown
    // only when button 2 is the one hidden.
    const bool firstShown = c.hide[10] == L'2';
    const int x = c.horizontal ? 50 : 8;
    const int y = c.horizontal ? 8 : 50;
    EXPECT_EQ(canvas.At(x, y), 0u) << c.hide << c.horizontal;  // the middle of the bar stays empty
    // These two points lie 2 pixels in from each end of the bar, inside button 1 and button 2.
    EXPECT_EQ(canvas.At(c.horizontal ? 2 : 8, c.horizontal ? 8 : 2), firstShown ? kGreen : 0u) << c.hide;
    EXPECT_EQ(canvas.At(c.horizontal ? 97 : 8, c.horizontal ? 8 : 97), firstShown ? 0u : kGreen) << c.hide;
  }
}

// --- The repeat timer on a real window ------------------------------------------------------------

TEST(ScrollbarTimer, PressStartsTimerTenAndReleaseStopsIt) {
  TestWindow window;
  const HWND hwnd = window.Create(nullptr, L"bar", WS_POPUP, 0, 100, 100, 200, 200);
  ASSERT_NE(hwnd, nullptr);
  std::unique_ptr<TSVerticalLayout> root(new TSVerticalLayout);
  TSVerticalLayout* layout = root.get();
  // The manager takes ownership of the root, and layout remains a pointer that is not owned.
  window.manager().AttachRoot(std::move(root));
  layout->SetAttribute(L"vscrollbarstyle", L"linesize=\"4\"");
  TSControl* tall = new TSControl;
  tall->SetFixedHeight(500);
  layout->AddChild(tall);
  ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  ::UpdateWindow(hwnd);
  TSScrollbar* bar = layout->VerticalScrollBar();
  ASSERT_TRUE(bar->IsVisible());
  const RECT button2 = bar->PartRect(TSScrollbar::kButton2);
  // Client coordinates two pixels inside button 2, used for both the press and the release.
  const LPARAM at = MAKELPARAM(button2.left + 2, button2.top + 2);
  ::SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
  EXPECT_GT(window.manager().NativeTimerId(bar, TSScrollbar::kRepeatTimer), 0);
  EXPECT_EQ(layout->ScrollPosition().y, 4);
  // Hold the button until the timer has repeated the step.
  kimzu_test::PumpMessagesUntil([&] { return layout->ScrollPosition().y >= 12; }, 5000);
  EXPECT_GE(layout->ScrollPosition().y, 12);
  ::SendMessageW(hwnd, WM_LBUTTONUP, 0, at);
  EXPECT_EQ(window.manager().NativeTimerId(bar, TSScrollbar::kRepeatTimer), -1);  // not registered
  ::DestroyWindow(hwnd);
}

}  // namespace
}  // namespace Tessera
