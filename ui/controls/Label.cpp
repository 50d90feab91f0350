// TSLabel: a control that shows text, optionally drawn anti-aliased.
#include "ui/controls/Label.h"

#include "ui/core/Accessible.h"
#include "ui/core/AnimationManager.h"
#include "ui/core/Render.h"

namespace Tessera {

// Answers only the label, container and control type codes; any other code gives null, including
// the button and option codes of the same family.
TSControl* TSLabel::CastTo(int code) {
  return code == kTypeLabel || code == kTypeContainer || code == kTypeControl ? this : nullptr;
}

void TSLabel::SetAntialiasText(bool on) {
  // An unchanged value returns before Invalidate, so setting the same flag again costs no repaint.
  if (antialiasText_ == on) return;
  antialiasText_ = on;
  Invalidate();
}

const TSAttributeTable& TSLabel::Attributes() {
  static const TSAttribute kOwn[] = {
      {L"text_antialias", TSValueKind::kBool, TS_DOC(L"false"), TS_DOC(L"draw the text anti-aliased"),
       [](TSControl& c, const std::wstring& v, int) { As<TSLabel>(c).SetAntialiasText(ParseBool(v)); }},
  };
  // A label holds children as a container does, but its attributes are the
  // control base's: container attributes on a label are ignored.
  static const TSAttributeTable table(L"TSLabel", &TSControl::Attributes(), kOwn);
  return table;
}

void TSLabel::TextLook(RECT& padding, DWORD& color, std::wstring& fontKey) const {
  padding = textPaddings_[kTextNormal];
  color = textColors_[kTextNormal];
  fontKey = fonts_[kTextNormal];
  // Holds the set states from highest priority (disabled) to lowest (hot), at most four of them.
  int order[4];
  int n = 0;
  if (state_ & kStateDisabled) order[n++] = kTextDisabled;
  if (state_ & kStateSelected) order[n++] = kTextSelected;
  if (state_ & kStatePushed) order[n++] = kTextPushed;
  if (state_ & kStateHot) order[n++] = kTextHot;
  for (int i = n - 1; i >= 0; --i) {  // lower priorities first: the first in priority order wins
    const int s = order[i];
    const RECT& p = textPaddings_[s];
    // A state's padding counts as set only when a side is nonzero, its colour only when nonzero
    // and its font only when non-empty. With hot red and disabled 0 both set, hot is applied and
    // disabled then leaves red in place.
    if (p.left != 0 || p.top != 0 || p.right != 0 || p.bottom != 0) padding = p;
    if (textColors_[s] != 0) color = textColors_[s];
    if (!fonts_[s].empty()) fontKey = fonts_[s];
  }
}

namespace {

// A colour as blue * 65536 + green * 256 + red (the pixel's and the ARGB
// value's bytes read the other way round).
DWORD Packed(DWORD rgb) { return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF); }

}  // namespace

void TSLabel::ApplyTextCoverage(DWORD* pixels, int count, DWORD argb) {
  const DWORD color = argb & 0x00FFFFFF;
  const DWORD colorValue = Packed(color);
  // Returning here also avoids dividing by zero below.
  if (colorValue == 0) return;  // black text: nothing to measure against
  for (int i = 0; i < count; ++i) {
    const DWORD pixel = pixels[i];
    if ((pixel >> 24) == 0 || (pixel & 0x00FFFFFF) == color) continue;
    // With colour 0x0000FF the packed value is 0xFF0000; a pixel 0x00007F packs to 0x7F0000, so
    // the ratio is about 0.498, giving blue 127 and alpha 127.
    double ratio = static_cast<double>(Packed(pixel & 0x00FFFFFF)) / static_cast<double>(colorValue);
    // Pixels packing higher than the text colour stay fully opaque.
    if (ratio > 1) ratio = 1;
    const DWORD blue = static_cast<DWORD>((color & 0xFF) * ratio);
    const DWORD green = static_cast<DWORD>((color >> 8 & 0xFF) * ratio);
    const DWORD red = static_cast<DWORD>((color >> 16 & 0xFF) * ratio);
    const DWORD alpha = static_cast<DWORD>(255 * ratio);
    pixels[i] = alpha << 24 | red << 16 | green << 8 | blue;
  }
}

void TSLabel::PaintText(HDC dc) {
  // Without anti-aliasing the container draws the text as it always does.
  if (!antialiasText_) {
    TSContainer::PaintText(dc);
    return;
  }
  if (text_.empty()) return;
  RECT padding;
  DWORD color;
  std::wstring fontKey;
  TextLook(padding, color, fontKey);
  const RECT area = {position_.left + padding.left, position_.top + padding.top, position_.right - padding.right,
                     position_.bottom - padding.bottom};
  // The stock GUI font is used when there is no manager or the key names no font.
  HFONT font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  if (manager_ != nullptr) {
    if (TSFont* found = manager_->GetFont(fontKey)) font = found->handle;
  }
  const unsigned style = textStyle_;
  // The first callback draws the text in the state's colour; the second turns the recipe's width *
  // height pixels into coverage in that same colour.
  DrawWithAlphaRecipe(
      dc, area, 0xFF,
      [&](HDC canvas, const RECT& local) {
        HGDIOBJ old = ::SelectObject(canvas, font);
        ::SetBkMode(canvas, TRANSPARENT);
        ::SetTextColor(canvas, ToColorRef(color));
        RECT r = local;
        std::wstring copy = text_;
        ::DrawTextW(canvas, &copy[0], static_cast<int>(copy.size()), &r, style | DT_NOPREFIX);
        ::SelectObject(canvas, old);
      },
      [&](DWORD* pixels, int width, int height) { ApplyTextCoverage(pixels, width * height, color); });
}

// Calls the control base's description by name, so the container layer in between is passed over.
void TSLabel::DescribeAccess(TSAccessInfo& info) const { TSControl::DescribeAccess(info); }

}  // namespace Tessera
