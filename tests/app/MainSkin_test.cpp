// Tests of the main window's skin document as the program builds it: the
// window settings, fonts, scroll bar sets and control tree, its layout at the
// window's size, the title tabs and status-bar links in a shown window, the
// main window's size handler working on that tree, and a picture of the main
// window as the show command shows it.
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
#include "ui/controls/Container.h"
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
  for (const auto& l : links) {
    TSControl* link = ById(l.id);
    const RECT r = link->GetRect();
    ASSERT_NO_FATAL_FAILURE(Snap());
    const int before = LongestRun(r, l.color);
    MoveTo((r.left + r.right) / 2, r.bottom - 4);
    EXPECT_TRUE(link->state() & kStateHot) << l.id;
    ASSERT_NO_FATAL_FAILURE(Snap());
    const int hovered = LongestRun(r, l.color);
    MoveTo(600, 300);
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

// The main window object, with its own skin from this program's resources,
// shown by the show command at 1022 x 600: its tabs and status-bar texts are
// there, and the picture goes to tests/main-window.png in the build tree.
TEST(MainWindowPicture, ShownByTheShowCommand) {
  TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr));
  TSVelmoWnd* window = new TSVelmoWnd;
  const HWND hwnd = window->Create(nullptr, L"VelmoTV", 0x06CF0000, 0, 0, 0, 1022, 600);
  ASSERT_NE(hwnd, nullptr);
  ::KillTimer(hwnd, TSVelmoWnd::kUpdateStartTimer);  // no update query
  EXPECT_FALSE(::IsWindowVisible(hwnd));
  ASSERT_TRUE(::SetCursorPos(1200, 1000));  // the pointer off the window: nothing hot
  ::SendMessageW(hwnd, WM_COMMAND, TSVelmoWnd::kShowCommand, 0);
  EXPECT_TRUE(::IsWindowVisible(hwnd));
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  ::UpdateWindow(hwnd);
  RECT client;
  ::GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, 1022);
  EXPECT_EQ(client.bottom, 600);

  std::unique_ptr<TSImage> picture = CreateImage(1022, 600);
  ASSERT_NE(picture, nullptr);
  HDC windowDc = ::GetDC(hwnd);
  HDC dc = ::CreateCompatibleDC(windowDc);
  HGDIOBJ old = ::SelectObject(dc, picture->bitmap);
  EXPECT_TRUE(::BitBlt(dc, 0, 0, 1022, 600, windowDc, 0, 0, SRCCOPY));
  ::GdiFlush();
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::ReleaseDC(hwnd, windowDc);
  for (int i = 0; i < 1022 * 600; ++i) picture->bits[i] &= 0x00FFFFFF;
  const std::string png = PngOf(*picture);
  ASSERT_FALSE(png.empty());
  EXPECT_TRUE(kimzu_test::WriteWholeFile(kimzu_test::BuildPath("tests/main-window.png"), png));

  const auto at = [&](int x, int y) { return picture->bits[y * 1022 + x]; };
  TSAnimationManager& manager = window->manager();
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

  ::DestroyWindow(hwnd);
  while (::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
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
