// Tests of keyboard use in a skinned window: Tab shows the focus cues (the
// window's UI state) and outlines the focused control, a mouse press hides
// them; with the cues shown, Space and Enter press the focused button or
// option and the arrow keys move between the tabs of a tab control.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestControls.h"
#include "tests/support/TestSupport.h"
#include "ui/controls/Option.h"
#include "ui/controls/Tab.h"
#include "ui/controls/Tags.h"
#include "ui/core/SkinBuilder.h"

namespace Tessera {
namespace {

using kimzu_test::PumpMessages;
using test::TestWindow;

const char kSkin[] =
    "<Window size=\"300,100\"><VerticalLayout normalbkcolor=\"#ff204060\">"
    "<HorizontalLayout height=\"30\">"
    "<TabCtrl id=\"10\" width=\"180\" group=\"7\">"
    "<TabItem id=\"11\" width=\"60\" text=\"one\"/>"
    "<TabItem id=\"12\" width=\"60\" text=\"two\"/>"
    "<TabItem id=\"13\" width=\"60\" text=\"three\"/>"
    "</TabCtrl>"
    "</HorizontalLayout>"
    "<HorizontalLayout height=\"30\">"
    "<Button id=\"20\" width=\"60\" text=\"go\"/>"
    "<Option id=\"21\" width=\"60\" text=\"opt\"/>"
    "</HorizontalLayout>"
    "</VerticalLayout></Window>";

class KeyboardWindow {
 public:
  KeyboardWindow() {
    hwnd_ = window_.Create(nullptr, L"keys", WS_POPUP, 0, 100, 100, 300, 100);
    TSSkinBuilder builder(ControlTags());
    window_.manager().AttachRoot(builder.BuildSkinFromText(&window_.manager(), nullptr, kSkin, ""));
    window_.manager().AddNotifySink(&window_);
    Item(11)->SetSelected(true);
    ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    ::UpdateWindow(hwnd_);
    PumpMessages();
  }
  ~KeyboardWindow() { ::DestroyWindow(hwnd_); }
  KeyboardWindow(const KeyboardWindow&) = delete;
  KeyboardWindow& operator=(const KeyboardWindow&) = delete;

  TSAnimationManager& manager() { return window_.manager(); }
  TSControl* Control(int id) { return manager().ControlById(id); }
  TSTabItem* Item(int id) { return static_cast<TSTabItem*>(Control(id)->CastTo(kTypeTabItem)); }
  TSOption* Option(int id) { return static_cast<TSOption*>(Control(id)->CastTo(kTypeOption)); }
  // The Tab key as the message loop sees it.
  void Tab() { manager().PreTranslate(WM_KEYDOWN, VK_TAB); }
  // A key pressed and released on the window.
  void Key(WPARAM key) {
    ::SendMessageW(hwnd_, WM_KEYDOWN, key, 1);
    ::SendMessageW(hwnd_, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
    PumpMessages();
  }
  void Click(int x, int y) {
    ::SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ::SendMessageW(hwnd_, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  int Clicks(int id) {
    int n = 0;
    for (size_t i = 0; i < window_.notifications.size(); ++i) {
      n += window_.notifications[i] == kNotifyClick && window_.senders[i] == window_.manager().ControlById(id);
    }
    return n;
  }
  // The pixels along the top edge inside control |id|, one row below it, as painted now.
  std::vector<DWORD> EdgeOf(int id) {
    ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const RECT r = Control(id)->GetRect();
    DIBSECTION dib = {};
    std::vector<DWORD> row;
    HBITMAP buffer = manager().offscreenBitmap();
    if (buffer == nullptr || ::GetObjectW(buffer, sizeof(dib), &dib) == 0 || dib.dsBm.bmBits == nullptr) return row;
    ::GdiFlush();
    const DWORD* bits = static_cast<const DWORD*>(dib.dsBm.bmBits);
    for (LONG x = r.left + 1; x < r.right - 1; ++x) row.push_back(bits[(r.top + 1) * dib.dsBm.bmWidth + x] & 0xFFFFFF);
    return row;
  }
  HWND hwnd() const { return hwnd_; }

 private:
  TestWindow window_;
  HWND hwnd_ = nullptr;
};

TEST(Keyboard, TabShowsTheFocusOutlineAndAMousePressHidesIt) {
  KeyboardWindow w;
  EXPECT_FALSE(w.manager().KeyboardCues());
  // Focused by the program, not by the keyboard: no outline.
  w.Control(20)->SetFocus();
  const std::vector<DWORD> plain = w.EdgeOf(20);
  ASSERT_FALSE(plain.empty());
  // Tab moves the focus on (to the option) and shows the cues: the option is
  // outlined, the button is not.
  const std::vector<DWORD> optionPlain = w.EdgeOf(21);
  w.Tab();
  EXPECT_TRUE(w.manager().KeyboardCues());
  EXPECT_EQ(w.Control(21), w.manager().FocusedControl());
  EXPECT_NE(optionPlain, w.EdgeOf(21));
  EXPECT_EQ(plain, w.EdgeOf(20));
  // A mouse press hides them again: the button it focuses is not outlined.
  w.Click(30, 45);
  EXPECT_FALSE(w.manager().KeyboardCues());
  EXPECT_EQ(w.Control(20), w.manager().FocusedControl());
  EXPECT_EQ(plain, w.EdgeOf(20));
  EXPECT_EQ(optionPlain, w.EdgeOf(21));
  // The platform's convention: the window's UI state shows and hides them too.
  ::SendMessageW(w.hwnd(), WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
  EXPECT_TRUE(w.manager().KeyboardCues());
  EXPECT_NE(plain, w.EdgeOf(20));
  ::SendMessageW(w.hwnd(), WM_UPDATEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
  EXPECT_FALSE(w.manager().KeyboardCues());
}

TEST(Keyboard, SpaceAndEnterPressTheFocusedButtonOrOptionAfterKeyboardUse) {
  KeyboardWindow w;
  // Before any keyboard use the keys do what they always did: nothing here.
  w.Control(20)->SetFocus();
  w.Key(VK_SPACE);
  w.Key(VK_RETURN);
  EXPECT_EQ(0, w.Clicks(20));
  // Tabbed to: Space presses the button, Enter too.
  w.Control(13)->SetFocus();  // the tab before the button
  w.Tab();
  ASSERT_EQ(w.Control(20), w.manager().FocusedControl());
  w.Key(VK_SPACE);
  EXPECT_EQ(1, w.Clicks(20));
  w.Key(VK_RETURN);
  EXPECT_EQ(2, w.Clicks(20));
  // The option is checked and unchecked.
  w.Tab();
  ASSERT_EQ(w.Control(21), w.manager().FocusedControl());
  w.Key(VK_SPACE);
  EXPECT_TRUE(w.Option(21)->IsSelected());
  w.Key(VK_RETURN);
  EXPECT_FALSE(w.Option(21)->IsSelected());
  // A disabled button is not pressed.
  w.Control(20)->SetFocus();
  w.Control(20)->SetEnabled(false);
  w.Key(VK_SPACE);
  EXPECT_EQ(2, w.Clicks(20));
}

TEST(Keyboard, ArrowsMoveTheFocusAndTheSelectionBetweenTabs) {
  KeyboardWindow w;
  // Without keyboard use an arrow changes nothing.
  w.Control(11)->SetFocus();
  w.Key(VK_RIGHT);
  EXPECT_TRUE(w.Item(11)->IsSelected());
  w.Control(21)->SetFocus();
  w.Tab();  // wraps to the first tab stop: the first tab
  ASSERT_EQ(w.Control(11), w.manager().FocusedControl());
  struct Step {
    WPARAM key;
    int selected;  // the tab focused and selected afterwards
  };
  const Step steps[] = {{VK_RIGHT, 12}, {VK_RIGHT, 13}, {VK_RIGHT, 13}, {VK_LEFT, 12},
                        {VK_DOWN, 12},  {VK_LEFT, 11},  {VK_LEFT, 11}};
  for (const Step& s : steps) {
    w.Key(s.key);
    EXPECT_EQ(w.Control(s.selected), w.manager().FocusedControl()) << s.key;
    for (int id : {11, 12, 13}) EXPECT_EQ(id == s.selected, w.Item(id)->IsSelected()) << s.key << " " << id;
  }
  // A disabled tab is passed over.
  w.Control(12)->SetEnabled(false);
  w.Key(VK_RIGHT);
  EXPECT_EQ(w.Control(13), w.manager().FocusedControl());
  EXPECT_TRUE(w.Item(13)->IsSelected());
}

}  // namespace
}  // namespace Tessera
