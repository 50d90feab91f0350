// TSOption: a button with a selected state, exclusive within a numbered group.
#pragma once

#include <string>

#include "ui/controls/Button.h"

namespace Tessera {

// TSOption is selected or not. Options that share a non-zero group number
// in one paint manager form a group of which at most one is selected:
// selecting one deselects the others, and every change is reported with the
// selection-changed notification (wParam 1 selected, 0 deselected). Without
// a group a click toggles the option. The group is recorded in the manager
// the option belongs to: when the group is set, or when an option given its
// group earlier joins a manager.
class TSOption : public TSButton {
 public:
  TSOption() = default;
  // Leaves its group.
  ~TSOption() override;

  // --- Type ---
  int TypeCode() const override { return kTypeOption; }
  TSControl* CastTo(int code) override;

  // --- Selection ---
  bool IsSelected() const { return selected_; }
  int Group() const { return group_; }
  // Leaves the old group and joins |group| (0: none) in the manager.
  void SetGroup(int group);

  // --- TSControl ---
  void DescribeAccess(TSAccessInfo& info) const override;
  // Leaves its group in the old manager and joins it in the new one.
  void Attach(TSAnimationManager* manager) override;
  bool Activate(TSEvent& event) override;
  void SetEnabled(bool enabled) override;
  void PaintBackImage(HDC dc) override;
  // The attributes this class adds to its base class's.
  static const TSAttributeTable& Attributes();
  const TSAttributeTable& AttributeTable() const override { return Attributes(); }

  // Selects or deselects the option; selecting one in a group deselects the
  // others. Sends the selection-changed notification when it has a manager,
  // except when the manager holds no list for its group yet.
  virtual void SetSelected(bool selected);

 protected:
  // Stores the selected flag and the selected state bit and does nothing
  // else: no group, no notification, no repaint. For options whose selection
  // follows rules of their own.
  void StoreSelected(bool selected);

 private:
  bool selected_ = false;  // "selected"
  int group_ = 0;          // "group"; 0: no group
};

}  // namespace Tessera
