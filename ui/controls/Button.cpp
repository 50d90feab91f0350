// TSButton: a label that is a tab stop, shows the hand cursor and reports clicks.
#include "ui/controls/Button.h"

#include "ui/core/Accessible.h"
#include "ui/core/AnimationManager.h"

namespace Tessera {

TSButton::TSButton() {
  SetFlag(kFlagTabStop, true);
  SetNotify(kNotifyClick, true);
}

TSControl* TSButton::CastTo(int code) {
  switch (code) {
    case kTypeContainer:
    case kTypeButton:
    case kTypeLabel:
    case kTypeControl: return this;
    default: return nullptr;
  }
}

void TSButton::OnSetCursor(TSEvent& event) {
  ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
  PassToParent(event);
}

void TSButton::OnKeyDown(TSEvent& event) {
  // With "spacereturn" the base presses it on any key-down already.
  const bool press = event.key == L' ' || event.key == L'\r';
  if (press && enabled_ && !spaceReturn_ && manager_ != nullptr && manager_->KeyboardCues()) {
    const TSControlWatch watch(this);
    Activate(event);
    if (!watch.Stays()) return;  // the click's sinks removed this button
  }
  TSLabel::OnKeyDown(event);
}

void TSButton::DescribeAccess(TSAccessInfo& info) const {
  info.role = ROLE_SYSTEM_PUSHBUTTON;
  info.action = kAccessPress;
}

const TSAttributeTable& TSButton::Attributes() {
  static const TSAttributeTable table(L"TSButton", &TSLabel::Attributes(), {});
  return table;
}

}  // namespace Tessera
