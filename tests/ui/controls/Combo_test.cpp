// Tests of TSCombo, TSComboElement and TSComboWnd: the search-type combo of
// the main skin built in a real window, its drop-down opened, hovered,
// clicked and driven by keys, the selection rules and notifications, the
// items' way into the drop-down and back, and removal while it is open.
#include "ui/controls/Combo.h"

#include <gtest/gtest.h>

#include <functional>

#include <memory>
#include <string>
#include <vector>

#include "tests/ui/core/TestControls.h"
#include "ui/controls/Tags.h"
#include "ui/core/AnimationManager.h"
#include "ui/core/ResourceCache.h"
#include "ui/core/SkinBuilder.h"

namespace Tessera {
namespace {

using testing::Canvas;

// Three rounds: the pop-ups post follow-ups of their own.
void Pump() { testing::Pump(3); }

// One notification as a sink saw it.
struct Sent {
  int type;
  TSControl* sender;
  // For the selection notices in these tests wParam carries the new current index and lParam the
  // one before it (-1 right after the build, when none was current); for the same-item notice both
  // carry the chosen index.
  WPARAM wParam;
  LPARAM lParam;
};

// A skinned window that records every notification.
class Host : public TSWindowImplBase {
 public:
  const wchar_t* ClassName() const override { return L"KimzuComboTestHost"; }
  // Binding during WM_CREATE hands the manager its window before the window is shown, painted or
  // fed input; handled is set so the base class does not treat the message as well.
  LRESULT OnCreate(UINT, WPARAM, LPARAM, bool& handled) override {
    manager_.BindWindow(hwnd_);
    TSAnimationManager::AddPreMessage(&manager_);
    handled = true;
    return 0;
  }
  // Every notification is appended in order and never dropped, so the tests clear this vector
  // before a step whose notices they want to count alone.
  void Notify(TSNotifyMsg& msg) override { sent.push_back(Sent{msg.type, msg.sender, msg.wParam, msg.lParam}); }
  // The notifications of |type| so far.
  std::vector<Sent> Of(int type) const {
    // Of returns a filtered copy in arrival order, so a result taken earlier is not changed by
    // notifications that come later.
    std::vector<Sent> found;
    for (const Sent& s : sent) {
      if (s.type == type) found.push_back(s);
    }
    return found;
  }
  std::vector<Sent> sent;
};

// The search row of the main skin: combo 159 (40 wide, padding 29,11,10,2)
// with "书名" and "作者", in a 31-pixel row.
const char kSearchSkin[] =
    u8"<Window size=\"300,100\"><VerticalLayout><HorizontalLayout height=\"31\">"
    u8"<HorizontalLayout width=\"229\">"
    u8"<Combo id=\"159\" width=\"40\" padding=\"29,11,10,2\" normaltextcolor=\"#ff6cb2e4\" flags=\"setcursor\""
    u8" dropboxroundcorner=\"2,2\" dropbox=\"inset=&quot;2,2,2,2&quot; childpadding=&quot;1&quot;"
    u8" normalbkcolor=&quot;#ffffffff&quot; bordercolor=&quot;#ffbbcdd7&quot;\">"
    u8"<ComboElement text=\"书名\" height=\"22\" normaltextpadding=\"5,5,0,0\""
    u8" selectedimage=\"res='166' restype='PNG' corner='1,0,1,0'\" selectedtextcolor=\"#ffffffff\"/>"
    u8"<ComboElement text=\"作者\" height=\"22\" normaltextpadding=\"5,5,0,0\""
    u8" selectedimage=\"res='166' restype='PNG' corner='1,0,1,0'\" selectedtextcolor=\"#ffffffff\"/>"
    u8"</Combo><Control/></HorizontalLayout><Control/></HorizontalLayout><Control/></VerticalLayout></Window>";

// Three 20-pixel items in a 60-wide combo at (10, 10); |extra| goes into the
// combo's tag, |defaults| before the controls.
std::string ThreeItems(const std::string& extra = "", const std::string& defaults = "") {
  // The row's inset puts the combo at (10,10), and the 30-pixel row makes it 20 tall, so it spans
  // (10,10)-(70,30). |extra| is spliced raw after width="60 " and must be complete attribute text;
  // |defaults| lands before the layouts, where a <Default> entry applies to the whole skin.
  return "<Window size=\"300,100\">" + defaults +
         "<VerticalLayout><HorizontalLayout height=\"30\" inset=\"10,10,0,0\">"
         "<Combo id=\"7\" width=\"60\" " + extra + ">"
         "<ComboElement id=\"70\" text=\"a\" height=\"20\"/>"
         "<ComboElement id=\"71\" text=\"b\" height=\"20\"/>"
         "<ComboElement id=\"72\" text=\"c\" height=\"20\"/>"
         "</Combo><Control/></HorizontalLayout><Control/></VerticalLayout></Window>";
}

// A host window at (100, 100), 300 x 100, built from |skin| and painted once.
class ComboWindow {
 public:
  explicit ComboWindow(const std::string& skin) {
    // The resource cache gets the test executable's module before the build, so skin resources
    // named by id (such as the items' selected image) are looked up there.
    TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr));
    // The popup's client area starts at screen (100,100), which the drop-down position checks add
    // to the combo's client coordinates.
    hwnd_ = host_.Create(nullptr, L"combo", WS_POPUP, 0, 100, 100, 300, 100);
    TSSkinBuilder builder(ControlTags());
    host_.manager().AttachRoot(builder.BuildSkinFromText(&host_.manager(), nullptr, skin, ""));
    host_.manager().AddNotifySink(&host_);
    ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    ::UpdateWindow(hwnd_);
    // The window is shown without activation and painted, and the pump lets the first layout and
    // its follow-ups finish before a test reads rects or notices.
    Pump();
  }
  ~ComboWindow() {
    // The host window is destroyed first and then pumped, so a drop-down it owns and anything they
    // posted are handled before the next test opens its own windows.
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    Pump();
  }
  // One object owns the host and its window; a copy would destroy the same window twice.
  ComboWindow(const ComboWindow&) = delete;
  ComboWindow& operator=(const ComboWindow&) = delete;

  Host& host() { return host_; }
  HWND hwnd() const { return hwnd_; }
  TSCombo* Combo(int id) {
    TSControl* c = host_.manager().ControlById(id);
    // Null both when no control has |id| and when the control found is not a combo (CastTo gives
    // null then).
    return c != nullptr ? static_cast<TSCombo*>(c->CastTo(kTypeCombo)) : nullptr;
  }
  void Press(int x, int y) {
    ::SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ::SendMessageW(hwnd_, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  // The window is a parameter so keys can go either to the host, where the focused combo gets
  // them, or straight to an open drop-down.
  void Key(HWND hwnd, WPARAM key) {
    ::SendMessageW(hwnd, WM_KEYDOWN, key, 0);
    ::SendMessageW(hwnd, WM_KEYUP, key, 0);
  }

 private:
  Host host_;
  HWND hwnd_ = nullptr;
};

// The drop-down windows of this thread.
int DropDownWindows() {
  // A local struct with a static member gives EnumThreadWindows the plain callback it needs; the
  // count travels through the LPARAM.
  struct Counter {
    static BOOL CALLBACK Visit(HWND hwnd, LPARAM data) {
      // Longer class names are cut to 31 characters, but only an exact match with the drop-down's
      // class counts.
      wchar_t name[32] = {};
      ::GetClassNameW(hwnd, name, 32);
      if (std::wstring(name) == L"TSComboWnd") ++*reinterpret_cast<int*>(data);
      // Returning TRUE keeps the enumeration going, so every top-level window of the thread is
      // visited.
      return TRUE;
    }
  };
  int n = 0;
  ::EnumThreadWindows(::GetCurrentThreadId(), &Counter::Visit, reinterpret_cast<LPARAM>(&n));
  return n;
}

// Opens the drop-down of |combo| with a press and paints it; null when none opened.
HWND OpenByPress(ComboWindow& w, TSCombo* combo) {
  // The press lands 5 pixels inside the combo's top-left corner; for the search combo at (29,11)
  // that is (34,16).
  const RECT r = combo->GetRect();
  w.Press(r.left + 5, r.top + 5);
  if (combo->DropWindow() == nullptr) return nullptr;
  const HWND drop = combo->DropWindow()->hwnd();
  ::UpdateWindow(drop);
  return drop;
}

TEST(Combo, SearchComboFirstItemIsCurrentAndItsTextIsPaintedInTheComboColour) {
  ComboWindow w(kSearchSkin);
  TSCombo* combo = w.Combo(159);
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->ItemCount(), 2);
  // The two items are counted by ItemCount and ItemAt, while ChildCount stays zero.
  EXPECT_EQ(combo->ChildCount(), 0);  // the items are kept apart from the children
  EXPECT_EQ(combo->ItemAt(0)->GetText(), L"书名");
  EXPECT_EQ(combo->ItemAt(1)->GetText(), L"作者");
  EXPECT_EQ(combo->CurrentIndex(), 0);
  const std::vector<Sent> selected = w.host().Of(kNotifyComboSelect);
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0].sender, combo);
  EXPECT_EQ(selected[0].wParam, 0u);
  // The build made the first item current and reported it with -1 as the previous index.
  EXPECT_EQ(selected[0].lParam, -1);
  const RECT r = combo->GetRect();
  // Left 29 and top 11 come from the padding; right is 29 + 40 = 69; bottom is the 31-pixel row
  // less the top 11 and bottom 2 of padding, 31 - 2 = 29.
  EXPECT_TRUE(r.left == 29 && r.top == 11 && r.right == 69 && r.bottom == 29)
      << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(combo->ItemAt(i)->OwnerCombo(), combo);
    EXPECT_EQ(combo->ItemAt(i)->GetParent(), combo);
    EXPECT_EQ(combo->ItemAt(i)->GetManager(), &w.host().manager());
  }

  // The closed combo shows the current item's text in its own colour (the
  // glyphs' edges are that colour scaled down); the second item's text
  // paints other pixels.
  Canvas first(300, 100), second(300, 100);
  combo->Paint(first.dc(), r);
  int inked = 0, foreign = 0, differ = 0;
  DWORD brightest = 0;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) {
      const DWORD p = first.At(x, y);
      // The canvas starts all zero, so a zero pixel is read as untouched background.
      if (p == 0) continue;
      ++inked;
      // Red is taken as p >> 16 with no mask, which needs the canvas's top byte to be zero for
      // painted pixels.
      const DWORD red = p >> 16, green = p >> 8 & 0xFF, blue = p & 0xFF;
      // The text colour has blue >= green >= red (0xe4, 0xb2, 0x6c); edge pixels that are the
      // colour scaled down keep that order, so any pixel breaking it came from something else.
      if (!(blue >= green && green >= red)) ++foreign;
      // brightest keeps the pixel with the most blue seen so far; the full-strength glyph pixels
      // should be exactly the text colour without its alpha byte.
      if (blue > (brightest & 0xFF)) brightest = p;
    }
  }
  EXPECT_GT(inked, 20);
  EXPECT_EQ(foreign, 0);
  EXPECT_EQ(brightest, 0x6cb2e4u);
  ASSERT_TRUE(combo->SelectItem(1));
  combo->Paint(second.dc(), r);
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) differ += first.At(x, y) != second.At(x, y) ? 1 : 0;
  }
  // The two paints are compared pixel by pixel inside the combo; more than five differences show
  // the second item's text replaced the first.
  EXPECT_GT(differ, 5);
}

TEST(Combo, SearchComboDropDownIs40By49BelowTheComboAndHandsTheItemsBack) {
  ComboWindow w(kSearchSkin);
  TSCombo* combo = w.Combo(159);
  ASSERT_NE(combo, nullptr);
  const HWND drop = OpenByPress(w, combo);
  ASSERT_NE(drop, nullptr);
  EXPECT_EQ(DropDownWindows(), 1);
  EXPECT_TRUE(::IsWindowVisible(drop));
  EXPECT_EQ(::GetWindow(drop, GW_OWNER), w.hwnd());
  EXPECT_TRUE(::GetWindowLongW(drop, GWL_EXSTYLE) & WS_EX_TOPMOST);
  RECT window;
  ::GetWindowRect(drop, &window);
  // The drop-down opens at the combo's bottom-left corner in screen terms: host origin 100 plus
  // combo left 29, and host origin 100 plus combo bottom 29.
  EXPECT_EQ(window.left, 100 + 29);  // the combo's bottom-left corner
  EXPECT_EQ(window.top, 100 + 29);
  EXPECT_EQ(window.right - window.left, 40);
  // Height worked out: two 22-pixel items, the inset's 2 at top and 2 at bottom, and a
  // childpadding of 1 between the items, 22 + 22 + 2 + 2 + 1 = 49.
  EXPECT_EQ(window.bottom - window.top, 49);  // 22 + 22 + 2 + 2 + 1
  EXPECT_EQ(w.host().Of(kNotifyDropDown).size(), 1u);
  // The combo keeps its pushed state for as long as its list is open.
  EXPECT_TRUE(combo->state() & kStatePushed);

  // The items live in the drop-down's manager and group 100 now, the current one highlighted.
  TSComboWnd* wnd = combo->DropWindow();
  ASSERT_NE(wnd->Layout(), nullptr);
  EXPECT_EQ(wnd->manager().root(), wnd->Layout());
  EXPECT_EQ(wnd->Layout()->ChildCount(), 2);
  for (int i = 0; i < 2; ++i) {
    TSComboElement* item = combo->ItemAt(i);
    EXPECT_EQ(item->GetManager(), &wnd->manager());
    EXPECT_EQ(item->GetParent(), wnd->Layout());
    // While the list is open every item is moved to the drop-down's manager, its layout and the
    // drop group, and the current item starts highlighted.
    EXPECT_EQ(item->Group(), TSCombo::kDropGroup);
  }
  EXPECT_TRUE(combo->ItemAt(0)->IsSelected());
  EXPECT_FALSE(combo->ItemAt(1)->IsSelected());
  const RECT second = combo->ItemAt(1)->GetRect();
  // The second item sits inside the 2-pixel inset: left 2, right 40 - 2 = 38, top 2 + 22 + 1 = 25,
  // bottom 25 + 22 = 47.
  EXPECT_TRUE(second.left == 2 && second.top == 25 && second.right == 38 && second.bottom == 47)
      << second.left << "," << second.top << "," << second.right << "," << second.bottom;
  const std::vector<TSControl*>* group = wnd->manager().GroupMembers(TSCombo::kDropGroup);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->size(), 2u);

  // Escape closes it; the items are back in group 0 with the combo, the selection unchanged.
  w.Key(drop, VK_ESCAPE);
  Pump();
  // The drop-down window is gone only after the pump; closing finishes through posted messages.
  EXPECT_FALSE(::IsWindow(drop));
  EXPECT_EQ(combo->DropWindow(), nullptr);
  EXPECT_EQ(DropDownWindows(), 0);
  EXPECT_FALSE(combo->state() & kStatePushed);
  EXPECT_EQ(combo->CurrentIndex(), 0);
  for (int i = 0; i < 2; ++i) {
    TSComboElement* item = combo->ItemAt(i);
    EXPECT_EQ(item->GetManager(), &w.host().manager());
    EXPECT_EQ(item->GetParent(), combo);
    EXPECT_EQ(item->Group(), 0);
    // On the way back each item is re-parented to the combo and its hot and pushed states are
    // cleared, so no hover look survives into the next opening.
    EXPECT_FALSE(item->state() & (kStateHot | kStatePushed));
  }
  // Escape closes without choosing, so no second selection notice is sent.
  EXPECT_EQ(w.host().Of(kNotifyComboSelect).size(), 1u);  // only the one after the build

  // It opens again.
  ASSERT_NE(OpenByPress(w, combo), nullptr);
  EXPECT_EQ(w.host().Of(kNotifyDropDown).size(), 2u);
}

TEST(Combo, HoverHighlightsWithoutSelectingAndAClickSelectsAndCloses) {
  ComboWindow w(kSearchSkin);
  TSCombo* combo = w.Combo(159);
  ASSERT_NE(combo, nullptr);
  const HWND drop = OpenByPress(w, combo);
  ASSERT_NE(drop, nullptr);
  TSComboElement* first = combo->ItemAt(0);
  TSComboElement* second = combo->ItemAt(1);

  ::SendMessageW(drop, WM_MOUSEMOVE, 0, MAKELPARAM(10, 35));  // over "作者"
  // Drop-down client y 35 falls in the second item (25-47); hovering moves the highlight shown by
  // IsSelected but leaves CurrentIndex and the notices as they were.
  EXPECT_TRUE(second->IsSelected());
  EXPECT_FALSE(first->IsSelected());
  EXPECT_TRUE(second->state() & kStateHot);
  EXPECT_EQ(combo->CurrentIndex(), 0);
  EXPECT_EQ(w.host().Of(kNotifyComboSelect).size(), 1u);
  ::SendMessageW(drop, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));  // back over "书名"
  // y 10 falls in the first item (2-24), which takes the highlight back.
  EXPECT_TRUE(first->IsSelected());
  EXPECT_FALSE(second->IsSelected());

  ::SendMessageW(drop, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 35));
  ::SendMessageW(drop, WM_LBUTTONUP, 0, MAKELPARAM(10, 35));
  EXPECT_EQ(combo->CurrentIndex(), 1);
  const std::vector<Sent> selected = w.host().Of(kNotifyComboSelect);
  ASSERT_EQ(selected.size(), 2u);
  EXPECT_EQ(selected[1].wParam, 1u);
  // Choosing the second item reports new index 1 and previous index 0.
  EXPECT_EQ(selected[1].lParam, 0);
  EXPECT_FALSE(second->state() & kStateHot);
  // The choice is made and reported at once, while the list itself closes only after the pump.
  Pump();
  EXPECT_FALSE(::IsWindow(drop));
  EXPECT_EQ(combo->DropWindow(), nullptr);
  EXPECT_EQ(second->GetParent(), combo);
  EXPECT_EQ(second->GetManager(), &w.host().manager());

  // Choosing the current item again reports the same item.
  const HWND again = OpenByPress(w, combo);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(second->IsSelected());  // the current item is the highlighted one
  ::SendMessageW(again, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 35));
  ::SendMessageW(again, WM_LBUTTONUP, 0, MAKELPARAM(10, 35));
  const std::vector<Sent> same = w.host().Of(kNotifySameItem);
  ASSERT_EQ(same.size(), 1u);
  EXPECT_EQ(same[0].wParam, 1u);
  // Picking the item that is already current sends the same-item notice with both parameters 1 and
  // no new selection notice.
  EXPECT_EQ(same[0].lParam, 1);
  EXPECT_EQ(w.host().Of(kNotifyComboSelect).size(), 2u);
  Pump();
  EXPECT_FALSE(::IsWindow(again));
}

TEST(Combo, KeysOnTheClosedComboMoveTheSelectionAndStopAtTheEdges) {
  struct Case {
    int start;
    WPARAM key;
    int index;    // afterwards
    int notice;   // 22, 26 or 0 for none
  } const cases[] = {
      {0, VK_UP, 0, 0},        {0, VK_PRIOR, 0, 0},   {0, VK_HOME, 0, kNotifySameItem},
      {0, VK_DOWN, 1, kNotifyComboSelect}, {1, VK_NEXT, 2, kNotifyComboSelect},
      {2, VK_DOWN, 2, kNotifySameItem},    {2, VK_END, 2, kNotifySameItem},
      {0, VK_END, 2, kNotifyComboSelect},  {1, VK_PRIOR, 0, kNotifyComboSelect},
      {2, VK_UP, 1, kNotifyComboSelect},   {2, VK_HOME, 0, kNotifyComboSelect},
  };
  ComboWindow w(ThreeItems());
  TSCombo* combo = w.Combo(7);
  ASSERT_NE(combo, nullptr);
  for (const Case& c : cases) {
    ASSERT_TRUE(combo->SelectItem(c.start));
    combo->SetFocus();
    ASSERT_EQ(w.host().manager().FocusedControl(), combo);
    // The log is cleared after SelectItem and SetFocus so only the key's own notices are counted.
    w.host().sent.clear();
    w.Key(w.hwnd(), c.key);
    EXPECT_EQ(combo->CurrentIndex(), c.index) << "from " << c.start << " key " << c.key;
    const int changes = static_cast<int>(w.host().Of(kNotifyComboSelect).size());
    const int same = static_cast<int>(w.host().Of(kNotifySameItem).size());
    // Per the table, Up or Page Up on the first item sends nothing, while Home there, and Down or
    // End on the last, report the same item.
    EXPECT_EQ(changes, c.notice == kNotifyComboSelect ? 1 : 0) << "from " << c.start << " key " << c.key;
    EXPECT_EQ(same, c.notice == kNotifySameItem ? 1 : 0) << "from " << c.start << " key " << c.key;
    if (c.notice == kNotifyComboSelect) {
      const Sent s = w.host().Of(kNotifyComboSelect)[0];
      EXPECT_EQ(s.wParam, static_cast<WPARAM>(c.index));
      EXPECT_EQ(s.lParam, c.start);
    }
    // Keys on the closed combo only move the selection; none of them opens the list.
    EXPECT_EQ(combo->DropWindow(), nullptr);
  }
}

TEST(Combo, HiddenDisabledAndMissingItemsAreRefused) {
  ComboWindow w(ThreeItems());
  TSCombo* combo = w.Combo(7);
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->CurrentIndex(), 0);
  // Item 1 is hidden and item 2 disabled, so of the three only item 0 may be chosen.
  combo->ItemAt(1)->SetVisible(false);
  combo->ItemAt(2)->SetEnabled(false);
  w.host().sent.clear();
  EXPECT_FALSE(combo->SelectItem(1));
  EXPECT_FALSE(combo->SelectItem(2));
  EXPECT_FALSE(combo->SelectItem(99));  // the last item, which is disabled
  EXPECT_FALSE(combo->SelectItem(-1));
  EXPECT_EQ(combo->CurrentIndex(), 0);
  // A refused selection changes nothing and sends no notice at all.
  EXPECT_TRUE(w.host().sent.empty());
  combo->ItemAt(2)->SetEnabled(true);
  // Once item 2 is enabled again, 99 picks it, so CurrentIndex becomes 2.
  EXPECT_TRUE(combo->SelectItem(99));
  EXPECT_EQ(combo->CurrentIndex(), 2);

  TSCombo empty;
  EXPECT_FALSE(empty.SelectItem(0));
  EXPECT_EQ(empty.CurrentIndex(), -1);
  // A combo outside any tree has no items, reports -1 and cannot open a list.
  EXPECT_FALSE(empty.OpenDropDown());  // no manager, no window
}

TEST(Combo, F4OpensOnceAndTheDropDownKeysMoveTheHighlightWithinTheEdges) {
  ComboWindow w(ThreeItems());
  TSCombo* combo = w.Combo(7);
  ASSERT_NE(combo, nullptr);
  combo->SetFocus();
  w.Key(w.hwnd(), VK_F4);
  ASSERT_NE(combo->DropWindow(), nullptr);
  const HWND drop = combo->DropWindow()->hwnd();
  ::UpdateWindow(drop);
  // While the list is open a second OpenDropDown is refused, and F4 on the host neither opens
  // another window nor sends another drop-down notice.
  EXPECT_FALSE(combo->OpenDropDown());
  combo->SetFocus();
  w.Key(w.hwnd(), VK_F4);
  EXPECT_EQ(DropDownWindows(), 1);
  EXPECT_EQ(w.host().Of(kNotifyDropDown).size(), 1u);
  EXPECT_EQ(combo->DropWindow()->hwnd(), drop);

  struct Step {
    WPARAM key;
    int highlighted;
  } const steps[] = {
      {VK_UP, 0}, {VK_PRIOR, 0}, {VK_DOWN, 1}, {VK_END, 2}, {VK_DOWN, 2},
      {VK_NEXT, 2}, {VK_HOME, 0}, {VK_NEXT, 1}, {VK_PRIOR, 0},
  };
  TSComboWnd* wnd = combo->DropWindow();
  for (const Step& s : steps) {
    w.Key(drop, s.key);
    EXPECT_EQ(wnd->Highlighted(), s.highlighted) << "key " << s.key;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(combo->ItemAt(i)->IsSelected(), i == s.highlighted) << "key " << s.key;
  }
  EXPECT_EQ(combo->CurrentIndex(), 0);  // highlighting selects nothing
  // A disabled item is stepped over.
  combo->ItemAt(1)->SetEnabled(false);
  // From highlight 0 the disabled item 1 is skipped, so Down lands on 2.
  w.Key(drop, VK_DOWN);
  EXPECT_EQ(wnd->Highlighted(), 2);
  // F4 in the list chooses the highlighted item and closes the list.
  w.Key(drop, VK_F4);
  // F4 inside the list chooses the highlighted item, here 2, before the list closes.
  EXPECT_EQ(combo->CurrentIndex(), 2);
  Pump();
  EXPECT_FALSE(::IsWindow(drop));
  EXPECT_EQ(combo->ItemAt(2)->GetParent(), combo);
}

TEST(Combo, DropBoxSizeIsHonouredAndALongListScrolls) {
  for (bool layered : {false, true}) {
    // Each case sets an explicit list size of 120 x 30 and round corners 4,3, and gives the list's
    // scroll bar a width of 9 through a skin-wide default; the second case also asks for a layered
    // window.
    ComboWindow w(ThreeItems(std::string("dropboxsize=\"120,30\" dropboxroundcorner=\"4,3\"") +
                                 (layered ? " dropboxlayeredwindow=\"true\"" : ""),
                             "<Default name=\"ComboScrollBar\" value=\"width=&quot;9&quot;\"/>"));
    TSCombo* combo = w.Combo(7);
    ASSERT_NE(combo, nullptr);
    const HWND drop = OpenByPress(w, combo);
    ASSERT_NE(drop, nullptr);
    RECT window;
    ::GetWindowRect(drop, &window);
    EXPECT_EQ(window.right - window.left, 120);
    EXPECT_EQ(window.bottom - window.top, 30);
    TSComboWnd* wnd = combo->DropWindow();
    EXPECT_EQ(wnd->manager().settings().roundCorner.cx, 4);
    EXPECT_EQ(wnd->manager().settings().roundCorner.cy, 3);
    EXPECT_EQ(wnd->manager().settings().layered, layered);
    EXPECT_EQ((::GetWindowLongW(drop, GWL_EXSTYLE) & WS_EX_LAYERED) != 0, layered);
    TSScrollbar* bar = wnd->Layout()->VerticalScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetFixedWidth(), 9);  // the skin's "ComboScrollBar" set
    EXPECT_TRUE(bar->IsVisible());
    // The items need 60 pixels in a 30-pixel view, so the scroll range is 60 - 30 = 30.
    EXPECT_EQ(bar->Range(), 30);  // 60 pixels of items in 30
    // Items fill the width the scroll bar leaves: 120 - 9 = 111.
    EXPECT_EQ(combo->ItemAt(0)->GetWidth(), 111);
    // End brings the last item into view.
    w.Key(drop, VK_END);
    EXPECT_EQ(bar->Position(), 30);
    // After End the view is scrolled by the full range, so the last item's bottom, 60 - 30, meets
    // the list's bottom at 30.
    EXPECT_EQ(combo->ItemAt(2)->GetRect().bottom, 30);
  }
}

TEST(Combo, AnItemDestroyedWhileTheListIsOpenLeavesTheListAndTheCombo) {
  ComboWindow w(ThreeItems());
  TSCombo* combo = w.Combo(7);
  ASSERT_NE(combo, nullptr);
  // Making item 2 current first lets the test follow the same item as its index shifts from 2 to
  // 1.
  ASSERT_TRUE(combo->SelectItem(2));
  const HWND drop = OpenByPress(w, combo);
  ASSERT_NE(drop, nullptr);
  TSComboWnd* wnd = combo->DropWindow();
  ::SendMessageW(drop, WM_MOUSEMOVE, 0, MAKELPARAM(10, 30));  // hover the second item
  // With no inset, y 30 falls in the second item (20-40), which becomes the list's hover control.
  ASSERT_EQ(wnd->manager().hoverControl(), combo->ItemAt(1));
  // Deleting the item directly removes it from the combo, from the open list's layout and from the
  // hover slot, so no stale pointer is left in any of them.
  delete combo->ItemAt(1);
  EXPECT_EQ(combo->ItemCount(), 2);
  // The current item is followed by identity: "c" moved from index 2 to 1.
  EXPECT_EQ(combo->CurrentIndex(), 1);  // still the item "c"
  EXPECT_EQ(wnd->Layout()->ChildCount(), 2);
  EXPECT_EQ(wnd->manager().hoverControl(), nullptr);
  ::SendMessageW(drop, WM_MOUSEMOVE, 0, MAKELPARAM(10, 25));  // now over "c"
  w.Key(drop, VK_HOME);
  EXPECT_EQ(wnd->Highlighted(), 0);
  w.Key(drop, VK_ESCAPE);
  Pump();
  EXPECT_FALSE(::IsWindow(drop));
  // After closing, the remaining items are back under the combo in the shifted order.
  EXPECT_EQ(combo->ItemAt(1)->GetText(), L"c");
  EXPECT_EQ(combo->ItemAt(1)->GetParent(), combo);
}

TEST(Combo, FocusLeavingTheDropDownClosesIt) {
  ComboWindow w(kSearchSkin);
  TSCombo* combo = w.Combo(159);
  ASSERT_NE(combo, nullptr);
  const HWND drop = OpenByPress(w, combo);
  ASSERT_NE(drop, nullptr);
  // The list is shown with activation, so it holds the keyboard focus from its first paint.
  EXPECT_EQ(::GetFocus(), drop);  // shown with activation
  ::SetFocus(w.hwnd());
  // Losing the focus closes the list only after the pump, and the items are returned to the combo
  // as on Escape.
  Pump();
  EXPECT_FALSE(::IsWindow(drop));
  EXPECT_EQ(combo->DropWindow(), nullptr);
  EXPECT_EQ(combo->ItemAt(0)->GetParent(), combo);
  EXPECT_EQ(combo->ItemAt(1)->GetManager(), &w.host().manager());
}

TEST(Combo, TheFocusComesBackToTheComboWhenItsListCloses) {
  const struct {
    const char* name;
    std::function<void(ComboWindow&, TSCombo*, HWND)> close;
  } ways[] = {
      {"escape", [](ComboWindow& w, TSCombo*, HWND drop) { w.Key(drop, VK_ESCAPE); }},
      {"an item chosen", [](ComboWindow& w, TSCombo*, HWND drop) { w.Key(drop, VK_F4); }},
      {"closed by code", [](ComboWindow&, TSCombo* combo, HWND) { combo->CloseDropDown(); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    ComboWindow w(ThreeItems());
    TSCombo* combo = w.Combo(7);
    ASSERT_NE(combo, nullptr);
    const HWND drop = OpenByPress(w, combo);
    ASSERT_NE(drop, nullptr);
    // The list holds the keyboard while open.
    EXPECT_EQ(w.host().manager().FocusedControl(), nullptr);
    way.close(w, combo, drop);
    Pump();
    ASSERT_FALSE(::IsWindow(drop));
    EXPECT_EQ(w.host().manager().FocusedControl(), combo);
    EXPECT_TRUE(combo->IsFocused());
    // So the keys reach it again without a click.
    const int before = combo->CurrentIndex();
    w.Key(w.hwnd(), VK_DOWN);
    // Every way of closing ends with current index 0 (F4 picks the highlighted first item), so
    // Down must bring it to 1.
    EXPECT_EQ(combo->CurrentIndex(), before + 1);
  }
  // A control clicked while the list was open keeps the focus it took.
  ComboWindow w(ThreeItems());
  TSCombo* combo = w.Combo(7);
  // The combo's parent row is taken as a container; its child at index 1 is the filler control
  // after the combo.
  TSControl* other = w.host().manager().ControlById(7)->GetParent()->CastTo(kTypeContainer);
  ASSERT_NE(other, nullptr);
  const HWND drop = OpenByPress(w, combo);
  ASSERT_NE(drop, nullptr);
  TSControl* filler = static_cast<TSContainer*>(other)->ChildAt(1);
  ASSERT_NE(filler, nullptr);
  const RECT r = filler->GetRect();
  // The click lands at the filler's centre in the host while the list is open.
  w.Press((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  Pump();
  EXPECT_FALSE(::IsWindow(drop));
  // The filler, clicked while the list was open, keeps the focus; it is not handed back to the
  // combo.
  EXPECT_EQ(w.host().manager().FocusedControl(), filler);
}

TEST(Combo, AComboAddedAtRunTimeSelectsItsFirstItemAsASkinComboDoes) {
  ComboWindow w(ThreeItems());
  TSCombo* first = w.Combo(7);
  ASSERT_NE(first, nullptr);
  TSContainer* row = static_cast<TSContainer*>(first->GetParent()->CastTo(kTypeContainer));
  ASSERT_NE(row, nullptr);
  TSCombo* late = new TSCombo;
  late->ApplyAttributes(L"id=\"8\" width=\"60\"");
  for (const wchar_t* text : {L"x", L"y"}) {
    TSComboElement* item = new TSComboElement;
    item->ApplyAttributes(std::wstring(L"height=\"20\" text=\"") + text + L"\"");
    // Items handed to AddChild go to the combo's item list, not to its children.
    ASSERT_TRUE(late->AddChild(item));
  }
  // A combo outside any tree has no current item; attaching it to the row makes the first item
  // current, as a built skin does.
  EXPECT_EQ(late->CurrentIndex(), -1);  // not in a tree yet
  ASSERT_TRUE(row->AddChild(late));
  EXPECT_EQ(late->CurrentIndex(), 0);
  EXPECT_EQ(first->CurrentIndex(), 0);
}

TEST(Combo, PressAndReleaseNotifyOnlyWhenTheNotifySettingAsks) {
  for (bool asked : {false, true}) {
    ComboWindow w(ThreeItems(asked ? "notify=\"lbuttondown lbuttonup\"" : ""));
    TSCombo* combo = w.Combo(7);
    ASSERT_NE(combo, nullptr);
    // (15,15) lies inside the combo at (10,10)-(70,30), so the press both reaches it and opens its
    // list.
    w.Press(15, 15);
    const std::vector<Sent> down = w.host().Of(kNotifyLButtonDown);
    const std::vector<Sent> up = w.host().Of(kNotifyLButtonUp);
    ASSERT_EQ(down.size(), asked ? 1u : 0u);
    ASSERT_EQ(up.size(), asked ? 1u : 0u);
    if (asked) {
      EXPECT_EQ(down[0].wParam, static_cast<WPARAM>(MK_LBUTTON));
      // The notices carry the host-client point of the press unchanged, packed as in the mouse
      // message.
      EXPECT_EQ(down[0].lParam, MAKELPARAM(15, 15));
      EXPECT_EQ(up[0].lParam, MAKELPARAM(15, 15));
    }
    EXPECT_NE(combo->DropWindow(), nullptr);  // opened on the press either way
  }
}

TEST(Combo, RemovingItemsOrTheComboWhileOpenClosesTheDropDownFirst) {
  {
    ComboWindow w(ThreeItems());
    TSCombo* combo = w.Combo(7);
    ASSERT_NE(OpenByPress(w, combo), nullptr);
    // Removing an item while the list is open closes the list first and returns the other items to
    // the combo; "c" moves to index 1.
    ASSERT_TRUE(combo->RemoveChild(combo->ItemAt(1)));
    EXPECT_EQ(combo->DropWindow(), nullptr);
    EXPECT_EQ(DropDownWindows(), 0);
    ASSERT_EQ(combo->ItemCount(), 2);
    EXPECT_EQ(combo->ItemAt(1)->GetText(), L"c");
    EXPECT_EQ(combo->ItemAt(1)->GetParent(), combo);
    // The removed item was not current, so item 0 stays current.
    EXPECT_EQ(combo->CurrentIndex(), 0);
    ASSERT_NE(OpenByPress(w, combo), nullptr);
    combo->RemoveAllChildren();
    EXPECT_EQ(combo->DropWindow(), nullptr);
    EXPECT_EQ(combo->ItemCount(), 0);
    // Removing all items also clears the current index to -1.
    EXPECT_EQ(combo->CurrentIndex(), -1);
    // With no items the list is just its inset (0 + 0 - no negative padding).
    const HWND drop = OpenByPress(w, combo);
    ASSERT_NE(drop, nullptr);
    RECT window;
    ::GetWindowRect(drop, &window);
    // An empty list is 0 tall, since there are no items and no inset, and it keeps the combo's
    // 60-pixel width.
    EXPECT_EQ(window.bottom - window.top, 0);
    EXPECT_EQ(window.right - window.left, 60);
  }
  {
    ComboWindow w(ThreeItems());
    TSCombo* combo = w.Combo(7);
    ASSERT_NE(OpenByPress(w, combo), nullptr);
    TSContainer* row = static_cast<TSContainer*>(combo->GetParent()->CastTo(kTypeContainer));
    // The row deletes the combo and its items; the list window goes with them, so |combo| must not
    // be used after this.
    ASSERT_TRUE(row->RemoveChild(combo));  // destroys the combo and its items
    EXPECT_EQ(DropDownWindows(), 0);
    // The pump handles any messages the removed list left before the window is destroyed.
    Pump();
  }
  {
    ComboWindow w(ThreeItems());
    TSCombo* combo = w.Combo(7);
    ASSERT_NE(OpenByPress(w, combo), nullptr);
    ::DestroyWindow(w.hwnd());  // the owned list goes first
    EXPECT_EQ(DropDownWindows(), 0);
    // Destroying the host destroys the owned list as well, and the combo drops its pointer and
    // takes its items back.
    EXPECT_EQ(combo->DropWindow(), nullptr);
    EXPECT_EQ(combo->ItemAt(0)->GetParent(), combo);
  }
}

}  // namespace
}  // namespace Tessera
