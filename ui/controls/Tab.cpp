// TSTabCtrl and TSTabItem: a row (or column) of tabs in one option group.
#include "ui/controls/Tab.h"

#include <algorithm>
#include <vector>

#include "ui/core/Accessible.h"
#include "ui/core/AnimationManager.h"

namespace Tessera {

// --- TSTabCtrl --------------------------------------------------------------------------------

TSTabCtrl::~TSTabCtrl() { RemoveAllChildren(); }

// CastTo answers the tab control's own code and the codes of TSContainer and TSControl. It returns
// null for kTypeTabItem, so AsItem rejects a tab control.
TSControl* TSTabCtrl::CastTo(int code) {
  return code == kTypeTabCtrl || code == kTypeContainer || code == kTypeControl ? this : nullptr;
}

// AsItem uses CastTo instead of dynamic_cast. A null control stays null, and a control whose
// CastTo does not answer kTypeTabItem yields null.
TSTabItem* TSTabCtrl::AsItem(TSControl* control) {
  // Only TSTabItem answers its type code.
  return control != nullptr ? static_cast<TSTabItem*>(control->CastTo(kTypeTabItem)) : nullptr;
}

// AddChild appends by inserting at ChildCount(), so the checks and the adoption in InsertChild
// cover both ways in.
bool TSTabCtrl::AddChild(TSControl* control) { return InsertChild(control, ChildCount()); }

// InsertChild rejects non-items, items that already have any tab control (this one or another) and
// duplicates. The base insert runs before Adopt, so a failed insert leaves the item's tabCtrl_
// untouched.
bool TSTabCtrl::InsertChild(TSControl* control, int index) {
  TSTabItem* item = AsItem(control);
  // An item is held by one tab control, once.
  if (item == nullptr || item->tabCtrl_ != nullptr || IndexOfChild(item) >= 0) return false;
  if (!TSContainer::InsertChild(item, index)) return false;
  Adopt(item);
  return true;
}

// ReplaceChildAt uses the same admission rules as InsertChild. The old item is disowned before the
// base replace, so neither selection record can still point at it once it has left the list.
bool TSTabCtrl::ReplaceChildAt(int index, TSControl* control) {
  TSTabItem* item = AsItem(control);
  if (item == nullptr || item->tabCtrl_ != nullptr || IndexOfChild(item) >= 0) return false;
  TSControl* old = ChildAt(index);
  if (old == nullptr) return false;
  if (TSTabItem* oldItem = AsItem(old)) Disown(oldItem);
  if (!TSContainer::ReplaceChildAt(index, item)) return false;
  SetLayoutDirty();
  Adopt(item);
  return true;
}

// RemoveChild handles only a control that is in the list. Disown runs before the base removal,
// while the item is still listed, and clears any selection record naming it.
bool TSTabCtrl::RemoveChild(TSControl* control) {
  if (control == nullptr || IndexOfChild(control) < 0) return false;
  if (TSTabItem* item = AsItem(control)) Disown(item);
  if (!TSContainer::RemoveChild(control)) return false;
  RequestLayout();  // the last item gone hides the tab control
  return true;
}

// RemoveAllChildren disowns every item while the list is still intact, then resets both records
// before the base empties the list.
void TSTabCtrl::RemoveAllChildren() {
  for (TSControl* child : children_) {
    if (TSTabItem* item = AsItem(child)) Disown(item);
  }
  selectedItem_ = nullptr;
  previousItem_ = nullptr;
  TSContainer::RemoveAllChildren();
}

// Adopt sets the back pointer first, so that ReapplySelection, through SetSelected, can reach
// ItemSelected on this control. Group 0 leaves the item's own group alone. Example: group_ is 3
// and the item was selected in group 5; it moves to 3 and is selected again there, which deselects
// the other members of group 3.
void TSTabCtrl::Adopt(TSTabItem* item) {
  item->tabCtrl_ = this;
  if (group_ != 0 && item->Group() != group_) {
    item->SetGroup(group_);
    item->ReapplySelection();
  }
  // The attribute list is applied on every adoption, so items added after "item" was set get it
  // too. An empty list is skipped.
  if (!itemAttributes_.empty()) item->ApplyAttributes(itemAttributes_);
  RequestLayout();  // the first item shows the tab control
  Refresh();
}

// Disown clears only the records that match this item, plus the back pointer. It does not touch
// the child list, so the caller must also remove or replace the item.
void TSTabCtrl::Disown(TSTabItem* item) {
  if (selectedItem_ == item) selectedItem_ = nullptr;
  if (previousItem_ == item) previousItem_ = nullptr;
  item->tabCtrl_ = nullptr;
}

// SetGroup walks a copy of the list because ReapplySelection can run sinks that change children_.
// With group 0, ReapplySelection stores the item as unselected and SetSelected(true) returns at
// once, so a selected item ends up unselected.
void TSTabCtrl::SetGroup(int group) {
  group_ = group;
  for (TSControl* child : std::vector<TSControl*>(children_)) {
    if (IndexOfChild(child) < 0) continue;  // a sink took it out meanwhile
    TSTabItem* item = AsItem(child);
    if (item == nullptr) continue;
    item->SetGroup(group);
    item->ReapplySelection();
  }
}

// Refresh looks up the page through the manager by the selected item's controlid. With id 0, no
// manager or no page found, only the tab control repaints.
void TSTabCtrl::Refresh() {
  if (selectedItem_ != nullptr && selectedItem_->ControlId() != 0 && manager_ != nullptr) {
    if (TSControl* page = manager_->ControlById(selectedItem_->ControlId())) page->Invalidate();
  }
  Invalidate();
}

// ItemSelected ignores items that are not in this list. Reselecting the current item makes
// previousItem_ equal it and skips SetTopmost(false), so the item stays on top.
void TSTabCtrl::ItemSelected(TSTabItem* item) {
  if (item == nullptr || IndexOfChild(item) < 0) return;
  previousItem_ = selectedItem_;
  selectedItem_ = item;
  if (previousItem_ != nullptr && previousItem_ != item) previousItem_->SetTopmost(false);
  item->SetTopmost(true);
  Refresh();
  SendNotify(kNotifySelectChanged);  // last: a sink may change the tree
}

// An empty tab control reports itself invisible whatever its own visibility. This is why adding
// and removing items requests layout.
bool TSTabCtrl::IsVisible() const { return ChildCount() > 0 && TSContainer::IsVisible(); }

// Place gets the work rectangle from BeginPlace and lays the items out in a column or a row
// according to "vertical".
void TSTabCtrl::Place(int l, int t, int r, int b) {
  const RECT work = BeginPlace(l, t, r, b);
  if (vertical_) {
    PlaceVertical(work);
  } else {
    PlaceHorizontal(work);
  }
}

// Attributes builds the table once, as a function-local static, and chains it to TSContainer's
// table.
const TSAttributeTable& TSTabCtrl::Attributes() {
  using K = TSValueKind;
  static const TSAttribute kOwn[] = {
      {L"group", K::kInteger, TS_DOC(L"0"), TS_DOC(L"the group number given to the tab items"),
       [](TSControl& c, const std::wstring& v, int) { As<TSTabCtrl>(c).SetGroup(ParseInt(v)); }},
      {L"item", K::kAttributes, TS_DOC(L""), TS_DOC(L"attributes applied to every tab item, now and when added"),
       [](TSControl& c, const std::wstring& v, int) {
         // The list is stored first, so that items adopted later receive it through Adopt.
         TSTabCtrl& tab = As<TSTabCtrl>(c);
         tab.itemAttributes_ = v;
         // Attributes are applied over a copy of the list, since ApplyAttributes may change
         // children. Only entries still listed and answering as items are touched.
         for (TSControl* child : std::vector<TSControl*>(tab.children_)) {
           if (tab.IndexOfChild(child) >= 0 && tab.AsItem(child) != nullptr) child->ApplyAttributes(v);
         }
       },
       0, nullptr, 0, &TSTabItem::Attributes},
      {L"vertical", K::kBool, TS_DOC(L"false"), TS_DOC(L"the items are stacked top to bottom"),
       [](TSControl& c, const std::wstring& v, int) {
         // Only the layout is marked dirty; the new orientation takes effect at the next Place.
         // OnKeyDown also reads it to choose the arrow keys.
         As<TSTabCtrl>(c).vertical_ = ParseBool(v);
         c.SetLayoutDirty();
       }},
  };
  static const TSAttributeTable table(L"TSTabCtrl", &TSContainer::Attributes(), kOwn);
  return table;
}

// --- TSTabItem --------------------------------------------------------------------------------

TSTabItem::TSTabItem() {
  // The item passes these three events on, while each part made by MakePart passes five.
  SetDispatch(kEventMouseEnter, true);
  SetDispatch(kEventMouseWheel, true);
  SetDispatch(kEventKeyUp, true);
}

// Disown runs first, so the tab control keeps no pointer to the dying item. When ownsChildren_ is
// false, the item deletes its parts itself, but only a part that RemoveChild actually took out of
// the list.
TSTabItem::~TSTabItem() {
  if (tabCtrl_ != nullptr) tabCtrl_->Disown(this);
  if (!ownsChildren_) {
    // The parts are the item's own whatever the child list's ownership says.
    for (TSControl* part : {iconPart_, textPart_, expandPart_}) {
      if (part != nullptr && RemoveChild(part)) delete part;
    }
  }
}

// CastTo answers the container, button, label, option, tab item and control codes; any other code,
// including the tab control's, gives null.
TSControl* TSTabItem::CastTo(int code) {
  switch (code) {
    case kTypeContainer:
    case kTypeButton:
    case kTypeLabel:
    case kTypeOption:
    case kTypeTabItem:
    case kTypeControl: return this;
    default: return nullptr;
  }
}

// SetTopmost toggles kFormatTopmost in format_ and repaints only when the bit changes. A second
// SetTopmost(true) finds the bit already set and does nothing.
void TSTabItem::SetTopmost(bool topmost) {
  const unsigned before = format_;
  format_ = topmost ? format_ | kFormatTopmost : format_ & ~static_cast<unsigned>(kFormatTopmost);
  if (format_ != before) Invalidate();
}

// ReapplySelection stores false first, so that SetSelected(true) sees a change instead of
// returning at its equality check. Unselected items are left alone.
void TSTabItem::ReapplySelection() {
  if (!IsSelected()) return;
  StoreSelected(false);
  SetSelected(true);
}

// Group 0 blocks any change either way. Deselection stops after the repaint; only selection goes
// on to clear the group and tell the tab control. In hover mode the expand part follows the
// selection.
void TSTabItem::SetSelected(bool selected) {
  if (Group() == 0 || selected == IsSelected()) return;
  // The option's own rules do not apply: the group, the tab control and the
  // notification are handled below.
  StoreSelected(selected);
  NotifyAccess(EVENT_OBJECT_STATECHANGE);
  if (expandOnHover_ && expandPart_ != nullptr) expandPart_->SetVisible(selected);
  if (textPart_ != nullptr) {
    const unsigned s = textPart_->state();
    textPart_->set_state(selected ? s | kStateSelected : s & ~static_cast<unsigned>(kStateSelected));
  }
  Invalidate();
  if (manager_ == nullptr || !selected) return;
  if (const std::vector<TSControl*>* members = manager_->GroupMembers(Group())) {
    // Deselecting may run sinks that change the group, or destroy this item:
    // walk a copy, skip what has left, and stop when this item has gone.
    const TSControlWatch watch(this);
    // The manager and the group are copied into locals, and the member list is copied too. The
    // item may be destroyed inside the loop, and the group's vector may change.
    TSAnimationManager* manager = manager_;
    const int group = Group();
    const std::vector<TSControl*> others = *members;
    for (TSControl* other : others) {
      if (other == this) continue;
      // Membership is read again for each member, because an earlier deselection may have removed
      // it from the group.
      const std::vector<TSControl*>* now = manager->GroupMembers(group);
      if (now == nullptr || std::find(now->begin(), now->end(), other) == now->end()) continue;
      // Only members that answer as options are deselected. Tab items take the deselect branch of
      // this same method.
      if (TSControl* option = other->CastTo(kTypeOption)) static_cast<TSOption*>(option)->SetSelected(false);
      // If this item was destroyed, return without touching any member or the tab control.
      if (!watch.Stays()) return;
    }
  }
  // The tab list's selection is this item now.
  NotifyAccess(EVENT_OBJECT_SELECTION);
  // The tab control is told only after the rest of the group is cleared, so its notification sees
  // one selected item.
  if (tabCtrl_ != nullptr) tabCtrl_->ItemSelected(this);
}

// A click on the expand part reports kNotifyTabExpand and returns without reaching
// TSOption::Activate, so it never changes the selection. A hidden or disabled item returns false
// for it.
bool TSTabItem::Activate(TSEvent& event) {
  if (event.firstTarget != nullptr && event.firstTarget == expandPart_) {
    if (!IsVisible() || !IsEnabled()) return false;
    SendNotify(kNotifyTabExpand);
    return true;
  }
  // A click on the icon or the text is a click on the item itself.
  if (event.firstTarget != nullptr && (event.firstTarget == iconPart_ || event.firstTarget == textPart_)) {
    event.firstTarget = nullptr;
  }
  return TSOption::Activate(event);
}

// A part is a plain TSControl. The caller owns it through the unique_ptr until AddChild accepts
// it.
std::unique_ptr<TSControl> TSTabItem::MakePart(bool visible) {
  std::unique_ptr<TSControl> part(new TSControl);
  for (int event : {kEventMouseEnter, kEventMouseLeave, kEventKeyUp, kEventMouseWheel, kEventActivate}) {
    part->SetDispatch(event, true);
  }
  part->SetVisible(visible);
  return part;
}

// The parts start from the item's current state. The icon's visibility comes from showIcon_. The
// text part gets text_, a tooltip delay of 400 and the selected bit. The stored attribute lists
// are applied last, so they override these defaults. Example: with showExpand_ and expandOnHover_
// set and the item unselected, the expand part starts hidden.
void TSTabItem::OnTreeReady() {
  // The hook runs once for every notification sink added: build the parts once.
  if (!partsBuilt_) {
    partsBuilt_ = true;
    std::unique_ptr<TSControl> icon = MakePart(showIcon_);
    if (!iconAttributes_.empty()) icon->ApplyAttributes(iconAttributes_);
    std::unique_ptr<TSControl> text = MakePart(true);
    text->SetText(text_);
    text->SetAttribute(L"tooltipdelaytime", L"400");
    if (IsSelected()) text->set_state(text->state() | kStateSelected);
    if (!textAttributes_.empty()) text->ApplyAttributes(textAttributes_);
    std::unique_ptr<TSControl> expand = MakePart(showExpand_ && (!expandOnHover_ || IsSelected()));
    if (!expandAttributes_.empty()) expand->ApplyAttributes(expandAttributes_);
    // Each part stays owned here until the item holds it.
    if (AddChild(icon.get())) iconPart_ = icon.release();
    if (AddChild(text.get())) textPart_ = text.release();
    if (AddChild(expand.get())) expandPart_ = expand.release();
  }
  // The base hook runs on every call, including those after the parts exist.
  TSOption::OnTreeReady();
}

// In hover mode, an unselected, enabled item shows its expand part on entry. A selected item
// already shows it through SetSelected.
void TSTabItem::OnMouseEnter(TSEvent& event) {
  if (expandOnHover_ && !IsSelected() && expandPart_ != nullptr && IsEnabled()) expandPart_->SetVisible(true);
  TSOption::OnMouseEnter(event);
}

// On leaving, only an unselected item hides the part, so the selected item keeps it.
void TSTabItem::OnMouseLeave(TSEvent& event) {
  if (expandOnHover_ && !IsSelected() && expandPart_ != nullptr) expandPart_->SetVisible(false);
  TSOption::OnMouseLeave(event);
}

// The parts are always placed in a row, whatever the tab control's orientation.
void TSTabItem::Place(int l, int t, int r, int b) { PlaceHorizontal(BeginPlace(l, t, r, b)); }

// The item's PaintText draws nothing, so the text part is what shows the text. Before the parts
// exist, OnTreeReady copies text_ into the text part.
void TSTabItem::SetText(const std::wstring& text) {
  TSOption::SetText(text);
  if (textPart_ != nullptr) textPart_->SetText(text);
}

// Every setter stores its value and, once the parts exist, applies it at once. The table is
// chained to TSOption's.
const TSAttributeTable& TSTabItem::Attributes() {
  using K = TSValueKind;
  static const TSAttribute kOwn[] = {
      {L"controlid", K::kInteger, TS_DOC(L"0"), TS_DOC(L"the id of the page the item shows when selected"),
       [](TSControl& c, const std::wstring& v, int) { As<TSTabItem>(c).controlId_ = ParseInt(v); }},
      {L"showicon", K::kBool, TS_DOC(L"false"), TS_DOC(L"show the icon part"),
       [](TSControl& c, const std::wstring& v, int) {
         TSTabItem& item = As<TSTabItem>(c);
         // The flag is kept for OnTreeReady, which builds the icon with it.
         item.showIcon_ = ParseBool(v);
         if (item.iconPart_ != nullptr) item.iconPart_->SetVisible(item.showIcon_);
       }},
      {L"showexpand", K::kBool, TS_DOC(L"false"), TS_DOC(L"show the expand part"),
       [](TSControl& c, const std::wstring& v, int) {
         TSTabItem& item = As<TSTabItem>(c);
         item.showExpand_ = ParseBool(v);
         if (item.expandPart_ != nullptr) item.expandPart_->SetVisible(item.showExpand_);
       }},
      {L"entershowexpand", K::kBool, TS_DOC(L"false"), TS_DOC(L"show the expand part only while the item is hovered or selected"),
       [](TSControl& c, const std::wstring& v, int) {
         TSTabItem& item = As<TSTabItem>(c);
         // Turning hover mode on hides the part until the next hover or selection. Turning it off
         // leaves the part's visibility as it is.
         item.expandOnHover_ = ParseBool(v);
         if (item.expandOnHover_ && item.expandPart_ != nullptr) item.expandPart_->SetVisible(false);
       }},
      {L"iconattr", K::kAttributes, TS_DOC(L""), TS_DOC(L"attributes of the icon part"),
       [](TSControl& c, const std::wstring& v, int) {
         // Stored for OnTreeReady, and applied at once when the icon part exists.
         TSTabItem& item = As<TSTabItem>(c);
         item.iconAttributes_ = v;
         if (item.iconPart_ != nullptr) item.iconPart_->ApplyAttributes(v);
       },
       0, nullptr, 0, &TSControl::Attributes},
      {L"textattr", K::kAttributes, TS_DOC(L""), TS_DOC(L"attributes of the text part"),
       [](TSControl& c, const std::wstring& v, int) {
         // Stored for OnTreeReady, and applied at once when the text part exists.
         TSTabItem& item = As<TSTabItem>(c);
         item.textAttributes_ = v;
         if (item.textPart_ != nullptr) item.textPart_->ApplyAttributes(v);
       },
       0, nullptr, 0, &TSControl::Attributes},
      {L"expandattr", K::kAttributes, TS_DOC(L""), TS_DOC(L"attributes of the expand part"),
       [](TSControl& c, const std::wstring& v, int) {
         // Stored for OnTreeReady, and applied at once when the expand part exists.
         TSTabItem& item = As<TSTabItem>(c);
         item.expandAttributes_ = v;
         if (item.expandPart_ != nullptr) item.expandPart_->ApplyAttributes(v);
       },
       0, nullptr, 0, &TSControl::Attributes},
  };
  static const TSAttributeTable table(L"TSTabItem", &TSOption::Attributes(), kOwn);
  return table;
}

// The step follows the tab control's axis; keys across that axis give 0. Example: in a horizontal
// control, VK_RIGHT gives +1 and VK_UP gives 0.
void TSTabItem::OnKeyDown(TSEvent& event) {
  int step = 0;
  const bool vertical = tabCtrl_ != nullptr && tabCtrl_->IsVertical();
  switch (event.wParam) {
    case VK_LEFT: step = vertical ? 0 : -1; break;
    case VK_RIGHT: step = vertical ? 0 : 1; break;
    case VK_UP: step = vertical ? -1 : 0; break;
    case VK_DOWN: step = vertical ? 1 : 0; break;
    default: break;
  }
  // Any other key, or the case of a disabled item, no tab control, no manager or no keyboard cues,
  // goes to TSOption unchanged.
  if (step == 0 || !enabled_ || tabCtrl_ == nullptr || manager_ == nullptr || !manager_->KeyboardCues()) {
    TSOption::OnKeyDown(event);
    return;
  }
  // The next tab that way that can take the focus; none past the ends.
  TSTabItem* next = nullptr;
  // The search stops at either end without wrapping. Non-items, hidden items and disabled items
  // are skipped. Example: from index 2 with step +1, indexes 3, 4 and so on are tried.
  for (int i = tabCtrl_->IndexOfChild(this) + step; i >= 0 && i < tabCtrl_->ChildCount() && next == nullptr;
       i += step) {
    TSControl* child = tabCtrl_->ChildAt(i);
    TSTabItem* item = child != nullptr ? static_cast<TSTabItem*>(child->CastTo(kTypeTabItem)) : nullptr;
    if (item != nullptr && item->IsVisible() && item->IsEnabled()) next = item;
  }
  // At an end the key is consumed and not passed to the base.
  if (next == nullptr) return;
  // Focused, then switched to as a click does (its sinks may remove it).
  const TSControlWatch watch(next);
  next->SetFocus();
  if (!watch.Stays()) return;
  // The copied event has the next item as sender and no firstTarget, so Activate treats it as a
  // click on the item itself.
  TSEvent press = event;
  press.sender = next;
  press.firstTarget = nullptr;
  next->Activate(press);
}

// Only the role is set.
void TSTabCtrl::DescribeAccess(TSAccessInfo& info) const { info.role = ROLE_SYSTEM_PAGETABLIST; }

// Every tab is selectable; the selected flag and the switch action come from the item's own state.
void TSTabItem::DescribeAccess(TSAccessInfo& info) const {
  info.role = ROLE_SYSTEM_PAGETAB;
  info.states |= STATE_SYSTEM_SELECTABLE;
  if (IsSelected()) info.states |= STATE_SYSTEM_SELECTED;
  info.action = kAccessSwitch;
}

}  // namespace Tessera
