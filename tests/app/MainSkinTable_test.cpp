// Tests of the main window's skin document as the program builds it: the
// whole control tree against one table, element by element.
#include "tests/app/MainSkinFixture.h"

namespace Tessera {
namespace main_skin {
namespace {

// --- The whole control tree against one table ----------------------------------------------

// |value| as eight upper-case hexadecimal digits.
std::wstring Hex(DWORD value) {
  wchar_t text[16];
  ::wsprintfW(text, L"%08X", static_cast<unsigned>(value));
  return text;
}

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

}  // namespace
}  // namespace main_skin
}  // namespace Tessera
