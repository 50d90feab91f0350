// Tests of TSControl: attributes, events, state and painting.
#include "ui/core/Control.h"

#include <gtest/gtest.h>

#include "tests/support/TestControls.h"
#include "ui/core/Image.h"
#include "ui/core/Render.h"
#include "ui/core/ResourceCache.h"

namespace Tessera {
namespace {

using test::Canvas;
using test::RecordingControl;
using test::TestContainer;

// ParseColor accepts the hex digits with or without a leading '#' and in either case. Malformed
// digits give 0. ParseInt reads leading digits and an optional minus sign, and stops at the first
// other character. ParseRect fills fields from the left and leaves missing ones at zero.
TEST(ControlAttributes, ValuesAreParsedAsTheSkinWritesThem) {
  EXPECT_EQ(0xFF2685D1u, ParseColor(L"#ff2685d1"));
  EXPECT_EQ(0xFF2685D1u, ParseColor(L"FF2685D1"));
  // A string that is not valid hex gives 0 as a whole, not a partial value.
  EXPECT_EQ(0u, ParseColor(L"#zz"));
  EXPECT_EQ(12, ParseInt(L"12abc"));
  EXPECT_EQ(-7, ParseInt(L"-7"));
  EXPECT_EQ(0, ParseInt(L"abc"));
  const RECT r = ParseRect(L"1,2,3,4");
  EXPECT_EQ((RECT{1, 2, 3, 4}.left), r.left);
  EXPECT_EQ(4, r.bottom);
  // Only two of the four fields are given, so right and bottom keep zero.
  const RECT partial = ParseRect(L"5,6");
  EXPECT_EQ(5, partial.left);
  EXPECT_EQ(6, partial.top);
  EXPECT_EQ(0, partial.right);
  EXPECT_TRUE(ParseBool(L"true"));
  // ParseBool is case-sensitive and accepts only the exact word "true", so "True" and "1" are both
  // false.
  EXPECT_FALSE(ParseBool(L"True"));
  EXPECT_FALSE(ParseBool(L"1"));
}

// Each attribute maps its words onto bit sets: DT_ text flags, layout flags, notify codes,
// dispatch events and format bits. The checks below read those sets back.
TEST(ControlAttributes, AlignFlagsNotifyDispatchFormatAndPos) {
  TSControl c;
  c.SetAttribute(L"align", L"center vcen singleline");
  // Each known word ORs its DT_ flag into the text style.
  EXPECT_EQ(static_cast<unsigned>(DT_CENTER | DT_VCENTER | DT_SINGLELINE), c.textStyle());
  TSControl d;
  d.SetAttribute(L"align", L"right,center");  // right wins whatever the order
  EXPECT_EQ(static_cast<unsigned>(DT_RIGHT), d.textStyle());
  // A second align call adds to the flags already set: DT_RIGHT from the earlier call survives
  // alongside the new words.
  d.SetAttribute(L"align", L"wordbreak bottom");
  EXPECT_EQ(static_cast<unsigned>(DT_RIGHT | DT_WORDBREAK | DT_BOTTOM), d.textStyle());
  d.SetAttribute(L"endellipsis", L"true");
  EXPECT_TRUE(d.textStyle() & DT_END_ELLIPSIS);

  // pos is left,top,right,bottom, so the fixed width is 110 - 10 = 100 and the height is 40 - 20 =
  // 20.
  c.SetAttribute(L"pos", L"10,20,110,40");
  EXPECT_EQ(10, c.GetFixedX());
  EXPECT_EQ(20, c.GetFixedY());
  EXPECT_EQ(100, c.GetFixedWidth());
  EXPECT_EQ(20, c.GetFixedHeight());

  // A new control starts focusable. The "notfocus" word in the list below clears that flag while
  // the other words set theirs.
  EXPECT_TRUE(c.TestFlag(kFlagFocusable));
  c.SetAttribute(L"flags", L"setcursor|tabstop|notfocus");
  EXPECT_TRUE(c.TestFlag(kFlagSetCursor));
  EXPECT_TRUE(c.TestFlag(kFlagTabStop));
  EXPECT_FALSE(c.TestFlag(kFlagFocusable));
  // Flags not named in the list stay clear.
  EXPECT_FALSE(c.TestFlag(kFlagEnterRollText));

  // The two names switch on notify codes 2 and 7. A code that was not named, such as 3, stays off.
  c.SetAttribute(L"notify", L"click,setfocus");
  EXPECT_TRUE(c.TestNotify(2));
  EXPECT_TRUE(c.TestNotify(7));
  EXPECT_FALSE(c.TestNotify(3));
  c.SetAttribute(L"dispatch", L"mousewheel activate");
  EXPECT_TRUE(c.TestDispatch(kEventMouseWheel));
  EXPECT_TRUE(c.TestDispatch(kEventActivate));
  EXPECT_FALSE(c.TestDispatch(kEventKeyDown));
  c.SetAttribute(L"format", L"topmost center");
  EXPECT_EQ(0x19u, c.format());  // words match as substrings: topmost holds top

  c.SetAttribute(L"normalbkcolor", L"#ff102030");
  c.SetAttribute(L"hotimage", L"file='a.png'");
  c.SetAttribute(L"id", L"216");
  c.SetAttribute(L"shortcut", L"Sx");
  // The fixed width keeps the 100 taken from pos above.
  c.SetAttribute(L"width", L"-5");  // negative sizes are ignored
  // An unknown attribute name is ignored without touching any other value.
  c.SetAttribute(L"unknown", L"whatever");
  EXPECT_EQ(0xFF102030u, c.backColor(TSControl::kImgNormal));
  EXPECT_EQ(L"file='a.png'", c.stateImage(TSControl::kImgHot));
  EXPECT_EQ(216, c.GetId());
  // Only the first character of the shortcut value is kept.
  EXPECT_EQ(L'S', c.GetShortcut());
  EXPECT_EQ(100, c.GetFixedWidth());
}

// ApplyAttributes reads name="value" pairs separated by one space. At the first pair it cannot
// read it stops, and any pairs applied before that remain.
TEST(ControlAttributes, ApplyAttributesStopsAtTheFirstBadPair) {
  TSControl c;
  c.ApplyAttributes(L"name=\"a\" text=\"b\" tooltip=\"c\"");
  EXPECT_EQ(L"a", c.GetName());
  EXPECT_EQ(L"b", c.GetText());
  EXPECT_EQ(L"c", c.GetToolTip());

  TSControl two;
  two.ApplyAttributes(L"name=\"a\"  text=\"b\"");  // two spaces: only the first pair
  EXPECT_EQ(L"a", two.GetName());
  EXPECT_EQ(L"", two.GetText());

  TSControl open;
  // The second value never closes its quote, so only the pair before it takes effect.
  open.ApplyAttributes(L"name=\"a\" text=\"unclosed");
  EXPECT_EQ(L"a", open.GetName());
  EXPECT_EQ(L"", open.GetText());

  TSControl noQuote;
  // The very first pair has an unquoted value, so parsing stops before anything is applied.
  noQuote.ApplyAttributes(L"name=a text=\"b\"");
  EXPECT_EQ(L"", noQuote.GetName());
}

// Builds a parent with one child at (10, 10)-(60, 40) and returns the child.
class ControlEventTest : public ::testing::Test {
 protected:
  // The child spans x 10..60 and y 10..40 inside a 200 x 100 parent. The parent is placed after
  // the child is added.
  ControlEventTest() {
    child_ = test::AddChild(&parent_, 10, 10, 50, 30);
    parent_.Place(0, 0, 200, 100);
  }
  // Builds an event carrying a type, a pointer position and an optional key.
  TSEvent Event(int type, int x, int y, wchar_t key = 0) {
    TSEvent e;
    e.type = type;
    e.mouse = POINT{x, y};
    e.key = key;
    return e;
  }
  // The default point (20, 20) lies inside the child. (100, 90) lies outside the child but still
  // inside the parent.
  void Send(int type, int x = 20, int y = 20, wchar_t key = 0) {
    TSEvent e = Event(type, x, y, key);
    child_->HandleEvent(e);
  }
  TestContainer parent_;
  RecordingControl* child_;
};

// kStatePushed follows whether the pointer is over the control while the button is held.
// kStateButtonHeld lasts until release.
TEST_F(ControlEventTest, PressDragOutAndBackThenRelease) {
  Send(kEventLButtonDown);
  EXPECT_EQ(kStatePushed | kStateButtonHeld, child_->state());
  Send(kEventMouseMove, 100, 90);  // out: pushed cleared, still held
  EXPECT_EQ(static_cast<unsigned>(kStateButtonHeld), child_->state());
  Send(kEventMouseMove, 30, 30);  // back: pushed again
  EXPECT_EQ(kStatePushed | kStateButtonHeld, child_->state());
  Send(kEventMouseMove, 100, 90);
  // Releasing away from the control clears both bits without activating it.
  Send(kEventLButtonUp, 100, 90);  // released outside: no activation
  EXPECT_EQ(0u, child_->state());
}

// Events named in "dispatch" are passed to the parent, which records the child as the first
// target. Events not named stay with the child.
TEST_F(ControlEventTest, DisabledControlsIgnoreInputAndDispatchGoesToTheParent) {
  child_->ApplyAttributes(L"dispatch=\"mousewheel lbuttondown\"");
  Send(kEventMouseWheel);
  ASSERT_EQ(1, parent_.Count(kEventMouseWheel));
  EXPECT_EQ(child_, parent_.firstTargets.back());
  Send(kEventKeyDown);  // not dispatched
  EXPECT_EQ(0, parent_.Count(kEventKeyDown));

  // Once disabled, the child neither handles nor dispatches input, so the parent's counts stay
  // where they were.
  child_->SetEnabled(false);
  Send(kEventMouseWheel);
  Send(kEventLButtonDown);
  EXPECT_EQ(1, parent_.Count(kEventMouseWheel));  // nothing more reached the parent
  EXPECT_EQ(0, parent_.Count(kEventLButtonDown));
  EXPECT_EQ(0u, child_->state());
}

TEST_F(ControlEventTest, VisibilityAndEnabledRules) {
  TSEvent focus = Event(kEventSetFocus, 0, 0);
  // A kEventSetFocus event is enough to make the child focused.
  child_->HandleEvent(focus);
  EXPECT_TRUE(child_->IsFocused());
  // Hiding a focused control also takes its focus away and asks its parent for a new layout.
  child_->SetVisible(false);
  EXPECT_FALSE(child_->IsFocused());
  EXPECT_TRUE(parent_.layoutDirty());  // the parent lays out again
  EXPECT_FALSE(child_->IsVisible());
  child_->SetVisible(true);
  // Hiding the parent does not change the child's IsVisible result.
  parent_.SetShownByParent(false);
  EXPECT_FALSE(parent_.IsVisible());
  EXPECT_TRUE(child_->IsVisible());  // only its own flags count

  // Disabling clears every state bit, including hot and selected, and a disabled control refuses
  // activation.
  child_->set_state(kStateHot | kStateSelected);
  child_->SetEnabled(false);
  EXPECT_EQ(0u, child_->state());
  TSEvent activate = Event(kEventActivate, 20, 20);
  EXPECT_FALSE(child_->Activate(activate));
}

// Place takes left, top, right, bottom. A right or bottom before its left or top is raised to it:
// (50,60,10,20) gives right 50, bottom 60. Place itself leaves layout clean.
TEST(ControlPlace, RightAndBottomNeverBeforeLeftAndTop) {
  TSControl c;
  c.Place(50, 60, 10, 20);
  const RECT r = c.GetRect();
  EXPECT_EQ(50, r.right);
  EXPECT_EQ(60, r.bottom);
  EXPECT_FALSE(c.layoutDirty());
  c.RequestLayout();  // without a parent: the control itself
  EXPECT_TRUE(c.layoutDirty());
}

// --- Painting ---------------------------------------------------------------------------------


TEST(ControlPaint, BackgroundColourFollowsTheStatePriority) {
  // Pushed outranks hot, which outranks normal. Colours are compared as 0xRRGGBB, the low three
  // bytes of the ARGB attribute.
  TSControl c;
  c.ApplyAttributes(L"normalbkcolor=\"#ff0000ff\" hotbkcolor=\"#ff00ff00\" pushedbkcolor=\"#ffff0000\"");
  c.Place(0, 0, 10, 10);
  Canvas canvas(20, 20);
  const RECT all = {0, 0, 20, 20};
  c.Paint(canvas.dc(), all);
  EXPECT_EQ(0x0000FFu, canvas.At(5, 5));
  EXPECT_EQ(0u, canvas.At(15, 15));  // outside the control
  c.set_state(kStateHot);
  c.Paint(canvas.dc(), all);
  EXPECT_EQ(0x00FF00u, canvas.At(5, 5));
  c.set_state(kStateHot | kStatePushed);
  c.Paint(canvas.dc(), all);
  EXPECT_EQ(0xFF0000u, canvas.At(5, 5));

  // Only the part of the control inside the area is painted; an area that
  // misses the control paints nothing.
  c.set_state(0);
  // The painted part is the intersection of control and area, here (0,0)-(3,3). (5,5) keeps the
  // pushed red from the previous paint.
  c.Paint(canvas.dc(), RECT{0, 0, 3, 3});
  EXPECT_EQ(3, c.paintRect().right);
  EXPECT_EQ(0x0000FFu, canvas.At(1, 1));
  EXPECT_EQ(0xFF0000u, canvas.At(5, 5));
  // This area misses the control entirely, so nothing is repainted.
  c.Paint(canvas.dc(), RECT{12, 12, 20, 20});
  EXPECT_EQ(0xFF0000u, canvas.At(5, 5));
}

// Alpha 0x80 red over black lands near 0x80 red. A tolerance of 2 allows for rounding in the
// blend.
TEST(ControlPaint, TranslucentFillBlendsAndAlphaZeroDrawsNothing) {
  TSControl c;
  c.ApplyAttributes(L"normalbkcolor=\"#80ff0000\"");
  c.Place(0, 0, 10, 10);
  Canvas canvas(10, 10);
  c.Paint(canvas.dc(), RECT{0, 0, 10, 10});
  const DWORD red = canvas.At(5, 5) >> 16;
  EXPECT_NEAR(0x80, static_cast<int>(red), 2);

  TSControl none;
  // A colour with alpha zero leaves the canvas untouched.
  none.ApplyAttributes(L"normalbkcolor=\"#00ffffff\"");
  none.Place(0, 0, 10, 10);
  Canvas empty(10, 10);
  none.Paint(empty.dc(), RECT{0, 0, 10, 10});
  EXPECT_EQ(0u, empty.At(5, 5));
}

// The first roundcorner number rounds the top corners and the second the bottom ones. A zero
// leaves that pair square, so the corner pixel stays unpainted (0) only where rounding applies.
TEST(ControlPaint, RoundCornersClipOnlyTheNamedCorners) {
  struct Case {
    const wchar_t* corner;
    bool topRounded;
    bool bottomRounded;
  };
  for (const Case& k : {Case{L"0,8", false, true}, Case{L"8,0", true, false}, Case{L"8,8", true, true}}) {
    TSControl c;
    c.ApplyAttributes(std::wstring(L"normalbkcolor=\"#ff0000ff\" roundcorner=\"") + k.corner + L"\"");
    c.Place(0, 0, 30, 30);
    Canvas canvas(30, 30);
    c.Paint(canvas.dc(), RECT{0, 0, 30, 30});
    EXPECT_EQ(k.topRounded, canvas.At(0, 0) == 0) << k.corner;
    EXPECT_EQ(k.bottomRounded, canvas.At(0, 29) == 0) << k.corner;
    EXPECT_EQ(0x0000FFu, canvas.At(15, 15)) << k.corner;
    // The clip is gone afterwards.
    HRGN clip = ::CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn returns 0 when the DC has no clip region. This shows Paint removed the round clip
    // it set.
    EXPECT_EQ(0, ::GetClipRgn(canvas.dc(), clip)) << k.corner;
    ::DeleteObject(clip);
  }
}

// A border of size 2 covers the outer two pixels on each side, inside the control's rectangle, and
// leaves the centre unfilled.
TEST(ControlPaint, BordersInsideTheRectangle) {
  TSControl c;
  c.ApplyAttributes(L"bordercolor=\"#ff00ff00\" bordersize=\"2\"");
  c.Place(0, 0, 10, 10);
  Canvas canvas(10, 10);
  c.Paint(canvas.dc(), RECT{0, 0, 10, 10});
  EXPECT_EQ(0x00FF00u, canvas.At(0, 0));
  EXPECT_EQ(0x00FF00u, canvas.At(1, 5));
  EXPECT_EQ(0x00FF00u, canvas.At(9, 9));
  EXPECT_EQ(0u, canvas.At(5, 5));
}

}  // namespace
}  // namespace Tessera

namespace Tessera {
namespace {

// The hot background (res 9999) and the normal state image fail to load. Each failed description
// is cleared so it is not tried again, and painting falls back to the normal background from res
// 150.
TEST(ControlPaint, AnImageThatFailsIsDroppedAfterOneTry) {
  TSControl c;
  c.ApplyAttributes(L"bkhotimage=\"res='9999' restype='PNG'\" bknormalimage=\"res='150' restype='PNG'\" "
                    L"normalimage=\"res='IDR_BTN_SEARCH' restype='PNG'\"");
  c.Place(0, 0, 10, 10);
  c.set_state(kStateHot);
  Canvas canvas(10, 10);
  c.Paint(canvas.dc(), RECT{0, 0, 10, 10});
  // The hot background is missing: dropped, and the normal one drawn instead.
  EXPECT_EQ(L"", c.backImage(TSControl::kImgHot));
  EXPECT_EQ(L"res='150' restype='PNG'", c.backImage(TSControl::kImgNormal));
  EXPECT_EQ(L"", c.stateImage(TSControl::kImgNormal));
  EXPECT_EQ(0xFF0000u, canvas.At(0, 0));  // the frame image's red border
}

// Pushed sets no text colour, so the hot colour applies. Blue ink is counted as non-black pixels
// with no red or green, and green ink as non-black pixels with no red or blue.
TEST(ControlPaint, TextTakesTheColourOfTheHighestStateThatSetsOne) {
  TSControl c;
  c.ApplyAttributes(L"text=\"WWWW\" normaltextcolor=\"#ff0000ff\" hottextcolor=\"#ff00ff00\" align=\"left\"");
  c.Place(0, 0, 80, 20);
  Canvas normal(80, 20);
  c.Paint(normal.dc(), RECT{0, 0, 80, 20});
  c.set_state(kStateHot | kStatePushed);  // pushed sets no colour: hot's applies
  Canvas hot(80, 20);
  c.Paint(hot.dc(), RECT{0, 0, 80, 20});
  int blue = 0, green = 0;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 80; ++x) {
      blue += normal.At(x, y) != 0 && (normal.At(x, y) & 0xFFFF00) == 0;
      green += hot.At(x, y) != 0 && (hot.At(x, y) & 0xFF00FF) == 0;
    }
  }
  EXPECT_GT(blue, 0);
  EXPECT_GT(green, 0);
}

}  // namespace
}  // namespace Tessera

namespace Tessera {
namespace {

// An image of one colour in the cache under |key| (replacing one there).
void PutSolid(const std::wstring& key, DWORD argb) {
  // A 4 x 4 image has 16 pixels, all set to the given colour.
  std::unique_ptr<TSImage> image = CreateImage(4, 4);
  for (int i = 0; i < 16; ++i) image->bits[i] = argb;
  TSResourceCache::Instance().RemoveImage(key);
  TSResourceCache::Instance().AddImage(key, std::move(image));
}

// Counts().parses counts description parses. Repainting with an unchanged attribute must not raise
// it, while a new value adds exactly one parse for all the paints that follow.
TEST(ControlPaint, ImageDescriptionsAreParsedOnceAndAgainWhenTheAttributeChanges) {
  PutSolid(L"parsed-red", 0xFFFF0000);
  PutSolid(L"parsed-green", 0xFF00FF00);
  struct Case {
    const wchar_t* attribute;
    int state;
  };
  for (const Case& k : {Case{L"bknormalimage", 0}, Case{L"normalimage", 0}, Case{L"bkhotimage", kStateHot},
                        Case{L"pushedimage", kStatePushed}}) {
    TSControl c;
    // corner='1,1,1,1' draws as a nine-grid. The solid image keeps the centre pixel red.
    c.SetAttribute(k.attribute, L"file='parsed-red' corner='1,1,1,1'");
    c.Place(0, 0, 10, 10);
    c.set_state(k.state);
    Canvas canvas(10, 10);
    c.Paint(canvas.dc(), RECT{0, 0, 10, 10});
    EXPECT_EQ(0xFF0000u, canvas.At(5, 5)) << k.attribute;
    const long parsed = Counts().parses;
    for (int i = 0; i < 20; ++i) c.Paint(canvas.dc(), RECT{0, 0, 10, 10});
    EXPECT_EQ(parsed, Counts().parses) << k.attribute;
    // A new value is parsed (once) and drawn.
    c.SetAttribute(k.attribute, L"file='parsed-green' dest='0,0,5,10'");
    c.Paint(canvas.dc(), RECT{0, 0, 10, 10});
    EXPECT_EQ(0x00FF00u, canvas.At(2, 5)) << k.attribute;
    EXPECT_EQ(0xFF0000u, canvas.At(7, 5)) << k.attribute;  // outside the new dest: left as it was
    for (int i = 0; i < 5; ++i) c.Paint(canvas.dc(), RECT{0, 0, 10, 10});
    EXPECT_EQ(parsed + 1, Counts().parses) << k.attribute;
  }
  // Overrides written by the control's owner are taken as they change too.
  TSControl rolled;
  rolled.SetAttribute(L"normalimage", L"file='parsed-red'");
  rolled.Place(0, 0, 10, 10);
  Canvas canvas(10, 10);
  rolled.Paint(canvas.dc(), RECT{0, 0, 10, 10});
  EXPECT_EQ(0xFF0000u, canvas.At(5, 5));
  // The overrides cut a 2 x 2 source from the 4 x 4 image and turn it 45 degrees. The centre stays
  // red, while the corners of the rotated copy leave the canvas at 0.
  rolled.set_imageOverrides(L"source='0,0,2,2' rotate='45'");
  Canvas turned(10, 10);
  rolled.Paint(turned.dc(), RECT{0, 0, 10, 10});
  EXPECT_EQ(0xFF0000u, turned.At(5, 5));
  EXPECT_EQ(0u, turned.At(0, 0));  // the corners of a turned copy are transparent
  TSResourceCache::Instance().RemoveImage(L"parsed-red");
  TSResourceCache::Instance().RemoveImage(L"parsed-green");
}

// Counts().regions counts created regions. Twenty repaints in place must reuse the first clip and
// give identical pixels.
TEST(ControlPaint, RoundCornerClipIsMadeOnceAndFollowsThePosition) {
  TSControl c;
  c.ApplyAttributes(L"normalbkcolor=\"#ff0000ff\" roundcorner=\"8,8\"");
  c.Place(0, 0, 30, 30);
  Canvas first(60, 60);
  c.Paint(first.dc(), RECT{0, 0, 60, 60});
  const long regions = Counts().regions;
  Canvas again(60, 60);
  for (int i = 0; i < 20; ++i) c.Paint(again.dc(), RECT{0, 0, 60, 60});
  EXPECT_EQ(regions, Counts().regions);
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 60; ++x) ASSERT_EQ(first.At(x, y), again.At(x, y));
  }
  EXPECT_EQ(0u, again.At(0, 0));
  // Moved: the round clip is made anew where the control now is.
  c.Place(30, 30, 60, 60);
  Canvas moved(60, 60);
  c.Paint(moved.dc(), RECT{0, 0, 60, 60});
  EXPECT_EQ(0u, moved.At(30, 30));
  EXPECT_EQ(0x0000FFu, moved.At(45, 45));
  EXPECT_EQ(0u, moved.At(15, 15));
  // A clip the DC had before is there again afterwards.
  Canvas clipped(60, 60);
  ::IntersectClipRect(clipped.dc(), 0, 0, 40, 60);
  // The DC is clipped to x < 40 beforehand. Paint honours that clip, and afterwards the clip box
  // is still the simple x < 40 rectangle.
  c.Paint(clipped.dc(), RECT{0, 0, 60, 60});
  EXPECT_EQ(0x0000FFu, clipped.At(35, 45));
  EXPECT_EQ(0u, clipped.At(45, 45));
  RECT box;
  EXPECT_EQ(SIMPLEREGION, ::GetClipBox(clipped.dc(), &box));
  EXPECT_EQ(40, box.right);
}

// Painting any small area must give exactly the whole paint's pixels inside that area and leave
// everything outside it at 0.
TEST(ControlPaint, TranslucentBorderOfALargeControlPaintsOnlyTheArea) {
  TSControl c;
  c.ApplyAttributes(L"bordercolor=\"#80ff0000\" bordersize=\"3\"");
  c.Place(0, 0, 400, 300);
  Canvas whole(400, 300);
  c.Paint(whole.dc(), RECT{0, 0, 400, 300});
  // The areas cover a corner, the right edge, the bottom edge and an inside patch that touches no
  // border.
  const RECT areas[] = {{0, 0, 20, 20}, {390, 100, 400, 120}, {150, 280, 250, 300}, {100, 100, 120, 120}};
  for (const RECT& area : areas) {
    Canvas part(400, 300);
    c.Paint(part.dc(), area);
    for (int y = 0; y < 300; ++y) {
      for (int x = 0; x < 400; ++x) {
        const POINT p = {x, y};
        ASSERT_EQ(::PtInRect(&area, p) ? whole.At(x, y) : 0u, part.At(x, y)) << x << "," << y;
      }
    }
  }
  // The border is 3 pixels wide, so x = 1 is painted and x = 5 is not.
  EXPECT_NE(0u, whole.At(1, 150));
  EXPECT_EQ(0u, whole.At(5, 150));
}

}  // namespace
}  // namespace Tessera
