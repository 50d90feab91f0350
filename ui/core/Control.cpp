// TSControl: the base of every windowless control.
#include "ui/core/Control.h"

#include <cwchar>

#include "ui/core/Accessible.h"
#include "ui/core/AnimationManager.h"
#include "ui/core/Image.h"
#include "ui/core/Render.h"

namespace Tessera {

// --- Attribute value parsing ------------------------------------------------------------

namespace {

// Reads an integer at |p| (optional sign, decimal digits); advances |p|.
int ReadInt(const wchar_t*& p) {
  // The value stops growing once it reaches 0x7FFFFFFF, but the remaining digits are still
  // consumed, and the result is clamped. "99999999999" gives 2147483647, and with a "-" it gives
  // -2147483647. With no digits the result is 0, and |p| is left just after any sign.
  bool negative = false;
  if (*p == L'-' || *p == L'+') negative = *p++ == L'-';
  long long value = 0;
  while (*p >= L'0' && *p <= L'9') {
    if (value < 0x7FFFFFFF) value = value * 10 + (*p - L'0');
    ++p;
  }
  if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
  return static_cast<int>(negative ? -value : value);
}

// This is a substring search, not a word match, so "topmost" also contains "top".
bool Has(const std::wstring& words, const wchar_t* word) { return words.find(word) != std::wstring::npos; }

}  // namespace

// Only the leading number is read: "12px" gives 12, while "" and " 12" give 0.
int ParseInt(const std::wstring& text) {
  const wchar_t* p = text.c_str();
  return ReadInt(p);
}

// Hex digits are shifted in until the first character that is not a hex digit. Past eight digits,
// the high ones fall off the 32-bit value. "#ff2685d1" gives 0xFF2685D1, and "#fff" gives
// 0x00000FFF, whose alpha byte is 0.
DWORD ParseColor(const std::wstring& text) {
  const wchar_t* p = text.c_str();
  if (*p == L'#') ++p;
  DWORD value = 0;
  for (; *p != L'\0'; ++p) {
    int digit;
    if (*p >= L'0' && *p <= L'9') {
      digit = *p - L'0';
    } else if (*p >= L'a' && *p <= L'f') {
      digit = *p - L'a' + 10;
    } else if (*p >= L'A' && *p <= L'F') {
      digit = *p - L'A' + 10;
    } else {
      break;
    }
    value = value << 4 | static_cast<DWORD>(digit);
  }
  return value;
}

// Exactly one character is skipped after each number, whatever it is, and reading stops at the
// terminator. "1,2,3,4" gives {1,2,3,4} and "5,6" gives {5,6,0,0}. In "1, 2" the space is read as
// a number: the result is {1,0,2,0}.
RECT ParseRect(const std::wstring& text) {
  RECT r = {0, 0, 0, 0};
  LONG* parts[4] = {&r.left, &r.top, &r.right, &r.bottom};
  const wchar_t* p = text.c_str();
  for (int i = 0; i < 4; ++i) {
    *parts[i] = ReadInt(p);
    if (*p == L'\0') break;
    ++p;  // one separator
  }
  return r;
}

// --- TSControl ---------------------------------------------------------------------

namespace {

// The next control's accessibility number (see accessId).
long g_nextAccessId = 1;

}  // namespace

// Each control takes the next number. Once the counter reaches 0x7FFFFFFF it no longer advances,
// so every later control shares that number.
TSControl::TSControl() : accessId_(g_nextAccessId < 0x7FFFFFFF ? g_nextAccessId++ : g_nextAccessId) {}

TSControl::~TSControl() {
  // The manager is told so that it holds no pointer to this control after destruction.
  if (manager_ != nullptr) manager_->ForgetControl(this);
}

// A bit outside [0, |bits|) is ignored, so the mask is never shifted out of range by a bad index.
void TSControl::SetBit(unsigned& mask, int bit, bool on, int bits) {
  if (bit < 0 || bit >= bits) return;
  if (on) {
    mask |= 1u << bit;
  } else {
    mask &= ~(1u << bit);
  }
}

bool TSControl::Inside(const POINT& p) const { return ::PtInRect(&position_, p) != FALSE; }

// Filters run in order: visibility, then enablement, then the hit test. Any of them can return
// null before |visitor| runs. With kFindHitTest, |data| must point to a POINT.
TSControl* TSControl::Find(TSFindVisitor visitor, void* data, unsigned flags) {
  if ((flags & kFindVisible) && !IsVisible()) return nullptr;
  if ((flags & kFindEnabled) && !IsEnabled()) return nullptr;
  if (flags & kFindHitTest) {
    // The hit area is the position shrunk by the cut insets. A position of {0,0,100,40} with a cut
    // of {5,5,5,5} is hit only inside {5,5,95,35}.
    const RECT hit = {position_.left + cut_.left, position_.top + cut_.top, position_.right - cut_.right,
                      position_.bottom - cut_.bottom};
    if (!::PtInRect(&hit, *static_cast<POINT*>(data))) return nullptr;
  }
  return visitor(this, data);
}

// --- Events ------------------------------------------------------------------------------

void TSControl::HandleEvent(TSEvent& event) {
  // Each event type goes to its virtual handler, so a derived control overrides only the handlers
  // it needs. Types not listed here are dropped.
  switch (event.type) {
    case kEventKeyDown: OnKeyDown(event); break;
    case kEventKeyUp: OnKeyUp(event); break;
    case kEventChar: OnChar(event); break;
    case kEventSysKey: OnSysKey(event); break;
    case kEventMouseMove: OnMouseMove(event); break;
    case kEventMouseLeave: OnMouseLeave(event); break;
    case kEventMouseEnter: OnMouseEnter(event); break;
    case kEventMouseHover: OnMouseHover(event); break;
    case kEventMouseWheel: OnMouseWheel(event); break;
    case kEventLButtonDown: OnLButtonDown(event); break;
    case kEventLButtonUp: OnLButtonUp(event); break;
    case kEventRButtonDown: OnRButtonDown(event); break;
    case kEventDoubleClick: OnDoubleClick(event); break;
    case kEventContextMenu: OnContextMenu(event); break;
    case kEventKillFocus: OnKillFocus(event); break;
    case kEventSetFocus: OnSetFocus(event); break;
    case kEventSetCursor: OnSetCursor(event); break;
    case kEventTimer: OnTimer(event); break;
    default: break;
  }
}

// The shared token is created on first request and lives as long as the control holds it. Watches
// keep only weak pointers, so they see it expire once the control is destroyed.
std::weak_ptr<char> TSControl::LifeToken() const {
  if (!life_) life_ = std::make_shared<char>(0);
  return life_;
}

// The manager and tree membership are captured now so that Stays can later tell whether sinks
// removed or destroyed the control.
TSControlWatch::TSControlWatch(const TSControl* control)
    : control_(control),
      manager_(control != nullptr ? control->GetManager() : nullptr),
      inTree_(manager_ != nullptr && manager_->Contains(control)) {
  if (control != nullptr) life_ = control->LifeToken();
}

// A destroyed control never stays. A control that was in the manager's tree must still be there.
// One that was outside any tree needs only to be alive.
bool TSControlWatch::Stays() const {
  if (control_ == nullptr || life_.expired()) return false;
  return !inTree_ || manager_->Contains(control_);
}

// Only types whose dispatch bit is set travel upward. |firstTarget| is set once, by the first
// control that passes the event on, so every ancestor sees where the event began.
void TSControl::PassToParent(TSEvent& event) {
  if (parent_ == nullptr || !TestDispatch(event.type)) return;
  if (event.firstTarget == nullptr) event.firstTarget = this;
  parent_->HandleEvent(event);
}

// An event whose notify bit is off reports true, so the caller carries on as if the control
// survived.
bool TSControl::Notify(int type, WPARAM wParam, LPARAM lParam) {
  if (!TestNotify(type)) return true;
  return SendNotify(type, wParam, lParam);
}

// The result means "this control is still here". Without a manager nothing is sent and true is
// returned.
bool TSControl::SendNotify(int type, WPARAM wParam, LPARAM lParam) {
  if (manager_ == nullptr) return true;
  const TSControlWatch watch(this);
  TSNotifyMsg msg;
  msg.type = type;
  msg.sender = this;
  msg.wParam = wParam;
  msg.lParam = lParam;
  if (manager_->InLayout()) {
    // A sink may edit the tree, which the layout is walking: it hears of
    // this once the layout is over.
    manager_->PostNotification(msg);
    // A queued notification cannot remove the control now, so the caller may go on.
    return true;
  }
  manager_->SendNotification(msg);
  // False when a sink removed or destroyed this control. Every handler that calls Notify returns
  // at once on false, without touching members.
  return watch.Stays();
}

// Disabled controls ignore entry entirely. Hot is set only when the pointer really is inside, but
// text rolling starts either way.
void TSControl::OnMouseEnter(TSEvent& event) {
  if (!enabled_) return;
  if (Inside(event.mouse)) {
    state_ |= kStateHot;
    Invalidate();
  }
  if (TestFlag(kFlagEnterRollText) && manager_ != nullptr) manager_->StartRollingText(this);
  if (!Notify(kNotifyMouseEnter, event.wParam, event.lParam)) return;  // a sink removed this control
  PassToParent(event);
}

void TSControl::OnMouseHover(TSEvent& event) {
  if (!Notify(kNotifyMouseHover)) return;  // a sink removed this control
  PassToParent(event);
}

void TSControl::OnMouseLeave(TSEvent& event) {
  // Leaving clears hot even on a disabled control, so a control disabled while hot does not stay
  // drawn hot.
  state_ &= ~kStateHot;
  Invalidate();
  if (TestFlag(kFlagEnterRollText) && manager_ != nullptr) manager_->StopRollingText(this);
  if (!Notify(kNotifyMouseLeave)) return;  // a sink removed this control
  PassToParent(event);
}

// While the button is held, pushed follows the pointer: dragging out un-pushes the control and
// dragging back re-pushes it. A repaint is asked only when the state actually changed.
void TSControl::OnMouseMove(TSEvent& event) {
  if (!enabled_) return;
  if (state_ & kStateButtonHeld) {
    const unsigned before = state_;
    if (Inside(event.mouse)) {
      state_ |= kStatePushed;
    } else {
      state_ &= ~kStatePushed;
    }
    if (state_ != before) Invalidate();
  }
  PassToParent(event);
}

void TSControl::OnMouseWheel(TSEvent& event) {
  if (!enabled_) return;
  PassToParent(event);
}

void TSControl::OnSetFocus(TSEvent& event) {
  focused_ = true;
  Invalidate();
  if (!Notify(kNotifySetFocus)) return;  // a sink removed this control
  PassToParent(event);
}

void TSControl::OnKillFocus(TSEvent& event) {
  focused_ = false;
  Invalidate();
  if (!Notify(kNotifyKillFocus)) return;  // a sink removed this control
  PassToParent(event);
}

void TSControl::OnSetCursor(TSEvent& event) {
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  PassToParent(event);
}

void TSControl::OnTimer(TSEvent& event) { PassToParent(event); }

void TSControl::OnContextMenu(TSEvent& event) {
  // The notification is sent only for an enabled control under the pointer. Otherwise the event
  // goes straight to the parent.
  if (Inside(event.mouse) && enabled_ && !Notify(kNotifyContextMenu)) return;  // a sink removed this control
  PassToParent(event);
}

void TSControl::OnRButtonDown(TSEvent& event) {
  if (!Notify(kNotifyRButtonDown)) return;  // a sink removed this control
  PassToParent(event);
}

// Pushed and held are set only for a press inside the control, but the notification is sent for
// any press that reaches an enabled control.
void TSControl::OnLButtonDown(TSEvent& event) {
  if (!enabled_) return;
  if (Inside(event.mouse)) {
    state_ |= kStatePushed | kStateButtonHeld;
    Invalidate();
  }
  if (!Notify(kNotifyLButtonDown)) return;  // a sink removed this control
  PassToParent(event);
}

// A release activates only when this control saw the press (held), the pointer is still inside,
// and |firstTarget| is null. That means the release came here directly, not passed up from a
// child, so a parent does not activate for its child's click.
void TSControl::OnLButtonUp(TSEvent& event) {
  if (!enabled_) return;
  if (state_ & kStateButtonHeld) {
    state_ &= ~(kStatePushed | kStateButtonHeld);
    Invalidate();
    // The held state is cleared before activation, so a sink that removes the control leaves no
    // stale state behind.
    if (Inside(event.mouse) && event.firstTarget == nullptr) {
      const TSControlWatch watch(this);
      Activate(event);
      if (!watch.Stays()) return;  // the click's sinks removed this control
    }
  }
  if (!Notify(kNotifyLButtonUp)) return;  // a sink removed this control
  PassToParent(event);
}

void TSControl::OnDoubleClick(TSEvent& event) {
  if (!enabled_) return;
  PassToParent(event);
}

void TSControl::OnKeyDown(TSEvent& event) {
  if (!enabled_) return;
  // With spacereturn, Space and Enter act as a click. The event is still passed on afterwards if
  // the control survives.
  if ((event.key == L' ' || event.key == L'\r') && spaceReturn_) {
    const TSControlWatch watch(this);
    Activate(event);
    if (!watch.Stays()) return;  // the click's sinks removed this control
  }
  PassToParent(event);
}

void TSControl::OnKeyUp(TSEvent& event) {
  if (!enabled_) return;
  PassToParent(event);
}

void TSControl::OnChar(TSEvent& event) {
  if (!enabled_) return;
  PassToParent(event);
}

void TSControl::OnSysKey(TSEvent& event) {
  if (!enabled_) return;
  PassToParent(event);
}

// Hidden or disabled controls never activate. When activation is dispatched, the parent activates
// first, with |firstTarget| marking this control, and this control's click notification follows
// only if the control survived the parent's sinks.
bool TSControl::Activate(TSEvent& event) {
  if (!IsVisible() || !IsEnabled()) return false;
  if (parent_ != nullptr && TestDispatch(kEventActivate)) {
    if (event.firstTarget == nullptr) event.firstTarget = this;
    const TSControlWatch watch(this);
    parent_->Activate(event);
    if (!watch.Stays()) return false;  // the parent's sinks removed this control
  }
  // False when the click's sinks removed this control: the caller must stop.
  return Notify(kNotifyClick);
}

// --- Painting ------------------------------------------------------------------------------

void TSControl::Paint(HDC dc, const RECT& area) {
  // |paintRect_| becomes the part of the control inside |area|. A control outside the area paints
  // nothing.
  if (!IsVisible() || !::IntersectRect(&paintRect_, &area, &position_)) return;
  // The focused and disabled state bits are refreshed from their fields on each paint, so the
  // Paint* helpers read every state from |state_| alone.
  state_ = focused_ ? state_ | kStateFocused : state_ & ~kStateFocused;
  state_ = !enabled_ ? state_ | kStateDisabled : state_ & ~kStateDisabled;
  bool clipped = false;
  bool hadClip = false;
  // Clipping applies only when a corner size is set. For example, "roundcorner" "6,6" gives a 6×6
  // corner.
  if (roundCorner_.cx > 0 || roundCorner_.cy > 0) {
    // The round region and the region that holds the DC's clip are made once
    // and reused; the round one again when the rectangle or corner changes.
    if (savedClip_.Get() == nullptr) {
      savedClip_.Reset(::CreateRectRgn(0, 0, 0, 0));
      ++Counts().regions;
    }
    if (roundRegion_.Get() == nullptr || !::EqualRect(&roundRegionRect_, &position_) ||
        roundRegionSize_.cx != roundCorner_.cx || roundRegionSize_.cy != roundCorner_.cy) {
      roundRegion_.Reset(RoundCornerRegion(position_, roundCorner_));
      roundRegionRect_ = position_;
      roundRegionSize_ = roundCorner_;
    }
    HRGN saved = static_cast<HRGN>(savedClip_.Get());
    // GetClipRgn returns 1 only when the DC already had a clip, copying it into |saved|. On 0
    // there was none, and the restore below selects null.
    hadClip = saved != nullptr && ::GetClipRgn(dc, saved) == 1;
    ::ExtSelectClipRgn(dc, static_cast<HRGN>(roundRegion_.Get()), RGN_AND);
    clipped = true;
  }
  // Layers are painted bottom to top: colour, background image, state image, text, border. Each
  // layer covers the ones before it.
  PaintBackColor(dc);
  PaintBackImage(dc);
  PaintStateImage(dc);
  PaintText(dc);
  PaintBorder(dc);
  if (clipped) {
    // Null restores "no clip".
    ::SelectClipRgn(dc, hadClip ? static_cast<HRGN>(savedClip_.Get()) : nullptr);
  }
}

// Priority is disabled, selected, pushed, hot, focused, normal. A state whose colour is 0 counts
// as unset and falls through, so #00000000 can never override a lower state.
void TSControl::PaintBackColor(HDC dc) {
  DWORD color = 0;
  if ((state_ & kStateDisabled) && backColors_[kImgDisabled] != 0) {
    color = backColors_[kImgDisabled];
  } else if ((state_ & kStateSelected) && backColors_[kImgSelected] != 0) {
    color = backColors_[kImgSelected];
  } else if ((state_ & kStatePushed) && backColors_[kImgPushed] != 0) {
    color = backColors_[kImgPushed];
  } else if ((state_ & kStateHot) && backColors_[kImgHot] != 0) {
    color = backColors_[kImgHot];
  } else if (focused_ && backColors_[kImgFocused] != 0) {
    color = backColors_[kImgFocused];
  } else {
    color = backColors_[kImgNormal];
  }
  // A normal colour of 0 paints nothing at all.
  if (color == 0) return;
  const bool layered = manager_ != nullptr && manager_->settings().layered;
  // Only the part being painted needs the colour; the rest of the buffer is not shown.
  FillColor(dc, paintRect_, color, layered);
}

bool TSControl::DrawImage(HDC dc, const std::wstring& description, const std::wstring& modifiers) {
  return Tessera::DrawImage(dc, paintRect_, position_, ParsedImage(description, modifiers));
}

// Parses are cached by the pair (description, modifiers), so a paint does not reparse text it has
// already seen. The modifiers are parsed into the same description after the main text.
const ImageDescription& TSControl::ParsedImage(const std::wstring& description, const std::wstring& modifiers) {
  for (const ParsedEntry& e : parsedImages_) {
    if (e.description == description && e.modifiers == modifiers) return e.parsed;
  }
  // Enough for every state image, background image and overridden form of one control.
  const size_t kKept = 16;
  ParsedEntry entry;
  entry.description = description;
  entry.modifiers = modifiers;
  entry.parsed.Parse(description);
  if (!modifiers.empty()) entry.parsed.Parse(modifiers);
  // Up to |kKept| entries are appended. After that, slots are reused in turn.
  if (parsedImages_.size() < kKept) {
    parsedImages_.push_back(std::move(entry));
    return parsedImages_.back().parsed;
  }
  ParsedEntry& slot = parsedImages_[nextParsed_];
  // The replacement cursor cycles through the slots: with 16 kept, the 17th new pair replaces slot
  // 0 and the 18th replaces slot 1.
  nextParsed_ = (nextParsed_ + 1) % kKept;
  slot = std::move(entry);
  return slot.parsed;
}

namespace {

// Tries the candidates in order; the first drawn ends the search. A
// description that cannot be drawn is cleared so that it is not tried again.
template <typename Draw>
void DrawFirst(std::wstring* const* candidates, const bool* wanted, int count, Draw draw) {
  // A candidate is skipped when its state is not current or its text is empty. The final,
  // always-wanted entry is the fallback.
  for (int i = 0; i < count; ++i) {
    std::wstring& description = *candidates[i];
    if (!wanted[i] || description.empty()) continue;
    if (draw(description, i)) return;
    // The failed description is cleared permanently, so a broken image falls through to the next
    // state at once on every later paint.
    description.clear();
  }
}

}  // namespace

void TSControl::PaintBackImage(HDC dc) {
  // Background images have no selected entry. The order is disabled, pushed, hot, focused, normal.
  std::wstring* const candidates[] = {&backImages_[kImgDisabled], &backImages_[kImgPushed], &backImages_[kImgHot],
                                      &backImages_[kImgFocused], &backImages_[kImgNormal]};
  const bool wanted[] = {(state_ & kStateDisabled) != 0, (state_ & kStatePushed) != 0, (state_ & kStateHot) != 0,
                         (state_ & kStateFocused) != 0, true};
  DrawFirst(candidates, wanted, 5, [&](const std::wstring& d, int) { return DrawImage(dc, d); });
}

void TSControl::PaintStateImage(HDC dc) {
  // Index 5 is the normal image, the only one the overrides below affect.
  std::wstring* const candidates[] = {&stateImages_[kImgDisabled], &stateImages_[kImgSelected],
                                      &stateImages_[kImgPushed],   &stateImages_[kImgHot],
                                      &stateImages_[kImgFocused],  &stateImages_[kImgNormal]};
  const bool wanted[] = {(state_ & kStateDisabled) != 0, (state_ & kStateSelected) != 0,
                         (state_ & kStatePushed) != 0,   (state_ & kStateHot) != 0,
                         (state_ & kStateFocused) != 0,  true};
  DrawFirst(candidates, wanted, 6, [&](const std::wstring& d, int index) {
    // Any non-normal image, or a normal image with no overrides, is drawn as written.
    if (index != 5 || imageOverrides_.empty()) return DrawImage(dc, d);
    // The normal image takes "rotate" and "source" from the overrides; the
    // merged text is kept until the image or the overrides change.
    if (mergedBase_ != d || mergedOverrides_ != imageOverrides_) {
      std::wstring merged = d;
      std::wstring value;
      // A rotate of "0", or one that does not start with a number, leaves the image's own rotate
      // in place.
      if (GetImageAttribute(imageOverrides_, kKeyRotate, value) && std::wcstod(value.c_str(), nullptr) != 0) {
        SetImageAttribute(merged, kKeyRotate, value);
      }
      if (GetImageAttribute(imageOverrides_, kKeySource, value) && !value.empty()) {
        SetImageAttribute(merged, kKeySource, value);
      }
      mergedBase_ = d;
      mergedOverrides_ = imageOverrides_;
      merged_ = merged;
    }
    return DrawImage(dc, merged_);
  });
}

// Text is drawn only when there is some. The colour, font and padding are each resolved on their
// own, so one state can override only the colour and keep the normal font.
void TSControl::PaintText(HDC dc) {
  if (text_.empty()) return;
  // State priority: disabled, selected, pushed, hot, normal; unset values fall through.
  int order[5];
  int n = 0;
  if (state_ & kStateDisabled) order[n++] = kTextDisabled;
  if (state_ & kStateSelected) order[n++] = kTextSelected;
  if (state_ & kStatePushed) order[n++] = kTextPushed;
  if (state_ & kStateHot) order[n++] = kTextHot;
  order[n++] = kTextNormal;
  RECT padding = textPaddings_[kTextNormal];
  DWORD color = textColors_[kTextNormal];
  std::wstring fontKey = fonts_[kTextNormal];
  // The loop runs from normal up to the highest-priority current state, so later, higher states
  // overwrite earlier ones. If a hot control sets only "hottextcolor", it gets the hot colour with
  // the normal padding and font. A zero padding or a zero colour counts as unset.
  for (int i = n - 1; i >= 0; --i) {  // the first in priority order wins
    const int s = order[i];
    const RECT& p = textPaddings_[s];
    if (p.left != 0 || p.top != 0 || p.right != 0 || p.bottom != 0) padding = p;
    if (textColors_[s] != 0) color = textColors_[s];
    if (!fonts_[s].empty()) fontKey = fonts_[s];
  }
  RECT r = {position_.left + padding.left, position_.top + padding.top, position_.right - padding.right,
            position_.bottom - padding.bottom};
  const bool layered = manager_ != nullptr && manager_->settings().layered;
  std::wstring roll;
  // The roll offset is a pixel count held in the image overrides under the roll key. It applies
  // only to controls flagged enterrolltext.
  const int offset = TestFlag(kFlagEnterRollText) && GetImageAttribute(imageOverrides_, kKeyRollText, roll)
                         ? ParseInt(roll)
                         : 0;
  if (offset != 0) {
    const SIZE size = MeasureText(manager_, fontKey, dc, text_);
    const int width = r.right - r.left;
    // The marquee runs only when the text is wider than its rectangle. Text that fits stops
    // rolling and is drawn normally below.
    if (size.cx > width) {
      // A marquee: copies of the text, each followed by a 10-pixel gap.
      const int saved = ::SaveDC(dc);
      ::IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
      const int period = size.cx + 10;
      // The first copy starts left of the rectangle by the offset modulo one period. With text 150
      // wide, a period of 160, an offset of 170 and a rectangle from 0 to 200, copies start at -10
      // and at 150. The second copy follows the 10-pixel gap.
      for (int x = r.left - (offset % period); x < r.right; x += period) {
        // A copy lying wholly left of the rectangle is skipped.
        if (x + size.cx < r.left) continue;
        RECT copy = {x, r.top, x + size.cx, r.bottom};
        // Marquee copies are forced onto one line without word breaking.
        DrawPlainText(dc, manager_, copy, text_, color, fontKey, (textStyle_ | DT_SINGLELINE) & ~DT_WORDBREAK,
                      rowHeight_, layered);
      }
      ::RestoreDC(dc, saved);
      return;
    }
    if (manager_ != nullptr) manager_->StopRollingText(this);
  }
  if (htmlText_) {
    // Formatted text takes neither the row height nor the layered flag.
    DrawFormattedText(dc, manager_, r, text_, color, fontKey, textStyle_);
  } else {
    DrawPlainText(dc, manager_, r, text_, color, fontKey, textStyle_, rowHeight_, layered);
  }
}

void TSControl::PaintBorder(HDC dc) {
  // A zero colour or a non-positive size draws no border.
  if (borderColor_ == 0 || borderSize_ <= 0) return;
  // Only the part being painted is drawn; the rest of the buffer is not shown.
  if (roundCorner_.cx > 0) {
    DrawRoundBorder(dc, position_, borderSize_, roundCorner_.cx, roundCorner_.cy, borderColor_, &paintRect_);
  } else {
    DrawBorder(dc, position_, borderSize_, borderColor_, &paintRect_);
  }
}

// --- Layout --------------------------------------------------------------------------------

void TSControl::SetPadding(int l, int t, int r, int b) {
  padding_ = RECT{l, t, r, b};
  RequestParentLayout();
}

void TSControl::Place(int l, int t, int r, int b) {
  // The right and bottom edges are clamped, so the size is never negative: Place(10,10,5,20) gives
  // {10,10,10,20}. Placing the control also counts as laying it out.
  position_ = RECT{l, t, r < l ? l : r, b < t ? t : b};
  layoutDirty_ = false;
}

void TSControl::SetCut(int l, int t, int r, int b) { cut_ = RECT{l, t, r, b}; }

void TSControl::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  // Any visibility change drops the focus flag.
  focused_ = false;
  RequestParentLayout();
  NotifyAccess(visible ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE);
}

void TSControl::SetShownByParent(bool shown) {
  if (shownByParent_ == shown) return;
  // Only the flag changes; no repaint or layout is requested.
  shownByParent_ = shown;
}

void TSControl::SetFixedWidth(int width) {
  // A negative width is ignored, so a "pos" whose right edge is left of its left edge keeps the
  // earlier width.
  if (width < 0) return;
  fixedWidth_ = width;
  RequestParentLayout();
}

void TSControl::SetFixedHeight(int height) {
  if (height < 0) return;
  fixedHeight_ = height;
  RequestParentLayout();
}

void TSControl::SetFixedX(int x) {
  fixedX_ = x;
  RequestParentLayout();
}

void TSControl::SetFixedY(int y) {
  fixedY_ = y;
  RequestParentLayout();
}

namespace {

bool SetLimit(int& field, int value) {
  // A negative or unchanged value leaves the field alone. The result is true only on a real
  // change, so layout is requested only then.
  if (value < 0 || value == field) return false;
  field = value;
  return true;
}

}  // namespace

void TSControl::SetMinWidth(int value) {
  if (SetLimit(minWidth_, value)) RequestParentLayout();
}
void TSControl::SetMaxWidth(int value) {
  if (SetLimit(maxWidth_, value)) RequestParentLayout();
}
void TSControl::SetMinHeight(int value) {
  if (SetLimit(minHeight_, value)) RequestParentLayout();
}
void TSControl::SetMaxHeight(int value) {
  if (SetLimit(maxHeight_, value)) RequestParentLayout();
}

void TSControl::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Disabling clears every state bit, held included, so a button disabled while pressed does not
  // activate when released.
  if (!enabled) state_ = 0;
  Invalidate();
  NotifyAccess(EVENT_OBJECT_STATECHANGE);
}

void TSControl::SetText(const std::wstring& text) {
  if (text_ == text) return;
  text_ = text;
  Invalidate();
  // The text is an edit's value; elsewhere it names the control unless `accname` does.
  TSAccessInfo info;
  DescribeAccess(info);
  if (info.hasValue) {
    NotifyAccess(EVENT_OBJECT_VALUECHANGE);
  } else if (accName_.empty()) {
    NotifyAccess(EVENT_OBJECT_NAMECHANGE);
  }
}

void TSControl::SetAccName(const std::wstring& name) {
  if (accName_ == name) return;
  accName_ = name;
  NotifyAccess(EVENT_OBJECT_NAMECHANGE);
}

void TSControl::NotifyAccess(DWORD event) {
  if (manager_ != nullptr) RaiseAccessEvent(manager_, this, event);
}

void TSAccessInfo::SetEditableText(bool readOnly, bool password, const std::wstring& text) {
  // The text takes the text role. Only a non-password text is exposed as a value.
  role = ROLE_SYSTEM_TEXT;
  if (readOnly) states |= STATE_SYSTEM_READONLY;
  if (password) {
    states |= STATE_SYSTEM_PROTECTED;  // a password is never told
  } else {
    hasValue = true;
    value = text;
  }
}

void TSControl::DescribeAccess(TSAccessInfo& info) const {
  // A plain control: a button when it reports clicks, a text when it has
  // something to say, else decoration that clients do not see.
  if (TestNotify(kNotifyClick)) {
    info.role = ROLE_SYSTEM_PUSHBUTTON;
    info.action = kAccessPress;
  } else if (!accName_.empty() || !text_.empty()) {
    info.role = ROLE_SYSTEM_STATICTEXT;
  }
}

// Only controls that describe an action can be triggered. True means the action was started, even
// if Activate declines because the control is hidden or disabled.
bool TSControl::DoAccessAction() {
  TSAccessInfo info;
  DescribeAccess(info);
  if (info.action.empty()) return false;
  // The click's own path: the activation that a button's release makes,
  // with the mouse at the control's centre.
  TSEvent event;
  event.type = kEventLButtonUp;
  event.sender = this;
  event.timestamp = ::GetTickCount();
  // A centred point is used because receivers of the click may read the mouse position. For a
  // position of {10,20,110,60}, the point is (60,40).
  event.mouse = POINT{(position_.left + position_.right) / 2, (position_.top + position_.bottom) / 2};
  // |firstTarget| is left null, as for a release that reached this control directly.
  Activate(event);
  return true;
}

void TSControl::SetFocus() {
  if (manager_ != nullptr) manager_->FocusControl(this, true);
}

void TSControl::SetTextColor(int state, DWORD argb) {
  // A state outside [0, kTextStates) is ignored.
  if (state >= 0 && state < kTextStates) textColors_[state] = argb;
}

// --- Helpers --------------------------------------------------------------------------------

void TSControl::Invalidate() {
  TSControl* target = this;
  // The request climbs through the chain of consecutive ancestors whose layout is pending, and
  // that whole outermost rectangle is repainted. Those ancestors will be re-placed, so the
  // control's own rectangle may be stale. If the parent is dirty and the grandparent is not, the
  // parent's rectangle is repainted.
  for (TSControl* p = parent_; p != nullptr && p->layoutDirty_; p = p->parent_) target = p;
  if (target->IsVisible() && target->manager_ != nullptr) target->manager_->InvalidateRect(target->position_);
}

void TSControl::RequestLayout() {
  // The parent is marked, not this control, because the parent places its children. A control with
  // no parent marks itself.
  TSControl* target = parent_ != nullptr ? parent_ : this;
  target->layoutDirty_ = true;
  if (manager_ != nullptr) manager_->SetUpdateNeeded();
}

void TSControl::SetLayoutDirty() {
  layoutDirty_ = true;
  if (manager_ != nullptr) manager_->SetUpdateNeeded();
}

void TSControl::RequestParentLayout() {
  if (parent_ != nullptr) parent_->RequestLayout();
}

void TSControl::ApplyAttributes(const std::wstring& text) {
  // The text takes the form name="value" with pairs separated by exactly one space. Parsing stops
  // at the first malformed piece, and the pairs before it stay applied. In a="1" b="2" both apply.
  // With two spaces before b, only a applies.
  size_t p = 0;
  while (p < text.size()) {
    const size_t eq = text.find(L"=\"", p);
    if (eq == std::wstring::npos) return;
    const std::wstring name = text.substr(p, eq - p);
    // A name that is empty or holds a space, a quote or "=" ends the parse.
    if (name.empty() || name.find_first_of(L" \"=") != std::wstring::npos) return;
    const size_t close = text.find(L'"', eq + 2);
    // Values end at the next quote, so a value cannot contain one.
    if (close == std::wstring::npos) return;
    SetAttribute(name, text.substr(eq + 2, close - eq - 2));
    if (close + 1 == text.size()) return;
    // The text must end right after the closing quote or continue with one space and a non-space
    // character. Anything else, including a trailing space, ends the parse.
    if (text[close + 1] != L' ' || close + 2 >= text.size() || text[close + 2] == L' ') return;
    p = close + 2;
  }
}

// --- Attributes ------------------------------------------------------------------------------

namespace {

// Word lists of the word-valued attributes, in the order they are tested.
const wchar_t* const kAlignWords[] = {L"left", L"vcen",       L"center",    L"right",
                                      L"top",  L"bottom",     L"singleline", L"wordbreak", nullptr};
// The flag setter tests the same words directly; this list is what the attribute table records.
const wchar_t* const kFlagWords[] = {L"setcursor", L"enterrolltext", L"tabstop", L"notfocus", nullptr};
const wchar_t* const kNotifyWords[] = {L"click",       L"mouseenter", L"mousehover",  L"mouseleave",
                                       L"setfocus",    L"killfocus",  L"lbuttondown", L"lbuttonup",
                                       L"rbuttondown", L"contextmenu", nullptr};
// The bit for each word is at the same index as the word in kNotifyWords: "setfocus", at index 4,
// sets bit 7.
const int kNotifyBits[] = {2, 3, 4, 5, 7, 8, 9, 10, 11, 12};
// The word at index i sets dispatch bit i + 1, so "keydown" sets bit 1 and "activate" sets bit 19.
const wchar_t* const kDispatchWords[] = {
    L"keydown",   L"keyup",      L"char",          L"syskeydown", L"mousemove",  L"mouseleave", L"mouseenter",
    L"mousehover", L"mousewheel", L"lbuttondown",  L"lbuttonup",  L"rbuttondown", L"lbuttondblclk",
    L"contextmenu", L"killfocus", L"setfocus",     L"setcursor",  L"timer",      L"activate", nullptr};
const wchar_t* const kFormatWords[] = {L"vcen", L"center", L"right", L"top", L"bottom", L"topmost", nullptr};

}  // namespace

// The five text states and the six image states, as attribute families.
#define TS_TEXT_STATES(suffix, kind, set, what, normalDefault)                     \
  TS_STATE_ATTRIBUTE(L"", L"normal", suffix, 0, kind, set, what, normalDefault),   \
      TS_STATE_ATTRIBUTE(L"", L"hot", suffix, 1, kind, set, what, L""),            \
      TS_STATE_ATTRIBUTE(L"", L"pushed", suffix, 2, kind, set, what, L""),         \
      TS_STATE_ATTRIBUTE(L"", L"selected", suffix, 3, kind, set, what, L""),       \
      TS_STATE_ATTRIBUTE(L"", L"disabled", suffix, 4, kind, set, what, L"")
#define TS_IMAGE_STATES(prefix, suffix, kind, set, what, normalDefault)                \
  TS_STATE_ATTRIBUTE(prefix, L"normal", suffix, 0, kind, set, what, normalDefault),    \
      TS_STATE_ATTRIBUTE(prefix, L"hot", suffix, 1, kind, set, what, L""),             \
      TS_STATE_ATTRIBUTE(prefix, L"pushed", suffix, 2, kind, set, what, L""),          \
      TS_STATE_ATTRIBUTE(prefix, L"selected", suffix, 3, kind, set, what, L""),        \
      TS_STATE_ATTRIBUTE(prefix, L"focused", suffix, 4, kind, set, what, L""),         \
      TS_STATE_ATTRIBUTE(prefix, L"disabled", suffix, 5, kind, set, what, L"")

// The table is built once, on first call, and lives as a static. It has no base, so it ends every
// control's chain of tables.
const TSAttributeTable& TSControl::Attributes() {
  using K = TSValueKind;
  // Each setter receives the entry's own state number as |s|. The family macros number the text
  // states 0 to 4 and the image states 0 to 5.
  static constexpr TSAttributeSetter kTextColor = [](TSControl& c, const std::wstring& v, int s) {
    c.SetTextColor(s, ParseColor(v));
  };
  static constexpr TSAttributeSetter kFont = [](TSControl& c, const std::wstring& v, int s) { c.fonts_[s] = v; };
  static constexpr TSAttributeSetter kTextPadding = [](TSControl& c, const std::wstring& v, int s) {
    c.textPaddings_[s] = ParseRect(v);
  };
  static constexpr TSAttributeSetter kStateImage = [](TSControl& c, const std::wstring& v, int s) {
    c.stateImages_[s] = v;
    // Cached parses are dropped so that the new image text is reparsed at the next paint.
    c.parsedImages_.clear();  // parsed again at the next paint
    c.Invalidate();
  };
  static constexpr TSAttributeSetter kBackImage = [](TSControl& c, const std::wstring& v, int s) {
    c.backImages_[s] = v;
    c.parsedImages_.clear();
    c.Invalidate();
  };
  static constexpr TSAttributeSetter kBackColor = [](TSControl& c, const std::wstring& v, int s) {
    const DWORD color = ParseColor(v);
    const bool changed = c.backColors_[s] != color;
    c.backColors_[s] = color;
    // Only a change to the normal colour asks for a repaint. The other state colours are used at
    // the next repaint.
    if (s == kImgNormal && changed) c.Invalidate();
  };
  static const TSAttribute kOwn[] = {
      TS_TEXT_STATES(L"textcolor", K::kColor, kTextColor, L"text colour", L"#FF000000"),
      TS_TEXT_STATES(L"font", K::kFont, kFont, L"font of the text", L""),
      TS_TEXT_STATES(L"textpadding", K::kRect, kTextPadding, L"insets of the text rectangle", L"0,0,0,0"),
      TS_IMAGE_STATES(L"", L"image", K::kImage, kStateImage, L"image drawn over the background", L""),
      TS_IMAGE_STATES(L"bk", L"image", K::kImage, kBackImage, L"background image", L""),
      TS_IMAGE_STATES(L"", L"bkcolor", K::kColor, kBackColor, L"background colour", L"#00000000"),
      {L"align", K::kWords, TS_DOC(L""), TS_DOC(L"text alignment: each word found changes the text style, in the order listed"),
       [](TSControl& c, const std::wstring& v, int) {
         // Words are tested in a fixed order, not the order they are written, and a later test
         // overrides an earlier one. For example, "right center" ends up right-aligned, because
         // "right" is tested after "center".
         unsigned& style = c.textStyle_;
         if (Has(v, L"left")) style &= ~(DT_CENTER | DT_RIGHT);
         if (Has(v, L"vcen")) style = (style & ~DT_BOTTOM) | DT_VCENTER;
         if (Has(v, L"center")) style = (style & ~DT_RIGHT) | DT_CENTER;
         if (Has(v, L"right")) style = (style & ~DT_CENTER) | DT_RIGHT;
         if (Has(v, L"top")) style &= ~(DT_BOTTOM | DT_VCENTER);
         if (Has(v, L"bottom")) style = (style & ~DT_VCENTER) | DT_BOTTOM;
         if (Has(v, L"singleline")) style = (style & ~DT_WORDBREAK) | DT_SINGLELINE;
         if (Has(v, L"wordbreak")) style = (style & ~DT_SINGLELINE) | DT_WORDBREAK;
       },
       0, kAlignWords},
      {L"endellipsis", K::kBool, TS_DOC(L"false"), TS_DOC(L"end text that does not fit with an ellipsis"),
       [](TSControl& c, const std::wstring& v, int) {
         // A false value removes the ellipsis bit, so this attribute can turn ellipsis off as well
         // as on.
         c.textStyle_ = ParseBool(v) ? c.textStyle_ | DT_END_ELLIPSIS : c.textStyle_ & ~DT_END_ELLIPSIS;
       }},
      {L"pathellipsis", K::kBool, TS_DOC(L"false"), TS_DOC(L"shorten a path that does not fit with an ellipsis in its middle"),
       [](TSControl& c, const std::wstring& v, int) {
         c.textStyle_ = ParseBool(v) ? c.textStyle_ | DT_PATH_ELLIPSIS : c.textStyle_ & ~DT_PATH_ELLIPSIS;
       }},
      {L"rowheight", K::kInteger, TS_DOC(L"0"), TS_DOC(L"row height of the text"),
       [](TSControl& c, const std::wstring& v, int) { c.rowHeight_ = ParseInt(v); }},
      {L"pos", K::kRect, TS_DOC(L"0,0,0,0"), TS_DOC(L"fixed position and size: x = l, y = t, width = r - l, height = b - t"),
       [](TSControl& c, const std::wstring& v, int) {
         // The four numbers become the fixed x, y, width and height: "10,20,110,60" gives x 10, y
         // 20, width 100, height 40. Each setter requests the parent's layout.
         const RECT r = ParseRect(v);
         c.SetFixedX(r.left);
         c.SetFixedY(r.top);
         c.SetFixedWidth(r.right - r.left);
         c.SetFixedHeight(r.bottom - r.top);
       }},
      {L"flags", K::kWords, TS_DOC(L""),
       TS_DOC(L"behaviour: setcursor shows the hand cursor, enterrolltext rolls the text while hovered, tabstop takes "
       L"the Tab key's focus, notfocus never takes the focus"),
       [](TSControl& c, const std::wstring& v, int) {
         // Words only ever switch flags on, except notfocus, which switches focusability off.
         // Missing words leave flags as they were.
         if (Has(v, L"setcursor")) c.SetFlag(kFlagSetCursor, true);
         if (Has(v, L"enterrolltext")) c.SetFlag(kFlagEnterRollText, true);
         if (Has(v, L"tabstop")) c.SetFlag(kFlagTabStop, true);
         if (Has(v, L"notfocus")) c.SetFlag(kFlagFocusable, false);
       },
       0, kFlagWords},
      {L"notify", K::kWords, TS_DOC(L""), TS_DOC(L"the notifications the control sends to the window's sinks"),
       [](TSControl& c, const std::wstring& v, int) {
         // Only bits whose word appears are set; none are cleared. Because the test is a substring
         // search, a value holding "lbuttondown" turns on only that word's bit.
         for (int i = 0; kNotifyWords[i] != nullptr; ++i) {
           if (Has(v, kNotifyWords[i])) c.SetNotify(kNotifyBits[i], true);
         }
       },
       0, kNotifyWords},
      {L"dispatch", K::kWords, TS_DOC(L""), TS_DOC(L"the events the control passes on to its parent after handling them"),
       [](TSControl& c, const std::wstring& v, int) {
         for (int i = 0; kDispatchWords[i] != nullptr; ++i) {
           // Bits are only ever added, never cleared.
           if (Has(v, kDispatchWords[i])) c.SetDispatch(i + 1, true);
         }
       },
       0, kDispatchWords},
      {L"format", K::kWords, TS_DOC(L""), TS_DOC(L"placement words kept for the application (format bits)"),
       [](TSControl& c, const std::wstring& v, int) {
         // Bits accumulate and are never cleared. Because the test is a substring search,
         // "topmost" also sets the "top" bit, 1.
         if (Has(v, L"vcen")) c.format_ |= 0x20;
         if (Has(v, L"center")) c.format_ |= 0x10;
         if (Has(v, L"right")) c.format_ |= 2;
         if (Has(v, L"top")) c.format_ |= 1;
         if (Has(v, L"bottom")) c.format_ |= 4;
         if (Has(v, L"topmost")) c.format_ |= 8;
       },
       0, kFormatWords},
      {L"padding", K::kRect, TS_DOC(L"0,0,0,0"), TS_DOC(L"outer margins the parent layout keeps around the control"),
       [](TSControl& c, const std::wstring& v, int) {
         const RECT r = ParseRect(v);
         c.SetPadding(r.left, r.top, r.right, r.bottom);
       }},
      {L"cut", K::kRect, TS_DOC(L"0,0,0,0"), TS_DOC(L"insets that shrink the area the mouse hits"),
       [](TSControl& c, const std::wstring& v, int) {
         const RECT r = ParseRect(v);
         c.SetCut(r.left, r.top, r.right, r.bottom);
       }},
      {L"bordercolor", K::kColor, TS_DOC(L"#00000000"), TS_DOC(L"border colour (0: no border)"),
       [](TSControl& c, const std::wstring& v, int) { c.borderColor_ = ParseColor(v); }},
      {L"bordersize", K::kInteger, TS_DOC(L"1"), TS_DOC(L"border width in pixels"),
       [](TSControl& c, const std::wstring& v, int) { c.borderSize_ = ParseInt(v); }},
      {L"width", K::kInteger, TS_DOC(L"0"), TS_DOC(L"fixed width in pixels (0: the layout decides)"),
       [](TSControl& c, const std::wstring& v, int) { c.SetFixedWidth(ParseInt(v)); }},
      {L"height", K::kInteger, TS_DOC(L"0"), TS_DOC(L"fixed height in pixels (0: the layout decides)"),
       [](TSControl& c, const std::wstring& v, int) { c.SetFixedHeight(ParseInt(v)); }},
      {L"name", K::kText, TS_DOC(L""), TS_DOC(L"the name the application finds the control by"),
       [](TSControl& c, const std::wstring& v, int) { c.SetName(v); }},
      {L"text", K::kText, TS_DOC(L""), TS_DOC(L"the text shown"), [](TSControl& c, const std::wstring& v, int) { c.SetText(v); }},
      {L"tooltip", K::kText, TS_DOC(L""), TS_DOC(L"the tooltip shown while the mouse rests on the control"),
       [](TSControl& c, const std::wstring& v, int) { c.SetToolTip(v); }},
      {L"accname", K::kText, TS_DOC(L""), TS_DOC(L"the name accessibility clients read (empty: the text)"),
       [](TSControl& c, const std::wstring& v, int) { c.SetAccName(v); }},
      {L"customtooltip", K::kBool, TS_DOC(L"false"), TS_DOC(L"the application shows the tooltip itself"),
       [](TSControl& c, const std::wstring& v, int) { c.customToolTip_ = ParseBool(v); }},
      {L"enabled", K::kBool, TS_DOC(L"true"), TS_DOC(L"the control takes input"),
       [](TSControl& c, const std::wstring& v, int) { c.SetEnabled(ParseBool(v)); }},
      {L"visible", K::kBool, TS_DOC(L"true"), TS_DOC(L"the control is shown"),
       [](TSControl& c, const std::wstring& v, int) { c.SetVisible(ParseBool(v)); }},
      {L"relfloat", K::kBool, TS_DOC(L"false"), TS_DOC(L"placed by pos relative to the parent, moving with its size"),
       [](TSControl& c, const std::wstring& v, int) { c.SetRelativeFloat(ParseBool(v)); }},
      {L"absfloat", K::kBool, TS_DOC(L"false"), TS_DOC(L"placed by pos in window coordinates, outside the parent's layout"),
       [](TSControl& c, const std::wstring& v, int) { c.SetAbsoluteFloat(ParseBool(v)); }},
      {L"float", K::kBool, TS_DOC(L"false"), TS_DOC(L"placed by pos inside the parent instead of by the layout"),
       [](TSControl& c, const std::wstring& v, int) { c.SetFloat(ParseBool(v)); }},
      {L"capture", K::kBool, TS_DOC(L"false"), TS_DOC(L"while clicked, no other control becomes hot"),
       [](TSControl& c, const std::wstring& v, int) { c.capture_ = ParseBool(v); }},
      {L"roundcorner", K::kSize, TS_DOC(L"0,0"), TS_DOC(L"clip the painting to a rectangle with rounded corners of this size"),
       [](TSControl& c, const std::wstring& v, int) {
         // Only the first two numbers are used: "6,6" gives a 6×6 corner.
         const RECT r = ParseRect(v);
         c.roundCorner_ = SIZE{r.left, r.top};
       }},
      {L"userdata", K::kText, TS_DOC(L""), TS_DOC(L"free text kept for the application"),
       [](TSControl& c, const std::wstring& v, int) { c.SetUserData(v); }},
      {L"tag", K::kInteger, TS_DOC(L"0"), TS_DOC(L"free number kept for the application"),
       [](TSControl& c, const std::wstring& v, int) { c.SetTag(ParseInt(v)); }},
      {L"shortcut", K::kCharacter, TS_DOC(L""), TS_DOC(L"the key that activates the control with Alt"),
       [](TSControl& c, const std::wstring& v, int) { c.SetShortcut(v.empty() ? 0 : v[0]); }},
      {L"minwidth", K::kInteger, TS_DOC(L"0"), TS_DOC(L"smallest width the layout gives"),
       [](TSControl& c, const std::wstring& v, int) { c.SetMinWidth(ParseInt(v)); }},
      {L"minheight", K::kInteger, TS_DOC(L"0"), TS_DOC(L"smallest height the layout gives"),
       [](TSControl& c, const std::wstring& v, int) { c.SetMinHeight(ParseInt(v)); }},
      {L"maxwidth", K::kInteger, TS_DOC(L"0"), TS_DOC(L"largest width the layout gives (0: no limit)"),
       [](TSControl& c, const std::wstring& v, int) { c.SetMaxWidth(ParseInt(v)); }},
      {L"maxheight", K::kInteger, TS_DOC(L"0"), TS_DOC(L"largest height the layout gives (0: no limit)"),
       [](TSControl& c, const std::wstring& v, int) { c.SetMaxHeight(ParseInt(v)); }},
      {L"id", K::kInteger, TS_DOC(L"0"), TS_DOC(L"the number the application finds the control by"),
       [](TSControl& c, const std::wstring& v, int) { c.SetId(ParseInt(v)); }},
      {L"tooltipdelaytime", K::kInteger, TS_DOC(L"0"),
       TS_DOC(L"milliseconds the mouse rests before hover and the tooltip (0: neither)"),
       [](TSControl& c, const std::wstring& v, int) { c.tooltipDelay_ = ParseInt(v); }},
      {L"hasbeenhover", K::kBool, TS_DOC(L"false"), TS_DOC(L"report hover each time the mouse rests, not once per entry"),
       [](TSControl& c, const std::wstring& v, int) { c.hasBeenHover_ = ParseBool(v); }},
      {L"caption", K::kBool, TS_DOC(L"false"), TS_DOC(L"dragging the control moves the window, like its title bar"),
       [](TSControl& c, const std::wstring& v, int) { c.caption_ = ParseBool(v); }},
      {L"spacereturn", K::kBool, TS_DOC(L"false"), TS_DOC(L"Space or Enter activates the control"),
       [](TSControl& c, const std::wstring& v, int) { c.spaceReturn_ = ParseBool(v); }},
      {L"htmltext", K::kBool, TS_DOC(L"false"), TS_DOC(L"the text holds formatting tags such as <b font> and <c #colour>"),
       [](TSControl& c, const std::wstring& v, int) { c.htmlText_ = ParseBool(v); }},
  };
  // |kOwn| is static, as the table's constructor requires, so the range the table keeps stays
  // valid.
  static const TSAttributeTable table(L"TSControl", nullptr, kOwn);
  return table;
}

#undef TS_TEXT_STATES
#undef TS_IMAGE_STATES

void TSControl::SetAttribute(const std::wstring& name, const std::wstring& value) {
  // Names are looked up in the table that AttributeTable returns, along its base chain. A name
  // with no setter anywhere in that chain is ignored.
  AttributeTable().Set(*this, name, value);
}

}  // namespace Tessera
