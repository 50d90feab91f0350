// Tests of the main window's skin document as the program builds it: the
// window settings, fonts, scroll bar sets and control tree, its layout at the
// window's size, the title tabs and status-bar links in a shown window, the
// main window's size handler working on that tree, a picture of the main
// window as the show command shows it, and in that window the search box
// taking typed text in its native edit and the search-type drop-down.
#include <windows.h>

#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/VelmoWnd.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/core/TestControls.h"
#include "ui/controls/Combo.h"
#include "ui/controls/Container.h"
#include "ui/controls/Edit.h"
#include "ui/controls/Label.h"
#include "ui/controls/Scrollbar.h"
#include "ui/controls/Tab.h"
#include "ui/core/Image.h"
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
    // A sink, as the main window registers itself: the tree is then ready
    // (tab items build their parts).
    manager().AddNotifySink(&window_);
  }
  void TearDown() override {
    if (hwnd_ != nullptr) ::DestroyWindow(hwnd_);
  }
  TSAnimationManager& manager() { return window_.manager(); }
  TSControl* ById(int id) { return manager().ControlById(id); }
  TSTabItem* Tab(int id) {
    TSControl* c = ById(id);
    return c != nullptr ? static_cast<TSTabItem*>(c->CastTo(kTypeTabItem)) : nullptr;
  }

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

TEST_F(MainSkinTest, LogoNamePlateAndStatusBarButtons) {
  const struct {
    int id;
    const wchar_t* text;
    DWORD color;             // normal text colour
    const wchar_t* font;     // normal font key
    const wchar_t* hotFont;  // hot font key
    bool handCursor;         // "setcursor": the button shows the hand
    bool visible;
  } buttons[] = {
      {106, L"", 0xFF000000, L"", L"", true, true},
      {239, L"", 0xFFFFFDFE, L"bold14", L"", true, true},
      {107, L"VelmoTV", 0xFF383838, L"", L"", false, true},
      {255, L"检查更新", 0xFF0075BB, L"", L"underline12", true, true},
      {109, L"反馈意见", 0xFF0075BB, L"", L"underline12", true, true},
      {128, L"", 0xFF0074BD, L"", L"", true, false},
      {135, L"手机客户端下载", 0xFF0074BD, L"", L"underline12", true, true},
  };
  for (const auto& b : buttons) {
    TSControl* c = ById(b.id);
    ASSERT_NE(c, nullptr) << b.id;
    EXPECT_EQ(c->TypeCode(), kTypeButton) << b.id;
    EXPECT_EQ(c->GetText(), b.text) << b.id;
    EXPECT_EQ(c->GetTextColor(TSControl::kTextNormal), b.color) << b.id;
    EXPECT_EQ(c->font(TSControl::kTextNormal), b.font) << b.id;
    EXPECT_EQ(c->font(TSControl::kTextHot), b.hotFont) << b.id;
    EXPECT_EQ(c->TestFlag(kFlagSetCursor), b.handCursor) << b.id;
    EXPECT_EQ(c->IsVisible(), b.visible) << b.id;
    // Buttons report clicks and take the tab key without saying so.
    EXPECT_TRUE(c->TestNotify(kNotifyClick)) << b.id;
    EXPECT_TRUE(c->TestFlag(kFlagTabStop)) << b.id;
  }
  // The fonts the keys name: the hot font of the links is the underlined one.
  ASSERT_NE(manager().GetFont(L"underline12"), nullptr);
  EXPECT_TRUE(manager().GetFont(L"underline12")->underline);
  EXPECT_TRUE(manager().GetFont(L"bold14")->bold);
  // Images and paddings.
  EXPECT_EQ(ById(106)->stateImage(TSControl::kImgNormal), L"res='311' restype='PNG' dest='3,3,55,55'");
  EXPECT_EQ(ById(106)->backImage(TSControl::kImgNormal), L"res='310' restype='PNG'");
  EXPECT_EQ(ById(239)->stateImage(TSControl::kImgNormal), L"res='309' restype='PNG'");
  EXPECT_EQ(ById(239)->textPadding(TSControl::kTextNormal).left, 13);
  EXPECT_EQ(ById(128)->stateImage(TSControl::kImgNormal), L"res='359' restype='PNG' corner='22,0,10,0'");
  EXPECT_EQ(ById(128)->textPadding(TSControl::kTextNormal).left, 23);
  EXPECT_EQ(ById(128)->textPadding(TSControl::kTextNormal).top, 5);
  EXPECT_EQ(ById(135)->stateImage(TSControl::kImgNormal), L"res='297' restype='PNG' dest='0,0,10,15'");
  EXPECT_EQ(ById(135)->textPadding(TSControl::kTextNormal).left, 17);
  EXPECT_EQ(ById(135)->textPadding(TSControl::kTextNormal).top, 1);
  // The plate under the name and the blank after the product name stay plain controls.
  EXPECT_EQ(ById(240)->TypeCode(), kTypeControl);
  EXPECT_EQ(ById(108)->TypeCode(), kTypeControl);
}

TEST_F(MainSkinTest, ThreeTabsInGroup101) {
  TSControl* c = ById(247);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->TypeCode(), kTypeTabCtrl);
  TSTabCtrl* tab = static_cast<TSTabCtrl*>(c->CastTo(kTypeTabCtrl));
  EXPECT_EQ(tab->Group(), 101);
  EXPECT_FALSE(tab->IsVertical());
  EXPECT_EQ(tab->Inset().top, 2);
  ASSERT_EQ(tab->ChildCount(), 3);
  EXPECT_EQ(tab->SelectedItem(), nullptr);
  const std::vector<TSControl*>* group = manager().GroupMembers(101);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->size(), 3u);
  const struct {
    int id;
    int page;
    const wchar_t* image;
  } items[] = {{241, 244, L"299"}, {242, 245, L"298"}, {243, 246, L"300"}};
  for (int i = 0; i < 3; ++i) {
    const auto& want = items[i];
    TSTabItem* item = Tab(want.id);
    ASSERT_NE(item, nullptr) << want.id;
    EXPECT_EQ(tab->ChildAt(i), item) << want.id;
    EXPECT_EQ(item->TypeCode(), kTypeTabItem) << want.id;
    EXPECT_EQ(item->TabCtrl(), tab) << want.id;
    EXPECT_EQ(item->Group(), 101) << want.id;
    EXPECT_EQ(item->ControlId(), want.page) << want.id;
    EXPECT_EQ(item->GetFixedHeight(), 75) << want.id;
    EXPECT_FALSE(item->IsSelected()) << want.id;
    const std::wstring res = std::wstring(L"res='") + want.image + L"' restype='PNG' source=";
    EXPECT_EQ(item->stateImage(TSControl::kImgNormal), res + L"'90,0,180,75'") << want.id;
    EXPECT_EQ(item->stateImage(TSControl::kImgHot), res + L"'180,0,270,75'") << want.id;
    EXPECT_EQ(item->stateImage(TSControl::kImgSelected), res + L"'0,0,90,75'") << want.id;
    // The parts are built once the tree is ready: only the text part shows.
    ASSERT_EQ(item->ChildCount(), 3) << want.id;
    EXPECT_FALSE(item->IconPart()->IsVisible()) << want.id;
    EXPECT_TRUE(item->TextPart()->IsVisible()) << want.id;
    EXPECT_FALSE(item->ExpandPart()->IsVisible()) << want.id;
    // No page of these ids exists in this window.
    EXPECT_EQ(ById(want.page), nullptr) << want.page;
  }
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

  // The title row, from the left inside the frame (x 1, y 1 to 78): the logo
  // (padding 11,9,9,0), the name column 90 wide (padding 0,15,9,0) with the
  // name plate and the plate below it (padding 0,7,0,0), then the tab control
  // 270 wide whose items share it (inset 0,2,0,0). From the right: the
  // 348-wide column of window and search buttons and the 150 x 64 mark
  // (padding 0,13,5,0) before it. The status bar (inset 10,0,9,0) holds its
  // links from the left and the download link at its right end.
  const struct {
    int id;
    RECT want;
  } placed[] = {
      {106, {12, 10, 70, 68}},    {239, {79, 16, 152, 30}},   {240, {79, 37, 163, 63}},
      {247, {178, 1, 448, 78}},   {241, {178, 3, 268, 78}},   {242, {268, 3, 358, 78}},
      {243, {358, 3, 448, 78}},   {107, {11, 580, 61, 599}},  {108, {65, 580, 159, 599}},
      {255, {159, 580, 209, 599}}, {109, {219, 580, 269, 599}}, {135, {910, 580, 1012, 595}},
  };
  for (const auto& p : placed) {
    const RECT r = ById(p.id)->GetRect();
    EXPECT_TRUE(::EqualRect(&r, &p.want)) << p.id << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
  // The tab item's text part covers the item (icon and expand parts hidden).
  const RECT text = Tab(242)->TextPart()->GetRect();
  EXPECT_EQ(text.left, 268);
  EXPECT_EQ(text.right, 358);
  // The column of window and search buttons at the right end.
  const RECT column = ById(120)->GetParent()->GetParent()->GetRect();
  EXPECT_EQ(column.left, 1021 - 348);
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

// --- The skin in a shown window ----------------------------------------------------------

// Pixel helpers (colours as 0xRRGGBB).
int Channel(DWORD c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

// |over| blended with white at |alpha| (0..255), as a translucent white cell draws.
DWORD WhiteOver(DWORD over, int alpha) {
  DWORD out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int c = Channel(over, shift);
    out |= static_cast<DWORD>(c + (255 - c) * alpha / 255) << shift;
  }
  return out;
}

// Every channel within |tolerance| of the other's.
bool Near(DWORD a, DWORD b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance) return false;
  }
  return true;
}

// Text pixels inside a rectangle. Glyphs are smoothed into the backdrop, so
// a glyph pixel is a mix of the text colour and the backdrop; the backdrop of
// each row is read left of the rectangle (the status bar changes only from
// row to row). A pixel that holds at least half ink is counted as "ink" when
// its channels agree with one mix of the text colour, else as "foreign" (ink
// of another colour).
struct InkCount {
  int ink = 0;
  int foreign = 0;
};

// The rectangle of |control| inside its normal text padding.
RECT TextArea(TSControl* control) {
  const RECT r = control->GetRect();
  const RECT p = control->textPadding(TSControl::kTextNormal);
  return RECT{r.left + p.left, r.top + p.top, r.right - p.right, r.bottom - p.bottom};
}

template <typename PixelAt>
InkCount CountInk(PixelAt at, const RECT& r, DWORD color) {
  InkCount count;
  for (int y = r.top; y < r.bottom; ++y) {
    const DWORD backdrop = at(r.left - 3, y);
    // The channel in which the text colour stands out most measures the mix.
    int k = 0;
    for (int shift = 8; shift < 24; shift += 8) {
      if (std::abs(Channel(color, shift) - Channel(backdrop, shift)) >
          std::abs(Channel(color, k) - Channel(backdrop, k))) {
        k = shift;
      }
    }
    const int span = Channel(color, k) - Channel(backdrop, k);
    if (std::abs(span) < 64) continue;  // the colour would not show here
    for (int x = r.left; x < r.right; ++x) {
      const DWORD seen = at(x, y);
      const double mix = static_cast<double>(Channel(seen, k) - Channel(backdrop, k)) / span;
      if (mix < 0.5) continue;
      bool agrees = true;
      for (int shift = 0; shift < 24; shift += 8) {
        const double want = Channel(backdrop, shift) + mix * (Channel(color, shift) - Channel(backdrop, shift));
        if (std::abs(Channel(seen, shift) - want) > 24) agrees = false;
      }
      ++(agrees ? count.ink : count.foreign);
    }
  }
  return count;
}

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
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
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

// The tab images (res/skin images 298-300) hold three 90 x 75 cells:
// selected (white at alpha 70), normal (clear) and hot (white at alpha 35),
// each with an opaque square of the tab's own colour at x 30-60, y 14-44.
const struct TabLook {
  int id;
  DWORD square;
} kTabs[] = {{241, 0x78DC8C}, {242, 0xFFC450}, {243, 0xF08282}};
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

// --- A picture of the main window ---------------------------------------------------------

// Encodes the opaque pixels of |image| (0x00RRGGBB) as an RGB PNG.
std::string PngOf(const TSImage& image) {
  const auto be32 = [](unsigned v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  const auto chunk = [&](const char* type, const std::string& data) {
    const std::string body = std::string(type, 4) + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return be32(static_cast<unsigned>(data.size())) + body + be32(static_cast<unsigned>(crc));
  };
  std::string rows;
  rows.reserve(static_cast<size_t>(image.height) * (1 + 3 * static_cast<size_t>(image.width)));
  for (int y = 0; y < image.height; ++y) {
    rows.push_back(0);  // no filter
    for (int x = 0; x < image.width; ++x) {
      const DWORD p = image.bits[y * image.width + x];
      rows.push_back(static_cast<char>(p >> 16));
      rows.push_back(static_cast<char>(p >> 8));
      rows.push_back(static_cast<char>(p));
    }
  }
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::string packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(rows.data()),
                static_cast<uLong>(rows.size()), 6) != Z_OK) {
    return std::string();
  }
  packed.resize(size);
  const std::string header = be32(static_cast<unsigned>(image.width)) + be32(static_cast<unsigned>(image.height)) +
                             std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) + chunk("IEND", "");
}

// The client pixels of |hwnd| as it shows them now (0x00RRGGBB); null when
// they cannot be read.
std::unique_ptr<TSImage> CaptureClient(HWND hwnd) {
  RECT client;
  if (!::GetClientRect(hwnd, &client)) return nullptr;
  std::unique_ptr<TSImage> picture = CreateImage(client.right, client.bottom);
  if (picture == nullptr) return nullptr;
  HDC windowDc = ::GetDC(hwnd);
  HDC dc = ::CreateCompatibleDC(windowDc);
  HGDIOBJ old = ::SelectObject(dc, picture->bitmap);
  const BOOL copied = ::BitBlt(dc, 0, 0, client.right, client.bottom, windowDc, 0, 0, SRCCOPY);
  ::GdiFlush();
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::ReleaseDC(hwnd, windowDc);
  if (!copied) return nullptr;
  for (int i = 0; i < picture->width * picture->height; ++i) picture->bits[i] &= 0x00FFFFFF;
  return picture;
}

// Copies |part| into |picture| with its top-left corner at (x, y), clipped.
void Paste(TSImage& picture, const TSImage& part, int x, int y) {
  for (int row = 0; row < part.height; ++row) {
    for (int column = 0; column < part.width; ++column) {
      const int px = x + column, py = y + row;
      if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) continue;
      picture.bits[py * picture.width + px] = part.bits[row * part.width + column];
    }
  }
}

// The main window object with its own skin from this program's resources,
// 1022 x 600, its update query stopped; Show sends it the show command with
// the pointer off the window. The window goes with the object, and the quit
// request it posts then is taken off the queue so that later tests' loops do
// not see it.
class ShownMainWindow {
 public:
  ShownMainWindow() {
    TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr));
    window_ = new TSVelmoWnd;
    hwnd_ = window_->Create(nullptr, L"VelmoTV", 0x06CF0000, 0, 0, 0, 1022, 600);
    if (hwnd_ == nullptr) {
      delete window_;  // a failed Create leaves the object to its creator
      window_ = nullptr;
      return;
    }
    ::KillTimer(hwnd_, TSVelmoWnd::kUpdateStartTimer);  // no update query
  }
  ~ShownMainWindow() {
    if (hwnd_ != nullptr && ::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);  // deletes the object
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  ShownMainWindow(const ShownMainWindow&) = delete;
  ShownMainWindow& operator=(const ShownMainWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  TSAnimationManager& manager() { return window_->manager(); }
  TSControl* ById(int id) { return manager().ControlById(id); }

  // The show command, with the pointer off the window: nothing is hot.
  // False when the pointer could not be moved.
  bool Show() {
    const bool away = ::SetCursorPos(1200, 1000) != FALSE;
    ::SendMessageW(hwnd_, WM_COMMAND, TSVelmoWnd::kShowCommand, 0);
    Refresh();
    return away;
  }
  // Handles what is queued (a quit request is dropped) and paints what is due.
  void Refresh() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) continue;
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    ::UpdateWindow(hwnd_);
  }
  // Refreshes until |done| holds or a second passes.
  template <typename Done>
  bool RefreshUntil(Done done) {
    const DWORD start = ::GetTickCount();
    while (!done()) {
      if (::GetTickCount() - start > 1000) return false;
      Refresh();
      ::Sleep(5);
    }
    return true;
  }
  // A left click at (x, y) of |target|'s client area, the pointer moving there first.
  static void Click(HWND target, int x, int y) {
    ::SendMessageW(target, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    ::SendMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ::SendMessageW(target, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }

 private:
  TSVelmoWnd* window_ = nullptr;  // owned by its window once that exists
  HWND hwnd_ = nullptr;
};

// The main window shown by the show command at 1022 x 600: its tabs and
// status-bar texts are there, and the picture goes to tests/main-window.png
// in the build tree.
TEST(MainWindowPicture, ShownByTheShowCommand) {
  ShownMainWindow main;
  const HWND hwnd = main.hwnd();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_FALSE(::IsWindowVisible(hwnd));
  ASSERT_TRUE(main.Show());
  EXPECT_TRUE(::IsWindowVisible(hwnd));
  RECT client;
  ::GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, 1022);
  EXPECT_EQ(client.bottom, 600);

  std::unique_ptr<TSImage> picture = CaptureClient(hwnd);
  ASSERT_NE(picture, nullptr);
  const std::string png = PngOf(*picture);
  ASSERT_FALSE(png.empty());
  EXPECT_TRUE(kimzu_test::WriteWholeFile(kimzu_test::BuildPath("tests/main-window.png"), png));

  const auto at = [&](int x, int y) { return picture->bits[y * 1022 + x]; };
  TSAnimationManager& manager = main.manager();
  // The three tabs show their squares.
  for (const TabLook& t : kTabs) {
    const RECT r = manager.ControlById(t.id)->GetRect();
    EXPECT_EQ(at(r.left + 45, r.top + 30), t.square) << t.id;
  }
  // The status-bar texts in their colours.
  const struct {
    int id;
    DWORD color;
  } texts[] = {{107, 0x383838}, {255, 0x0075BB}, {109, 0x0075BB}, {135, 0x0074BD}};
  for (const auto& t : texts) {
    const InkCount text = CountInk(at, TextArea(manager.ControlById(t.id)), t.color);
    EXPECT_GE(text.ink, 20) << t.id;
    EXPECT_EQ(text.foreign, 0) << t.id;
  }
}

// --- The search box and the search-type drop-down of the shown main window ----------------

// Records every notification of a manager.
class NotifyLog : public INotify {
 public:
  void Notify(TSNotifyMsg& msg) override { seen.push_back(msg); }
  // The notifications of |type| that |sender| sent, in order.
  std::vector<TSNotifyMsg> Of(int type, const TSControl* sender) const {
    std::vector<TSNotifyMsg> found;
    for (const TSNotifyMsg& m : seen) {
      if (m.type == type && m.sender == sender) found.push_back(m);
    }
    return found;
  }
  std::vector<TSNotifyMsg> seen;
};

std::wstring WindowText(HWND hwnd) {
  const int length = ::GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(::GetWindowTextW(hwnd, &text[0], length + 1)));
  return text;
}

// |hwnd|'s window rectangle in the client coordinates of |parent|.
RECT RectIn(HWND hwnd, HWND parent) {
  RECT r;
  ::GetWindowRect(hwnd, &r);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::string RectText(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// The pixels of |image| inside |r| for which |match| holds.
template <typename Match>
int CountPixels(const TSImage& image, const RECT& r, Match match) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) n += match(image.bits[y * image.width + x]) ? 1 : 0;
  }
  return n;
}

// The pixels inside |r| that differ between two pictures of one size.
int CountChanged(const TSImage& a, const TSImage& b, const RECT& r) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) n += a.bits[y * a.width + x] != b.bits[y * b.width + x] ? 1 : 0;
  }
  return n;
}

const DWORD kWhite = 0xFFFFFF;
bool IsWhite(DWORD p) { return p == kWhite; }
bool IsNotWhite(DWORD p) { return p != kWhite; }

// The search row, second row of the 348-wide column at the right end (x 673
// = 1021 - 348, y 32 to 63): the 229-wide white field of image 137, in it the
// combo (padding 29,11,10,2, 40 wide) and after the combo's right padding the
// edit (148 wide, text padding 0,10,2,2) whose text area is 146 x 19.
const RECT kComboRect = {702, 43, 742, 61};
const RECT kSearchTextArea = {752, 42, 898, 61};
const wchar_t kTitle[] = L"\x4E66\x540D";   // 书名
const wchar_t kAuthor[] = L"\x4F5C\x8005";  // 作者

// The main window shown by the show command, its notifications recorded,
// with the search box 111 and the search-type combo 159.
class MainSkinSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(hwnd(), nullptr);
    ASSERT_TRUE(main_.Show());
    ASSERT_TRUE(::IsWindowVisible(hwnd()));
    main_.manager().AddNotifySink(&log_);
    TSControl* edit = main_.ById(111);
    TSControl* combo = main_.ById(159);
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(combo, nullptr);
    edit_ = static_cast<TSEdit*>(edit->CastTo(kTypeEdit));
    combo_ = static_cast<TSCombo*>(combo->CastTo(kTypeCombo));
    ASSERT_NE(edit_, nullptr);
    ASSERT_NE(combo_, nullptr);
  }
  HWND hwnd() const { return main_.hwnd(); }
  // Clicks the middle of |r| (client coordinates of the main window).
  void ClickIn(const RECT& r) { ShownMainWindow::Click(hwnd(), (r.left + r.right) / 2, (r.top + r.bottom) / 2); }
  // The search box's native window, or null.
  HWND Native() const { return edit_->EditWindow() != nullptr ? edit_->EditWindow()->hwnd() : nullptr; }
  // The main window's pixels now, with the native edit window (a child,
  // without its blinking caret) and the open drop-down (a pop-up) where they
  // show.
  std::unique_ptr<TSImage> Picture() {
    main_.Refresh();
    const HWND native = Native();
    const bool caretHidden = native != nullptr && ::HideCaret(native);
    std::unique_ptr<TSImage> picture = CaptureClient(hwnd());
    if (picture != nullptr) PasteWindows(*picture);
    if (caretHidden) ::ShowCaret(native);
    return picture;
  }
  // Pastes the native edit window and the open drop-down into |picture|.
  void PasteWindows(TSImage& picture) {
    for (HWND part : {Native(), combo_->DropWindow() != nullptr ? combo_->DropWindow()->hwnd() : nullptr}) {
      if (part == nullptr || !::IsWindowVisible(part)) continue;
      ::UpdateWindow(part);
      std::unique_ptr<TSImage> pixels = CaptureClient(part);
      if (pixels == nullptr) continue;
      POINT corner = {0, 0};
      ::MapWindowPoints(part, hwnd(), &corner, 1);
      Paste(picture, *pixels, corner.x, corner.y);
    }
  }

  NotifyLog log_;  // outlives the window, whose manager calls it
  ShownMainWindow main_;
  TSEdit* edit_ = nullptr;
  TSCombo* combo_ = nullptr;
};

// The windows of this thread of class |name|.
std::vector<HWND> ThreadWindows(const wchar_t* name) {
  struct Search {
    const wchar_t* name;
    std::vector<HWND> found;
    static BOOL CALLBACK Visit(HWND hwnd, LPARAM data) {
      Search* search = reinterpret_cast<Search*>(data);
      wchar_t className[64] = {};
      ::GetClassNameW(hwnd, className, 64);
      if (std::wstring(className) == search->name) search->found.push_back(hwnd);
      return TRUE;
    }
  } search{name, {}};
  ::EnumThreadWindows(::GetCurrentThreadId(), &Search::Visit, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

TEST_F(MainSkinSearchTest, SearchBoxOpensANativeEditOverTheWhiteFieldThatTakesTypedText) {
  const RECT area = edit_->TextArea();
  EXPECT_TRUE(::EqualRect(&area, &kSearchTextArea)) << RectText(area);
  const RECT padded = TextArea(edit_);
  EXPECT_TRUE(::EqualRect(&padded, &kSearchTextArea)) << RectText(padded);
  EXPECT_TRUE(edit_->GetText().empty());
  // Idle and empty, the box is the white field of the search image.
  std::unique_ptr<TSImage> idle = Picture();
  ASSERT_NE(idle, nullptr);
  EXPECT_EQ(CountPixels(*idle, area, IsNotWhite), 0);
  EXPECT_EQ(::FindWindowExW(hwnd(), nullptr, L"TSEditWnd", nullptr), nullptr);

  // A press opens the native edit, a visible child of the main window
  // exactly over the text area, with the keyboard focus.
  ClickIn(area);
  const HWND native = Native();
  ASSERT_NE(native, nullptr);
  EXPECT_EQ(::FindWindowExW(hwnd(), nullptr, L"TSEditWnd", nullptr), native);
  EXPECT_EQ(::GetParent(native), hwnd());
  EXPECT_TRUE(::GetWindowLongW(native, GWL_STYLE) & WS_CHILD);
  EXPECT_TRUE(::IsWindowVisible(native));
  EXPECT_EQ(::GetFocus(), native);
  EXPECT_EQ(main_.manager().FocusedControl(), edit_);
  const RECT placed = RectIn(native, hwnd());
  EXPECT_TRUE(::EqualRect(&placed, &area)) << RectText(placed);
  RECT client;
  ::GetClientRect(native, &client);
  EXPECT_EQ(client.right, 146);
  EXPECT_EQ(client.bottom, 19);
  EXPECT_FALSE(log_.Of(kNotifySetFocus, edit_).empty());  // the skin asks for "setfocus"
  // The open window is white over the white field: nothing typed yet (the
  // caret is hidden for the pictures).
  std::unique_ptr<TSImage> open = Picture();
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(CountPixels(*open, area, IsNotWhite), 0);

  // Latin and Chinese characters: every one changes the text, and the
  // control's text is the window's.
  const struct {
    wchar_t ch;
    const wchar_t* text;
  } typed[] = {{L'K', L"K"},
               {L'i', L"Ki"},
               {L'\x4E66', L"Ki\x4E66"},              // 书
               {L'\x540D', L"Ki\x4E66\x540D"},        // 名
               {L' ', L"Ki\x4E66\x540D "},
               {L'\x4F5C', L"Ki\x4E66\x540D \x4F5C"},  // 作
               {L'\b', L"Ki\x4E66\x540D "},            // backspace
               {L'\x8005', L"Ki\x4E66\x540D \x8005"},  // 者
               {L'7', L"Ki\x4E66\x540D \x8005" L"7"}};
  size_t changes = 0;
  for (const auto& t : typed) {
    ::SendMessageW(native, WM_CHAR, t.ch, 1);
    ++changes;
    EXPECT_EQ(WindowText(native), t.text) << static_cast<int>(t.ch);
    EXPECT_EQ(edit_->GetText(), WindowText(native)) << static_cast<int>(t.ch);
    EXPECT_EQ(log_.Of(kNotifyTextChanged, edit_).size(), changes) << static_cast<int>(t.ch);
  }
  // The typed text shows in the native window, in the box's text colour on white.
  std::unique_ptr<TSImage> typedPicture = Picture();
  ASSERT_NE(typedPicture, nullptr);
  EXPECT_GE(CountPixels(*typedPicture, area, IsNotWhite), 40);
  EXPECT_EQ(edit_->CurrentTextColor() & 0xFFFFFF, 0u);  // black: the skin sets no colour
  EXPECT_GE(CountPixels(*typedPicture, area, [](DWORD p) { return Channel(p, 16) < 0x80; }), 20);
  const std::string png = PngOf(*typedPicture);
  EXPECT_TRUE(kimzu_test::WriteWholeFile(kimzu_test::BuildPath("tests/main-window-search-box.png"), png));
}

// Types |ch| through the system's input queue as a Unicode key press and release.
bool TypeThroughInput(wchar_t ch) {
  INPUT keys[2] = {};
  for (int i = 0; i < 2; ++i) {
    keys[i].type = INPUT_KEYBOARD;
    keys[i].ki.wScan = ch;
    keys[i].ki.dwFlags = KEYEVENTF_UNICODE | (i == 1 ? KEYEVENTF_KEYUP : 0);
  }
  return ::SendInput(2, keys, sizeof(INPUT)) == 2;
}

TEST_F(MainSkinSearchTest, KeyboardInputReachesTheOpenSearchBox) {
  ClickIn(kSearchTextArea);
  const HWND native = Native();
  ASSERT_NE(native, nullptr);
  ASSERT_EQ(::GetForegroundWindow(), hwnd());
  const struct {
    wchar_t ch;
    const wchar_t* text;
  } typed[] = {{L'v', L"v"}, {L'\x4F5C', L"v\x4F5C"}, {L'\x8005', L"v\x4F5C\x8005"}, {L'Q', L"v\x4F5C\x8005Q"}};
  for (const auto& t : typed) {
    ASSERT_TRUE(TypeThroughInput(t.ch)) << static_cast<int>(t.ch);
    EXPECT_TRUE(main_.RefreshUntil([&] { return WindowText(native) == t.text; })) << static_cast<int>(t.ch);
    EXPECT_EQ(edit_->GetText(), t.text) << static_cast<int>(t.ch);
  }
}

TEST_F(MainSkinSearchTest, AClickElsewhereClosesTheSearchBoxAndKeepsItsText) {
  ClickIn(kSearchTextArea);
  HWND native = Native();
  ASSERT_NE(native, nullptr);
  const std::wstring text = L"abc\x4F5C\x8005";
  for (const wchar_t* p = text.c_str(); *p != 0; ++p) ::SendMessageW(native, WM_CHAR, *p, 1);
  ASSERT_EQ(edit_->GetText(), text);

  ASSERT_NE(main_.ById(112), nullptr);
  ASSERT_NE(main_.ById(108), nullptr);
  const struct {
    const char* place;
    RECT rect;
  } elsewhere[] = {{"the empty body", {500, 200, 700, 400}},
                   {"the search button", main_.ById(112)->GetRect()},
                   {"the search-type combo", kComboRect},
                   {"the status bar", main_.ById(108)->GetRect()}};
  for (const auto& e : elsewhere) {
    SCOPED_TRACE(e.place);
    const bool reopen = Native() == nullptr;  // open from the typing before the first place
    if (reopen) ClickIn(kSearchTextArea);
    native = Native();
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(WindowText(native), text);
    if (reopen) {
      // Reopened by the next press with the text kept, all of it selected.
      DWORD start = 1, end = 0;
      ::SendMessageW(native, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      EXPECT_EQ(start, 0u);
      EXPECT_EQ(end, text.size());
      EXPECT_EQ(::GetFocus(), native);
    }
    log_.seen.clear();

    ClickIn(e.rect);
    const std::vector<TSNotifyMsg> lost = log_.Of(kNotifyKillFocus, edit_);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].wParam, reinterpret_cast<WPARAM>(hwnd()));  // the window that takes the focus
    EXPECT_TRUE(main_.RefreshUntil([&] { return !::IsWindow(native); }));
    EXPECT_EQ(edit_->EditWindow(), nullptr);
    EXPECT_EQ(::FindWindowExW(hwnd(), nullptr, L"TSEditWnd", nullptr), nullptr);
    EXPECT_EQ(edit_->GetText(), text);
    EXPECT_TRUE(log_.Of(kNotifyTextChanged, edit_).empty());
    // The idle box paints the kept text itself.
    combo_->CloseDropDown();  // opened by the click on the combo
    std::unique_ptr<TSImage> closed = Picture();
    ASSERT_NE(closed, nullptr);
    EXPECT_GE(CountPixels(*closed, kSearchTextArea, IsNotWhite), 20);
  }
}

TEST_F(MainSkinSearchTest, SearchTypeDropDownListsBothTypesAndShowsTheChosenOne) {
  const RECT r = combo_->GetRect();
  EXPECT_TRUE(::EqualRect(&r, &kComboRect)) << RectText(r);
  ASSERT_EQ(combo_->ItemCount(), 2);
  EXPECT_EQ(combo_->ItemAt(0)->GetText(), kTitle);
  EXPECT_EQ(combo_->ItemAt(1)->GetText(), kAuthor);
  EXPECT_EQ(combo_->CurrentIndex(), 0);
  // The skin gives the list no size: it is computed from the items.
  EXPECT_EQ(combo_->DropBoxSize().cx, 0);
  EXPECT_EQ(combo_->DropBoxSize().cy, 0);

  // Closed, the combo shows "书名" in its own colour on the white field.
  std::unique_ptr<TSImage> titleShown = Picture();
  ASSERT_NE(titleShown, nullptr);
  const auto inTitle = [&](int x, int y) { return titleShown->bits[y * titleShown->width + x]; };
  const InkCount title = CountInk(inTitle, r, 0x6CB2E4);
  EXPECT_GE(title.ink, 15);
  EXPECT_EQ(title.foreign, 0);

  // A click opens the list: one pop-up of the main window at the combo's
  // bottom-left corner, as wide as the combo and 22 + 22 + 2 + 2 + 1 high
  // (two items, inset 2, child padding 1).
  ClickIn(r);
  ASSERT_NE(combo_->DropWindow(), nullptr);
  const HWND list = combo_->DropWindow()->hwnd();
  ASSERT_NE(list, nullptr);
  main_.Refresh();
  const std::vector<HWND> lists = ThreadWindows(L"TSComboWnd");
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0], list);
  EXPECT_TRUE(::IsWindowVisible(list));
  EXPECT_EQ(::GetWindow(list, GW_OWNER), hwnd());
  EXPECT_TRUE(::GetWindowLongW(list, GWL_STYLE) & WS_POPUP);
  EXPECT_EQ(::GetWindowLongW(list, GWL_EXSTYLE) & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW), WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
  const RECT placed = RectIn(list, hwnd());
  const RECT below = {kComboRect.left, kComboRect.bottom, kComboRect.right, kComboRect.bottom + 49};
  EXPECT_TRUE(::EqualRect(&placed, &below)) << RectText(placed);
  EXPECT_EQ(log_.Of(kNotifyDropDown, combo_).size(), 1u);

  // It lists "书名" and "作者", one under the other inside the inset, the
  // current one highlighted.
  TSComboWnd* drop = combo_->DropWindow();
  ASSERT_NE(drop->Layout(), nullptr);
  ASSERT_EQ(drop->Layout()->ChildCount(), 2);
  const wchar_t* const names[] = {kTitle, kAuthor};
  for (int i = 0; i < 2; ++i) {
    TSComboElement* item = combo_->ItemAt(i);
    EXPECT_EQ(drop->Layout()->ChildAt(i), item) << i;
    EXPECT_EQ(item->GetText(), names[i]) << i;
    EXPECT_EQ(item->GetManager(), &drop->manager()) << i;
    const RECT itemRect = item->GetRect();
    const RECT want = {2, 2 + 23 * i, 38, 24 + 23 * i};
    EXPECT_TRUE(::EqualRect(&itemRect, &want)) << i << ": " << RectText(itemRect);
  }
  EXPECT_TRUE(combo_->ItemAt(0)->IsSelected());
  EXPECT_FALSE(combo_->ItemAt(1)->IsSelected());
  // Its pixels: the highlighted "书名" on the sky-blue selected image in
  // white, "作者" on the list's white in a dark colour, the grey-blue border.
  std::unique_ptr<TSImage> listPixels = CaptureClient(list);
  ASSERT_NE(listPixels, nullptr);
  ASSERT_EQ(listPixels->width, 40);
  ASSERT_EQ(listPixels->height, 49);
  const RECT firstItem = combo_->ItemAt(0)->GetRect();
  const RECT secondItem = combo_->ItemAt(1)->GetRect();
  EXPECT_GE(CountPixels(*listPixels, firstItem, [](DWORD p) { return p == 0x2685D1; }), 36 * 22 / 2);
  const auto light = [](DWORD p) { return Channel(p, 16) >= 0xC0; };  // mostly white on the sky blue
  const auto dark = [](DWORD p) { return Channel(p, 16) < 0x80; };    // mostly ink on white
  EXPECT_GE(CountPixels(*listPixels, firstItem, light), 30);
  EXPECT_GE(CountPixels(*listPixels, secondItem, IsWhite), 36 * 22 / 2);
  EXPECT_GE(CountPixels(*listPixels, secondItem, dark), 30);
  EXPECT_EQ(listPixels->bits[24 * 40 + 0], 0xBBCDD7u);
  EXPECT_EQ(listPixels->bits[24 * 40 + 39], 0xBBCDD7u);
  // The picture of the window with the list open.
  std::unique_ptr<TSImage> open = Picture();
  ASSERT_NE(open, nullptr);
  EXPECT_TRUE(kimzu_test::WriteWholeFile(kimzu_test::BuildPath("tests/main-window-search-types.png"), PngOf(*open)));

  // The pointer over "作者" highlights it without choosing it; a click on it
  // chooses it and closes the list.
  ::SendMessageW(list, WM_MOUSEMOVE, 0, MAKELPARAM(20, 35));
  EXPECT_TRUE(combo_->ItemAt(1)->IsSelected());
  EXPECT_FALSE(combo_->ItemAt(0)->IsSelected());
  EXPECT_EQ(combo_->CurrentIndex(), 0);
  ShownMainWindow::Click(list, 20, 35);
  EXPECT_EQ(combo_->CurrentIndex(), 1);
  const std::vector<TSNotifyMsg> changed = log_.Of(kNotifyComboSelect, combo_);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].wParam, 1u);
  EXPECT_EQ(changed[0].lParam, 0);
  EXPECT_TRUE(main_.RefreshUntil([&] { return !::IsWindow(list); }));
  EXPECT_EQ(combo_->DropWindow(), nullptr);
  EXPECT_TRUE(ThreadWindows(L"TSComboWnd").empty());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(combo_->ItemAt(i)->GetParent(), combo_) << i;
    EXPECT_EQ(combo_->ItemAt(i)->GetManager(), &main_.manager()) << i;
    EXPECT_EQ(combo_->ItemAt(i)->Group(), 0) << i;
  }

  // The combo now paints "作者": other pixels, in the same colour.
  std::unique_ptr<TSImage> authorShown = Picture();
  ASSERT_NE(authorShown, nullptr);
  const auto inAuthor = [&](int x, int y) { return authorShown->bits[y * authorShown->width + x]; };
  const InkCount author = CountInk(inAuthor, r, 0x6CB2E4);
  EXPECT_GE(author.ink, 15);
  EXPECT_EQ(author.foreign, 0);
  EXPECT_GE(CountChanged(*titleShown, *authorShown, r), 20);
  // What the combo paints follows its current item alone.
  const struct {
    int index;
    const TSImage* look;
  } looks[] = {{0, titleShown.get()}, {1, authorShown.get()}};
  for (const auto& l : looks) {
    ASSERT_TRUE(combo_->SelectItem(l.index));
    std::unique_ptr<TSImage> now = Picture();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(CountChanged(*now, *l.look, r), 0) << l.index;
  }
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
