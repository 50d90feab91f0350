// Tests of TSOption: selection within a group and without one, groups set
// before a manager exists, joining and leaving groups, the disabled state,
// background images, and sinks that change the group while it is walked.
#include "ui/controls/Option.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "tests/ui/core/TestControls.h"
#include "ui/controls/Tags.h"
#include "ui/core/AnimationManager.h"
#include "ui/core/ResourceCache.h"
#include "ui/core/SkinBuilder.h"

namespace Tessera {
namespace {

using testing::At;
using testing::Pump;

using testing::AddChild;
using testing::Canvas;
using testing::TestContainer;
using testing::TestWindow;

typedef std::vector<std::pair<TSControl*, WPARAM>> Changes;

// Records the selection-changed notifications (sender, wParam); |hook| sees every notification.
class SelectionSink : public INotify {
 public:
  void Notify(TSNotifyMsg& msg) override {
    if (msg.type == kNotifySelectChanged) changes.push_back(std::make_pair(msg.sender, msg.wParam));
    if (hook) hook(msg);
  }
  Changes changes;
  std::function<void(TSNotifyMsg&)> hook;
};

// A 300 x 100 client area with options a (10,10), b (70,10), c (130,10) and d (190,10), each 50 x 30.
// a and c are selected before they have a manager (so nothing deselects the other); a, b and c
// then join group 5; d has no group.
class OptionWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr));
    hwnd_ = window_.Create(nullptr, L"options", WS_POPUP, 0, 100, 100, 300, 100);
    ASSERT_NE(nullptr, hwnd_);
    std::unique_ptr<TestContainer> root(new TestContainer);
    a_ = AddChild<TSOption>(root.get(), 10, 10, 50, 30, L"selected=\"true\"");
    b_ = AddChild<TSOption>(root.get(), 70, 10, 50, 30);
    c_ = AddChild<TSOption>(root.get(), 130, 10, 50, 30, L"selected=\"true\"");
    d_ = AddChild<TSOption>(root.get(), 190, 10, 50, 30);
    manager().AttachRoot(std::move(root));
    manager().AddNotifySink(&sink_);
    for (TSOption* o : {a_, b_, c_}) o->SetAttribute(L"group", L"5");
    ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    ::UpdateWindow(hwnd_);
    Pump();
  }
  void TearDown() override {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
  }
  TSAnimationManager& manager() { return window_.manager(); }
  void Click(int x) {
    ::SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, At(x, 20));
    ::SendMessageW(hwnd_, WM_LBUTTONUP, 0, At(x, 20));
  }
  // Empties the window's update region; true when something was invalidated since.
  void Validate() { ::ValidateRect(hwnd_, nullptr); }
  bool Invalidated() { return ::GetUpdateRect(hwnd_, nullptr, FALSE) != FALSE; }

  TestWindow window_;
  SelectionSink sink_;
  HWND hwnd_ = nullptr;
  TSOption* a_ = nullptr;
  TSOption* b_ = nullptr;
  TSOption* c_ = nullptr;
  TSOption* d_ = nullptr;
};

TEST_F(OptionWindowTest, SelectingOneOfThreeDeselectsTheOthersEachReporting) {
  const std::vector<TSControl*>* members = manager().GroupMembers(5);
  ASSERT_NE(members, nullptr);
  EXPECT_EQ(*members, (std::vector<TSControl*>{a_, b_, c_}));
  Click(90);  // b
  EXPECT_EQ(sink_.changes, (Changes{{a_, 0}, {c_, 0}, {b_, 1}}));
  EXPECT_TRUE(b_->IsSelected());
  EXPECT_FALSE(a_->IsSelected());
  EXPECT_FALSE(c_->IsSelected());
  EXPECT_EQ(b_->state() & kStateSelected, unsigned(kStateSelected));
  EXPECT_EQ(a_->state() & kStateSelected, 0u);
  // Activated again it stays selected and reports nothing.
  Click(90);
  EXPECT_EQ(sink_.changes.size(), 3u);
  EXPECT_TRUE(b_->IsSelected());
  Click(150);  // c
  EXPECT_EQ(sink_.changes, (Changes{{a_, 0}, {c_, 0}, {b_, 1}, {b_, 0}, {c_, 1}}));
}

TEST_F(OptionWindowTest, WithoutAGroupEachActivationToggles) {
  Click(210);
  Click(210);
  Click(210);
  EXPECT_EQ(sink_.changes, (Changes{{d_, 1}, {d_, 0}, {d_, 1}}));
  EXPECT_TRUE(d_->IsSelected());
  // The group beside it is untouched.
  EXPECT_TRUE(a_->IsSelected());
  EXPECT_TRUE(c_->IsSelected());
  // A disabled option is not activated.
  d_->SetEnabled(false);
  Click(210);
  EXPECT_EQ(sink_.changes.size(), 3u);
}

TEST_F(OptionWindowTest, AGroupSetBeforeTheManagerIsJoinedOnAttach) {
  TestContainer* root = static_cast<TestContainer*>(manager().root());
  std::unique_ptr<TSOption> early(new TSOption);
  early->ApplyAttributes(L"group=\"5\" pos=\"250,10,290,40\"");
  EXPECT_EQ(*manager().GroupMembers(5), (std::vector<TSControl*>{a_, b_, c_}));
  TSOption* e = static_cast<TSOption*>(root->Add(std::move(early)));  // attached to the manager
  e->Place(250, 10, 290, 40);
  EXPECT_EQ(*manager().GroupMembers(5), (std::vector<TSControl*>{a_, b_, c_, e}));
  // Selecting it deselects the others of its group, reports and repaints.
  Validate();
  e->SetSelected(true);
  EXPECT_TRUE(e->IsSelected());
  EXPECT_EQ(e->state() & kStateSelected, unsigned(kStateSelected));
  EXPECT_FALSE(a_->IsSelected());
  EXPECT_FALSE(c_->IsSelected());
  EXPECT_EQ(sink_.changes, (Changes{{a_, 0}, {c_, 0}, {e, 1}}));
  EXPECT_TRUE(Invalidated());
  // And selecting another one of the group deselects it in turn.
  b_->SetSelected(true);
  EXPECT_FALSE(e->IsSelected());
  EXPECT_EQ(sink_.changes.back(), std::make_pair(static_cast<TSControl*>(b_), WPARAM(1)));
  // Leaving the manager leaves the group; joining another joins it there.
  e->Attach(nullptr);
  EXPECT_EQ(*manager().GroupMembers(5), (std::vector<TSControl*>{a_, b_, c_}));
  TSAnimationManager other;
  // Whatever fails below, the option is back in the window's manager
  // before the other one goes.
  struct Back {
    TSOption* option;
    TSAnimationManager* manager;
    ~Back() { option->Attach(manager); }
  } back{e, &manager()};
  e->Attach(&other);
  ASSERT_NE(other.GroupMembers(5), nullptr);
  EXPECT_EQ(*other.GroupMembers(5), std::vector<TSControl*>{e});
  e->Attach(&manager());
  EXPECT_EQ(other.GroupMembers(5)->size(), 0u);
  EXPECT_EQ(manager().GroupMembers(5)->size(), 4u);
}

TEST_F(OptionWindowTest, SinksThatChangeTheGroupDoNotDisturbTheWalk) {
  // When a is deselected, a sink takes c out of the group and adds forty
  // new members (the list's storage moves).
  std::vector<std::unique_ptr<TSOption>> added;
  sink_.hook = [&](TSNotifyMsg& msg) {
    if (msg.type != kNotifySelectChanged || msg.sender != a_ || msg.wParam != 0) return;
    c_->SetAttribute(L"group", L"0");
    for (int i = 0; i < 40; ++i) {
      added.emplace_back(new TSOption);
      added.back()->Attach(&manager());
      added.back()->SetAttribute(L"group", L"5");
    }
  };
  Click(90);  // b
  EXPECT_EQ(sink_.changes, (Changes{{a_, 0}, {b_, 1}}));
  EXPECT_FALSE(a_->IsSelected());
  EXPECT_TRUE(b_->IsSelected());
  EXPECT_TRUE(c_->IsSelected());  // it had left the group before its turn
  EXPECT_EQ(manager().GroupMembers(5)->size(), 2u + 40u);
  added.clear();
  EXPECT_EQ(*manager().GroupMembers(5), (std::vector<TSControl*>{a_, b_}));
}

TEST(OptionSkin, TheTagsBuildTheControlsAndSkinOptionsJoinTheirGroup) {
  TestWindow window;
  const HWND hwnd = window.Create(nullptr, L"skin", WS_POPUP, 0, 0, 0, 300, 60);
  ASSERT_NE(hwnd, nullptr);
  TSSkinBuilder builder(ControlTags());
  std::unique_ptr<TSControl> root = builder.BuildSkinFromText(
      &window.manager(), nullptr,
      "<Window><HorizontalLayout>"
      "<Label name=\"label\" width=\"40\"/><Button name=\"button\" width=\"40\"/>"
      "<Option name=\"first\" group=\"3\" selected=\"true\" width=\"40\"/>"
      "<Option name=\"second\" group=\"3\" width=\"40\"/>"
      "<Progress name=\"progress\" width=\"40\"/><Slide name=\"slide\" width=\"40\"/>"
      "</HorizontalLayout></Window>",
      "");
  ASSERT_TRUE(root);
  window.manager().AttachRoot(std::move(root));
  window.manager().AddNotifySink(&window);
  const struct {
    const wchar_t* name;
    int type;
  } built[] = {{L"label", 6}, {L"button", 5}, {L"first", 9}, {L"second", 9}, {L"progress", 7}, {L"slide", 12}};
  for (const auto& b : built) {
    TSControl* control = window.manager().ControlByName(b.name);
    ASSERT_NE(control, nullptr) << b.name;
    EXPECT_EQ(control->TypeCode(), b.type) << b.name;
  }
  TSOption* first = static_cast<TSOption*>(window.manager().ControlByName(L"first"));
  TSOption* second = static_cast<TSOption*>(window.manager().ControlByName(L"second"));
  ASSERT_NE(window.manager().GroupMembers(3), nullptr);
  EXPECT_EQ(*window.manager().GroupMembers(3), (std::vector<TSControl*>{first, second}));
  EXPECT_TRUE(first->IsSelected());
  second->SetSelected(true);
  EXPECT_FALSE(first->IsSelected());
  EXPECT_EQ(window.Count(kNotifySelectChanged), 2);
  ::DestroyWindow(hwnd);
}

TEST(OptionGroup, ChangingTheGroupMovesTheOptionAndDestroyingItLeaves) {
  TSAnimationManager manager;
  std::unique_ptr<TSOption> option(new TSOption);
  option->Attach(&manager);
  const std::vector<TSControl*> just = {option.get()};
  option->SetAttribute(L"group", L"5");
  ASSERT_NE(manager.GroupMembers(5), nullptr);
  EXPECT_EQ(*manager.GroupMembers(5), just);
  option->SetAttribute(L"group", L"6");
  EXPECT_TRUE(manager.GroupMembers(5)->empty());
  EXPECT_EQ(*manager.GroupMembers(6), just);
  option->SetAttribute(L"group", L"6");  // unchanged: still once
  EXPECT_EQ(*manager.GroupMembers(6), just);
  option->SetAttribute(L"group", L"x");  // not a number: 0, no group
  EXPECT_EQ(option->Group(), 0);
  EXPECT_TRUE(manager.GroupMembers(6)->empty());
  option->SetAttribute(L"group", L"6");
  option.reset();
  EXPECT_TRUE(manager.GroupMembers(6)->empty());
}

TEST(OptionState, DisablingKeepsOnlyTheSelectedBit) {
  struct Case {
    bool selected;
    unsigned expected;
  } const cases[] = {{true, kStateSelected}, {false, 0}};
  for (const Case& c : cases) {
    TSOption option;
    option.SetSelected(c.selected);
    option.set_state(option.state() | kStateHot | kStatePushed | kStateButtonHeld | kStateFocused);
    option.SetEnabled(false);
    EXPECT_EQ(option.state(), c.expected) << c.selected;
    EXPECT_FALSE(option.IsEnabled());
    option.SetEnabled(true);
    EXPECT_EQ(option.state(), c.expected) << c.selected;
  }
}

TEST(OptionPaint, SelectedBackgroundFirstAndNeverThePushedOne) {
  TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr));
  const wchar_t* const kGreen = L"res='149' restype='PNG' source='0,75,15,90'";
  const wchar_t* const kBlue = L"res='149' restype='PNG' source='0,0,15,15'";
  const wchar_t* const kMissing = L"file='no such image.png'";
  struct Case {
    bool selected;
    unsigned state;
    const wchar_t* selectedImage;
    const wchar_t* pushedImage;
    DWORD expected;
    bool selectedImageKept;
  } const cases[] = {
      {true, 0, kGreen, L"", 0x00FF00, true},
      {false, 0, kGreen, L"", 0x0000FF, true},
      {true, 0, kMissing, L"", 0x0000FF, false},  // failed once: cleared, the normal one drawn
      {false, kStatePushed, L"", kGreen, 0x0000FF, true},
      {true, kStatePushed | kStateHot, L"", kGreen, 0x0000FF, true},
  };
  for (const Case& c : cases) {
    TSOption option;
    option.SetAttribute(L"bknormalimage", kBlue);
    option.SetAttribute(L"bkselectedimage", c.selectedImage);
    option.SetAttribute(L"bkpushedimage", c.pushedImage);
    option.SetSelected(c.selected);
    option.set_state(option.state() | c.state);
    option.Place(0, 0, 20, 20);
    Canvas canvas(20, 20);
    option.Paint(canvas.dc(), RECT{0, 0, 20, 20});
    EXPECT_EQ(canvas.At(10, 10), c.expected) << c.selected << " " << c.state;
    EXPECT_EQ(!option.backImage(TSControl::kImgSelected).empty(), c.selectedImageKept && *c.selectedImage != 0);
    EXPECT_EQ(option.state() & kStatePushed, 0u);
  }
}

}  // namespace
}  // namespace Tessera
