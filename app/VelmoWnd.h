// TSVelmoWnd: the program's hidden top-level window and its update flow.
#pragma once

#include <windows.h>

#include "app/UpdateChecker.h"
#include "ui/core/WindowWnd.h"

namespace Tessera {

// TSVelmoWnd is the one top-level window of the program, of class
// "TBookForm", built from the skin window "Kimzu" and kept hidden until a
// show command shows it; its window buttons then work as the system menu's
// commands do. It owns
// the update checker: one second after creation it starts a check; an offer
// shows the update dialog and starts the updater, nothing new closes the
// program. Once its window exists the object belongs to the window and
// deletes itself when the window is gone; before that (a failed Create) it
// belongs to its creator.
class TSVelmoWnd : public TSWindowImplBase, public ISoftUpdateCheker, public IWinHttp {
 public:
  TSVelmoWnd();
  ~TSVelmoWnd() override;

  // --- TSWindowWnd ---
  const wchar_t* ClassName() const override { return L"TBookForm"; }
  UINT ClassStyle() const override { return CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS; }
  void OnWindowGone(HWND hwnd) override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  // --- TSWindowImplBase handlers ---
  LRESULT OnDestroy(UINT msg, WPARAM wp, LPARAM lp, bool& handled) override;
  LRESULT OnCreate(UINT msg, WPARAM wp, LPARAM lp, bool& handled) override;
  LRESULT OnCommand(UINT msg, WPARAM wp, LPARAM lp, bool& handled) override;
  LRESULT OnNcActivate(UINT msg, WPARAM wp, LPARAM lp, bool& handled) override;
  LRESULT OnNcCalcSize(UINT msg, WPARAM wp, LPARAM lp, bool& handled) override;
  LRESULT OnNcPaint(UINT msg, WPARAM wp, LPARAM lp, bool& handled) override;
  LRESULT OnSysCommand(UINT msg, WPARAM wp, LPARAM lp, bool& handled) override;
  LRESULT OnSize(UINT msg, WPARAM wp, LPARAM lp, bool& handled) override;
  LRESULT OnTimer(UINT msg, WPARAM wp, LPARAM lp, bool& handled) override;

  // --- INotify: the window buttons (minimise, maximise, restore, close)
  // post the system command of their tooltip; every other control only
  // changes its own look ---
  void Notify(TSNotifyMsg& msg) override;

  // --- ISoftUpdateCheker (called on the transfer's thread) ---
  void OnNoUpdate() override;
  void OnUpdateFound(int kind, const std::wstring& text, const SoftUpdateInfo& info) override;

  // --- IWinHttp (the window is never a transfer's receiver) ---
  std::wstring OnFinished(MCWinHttp*, bool, HANDLE*) override { return std::wstring(); }
  void OnProgress(MCWinHttp*, int, double) override {}

  // Shows the update dialog for |offer|; true when the user chose to download.
  static bool ShowUpdateDialog(const SoftUpdateInfo& offer, HWND owner);
  // The text of the dialog's edit control for |offer|.
  static std::wstring UpdateDialogText(const SoftUpdateInfo& offer);

  // The system command that a click on the skin control |id| stands for
  // (SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE, SC_CLOSE), or 0 for a control
  // that acts only on its own look.
  static UINT WindowButtonCommand(int id);

  // Timer and message ids.
  static constexpr UINT_PTR kUpdatePromptTimer = 1001;
  static constexpr UINT_PTR kUpdateStartTimer = 1003;
  static constexpr UINT kReaderFinished = 2043;
  static constexpr UINT kShowCommand = 32822;
  static constexpr UINT kSettingsCommand = 32823;
  // Posted by the transfer thread: arm the prompt timer on the UI thread.
  static constexpr UINT kArmPromptTimer = WM_APP + 0x20;

 protected:
  // The shell calls of the update prompt. Either may dispatch messages of
  // this thread (and so destroy the window) before it returns.
  // Starts the updater program |updater| elevated.
  virtual void RunUpdater(const std::wstring& updater);
  // Opens |address| in the browser.
  virtual void OpenAddress(const std::wstring& address);

 private:
  // Timer 1001: asks about the pending offer and acts on the answer; does
  // nothing without one or while a prompt runs. Deletes this object when the
  // window was destroyed while the dialog or a shell call ran.
  void OnUpdatePrompt();
  // The prompt's steps; returns early when the window was destroyed meanwhile.
  void PromptForOffer();
  // Timer 1003: reads the update policy and starts the check.
  void OnUpdateStart();

  SoftUpdateInfo updateInfo_;   // the last offer
  MCUpdateChecker checker_;     // the update checker
  bool ownedByWindow_ = false;  // set once WM_CREATE has been handled
  volatile LONG offerPending_ = 0;  // an offer waits for its prompt (set on the transfer's thread)
  bool prompting_ = false;      // the prompt runs (its dialog or its shell calls)
  bool goneWhilePrompting_ = false;  // the window was destroyed meanwhile
};

}  // namespace Tessera
