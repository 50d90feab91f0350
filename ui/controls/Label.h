// TSLabel: a control that shows text, optionally drawn anti-aliased.
#pragma once

#include <string>

#include "ui/controls/Container.h"

namespace Tessera {

// Type codes of the label family (TypeCode and CastTo).
enum TSLabelTypeCode {
  kTypeButton = 5,
  kTypeLabel = 6,
  kTypeOption = 9,
};

// TSLabel is a container (it keeps the child list, scroll bars and painting)
// whose text can be drawn through the alpha recipe with a coverage step, so
// that anti-aliased text keeps smooth edges on any background. Its attribute
// setter passes every name it does not know straight to the control base:
// labels take none of the container attributes.
class TSLabel : public TSContainer {
 public:
  TSLabel() = default;

  // --- Type ---
  int TypeCode() const override { return kTypeLabel; }
  TSControl* CastTo(int code) override;

  // --- Anti-aliased text ---
  bool antialiasText() const { return antialiasText_; }
  void SetAntialiasText(bool on);
  // The coverage step of anti-aliased text over the fixed-up pixels of the
  // alpha recipe (0xAARRGGBB, alpha 0 or 255): every opaque pixel whose
  // colour differs from |argb| takes |argb|'s colour and an alpha scaled by
  // how far its packed value (blue * 65536 + green * 256 + red) lies towards
  // |argb|'s, the ratio held within 0..1. Nothing is scaled when |argb|'s
  // packed value is 0.
  static void ApplyTextCoverage(DWORD* pixels, int count, DWORD argb);

  // --- TSControl ---
  void DescribeAccess(TSAccessInfo& info) const override;
  void PaintText(HDC dc) override;
  // The attributes this class adds to its base class's.
  static const TSAttributeTable& Attributes();
  const TSAttributeTable& AttributeTable() const override { return Attributes(); }

 protected:
  // The text padding, colour and font key of the current state (disabled,
  // selected, pushed, hot, normal; unset values fall through).
  void TextLook(RECT& padding, DWORD& color, std::wstring& fontKey) const;

 private:
  bool antialiasText_ = false;  // "text_antialias"
};

}  // namespace Tessera
