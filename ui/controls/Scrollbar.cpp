// TSScrollbar: the windowless scroll bar of containers and drop-down lists.
#include "ui/controls/Scrollbar.h"

#include <cstdint>
#include <cwchar>

#include "ui/controls/Container.h"
#include "ui/core/Accessible.h"
#include "ui/core/AnimationManager.h"
#include "ui/core/Arithmetic.h"
#include "ui/core/Render.h"

namespace Tessera {

namespace {

// Colour of the outline drawn for a button or thumb without a usable image.
const DWORD kOutlineColor = 0xFF85E4FF;

// An empty rectangle. Place resets the thumb and the grip to it, so a thumb that gets no room
// reads as empty to ThumbEmpty and to IsRectEmpty.
const RECT kEmpty = {0, 0, 0, 0};

}  // namespace

// A vertical bar by default, so the 16-pixel thickness goes into the fixed width. SetHorizontal
// moves it to the fixed height.
TSScrollbar::TSScrollbar() { fixedWidth_ = 16; }

int TSScrollbar::Length() const {
  // The extent along the bar: the width of a horizontal bar, the height of a vertical one.
  return horizontal_ ? Span(position_.left, position_.right) : Span(position_.top, position_.bottom);
}

void TSScrollbar::SetHorizontal(bool horizontal) {
  if (horizontal_ == horizontal) return;
  horizontal_ = horizontal;
  // The thickness moves to the dimension across the bar, and the dimension along it is set to 0.
  // An existing thickness is kept; 16 is used only when none was set.
  if (horizontal) {
    fixedWidth_ = 0;
    if (fixedHeight_ == 0) fixedHeight_ = 16;
  } else {
    if (fixedWidth_ == 0) fixedWidth_ = 16;
    fixedHeight_ = 0;
  }
  // The layout that is marked dirty is the owner's when there is one, else the parent's, else the
  // bar's own.
  TSControl* target = owner_ != nullptr ? static_cast<TSControl*>(owner_) : parent_ != nullptr ? parent_ : this;
  target->SetLayoutDirty();
  if (manager_ != nullptr) manager_->SetUpdateNeeded();
}

void TSScrollbar::SetRange(int range) {
  // The early return compares the raw argument, so a negative range set twice still reaches the
  // clamp below.
  if (range_ == range) return;
  // A negative range is stored as 0. For example, range -5 becomes 0, and a position of 30 is then
  // pulled back to 0 on the next line.
  range_ = range < 0 ? 0 : range;
  if (position_value_ > range_) position_value_ = range_;
  // The parts are laid out again in the current rectangle, because the thumb's size and place
  // depend on both range and position.
  Place(position_.left, position_.top, position_.right, position_.bottom);
}

void TSScrollbar::SetPosition(int position) {
  if (position_value_ == position) return;
  // Clamped to 0..range. With range 100, a value of 150 becomes 100 and -3 becomes 0.
  position_value_ = position < 0 ? 0 : position > range_ ? range_ : position;
  Place(position_.left, position_.top, position_.right, position_.bottom);
}

void TSScrollbar::SetShowButton1(bool show) {
  if (showButton1_ == show) return;
  showButton1_ = show;
  Place(position_.left, position_.top, position_.right, position_.bottom);
}

void TSScrollbar::SetShowButton2(bool show) {
  if (showButton2_ == show) return;
  showButton2_ = show;
  Place(position_.left, position_.top, position_.right, position_.bottom);
}

void TSScrollbar::Repaint() {
  // With an owner the whole owner is invalidated, because it draws the bar. Without one, only the
  // bar's rectangle is invalidated.
  if (owner_ != nullptr) {
    owner_->Invalidate();
  } else if (manager_ != nullptr) {
    manager_->InvalidateRect(position_);
  }
}

// --- Part layout -----------------------------------------------------------------------------

void TSScrollbar::Place(int l, int t, int r, int b) {
  // An inverted rectangle is flattened to zero size, so every span below is non-negative.
  if (r < l) r = l;
  if (b < t) b = t;
  position_ = RECT{l, t, r, b};
  layoutDirty_ = false;
  // The background covers the whole bar.
  partRects_[kBackground] = position_;
  // Sums are held within int: a skin may give an absurd thickness.
  const int thick = Thickness();
  const int length = horizontal_ ? Span(l, r) : Span(t, b);
  // The room between the visible buttons, in 64 bits so the subtraction cannot wrap.
  const int64_t track = static_cast<int64_t>(length) - (showButton1_ ? thick : 0) - (showButton2_ ? thick : 0);
  const int lt = AddClamped(l, thick), tt = AddClamped(t, thick);
  const int rt = AddClamped(r, -static_cast<int64_t>(thick)), bt = AddClamped(b, -static_cast<int64_t>(thick));
  RECT& b1 = partRects_[kButton1];
  RECT& b2 = partRects_[kButton2];
  RECT& thumb = partRects_[kThumb];
  thumb = kEmpty;
  // The normal layout applies only when the track is longer than one thickness, which leaves room
  // for a thumb of at least that length. Otherwise the buttons share the length and there is no
  // thumb.
  if (thick < track) {
    if (horizontal_) {
      // A hidden button becomes a zero-size rectangle at its own end of the bar. Its inner edge is
      // then the bar's edge, and the thumb arithmetic below needs no special case.
      b1 = showButton1_ ? RECT{l, t, lt, tt} : RECT{l, t, l, t};
      b2 = showButton2_ ? RECT{rt, t, r, tt} : RECT{r, t, r, t};
    } else {
      b1 = showButton1_ ? RECT{l, t, lt, tt} : RECT{l, t, l, t};
      b2 = showButton2_ ? RECT{l, bt, lt, b} : RECT{l, b, l, b};
    }
    // With range 0 there is nothing to scroll, and the thumb stays empty.
    if (range_ > 0) {
      // The thumb's length is length*track/(length+range). For example, length 200, thickness 16
      // and both buttons give a track of 168. With range 100, m = 200*168/300 = 112.
      int m = MulDivTrunc(length, track, static_cast<int64_t>(length) + range_);
      // The thumb is never shorter than the bar's thickness, so it stays grabbable when the range
      // is large.
      if (m < thick) m = thick;
      const int farEdge = horizontal_ ? b1.right : b1.bottom;
      const int nearEdge = horizontal_ ? b2.left : b2.top;
      // The thumb starts after the first button, offset by its spare travel scaled by
      // position/range. In the example above, position 50 gives (168-112)*50/100 = 28, so with b1
      // ending at t+16 the thumb runs from t+44 to t+156.
      int start = AddClamped(farEdge, MulDivTrunc(track - m, position_value_, range_));
      int end = AddClamped(start, m);
      // When the minimum thumb length pushes the end past the second button, the thumb is pinned
      // against that button.
      if (end > nearEdge) {
        end = nearEdge;
        start = AddClamped(end, -static_cast<int64_t>(m));
      }
      thumb = horizontal_ ? RECT{start, t, end, tt} : RECT{l, start, lt, end};
    }
  } else {
    // Each button takes at most half the length. For example, length 20 with thickness 16 gives a
    // track of -12, which falls into this branch, so each button is 10 long and there is no thumb.
    const int e = length / 2 < thick ? length / 2 : thick;
    if (horizontal_) {
      b1 = showButton1_ ? RECT{l, t, AddClamped(l, e), tt} : RECT{l, t, l, t};
      b2 = showButton2_ ? RECT{AddClamped(r, -static_cast<int64_t>(e)), t, r, tt} : RECT{r, t, r, t};
    } else {
      b1 = showButton1_ ? RECT{l, t, lt, AddClamped(t, e)} : RECT{l, t, l, t};
      b2 = showButton2_ ? RECT{l, AddClamped(b, -static_cast<int64_t>(e)), lt, b} : RECT{l, b, l, b};
    }
  }
  // The grip is a square of the bar's thickness over the middle of the thumb.
  RECT& grip = partRects_[kGrip];
  grip = kEmpty;
  if (!ThumbEmpty()) {
    if (horizontal_) {
      // The grip is centred on the thumb's midpoint. The midpoint is summed in 64 bits so large
      // coordinates cannot overflow.
      const int left = ClampToInt((static_cast<int64_t>(thumb.left) + thumb.right) / 2 - thick / 2);
      grip = RECT{left, thumb.top, AddClamped(left, thick), thumb.bottom};
    } else {
      const int64_t centre = (static_cast<int64_t>(thumb.top) + thumb.bottom) / 2;
      const int top = ClampToInt(centre - (static_cast<int64_t>(thick) - inset_.left) / 2);
      grip = RECT{thumb.left, top, thumb.right, AddClamped(top, thick)};
    }
  }
}

// --- Painting --------------------------------------------------------------------------------

void TSScrollbar::PaintPart(HDC dc, int part, const RECT& rect) {
  unsigned& state = partStates_[part];
  // The disabled bit is derived from enabled_ on every paint, so it never goes stale.
  state = enabled_ ? state & ~kStateDisabled : state | kStateDisabled;
  std::wstring modifiers;
  if (part != kBackground) {
    wchar_t dest[96];
    // The destination is given relative to the bar's top-left. For example, a bar at (100,50) with
    // a button at (100,50,116,66) gives dest='0,0,16,16'. The background gets no modifiers.
    std::swprintf(dest, 96, L"dest='%d,%d,%d,%d'", rect.left - position_.left, rect.top - position_.top,
                  rect.right - position_.left, rect.bottom - position_.top);
    modifiers = dest;
  }
  std::wstring* images = partImages_[part];
  // The images are tried in priority order: disabled, pushed, hot, then normal. Normal is always
  // wanted, so it is the last resort.
  const bool wanted[] = {(state & kStateDisabled) != 0, (state & kStatePushed) != 0, (state & kStateHot) != 0, true};
  const int order[] = {kPartDisabled, kPartPushed, kPartHot, kPartNormal};
  for (int i = 0; i < 4; ++i) {
    std::wstring& description = images[order[i]];
    if (!wanted[i] || description.empty()) continue;
    if (DrawImage(dc, description, modifiers)) return;
    // An image that fails to draw is cleared, so it is not tried again on later paints.
    description.clear();
  }
  // Only the buttons and the thumb get the outline when no image drew. The background and the grip
  // are simply left undrawn.
  if (part == kButton1 || part == kButton2 || part == kThumb) DrawBorder(dc, rect, 2, kOutlineColor);
}

void TSScrollbar::Paint(HDC dc, const RECT& area) {
  // paintRect_ keeps the intersection with the area being painted. Nothing is drawn when the bar
  // is hidden or outside that area.
  if (!IsVisible() || !::IntersectRect(&paintRect_, &area, &position_)) return;
  PaintPart(dc, kBackground, partRects_[kBackground]);
  // A hidden button keeps an empty rectangle; as a "dest" it would read as
  // "the bar's own edges" and cover the whole bar, so it is not drawn.
  if (!::IsRectEmpty(&partRects_[kButton1])) PaintPart(dc, kButton1, partRects_[kButton1]);
  if (!::IsRectEmpty(&partRects_[kButton2])) PaintPart(dc, kButton2, partRects_[kButton2]);
  // With no thumb (range 0, or a bar too short for one) the grip is skipped as well.
  if (ThumbEmpty()) return;
  // The grip shares the thumb's state, so its hot, pushed or disabled image matches the thumb's.
  partStates_[kGrip] = partStates_[kThumb];
  PaintPart(dc, kThumb, partRects_[kThumb]);
  PaintPart(dc, kGrip, partRects_[kGrip]);
}

// --- State and attributes --------------------------------------------------------------------------

void TSScrollbar::SetEnabled(bool enabled) {
  TSControl::SetEnabled(enabled);
  if (!enabled_) {
    // Disabling drops the hot, pushed and captured bits of every part. PaintPart adds the disabled
    // bit back on the next paint.
    for (unsigned& s : partStates_) s = 0;
  }
}

// The four states of one part's images; the setter's number is
// part * kPartImages + state.
#define TS_PART_STATES(prefix, part, what)                                                        \
  TS_STATE_ATTRIBUTE(prefix, L"normal", L"image", (part) * kPartImages + 0, K::kImage, kPart, what, L""), \
      TS_STATE_ATTRIBUTE(prefix, L"hot", L"image", (part) * kPartImages + 1, K::kImage, kPart, what, L""), \
      TS_STATE_ATTRIBUTE(prefix, L"pushed", L"image", (part) * kPartImages + 2, K::kImage, kPart, what, L""), \
      TS_STATE_ATTRIBUTE(prefix, L"disabled", L"image", (part) * kPartImages + 3, K::kImage, kPart, what, L"")

const TSAttributeTable& TSScrollbar::Attributes() {
  using K = TSValueKind;
  // arg packs the part and the image slot. For example, 3*kPartImages+1 = 13 gives part 13/4 = 3
  // (the thumb) and slot 13%4 = 1 (hot).
  static constexpr TSAttributeSetter kPart = [](TSControl& c, const std::wstring& v, int arg) {
    As<TSScrollbar>(c).partImages_[arg / kPartImages][arg % kPartImages] = v;
    As<TSScrollbar>(c).Repaint();
  };
  static const TSAttribute kOwn[] = {
      TS_PART_STATES(L"bk", kBackground, L"image of the track"),
      TS_PART_STATES(L"button1", kButton1, L"image of the up or left button"),
      TS_PART_STATES(L"button2", kButton2, L"image of the down or right button"),
      TS_PART_STATES(L"thumb", kThumb, L"image of the thumb"),
      TS_PART_STATES(L"rail", kGrip, L"image of the grip drawn on the thumb"),
      {L"hor", K::kBool, TS_DOC(L"false"), TS_DOC(L"a horizontal scroll bar"),
       [](TSControl& c, const std::wstring& v, int) { As<TSScrollbar>(c).SetHorizontal(ParseBool(v)); }},
      {L"linesize", K::kInteger, TS_DOC(L"8"), TS_DOC(L"pixels one click on a button scrolls"),
       [](TSControl& c, const std::wstring& v, int) { As<TSScrollbar>(c).SetLineSize(ParseInt(v)); }},
      {L"range", K::kInteger, TS_DOC(L"100"), TS_DOC(L"the largest position"),
       [](TSControl& c, const std::wstring& v, int) { As<TSScrollbar>(c).SetRange(ParseInt(v)); }},
      {L"value", K::kInteger, TS_DOC(L"0"), TS_DOC(L"the position"),
       [](TSControl& c, const std::wstring& v, int) { As<TSScrollbar>(c).SetPosition(ParseInt(v)); }},
      {L"showbutton1", K::kBool, TS_DOC(L"true"), TS_DOC(L"show the up or left button"),
       [](TSControl& c, const std::wstring& v, int) { As<TSScrollbar>(c).SetShowButton1(ParseBool(v)); }},
      {L"showbutton2", K::kBool, TS_DOC(L"true"), TS_DOC(L"show the down or right button"),
       [](TSControl& c, const std::wstring& v, int) { As<TSScrollbar>(c).SetShowButton2(ParseBool(v)); }},
      {L"inset", K::kRect, TS_DOC(L"0,0,0,0"), TS_DOC(L"insets of the parts inside the bar"),
       [](TSControl& c, const std::wstring& v, int) { As<TSScrollbar>(c).inset_ = ParseRect(v); }},
  };
  // The table is chained to TSControl's, so the base attributes stay available on the bar.
  static const TSAttributeTable table(L"TSScrollbar", &TSControl::Attributes(), kOwn);
  return table;
}

#undef TS_PART_STATES

// --- Mouse ----------------------------------------------------------------------------------------

void TSScrollbar::OnMouseEnter(TSEvent& event) {
  if (!enabled_) return;
  // Both buttons turn hot as soon as the pointer enters the bar. The thumb turns hot only when the
  // pointer is on it.
  partStates_[kButton1] |= kStateHot;
  partStates_[kButton2] |= kStateHot;
  if (::PtInRect(&partRects_[kThumb], event.mouse)) partStates_[kThumb] |= kStateHot;
  Repaint();
}

void TSScrollbar::OnMouseLeave(TSEvent&) {
  if (!enabled_) return;
  partStates_[kButton1] &= ~kStateHot;
  partStates_[kButton2] &= ~kStateHot;
  partStates_[kThumb] &= ~kStateHot;
  Repaint();
}

void TSScrollbar::OnMouseMove(TSEvent& event) {
  unsigned& thumb = partStates_[kThumb];
  // During a drag the pointer is only converted into dragDelta_. The position itself is applied on
  // the repeat timer's ticks.
  if (thumb & kStateCaptured) {
    const int thick = Thickness();
    const int thumbLength = Span(ThumbStart(), ThumbEnd());
    const int64_t travel =
        static_cast<int64_t>(Length()) - thumbLength - (showButton1_ ? thick : 0) - (showButton2_ ? thick : 0);
    // The pointer's offset from the press is scaled from pixels of travel to position units. For
    // example, travel 56 and range 100 with a 14-pixel move give 14*100/56 = 25. When travel is 0
    // or less, the last delta is kept.
    if (travel > 0) dragDelta_ = MulDivTrunc(Along(event.mouse) - Along(dragStartPoint_), range_, travel);
    return;
  }
  const bool inThumb = ::PtInRect(&partRects_[kThumb], event.mouse) != FALSE;
  // The hot bit is cleared even when the bar is disabled, but it is set only when the bar is
  // enabled.
  if ((thumb & kStateHot) && !inThumb) {
    thumb &= ~kStateHot;
    Repaint();
  } else if (enabled_ && !(thumb & kStateHot) && inThumb) {
    thumb |= kStateHot;
    Repaint();
  }
}

void TSScrollbar::LineStep(int direction) {
  if (owner_ != nullptr) {
    if (horizontal_) {
      // With an owner, the container does the scrolling. The bar's position changes only through
      // the owner.
      direction < 0 ? owner_->ScrollLineLeft() : owner_->ScrollLineRight();
    } else {
      direction < 0 ? owner_->ScrollLineUp() : owner_->ScrollLineDown();
    }
  } else {
    // Computed in 64 bits and held within int; SetPosition then clamps the result to 0..range.
    SetPosition(ClampToInt(static_cast<int64_t>(position_value_) + static_cast<int64_t>(direction) * lineSize_));
  }
}

void TSScrollbar::PageStep(int direction) {
  if (owner_ != nullptr) {
    if (horizontal_) {
      direction < 0 ? owner_->ScrollPageLeft() : owner_->ScrollPageRight();
    } else {
      direction < 0 ? owner_->ScrollPageUp() : owner_->ScrollPageDown();
    }
  } else {
    // A page is the bar's own length in pixels. For example, length 200 at position 50 with range
    // 100 gives 250, which SetPosition clamps to 100.
    SetPosition(ClampToInt(static_cast<int64_t>(position_value_) + static_cast<int64_t>(direction) * Length()));
  }
}

void TSScrollbar::ScrollAlong(int position) {
  if (owner_ == nullptr) {
    SetPosition(position);
    return;
  }
  // Only the coordinate along the bar changes; the other one is kept from the owner's current
  // scroll position.
  const POINT at = owner_->ScrollPosition();
  if (horizontal_) {
    owner_->ScrollTo(position, at.y);
  } else {
    owner_->ScrollTo(at.x, position);
  }
}

void TSScrollbar::OnLButtonDown(TSEvent& event) {
  if (!enabled_) return;
  // The delta and the tick count are reset, and the timer is started for every press. A thumb drag
  // needs it as well, because drag positions are applied on its ticks.
  dragDelta_ = 0;
  repeatTicks_ = 0;
  if (manager_ != nullptr) manager_->StartTimer(this, kRepeatTimer, kRepeatPeriod);
  // The buttons are tested first, then the thumb, then the track on either side of the thumb.
  if (::PtInRect(&partRects_[kButton1], event.mouse)) {
    partStates_[kButton1] |= kStatePushed;
    LineStep(-1);
  } else if (::PtInRect(&partRects_[kButton2], event.mouse)) {
    partStates_[kButton2] |= kStatePushed;
    LineStep(+1);
  } else if (::PtInRect(&partRects_[kThumb], event.mouse)) {
    partStates_[kThumb] |= kStatePushed | kStateCaptured;
    dragStartPoint_ = event.mouse;
    // The position at the press is the base that dragDelta_ is added to on each tick.
    dragStartPosition_ = position_value_;
  } else if (Along(event.mouse) < ThumbStart()) {
    PageStep(-1);
  } else {
    PageStep(+1);
  }
  // The bar's own handling runs before the base handler is called.
  TSControl::OnLButtonDown(event);
}

void TSScrollbar::OnLButtonUp(TSEvent& event) {
  repeatTicks_ = 0;
  dragDelta_ = 0;
  // The repeat timer stops on any release, which also ends a drag's periodic updates.
  if (manager_ != nullptr) manager_->StopTimer(this, kRepeatTimer);
  // Only one part is released: the thumb first, then button 1, then button 2.
  if (partStates_[kThumb] & (kStatePushed | kStateCaptured)) {
    partStates_[kThumb] &= ~(kStatePushed | kStateCaptured);
  } else if (partStates_[kButton1] & kStatePushed) {
    partStates_[kButton1] &= ~kStatePushed;
  } else if (partStates_[kButton2] & kStatePushed) {
    partStates_[kButton2] &= ~kStatePushed;
  }
  Repaint();
  TSControl::OnLButtonUp(event);
}

void TSScrollbar::OnTimer(TSEvent& event) {
  // Timers other than the repeat timer go to the base class.
  if (event.wParam != static_cast<WPARAM>(kRepeatTimer)) {
    TSControl::OnTimer(event);
    return;
  }
  ++repeatTicks_;
  if (partStates_[kThumb] & kStateCaptured) {
    // A drag sets the position to the start position plus the delta, once every 50 ms tick.
    ScrollAlong(ClampToInt(static_cast<int64_t>(dragStartPosition_) + dragDelta_));
    Repaint();
    return;
  }
  // Held buttons and track presses wait 6 ticks of 50 ms, about 300 ms, before they repeat.
  if (repeatTicks_ < kRepeatDelayTicks) return;
  if (partStates_[kButton1] & kStatePushed) {
    LineStep(-1);
  } else if (partStates_[kButton2] & kStatePushed) {
    LineStep(+1);
  } else {
    // The track repeat reads the cursor at each tick, so paging stops once the thumb is under the
    // pointer: neither branch below applies inside the thumb.
    POINT cursor = {0, 0};
    ::GetCursorPos(&cursor);
    // The cursor is converted to the manager window's client coordinates, the coordinates the part
    // rectangles use.
    if (manager_ != nullptr && manager_->window() != nullptr) ::ScreenToClient(manager_->window(), &cursor);
    const int along = Along(cursor);
    if (along < ThumbStart()) {
      PageStep(-1);
    } else if (along >= ThumbEnd()) {
      PageStep(+1);
    }
  }
}

void TSScrollbar::DescribeAccess(TSAccessInfo& info) const {
  info.role = ROLE_SYSTEM_SCROLLBAR;
  info.hasValue = true;
  // The accessible value is the raw position, not a percentage.
  info.value = std::to_wstring(Position());
}

}  // namespace Tessera
