// TSContainer: a control that owns an ordered list of child controls.
#include "ui/controls/Container.h"

#include <cstdint>

#include "ui/core/Accessible.h"
#include "ui/core/AnimationManager.h"
#include "ui/core/Arithmetic.h"

namespace Tessera {

// TSContainer keeps an ordered list of child controls and ties each one into the container's paint
// manager and control tree as it is added. When a child is removed, replaced or the container is
// destroyed, the child is deleted if the container owns its children, or otherwise released:
// forgotten by the manager and detached. Placement first turns the container's rectangle into a
// view, then lays the children out in a row, a column, a stack or a grid. FitScrollBars then
// shows, sizes or hides the scroll bars and may place everything again. Scrolling moves the bars
// and shifts the placed children by the change, and painting clips the children to the view,
// except floating ones, and draws "topmost" children after the others.
TSContainer::~TSContainer() { RemoveAllChildren(); }

// Null for any index outside 0..count-1, negative ones included.
TSControl* TSContainer::ChildAt(int index) const {
  return index >= 0 && index < ChildCount() ? children_[static_cast<size_t>(index)] : nullptr;
}

// Linear search by pointer identity; -1 when the control is not a direct child.
int TSContainer::IndexOfChild(const TSControl* control) const {
  for (size_t i = 0; i < children_.size(); ++i) {
    if (children_[i] == control) return static_cast<int>(i);
  }
  return -1;
}

// Only reorders: the child is neither released nor introduced again. The index is clamped after
// the erase, so it counts among the other children. For example, moving A to 2 in A,B,C erases A
// to give B,C, and inserting at 2 gives B,C,A.
bool TSContainer::MoveChild(TSControl* control, int index) {
  const int at = IndexOfChild(control);
  if (at < 0) return false;
  children_.erase(children_.begin() + at);
  if (index < 0) index = 0;
  if (index > ChildCount()) index = ChildCount();
  children_.insert(children_.begin() + index, control);
  return true;
}

// Rejects null, a control that is already a child, this container itself, and any container above
// it.
bool TSContainer::CanHold(const TSControl* control) const {
  if (control == nullptr || IndexOfChild(control) >= 0) return false;
  // Neither this container nor one it sits in: the tree would become a loop.
  for (const TSControl* c = this; c != nullptr; c = c->GetParent()) {
    if (c == control) return false;
  }
  return true;
}

// The old child is deleted or released before the new one is introduced. JoinReadyTree runs last,
// after the new control is stored in the list. A failed CanHold leaves the old child in place.
bool TSContainer::ReplaceChildAt(int index, TSControl* control) {
  if (index < 0 || index >= ChildCount()) return false;
  TSControl* old = children_[static_cast<size_t>(index)];
  if (control == old) return control != nullptr;  // already there
  if (!CanHold(control)) return false;
  if (ownsChildren_) {
    delete old;
  } else {
    Release(old);
  }
  Introduce(control);
  children_[static_cast<size_t>(index)] = control;
  JoinReadyTree(control);
  return true;
}

// Does nothing without a manager or while the manager does not report the tree ready.
void TSContainer::JoinReadyTree(TSControl* control) {
  // The tree was told it is ready before this control came: its set-up
  // (parts, text engine, first selection) runs now. Last: it may notify.
  if (manager_ != nullptr && manager_->TreeReady()) control->OnTreeReady();
}

// Sets the parent first, then attaches the manager (for a container this recurses through its
// children and bars), then has the manager register the whole subtree.
void TSContainer::Introduce(TSControl* control) {
  control->SetParent(this);
  control->Attach(manager_);
  if (manager_ != nullptr) manager_->RegisterSubtree(control);
}

namespace {

// Find visitor that records every control it is offered; it returns null so the search never stops
// early.
TSControl* CollectAll(TSControl* control, void* data) {
  static_cast<std::vector<TSControl*>*>(data)->push_back(control);
  return nullptr;
}

}  // namespace

// Null is ignored. Otherwise every control of the subtree is forgotten by the manager before the
// control is detached from its parent and manager.
void TSContainer::Release(TSControl* control) {
  if (control == nullptr) return;
  if (manager_ != nullptr) {
    // The subtree leaves the tree: the manager keeps no focus, hover, name,
    // id, timer or group entry that would outlive it.
    std::vector<TSControl*> subtree;
    // Flags 0 apply no visibility, enabled or hit-test filter, so hidden and disabled controls and
    // a container's scroll bars are collected too.
    control->Find(&CollectAll, &subtree, 0);
    for (TSControl* c : subtree) manager_->ForgetControl(c);
  }
  control->SetParent(nullptr);
  control->Attach(nullptr);
}

// Appends: the index equals the count, so the clamp in InsertChild keeps it.
bool TSContainer::AddChild(TSControl* control) { return InsertChild(control, ChildCount()); }

// CanHold is checked before anything changes, so a refused control leaves the tree untouched. The
// index is clamped: -3 becomes 0, and anything past the end appends.
bool TSContainer::InsertChild(TSControl* control, int index) {
  if (!CanHold(control)) return false;
  Introduce(control);
  if (index < 0) index = 0;
  if (index > ChildCount()) index = ChildCount();
  children_.insert(children_.begin() + index, control);
  SetLayoutDirty();
  NotifyAccess(EVENT_OBJECT_REORDER);
  JoinReadyTree(control);
  return true;
}

// The pointer leaves the list before the child is deleted or released, so the list never holds a
// control that is being destroyed.
bool TSContainer::RemoveChild(TSControl* control) {
  const int at = IndexOfChild(control);
  if (at < 0) return false;
  children_.erase(children_.begin() + at);
  if (ownsChildren_) {
    delete control;
  } else {
    Release(control);
  }
  SetLayoutDirty();
  NotifyAccess(EVENT_OBJECT_REORDER);
  return true;
}

// The swap empties children_ before any child is deleted, so code run by those deletions sees an
// empty list. The reorder event is sent only when something was removed. Called from the
// destructor, this resolves to TSContainer's own version.
void TSContainer::RemoveAllChildren() {
  std::vector<TSControl*> children;
  children.swap(children_);
  for (TSControl* c : children) {
    if (ownsChildren_) {
      delete c;
    } else {
      Release(c);
    }
  }
  if (!children.empty()) NotifyAccess(EVENT_OBJECT_REORDER);
}

// Stores the gap used between consecutive flow children and asks for a new layout.
void TSContainer::SetChildPadding(int padding) {
  childPadding_ = padding;
  RequestLayout();
}

// Visiting order: this container's own filters, then the scroll bars, then the container itself
// when kFindMeFirst is set, then the children, then the container last. The first non-null result
// wins. kFindTopFirst walks the children from last to first, which is the reverse of painting
// order.
TSControl* TSContainer::Find(TSFindVisitor visitor, void* data, unsigned flags) {
  if ((flags & kFindVisible) && !IsVisible()) return nullptr;
  if ((flags & kFindEnabled) && !IsEnabled()) return nullptr;
  // Read as a POINT only when kFindHitTest is set; with that flag the caller must pass a point.
  const POINT* point = static_cast<const POINT*>(data);
  if ((flags & kFindHitTest) && !::PtInRect(&position_, *point)) return nullptr;
  if (verticalScrollBar_) {
    if (TSControl* found = verticalScrollBar_->Find(visitor, data, flags)) return found;
  }
  if (horizontalScrollBar_) {
    if (TSControl* found = horizontalScrollBar_->Find(visitor, data, flags)) return found;
  }
  if (flags & kFindMeFirst) {
    if (TSControl* found = TSControl::Find(visitor, data, flags)) return found;
  }
  // On hit tests, children are searched only when the point lies inside the inset rectangle,
  // floating ones included.
  const RECT inner = InsetRect();
  if (!(flags & kFindHitTest) || ::PtInRect(&inner, *point)) {
    const int n = ChildCount();
    for (int i = 0; i < n; ++i) {
      TSControl* child = children_[static_cast<size_t>((flags & kFindTopFirst) ? n - 1 - i : i)];
      if (TSControl* found = child->Find(visitor, data, flags)) return found;
    }
  }
  // With kFindMeFirst the container was visited above already; visiting it
  // again would, for one, list a tab-stop container twice.
  if (flags & kFindMeFirst) return nullptr;
  return TSControl::Find(visitor, data, flags);
}

// Position shrunk by the insets, with clamped sums so large insets cannot wrap around. For
// example, {0,0,100,50} with insets of 5 gives {5,5,95,45}.
RECT TSContainer::InsetRect() const {
  return RECT{AddClamped(position_.left, inset_.left), AddClamped(position_.top, inset_.top),
              AddClamped(position_.right, -static_cast<int64_t>(inset_.right)),
              AddClamped(position_.bottom, -static_cast<int64_t>(inset_.bottom))};
}

// The inset rectangle less the width and height of any shown bar. For example, {5,5,95,45} with a
// 10 pixel vertical bar gives a right edge of 85.
RECT TSContainer::ViewRect() const {
  RECT view = InsetRect();
  if (const TSScrollbar* bar = ShownVertical()) {
    view.right = AddClamped(view.right, -static_cast<int64_t>(bar->GetFixedWidth()));
  }
  if (const TSScrollbar* bar = ShownHorizontal()) {
    view.bottom = AddClamped(view.bottom, -static_cast<int64_t>(bar->GetFixedHeight()));
  }
  return view;
}

namespace {

// Floating children skip the row, column and stack flow: PlaceFloatingChild positions them, and
// they may paint outside the view.
bool Floating(const TSControl* c) { return c->IsFloat() || c->IsRelativeFloat() || c->IsAbsoluteFloat(); }

// True only for a non-empty overlap; rectangles that merely share an edge do not meet.
bool Meets(const RECT& a, const RECT& b) {
  RECT unused;
  return ::IntersectRect(&unused, &a, &b) != FALSE;
}

}  // namespace

// Clips to the part of the area this control covers, draws the control's own painting, then paints
// the children inside the view and the shown scroll bars last. An invisible container, or one
// outside the area, paints nothing.
void TSContainer::Paint(HDC dc, const RECT& area) {
  RECT own;
  if (!IsVisible() || !::IntersectRect(&own, &area, &position_)) return;
  // The returned level lets the final RestoreDC undo the inner saves too, whatever state they were
  // left in.
  const int outerSave = ::SaveDC(dc);
  ::IntersectClipRect(dc, own.left, own.top, own.right, own.bottom);
  // The control's own painting runs before any child, so children draw over it.
  TSControl::Paint(dc, area);
  if (!children_.empty()) {
    const RECT inner = ViewRect();
    RECT innerDirty;
    if (::IntersectRect(&innerDirty, &inner, &area)) {
      ::SaveDC(dc);
      ::IntersectClipRect(dc, innerDirty.left, innerDirty.top, innerDirty.right, innerDirty.bottom);
      // For a floating child the view clip is popped, leaving only the container's own clip, and
      // pushed again after it paints. The save/restore pairs must stay balanced for the
      // RestoreDC(-1) that follows the loop.
      auto paintChild = [&](TSControl* child) {
        if (Floating(child)) {
          if (!Meets(child->GetRect(), position_)) return;
          // Floating children may draw over the inset and the bars.
          ::RestoreDC(dc, -1);
          child->Paint(dc, area);
          ::SaveDC(dc);
          ::IntersectClipRect(dc, innerDirty.left, innerDirty.top, innerDirty.right, innerDirty.bottom);
        } else if (Meets(child->GetRect(), inner)) {
          child->Paint(dc, area);
        }
      };
      // Children flagged topmost are painted after all the others, so they end up above their
      // siblings whatever their list order.
      std::vector<TSControl*> topmost;
      for (TSControl* child : children_) {
        // Hidden children and those outside the dirty area are skipped before the topmost split.
        if (!child->IsVisible() || !Meets(child->GetRect(), area)) continue;
        if (child->format() & kFormatTopmost) {
          topmost.push_back(child);
          continue;
        }
        paintChild(child);
      }
      for (TSControl* child : topmost) paintChild(child);
      ::RestoreDC(dc, -1);
    } else {
      // Only floating children can reach the dirty part; "topmost" ones last.
      for (int pass = 0; pass < 2; ++pass) {
        // Pass 0 paints the non-topmost children and pass 1 the topmost ones. A topmost child in
        // pass 0 gives true != false and is skipped.
        for (TSControl* child : children_) {
          if (((child->format() & kFormatTopmost) != 0) != (pass == 1)) continue;
          if (child->IsVisible() && Floating(child) && Meets(child->GetRect(), area) &&
              Meets(child->GetRect(), position_)) {
            child->Paint(dc, area);
          }
        }
      }
    }
  }
  // The bars come after every child, so they cover scrolled content. They are still clipped to the
  // container's own rectangle.
  if (TSScrollbar* bar = ShownVertical()) {
    if (Meets(bar->GetRect(), area)) bar->Paint(dc, area);
  }
  if (TSScrollbar* bar = ShownHorizontal()) {
    if (Meets(bar->GetRect(), area)) bar->Paint(dc, area);
  }
  ::RestoreDC(dc, outerSave);
}

// --- Placement ----------------------------------------------------------------------------------

TSScrollbar* TSContainer::ShownVertical() const {
  // A bar counts as shown only if it exists and is visible; a hidden bar is treated as absent for
  // layout, paging and scrolling.
  return verticalScrollBar_ && verticalScrollBar_->IsVisible() ? verticalScrollBar_.get() : nullptr;
}

TSScrollbar* TSContainer::ShownHorizontal() const {
  return horizontalScrollBar_ && horizontalScrollBar_->IsVisible() ? horizontalScrollBar_.get() : nullptr;
}

// An inverted rectangle is collapsed to zero width or height (r < l sets r = l). The dirty flag is
// cleared, and the view is returned as the layouts' work area.
RECT TSContainer::BeginPlace(int l, int t, int r, int b) {
  if (r < l) r = l;
  if (b < t) b = t;
  position_ = RECT{l, t, r, b};
  layoutDirty_ = false;
  return ViewRect();
}

// layoutKind_ 1 is set by layouttype "horizontal" and 2 by "vertical". Anything else stacks the
// children.
void TSContainer::Place(int l, int t, int r, int b) {
  const RECT work = BeginPlace(l, t, r, b);
  if (layoutKind_ == 1) {
    PlaceHorizontal(work);
  } else if (layoutKind_ == 2) {
    PlaceVertical(work);
  } else {
    PlaceStacked(work);
  }
}

// Float offsets x and y from the area's top-left and, with a zero size, also shifts the far edge
// by the same offset. Relative float keeps the far edge at the area's edge. Absolute float uses x
// and y as given. Padding then shrinks the result. For example, area {10,10,110,60} with x=5, y=5,
// w=0, h=20 gives Float {15,15,115,35} and RelativeFloat {15,15,110,35} before padding.
void TSContainer::PlaceFloatingChild(TSControl* child, const RECT& area) {
  if (child == nullptr || !child->IsVisible()) return;
  const int64_t x = child->GetFixedX();
  const int64_t y = child->GetFixedY();
  const int64_t w = child->GetFixedWidth();
  const int64_t h = child->GetFixedHeight();
  const RECT pad = child->GetPadding();
  int64_t left, top, right, bottom;
  if (child->IsFloat()) {
    left = area.left + x;
    top = area.top + y;
    right = w != 0 ? left + w : area.right + x;
    bottom = h != 0 ? top + h : area.bottom + y;
  } else if (child->IsRelativeFloat()) {
    left = area.left + x;
    top = area.top + y;
    right = w != 0 ? left + w : area.right;
    bottom = h != 0 ? top + h : area.bottom;
  } else {
    left = x;
    top = y;
    right = w != 0 ? x + w : area.right;
    bottom = h != 0 ? y + h : area.bottom;
  }
  child->Place(ClampToInt(left + pad.left), ClampToInt(top + pad.top), ClampToInt(right - pad.right),
               ClampToInt(bottom - pad.bottom));
}

namespace {

// The minimum is applied first and the maximum only when it is positive, so 0 means no limit and a
// maximum below the minimum wins. For example, (5,10,0) gives 10, (50,10,30) gives 30, and
// (5,40,30) gives 30.
int ClampLength(int value, int minimum, int maximum) {
  if (value < minimum) value = minimum;
  if (maximum > 0 && value > maximum) value = maximum;
  return value;
}

// A length of what is left, never negative.
int Rest(int64_t value) { return value > 0 ? ClampToInt(value) : 0; }

}  // namespace

// The layouts add up lengths in 64 bits: children and skins may give sizes
// whose sum does not fit an int, and a wrapped sum would place children
// backwards and hide the scroll bars. Coordinates are held within int only
// where they are handed to a child.

void TSContainer::PlaceVertical(const RECT& work) {
  // A measuring pass totals the fixed heights, paddings and gaps and counts the stretchable
  // children. A second pass places them one under the other. For example, with H=101 and children
  // of heights 30, 0 and 0, the share is (101-30)/2 = 35. The first stretch child gets 35, and the
  // last one takes the remainder 101-30-35 = 36, so no pixel is lost to rounding.
  TSScrollbar* vbar = ShownVertical();
  TSScrollbar* hbar = ShownHorizontal();
  // Across the column children may be as wide as the scrolled content; only
  // their desired widths count for the need, so the bar can still shrink.
  const int W = AddClamped(Span(work.left, work.right), hbar != nullptr ? hbar->Range() : 0);
  const int H = Span(work.top, work.bottom);

  // neededWidth takes the widest desired width only, never a filled width.
  int stretchCount = 0, neededWidth = 0, n = 0;
  int64_t fixedTotal = 0;
  for (TSControl* c : children_) {
    if (!c->IsVisible() || Floating(c)) continue;
    const SIZE want = c->GetFixedSize(SIZE{W, H});
    const RECT pad = c->GetPadding();
    int height = want.cy;
    if (height == 0) {
      ++stretchCount;
    } else {
      height = ClampLength(height, c->GetMinHeight(), c->GetMaxHeight());
    }
    if (want.cx > neededWidth) neededWidth = want.cx;
    ++n;
    fixedTotal += static_cast<int64_t>(pad.top) + pad.bottom + height;
  }
  // n children have n-1 gaps between them.
  if (n > 1) fixedTotal += static_cast<int64_t>(childPadding_) * (n - 1);
  int stretchShare = 0;
  // When the fixed part already exceeds H, Rest turns the negative share into 0.
  if (stretchCount > 0) stretchShare = Rest((H - fixedTotal) / stretchCount);

  // Children start above the view by the vertical scroll position, and left of it by the
  // horizontal one.
  int64_t y = static_cast<int64_t>(work.top) - (vbar != nullptr ? vbar->Position() : 0);
  const int64_t x = static_cast<int64_t>(work.left) - (hbar != nullptr ? hbar->Position() : 0);
  int64_t remaining = H, fixedRemaining = fixedTotal, usedHeight = 0;
  int stretchSeen = 0;
  for (TSControl* c : children_) {
    if (!c->IsVisible()) continue;
    if (Floating(c)) {
      PlaceFloatingChild(c, position_);
      continue;
    }
    const RECT pad = c->GetPadding();
    remaining -= static_cast<int64_t>(pad.top) + pad.bottom;
    // Measured against the height still free after this child's own vertical padding.
    const SIZE want = c->GetFixedSize(SIZE{W, ClampToInt(remaining)});
    // The fixed total counted this child's clamped height; take off the same.
    const int fixedHeight = want.cy != 0 ? ClampLength(want.cy, c->GetMinHeight(), c->GetMaxHeight()) : 0;
    fixedRemaining -= static_cast<int64_t>(fixedHeight) + pad.top + pad.bottom;
    int height = want.cy;
    if (height == 0) {
      ++stretchSeen;
      height = stretchShare;
      // The last stretchable child takes whatever is left rather than the rounded share.
      if (stretchSeen == stretchCount) height = Rest(remaining - fixedRemaining);
    }
    height = ClampLength(height, c->GetMinHeight(), c->GetMaxHeight());
    // A negative desired width counts as 0, and 0 fills the width minus horizontal padding.
    int width = want.cx < 0 ? 0 : want.cx;
    if (width == 0) width = Rest(static_cast<int64_t>(W) - pad.left - pad.right);
    width = ClampLength(width, c->GetMinWidth(), c->GetMaxWidth());
    c->Place(ClampToInt(x + pad.left), ClampToInt(y + pad.top), ClampToInt(x + pad.left + width),
             ClampToInt(y + pad.top + height));
    fixedRemaining -= childPadding_;
    // The free height shrinks by the gap and this child's height, and its padding was taken off
    // above.
    remaining -= static_cast<int64_t>(childPadding_) + height;
    usedHeight += static_cast<int64_t>(height) + pad.top + pad.bottom;
    y += static_cast<int64_t>(childPadding_) + height + pad.top + pad.bottom;
  }
  // The content height reported to the bars: the placed heights with their padding plus n-1 gaps.
  const int64_t neededHeight = (n > 1 ? static_cast<int64_t>(childPadding_) * (n - 1) : 0) + usedHeight;
  FitScrollBars(work, neededWidth, ClampToInt(neededHeight));
}

// Mirrors PlaceVertical along the x axis, with stretchable children sharing the view's width. Only
// the horizontal bar offsets the children.
void TSContainer::PlaceHorizontal(const RECT& work) {
  TSScrollbar* hbar = ShownHorizontal();
  // Along the row the children share the view: a stretchable child sized
  // from the scrolled content would report that content back as needed, and
  // the bar's range could then never shrink.
  const int W = Span(work.left, work.right);
  const int H = Span(work.top, work.bottom);

  int stretchCount = 0, neededHeight = 0, n = 0;
  int64_t fixedTotal = 0;
  for (TSControl* c : children_) {
    if (!c->IsVisible() || Floating(c)) continue;
    const SIZE want = c->GetFixedSize(SIZE{W, H});
    const RECT pad = c->GetPadding();
    int width = want.cx;
    if (width == 0) {
      ++stretchCount;
    } else {
      width = ClampLength(width, c->GetMinWidth(), c->GetMaxWidth());
    }
    if (want.cy > neededHeight) neededHeight = want.cy;
    ++n;
    fixedTotal += static_cast<int64_t>(pad.left) + pad.right + width;
  }
  if (n > 1) fixedTotal += static_cast<int64_t>(childPadding_) * (n - 1);
  int stretchShare = 0;
  if (stretchCount > 0) stretchShare = Rest((W - fixedTotal) / stretchCount);

  int64_t x = static_cast<int64_t>(work.left) - (hbar != nullptr ? hbar->Position() : 0);
  int64_t remaining = W, fixedRemaining = fixedTotal, usedWidth = 0;
  int stretchSeen = 0;
  for (TSControl* c : children_) {
    if (!c->IsVisible()) continue;
    if (Floating(c)) {
      PlaceFloatingChild(c, work);
      continue;
    }
    const RECT pad = c->GetPadding();
    // Measured against the width still free before this child's own horizontal padding is taken
    // off.
    const SIZE want = c->GetFixedSize(SIZE{ClampToInt(remaining), H});
    remaining -= static_cast<int64_t>(pad.left) + pad.right;
    const int fixedWidth = want.cx != 0 ? ClampLength(want.cx, c->GetMinWidth(), c->GetMaxWidth()) : 0;
    fixedRemaining -= static_cast<int64_t>(fixedWidth) + pad.left + pad.right;
    int width = want.cx;
    if (width == 0) {
      ++stretchSeen;
      width = stretchShare;
      // The last stretchable child absorbs the rounding remainder, as in the vertical layout.
      if (stretchSeen == stretchCount) width = Rest(remaining - fixedRemaining);
    }
    width = ClampLength(width, c->GetMinWidth(), c->GetMaxWidth());
    int height = want.cy < 0 ? 0 : want.cy;
    if (height == 0) height = Rest(static_cast<int64_t>(H) - pad.top - pad.bottom);
    height = ClampLength(height, c->GetMinHeight(), c->GetMaxHeight());
    // Each child is aligned at the top by its top padding; no vertical scroll offset is applied in
    // a row.
    const int64_t y = static_cast<int64_t>(work.top) + pad.top;
    c->Place(ClampToInt(x + pad.left), ClampToInt(y), ClampToInt(x + pad.left + width), ClampToInt(y + height));
    fixedRemaining -= childPadding_;
    remaining -= static_cast<int64_t>(childPadding_) + width;
    usedWidth += static_cast<int64_t>(width) + pad.left + pad.right;
    x += static_cast<int64_t>(childPadding_) + width + pad.left + pad.right;
  }
  const int64_t neededWidth = (n > 1 ? static_cast<int64_t>(childPadding_) * (n - 1) : 0) + usedWidth;
  FitScrollBars(work, ClampToInt(neededWidth), neededHeight);
}

// Every non-floating child is placed at the same scrolled origin. A fixed-size child keeps its
// size; a stretchable one fills the view, or the content along an axis whose bar is shown.
// kFormatCenter and kFormatVCenter centre a child in the view.
void TSContainer::PlaceStacked(const RECT& work) {
  TSScrollbar* vbar = ShownVertical();
  TSScrollbar* hbar = ShownHorizontal();
  const int workWidth = Span(work.left, work.right);
  const int workHeight = Span(work.top, work.bottom);
  const int64_t x0 = static_cast<int64_t>(work.left) - (hbar != nullptr ? hbar->Position() : 0);
  const int64_t y0 = static_cast<int64_t>(work.top) - (vbar != nullptr ? vbar->Position() : 0);

  // What the children of a fixed size need. Stretchable children cover the
  // view or, along an axis whose bar is shown, all of that content, but are
  // measured as the view: sized from the scrolled area they would report
  // that area back as needed, and a bar's range could then never shrink.
  std::vector<SIZE> wants;
  wants.reserve(children_.size());
  int neededWidth = 0, neededHeight = 0;
  for (TSControl* c : children_) {
    SIZE want = {0, 0};
    if (c->IsVisible() && !Floating(c)) {
      want = c->GetFixedSize(SIZE{workWidth, workHeight});
      if (want.cx > neededWidth) neededWidth = want.cx;
      if (want.cy > neededHeight) neededHeight = want.cy;
    }
    wants.push_back(want);
  }
  // For example, with a view 200 wide, a widest fixed child of 500 and a shown horizontal bar,
  // stretchable children become 500 wide. Without the bar they stay 200.
  const int64_t W = hbar != nullptr && neededWidth > workWidth ? neededWidth : workWidth;
  const int64_t H = vbar != nullptr && neededHeight > workHeight ? neededHeight : workHeight;

  for (size_t i = 0; i < children_.size(); ++i) {
    TSControl* c = children_[i];
    if (!c->IsVisible()) continue;
    if (Floating(c)) {
      PlaceFloatingChild(c, work);
      continue;
    }
    const SIZE want = wants[i];
    const RECT pad = c->GetPadding();
    const int64_t width = want.cx != 0 ? want.cx : W - pad.left - pad.right;
    const int64_t height = want.cy != 0 ? want.cy : H - pad.top - pad.bottom;
    int64_t x = x0, y = y0;
    // Centring uses the view size even when the content is wider. For example, view 200 and width
    // 100 give x+50, while width 300 gives x-50.
    if (c->format() & kFormatCenter) x += (workWidth - width) / 2;
    if (c->format() & kFormatVCenter) y += (workHeight - height) / 2;
    c->Place(ClampToInt(x + pad.left), ClampToInt(y + pad.top), ClampToInt(x + pad.left + width),
             ClampToInt(y + pad.top + height));
  }
  FitScrollBars(work, neededWidth, neededHeight);
}

// Children fill the grid row by row, and a new row starts after every "column" children. A cell
// size of 0 is derived by dividing the view by the column or row count.
void TSGridLayout::Place(int l, int t, int r, int b) {
  const RECT work = BeginPlace(l, t, r, b);
  TSScrollbar* vbar = ShownVertical();
  TSScrollbar* hbar = ShownHorizontal();
  // A negative count is a bad value and counts as none.
  const int64_t columns = columnCount_ > 0 ? columnCount_ : 0;
  const int64_t rowsWanted = rowCount_ > 0 ? rowCount_ : 0;
  const int64_t x0 = static_cast<int64_t>(work.left) - (hbar != nullptr ? hbar->Position() : 0);
  int64_t x = x0;
  int64_t y = static_cast<int64_t>(work.top) - (vbar != nullptr ? vbar->Position() : 0);
  int64_t cellWidth = cellWidth_;
  // For example, a 300 pixel view with 3 columns gives cells 100 wide. With no column count, a
  // zero width stays 0.
  if (cellWidth == 0 && columns != 0) cellWidth = Span(work.left, work.right) / columns;
  int64_t cellHeight = cellHeight_;
  if (cellHeight == 0 && rowsWanted != 0) cellHeight = Span(work.top, work.bottom) / rowsWanted;
  int64_t placed = 0, rows = 0;
  for (TSControl* c : children_) {
    if (!c->IsVisible()) continue;
    if (Floating(c)) {
      PlaceFloatingChild(c, work);
      continue;
    }
    if (placed == 0) {
      rows = 1;
    } else if (columns != 0 && placed % columns == 0) {
      y += cellHeight;
      x = x0;
      ++rows;
    }
    c->Place(ClampToInt(x), ClampToInt(y), ClampToInt(x + cellWidth), ClampToInt(y + cellHeight));
    x += cellWidth;
    ++placed;
  }
  // Without a column count every child sits in the one row.
  const int64_t across = columns != 0 && columns < placed ? columns : placed;
  FitScrollBars(work, ClampToInt(cellWidth * across), ClampToInt(rows * cellHeight));
}

// Each setter only stores the field; the new value is used the next time the grid is placed.
const TSAttributeTable& TSGridLayout::Attributes() {
  using K = TSValueKind;
  static const TSAttribute kOwn[] = {
      {L"gridwidth", K::kInteger, TS_DOC(L"0"), TS_DOC(L"width of a cell (0: the width shared by the columns)"),
       [](TSControl& c, const std::wstring& v, int) { As<TSGridLayout>(c).cellWidth_ = ParseInt(v); }},
      {L"gridheight", K::kInteger, TS_DOC(L"0"), TS_DOC(L"height of a cell (0: the height shared by the rows)"),
       [](TSControl& c, const std::wstring& v, int) { As<TSGridLayout>(c).cellHeight_ = ParseInt(v); }},
      {L"column", K::kInteger, TS_DOC(L"0"), TS_DOC(L"number of columns (0: one row)"),
       [](TSControl& c, const std::wstring& v, int) { As<TSGridLayout>(c).columnCount_ = ParseInt(v); }},
      {L"row", K::kInteger, TS_DOC(L"0"), TS_DOC(L"number of rows"),
       [](TSControl& c, const std::wstring& v, int) { As<TSGridLayout>(c).rowCount_ = ParseInt(v); }},
  };
  // Built once on first use, with TSContainer's table as its base.
  static const TSAttributeTable table(L"TSGridLayout", &TSContainer::Attributes(), kOwn);
  return table;
}

// --- Scroll bars ----------------------------------------------------------------------------------

void TSContainer::StyleBar(TSScrollbar* bar, const std::wstring& style) {
  // Without a manager or a style name, the bar keeps its current look. An unknown set name leaves
  // it unchanged too.
  if (manager_ == nullptr || style.empty()) return;
  const std::wstring attributes = manager_->GetAttributeSet(style);
  if (!attributes.empty()) bar->ApplyAttributes(attributes);
}

// Disabling destroys a bar outright. Enabling creates one only when none exists, giving it this
// container as owner and parent, the container's manager, and the stored style.
void TSContainer::EnableScrollBars(bool vertical, bool horizontal) {
  if (!vertical) {
    verticalScrollBar_.reset();
  } else if (!verticalScrollBar_) {
    verticalScrollBar_.reset(new TSScrollbar);
    verticalScrollBar_->SetOwner(this);
    verticalScrollBar_->Attach(manager_);
    verticalScrollBar_->SetParent(this);
    StyleBar(verticalScrollBar_.get(), verticalScrollBarStyle_);
  }
  if (!horizontal) {
    horizontalScrollBar_.reset();
  } else if (!horizontalScrollBar_) {
    horizontalScrollBar_.reset(new TSScrollbar);
    horizontalScrollBar_->SetHorizontal(true);
    horizontalScrollBar_->SetOwner(this);
    horizontalScrollBar_->Attach(manager_);
    horizontalScrollBar_->SetParent(this);
    StyleBar(horizontalScrollBar_.get(), horizontalScrollBarStyle_);
  }
}

// For each axis, compares the content's need with the area. A bar is shown with a range from the
// area's size to the need (for example, area height 100 and need 250), or its range is reset when
// the content fits. Any change that can move children places the container again.
void TSContainer::FitScrollBars(const RECT& area, int neededWidth, int neededHeight) {
  bool changed = false;
  const int areaWidth = Span(area.left, area.right);
  const int areaHeight = Span(area.top, area.bottom);
  if (TSScrollbar* bar = verticalScrollBar_.get()) {
    if (areaHeight < neededHeight) {
      if (bar->IsVisible()) {
        const int before = bar->Position();
        bar->SetRange(Span(areaHeight, neededHeight));
        // A new range may move the bar's position. Children were placed with the old position, so
        // they must be placed again.
        changed = bar->Position() != before;
      } else {
        bar->SetVisible(true);
        bar->SetEnabled(true);
        bar->SetRange(Span(areaHeight, neededHeight));
        bar->SetPosition(0);
        changed = true;
      }
    } else if (bar->Range() != 0) {
      if (!alwaysShowVerticalScrollBar_) {
        bar->SetVisible(false);
        bar->SetEnabled(false);
      }
      bar->SetPosition(0);
      bar->SetRange(0);
      changed = true;
    }
    // Placed just right of the area. ViewRect took the bar's width off, so the bar sits inside the
    // inset rectangle.
    bar->Place(area.right, area.top, AddClamped(area.right, bar->GetFixedWidth()), area.bottom);
  }
  if (TSScrollbar* bar = horizontalScrollBar_.get()) {
    if (areaWidth < neededWidth) {
      if (bar->IsVisible()) {
        const int before = bar->Position();
        bar->SetRange(Span(areaWidth, neededWidth));
        changed |= bar->Position() != before;
      } else {
        bar->SetVisible(true);
        bar->SetRange(Span(areaWidth, neededWidth));
        bar->SetPosition(0);
        changed = true;
      }
      // The horizontal bar is placed below the area only when it is needed.
      bar->Place(area.left, area.bottom, area.right, AddClamped(area.bottom, bar->GetFixedHeight()));
    } else if (bar->IsVisible()) {
      bar->SetVisible(false);
      bar->SetRange(0);
      bar->SetPosition(0);
      changed = true;
    }
  }
  // The second pass finds the bars in their new state; the depth limit keeps
  // content that makes the bars flip-flop from recursing without end.
  if (changed && placeDepth_ < 3) {
    ++placeDepth_;
    Place(position_.left, position_.top, position_.right, position_.bottom);
    --placeDepth_;
  }
}

// Positions of shown bars only; an absent or hidden bar reads 0.
POINT TSContainer::ScrollPosition() const {
  const TSScrollbar* h = ShownHorizontal();
  const TSScrollbar* v = ShownVertical();
  return POINT{h != nullptr ? h->Position() : 0, v != nullptr ? v->Position() : 0};
}

SIZE TSContainer::ScrollRange() const {
  const TSScrollbar* h = ShownHorizontal();
  const TSScrollbar* v = ShownVertical();
  return SIZE{h != nullptr ? h->Range() : 0, v != nullptr ? v->Range() : 0};
}

// The delta is read back after SetPosition, so whatever position the bar keeps is what moves the
// children. Children are shifted rather than laid out again: fixed sizes are re-applied from their
// desired size, and floating children stay put. For example, a position going from 40 to 80 moves
// every flow child up 40.
void TSContainer::ScrollTo(int x, int y) {
  int dx = 0, dy = 0;
  if (TSScrollbar* bar = ShownVertical()) {
    const int before = bar->Position();
    bar->SetPosition(y);
    dy = bar->Position() - before;
  }
  if (TSScrollbar* bar = ShownHorizontal()) {
    const int before = bar->Position();
    bar->SetPosition(x);
    dx = bar->Position() - before;
  }
  // No bar moved, so nothing is shifted or repainted.
  if (dx == 0 && dy == 0) return;
  for (TSControl* c : children_) {
    if (!c->IsVisible() || Floating(c)) continue;
    const SIZE want = c->GetFixedSize(SIZE{0, 0});
    const RECT r = c->GetRect();
    const int64_t right = want.cx != 0 ? static_cast<int64_t>(r.left) + want.cx : r.right;
    const int64_t bottom = want.cy != 0 ? static_cast<int64_t>(r.top) + want.cy : r.bottom;
    c->Place(AddClamped(r.left, -dx), AddClamped(r.top, -dy), ClampToInt(right - dx), ClampToInt(bottom - dy));
  }
  Invalidate();
}

// The view height less the insets and a shown horizontal bar. For example, 200 pixels tall, insets
// of 10 and 10, and a 15 pixel bar give 165.
int TSContainer::VerticalPage() const {
  int64_t page = static_cast<int64_t>(Span(position_.top, position_.bottom)) - inset_.top - inset_.bottom;
  if (TSScrollbar* bar = ShownHorizontal()) page -= bar->GetFixedHeight();
  return ClampToInt(page);
}

int TSContainer::HorizontalPage() const {
  int64_t page = static_cast<int64_t>(Span(position_.left, position_.right)) - inset_.left - inset_.right;
  if (TSScrollbar* bar = ShownVertical()) page -= bar->GetFixedWidth();
  return ClampToInt(page);
}

// Scrolls by the vertical bar's own line size; without a bar, nothing happens.
void TSContainer::ScrollLineUp() {
  if (!verticalScrollBar_) return;
  const POINT at = ScrollPosition();
  ScrollTo(at.x, AddClamped(at.y, -static_cast<int64_t>(verticalScrollBar_->LineSize())));
}

void TSContainer::ScrollLineDown() {
  if (!verticalScrollBar_) return;
  const POINT at = ScrollPosition();
  ScrollTo(at.x, AddClamped(at.y, verticalScrollBar_->LineSize()));
}

void TSContainer::ScrollPageUp() {
  const POINT at = ScrollPosition();
  const int page = VerticalPage();
  ScrollTo(at.x, AddClamped(at.y, -static_cast<int64_t>(page)));
}

void TSContainer::ScrollPageDown() {
  const POINT at = ScrollPosition();
  const int page = VerticalPage();
  ScrollTo(at.x, AddClamped(at.y, page));
}

void TSContainer::ScrollToTop() { ScrollTo(ScrollPosition().x, 0); }

// The bottom edge is the vertical range, which is 0 when no vertical bar is shown.
void TSContainer::ScrollToBottom() { ScrollTo(ScrollPosition().x, ScrollRange().cy); }

// A horizontal line step is a fixed 8 pixels.
void TSContainer::ScrollLineLeft() { ScrollTo(AddClamped(ScrollPosition().x, -8), ScrollPosition().y); }

void TSContainer::ScrollLineRight() { ScrollTo(AddClamped(ScrollPosition().x, 8), ScrollPosition().y); }

void TSContainer::ScrollPageLeft() {
  const int page = HorizontalPage();
  ScrollTo(AddClamped(ScrollPosition().x, -static_cast<int64_t>(page)), ScrollPosition().y);
}

void TSContainer::ScrollPageRight() {
  const int page = HorizontalPage();
  ScrollTo(AddClamped(ScrollPosition().x, page), ScrollPosition().y);
}

void TSContainer::ScrollToLeftEdge() { ScrollTo(0, ScrollPosition().y); }

void TSContainer::ScrollToRightEdge() { ScrollTo(ScrollRange().cx, ScrollPosition().y); }

// --- Keyboard and wheel -------------------------------------------------------------------------

void TSContainer::OnKeyDown(TSEvent& event) {
  const TSScrollbar* v = ShownVertical();
  const TSScrollbar* h = ShownHorizontal();
  if (v != nullptr && v->IsEnabled()) {
    switch (event.key) {
      case VK_PRIOR: ScrollPageUp(); return;
      case VK_NEXT: ScrollPageDown(); return;
      case VK_END: ScrollToBottom(); return;
      case VK_HOME: ScrollToTop(); return;
      case VK_UP: ScrollLineUp(); return;
      case VK_DOWN: ScrollLineDown(); return;
      default: break;
    }
  } else if (h != nullptr && h->IsEnabled()) {
    switch (event.key) {
      case VK_PRIOR: ScrollPageLeft(); return;
      case VK_NEXT: ScrollPageRight(); return;
      case VK_END: ScrollToRightEdge(); return;
      case VK_HOME: ScrollToLeftEdge(); return;
      case VK_UP: ScrollLineLeft(); return;
      case VK_DOWN: ScrollLineRight(); return;
      default: break;
    }
  }
  TSControl::OnKeyDown(event);
}

// Scrolls the first enabled shown bar, vertical before horizontal. Otherwise the wheel bubbles to
// the parent when this container is enabled and dispatches wheel events. The sender is set only
// once, so the control where the wheel began is kept.
void TSContainer::OnMouseWheel(TSEvent& event) {
  // wParam 1: the wheel turned towards the user.
  const bool towards = event.wParam == 1;
  const TSScrollbar* v = ShownVertical();
  const TSScrollbar* h = ShownHorizontal();
  if (v != nullptr && v->IsEnabled()) {
    towards ? ScrollLineDown() : ScrollLineUp();
  } else if (h != nullptr && h->IsEnabled()) {
    towards ? ScrollLineRight() : ScrollLineLeft();
  } else if (enabled_ && parent_ != nullptr && TestDispatch(kEventMouseWheel)) {
    if (event.sender == nullptr) event.sender = this;
    parent_->OnMouseWheel(event);
  }
}

void TSContainer::SetVisible(bool visible) {
  // The effective visibility depends on the new flag, so the children are told again.
  TSControl::SetVisible(visible);
  SetShownByParent(shownByParent_);
}

// A child is shown by its parent only when this container is both visible and shown by its own
// parent. Nested containers pass this down the same way.
void TSContainer::SetShownByParent(bool shown) {
  shownByParent_ = shown;
  const bool effective = visible_ && shownByParent_;
  for (TSControl* c : children_) c->SetShownByParent(effective);
}

// Children and bars are given this container as parent again, so nested containers run the same
// pass down the tree.
void TSContainer::SetParent(TSControl* parent) {
  TSControl::SetParent(parent);
  for (TSControl* c : children_) c->SetParent(this);
  if (verticalScrollBar_) verticalScrollBar_->SetParent(this);
  if (horizontalScrollBar_) horizontalScrollBar_->SetParent(this);
}

// Children and bars are attached before the container itself.
void TSContainer::Attach(TSAnimationManager* manager) {
  for (TSControl* c : children_) c->Attach(manager);
  if (verticalScrollBar_) verticalScrollBar_->Attach(manager);
  if (horizontalScrollBar_) horizontalScrollBar_->Attach(manager);
  TSControl::Attach(manager);
}

// The index loop rereads the size each turn, so a child that adds children at the end during its
// OnTreeReady does not invalidate the iteration.
void TSContainer::OnTreeReady() {
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->OnTreeReady();
}

// Built once, with TSControl's table as its base.
const TSAttributeTable& TSContainer::Attributes() {
  using K = TSValueKind;
  static const wchar_t* const kLayoutWords[] = {L"horizontal", L"vertical", nullptr};
  static const TSAttribute kOwn[] = {
      {L"inset", K::kRect, TS_DOC(L"0,0,0,0"), TS_DOC(L"insets of the children's area inside the container"),
       [](TSControl& c, const std::wstring& v, int) { As<TSContainer>(c).SetInset(ParseRect(v)); }},
      {L"layouttype", K::kWords, TS_DOC(L""), TS_DOC(L"horizontal places the children side by side, vertical one under the other"),
       [](TSControl& c, const std::wstring& v, int) {
         // Matched by substring, and "horizontal" is checked first. A value containing neither
         // word leaves the layout kind unchanged.
         if (v.find(L"horizontal") != std::wstring::npos) {
           As<TSContainer>(c).layoutKind_ = 1;
         } else if (v.find(L"vertical") != std::wstring::npos) {
           As<TSContainer>(c).layoutKind_ = 2;
         }
       },
       0, kLayoutWords},
      {L"vscrollbar", K::kSetName, TS_DOC(L""),
       TS_DOC(L"a vertical scroll bar looking as the Default set of this name says (no such set: none)"),
       [](TSControl& c, const std::wstring& v, int) {
         // The bar exists only while the manager knows a set of this name: an unknown or empty
         // name removes it. The horizontal bar is kept as it is.
         TSContainer& box = As<TSContainer>(c);
         box.verticalScrollBarStyle_ = v;
         const bool known = box.manager_ != nullptr && !box.manager_->GetAttributeSet(v).empty();
         box.EnableScrollBars(known, box.horizontalScrollBar_ != nullptr);
       },
       0, nullptr, 0, &TSScrollbar::Attributes},
      {L"hscrollbar", K::kSetName, TS_DOC(L""),
       TS_DOC(L"a horizontal scroll bar looking as the Default set of this name says (no such set: none)"),
       [](TSControl& c, const std::wstring& v, int) {
         TSContainer& box = As<TSContainer>(c);
         box.horizontalScrollBarStyle_ = v;
         const bool known = box.manager_ != nullptr && !box.manager_->GetAttributeSet(v).empty();
         box.EnableScrollBars(box.verticalScrollBar_ != nullptr, known);
       },
       0, nullptr, 0, &TSScrollbar::Attributes},
      {L"vscrollbarstyle", K::kAttributes, TS_DOC(L""), TS_DOC(L"a vertical scroll bar with these attributes"),
       [](TSControl& c, const std::wstring& v, int) {
         // Always creates the bar if needed, then applies the attributes directly to it.
         TSContainer& box = As<TSContainer>(c);
         box.EnableScrollBars(true, box.horizontalScrollBar_ != nullptr);
         box.verticalScrollBar_->ApplyAttributes(v);
       },
       0, nullptr, 0, &TSScrollbar::Attributes},
      {L"hscrollbarstyle", K::kAttributes, TS_DOC(L""), TS_DOC(L"a horizontal scroll bar with these attributes"),
       [](TSControl& c, const std::wstring& v, int) {
         TSContainer& box = As<TSContainer>(c);
         box.EnableScrollBars(box.verticalScrollBar_ != nullptr, true);
         box.horizontalScrollBar_->ApplyAttributes(v);
       },
       0, nullptr, 0, &TSScrollbar::Attributes},
      {L"autodestroy", K::kBool, TS_DOC(L"true"), TS_DOC(L"the container deletes its children with itself"),
       [](TSControl& c, const std::wstring& v, int) { As<TSContainer>(c).SetOwnsChildren(ParseBool(v)); }},
      {L"childpadding", K::kInteger, TS_DOC(L"0"), TS_DOC(L"pixels between two children"),
       [](TSControl& c, const std::wstring& v, int) { As<TSContainer>(c).SetChildPadding(ParseInt(v)); }},
      {L"alwayshowvscroll", K::kBool, TS_DOC(L"false"), TS_DOC(L"keep the vertical scroll bar shown when there is nothing to scroll"),
       [](TSControl& c, const std::wstring& v, int) {
         // Only the flag changes; it takes effect the next time FitScrollBars runs.
         As<TSContainer>(c).alwaysShowVerticalScrollBar_ = ParseBool(v);
       }},
  };
  static const TSAttributeTable table(L"TSContainer", &TSControl::Attributes(), kOwn);
  return table;
}

// Only the role and action change, and only in these two cases; otherwise the info is left as the
// caller filled it.
void TSContainer::DescribeAccess(TSAccessInfo& info) const {
  // Layout only, unless it reports clicks or is given a name.
  if (TestNotify(kNotifyClick)) {
    info.role = ROLE_SYSTEM_PUSHBUTTON;
    info.action = kAccessPress;
  } else if (!accName_.empty()) {
    info.role = ROLE_SYSTEM_GROUPING;
  }
}

// Adds no attributes of its own to those of TSContainer.
const TSAttributeTable& TSVerticalLayout::Attributes() {
  static const TSAttributeTable table(L"TSVerticalLayout", &TSContainer::Attributes());
  return table;
}

// Adds no attributes of its own to those of TSContainer.
const TSAttributeTable& TSHorizontalLayout::Attributes() {
  static const TSAttributeTable table(L"TSHorizontalLayout", &TSContainer::Attributes());
  return table;
}

}  // namespace Tessera
