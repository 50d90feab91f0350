// Tests of TSMenu, TSMenuElement and TSMenuWnd: a top-level menu built from
// a skin source and opened in real windows, sub-menus opened by hover and
// placed beside their parent (flipped at the right edge, moved up at the
// bottom), closed by hovering a sibling, by Escape one level at a time and
// by focus loss, leaf clicks posting their ids, the menu's element rule, and
// the combo and menu tags with their type codes.
#include "ui/controls/Menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/core/TestControls.h"
#include "ui/controls/Combo.h"
#include "ui/controls/Tags.h"
#include "ui/core/AnimationManager.h"
#include "ui/core/ResourceCache.h"
#include "ui/core/SkinBuilder.h"

namespace Tessera {
namespace {

// Three rounds: the pop-ups post follow-ups of their own.
void Pump() { testing::Pump(3); }

// A skinned window that records the WM_COMMAND it receives.
class CommandHost : public TSWindowImplBase {
 public:
  const wchar_t* ClassName() const override { return L"KimzuMenuTestHost"; }
  LRESULT OnCreate(UINT, WPARAM, LPARAM, bool& handled) override {
    manager_.BindWindow(hwnd_);
    TSAnimationManager::AddPreMessage(&manager_);
    handled = true;
    return 0;
  }
  LRESULT OnCommand(UINT, WPARAM wp, LPARAM lp, bool& handled) override {
    commands.push_back(wp);
    lParams.push_back(lp);
    handled = true;
    return 0;
  }
  std::vector<WPARAM> commands;
  std::vector<LPARAM> lParams;
};

// Element 1 opens 11, 12 (which opens 121) and 13; element 2 is a leaf. Every
// element is 20 high; the "Menu" set gives each menu a 1-pixel inset.
const wchar_t kMenuSkin[] =
    L"<Window><Default name=\"Menu\" value=\"inset=&quot;1,1,1,1&quot;\"/>"
    L"<Menu>"
    L"<MenuElement id=\"1\" text=\"one\" width=\"80\" height=\"20\">"
    L"<MenuElement id=\"11\" text=\"eleven\" width=\"100\" height=\"20\"/>"
    L"<MenuElement id=\"12\" text=\"twelve\" width=\"100\" height=\"20\">"
    L"<MenuElement id=\"121\" text=\"deep\" width=\"70\" height=\"20\"/>"
    L"</MenuElement>"
    L"<MenuElement id=\"13\" text=\"thirteen\" width=\"100\" height=\"20\"/>"
    L"</MenuElement>"
    L"<MenuElement id=\"2\" text=\"two\" width=\"80\" height=\"20\"/>"
    L"</Menu></Window>";

RECT WorkArea() {
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  ::GetMonitorInfoW(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
  return info.rcWork;
}

RECT WindowRect(HWND hwnd) {
  RECT r = {0, 0, 0, 0};
  ::GetWindowRect(hwnd, &r);
  return r;
}

// The menu element |id| of the open menu window |menu|, or null.
TSMenuElement* ElementOf(TSMenuWnd* menu, int id) {
  if (menu == nullptr || menu->Menu() == nullptr) return nullptr;
  for (int i = 0; i < menu->Menu()->ChildCount(); ++i) {
    TSControl* c = menu->Menu()->ChildAt(i);
    if (c->GetId() == id) return static_cast<TSMenuElement*>(c->CastTo(kTypeMenuElement));
  }
  return nullptr;
}

// A host window with a top-level menu from kMenuSkin opened at |at|.
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr));
    host_hwnd_ = host_.Create(nullptr, L"menu host", WS_POPUP, 0, 10, 10, 200, 100);
    ASSERT_NE(host_hwnd_, nullptr);
    ::ShowWindow(host_hwnd_, SW_SHOWNOACTIVATE);
  }
  void TearDown() override {
    if (::IsWindow(host_hwnd_)) ::DestroyWindow(host_hwnd_);
    Pump();
    EXPECT_TRUE(TSMenuWnd::OpenMenus().empty());
  }
  TSMenuWnd* OpenAt(POINT at) {
    TSMenuWnd* menu = TSMenuWnd::Open(host_hwnd_, kMenuSkin, kSkinFromString, at, L"", &caller_);
    if (menu != nullptr) ::UpdateWindow(menu->hwnd());
    return menu;
  }
  // Moves the mouse onto |element| of |menu| and paints the sub-menu it opened.
  TSMenuWnd* Hover(TSMenuWnd* menu, TSMenuElement* element) {
    const RECT r = element->GetRect();
    ::SendMessageW(menu->hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(r.left + 5, r.top + 5));
    TSMenuWnd* sub = element->SubMenuWindow();
    if (sub != nullptr) ::UpdateWindow(sub->hwnd());
    return sub;
  }
  void Click(TSMenuWnd* menu, TSMenuElement* element) {
    const RECT r = element->GetRect();
    ::SendMessageW(menu->hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 5, r.top + 5));
    ::SendMessageW(menu->hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(r.left + 5, r.top + 5));
  }

  CommandHost host_;
  HWND host_hwnd_ = nullptr;
  TSMenuWnd* caller_ = nullptr;
};

TEST_F(MenuTest, TopLevelMenuFromASkinSourceTakesItsSizeAndOpensAtThePoint) {
  TSMenuWnd* menu = OpenAt(POINT{200, 150});
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(caller_, menu);
  ASSERT_EQ(TSMenuWnd::OpenMenus().size(), 1u);
  EXPECT_EQ(TSMenuWnd::OpenMenus()[0], menu);
  EXPECT_EQ(::GetWindow(menu->hwnd(), GW_OWNER), host_hwnd_);
  wchar_t name[32] = {};
  ::GetClassNameW(menu->hwnd(), name, 32);
  EXPECT_EQ(std::wstring(name), L"TSMenuWnd");
  EXPECT_EQ(::GetFocus(), menu->hwnd());
  const RECT r = WindowRect(menu->hwnd());
  EXPECT_TRUE(r.left == 200 && r.top == 150 && r.right == 282 && r.bottom == 192)  // 80 + 2 by 40 + 2
      << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  TSMenuElement* one = ElementOf(menu, 1);
  TSMenuElement* two = ElementOf(menu, 2);
  ASSERT_TRUE(one && two);
  EXPECT_EQ(one->CommandWindow(), host_hwnd_);
  EXPECT_EQ(two->CommandWindow(), host_hwnd_);
  EXPECT_EQ(one->MenuLayout(), menu->Menu());
  EXPECT_TRUE(one->HasSubMenu());
  EXPECT_FALSE(two->HasSubMenu());
  // The nested elements are not laid out or hit in the top-level menu.
  EXPECT_EQ(menu->manager().ControlAt(POINT{10, 10}), one);
  for (TSMenuElement* nested : one->NestedElements()) {
    const RECT r = nested->GetRect();
    EXPECT_TRUE(::IsRectEmpty(&r));
  }

  // Near the bottom-right corner it opens left of and above the point.
  const RECT work = WorkArea();
  ::DestroyWindow(menu->hwnd());
  EXPECT_EQ(caller_, nullptr);
  TSMenuWnd* flipped = OpenAt(POINT{work.right - 10, work.bottom - 10});
  ASSERT_NE(flipped, nullptr);
  const RECT f = WindowRect(flipped->hwnd());
  EXPECT_EQ(f.left, work.right - 10 - 82);
  EXPECT_EQ(f.top, work.bottom - 10 - 42);
}

TEST_F(MenuTest, ASourceWithoutAMenuOpensNothing) {
  TSMenuWnd* menu = TSMenuWnd::Open(host_hwnd_, L"<Window><VerticalLayout/></Window>", kSkinFromString,
                                    POINT{10, 10}, L"", &caller_);
  EXPECT_EQ(menu, nullptr);
  EXPECT_EQ(caller_, nullptr);
  EXPECT_TRUE(TSMenuWnd::OpenMenus().empty());
  EXPECT_EQ(TSMenuWnd::Open(host_hwnd_, L"<Window><Menu", kSkinFromString, POINT{10, 10}), nullptr);
}

TEST_F(MenuTest, HoverOpensTheSubMenuBesideItsParentAndItFlipsAtTheRightEdge) {
  const RECT work = WorkArea();
  struct Case {
    POINT at;
    bool flipped;
  } const cases[] = {{{200, 150}, false}, {{work.right - 90, 150}, true}};
  for (const Case& c : cases) {
    TSMenuWnd* menu = OpenAt(c.at);
    ASSERT_NE(menu, nullptr);
    const RECT parent = WindowRect(menu->hwnd());
    TSMenuElement* one = ElementOf(menu, 1);
    TSMenuWnd* sub = Hover(menu, one);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->ParentElement(), one);
    EXPECT_EQ(::GetWindow(sub->hwnd(), GW_OWNER), menu->hwnd());
    EXPECT_EQ(::GetFocus(), sub->hwnd());
    ASSERT_EQ(TSMenuWnd::OpenMenus().size(), 2u);
    EXPECT_EQ(TSMenuWnd::OpenMenus()[1], sub);
    const RECT r = WindowRect(sub->hwnd());
    EXPECT_EQ(r.right - r.left, 102);  // 100 + the copied "Menu" inset
    EXPECT_EQ(r.bottom - r.top, 62);
    EXPECT_EQ(r.top, parent.top + 1);  // level with the element
    if (c.flipped) {
      EXPECT_EQ(r.right, parent.left + TSMenuWnd::kOverlap);
    } else {
      EXPECT_EQ(r.left, parent.right - TSMenuWnd::kOverlap);
    }
    // The nested elements live in the sub-menu now, with the parent's command window.
    TSMenuElement* eleven = ElementOf(sub, 11);
    ASSERT_NE(eleven, nullptr);
    EXPECT_EQ(eleven->GetManager(), &sub->manager());
    EXPECT_EQ(eleven->GetParent(), sub->Menu());
    EXPECT_EQ(eleven->CommandWindow(), host_hwnd_);
    EXPECT_EQ(sub->manager().GetAttributeSet(L"Menu"), L"inset=\"1,1,1,1\"");
    ::DestroyWindow(sub->hwnd());
    EXPECT_EQ(eleven->GetParent(), one);
    EXPECT_EQ(eleven->GetManager(), &menu->manager());
    EXPECT_EQ(one->SubMenuWindow(), nullptr);
    ::DestroyWindow(menu->hwnd());
    EXPECT_TRUE(TSMenuWnd::OpenMenus().empty());
  }
}

TEST_F(MenuTest, ASubMenuPassingTheBottomIsMovedUp) {
  const RECT work = WorkArea();
  TSMenuWnd* menu = OpenAt(POINT{100, work.bottom - 50});
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(WindowRect(menu->hwnd()).top, work.bottom - 50);  // 42 high: it fits
  TSMenuWnd* sub = Hover(menu, ElementOf(menu, 1));
  ASSERT_NE(sub, nullptr);
  const RECT r = WindowRect(sub->hwnd());
  EXPECT_EQ(r.bottom, work.bottom);
  EXPECT_EQ(r.top, work.bottom - 62);
}

TEST_F(MenuTest, HoveringASiblingClosesTheDeeperMenus) {
  TSMenuWnd* menu = OpenAt(POINT{200, 150});
  ASSERT_NE(menu, nullptr);
  TSMenuElement* one = ElementOf(menu, 1);
  TSMenuWnd* sub = Hover(menu, one);
  ASSERT_NE(sub, nullptr);
  TSMenuElement* twelve = ElementOf(sub, 12);
  TSMenuWnd* deep = Hover(sub, twelve);
  ASSERT_NE(deep, nullptr);
  const HWND deepHwnd = deep->hwnd();
  ASSERT_EQ(TSMenuWnd::OpenMenus().size(), 3u);
  TSMenuElement* deepest = ElementOf(deep, 121);
  ASSERT_NE(deepest, nullptr);

  // A sibling of 12 in the same menu: the menu of 12 closes, the others stay.
  EXPECT_EQ(Hover(sub, ElementOf(sub, 11)), nullptr);
  EXPECT_FALSE(::IsWindow(deepHwnd));
  EXPECT_EQ(twelve->SubMenuWindow(), nullptr);
  ASSERT_EQ(TSMenuWnd::OpenMenus().size(), 2u);
  EXPECT_EQ(deepest->GetParent(), twelve);
  EXPECT_EQ(deepest->GetManager(), &sub->manager());
  EXPECT_EQ(deepest->MenuLayout(), nullptr);

  // The leaf sibling of 1 in the top-level menu closes the sub-menu.
  const HWND subHwnd = sub->hwnd();
  EXPECT_EQ(Hover(menu, ElementOf(menu, 2)), nullptr);
  EXPECT_FALSE(::IsWindow(subHwnd));
  EXPECT_EQ(one->SubMenuWindow(), nullptr);
  ASSERT_EQ(TSMenuWnd::OpenMenus().size(), 1u);
  EXPECT_EQ(twelve->GetParent(), one);
  EXPECT_EQ(twelve->GetManager(), &menu->manager());
  EXPECT_EQ(deepest->GetManager(), &menu->manager());
  Pump();
  EXPECT_EQ(TSMenuWnd::OpenMenus().size(), 1u);  // the top-level menu stays open
}

TEST_F(MenuTest, ALeafClickPostsItsIdAndClosesEveryMenu) {
  TSMenuWnd* menu = OpenAt(POINT{200, 150});
  ASSERT_NE(menu, nullptr);
  TSMenuWnd* sub = Hover(menu, ElementOf(menu, 1));
  ASSERT_NE(sub, nullptr);
  TSMenuWnd* deep = Hover(sub, ElementOf(sub, 12));
  ASSERT_NE(deep, nullptr);
  Click(deep, ElementOf(deep, 121));
  EXPECT_TRUE(host_.commands.empty());  // posted, not sent
  Pump();
  ASSERT_EQ(host_.commands.size(), 1u);
  EXPECT_EQ(host_.commands[0], 121u);
  EXPECT_EQ(host_.lParams[0], 0);
  EXPECT_TRUE(TSMenuWnd::OpenMenus().empty());
  EXPECT_EQ(caller_, nullptr);
}

TEST_F(MenuTest, EscapeClosesOneLevelAndGivesTheParentElementBack) {
  TSMenuWnd* menu = OpenAt(POINT{200, 150});
  ASSERT_NE(menu, nullptr);
  TSMenuElement* one = ElementOf(menu, 1);
  TSMenuWnd* sub = Hover(menu, one);
  ASSERT_NE(sub, nullptr);
  TSMenuElement* twelve = ElementOf(sub, 12);
  TSMenuWnd* deep = Hover(sub, twelve);
  ASSERT_NE(deep, nullptr);
  const HWND deepHwnd = deep->hwnd();
  const HWND subHwnd = sub->hwnd();

  ::SendMessageW(deepHwnd, WM_KEYDOWN, VK_ESCAPE, 0);
  Pump();
  EXPECT_FALSE(::IsWindow(deepHwnd));
  EXPECT_TRUE(::IsWindow(subHwnd));
  ASSERT_EQ(TSMenuWnd::OpenMenus().size(), 2u);
  EXPECT_EQ(twelve->SubMenuWindow(), nullptr);
  EXPECT_EQ(sub->manager().FocusedControl(), twelve);
  EXPECT_EQ(ElementOf(sub, 12), twelve);
  EXPECT_EQ(twelve->GetParent(), sub->Menu());

  ::SendMessageW(subHwnd, WM_KEYDOWN, VK_ESCAPE, 0);
  Pump();
  EXPECT_FALSE(::IsWindow(subHwnd));
  ASSERT_EQ(TSMenuWnd::OpenMenus().size(), 1u);
  EXPECT_EQ(menu->manager().FocusedControl(), one);
  EXPECT_TRUE(host_.commands.empty());
}

TEST_F(MenuTest, FocusMovingOutOfTheMenusClosesThemAll) {
  TSMenuWnd* menu = OpenAt(POINT{200, 150});
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(Hover(menu, ElementOf(menu, 1)), nullptr);
  ASSERT_EQ(TSMenuWnd::OpenMenus().size(), 2u);
  ::SetFocus(host_hwnd_);
  Pump();
  EXPECT_TRUE(TSMenuWnd::OpenMenus().empty());
  EXPECT_EQ(caller_, nullptr);
}

// Elements in an ordinary window: the nested ones only show in the sub-menu,
// and a click posts WM_COMMAND to the command window set, or without one to
// the window the element is placed in.
TEST_F(MenuTest, AnElementPlacedInASkinPostsToItsWindowUnlessGivenAnother) {
  TSSkinBuilder builder(ControlTags());
  host_.manager().AttachRoot(builder.BuildSkinFromText(
      &host_.manager(), nullptr,
      "<Window><VerticalLayout><MenuElement id=\"5\" height=\"20\"/>"
      "<MenuElement id=\"6\" height=\"20\"><MenuElement id=\"61\" width=\"50\" height=\"20\"/></MenuElement>"
      "<Control/></VerticalLayout></Window>",
      ""));
  ::UpdateWindow(host_hwnd_);
  TSMenuElement* five = static_cast<TSMenuElement*>(host_.manager().ControlById(5)->CastTo(kTypeMenuElement));
  TSMenuElement* six = static_cast<TSMenuElement*>(host_.manager().ControlById(6)->CastTo(kTypeMenuElement));
  ASSERT_TRUE(five && six);
  EXPECT_EQ(host_.manager().ControlAt(POINT{5, 25}), six);  // not its nested element
  // Another window that records its commands.
  CommandHost elsewhere;
  const HWND other = elsewhere.Create(nullptr, L"elsewhere", WS_POPUP, 0, 300, 10, 50, 50);
  ASSERT_NE(other, nullptr);
  for (HWND command : {static_cast<HWND>(nullptr), other}) {
    five->SetCommandWindow(command);
    EXPECT_EQ(five->CommandWindow(), command != nullptr ? command : host_hwnd_);
    host_.commands.clear();
    elsewhere.commands.clear();
    ::SendMessageW(host_hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ::SendMessageW(host_hwnd_, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    MSG msg;
    // Never a thread message.
    EXPECT_FALSE(::PeekMessageW(&msg, reinterpret_cast<HWND>(-1), WM_COMMAND, WM_COMMAND, PM_NOREMOVE));
    Pump();
    const std::vector<WPARAM>& got = command != nullptr ? elsewhere.commands : host_.commands;
    const std::vector<WPARAM>& none = command != nullptr ? host_.commands : elsewhere.commands;
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], 5u);
    EXPECT_TRUE(none.empty());
  }
  ::DestroyWindow(other);
  // Without a manager there is no window to post to.
  TSMenuElement loose;
  EXPECT_EQ(loose.CommandWindow(), nullptr);
  // A click on the parent opens its sub-menu next to the host window.
  ::SendMessageW(host_hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 25));
  ::SendMessageW(host_hwnd_, WM_LBUTTONUP, 0, MAKELPARAM(5, 25));
  TSMenuWnd* sub = six->SubMenuWindow();
  ASSERT_NE(sub, nullptr);
  const RECT r = WindowRect(sub->hwnd());
  EXPECT_EQ(r.left, WindowRect(host_hwnd_).right - TSMenuWnd::kOverlap);
  EXPECT_EQ(r.top, WindowRect(host_hwnd_).top + 20);
  EXPECT_EQ(r.right - r.left, 50);
  ::DestroyWindow(sub->hwnd());
  EXPECT_EQ(six->SubMenuWindow(), nullptr);
  EXPECT_EQ(six->NestedElements()[0]->GetParent(), six);
  EXPECT_EQ(six->NestedElements()[0]->GetManager(), &host_.manager());

  // An element that goes with its sub-menu open closes it first.
  ASSERT_TRUE(six->OpenSubMenu());
  const HWND open = six->SubMenuWindow()->hwnd();
  TSContainer* column = static_cast<TSContainer*>(six->GetParent()->CastTo(kTypeContainer));
  ASSERT_TRUE(column->RemoveChild(six));
  EXPECT_FALSE(::IsWindow(open));
  EXPECT_TRUE(TSMenuWnd::OpenMenus().empty());
}

TEST_F(MenuTest, CommandsReachingAMenuGoOnToItsOwner) {
  TSMenuWnd* menu = OpenAt(POINT{200, 150});
  ASSERT_NE(menu, nullptr);
  TSMenuWnd* sub = Hover(menu, ElementOf(menu, 1));
  ASSERT_NE(sub, nullptr);
  // The sub-menu sends to its parent menu at once, the top-level menu posts to the host.
  ::SendMessageW(sub->hwnd(), WM_COMMAND, 42, 0);
  EXPECT_TRUE(host_.commands.empty());
  ::SendMessageW(menu->hwnd(), WM_COMMAND, 43, 0);
  EXPECT_TRUE(host_.commands.empty());
  Pump();
  ASSERT_EQ(host_.commands.size(), 2u);
  EXPECT_EQ(host_.commands[0], 42u);
  EXPECT_EQ(host_.commands[1], 43u);
}

TEST(Menu, HoldsMenuElementsOnlyAndAsksForTheSizeOfItsVisibleOnes) {
  TSMenu menu;
  std::unique_ptr<TSControl> plain(new TSControl);
  std::unique_ptr<TSOption> option(new TSOption);
  EXPECT_FALSE(menu.AddChild(plain.get()));
  EXPECT_FALSE(menu.InsertChild(option.get(), 0));
  EXPECT_FALSE(menu.AddChild(nullptr));
  EXPECT_EQ(menu.ChildCount(), 0);
  TSMenuElement* a = new TSMenuElement;
  TSMenuElement* b = new TSMenuElement;
  TSMenuElement* c = new TSMenuElement;
  ASSERT_TRUE(menu.AddChild(a));
  EXPECT_FALSE(menu.AddChild(a));  // once
  ASSERT_TRUE(menu.InsertElement(b, 0));
  ASSERT_TRUE(menu.InsertChild(c, 5));
  EXPECT_EQ(menu.IndexOfChild(b), 0);
  EXPECT_EQ(menu.IndexOfChild(plain.get()), -1);
  EXPECT_FALSE(menu.MoveChild(plain.get(), 0));
  EXPECT_FALSE(menu.RemoveChild(plain.get()));
  EXPECT_FALSE(menu.ReplaceChildAt(0, plain.get()));
  EXPECT_TRUE(menu.MoveElement(c, 0));
  EXPECT_EQ(menu.ChildAt(0), c);
  EXPECT_EQ(a->MenuLayout(), &menu);

  a->SetFixedWidth(90);
  a->SetFixedHeight(20);
  a->SetPadding(2, 1, 3, 4);
  b->SetFixedWidth(150);
  b->SetFixedHeight(30);
  b->SetVisible(false);
  c->SetFixedWidth(40);
  c->SetFixedHeight(25);
  menu.SetInset(RECT{1, 2, 3, 4});
  menu.SetChildPadding(5);
  const SIZE size = menu.GetFixedSize(SIZE{1000, 1000});
  EXPECT_EQ(size.cx, 95 + 4);                  // the widest visible with its paddings, and the inset
  EXPECT_EQ(size.cy, 25 + 25 + 5 + 6);         // a with its paddings, c, one gap, the inset
  menu.SetFixedWidth(200);
  EXPECT_EQ(menu.GetFixedSize(SIZE{1000, 1000}).cx, 204);

  TSMenu empty;
  EXPECT_EQ(empty.GetFixedSize(SIZE{100, 100}).cy, 0);  // no negative padding without elements

  std::unique_ptr<TSMenuElement> kept(a);
  menu.SetOwnsChildren(false);
  ASSERT_TRUE(menu.RemoveChild(a));
  EXPECT_EQ(a->MenuLayout(), nullptr);
  EXPECT_EQ(a->GetParent(), nullptr);
  menu.SetOwnsChildren(true);
}

TEST(ControlTags, ComboAndMenuTagsBuildTheirClassesWithTheirTypes) {
  TSSkinBuilder builder(ControlTags());
  std::unique_ptr<TSControl> root = builder.BuildSkinFromText(
      nullptr, nullptr,
      "<Window><HorizontalLayout><Combo><ComboElement/><Control/></Combo>"
      "<Menu><MenuElement><MenuElement/></MenuElement></Menu></HorizontalLayout></Window>",
      "");
  ASSERT_TRUE(root);
  TSContainer* layout = static_cast<TSContainer*>(root->CastTo(kTypeContainer));
  ASSERT_EQ(layout->ChildCount(), 2);
  TSCombo* combo = static_cast<TSCombo*>(layout->ChildAt(0)->CastTo(kTypeCombo));
  TSMenu* menu = static_cast<TSMenu*>(layout->ChildAt(1)->CastTo(kTypeMenu));
  ASSERT_TRUE(combo && menu);
  ASSERT_EQ(combo->ItemCount(), 1);
  EXPECT_EQ(combo->ChildCount(), 1);  // the plain control is an ordinary child
  ASSERT_EQ(menu->ChildCount(), 1);
  TSMenuElement* element = static_cast<TSMenuElement*>(menu->ChildAt(0)->CastTo(kTypeMenuElement));
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->MenuLayout(), menu);
  ASSERT_EQ(element->NestedElements().size(), 1u);
  struct Case {
    TSControl* control;
    int type;
    std::vector<int> codes;
  } const cases[] = {
      {combo, 16, {16, 4, 1}},
      {combo->ItemAt(0), 17, {4, 5, 6, 9, 17, 1}},
      {menu, 2, {2, 4, 1}},
      {element, 3, {3, 4, 5, 6, 9, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.control->TypeCode(), c.type);
    for (int code = 0; code <= 20; ++code) {
      const bool want = std::find(c.codes.begin(), c.codes.end(), code) != c.codes.end();
      EXPECT_EQ(c.control->CastTo(code) == c.control, want) << c.type << " as " << code;
    }
  }
}

}  // namespace
}  // namespace Tessera
