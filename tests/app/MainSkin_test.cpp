// Tests of the main window's skin document as the program builds it: the
// window settings, fonts, scroll bar sets and control tree, its layout at the
// window's size, and the main window's size handler working on that tree.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/VelmoWnd.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/core/TestControls.h"
#include "ui/controls/Container.h"
#include "ui/controls/Scrollbar.h"
#include "ui/core/ResourceCache.h"
#include "ui/controls/Tags.h"
#include "ui/core/SkinBuilder.h"

namespace Tessera {
namespace {

using testing::Canvas;
using testing::TestWindow;

// A hidden window with the skin's "Kimzu" window built into its manager.
class MainSkinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr));
    hwnd_ = window_.Create(nullptr, L"skin", WS_POPUP, 0, 0, 0, 1022, 600);
    ASSERT_NE(hwnd_, nullptr);
    TSSkinBuilder builder(ControlTags());
    TSDialogBuilderCallbackEx callback;
    std::unique_ptr<TSControl> root = builder.BuildSkin(&manager(), &callback, L"129", "Kimzu", kSkinFromResource, L"XML");
    ASSERT_NE(root, nullptr);
    root_ = root.get();
    manager().AttachRoot(std::move(root));
  }
  void TearDown() override {
    if (hwnd_ != nullptr) ::DestroyWindow(hwnd_);
  }
  TSAnimationManager& manager() { return window_.manager(); }
  TSControl* ById(int id) { return manager().ControlById(id); }

  TestWindow window_;
  HWND hwnd_ = nullptr;
  TSControl* root_ = nullptr;
};

TEST_F(MainSkinTest, WindowSettingsFontsAndScrollBarSets) {
  const TSAnimationManager::WindowSettings& s = manager().settings();
  EXPECT_EQ(s.minInfo.cx, 950);
  EXPECT_EQ(s.minInfo.cy, 400);
  EXPECT_EQ(s.caption.bottom, 78);
  EXPECT_EQ(s.roundCorner.cx, 5);
  EXPECT_EQ(s.roundCorner.cy, 5);
  EXPECT_EQ(s.sizeBox.left, 4);
  EXPECT_EQ(s.sizeBoxCorner, 5);

  const struct {
    const wchar_t* key;
    int size;
    bool bold, underline;
  } fonts[] = {{L"normal12", 12, false, false}, {L"underline12", 12, false, true}, {L"bold12", 12, true, false},
               {L"normal14", 14, false, false}, {L"bold14", 14, true, false},      {L"normal17", 17, false, false}};
  for (const auto& f : fonts) {
    TSFont* font = manager().GetFont(f.key);
    ASSERT_NE(font, nullptr) << f.key;
    EXPECT_EQ(font->face, L"宋体");
    EXPECT_EQ(font->size, f.size);
    EXPECT_EQ(font->bold, f.bold);
    EXPECT_EQ(font->underline, f.underline);
  }
  EXPECT_EQ(manager().DefaultFont(), manager().GetFont(L"normal12"));

  const struct {
    const wchar_t* name;
    int lineSize;
    const wchar_t* image;
  } sets[] = {{L"SearchBookScrollBar", 100, L"res='149'"}, {L"SearchSiteScrollBar", 30, L"res='352'"},
              {L"VScrollBar", 30, L"res='149'"}};
  for (const auto& set : sets) {
    const std::wstring text = manager().GetAttributeSet(set.name);
    ASSERT_FALSE(text.empty()) << set.name;
    int images = 0;
    for (size_t at = text.find(L"image=\""); at != std::wstring::npos; at = text.find(L"image=\"", at + 1)) ++images;
    EXPECT_EQ(images, 20) << set.name;
    EXPECT_NE(text.find(L"thumbhotimage=\"" + std::wstring(set.image) + L" restype='PNG' source='15,105,30,120' corner='2,2,2,2'\""),
              std::wstring::npos)
        << set.name;
    TSScrollbar bar;
    bar.ApplyAttributes(text);
    EXPECT_EQ(bar.GetFixedWidth(), 15) << set.name;
    EXPECT_EQ(bar.LineSize(), set.lineSize) << set.name;
    EXPECT_TRUE(bar.TestDispatch(kEventMouseWheel)) << set.name;
  }
}

TEST_F(MainSkinTest, ControlTreeCarriesTheIdsAndStates) {
  ASSERT_EQ(root_, ById(216));
  EXPECT_NE(root_->CastTo(kTypeContainer), nullptr);
  const struct {
    int id;
    const wchar_t* tooltip;
    bool visible;
  } buttons[] = {{120, L"反馈", true},   {101, L"设置", true},  {102, L"最小化", true},
                 {103, L"最大化", true}, {104, L"还原", false}, {105, L"关闭", true}};
  for (const auto& b : buttons) {
    TSControl* c = ById(b.id);
    ASSERT_NE(c, nullptr) << b.id;
    EXPECT_EQ(c->GetToolTip(), b.tooltip) << b.id;
    EXPECT_EQ(c->tooltipDelay(), 400) << b.id;
    EXPECT_EQ(c->IsVisible(), b.visible) << b.id;
    EXPECT_TRUE(c->TestNotify(kNotifyClick)) << b.id;
  }
  for (int id : {240, 112, 258, 108}) EXPECT_NE(ById(id), nullptr) << id;
}

TEST_F(MainSkinTest, LayoutAtTheWindowSize) {
  root_->Place(0, 0, 1022, 600);
  // Title buttons sit at the right end of the title area, inside the 1-pixel frame.
  const struct {
    int id;
    int left, width;
  } row[] = {{105, 1021 - 44, 44}, {103, 1021 - 44 - 32, 32}, {102, 1021 - 44 - 64, 32}, {120, 1021 - 44 - 96 - 33, 33}};
  for (const auto& r : row) {
    const RECT rect = ById(r.id)->GetRect();
    EXPECT_EQ(rect.left, r.left) << r.id;
    EXPECT_EQ(rect.right - rect.left, r.width) << r.id;
    EXPECT_EQ(rect.top, 1) << r.id;
    EXPECT_EQ(rect.bottom, 25) << r.id;
  }
  // The search buttons take their widths; the status bar ends at the bottom frame.
  EXPECT_EQ(ById(112)->GetWidth(), 46);
  EXPECT_EQ(ById(258)->GetWidth(), 63);
  EXPECT_EQ(ById(258)->GetRect().right, 1021 - 10);
  const RECT status = ById(108)->GetParent()->GetRect();
  EXPECT_EQ(status.bottom, 599);
  EXPECT_EQ(status.top, 599 - 26);
  EXPECT_EQ(ById(108)->GetRect().left, 1 + 10 + 4);  // inset 10, own padding 4 (button 107 not built yet)
}

TEST_F(MainSkinTest, SearchButtonsNameAnImageTheModuleDoesNotHave) {
  root_->Place(0, 0, 1022, 600);
  TSControl* search = ById(112);
  const RECT r = search->GetRect();
  Canvas canvas(1022, 600);
  const HBRUSH marker = ::CreateSolidBrush(RGB(1, 2, 3));
  const RECT all = {0, 0, 1022, 600};
  ::FillRect(canvas.dc(), &all, marker);
  ::DeleteObject(marker);
  search->Paint(canvas.dc(), all);
  EXPECT_EQ(canvas.At((r.left + r.right) / 2, (r.top + r.bottom) / 2), 0x010203u);
  // The close button's image is there and draws.
  TSControl* close = ById(105);
  close->Paint(canvas.dc(), all);
  const RECT c = close->GetRect();
  bool drawn = false;
  for (int x = c.left; x < c.right && !drawn; ++x) drawn = canvas.At(x, (c.top + c.bottom) / 2) == 0xFFFFFFu;
  EXPECT_TRUE(drawn);
}

// Counts the controls of a tree whose rectangles run backwards.
TSControl* CountBackwards(TSControl* control, void* data) {
  const RECT r = control->GetRect();
  if (r.right < r.left || r.bottom < r.top) ++*static_cast<int*>(data);
  return nullptr;
}

TEST_F(MainSkinTest, MutatedValuesAreLaidOutAndPaintedSafely) {
  const std::string skin = kimzu_test::ReadFileBytesOrEmpty(kimzu_test::SourcePath("res/skin.xml"));
  ASSERT_FALSE(skin.empty());
  // Numbers, signs and separators inside attribute values, and whole pieces
  // of the document moved around.
  const char* const kValues[] = {"-1", "0", "99999999", "2147483647", "-2147483648", ",", ",,", "x", "", "-"};
  std::srand(515);
  Canvas canvas(1022, 600);
  const RECT all = {0, 0, 1022, 600};
  int built = 0;
  for (int round = 0; round < 120; ++round) {
    std::string mutated = skin;
    for (int e = 0, n = 1 + std::rand() % 8; e < n; ++e) {
      size_t at = static_cast<size_t>(std::rand()) % mutated.size();
      if (std::rand() % 4 != 0) {
        // Replace a run of digits with an awkward value.
        at = mutated.find_first_of("0123456789", at);
        if (at == std::string::npos) continue;
        const size_t end = mutated.find_first_not_of("0123456789", at);
        mutated.replace(at, end - at, kValues[std::rand() % 10]);
      } else {
        const size_t from = static_cast<size_t>(std::rand()) % skin.size();
        mutated.insert(at, skin.substr(from, 1 + std::rand() % 200));
      }
    }
    TSSkinBuilder builder(ControlTags());
    TSDialogBuilderCallbackEx callback;
    std::unique_ptr<TSControl> root = builder.BuildSkinFromText(&manager(), &callback, mutated, "Kimzu");
    if (!root) continue;
    ++built;
    root->Place(0, 0, 1022, 600);
    int backwards = 0;
    root->Find(&CountBackwards, &backwards, 0);
    EXPECT_EQ(backwards, 0) << "round " << round;
    root->Paint(canvas.dc(), all);
    manager().AttachRoot(std::move(root));
  }
  EXPECT_GT(built, 30);  // about half of the documents stay well formed
}

// The main window's size handler on the real skin.
TEST(MainWindowSize, MaximiseAndRestoreSwapTheButtonsAndSetTheInset) {
  TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr));
  TSVelmoWnd* window = new TSVelmoWnd;
  const HWND hwnd = window->Create(nullptr, L"VelmoTV", 0x06CF0000, 0, 0, 0, 1022, 600);
  ASSERT_NE(hwnd, nullptr);
  TSAnimationManager& manager = window->manager();
  TSContainer* root = static_cast<TSContainer*>(manager.ControlById(216)->CastTo(kTypeContainer));
  ASSERT_NE(root, nullptr);
  TSControl* maximize = manager.ControlById(103);
  TSControl* restore = manager.ControlById(104);
  ::SetWindowPos(hwnd, nullptr, -6, -6, 1022, 600, SWP_NOZORDER | SWP_NOACTIVATE);
  ::SendMessageW(hwnd, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(1022, 600));
  EXPECT_FALSE(maximize->IsVisible());
  EXPECT_TRUE(restore->IsVisible());
  RECT inset = root->Inset();
  EXPECT_EQ(inset.left, 6);
  EXPECT_EQ(inset.top, 6);
  EXPECT_EQ(inset.right, 6);
  EXPECT_EQ(inset.bottom, 0);
  ::SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(1022, 600));
  EXPECT_TRUE(maximize->IsVisible());
  EXPECT_FALSE(restore->IsVisible());
  inset = root->Inset();
  EXPECT_EQ(inset.left + inset.top + inset.right + inset.bottom, 0);
  // The window object goes with its window; the quit request it posts is
  // taken off the queue so that later tests' loops do not see it.
  ::DestroyWindow(hwnd);
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

}  // namespace
}  // namespace Tessera
