// Tests of the program starters, observed through the recording fakes.
#include "app/Shell.h"

#include <gtest/gtest.h>

#include "base/Files.h"
#include "tests/support/TestSupport.h"

namespace Tessera {
namespace {

using kimzu_test::ReadLogLines;
using kimzu_test::ScopedEnv;
using kimzu_test::TempDir;
using kimzu_test::WaitUntil;

// Each test gets a log of its own; every fake started meanwhile writes there.
class ShellTest : public ::testing::Test {
 protected:
  ShellTest() : log_(dir_.Join(L"fakes.log")), env_(L"KIMZU_FAKE_LOG", log_) {}

  // Waits until the log holds |count| lines and returns them.
  std::vector<std::wstring> WaitForLines(size_t count) {
    WaitUntil([&] { return ReadLogLines(log_).size() >= count; }, 15000);
    return ReadLogLines(log_);
  }

  TempDir dir_;
  std::wstring log_;
  ScopedEnv env_;
};

TEST_F(ShellTest, OpenInBrowserHandsTheAddressToTheAssociatedBrowser) {
  const std::wstring address = L"http://127.0.0.1/?channel_code=034174&channel_key=abc";
  EXPECT_TRUE(OpenInBrowser(address));
  const auto lines = WaitForLines(1);
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(0u, lines[0].find(L"browser\t"));
  EXPECT_NE(std::wstring::npos, lines[0].find(L"\"" + address + L"\"")) << lines[0];
}

TEST_F(ShellTest, OpenInBrowserFallsBackToInternetExplorer) {
  // No program is associated with this scheme, so the first call fails and the
  // browser in the program-files folder (our fake in the test prefix) gets it.
  const std::wstring target = L"kimzu-unknown-scheme:page";
  EXPECT_TRUE(OpenInBrowser(target));
  const auto lines = WaitForLines(1);
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::wstring::npos, lines[0].find(L"Internet Explorer\\iexplore.exe")) << lines[0];
  EXPECT_NE(std::wstring::npos, lines[0].find(target)) << lines[0];
}

TEST_F(ShellTest, RunElevatedStartsTheProgramWithItsParameters) {
  const std::wstring updater = kimzu_test::BuildPath("tests/fakes/VelmoUpdater.exe");
  EXPECT_GT(RunElevated(updater, L"--from kimzu"), 32);
  const auto lines = WaitForLines(1);
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(0u, lines[0].find(L"updater\t"));
  EXPECT_NE(std::wstring::npos, lines[0].find(L"--from kimzu")) << lines[0];

  EXPECT_LE(RunElevated(dir_.Join(L"missing.exe"), L""), 32);
}

TEST_F(ShellTest, RunWithConvertDbHandsBackTheProcess) {
  const std::wstring reader = kimzu_test::BuildPath("tests/fakes/velmo-1.0.0.1/Velmo.exe");
  ScopedEnv exitCode(L"KIMZU_FAKE_EXIT", L"7");
  UniqueHandle process;
  ASSERT_TRUE(RunWithConvertDb(reader, &process));
  ASSERT_TRUE(process.IsValid());
  EXPECT_EQ(7u, kimzu_test::WaitForExit(process.Get(), 15000));  // the handle is the reader's own
  auto lines = WaitForLines(1);
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(0u, lines[0].find(L"reader\t"));
  EXPECT_NE(std::wstring::npos, lines[0].find(L" -convertdb")) << lines[0];

  EXPECT_TRUE(RunWithConvertDb(reader, nullptr));
  lines = WaitForLines(2);
  EXPECT_EQ(2u, lines.size());

  UniqueHandle none;
  EXPECT_FALSE(RunWithConvertDb(dir_.Join(L"missing.exe"), &none));
  EXPECT_FALSE(none.IsValid());
}

// The verb depends on the system version. Wine starts programs directly
// whatever the verb, so the choice is observed in a probe program run once
// as Windows XP (5.1) and once as Windows 7 (6.1).
TEST(ElevationVerb, DependsOnTheReportedSystemVersion) {
  struct Case {
    const wchar_t* exeName;
    const wchar_t* wineVersion;
    const wchar_t* expected;
  };
  TempDir dir;
  for (const Case& c : {Case{L"verb_probe_xp.exe", L"winxp", L"5.1 default"},
                        Case{L"verb_probe_7.exe", L"win7", L"6.1 runas"}}) {
    const std::wstring exe = dir.Join(c.exeName);
    ASSERT_TRUE(::CopyFileW(kimzu_test::BuildPath("tests/verb_probe.exe").c_str(), exe.c_str(), FALSE));
    const std::wstring key = std::wstring(L"Software\\Wine\\AppDefaults\\") + c.exeName;
    HKEY hkey = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                               nullptr, &hkey, nullptr));
    ::RegSetValueExW(hkey, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.wineVersion),
                     static_cast<DWORD>((wcslen(c.wineVersion) + 1) * sizeof(wchar_t)));
    ::RegCloseKey(hkey);

    const std::wstring out = dir.Join(std::wstring(c.exeName) + L".txt");
    UniqueHandle process = kimzu_test::StartProgram(exe, L"\"" + out + L"\"");
    ASSERT_TRUE(process.IsValid());
    EXPECT_EQ(0u, kimzu_test::WaitForExit(process.Get(), 15000));
    ::RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
    EXPECT_EQ(c.expected, kimzu_test::FromUtf8(kimzu_test::ReadFileBytesOrEmpty(out))) << c.exeName;
  }
}

}  // namespace
}  // namespace Tessera
