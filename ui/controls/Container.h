// TSContainer: a control that owns an ordered list of child controls.
#pragma once

#include <vector>

#include "ui/core/Control.h"

namespace Tessera {

// TSContainer owns its children (unless told otherwise), passes its manager,
// parent and visibility down to them, searches and paints them in order and
// forwards the tree-ready hook. How children are placed belongs to the
// layout classes.
class TSContainer : public TSControl {
 public:
  TSContainer() = default;
  // Destroys the children it owns.
  ~TSContainer() override;

  int TypeCode() const override { return kTypeContainer; }
  TSControl* CastTo(int code) override { return code == kTypeContainer || code == kTypeControl ? this : nullptr; }

  // --- The child list ---
  // The child at |index|, or null.
  virtual TSControl* ChildAt(int index) const;
  // The index of |control|, or -1.
  virtual int IndexOfChild(const TSControl* control) const;
  // Moves a child to |index| (clamped to the list); false when it is not a child.
  virtual bool MoveChild(TSControl* control, int index);
  // Replaces the child at |index|; false when out of range.
  virtual bool ReplaceChildAt(int index, TSControl* control);
  virtual int ChildCount() const { return static_cast<int>(children_.size()); }
  // Appends |control| (taking ownership when the container owns children).
  virtual bool AddChild(TSControl* control);
  // Inserts |control| at |index| (clamped to the list).
  virtual bool InsertChild(TSControl* control, int index);
  // Removes (and, when owning, destroys) |control|; false when absent.
  virtual bool RemoveChild(TSControl* control);
  virtual bool RemoveChildAt(int index) { return RemoveChild(ChildAt(index)); }
  virtual void RemoveAllChildren();
  virtual bool OwnsChildren() const { return ownsChildren_; }
  virtual void SetOwnsChildren(bool owns) { ownsChildren_ = owns; }
  virtual RECT Inset() const { return inset_; }
  virtual void SetInset(const RECT& inset) { inset_ = inset; }
  virtual int ChildPadding() const { return childPadding_; }
  virtual void SetChildPadding(int padding);
  virtual void SetLayoutKind(int kind) { layoutKind_ = kind; }
  virtual int LayoutKind() const { return layoutKind_; }

  // --- TSControl ---
  TSControl* Find(TSFindVisitor visitor, void* data, unsigned flags) override;
  void Paint(HDC dc, const RECT& area) override;
  void SetVisible(bool visible) override;
  void SetShownByParent(bool shown) override;
  void SetParent(TSControl* parent) override;
  void Attach(TSAnimationManager* manager) override;
  void OnTreeReady() override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;

  // Names of the manager's attribute sets for scroll bars (kept for the scroll bars).
  const std::wstring& verticalScrollBarStyle() const { return verticalScrollBarStyle_; }
  const std::wstring& horizontalScrollBarStyle() const { return horizontalScrollBarStyle_; }
  bool alwaysShowVerticalScrollBar() const { return alwaysShowVerticalScrollBar_; }

 protected:
  // Gives |control| this container as parent and its manager, and records
  // the names and ids of its subtree in the manager.
  void Introduce(TSControl* control);

  std::vector<TSControl*> children_;
  bool ownsChildren_ = true;
  RECT inset_ = {0, 0, 0, 0};
  int layoutKind_ = 0;  // 0 stacked, 1 horizontal, 2 vertical
  int childPadding_ = 0;
  bool alwaysShowVerticalScrollBar_ = false;
  std::wstring verticalScrollBarStyle_;
  std::wstring horizontalScrollBarStyle_;
};

}  // namespace Tessera
