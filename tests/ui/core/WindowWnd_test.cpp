// Tests of the native window wrapper, the skinned window's message dispatch
// and the thread's message loop, with real windows.
#include "ui/core/WindowWnd.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "ui/controls/Container.h"
#include "ui/core/ResourceCache.h"

namespace Tessera {
namespace {

// Handles every message itself when asked to, else passes it on; records
// which handlers ran.
class RecordingWindow : public TSWindowImplBase {
 public:
  // The class name is held as a pointer, not copied, so the string must outlive the object. String
  // literals do. Tests that need a second class, such as the owner, dialog and child in the
  // centring test, pass another name.
  explicit RecordingWindow(const wchar_t* className = L"KimzuTestWindow") : className_(className) {}

  // Registration uses whatever this returns. An empty name makes registration fail, which
  // RegistrationFailureCreatesNothing relies on.
  const wchar_t* ClassName() const override { return className_; }
  // One handle is recorded per call. The tests expect exactly one entry after a window is
  // destroyed, and that entry is the window's old handle.
  void OnWindowGone(HWND hwnd) override { goneHandles.push_back(hwnd); }

  // Binds the manager to the new window and adds it to the pre-message list, which the message
  // loop offers keys to first. The loop test expects exactly one entry after one creation.
  LRESULT OnCreate(UINT, WPARAM, LPARAM, bool& handled) override {
    calls.push_back(L"create");
    manager_.BindWindow(hwnd_);
    TSAnimationManager::AddPreMessage(&manager_);
    handled = true;
    return 0;
  }
  // Returns 11 either way. Only when handleCommands is true does the test see 11 from SendMessage;
  // otherwise the default processing answers with 0.
  LRESULT OnCommand(UINT, WPARAM wp, LPARAM, bool& handled) override {
    calls.push_back(L"command " + std::to_wstring(LOWORD(wp)));
    handled = handleCommands;
    return 11;
  }
  LRESULT OnTimer(UINT, WPARAM wp, LPARAM, bool& handled) override {
    calls.push_back(L"timer " + std::to_wstring(wp));
    handled = true;
    return 0;
  }
  LRESULT OnKeyDown(UINT, WPARAM wp, LPARAM, bool& handled) override {
    calls.push_back(L"keydown " + std::to_wstring(wp));
    handled = true;
    return 0;
  }
  // Leaving handled false sends WM_CLOSE on to the default procedure, which destroys the window
  // and so reaches OnWindowGone.
  LRESULT OnClose(UINT, WPARAM, LPARAM, bool& handled) override {
    calls.push_back(L"close");
    handled = false;  // the default processing destroys the window
    return 0;
  }
  // The distinctive result 77 lets the test tell the handler's own return value from the default
  // processing's.
  LRESULT OnCustomMessage(UINT, WPARAM wp, LPARAM lp, bool& handled) override {
    calls.push_back(L"custom " + std::to_wstring(wp) + L" " + std::to_wstring(lp));
    handled = true;
    return 77;
  }

  // An exact, linear match against the recorded strings, so a query must be formatted as the
  // handlers format theirs, e.g. "command 32823".
  bool Called(const std::wstring& call) const {
    for (const std::wstring& c : calls) {
      if (c == call) return true;
    }
    return false;
  }

  std::vector<std::wstring> calls;
  std::vector<HWND> goneHandles;
  // Switched off partway through MessagesReachTheirHandlersOrFallThrough to show the fall-through
  // path.
  bool handleCommands = true;

 private:
  const wchar_t* className_;
};

// A superclass of the system's edit control.
class EditWindow : public TSWindowWnd {
 public:
  const wchar_t* ClassName() const override { return L"KimzuTestEdit"; }
  // Naming a base class makes Create superclass that system class rather than register a fresh
  // one. A base that does not exist makes Create return null.
  const wchar_t* BaseClassName() const override { return L"EDIT"; }
  void OnWindowGone(HWND hwnd) override { gone = hwnd; }
  HWND gone = nullptr;
};

// An edit child that records the keys it is sent.
class KeyRecordingEdit : public EditWindow {
 public:
  // Records the key first, then forwards to the edit behaviour so the control still inserts
  // characters. The loop test expects the text "xy" to end up in the control.
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_KEYDOWN) keyDowns.push_back(wParam);
    if (message == WM_CHAR) chars.push_back(wParam);
    return EditWindow::OnMessage(message, wParam, lParam);
  }
  bool Got(const std::vector<WPARAM>& list, WPARAM key) const {
    for (WPARAM k : list) {
      if (k == key) return true;
    }
    return false;
  }
  std::vector<WPARAM> keyDowns;
  std::vector<WPARAM> chars;
};

class WindowWndTest : public ::testing::Test {
 protected:
  // Before each test, points the resource cache at the test executable's own module, so anything
  // the library looks up through the cache is looked up in this program.
  void SetUp() override { TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr)); }
};

TEST_F(WindowWndTest, TwoWindowsOfOneClassAndTheObjectTiedToTheWindow) {
  RecordingWindow first;
  RecordingWindow second;
  // Before Create there is no window, so both ShowWindow and Close report failure instead of
  // acting.
  EXPECT_FALSE(first.ShowWindow(true, false));  // no window yet
  EXPECT_FALSE(first.Close());
  const HWND a = first.Create(nullptr, L"first", WS_OVERLAPPEDWINDOW, 0, 10, 10, 200, 100);
  const HWND b = second.Create(nullptr, L"second", WS_OVERLAPPEDWINDOW, 0, 10, 10, 200, 100);
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);  // the class already existed: creation goes on
  EXPECT_EQ(a, first.hwnd());
  // For a class the library registers itself, the object pointer lives in GWLP_USERDATA. The
  // superclass test shows superclassed windows use a property instead.
  EXPECT_EQ(&first, reinterpret_cast<RecordingWindow*>(::GetWindowLongPtrW(a, GWLP_USERDATA)));
  EXPECT_TRUE(first.Called(L"create"));
  // The manager was bound to the window in OnCreate, during Create.
  EXPECT_EQ(a, first.manager().window());

  ::DestroyWindow(a);
  // Destruction resets hwnd() to null and calls OnWindowGone once with the old handle.
  EXPECT_EQ(nullptr, first.hwnd());
  ASSERT_EQ(1u, first.goneHandles.size());
  EXPECT_EQ(a, first.goneHandles[0]);
  ::DestroyWindow(b);
}

TEST_F(WindowWndTest, RegistrationFailureCreatesNothing) {
  RecordingWindow window(L"");  // a class needs a name: registration fails
  EXPECT_EQ(nullptr, window.Create(nullptr, L"", WS_OVERLAPPEDWINDOW, 0, 0, 0, 10, 10));
  // Registration failed before any window existed, so no handler ran, not even OnCreate.
  EXPECT_TRUE(window.calls.empty());
}

TEST_F(WindowWndTest, MessagesReachTheirHandlersOrFallThrough) {
  RecordingWindow window;
  const HWND hwnd = window.Create(nullptr, L"title", WS_OVERLAPPEDWINDOW, 0, 10, 10, 200, 100);
  ASSERT_NE(nullptr, hwnd);

  // The custom message reaches OnCustomMessage with wParam 5 and lParam 6, and SendMessage returns
  // the handler's 77.
  EXPECT_EQ(77, ::SendMessageW(hwnd, TSWindowImplBase::kCustomMessage, 5, 6));
  EXPECT_TRUE(window.Called(L"custom 5 6"));

  EXPECT_EQ(11, ::SendMessageW(hwnd, WM_COMMAND, 32822, 0));  // handled: the handler's result
  window.handleCommands = false;
  EXPECT_EQ(0, ::SendMessageW(hwnd, WM_COMMAND, 32823, 0));   // passed on to the default processing
  EXPECT_TRUE(window.Called(L"command 32823"));

  // Not in the table: straight to the previous procedure.
  ::SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"changed"));
  // The buffer holds 31 characters plus the terminator, enough for "changed".
  wchar_t text[32] = {};
  ::GetWindowTextW(hwnd, text, 32);
  EXPECT_STREQ(L"changed", text);

  ::SetTimer(hwnd, 42, 10, nullptr);
  // The unsigned tick difference stays correct even if the counter wraps. The loop pumps messages
  // for up to five seconds because WM_TIMER only arrives through the queue.
  const DWORD start = ::GetTickCount();
  while (!window.Called(L"timer 42") && ::GetTickCount() - start < 5000) {
    kimzu_test::PumpMessages();
    ::Sleep(5);
  }
  ::KillTimer(hwnd, 42);
  EXPECT_TRUE(window.Called(L"timer 42"));

  // Close posts WM_CLOSE; the handler leaves it to the default processing,
  // which destroys the window.
  EXPECT_TRUE(window.Close());
  EXPECT_FALSE(window.Called(L"close"));  // asynchronous
  kimzu_test::PumpMessages();
  EXPECT_TRUE(window.Called(L"close"));
  EXPECT_FALSE(::IsWindow(hwnd));
  // The window was destroyed exactly once, by the default processing of WM_CLOSE.
  EXPECT_EQ(1u, window.goneHandles.size());
}

TEST_F(WindowWndTest, ShowWindowWithAndWithoutActivation) {
  RecordingWindow window;
  const HWND hwnd = window.Create(nullptr, L"shown", WS_OVERLAPPEDWINDOW, 0, 10, 10, 200, 100);
  ASSERT_NE(nullptr, hwnd);
  // WS_OVERLAPPEDWINDOW lacks WS_VISIBLE, so a newly created window starts hidden.
  EXPECT_FALSE(::IsWindowVisible(hwnd));
  window.ShowWindow(true, false);
  EXPECT_TRUE(::IsWindowVisible(hwnd));
  window.ShowWindow(false, false);
  EXPECT_FALSE(::IsWindowVisible(hwnd));
  window.ShowWindow(true, true);
  EXPECT_TRUE(::IsWindowVisible(hwnd));
  ::DestroyWindow(hwnd);
}

TEST_F(WindowWndTest, SuperclassKeepsTheSystemBehaviourAndTheObjectInWndX) {
  EditWindow edit;
  const HWND hwnd = edit.Create(nullptr, L"typed text", WS_OVERLAPPED, 0, 0, 0, 100, 30);
  ASSERT_NE(nullptr, hwnd);
  // A superclassed window keeps its object in the "WndX" property and leaves GWLP_USERDATA at 0.
  EXPECT_EQ(&edit, static_cast<EditWindow*>(::GetPropW(hwnd, L"WndX")));
  EXPECT_EQ(0, ::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // The edit control's own procedure handles what the object leaves alone.
  EXPECT_EQ(10, ::SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
  ::SendMessageW(hwnd, EM_SETSEL, 0, 5);
  DWORD from = 0;
  DWORD to = 0;
  ::SendMessageW(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  // Selecting 0 to 5 and reading it back shows the system edit behaviour survives superclassing.
  EXPECT_EQ(0u, from);
  EXPECT_EQ(5u, to);

  EditWindow second;  // the superclass exists already
  const HWND other = second.Create(nullptr, L"", WS_OVERLAPPED, 0, 0, 0, 100, 30);
  // The superclass was already registered by the first edit, and a second creation still succeeds.
  EXPECT_NE(nullptr, other);
  ::DestroyWindow(other);

  ::DestroyWindow(hwnd);
  // As with registered classes, destruction reports the old handle and clears hwnd().
  EXPECT_EQ(hwnd, edit.gone);
  EXPECT_EQ(nullptr, edit.hwnd());
}

TEST_F(WindowWndTest, SuperclassOfAMissingClassFails) {
  class Missing : public TSWindowWnd {
   public:
    const wchar_t* ClassName() const override { return L"KimzuTestMissing"; }
    const wchar_t* BaseClassName() const override { return L"NoSuchSystemClass"; }
  } missing;
  // There is no system class to superclass, so Create returns null.
  EXPECT_EQ(nullptr, missing.Create(nullptr, L"", WS_OVERLAPPED, 0, 0, 0, 10, 10));
}

TEST_F(WindowWndTest, LoadWindowIconsSetsBothSizes) {
  RecordingWindow window;
  const HWND hwnd = window.Create(nullptr, L"icons", WS_OVERLAPPEDWINDOW, 0, 10, 10, 200, 100);
  ASSERT_NE(nullptr, hwnd);
  // Sets both the big and the small icon of the window.
  window.LoadWindowIcons();
  const HICON big = reinterpret_cast<HICON>(::SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0));
  const HICON small = reinterpret_cast<HICON>(::SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0));
  ASSERT_NE(nullptr, big);
  ASSERT_NE(nullptr, small);
  ICONINFO info = {};
  // GetIconInfo creates colour and mask bitmaps that the caller owns, which is why both are
  // deleted below.
  ASSERT_TRUE(::GetIconInfo(small, &info));
  BITMAP bitmap = {};
  ::GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
  // The small icon is loaded at the system's small-icon width.
  EXPECT_EQ(::GetSystemMetrics(SM_CXSMICON), bitmap.bmWidth);
  ::DeleteObject(info.hbmColor);
  ::DeleteObject(info.hbmMask);
  window.LoadWindowIcons();  // again: the first pair is replaced
  EXPECT_NE(nullptr, reinterpret_cast<HICON>(::SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0)));
  ::DestroyWindow(hwnd);
}

TEST_F(WindowWndTest, CenterOnOwnerOrWorkArea) {
  RECT work;
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RecordingWindow owner;
  // The owner is 400x300 at 100,100 inside the work area. Without WS_VISIBLE it stays hidden until
  // ShowWindow below.
  const HWND ownerHwnd = owner.Create(nullptr, L"owner", WS_POPUP, 0, work.left + 100, work.top + 100, 400, 300);
  ASSERT_NE(nullptr, ownerHwnd);
  RecordingWindow dialog(L"KimzuTestDialog");
  const HWND dialogHwnd = dialog.Create(ownerHwnd, L"dialog", WS_POPUP, 0, 0, 0, 200, 100);
  ASSERT_NE(nullptr, dialogHwnd);

  // A hidden owner does not count: centred on the work area.
  CenterOnOwner(dialogHwnd);
  RECT r;
  ::GetWindowRect(dialogHwnd, &r);
  // The 200x100 dialog is centred on the work area: centre x minus 100, centre y minus 50.
  EXPECT_EQ((work.left + work.right) / 2 - 100, r.left);
  EXPECT_EQ((work.top + work.bottom) / 2 - 50, r.top);

  ::ShowWindow(ownerHwnd, SW_SHOWNOACTIVATE);
  CenterOnOwner(dialogHwnd);
  ::GetWindowRect(dialogHwnd, &r);
  // Centred on the owner: owner left plus 100, plus half its width (200), minus half the dialog's
  // width (100). With a work area starting at 0 this gives 200.
  EXPECT_EQ(work.left + 100 + 200 - 100, r.left);
  EXPECT_EQ(work.top + 100 + 150 - 50, r.top);

  // An owner at the edge: the dialog is kept inside the work area.
  ::SetWindowPos(ownerHwnd, nullptr, work.left - 300, work.bottom - 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The owner's centre is now 100 left of the work area and 100 below it. Unclamped, the dialog
  // would start 200 left of the work area and end 150 below its bottom, so it is pushed to its
  // left and bottom edges.
  CenterOnOwner(dialogHwnd);
  ::GetWindowRect(dialogHwnd, &r);
  EXPECT_EQ(work.left, r.left);
  EXPECT_EQ(work.bottom, r.bottom);

  // A child is centred in its parent's client area.
  RecordingWindow child(L"KimzuTestChild");
  const HWND childHwnd = child.Create(ownerHwnd, L"", WS_CHILD, 0, 0, 0, 100, 50);
  ASSERT_NE(nullptr, childHwnd);
  CenterOnOwner(childHwnd);
  RECT client;
  ::GetClientRect(ownerHwnd, &client);
  ::GetWindowRect(childHwnd, &r);
  ::MapWindowPoints(nullptr, ownerHwnd, reinterpret_cast<POINT*>(&r), 2);
  // Client width and height halved, minus half of the child's 100x50.
  EXPECT_EQ(client.right / 2 - 50, r.left);
  EXPECT_EQ(client.bottom / 2 - 25, r.top);
  ::DestroyWindow(dialogHwnd);
  ::DestroyWindow(ownerHwnd);
}

TEST_F(WindowWndTest, MessageLoopOffersKeysToTheManagersFirst) {
  RecordingWindow window;
  const HWND hwnd = window.Create(nullptr, L"loop", WS_OVERLAPPEDWINDOW, 0, 10, 10, 200, 100);
  ASSERT_NE(nullptr, hwnd);
  // The single entry comes from OnCreate.
  ASSERT_EQ(1u, TSAnimationManager::PreMessageList().size());
  // Three tab stops; the first paint focuses the first.
  std::unique_ptr<TSVerticalLayout> root(new TSVerticalLayout);
  TSControl* stops[3];
  for (TSControl*& stop : stops) {
    stop = new TSControl;
    stop->ApplyAttributes(L"flags=\"tabstop\" height=\"20\"");
    root->AddChild(stop);
  }
  window.manager().AttachRoot(std::move(root));
  ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  ::UpdateWindow(hwnd);
  ASSERT_EQ(stops[0], window.manager().FocusedControl());
  KeyRecordingEdit edit;
  const HWND editHwnd = edit.Create(hwnd, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 50, 20);
  ASSERT_NE(nullptr, editHwnd);

  ::PostMessageW(hwnd, WM_KEYDOWN, VK_TAB, 0);      // Tab: taken by the manager, never dispatched
  ::PostMessageW(hwnd, WM_KEYDOWN, 'A', 0);         // other keys: dispatched
  ::PostMessageW(editHwnd, WM_CHAR, 'x', 0);        // a child's message goes on to the child
  ::PostMessageW(editHwnd, WM_KEYDOWN, VK_TAB, 0);  // a child's Tab is taken too
  ::PostMessageW(editHwnd, WM_CHAR, 'y', 0);
  ::PostQuitMessage(0);
  // Runs until WM_QUIT. The system hands WM_QUIT out only after the other posted messages, so all
  // five are processed first.
  TSAnimationManager::RunMessageLoop();

  // 9 is VK_TAB and 65 is 'A': the window saw A but never the Tab.
  EXPECT_FALSE(window.Called(L"keydown 9"));
  EXPECT_TRUE(window.Called(L"keydown 65"));
  // Neither Tab reached the child, as a key or as a character; each moved the focus on.
  EXPECT_FALSE(edit.Got(edit.keyDowns, VK_TAB));
  EXPECT_FALSE(edit.Got(edit.chars, L'\t'));
  EXPECT_TRUE(edit.Got(edit.chars, L'x'));
  EXPECT_TRUE(edit.Got(edit.chars, L'y'));
  // Two Tabs, the window's and the child's, moved focus from stops[0] on to stops[2].
  EXPECT_EQ(stops[2], window.manager().FocusedControl());
  wchar_t text[8] = {};
  ::GetWindowTextW(editHwnd, text, 8);
  EXPECT_STREQ(L"xy", text);

  ::DestroyWindow(hwnd);
}

TEST_F(WindowWndTest, ManagersLeaveThePreMessageListWhenDestroyed) {
  {
    RecordingWindow window;
    ASSERT_NE(nullptr, window.Create(nullptr, L"", WS_OVERLAPPEDWINDOW, 0, 0, 0, 100, 100));
    TSAnimationManager::AddPreMessage(&window.manager());  // a second time: still one entry
    EXPECT_EQ(1u, TSAnimationManager::PreMessageList().size());
    ::DestroyWindow(window.hwnd());
  }
  // Once the window and its object are gone, the manager no longer appears in the list.
  EXPECT_TRUE(TSAnimationManager::PreMessageList().empty());
}

}  // namespace
}  // namespace Tessera
