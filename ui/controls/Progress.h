// TSProgress: a partially filled bar.
#pragma once

#include <string>

#include "ui/core/Control.h"

namespace Tessera {

// Type code of the progress bar (TypeCode and CastTo).
enum TSProgressTypeCode { kTypeProgress = 7 };

// TSProgress paints the control as the base does, but its status image is
// the fill: the "normalimage" drawn over the filled part inside the fore
// inset (cut from the image instead of stretched with "source"), or, without
// an image, the fore colour.
class TSProgress : public TSControl {
 public:
  TSProgress() = default;

  // --- Type ---
  int TypeCode() const override { return kTypeProgress; }
  TSControl* CastTo(int code) override { return code == kTypeProgress || code == kTypeControl ? this : nullptr; }

  // --- Values ---
  int Value() const { return value_; }
  // Stores |value| and repaints when it changed.
  void SetValue(int value);
  int Maximum() const { return maximum_; }
  // Stores max(0, maximum), keeps the step within 1..maximum, repaints.
  void SetMaximum(int maximum);
  int Step() const { return step_; }
  // Stores |step| clamped to 1..maximum; repaints when it changed.
  void SetStep(int step);
  DWORD ForeColor() const { return foreColor_; }
  // The fill colour used without an image (0: none).
  void SetForeColor(DWORD argb);
  RECT ForeInset() const { return foreInset_; }
  void SetForeInset(const RECT& inset);
  bool CropsImage() const { return cropImage_; }
  // The filled part of a length: min(length, length / (maximum / step) *
  // value), the quotient maximum / step taken in integers; 0 when that
  // quotient is 0, and never below 0.
  int Fill(int length) const;

  // --- TSControl ---
  void DescribeAccess(TSAccessInfo& info) const override;
  void PaintStateImage(HDC dc) override;
  // The attributes this class adds to its base class's.
  static const TSAttributeTable& Attributes();
  const TSAttributeTable& AttributeTable() const override { return Attributes(); }

 private:
  int step_ = 1;           // "step"
  int value_ = 0;
  int maximum_ = 100;
  RECT foreInset_ = {0, 0, 0, 0};  // "foreinset"
  bool cropImage_ = false;         // "source"
  DWORD foreColor_ = 0;
};

}  // namespace Tessera
