// TSSlide: a slider with a draggable thumb.
#include "ui/controls/Slide.h"

#include <climits>
#include <cwchar>

#include "ui/core/Accessible.h"
#include "ui/core/Arithmetic.h"
#include "ui/core/Render.h"

namespace Tessera {

// --- Range, position and geometry -------------------------------------------------------------

void TSSlide::SetHorizontal(bool horizontal) {
  if (horizontal == horizontal_) return;
  horizontal_ = horizontal;
  // Orientation decides both the measured length and the direction of the thumb, so the range and
  // the thumb are recomputed.
  Relayout();
}

void TSSlide::SetRange(int range) { ApplyRange(range); }

bool TSSlide::ApplyRange(int range) {
  if (range < 0) range = 0;
  // An unchanged range returns true without touching the position or the thumb.
  if (range == range_) return true;
  // Keep the position's share in per cent; from a range of 0 the position
  // can only be 0 and stays there.
  long long position = 0;
  // The share is truncated to whole per cent. For example, value 37 of range 100 is 37%, so a
  // range of 200 gives 74. Value 33 of range 99 is 33%, so a range of 50 gives 16.
  if (range_ != 0) position = static_cast<long long>(range) * (static_cast<long long>(value_) * 100 / range_) / 100;
  range_ = range;
  if (!ApplyPosition(static_cast<int>(position))) return false;  // never beyond the new range
  // The thumb is placed again even when the position kept its value, because ApplyPosition skips
  // placement when the value is unchanged.
  PlaceThumb();
  return true;
}

void TSSlide::SetPosition(int position) { ApplyPosition(position); }

bool TSSlide::ApplyPosition(int position) {
  if (position < 0) position = 0;
  if (position > range_) position = range_;
  // An unchanged value sends no notification and does not move the thumb.
  if (position == value_) return true;
  value_ = position;
  // The thumb moves and the repaint is queued before listeners hear of the change, so they see a
  // consistent slider.
  PlaceThumb();
  Invalidate();
  NotifyAccess(EVENT_OBJECT_VALUECHANGE);
  // Last: a sink may remove the slider (during a layout it hears of it afterwards).
  return SendNotify(kNotifySlide, static_cast<WPARAM>(Percent()));
}

int TSSlide::Percent() const {
  // The product is taken in 64 bits so it cannot overflow. For example, value 50 of range 200
  // gives 25.
  return range_ == 0 ? 0 : static_cast<int>(static_cast<long long>(value_) * 100 / range_);
}

void TSSlide::SetThumbSize(int size) {
  // A negative size is stored as 0. The range is re-derived because the thumb's size takes room
  // from the travel.
  if (size < 0) size = 0;
  if (size == thumbSize_) return;
  thumbSize_ = size;
  Relayout();
}

void TSSlide::SetInset(const RECT& inset) {
  // The inset is always applied and re-laid out, with no check for an unchanged value.
  inset_ = inset;
  Relayout();
}

RECT TSSlide::WorkArea() const {
  // In 64 bits and held in int: an inset of any size must not wrap round.
  return RECT{ClampToInt(static_cast<long long>(position_.left) + inset_.left),
              ClampToInt(static_cast<long long>(position_.top) + inset_.top),
              ClampToInt(static_cast<long long>(position_.right) - inset_.right),
              ClampToInt(static_cast<long long>(position_.bottom) - inset_.bottom)};
}

void TSSlide::Relayout() {
  // Before the first Place there is no rectangle to measure.
  if (!placed_) return;
  const RECT work = WorkArea();
  const long long length = horizontal_ ? static_cast<long long>(work.right) - work.left
                                        : static_cast<long long>(work.bottom) - work.top;
  // The range is the work area's length less the thumb. For example, a width of 120 with insets of
  // 10 on each side gives 100, and a thumb of 20 leaves a range of 80.
  const long long range = length - thumbSize_;
  // If a notification sink removed the slider, no member is touched afterwards.
  if (!ApplyRange(range < 0 ? 0 : range > INT_MAX ? INT_MAX : static_cast<int>(range))) return;
  // The thumb is placed again here because ApplyRange returns early when the range is unchanged,
  // yet the rectangle may have moved.
  PlaceThumb();
  Invalidate();
}

void TSSlide::PlaceThumb() {
  const RECT work = WorkArea();
  // In 64 bits, clamped: a huge thumb size or position must not wrap round.
  const long long size = thumbSize_;
  const long long value = value_;
  if (horizontal_) {
    // A horizontal position counts from the work area's left edge. For example, left 10, value 80
    // and size 20 give 90..110.
    long long left = work.left + value;
    long long right = left + size;
    // When the thumb overruns the right edge, it is pinned to it and extended leftwards by its
    // size.
    if (right > work.right) {
      right = work.right;
      left = right - size;
    }
    thumbRect_ = RECT{ClampToInt(left), work.top, ClampToInt(right), work.bottom};
  } else {
    // A vertical position counts up from the bottom edge. When the thumb rises past the top, it is
    // pinned there instead.
    long long bottom = work.bottom - value;
    long long top = bottom - size;
    if (top < work.top) {
      top = work.top;
      bottom = top + size;
    }
    thumbRect_ = RECT{work.left, ClampToInt(top), work.right, ClampToInt(bottom)};
  }
}

void TSSlide::Place(int l, int t, int r, int b) {
  TSControl::Place(l, t, r, b);
  // From now on, geometry changes re-lay out at once.
  placed_ = true;
  Relayout();
}

// --- Input --------------------------------------------------------------------------------------------

bool TSSlide::MoveBy(long long delta) {
  long long target = static_cast<long long>(value_) + delta;
  // The target is held within 0..INT_MAX here; ApplyPosition then clamps it to the range.
  if (target < 0) target = 0;
  if (target > INT_MAX) target = INT_MAX;
  return ApplyPosition(static_cast<int>(target));
}

void TSSlide::TrackHot(const POINT& point) {
  const unsigned before = thumbState_;
  if (enabled_ && ::PtInRect(&thumbRect_, point)) {
    thumbState_ |= kStateHot;
  } else {
    thumbState_ &= ~kStateHot;
  }
  // A repaint is queued only when the hot bit actually changed.
  if (thumbState_ != before) Invalidate();
}

void TSSlide::OnMouseEnter(TSEvent& event) {
  TrackHot(event.mouse);
  TSControl::OnMouseEnter(event);
}

void TSSlide::OnMouseLeave(TSEvent& event) {
  if (thumbState_ & kStateHot) {
    thumbState_ &= ~kStateHot;
    Invalidate();
  }
  TSControl::OnMouseLeave(event);
}

void TSSlide::OnLButtonDown(TSEvent& event) {
  if (!enabled_) return;
  // The pushed and captured bits are set before the jump, so the repaint shows the thumb pressed.
  thumbState_ |= kStatePushed | kStateCaptured;
  lastPoint_ = event.mouse;
  // The thumb's centre jumps to the pointer.
  const bool stays = horizontal_
                         ? MoveBy(static_cast<long long>(event.mouse.x) - thumbSize_ / 2 - thumbRect_.left)
                         : MoveBy(static_cast<long long>(thumbRect_.top) + thumbSize_ / 2 - event.mouse.y);
  if (!stays) return;  // a sink removed the slider
  Invalidate();
  TSControl::OnLButtonDown(event);
}

void TSSlide::OnMouseMove(TSEvent& event) {
  if (!enabled_) return;
  const POINT p = event.mouse;
  if (thumbState_ & kStateCaptured) {
    // The thumb follows a move only while the pointer is on the side of its
    // centre that the move goes to, so it never runs ahead of the pointer.
    if (horizontal_) {
      const long long dx = static_cast<long long>(p.x) - lastPoint_.x;
      const long long centre = (static_cast<long long>(thumbRect_.left) + thumbRect_.right) / 2;
      // A failed MoveBy means the slider was removed, so the handler returns without touching any
      // member.
      if (((dx > 0 && p.x > centre) || (dx < 0 && p.x < centre)) && !MoveBy(dx)) return;
    } else {
      // Upwards (a smaller y) is towards larger positions.
      const long long dy = static_cast<long long>(p.y) - lastPoint_.y;
      const long long centre = (static_cast<long long>(thumbRect_.top) + thumbRect_.bottom) / 2;
      if (((dy > 0 && p.y > centre) || (dy < 0 && p.y < centre)) && !MoveBy(-dy)) return;
    }
  }
  // The last point advances even when the thumb did not follow, so movement behind the centre is
  // dropped rather than saved up.
  lastPoint_ = p;
  TrackHot(p);
  TSControl::OnMouseMove(event);
}

void TSSlide::OnLButtonUp(TSEvent& event) {
  // A repaint is queued only when the thumb was actually held.
  if (thumbState_ & (kStatePushed | kStateCaptured)) {
    thumbState_ &= ~(kStatePushed | kStateCaptured);
    Invalidate();
  }
  TSControl::OnLButtonUp(event);
}

void TSSlide::SetEnabled(bool enabled) {
  TSControl::SetEnabled(enabled);
  // Disabling clears the hot, pushed and captured bits. Paint adds the disabled bit from enabled_
  // instead.
  if (!enabled_) thumbState_ = 0;
}

// --- Painting ---------------------------------------------------------------------------------------

bool TSSlide::DrawFirst(HDC dc, std::wstring* images, unsigned state, const std::wstring& modifiers) {
  const bool wanted[] = {(state & kStateDisabled) != 0, (state & kStatePushed) != 0, (state & kStateHot) != 0,
                         true};
  const int order[] = {kSlideDisabled, kSlidePushed, kSlideHot, kSlideNormal};
  for (int i = 0; i < 4; ++i) {
    std::wstring& description = images[order[i]];
    if (!wanted[i] || description.empty()) continue;
    if (DrawImage(dc, description, modifiers)) return true;
    description.clear();  // not tried again
  }
  return false;
}

void TSSlide::Paint(HDC dc, const RECT& area) {
  if (!IsVisible() || !::IntersectRect(&paintRect_, &area, &position_)) return;
  // The disabled bit is derived at paint time; it is not stored in either state.
  const unsigned disabled = enabled_ ? 0u : static_cast<unsigned>(kStateDisabled);
  // The background is drawn with the control's own state and without a destination.
  DrawFirst(dc, bkImages_, state_ | disabled, std::wstring());
  if (::IsRectEmpty(&thumbRect_)) return;
  wchar_t dest[96];
  // The thumb's destination is relative to the control's top-left, computed in 64 bits and held in
  // int.
  std::swprintf(dest, 96, L"dest='%d,%d,%d,%d'", ClampToInt(static_cast<long long>(thumbRect_.left) - position_.left),
                ClampToInt(static_cast<long long>(thumbRect_.top) - position_.top),
                ClampToInt(static_cast<long long>(thumbRect_.right) - position_.left),
                ClampToInt(static_cast<long long>(thumbRect_.bottom) - position_.top));
  // Without a usable thumb image, an outline is drawn around the thumb's client rectangle instead.
  if (!DrawFirst(dc, thumbImages_, thumbState_ | disabled, dest)) DrawBorder(dc, thumbRect_, 2, kOutlineColor);
}

// --- Attributes -------------------------------------------------------------------------------------

// The four states of the slider's images, as attribute families.
#define TS_SLIDE_STATES(prefix, set, what)                                \
  TS_STATE_ATTRIBUTE(prefix, L"normal", L"image", 0, K::kImage, set, what, L""), \
      TS_STATE_ATTRIBUTE(prefix, L"hot", L"image", 1, K::kImage, set, what, L""), \
      TS_STATE_ATTRIBUTE(prefix, L"pushed", L"image", 2, K::kImage, set, what, L""), \
      TS_STATE_ATTRIBUTE(prefix, L"disabled", L"image", 3, K::kImage, set, what, L"")

const TSAttributeTable& TSSlide::Attributes() {
  using K = TSValueKind;
  // The slot s is 0..3 from the macro (normal, hot, pushed, disabled), in the order of SlideImage.
  static constexpr TSAttributeSetter kThumb = [](TSControl& c, const std::wstring& v, int s) {
    As<TSSlide>(c).thumbImages_[s] = v;
    c.Invalidate();
  };
  static constexpr TSAttributeSetter kTrack = [](TSControl& c, const std::wstring& v, int s) {
    As<TSSlide>(c).bkImages_[s] = v;
    c.Invalidate();
  };
  static const TSAttribute kOwn[] = {
      TS_SLIDE_STATES(L"thumb", kThumb, L"image of the thumb"),
      TS_SLIDE_STATES(L"bk", kTrack, L"image of the track"),
      {L"hor", K::kBool, TS_DOC(L"false"), TS_DOC(L"the slider runs left to right instead of bottom to top"),
       [](TSControl& c, const std::wstring& v, int) { As<TSSlide>(c).SetHorizontal(ParseBool(v)); }},
      {L"value", K::kInteger, TS_DOC(L"0"), TS_DOC(L"the position of the thumb"),
       [](TSControl& c, const std::wstring& v, int) { As<TSSlide>(c).SetPosition(ParseInt(v)); }},
      {L"thumbsize", K::kInteger, TS_DOC(L"0"), TS_DOC(L"the length of the thumb in pixels"),
       [](TSControl& c, const std::wstring& v, int) { As<TSSlide>(c).SetThumbSize(ParseInt(v)); }},
      {L"inset", K::kRect, TS_DOC(L"0,0,0,0"), TS_DOC(L"insets of the track inside the control"),
       [](TSControl& c, const std::wstring& v, int) { As<TSSlide>(c).SetInset(ParseRect(v)); }},
  };
  // The table is chained to TSControl's attributes.
  static const TSAttributeTable table(L"TSSlide", &TSControl::Attributes(), kOwn);
  return table;
}

#undef TS_SLIDE_STATES

void TSSlide::DescribeAccess(TSAccessInfo& info) const {
  info.role = ROLE_SYSTEM_SLIDER;
  info.hasValue = true;
  // The accessible value is the percentage, the same figure the slide notification carries.
  info.value = std::to_wstring(Percent());
}

}  // namespace Tessera
