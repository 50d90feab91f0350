// TSButton: a label that is a tab stop, shows the hand cursor and reports clicks.
#pragma once

#include "ui/controls/Label.h"

namespace Tessera {

// TSButton changes only defaults and two reactions of the label: it is a
// tab stop, it sends the click notification without a "notify" attribute,
// its cursor is the hand, and a double click counts as a press.
class TSButton : public TSLabel {
 public:
  // The attributes of the class: none of its own, those of its base class.
  static const TSAttributeTable& Attributes();
  const TSAttributeTable& AttributeTable() const override { return Attributes(); }
  // Sets the "tabstop" flag and the click notification bit.
  TSButton();

  // --- Type ---
  int TypeCode() const override { return kTypeButton; }
  TSControl* CastTo(int code) override;

  // --- TSControl ---
  void DescribeAccess(TSAccessInfo& info) const override;
  void OnSetCursor(TSEvent& event) override;
  // After keyboard use (focus cues shown), Space and Enter press the button.
  void OnKeyDown(TSEvent& event) override;
  void OnDoubleClick(TSEvent& event) override { OnLButtonDown(event); }
};

}  // namespace Tessera
