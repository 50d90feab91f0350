// TSVelmoWnd: the program's hidden top-level window and its update flow.
#include "app/VelmoWnd.h"

#include "base/Files.h"
#include "app/BuildConfig.h"
#include "app/StartupMark.h"
#include "app/Settings.h"
#include "app/Shell.h"
#include "app/VelmoApp.h"
#include "ui/core/Control.h"
#include "ui/core/ResourceCache.h"
#include "ui/controls/Tags.h"
#include "ui/core/SkinBuilder.h"

namespace Tessera {

namespace {

const int kIconId = 128;
const int kDialogId = 2014;
const int kNotesEditId = 2037;
const int kSkipBoxId = 2038;
// Posted by the dialog to itself once it is shown: is it in front?
const UINT kDialogShown = WM_APP + 1;
const int kRootId = 216;
const int kMinimizeId = 102;
const int kMaximizeId = 103;
const int kRestoreId = 104;
const int kCloseId = 105;

// The offer the dialog shows (one dialog at a time).
SoftUpdateInfo g_dialogOffer;
// The dialog was declined with the box "不再提示此版本" ticked.
bool g_dialogSkip = false;

// Draws the user's eye to |dialog| when it opened behind another window (the
// browser that was just opened usually keeps the foreground): its caption
// and taskbar button flash until it is activated.
void FlashWhenInBackground(HWND dialog) {
  if (::GetForegroundWindow() == dialog) return;
  FLASHWINFO flash = {};
  flash.cbSize = sizeof(flash);
  flash.hwnd = dialog;
  flash.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG;
  flash.uCount = 0;
  flash.dwTimeout = 0;  // the caret blink rate
  TSVelmoWnd::flashCall(&flash);
}

INT_PTR CALLBACK UpdateDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      const HINSTANCE instance = TSResourceCache::Instance().GetModuleInstance();
      HICON icon = ::LoadIconW(instance, MAKEINTRESOURCEW(kIconId));
      ::SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
      ::SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
      const std::wstring text = TSVelmoWnd::UpdateDialogText(g_dialogOffer);
      ::SendDlgItemMessageW(dialog, kNotesEditId, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
      CenterOnOwner(dialog);
      break;
    }
    case WM_SHOWWINDOW:
      // Shown (and activated, when the system let it): look once the show
      // is done.
      if (wParam != FALSE) ::PostMessageW(dialog, kDialogShown, 0, 0);
      break;
    case kDialogShown:
      FlashWhenInBackground(dialog);
      break;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) ::EndDialog(dialog, 1);
      if (LOWORD(wParam) == IDCANCEL) {
        // The button, Esc and the close box all decline; the box says
        // whether to skip this version. Accepting ignores it.
        g_dialogSkip = ::IsDlgButtonChecked(dialog, kSkipBoxId) == BST_CHECKED;
        ::EndDialog(dialog, 0);
      }
      break;
    default: break;
  }
  return 0;
}

TSControl* Control(TSAnimationManager& manager, int id) { return manager.ControlById(id); }

}  // namespace

BOOL(WINAPI* TSVelmoWnd::flashCall)(PFLASHWINFO) = &::FlashWindowEx;

DWORD TSVelmoWnd::RetryDelay(int failures) {
  static_assert(KIMZU_RETRY_TIME_DIVISOR >= 1, "the retry pauses are divided by a positive number");
  DWORD pause = kLaterRetryMs;
  if (failures <= 1) {
    pause = kFirstRetryMs;
  } else if (failures == 2) {
    pause = kSecondRetryMs;
  } else if (failures == 3) {
    pause = kThirdRetryMs;
  }
  return pause / KIMZU_RETRY_TIME_DIVISOR;
}

TSVelmoWnd::TSVelmoWnd() = default;
TSVelmoWnd::~TSVelmoWnd() = default;

void TSVelmoWnd::OnWindowGone(HWND) {
  if (!ownedByWindow_) return;
  // Destroyed from inside the update dialog's modal loop or a shell call
  // (say by a WM_CLOSE from outside): the prompt still runs on this object
  // and deletes it when that has returned.
  if (prompting_) {
    goneWhilePrompting_ = true;
    return;
  }
  delete this;
}

LRESULT TSVelmoWnd::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kArmPromptTimer) {
    // Any program can post this message: only a pending offer is prompted for.
    if (offerPending_ != 0 && !prompting_) ::SetTimer(hwnd_, kUpdatePromptTimer, 10, nullptr);
    return 0;
  }
  if (message == kArmRetryTimer) {
    // Likewise: only a failure the checker reported arms a retry, once.
    if (::InterlockedExchange(&failurePending_, 0) != 0) {
      if (failures_ < 4) ++failures_;  // the pause stays at its longest from the fourth on
      retryArmed_ = true;
      ::SetTimer(hwnd_, kUpdateRetryTimer, RetryDelay(failures_), nullptr);
    }
    return 0;
  }
  return TSWindowImplBase::OnMessage(message, wParam, lParam);
}

UINT TSVelmoWnd::WindowButtonCommand(int id) {
  switch (id) {
    case kMinimizeId: return SC_MINIMIZE;
    case kMaximizeId: return SC_MAXIMIZE;
    case kRestoreId: return SC_RESTORE;
    case kCloseId: return SC_CLOSE;
    default: return 0;
  }
}

void TSVelmoWnd::Notify(TSNotifyMsg& msg) {
  if (msg.type != kNotifyClick || msg.sender == nullptr) return;
  const UINT command = WindowButtonCommand(msg.sender->GetId());
  if (command == 0) return;
  // Posted, as the system menu's choice arrives: the click finishes in the
  // control tree first, and the command then takes the window's one path
  // (OnSysCommand for the close, the default processing for the rest, and
  // OnSize for the swap of the maximise and restore buttons).
  ::PostMessageW(hwnd_, WM_SYSCOMMAND, command, 0);
}

LRESULT TSVelmoWnd::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  ::PostQuitMessage(0);
  handled = false;
  return 0;
}

LRESULT TSVelmoWnd::OnCreate(UINT, WPARAM, LPARAM, bool& handled) {
  ownedByWindow_ = true;
  LoadWindowIcons();
  const LONG style = ::GetWindowLongW(hwnd_, GWL_STYLE);
  ::SetWindowLongW(hwnd_, GWL_STYLE, style & 0xFF3FFFFF);  // no native title bar: the skin draws one
  manager_.BindWindow(hwnd_);
  TSAnimationManager::AddPreMessage(&manager_);
  WriteStartupStep("window");
  TSSkinBuilder builder(ControlTags());
  TSDialogBuilderCallbackEx callback;
  manager_.AttachRoot(builder.BuildSkin(&manager_, &callback, L"129", "Kimzu", kSkinFromResource, L"XML"));
  WriteStartupMark("skin");
  WriteStartupStep("skin");
  manager_.AddNotifySink(this);
  checker_.callback = this;
  ::SetTimer(hwnd_, kUpdateStartTimer, 1000, nullptr);
  builder.ReleaseDocument();
  handled = true;
  return 0;
}

LRESULT TSVelmoWnd::OnCommand(UINT, WPARAM wParam, LPARAM, bool& handled) {
  const UINT command = LOWORD(wParam);
  if (command == kShowCommand || command == kSettingsCommand) {
    ShowWindow(true, false);
    ::SetForegroundWindow(hwnd_);
  }
  handled = false;
  return 0;
}

LRESULT TSVelmoWnd::OnNcActivate(UINT, WPARAM wParam, LPARAM, bool& handled) {
  if (::IsIconic(hwnd_)) {
    handled = false;
    return 0;
  }
  return wParam == 0 ? 1 : 0;
}

LRESULT TSVelmoWnd::OnNcCalcSize(UINT, WPARAM, LPARAM, bool&) { return 0; }

LRESULT TSVelmoWnd::OnNcPaint(UINT, WPARAM, LPARAM, bool&) { return 0; }

LRESULT TSVelmoWnd::OnSysCommand(UINT, WPARAM wParam, LPARAM, bool& handled) {
  if (wParam == SC_CLOSE) {
    Close();
    return 0;
  }
  handled = false;
  return 0;
}

LRESULT TSVelmoWnd::OnSize(UINT, WPARAM wParam, LPARAM, bool& handled) {
  handled = false;
  TSControl* root = Control(manager_, kRootId);
  TSControl* maximize = Control(manager_, kMaximizeId);
  TSControl* restore = Control(manager_, kRestoreId);
  if (wParam == SIZE_RESTORED) {
    if (root != nullptr) root->SetAttribute(L"inset", L"0,0,0,0");
    if (maximize != nullptr) maximize->SetVisible(true);
    if (restore != nullptr) restore->SetVisible(false);
  } else if (wParam == SIZE_MAXIMIZED) {
    // The maximised window reaches past the work area by its sizing frame,
    // on each side by as much as the system placed it (the maximum track
    // size may end it at the right edge): the root's inset takes back on
    // each side exactly what lies beyond, so the skin fills the work area.
    RECT client;
    ::GetClientRect(hwnd_, &client);
    ::MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&client), 2);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    RECT work = client;
    if (::GetMonitorInfoW(::MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &monitor)) work = monitor.rcWork;
    const auto beyond = [](LONG outer, LONG inner) { return std::to_wstring(outer > inner ? outer - inner : 0); };
    const std::wstring inset = beyond(work.left, client.left) + L"," + beyond(work.top, client.top) + L"," +
                               beyond(client.right, work.right) + L"," + beyond(client.bottom, work.bottom);
    if (root != nullptr) root->SetAttribute(L"inset", inset);
    if (maximize != nullptr) maximize->SetVisible(false);
    if (restore != nullptr) restore->SetVisible(true);
  }
  return 0;
}

LRESULT TSVelmoWnd::OnTimer(UINT, WPARAM wParam, LPARAM, bool& handled) {
  // The window's own one-shot timers end here: the prompt may delete this
  // object (the window was destroyed while its dialog ran), so nothing of
  // the object may be read once it returns, not even by the dispatcher.
  if (wParam == kUpdatePromptTimer) {
    handled = true;
    OnUpdatePrompt();
    return 0;
  }
  handled = false;  // the paint manager's timers go on to it
  if (wParam == kUpdateStartTimer) {
    handled = true;
    OnUpdateStart();
  } else if (wParam == kUpdateRetryTimer) {
    handled = true;
    OnUpdateRetry();
  }
  return 0;
}

void TSVelmoWnd::OnUpdateStart() {
  ::KillTimer(hwnd_, kUpdateStartTimer);
  WriteStartupMark("check");
  WriteStartupWorkingSet("check");
  const bool due = IsUpdateCheckDue();
  const bool run = ReadRunUpdate();
  if (run || due) {
    checker_.notify = 1;
    checker_.beta = 0;
  } else {
    // A silent check: the time is recorded, the outcome not reported.
    checker_.notify = 0;
  }
  StartCheck();
  WriteStartupStep("query");
}

void TSVelmoWnd::OnUpdateRetry() {
  ::KillTimer(hwnd_, kUpdateRetryTimer);
  // Timer 1004 can be posted by any program: only an armed retry runs, and
  // it is armed only once the last query has failed, so a retry never runs
  // beside a query.
  if (!retryArmed_) return;
  retryArmed_ = false;
  // Reported as the first check was: a silent check retries silently.
  StartCheck();
}

void TSVelmoWnd::StartCheck() { checker_.Check(checker_.beta != 0); }

void TSVelmoWnd::OnUpdatePrompt() {
  // May delete this object: see OnTimer.
  ::KillTimer(hwnd_, kUpdatePromptTimer);
  // Timer 1001 can be posted by any program: without a pending offer, or
  // while a prompt runs (from its dialog's loop or a shell call), it is
  // ignored. The offer is taken: it is prompted for once.
  if (prompting_ || ::InterlockedExchange(&offerPending_, 0) == 0) return;
  prompting_ = true;
  PromptForOffer();
  if (goneWhilePrompting_) {
    delete this;
    return;
  }
  prompting_ = false;
}

void TSVelmoWnd::PromptForOffer() {
  const std::wstring link = updateInfo_.link;
  bool accepted = true;
  bool skip = false;
  if (!ReadCheckUpdateAutoDown()) {
    accepted = ShowUpdateDialog(updateInfo_, hwnd_, &skip);
    if (goneWhilePrompting_) return;
  }
  if (!accepted) {
    // Not offered again: the checker takes this version for nothing new.
    if (skip) WriteSkipVersion(updateInfo_.version);
    Close();
    return;
  }
  if (updateInfo_.action == 0) {
    const std::wstring updater = GetUpdaterProgramPath();
    // An unknown install folder has no updater.
    if (!updater.empty() && FileExists(updater)) {
      RunUpdater(updater);
      if (goneWhilePrompting_) return;
      Close();
    } else {
      OpenAddress(HomePageAddress());  // the window stays
    }
  } else if (updateInfo_.action == 1) {
    OpenAddress(link);
    if (goneWhilePrompting_) return;
    Close();
  }
}

void TSVelmoWnd::RunUpdater(const std::wstring& updater) {
  // In the install folder: the updater finds its files beside it.
  RunElevated(updater, L"", GetInstallFolder());
}

void TSVelmoWnd::OpenAddress(const std::wstring& address) { OpenInBrowser(address); }

void TSVelmoWnd::OnNoUpdate() { Close(); }

void TSVelmoWnd::OnCheckFailed() {
  ::InterlockedExchange(&failurePending_, 1);
  // Timers belong to the window's own thread: hand over by a posted message.
  ::PostMessageW(hwnd_, kArmRetryTimer, 0, 0);
}

void TSVelmoWnd::OnUpdateFound(int kind, const std::wstring&, const SoftUpdateInfo& info) {
  if (kind == 0 || kind == 1) {
    updateInfo_ = info;
    ::InterlockedExchange(&offerPending_, 1);
    // Timers belong to the window's own thread: hand over by a posted message.
    ::PostMessageW(hwnd_, kArmPromptTimer, 0, 0);
  } else if (kind == 2) {
    const std::wstring reader = GetReaderProgramPath();
    UniqueHandle process;
    if (!reader.empty() && FileExists(reader) && RunWithConvertDb(reader, &process) && process.IsValid() &&
        ::WaitForSingleObject(process.Get(), INFINITE) == WAIT_OBJECT_0) {
      ::PostMessageW(hwnd_, kReaderFinished, 0, 0);
    }
  }
}

std::wstring TSVelmoWnd::UpdateDialogText(const SoftUpdateInfo& offer) {
  std::wstring text =
      L"\x3000\x3000VelmoTV 有新的版本了，下面列出了新版本的信息，您可以选择是否更新到新版本，"
      L"若对此版本不感兴趣也可以屏蔽这个版本的更新提示。\r\n\r\n\r\n";
  text += L"\x3000\x3000版本号: " + offer.version + L"\r\n";
  text += L"\x3000\x3000版本类型: 正式版\r\n";
  text += L"\x3000\x3000发布日期: " + offer.date + L"\r\n\r\n";
  text += L"\x3000\x3000更新内容: \r\n" + offer.notes;
  return text;
}

bool TSVelmoWnd::ShowUpdateDialog(const SoftUpdateInfo& offer, HWND owner, bool* skipVersion) {
  g_dialogOffer = offer;
  g_dialogSkip = false;
  const INT_PTR result = ::DialogBoxParamW(TSResourceCache::Instance().GetModuleInstance(),
                                           MAKEINTRESOURCEW(kDialogId), owner, &UpdateDialogProc, 0);
  if (skipVersion != nullptr) *skipVersion = result != 1 && g_dialogSkip;
  return result == 1;
}

}  // namespace Tessera
