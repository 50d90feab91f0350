// TSRichEdit and TSTxtWinHost: a windowless rich-text box over the text services of RICHED20.
#include "ui/controls/RichEdit.h"

#include <windowsx.h>

#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <vector>

#include "ui/core/Accessible.h"
#include "ui/core/Render.h"

namespace Tessera {

namespace {

// The interfaces' identifiers: mingw's libraries do not define them.
const IID kIidTextServices = {0x8d33f740, 0xcf58, 0x11ce, {0xa8, 0x9d, 0x00, 0xaa, 0x00, 0x6c, 0xad, 0xc5}};
const IID kIidTextHost = {0x13e670f4, 0x1a5a, 0x11cf, {0xab, 0xeb, 0x00, 0xaa, 0x00, 0xb6, 0x5e, 0xa1}};

// The export that makes text services; the same function is ordinal 4.
const char kCreateTextServices[] = "CreateTextServices";
const WORD kCreateTextServicesOrdinal = 4;

// UTF-16, for reading the engine's text.
const UINT kCodePageUtf16 = 1200;

// The last message of the mouse range (WM_XBUTTONDBLCLK), whatever the headers' target version.
const UINT kMouseLast = 0x20D;

// Shared by every TSRichEdit; SetEngineLibrary changes it, and only engines that Initialise makes
// afterwards load the new name.
std::wstring& LibraryName() {
  static std::wstring name = L"riched20.dll";
  return name;
}

// Pixels per inch of the screen, across (x) or down.
int ScreenPpi(bool down) {
  HDC dc = ::GetDC(nullptr);
  // A missing screen DC or a reading of 0 falls back to 96.
  const int ppi = dc != nullptr ? ::GetDeviceCaps(dc, down ? LOGPIXELSY : LOGPIXELSX) : 0;
  if (dc != nullptr) ::ReleaseDC(nullptr, dc);
  return ppi > 0 ? ppi : 96;
}

}  // namespace

// --- TSTxtWinHost ---------------------------------------------------------------------------

TSTxtWinHost::TSTxtWinHost(TSRichEdit* owner) : owner_(owner), charFormat_(), paraFormat_() {
  style_ = owner->Style();
  // Text that may scroll sideways is not wrapped; every other style wraps.
  if (!(style_ & (WS_HSCROLL | ES_AUTOHSCROLL))) flags_ |= kWordWrap;
  if (owner->IsRich()) flags_ |= kRich;
  // A limit of 0 or less means 32767 characters, the same default SetMaxLength and Initialise use.
  maxLength_ = owner->MaxLength() > 0 ? owner->MaxLength() : 32767;

  // The character format follows the control's normal font and text colour.
  HFONT font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  if (TSAnimationManager* manager = owner->GetManager()) {
    if (TSFont* found = manager->GetFont(owner->font(TSControl::kTextNormal))) font = found->handle;
  }
  LOGFONTW lf = {};
  ::GetObjectW(font, sizeof(lf), &lf);
  charFormat_.cbSize = sizeof(charFormat_);
  charFormat_.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_OFFSET |
                       CFM_CHARSET;
  // Twips; a positive LOGFONT height (a cell height) is taken as its size too.
  charFormat_.yHeight = std::labs(lf.lfHeight) * 1440 / ScreenPpi(true);
  // For the size above, a height of -16 at 96 pixels per inch gives 16 * 1440 / 96 = 240 twips, a
  // 12-point face.
  if (lf.lfWeight >= FW_BOLD) charFormat_.dwEffects |= CFE_BOLD;
  if (lf.lfItalic) charFormat_.dwEffects |= CFE_ITALIC;
  if (lf.lfUnderline) charFormat_.dwEffects |= CFE_UNDERLINE;
  charFormat_.bCharSet = lf.lfCharSet;
  charFormat_.bPitchAndFamily = lf.lfPitchAndFamily;
  ::wcsncpy(charFormat_.szFaceName, lf.lfFaceName, LF_FACESIZE - 1);
  charFormat_.crTextColor = ToColorRef(owner->GetTextColor(TSControl::kTextNormal));

  paraFormat_.cbSize = sizeof(paraFormat_);
  paraFormat_.dwMask = PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_ALIGNMENT | PFM_TABSTOPS |
                       PFM_NUMBERING | PFM_RTLPARA | PFM_OFFSETINDENT;
  paraFormat_.wAlignment = PFA_LEFT;
  // ES_CENTER wins when both alignment bits are set.
  if (style_ & ES_CENTER) {
    paraFormat_.wAlignment = PFA_CENTER;
  } else if (style_ & ES_RIGHT) {
    paraFormat_.wAlignment = PFA_RIGHT;
  }
  paraFormat_.cTabCount = 1;
  // One tab stop every 720 twips, half an inch.
  paraFormat_.rgxTabs[0] = 720;
}

TSTxtWinHost::~TSTxtWinHost() = default;

bool TSTxtWinHost::Create(const std::wstring& library, const std::wstring& text) {
  // library_ keeps the engine's module loaded for as long as the host lives.
  if (!library_.Load(library)) return false;
  FARPROC proc = ::GetProcAddress(library_.Get(), kCreateTextServices);
  // Falls back to the ordinal for libraries that export the function without its name.
  if (proc == nullptr) proc = ::GetProcAddress(library_.Get(), MAKEINTRESOURCEA(kCreateTextServicesOrdinal));
  if (proc == nullptr) return false;
  const PCreateTextServices create = reinterpret_cast<PCreateTextServices>(proc);
  TSComRef<IUnknown> unknown;
  // No outer object is given, and this host is the engine's ITextHost; a success that returns no
  // object counts as failure.
  if (FAILED(create(nullptr, this, reinterpret_cast<IUnknown**>(unknown.Receive()))) || !unknown) return false;
  if (FAILED(unknown->QueryInterface(kIidTextServices, services_.Receive())) || !services_) return false;
  // The starting text is set once here; later changes go through SetText's messages.
  services_->TxSetText(text.c_str());
  return true;
}

void TSTxtWinHost::Shutdown() {
  // The engine is deactivated only if Activate succeeded, so it sees one deactivation per
  // activation.
  if (services_ && Has(kActive)) services_->OnTxInPlaceDeactivate();
  flags_ &= ~kActive;
  if (Has(kCaptured)) {
    // The capture is released while owner_ still leads to the manager.
    if (TSAnimationManager* manager = Manager()) manager->ReleaseMouse();
    flags_ &= ~kCaptured;
  }
  // Cleared before the engine is let go, so any callback the engine makes meanwhile finds no owner
  // and the host's sinks do nothing.
  owner_ = nullptr;
  services_.Reset();
}

HRESULT TSTxtWinHost::Send(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // result reads 0 when there is no engine, and S_FALSE then tells SendToEngine the message went
  // nowhere.
  if (result != nullptr) *result = 0;
  if (!services_) return S_FALSE;
  // The engine's notifications may end the control, and this host, inside
  // the call: both stay alive until it returns.
  AddRef();
  ITextServices* services = services_.Get();
  services->AddRef();
  LRESULT answer = 0;
  const HRESULT hr = services->TxSendMessage(message, wParam, lParam, &answer);
  services->Release();
  if (result != nullptr) *result = answer;
  Release();
  return hr;
}

void TSTxtWinHost::Draw(HDC dc, const RECT& update) {
  if (!services_) return;
  AddRef();
  ITextServices* services = services_.Get();
  services->AddRef();
  // The engine draws into the client rectangle last given by SetClientRect, limited to update.
  RECTL bounds = {client_.left, client_.top, client_.right, client_.bottom};
  RECT dirty = update;
  // The active view is drawn only while kActive is set by a successful Activate.
  services->TxDraw(DVASPECT_CONTENT, 0, nullptr, nullptr, dc, nullptr, &bounds, nullptr, &dirty, nullptr, 0,
                   Has(kActive) ? TXTVIEW_ACTIVE : TXTVIEW_INACTIVE);
  services->Release();
  Release();
}

void TSTxtWinHost::SetFlag(Flag flag, bool on) {
  if (on) {
    flags_ |= flag;
  } else {
    flags_ &= ~static_cast<unsigned>(flag);
  }
}

void TSTxtWinHost::Changed(DWORD mask) {
  if (!services_) return;
  DWORD bits = 0;
  // Only the bits named in mask are recomputed from the current style and flags, then handed to
  // the engine together with that mask.
  TxGetPropertyBits(mask, &bits);
  services_->OnTxPropertyBitsChange(mask, bits);
}

void TSTxtWinHost::SetClientRect(const RECT& rect) {
  // An unchanged rectangle returns early, so the engine is not asked to lay the text out again.
  if (::EqualRect(&rect, &client_)) return;
  client_ = rect;
  // The extent is in hundredths of a millimetre, 2540 per inch. Example: 200 pixels at 96 pixels
  // per inch gives 200 * 2540 / 96 = 5291.
  extent_.cx = ::MulDiv(rect.right - rect.left, 2540, ScreenPpi(false));
  extent_.cy = ::MulDiv(rect.bottom - rect.top, 2540, ScreenPpi(true));
  // The client-rectangle bit makes the engine wrap the text for the new width now.
  Changed(TXTBIT_VIEWINSETCHANGE | TXTBIT_CLIENTRECTCHANGE);
}

void TSTxtWinHost::SetStyleBits(DWORD bits, bool on, DWORD property) {
  // Only the given bits change; property names the engine bit TxGetPropertyBits recomputes for
  // them.
  style_ = on ? style_ | bits : style_ & ~bits;
  Changed(property);
}

void TSTxtWinHost::SetScrollStyle(DWORD style) {
  const DWORD bars = WS_VSCROLL | WS_HSCROLL | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_DISABLENOSCROLL;
  // Only the scroll bits are taken from style, so UpdateWordWrap may pass its whole style.
  style_ = (style_ & ~bars) | (style & bars);
  Changed(TXTBIT_SCROLLBARCHANGE);
}

void TSTxtWinHost::SetRich(bool rich) {
  SetFlag(kRich, rich);
  Changed(TXTBIT_RICHTEXT);
}

void TSTxtWinHost::SetWordWrap(bool wrap) {
  SetFlag(kWordWrap, wrap);
  // Without the client-rectangle bit the engine wraps again only at the next draw.
  Changed(TXTBIT_WORDWRAP | TXTBIT_CLIENTRECTCHANGE);
}

void TSTxtWinHost::SetMaxLength(LONG length) {
  // Stored before Changed, so TxGetMaxLength already reports the new limit when the engine asks.
  maxLength_ = length;
  Changed(TXTBIT_MAXLENGTHCHANGE);
  // Some engines never ask TxGetMaxLength: the limit is also set directly.
  Send(EM_EXLIMITTEXT, 0, static_cast<LPARAM>(length), nullptr);
}

void TSTxtWinHost::SetTextColour(COLORREF colour) {
  // Stored first, since TxGetCharFormat hands the engine this same structure.
  charFormat_.crTextColor = colour;
  Changed(TXTBIT_CHARFORMATCHANGE);
  // Some engines ignore the property bit: the default format is also set directly.
  CHARFORMAT2W format = charFormat_;
  format.dwMask = CFM_COLOR;
  // With CFM_COLOR alone in the mask and no effects set, the engine takes crTextColor rather than
  // an automatic colour.
  format.dwEffects = 0;
  Send(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format), nullptr);
  // Plain text has one format: it takes the colour too.
  if (!Has(kRich)) Send(EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format), nullptr);
}

bool TSTxtWinHost::Activate() {
  // A failed activation, or no engine, clears kActive, so Draw uses the inactive view and Shutdown
  // skips deactivation.
  const bool active = services_ && SUCCEEDED(services_->OnTxInPlaceActivate(&client_));
  SetFlag(kActive, active);
  return active;
}

TSAnimationManager* TSTxtWinHost::Manager() const { return owner_ != nullptr ? owner_->GetManager() : nullptr; }

HWND TSTxtWinHost::Window() const {
  TSAnimationManager* manager = Manager();
  return manager != nullptr ? manager->window() : nullptr;
}

// --- IUnknown ---

HRESULT STDMETHODCALLTYPE TSTxtWinHost::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  // Only IUnknown and ITextHost are answered, both with the ITextHost pointer, and each success
  // adds a reference the caller must release.
  if (iid == IID_IUnknown || iid == kIidTextHost) {
    *object = static_cast<ITextHost*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE TSTxtWinHost::AddRef() { return ++references_; }

ULONG STDMETHODCALLTYPE TSTxtWinHost::Release() {
  const ULONG left = --references_;
  // The last release deletes the host; left is read before the delete, so no member is touched
  // afterwards.
  if (left == 0) delete this;
  return left;
}

// --- ITextHost ---

HDC TSTxtWinHost::TxGetDC() { return ::GetDC(Window()); }

// The window is found from the DC itself, pairing with TxGetDC's GetDC on the manager's window.
INT TSTxtWinHost::TxReleaseDC(HDC hdc) { return ::ReleaseDC(::WindowFromDC(hdc), hdc); }

WINBOOL TSTxtWinHost::TxShowScrollBar(INT bar, WINBOOL show) {
  if (owner_ == nullptr) return FALSE;
  TSScrollbar* vertical = owner_->VerticalScrollBar();
  TSScrollbar* horizontal = owner_->HorizontalScrollBar();
  // SB_BOTH covers both bars; a bar the control does not have is skipped, yet TRUE is still
  // returned.
  if ((bar == SB_VERT || bar == SB_BOTH) && vertical != nullptr) vertical->SetVisible(show != FALSE);
  if ((bar == SB_HORZ || bar == SB_BOTH) && horizontal != nullptr) horizontal->SetVisible(show != FALSE);
  return TRUE;
}

WINBOOL TSTxtWinHost::TxEnableScrollBar(INT bars, INT arrows) {
  if (owner_ == nullptr) return FALSE;
  const bool vertical = bars == SB_VERT || bars == SB_BOTH;
  const bool horizontal = bars == SB_HORZ || bars == SB_BOTH;
  // Bars the engine names are requested, and bars the control already has are kept.
  owner_->EnableScrollBars(vertical || owner_->VerticalScrollBar() != nullptr,
                           horizontal || owner_->HorizontalScrollBar() != nullptr);
  // Every arrow state except disabling both shows the bar.
  const bool show = arrows != ESB_DISABLE_BOTH;
  if (vertical) owner_->VerticalScrollBar()->SetVisible(show);
  if (horizontal) owner_->HorizontalScrollBar()->SetVisible(show);
  return TRUE;
}

WINBOOL TSTxtWinHost::TxSetScrollRange(INT bar, LONG minimum, INT maximum, WINBOOL) {
  if (owner_ == nullptr) return FALSE;
  TSScrollbar* target = bar == SB_VERT ? owner_->VerticalScrollBar()
                        : bar == SB_HORZ ? owner_->HorizontalScrollBar() : nullptr;
  if (target == nullptr) return FALSE;
  // The engine's range spans the whole text; subtracting the visible length of the client gives
  // how far the bar may move. Example: 0 to 500 in a client 200 pixels high gives a range of 300,
  // while a range of 0 or less hides the bar.
  const int64_t view = bar == SB_VERT ? client_.bottom - client_.top : client_.right - client_.left;
  const int64_t range = static_cast<int64_t>(maximum) - minimum - view;
  if (range > 0) {
    target->SetVisible(true);
    // Ranges beyond an int are held at its largest value.
    target->SetRange(range > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(range));
  } else {
    target->SetVisible(false);
    target->SetRange(0);
  }
  return TRUE;
}

WINBOOL TSTxtWinHost::TxSetScrollPos(INT bar, INT position, WINBOOL) {
  if (owner_ == nullptr) return FALSE;
  TSScrollbar* target = bar == SB_VERT ? owner_->VerticalScrollBar()
                        : bar == SB_HORZ ? owner_->HorizontalScrollBar() : nullptr;
  if (target == nullptr) return FALSE;
  target->SetPosition(position);
  return TRUE;
}

void TSTxtWinHost::TxInvalidateRect(LPCRECT rect, WINBOOL) {
  // A null rectangle means the whole client rectangle.
  if (TSAnimationManager* manager = Manager()) manager->InvalidateRect(rect != nullptr ? *rect : client_);
}

void TSTxtWinHost::TxViewChange(WINBOOL) {
  // View changes repaint only when the owner asks for that.
  if (owner_ != nullptr && owner_->WantsRedrawOnViewChange()) owner_->Invalidate();
}

WINBOOL TSTxtWinHost::TxCreateCaret(HBITMAP bitmap, INT width, INT height) {
  const HWND hwnd = Window();
  caretShown_ = false;  // a new caret starts hidden
  return hwnd != nullptr && ::CreateCaret(hwnd, bitmap, width, height);
}

WINBOOL TSTxtWinHost::TxShowCaret(WINBOOL show) {
  const HWND hwnd = Window();
  if (hwnd == nullptr) return FALSE;
  const WINBOOL done = show ? ::ShowCaret(hwnd) : ::HideCaret(hwnd);
  // caretShown_ changes only when the system call succeeds.
  if (done) caretShown_ = show != FALSE;
  return done;
}

WINBOOL TSTxtWinHost::TxSetCaretPos(INT x, INT y) { return ::SetCaretPos(x, y); }

WINBOOL TSTxtWinHost::TxSetTimer(UINT id, UINT timeout) {
  TSAnimationManager* manager = Manager();
  // The timer is started for the owner control under the engine's own id; failure, or no manager,
  // returns FALSE and leaves kTimer as it was.
  if (manager == nullptr || !manager->StartTimer(owner_, static_cast<int>(id), static_cast<int>(timeout))) {
    return FALSE;
  }
  flags_ |= kTimer;
  return TRUE;
}

void TSTxtWinHost::TxKillTimer(UINT id) {
  if (TSAnimationManager* manager = Manager()) manager->StopTimer(owner_, static_cast<int>(id));
  // kTimer is cleared by any kill, even when another of the engine's timers is still running.
  flags_ &= ~kTimer;
}

void TSTxtWinHost::TxScrollWindowEx(INT, INT, LPCRECT, LPCRECT, HRGN, LPRECT, UINT) {
  // Nothing is scrolled on screen: the next paint draws the text where it now is.
  if (owner_ != nullptr) owner_->Invalidate();
}

void TSTxtWinHost::TxSetCapture(WINBOOL capture) {
  TSAnimationManager* manager = Manager();
  if (manager == nullptr) return;
  if (capture) {
    manager->CaptureMouse();
    // kCaptured lets FilterMessage pass every mouse message to the engine while the capture lasts.
    flags_ |= kCaptured;
  } else {
    manager->ReleaseMouse();
    flags_ &= ~kCaptured;
  }
}

void TSTxtWinHost::TxSetFocus() {
  if (owner_ != nullptr) owner_->SetFocus();
}

void TSTxtWinHost::TxSetCursor(HCURSOR cursor, WINBOOL) { ::SetCursor(cursor); }

WINBOOL TSTxtWinHost::TxScreenToClient(LPPOINT point) {
  const HWND hwnd = Window();
  // No window or a null point returns FALSE without a conversion.
  return hwnd != nullptr && point != nullptr && ::ScreenToClient(hwnd, point);
}

WINBOOL TSTxtWinHost::TxClientToScreen(LPPOINT point) {
  const HWND hwnd = Window();
  return hwnd != nullptr && point != nullptr && ::ClientToScreen(hwnd, point);
}

HRESULT TSTxtWinHost::TxActivate(LONG* oldState) {
  // No previous state is kept, so 0 is reported.
  if (oldState != nullptr) *oldState = 0;
  return S_OK;
}

HRESULT TSTxtWinHost::TxDeactivate(LONG) { return S_OK; }

HRESULT TSTxtWinHost::TxGetClientRect(LPRECT rect) {
  if (rect == nullptr) return E_INVALIDARG;
  *rect = client_;
  return S_OK;
}

HRESULT TSTxtWinHost::TxGetViewInset(LPRECT rect) {
  if (rect == nullptr) return E_INVALIDARG;
  *rect = RECT{0, 0, 0, 0};
  return S_OK;
}

HRESULT TSTxtWinHost::TxGetCharFormat(const CHARFORMATW** format) {
  if (format == nullptr) return E_INVALIDARG;
  *format = reinterpret_cast<const CHARFORMATW*>(&charFormat_);
  return S_OK;
}

HRESULT TSTxtWinHost::TxGetParaFormat(const PARAFORMAT** format) {
  if (format == nullptr) return E_INVALIDARG;
  *format = reinterpret_cast<const PARAFORMAT*>(&paraFormat_);
  return S_OK;
}

COLORREF TSTxtWinHost::TxGetSysColor(int index) { return ::GetSysColor(index); }

HRESULT TSTxtWinHost::TxGetBackStyle(TXTBACKSTYLE* style) {
  if (style == nullptr) return E_INVALIDARG;
  *style = Has(kTransparent) ? TXTBACK_TRANSPARENT : TXTBACK_OPAQUE;
  return S_OK;
}

HRESULT TSTxtWinHost::TxGetMaxLength(DWORD* length) {
  if (length == nullptr) return E_INVALIDARG;
  *length = static_cast<DWORD>(maxLength_);
  return S_OK;
}

HRESULT TSTxtWinHost::TxGetScrollBars(DWORD* bars) {
  if (bars == nullptr) return E_INVALIDARG;
  *bars = style_ & (WS_VSCROLL | WS_HSCROLL | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_DISABLENOSCROLL);
  return S_OK;
}

HRESULT TSTxtWinHost::TxGetPasswordChar(TCHAR* c) {
  if (c == nullptr) return E_INVALIDARG;
  *c = passwordChar_;
  return S_OK;
}

HRESULT TSTxtWinHost::TxGetAcceleratorPos(LONG* position) {
  if (position == nullptr) return E_INVALIDARG;
  *position = acceleratorPos_;
  return S_OK;
}

HRESULT TSTxtWinHost::TxGetExtent(LPSIZEL extent) {
  if (extent == nullptr) return E_INVALIDARG;
  *extent = extent_;
  return S_OK;
}

HRESULT TSTxtWinHost::OnTxCharFormatChange(const CHARFORMATW*) { return S_OK; }

HRESULT TSTxtWinHost::OnTxParaFormatChange(const PARAFORMAT*) { return S_OK; }

HRESULT TSTxtWinHost::TxGetPropertyBits(DWORD mask, DWORD* bits) {
  if (bits == nullptr) return E_INVALIDARG;
  DWORD value = 0;
  if (style_ & ES_MULTILINE) value |= TXTBIT_MULTILINE;
  if (style_ & ES_READONLY) value |= TXTBIT_READONLY;
  if (style_ & ES_PASSWORD) value |= TXTBIT_USEPASSWORD;
  // The selection is hidden while unfocused unless ES_NOHIDESEL is set.
  if (!(style_ & ES_NOHIDESEL)) value |= TXTBIT_HIDESELECTION;
  if (Has(kWordWrap)) value |= TXTBIT_WORDWRAP;
  if (Has(kRich)) value |= TXTBIT_RICHTEXT;
  *bits = value & mask;
  return S_OK;
}

HRESULT TSTxtWinHost::TxNotify(DWORD code, void* data) {
  if (code == EN_REQUESTRESIZE) {
    if (const REQRESIZE* request = static_cast<const REQRESIZE*>(data)) {
      // The top-left corner stays and the requested width and height are taken; SetClientRect
      // ignores a request that leaves the size unchanged.
      const RECT r = {client_.left, client_.top, client_.left + (request->rc.right - request->rc.left),
                      client_.top + (request->rc.bottom - request->rc.top)};
      SetClientRect(r);
    }
    return S_OK;
  }
  // Every other notification goes to the owner, while the host still has one.
  if (owner_ != nullptr) owner_->OnEngineNotify(code, data);
  return S_OK;
}

// No input-method context is given to the engine.
HIMC TSTxtWinHost::TxImmGetContext() { return nullptr; }

void TSTxtWinHost::TxImmReleaseContext(HIMC) {}

HRESULT TSTxtWinHost::TxGetSelectionBarWidth(LONG* width) {
  if (width == nullptr) return E_INVALIDARG;
  *width = selectionBarWidth_;
  return S_OK;
}

// --- TSRichEdit -----------------------------------------------------------------------------

TSRichEdit::TSRichEdit() {
  // The engine sets the cursor over the text; the manager must hand the control the request.
  SetFlag(kFlagSetCursor, true);
}

TSRichEdit::~TSRichEdit() {
  // The filter is removed first, so the manager no longer hands this control window messages.
  if (filterManager_ != nullptr) filterManager_->RemoveFilter(this);
  filterManager_ = nullptr;
  if (host_ != nullptr) {
    TSTxtWinHost* host = host_;
    if (focused_) {
      // Destroyed with the keyboard: the engine loses it, and the caret it
      // made over the window goes with the control (no sink runs here).
      host->Send(WM_KILLFOCUS, 0, 0, nullptr);
      ::DestroyCaret();
    }
    // host_ is cleared before Shutdown, so any call back into this control meanwhile finds no
    // engine; the final Release drops the control's reference to the host.
    host_ = nullptr;
    host->Shutdown();
    host->Release();
  }
}

void TSRichEdit::SetEngineLibrary(const std::wstring& name) { LibraryName() = name; }

const std::wstring& TSRichEdit::EngineLibrary() { return LibraryName(); }

TSControl* TSRichEdit::CastTo(int code) {
  // A rich edit also answers as a container and as a plain control.
  return code == kTypeRichEdit || code == kTypeContainer || code == kTypeControl ? this : nullptr;
}

void TSRichEdit::SetRich(bool rich) {
  rich_ = rich;
  if (host_ != nullptr) host_->SetRich(rich);
}

void TSRichEdit::SetReadOnly(bool on) {
  readOnly_ = on;
  // style_ keeps ES_READONLY in step with readOnly_, and a live host is told through its property
  // bit.
  style_ = on ? style_ | ES_READONLY : style_ & ~static_cast<DWORD>(ES_READONLY);
  if (host_ != nullptr) host_->SetStyleBits(ES_READONLY, on, TXTBIT_READONLY);
  Invalidate();
}

void TSRichEdit::SetPassword(bool on) {
  password_ = on;
  style_ = on ? style_ | ES_PASSWORD : style_ & ~static_cast<DWORD>(ES_PASSWORD);
  if (host_ != nullptr) host_->SetStyleBits(ES_PASSWORD, on, TXTBIT_USEPASSWORD);
  Invalidate();
}

void TSRichEdit::SetMaxLength() {
  // A limit of 0 or less is sent to the engine as 32767.
  if (host_ != nullptr) host_->SetMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
}

void TSRichEdit::SetTextColour(DWORD argb) {
  if (host_ != nullptr) host_->SetTextColour(ToColorRef(argb));
}

// --- Set-up -------------------------------------------------------------------------------------

void TSRichEdit::OnTreeReady() {
  // The base runs first; the engine is made only once a manager with a window exists.
  TSContainer::OnTreeReady();
  // Called again for every further sink: the engine is made once.
  if (host_ == nullptr && manager_ != nullptr && manager_->window() != nullptr) Initialise();
}

void TSRichEdit::Initialise() {
  // The host keeps a raw pointer to this control, which Shutdown in the destructor clears.
  TSTxtWinHost* host = new TSTxtWinHost(this);
  // Transparent from the start: some engines read the background style only when they are made.
  host->SetFlag(TSTxtWinHost::kTransparent, true);
  // On failure the host is shut down and released, host_ stays null, and every method falls back
  // to TSContainer behaviour.
  if (!host->Create(EngineLibrary(), text_)) {
    host->Shutdown();
    host->Release();
    return;  // no engine: a plain container
  }
  host_ = host;
  // textCopy_ is the baseline OnEngineNotify compares each EN_CHANGE against.
  textCopy_ = text_;
  // Tells the engine to read the back style again, now that it exists to ask.
  host->Changed(TXTBIT_BACKSTYLECHANGE);
  // EM_SETLANGOPTIONS with 0 clears all the engine's language options.
  host->Send(EM_SETLANGOPTIONS, 0, 0, nullptr);
  // Some engines read neither the format's property bit nor TxGetMaxLength.
  CHARFORMAT2W format = host->CharFormat();
  host->Send(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format), nullptr);
  if (!rich_) host->Send(EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format), nullptr);
  // The same limit TxGetMaxLength reports, sent directly as well.
  host->Send(EM_EXLIMITTEXT, 0, maxLength_ > 0 ? maxLength_ : 32767, nullptr);
  if (notifyOnChange_) {
    LRESULT mask = 0;
    host->Send(EM_GETEVENTMASK, 0, 0, &mask);
    // ENM_CHANGE is added to whatever events the engine already reports, so event_change gets its
    // EN_CHANGE notifications.
    host->Send(EM_SETEVENTMASK, 0, mask | ENM_CHANGE, nullptr);
  }
  // The style asks for bars: they exist, hidden, until the engine gives them a range.
  const bool vertical = (style_ & WS_VSCROLL) != 0 && !verticalScrollBar_;
  const bool horizontal = (style_ & WS_HSCROLL) != 0 && !horizontalScrollBar_;
  if (vertical || horizontal) {
    EnableScrollBars(verticalScrollBar_ || vertical, horizontalScrollBar_ || horizontal);
    if (vertical) verticalScrollBar_->SetVisible(false);
    if (horizontal) horizontalScrollBar_->SetVisible(false);
  }
  // Activated before the first focus, so the first draw can already use the active view.
  host->Activate();
  // Only a successful AddFilter records the manager, so Attach and the destructor remove the
  // filter only where it was added.
  if (manager_->AddFilter(this)) filterManager_ = manager_;
  // Laid out already: the engine gets its rectangle now.
  if (!::IsRectEmpty(&position_)) Place(position_.left, position_.top, position_.right, position_.bottom);
}

void TSRichEdit::Attach(TSAnimationManager* manager) {
  if (manager != manager_ && focused_ && host_ != nullptr) {
    // Leaving the manager with the keyboard (taken out of the tree, whose
    // focus the manager forgets without telling it): the engine loses it,
    // and the caret it made over the window goes.
    host_->Send(WM_KILLFOCUS, 0, 0, nullptr);
    ::DestroyCaret();
    focused_ = false;
  }
  // A filter added with another manager is removed before the base attaches to the new one.
  if (filterManager_ != nullptr && filterManager_ != manager) {
    filterManager_->RemoveFilter(this);
    filterManager_ = nullptr;
  }
  TSContainer::Attach(manager);
  // The filter is added again with the new manager only when there is an engine and no filter yet.
  if (host_ != nullptr && manager != nullptr && filterManager_ == nullptr && manager->AddFilter(this)) {
    filterManager_ = manager;
  }
}

// --- Text ---------------------------------------------------------------------------------------

std::wstring TSRichEdit::GetText() const {
  // Without an engine the stored text is the text.
  if (host_ == nullptr) return text_;
  // The longest count (line breaks as two characters) sizes the buffer.
  GETTEXTLENGTHEX length = {GTL_USECRLF | GTL_PRECISE | GTL_NUMCHARS, kCodePageUtf16};
  LRESULT count = 0;
  host_->Send(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0, &count);
  // An empty or failed count returns an empty string without asking for the text.
  if (count <= 0) return std::wstring();
  // One extra character for the terminator, which the buffer's zeros already supply.
  std::vector<wchar_t> buffer(static_cast<size_t>(count) + 1, L'\0');
  GETTEXTEX get = {};
  get.cb = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
  get.flags = GT_DEFAULT;
  get.codepage = kCodePageUtf16;
  host_->Send(EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(buffer.data()), nullptr);
  // The string ends at the first null, however large the buffer.
  return buffer.data();
}

void TSRichEdit::SetText(const std::wstring& text) {
  if (host_ == nullptr) {
    TSContainer::SetText(text);
    return;
  }
  // Text equal to the engine's current text changes nothing and sends no notification.
  if (GetText() == text) return;
  text_ = text;
  textCopy_ = text;
  NotifyAccess(EVENT_OBJECT_VALUECHANGE);
  // Our own change, in two steps: neither is reported as typed.
  settingText_ = true;
  fullWhileSetting_ = false;
  // WM_SETTEXT empties the engine; EM_REPLACESEL then inserts the new text at the caret, with
  // FALSE so no undo step is kept.
  host_->Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""), nullptr);
  host_->Send(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()), nullptr);
  settingText_ = false;
  Invalidate();
  // Reported once the engine is out of its call, as the last step: a sink
  // may destroy this control.
  if (fullWhileSetting_) {
    fullWhileSetting_ = false;
    SendNotify(kNotifyTextFull);
  }
}

void TSRichEdit::OnEngineNotify(DWORD code, void* /*data*/) {
  if (code == EN_CHANGE) {
    // Changes SetText makes are not reported, since SetText has already updated text_ and
    // textCopy_.
    if (settingText_) return;
    const std::wstring now = GetText();
    // An EN_CHANGE that leaves the text as last seen is dropped, so each report is a real change
    // of the text.
    if (now == textCopy_) return;
    textCopy_ = now;
    text_ = now;
    NotifyAccess(EVENT_OBJECT_VALUECHANGE);
    SendNotify(kNotifyTextChanged);
  } else if (code == EN_MAXTEXT) {
    // Inside SetText the engine is still at work: SetText reports it after.
    if (settingText_) {
      fullWhileSetting_ = true;
      return;
    }
    SendNotify(kNotifyTextFull);
  }
}

// --- Attributes ---------------------------------------------------------------------------------

const TSAttributeTable& TSRichEdit::Attributes() {
  using K = TSValueKind;
  static const wchar_t* const kAlignWords[] = {L"left", L"center", L"right", nullptr};
  static const TSAttribute kOwn[] = {
      {L"vscrollbar", K::kBool, TS_DOC(L"false"), TS_DOC(L"true gives the text its own vertical scroll bar"),
       [](TSControl& c, const std::wstring& v, int) {
         // Only true sets the bits, and false never clears them; the value also reaches the
         // container's own vscrollbar attribute.
         if (ParseBool(v)) As<TSRichEdit>(c).style_ |= WS_VSCROLL | ES_DISABLENOSCROLL;
         TSContainer::Attributes().Set(c, L"vscrollbar", v);
       }},
      {L"autovscroll", K::kBool, TS_DOC(L"false"), TS_DOC(L"true scrolls the text up as lines are typed"),
       [](TSControl& c, const std::wstring& v, int) {
         // Only true sets ES_AUTOVSCROLL; false leaves the style as it was.
         if (ParseBool(v)) As<TSRichEdit>(c).style_ |= ES_AUTOVSCROLL;
       }},
      {L"hscrollbar", K::kBool, TS_DOC(L"false"), TS_DOC(L"true gives the text its own horizontal scroll bar"),
       [](TSControl& c, const std::wstring& v, int) {
         TSRichEdit& edit = As<TSRichEdit>(c);
         if (ParseBool(v)) edit.style_ |= WS_HSCROLL | ES_DISABLENOSCROLL;
         TSContainer::Attributes().Set(c, L"hscrollbar", v);
         // A horizontal bar stops wrapping, so a live engine is updated at once.
         edit.UpdateWordWrap();
       }},
      {L"autohscroll", K::kBool, TS_DOC(L"false"), TS_DOC(L"true scrolls the text sideways instead of wrapping"),
       [](TSControl& c, const std::wstring& v, int) {
         TSRichEdit& edit = As<TSRichEdit>(c);
         if (ParseBool(v)) edit.style_ |= ES_AUTOHSCROLL;
         // As with the bar, sideways scrolling turns wrapping off in a live engine.
         edit.UpdateWordWrap();
       }},
      {L"wanttab", K::kBool, TS_DOC(L"true"), TS_DOC(L"the Tab key types a tab instead of moving the focus"),
       [](TSControl& c, const std::wstring& v, int) { As<TSRichEdit>(c).wantTab_ = ParseBool(v); }},
      {L"wantreturn", K::kBool, TS_DOC(L"true"), TS_DOC(L"the Enter key types a new line"),
       [](TSControl& c, const std::wstring& v, int) {
         // SendToEngine reads this on each Enter key.
         As<TSRichEdit>(c).wantReturn_ = ParseBool(v);
       }},
      {L"wantctrlreturn", K::kBool, TS_DOC(L"true"), TS_DOC(L"Ctrl+Enter types a new line"),
       [](TSControl& c, const std::wstring& v, int) {
         As<TSRichEdit>(c).wantCtrlReturn_ = ParseBool(v);
       }},
      {L"rich", K::kBool, TS_DOC(L"true"), TS_DOC(L"the text may hold formatting"),
       [](TSControl& c, const std::wstring& v, int) { As<TSRichEdit>(c).SetRich(ParseBool(v)); }},
      {L"multiline", K::kBool, TS_DOC(L"true"), TS_DOC(L"false keeps the text to one line"),
       [](TSControl& c, const std::wstring& v, int) {
         // Only the exact word false clears ES_MULTILINE; any other value leaves it as it was.
         if (v == L"false") As<TSRichEdit>(c).style_ &= ~static_cast<DWORD>(ES_MULTILINE);
       }},
      {L"readonly", K::kBool, TS_DOC(L"false"), TS_DOC(L"the text cannot be changed"),
       [](TSControl& c, const std::wstring& v, int) {
         As<TSRichEdit>(c).SetReadOnly(ParseBool(v));
       }},
      {L"password", K::kBool, TS_DOC(L"false"), TS_DOC(L"the text is shown as password characters"),
       [](TSControl& c, const std::wstring& v, int) {
         As<TSRichEdit>(c).SetPassword(ParseBool(v));
       }},
      {L"limittext", K::kInteger, TS_DOC(L"32767"), TS_DOC(L"the most characters the text may hold"),
       [](TSControl& c, const std::wstring& v, int) {
         TSRichEdit& edit = As<TSRichEdit>(c);
         // The raw value is kept; 0 or less becomes 32767 when the engine is told.
         edit.maxLength_ = ParseInt(v);
         edit.SetMaxLength();
       }},
      {L"align", K::kWords, TS_DOC(L""), TS_DOC(L"paragraph alignment of the text"),
       [](TSControl& c, const std::wstring& v, int) {
         DWORD& style = As<TSRichEdit>(c).style_;
         // Words are applied in the order left, center, right, so the last of them in that order
         // wins. Example: "center right" ends with ES_RIGHT alone, and "left" alone clears both
         // bits.
         if (v.find(L"left") != std::wstring::npos) style &= ~static_cast<DWORD>(ES_CENTER | ES_RIGHT);
         if (v.find(L"center") != std::wstring::npos) {
           style = (style & ~static_cast<DWORD>(ES_RIGHT)) | ES_CENTER;
         }
         if (v.find(L"right") != std::wstring::npos) {
           style = (style & ~static_cast<DWORD>(ES_CENTER)) | ES_RIGHT;
         }
       },
       0, kAlignWords},
      {L"event_change", K::kBool, TS_DOC(L"false"), TS_DOC(L"report every change of the text"),
       [](TSControl& c, const std::wstring& v, int) {
         TSRichEdit& edit = As<TSRichEdit>(c);
         const bool on = ParseBool(v);
         edit.notifyOnChange_ = on;
         // Without an engine only the flag is stored, and Initialise applies it when the engine is
         // made.
         if (edit.host_ != nullptr) {
           LRESULT mask = 0;
           edit.host_->Send(EM_GETEVENTMASK, 0, 0, &mask);
           // Only ENM_CHANGE is switched; other events the engine reports stay as they were.
           mask = on ? mask | ENM_CHANGE : mask & ~static_cast<LRESULT>(ENM_CHANGE);
           edit.host_->Send(EM_SETEVENTMASK, 0, mask, nullptr);
         }
       }},
  };
  // Built once on the first call and chained to TSContainer's table as its base.
  static const TSAttributeTable table(L"TSRichEdit", &TSContainer::Attributes(), kOwn);
  return table;
}

void TSRichEdit::UpdateWordWrap() {
  if (host_ == nullptr) return;
  // Text scrolled sideways is not wrapped.
  const bool wrap = !(style_ & (WS_HSCROLL | ES_AUTOHSCROLL));
  // Nothing is sent when the engine's wrap state already matches.
  if (host_->Has(TSTxtWinHost::kWordWrap) == wrap) return;
  // The scroll bits go to the engine before the wrap change, so the new layout sees both.
  host_->SetScrollStyle(style_);
  host_->SetWordWrap(wrap);
  Invalidate();
}

// --- The engine's messages ----------------------------------------------------------------------

bool TSRichEdit::SendToEngine(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (result != nullptr) *result = 0;
  if (host_ == nullptr) return false;
  // Enter is judged before the engine sees it: plain Enter with wantReturn false, or Ctrl+Enter
  // with wantCtrlReturn true and wantReturn false, sends kNotifyReturn, and Ctrl+Enter with
  // wantCtrlReturn false sends kNotifyCtrlReturn. Either way the key is swallowed and true
  // returned.
  if (message == WM_KEYDOWN && wParam == VK_RETURN) {
    const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    if (!ctrl || wantCtrlReturn_) {
      if (!wantReturn_) {
        SendNotify(kNotifyReturn);
        return true;
      }
    } else {
      SendNotify(kNotifyCtrlReturn);
      return true;
    }
  }
  // True only when the engine returns S_OK; with no services Send returns S_FALSE.
  return host_->Send(message, wParam, lParam, result) == S_OK;
}

LRESULT TSRichEdit::FilterMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  // A hidden, disabled or engineless control lets every message pass untouched.
  if (host_ == nullptr || manager_ == nullptr || !IsVisible() || !IsEnabled()) return 0;
  const HWND hwnd = manager_->window();
  const bool mouse = message >= WM_MOUSEFIRST && message <= kMouseLast;
  const bool keyboard = message >= WM_KEYFIRST && message <= WM_KEYLAST;
  if (message == WM_MOUSEWHEEL && !(LOWORD(wParam) & MK_CONTROL)) return 0;  // the container's bar scrolls
  if (mouse || message == WM_SETCURSOR) {
    // While the engine holds the capture, every mouse message reaches it wherever the pointer is.
    if (!host_->Has(TSTxtWinHost::kCaptured)) {
      POINT p;
      if (message == WM_SETCURSOR) {
        ::GetCursorPos(&p);
        ::ScreenToClient(hwnd, &p);
      } else {
        p = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The wheel's point is in screen coordinates.
        if (message == WM_MOUSEWHEEL) ::ScreenToClient(hwnd, &p);
      }
      const bool button = mouse && message != WM_MOUSEMOVE && message != WM_MOUSEWHEEL;
      // Button messages go on only when this control is the one under the point; moves and the
      // wheel need only the point inside the client rectangle.
      if (button && manager_->ControlAt(p) != this) return 0;
      const RECT client = host_->ClientRect();
      // Outside the text, or while the manager holds the capture, the message is left to the
      // manager.
      if (!::PtInRect(&client, p) || manager_->mouseCaptured()) return 0;
    }
    if (message == WM_MOUSEMOVE || message == WM_SETCURSOR) {
      SendToEngine(message, wParam, lParam, nullptr);
      return 0;  // the manager still tracks hover and sets the cursor through the control
    }
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN) {
      const TSControlWatch watch(this);
      // SetFocus may end this control or its engine; the watch and the host_ check stop the
      // message there.
      SetFocus();
      if (!watch.Stays() || host_ == nullptr) return 0;
    }
  } else if (keyboard) {
    // Keys reach the engine only while this control has the manager's focus.
    if (manager_->FocusedControl() != this) return 0;
    // System keys (Alt+F4, Alt+Space, F10) go on to the window.
    if (message == WM_SYSKEYDOWN || message == WM_SYSKEYUP || message == WM_SYSCHAR || message == WM_SYSDEADCHAR) {
      return 0;
    }
  } else if (message == WM_CONTEXTMENU) {
    POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ScreenToClient(hwnd, &p);
    // A context menu asked for over another control is left alone.
    if (manager_->ControlAt(p) != this) return 0;
  } else if (message == WM_HELP) {
    // Help goes to the engine but stays unhandled, so the window still sees it.
    SendToEngine(message, wParam, lParam, nullptr);
    return 0;
  } else {
    return 0;
  }
  // The capture is read before the send, so a button release that ends the capture still counts as
  // handled.
  const bool captured = host_->Has(TSTxtWinHost::kCaptured);
  LRESULT result = 0;
  const bool done = SendToEngine(message, wParam, lParam, &result);
  // Keyboard messages the engine was given are always marked handled, even when it returns other
  // than S_OK.
  handled = done || keyboard || message == WM_IME_CHAR || (mouse && captured);
  return result;
}

// --- Focus, hover, colours ----------------------------------------------------------------------

void TSRichEdit::OnSetFocus(TSEvent& event) {
  if (host_ != nullptr) {
    // Activate runs on each focus gain, before WM_SETFOCUS reaches the engine, so kActive is set
    // and Draw uses the active view.
    host_->Activate();
    host_->Send(WM_SETFOCUS, 0, 0, nullptr);
  }
  // kStateSelected marks the focus for RefreshTextColour and PaintStateImage.
  state_ |= kStateSelected;
  // The colour is only recomputed at the next PaintText.
  refreshTextColour_ = true;
  TSContainer::OnSetFocus(event);
}

void TSRichEdit::OnKillFocus(TSEvent& event) {
  if (host_ != nullptr) host_->Send(WM_KILLFOCUS, 0, 0, nullptr);
  state_ &= ~kStateSelected;
  refreshTextColour_ = true;
  TSContainer::OnKillFocus(event);
}

void TSRichEdit::OnMouseEnter(TSEvent& event) {
  if (IsEnabled()) {
    state_ |= kStateHot;
    // A focused control keeps its colour as it is, so hovering alone does not refresh it.
    if (!focused_) refreshTextColour_ = true;
    Invalidate();
  }
  TSContainer::OnMouseEnter(event);
}

void TSRichEdit::OnMouseLeave(TSEvent& event) {
  state_ &= ~kStateHot;
  if (!focused_) refreshTextColour_ = true;
  Invalidate();
  TSContainer::OnMouseLeave(event);
}

bool TSRichEdit::GiveUpFocus() {
  const TSControlWatch watch(this);
  if (manager_ != nullptr && manager_->FocusedControl() == this) {
    manager_->FocusControl(nullptr, false);  // the kill-focus event tells the engine
    // If the focus change ended this control, false tells the caller not to touch it.
    if (!watch.Stays()) return false;
  } else if (focused_ && host_ != nullptr) {
    // Not focused in the manager yet still marked focused_: the engine is told directly.
    host_->Send(WM_KILLFOCUS, 0, 0, nullptr);
    focused_ = false;
  }
  return true;
}

void TSRichEdit::SetEnabled(bool enabled) {
  // Disabling first gives up the focus; if that ended the control, the base call is skipped.
  if (!enabled && !GiveUpFocus()) return;
  refreshTextColour_ = true;
  TSContainer::SetEnabled(enabled);
}

void TSRichEdit::SetVisible(bool visible) {
  if (!visible && !GiveUpFocus()) return;
  TSContainer::SetVisible(visible);
}

void TSRichEdit::SetShownByParent(bool shown) {
  if (!shown && !GiveUpFocus()) return;
  TSContainer::SetShownByParent(shown);
}

void TSRichEdit::OnSetCursor(TSEvent& event) {
  const RECT client = host_ != nullptr ? host_->ClientRect() : RECT{0, 0, 0, 0};
  // Inside the engine's client rectangle the engine chooses the cursor; elsewhere, such as over
  // the scroll bars, the base does.
  if (host_ != nullptr && ::PtInRect(&client, event.mouse) && manager_ != nullptr) {
    const HWND hwnd = manager_->window();
    HDC dc = ::GetDC(hwnd);
    // An lindex of -1 means all of the content.
    host_->Services()->OnTxSetCursor(DVASPECT_CONTENT, -1, nullptr, nullptr, dc, nullptr, &client, event.mouse.x,
                                     event.mouse.y);
    if (dc != nullptr) ::ReleaseDC(hwnd, dc);
    return;
  }
  TSContainer::OnSetCursor(event);
}

void TSRichEdit::OnTimer(TSEvent& event) {
  if (host_ != nullptr) {
    const TSControlWatch watch(this);
    // The event's wParam is passed to the engine as the timer id.
    host_->Send(WM_TIMER, event.wParam, 0, nullptr);
    // The base runs only if the engine's timer work left this control alive.
    if (!watch.Stays()) return;
  }
  TSContainer::OnTimer(event);
}

void TSRichEdit::OnLButtonDown(TSEvent& event) {
  if (!IsEnabled()) return;
  // A press takes the focus, as a set-focus event of the control base does.
  const TSControlWatch watch(this);
  SetFocus();
  // The press goes on to the parent only if the focus change left this control alive.
  if (watch.Stays()) PassToParent(event);
}

void TSRichEdit::RefreshTextColour() {
  if (!refreshTextColour_ || host_ == nullptr) return;
  // Cleared first, so each state change costs one refresh.
  refreshTextColour_ = false;
  DWORD colour = textColors_[kTextNormal];
  // The order is disabled, selected (focused), pushed, hot, then normal; a colour of 0 counts as
  // unset and falls through to the next state that applies.
  if ((state_ & kStateDisabled) && textColors_[kTextDisabled] != 0) {
    colour = textColors_[kTextDisabled];
  } else if ((state_ & kStateSelected) && textColors_[kTextSelected] != 0) {
    colour = textColors_[kTextSelected];
  } else if ((state_ & kStatePushed) && textColors_[kTextPushed] != 0) {
    colour = textColors_[kTextPushed];
  } else if ((state_ & kStateHot) && textColors_[kTextHot] != 0) {
    colour = textColors_[kTextHot];
  }
  SetTextColour(colour);
}

// --- Painting -----------------------------------------------------------------------------------

void TSRichEdit::Paint(HDC dc, const RECT& area) {
  TSContainer::Paint(dc, area);
  // Only a bar that Place forced visible is checked here.
  if (host_ == nullptr || !verticalBarForced_) return;
  // The forced bar goes again once the text fits.
  const RECT client = host_->ClientRect();
  // Measured at the current client width. Example: a client 150 pixels high with text of natural
  // height 140 fits, so layout runs again and Place hides the bar.
  const LONG height = NaturalHeight(client.right - client.left);
  if (height >= 0 && height <= client.bottom - client.top) {
    SetLayoutDirty();
    Invalidate();
  }
}

void TSRichEdit::PaintStateImage(HDC dc) {
  std::wstring* const candidates[] = {&stateImages_[kImgSelected], &stateImages_[kImgDisabled],
                                      &stateImages_[kImgPushed],   &stateImages_[kImgHot],
                                      &stateImages_[kImgFocused],  &stateImages_[kImgNormal]};
  // Read-only text uses the disabled image too. The first wanted, non-empty description that draws
  // wins, and normal is always wanted.
  const bool wanted[] = {(state_ & kStateSelected) != 0, (state_ & kStateDisabled) != 0 || readOnly_,
                         (state_ & kStatePushed) != 0,   (state_ & kStateHot) != 0,
                         focused_,                       true};
  for (int i = 0; i < 6; ++i) {
    std::wstring& description = *candidates[i];
    if (!wanted[i] || description.empty()) continue;
    if (DrawImage(dc, description)) return;
    description.clear();  // never tried again
  }
}

void TSRichEdit::PaintText(HDC dc) {
  if (host_ == nullptr) {
    TSContainer::PaintText(dc);
    return;
  }
  // The colour is brought up to date before the engine draws with it.
  RefreshTextColour();
  // The engine draws only what lies within the area being painted.
  host_->Draw(dc, paintRect_);
}

// --- Layout -------------------------------------------------------------------------------------

LONG TSRichEdit::NaturalHeight(LONG width) {
  if (host_ == nullptr || host_->Services() == nullptr || manager_ == nullptr) return -1;
  const HWND hwnd = manager_->window();
  HDC dc = ::GetDC(hwnd);
  if (dc == nullptr) return -1;
  // Extents of -1 leave the size to the engine, and TXTNS_FITTOCONTENT measures the height the
  // text needs at width.
  SIZEL extent = {-1, -1};
  LONG w = width;
  LONG h = 0;
  const HRESULT hr = host_->Services()->TxGetNaturalSize(DVASPECT_CONTENT, dc, nullptr, nullptr, TXTNS_FITTOCONTENT,
                                                         &extent, &w, &h);
  ::ReleaseDC(hwnd, dc);
  // -1 tells callers there is no measurement, which is why they test for 0 or more.
  return SUCCEEDED(hr) ? h : -1;
}

namespace {

bool Floating(const TSControl* c) { return c->IsFloat() || c->IsRelativeFloat() || c->IsAbsoluteFloat(); }

RECT Shrink(const RECT& r, const RECT& by) {
  RECT s = {r.left + by.left, r.top + by.top, r.right - by.right, r.bottom - by.bottom};
  // Insets larger than the rectangle leave an empty one at the left or top edge. Example:
  // {0,0,10,10} shrunk by 8 on every side gives {8,8,8,8}.
  if (s.right < s.left) s.right = s.left;
  if (s.bottom < s.top) s.bottom = s.top;
  return s;
}

}  // namespace

void TSRichEdit::Place(int l, int t, int r, int b) {
  RECT work = BeginPlace(l, t, r, b);
  // placing_ stops nested Place calls, made while the engine reacts to a new rectangle, from
  // repeating this negotiation.
  if (host_ != nullptr && !placing_) {
    placing_ = true;
    TSScrollbar* vertical = verticalScrollBar_.get();
    const bool wasVisible = vertical != nullptr && vertical->IsVisible();
    // The engine may show or hide a bar for the new rectangle; the work area
    // then changes, and the engine is told again (a few times at most).
    for (int pass = 0; pass < 3; ++pass) {
      // A pass ends early once the bars shown match those before the engine was told; after three
      // passes the last rectangle stays.
      const bool v = ShownVertical() != nullptr;
      const bool h = ShownHorizontal() != nullptr;
      host_->SetClientRect(Shrink(work, textPaddings_[kTextNormal]));
      // The engine's callbacks may have ended the host.
      if (host_ == nullptr) break;
      work = BeginPlace(l, t, r, b);
      if ((ShownVertical() != nullptr) == v && (ShownHorizontal() != nullptr) == h) break;
    }
    // Checked when the engine has just hidden the bar, or a bar is already forced; the natural
    // height is measured at the width the text would have without the bar.
    if (host_ != nullptr && vertical != nullptr && ((wasVisible && !vertical->IsVisible()) || verticalBarForced_)) {
      const RECT client = host_->ClientRect();
      const LONG height = NaturalHeight(client.right - client.left + vertical->GetFixedWidth());
      if (height > work.bottom - work.top) {
        // Text taller than the work area forces the bar visible, scrolled to the top.
        vertical->SetVisible(true);
        vertical->SetPosition(0);
        verticalBarForced_ = true;
      } else if (verticalBarForced_) {
        vertical->SetVisible(false);
        verticalBarForced_ = false;
      }
      // The work area is taken again, since the bar's visibility may have changed it.
      work = BeginPlace(l, t, r, b);
    }
    placing_ = false;
  }
  // The bars sit just outside the work area, to its right and below it.
  if (TSScrollbar* bar = ShownVertical()) {
    bar->Place(work.right, work.top, work.right + bar->GetFixedWidth(), work.bottom);
  }
  if (TSScrollbar* bar = ShownHorizontal()) {
    bar->Place(work.left, work.bottom, work.right, work.bottom + bar->GetFixedHeight());
  }
  const int width = work.right - work.left;
  const int height = work.bottom - work.top;
  // Floating children follow their own placement; others fill the work area inside their padding
  // unless they give a fixed size. Example: width 100 and padding 5 on each side spans 5 to 95.
  for (TSControl* c : children_) {
    if (!c->IsVisible()) continue;
    if (Floating(c)) {
      PlaceFloatingChild(c, work);
      continue;
    }
    const RECT pad = c->GetPadding();
    const SIZE want = c->GetFixedSize(SIZE{width, height});
    // A fixed size is measured from work.left, not from the padded left edge.
    const int w = want.cx != 0 ? want.cx : width - pad.right;
    const int h = want.cy != 0 ? want.cy : height - pad.bottom;
    c->Place(work.left + pad.left, work.top + pad.top, work.left + w, work.top + h);
  }
}

// --- Scrolling ----------------------------------------------------------------------------------

void TSRichEdit::ScrollTo(int x, int y) {
  if (host_ == nullptr) {
    TSContainer::ScrollTo(x, y);
    return;
  }
  if (TSScrollbar* bar = ShownVertical()) {
    const int before = bar->Position();
    bar->SetPosition(y);
    // The engine is sent the bar's position as SetPosition left it, not y itself.
    host_->Send(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, bar->Position()), 0, nullptr);
    // Plain text that cannot move further keeps its place.
    if (!rich_ && y > before && bar->Position() <= before) bar->SetPosition(before);
  }
  // host_ is checked again after the engine's call.
  if (host_ == nullptr) return;
  if (TSScrollbar* bar = ShownHorizontal()) {
    bar->SetPosition(x);
    host_->Send(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, bar->Position()), 0, nullptr);
  }
  Invalidate();
}

void TSRichEdit::EngineScroll(bool vertical, WORD code) {
  // Callers check host_ first.
  host_->Send(vertical ? WM_VSCROLL : WM_HSCROLL, code, 0, nullptr);
  Invalidate();
}

void TSRichEdit::ScrollLineUp() {
  // Without an engine every scroll falls back to the container.
  if (host_ == nullptr) return TSContainer::ScrollLineUp();
  EngineScroll(true, SB_LINEUP);
}

void TSRichEdit::ScrollLineDown() {
  if (host_ == nullptr) return TSContainer::ScrollLineDown();
  TSScrollbar* bar = ShownVertical();
  const int before = bar != nullptr ? bar->Position() : 0;
  EngineScroll(true, SB_LINEDOWN);
  // Plain text whose last line does not advance the bar is at its end.
  if (host_ != nullptr && !rich_ && bar != nullptr && bar->Position() == before) bar->SetPosition(bar->Range());
}

void TSRichEdit::ScrollPageUp() {
  if (host_ == nullptr) return TSContainer::ScrollPageUp();
  EngineScroll(true, SB_PAGEUP);
}

void TSRichEdit::ScrollPageDown() {
  if (host_ == nullptr) return TSContainer::ScrollPageDown();
  EngineScroll(true, SB_PAGEDOWN);
}

void TSRichEdit::ScrollToTop() {
  if (host_ == nullptr) return TSContainer::ScrollToTop();
  EngineScroll(true, SB_TOP);
}

void TSRichEdit::ScrollToBottom() {
  if (host_ == nullptr) return TSContainer::ScrollToBottom();
  EngineScroll(true, SB_BOTTOM);
}

void TSRichEdit::ScrollLineLeft() {
  if (host_ == nullptr) return TSContainer::ScrollLineLeft();
  EngineScroll(false, SB_LINELEFT);
}

void TSRichEdit::ScrollLineRight() {
  if (host_ == nullptr) return TSContainer::ScrollLineRight();
  EngineScroll(false, SB_LINERIGHT);
}

void TSRichEdit::ScrollPageLeft() {
  if (host_ == nullptr) return TSContainer::ScrollPageLeft();
  EngineScroll(false, SB_PAGELEFT);
}

void TSRichEdit::ScrollPageRight() {
  if (host_ == nullptr) return TSContainer::ScrollPageRight();
  EngineScroll(false, SB_PAGERIGHT);
}

void TSRichEdit::ScrollToLeftEdge() {
  if (host_ == nullptr) return TSContainer::ScrollToLeftEdge();
  EngineScroll(false, SB_LEFT);
}

void TSRichEdit::ScrollToRightEdge() {
  if (host_ == nullptr) return TSContainer::ScrollToRightEdge();
  EngineScroll(false, SB_RIGHT);
}

void TSRichEdit::DescribeAccess(TSAccessInfo& info) const {
  // The text is read live from the engine when there is one.
  info.SetEditableText(IsReadOnly(), IsPassword(), GetText());
}

}  // namespace Tessera
