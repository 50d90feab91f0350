// TSOption: a button with a selected state, exclusive within a numbered group.
#include "ui/controls/Option.h"

#include <algorithm>
#include <vector>

#include "ui/core/Accessible.h"
#include "ui/core/AnimationManager.h"

namespace Tessera {

// The group is recorded only in a manager, so an option with group 0 or without a manager has
// nothing to leave.
TSOption::~TSOption() {
  if (group_ != 0 && manager_ != nullptr) manager_->LeaveGroup(group_, this);
}

// Answers with itself for the option code and the codes of the classes it derives from; any other
// code gives null.
TSControl* TSOption::CastTo(int code) {
  switch (code) {
    case kTypeContainer:
    case kTypeButton:
    case kTypeLabel:
    case kTypeOption:
    case kTypeControl: return this;
    default: return nullptr;
  }
}

// Setting the same group again does nothing, so the option never leaves and rejoins; without a
// manager only the number changes, and Attach records the group later.
void TSOption::SetGroup(int group) {
  if (group == group_) return;
  if (group_ != 0 && manager_ != nullptr) manager_->LeaveGroup(group_, this);
  group_ = group;
  if (group_ != 0 && manager_ != nullptr) manager_->JoinGroup(group_, this);
}

// The group moves only when the manager changes and there is a group; the base Attach runs
// afterwards, so manager_ still names the old manager while leaving it.
void TSOption::Attach(TSAnimationManager* manager) {
  if (manager != manager_ && group_ != 0) {
    if (manager_ != nullptr) manager_->LeaveGroup(group_, this);
    if (manager != nullptr) manager->JoinGroup(group_, this);
  }
  TSButton::Attach(manager);
}

void TSOption::SetSelected(bool selected) {
  // Returning on an unchanged value ends the deselect loop's nested calls: an option that is
  // already deselected sends nothing.
  if (selected == selected_) return;
  StoreSelected(selected);
  NotifyAccess(EVENT_OBJECT_STATECHANGE);
  if (manager_ != nullptr) {
    // Every sink below may destroy this option or take it out of the tree.
    const TSControlWatch watch(this);
    // Only selecting clears the others; deselecting a grouped option leaves its group with none
    // selected.
    if (group_ != 0 && selected) {
      const std::vector<TSControl*>* members = manager_->GroupMembers(group_);
      if (members == nullptr) return;  // the group was never recorded: stay quiet
      // The sinks that the deselected options notify may change the group
      // (join, leave, delete options): walk a copy, and skip what has left.
      TSAnimationManager* manager = manager_;
      const int group = group_;
      const std::vector<TSControl*> others = *members;
      for (TSControl* other : others) {
        if (other == this) continue;
        const std::vector<TSControl*>* now = manager->GroupMembers(group);
        if (now == nullptr || std::find(now->begin(), now->end(), other) == now->end()) continue;
        // A member that is not an option gets null from CastTo and is skipped; the nested call
        // sends the deselected option's own notification.
        if (TSControl* option = other->CastTo(kTypeOption)) static_cast<TSOption*>(option)->SetSelected(false);
        // Once a sink has destroyed this option or taken it out of the tree, nothing more is
        // touched, not even its own notification.
        if (!watch.Stays()) return;
      }
    }
    // When SendNotify gives false the method ends here and the repaint below is skipped.
    if (!SendNotify(kNotifySelectChanged, selected ? 1 : 0)) return;
  }
  Invalidate();
}

void TSOption::StoreSelected(bool selected) {
  selected_ = selected;
  // The selected bit of state_ always mirrors selected_.
  state_ = selected ? state_ | kStateSelected : state_ & ~kStateSelected;
}

bool TSOption::Activate(TSEvent& event) {
  if (!TSButton::Activate(event)) return false;
  // In a group a click only selects, and clicking the selected one changes nothing; without a
  // group each click toggles.
  SetSelected(group_ != 0 ? true : !selected_);
  return true;
}

void TSOption::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Disabling drops every state bit except selected, so a disabled option shows only its
  // selection.
  if (!enabled) state_ = selected_ ? kStateSelected : 0;
  Invalidate();
}

void TSOption::PaintBackImage(HDC dc) {
  state_ &= ~kStatePushed;  // an option never shows a pushed background
  std::wstring& selectedImage = backImages_[kImgSelected];
  if (selected_ && !selectedImage.empty()) {
    if (DrawImage(dc, selectedImage)) return;
    // A failed draw empties the description, so later paints use the button's images without
    // trying it again.
    selectedImage.clear();  // not tried again
  }
  TSButton::PaintBackImage(dc);
}

const TSAttributeTable& TSOption::Attributes() {
  static const TSAttribute kOwn[] = {
      {L"group", TSValueKind::kInteger, TS_DOC(L"0"), TS_DOC(L"options of one group number in one window are exclusive (0: a check box)"),
       [](TSControl& c, const std::wstring& v, int) { As<TSOption>(c).SetGroup(ParseInt(v)); }},
      {L"selected", TSValueKind::kBool, TS_DOC(L"false"), TS_DOC(L"the option is selected"),
       [](TSControl& c, const std::wstring& v, int) { As<TSOption>(c).SetSelected(ParseBool(v)); }},
  };
  static const TSAttributeTable table(L"TSOption", &TSButton::Attributes(), kOwn);
  return table;
}

void TSOption::DescribeAccess(TSAccessInfo& info) const {
  info.role = group_ != 0 ? ROLE_SYSTEM_RADIOBUTTON : ROLE_SYSTEM_CHECKBUTTON;
  if (selected_) info.states |= STATE_SYSTEM_CHECKED;
  // Only a selected check box offers uncheck; a grouped option can only be selected by a click.
  info.action = group_ == 0 && selected_ ? kAccessUncheck : kAccessCheck;
}

}  // namespace Tessera
