// Tests of TSContainer and the layouts: placement, scroll bars, scrolling,
// keys and wheel, painting order and hit testing.
#include "ui/controls/Container.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "tests/support/TestControls.h"
#include "ui/core/AnimationManager.h"

namespace Tessera {
namespace {

using test::Canvas;
using test::RecordingControl;

// Adds a plain control with a desired size and optional extra attributes.
TSControl* Add(TSContainer* parent, int w, int h, const std::wstring& attributes = L"") {
  // A width or height of 0 leaves the child stretchable along that axis. Attributes are applied
  // after the fixed size, so limits such as maxwidth or minheight act on top of it. The parent
  // takes the child, and the returned pointer is only for inspection.
  TSControl* child = new RecordingControl;
  child->SetFixedWidth(w);
  child->SetFixedHeight(h);
  if (!attributes.empty()) child->ApplyAttributes(attributes);
  parent->AddChild(child);
  return child;
}

::testing::AssertionResult RectIs(const TSControl* c, int l, int t, int r, int b) {
  // Returning an AssertionResult instead of a bool lets a failing EXPECT print the rectangle it
  // got next to the one it wanted.
  const RECT got = c->GetRect();
  if (got.left == l && got.top == t && got.right == r && got.bottom == b) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.left << "," << got.top << "," << got.right << ","
                                       << got.bottom << "), want (" << l << "," << t << "," << r << "," << b
                                       << ")";
}

// --- Vertical layout ------------------------------------------------------------------------

TEST(VerticalLayout, StretchableChildrenShareWhatIsLeftAndTheLastTakesTheRest) {
  // Work area 100 high: fixed 20 and 30, two stretchable children, padding 5.
  // (100 - 65) / 2 = 17 for the first stretchable child, 18 for the last.
  const std::vector<std::vector<int>> orders = {{20, 0, 30, 0}, {0, 0, 20, 30}, {0, 20, 0, 30}, {30, 20, 0, 0}};
  // Each order puts the two stretchable children (height 0) in other places, which shows their
  // share depends on how many there are, not on where they sit.
  for (const auto& order : orders) {
    TSVerticalLayout layout;
    layout.SetChildPadding(5);
    std::vector<TSControl*> children;
    for (int h : order) children.push_back(Add(&layout, 0, h));
    // The work area is the whole 40 x 100 rectangle, and every child is stretched to its full
    // width of 40.
    layout.Place(0, 0, 40, 100);
    int seen = 0, y = 0;
    for (size_t i = 0; i < children.size(); ++i) {
      // Stretchable children are numbered as they are met. The first gets 17 and the second gets
      // the 18 that absorbs the rounding loss, whatever fixed children lie between them.
      const int want = order[i] != 0 ? order[i] : (seen++ == 0 ? 17 : 18);
      EXPECT_TRUE(RectIs(children[i], 0, y, 40, y + want)) << "child " << i;
      y += want + 5;
    }
    // The running sum ends exactly at 100: 20 + 30 + 17 + 18 plus three gaps of 5.
    EXPECT_EQ(children.back()->GetRect().bottom, 100);
  }
}

TEST(VerticalLayout, ClampsPaddingsInsetAndWidths) {
  TSVerticalLayout layout;
  layout.SetInset(RECT{3, 4, 5, 6});
  TSControl* squeezed = Add(&layout, 0, 0, L"minheight=\"12\"");  // share would be negative
  TSControl* tall = Add(&layout, 0, 150);
  TSControl* limited = Add(&layout, 70, 10, L"maxwidth=\"50\"");
  TSControl* unlimited = Add(&layout, 70, 10, L"maxwidth=\"0\"");
  TSControl* padded = Add(&layout, 0, 10, L"padding=\"2,3,4,5\"");
  TSControl* capped = Add(&layout, 0, 40, L"maxheight=\"15\" minwidth=\"200\"");
  layout.Place(10, 10, 110, 110);  // work area 92 x 90 at (13, 14)
  // The fixed heights 150 + 10 + 10 + 10 + 40 = 220 exceed the 90-pixel work area. The stretchable
  // share is therefore below zero, and minheight raises it to 12, from 14 to 26.
  EXPECT_TRUE(RectIs(squeezed, 13, 14, 105, 26));
  // Children are stacked at their own sizes even past the work area's bottom at 104; the layout
  // does not shrink fixed children to fit.
  EXPECT_TRUE(RectIs(tall, 13, 26, 105, 176));
  // maxwidth 50 cuts the desired width of 70. On the next child, maxwidth 0 means no limit, so it
  // keeps 70. Neither child is stretched to 92, because each has a width of its own.
  EXPECT_TRUE(RectIs(limited, 13, 176, 63, 186));
  EXPECT_TRUE(RectIs(unlimited, 13, 186, 83, 196));
  // Padding moves the child in and narrows its stretched width.
  EXPECT_TRUE(RectIs(padded, 15, 199, 101, 209));
  // maxheight 15 trims the desired 40 to 15 (214 to 229). minwidth 200 widens the child past the
  // 92-pixel area to 213, so a child can overrun its container.
  EXPECT_TRUE(RectIs(capped, 13, 214, 213, 229));
}

TEST(VerticalLayout, ClampedFixedChildrenStillLeaveTheLastStretchExactlyTheRest) {
  // A child clamped up by its minimum or down by its maximum: the stretchable
  // child after it ends exactly at the bottom, neither short nor beyond.
  for (const wchar_t* clamp : {L"minheight=\"20\"", L"maxheight=\"5\""}) {
    // Each pass checks the same rule first in a column and then in a row. The limit pushes the
    // fixed child above or below its desired size of 10.
    TSVerticalLayout layout;
    Add(&layout, 0, 10, clamp);
    TSControl* stretch = Add(&layout, 0, 0);
    layout.Place(0, 0, 50, 100);
    // With minheight the fixed child is 20 high and the stretchable one runs from 20 to 100. With
    // maxheight the fixed child is 5 high and the stretchable one runs from 5 to 100.
    EXPECT_EQ(stretch->GetRect().bottom, 100) << clamp;
    TSHorizontalLayout row;
    // clamp[1] is 'i' only for minheight, so the row gets the width limit of the same kind.
    Add(&row, 10, 0, clamp[1] == L'i' ? L"minwidth=\"20\"" : L"maxwidth=\"5\"");
    TSControl* last = Add(&row, 0, 0);
    row.Place(0, 0, 100, 50);
    EXPECT_EQ(last->GetRect().right, 100) << clamp;
  }
}

TEST(VerticalLayout, FloatingChildrenTakeNoRoomAndUseTheWholeRectangle) {
  TSVerticalLayout layout;
  layout.SetInset(RECT{5, 5, 5, 5});
  layout.SetChildPadding(4);
  TSControl* first = Add(&layout, 0, 10);
  TSControl* floating = Add(&layout, 20, 0, L"float=\"true\" pos=\"2,3,22,3\"");
  TSControl* hidden = Add(&layout, 0, 10, L"visible=\"false\"");
  TSControl* second = Add(&layout, 0, 10);
  layout.Place(100, 100, 200, 200);
  // Inset 5 puts the work area at (105, 105) to (195, 195).
  EXPECT_TRUE(RectIs(first, 105, 105, 195, 115));
  EXPECT_TRUE(RectIs(second, 105, 119, 195, 129));  // one gap only
  // "float" counts from the container's rectangle, not the work area; a
  // height of 0 reaches the bottom shifted by y.
  EXPECT_TRUE(RectIs(floating, 102, 103, 122, 203));
  // The hidden child is never placed, so its rectangle stays all zero. Like the floating child, it
  // adds no gap.
  EXPECT_TRUE(RectIs(hidden, 0, 0, 0, 0));
}

// --- Floating modes ---------------------------------------------------------------------------

TEST(FloatingChild, EachModeMeasuresFromItsOwnOrigin) {
  // Each case gives one child's attributes and the rectangle it must get in a row placed at (50,
  // 50, 150, 150).
  struct Case {
    const wchar_t* attributes;
    RECT want;
  } const cases[] = {
      {L"float=\"true\" pos=\"10,20,10,20\"", {60, 70, 160, 170}},           // right + x, bottom + y
      {L"float=\"true\" pos=\"10,20,40,60\"", {60, 70, 90, 110}},
      {L"relfloat=\"true\" pos=\"10,20,10,20\"", {60, 70, 150, 150}},        // to the area's edges
      {L"absfloat=\"true\" pos=\"10,20,10,20\"", {10, 20, 150, 150}},        // window coordinates
      {L"absfloat=\"true\" pos=\"10,20,40,60\" padding=\"1,2,3,4\"", {11, 22, 37, 56}},
  };
  for (const Case& c : cases) {
    TSHorizontalLayout layout;
    TSControl* child = Add(&layout, 0, 0, c.attributes);
    // The child's own size is 0 x 0. Where pos gives right and bottom equal to left and top, each
    // mode stretches the child: float to the container's right and bottom plus x and y, relfloat
    // and absfloat to the area's edges. In the padded absfloat case, 10,20,40,60 becomes
    // 11,22,37,56.
    layout.Place(50, 50, 150, 150);
    EXPECT_TRUE(RectIs(child, c.want.left, c.want.top, c.want.right, c.want.bottom)) << c.attributes;
  }
}

// --- Horizontal layout ------------------------------------------------------------------------

TEST(HorizontalLayout, TransposesTheVerticalRules) {
  TSHorizontalLayout layout;
  layout.SetChildPadding(5);
  TSControl* a = Add(&layout, 20, 0);
  TSControl* s1 = Add(&layout, 0, 0, L"padding=\"0,2,0,3\"");
  TSControl* b = Add(&layout, 25, 8);
  TSControl* s2 = Add(&layout, 0, 0, L"maxheight=\"7\"");
  // Widths advance as 20, gap, 20, gap, 25, gap, 20, ending exactly at 100.
  layout.Place(0, 0, 100, 40);
  // Fixed 20 + 25 + 3 gaps of 5 = 60; each stretchable child gets (100 - 60) / 2.
  EXPECT_TRUE(RectIs(a, 0, 0, 20, 40));
  EXPECT_TRUE(RectIs(s1, 25, 2, 45, 37));  // height 40 - 2 - 3
  // b keeps its own height of 8 instead of the row's 40. maxheight 7 caps s2, which would
  // otherwise stretch to 40.
  EXPECT_TRUE(RectIs(b, 50, 0, 75, 8));
  EXPECT_TRUE(RectIs(s2, 80, 0, 100, 7));
}

// --- Stacked and grid ---------------------------------------------------------------------------

TEST(StackedLayout, ChildrenShareTheOriginAndCentreThemselves) {
  // A plain TSContainer places every child at the same work-area origin instead of one after
  // another.
  TSContainer stack;
  stack.SetInset(RECT{10, 10, 10, 10});
  TSControl* full = Add(&stack, 0, 0, L"padding=\"1,2,3,4\"");
  TSControl* centred = Add(&stack, 20, 10, L"format=\"center\"");
  TSControl* both = Add(&stack, 20, 10, L"format=\"center vcen\"");
  TSControl* corner = Add(&stack, 20, 10);
  stack.Place(0, 0, 100, 60);  // work 80 x 40 at (10, 10)
  // Padding 1,2,3,4 shrinks the stretched child from the 10..90 x 10..50 work area to 11..87 x
  // 12..46.
  EXPECT_TRUE(RectIs(full, 11, 12, 87, 46));
  // "center" places the 20-wide child at 10 + (80 - 20) / 2 = 40 and leaves it at the top. Adding
  // "vcen" in the next case also moves it down to 10 + (40 - 10) / 2 = 25.
  EXPECT_TRUE(RectIs(centred, 40, 10, 60, 20));
  EXPECT_TRUE(RectIs(both, 40, 25, 60, 35));
  // With no format, the child stays in the work area's top-left corner at its own size.
  EXPECT_TRUE(RectIs(corner, 10, 10, 30, 20));
}

TEST(StackedLayout, StretchableChildrenCoverTheScrolledContentOnlyAlongABar) {
  TSAnimationManager manager;
  manager.AddAttributeSet(L"hbar", L"height=\"6\"");
  for (bool bar : {false, true}) {
    TSContainer stack;
    stack.Attach(&manager);
    if (bar) stack.SetAttribute(L"hscrollbar", L"hbar");
    Add(&stack, 300, 20);
    TSControl* stretch = Add(&stack, 0, 0);
    // The 300-wide child overflows the 100-pixel view. With the bar, the range is 300 - 100 = 200
    // and the 6-pixel bar takes the bottom rows, leaving 44.
    stack.Place(0, 0, 100, 50);
    // Without a bar the view; with one the 300 pixels it scrolls over.
    EXPECT_TRUE(RectIs(stretch, 0, 0, bar ? 300 : 100, bar ? 44 : 50)) << bar;
    EXPECT_EQ(stack.ScrollRange().cx, bar ? 200 : 0);
  }
}

TEST(StackedLayout, LayoutKindSwitchesAPlainContainerToARowOrAColumn) {
  // layouttype turns a plain container into a row or a column. In the row, the stretchable b fills
  // 30 to 100 after a; in the column, d fills 30 to 100 below c.
  TSContainer row;
  row.SetAttribute(L"layouttype", L"horizontal");
  TSControl* a = Add(&row, 30, 0);
  TSControl* b = Add(&row, 0, 0);
  row.Place(0, 0, 100, 20);
  EXPECT_TRUE(RectIs(a, 0, 0, 30, 20));
  EXPECT_TRUE(RectIs(b, 30, 0, 100, 20));
  TSContainer column;
  column.SetAttribute(L"layouttype", L"vertical");
  TSControl* c = Add(&column, 0, 30);
  TSControl* d = Add(&column, 0, 0);
  column.Place(0, 0, 20, 100);
  EXPECT_TRUE(RectIs(c, 0, 0, 20, 30));
  EXPECT_TRUE(RectIs(d, 0, 30, 20, 100));
}

TEST(GridLayout, FillsRowsOfEqualCells) {
  struct Case {
    const wchar_t* attributes;
    int children;
    RECT last;  // the last child's cell
  } const cases[] = {
      {L"column=\"3\" gridwidth=\"30\" gridheight=\"20\"", 7, {0, 40, 30, 60}},    // three rows
      {L"column=\"4\" row=\"2\"", 6, {25, 25, 50, 50}},                           // 100/4 x 50/2
      {L"gridwidth=\"10\" gridheight=\"10\"", 5, {40, 0, 50, 10}},                // one row
  };
  // Children fill rows from left to right. With 3 columns, the seventh child starts row 2 at y 40.
  // With 4 columns and 2 rows, the cell is 25 x 25 and the sixth child sits in row 1, column 1.
  // With no column count, all five share one row and the last is at x 40.
  for (const Case& c : cases) {
    TSGridLayout grid;
    grid.ApplyAttributes(c.attributes);
    TSControl* last = nullptr;
    // Every child asks for 99 x 99 with padding 5, yet the expected rectangle is exactly a cell,
    // so the grid ignores both.
    for (int i = 0; i < c.children; ++i) last = Add(&grid, 99, 99, L"padding=\"5,5,5,5\"");
    grid.Place(0, 0, 100, 50);
    EXPECT_TRUE(RectIs(last, c.last.left, c.last.top, c.last.right, c.last.bottom)) << c.attributes;
  }
}

// --- Scroll bars ------------------------------------------------------------------------------------

class ScrollingTest : public ::testing::Test {
 protected:
  // attaching layout_ to manager_ lets the vscrollbar and hscrollbar attributes in the tests find
  // these two registered sets by name.
  void SetUp() override {
    manager_.AddAttributeSet(L"bar", L"linesize=\"7\" width=\"10\"");
    manager_.AddAttributeSet(L"hbar", L"height=\"6\"");
    layout_->Attach(&manager_);
  }
  // A vertical layout 100 x 100 with children of the given heights.
  void Fill(std::initializer_list<int> heights) {
    for (int h : heights) children_.push_back(Add(layout_.get(), 0, h));
  }
  TSAnimationManager manager_;
  // layout_ is declared after manager_, so it is destroyed first, while the manager it is attached
  // to still exists.
  std::unique_ptr<TSVerticalLayout> layout_{new TSVerticalLayout};
  // These pointers are borrowed; the layout holds the children.
  std::vector<TSControl*> children_;
};

TEST_F(ScrollingTest, OverflowShowsTheBarAndShrinkingHidesIt) {
  layout_->SetAttribute(L"vscrollbar", L"bar");
  TSScrollbar* bar = layout_->VerticalScrollBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetFixedWidth(), 10);
  EXPECT_EQ(bar->LineSize(), 7);
  // 60 + 70 = 130 in a 100-high view gives the range of 30. The 10-wide bar from the "bar" set
  // takes the right edge, so the children end at 90.
  Fill({60, 70});
  layout_->Place(0, 0, 100, 100);
  EXPECT_TRUE(bar->IsVisible());
  EXPECT_EQ(bar->Range(), 30);
  EXPECT_TRUE(RectIs(bar, 90, 0, 100, 100));
  EXPECT_TRUE(RectIs(children_[1], 0, 60, 90, 130));  // narrowed by the bar
  // Removing the 70-high child leaves 60, which fits. The bar hides, its range drops to 0, and the
  // remaining child regains the full width of 100.
  layout_->RemoveChildAt(1);
  layout_->Place(0, 0, 100, 100);
  EXPECT_FALSE(bar->IsVisible());
  EXPECT_EQ(bar->Range(), 0);
  EXPECT_TRUE(RectIs(children_[0], 0, 0, 100, 60));
}

TEST_F(ScrollingTest, BarsGoAwayOnceTheContentFitsAgain) {
  // A stretchable child beside or under a wide (tall) one: once the wide one
  // shrinks, the content fits and the bar must go, whatever the stretchable
  // child was given while the bar was shown.
  struct Case {
    const char* name;
    TSContainer* (*make)();
    const wchar_t* bar;  // attribute naming the bar
    bool vertical;       // the bar scrolls up and down
  } const cases[] = {
      {"row", [] { return static_cast<TSContainer*>(new TSHorizontalLayout); }, L"hscrollbar", false},
      {"stack across", [] { return new TSContainer; }, L"hscrollbar", false},
      {"stack down", [] { return new TSContainer; }, L"vscrollbar", true},
      {"column", [] { return static_cast<TSContainer*>(new TSVerticalLayout); }, L"vscrollbar", true},
  };
  // For each container kind, the big child first overflows (300 in 100) and then shrinks to 40,
  // which fits.
  for (const Case& c : cases) {
    std::unique_ptr<TSContainer> box(c.make());
    box->Attach(&manager_);
    box->SetAttribute(c.bar, c.vertical ? L"bar" : L"hbar");
    TSScrollbar* bar = c.vertical ? box->VerticalScrollBar() : box->HorizontalScrollBar();
    ASSERT_NE(bar, nullptr) << c.name;
    TSControl* big = Add(box.get(), c.vertical ? 0 : 300, c.vertical ? 300 : 0);
    TSControl* stretch = Add(box.get(), 0, 0);
    box->Place(0, 0, 100, 100);
    EXPECT_TRUE(bar->IsVisible()) << c.name;
    EXPECT_GT(bar->Range(), 0) << c.name;
    if (c.vertical) {
      big->SetFixedHeight(40);
    } else {
      big->SetFixedWidth(40);
    }
    box->Place(0, 0, 100, 100);
    EXPECT_FALSE(bar->IsVisible()) << c.name;
    EXPECT_EQ(bar->Range(), 0) << c.name;
    const RECT r = stretch->GetRect();
    // After the second Place, the stretchable child must end within the 100-pixel view along the
    // bar's axis.
    EXPECT_LE(c.vertical ? r.bottom : r.right, 100) << c.name;
    // A fresh bar (range 100 until fitted) over content that fits goes at once.
    std::unique_ptr<TSContainer> fresh(c.make());
    fresh->Attach(&manager_);
    fresh->SetAttribute(c.bar, c.vertical ? L"bar" : L"hbar");
    Add(fresh.get(), 0, 0);
    fresh->Place(0, 0, 100, 100);
    const TSScrollbar* freshBar = c.vertical ? fresh->VerticalScrollBar() : fresh->HorizontalScrollBar();
    EXPECT_FALSE(freshBar->IsVisible()) << c.name;
    EXPECT_EQ(freshBar->Range(), 0) << c.name;
  }
}

TEST_F(ScrollingTest, HugeSizesNeitherWrapNorHideTheBars) {
  // Three children of INT_MAX / 2: their sum does not fit an int.
  const int half = INT_MAX / 2;
  layout_->SetAttribute(L"vscrollbar", L"bar");
  Fill({half, half, half});
  layout_->Place(0, 0, 100, 100);
  TSScrollbar* bar = layout_->VerticalScrollBar();
  EXPECT_TRUE(bar->IsVisible());
  // The content size is held at INT_MAX, so the range is INT_MAX minus the 100-pixel view.
  EXPECT_EQ(bar->Range(), INT_MAX - 100);
  // The second child still fits exactly, spanning half to INT_MAX - 1, narrowed to 90 by the bar.
  EXPECT_TRUE(RectIs(children_[1], 0, half, 90, 2 * half));
  EXPECT_TRUE(RectIs(children_[2], 0, 2 * half, 90, INT_MAX));  // held at the edge, not wrapped

  TSHorizontalLayout row;
  row.Attach(&manager_);
  row.SetAttribute(L"hscrollbar", L"hbar");
  TSControl* last = nullptr;
  for (int i = 0; i < 3; ++i) last = Add(&row, half, 0);
  row.Place(0, 0, 100, 100);
  EXPECT_TRUE(row.HorizontalScrollBar()->IsVisible());
  EXPECT_EQ(row.ScrollRange().cx, INT_MAX - 100);
  // The row behaves the same way across, and the 6-pixel bar leaves 94 rows.
  EXPECT_TRUE(RectIs(last, 2 * half, 0, INT_MAX, 94));

  TSGridLayout grid;
  grid.Attach(&manager_);
  // Three cells of 1000000000 need 3000000000 pixels, past INT_MAX, so the width is again held at
  // INT_MAX.
  grid.ApplyAttributes(L"hscrollbar=\"hbar\" column=\"3\" gridwidth=\"1000000000\" gridheight=\"10\"");
  for (int i = 0; i < 3; ++i) last = Add(&grid, 0, 0);
  grid.Place(0, 0, 100, 100);
  EXPECT_TRUE(grid.HorizontalScrollBar()->IsVisible());
  EXPECT_EQ(grid.ScrollRange().cx, INT_MAX - 100);
  EXPECT_TRUE(RectIs(last, 2000000000, 0, INT_MAX, 10));
  // Scrolling by the whole range does not wrap the children either.
  grid.ScrollToRightEdge();
  // The position becomes INT_MAX - 100, and the last cell moves left by that amount. Its left
  // becomes 2000000000 - (INT_MAX - 100), and its held right of INT_MAX becomes 100.
  EXPECT_TRUE(RectIs(last, 2000000000 - (INT_MAX - 100), 0, 100, 10));
}

TEST_F(ScrollingTest, AlwaysShownBarStaysWithRangeZero) {
  // alwayshowvscroll keeps the bar after the content fits. The remaining 60 pixels give range 0,
  // yet the bar still takes 10 pixels, so the child ends at 90.
  layout_->ApplyAttributes(L"alwayshowvscroll=\"true\" vscrollbar=\"bar\"");
  Fill({60, 70});
  layout_->Place(0, 0, 100, 100);
  layout_->RemoveChildAt(1);
  layout_->Place(0, 0, 100, 100);
  TSScrollbar* bar = layout_->VerticalScrollBar();
  EXPECT_TRUE(bar->IsVisible());
  EXPECT_EQ(bar->Range(), 0);
  EXPECT_EQ(children_[0]->GetRect().right, 90);
}

TEST_F(ScrollingTest, BarAttributesCreateAndRemoveBars) {
  // A name with no registered attribute set makes no bar.
  layout_->SetAttribute(L"vscrollbar", L"nosuchset");
  EXPECT_EQ(layout_->VerticalScrollBar(), nullptr);
  layout_->SetAttribute(L"vscrollbar", L"bar");
  ASSERT_NE(layout_->VerticalScrollBar(), nullptr);
  // hscrollbarstyle carries attributes itself instead of naming a set. The bar is made with a
  // default height of 16 and the given linesize of 3.
  layout_->SetAttribute(L"hscrollbarstyle", L"linesize=\"3\"");  // default look, created anyway
  ASSERT_NE(layout_->HorizontalScrollBar(), nullptr);
  EXPECT_TRUE(layout_->HorizontalScrollBar()->IsHorizontal());
  EXPECT_EQ(layout_->HorizontalScrollBar()->GetFixedHeight(), 16);
  EXPECT_EQ(layout_->HorizontalScrollBar()->LineSize(), 3);
  EXPECT_EQ(layout_->HorizontalScrollBar()->Owner(), layout_.get());
  // Naming an unknown set again removes the vertical bar and leaves the horizontal one as it was.
  layout_->SetAttribute(L"vscrollbar", L"nosuchset");
  EXPECT_EQ(layout_->VerticalScrollBar(), nullptr);
  EXPECT_NE(layout_->HorizontalScrollBar(), nullptr);
}

TEST_F(ScrollingTest, ScrollingShiftsChildrenButNotFloatingOnes) {
  layout_->SetAttribute(L"vscrollbar", L"bar");
  Fill({60, 70});
  // A floating child with no pos sits at the container's origin and, as the checks below show,
  // does not move when the content scrolls.
  TSControl* floating = Add(layout_.get(), 5, 5, L"float=\"true\"");
  layout_->Place(0, 0, 100, 100);
  // One line is the set's linesize of 7, so the second child moves from 60..130 to 53..123.
  layout_->ScrollLineDown();
  EXPECT_EQ(layout_->ScrollPosition().y, 7);
  EXPECT_TRUE(RectIs(children_[1], 0, 53, 90, 123));
  EXPECT_TRUE(RectIs(floating, 0, 0, 5, 5));
  // The bottom is the range 130 - 100 = 30.
  layout_->ScrollToBottom();
  EXPECT_EQ(layout_->ScrollPosition().y, 30);
  EXPECT_TRUE(RectIs(children_[0], 0, -30, 90, 30));
  layout_->ScrollPageDown();  // clamped at the range: nothing moves
  EXPECT_TRUE(RectIs(children_[0], 0, -30, 90, 30));
  // A page up from 30 is held at 0.
  layout_->ScrollPageUp();
  EXPECT_EQ(layout_->ScrollPosition().y, 0);
  EXPECT_TRUE(RectIs(children_[0], 0, 0, 90, 60));
  // A later layout pass keeps the scrolled position.
  layout_->ScrollTo(0, 12);
  layout_->Place(0, 0, 100, 100);
  EXPECT_TRUE(RectIs(children_[0], 0, -12, 90, 48));
}

TEST_F(ScrollingTest, HorizontalStepsAreEightPixelsAndPagesTheVisibleWidth) {
  TSHorizontalLayout row;
  row.Attach(&manager_);
  // The hbar set gives no linesize, so the row steps by 8 pixels.
  row.SetAttribute(L"hscrollbar", L"hbar");
  TSControl* wide = Add(&row, 300, 0);
  row.Place(0, 0, 100, 50);
  ASSERT_TRUE(row.HorizontalScrollBar()->IsVisible());
  EXPECT_EQ(row.ScrollRange().cx, 200);
  EXPECT_TRUE(RectIs(wide, 0, 0, 300, 44));  // above the 6-pixel bar
  row.ScrollLineRight();
  EXPECT_EQ(row.ScrollPosition().x, 8);
  // A page is the visible width of 100: 8 + 100 = 108.
  row.ScrollPageRight();
  EXPECT_EQ(row.ScrollPosition().x, 108);
  row.ScrollToRightEdge();
  // The right edge is the range 300 - 100 = 200, so the child starts at -200.
  EXPECT_TRUE(RectIs(wide, -200, 0, 100, 44));
  row.ScrollLineLeft();
  // One line back from 200 is 192.
  EXPECT_EQ(row.ScrollPosition().x, 192);
  row.ScrollToLeftEdge();
  EXPECT_EQ(row.ScrollPosition().x, 0);
}

TEST_F(ScrollingTest, GridNeedsAsManyCellsAsItsWidestRow) {
  TSGridLayout grid;
  grid.Attach(&manager_);
  grid.ApplyAttributes(L"hscrollbar=\"hbar\" column=\"3\" gridwidth=\"50\" gridheight=\"10\"");
  // Seven children in three columns make rows of 3, 3 and 1. The widest row needs 3 x 50 = 150
  // pixels in a 100-pixel view.
  for (int i = 0; i < 7; ++i) Add(&grid, 0, 0);
  grid.Place(0, 0, 100, 100);
  EXPECT_EQ(grid.ScrollRange().cx, 50);  // three cells of 50 in 100
}

TEST_F(ScrollingTest, KeysAndWheelScrollTheBarThatCan) {
  layout_->SetAttribute(L"vscrollbar", L"bar");
  Fill({60, 70});
  layout_->Place(0, 0, 100, 100);
  const struct {
    WPARAM key;
    int want;
  } keys[] = {{VK_DOWN, 7}, {VK_END, 30}, {VK_UP, 23}, {VK_HOME, 0}, {VK_NEXT, 30}, {VK_PRIOR, 0}};
  for (const auto& k : keys) {
    TSEvent event;
    event.type = kEventKeyDown;
    event.key = static_cast<wchar_t>(k.key);
    event.wParam = k.key;
    layout_->HandleEvent(event);
    EXPECT_EQ(layout_->ScrollPosition().y, k.want) << k.key;
  }
  TSEvent wheel;
  wheel.type = kEventMouseWheel;
  wheel.wParam = 1;  // towards the user
  // wParam 1 scrolls down one line of 7, and wParam 0 then scrolls back up to 0.
  layout_->HandleEvent(wheel);
  EXPECT_EQ(layout_->ScrollPosition().y, 7);
  wheel.wParam = 0;
  layout_->HandleEvent(wheel);
  EXPECT_EQ(layout_->ScrollPosition().y, 0);
}

TEST(ContainerWheel, WithoutABarTheWheelGoesToTheParentWhenDispatched) {
  // WheelSink records the sender of each wheel event that reaches it, in place of scrolling.
  struct WheelSink : TSVerticalLayout {
    void OnMouseWheel(TSEvent& event) override { senders.push_back(event.sender); }
    std::vector<TSControl*> senders;
  };
  WheelSink parent;
  TSVerticalLayout* inner = new TSVerticalLayout;
  // After AddChild, parent holds the raw inner.
  parent.AddChild(inner);
  TSEvent wheel;
  wheel.type = kEventMouseWheel;
  // inner has no scroll bar, and by default the event does not reach the parent.
  inner->HandleEvent(wheel);
  EXPECT_TRUE(parent.senders.empty());
  // dispatch="mousewheel" makes inner pass the wheel to its parent, with inner as the sender.
  inner->SetAttribute(L"dispatch", L"mousewheel");
  inner->HandleEvent(wheel);
  ASSERT_EQ(parent.senders.size(), 1u);
  EXPECT_EQ(parent.senders[0], inner);
}

// --- The child list, search and type ------------------------------------------------------------

TEST(ContainerList, MoveKeepsTheObjectAndOutOfRangeFails) {
  TSContainer box;
  TSControl* a = Add(&box, 1, 1);
  TSControl* b = Add(&box, 1, 1);
  TSControl* c = Add(&box, 1, 1);
  // MoveChild moves the same object, so c is now first and a shifts to index 1.
  EXPECT_TRUE(box.MoveChild(c, 0));
  EXPECT_EQ(box.ChildAt(0), c);
  EXPECT_EQ(box.ChildAt(1), a);
  // An index past the end (99 with 3 children) puts the child last instead of failing.
  EXPECT_TRUE(box.MoveChild(c, 99));
  EXPECT_EQ(box.ChildAt(2), c);
  RecordingControl stranger;
  EXPECT_FALSE(box.MoveChild(&stranger, 0));
  EXPECT_EQ(box.ChildAt(3), nullptr);
  EXPECT_EQ(box.ChildAt(-1), nullptr);
  // An out-of-range index fails for remove and replace. After the failed replace, spare is still
  // owned by its unique_ptr; only the successful call hands it over with release.
  EXPECT_FALSE(box.RemoveChildAt(5));
  std::unique_ptr<TSControl> spare(new RecordingControl);
  EXPECT_FALSE(box.ReplaceChildAt(3, spare.get()));
  EXPECT_TRUE(box.ReplaceChildAt(1, spare.release()));
  // The new control takes b's slot and gets box as its parent.
  EXPECT_NE(box.ChildAt(1), b);
  EXPECT_EQ(box.ChildAt(1)->GetParent(), &box);
  EXPECT_EQ(box.IndexOfChild(a), 0);
  // A null child is refused, and the count stays at 3.
  EXPECT_FALSE(box.AddChild(nullptr));
  EXPECT_EQ(box.ChildCount(), 3);
}

// A Find visitor that lists the controls it is shown and finds none.
TSControl* Visit(TSControl* control, void* data) {
  // data must point to a std::vector<TSControl*>. Returning nullptr lets Find go on, so every
  // control it is offered gets listed.
  static_cast<std::vector<TSControl*>*>(data)->push_back(control);
  return nullptr;
}

TEST(ContainerList, AChildIsHeldOnceAndNeverItsOwnAncestor) {
  // A control listed twice would be deleted twice; a container inside
  // itself would make every walk of the tree endless.
  std::unique_ptr<TSVerticalLayout> outer(new TSVerticalLayout);
  TSVerticalLayout* box = new TSVerticalLayout;
  ASSERT_TRUE(outer->AddChild(box));
  TSControl* a = Add(box, 1, 1, L"name=\"a\"");
  TSControl* b = Add(box, 1, 1, L"name=\"b\"");
  // Adding a or b again, box itself, or its ancestor outer fails and leaves the list unchanged.
  EXPECT_FALSE(box->AddChild(a));
  EXPECT_FALSE(box->InsertChild(b, 0));
  EXPECT_FALSE(box->AddChild(box));
  EXPECT_FALSE(box->AddChild(outer.get()));
  EXPECT_FALSE(box->ReplaceChildAt(0, b));
  EXPECT_FALSE(box->ReplaceChildAt(1, outer.get()));
  // Replacing a child by itself keeps it (it is not destroyed first).
  EXPECT_TRUE(box->ReplaceChildAt(0, a));
  EXPECT_EQ(box->ChildCount(), 2);
  EXPECT_EQ(box->ChildAt(0), a);
  EXPECT_EQ(a->GetName(), L"a");
  EXPECT_EQ(a->GetParent(), box);
  EXPECT_EQ(box->ChildAt(1), b);
  EXPECT_EQ(outer->ChildCount(), 1);
  std::vector<TSControl*> all;
  // Flags 0 visit every control once: outer, box, a and b, four in all.
  outer->Find(&Visit, &all, 0);
  EXPECT_EQ(all.size(), 4u);
}

TEST(ContainerList, ChildrenThatOutliveTheirContainerLoseTheirLinks) {
  // With autodestroy="false" a removed child lives on: it must not keep a
  // parent that may be gone, nor stay known to the manager by name or id.
  struct Case {
    const char* name;
    void (*remove)(std::unique_ptr<TSContainer>& box, TSControl* child);
  } const cases[] = {
      {"RemoveChild", [](std::unique_ptr<TSContainer>& box, TSControl* c) { EXPECT_TRUE(box->RemoveChild(c)); }},
      {"RemoveChildAt", [](std::unique_ptr<TSContainer>& box, TSControl*) { EXPECT_TRUE(box->RemoveChildAt(0)); }},
      {"RemoveAllChildren", [](std::unique_ptr<TSContainer>& box, TSControl*) { box->RemoveAllChildren(); }},
      {"ReplaceChildAt",
       [](std::unique_ptr<TSContainer>& box, TSControl*) {
         EXPECT_TRUE(box->ReplaceChildAt(0, new RecordingControl));
       }},
      {"destroying the container", [](std::unique_ptr<TSContainer>& box, TSControl*) { box.reset(); }},
  };
  for (const Case& c : cases) {
    // manager is declared first, so it outlives kept and box, which are destroyed in reverse order
    // at the end of each pass.
    TSAnimationManager manager;
    std::unique_ptr<TSContainer> kept(new TSVerticalLayout);
    kept->SetName(L"kept");
    TSControl* leaf = Add(kept.get(), 1, 1, L"name=\"leaf\" id=\"7\"");
    std::unique_ptr<TSContainer> box(new TSHorizontalLayout);
    box->Attach(&manager);
    // With autodestroy false, box does not destroy kept. kept is still held by its unique_ptr and
    // can be checked after each kind of removal.
    box->SetAttribute(L"autodestroy", L"false");
    ASSERT_TRUE(box->AddChild(kept.get()));
    ASSERT_EQ(kept->GetParent(), box.get());
    // The leaf became known to the manager by id only through kept joining the attached box.
    ASSERT_EQ(manager.ControlById(7), leaf);
    // Each case removes kept a different way, and the last one destroys box itself.
    c.remove(box, kept.get());
    EXPECT_EQ(kept->GetParent(), nullptr) << c.name;
    EXPECT_EQ(kept->GetManager(), nullptr) << c.name;
    EXPECT_EQ(leaf->GetManager(), nullptr) << c.name;
    EXPECT_EQ(leaf->GetParent(), kept.get()) << c.name;  // its own subtree stays whole
    EXPECT_EQ(manager.ControlByName(L"kept"), nullptr) << c.name;
    EXPECT_EQ(manager.ControlByName(L"leaf"), nullptr) << c.name;
    EXPECT_EQ(manager.ControlById(7), nullptr) << c.name;
  }
}

TEST(ContainerFind, EveryControlIsVisitedOnceInTheOrderTheFlagsAsk) {
  TSVerticalLayout root;
  TSVerticalLayout* a = new TSVerticalLayout;
  root.AddChild(a);
  TSControl* a1 = Add(a, 1, 1);
  TSHorizontalLayout* b = new TSHorizontalLayout;
  root.AddChild(b);
  // With flags 0, children come before their parent and siblings keep list order. kFindMeFirst
  // puts the parent first, and kFindTopFirst walks siblings from last to first. a1, as a's only
  // child, always sits right next to a.
  struct Case {
    unsigned flags;
    std::vector<TSControl*> want;
  } const cases[] = {
      {0, {a1, a, b, &root}},
      {kFindMeFirst, {&root, a, a1, b}},
      {kFindTopFirst, {b, a1, a, &root}},
      {kFindMeFirst | kFindTopFirst, {&root, b, a, a1}},
  };
  for (const Case& c : cases) {
    std::vector<TSControl*> seen;
    // Visit never returns a control, so Find returns nullptr after the whole walk.
    EXPECT_EQ(root.Find(&Visit, &seen, c.flags), nullptr);
    EXPECT_EQ(seen, c.want) << std::hex << c.flags;
  }
}

TEST(ContainerFind, TabMovesThroughTabStopContainersAndWraps) {
  test::TestWindow window;
  // The test window supplies the manager that holds focus and reads keys.
  HWND hwnd = window.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 200, 100);
  ASSERT_NE(hwnd, nullptr);
  std::unique_ptr<TSVerticalLayout> root(new TSVerticalLayout);
  TSVerticalLayout* a = new TSVerticalLayout;
  TSVerticalLayout* b = new TSVerticalLayout;
  a->SetAttribute(L"flags", L"tabstop");
  b->SetAttribute(L"flags", L"tabstop");
  root->AddChild(a);
  root->AddChild(b);
  window.manager().AttachRoot(std::move(root));
  ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  ::UpdateWindow(hwnd);
  // Showing the window gives focus to the first tab stop, a.
  ASSERT_EQ(window.manager().FocusedControl(), a);
  const TSControl* const order[] = {b, a, b};
  for (const TSControl* want : order) {
    // PreTranslate consumes each Tab and moves focus to the next tab stop, wrapping from b back to
    // a.
    EXPECT_TRUE(window.manager().PreTranslate(WM_KEYDOWN, VK_TAB));
    EXPECT_EQ(window.manager().FocusedControl(), want);
  }
  // With only two tab stops, a is b's neighbour in either direction.
  window.manager().FocusNextTabStop(false);
  EXPECT_EQ(window.manager().FocusedControl(), a);
  ::DestroyWindow(hwnd);
}

TEST(ContainerFind, LaterSiblingsWinAndScrollBarsComeFirst) {
  TSAnimationManager manager;
  manager.AddAttributeSet(L"bar", L"width=\"10\"");
  TSContainer box;
  box.Attach(&manager);
  // In the plain container all three children start at (0, 0), so (5, 20) lies inside each of
  // them.
  TSControl* under = Add(&box, 50, 50);
  TSControl* over = Add(&box, 50, 50);
  TSControl* tall = Add(&box, 10, 200);
  box.Place(0, 0, 100, 100);
  // The visitor accepts the first control offered, so Find returns the first hit in the order the
  // flags set.
  auto any = [](TSControl* c, void*) { return c; };
  POINT p = {5, 20};
  // kFindTopFirst tries the last sibling first, and tall is last.
  EXPECT_EQ(box.Find(any, &p, kFindVisible | kFindHitTest | kFindTopFirst), tall);
  tall->SetVisible(false);
  EXPECT_EQ(box.Find(any, &p, kFindVisible | kFindHitTest | kFindTopFirst), over);
  // Without kFindTopFirst, the first sibling, under, is tried first.
  EXPECT_EQ(box.Find(any, &p, kFindVisible | kFindHitTest), under);
  // kFindMeFirst offers the container itself before its children, and the container contains the
  // point too.
  EXPECT_EQ(box.Find(any, &p, kFindVisible | kFindHitTest | kFindMeFirst), &box);
  // tall's 200 pixels overflow the 100-high box, so after this Place the 10-wide bar shows at x 90
  // to 100.
  box.SetAttribute(L"vscrollbar", L"bar");
  tall->SetVisible(true);
  box.Place(0, 0, 100, 100);
  ASSERT_TRUE(box.VerticalScrollBar()->IsVisible());
  POINT onBar = {95, 5};
  // At (95, 5) only the box and its bar contain the point, and the bar is returned rather than the
  // box.
  EXPECT_EQ(box.Find(any, &onBar, kFindVisible | kFindHitTest | kFindTopFirst), box.VerticalScrollBar());
  POINT outside = {150, 5};
  // A point outside the box's 100 x 100 rectangle finds nothing, not even the box.
  EXPECT_EQ(box.Find(any, &outside, kFindVisible | kFindHitTest), nullptr);
}

TEST(ContainerType, CastToAnswersForTheListedCodes) {
  TSControl control;
  TSContainer container;
  TSVerticalLayout vertical;
  TSHorizontalLayout horizontal;
  TSGridLayout grid;
  TSScrollbar bar;
  // Every layout reports the container code and casts to container and to plain control, but not
  // to scroll bar.
  for (TSControl* c : std::vector<TSControl*>{&container, &vertical, &horizontal, &grid}) {
    EXPECT_EQ(c->TypeCode(), kTypeContainer);
    EXPECT_EQ(c->CastTo(kTypeContainer), c);
    EXPECT_EQ(c->CastTo(kTypeControl), c);
    EXPECT_EQ(c->CastTo(kTypeScrollbar), nullptr);
  }
  // A scroll bar casts to control but not to container.
  EXPECT_EQ(bar.TypeCode(), kTypeScrollbar);
  EXPECT_EQ(bar.CastTo(kTypeScrollbar), &bar);
  EXPECT_EQ(bar.CastTo(kTypeControl), &bar);
  EXPECT_EQ(bar.CastTo(kTypeContainer), nullptr);
  EXPECT_EQ(control.CastTo(kTypeContainer), nullptr);
}

TEST(ContainerVisibility, HidingAContainerHidesItsChildrenWithoutTouchingTheirOwnFlag) {
  TSVerticalLayout outer;
  TSVerticalLayout* inner = new TSVerticalLayout;
  outer.AddChild(inner);
  TSControl* leaf = Add(inner, 1, 1);
  // Hiding outer leaves leaf's own flag alone. IsVisible reports false because an ancestor is
  // hidden, and showing outer again restores it.
  outer.SetVisible(false);
  EXPECT_FALSE(leaf->IsVisible());
  EXPECT_FALSE(inner->IsShownByParent());
  outer.SetVisible(true);
  EXPECT_TRUE(leaf->IsVisible());
}

// --- Painting ---------------------------------------------------------------------------------------------

TEST(ContainerPaint, ChildrenAreClippedToTheInsetTopmostLastFloatingOverTheInset) {
  TSContainer box;
  box.SetInset(RECT{4, 4, 4, 4});
  box.SetAttribute(L"normalbkcolor", L"#ff808080");
  // Both ordinary children stretch over the work area 4..16. This first one is marked topmost, so
  // it is painted after the later sibling and its colour shows at (10, 10).
  Add(&box, 0, 0, L"normalbkcolor=\"#ffff0000\" format=\"topmost\"");
  Add(&box, 0, 0, L"normalbkcolor=\"#ff00ff00\"");
  // absfloat pos 0,0,3,3 places this child in window coordinates, inside the 4-pixel inset.
  Add(&box, 3, 3, L"normalbkcolor=\"#ff0000ff\" absfloat=\"true\" pos=\"0,0,3,3\"");
  box.Place(0, 0, 20, 20);
  // The canvas is 24 x 24, larger than the 20 x 20 box, so pixel (21, 21) shows whether the box
  // paints outside itself.
  Canvas canvas(24, 24);
  const RECT all = {0, 0, 24, 24};
  box.Paint(canvas.dc(), all);
  EXPECT_EQ(canvas.At(2, 10), 0x808080u);  // inset: the container's own colour
  EXPECT_EQ(canvas.At(10, 10), 0xFF0000u); // topmost painted after the later sibling
  EXPECT_EQ(canvas.At(1, 1), 0x0000FFu);   // floating child over the inset
  EXPECT_EQ(canvas.At(21, 21), 0u);        // nothing outside the container
  // A dirty rectangle inside the inset paints no ordinary child.
  Canvas second(24, 24);
  const RECT strip = {0, 0, 20, 3};
  // The strip covers only rows 0 to 2 of the top inset, so only the floating child reaches it.
  // Pixel (10, 10) lies outside the strip and stays unpainted.
  box.Paint(second.dc(), strip);
  EXPECT_EQ(second.At(1, 1), 0x0000FFu);
  EXPECT_EQ(second.At(10, 10), 0u);
}

}  // namespace
}  // namespace Tessera
