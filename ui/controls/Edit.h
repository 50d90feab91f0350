// TSEdit and TSEditWnd: a text box that opens a native edit window while it is edited.
#pragma once

#include <windows.h>

#include <string>

#include "ui/controls/Container.h"
#include "ui/core/WindowWnd.h"

namespace Tessera {

// Type code of the edit (TypeCode and CastTo).
enum TSEditTypeCode { kTypeEdit = 8 };

class TSEditWnd;

// TSEdit paints its text like any control while idle. Pressed while it has
// the focus, it opens a native EDIT child window (TSEditWnd) exactly over its
// text area, with all text selected; that window lives until it loses the
// keyboard focus. The control's text follows every change typed into it.
class TSEdit : public TSContainer {
 public:
  // Sets the "setcursor" and "tabstop" flags.
  TSEdit();
  // An open native window is destroyed, its owner link cleared first.
  ~TSEdit() override;

  // --- Type ---
  int TypeCode() const override { return kTypeEdit; }
  TSControl* CastTo(int code) override;

  // --- Settings (an open native window follows them) ---
  int MaxChars() const { return maxChars_; }
  void SetMaxChars(int count);
  bool IsReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on);
  bool IsNumberOnly() const { return numberOnly_; }
  void SetNumberOnly(bool on);
  bool IsPassword() const { return password_; }
  void SetPassword(bool on);
  wchar_t PasswordChar() const { return passwordChar_; }
  // A character of 0 is refused: it would show a password in clear.
  void SetPasswordChar(wchar_t c);
  DWORD NativeBkColor() const { return nativeBkColor_; }
  void SetNativeBkColor(DWORD argb);
  bool IsMultiline() const { return multiline_; }
  // Takes effect at the next opening of the native window.
  void SetMultiline(bool on) { multiline_ = on; }

  // --- The native window ---
  // The open native window, or null while idle (owned by itself).
  TSEditWnd* EditWindow() const { return editWindow_; }
  // The rectangle the native window covers: the control less its normal text padding.
  RECT TextArea() const;
  // The text colour of the current state (disabled, selected, pushed, hot, normal).
  DWORD CurrentTextColor() const;

  // --- TSControl ---
  void DescribeAccess(TSAccessInfo& info) const override;
  void SetText(const std::wstring& text) override;
  // Stores the rectangle (no children are laid out) and moves an open window.
  void Place(int l, int t, int r, int b) override;
  void SetEnabled(bool enabled) override;
  // A control that is hidden closes its open window.
  void SetVisible(bool visible) override;
  void SetShownByParent(bool shown) override;
  // The attributes this class adds to its base class's.
  static const TSAttributeTable& Attributes();
  const TSAttributeTable& AttributeTable() const override { return Attributes(); }
  void OnSetCursor(TSEvent& event) override;
  // The focus moving to another control (Tab, or code) closes an open window.
  void OnKillFocus(TSEvent& event) override;
  void OnLButtonDown(TSEvent& event) override;
  void OnRButtonDown(TSEvent& event) override;
  void OnDoubleClick(TSEvent& event) override;

 private:
  friend class TSEditWnd;

  // Opens the native window when the control is focused and has none, then
  // selects all of its text; for a right press also hands the window a
  // context-menu request at |screenPoint|.
  void Press(bool rightPress, const TSEvent& event);
  // The native window typed a change: its whole text becomes the control's.
  void TakeWindowText(const std::wstring& text);
  // The native window is going away.
  void WindowGone();
  // Hides an open window and lets it close as on a focus loss.
  void CloseWindow();

  TSEditWnd* editWindow_ = nullptr;  // not owned: the window deletes itself when it is destroyed
  int maxChars_ = 255;
  bool readOnly_ = false;
  bool numberOnly_ = false;
  bool password_ = false;
  wchar_t passwordChar_ = L'*';
  DWORD nativeBkColor_ = 0xFFFFFFFF;  // the native window's background
  bool multiline_ = false;
};

// TSEditWnd is the native EDIT window of a TSEdit (a superclass of the
// system class "Edit"). It turns Enter, Up and Down into notifications,
// selects all on Ctrl+A, copies each change into its owner, colours itself
// from its owner and closes itself when it loses the keyboard focus. It
// deletes itself once its window is destroyed.
class TSEditWnd : public TSWindowWnd {
 public:
  // The reflected notifications and colour requests (message + 0x2000).
  static const UINT kReflectedCommand = WM_COMMAND + 0x2000;
  static const UINT kReflectedColorEdit = WM_CTLCOLOREDIT + 0x2000;
  static const UINT kReflectedColorStatic = WM_CTLCOLORSTATIC + 0x2000;

  // Creates the window for |owner| over |area| (client coordinates of
  // |parent|) with |style|; null when it cannot be made. The object then
  // lives as long as its window.
  static TSEditWnd* Open(TSEdit* owner, HWND parent, const RECT& area, DWORD style);

  // The owning control, or null once the control is gone.
  TSEdit* owner() const { return owner_; }
  // The control is going away: cuts the owner link and destroys the window,
  // or, while the system edit is inside one of its own messages, hides it
  // and lets a posted WM_CLOSE destroy it.
  void Dismiss();

  // --- TSWindowWnd ---
  const wchar_t* ClassName() const override { return L"TSEditWnd"; }
  const wchar_t* BaseClassName() const override { return L"Edit"; }
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnWindowGone(HWND hwnd) override;

 private:
  explicit TSEditWnd(TSEdit* owner) : owner_(owner) {}
  // Deletes the brush.
  ~TSEditWnd() override;

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  // The background brush for the owner's native colour (made again when it changed).
  HBRUSH Brush();
  // Sets the window's text without reporting it as typed.
  void SetTextQuietly(const std::wstring& text);

  friend class TSEdit;

  TSEdit* owner_;
  HBRUSH brush_ = nullptr;      // owned
  COLORREF brushColor_ = 0;     // the colour |brush_| was made for
  int depth_ = 0;               // messages being handled right now
  bool gone_ = false;           // the window is destroyed: delete once |depth_| is 0
  bool quiet_ = false;          // our own text change is running
};

}  // namespace Tessera
