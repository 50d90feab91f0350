// End-to-end tests of the update flow of the shipped Kimzu.exe: a fresh
// install folder, a prepared set.ini, the local HTTPS server answering the
// update query, and the update dialog driven from here; and the window
// buttons of the window a show command made visible, clicked as a user
// would. They run with the Chinese ANSI code page (936), as on the users'
// machines.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "app/VelmoWnd.h"
#include "tests/app/MainWindowFixture.h"

namespace {

// Sends |message| to the program's window and waits at most ten seconds for
// it to be handled (a program that hangs or crashes while handling it must
// fail the test, not stop it); true when it was handled.
bool SendWithin(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  return ::SendMessageTimeoutW(hwnd, message, wParam, lParam, SMTO_NORMAL, 10000, &result) != 0;
}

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
  ASSERT_TRUE(FakesEnded());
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
    ASSERT_TRUE(FakesEnded());
    EXPECT_TRUE(Started(L"updater").empty());
  }
}

TEST_F(MainWindowTest, AutoDownloadStartsTheUpdaterWithoutAsking) {
  WriteSettings("CheckUpdateAutoDown=1\r\n");
  QueueAnswer(kOffer);
  Start();
  // Watched while the program runs: it ends without ever showing the dialog.
  EXPECT_FALSE(DialogShownBeforeTheEnd());
  EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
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
  ASSERT_TRUE(WaitUntil([&] { return LastCheck() > recent; }, 10000));
  // A report would follow the date at once: watched for two seconds, no
  // dialog comes and the program stays.
  EXPECT_EQ(nullptr, WaitForDialog(2000));
  EXPECT_EQ(STILL_ACTIVE, kimzu_test::WaitForExit(process_.Get(), 0));
  // SC_CLOSE ends it.
  ::PostMessageW(MainWindow(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
}

// The outcome of the check one second after start-up is reported (here: an
// offer shows the dialog) when every result is to be reported or the check
// is due; with reporting off and a check that is not due, only the date is
// refreshed.
TEST_F(MainWindowTest, AnOfferIsShownWhenReportingIsOnOrTheCheckIsDue) {
  const int now = static_cast<int>(time(nullptr));
  const struct {
    const char* name;
    bool reporting;  // RunUpdate=1
    bool due;        // the last check long ago
    bool shown;
  } rows[] = {{"reporting on, due", true, true, true},
              {"reporting on, not due", true, false, true},
              {"reporting off, due", false, true, true},
              {"reporting off, not due", false, false, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const int last = row.due ? 12345 : now - 3600;
    WriteSettings(std::string("RunUpdate=") + (row.reporting ? "1" : "0") +
                  "\r\nLastCheckUpdateDate=" + std::to_string(last) + "\r\n");
    ServerControl("GET", "/_control/reset?tag=update");
    QueueAnswer(kOffer);
    Start();
    // The answer was read: the date is refreshed in every row.
    ASSERT_TRUE(WaitUntil([&] { return LastCheck() > last; }, 20000));
    // A report follows the date at once; a row without one is watched for
    // two seconds.
    const HWND dialog = WaitForDialog(row.shown ? 20000 : 2000);
    EXPECT_EQ(row.shown, dialog != nullptr);
    EXPECT_EQ(STILL_ACTIVE, kimzu_test::WaitForExit(process_.Get(), 0));
    ::PostMessageW(dialog != nullptr ? dialog : MainWindow(), dialog != nullptr ? WM_COMMAND : WM_CLOSE,
                   dialog != nullptr ? IDCANCEL : 0, 0);
    EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
  }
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
    // Watched for two seconds after the query: no dialog, and the program stays.
    EXPECT_EQ(nullptr, WaitForDialog(2000));
    EXPECT_EQ(STILL_ACTIVE, kimzu_test::WaitForExit(process_.Get(), 0));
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
    ASSERT_TRUE(SendWithin(main, WM_COMMAND, command, 0));
    EXPECT_TRUE(::IsWindowVisible(main));
  }
  // Size messages re-lay out the skin (maximised and restored looks); the
  // program keeps running and still ends cleanly.
  EXPECT_TRUE(SendWithin(main, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(1024, 768)));
  EXPECT_TRUE(SendWithin(main, WM_SIZE, SIZE_RESTORED, MAKELPARAM(1022, 600)));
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
  ASSERT_TRUE(FakesEnded());
  EXPECT_TRUE(Started(L"updater").empty());
}

// --- Skip this version -----------------------------------------------------------------

const int kSkipBox = 2038;

// The offer of kOffer with another version.
std::string OfferOf(const std::string& version) {
  std::string offer = kOffer;
  offer.replace(offer.find("1.0.0.10"), 8, version);
  return offer;
}

std::wstring SettingsFile() { return AppDataVelmo() + L"\\set.ini"; }

std::wstring StoredSkip() {
  ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, SettingsFile().c_str());
  wchar_t value[64] = {};
  ::GetPrivateProfileStringW(L"General", L"SkipVersion", L"(none)", value, 64, SettingsFile().c_str());
  return value;
}

bool DataFolderExists() { return ::GetFileAttributesW(AppDataVelmo().c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST_F(MainWindowTest, DecliningWithTheBoxTickedSkipsThatVersionAndNoOther) {
  const std::string garbage = "\x01\x02 garbage \xff\xfe\r\n[General\r\n=\r\n[Other]\r\nSkipVersion=0.9\r\nno end";
  for (bool withGarbage : {false, true}) {
    SCOPED_TRACE(withGarbage ? "garbage set.ini" : "no data folder");
    kimzu_test::RemoveTree(AppDataVelmo());
    if (withGarbage) {
      ::CreateDirectoryW(AppDataVelmo().c_str(), nullptr);
      ASSERT_TRUE(kimzu_test::WriteWholeFile(SettingsFile(), garbage));
    }
    ServerControl("GET", "/_control/reset?tag=update");
    QueueAnswer(kOffer);
    Start();
    const HWND dialog = WaitForDialog();
    ASSERT_NE(nullptr, dialog);
    // A taskbar button of its own; the box starts unticked.
    EXPECT_NE(0, ::GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    EXPECT_EQ(BST_UNCHECKED, ::SendDlgItemMessageW(dialog, kSkipBox, BM_GETCHECK, 0, 0));
    ::SendDlgItemMessageW(dialog, kSkipBox, BM_CLICK, 0, 0);
    EXPECT_EQ(BST_CHECKED, ::SendDlgItemMessageW(dialog, kSkipBox, BM_GETCHECK, 0, 0));
    ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
    // The skip made the data folder when it was missing.
    EXPECT_TRUE(DataFolderExists());
    EXPECT_EQ(L"1.0.0.10", StoredSkip());
    if (withGarbage) {
      // What the file held around it is kept (bytes that are no text in
      // the code page are the profile functions' business).
      const std::string content = kimzu_test::ReadFileBytesOrEmpty(SettingsFile());
      EXPECT_NE(std::string::npos, content.find("[Other]\r\nSkipVersion=0.9")) << content;
      EXPECT_NE(std::string::npos, content.find("garbage")) << content;
    }

    // The same offer again: nothing new, the program ends and starts nothing.
    ServerControl("GET", "/_control/reset?tag=update");
    QueueAnswer(kOffer);
    Start();
    EXPECT_FALSE(DialogShownBeforeTheEnd());
    EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
    EXPECT_EQ(1u, ServerRecords("update").size());
    ASSERT_TRUE(FakesEnded());
    EXPECT_TRUE(Started(L"updater").empty());
    EXPECT_TRUE(Started(L"reader").empty());
  }

  // A newer version is offered as usual, the box unticked again; declined
  // without it, the stored skip stays.
  ServerControl("GET", "/_control/reset?tag=update");
  QueueAnswer(OfferOf("1.0.0.11"));
  Start();
  const HWND dialog = WaitForDialog();
  ASSERT_NE(nullptr, dialog);
  EXPECT_EQ(BST_UNCHECKED, ::SendDlgItemMessageW(dialog, kSkipBox, BM_GETCHECK, 0, 0));
  ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
  EXPECT_EQ(L"1.0.0.10", StoredSkip());
}

TEST_F(MainWindowTest, OnlyASkipMakesTheDataFolder) {
  // Declining without the box, and accepting with it (accepting ignores
  // it): the folder stays missing, and nothing is skipped.
  for (WPARAM answer : {static_cast<WPARAM>(IDCANCEL), static_cast<WPARAM>(IDOK)}) {
    SCOPED_TRACE(answer == IDOK ? "accepted with the box ticked" : "declined");
    kimzu_test::RemoveTree(AppDataVelmo());
    ServerControl("GET", "/_control/reset?tag=update");
    QueueAnswer(kOffer);
    Start();
    const HWND dialog = WaitForDialog();
    ASSERT_NE(nullptr, dialog);
    if (answer == IDOK) ::SendDlgItemMessageW(dialog, kSkipBox, BM_CLICK, 0, 0);
    ::PostMessageW(dialog, WM_COMMAND, answer, 0);
    EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
    EXPECT_FALSE(DataFolderExists());
  }
  ASSERT_TRUE(FakesEnded());
  EXPECT_EQ(1u, Started(L"updater").size());
}

// --- A failed check is tried again -------------------------------------------------------

// The pauses before the first and the second retry, in seconds (this test
// build's shortened ones, as Kimzu.exe of the test tree has them).
const double kFirstPause = Tessera::TSVelmoWnd::RetryDelay(1) / 1000.0;
const double kSecondPause = Tessera::TSVelmoWnd::RetryDelay(2) / 1000.0;

// Arrival times (seconds) of the update queries recorded so far.
std::vector<double> QueryTimes() {
  std::vector<double> times;
  for (const auto& r : ServerRecords("update")) times.push_back(r.arrival);
  return times;
}

TEST_F(MainWindowTest, AFailedCheckIsTriedAgainAndItsOfferShown) {
  QueueAnswer("missing", 404);
  Start();
  ASSERT_TRUE(WaitUntil([&] { return QueryTimes().size() == 1; }, 20000));
  const double failedAt = QueryTimes()[0];
  ::Sleep(300);  // the 404 is on its way; the retry is seconds away
  ServerControl("GET", "/_control/reset?tag=update");
  QueueAnswer(kOffer);
  const HWND dialog = WaitForDialog();
  ASSERT_NE(nullptr, dialog);
  const std::vector<double> retries = QueryTimes();
  ASSERT_EQ(1u, retries.size());
  EXPECT_GE(retries[0] - failedAt, kFirstPause - 0.1);
  ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
}

TEST_F(MainWindowTest, FailedChecksWaitLongerEachTimeAndClosingBetweenThemEndsAtOnce) {
  QueueAnswer("missing", 404);
  Start();
  ASSERT_TRUE(WaitUntil([&] { return QueryTimes().size() == 3; }, 20000 + 1000 * (kFirstPause + kSecondPause)));
  const std::vector<double> times = QueryTimes();
  EXPECT_GE(times[1] - times[0], kFirstPause - 0.1);
  EXPECT_LT(times[1] - times[0], kSecondPause - 0.5);
  EXPECT_GE(times[2] - times[1], kSecondPause - 0.1);
  EXPECT_EQ(nullptr, ::FindWindowW(L"#32770", L"更新提示"));
  // The third pause runs: a close ends the program at once.
  ::Sleep(500);
  EXPECT_EQ(STILL_ACTIVE, kimzu_test::WaitForExit(process_.Get(), 0));
  const DWORD closedAt = ::GetTickCount();
  ASSERT_TRUE(::PostMessageW(MainWindow(), WM_CLOSE, 0, 0));
  EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 3000));
  EXPECT_LT(::GetTickCount() - closedAt, 3000u);
  EXPECT_EQ(3u, QueryTimes().size());
}

TEST_F(MainWindowTest, ASilentCheckRetriesSilentlyUntilItIsAnswered) {
  const int recent = static_cast<int>(time(nullptr)) - 3600;
  WriteSettings("RunUpdate=0\r\nLastCheckUpdateDate=" + std::to_string(recent) + "\r\n");
  QueueAnswer("missing", 404);
  Start();
  ASSERT_TRUE(WaitUntil([&] { return QueryTimes().size() == 1; }, 20000));
  const double failedAt = QueryTimes()[0];
  ::Sleep(300);
  EXPECT_EQ(recent, LastCheck());
  ServerControl("GET", "/_control/reset?tag=update");
  QueueAnswer(kOffer);
  ASSERT_TRUE(WaitUntil([&] { return QueryTimes().size() == 1; }, 20000));
  EXPECT_GE(QueryTimes()[0] - failedAt, kFirstPause - 0.1);
  EXPECT_TRUE(WaitUntil([&] { return LastCheck() > recent; }, 10000));  // answered: recorded
  // Not reported, and no more retries: the program stays, asking nothing.
  EXPECT_EQ(nullptr, WaitForDialog(static_cast<DWORD>(1000 * kFirstPause) + 1500));
  EXPECT_EQ(1u, QueryTimes().size());
  EXPECT_EQ(STILL_ACTIVE, kimzu_test::WaitForExit(process_.Get(), 0));
  ::PostMessageW(MainWindow(), WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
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
    if (!SendWithin(main, WM_COMMAND, 32822, 0)) return nullptr;
    if (!WaitUntil([&] { return ::IsWindowVisible(main) != FALSE; }, 5000)) return nullptr;
    if (!WaitUntil([&] { return Ink(Glyph(main, kCloseButton)) >= 10; }, 5000)) return nullptr;
    return main;
  }

  // Where window button |id| is, in client coordinates: at the right end of
  // the title row, inside the window's 1-pixel frame and, when maximised,
  // inside the inset that keeps it on the work area (on each side what the
  // window has beyond it). The close button is 44 wide, the others 32;
  // restore takes maximise's place.
  static RECT ButtonRect(HWND main, int id) {
    RECT client, window;
    ::GetClientRect(main, &client);
    ::GetWindowRect(main, &window);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(main, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    const bool zoomed = ::IsZoomed(main) != FALSE;
    const int topInset = zoomed ? std::max(0, static_cast<int>(work.top - window.top)) : 0;
    const int rightInset = zoomed ? std::max(0, static_cast<int>(window.right - work.right)) : 0;
    const int right = client.right - rightInset - 1;
    const int top = topInset + 1;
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
  // Waits until |main|'s rectangle has stayed the same for |quietMs|: Wine
  // may still size a window it already reports as maximised (a late size
  // from the display server takes it back to its restored size), and a
  // place measured before that is not where the window's controls end up.
  // False when the rectangle did not settle within |timeoutMs|.
  static bool WaitForSettledRect(HWND main, DWORD quietMs = 500, DWORD timeoutMs = 5000) {
    RECT last = {};
    ::GetWindowRect(main, &last);
    DWORD since = ::GetTickCount();
    const DWORD start = since;
    while (::GetTickCount() - start < timeoutMs) {
      ::Sleep(25);
      RECT now = {};
      if (!::GetWindowRect(main, &now)) return false;
      if (!::EqualRect(&now, &last)) {
        last = now;
        since = ::GetTickCount();
      } else if (::GetTickCount() - since >= quietMs) {
        return true;
      }
    }
    return false;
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
    const RECT onScreen = {origin.x, origin.y, origin.x + r.right - r.left, origin.y + r.bottom - r.top};
    std::string glyph;
    for (DWORD pixel : kimzu_test::CaptureScreen(onScreen)) glyph.push_back(pixel == 0xFFFFFF ? '#' : '.');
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
  ASSERT_TRUE(FakesEnded());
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

// --- Tooltips, tabs, the search box and the search-type drop-down of the shown window -------

namespace {

using kimzu_test::CaptureScreen;
using kimzu_test::ClickAt;
using kimzu_test::MovePointer;

const wchar_t kTitleType[] = L"\x4E66\x540D";   // 书名
const wchar_t kAuthorType[] = L"\x4F5C\x8005";  // 作者

// Where the pointer rests when it is off the restored window.
const POINT kParked = {1270, 1015};

// Pixel helpers (colours as 0x00RRGGBB).
using kimzu_test::Channel;
using kimzu_test::WhiteOver;

// The largest difference of one channel between two colours.
int Distance(DWORD a, DWORD b) {
  int most = 0;
  for (int shift = 0; shift < 24; shift += 8) most = std::max(most, std::abs(Channel(a, shift) - Channel(b, shift)));
  return most;
}

// |c| as six hexadecimal digits (for failure messages).
std::string Hex(DWORD c) {
  char text[16];
  wsprintfA(text, "%06lx", c);
  return text;
}

// A rectangle of pixels (0x00RRGGBB), read from the screen or drawn here.
struct Shot {
  int width = 0;
  int height = 0;
  std::vector<DWORD> pixels;  // row by row, top row first
  // True when nothing could be read.
  bool empty() const { return pixels.empty(); }
  // The pixel at |x|, |y|.
  DWORD At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The pixels of |screen| (a rectangle in screen coordinates) as shown now.
Shot ScreenShot(const RECT& screen) {
  Shot shot;
  shot.pixels = CaptureScreen(screen);
  if (!shot.empty()) {
    shot.width = screen.right - screen.left;
    shot.height = screen.bottom - screen.top;
  }
  return shot;
}

// The colours of text in |shot|: the backdrop is the commonest colour, the
// text colour the one farthest from it.
struct TextColours {
  DWORD backdrop = 0;  // 0x00RRGGBB
  DWORD text = 0;      // 0x00RRGGBB
  // An order, so that references can be kept per pair of colours.
  bool operator<(const TextColours& other) const {
    return backdrop != other.backdrop ? backdrop < other.backdrop : text < other.text;
  }
};

// The text colours that |shot| shows.
TextColours ColoursOf(const Shot& shot) {
  TextColours colours;
  if (shot.empty()) return colours;
  std::map<DWORD, int> seen;
  for (DWORD p : shot.pixels) ++seen[p];
  colours.backdrop = shot.pixels[0];
  for (const auto& s : seen) {
    if (s.second > seen[colours.backdrop]) colours.backdrop = s.first;
  }
  colours.text = colours.backdrop;
  for (DWORD p : shot.pixels) {
    if (Distance(p, colours.backdrop) > Distance(colours.text, colours.backdrop)) colours.text = p;
  }
  return colours;
}

// Which pixels of |shot| are text of |colours|: those that hold at least
// half of the text colour (smoothed glyph edges hold less). Nothing is ink
// when the text colour hardly stands out from the backdrop.
struct InkMask {
  int width = 0;
  int height = 0;
  std::vector<bool> ink;
  int count = 0;
  bool At(int x, int y) const { return ink[static_cast<size_t>(y) * width + x]; }
};

InkMask MaskOf(const Shot& shot, const TextColours& colours) {
  InkMask mask;
  mask.width = shot.width;
  mask.height = shot.height;
  mask.ink.assign(shot.pixels.size(), false);
  if (shot.empty() || Distance(colours.text, colours.backdrop) < 48) return mask;
  // The channel in which the text stands out most measures the mix.
  int k = 0;
  for (int shift = 8; shift < 24; shift += 8) {
    if (std::abs(Channel(colours.text, shift) - Channel(colours.backdrop, shift)) >
        std::abs(Channel(colours.text, k) - Channel(colours.backdrop, k))) {
      k = shift;
    }
  }
  const double span = Channel(colours.text, k) - Channel(colours.backdrop, k);
  for (size_t i = 0; i < shot.pixels.size(); ++i) {
    if ((Channel(shot.pixels[i], k) - Channel(colours.backdrop, k)) / span >= 0.5) {
      mask.ink[i] = true;
      ++mask.count;
    }
  }
  return mask;
}

// |mask| cut down to the smallest rectangle holding all its ink.
InkMask Cropped(const InkMask& mask) {
  int left = mask.width, top = mask.height, right = 0, bottom = 0;
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) {
      if (!mask.At(x, y)) continue;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x + 1);
      bottom = std::max(bottom, y + 1);
    }
  }
  InkMask out;
  if (right <= left) return out;
  out.width = right - left;
  out.height = bottom - top;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) out.ink.push_back(mask.At(x, y));
  }
  out.count = mask.count;
  return out;
}

// |text| as the skin's default font (宋体, 12 pixels) draws it in
// |colours|, with the font made here the way the program makes its fonts.
InkMask Rendered(const wchar_t* text, const TextColours& colours) {
  LOGFONTW lf = {};
  ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
  lstrcpynW(lf.lfFaceName, L"\x5B8B\x4F53", LF_FACESIZE);  // 宋体
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfHeight = -12;
  Shot shot;
  shot.pixels = kimzu_test::DrawnText(text, lf, colours.text, colours.backdrop, 96, 32, 8, 8);
  if (!shot.empty()) {
    shot.width = 96;
    shot.height = 32;
  }
  return Cropped(MaskOf(shot, colours));
}

// How well |reference| (cropped) fits the ink of |target| at the best place
// inside it: shared ink over all ink within the reference's box there, 0
// (nothing alike) to 1 (the same pixels).
double Fit(const InkMask& reference, const InkMask& target) {
  double best = 0;
  if (reference.count == 0) return 0;
  for (int oy = 0; oy + reference.height <= target.height; ++oy) {
    for (int ox = 0; ox + reference.width <= target.width; ++ox) {
      int shared = 0, inBox = 0;
      for (int y = 0; y < reference.height; ++y) {
        for (int x = 0; x < reference.width; ++x) {
          const bool t = target.At(ox + x, oy + y);
          inBox += t ? 1 : 0;
          shared += t && reference.At(x, y) ? 1 : 0;
        }
      }
      const int all = reference.count + inBox - shared;
      if (all > 0) best = std::max(best, static_cast<double>(shared) / all);
    }
  }
  return best;
}

// Which of the two search types |shot| shows: kTitleType, kAuthorType, or
// empty when it shows neither clearly (nothing, or something else).
struct TypeShown {
  std::wstring type;
  double title = 0;
  double author = 0;
  int ink = 0;
  std::string picture;  // the ink, one text line per row ('#' ink, '.' not)
  std::string Describe() const {
    char text[96];
    sprintf(text, "fit to the title type %.2f, to the author type %.2f, %d ink pixels:\n", title, author, ink);
    return text + picture;
  }
};

// Which search type |shot| shows, and how well each fits.
TypeShown ShownType(const Shot& shot) {
  // Both types drawn here in the colours that |shot| shows.
  static std::map<TextColours, std::pair<InkMask, InkMask>> references;
  const TextColours colours = ColoursOf(shot);
  if (references.find(colours) == references.end()) {
    references[colours] = std::make_pair(Rendered(kTitleType, colours), Rendered(kAuthorType, colours));
  }
  const InkMask& title = references[colours].first;
  const InkMask& author = references[colours].second;
  const InkMask mask = MaskOf(shot, colours);
  TypeShown shown;
  shown.ink = mask.count;
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) shown.picture.push_back(mask.At(x, y) ? '#' : '.');
    shown.picture.push_back('\n');
  }
  shown.title = Fit(title, mask);
  shown.author = Fit(author, mask);
  if (shown.title >= 0.6 && shown.author <= shown.title - 0.2) shown.type = kTitleType;
  if (shown.author >= 0.6 && shown.title <= shown.author - 0.2) shown.type = kAuthorType;
  return shown;
}

// The end-to-end fixture for the shown window's skin, driven with the real
// pointer and keyboard through the system's input queue.
class MainWindowE2ETest : public MainWindowButtonsTest {
 protected:
  void TearDown() override {
    MovePointer(kParked.x, kParked.y);
    MainWindowButtonsTest::TearDown();
  }

  // The id of the running program's process.
  DWORD ProcessId() const { return ::GetProcessId(process_.Get()); }

  // A client rectangle of |main| on the screen.
  static RECT OnScreen(HWND main, RECT r) {
    ::MapWindowPoints(main, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  // The middle of a client rectangle of |main| on the screen.
  static POINT MiddleOnScreen(HWND main, const RECT& client) {
    const RECT r = OnScreen(main, client);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // "left,top,right,bottom" (for failure messages).
  static std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
  }
  // The pixels of a client rectangle of |main| as the screen shows them.
  static Shot Capture(HWND main, const RECT& client) { return ScreenShot(OnScreen(main, client)); }
  // Clicks the middle of a client rectangle of |main| with the real pointer.
  static bool ClickIn(HWND main, const RECT& client) {
    const POINT p = MiddleOnScreen(main, client);
    return ClickAt(p.x, p.y);
  }
  // Moves the real pointer to the empty body of the window.
  static bool PointerToBody(HWND main) { return MovePointer(BodyOnScreen(main).x, BodyOnScreen(main).y); }
  // The middle of the window's empty body on the screen.
  static POINT BodyOnScreen(HWND main) {
    RECT client;
    ::GetClientRect(main, &client);
    return MiddleOnScreen(main, RECT{client.right / 2 - 10, client.bottom / 2 - 10, client.right / 2 + 10,
                                     client.bottom / 2 + 10});
  }

  // The title-row button |id| (120 feedback and 101 settings left of the
  // three window buttons, 33 and 32 wide), in client coordinates.
  static RECT TitleButtonRect(HWND main, int id) {
    if (id != 101 && id != 120) return ButtonRect(main, id);
    const RECT minimize = ButtonRect(main, kMinimizeButton);
    const int right = id == 101 ? minimize.left : minimize.left - 32;
    return RECT{right - (id == 101 ? 32 : 33), minimize.top, right, minimize.bottom};
  }
  // The search row of the restored window (second row of the 348-wide column
  // at the right end, y 32 to 63): the combo (x from 320 to 280 before the
  // right edge, y 43 to 61) and the edit's text area (from 270 to 124
  // before the right edge, y 42 to 61).
  static RECT ComboRect(HWND main) {
    RECT client;
    ::GetClientRect(main, &client);
    return RECT{client.right - 320, 43, client.right - 280, 61};
  }
  // The search edit's text area of the restored window.
  static RECT SearchTextArea(HWND main) {
    RECT client;
    ::GetClientRect(main, &client);
    return RECT{client.right - 270, 42, client.right - 124, 61};
  }

  // The visible tooltip windows of the program.
  std::vector<HWND> ShownToolTips() const {
    std::vector<HWND> tips;
    for (HWND hwnd : kimzu_test::ProcessWindows(ProcessId(), true)) {
      if (kimzu_test::ClassOf(hwnd) == L"tooltips_class32") tips.push_back(hwnd);
    }
    return tips;
  }

  // Rests the real pointer on title button |id| and checks that the
  // program's tooltip shows |tip| once the 400 ms delay has passed, and not
  // before.
  void ExpectToolTip(HWND main, int id, const wchar_t* tip) {
    const POINT at = MiddleOnScreen(main, TitleButtonRect(main, id));
    // Only a look taken well inside the delay says anything: on a busy
    // machine the pointer comes again from the empty body until one is.
    DWORD start = 0;
    DWORD looked = 0;
    bool early = false;
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (attempt > 0) {
        ASSERT_TRUE(PointerToBody(main));
        ASSERT_TRUE(WaitUntil([&] { return ShownToolTips().empty(); }, 5000));
      }
      start = ::GetTickCount();
      ASSERT_TRUE(MovePointer(at.x, at.y));
      ::Sleep(100);
      early = !ShownToolTips().empty();
      looked = ::GetTickCount() - start;
      if (looked < 300) break;
    }
    ASSERT_LT(looked, 300u) << "no look inside the delay in five attempts";
    EXPECT_FALSE(early) << "a tooltip " << looked << " ms after the pointer came";
    HWND shown = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
          const std::vector<HWND> tips = ShownToolTips();
          shown = tips.empty() ? nullptr : tips[0];
          return shown != nullptr;
        },
        10000))
        << "no tooltip for " << id;
    // The program hears of the pointer after |start|: the delay cannot have passed before.
    EXPECT_GE(::GetTickCount() - start, 350u);
    EXPECT_EQ(1u, ShownToolTips().size());
    EXPECT_EQ(std::wstring(tip), kimzu_test::TextOf(shown));
    // It stays while the pointer rests.
    ::Sleep(300);
    EXPECT_TRUE(::IsWindowVisible(shown));
  }
};

TEST_F(MainWindowE2ETest, ThePointerRestingOnATitleButtonShowsItsTooltipAfterTheDelay) {
  const HWND main = StartShown();
  ASSERT_NE(nullptr, main);
  RECT window;
  ::GetWindowRect(main, &window);
  ASSERT_FALSE(::PtInRect(&window, kParked)) << Text(window);
  EXPECT_TRUE(ShownToolTips().empty());
  const struct {
    int id;
    const wchar_t* tip;
  } buttons[] = {{kMinimizeButton, L"最小化"}, {kMaximizeButton, L"最大化"}, {kCloseButton, L"关闭"},
                 {101, L"设置"}, {120, L"反馈"}};
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.id);
    ExpectToolTip(main, b.id, b.tip);
    // Leaving the window hides it.
    ASSERT_TRUE(MovePointer(kParked.x, kParked.y));
    EXPECT_TRUE(WaitUntil([&] { return ShownToolTips().empty(); }, 5000));
  }
  // Places without a tooltip show none (not the last one again), however
  // long the pointer rests there: a tab (its text part has a delay but no
  // text) and the empty body, reached straight from a shown tooltip.
  ExpectToolTip(main, 120, L"反馈");
  const RECT firstTab = {178, 3, 268, 78};
  for (const POINT& at : {MiddleOnScreen(main, firstTab), BodyOnScreen(main)}) {
    SCOPED_TRACE(std::to_string(at.x) + "," + std::to_string(at.y));
    ASSERT_TRUE(MovePointer(at.x, at.y));
    ::Sleep(1200);
    EXPECT_TRUE(ShownToolTips().empty());
  }
  EXPECT_EQ(STILL_ACTIVE, kimzu_test::WaitForExit(process_.Get(), 0));
}

TEST_F(MainWindowE2ETest, TheRestoreButtonOfTheMaximisedWindowShowsItsTooltip) {
  const HWND main = StartShown();
  ASSERT_NE(nullptr, main);
  ClickButton(main, kMaximizeButton);
  ASSERT_TRUE(WaitUntil([&] { return ::IsZoomed(main) != FALSE; }, 5000));
  // The restore button's place is measured once the window has its final size.
  ASSERT_TRUE(WaitForSettledRect(main));
  ASSERT_TRUE(WaitUntil([&] { return Ink(Glyph(main, kRestoreButton)) >= 20; }, 5000));
  ExpectToolTip(main, kRestoreButton, L"还原");
  // The pointer moving on to the body hides it.
  ASSERT_TRUE(PointerToBody(main));
  EXPECT_TRUE(WaitUntil([&] { return ShownToolTips().empty(); }, 5000));
}

// The tab images (298-300) hold three 90 x 75 cells: selected (white at
// alpha 70), normal (clear) and hot (white at alpha 35), each with an opaque
// square of the tab's own colour at x 30-60, y 14-44. The tabs sit in a row
// from x 178, 90 wide, y 3 to 78, whatever the window's width.
const struct {
  int id;
  DWORD square;
} kTabs[] = {{241, 0x78DC8C}, {242, 0xFFC450}, {243, 0xF08282}};

// The rectangle of the |i|-th tab (0 to 2) in client coordinates.
RECT TabRect(int i) { return RECT{178 + 90 * i, 3, 268 + 90 * i, 78}; }

// The look of each tab as the screen shows it, as "241:selected 242:normal
// 243:normal": a point of each tab's clear area against the backdrop just
// left of the tab control on the same row (the backdrop changes only from
// row to row), and each tab's square.
std::string TabLooks(HWND main) {
  const RECT strip = {170, 0, 460, 80};
  RECT screen = strip;
  ::MapWindowPoints(main, nullptr, reinterpret_cast<POINT*>(&screen), 2);
  const Shot shot = ScreenShot(screen);
  if (shot.empty()) return "unreadable";
  std::string looks;
  for (int i = 0; i < 3; ++i) {
    const RECT r = TabRect(i);
    const int y = r.top + 5;
    const DWORD backdrop = shot.At(175 - strip.left, y);
    const DWORD seen = shot.At(r.left + 5 - strip.left, y);
    std::string look = Hex(seen) + " over " + Hex(backdrop);
    if (Distance(seen, backdrop) <= 3) look = "normal";
    if (Distance(seen, WhiteOver(backdrop, 35)) <= 3) look = "hot";
    if (Distance(seen, WhiteOver(backdrop, 70)) <= 3) look = "selected";
    const DWORD square = shot.At(r.left + 45 - strip.left, r.top + 30);
    if (square != kTabs[i].square) look += " square " + Hex(square);
    looks += (i > 0 ? " " : "") + std::to_string(kTabs[i].id) + ":" + look;
  }
  return looks;
}

TEST_F(MainWindowE2ETest, ClickingATabSelectsItAndTheOthersLoseTheSelectedLook) {
  const HWND main = StartShown();
  ASSERT_NE(nullptr, main);
  std::string looks;
  EXPECT_TRUE(WaitUntil([&] { return (looks = TabLooks(main)) == "241:normal 242:normal 243:normal"; }, 5000))
      << looks;
  // The pointer resting on a tab shows its hot look, until it moves on.
  const POINT onFirst = MiddleOnScreen(main, TabRect(0));
  ASSERT_TRUE(MovePointer(onFirst.x, onFirst.y));
  EXPECT_TRUE(WaitUntil([&] { return (looks = TabLooks(main)) == "241:hot 242:normal 243:normal"; }, 5000))
      << looks;
  ASSERT_TRUE(PointerToBody(main));
  EXPECT_TRUE(WaitUntil([&] { return (looks = TabLooks(main)) == "241:normal 242:normal 243:normal"; }, 5000))
      << looks;
  const struct {
    int clicked;
    const char* looks;
  } steps[] = {{1, "241:normal 242:selected 243:normal"},
               {0, "241:selected 242:normal 243:normal"},
               {2, "241:normal 242:normal 243:selected"},
               {2, "241:normal 242:normal 243:selected"},  // a selected tab stays selected
               {1, "241:normal 242:selected 243:normal"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(kTabs[step.clicked].id);
    ASSERT_TRUE(ClickIn(main, TabRect(step.clicked)));
    ASSERT_TRUE(PointerToBody(main));
    EXPECT_TRUE(WaitUntil([&] { return (looks = TabLooks(main)) == step.looks; }, 5000)) << looks;
  }
  EXPECT_EQ(STILL_ACTIVE, kimzu_test::WaitForExit(process_.Get(), 0));
}

}  // namespace

namespace {

// The visible child windows of |parent|.
std::vector<HWND> VisibleChildren(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = ::GetWindow(parent, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (::IsWindowVisible(child)) children.push_back(child);
  }
  return children;
}

// |parent|'s one visible child window; null when it has none or several.
HWND OnlyVisibleChild(HWND parent) {
  const std::vector<HWND> children = VisibleChildren(parent);
  return children.size() == 1 ? children[0] : nullptr;
}

// The window that has the keyboard focus on |hwnd|'s thread, or null.
HWND FocusOfThreadOf(HWND hwnd) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof(info);
  if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(hwnd, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

// The pixels of |shot| that are not pure white.
int NotWhite(const Shot& shot) {
  return static_cast<int>(std::count_if(shot.pixels.begin(), shot.pixels.end(), [](DWORD p) { return p != 0xFFFFFF; }));
}

TEST_F(MainWindowE2ETest, TheSearchBoxOpensANativeEditThatTakesTypedTextAndKeepsIt) {
  const HWND main = StartShown();
  ASSERT_NE(nullptr, main);
  const RECT area = SearchTextArea(main);
  // Idle and empty: the white field alone, no window over it.
  EXPECT_TRUE(VisibleChildren(main).empty());
  const Shot idle = Capture(main, area);
  ASSERT_FALSE(idle.empty());
  EXPECT_EQ(0, NotWhite(idle));

  // A click on the field opens a system edit window exactly over it.
  ASSERT_TRUE(ClickIn(main, area));
  HWND edit = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (edit = OnlyVisibleChild(main)) != nullptr; }, 5000));
  // A system edit answers edit messages (any other window answers 0).
  EXPECT_GT(::SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 0) << kimzu_test::ToUtf8(kimzu_test::ClassOf(edit));
  RECT placed;
  ::GetWindowRect(edit, &placed);
  const RECT wanted = OnScreen(main, area);
  EXPECT_TRUE(::EqualRect(&placed, &wanted)) << Text(placed) << " over " << Text(wanted);
  EXPECT_TRUE(kimzu_test::TextOf(edit).empty());
  EXPECT_TRUE(WaitUntil([&] { return FocusOfThreadOf(main) == edit; }, 5000));

  // What the keyboard types goes into it, Latin and Chinese alike.
  const std::wstring typed = L"Kimzu \x4F5C\x8005";
  ASSERT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == main; }, 5000));
  ASSERT_TRUE(kimzu_test::TypeText(typed));
  std::wstring text;
  EXPECT_TRUE(WaitUntil([&] { return (text = kimzu_test::TextOf(edit)) == typed; }, 5000))
      << kimzu_test::ToUtf8(text);

  // A click on the body takes the focus away: the window goes, the field
  // keeps the text and paints it itself.
  const POINT body = BodyOnScreen(main);
  ASSERT_TRUE(ClickAt(body.x, body.y));
  EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(edit) || !::IsWindowVisible(edit); }, 5000));
  EXPECT_TRUE(WaitUntil([&] { return FocusOfThreadOf(main) == main; }, 5000));
  int ink = 0;
  EXPECT_TRUE(WaitUntil([&] { return (ink = NotWhite(Capture(main, area))) >= 40; }, 5000)) << ink;

  // The next click opens it again on the kept text.
  ASSERT_TRUE(ClickIn(main, area));
  ASSERT_TRUE(WaitUntil([&] { return (edit = OnlyVisibleChild(main)) != nullptr; }, 5000));
  EXPECT_TRUE(WaitUntil([&] { return (text = kimzu_test::TextOf(edit)) == typed; }, 5000))
      << kimzu_test::ToUtf8(text);
  EXPECT_EQ(STILL_ACTIVE, kimzu_test::WaitForExit(process_.Get(), 0));
}

TEST_F(MainWindowE2ETest, TheSearchTypeDropDownListsBothTypesAndAClickChoosesTheAuthorType) {
  const HWND main = StartShown();
  ASSERT_NE(nullptr, main);
  const RECT combo = ComboRect(main);
  // Closed, it shows the title type.
  TypeShown shown;
  EXPECT_TRUE(WaitUntil([&] { return (shown = ShownType(Capture(main, combo))).type == kTitleType; }, 5000))
      << shown.Describe();

  // A click opens one new top-level window of the program under the combo,
  // as wide as it.
  const std::vector<HWND> before = kimzu_test::ProcessWindows(ProcessId(), true);
  ASSERT_TRUE(ClickIn(main, combo));
  HWND list = nullptr;
  ASSERT_TRUE(WaitUntil(
      [&] {
        std::vector<HWND> added;
        for (HWND hwnd : kimzu_test::ProcessWindows(ProcessId(), true)) {
          if (std::find(before.begin(), before.end(), hwnd) == before.end()) added.push_back(hwnd);
        }
        list = added.size() == 1 ? added[0] : nullptr;
        return list != nullptr;
      },
      5000));
  RECT placed;
  ::GetWindowRect(list, &placed);
  const RECT under = OnScreen(main, combo);
  EXPECT_EQ(under.left, placed.left) << Text(placed);
  EXPECT_EQ(under.bottom, placed.top) << Text(placed);
  EXPECT_EQ(under.right - under.left, placed.right - placed.left) << Text(placed);
  ASSERT_GE(placed.bottom - placed.top, 47) << Text(placed);

  // It lists the title type above the author type: two rows of 22 inside a
  // 2-pixel inset, 1 apart.
  const struct {
    int top;
    const wchar_t* type;
  } rows[] = {{2, kTitleType}, {25, kAuthorType}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.top);
    const RECT item = {placed.left + 2, placed.top + row.top, placed.right - 2, placed.top + row.top + 22};
    EXPECT_TRUE(WaitUntil([&] { return (shown = ShownType(ScreenShot(item))).type == row.type; }, 5000))
        << shown.Describe();
  }

  // A click on the author type closes the list, and the combo shows it.
  ASSERT_TRUE(ClickAt(placed.left + 20, placed.top + 25 + 11));
  EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(list) || !::IsWindowVisible(list); }, 5000));
  ASSERT_TRUE(PointerToBody(main));
  EXPECT_TRUE(WaitUntil([&] { return (shown = ShownType(Capture(main, combo))).type == kAuthorType; }, 5000))
      << shown.Describe();
  EXPECT_EQ(STILL_ACTIVE, kimzu_test::WaitForExit(process_.Get(), 0));
}

}  // namespace
