// TSProgress: a partially filled bar.
#include "ui/controls/Progress.h"

#include <cwchar>

#include "ui/core/Accessible.h"
#include "ui/core/AnimationManager.h"
#include "ui/core/Arithmetic.h"
#include "ui/core/Image.h"
#include "ui/core/Render.h"

namespace Tessera {

// Unlike the maximum and step, the value is stored unclamped: Fill treats zero or less as empty
// and caps anything past the last step, and DescribeAccess clamps its percentage.
void TSProgress::SetValue(int value) {
  if (value == value_) return;
  value_ = value;
  Invalidate();
  NotifyAccess(EVENT_OBJECT_VALUECHANGE);
}

// A negative maximum is stored as 0, and only a real change repaints.
void TSProgress::SetMaximum(int maximum) {
  if (maximum < 0) maximum = 0;
  if (maximum == maximum_) return;
  maximum_ = maximum;
  // A step above the new maximum is lowered to it, or to 1 when the maximum is 0, so Fill never
  // divides by a step of 0.
  if (step_ > maximum_) step_ = maximum_ < 1 ? 1 : maximum_;
  Invalidate();
}

void TSProgress::SetStep(int step) {
  // The maximum is applied first and 1 last, so a maximum of 0 still leaves a step of 1.
  if (step > maximum_) step = maximum_;
  if (step < 1) step = 1;
  if (step == step_) return;
  step_ = step;
  Invalidate();
}

void TSProgress::SetForeColor(DWORD argb) {
  if (argb == foreColor_) return;
  foreColor_ = argb;
  Invalidate();
}

void TSProgress::SetForeInset(const RECT& inset) {
  foreInset_ = inset;
  Invalidate();
}

int TSProgress::Fill(int length) const {
  // The value counts steps. Example: maximum 100 and step 10 give 10 steps, so a length of 200
  // with value 3 fills 200 / 10 * 3 = 60. A maximum of 0 (step 1) gives 0 steps and no fill.
  const int steps = maximum_ / step_;
  if (steps == 0 || length <= 0 || value_ <= 0) return 0;
  const double fill = static_cast<double>(length) / steps * value_;
  // Values past the last step are capped at the full length.
  return fill >= length ? length : static_cast<int>(fill);
}

void TSProgress::PaintStateImage(HDC dc) {
  const int width = GetWidth();
  // In 64 bits and held in int: a skin may give any inset.
  const int innerWidth = ClampToInt(static_cast<int64_t>(width) - foreInset_.left - foreInset_.right);
  const int innerHeight = ClampToInt(static_cast<int64_t>(GetHeight()) - foreInset_.top - foreInset_.bottom);
  // Taken by reference so that clearing a failed description below sticks, and later paints fall
  // through to the fore colour.
  std::wstring& image = stateImages_[kImgNormal];
  if (!image.empty()) {
    int fill = Fill(innerWidth);
    ImageDescription own;
    own.Parse(image);
    // A fill narrower than the image's own dest margins (left plus right) is dropped.
    if (fill < static_cast<int64_t>(own.dest.left) + own.dest.right) fill = 0;
    // An empty fill draws nothing ("dest" would read a right edge of 0 as the control's).
    if (fill <= 0 || innerHeight <= 0) return;
    wchar_t item[80];
    std::wstring modifiers;
    if (cropImage_) {
      // The crop is measured on the full control width, not on the inset width the fill uses.
      std::swprintf(item, 80, L" source='0,0,%d,%d'", Fill(width), GetHeight());
      modifiers = item;
    }
    std::swprintf(item, 80, L" dest='%d,%d,%d,%d'", foreInset_.left, foreInset_.top,
                  AddClamped(foreInset_.left, fill), AddClamped(foreInset_.top, innerHeight));
    modifiers += item;
    if (!DrawImage(dc, image, modifiers)) image.clear();
    return;
  }
  if (foreColor_ == 0) return;
  // The colour bar is built in the control's position coordinates and clipped to the area being
  // painted; an empty intersection draws nothing.
  const int left = AddClamped(position_.left, foreInset_.left);
  const RECT fill = {left, AddClamped(position_.top, foreInset_.top), AddClamped(left, Fill(innerWidth)),
                     ClampToInt(static_cast<int64_t>(position_.bottom) - foreInset_.bottom)};
  RECT visible;
  if (!::IntersectRect(&visible, &fill, &paintRect_)) return;
  const bool layered = manager_ != nullptr && manager_->settings().layered;
  FillColor(dc, visible, foreColor_, layered);
}

const TSAttributeTable& TSProgress::Attributes() {
  static const TSAttribute kOwn[] = {
      {L"foreinset", TSValueKind::kRect, TS_DOC(L"0,0,0,0"), TS_DOC(L"insets of the bar inside the control"),
       [](TSControl& c, const std::wstring& v, int) { As<TSProgress>(c).SetForeInset(ParseRect(v)); }},
      {L"step", TSValueKind::kInteger, TS_DOC(L"1"), TS_DOC(L"the amount one step adds"),
       [](TSControl& c, const std::wstring& v, int) { As<TSProgress>(c).SetStep(ParseInt(v)); }},
      {L"source", TSValueKind::kBool, TS_DOC(L"false"), TS_DOC(L"show the bar by cropping its image instead of stretching it"),
       [](TSControl& c, const std::wstring& v, int) { As<TSProgress>(c).cropImage_ = ParseBool(v); }},
  };
  // Built once on the first call and chained to TSControl's table as its base.
  static const TSAttributeTable table(L"TSProgress", &TSControl::Attributes(), kOwn);
  return table;
}

void TSProgress::DescribeAccess(TSAccessInfo& info) const {
  info.role = ROLE_SYSTEM_PROGRESSBAR;
  info.hasValue = true;
  // Example: value 30 of maximum 200 reads 15%. The product is taken in 64 bits, a maximum of 0
  // reads 0%, and results outside 0..100 are clamped.
  const int64_t percent = maximum_ > 0 ? static_cast<int64_t>(value_) * 100 / maximum_ : 0;
  info.value = std::to_wstring(percent < 0 ? 0 : (percent > 100 ? 100 : percent)) + L"%";
}

}  // namespace Tessera
