// TSContainer: a control that owns an ordered list of child controls.
#pragma once

#include <memory>
#include <vector>

#include "ui/controls/Scrollbar.h"
#include "ui/core/Control.h"

namespace Tessera {

// TSContainer owns its children (unless told otherwise), passes its manager,
// parent and visibility down to them, places them inside its rectangle,
// scrolls them with optional scroll bars, searches and paints them in order
// and forwards the tree-ready hook. A plain container stacks its children
// over the same area unless its layout kind asks for a row or a column.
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
  bool AddChild(TSControl* control) override;
  // Inserts |control| at |index| (clamped to the list).
  virtual bool InsertChild(TSControl* control, int index);
  // Removes (and, when owning, destroys) |control|; false when absent.
  virtual bool RemoveChild(TSControl* control);
  virtual bool RemoveChildAt(int index) { return RemoveChild(ChildAt(index)); }
  virtual void RemoveAllChildren();
  virtual bool OwnsChildren() const { return ownsChildren_; }
  virtual void SetOwnsChildren(bool owns) { ownsChildren_ = owns; }
  virtual RECT Inset() const { return inset_; }
  // Stores the inset; the next layout pass uses it.
  virtual void SetInset(const RECT& inset) { inset_ = inset; }
  virtual int ChildPadding() const { return childPadding_; }
  // Creates or destroys the vertical and horizontal bars.
  virtual void EnableScrollBars(bool vertical, bool horizontal);
  virtual void SetChildPadding(int padding);

  // --- Scrolling ---
  // Raw pointers out: the container owns its bars.
  virtual TSScrollbar* VerticalScrollBar() const { return verticalScrollBar_.get(); }
  virtual TSScrollbar* HorizontalScrollBar() const { return horizontalScrollBar_.get(); }
  // Positions of the visible bars (0 for a missing or hidden bar).
  virtual POINT ScrollPosition() const;
  // Ranges of the visible bars (0 for a missing or hidden bar).
  virtual SIZE ScrollRange() const;
  // Moves the visible bars and shifts the children without a layout pass.
  virtual void ScrollTo(int x, int y);
  virtual void ScrollLineUp();
  virtual void ScrollLineDown();
  virtual void ScrollPageUp();
  virtual void ScrollPageDown();
  virtual void ScrollToTop();
  virtual void ScrollToBottom();
  virtual void ScrollLineLeft();
  virtual void ScrollLineRight();
  virtual void ScrollPageLeft();
  virtual void ScrollPageRight();
  virtual void ScrollToLeftEdge();
  virtual void ScrollToRightEdge();
  virtual void SetLayoutKind(int kind) { layoutKind_ = kind; }
  virtual int LayoutKind() const { return layoutKind_; }
  // Places a "float", "relfloat" or "absfloat" child relative to |area|.
  virtual void PlaceFloatingChild(TSControl* child, const RECT& area);
  // Shows, hides and sizes the bars for content of the given size; lays out
  // again when a bar changed.
  virtual void FitScrollBars(const RECT& area, int neededWidth, int neededHeight);

  // --- TSControl ---
  void DescribeAccess(TSAccessInfo& info) const override;
  TSControl* Find(TSFindVisitor visitor, void* data, unsigned flags) override;
  void Paint(HDC dc, const RECT& area) override;
  void Place(int l, int t, int r, int b) override;
  void OnKeyDown(TSEvent& event) override;
  void OnMouseWheel(TSEvent& event) override;
  void SetVisible(bool visible) override;
  void SetShownByParent(bool shown) override;
  void SetParent(TSControl* parent) override;
  void Attach(TSAnimationManager* manager) override;
  void OnTreeReady() override;
  // The attributes this class adds to its base class's.
  static const TSAttributeTable& Attributes();
  const TSAttributeTable& AttributeTable() const override { return Attributes(); }

  // Names of the manager's attribute sets for scroll bars (kept for the scroll bars).
  const std::wstring& verticalScrollBarStyle() const { return verticalScrollBarStyle_; }
  const std::wstring& horizontalScrollBarStyle() const { return horizontalScrollBarStyle_; }
  bool alwaysShowVerticalScrollBar() const { return alwaysShowVerticalScrollBar_; }

 protected:
  // False for null, for a control already in the list, and for this
  // container or one it sits in (each would be deleted twice or loop).
  bool CanHold(const TSControl* control) const;
  // Gives |control| this container as parent and its manager, and records
  // the names and ids of its subtree in the manager.
  void Introduce(TSControl* control);
  // Runs the set-up of a control just put into the list when the manager's
  // tree is ready already (the last step of adding: it may notify).
  void JoinReadyTree(TSControl* control);
  // A child leaves without being destroyed: the manager forgets its subtree
  // and it loses its parent and manager links.
  void Release(TSControl* control);
  // The rectangle less the inset.
  RECT InsetRect() const;
  // The rectangle less the inset and the visible bars: where children show.
  RECT ViewRect() const;
  // One page of scrolling: the height (width) less the inset and the other bar.
  int VerticalPage() const;
  int HorizontalPage() const;
  // Stores the rectangle and answers the work area: the rectangle less the
  // inset and the visible bars.
  RECT BeginPlace(int l, int t, int r, int b);
  // The three ways of placing children inside |work|.
  void PlaceVertical(const RECT& work);
  void PlaceHorizontal(const RECT& work);
  void PlaceStacked(const RECT& work);
  // A bar that exists and is visible (null otherwise).
  TSScrollbar* ShownVertical() const;
  TSScrollbar* ShownHorizontal() const;
  // Applies the manager's attribute set |style| to |bar| (when it has one).
  void StyleBar(TSScrollbar* bar, const std::wstring& style);

  std::vector<TSControl*> children_;
  bool ownsChildren_ = true;
  RECT inset_ = {0, 0, 0, 0};
  int layoutKind_ = 0;  // 0 stacked, 1 horizontal, 2 vertical
  int childPadding_ = 0;
  bool alwaysShowVerticalScrollBar_ = false;
  std::wstring verticalScrollBarStyle_;
  std::wstring horizontalScrollBarStyle_;
  std::unique_ptr<TSScrollbar> verticalScrollBar_;
  std::unique_ptr<TSScrollbar> horizontalScrollBar_;
  int placeDepth_ = 0;  // nested layout passes started by FitScrollBars
};

// --- Layouts --------------------------------------------------------------------------

// TSVerticalLayout places its children one below the other.
class TSVerticalLayout : public TSContainer {
 public:
  // The attributes of the class: none of its own, those of its base class.
  static const TSAttributeTable& Attributes();
  const TSAttributeTable& AttributeTable() const override { return Attributes(); }
  void Place(int l, int t, int r, int b) override { PlaceVertical(BeginPlace(l, t, r, b)); }
};

// TSHorizontalLayout places its children side by side.
class TSHorizontalLayout : public TSContainer {
 public:
  // The attributes of the class: none of its own, those of its base class.
  static const TSAttributeTable& Attributes();
  const TSAttributeTable& AttributeTable() const override { return Attributes(); }
  void Place(int l, int t, int r, int b) override { PlaceHorizontal(BeginPlace(l, t, r, b)); }
};

// TSGridLayout places its children in equal cells, row by row.
class TSGridLayout : public TSContainer {
 public:
  void Place(int l, int t, int r, int b) override;
  // The attributes this class adds to its base class's.
  static const TSAttributeTable& Attributes();
  const TSAttributeTable& AttributeTable() const override { return Attributes(); }

  int cellWidth() const { return cellWidth_; }
  int cellHeight() const { return cellHeight_; }

 private:
  int cellHeight_ = 0;   // "gridheight"; 0: work height / rows
  int cellWidth_ = 0;    // "gridwidth"; 0: work width / columns
  int rowCount_ = 0;     // "row"
  int columnCount_ = 0;  // "column"; 0: one row
};

}  // namespace Tessera
