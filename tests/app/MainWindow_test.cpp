// End-to-end tests of the update flow of the shipped Kimzu.exe: a fresh
// install folder, a prepared set.ini, the local HTTPS server answering the
// update query, and the update dialog driven from here; and the window
// buttons of the window a show command made visible, clicked as a user
// would. They run with the Chinese ANSI code page (936), as on the users'
// machines.
#include <algorithm>

#include "tests/app/MainWindowFixture.h"

namespace {

TEST_F(MainWindowTest, NothingNewEndsTheProgramAfterOneQuery) {
  QueueAnswer(kNothingNew);
  const int before = static_cast<int>(time(nullptr));
  const DWORD start = ::GetTickCount();
  Start();
  EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
  EXPECT_GE(::GetTickCount() - start, 900u);  // the check starts one second after start-up
  const auto records = ServerRecords("update");
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ("GET /pc/upgrade/pc/?v=1.0.0.1 HTTP/1.1", records[0].requestLine);
  EXPECT_TRUE(records[0].HasHeaderLine("Host: aaabbb")) << records[0].AllHeaders();
  EXPECT_TRUE(records[0].HasHeader("Referer", "https://127.0.0.1:9090/pc/upgrade/pc/?v=1.0.0.1"));
  EXPECT_GE(LastCheck(), before);
  EXPECT_TRUE(Started(L"updater").empty());
}

TEST_F(MainWindowTest, AcceptingTheOfferStartsTheUpdaterFromTheInstallFolder) {
  for (const wchar_t* version : {L"winxp", L"win7"}) {
    SCOPED_TRACE(version);
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\Kimzu.exe", 0,
                                               nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr));
    ::RegSetValueExW(key, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                     static_cast<DWORD>((wcslen(version) + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
    ServerControl("GET", "/_control/reset?tag=update");
    QueueAnswer(kOffer);
    const size_t updatersBefore = Started(L"updater").size();
    Start();
    const HWND dialog = WaitForDialog();
    ASSERT_NE(nullptr, dialog);
    wchar_t text[2048] = {};
    ::SendDlgItemMessageW(dialog, 2037, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(text));
    const std::wstring expected =
        L"\x3000\x3000VelmoTV 有新的版本了，下面列出了新版本的信息，您可以选择是否更新到新版本，"
        L"若对此版本不感兴趣也可以屏蔽这个版本的更新提示。\r\n\r\n\r\n"
        L"\x3000\x3000版本号: 1.0.0.10\r\n"
        L"\x3000\x3000版本类型: 正式版\r\n"
        L"\x3000\x3000发布日期: 2026-12-01\r\n\r\n"
        L"\x3000\x3000更新内容: \r\n"
        L"        1.修复问题\r\n"
        L"        2.faster\r\n";
    EXPECT_EQ(expected, std::wstring(text));
    ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
    WaitUntil([&] { return Started(L"updater").size() > updatersBefore; }, 10000);
    const auto updaters = Started(L"updater");
    ASSERT_EQ(updatersBefore + 1, updaters.size());
    // Started from the install folder, with no parameters.
    EXPECT_NE(std::wstring::npos, updaters.back().find(dir_.Join(L"VelmoUpdater.exe"))) << updaters.back();
    const size_t tab = updaters.back().find(L'\t', 8);
    const std::wstring commandLine = updaters.back().substr(8, tab - 8);
    EXPECT_EQ(L'"', commandLine.front());
    EXPECT_EQ(commandLine.size(), commandLine.rfind(L'"') + 1) << commandLine;  // nothing after the path
  }
}

TEST_F(MainWindowTest, DecliningInAnyWayEndsWithoutUpdating) {
  struct Way {
    const char* name;
    UINT message;
    WPARAM wParam;
  };
  for (const Way& way : {Way{"button", WM_COMMAND, IDCANCEL}, Way{"escape", WM_KEYDOWN, VK_ESCAPE},
                         Way{"close box", WM_SYSCOMMAND, SC_CLOSE}}) {
    SCOPED_TRACE(way.name);
    QueueAnswer(kOffer);
    Start();
    const HWND dialog = WaitForDialog();
    ASSERT_NE(nullptr, dialog);
    if (way.message == WM_KEYDOWN) {
      ::SetForegroundWindow(dialog);
      const HWND edit = ::GetDlgItem(dialog, 2037);
      ::PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0);
      ::PostMessageW(edit, WM_KEYUP, VK_ESCAPE, 0);
    } else {
      ::PostMessageW(dialog, way.message, way.wParam, 0);
    }
    EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
    EXPECT_TRUE(Started(L"updater").empty());
  }
}

TEST_F(MainWindowTest, AutoDownloadStartsTheUpdaterWithoutAsking) {
  WriteSettings("CheckUpdateAutoDown=1\r\n");
  QueueAnswer(kOffer);
  Start();
  EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
  EXPECT_EQ(nullptr, ::FindWindowW(L"#32770", L"更新提示"));
  WaitUntil([&] { return !Started(L"updater").empty(); }, 10000);
  EXPECT_EQ(1u, Started(L"updater").size());
}

TEST_F(MainWindowTest, AcceptingWithoutAnUpdaterOpensTheHomePageAndStays) {
  ::DeleteFileW(dir_.Join(L"VelmoUpdater.exe").c_str());
  QueueAnswer(kOffer);
  Start();
  const HWND dialog = WaitForDialog();
  ASSERT_NE(nullptr, dialog);
  ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(WaitUntil([&] { return Started(L"browser").size() == 2; }, 10000));  // start-up, then again
  EXPECT_EQ(STILL_ACTIVE, kimzu_test::WaitForExit(process_.Get(), 1000));
  const HWND main = MainWindow();
  ASSERT_NE(nullptr, main);
  EXPECT_FALSE(::IsWindowVisible(main));
  ::PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
}

TEST_F(MainWindowTest, SilentCheckRefreshesTheDateAndStays) {
  const int recent = static_cast<int>(time(nullptr)) - 3600;
  WriteSettings("RunUpdate=0\r\nLastCheckUpdateDate=" + std::to_string(recent) + "\r\n");
  QueueAnswer(kOffer);
  Start();
  ASSERT_TRUE(WaitUntil([&] { return !ServerRecords("update").empty(); }, 20000));
  EXPECT_TRUE(WaitUntil([&] { return LastCheck() > recent; }, 10000));
  EXPECT_EQ(STILL_ACTIVE, kimzu_test::WaitForExit(process_.Get(), 1500));
  EXPECT_EQ(nullptr, ::FindWindowW(L"#32770", L"更新提示"));
  // SC_CLOSE ends it.
  ::PostMessageW(MainWindow(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
}

TEST_F(MainWindowTest, FailedQueriesReportNothingAndGarbageEndsTheProgram) {
  WriteSettings("LastCheckUpdateDate=12345\r\n");
  // A 404, and a server that cuts the connection without answering (as one
  // that cannot be reached): no report, the date stays, the program stays.
  for (const char* failure : {"status=404", "encoding=drop"}) {
    SCOPED_TRACE(failure);
    ServerControl("GET", "/_control/reset?tag=update");
    ServerControl("POST", std::string("/_control/update?") + failure, "missing");
    Start();
    ASSERT_TRUE(WaitUntil([&] { return !ServerRecords("update").empty(); }, 20000));
    EXPECT_EQ(STILL_ACTIVE, kimzu_test::WaitForExit(process_.Get(), 2000));
    EXPECT_EQ(nullptr, ::FindWindowW(L"#32770", L"更新提示"));
    EXPECT_EQ(12345, LastCheck());
    ::PostMessageW(MainWindow(), WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
  }

  ServerControl("GET", "/_control/reset?tag=update");
  QueueAnswer("\x01\x02 garbage \xff\xfe without sections");
  Start();
  EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
  EXPECT_NE(12345, LastCheck());
}

TEST_F(MainWindowTest, ShowCommandsShowTheWindow) {
  WriteSettings("RunUpdate=0\r\nLastCheckUpdateDate=" + std::to_string(static_cast<int>(time(nullptr))) + "\r\n");
  Start();
  HWND main = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (main = MainWindow()) != nullptr; }, 20000));
  // Both show commands show it (how is watched in MainWindowInProcess_test.cpp).
  for (UINT command : {32822u, 32823u}) {
    SCOPED_TRACE(command);
    ::ShowWindow(main, SW_HIDE);
    EXPECT_FALSE(::IsWindowVisible(main));
    ::SendMessageW(main, WM_COMMAND, command, 0);
    EXPECT_TRUE(::IsWindowVisible(main));
  }
  // Size messages re-lay out the skin (maximised and restored looks); the
  // program keeps running and still ends cleanly.
  ::SendMessageW(main, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(1024, 768));
  ::SendMessageW(main, WM_SIZE, SIZE_RESTORED, MAKELPARAM(1022, 600));
  ::UpdateWindow(main);
  EXPECT_EQ(STILL_ACTIVE, kimzu_test::WaitForExit(process_.Get(), 500));
  ::PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
}

}  // namespace

namespace {

TEST_F(MainWindowTest, ClosingWhileTheServerStallsEndsWithinSeconds) {
  // The server takes the query and never answers.
  ServerControl("POST", "/_control/update?encoding=stall", "");
  Start();
  ASSERT_TRUE(WaitUntil([&] { return !ServerRecords("update").empty(); }, 20000));
  ::Sleep(300);  // the query now waits for its answer
  HWND main = MainWindow();
  ASSERT_NE(nullptr, main);
  const DWORD start = ::GetTickCount();
  ASSERT_TRUE(::PostMessageW(main, WM_CLOSE, 0, 0));
  EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 4000));
  EXPECT_LT(::GetTickCount() - start, 4000u);
}

TEST_F(MainWindowTest, ClosingTheMainWindowWhileTheDialogIsOpenEndsCleanly) {
  QueueAnswer(kOffer);
  Start();
  const HWND dialog = WaitForDialog();
  ASSERT_NE(nullptr, dialog);
  ::PostMessageW(MainWindow(), WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
  EXPECT_TRUE(Started(L"updater").empty());
}

// --- The window buttons of the shown window ------------------------------------------------

// The ids of the skin's window buttons.
const int kMinimizeButton = 102;
const int kMaximizeButton = 103;
const int kRestoreButton = 104;
const int kCloseButton = 105;

// The end-to-end fixture for a program that stays (its update check is
// silent) and whose window the show command has shown.
class MainWindowButtonsTest : public MainWindowTest {
 protected:
  // Starts the program and shows its window as the show command does; null
  // when the window did not come, or did not show and paint its buttons
  // (until it has painted, the skin is not laid out and a click finds no
  // control).
  HWND StartShown() {
    WriteSettings("RunUpdate=0\r\nLastCheckUpdateDate=" + std::to_string(static_cast<int>(time(nullptr))) + "\r\n");
    Start();
    HWND main = nullptr;
    if (!WaitUntil([&] { return (main = MainWindow()) != nullptr; }, 20000)) return nullptr;
    ::SetCursorPos(1270, 1015);  // the real pointer off the window: only the posted one counts
    ::SendMessageW(main, WM_COMMAND, 32822, 0);
    if (!WaitUntil([&] { return ::IsWindowVisible(main) != FALSE; }, 5000)) return nullptr;
    if (!WaitUntil([&] { return Ink(Glyph(main, kCloseButton)) >= 10; }, 5000)) return nullptr;
    return main;
  }

  // Where window button |id| is, in client coordinates: at the right end of
  // the title row, inside the window's 1-pixel frame and, when maximised,
  // inside the inset (minus the window's top) that keeps it on screen. The
  // close button is 44 wide, the others 32; restore takes maximise's place.
  static RECT ButtonRect(HWND main, int id) {
    RECT client, window;
    ::GetClientRect(main, &client);
    ::GetWindowRect(main, &window);
    const int inset = ::IsZoomed(main) ? -window.top : 0;
    const int right = client.right - inset - 1;
    const int top = inset + 1;
    if (id == kCloseButton) return RECT{right - 44, top, right, top + 24};
    if (id == kMinimizeButton) return RECT{right - 108, top, right - 76, top + 24};
    return RECT{right - 76, top, right - 44, top + 24};
  }

  // Clicks the middle of window button |id| as the mouse would (posted
  // client messages), then moves the pointer away to the empty body.
  static void ClickButton(HWND main, int id) {
    const RECT r = ButtonRect(main, id);
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ::PostMessageW(main, WM_MOUSEMOVE, 0, at);
    ::PostMessageW(main, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(main, WM_LBUTTONUP, 0, at);
  }
  static void PointerAway(HWND main) {
    RECT client;
    ::GetClientRect(main, &client);
    ::PostMessageW(main, WM_MOUSEMOVE, 0, MAKELPARAM(client.right / 2, client.bottom / 2));
  }

  // The glyph shown in window button |id|'s place: one character per pixel,
  // '#' for pure white (the glyph's ink), '.' for anything else; empty when
  // the screen could not be read.
  static std::string Glyph(HWND main, int id) {
    const RECT r = ButtonRect(main, id);
    POINT origin = {r.left, r.top};
    ::ClientToScreen(main, &origin);
    const int w = r.right - r.left, h = r.bottom - r.top;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::string glyph;
    if (bitmap != nullptr) {
      HGDIOBJ old = ::SelectObject(memory, bitmap);
      if (::BitBlt(memory, 0, 0, w, h, screen, origin.x, origin.y, SRCCOPY)) {
        ::GdiFlush();
        const DWORD* p = static_cast<const DWORD*>(bits);
        for (int i = 0; i < w * h; ++i) glyph.push_back((p[i] & 0xFFFFFF) == 0xFFFFFF ? '#' : '.');
      }
      ::SelectObject(memory, old);
      ::DeleteObject(bitmap);
    }
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return glyph;
  }
  static int Ink(const std::string& glyph) { return static_cast<int>(std::count(glyph.begin(), glyph.end(), '#')); }
};

TEST_F(MainWindowButtonsTest, MinimiseButtonMinimisesTheWindow) {
  const HWND main = StartShown();
  ASSERT_NE(nullptr, main);
  EXPECT_FALSE(::IsIconic(main));
  ClickButton(main, kMinimizeButton);
  EXPECT_TRUE(WaitUntil([&] { return ::IsIconic(main) != FALSE; }, 5000));
  EXPECT_FALSE(::IsZoomed(main));
  // Minimised, not closed: the program goes on until it is closed.
  EXPECT_EQ(STILL_ACTIVE, kimzu_test::WaitForExit(process_.Get(), 500));
  ::PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
}

TEST_F(MainWindowButtonsTest, MaximiseAndRestoreButtonsSwapAndBringTheWindowBack) {
  const HWND main = StartShown();
  ASSERT_NE(nullptr, main);
  RECT before;
  ASSERT_TRUE(::GetWindowRect(main, &before));
  // The maximise glyph, once painted.
  std::string maximizeGlyph;
  ASSERT_TRUE(WaitUntil([&] { return Ink(maximizeGlyph = Glyph(main, kMaximizeButton)) >= 20; }, 5000))
      << maximizeGlyph;

  ClickButton(main, kMaximizeButton);
  RECT zoomed = {};
  // Zoomed, and (the style changes first) moved to the maximised place.
  EXPECT_TRUE(WaitUntil(
      [&] {
        ::GetWindowRect(main, &zoomed);
        return ::IsZoomed(main) && !::EqualRect(&zoomed, &before);
      },
      5000))
      << zoomed.left << "," << zoomed.top << "," << zoomed.right << "," << zoomed.bottom;
  ASSERT_TRUE(::IsZoomed(main));
  PointerAway(main);
  // The restore button now shows in maximise's place (inside the inset).
  std::string restoreGlyph;
  EXPECT_TRUE(WaitUntil(
      [&] {
        restoreGlyph = Glyph(main, kRestoreButton);
        return Ink(restoreGlyph) >= 20 && restoreGlyph != maximizeGlyph;
      },
      5000))
      << restoreGlyph;

  ClickButton(main, kRestoreButton);
  RECT after = {};
  EXPECT_TRUE(WaitUntil(
      [&] {
        ::GetWindowRect(main, &after);
        return !::IsZoomed(main) && !::IsIconic(main) && ::EqualRect(&before, &after);
      },
      5000))
      << after.left << "," << after.top << "," << after.right << "," << after.bottom;
  PointerAway(main);
  // The maximise button is back.
  std::string glyph;
  EXPECT_TRUE(WaitUntil([&] { return (glyph = Glyph(main, kMaximizeButton)) == maximizeGlyph; }, 5000)) << glyph;
  EXPECT_EQ(STILL_ACTIVE, kimzu_test::WaitForExit(process_.Get(), 300));
  ::PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
}

TEST_F(MainWindowButtonsTest, CloseButtonEndsTheProgramWithExitCodeZero) {
  const HWND main = StartShown();
  ASSERT_NE(nullptr, main);
  ClickButton(main, kCloseButton);
  EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
  EXPECT_FALSE(::IsWindow(main));
  // Closing is all it did: the home page of the start, nothing else.
  EXPECT_EQ(1u, Started(L"browser").size());
  EXPECT_TRUE(Started(L"updater").empty());
}

TEST_F(MainWindowButtonsTest, CloseButtonOfTheMaximisedWindowEndsTheProgram) {
  const HWND main = StartShown();
  ASSERT_NE(nullptr, main);
  const std::string closeGlyph = Glyph(main, kCloseButton);
  ClickButton(main, kMaximizeButton);
  ASSERT_TRUE(WaitUntil([&] { return ::IsZoomed(main) != FALSE; }, 5000));
  // Laid out and painted again: the close glyph shows inside the inset.
  std::string glyph;
  EXPECT_TRUE(WaitUntil([&] { return (glyph = Glyph(main, kCloseButton)) == closeGlyph; }, 5000)) << glyph;
  ClickButton(main, kCloseButton);
  EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
}

}  // namespace
