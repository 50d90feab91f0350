// Tests of version records and version comparison.
#include "app/Version.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace Tessera {
namespace {

struct VersionCase {
  const wchar_t* first;
  const wchar_t* second;
  int expected;
};

class CompareVersionsTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(CompareVersionsTest, Compares) {
  const VersionCase& c = GetParam();
  EXPECT_EQ(c.expected, CompareVersions(c.first, c.second)) << c.first << " vs " << c.second;
}

INSTANTIATE_TEST_SUITE_P(Cases, CompareVersionsTest,
                         ::testing::Values(VersionCase{L"1.0.0.2", L"1.0.0.1", kFirstIsNewer},
                                           VersionCase{L"1.0.0.1", L"1.0.1.0", kFirstIsOlder},
                                           VersionCase{L"1.0.0.1", L"1.0.0.1", kVersionsEqual},
                                           VersionCase{L"1.0", L"1.0.0.5", kVersionsEqual},
                                           VersionCase{L"1.0.0", L"1.0.0.7", kVersionsEqual},
                                           VersionCase{L"1.10", L"1.9", kFirstIsNewer},
                                           VersionCase{L"2", L"1.9.9", kFirstIsNewer},
                                           VersionCase{L"1.2", L"2.0.0", kFirstIsOlder},
                                           VersionCase{L" 3.1", L"3.01", kVersionsEqual},
                                           VersionCase{L"1.x.5", L"1.0.4", kFirstIsNewer},
                                           VersionCase{L"", L"0.0.1", kVersionsEqual},
                                           VersionCase{L"-1.0", L"0.0", kFirstIsOlder},
                                           VersionCase{L"99999999999.0", L"2147483647.1", kFirstIsOlder},
                                           // Old resource templates write versions with commas.
                                           VersionCase{L"1.0.0.3", L"1, 0, 0, 2", kFirstIsNewer},
                                           VersionCase{L"1, 0, 0, 3", L"1, 0, 0, 2", kFirstIsNewer},
                                           VersionCase{L"1.0.0.1", L"1, 0, 0, 2", kFirstIsOlder},
                                           VersionCase{L"1,0,0,2", L"1.0.0.2", kVersionsEqual},
                                           VersionCase{L"2.0", L"1 ,9", kFirstIsNewer},
                                           VersionCase{L"1.2,5", L"1,2.4", kFirstIsNewer}),
                         [](const ::testing::TestParamInfo<VersionCase>& info) {
                           return "Case" + std::to_string(info.index);
                         });

struct RecordCase {
  const char* folder;
  const wchar_t* fileVersion;
};

TEST(GetFileVersionString, ReadsTheFakesVersionRecords) {
  for (const RecordCase& c : {RecordCase{"velmo-1.0.0.1", L"1.0.0.1"}, RecordCase{"velmo-2.5.3.10", L"2.5.3.10"},
                              RecordCase{"velmo-none", L""}, RecordCase{"velmo-commas", L"1, 0, 0, 2"}}) {
    const std::wstring exe = kimzu_test::BuildPath(std::string("tests/fakes/") + c.folder + "/Velmo.exe");
    EXPECT_EQ(c.fileVersion, GetFileVersionString(exe, L"FileVersion")) << c.folder;
  }
  const std::wstring velmo = kimzu_test::BuildPath("tests/fakes/velmo-2.5.3.10/Velmo.exe");
  EXPECT_EQ(L"VelmoTV \x9605\x8BFB\x5668", GetFileVersionString(velmo, L"FileDescription"));
  EXPECT_EQ(L"", GetFileVersionString(velmo, L"NoSuchValue"));
  EXPECT_EQ(L"", GetFileVersionString(kimzu_test::BuildPath("tests/fakes/missing.exe"), L"FileVersion"));
  EXPECT_EQ(L"1.0.0.1", GetFileVersionString(kimzu_test::ShipExe(), L"FileVersion"));
}

}  // namespace
}  // namespace Tessera
