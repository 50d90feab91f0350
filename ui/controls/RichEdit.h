// TSRichEdit and TSTxtWinHost: a windowless rich-text box over the text services of RICHED20.
#pragma once

#include <windows.h>
#include <richedit.h>
#include <textserv.h>

#include <string>

#include "base/Files.h"
#include "ui/controls/Container.h"
#include "ui/core/AnimationManager.h"

namespace Tessera {

class TSRichEdit;

// TSComRef owns one reference on a COM object and releases it when it goes.
template <typename T>
class TSComRef {
 public:
  TSComRef() = default;
  ~TSComRef() { Reset(); }
  TSComRef(const TSComRef&) = delete;
  TSComRef& operator=(const TSComRef&) = delete;

  T* Get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // Where a new reference is to be written (the one held is released first).
  void** Receive() {
    Reset();
    return reinterpret_cast<void**>(&object_);
  }
  // Releases the reference held.
  void Reset() {
    T* object = object_;
    object_ = nullptr;
    if (object != nullptr) object->Release();
  }

 private:
  T* object_ = nullptr;
};

// TSModuleRef owns one reference on a loaded library.
class TSModuleRef {
 public:
  TSModuleRef() = default;
  ~TSModuleRef() { Reset(); }
  TSModuleRef(const TSModuleRef&) = delete;
  TSModuleRef& operator=(const TSModuleRef&) = delete;

  HMODULE Get() const { return module_; }
  // Loads |name|; false when it cannot be loaded.
  bool Load(const std::wstring& name) {
    Reset();
    module_ = LoadSystemLibrary(name);  // never a DLL of the same name elsewhere
    return module_ != nullptr;
  }
  void Reset() {
    if (module_ != nullptr) ::FreeLibrary(module_);
    module_ = nullptr;
  }

 private:
  HMODULE module_ = nullptr;
};

// TSTxtWinHost is the ITextHost of one rich edit: it lends the text engine
// the rich edit's window, device context, caret, timers, capture and the
// container's scroll bars, and keeps the engine's formats and properties.
// It is reference-counted (starting at 1) and owns the text services
// object and a reference on the library that made it.
class TSTxtWinHost : public ITextHost {
 public:
  // Host flags.
  enum Flag {
    kWordWrap = 1 << 1,
    kRich = 1 << 3,
    kActive = 1 << 5,       // the engine is in-place active
    kTransparent = 1 << 6,  // the background is not painted by the engine
    kTimer = 1 << 7,        // an engine timer runs
    kCaptured = 1 << 8,     // the engine holds the mouse capture
  };

  // Sets up the formats and properties for |owner| (style and fonts read
  // from it). Create makes the engine.
  explicit TSTxtWinHost(TSRichEdit* owner);

  // Loads |library|, makes the text services object with this host and
  // gives it |text|; false (and no engine) when any step fails.
  bool Create(const std::wstring& library, const std::wstring& text);
  // Deactivates and releases the engine and cuts the owner link; the host
  // answers nothing of the control afterwards.
  void Shutdown();

  // The engine, or null.
  ITextServices* Services() const { return services_.Get(); }
  // Sends one message to the engine; S_FALSE without one.
  HRESULT Send(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

  // --- State ---
  bool Has(Flag flag) const { return (flags_ & flag) != 0; }
  void SetFlag(Flag flag, bool on);
  const RECT& ClientRect() const { return client_; }
  // Stores the client rectangle, recomputes the extent and tells the engine.
  void SetClientRect(const RECT& rect);
  DWORD Style() const { return style_; }
  // Sets or clears |bits| of the style and tells the engine property |property| changed.
  void SetStyleBits(DWORD bits, bool on, DWORD property);
  // Takes the scroll-bar bits of |style| (the other bits stay).
  void SetScrollStyle(DWORD style);
  void SetRich(bool rich);
  void SetWordWrap(bool wrap);
  void SetMaxLength(LONG length);
  LONG MaxLength() const { return maxLength_; }
  void SetTextColour(COLORREF colour);
  const CHARFORMAT2W& CharFormat() const { return charFormat_; }
  const PARAFORMAT2& ParaFormat() const { return paraFormat_; }
  wchar_t PasswordChar() const { return passwordChar_; }
  // Activates the engine in place over the client rectangle; false when it refuses.
  bool Activate();
  // Reports a change of property bits |mask| to the engine.
  void Changed(DWORD mask);
  // Draws the text into |dc| over the client rectangle, limited to |update|.
  void Draw(HDC dc, const RECT& update);
  // True while the engine shows the system caret (made by it and not hidden since).
  bool CaretShown() const { return caretShown_; }

  // --- IUnknown ---
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // --- ITextHost ---
  HDC TxGetDC() override;
  INT TxReleaseDC(HDC hdc) override;
  WINBOOL TxShowScrollBar(INT bar, WINBOOL show) override;
  WINBOOL TxEnableScrollBar(INT bars, INT arrows) override;
  WINBOOL TxSetScrollRange(INT bar, LONG minimum, INT maximum, WINBOOL redraw) override;
  WINBOOL TxSetScrollPos(INT bar, INT position, WINBOOL redraw) override;
  void TxInvalidateRect(LPCRECT rect, WINBOOL mode) override;
  void TxViewChange(WINBOOL update) override;
  WINBOOL TxCreateCaret(HBITMAP bitmap, INT width, INT height) override;
  WINBOOL TxShowCaret(WINBOOL show) override;
  WINBOOL TxSetCaretPos(INT x, INT y) override;
  WINBOOL TxSetTimer(UINT id, UINT timeout) override;
  void TxKillTimer(UINT id) override;
  void TxScrollWindowEx(INT dx, INT dy, LPCRECT scroll, LPCRECT clip, HRGN update, LPRECT updateRect,
                        UINT flags) override;
  void TxSetCapture(WINBOOL capture) override;
  void TxSetFocus() override;
  void TxSetCursor(HCURSOR cursor, WINBOOL text) override;
  WINBOOL TxScreenToClient(LPPOINT point) override;
  WINBOOL TxClientToScreen(LPPOINT point) override;
  HRESULT TxActivate(LONG* oldState) override;
  HRESULT TxDeactivate(LONG newState) override;
  HRESULT TxGetClientRect(LPRECT rect) override;
  HRESULT TxGetViewInset(LPRECT rect) override;
  HRESULT TxGetCharFormat(const CHARFORMATW** format) override;
  HRESULT TxGetParaFormat(const PARAFORMAT** format) override;
  COLORREF TxGetSysColor(int index) override;
  HRESULT TxGetBackStyle(TXTBACKSTYLE* style) override;
  HRESULT TxGetMaxLength(DWORD* length) override;
  HRESULT TxGetScrollBars(DWORD* bars) override;
  HRESULT TxGetPasswordChar(TCHAR* c) override;
  HRESULT TxGetAcceleratorPos(LONG* position) override;
  HRESULT TxGetExtent(LPSIZEL extent) override;
  HRESULT OnTxCharFormatChange(const CHARFORMATW* format) override;
  HRESULT OnTxParaFormatChange(const PARAFORMAT* format) override;
  HRESULT TxGetPropertyBits(DWORD mask, DWORD* bits) override;
  HRESULT TxNotify(DWORD code, void* data) override;
  HIMC TxImmGetContext() override;
  void TxImmReleaseContext(HIMC context) override;
  HRESULT TxGetSelectionBarWidth(LONG* width) override;

 private:
  // Only Release deletes: releases the engine and the library.
  virtual ~TSTxtWinHost();
  // The rich edit's manager and window, or null.
  TSAnimationManager* Manager() const;
  HWND Window() const;

  ULONG references_ = 1;
  TSRichEdit* owner_;                  // cut by Shutdown
  TSModuleRef library_;                // the engine's library: declared first, freed last
  TSComRef<ITextServices> services_;
  LONG selectionBarWidth_ = 0;
  LONG maxLength_ = 32767;
  DWORD style_ = 0;
  unsigned flags_ = 0;
  bool caretShown_ = false;  // the engine's caret is made and showing
  RECT client_ = {0, 0, 0, 0};
  SIZEL extent_ = {0, 0};              // HIMETRIC
  CHARFORMAT2W charFormat_;
  PARAFORMAT2 paraFormat_;
  LONG acceleratorPos_ = -1;
  wchar_t passwordChar_ = L'*';        // 0 would draw a password in clear
};

// TSRichEdit is a windowless rich-text box: the text engine of RICHED20
// keeps, edits, lays out and draws its text through TSTxtWinHost, and the
// window's messages reach the engine through the manager's message filter.
// The container's scroll bars serve as the engine's. Without the engine it
// paints and behaves as a plain container.
class TSRichEdit : public TSContainer, public IMessageFilterUI {
 public:
  // The style word at the start: multi-line (the platform's edit style bits).
  static const DWORD kDefaultStyle = ES_MULTILINE;

  TSRichEdit();
  // Leaves the message filters and releases the host and engine.
  ~TSRichEdit() override;

  // The library the engine is made from ("riched20.dll"); another library
  // offering the same host contract may be named.
  static void SetEngineLibrary(const std::wstring& name);
  static const std::wstring& EngineLibrary();

  // --- Type ---
  int TypeCode() const override { return kTypeRichEdit; }
  TSControl* CastTo(int code) override;
  bool wantsTab() const override { return wantTab_; }
  void DescribeAccess(TSAccessInfo& info) const override;

  // --- Settings ---
  bool IsRich() const { return rich_; }
  void SetRich(bool rich);
  bool IsReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on);
  bool IsPassword() const { return password_; }
  void SetPassword(bool on);
  int MaxLength() const { return maxLength_; }
  // The engine's limit: the stored length, or 32767 when it is 0 or less.
  void SetMaxLength();
  // The engine's default text colour.
  void SetTextColour(DWORD argb);
  DWORD Style() const { return style_; }
  bool WantTab() const { return wantTab_; }
  bool WantReturn() const { return wantReturn_; }
  bool WantCtrlReturn() const { return wantCtrlReturn_; }
  bool NotifiesOnChange() const { return notifyOnChange_; }
  bool VerticalBarForced() const { return verticalBarForced_; }

  // --- The engine ---
  // The host, or null without the engine (owned, reference-counted).
  TSTxtWinHost* Host() const { return host_; }
  // Gives one message to the engine, taking Enter and Ctrl+Enter as the
  // settings say; false when the engine did not handle it.
  virtual bool SendToEngine(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // The engine's view changed: the control repaints.
  virtual bool WantsRedrawOnViewChange() const { return true; }
  // A notification of the engine (EN_CHANGE, EN_MAXTEXT, ...).
  virtual void OnEngineNotify(DWORD code, void* data);

  // --- IMessageFilterUI ---
  LRESULT FilterMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

  // --- TSControl and TSContainer ---
  std::wstring GetText() const override;
  void SetText(const std::wstring& text) override;
  // The attributes this class adds to its base class's.
  static const TSAttributeTable& Attributes();
  const TSAttributeTable& AttributeTable() const override { return Attributes(); }
  // Hiding, disabling or moving it to another manager takes the focus away first.
  void SetEnabled(bool enabled) override;
  void SetVisible(bool visible) override;
  void SetShownByParent(bool shown) override;
  void Attach(TSAnimationManager* manager) override;
  void OnTreeReady() override;
  void Place(int l, int t, int r, int b) override;
  void Paint(HDC dc, const RECT& area) override;
  void PaintStateImage(HDC dc) override;
  void PaintText(HDC dc) override;
  void OnSetFocus(TSEvent& event) override;
  void OnKillFocus(TSEvent& event) override;
  void OnMouseEnter(TSEvent& event) override;
  void OnMouseLeave(TSEvent& event) override;
  void OnSetCursor(TSEvent& event) override;
  void OnTimer(TSEvent& event) override;
  void OnLButtonDown(TSEvent& event) override;
  void ScrollTo(int x, int y) override;
  void ScrollLineUp() override;
  void ScrollLineDown() override;
  void ScrollPageUp() override;
  void ScrollPageDown() override;
  void ScrollToTop() override;
  void ScrollToBottom() override;
  void ScrollLineLeft() override;
  void ScrollLineRight() override;
  void ScrollPageLeft() override;
  void ScrollPageRight() override;
  void ScrollToLeftEdge() override;
  void ScrollToRightEdge() override;

 private:
  // Makes the host and engine and joins the manager's filters (once).
  void Initialise();
  // The control cannot keep the keyboard: the manager's focus leaves it and
  // the engine hears of it (hiding its caret). False when a sink of the
  // kill-focus notification removed the control.
  bool GiveUpFocus();
  // Gives the state colour to the engine when it is due.
  void RefreshTextColour();
  // The engine's natural height of its text for |width| pixels, or -1.
  LONG NaturalHeight(LONG width);
  // Gives the engine the word wrap the style asks for (none with sideways scrolling).
  void UpdateWordWrap();
  // One vertical or horizontal scroll step through the engine.
  void EngineScroll(bool vertical, WORD code);

  std::wstring textCopy_;           // the last text seen, to tell real changes
  bool fullWhileSetting_ = false;   // the engine reported its limit inside SetText
  bool notifyOnChange_ = false;     // "event_change"
  bool refreshTextColour_ = true;   // the text colour is re-applied at the next paint
  TSTxtWinHost* host_ = nullptr;    // one reference held
  bool verticalBarForced_ = false;  // shown by the natural-height check of the layout
  bool wantTab_ = true;
  bool wantReturn_ = true;
  bool wantCtrlReturn_ = true;
  bool rich_ = true;
  bool readOnly_ = false;
  bool password_ = false;
  int maxLength_ = 32767;
  DWORD style_ = kDefaultStyle;
  TSAnimationManager* filterManager_ = nullptr;  // the manager this control filters for
  bool settingText_ = false;        // our own text change is running
  bool placing_ = false;            // a layout pass runs
};

}  // namespace Tessera
