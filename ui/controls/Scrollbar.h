// TSScrollbar: the windowless scroll bar of containers and drop-down lists.
#pragma once

#include <string>

#include "ui/core/Control.h"

namespace Tessera {

class TSContainer;

// TSScrollbar draws a background, two arrow buttons, a thumb and a grip, lays
// them out from its own rectangle and turns presses, drags and held buttons
// into scroll steps. A bar with an owner container moves nothing itself: it
// calls the owner's scroll operations, which set the bar's position. A bar
// without an owner only changes its own position.
class TSScrollbar : public TSControl {
 public:
  // The drawn parts, each with its own state and four state images.
  enum Part { kBackground, kButton1, kButton2, kThumb, kGrip, kParts };
  // Image slots of a part.
  enum PartImage { kPartNormal, kPartHot, kPartPushed, kPartDisabled, kPartImages };
  // The thumb is held by a drag.
  static const unsigned kStateCaptured = 1 << 6;
  // The manager timer key used while the left button is held.
  static const int kRepeatTimer = 10;
  // Period of the repeat timer, in milliseconds.
  static const int kRepeatPeriod = 50;
  // Ticks before a held button or track starts repeating.
  static const int kRepeatDelayTicks = 6;

  TSScrollbar();

  // --- Type ---
  int TypeCode() const override { return kTypeScrollbar; }
  TSControl* CastTo(int code) override { return code == kTypeScrollbar || code == kTypeControl ? this : nullptr; }

  // --- Orientation, range and position ---
  bool IsHorizontal() const { return horizontal_; }
  // Switches orientation and the default thickness; asks for a layout pass.
  void SetHorizontal(bool horizontal);
  int Range() const { return range_; }
  // Stores max(0, range), pulls the position back into range, re-lays out the parts.
  void SetRange(int range);
  int Position() const { return position_value_; }
  // Stores the position clamped to 0..range and re-lays out the parts.
  void SetPosition(int position);
  int LineSize() const { return lineSize_; }
  void SetLineSize(int size) { lineSize_ = size; }
  void SetShowButton1(bool show);
  void SetShowButton2(bool show);
  TSContainer* Owner() const { return owner_; }
  void SetOwner(TSContainer* owner) { owner_ = owner; }

  // --- Parts (window client coordinates) ---
  const RECT& PartRect(int part) const { return partRects_[part]; }
  unsigned PartState(int part) const { return partStates_[part]; }
  int dragDelta() const { return dragDelta_; }
  int repeatTicks() const { return repeatTicks_; }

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
  void OnDoubleClick(TSEvent& event) override { OnLButtonDown(event); }
  void OnLButtonUp(TSEvent& event) override;
  void OnTimer(TSEvent& event) override;

 private:
  // Thickness across the bar and length along it.
  int Thickness() const { return horizontal_ ? fixedHeight_ : fixedWidth_; }
  int Length() const;
  // The coordinate of |p| along the bar.
  int Along(const POINT& p) const { return horizontal_ ? p.x : p.y; }
  // Start and end of the thumb along the bar.
  int ThumbStart() const { return horizontal_ ? partRects_[kThumb].left : partRects_[kThumb].top; }
  int ThumbEnd() const { return horizontal_ ? partRects_[kThumb].right : partRects_[kThumb].bottom; }
  bool ThumbEmpty() const { return ::IsRectEmpty(&partRects_[kThumb]) != FALSE; }
  // One line or one page backwards (-1) or forwards (+1).
  void LineStep(int direction);
  void PageStep(int direction);
  // Moves to |position| along the bar (through the owner when there is one).
  void ScrollAlong(int position);
  // Repaints the owner, or the bar's own rectangle without one.
  void Repaint();
  // Draws one part: the first state image that draws, or the outline
  // fallback for buttons and the thumb.
  void PaintPart(HDC dc, int part, const RECT& rect);

  bool horizontal_ = false;
  int range_ = 100;
  int position_value_ = 0;
  int lineSize_ = 8;
  TSContainer* owner_ = nullptr;
  POINT dragStartPoint_ = {0, 0};
  int dragStartPosition_ = 0;
  int dragDelta_ = 0;
  int repeatTicks_ = 0;
  bool showButton1_ = true;
  bool showButton2_ = true;
  RECT inset_ = {0, 0, 0, 0};
  RECT partRects_[kParts] = {};
  unsigned partStates_[kParts] = {};
  std::wstring partImages_[kParts][kPartImages];
};

}  // namespace Tessera
