// Tests of TSAdvert: its parts put together once, the close button that
// hides it, and any other click that posts its message.
#include "ui/controls/Advert.h"

#include <gtest/gtest.h>

#include "tests/ui/activex/HostFixture.h"

namespace Tessera {
namespace activex_test {
namespace {

using Advert = HostTest;

// True when a kAdvertClickedMessage waits for |hwnd| (it is taken off the queue).
bool TakeClickMessage(HWND hwnd) {
  MSG msg;
  bool found = false;
  while (::PeekMessageW(&msg, hwnd, kAdvertClickedMessage, kAdvertClickedMessage, PM_REMOVE)) {
    found = found || (msg.wParam == 0 && msg.lParam == 0);
  }
  return found;
}

TEST_F(Advert, PartsAreBuiltOnceAndClicksCloseOrPost) {
  SkinWindow w("<Window size=\"600,400\"><VerticalLayout><Advert id=\"3\" height=\"100\"/></VerticalLayout></Window>");
  TSAdvert* advert = w.Control<TSAdvert>(3, kTypeAdvert);
  ASSERT_NE(advert, nullptr);
  ASSERT_TRUE(advert->built());
  // The hosted object first, then the picture; both hidden; the object asks for its player.
  ASSERT_EQ(advert->ChildCount(), 2);
  EXPECT_EQ(advert->ChildAt(0), advert->object());
  EXPECT_EQ(advert->ChildAt(1), advert->picture());
  EXPECT_FALSE(advert->object()->IsVisible());
  EXPECT_FALSE(advert->picture()->IsVisible());
  CLSID player;
  ASSERT_EQ(::CLSIDFromString(const_cast<LPOLESTR>(L"{D27CDB6E-AE6D-11CF-96B8-444553540000}"), &player), S_OK);
  EXPECT_EQ(advert->object()->clsid(), player);
  EXPECT_EQ(advert->picture()->ChildCount(), 2);
  EXPECT_EQ(advert->picture()->ChildAt(1), advert->closeButton());
  EXPECT_EQ(advert->closeButton()->GetToolTip(), L"\x5173\x95ed");
  EXPECT_EQ(advert->closeButton()->tooltipDelay(), 200);
  EXPECT_TRUE(advert->picture()->TestFlag(kFlagSetCursor));

  // A second sink does not build again.
  test::TestWindow other;
  w.manager().AddNotifySink(&other);
  EXPECT_EQ(advert->ChildCount(), 2);
  EXPECT_EQ(advert->picture()->ChildCount(), 2);

  // Show the picture with a close button of 20 x 20.
  advert->picture()->SetVisible(true);
  advert->closeButton()->SetFixedWidth(20);
  advert->closeButton()->SetFixedHeight(20);
  advert->closeButton()->SetVisible(true);
  w.Paint();
  const RECT close = advert->closeButton()->GetRect();
  ASSERT_EQ(close.right - close.left, 20);
  const RECT box = advert->GetRect();
  ASSERT_GT(box.bottom - box.top, 50);
  TakeClickMessage(w.hwnd());

  // A click away from the button posts the message and keeps the advert.
  const POINT away = {box.left + 5, box.top + 40};
  ASSERT_FALSE(::PtInRect(&close, away));
  ::SendMessageW(w.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(away.x, away.y));
  ::SendMessageW(w.hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(away.x, away.y));
  EXPECT_TRUE(TakeClickMessage(w.hwnd()));
  EXPECT_TRUE(advert->IsVisible());

  // A click on the close button hides the advert (and the object with it) and posts nothing.
  advert->object()->SetVisible(true);
  const POINT on = {(close.left + close.right) / 2, (close.top + close.bottom) / 2};
  ::SendMessageW(w.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(on.x, on.y));
  ::SendMessageW(w.hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(on.x, on.y));
  EXPECT_FALSE(TakeClickMessage(w.hwnd()));
  EXPECT_FALSE(advert->IsVisible());
  EXPECT_FALSE(advert->object()->IsVisible());

  // Showing it again shows the object too.
  advert->SetVisible(true);
  EXPECT_TRUE(advert->IsVisible());
  EXPECT_TRUE(advert->object()->IsVisible());
}

TEST_F(Advert, WithoutAManagerNothingIsBuilt) {
  TSAdvert advert;
  advert.OnTreeReady();
  EXPECT_FALSE(advert.built());
  EXPECT_EQ(advert.ChildCount(), 0);
  TSEvent click;
  click.mouse = POINT{1, 1};
  EXPECT_TRUE(advert.Activate(click));  // nowhere to post: nothing happens
  EXPECT_TRUE(advert.IsVisible());
}

}  // namespace
}  // namespace activex_test
}  // namespace Tessera
