// TSTabCtrl and TSTabItem: a row (or column) of tabs in one option group.
#pragma once

#include <memory>
#include <string>

#include "ui/controls/Container.h"
#include "ui/controls/Option.h"

namespace Tessera {

// Type codes of the tab control and its items (TypeCode and CastTo).
enum TSTabTypeCode {
  kTypeTabCtrl = 13,
  kTypeTabItem = 14,
};

class TSTabItem;

// TSTabCtrl holds tab items only and lays them out in a row, or in a column
// when "vertical" is "true". It puts every item into its option group, gives
// every item (also those added later) its "item" attribute list, records the
// selected and the previously selected item, raises the selected item above
// its neighbours ("topmost") and reports each selection with the
// selection-changed notification. It is visible only while it holds an item.
// It never shows or hides pages: Refresh repaints the page whose id the
// selected item names.
class TSTabCtrl : public TSContainer {
 public:
  TSTabCtrl() = default;
  // Clears the items' pointers back to it before they go.
  ~TSTabCtrl() override;

  // --- Type ---
  int TypeCode() const override { return kTypeTabCtrl; }
  TSControl* CastTo(int code) override;

  // --- The item list (items only) ---
  bool AddChild(TSControl* control) override;
  bool InsertChild(TSControl* control, int index) override;
  bool ReplaceChildAt(int index, TSControl* control) override;
  bool RemoveChild(TSControl* control) override;
  void RemoveAllChildren() override;

  // --- Tabs ---
  // Repaints the page named by the selected item's "controlid" and the tab control.
  virtual void Refresh();
  // Reserved; does nothing.
  virtual void Reserved() {}
  // |item| became selected: it goes on top of its neighbours, the one
  // selected before comes down, and the selection-changed notification goes out.
  virtual void ItemSelected(TSTabItem* item);

  TSTabItem* SelectedItem() const { return selectedItem_; }
  TSTabItem* PreviousItem() const { return previousItem_; }
  int Group() const { return group_; }
  bool IsVertical() const { return vertical_; }
  const std::wstring& ItemAttributes() const { return itemAttributes_; }

  // --- TSControl ---
  void DescribeAccess(TSAccessInfo& info) const override;
  bool IsVisible() const override;
  void Place(int l, int t, int r, int b) override;
  // The attributes this class adds to its base class's.
  static const TSAttributeTable& Attributes();
  const TSAttributeTable& AttributeTable() const override { return Attributes(); }

 private:
  // The item behind |control|, or null when it is none.
  static TSTabItem* AsItem(TSControl* control);
  // Makes an item just put into the list one of this tab control's.
  void Adopt(TSTabItem* item);
  // An item is leaving the list: no pointer to it stays, neither way.
  void Disown(TSTabItem* item);
  // Moves every item into the group, their selections applied again.
  void SetGroup(int group);

  bool vertical_ = false;          // "vertical"
  std::wstring itemAttributes_;    // "item"
  TSTabItem* selectedItem_ = nullptr;
  TSTabItem* previousItem_ = nullptr;
  int group_ = 0;                  // "group"

  friend class TSTabItem;
};

// TSTabItem is an option inside a tab control, made of three plain parts
// side by side: an icon, the text and an "expand" button. The parts are
// built once, when the tree is ready, and pass mouse enter and leave, key up,
// wheel and activation on to the item: a click on the icon or the text is a
// click on the item, a click on the expand part reports the expand
// notification and selects nothing. Selection needs a group; selecting an
// item deselects the others of its group and tells the tab control.
class TSTabItem : public TSOption {
 public:
  // Passes mouse enter, wheel and key up on to its parent.
  TSTabItem();
  // Leaves its tab control's records.
  ~TSTabItem() override;

  // --- Type ---
  int TypeCode() const override { return kTypeTabItem; }
  TSControl* CastTo(int code) override;

  // --- Tab ---
  TSTabCtrl* TabCtrl() const { return tabCtrl_; }
  int ControlId() const { return controlId_; }
  // The parts (null until the tree is ready).
  TSControl* IconPart() const { return iconPart_; }
  TSControl* TextPart() const { return textPart_; }
  TSControl* ExpandPart() const { return expandPart_; }
  // Raises the item above its neighbours, or takes it down again.
  void SetTopmost(bool topmost);
  // Selects the item again when it is selected (after a group change).
  void ReapplySelection();

  // --- TSOption ---
  void SetSelected(bool selected) override;
  bool Activate(TSEvent& event) override;

  // --- TSControl ---
  void DescribeAccess(TSAccessInfo& info) const override;
  void OnTreeReady() override;
  void OnMouseEnter(TSEvent& event) override;
  void OnMouseLeave(TSEvent& event) override;
  // After keyboard use, the arrow keys focus and select the neighbouring tab.
  void OnKeyDown(TSEvent& event) override;
  void Place(int l, int t, int r, int b) override;
  void PaintText(HDC) override {}
  void SetText(const std::wstring& text) override;
  // The attributes this class adds to its base class's.
  static const TSAttributeTable& Attributes();
  const TSAttributeTable& AttributeTable() const override { return Attributes(); }

 private:
  // Makes one part that passes its events on to the item.
  static std::unique_ptr<TSControl> MakePart(bool visible);

  bool showIcon_ = false;         // "showicon"
  bool showExpand_ = false;       // "showexpand"
  bool expandOnHover_ = false;    // "entershowexpand"
  bool partsBuilt_ = false;
  TSControl* iconPart_ = nullptr;    // children of the item once built
  TSControl* textPart_ = nullptr;
  TSControl* expandPart_ = nullptr;
  std::wstring iconAttributes_;   // "iconattr"
  std::wstring textAttributes_;   // "textattr"
  std::wstring expandAttributes_; // "expandattr"
  TSTabCtrl* tabCtrl_ = nullptr;  // the tab control holding the item
  int controlId_ = 0;             // "controlid": the page it stands for

  friend class TSTabCtrl;
};

}  // namespace Tessera
