// Tests of set.ini and the install paths, with real files in the prefix's
// application-data folder.
#include "app/Settings.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "base/Files.h"
#include "tests/support/TestSupport.h"

namespace Tessera {
namespace {

// Tests for the settings module: they check that the data-folder and set.ini paths are built from
// the roaming application-data folder and that program paths are built from the test module's own
// folder. Most tests write real set.ini files and then check each reader's defaults and range
// rules. The fixture deletes the velmo folder before and after each test, and flushes the profile
// functions' cached copy before every raw write, so later reads see the bytes on disk. IsCheckDue
// and CurrentTime32 are checked against fixed cases and the system clock.
std::wstring AppData() {
  wchar_t buffer[MAX_PATH] = {};
  ::SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_APPDATA, FALSE);
  return buffer;
}

// Every test starts without a data folder and leaves none behind.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { RemoveDataFolder(); }
  void TearDown() override { RemoveDataFolder(); }

  static void RemoveDataFolder() {
    // Drop whatever the profile functions keep of the file in memory.
    ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, GetSettingsFilePath().c_str());
    kimzu_test::RemoveTree(AppData() + L"\\velmo");
  }

  // Writes set.ini with |content| (making the data folder).
  static void WriteSettings(const std::string& content) {
    ::CreateDirectoryW((AppData() + L"\\velmo").c_str(), nullptr);
    ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, GetSettingsFilePath().c_str());
    // ASSERT_TRUE in a void helper only returns from the helper, so a failed write is reported but
    // the calling test keeps running.
    ASSERT_TRUE(kimzu_test::WriteWholeFile(GetSettingsFilePath(), content));
  }
};

TEST_F(SettingsTest, PathsAreBuiltFromAppDataAndTheProgramFolder) {
  EXPECT_EQ(AppData() + L"\\velmo\\", GetDataFolder());
  EXPECT_EQ(AppData() + L"\\velmo\\set.ini", GetSettingsFilePath());

  const std::wstring self = GetModuleFilePath();
  // Keeping up to and including the last backslash gives the folder with its trailing separator,
  // e.g. C:\Velmo\a.exe gives C:\Velmo\.
  const std::wstring folder = self.substr(0, self.find_last_of(L'\\') + 1);
  EXPECT_EQ(folder, GetInstallFolder());
  EXPECT_EQ(folder + L"Velmo.exe", GetReaderProgramPath());
  EXPECT_EQ(folder + L"VelmoUpdater.exe", GetUpdaterProgramPath());
  EXPECT_EQ(L"1.0.0.1", GetClientVersion());
}

TEST(InstallFolderProgram, AnUnknownFolderHasNoPrograms) {
  EXPECT_EQ(L"C:\\Velmo\\Velmo.exe", InstallFolderProgram(L"C:\\Velmo\\", L"Velmo.exe"));
  // Not the bare name, which the shell would look for in the current folder
  // and the PATH.
  EXPECT_EQ(L"", InstallFolderProgram(L"", L"VelmoUpdater.exe"));
  EXPECT_EQ(L"", InstallFolderProgram(L"", L"Velmo.exe"));
}

TEST_F(SettingsTest, MissingFileGivesTheDefaults) {
  ASSERT_FALSE(FileOrFolderExists(GetDataFolder()));
  EXPECT_FALSE(ReadCheckUpdateAutoDown());
  EXPECT_EQ(0, ReadLastCheckUpdateDate());
  EXPECT_EQ(7, ReadAutoUpdateTime());
  EXPECT_TRUE(ReadRunUpdate());
  EXPECT_TRUE(IsUpdateCheckDue());  // never checked: due at once
}

TEST_F(SettingsTest, MissingKeysAndOtherSectionsGiveTheDefaults) {
  // Keys under [Other] must be ignored, which shows the readers look only in [General].
  WriteSettings("[Other]\r\nAutoUpdateTime=3\r\nRunUpdate=0\r\n[General]\r\nUnrelated=1\r\n");
  EXPECT_EQ(7, ReadAutoUpdateTime());
  EXPECT_TRUE(ReadRunUpdate());
  EXPECT_EQ(0, ReadLastCheckUpdateDate());
  EXPECT_FALSE(ReadCheckUpdateAutoDown());
}

// One raw string written to all four keys, with the value each reader should return for it.
struct RangeCase {
  const char* value;
  int autoUpdateTime;
  int lastCheck;
  bool runUpdate;
  bool autoDown;
};

class SettingsRangeTest : public SettingsTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(SettingsRangeTest, AppliesTheRangeRules) {
  const RangeCase& c = GetParam();
  const std::string v = c.value;
  WriteSettings("[General]\r\nAutoUpdateTime=" + v + "\r\nLastCheckUpdateDate=" + v + "\r\nRunUpdate=" + v +
                "\r\nCheckUpdateAutoDown=" + v + "\r\n");
  EXPECT_EQ(c.autoUpdateTime, ReadAutoUpdateTime()) << v;
  EXPECT_EQ(c.lastCheck, ReadLastCheckUpdateDate()) << v;
  EXPECT_EQ(c.runUpdate, ReadRunUpdate()) << v;
  EXPECT_EQ(c.autoDown, ReadCheckUpdateAutoDown()) << v;
}

// Taken together, these cases show that AutoUpdateTime is clamped to 0..99 (150 gives 99, -3 gives
// 0). LastCheckUpdateDate drops negatives to 0 but keeps large values. RunUpdate is true only for
// exactly 1, and CheckUpdateAutoDown is true for any nonzero value, including -3.
INSTANTIATE_TEST_SUITE_P(Values, SettingsRangeTest,
                         ::testing::Values(RangeCase{"0", 0, 0, false, false}, RangeCase{"1", 1, 1, true, true},
                                           RangeCase{"2", 2, 2, false, true}, RangeCase{"99", 99, 99, false, true},
                                           RangeCase{"150", 99, 150, false, true},
                                           RangeCase{"-3", 0, 0, false, true},
                                           RangeCase{"1700000000", 99, 1700000000, false, true}),
                         [](const ::testing::TestParamInfo<RangeCase>& info) {
                           std::string name = info.param.value;
                           // Test names may hold only letters, digits and underscores, so "-3"
                           // becomes Minus3 and "150" becomes Value150.
                           return name[0] == '-' ? "Minus" + name.substr(1) : "Value" + name;
                         });

TEST(IsCheckDue, StrictlyMoreThanTheInterval) {
  struct Case {
    int now;
    int last;
    int days;
    bool due;
  };
  const int day = 86400;
  // Due only when now minus last exceeds days times 86400. Exactly 7 days is not due, and one
  // second more is. A last check after now is never due. The final case, where now minus last
  // would overflow a 32-bit int, must also come out not due.
  for (const Case& c : {Case{1000000, 1000000 - 7 * day, 7, false}, Case{1000001, 1000000 - 7 * day, 7, true},
                        Case{1000000, 0, 7, true}, Case{500, 501, 0, false}, Case{501, 500, 0, true},
                        Case{500, 500, 0, false}, Case{100, 200, 7, false},
                        Case{1000000 + 99 * day, 1000000, 99, false}, Case{-2147483647, 2147483000, 0, false}}) {
    EXPECT_EQ(c.due, IsCheckDue(c.now, c.last, c.days)) << c.now << " " << c.last << " " << c.days;
  }
}

TEST_F(SettingsTest, DueTestUsesTheStoredValues) {
  // The clock is read once. The 60-second margins below keep each result stable while the test
  // runs.
  const int now = CurrentTime32();
  const auto withLastCheck = [&](int last, int days) {
    WriteSettings("[General]\r\nLastCheckUpdateDate=" + std::to_string(last) + "\r\nAutoUpdateTime=" +
                  std::to_string(days) + "\r\n");
    return IsUpdateCheckDue();
  };
  EXPECT_TRUE(withLastCheck(now - 2 * 86400 - 60, 2));
  EXPECT_FALSE(withLastCheck(now - 2 * 86400 + 60, 2));
  EXPECT_FALSE(withLastCheck(now + 3600, 0));  // a last check in the future is never due
  // With an interval of 0 days, any last check in the past is due.
  EXPECT_TRUE(withLastCheck(now - 5, 0));
}

TEST(CurrentTime32, MatchesTheSystemClock) {
  SYSTEMTIME st;
  ::GetSystemTime(&st);
  // Days since 1970 from the calendar date, by the civil-from-days formula.
  const int y = st.wYear - (st.wMonth <= 2);
  // Each 400-year era has 146097 days. Worked example for 1970-03-01: y=1970, era=4, yoe=370,
  // mp=0, doy=0, doe=135139, which gives days = 584388 + 135139 - 719468 = 59.
  const int era = y / 400;
  const int yoe = y - era * 400;
  // This shifts months so March is 0 and February is last, which puts the leap day at the end of
  // the counted year.
  const int mp = (st.wMonth + 9) % 12;
  const int doy = (153 * mp + 2) / 5 + st.wDay - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const long long days = static_cast<long long>(era) * 146097 + doe - 719468;
  const long long expected = days * 86400 + st.wHour * 3600 + st.wMinute * 60 + st.wSecond;
  // The two clock reads happen at slightly different moments, so up to two seconds of difference
  // is allowed.
  EXPECT_NEAR(static_cast<double>(expected), static_cast<double>(CurrentTime32()), 2.0);
}

TEST_F(SettingsTest, WritesTheLastCheckTime) {
  ::CreateDirectoryW((AppData() + L"\\velmo").c_str(), nullptr);
  WriteLastCheckUpdateDate(1765540000);
  EXPECT_EQ(1765540000, ReadLastCheckUpdateDate());
  ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, GetSettingsFilePath().c_str());
  // The flush just above writes the cached entry to disk, so the raw bytes include the new key.
  const std::string content = kimzu_test::ReadFileBytesOrEmpty(GetSettingsFilePath());
  EXPECT_NE(std::string::npos, content.find("[General]")) << content;
  EXPECT_NE(std::string::npos, content.find("LastCheckUpdateDate=1765540000")) << content;
}

TEST_F(SettingsTest, WriteWithoutDataFolderFailsQuietly) {
  // The write must fail without an error or exception when the data folder does not exist.
  WriteLastCheckUpdateDate(42);
  ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, GetSettingsFilePath().c_str());
  EXPECT_FALSE(FileOrFolderExists(GetDataFolder()));  // the program never makes the folder
  EXPECT_EQ(0, ReadLastCheckUpdateDate());
}

}  // namespace
}  // namespace Tessera
