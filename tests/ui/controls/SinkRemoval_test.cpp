// Notification sinks that take controls out of the tree while a control is
// still handling the event that raised the notification: every notification
// of the options, tab items, menu elements and sliders, with the sink
// deleting the sender, its parent or its whole group. Freed memory is
// overwritten in the test programs, so a control that touches itself after
// its sink deleted it crashes the program or fails the checks here.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/ui/core/TestControls.h"
#include "ui/controls/Container.h"
#include "ui/controls/Slide.h"
#include "ui/controls/Tab.h"
#include "ui/controls/Tags.h"
#include "ui/core/ResourceCache.h"
#include "ui/core/SkinBuilder.h"

namespace Tessera {
namespace {

using testing::Pump;
using testing::TestWindow;

// What the sink takes out of the tree.
enum Target { kSender, kParent, kGroup };

const char* TargetName(Target t) { return t == kSender ? "sender" : t == kParent ? "parent" : "group"; }

// Takes |target| out of the tree (and so deletes it) the first time |sender|
// raises |type| (with |wParam|, unless it is -1).
class RemovingSink : public INotify {
 public:
  RemovingSink(TSAnimationManager& manager, int sender, int type, int wParam, Target target, std::vector<int> group)
      : manager_(manager), sender_(sender), type_(type), wParam_(wParam), target_(target), group_(group) {}
  void Notify(TSNotifyMsg& msg) override {
    if (fired || msg.type != type_ || msg.sender == nullptr || msg.sender != manager_.ControlById(sender_)) return;
    if (wParam_ >= 0 && msg.wParam != static_cast<WPARAM>(wParam_)) return;
    fired = true;
    duringLayout = manager_.InLayout();
    TSControl* sender = msg.sender;
    if (target_ == kSender) {
      Remove(sender);
    } else if (target_ == kParent) {
      Remove(sender->GetParent());
    } else {
      for (int id : group_) Remove(manager_.ControlById(id));
    }
  }
  bool fired = false;
  bool duringLayout = false;

 private:
  static void Remove(TSControl* control) {
    ASSERT_NE(control, nullptr);
    TSControl* parent = control->GetParent();
    ASSERT_NE(parent, nullptr);
    TSControl* container = parent->CastTo(kTypeContainer);
    ASSERT_NE(container, nullptr);
    ASSERT_TRUE(static_cast<TSContainer*>(container)->RemoveChild(control));
  }
  TSAnimationManager& manager_;
  int sender_;
  int type_;
  int wParam_;
  Target target_;
  std::vector<int> group_;
};

// A 300 x 100 window whose root column holds |row| (a 40-pixel row named
// "row") and a filler below it.
class RowWindow {
 public:
  explicit RowWindow(const std::string& row) {
    TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr));
    hwnd_ = window_.Create(nullptr, L"sink removal", WS_POPUP, 0, 100, 100, 300, 100);
    const std::string skin = "<Window size=\"300,100\"><VerticalLayout><HorizontalLayout height=\"40\">" + row +
                             "</HorizontalLayout><Control id=\"99\"/></VerticalLayout></Window>";
    TSSkinBuilder builder(ControlTags());
    window_.manager().AttachRoot(builder.BuildSkinFromText(&window_.manager(), nullptr, skin, ""));
    window_.manager().AddNotifySink(&window_);
    ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    ::UpdateWindow(hwnd_);
    Pump();
  }
  ~RowWindow() {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    Pump();
  }
  RowWindow(const RowWindow&) = delete;
  RowWindow& operator=(const RowWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  TSAnimationManager& manager() { return window_.manager(); }
  // Presses and releases the left button at (x, y).
  void Click(int x, int y) {
    ::SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ::SendMessageW(hwnd_, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  // Clicks the middle of control |id| (its right end with |rightEnd|).
  void ClickOn(int id, bool rightEnd = false) {
    TSControl* c = manager().ControlById(id);
    ASSERT_NE(c, nullptr);
    const RECT r = c->GetRect();
    Click(rightEnd ? r.right - 3 : (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }

 private:
  TestWindow window_;
  HWND hwnd_ = nullptr;
};

// Options 1, 2 and 3 in group 5 (1 selected), 60 wide each.
const char kOptions[] =
    "<Option id=\"1\" width=\"60\" group=\"5\" selected=\"true\"/>"
    "<Option id=\"2\" width=\"60\" group=\"5\"/>"
    "<Option id=\"3\" width=\"60\" group=\"5\"/>";

// Tab control 10 (group 7) with items 11 and 12; item 12 has a 10-pixel
// expand part at its right end.
const char kTabs[] =
    "<TabCtrl id=\"10\" width=\"200\" group=\"7\">"
    "<TabItem id=\"11\" width=\"100\" text=\"one\"/>"
    "<TabItem id=\"12\" width=\"100\" text=\"two\" showexpand=\"true\" expandattr=\"width=&quot;10&quot;\"/>"
    "</TabCtrl>";

// A menu element (no sub-menu) beside a plain control.
const char kMenuElement[] = "<MenuElement id=\"30\" width=\"80\" text=\"item\"/><Control/>";

// A horizontal slider with a 10-pixel thumb halfway along.
const char kSlide[] = "<Slide id=\"20\" width=\"200\" hor=\"true\" thumbsize=\"10\" value=\"50\"/><Control/>";

struct Case {
  const char* name;
  const char* row;
  int sender;                    // the id of the control whose notification the sink handles
  int type;                      // that notification
  int wParam;                    // its first parameter, -1: any
  std::vector<int> group;        // the group the sink may take out (empty: not a group member)
  std::function<void(RowWindow&)> act;
};

TEST(SinkRemoval, EveryNotificationSurvivesItsSinkRemovingTheSenderItsParentOrItsGroup) {
  const Case cases[] = {
      {"option click", kOptions, 2, kNotifyClick, -1, {1, 2, 3}, [](RowWindow& w) { w.ClickOn(2); }},
      {"option selected", kOptions, 2, kNotifySelectChanged, 1, {1, 2, 3}, [](RowWindow& w) { w.ClickOn(2); }},
      {"option deselected", kOptions, 1, kNotifySelectChanged, 0, {1, 2, 3}, [](RowWindow& w) { w.ClickOn(2); }},
      {"option toggled by code", kOptions, 3, kNotifySelectChanged, 1, {1, 2, 3},
       [](RowWindow& w) {
         TSControl* option = w.manager().ControlById(3)->CastTo(kTypeOption);
         static_cast<TSOption*>(option)->SetSelected(true);
       }},
      {"tab item click", kTabs, 12, kNotifyClick, -1, {11, 12}, [](RowWindow& w) { w.ClickOn(12); }},
      {"tab control selection", kTabs, 10, kNotifySelectChanged, -1, {11, 12}, [](RowWindow& w) { w.ClickOn(12); }},
      {"tab item expand", kTabs, 12, kNotifyTabExpand, -1, {11, 12}, [](RowWindow& w) { w.ClickOn(12, true); }},
      {"menu element click", kMenuElement, 30, kNotifyClick, -1, {}, [](RowWindow& w) { w.ClickOn(30); }},
      {"slider pressed", kSlide, 20, kNotifySlide, -1, {}, [](RowWindow& w) { w.Click(180, 20); }},
      {"slider dragged", kSlide, 20, kNotifySlide, -1, {},
       [](RowWindow& w) {
         const HWND hwnd = w.hwnd();
         ::SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 20));  // the thumb's centre
         ::SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(120, 20));
         ::SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(120, 20));
       }},
      {"slider re-laid out", kSlide, 20, kNotifySlide, -1, {},
       [](RowWindow& w) {
         // A narrower slider has a smaller range: the position follows it in
         // the paint's layout step.
         w.manager().ControlById(20)->SetFixedWidth(120);
         ::InvalidateRect(w.hwnd(), nullptr, FALSE);
         ::UpdateWindow(w.hwnd());
       }},
  };
  for (const Case& c : cases) {
    for (Target target : {kSender, kParent, kGroup}) {
      if (target == kGroup && c.group.empty()) continue;
      SCOPED_TRACE(std::string(c.name) + ", the sink removes the " + TargetName(target));
      RowWindow w(c.row);
      ASSERT_NE(w.manager().ControlById(c.sender), nullptr);
      std::vector<int> gone = target == kGroup ? c.group : std::vector<int>{c.sender};
      TSControl* parent = w.manager().ControlById(c.sender)->GetParent();
      if (target == kParent) gone.push_back(parent->GetId());
      RemovingSink sink(w.manager(), c.sender, c.type, c.wParam, target, c.group);
      w.manager().AddNotifySink(&sink);
      c.act(w);
      Pump();
      ASSERT_TRUE(sink.fired);
      // Never while the tree is being laid out: the layout walks the children.
      EXPECT_FALSE(sink.duringLayout);
      for (int id : gone) {
        if (id == 0) continue;  // a parent without an id
        EXPECT_EQ(w.manager().ControlById(id), nullptr) << id;
      }
      EXPECT_NE(w.manager().ControlById(99), nullptr);
      // The window goes on without them: painted, clicked and hovered.
      ::InvalidateRect(w.hwnd(), nullptr, FALSE);
      ::UpdateWindow(w.hwnd());
      w.Click(150, 20);
      ::SendMessageW(w.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(150, 70));
      Pump();
    }
  }
}

// A notification raised while the tree is laid out reaches the sinks after
// the layout, and not at all when its sender is gone by then.
TEST(SinkRemoval, NotificationsOfTheLayoutAreDeliveredAfterItAndDroppedWithTheirSender) {
  RowWindow w(kSlide);
  TSSlide* slide = static_cast<TSSlide*>(w.manager().ControlById(20)->CastTo(kTypeSlide));
  ASSERT_NE(slide, nullptr);
  struct Recorder : INotify {
    void Notify(TSNotifyMsg& msg) override {
      if (msg.type == kNotifySlide) wParams.push_back(static_cast<int>(msg.wParam));
    }
    std::vector<int> wParams;
  } recorder;
  w.manager().AddNotifySink(&recorder);
  slide->SetFixedWidth(60);
  ::InvalidateRect(w.hwnd(), nullptr, FALSE);
  ::UpdateWindow(w.hwnd());
  EXPECT_TRUE(recorder.wParams.empty());  // not from inside the paint
  EXPECT_EQ(w.manager().PostedCount(), 1u);
  Pump();
  EXPECT_EQ(w.manager().PostedCount(), 0u);
  ASSERT_EQ(recorder.wParams.size(), 1u);
  EXPECT_EQ(recorder.wParams[0], slide->Percent());
  EXPECT_EQ(slide->Range(), 50);

  // Taken out of the tree before its turn: nothing is sent for it.
  recorder.wParams.clear();
  slide->SetFixedWidth(160);
  ::InvalidateRect(w.hwnd(), nullptr, FALSE);
  ::UpdateWindow(w.hwnd());
  ASSERT_EQ(w.manager().PostedCount(), 1u);
  TSContainer* row = static_cast<TSContainer*>(slide->GetParent()->CastTo(kTypeContainer));
  ASSERT_TRUE(row->RemoveChild(slide));
  Pump();
  EXPECT_TRUE(recorder.wParams.empty());
}

}  // namespace
}  // namespace Tessera
