// TSEdit and TSEditWnd: a text box that opens a native edit window while it is edited.
#include "ui/controls/Edit.h"

#include <vector>

#include "ui/core/Accessible.h"
#include "ui/core/AnimationManager.h"
#include "ui/core/Render.h"

namespace Tessera {

// --- TSEdit ---------------------------------------------------------------------------------

TSEdit::TSEdit() {
  SetFlag(kFlagSetCursor, true);
  SetFlag(kFlagTabStop, true);
}

TSEdit::~TSEdit() {
  if (editWindow_ == nullptr) return;
  TSEditWnd* window = editWindow_;
  editWindow_ = nullptr;
  SetNativeWindow(nullptr);
  window->Dismiss();  // the window object deletes itself with its window
}

TSControl* TSEdit::CastTo(int code) {
  return code == kTypeEdit || code == kTypeContainer || code == kTypeControl ? this : nullptr;
}

namespace {

HWND LiveWindow(const TSEditWnd* window) {
  if (window == nullptr) return nullptr;
  const HWND hwnd = window->hwnd();
  return hwnd != nullptr && ::IsWindow(hwnd) ? hwnd : nullptr;
}

// EM_LIMITTEXT reads 0 as "no limit of ours"; a negative count is taken as that too.
WPARAM Limit(int count) { return static_cast<WPARAM>(count > 0 ? count : 0); }

}  // namespace

void TSEdit::SetMaxChars(int count) {
  maxChars_ = count;
  if (const HWND hwnd = LiveWindow(editWindow_)) ::SendMessageW(hwnd, EM_LIMITTEXT, Limit(count), 0);
}

void TSEdit::SetReadOnly(bool on) {
  const bool changed = readOnly_ != on;
  readOnly_ = on;
  if (const HWND hwnd = LiveWindow(editWindow_)) {
    if (changed) ::SendMessageW(hwnd, EM_SETREADONLY, on ? TRUE : FALSE, 0);
  }
  Invalidate();
}

void TSEdit::SetNumberOnly(bool on) {
  numberOnly_ = on;
  if (const HWND hwnd = LiveWindow(editWindow_)) {
    // The edit reads this style bit at each typed character.
    const LONG style = ::GetWindowLongW(hwnd, GWL_STYLE);
    ::SetWindowLongW(hwnd, GWL_STYLE, on ? style | ES_NUMBER : style & ~ES_NUMBER);
  }
  Invalidate();
}

void TSEdit::SetPassword(bool on) {
  const bool changed = password_ != on;
  password_ = on;
  if (const HWND hwnd = LiveWindow(editWindow_)) {
    if (changed) {
      // A password character of 0 shows the text in clear.
      ::SendMessageW(hwnd, EM_SETPASSWORDCHAR, on ? passwordChar_ : 0, 0);
      ::InvalidateRect(hwnd, nullptr, TRUE);
    }
  }
  Invalidate();
}

void TSEdit::SetPasswordChar(wchar_t c) {
  if (c == 0 || c == passwordChar_) return;
  passwordChar_ = c;
  // Only a window that hides its text takes it: any character turns masking on.
  if (const HWND hwnd = LiveWindow(editWindow_)) {
    if (password_) {
      ::SendMessageW(hwnd, EM_SETPASSWORDCHAR, c, 0);
      ::InvalidateRect(hwnd, nullptr, TRUE);
    }
  }
  Invalidate();
}

void TSEdit::SetNativeBkColor(DWORD argb) {
  nativeBkColor_ = argb;
  if (const HWND hwnd = LiveWindow(editWindow_)) ::InvalidateRect(hwnd, nullptr, TRUE);
}

RECT TSEdit::TextArea() const {
  const RECT& p = textPaddings_[kTextNormal];
  RECT r = {position_.left + p.left, position_.top + p.top, position_.right - p.right, position_.bottom - p.bottom};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

DWORD TSEdit::CurrentTextColor() const {
  if (!enabled_ && textColors_[kTextDisabled] != 0) return textColors_[kTextDisabled];
  if ((state_ & kStateSelected) && textColors_[kTextSelected] != 0) return textColors_[kTextSelected];
  if ((state_ & kStatePushed) && textColors_[kTextPushed] != 0) return textColors_[kTextPushed];
  if ((state_ & kStateHot) && textColors_[kTextHot] != 0) return textColors_[kTextHot];
  return textColors_[kTextNormal];
}

void TSEdit::SetText(const std::wstring& text) {
  TSContainer::SetText(text);
  if (editWindow_ != nullptr && LiveWindow(editWindow_) != nullptr) editWindow_->SetTextQuietly(text);
}

void TSEdit::Place(int l, int t, int r, int b) {
  TSControl::Place(l, t, r, b);
  if (const HWND hwnd = LiveWindow(editWindow_)) {
    const RECT area = TextArea();
    ::SetWindowPos(hwnd, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void TSEdit::SetEnabled(bool enabled) {
  TSContainer::SetEnabled(enabled);
  HWND hwnd = LiveWindow(editWindow_);
  if (hwnd == nullptr) return;
  if (!enabled && ::GetFocus() == hwnd && manager_ != nullptr && manager_->window() != nullptr) {
    // A disabled window drops the keyboard focus into nothing: it goes to
    // the skinned window first (which closes the edit window, as a click
    // elsewhere does). The focus sinks may remove this control.
    const TSControlWatch watch(this);
    ::SetFocus(manager_->window());
    if (!watch.Stays()) return;
    hwnd = LiveWindow(editWindow_);
    if (hwnd == nullptr) return;
  }
  ::EnableWindow(hwnd, enabled ? TRUE : FALSE);
}

void TSEdit::SetVisible(bool visible) {
  TSContainer::SetVisible(visible);
  if (!IsVisible()) CloseWindow();
}

void TSEdit::SetShownByParent(bool shown) {
  TSContainer::SetShownByParent(shown);
  if (!IsVisible()) CloseWindow();
}

void TSEdit::CloseWindow() {
  if (const HWND hwnd = LiveWindow(editWindow_)) {
    ::ShowWindow(hwnd, SW_HIDE);
    ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
  }
}

const TSAttributeTable& TSEdit::Attributes() {
  using K = TSValueKind;
  static const TSAttribute kOwn[] = {
      {L"readonly", K::kBool, TS_DOC(L"false"), TS_DOC(L"the text cannot be changed"),
       [](TSControl& c, const std::wstring& v, int) { As<TSEdit>(c).SetReadOnly(ParseBool(v)); }},
      {L"numberonly", K::kBool, TS_DOC(L"false"), TS_DOC(L"only digits can be typed"),
       [](TSControl& c, const std::wstring& v, int) { As<TSEdit>(c).SetNumberOnly(ParseBool(v)); }},
      {L"multiline", K::kBool, TS_DOC(L"false"), TS_DOC(L"the text may hold several lines"),
       [](TSControl& c, const std::wstring& v, int) { As<TSEdit>(c).SetMultiline(ParseBool(v)); }},
      {L"password", K::kBool, TS_DOC(L"false"), TS_DOC(L"the text is shown as password characters"),
       [](TSControl& c, const std::wstring& v, int) { As<TSEdit>(c).SetPassword(ParseBool(v)); }},
      {L"maxchar", K::kInteger, TS_DOC(L"255"), TS_DOC(L"the most characters the text may hold"),
       [](TSControl& c, const std::wstring& v, int) { As<TSEdit>(c).SetMaxChars(ParseInt(v)); }},
      {L"passwordchar", K::kCharacter, TS_DOC(L"*"), TS_DOC(L"the character shown for each character of a password"),
       [](TSControl& c, const std::wstring& v, int) {
         if (!v.empty()) As<TSEdit>(c).SetPasswordChar(v[0]);  // an empty value would mean 0: ignored
       }},
      {L"nativebkcolor", K::kColor, TS_DOC(L"#FFFFFFFF"), TS_DOC(L"background colour of the edit window while typing"),
       [](TSControl& c, const std::wstring& v, int) { As<TSEdit>(c).SetNativeBkColor(ParseColor(v)); }},
  };
  static const TSAttributeTable table(L"TSEdit", &TSContainer::Attributes(), kOwn);
  return table;
}

void TSEdit::OnSetCursor(TSEvent& event) {
  if (!IsEnabled()) {
    TSContainer::OnSetCursor(event);
    return;
  }
  ::SetCursor(::LoadCursorW(nullptr, IDC_IBEAM));
  PassToParent(event);
}

void TSEdit::OnKillFocus(TSEvent& event) {
  // Without a sender the window itself took the native focus: it stays open.
  if (event.sender != nullptr && event.sender != this) CloseWindow();
  TSContainer::OnKillFocus(event);
}

void TSEdit::OnLButtonDown(TSEvent& event) {
  const TSControlWatch watch(this);
  TSContainer::OnLButtonDown(event);
  if (watch.Stays()) Press(false, event);
}

void TSEdit::OnRButtonDown(TSEvent& event) {
  const TSControlWatch watch(this);
  TSContainer::OnRButtonDown(event);
  if (watch.Stays()) Press(true, event);
}

void TSEdit::OnDoubleClick(TSEvent& event) {
  const TSControlWatch watch(this);
  TSContainer::OnDoubleClick(event);
  if (watch.Stays()) Press(false, event);
}

void TSEdit::Press(bool rightPress, const TSEvent& event) {
  if (!IsEnabled() || manager_ == nullptr || manager_->window() == nullptr) return;
  const HWND parent = manager_->window();
  if (IsFocused() && editWindow_ == nullptr) {
    DWORD style = WS_CHILD | ES_AUTOHSCROLL;
    if (multiline_) style |= ES_MULTILINE;
    if (password_) style |= ES_PASSWORD;
    if (numberOnly_) style |= ES_NUMBER;
    TSEditWnd* window = TSEditWnd::Open(this, parent, TextArea(), style);
    if (window == nullptr) return;
    editWindow_ = window;
    const HWND hwnd = window->hwnd();
    // The manager finds this control by its window when the focus moves there.
    SetNativeWindow(hwnd);
    if (TSFont* font = manager_->DefaultFont()) {
      ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font->handle), FALSE);
    }
    ::SendMessageW(hwnd, EM_LIMITTEXT, Limit(maxChars_), 0);
    if (password_) ::SendMessageW(hwnd, EM_SETPASSWORDCHAR, passwordChar_, 0);
    window->SetTextQuietly(text_);
    ::SendMessageW(hwnd, EM_SETMODIFY, FALSE, 0);
    ::SendMessageW(hwnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(0, 0));
    ::EnableWindow(hwnd, IsEnabled() ? TRUE : FALSE);
    ::SendMessageW(hwnd, EM_SETREADONLY, readOnly_ ? TRUE : FALSE, 0);
    window->ShowWindow(true, false);
    // The focus change runs the focus notifications, whose sinks may remove this control.
    const TSControlWatch watch(this);
    ::SetFocus(hwnd);
    if (!watch.Stays()) return;
  }
  const HWND hwnd = LiveWindow(editWindow_);
  if (hwnd == nullptr) return;
  ::SendMessageW(hwnd, EM_SETSEL, 0, -1);
  if (rightPress) {
    // The edit's context menu runs a modal loop that eats the button's
    // release: the manager's capture and right-click record end first, or
    // the pointer would stay captured for this control after the menu.
    manager_->EndRightClick(this);
    POINT screen = event.mouse;
    ::ClientToScreen(parent, &screen);
    ::SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(screen.x, screen.y));
  }
}

void TSEdit::TakeWindowText(const std::wstring& text) {
  // Stored directly: SetText would write it back into the window, which
  // would report the change again.
  text_ = text;
  NotifyAccess(EVENT_OBJECT_VALUECHANGE);
  SendNotify(kNotifyTextChanged);
}

void TSEdit::WindowGone() {
  editWindow_ = nullptr;
  SetNativeWindow(nullptr);
}

// --- TSEditWnd ------------------------------------------------------------------------------

TSEditWnd* TSEditWnd::Open(TSEdit* owner, HWND parent, const RECT& area, DWORD style) {
  TSEditWnd* window = new TSEditWnd(owner);
  // A window that fails during its creation is destroyed inside Create: the
  // object is deleted here, not there.
  ++window->depth_;
  const HWND hwnd = window->Create(parent, L"", style, 0, area.left, area.top, area.right - area.left,
                                   area.bottom - area.top);
  --window->depth_;
  if (hwnd == nullptr) {
    delete window;
    return nullptr;
  }
  return window;
}

void TSEditWnd::Dismiss() {
  // Cut first: the window's last messages must not reach a control half destroyed.
  owner_ = nullptr;
  if (hwnd_ == nullptr || !::IsWindow(hwnd_)) return;
  if (depth_ == 0) {
    ::DestroyWindow(hwnd_);
    return;
  }
  // Destroying the system edit under its own feet would leave it working on
  // freed state once the message returns.
  const HWND hwnd = hwnd_;
  ::ShowWindow(hwnd, SW_HIDE);
  if (::IsWindow(hwnd)) ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
}

TSEditWnd::~TSEditWnd() {
  if (brush_ != nullptr) ::DeleteObject(brush_);
}

LRESULT TSEditWnd::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  ++depth_;
  const LRESULT result = Handle(message, wParam, lParam);
  --depth_;
  // Destroyed while handling (a sink deleted the control): deleted only now.
  if (depth_ == 0 && gone_) delete this;
  return result;
}

void TSEditWnd::OnWindowGone(HWND) {
  if (owner_ != nullptr) owner_->WindowGone();
  owner_ = nullptr;
  gone_ = true;
  if (depth_ == 0) delete this;
}

HBRUSH TSEditWnd::Brush() {
  const COLORREF color = ToColorRef(owner_ != nullptr ? owner_->NativeBkColor() : 0xFFFFFFFF);
  if (brush_ == nullptr || color != brushColor_) {
    HBRUSH brush = ::CreateSolidBrush(color);
    if (brush == nullptr) return brush_;
    if (brush_ != nullptr) ::DeleteObject(brush_);
    brush_ = brush;
    brushColor_ = color;
  }
  return brush_;
}

void TSEditWnd::SetTextQuietly(const std::wstring& text) {
  if (hwnd_ == nullptr) return;
  const int length = ::GetWindowTextLengthW(hwnd_);
  std::vector<wchar_t> current(static_cast<size_t>(length) + 1, L'\0');
  ::GetWindowTextW(hwnd_, current.data(), length + 1);
  if (text == current.data()) return;  // keeps the caret and selection
  quiet_ = true;
  ::SetWindowTextW(hwnd_, text.c_str());
  quiet_ = false;
}

LRESULT TSEditWnd::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KILLFOCUS: {
      if (owner_ != nullptr) owner_->SendNotify(kNotifyKillFocus, wParam);
      if (hwnd_ == nullptr) return 0;
      const LRESULT result = TSWindowWnd::OnMessage(message, wParam, lParam);
      if (hwnd_ != nullptr) ::PostMessageW(hwnd_, WM_CLOSE, 0, 0);
      return result;
    }
    case WM_KEYDOWN: {
      if (wParam == VK_RETURN) {
        if (owner_ != nullptr) owner_->SendNotify(kNotifyReturn);
        return 0;
      }
      if (wParam == VK_UP || wParam == VK_DOWN) {
        if (owner_ != nullptr) owner_->SendNotify(wParam == VK_UP ? kNotifyArrowUp : kNotifyArrowDown);
      }
      break;
    }
    case WM_CHAR: {
      // The character of the Enter dropped above: a multi-line edit would
      // break the line, a single-line one beep.
      if (wParam == L'\r') return 0;
      if (wParam == 1) {  // Ctrl+A
        ::SendMessageW(hwnd_, EM_SETSEL, 0, -1);
        return 0;
      }
      break;
    }
    case kReflectedCommand: {
      const WORD code = HIWORD(wParam);
      if (code == EN_CHANGE && owner_ != nullptr && !quiet_) {
        const int length = ::GetWindowTextLengthW(hwnd_);
        std::vector<wchar_t> text(static_cast<size_t>(length) + 1, L'\0');
        ::GetWindowTextW(hwnd_, text.data(), length + 1);
        owner_->TakeWindowText(text.data());
      } else if (code == EN_UPDATE) {
        ::InvalidateRect(hwnd_, nullptr, FALSE);
      }
      return 0;
    }
    case kReflectedColorEdit:
    case kReflectedColorStatic: {
      const HDC dc = reinterpret_cast<HDC>(wParam);
      ::SetBkMode(dc, TRANSPARENT);
      ::SetTextColor(dc, ToColorRef(owner_ != nullptr ? owner_->CurrentTextColor() : 0xFF000000));
      return reinterpret_cast<LRESULT>(Brush());
    }
    default: break;
  }
  return TSWindowWnd::OnMessage(message, wParam, lParam);
}

void TSEdit::DescribeAccess(TSAccessInfo& info) const {
  info.SetEditableText(IsReadOnly(), IsPassword(), GetText());
}

}  // namespace Tessera
