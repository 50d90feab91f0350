// Tests of the main window object inside this test program (so that freed
// memory is poisoned and every message it gets can be watched): the show
// commands, the window buttons' system commands, and the window destroyed
// while the update dialog runs. The
// window takes its skin, dialog and icon from the shipped Kimzu.exe.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "app/Settings.h"
#include "app/VelmoWnd.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/TestSupport.h"
#include "ui/controls/Container.h"
#include "ui/core/AnimationManager.h"
#include "ui/core/Control.h"
#include "ui/core/ResourceCache.h"

namespace Tessera {
namespace {

using kimzu_test::DataModule;

// One show of the window as the window itself saw it.
struct Show {
  UINT flags;         // of the WM_WINDOWPOSCHANGED that showed it
  HWND foreground;    // the foreground window at that moment
  HWND active;        // this thread's active window at that moment
};

// The main window with a watch on its shows and its deletion. Each object
// lives on pages of its own that become inaccessible when it is deleted, so
// that any later read or write of it faults at once.
class WatchedWindow : public TSVelmoWnd {
 public:
  explicit WatchedWindow(int* deletions) : deletions_(deletions) {}
  ~WatchedWindow() override { ++*deletions_; }

  static void* operator new(size_t size) {
    void* block = ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (block == nullptr) throw std::bad_alloc();
    return block;
  }
  static void operator delete(void* block, size_t size) {
    DWORD old = 0;
    if (block != nullptr) ::VirtualProtect(block, size, PAGE_NOACCESS, &old);  // kept reserved: never reused
  }

  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_WINDOWPOSCHANGED) {
      const WINDOWPOS* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (pos->flags & SWP_SHOWWINDOW) shows.push_back(Show{pos->flags, ::GetForegroundWindow(), ::GetActiveWindow()});
    }
    if (message == WM_SYSCOMMAND && holdSysCommands) {
      sysCommands.push_back(wParam);
      return 0;  // noted, not carried out
    }
    return TSVelmoWnd::OnMessage(message, wParam, lParam);
  }

  std::vector<Show> shows;
  bool holdSysCommands = false;        // note system commands instead of carrying them out
  std::vector<WPARAM> sysCommands;     // those noted
  // The shell calls of the update prompt, noted here instead of made; they
  // outlive the object, which a call may delete.
  static std::vector<std::wstring> shellCalls;
  // Each shell call posts WM_CLOSE to the window and dispatches this
  // thread's messages for a while, as a slow shell call may.
  bool closeInShellCall = false;

 protected:
  void RunUpdater(const std::wstring& updater) override { SlowShellCall(L"run " + updater); }
  void OpenAddress(const std::wstring& address) override { SlowShellCall(L"open " + address); }

 private:
  void SlowShellCall(const std::wstring& what);

  int* deletions_;
};

std::vector<std::wstring> WatchedWindow::shellCalls;

// Dispatches this thread's messages until |done| holds or |timeoutMs| passes.
// A WM_QUIT is taken out of the queue and its exit code noted.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs, int* quitCode = nullptr) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        if (quitCode != nullptr) *quitCode = static_cast<int>(msg.wParam);
        continue;
      }
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    if (done()) return true;
    if (::GetTickCount() - start >= timeoutMs) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

void WatchedWindow::SlowShellCall(const std::wstring& what) {
  shellCalls.push_back(what);
  if (!closeInShellCall) return;
  const HWND hwnd = this->hwnd();
  ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
  // The object may be gone from here on: nothing of it is touched.
  MSG msg;
  const DWORD start = ::GetTickCount();
  while (::GetTickCount() - start < 300) {
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        ::PostQuitMessage(static_cast<int>(msg.wParam));  // left for the caller's loop
        return;
      }
      ::DispatchMessageW(&msg);
    }
    ::Sleep(10);
  }
}

class MainWindowInProcessTest : public ::testing::Test {
 protected:
  MainWindowInProcessTest()
      : kimzu_(kimzu_test::ShipExe()), log_(dir_.Join(L"fakes.log")), logEnv_(L"KIMZU_FAKE_LOG", log_) {}

  void SetUp() override {
    ASSERT_NE(nullptr, kimzu_.get());
    kimzu_test::RemoveTree(AppDataVelmo());  // default settings: the dialog asks
    TSResourceCache::Instance().SetModuleInstance(kimzu_.get());
    window_ = new WatchedWindow(&deletions_);
    hwnd_ = window_->Create(nullptr, L"VelmoTV", 0x06CF0000, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT);
    if (hwnd_ == nullptr) delete window_;  // still the creator's when no window came
    ASSERT_NE(nullptr, hwnd_);
    ::KillTimer(hwnd_, TSVelmoWnd::kUpdateStartTimer);  // no query to the server
    WatchedWindow::shellCalls.clear();
  }

  void TearDown() override {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    PumpUntil([] { return false; }, 50);  // drops the WM_QUIT of the window's end
    TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr));
  }

  DataModule kimzu_;
  kimzu_test::TempDir dir_;
  std::wstring log_;
  kimzu_test::ScopedEnv logEnv_;
  int deletions_ = 0;
  WatchedWindow* window_ = nullptr;
  HWND hwnd_ = nullptr;
};

TEST_F(MainWindowInProcessTest, ShowCommandsShowTheWindowWithoutActivationThenBringItForward) {
  // Another window of this thread is in front when each command arrives.
  HWND other = ::CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr,
                                 nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, other);
  for (UINT command : {32822u, 32823u}) {
    SCOPED_TRACE(command);
    window_->ShowWindow(false, false);
    window_->shows.clear();
    ::SetForegroundWindow(other);
    ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == other; }, 5000));
    ASSERT_FALSE(::IsWindowVisible(hwnd_));

    ::SendMessageW(hwnd_, WM_COMMAND, command, 0);
    EXPECT_TRUE(::IsWindowVisible(hwnd_));
    ASSERT_EQ(1u, window_->shows.size());
    // Shown without being activated: the window in front stayed in front.
    EXPECT_NE(0u, window_->shows[0].flags & SWP_NOACTIVATE);
    EXPECT_EQ(other, window_->shows[0].foreground);
    EXPECT_EQ(other, window_->shows[0].active);
    // Then brought to the foreground.
    EXPECT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == hwnd_; }, 5000));
  }
  // Other commands show nothing.
  window_->ShowWindow(false, false);
  window_->shows.clear();
  ::SendMessageW(hwnd_, WM_COMMAND, 32824, 0);
  EXPECT_FALSE(::IsWindowVisible(hwnd_));
  EXPECT_TRUE(window_->shows.empty());
  ::DestroyWindow(other);
  ::DestroyWindow(hwnd_);
  EXPECT_EQ(1, deletions_);
}

// A second notification sink beside the window: the senders of clicks.
class ClickRecorder : public INotify {
 public:
  void Notify(TSNotifyMsg& msg) override {
    if (msg.type == kNotifyClick && msg.sender != nullptr) clicked.push_back(msg.sender->GetId());
  }
  std::vector<int> clicked;
};

TEST_F(MainWindowInProcessTest, WindowButtonsPostTheirSystemCommandsAndNoOtherControlDoes) {
  window_->holdSysCommands = true;
  ::SendMessageW(hwnd_, WM_COMMAND, TSVelmoWnd::kShowCommand, 0);
  PumpUntil([] { return false; }, 100);
  ::UpdateWindow(hwnd_);
  ASSERT_TRUE(::IsWindowVisible(hwnd_));
  TSAnimationManager& manager = window_->manager();
  // Outlives the window, whose end (in TearDown when a check stops the test
  // early) may still notify it.
  static ClickRecorder recorder;
  recorder.clicked.clear();
  ASSERT_TRUE(manager.AddNotifySink(&recorder));
  // A click in the middle of control |id|, then what the click left queued.
  const auto click = [&](int id) {
    TSControl* control = manager.ControlById(id);
    if (control == nullptr) return false;
    const RECT r = control->GetRect();
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ::SendMessageW(hwnd_, WM_MOUSEMOVE, 0, at);
    ::SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(hwnd_, WM_LBUTTONUP, 0, at);
    PumpUntil([] { return false; }, 50);
    return true;
  };

  // Each window button posts the command its tooltip names, once.
  const struct {
    int id;
    WPARAM command;
  } buttons[] = {{102, SC_MINIMIZE}, {103, SC_MAXIMIZE}, {105, SC_CLOSE}};
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.id);
    window_->sysCommands.clear();
    recorder.clicked.clear();
    ASSERT_TRUE(click(b.id));
    EXPECT_EQ(std::vector<int>{b.id}, recorder.clicked);
    EXPECT_EQ(std::vector<WPARAM>{b.command}, window_->sysCommands);
  }
  // The restore button is hidden until the window is maximised; it then
  // sits where the maximise button was.
  EXPECT_FALSE(manager.ControlById(104)->IsVisible());
  ::ShowWindow(hwnd_, SW_MAXIMIZE);
  PumpUntil([] { return false; }, 50);
  ::UpdateWindow(hwnd_);
  ASSERT_TRUE(manager.ControlById(104)->IsVisible());
  window_->sysCommands.clear();
  recorder.clicked.clear();
  ASSERT_TRUE(click(104));
  EXPECT_EQ(std::vector<int>{104}, recorder.clicked);
  EXPECT_EQ(std::vector<WPARAM>{SC_RESTORE}, window_->sysCommands);
  ::ShowWindow(hwnd_, SW_RESTORE);
  PumpUntil([] { return false; }, 50);
  ::UpdateWindow(hwnd_);

  // Settings, feedback, the logo and name, the search buttons, the tabs and
  // the status-bar links change only their own looks.
  for (int id : {101, 120, 106, 239, 112, 258, 241, 242, 243, 107, 255, 109, 135}) {
    SCOPED_TRACE(id);
    window_->sysCommands.clear();
    recorder.clicked.clear();
    ASSERT_TRUE(click(id));
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(std::vector<int>{id}, recorder.clicked);  // the window heard of it
    EXPECT_TRUE(window_->sysCommands.empty());
    EXPECT_TRUE(::IsWindow(hwnd_));
    EXPECT_TRUE(::IsWindowVisible(hwnd_));
  }
  // The tab clicked last is selected: the clicks reached the controls.
  TSControl* tab = manager.ControlById(243);
  EXPECT_TRUE(tab->state() & kStateSelected);
  ::DestroyWindow(hwnd_);
  EXPECT_EQ(1, deletions_);
}

// The main window the thread timer below closes, and what the timer saw.
HWND g_mainToClose = nullptr;
HWND g_dialogOwner = nullptr;

void CALLBACK CloseMainWhenTheDialogShows(HWND, UINT, UINT_PTR id, DWORD) {
  const HWND dialog = ::FindWindowW(L"#32770", L"更新提示");
  if (dialog == nullptr || !::IsWindowVisible(dialog)) return;
  ::KillTimer(nullptr, id);
  g_dialogOwner = ::GetWindow(dialog, GW_OWNER);
  // As a close from outside would: the owner goes, and the dialog with it.
  ::PostMessageW(g_mainToClose, WM_CLOSE, 0, 0);
}

// The RGB of pixel (x, y) of a top-down 32-bit DIB section, or 0xFFFFFFFF
// outside it.
DWORD BufferPixel(HBITMAP bitmap, int x, int y) {
  DIBSECTION dib = {};
  if (::GetObjectW(bitmap, sizeof(dib), &dib) != sizeof(dib) || dib.dsBm.bmBits == nullptr) return 0xFFFFFFFF;
  if (x < 0 || y < 0 || x >= dib.dsBm.bmWidth || y >= dib.dsBm.bmHeight) return 0xFFFFFFFF;
  ::GdiFlush();
  return static_cast<const DWORD*>(dib.dsBm.bmBits)[y * dib.dsBm.bmWidth + x] & 0x00FFFFFF;
}

TEST_F(MainWindowInProcessTest, MaximisedByTheSystemTheSkinFillsTheWorkAreaToEveryEdge) {
  ::SendMessageW(hwnd_, WM_COMMAND, TSVelmoWnd::kShowCommand, 0);
  PumpUntil([] { return false; }, 50);
  // Maximised by the system: sized and placed from the window's answer to
  // WM_GETMINMAXINFO, then laid out and painted. Only the paint is let
  // through: without a window manager on the test display the X server
  // later reports the window's old size back, which no desktop does.
  ::ShowWindow(hwnd_, SW_MAXIMIZE);
  ::UpdateWindow(hwnd_);
  ASSERT_TRUE(::IsZoomed(hwnd_));
  RECT window = {};
  ::GetWindowRect(hwnd_, &window);
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof(monitor);
  ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &monitor));
  const RECT work = monitor.rcWork;
  // The work area in client coordinates (the window has no native frame).
  const RECT area = {work.left - window.left, work.top - window.top, work.right - window.left,
                     work.bottom - window.top};
  // The skin's root sits exactly on the work area.
  TSControl* root = window_->manager().ControlById(216);
  ASSERT_NE(root, nullptr);
  TSControl* content = root->CastTo(kTypeContainer);
  ASSERT_NE(content, nullptr);
  const RECT placed = root->GetRect();
  const RECT inset = static_cast<TSContainer*>(content)->Inset();
  const RECT inner = {placed.left + inset.left, placed.top + inset.top, placed.right - inset.right,
                      placed.bottom - inset.bottom};
  EXPECT_TRUE(::EqualRect(&inner, &area)) << inner.left << "," << inner.top << "," << inner.right << ","
                                          << inner.bottom;
  // And its pixels reach every edge of the work area: nothing there is left
  // unpainted (black), all along each edge between the rounded corners.
  const HBITMAP buffer = window_->manager().offscreenBitmap();
  ASSERT_NE(buffer, nullptr);
  const int steps = 16;
  for (int i = 1; i < steps; ++i) {
    const int x = area.left + (area.right - 1 - area.left) * i / steps;
    const int y = area.top + (area.bottom - 1 - area.top) * i / steps;
    EXPECT_NE(BufferPixel(buffer, x, area.top), 0u) << "top edge at x " << x;
    EXPECT_NE(BufferPixel(buffer, x, area.bottom - 1), 0u) << "bottom edge at x " << x;
    EXPECT_NE(BufferPixel(buffer, area.left, y), 0u) << "left edge at y " << y;
    EXPECT_NE(BufferPixel(buffer, area.right - 1, y), 0u) << "right edge at y " << y;
  }
}

TEST_F(MainWindowInProcessTest, DestroyedWhileTheUpdateDialogRunsIsDeletedOnceAndStartsNothing) {
  SoftUpdateInfo offer;
  offer.version = L"1.0.0.10";
  offer.date = L"2026-12-01";
  offer.notes = L"        faster\r\n";
  g_mainToClose = hwnd_;
  g_dialogOwner = nullptr;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &CloseMainWhenTheDialogShows);
  ASSERT_NE(0u, timer);
  window_->OnUpdateFound(0, std::wstring(), offer);  // as the checker reports, here on this thread

  int quitCode = -1;
  ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(hwnd_) && deletions_ > 0; }, 20000, &quitCode));
  ::KillTimer(nullptr, timer);
  EXPECT_EQ(hwnd_, g_dialogOwner);  // the dialog was up, owned by the main window
  EXPECT_EQ(nullptr, ::FindWindowW(L"#32770", L"更新提示"));
  PumpUntil([] { return false; }, 300, &quitCode);
  EXPECT_EQ(1, deletions_);
  EXPECT_EQ(0, quitCode);  // the window's end asked the loop to end
  // Nothing was started for the offer: neither the updater nor the home page.
  EXPECT_TRUE(kimzu_test::ReadLogLines(log_).empty());
}

// --- The update prompt cannot be entered twice or without an offer -----------------------

// Posts the prompt's arming message and timer 1001 to |hwnd| from another
// thread, as any program could.
void PostPromptFromAnotherThread(HWND hwnd) {
  std::thread other([hwnd] {
    ::PostMessageW(hwnd, TSVelmoWnd::kArmPromptTimer, 0, 0);
    ::PostMessageW(hwnd, WM_TIMER, TSVelmoWnd::kUpdatePromptTimer, 0);
  });
  other.join();
}

// The visible update dialogs of this process.
std::vector<HWND> UpdateDialogs() {
  std::vector<HWND> found;
  for (HWND hwnd : kimzu_test::ProcessWindows(::GetCurrentProcessId(), true)) {
    wchar_t title[64] = {};
    ::GetWindowTextW(hwnd, title, 64);
    if (kimzu_test::ClassOf(hwnd) == L"#32770" && std::wstring(title) == L"更新提示") found.push_back(hwnd);
  }
  return found;
}

// What the dialog watcher below saw and did.
struct DialogWatch {
  HWND main = nullptr;
  bool rearm = false;       // post the prompt again once the dialog is up
  DWORD rearmedAt = 0;      // when it did (0: not yet)
  size_t mostDialogs = 0;   // the most dialogs open at once
  int ticks = 0;
};
DialogWatch g_watch;

// Watches for update dialogs from a thread timer (it also runs inside the
// dialog's modal loop). Without |rearm| every dialog is declined at once;
// with it, the prompt is posted again from another thread while the dialog
// is open, and after a while every dialog is declined.
void CALLBACK WatchDialogs(HWND, UINT, UINT_PTR, DWORD) {
  ++g_watch.ticks;
  const std::vector<HWND> dialogs = UpdateDialogs();
  if (dialogs.size() > g_watch.mostDialogs) g_watch.mostDialogs = dialogs.size();
  if (dialogs.empty()) return;
  if (g_watch.rearm && g_watch.rearmedAt == 0) {
    PostPromptFromAnotherThread(g_watch.main);
    PostPromptFromAnotherThread(g_watch.main);
    g_watch.rearmedAt = ::GetTickCount();
    return;
  }
  if (g_watch.rearm && ::GetTickCount() - g_watch.rearmedAt < 600) return;
  for (HWND dialog : dialogs) ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

TEST_F(MainWindowInProcessTest, ThePromptWithoutAnOfferIsIgnored) {
  g_watch = DialogWatch();
  g_watch.main = hwnd_;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 30, &WatchDialogs);
  ASSERT_NE(0u, timer);
  PostPromptFromAnotherThread(hwnd_);
  PumpUntil([] { return false; }, 300);
  PostPromptFromAnotherThread(hwnd_);
  PumpUntil([] { return g_watch.ticks > 20; }, 3000);
  ::KillTimer(nullptr, timer);
  EXPECT_EQ(0u, g_watch.mostDialogs);
  EXPECT_TRUE(WatchedWindow::shellCalls.empty());
  EXPECT_TRUE(::IsWindow(hwnd_));  // nothing asked, nothing closed
  EXPECT_EQ(0, deletions_);
  ::DestroyWindow(hwnd_);
  EXPECT_EQ(1, deletions_);
}

TEST_F(MainWindowInProcessTest, ThePromptPostedAgainWhileTheDialogIsOpenIsIgnored) {
  SoftUpdateInfo offer;
  offer.version = L"1.0.0.10";
  g_watch = DialogWatch();
  g_watch.main = hwnd_;
  g_watch.rearm = true;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 30, &WatchDialogs);
  ASSERT_NE(0u, timer);
  window_->OnUpdateFound(0, std::wstring(), offer);

  int quitCode = -1;
  ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(hwnd_) && deletions_ > 0; }, 20000, &quitCode));
  PumpUntil([] { return false; }, 300, &quitCode);
  ::KillTimer(nullptr, timer);
  EXPECT_NE(0u, g_watch.rearmedAt);  // the dialog was up and the prompt was posted again
  EXPECT_EQ(1u, g_watch.mostDialogs);
  EXPECT_EQ(1, deletions_);
  EXPECT_EQ(0, quitCode);
  EXPECT_TRUE(WatchedWindow::shellCalls.empty());  // declined: nothing started
}

// One accepted offer whose shell call sees the window closed under it.
struct ShellCallCase {
  const char* name;
  int action;
  bool updaterPresent;
  const wchar_t* call;  // the start of the one shell call made
};

class CloseDuringShellCallTest : public MainWindowInProcessTest,
                                 public ::testing::WithParamInterface<ShellCallCase> {};

TEST_P(CloseDuringShellCallTest, DeletesTheWindowOnceAfterTheCall) {
  const ShellCallCase& c = GetParam();
  // Accepted without asking.
  ::CreateDirectoryW(AppDataVelmo().c_str(), nullptr);
  ASSERT_TRUE(kimzu_test::WriteWholeFile(AppDataVelmo() + L"\\set.ini", "[General]\r\nCheckUpdateAutoDown=1\r\n"));
  const std::wstring updater = GetUpdaterProgramPath();
  if (c.updaterPresent) {
    ASSERT_TRUE(::CopyFileW(kimzu_test::BuildPath("tests/fakes/VelmoUpdater.exe").c_str(), updater.c_str(), FALSE));
  } else {
    ::DeleteFileW(updater.c_str());
  }
  SoftUpdateInfo offer;
  offer.version = L"1.0.0.10";
  offer.action = c.action;
  offer.link = L"http://127.0.0.1/link";
  window_->closeInShellCall = true;
  window_->OnUpdateFound(0, std::wstring(), offer);

  int quitCode = -1;
  const bool ended = PumpUntil([&] { return !::IsWindow(hwnd_) && deletions_ > 0; }, 10000, &quitCode);
  PumpUntil([] { return false; }, 300, &quitCode);
  ::DeleteFileW(updater.c_str());
  ASSERT_TRUE(ended);
  EXPECT_EQ(1, deletions_);
  EXPECT_EQ(0, quitCode);
  ASSERT_EQ(1u, WatchedWindow::shellCalls.size());
  EXPECT_EQ(0u, WatchedWindow::shellCalls[0].find(c.call)) << kimzu_test::ToUtf8(WatchedWindow::shellCalls[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, CloseDuringShellCallTest,
    ::testing::Values(ShellCallCase{"Updater", 0, true, L"run "}, ShellCallCase{"HomePage", 0, false, L"open http://"},
                      ShellCallCase{"Link", 1, false, L"open http://127.0.0.1/link"}),
    [](const ::testing::TestParamInfo<ShellCallCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Tessera
