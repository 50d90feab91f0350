// Tests of the main window's skin document as the program builds it: the
// window settings, fonts, scroll bar sets and the whole control tree against
// one table, its layout at the window's size, the title tabs and status-bar
// links in a shown window, the main window's layout and rounded region at
// its first, its minimum and its maximised size, the main window's size
// handler working on that tree, a picture of the main window as the show
// command shows it compared region by region with a committed reference
// picture, and in that window the search box taking typed text in its native
// edit and the search-type drop-down.
#include <windows.h>

#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "app/VelmoWnd.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/core/TestControls.h"
#include "ui/controls/Combo.h"
#include "ui/controls/Container.h"
#include "ui/controls/Edit.h"
#include "ui/controls/Label.h"
#include "ui/controls/Option.h"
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
  EXPECT_EQ(s.caption.left + s.caption.top + s.caption.right, 0);
  EXPECT_EQ(s.roundCorner.cx, 5);
  EXPECT_EQ(s.roundCorner.cy, 5);
  EXPECT_TRUE(s.roundCornerImage.empty());
  EXPECT_EQ(s.sizeBox.left, 4);
  EXPECT_EQ(s.sizeBox.top, 4);
  EXPECT_EQ(s.sizeBox.right, 4);
  EXPECT_EQ(s.sizeBox.bottom, 4);
  EXPECT_EQ(s.sizeBoxCorner, 5);
  EXPECT_EQ(s.maxInfo.cx + s.maxInfo.cy, 0);
  EXPECT_FALSE(s.layered);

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
    EXPECT_FALSE(font->italic) << f.key;
    EXPECT_NE(font->handle, nullptr) << f.key;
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
    // Each part in its row of 15 x 15 cells, each state in its column; the
    // thumb and the back take a corner.
    const struct {
      const wchar_t* part;
      int top;
      bool corner;
    } parts[] = {{L"button1", 75, false}, {L"button2", 90, false}, {L"thumb", 105, true}, {L"rail", 120, false},
                 {L"bk", 135, true}};
    const wchar_t* const states[] = {L"normal", L"hot", L"pushed", L"disabled"};
    for (const auto& part : parts) {
      for (int column = 0; column < 4; ++column) {
        const std::wstring source = std::to_wstring(15 * column) + L"," + std::to_wstring(part.top) + L"," +
                                    std::to_wstring(15 * column + 15) + L"," + std::to_wstring(part.top + 15);
        const std::wstring attribute = std::wstring(part.part) + states[column] + L"image=\"" + set.image +
                                       L" restype='PNG' source='" + source + L"'" +
                                       (part.corner ? L" corner='2,2,2,2'" : L"") + L"\"";
        EXPECT_NE(text.find(attribute), std::wstring::npos) << set.name << " " << part.top << " " << column;
      }
    }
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

// --- The whole control tree against one table ----------------------------------------------

// |text| as UTF-8, for failure messages.
std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], size, nullptr, nullptr);
  return out;
}

// |value| as eight upper-case hexadecimal digits.
std::wstring Hex(DWORD value) {
  wchar_t text[16];
  ::wsprintfW(text, L"%08X", static_cast<unsigned>(value));
  return text;
}

// |r| as the skin writes four numbers: "left,top,right,bottom".
std::wstring Four(const RECT& r) {
  return std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"," + std::to_wstring(r.right) + L"," +
         std::to_wstring(r.bottom);
}

// |r| as "left,top,right,bottom", for failure messages.
std::string RectOf(const RECT& r) { return Utf8(Four(r)); }

// |s| as the skin writes two numbers: "cx,cy".
std::wstring Two(SIZE s) { return std::to_wstring(s.cx) + L"," + std::to_wstring(s.cy); }

// Every property of |control| that a skin attribute of the main window sets,
// by name, as text. The same names read from a control of the same class
// fresh from its factory give the values a missing attribute leaves.
std::map<std::string, std::wstring> Properties(TSControl* control) {
  std::map<std::string, std::wstring> p;
  const auto flag = [](bool on) { return std::wstring(on ? L"1" : L"0"); };
  p["type"] = std::to_wstring(control->TypeCode());
  p["id"] = std::to_wstring(control->GetId());
  p["width"] = std::to_wstring(control->GetFixedWidth());
  p["height"] = std::to_wstring(control->GetFixedHeight());
  p["minmax"] = std::to_wstring(control->GetMinWidth()) + L"," + std::to_wstring(control->GetMinHeight()) + L"," +
                std::to_wstring(control->GetMaxWidth()) + L"," + std::to_wstring(control->GetMaxHeight());
  p["fixedpos"] = std::to_wstring(control->GetFixedX()) + L"," + std::to_wstring(control->GetFixedY());
  p["padding"] = Four(control->GetPadding());
  p["visible"] = flag(control->IsVisible());
  p["enabled"] = flag(control->IsEnabled());
  p["float"] = flag(control->IsFloat() || control->IsRelativeFloat() || control->IsAbsoluteFloat());
  p["caption"] = flag(control->isCaption());
  p["text"] = control->GetText();
  p["name"] = control->GetName();
  p["tooltip"] = control->GetToolTip();
  p["tooltipdelay"] = std::to_wstring(control->tooltipDelay());
  p["bordercolor"] = Hex(control->borderColor());
  p["bordersize"] = std::to_wstring(control->borderSize());
  p["roundcorner"] = Two(control->roundCorner());
  p["format"] = Hex(control->format());
  p["textstyle"] = Hex(control->textStyle());
  p["imageoverrides"] = control->imageOverrides();
  static const char* const kTextStateNames[] = {"normal", "hot", "pushed", "selected", "disabled"};
  for (int s = 0; s < TSControl::kTextStates; ++s) {
    const std::string state = kTextStateNames[s];
    p["textcolor." + state] = Hex(control->GetTextColor(s));
    p["font." + state] = control->font(s);
    p["textpadding." + state] = Four(control->textPadding(s));
  }
  static const char* const kImageStateNames[] = {"normal", "hot", "pushed", "selected", "focused", "disabled"};
  for (int s = 0; s < TSControl::kImgStates; ++s) {
    const std::string state = kImageStateNames[s];
    p["image." + state] = control->stateImage(s);
    p["bkimage." + state] = control->backImage(s);
    p["bkcolor." + state] = Hex(control->backColor(s));
  }
  static const struct {
    int bit;
    const char* name;
  } kFlags[] = {{kFlagSetCursor, "setcursor"}, {kFlagEnterRollText, "enterrolltext"}, {kFlagTabStop, "tabstop"},
                {kFlagFocusable, "focusable"}};
  for (const auto& f : kFlags) p[std::string("flag.") + f.name] = flag(control->TestFlag(f.bit));
  for (int bit = 0; bit < 27; ++bit) {
    const std::string name = bit == kNotifyClick ? "click" : bit == kNotifySetFocus ? "setfocus" : std::to_string(bit);
    p["notify." + name] = flag(control->TestNotify(bit));
  }
  for (int bit = 0; bit < 20; ++bit) p["dispatch." + std::to_string(bit)] = flag(control->TestDispatch(bit));
  if (TSContainer* container = dynamic_cast<TSContainer*>(control)) {
    p["inset"] = Four(container->Inset());
    p["childpadding"] = std::to_wstring(container->ChildPadding());
  }
  if (TSTabCtrl* tab = dynamic_cast<TSTabCtrl*>(control)) {
    p["group"] = std::to_wstring(tab->Group());
    p["vertical"] = flag(tab->IsVertical());
  }
  if (TSOption* option = dynamic_cast<TSOption*>(control)) {
    p["group"] = std::to_wstring(option->Group());
    p["selected"] = flag(option->IsSelected());
  }
  if (TSTabItem* item = dynamic_cast<TSTabItem*>(control)) p["controlid"] = std::to_wstring(item->ControlId());
  if (TSCombo* combo = dynamic_cast<TSCombo*>(control)) {
    p["dropbox"] = combo->DropBoxAttributes();
    p["dropboxsize"] = Two(combo->DropBoxSize());
    p["dropboxroundcorner"] = Two(combo->DropBoxRoundCorner());
    p["dropboxlayered"] = flag(combo->DropBoxLayered());
    p["items"] = std::to_wstring(combo->ItemCount());
    p["current"] = std::to_wstring(combo->CurrentIndex());
  }
  return p;
}

// One element of the "Kimzu" window: its depth below the root, its tag, its
// id (0: none), how many children it holds once built, and the properties
// its attributes set (everything else keeps the class's own value).
struct SkinRow {
  int level;
  const wchar_t* tag;
  int id;
  int children;
  std::vector<std::pair<std::string, std::wstring>> set;
};

// An image description of a PNG resource, as the skin writes it.
std::wstring Png(const std::wstring& res, const std::wstring& rest = std::wstring()) {
  return L"res='" + res + L"' restype='PNG'" + (rest.empty() ? L"" : L" " + rest);
}

// The window button |id| with |image| cut in two cells |width| wide (the hot
// one a pixel after the normal one) and its tooltip.
SkinRow WindowButton(int id, int width, const wchar_t* image, const wchar_t* tooltip, bool visible = true) {
  const std::wstring w = std::to_wstring(width);
  return SkinRow{6,
                 L"Control",
                 id,
                 0,
                 {{"notify.click", L"1"},
                  {"width", w},
                  {"height", L"24"},
                  {"tooltip", tooltip},
                  {"tooltipdelay", L"400"},
                  {"visible", visible ? L"1" : L"0"},
                  {"image.normal", Png(image, L"source='0,0," + w + L",24'")},
                  {"image.hot", Png(image, L"source='" + std::to_wstring(width + 1) + L",0," +
                                               std::to_wstring(2 * width + 1) + L",24'")}}};
}

// A title tab: item |id| showing page |page| with the three cells of |image|.
SkinRow TitleTab(int id, int page, const wchar_t* image) {
  return SkinRow{5,
                 L"TabItem",
                 id,
                 3,  // its icon, text and expand parts
                 {{"height", L"75"},
                  {"controlid", std::to_wstring(page)},
                  {"group", L"101"},
                  {"image.normal", Png(image, L"source='90,0,180,75'")},
                  {"image.hot", Png(image, L"source='180,0,270,75'")},
                  {"image.selected", Png(image, L"source='0,0,90,75'")}}};
}

// A search type of the combo.
SkinRow SearchType(const wchar_t* text) {
  return SkinRow{8,
                 L"ComboElement",
                 0,
                 0,
                 {{"text", text},
                  {"height", L"22"},
                  {"textpadding.normal", L"5,5,0,0"},
                  {"image.selected", Png(L"166", L"corner='1,0,1,0'")},
                  {"textcolor.selected", L"FFFFFFFF"}}};
}

// A blue status-bar link.
SkinRow StatusLink(int id, const wchar_t* text, const wchar_t* padding) {
  return SkinRow{4,
                 L"Button",
                 id,
                 0,
                 {{"padding", padding},
                  {"text", text},
                  {"textcolor.normal", L"FF0075BB"},
                  {"font.hot", L"underline12"},
                  {"flag.setcursor", L"1"},
                  {"width", L"50"}}};
}

// The control tree of the window "Kimzu", element by element in document order.
std::vector<SkinRow> KimzuTree() {
  return {
      {0, L"VerticalLayout", 216, 1, {}},
      {1,
       L"VerticalLayout",
       0,
       1,
       {{"inset", L"1,1,1,1"},
        {"bkcolor.normal", L"FF2685D1"},
        {"image.normal", Png(L"131", L"dest='0,0,1022,110'")},
        {"roundcorner", L"5,5"},
        {"bordercolor", L"FF00234B"}}},
      {2, L"VerticalLayout", 0, 3, {{"bordercolor", L"66FFFFFF"}, {"roundcorner", L"5,5"}}},
      // The title area.
      {3, L"HorizontalLayout", 0, 6, {{"height", L"77"}, {"caption", L"1"}}},
      {4,
       L"Button",
       106,
       0,
       {{"width", L"58"},
        {"height", L"58"},
        {"padding", L"11,9,9,0"},
        {"flag.setcursor", L"1"},
        {"image.normal", Png(L"311", L"dest='3,3,55,55'")},
        {"bkimage.normal", Png(L"310")}}},
      {4, L"VerticalLayout", 0, 2, {{"width", L"90"}, {"height", L"47"}, {"padding", L"0,15,9,0"}, {"caption", L"1"}}},
      {5,
       L"Button",
       239,
       0,
       {{"width", L"73"},
        {"height", L"14"},
        {"flag.setcursor", L"1"},
        {"font.normal", L"bold14"},
        {"textpadding.normal", L"13,0,0,0"},
        {"textcolor.normal", L"FFFFFDFE"},
        {"image.normal", Png(L"309")}}},
      {5, L"Control", 240, 0, {{"width", L"84"}, {"height", L"26"}, {"padding", L"0,7,0,0"}, {"image.normal", Png(L"146")}}},
      // (A tab control shows only once it holds items.)
      {4, L"TabCtrl", 247, 3, {{"width", L"270"}, {"inset", L"0,2,0,0"}, {"group", L"101"}, {"visible", L"1"}}},
      TitleTab(241, 244, L"299"),
      TitleTab(242, 245, L"298"),
      TitleTab(243, 246, L"300"),
      {4, L"Control", 0, 0, {{"caption", L"1"}}},
      {4,
       L"Control",
       0,
       0,
       {{"padding", L"0,13,5,0"}, {"width", L"150"}, {"height", L"64"}, {"image.normal", Png(L"136")}, {"caption", L"1"}}},
      {4, L"VerticalLayout", 0, 2, {{"width", L"348"}}},
      // The window buttons.
      {5, L"HorizontalLayout", 0, 7, {{"height", L"31"}}},
      {6, L"Control", 0, 0, {{"caption", L"1"}}},
      WindowButton(120, 33, L"294", L"反馈"),
      WindowButton(101, 32, L"292", L"设置"),
      WindowButton(102, 32, L"135", L"最小化"),
      WindowButton(103, 32, L"134", L"最大化"),
      WindowButton(104, 32, L"133", L"还原", false),
      WindowButton(105, 44, L"132", L"关闭"),
      // The search row.
      {5, L"HorizontalLayout", 0, 3, {{"width", L"338"}, {"height", L"31"}, {"caption", L"1"}, {"padding", L"0,0,10,0"}}},
      {6,
       L"HorizontalLayout",
       0,
       2,
       {{"width", L"229"}, {"caption", L"1"}, {"image.normal", Png(L"137", L"corner='100,0,0,0'")}}},
      {7,
       L"Combo",
       159,
       2,
       {{"width", L"40"},
        {"padding", L"29,11,10,2"},
        {"textcolor.normal", L"FF6CB2E4"},
        {"flag.setcursor", L"1"},
        {"dropboxroundcorner", L"2,2"},
        {"dropbox", L"inset=\"2,2,2,2\" childpadding=\"1\" normalbkcolor=\"#ffffffff\" bordercolor=\"#ffbbcdd7\""},
        {"items", L"2"},
        {"current", L"0"}}},  // the built combo shows its first item
      SearchType(L"书名"),
      SearchType(L"作者"),
      {7, L"Edit", 111, 0, {{"width", L"148"}, {"notify.setfocus", L"1"}, {"textpadding.normal", L"0,10,2,2"}}},
      {6,
       L"Control",
       112,
       0,
       {{"width", L"46"},
        {"notify.click", L"1"},
        {"image.normal", Png(L"IDR_BTN_SEARCH", L"source='0,0,46,31'")},
        {"image.hot", Png(L"IDR_BTN_SEARCH", L"source='46,0,92,31'")}}},
      {6,
       L"Control",
       258,
       0,
       {{"width", L"63"},
        {"notify.click", L"1"},
        {"image.normal", Png(L"IDR_BTN_SEARCH", L"source='92,0,155,31'")},
        {"image.hot", Png(L"IDR_BTN_SEARCH", L"source='155,0,218,31'")}}},
      // The empty body and the status bar.
      {3, L"Control", 0, 0, {}},
      {3,
       L"HorizontalLayout",
       0,
       7,
       {{"height", L"26"}, {"inset", L"10,0,9,0"}, {"image.normal", Png(L"130")}, {"roundcorner", L"0,5"}}},
      {4,
       L"Button",
       107,
       0,
       {{"padding", L"0,7,0,0"}, {"text", L"VelmoTV"}, {"textcolor.normal", L"FF383838"}, {"width", L"50"}}},
      {4, L"Control", 108, 0, {{"padding", L"4,7,0,0"}, {"width", L"94"}, {"textcolor.normal", L"FF383838"}}},
      StatusLink(255, L"检查更新", L"0,7,0,0"),
      StatusLink(109, L"反馈意见", L"10,7,0,0"),
      {4, L"Control", 0, 0, {}},
      {4,
       L"Button",
       128,
       0,
       {{"visible", L"0"},
        {"textcolor.normal", L"FF0074BD"},
        {"textpadding.normal", L"23,5,0,0"},
        {"height", L"20"},
        {"padding", L"0,4,0,0"},
        {"image.normal", Png(L"359", L"corner='22,0,10,0'")},
        {"flag.setcursor", L"1"}}},
      {4,
       L"Button",
       135,
       0,
       {{"text", L"手机客户端下载"},
        {"textcolor.normal", L"FF0074BD"},
        {"textpadding.normal", L"17,1,0,0"},
        {"width", L"102"},
        {"height", L"15"},
        {"padding", L"10,7,0,0"},
        {"font.hot", L"underline12"},
        {"image.normal", Png(L"297", L"dest='0,0,10,15'")},
        {"flag.setcursor", L"1"}}},
  };
}

// The built tree in document order with each control's depth; the parts a
// tab item makes for itself are not elements of the document.
void Walk(TSControl* control, int level, std::vector<std::pair<int, TSControl*>>& out) {
  out.emplace_back(level, control);
  if (control->TypeCode() == kTypeTabItem) return;
  if (TSCombo* combo = dynamic_cast<TSCombo*>(control)) {
    // A combo keeps its elements as items, apart from its children.
    for (int i = 0; i < combo->ItemCount(); ++i) Walk(combo->ItemAt(i), level + 1, out);
  }
  if (TSContainer* container = dynamic_cast<TSContainer*>(control)) {
    for (int i = 0; i < container->ChildCount(); ++i) Walk(container->ChildAt(i), level + 1, out);
  }
}

// The children of |control|, with the items of a combo.
int ChildrenOf(TSControl* control) {
  TSContainer* container = dynamic_cast<TSContainer*>(control);
  TSCombo* combo = dynamic_cast<TSCombo*>(control);
  return (container != nullptr ? container->ChildCount() : 0) + (combo != nullptr ? combo->ItemCount() : 0);
}

TEST_F(MainSkinTest, EveryElementOfTheWindowAsTheTableLists) {
  const std::vector<SkinRow> rows = KimzuTree();
  std::vector<std::pair<int, TSControl*>> built;
  Walk(root_, 0, built);
  std::vector<TSControl*> lastAt(10, nullptr);  // the last control seen at each level
  for (size_t i = 0; i < rows.size(); ++i) {
    const SkinRow& row = rows[i];
    const std::string where = "row " + std::to_string(i) + " (" + Utf8(row.tag) + " " + std::to_string(row.id) + ")";
    SCOPED_TRACE(where);
    ASSERT_LT(i, built.size()) << where << ": not built";
    TSControl* control = built[i].second;
    ASSERT_EQ(built[i].first, row.level) << where << ": level";
    ASSERT_LT(static_cast<size_t>(row.level), lastAt.size());
    lastAt[row.level] = control;
    EXPECT_EQ(control->GetParent(), row.level == 0 ? nullptr : lastAt[row.level - 1]) << where << ": parent";
    EXPECT_EQ(control->GetManager(), &manager()) << where << ": manager";
    EXPECT_EQ(ChildrenOf(control), row.children) << where << ": children";
    if (row.id != 0) {
      EXPECT_EQ(ById(row.id), control) << where << ": looked up by id";
    }

    // The class: the one the tag's factory makes.
    std::unique_ptr<TSControl> fresh(ControlTags().Create(row.tag));
    ASSERT_NE(fresh, nullptr) << where << ": tag";
    EXPECT_TRUE(typeid(*control) == typeid(*fresh)) << where << ": class";

    std::map<std::string, std::wstring> want = Properties(fresh.get());
    want["id"] = std::to_wstring(row.id);
    for (const auto& set : row.set) {
      ASSERT_TRUE(want.count(set.first) == 1) << where << ": no property " << set.first;
      want[set.first] = set.second;
    }
    const std::map<std::string, std::wstring> got = Properties(control);
    for (const auto& w : want) {
      const auto g = got.find(w.first);
      ASSERT_TRUE(g != got.end()) << where << ": " << w.first;
      EXPECT_EQ(Utf8(g->second), Utf8(w.second)) << where << ", field " << w.first;
    }
  }
  EXPECT_EQ(built.size(), rows.size()) << "elements built";
}

// A rectangle, named for failure messages.
struct NamedRect {
  std::string name;
  RECT rect;
};

// The skin's elements that carry no id, found from their neighbours.
struct SkinParts {
  TSControl* title = nullptr;      // the title area (logo, name, tabs, mark, buttons)
  TSControl* mark = nullptr;       // the 150 x 64 picture before the button column
  TSControl* column = nullptr;     // the 348-wide column of window buttons and search row
  TSControl* buttonRow = nullptr;  // its first row
  TSControl* searchRow = nullptr;  // its second row
  TSControl* field = nullptr;      // the white search field holding combo and edit
  TSControl* body = nullptr;       // the empty body
  TSControl* status = nullptr;     // the status bar
};

// The child at |index| of |control|, or null.
TSControl* ChildOf(TSControl* control, int index) {
  TSContainer* container = control != nullptr ? dynamic_cast<TSContainer*>(control) : nullptr;
  return container != nullptr ? container->ChildAt(index) : nullptr;
}

// The elements without id of the tree in |manager|; all null when the ids they hang on are missing.
SkinParts FindParts(TSAnimationManager& manager) {
  SkinParts p;
  TSControl* logo = manager.ControlById(106);
  TSControl* link = manager.ControlById(107);
  TSControl* feedback = manager.ControlById(120);
  if (logo == nullptr || link == nullptr || feedback == nullptr) return p;
  p.title = logo->GetParent();
  p.mark = ChildOf(p.title, 4);
  p.buttonRow = feedback->GetParent();
  p.column = p.buttonRow->GetParent();
  p.searchRow = ChildOf(p.column, 1);
  p.field = manager.ControlById(159) != nullptr ? manager.ControlById(159)->GetParent() : nullptr;
  p.status = link->GetParent();
  p.body = ChildOf(p.status->GetParent(), 1);
  return p;
}

// A rectangle from its four edges.
RECT Rect(int l, int t, int r, int b) { return RECT{l, t, r, b}; }

// Where the layouts put the main window's elements in a client area of
// |width| x |height| whose root has |inset|: the skin's widths, heights and
// paddings added up from the frame's edges (a 1-pixel frame inside the
// root's inset). The title row's one stretchable spacer takes what the fixed
// elements (950 pixels with their paddings) leave, never less than nothing.
std::vector<std::pair<TSControl*, NamedRect>> ExpectedLayout(TSAnimationManager& m, int width, int height,
                                                             const RECT& inset) {
  const SkinParts p = FindParts(m);
  const int x0 = inset.left + 1, y0 = inset.top + 1;                    // inside the frame
  const int x1 = width - inset.right - 1, y1 = height - inset.bottom - 1;
  const int logoRight = x0 + 11 + 58 + 9;                               // logo with its paddings
  const int nameRight = logoRight + 90 + 9;                             // name column with its padding
  const int tabsRight = nameRight + 270;
  const int spacer = std::max(0, (x1 - x0) - (tabsRight - x0) - (150 + 5) - 348);
  const int column = tabsRight + spacer + 150 + 5;                      // the button column's left
  const int titleBottom = y0 + 77;
  const int statusTop = y1 - 26;
  // The window buttons from the column's right end: close 44, then the
  // visible one of maximise and restore, minimise, settings 32 each, feedback 33.
  const int columnRight = column + 348;
  TSControl* maximize = m.ControlById(103);
  const bool zoomed = maximize != nullptr && !maximize->IsVisible();
  std::vector<std::pair<TSControl*, NamedRect>> e = {
      {p.title, {"title area", Rect(x0, y0, x1, titleBottom)}},
      {m.ControlById(106), {"logo 106", Rect(x0 + 11, y0 + 9, x0 + 11 + 58, y0 + 9 + 58)}},
      {m.ControlById(239), {"name 239", Rect(logoRight, y0 + 15, logoRight + 73, y0 + 15 + 14)}},
      {m.ControlById(240), {"plate 240", Rect(logoRight, y0 + 15 + 14 + 7, logoRight + 84, y0 + 15 + 14 + 7 + 26)}},
      {m.ControlById(247), {"tabs 247", Rect(nameRight, y0, tabsRight, titleBottom)}},
      {m.ControlById(241), {"tab 241", Rect(nameRight, y0 + 2, nameRight + 90, titleBottom)}},
      {m.ControlById(242), {"tab 242", Rect(nameRight + 90, y0 + 2, nameRight + 180, titleBottom)}},
      {m.ControlById(243), {"tab 243", Rect(nameRight + 180, y0 + 2, tabsRight, titleBottom)}},
      {p.mark, {"mark", Rect(column - 5 - 150, y0 + 13, column - 5, y0 + 13 + 64)}},
      {p.column, {"button column", Rect(column, y0, columnRight, titleBottom)}},
      {p.buttonRow, {"button row", Rect(column, y0, columnRight, y0 + 31)}},
      {m.ControlById(105), {"close 105", Rect(columnRight - 44, y0, columnRight, y0 + 24)}},
      {m.ControlById(zoomed ? 104 : 103),
       {zoomed ? "restore 104" : "maximise 103", Rect(columnRight - 76, y0, columnRight - 44, y0 + 24)}},
      {m.ControlById(102), {"minimise 102", Rect(columnRight - 108, y0, columnRight - 76, y0 + 24)}},
      {m.ControlById(101), {"settings 101", Rect(columnRight - 140, y0, columnRight - 108, y0 + 24)}},
      {m.ControlById(120), {"feedback 120", Rect(columnRight - 173, y0, columnRight - 140, y0 + 24)}},
      {p.searchRow, {"search row", Rect(column, y0 + 31, column + 338, y0 + 62)}},
      {p.field, {"search field", Rect(column, y0 + 31, column + 229, y0 + 62)}},
      {m.ControlById(159), {"combo 159", Rect(column + 29, y0 + 31 + 11, column + 29 + 40, y0 + 62 - 2)}},
      {m.ControlById(111), {"edit 111", Rect(column + 29 + 40 + 10, y0 + 31, column + 29 + 40 + 10 + 148, y0 + 62)}},
      {m.ControlById(112), {"search 112", Rect(column + 229, y0 + 31, column + 229 + 46, y0 + 62)}},
      {m.ControlById(258), {"search 258", Rect(column + 229 + 46, y0 + 31, column + 338, y0 + 62)}},
      {p.body, {"body", Rect(x0, titleBottom, x1, statusTop)}},
      {p.status, {"status bar", Rect(x0, statusTop, x1, y1)}},
      {m.ControlById(107), {"link 107", Rect(x0 + 10, statusTop + 7, x0 + 10 + 50, y1)}},
      {m.ControlById(108), {"blank 108", Rect(x0 + 10 + 50 + 4, statusTop + 7, x0 + 10 + 50 + 4 + 94, y1)}},
      {m.ControlById(255), {"link 255", Rect(x0 + 158, statusTop + 7, x0 + 158 + 50, y1)}},
      {m.ControlById(109), {"link 109", Rect(x0 + 208 + 10, statusTop + 7, x0 + 208 + 10 + 50, y1)}},
      {m.ControlById(135), {"link 135", Rect(x1 - 9 - 102, statusTop + 7, x1 - 9, statusTop + 7 + 15)}},
  };
  return e;
}

TEST_F(MainSkinTest, LayoutAtTheWindowSize) {
  root_->Place(0, 0, 1022, 600);
  // Every element where the layout rules put it (see ExpectedLayout): the
  // title row from the left inside the 1-pixel frame, the window buttons and
  // the search row at its right end, the status bar at the bottom frame
  // with its links from the left and the download link at its right end.
  for (const auto& e : ExpectedLayout(manager(), 1022, 600, RECT{0, 0, 0, 0})) {
    ASSERT_NE(e.first, nullptr) << e.second.name;
    const RECT r = e.first->GetRect();
    EXPECT_TRUE(::EqualRect(&r, &e.second.rect)) << e.second.name << ": " << RectOf(r) << ", wanted "
                                                 << RectOf(e.second.rect);
  }
  // The figures at this size, as a check of the rules above.
  const struct {
    int id;
    RECT want;
  } placed[] = {
      {106, {12, 10, 70, 68}},     {239, {79, 16, 152, 30}},    {240, {79, 37, 163, 63}},
      {247, {178, 1, 448, 78}},    {241, {178, 3, 268, 78}},    {242, {268, 3, 358, 78}},
      {243, {358, 3, 448, 78}},    {107, {11, 580, 61, 599}},   {108, {65, 580, 159, 599}},
      {255, {159, 580, 209, 599}}, {109, {219, 580, 269, 599}}, {135, {910, 580, 1012, 595}},
      {105, {977, 1, 1021, 25}},   {103, {945, 1, 977, 25}},    {102, {913, 1, 945, 25}},
      {120, {848, 1, 881, 25}},    {112, {902, 32, 948, 63}},   {258, {948, 32, 1011, 63}},
  };
  for (const auto& p : placed) {
    const RECT r = ById(p.id)->GetRect();
    EXPECT_TRUE(::EqualRect(&r, &p.want)) << p.id << ": " << RectOf(r);
  }
  const RECT status = ById(108)->GetParent()->GetRect();
  EXPECT_EQ(status.bottom, 599);
  EXPECT_EQ(status.top, 599 - 26);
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
using kimzu_test::Channel;
using kimzu_test::WhiteOver;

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

// --- The main window's layout at three sizes ------------------------------------------------

// Checks that |hwnd|'s window region is its whole |width| x |height| client
// area with the four corners rounded by a 5-pixel ellipse.
void ExpectRoundedRegion(HWND hwnd, int width, int height) {
  HRGN region = ::CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(region, nullptr);
  const int kind = ::GetWindowRgn(hwnd, region);
  EXPECT_EQ(kind, COMPLEXREGION);
  RECT box = {};
  ::GetRgnBox(region, &box);
  const RECT whole = {0, 0, width, height};
  EXPECT_TRUE(::EqualRect(&box, &whole)) << RectOf(box);
  // Just outside and just inside each corner, and the middle of each edge.
  const struct {
    const char* corner;
    POINT outside;
    POINT inside;
  } corners[] = {{"top left", {0, 0}, {2, 2}},
                 {"top right", {width - 1, 0}, {width - 3, 2}},
                 {"bottom left", {0, height - 1}, {2, height - 3}},
                 {"bottom right", {width - 1, height - 1}, {width - 3, height - 3}}};
  for (const auto& c : corners) {
    EXPECT_FALSE(::PtInRegion(region, c.outside.x, c.outside.y)) << c.corner;
    EXPECT_TRUE(::PtInRegion(region, c.inside.x, c.inside.y)) << c.corner;
    // Beside the cut: the edges run straight from 3 pixels off the corner.
    EXPECT_TRUE(::PtInRegion(region, c.outside.x == 0 ? 3 : width - 4, c.outside.y)) << c.corner;
    EXPECT_TRUE(::PtInRegion(region, c.outside.x, c.outside.y == 0 ? 3 : height - 4)) << c.corner;
  }
  // Nothing outside the client area; everything but the 3 x 3 corners inside.
  HRGN rest = ::CreateRectRgn(0, 0, width, height);
  HRGN cut = ::CreateRectRgn(0, 0, 0, 0);
  const POINT cornerAt[] = {{0, 0}, {width - 3, 0}, {0, height - 3}, {width - 3, height - 3}};
  for (const POINT& at : cornerAt) {
    HRGN square = ::CreateRectRgn(at.x, at.y, at.x + 3, at.y + 3);
    ::CombineRgn(rest, rest, square, RGN_DIFF);
    ::DeleteObject(square);
  }
  EXPECT_EQ(::CombineRgn(cut, rest, region, RGN_DIFF), NULLREGION) << "a part of the window lies outside its region";
  HRGN all = ::CreateRectRgn(0, 0, width, height);
  EXPECT_EQ(::CombineRgn(cut, region, all, RGN_DIFF), NULLREGION) << "the region reaches past the window";
  ::DeleteObject(all);
  ::DeleteObject(cut);
  ::DeleteObject(rest);
  ::DeleteObject(region);
}

// The shown main window at 1022 x 600 (its first size), at the minimum
// 950 x 400 and maximised on the screen: every element where the layout
// rules put it, the window region rounded at every size.
TEST(MainWindowSize, LayoutAndRoundedRegionAtThreeSizes) {
  ShownMainWindow main;
  const HWND hwnd = main.hwnd();
  ASSERT_NE(hwnd, nullptr);
  ASSERT_TRUE(main.Show());
  TSContainer* root = dynamic_cast<TSContainer*>(main.ById(216));
  ASSERT_NE(root, nullptr);
  RECT work = {};
  ASSERT_TRUE(::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  const struct {
    const char* name;
    int width, height;  // 0: maximised
  } sizes[] = {{"1022 x 600", 1022, 600}, {"minimum", 950, 400}, {"maximised", 0, 0}, {"restored", 1022, 600}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.name);
    if (size.width == 0) {
      // Maximised by the system: sized and placed from the window's answer
      // to WM_GETMINMAXINFO, then laid out and painted. Only the paint is
      // let through here: without a window manager on the test display the
      // X server later reports the window's old size back, which no
      // desktop does.
      ::ShowWindow(hwnd, SW_MAXIMIZE);
      ::UpdateWindow(hwnd);
    } else {
      if (::IsZoomed(hwnd)) ::ShowWindow(hwnd, SW_RESTORE);
      ::SetWindowPos(hwnd, nullptr, 0, 0, size.width, size.height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
      main.Refresh();
    }
    RECT client, window;
    ::GetClientRect(hwnd, &client);
    ::GetWindowRect(hwnd, &window);
    const RECT inset = root->Inset();
    if (size.width == 0) {
      // Maximised: the window starts its sizing frame before the work
      // area's top-left corner, and the root's inset takes back on each side
      // what lies beyond the work area, no more.
      EXPECT_TRUE(::IsZoomed(hwnd));
      const int frame = work.left - window.left;
      EXPECT_GT(frame, 0);
      EXPECT_EQ(window.top, work.top - frame);
      // The maximum track size is the work area plus the frame once.
      EXPECT_EQ(window.right, work.right);
      EXPECT_EQ(window.bottom, work.bottom);
      EXPECT_EQ(inset.left, frame);
      EXPECT_EQ(inset.top, frame);
      EXPECT_EQ(inset.right, 0);
      EXPECT_EQ(inset.bottom, 0);
      EXPECT_FALSE(main.ById(103)->IsVisible());
      EXPECT_TRUE(main.ById(104)->IsVisible());
    } else {
      EXPECT_FALSE(::IsZoomed(hwnd));
      EXPECT_EQ(client.right, size.width);
      EXPECT_EQ(client.bottom, size.height);
      EXPECT_EQ(inset.left + inset.top + inset.right + inset.bottom, 0);
      EXPECT_TRUE(main.ById(103)->IsVisible());
      EXPECT_FALSE(main.ById(104)->IsVisible());
    }
    // No native frame: the client area is the whole window.
    EXPECT_EQ(client.right, window.right - window.left);
    EXPECT_EQ(client.bottom, window.bottom - window.top);
    const RECT rootRect = root->GetRect();
    EXPECT_TRUE(::EqualRect(&rootRect, &client)) << RectOf(rootRect);
    for (const auto& e : ExpectedLayout(main.manager(), client.right, client.bottom, inset)) {
      ASSERT_NE(e.first, nullptr) << e.second.name;
      const RECT got = e.first->GetRect();
      EXPECT_TRUE(::EqualRect(&got, &e.second.rect))
          << e.second.name << ": " << RectOf(got) << ", wanted " << RectOf(e.second.rect);
    }
    ExpectRoundedRegion(hwnd, client.right, client.bottom);
  }
}

// The window cannot be made smaller than the skin's minimum of 950 x 400.
TEST(MainWindowSize, CannotBeSizedBelowTheMinimum) {
  ShownMainWindow main;
  const HWND hwnd = main.hwnd();
  ASSERT_NE(hwnd, nullptr);
  MINMAXINFO info = {};
  info.ptMaxTrackSize = {5000, 5000};
  ::SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 950);
  EXPECT_EQ(info.ptMinTrackSize.y, 400);
  const struct {
    int width, height;
    int wantWidth, wantHeight;
  } tries[] = {{600, 300, 950, 400}, {949, 399, 950, 400}, {100, 800, 950, 800}, {1000, 10, 1000, 400},
               {950, 400, 950, 400}, {1100, 700, 1100, 700}};
  for (const auto& t : tries) {
    ::SetWindowPos(hwnd, nullptr, 0, 0, t.width, t.height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    main.Refresh();
    RECT r;
    ::GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.right - r.left, t.wantWidth) << t.width << " x " << t.height;
    EXPECT_EQ(r.bottom - r.top, t.wantHeight) << t.width << " x " << t.height;
    ExpectRoundedRegion(hwnd, t.wantWidth, t.wantHeight);
  }
}

// --- The main window against its reference picture ------------------------------------------

// The named regions of the main window's picture at |width| x |height|, from
// the large areas to the small ones: each pixel belongs to the last region
// that holds it, so a fault is reported in the one region it touches.
// Empty when the tree lacks one of the large areas.
std::vector<NamedRect> PictureRegions(TSAnimationManager& m, int width, int height) {
  const SkinParts p = FindParts(m);
  if (p.body == nullptr || p.title == nullptr || p.status == nullptr || p.mark == nullptr || p.field == nullptr) {
    return {};
  }
  std::vector<NamedRect> regions = {
      {"body", p.body->GetRect()},
      {"title area", p.title->GetRect()},
      {"status bar", p.status->GetRect()},
      {"outer frame top", Rect(0, 0, width, 1)},
      {"outer frame bottom", Rect(0, height - 1, width, height)},
      {"outer frame left", Rect(0, 0, 1, height)},
      {"outer frame right", Rect(width - 1, 0, width, height)},
      {"inner frame top", Rect(1, 1, width - 1, 2)},
      {"inner frame bottom", Rect(1, height - 2, width - 1, height - 1)},
      {"inner frame left", Rect(1, 1, 2, height - 1)},
      {"inner frame right", Rect(width - 2, 1, width - 1, height - 1)},
      {"corner top left", Rect(0, 0, 6, 6)},
      {"corner top right", Rect(width - 6, 0, width, 6)},
      {"corner bottom left", Rect(0, height - 6, 6, height)},
      {"corner bottom right", Rect(width - 6, height - 6, width, height)},
      {"mark", p.mark->GetRect()},
      {"search field", p.field->GetRect()},
  };
  const struct {
    int id;
    const char* name;
  } controls[] = {{106, "logo tile 106"},    {239, "name plate 239"},   {240, "plate 240"},
                  {241, "tab 241"},          {242, "tab 242"},          {243, "tab 243"},
                  {120, "feedback 120"},     {101, "settings 101"},     {102, "minimise 102"},
                  {103, "maximise 103"},     {104, "restore 104"},      {105, "close 105"},
                  {159, "search type 159"},  {111, "search box 111"},   {112, "search 112"},
                  {258, "search 258"},       {107, "status text 107"},  {108, "status blank 108"},
                  {255, "status text 255"},  {109, "status text 109"},  {135, "status text 135"}};
  for (const auto& c : controls) {
    TSControl* control = m.ControlById(c.id);
    if (control != nullptr && control->IsVisible()) regions.push_back({c.name, control->GetRect()});
  }
  return regions;
}

// One region's outcome of a comparison.
struct RegionDifference {
  std::string name;
  int pixels = 0;     // the pixels the region owns
  int differing = 0;  // of which differ by more than the tolerance
  int allowed = 0;    // what the region forgives
};

// Pixels differ when a colour channel differs by more than this.
const int kChannelTolerance = 24;

// Two pixels (0xRRGGBB) differ beyond the tolerance.
bool Differ(DWORD a, DWORD b) { return !Near(a, b, kChannelTolerance); }

// Compares two pictures of one size region by region. A region fails when
// more of its pixels differ than 1 % of it or 16 pixels, whichever is fewer.
std::vector<RegionDifference> ComparePictures(const TSImage& want, const TSImage& got,
                                              const std::vector<NamedRect>& regions) {
  const int width = want.width, height = want.height;
  std::vector<int> owner(static_cast<size_t>(width) * height, -1);
  for (size_t i = 0; i < regions.size(); ++i) {
    const RECT& r = regions[i].rect;
    for (int y = std::max<int>(0, r.top); y < std::min<int>(height, r.bottom); ++y) {
      for (int x = std::max<int>(0, r.left); x < std::min<int>(width, r.right); ++x) owner[y * width + x] = static_cast<int>(i);
    }
  }
  std::vector<RegionDifference> out(regions.size());
  for (size_t i = 0; i < regions.size(); ++i) out[i].name = regions[i].name;
  for (int i = 0; i < width * height; ++i) {
    if (owner[i] < 0) continue;
    RegionDifference& d = out[owner[i]];
    ++d.pixels;
    if (Differ(want.bits[i] & 0xFFFFFF, got.bits[i] & 0xFFFFFF)) ++d.differing;
  }
  for (RegionDifference& d : out) d.allowed = std::min(d.pixels / 100, 16);
  return out;
}

// The names of the failing regions.
std::vector<std::string> Failing(const std::vector<RegionDifference>& differences) {
  std::vector<std::string> names;
  for (const RegionDifference& d : differences) {
    if (d.differing > d.allowed) names.push_back(d.name);
  }
  return names;
}

// The pixels of |got| dimmed, with those that differ from |want| in red.
std::unique_ptr<TSImage> DifferencePicture(const TSImage& want, const TSImage& got) {
  std::unique_ptr<TSImage> out = CreateImage(got.width, got.height);
  if (out == nullptr) return nullptr;
  for (int i = 0; i < got.width * got.height; ++i) {
    const DWORD g = got.bits[i] & 0xFFFFFF;
    out->bits[i] = Differ(want.bits[i] & 0xFFFFFF, g) ? 0xFF0000 : WhiteOver(g, 170);
  }
  return out;
}

// A copy of |image|, or null.
std::unique_ptr<TSImage> Copy(const TSImage& image) {
  std::unique_ptr<TSImage> copy = CreateImage(image.width, image.height);
  if (copy != nullptr) std::copy(image.bits, image.bits + image.width * image.height, copy->bits);
  return copy;
}

// The committed reference picture of the main window shown at 1022 x 600.
// To make a new one after a deliberate change of the skin, run the test with
// the environment variable KIMZU_UPDATE_REFERENCE=1: it then writes the
// picture it sees into the source tree instead of comparing.
const char kReferencePicture[] = "tests/app/reference/main-window-1022x600.png";

// The main window shown by the show command at 1022 x 600 looks, region by
// region, like its reference picture.
TEST(MainWindowPicture, MatchesTheReferenceRegionByRegion) {
  ShownMainWindow main;
  ASSERT_NE(main.hwnd(), nullptr);
  ASSERT_TRUE(main.Show());
  std::unique_ptr<TSImage> picture = CaptureClient(main.hwnd());
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(picture->width, 1022);
  ASSERT_EQ(picture->height, 600);

  wchar_t update[8] = {};
  if (::GetEnvironmentVariableW(L"KIMZU_UPDATE_REFERENCE", update, 8) > 0 && std::wstring(update) == L"1") {
    const std::wstring path = kimzu_test::SourcePath(kReferencePicture);
    ASSERT_TRUE(kimzu_test::WriteWholeFile(path, PngOf(*picture)));
    std::printf("reference picture written to %s\n", Utf8(path).c_str());
    return;
  }
  const std::string png = kimzu_test::ReadFileBytesOrEmpty(kimzu_test::SourcePath(kReferencePicture));
  ASSERT_FALSE(png.empty()) << kReferencePicture << " is missing; KIMZU_UPDATE_REFERENCE=1 writes it";
  std::unique_ptr<TSImage> reference =
      DecodeImage(reinterpret_cast<const unsigned char*>(png.data()), png.size(), 0);
  ASSERT_NE(reference, nullptr);
  ASSERT_EQ(reference->width, picture->width);
  ASSERT_EQ(reference->height, picture->height);

  const std::vector<NamedRect> regions = PictureRegions(main.manager(), 1022, 600);
  ASSERT_FALSE(regions.empty());
  const std::vector<RegionDifference> differences = ComparePictures(*reference, *picture, regions);
  int owned = 0;
  for (const RegionDifference& d : differences) {
    EXPECT_GT(d.pixels, 0) << d.name << " is hidden by smaller regions";
    owned += d.pixels;
  }
  EXPECT_EQ(owned, 1022 * 600);  // every pixel is in some region
  const std::vector<std::string> failing = Failing(differences);
  if (!failing.empty()) {
    const std::wstring seen = kimzu_test::BuildPath("tests/main-window-seen.png");
    const std::wstring marked = kimzu_test::BuildPath("tests/main-window-difference.png");
    kimzu_test::WriteWholeFile(seen, PngOf(*picture));
    std::unique_ptr<TSImage> difference = DifferencePicture(*reference, *picture);
    if (difference != nullptr) kimzu_test::WriteWholeFile(marked, PngOf(*difference));
    std::string report;
    for (const RegionDifference& d : differences) {
      if (d.differing > d.allowed) {
        report += "\n  " + d.name + ": " + std::to_string(d.differing) + " of " + std::to_string(d.pixels) +
                  " pixels differ (" + std::to_string(d.allowed) + " allowed)";
      }
    }
    ADD_FAILURE() << "the window differs from " << kReferencePicture << " in" << report << "\nseen: " << Utf8(seen)
                  << "\ndifferences in red: " << Utf8(marked);
  }
}

// The comparison finds a lost frame line, a missing text and a tab moved by
// one pixel, each in its own region, and nothing in an untouched picture.
TEST(MainWindowPicture, ComparisonReportsTheDamagedRegion) {
  ShownMainWindow main;
  ASSERT_NE(main.hwnd(), nullptr);
  ASSERT_TRUE(main.Show());
  std::unique_ptr<TSImage> picture = CaptureClient(main.hwnd());
  ASSERT_NE(picture, nullptr);
  const int width = picture->width;
  const std::vector<NamedRect> regions = PictureRegions(main.manager(), width, picture->height);
  ASSERT_FALSE(regions.empty());
  EXPECT_TRUE(Failing(ComparePictures(*picture, *picture, regions)).empty());

  ASSERT_NE(main.ById(255), nullptr);
  ASSERT_NE(main.ById(242), nullptr);
  const RECT text = main.ById(255)->GetRect();
  const RECT tab = main.ById(242)->GetRect();
  const struct {
    const char* damage;
    std::function<void(TSImage&)> apply;
    const char* region;
  } cases[] = {
      {"the top frame line painted over with the colour under it",
       [&](TSImage& p) {
         for (int x = 50; x < width - 50; ++x) p.bits[x] = p.bits[2 * width + x];
       },
       "outer frame top"},
      {"the text of link 255 erased with the bar's colour beside it",
       [&](TSImage& p) {
         for (int y = text.top; y < text.bottom; ++y) {
           for (int x = text.left; x < text.right; ++x) p.bits[y * width + x] = p.bits[y * width + text.left - 3];
         }
       },
       "status text 255"},
      {"tab 242 moved right by one pixel",
       [&](TSImage& p) {
         for (int y = tab.top; y < tab.bottom; ++y) {
           for (int x = tab.right - 1; x > tab.left; --x) p.bits[y * width + x] = p.bits[y * width + x - 1];
         }
       },
       "tab 242"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TSImage> damaged = Copy(*picture);
    ASSERT_NE(damaged, nullptr);
    c.apply(*damaged);
    const std::vector<std::string> failing = Failing(ComparePictures(*picture, *damaged, regions));
    ASSERT_EQ(failing.size(), 1u) << c.damage;
    EXPECT_EQ(failing[0], c.region) << c.damage;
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
  // The inset takes back on each side what lies beyond the work area:
  // placed past it by 2, 1, 1 and 1 pixels, and as the maximum track size
  // ends a maximised window, at the right and bottom edges.
  RECT work = {};
  ASSERT_TRUE(::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  const struct {
    RECT beyond;  // how far the window passes each edge of the work area
  } places[] = {{{2, 1, 1, 1}}, {{3, 3, 0, 0}}};
  RECT inset = {};
  for (const auto& p : places) {
    const RECT want = {work.left - p.beyond.left, work.top - p.beyond.top, work.right + p.beyond.right,
                       work.bottom + p.beyond.bottom};
    ::SetWindowPos(hwnd, nullptr, want.left, want.top, want.right - want.left, want.bottom - want.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    RECT got = {};
    ::GetWindowRect(hwnd, &got);
    ASSERT_TRUE(::EqualRect(&got, &want)) << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    ::SendMessageW(hwnd, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(want.right - want.left, want.bottom - want.top));
    EXPECT_FALSE(maximize->IsVisible());
    EXPECT_TRUE(restore->IsVisible());
    inset = root->Inset();
    EXPECT_EQ(inset.left, p.beyond.left);
    EXPECT_EQ(inset.top, p.beyond.top);
    EXPECT_EQ(inset.right, p.beyond.right);
    EXPECT_EQ(inset.bottom, p.beyond.bottom);
  }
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
