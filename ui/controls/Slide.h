// TSSlide: a slider with a draggable thumb.
#pragma once

#include <string>

#include "ui/core/Control.h"

namespace Tessera {

// Type code of the slider (TypeCode and CastTo).
enum TSSlideTypeCode { kTypeSlide = 12 };

// TSSlide moves a thumb of a fixed size along its work area (the rectangle
// less the inset). The range is the room the thumb can travel, so the
// position is the thumb's distance from the start: from the left edge of a
// horizontal slider, from the bottom edge of a vertical one. A press jumps
// the thumb's centre to the pointer, a drag moves it along, and every change
// of position is reported in per cent of the range (notification 25).
class TSSlide : public TSControl {
 public:
  // Image slots of the background and of the thumb.
  enum SlideImage { kSlideNormal, kSlideHot, kSlidePushed, kSlideDisabled, kSlideImages };
  // The thumb is held by a press.
  static const unsigned kStateCaptured = 1 << 6;
  // Colour of the outline drawn for a thumb without a usable image.
  static const DWORD kOutlineColor = 0xFF85E4FF;

  TSSlide() = default;

  // --- Type ---
  int TypeCode() const override { return kTypeSlide; }
  TSControl* CastTo(int code) override { return code == kTypeSlide || code == kTypeControl ? this : nullptr; }

  // --- Range, position and geometry ---
  bool IsHorizontal() const { return horizontal_; }
  void SetHorizontal(bool horizontal);
  int Range() const { return range_; }
  // Keeps the position's share of the range, stores max(0, range) and pulls
  // the position into it.
  void SetRange(int range);
  int Position() const { return value_; }
  // Stores |position| clamped to 0..range, moves the thumb and, when the
  // value changed, sends notification 25 with the position in per cent.
  void SetPosition(int position);
  // The position in per cent of the range (0 when the range is 0).
  int Percent() const;
  int ThumbSize() const { return thumbSize_; }
  void SetThumbSize(int size);
  RECT Inset() const { return inset_; }
  void SetInset(const RECT& inset);
  // The thumb, in window client coordinates.
  const RECT& ThumbRect() const { return thumbRect_; }
  unsigned ThumbState() const { return thumbState_; }

  // --- TSControl ---
  void DescribeAccess(TSAccessInfo& info) const override;
  void Place(int l, int t, int r, int b) override;
  void Paint(HDC dc, const RECT& area) override;
  void SetEnabled(bool enabled) override;
  // The attributes this class adds to its base class's.
  static const TSAttributeTable& Attributes();
  const TSAttributeTable& AttributeTable() const override { return Attributes(); }
  void OnMouseEnter(TSEvent& event) override;
  void OnMouseLeave(TSEvent& event) override;
  void OnMouseMove(TSEvent& event) override;
  void OnLButtonDown(TSEvent& event) override;
  void OnLButtonUp(TSEvent& event) override;

 private:
  // The rectangle less the inset.
  RECT WorkArea() const;
  // Sets the range from the work area and places the thumb (once placed:
  // before the first layout there is no work area to measure, and a range
  // taken from none would lose the position set by "value").
  void Relayout();
  // Places the thumb at the current position inside the work area.
  void PlaceThumb();
  // Moves the position by |delta| (held within the int range first); false
  // when the slide notification's sinks removed the slider.
  bool MoveBy(long long delta);
  // SetPosition that tells whether the slider survived its notification.
  bool ApplyPosition(int position);
  // SetRange that tells whether the slider survived its notification.
  bool ApplyRange(int range);
  // Sets or clears the thumb's hot bit from the pointer; repaints on change.
  void TrackHot(const POINT& point);
  // Draws the first usable image among |images| for |state| (disabled,
  // pushed, hot, normal); clears the ones that fail. False when none drew.
  bool DrawFirst(HDC dc, std::wstring* images, unsigned state, const std::wstring& modifiers);

  bool horizontal_ = false;  // "hor"
  int range_ = 100;
  int value_ = 0;            // "value"
  POINT lastPoint_ = {0, 0};
  std::wstring bkImages_[kSlideImages];     // "bknormalimage" ...
  int thumbSize_ = 0;                       // "thumbsize"
  unsigned thumbState_ = 0;
  std::wstring thumbImages_[kSlideImages];  // "thumbnormalimage" ...
  RECT thumbRect_ = {0, 0, 0, 0};
  RECT inset_ = {0, 0, 0, 0};               // "inset"
  bool placed_ = false;  // laid out once: geometry changes re-lay out at once
};

}  // namespace Tessera
