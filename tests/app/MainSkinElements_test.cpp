// Tests of the main window's skin document as the program builds it: the
// window settings, fonts and scroll bar sets, the logo, name plate and
// status-bar buttons, and the title tabs of group 101.
#include "tests/app/MainSkinFixture.h"

namespace Tessera {
namespace main_skin {
namespace {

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

}  // namespace
}  // namespace main_skin
}  // namespace Tessera
