// Tests of TSTabCtrl and TSTabItem: a group of tabs built from a skin in a
// real window and clicked, the item list rules, layout, and the item's parts.
#include "ui/controls/Tab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/core/TestControls.h"
#include "ui/controls/DrawWnd.h"
#include "ui/controls/Picture.h"
#include "ui/controls/Tags.h"
#include "ui/core/SkinBuilder.h"

namespace Tessera {
namespace {

using testing::TestWindow;

// A skinned window built from |skin| with its sink registered.
class TabWindow {
 public:
  // The window is created first and the skin is built against its manager; the TestWindow is then
  // added as a sink, so window().notifications and window().senders record every notification sent
  // after the tree is attached.
  explicit TabWindow(const std::string& skin) {
    hwnd_ = window_.Create(nullptr, L"tabs", WS_POPUP, 0, 100, 100, 300, 100);
    TSSkinBuilder builder(ControlTags());
    window_.manager().AttachRoot(builder.BuildSkinFromText(&window_.manager(), nullptr, skin, ""));
    window_.manager().AddNotifySink(&window_);
    ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    ::UpdateWindow(hwnd_);
  }
  // Destroys the window on scope exit. Copying is deleted because two copies would hold the same
  // HWND and destroy it twice.
  ~TabWindow() { ::DestroyWindow(hwnd_); }
  TabWindow(const TabWindow&) = delete;
  TabWindow& operator=(const TabWindow&) = delete;

  TestWindow& window() { return window_; }
  // Both look a control up by id and ask it for the given type code. They return null when no
  // control has that id; otherwise they return whatever CastTo yields for the code.
  TSTabCtrl* Tab(int id) { return Cast<TSTabCtrl>(id, kTypeTabCtrl); }
  TSTabItem* Item(int id) { return Cast<TSTabItem>(id, kTypeTabItem); }
  // SendMessageW is synchronous, so the press and release, and every notification they cause, have
  // been handled by the time Click returns.
  void Click(int x, int y) {
    ::SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ::SendMessageW(hwnd_, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  // How many notifications of |type| |sender| sent.
  int Sent(int type, TSControl* sender) const {
    // notifications and senders are parallel vectors: entry i of one belongs to entry i of the
    // other. Only pairs matching both the type and the sender are counted.
    int n = 0;
    for (size_t i = 0; i < window_.notifications.size(); ++i) {
      n += window_.notifications[i] == type && window_.senders[i] == sender ? 1 : 0;
    }
    return n;
  }

 private:
  // The static_cast relies on CastTo returning the control itself for a code it answers to. For
  // any other code it returns null, and the cast passes that null through unchanged.
  template <typename T>
  T* Cast(int id, int code) {
    TSControl* c = window_.manager().ControlById(id);
    return c != nullptr ? static_cast<T*>(c->CastTo(code)) : nullptr;
  }
  TestWindow window_;
  HWND hwnd_ = nullptr;
};

// Three 60-pixel items fill the 180-pixel TabCtrl at x 0..60, 60..120 and 120..180, all in group
// 101. The "item" list gives each item height 30 and tooltip "tab". Only the third item shows a
// 12-pixel expand part. Control 245 takes the rest of the row.
const char kThreeTabs[] =
    "<Window size=\"300,100\"><HorizontalLayout>"
    "<TabCtrl id=\"247\" width=\"180\" group=\"101\" item=\"height=&quot;30&quot; tooltip=&quot;tab&quot;\">"
    "<TabItem id=\"241\" width=\"60\" controlid=\"244\" text=\"one\"/>"
    "<TabItem id=\"242\" width=\"60\" controlid=\"245\" text=\"two\"/>"
    "<TabItem id=\"243\" width=\"60\" controlid=\"246\" text=\"three\" showexpand=\"true\""
    " expandattr=\"width=&quot;12&quot;\"/>"
    "</TabCtrl>"
    "<Control id=\"245\"/>"
    "</HorizontalLayout></Window>";

TEST(TabCtrl, GroupOfThreeSelectingTheSecondDeselectsTheOthersAndRaisesIt) {
  TabWindow w(kThreeTabs);
  TSTabCtrl* tab = w.Tab(247);
  TSTabItem* items[3] = {w.Item(241), w.Item(242), w.Item(243)};
  ASSERT_TRUE(tab && items[0] && items[1] && items[2]);
  // The group registry holds every item that joined group 101 through its tab control.
  const std::vector<TSControl*>* group = w.window().manager().GroupMembers(101);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->size(), 3u);
  for (TSTabItem* item : items) {
    EXPECT_EQ(item->Group(), 101);
    EXPECT_EQ(item->TabCtrl(), tab);
    EXPECT_EQ(item->GetToolTip(), L"tab");  // the "item" list
    EXPECT_EQ(item->GetHeight(), 30);
  }
  // Items are laid out in a row, so the second item starts where the first one's 60 pixels end.
  EXPECT_EQ(items[1]->GetRect().left, 60);

  // The first item is selected before the records are cleared. That way only the notifications
  // caused by the click are counted, and the click must take the selection away from an item.
  items[0]->SetSelected(true);
  w.window().notifications.clear();
  w.window().senders.clear();
  w.Click(90, 15);  // the second item's text
  EXPECT_FALSE(items[0]->IsSelected());
  EXPECT_TRUE(items[1]->IsSelected());
  EXPECT_FALSE(items[2]->IsSelected());
  EXPECT_TRUE(items[1]->state() & kStateSelected);
  EXPECT_TRUE(items[1]->TextPart()->state() & kStateSelected);
  EXPECT_FALSE(items[0]->TextPart()->state() & kStateSelected);
  // Only the selected item carries kFormatTopmost; the item it replaced loses the flag.
  EXPECT_TRUE(items[1]->format() & kFormatTopmost);
  EXPECT_FALSE(items[0]->format() & kFormatTopmost);
  EXPECT_EQ(tab->SelectedItem(), items[1]);
  EXPECT_EQ(tab->PreviousItem(), items[0]);
  EXPECT_EQ(w.Sent(kNotifySelectChanged, tab), 1);
  EXPECT_EQ(w.Sent(kNotifyClick, items[1]), 1);

  // Selecting it again changes nothing; the third takes over.
  w.Click(90, 15);
  // The second click on the already selected item sends no further select-changed notification.
  EXPECT_EQ(w.Sent(kNotifySelectChanged, tab), 1);
  // x = 130 falls in the third item (120..180) but left of its expand part (168..180), so it lands
  // on the text.
  w.Click(130, 15);
  EXPECT_TRUE(items[2]->IsSelected());
  EXPECT_FALSE(items[1]->IsSelected());
  EXPECT_FALSE(items[1]->format() & kFormatTopmost);
  EXPECT_TRUE(items[2]->format() & kFormatTopmost);
  EXPECT_EQ(tab->PreviousItem(), items[1]);
  EXPECT_EQ(w.Sent(kNotifySelectChanged, tab), 2);
}

TEST(TabItem, ExpandPartClickSendsTabExpandAndSelectsNothing) {
  TabWindow w(kThreeTabs);
  TSTabCtrl* tab = w.Tab(247);
  TSTabItem* third = w.Item(243);
  ASSERT_TRUE(tab && third);
  ASSERT_TRUE(third->ExpandPart()->IsVisible());
  const RECT expand = third->ExpandPart()->GetRect();
  // The expand part sits at the item's right edge: 180 - 12 = 168.
  EXPECT_EQ(expand.left, 168);  // 12 pixels at the item's right edge
  EXPECT_EQ(expand.right, 180);
  w.Click(174, 15);
  EXPECT_EQ(w.Sent(kNotifyTabExpand, third), 1);
  // A click on the expand part only sends kNotifyTabExpand. It neither selects the item nor sends
  // a click notification.
  EXPECT_FALSE(third->IsSelected());
  EXPECT_EQ(tab->SelectedItem(), nullptr);
  EXPECT_EQ(w.Sent(kNotifySelectChanged, tab), 0);
  EXPECT_EQ(w.Sent(kNotifyClick, third), 0);
  w.Click(140, 15);  // its text
  EXPECT_TRUE(third->IsSelected());
  EXPECT_EQ(w.Sent(kNotifyTabExpand, third), 1);
  EXPECT_EQ(w.Sent(kNotifySelectChanged, tab), 1);
}

// A sink that records nothing.
class QuietSink : public INotify {
 public:
  void Notify(TSNotifyMsg&) override {}
};

// The extra sinks are added after the tree is built. The item must still have exactly its three
// parts, which shows that adding sinks does not build them again.
TEST(TabItem, PartsAreBuiltOnceHoweverManySinksAreAddedAndFollowTheItem) {
  TabWindow w(kThreeTabs);
  TSTabItem* first = w.Item(241);
  ASSERT_NE(first, nullptr);
  QuietSink second, third;
  w.window().manager().AddNotifySink(&second);
  w.window().manager().AddNotifySink(&third);
  ASSERT_EQ(first->ChildCount(), 3);
  EXPECT_EQ(first->ChildAt(0), first->IconPart());
  EXPECT_EQ(first->ChildAt(1), first->TextPart());
  EXPECT_EQ(first->ChildAt(2), first->ExpandPart());
  EXPECT_FALSE(first->IconPart()->IsVisible());
  EXPECT_FALSE(first->ExpandPart()->IsVisible());
  EXPECT_EQ(first->TextPart()->GetText(), L"one");
  // The text part carries a 400 tooltip delay.
  EXPECT_EQ(first->TextPart()->tooltipDelay(), 400);
  first->SetText(L"uno");
  EXPECT_EQ(first->TextPart()->GetText(), L"uno");
  // Attributes set on the item after it is built are passed on to its parts, such as showicon to
  // the icon part and textattr to the text part.
  first->SetAttribute(L"showicon", L"true");
  EXPECT_TRUE(first->IconPart()->IsVisible());
  first->SetAttribute(L"textattr", L"tooltip=\"words\"");
  EXPECT_EQ(first->TextPart()->GetToolTip(), L"words");
}

// With entershowexpand the expand part is hidden until the pointer is over the item or the item is
// selected. It hides again once neither holds.
TEST(TabItem, ExpandOnHoverShowsThePartWhileHoveredOrSelected) {
  TabWindow w(
      "<Window><HorizontalLayout><TabCtrl id=\"247\" width=\"120\" group=\"7\">"
      "<TabItem id=\"241\" width=\"60\" showexpand=\"true\" entershowexpand=\"true\" expandattr=\"width=&quot;10&quot;\"/>"
      "<TabItem id=\"242\" width=\"60\"/>"
      "</TabCtrl><Control/></HorizontalLayout></Window>");
  TSTabItem* item = w.Item(241);
  ASSERT_NE(item, nullptr);
  HWND hwnd = w.window().hwnd();
  EXPECT_FALSE(item->ExpandPart()->IsVisible());
  ::SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(20, 10));  // onto its text
  EXPECT_TRUE(item->ExpandPart()->IsVisible());
  ::SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(250, 50));  // off the tabs
  EXPECT_FALSE(item->ExpandPart()->IsVisible());
  item->SetSelected(true);
  EXPECT_TRUE(item->ExpandPart()->IsVisible());
  // Selecting another item in the same group deselects this one, and so hides its expand part.
  w.Item(242)->SetSelected(true);
  EXPECT_FALSE(item->IsSelected());
  EXPECT_FALSE(item->ExpandPart()->IsVisible());
}

// The item is added after the tree exists. It still receives the control's item list and group.
TEST(TabCtrl, ItemAddedLaterGetsTheItemListAndTheGroup) {
  TabWindow w(kThreeTabs);
  TSTabCtrl* tab = w.Tab(247);
  ASSERT_NE(tab, nullptr);
  TSTabItem* late = new TSTabItem;
  ASSERT_TRUE(tab->AddChild(late));
  EXPECT_EQ(late->GetToolTip(), L"tab");
  EXPECT_EQ(late->Group(), 101);
  EXPECT_EQ(late->TabCtrl(), tab);
  // A new list reaches every item there is.
  tab->SetAttribute(L"item", L"tooltip=\"later\"");
  EXPECT_EQ(late->GetToolTip(), L"later");
  EXPECT_EQ(w.Item(241)->GetToolTip(), L"later");
  // The late item takes part in the group's selection.
  w.Item(241)->SetSelected(true);
  late->SetSelected(true);
  EXPECT_FALSE(w.Item(241)->IsSelected());
  EXPECT_EQ(tab->SelectedItem(), late);
}

// InsertChild at index 0 puts the item before the skin's three items. The tab control is 180 wide,
// so the four items share that row.
TEST(TabItem, AnItemAddedAtRunTimeBuildsItsPartsAndWorksAsTheOthers) {
  TabWindow w(kThreeTabs);
  TSTabCtrl* tab = w.Tab(247);
  ASSERT_NE(tab, nullptr);
  TSTabItem* late = new TSTabItem;
  late->ApplyAttributes(L"id=\"248\" width=\"60\" text=\"four\" showexpand=\"true\" expandattr=\"width=&quot;12&quot;\"");
  ASSERT_TRUE(tab->InsertChild(late, 0));
  // Built on joining, as the skin's items were when the tree was ready.
  ASSERT_NE(late->TextPart(), nullptr);
  ASSERT_NE(late->IconPart(), nullptr);
  ASSERT_NE(late->ExpandPart(), nullptr);
  EXPECT_EQ(late->ChildCount(), 3);
  EXPECT_EQ(late->TextPart()->GetText(), L"four");
  EXPECT_TRUE(late->ExpandPart()->IsVisible());
  // Laid out and clicked like the others: its text selects it, its expand part reports.
  w.window().manager().InvalidateRect(RECT{0, 0, 300, 100});
  ::UpdateWindow(w.window().hwnd());
  const RECT text = late->TextPart()->GetRect();
  ASSERT_LT(text.left, text.right);
  w.Click((text.left + text.right) / 2, 15);
  EXPECT_TRUE(late->IsSelected());
  EXPECT_EQ(tab->SelectedItem(), late);
  const RECT expand = late->ExpandPart()->GetRect();
  w.Click((expand.left + expand.right) / 2, 15);
  EXPECT_EQ(w.Sent(kNotifyTabExpand, late), 1);
}

// A tab control with no items is hidden. It accepts only TSTabItem children, each one once, and
// rejects items that already belong to another tab control.
TEST(TabCtrl, HoldsOnlyItemsOnceAndClearsItsPointersWhenTheyLeave) {
  TSTabCtrl tab;
  EXPECT_FALSE(tab.IsVisible());  // no item yet
  std::unique_ptr<TSControl> plain(new TSControl);
  std::unique_ptr<TSOption> option(new TSOption);
  EXPECT_FALSE(tab.AddChild(plain.get()));
  EXPECT_FALSE(tab.InsertChild(option.get(), 0));
  EXPECT_FALSE(tab.AddChild(nullptr));
  TSTabItem* a = new TSTabItem;
  TSTabItem* b = new TSTabItem;
  TSTabItem* c = new TSTabItem;
  ASSERT_TRUE(tab.AddChild(a));
  EXPECT_FALSE(tab.AddChild(a));  // once
  ASSERT_TRUE(tab.InsertChild(b, 0));
  ASSERT_TRUE(tab.AddChild(c));
  EXPECT_TRUE(tab.IsVisible());
  EXPECT_EQ(tab.IndexOfChild(b), 0);
  TSTabCtrl other;
  EXPECT_FALSE(other.AddChild(a));  // held by another tab control
  // A plain control cannot replace an item either, so slot 0 still holds b.
  EXPECT_FALSE(tab.ReplaceChildAt(0, plain.get()));
  EXPECT_EQ(tab.ChildAt(0), b);

  tab.ItemSelected(a);
  tab.ItemSelected(b);
  EXPECT_EQ(tab.SelectedItem(), b);
  EXPECT_EQ(tab.PreviousItem(), a);
  EXPECT_TRUE(b->format() & kFormatTopmost);

  // Replacing the selected item clears the pointer; the new item is adopted.
  tab.SetOwnsChildren(false);
  std::unique_ptr<TSTabItem> replaced(b);
  TSTabItem* d = new TSTabItem;
  ASSERT_TRUE(tab.ReplaceChildAt(0, d));
  EXPECT_EQ(tab.SelectedItem(), nullptr);
  EXPECT_EQ(tab.PreviousItem(), a);
  EXPECT_EQ(replaced->TabCtrl(), nullptr);
  EXPECT_EQ(d->TabCtrl(), &tab);
  // Replacing an item with itself is refused, as is replacing at an index outside the list.
  EXPECT_FALSE(tab.ReplaceChildAt(0, d));  // itself
  std::unique_ptr<TSTabItem> outside(new TSTabItem);
  EXPECT_FALSE(tab.ReplaceChildAt(7, outside.get()));

  // Removing the previous item clears that pointer and the item's.
  std::unique_ptr<TSTabItem> removed(a);
  ASSERT_TRUE(tab.RemoveChild(a));
  EXPECT_EQ(tab.PreviousItem(), nullptr);
  EXPECT_EQ(a->TabCtrl(), nullptr);
  // Once removed, the item's tab pointer is clear, so another tab control accepts it.
  EXPECT_TRUE(other.AddChild(replaced.release()));  // free to go elsewhere now

  tab.ItemSelected(c);
  std::unique_ptr<TSTabItem> keptC(c);
  std::unique_ptr<TSTabItem> keptD(d);
  // Removing every item clears the selection and each item's back pointer, and hides the control
  // again.
  tab.RemoveAllChildren();
  EXPECT_EQ(tab.SelectedItem(), nullptr);
  EXPECT_EQ(c->TabCtrl(), nullptr);
  EXPECT_FALSE(tab.IsVisible());
}

TEST(TabCtrl, LaysItemsOutInARowOrAColumn) {
  for (bool vertical : {false, true}) {
    TSTabCtrl tab;
    tab.SetAttribute(L"vertical", vertical ? L"true" : L"false");
    EXPECT_EQ(tab.IsVertical(), vertical);
    TSTabItem* items[3];
    for (TSTabItem*& item : items) {
      item = new TSTabItem;
      item->SetFixedWidth(30);
      item->SetFixedHeight(20);
      tab.AddChild(item);
    }
    // Place takes left, top, right and bottom. Items keep their fixed 30 x 20 size and are stacked
    // from (10,10): x steps by 30 in a row, and y steps by 20 in a column.
    tab.Place(10, 10, 200, 200);
    for (int i = 0; i < 3; ++i) {
      const RECT r = items[i]->GetRect();
      const int x = vertical ? 10 : 10 + 30 * i;
      const int y = vertical ? 10 + 20 * i : 10;
      EXPECT_TRUE(r.left == x && r.top == y && r.right == x + 30 && r.bottom == y + 20)
          << (vertical ? "column" : "row") << " item " << i;
    }
  }
}

// The builder is given no manager, so only the tree and the control types are checked, not any
// window behaviour.
TEST(ControlTags, SkinTagsBuildPicturesTabsAndDrawWindowsWithTheirTypes) {
  TSSkinBuilder builder(ControlTags());
  std::unique_ptr<TSControl> root = builder.BuildSkinFromText(
      nullptr, nullptr,
      "<Window><HorizontalLayout><TabCtrl><TabItem/></TabCtrl><Picture/><DrawWnd/></HorizontalLayout></Window>", "");
  ASSERT_TRUE(root);
  TSContainer* layout = static_cast<TSContainer*>(root->CastTo(kTypeContainer));
  ASSERT_EQ(layout->ChildCount(), 3);
  TSControl* tab = layout->ChildAt(0);
  EXPECT_EQ(tab->TypeCode(), 13);
  EXPECT_EQ(static_cast<TSContainer*>(tab)->ChildAt(0)->TypeCode(), 14);
  EXPECT_EQ(layout->ChildAt(1)->TypeCode(), 18);
  EXPECT_NE(dynamic_cast<TSDrawWnd*>(layout->ChildAt(2)), nullptr);
  // Each case lists every code in 0..20 that the control answers to. For every other code in that
  // range, CastTo must not return the control.
  struct Case {
    TSControl* control;
    std::vector<int> codes;
  } const cases[] = {
      {tab, {13, 4, 1}},
      {static_cast<TSContainer*>(tab)->ChildAt(0), {4, 5, 6, 9, 14, 1}},
      {layout->ChildAt(1), {18, 1}},
      {layout->ChildAt(2), {4, 1}},
  };
  for (const Case& c : cases) {
    for (int code = 0; code <= 20; ++code) {
      const bool want = std::find(c.codes.begin(), c.codes.end(), code) != c.codes.end();
      EXPECT_EQ(c.control->CastTo(code) == c.control, want) << c.control->TypeCode() << " as " << code;
    }
  }
}

}  // namespace
}  // namespace Tessera
