// Tests of the start-up helpers: the title rule, the home page address and
// the benchmark's start-up marks.
#include "app/VelmoApp.h"

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "app/StartupMark.h"

#include "tests/support/TestSupport.h"

namespace Tessera {
namespace {

using kimzu_test::DataModule;

TEST(LoadWindowTitle, FollowsTheStringTableOfTheModule) {
  DataModule kimzu(kimzu_test::ShipExe());
  ASSERT_NE(nullptr, kimzu.get());
  EXPECT_EQ(L"VelmoTV", LoadWindowTitle(kimzu.get()));

  // This test program has string 1000, in the same block as 1001, but not 1001.
  EXPECT_EQ(L"", LoadWindowTitle(::GetModuleHandleW(nullptr)));

  // The fake browser has no strings at all.
  DataModule browser(kimzu_test::BuildPath("tests/fakes/fake_browser.exe"));
  ASSERT_NE(nullptr, browser.get());
  EXPECT_EQ(L"1001", LoadWindowTitle(browser.get()));
}

TEST(HomePageAddress, IsPlainHttpWithBothChannelKeysInOrder) {
  // The tests are built with the default home host, 127.0.0.1.
  EXPECT_EQ(L"http://127.0.0.1/?channel_code=034174&channel_key=5e0c3a9d71b24f86a0d9c3e2b7f41a68", HomePageAddress());
}

ULONGLONG FileTimeNow() {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  return (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

TEST(StartupMark, WritesTheTimeAndTheWorkingSetOnlyWhenAsked) {
  kimzu_test::TempDir dir;
  const std::wstring file = dir.Join(L"marks.txt");
  kimzu_test::ScopedEnv env(L"KIMZU_STARTUP_MARK", file);

  const ULONGLONG before = FileTimeNow();
  WriteStartupMark("skin");
  const ULONGLONG after = FileTimeNow();
  WriteStartupWorkingSet("check");
  const std::string longStep(200, 'a');
  WriteStartupMark(longStep.c_str());

  const std::string text = kimzu_test::ReadFileBytesOrEmpty(file);
  char name[256] = {};
  unsigned long high = 0, low = 0, current = 0, peak = 0;
  int used = 0;
  ASSERT_EQ(3, std::sscanf(text.c_str(), "%255s %lu %lu%n", name, &high, &low, &used)) << text;
  EXPECT_STREQ("skin", name);
  const ULONGLONG at = (static_cast<ULONGLONG>(high) << 32) | low;
  EXPECT_GE(at, before);
  EXPECT_LE(at, after);
  const char* rest = text.c_str() + used;
  ASSERT_EQ(3, std::sscanf(rest, "%255s %lu %lu%n", name, &current, &peak, &used)) << text;
  EXPECT_STREQ("check.ws", name);
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof(counters);
  ASSERT_TRUE(::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters)));
  EXPECT_GT(current, 0ul);
  EXPECT_GE(peak, current);
  EXPECT_LE(peak, counters.PeakWorkingSetSize);
  // An over-long step name is cut, not written past the line.
  rest += used;
  ASSERT_EQ(3, std::sscanf(rest, "%255s %lu %lu", name, &high, &low)) << text;
  EXPECT_EQ(std::string(40, 'a'), name);

  // Without the variable nothing is written.
  ASSERT_TRUE(::DeleteFileW(file.c_str()));
  ASSERT_TRUE(::SetEnvironmentVariableW(L"KIMZU_STARTUP_MARK", nullptr));
  WriteStartupMark("skin");
  WriteStartupWorkingSet("check");
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(file.c_str()));
}

}  // namespace
}  // namespace Tessera
