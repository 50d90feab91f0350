// Tests of the main window's skin in a shown window: the title tabs' hover
// and selection, the status-bar texts in their colours and the links'
// underline and hand cursor.
#include "tests/app/MainSkinFixture.h"

namespace Tessera {
namespace main_skin {
namespace {

// The main skin's window shown (without activation) at 1022 x 600 with its
// sink registered; what it shows is read back from its device context.
class MainSkinShownTest : public MainSkinTest {
 protected:
  void SetUp() override {
    MainSkinTest::SetUp();
    if (HasFatalFailure()) return;
    ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    Refresh();
    // Away from every control.
    ::SendMessageW(hwnd_, WM_MOUSEMOVE, 0, MAKELPARAM(600, 300));
    Refresh();
    window_.notifications.clear();
    window_.senders.clear();
  }
  // Handles what is queued and paints what is due.
  void Refresh() {
    kimzu_test::PumpMessages();
    ::UpdateWindow(hwnd_);
  }
  // The window's pixels now.
  void Snap() {
    Refresh();
    HDC windowDc = ::GetDC(hwnd_);
    ASSERT_TRUE(::BitBlt(screen_.dc(), 0, 0, 1022, 600, windowDc, 0, 0, SRCCOPY));
    ::ReleaseDC(hwnd_, windowDc);
  }
  void MoveTo(int x, int y) { ::SendMessageW(hwnd_, WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }
  void ClickAt(int x, int y) {
    MoveTo(x, y);
    ::SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ::SendMessageW(hwnd_, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  // Notifications of |type| that |sender| sent.
  int Sent(int type, TSControl* sender) const {
    int n = 0;
    for (size_t i = 0; i < window_.notifications.size(); ++i) {
      n += window_.notifications[i] == type && window_.senders[i] == sender ? 1 : 0;
    }
    return n;
  }
  // Text pixels of |color| inside |r| (see CountInk).
  InkCount Ink(const RECT& r, DWORD color) const {
    return CountInk([this](int x, int y) { return screen_.At(x, y); }, r, color);
  }
  // The longest horizontal run of |color| inside |r|.
  int LongestRun(const RECT& r, DWORD color) const {
    int longest = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      int run = 0;
      for (int x = r.left; x < r.right; ++x) {
        run = screen_.At(x, y) == color ? run + 1 : 0;
        if (run > longest) longest = run;
      }
    }
    return longest;
  }

  Canvas screen_{1022, 600};
};

const int kNormalLook = 0;
const int kHotLook = 35;
const int kSelectedLook = 70;

TEST_F(MainSkinShownTest, HoverShowsTheHotTabAndAClickSelectsIt) {
  TSTabCtrl* tab = static_cast<TSTabCtrl*>(ById(247)->CastTo(kTypeTabCtrl));
  ASSERT_NE(tab, nullptr);
  // What each tab should look like at one point of its clear area, against
  // the backdrop beside the tab control (a vertical gradient: the same on
  // every row's pixels).
  const auto expectLooks = [&](const int (&looks)[3], const char* step) {
    ASSERT_NO_FATAL_FAILURE(Snap());
    for (int i = 0; i < 3; ++i) {
      const RECT r = ById(kTabs[i].id)->GetRect();
      const int y = r.top + 5;
      const DWORD backdrop = screen_.At(tab->GetRect().left - 3, y);
      const DWORD seen = screen_.At(r.left + 5, y);
      EXPECT_TRUE(Near(seen, WhiteOver(backdrop, looks[i]), 2))
          << step << ": tab " << kTabs[i].id << " shows " << std::hex << seen << " over " << backdrop
          << ", wanted alpha " << std::dec << looks[i];
      EXPECT_EQ(screen_.At(r.left + 45, r.top + 30), kTabs[i].square) << step << ": tab " << kTabs[i].id;
    }
  };
  const int none[3] = {kNormalLook, kNormalLook, kNormalLook};
  expectLooks(none, "at rest");

  // Hover over the second tab (its text part covers it).
  const RECT second = ById(242)->GetRect();
  MoveTo(second.left + 45, second.top + 40);
  EXPECT_TRUE(ById(242)->state() & kStateHot);
  const int hot[3] = {kNormalLook, kHotLook, kNormalLook};
  expectLooks(hot, "hover on 242");
  MoveTo(600, 300);
  EXPECT_FALSE(ById(242)->state() & kStateHot);
  expectLooks(none, "hover gone");

  // Click it: selected (the selected cell wins over the hot one under the pointer).
  ClickAt(second.left + 45, second.top + 40);
  EXPECT_TRUE(Tab(242)->IsSelected());
  EXPECT_TRUE(ById(242)->state() & kStateSelected);
  EXPECT_FALSE(Tab(241)->IsSelected());
  EXPECT_FALSE(Tab(243)->IsSelected());
  EXPECT_EQ(tab->SelectedItem(), Tab(242));
  EXPECT_TRUE(ById(242)->format() & kFormatTopmost);
  EXPECT_EQ(Sent(kNotifySelectChanged, tab), 1);
  EXPECT_EQ(Sent(kNotifyClick, ById(242)), 1);
  const int secondSelected[3] = {kNormalLook, kSelectedLook, kNormalLook};
  expectLooks(secondSelected, "242 clicked");
  MoveTo(600, 300);
  expectLooks(secondSelected, "242 selected, pointer away");

  // The third takes over; the second loses the selected look.
  const RECT third = ById(243)->GetRect();
  ClickAt(third.left + 45, third.top + 40);
  EXPECT_TRUE(Tab(243)->IsSelected());
  EXPECT_FALSE(Tab(242)->IsSelected());
  EXPECT_FALSE(ById(242)->state() & kStateSelected);
  EXPECT_FALSE(ById(242)->format() & kFormatTopmost);
  EXPECT_TRUE(ById(243)->format() & kFormatTopmost);
  EXPECT_EQ(tab->SelectedItem(), Tab(243));
  EXPECT_EQ(tab->PreviousItem(), Tab(242));
  EXPECT_EQ(Sent(kNotifySelectChanged, tab), 2);
  MoveTo(600, 300);
  const int thirdSelected[3] = {kNormalLook, kNormalLook, kSelectedLook};
  expectLooks(thirdSelected, "243 clicked");

  // Clicking the selected tab again changes nothing.
  ClickAt(third.left + 45, third.top + 40);
  EXPECT_TRUE(Tab(243)->IsSelected());
  EXPECT_EQ(Sent(kNotifySelectChanged, tab), 2);
}

TEST_F(MainSkinShownTest, StatusBarTextsPaintInTheirColours) {
  ASSERT_NO_FATAL_FAILURE(Snap());
  // Text inside each link's text area, all of it in the link's colour, none
  // of it a mix of the other link colour.
  const struct {
    int id;
    DWORD color;
    DWORD other;
  } links[] = {{107, 0x383838, 0x0075BB}, {255, 0x0075BB, 0x383838}, {109, 0x0075BB, 0x383838},
               {135, 0x0074BD, 0x383838}};
  for (const auto& l : links) {
    const RECT r = TextArea(ById(l.id));
    const InkCount own = Ink(r, l.color);
    EXPECT_GE(own.ink, 20) << l.id;
    EXPECT_EQ(own.foreign, 0) << l.id;
    EXPECT_EQ(Ink(r, l.other).ink, 0) << l.id;
  }
  // The text sits inside the status bar, below the top padding of 7.
  const RECT check = ById(255)->GetRect();
  const RECT above = {check.left, check.top - 7, check.right, check.top};
  const InkCount none = Ink(above, 0x0075BB);
  EXPECT_EQ(none.ink + none.foreign, 0);
  // The download link's phone image (its rim 0x0074bd) at the link's left.
  const RECT download = ById(135)->GetRect();
  EXPECT_EQ(screen_.At(download.left, download.top + 5), 0x0074BDu);
  EXPECT_EQ(screen_.At(download.left + 9, download.top + 5), 0x0074BDu);
}

TEST_F(MainSkinShownTest, LinksUnderlineOnHoverAndShowTheHand) {
  // Hovered, a link's text takes the underlined font: one row of the text
  // colour runs under the whole text. Without the hot font (107) nothing
  // changes.
  const struct {
    int id;
    DWORD color;
    bool underlines;
  } links[] = {{255, 0x0075BB, true}, {109, 0x0075BB, true}, {135, 0x0074BD, true}, {107, 0x383838, false}};
  // The pointer itself goes there too: the window tracks its leaving, and a
  // pointer left elsewhere would end the hover before the picture.
  const auto pointAt = [&](int x, int y) {
    POINT p = {x, y};
    ::ClientToScreen(hwnd_, &p);
    ::SetCursorPos(p.x, p.y);
    MoveTo(x, y);
  };
  for (const auto& l : links) {
    TSControl* link = ById(l.id);
    const RECT r = link->GetRect();
    ASSERT_NO_FATAL_FAILURE(Snap());
    const int before = LongestRun(r, l.color);
    pointAt((r.left + r.right) / 2, r.bottom - 4);
    EXPECT_TRUE(link->state() & kStateHot) << l.id;
    ASSERT_NO_FATAL_FAILURE(Snap());
    EXPECT_TRUE(link->state() & kStateHot) << l.id;
    const int hovered = LongestRun(r, l.color);
    pointAt(600, 300);
    if (l.underlines) {
      EXPECT_LT(before, 24) << l.id;
      EXPECT_GE(hovered, 40) << l.id;
    } else {
      EXPECT_EQ(hovered, before) << l.id;
    }
  }
  // The hand over the controls marked "setcursor"; the window's own cursor elsewhere.
  const HCURSOR hand = ::LoadCursorW(nullptr, IDC_HAND);
  const struct {
    int id;
    bool hand;
  } cursors[] = {{106, true}, {239, true}, {255, true}, {109, true}, {135, true}, {107, false}, {241, false}};
  for (const auto& c : cursors) {
    const RECT r = ById(c.id)->GetRect();
    POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ::ClientToScreen(hwnd_, &p);
    ASSERT_TRUE(::SetCursorPos(p.x, p.y));
    ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    ::SendMessageW(hwnd_, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd_), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(::GetCursor() == hand, c.hand) << c.id;
  }
  ::SetCursorPos(1200, 1000);  // off the window again
}

}  // namespace
}  // namespace main_skin
}  // namespace Tessera
