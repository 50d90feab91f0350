// The update dialog of the shipped Kimzu.exe on a Windows whose ANSI code
// page is 1252: the release notes pass through an ANSI temporary file, so
// Chinese characters cannot survive, but the rest of the offer must, and
// nothing may break.
#include "tests/app/MainWindowFixture.h"

namespace {

TEST_F(MainWindowTest, WesternCodePageDegradesChineseNotesSafely) {
  ASSERT_EQ(1252u, ::GetACP());
  QueueAnswer(kOffer);
  Start();
  const HWND dialog = WaitForDialog();
  ASSERT_NE(nullptr, dialog);
  wchar_t text[2048] = {};
  ::SendDlgItemMessageW(dialog, 2037, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(text));
  const std::wstring shown(text);
  // The program's own texts are wide strings and stay intact.
  EXPECT_NE(std::wstring::npos, shown.find(L"\x3000\x3000版本号: 1.0.0.10\r\n")) << shown;
  EXPECT_NE(std::wstring::npos, shown.find(L"\x3000\x3000发布日期: 2026-12-01\r\n")) << shown;
  // Each Chinese character of the note becomes the replacement "_"; the Latin note survives.
  EXPECT_NE(std::wstring::npos, shown.find(L"        1.____\r\n        2.faster\r\n")) << shown;
  ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
  ASSERT_TRUE(FakesEnded());
  EXPECT_TRUE(Started(L"updater").empty());
}

}  // namespace
