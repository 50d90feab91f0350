// Tests of version records and version comparison.
#include "app/Version.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace Tessera {
namespace {

// One comparison: two version strings and the kFirstIsNewer, kFirstIsOlder or kVersionsEqual
// result expected.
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
                           // Rows are named Case0, Case1 and so on, in table order.
                           return "Case" + std::to_string(info.index);
                         });

struct RecordCase {
  const char* folder;
  const wchar_t* fileVersion;
};

// The value is returned as written in the record: the comma-written version is not turned into
// dots, and a file without a record, a value it lacks or a missing file each give "".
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

// The version record as the platform hands it out, cut to the record's own
// length (the platform may add room of its own after it); empty when none.
std::vector<unsigned char> PlatformRecord(const std::wstring& file) {
  DWORD unused = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &unused);
  // Below 2 bytes, including the 0 returned on failure, there is no length word to read, so the
  // record counts as absent.
  if (size < 2) return {};
  std::vector<unsigned char> record(size);
  if (!::GetFileVersionInfoW(file.c_str(), 0, size, record.data())) return {};
  // The record's first word holds its own length, low byte first: bytes 0x5C 0x03 give 0x035C,
  // which is 860.
  const size_t length = record[0] | (record[1] << 8);
  // The min keeps a length larger than the buffer from growing the vector past what the platform
  // filled.
  record.resize(std::min<size_t>(length, size));
  return record;
}

TEST(ReadVersionRecord, ReadsTheSameRecordAsThePlatform) {
  const std::string programs[] = {"tests/fakes/velmo-1.0.0.1/Velmo.exe", "tests/fakes/velmo-2.5.3.10/Velmo.exe",
                                  "tests/fakes/velmo-commas/Velmo.exe", "tests/fakes/VelmoUpdater.exe"};
  for (const std::string& program : programs) {
    const std::wstring file = kimzu_test::BuildPath(program);
    const std::vector<unsigned char> expected = PlatformRecord(file);
    // Filled with three 1-bytes so that each result shows ReadVersionRecord replaces the contents,
    // leaving the vector empty when the updater has no record.
    std::vector<unsigned char> record(3, 1);
    // The updater has no version record: neither finds one.
    EXPECT_EQ(!expected.empty(), ReadVersionRecord(file, record)) << program;
    EXPECT_EQ(expected, record) << program;
  }
  std::vector<unsigned char> record;
  ASSERT_TRUE(ReadVersionRecord(kimzu_test::ShipExe(), record));
  EXPECT_FALSE(record.empty());
  EXPECT_EQ(PlatformRecord(kimzu_test::ShipExe()), record);
}

// A damaged program: the bytes of a real one with one field overwritten.
struct DamageCase {
  const char* what;
  // Overwrites the field in |bytes|, given the PE header's and the resource
  // section's file offsets.
  void (*damage)(std::string& bytes, size_t pe, size_t resources);
};

// Writes the value low byte first and skips any word that would end past the string, so damage
// aimed at a file that is already cut short writes nothing out of range.
void PutWord(std::string& bytes, size_t at, unsigned value) {
  if (at + 2 > bytes.size()) return;
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// Low word at |at|, high word at |at| + 2, so the dword is little-endian too.
void PutDword(std::string& bytes, size_t at, unsigned value) {
  PutWord(bytes, at, value & 0xFFFF);
  PutWord(bytes, at + 2, value >> 16);
}

TEST(ReadVersionRecord, DamagedProgramsAreLeftToThePlatformWithoutHarm) {
  const std::wstring source = kimzu_test::BuildPath("tests/fakes/velmo-1.0.0.1/Velmo.exe");
  const std::string original = kimzu_test::ReadFileBytesOrEmpty(source);
  ASSERT_GT(original.size(), 1024u);
  const auto dword = [&](size_t at) {
    return static_cast<unsigned char>(original[at]) | (static_cast<unsigned char>(original[at + 1]) << 8) |
           (static_cast<unsigned char>(original[at + 2]) << 16) |
           (static_cast<unsigned>(static_cast<unsigned char>(original[at + 3])) << 24);
  };
  // The DOS header field at 0x3C gives the file offset of the PE signature.
  const size_t pe = dword(0x3C);
  // Only the low bytes are read: the section count sits at signature + 6 and the optional header's
  // size at signature + 20.
  const unsigned sectionCount = static_cast<unsigned char>(original[pe + 6]);
  const size_t optionalSize = static_cast<unsigned char>(original[pe + 20]);
  size_t resources = 0;
  for (unsigned i = 0; i < sectionCount; ++i) {
    // Section headers follow the 4-byte signature, the 20-byte file header and the optional
    // header, 40 bytes each; the raw-data file offset sits 20 bytes into a header.
    const size_t header = pe + 24 + optionalSize + i * 40;
    if (original.compare(header, 5, ".rsrc") == 0) resources = dword(header + 20);
  }
  ASSERT_NE(0u, resources);

  // "no MZ" writes the two signature bytes swapped, and "no PE signature" changes its first
  // letter. pe + 24 is the optional header's magic. In a PE32 optional header the data directories
  // start at offset 96, and the resource entry is 16 bytes in. r + 12 and r + 14 are the named and
  // numbered entry counts of the root resource directory, whose 8-byte entries begin at r + 16.
  const DamageCase cases[] = {
      {"cut after the DOS header", [](std::string& b, size_t, size_t) { b.resize(70); }},
      {"cut inside the resources", [](std::string& b, size_t, size_t r) { b.resize(r + 24); }},
      {"no MZ", [](std::string& b, size_t, size_t) { PutWord(b, 0, 0x4D5A); }},
      {"PE header beyond the file", [](std::string& b, size_t, size_t) { PutDword(b, 0x3C, 0xFFFFFFF0u); }},
      {"no PE signature", [](std::string& b, size_t pe, size_t) { PutDword(b, pe, 0x00004551); }},
      {"no sections", [](std::string& b, size_t pe, size_t) { PutWord(b, pe + 6, 0); }},
      {"too many sections", [](std::string& b, size_t pe, size_t) { PutWord(b, pe + 6, 0xFFFF); }},
      {"unknown optional header", [](std::string& b, size_t pe, size_t) { PutWord(b, pe + 24, 0x107); }},
      {"short optional header", [](std::string& b, size_t pe, size_t) { PutWord(b, pe + 20, 40); }},
      {"resources at the end of the address space",
       [](std::string& b, size_t pe, size_t) { PutDword(b, pe + 24 + 96 + 16, 0xFFFFFFF8u); }},
      {"a huge resource type count", [](std::string& b, size_t, size_t r) { PutWord(b, r + 12, 0xFFFF); PutWord(b, r + 14, 0xFFFF); }},
      {"types point outside the section",
       [](std::string& b, size_t, size_t r) {
         // Only the low bytes of the two counts are read; the loop then points each entry's second
         // dword past the section.
         const unsigned named = static_cast<unsigned char>(b[r + 12]);
         const unsigned ids = static_cast<unsigned char>(b[r + 14]);
         for (unsigned i = 0; i < named + ids; ++i) PutDword(b, r + 16 + i * 8 + 4, 0xFFFFFFF0u);
       }},
  };
  kimzu_test::TempDir dir;
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = original;
    c.damage(bytes, pe, resources);
    // Makes sure the damage changed the bytes; a field already holding the written value would
    // leave the case testing nothing.
    ASSERT_NE(original, bytes);
    const std::wstring file = dir.Join(L"Velmo.exe");
    // Each case rewrites the same Velmo.exe from scratch, so no damage carries over into the next
    // case.
    HANDLE out = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, out);
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ::CloseHandle(out);
    std::vector<unsigned char> record(3, 1);
    EXPECT_FALSE(ReadVersionRecord(file, record));
    // On failure the prefilled vector must come back empty.
    EXPECT_TRUE(record.empty());
    // What the platform makes of the file is the answer: nothing, or the record it still finds.
    const std::wstring value = GetFileVersionString(file, L"FileVersion");
    // The platform decides what the file still holds: if it finds no record the value must be
    // empty, otherwise it must be the source's 1.0.0.1.
    EXPECT_EQ(PlatformRecord(file).empty() ? std::wstring() : std::wstring(L"1.0.0.1"), value);
  }

  // Not a program at all, and no file.
  const std::wstring text = dir.Join(L"notes.txt");
  HANDLE out = ::CreateFileW(text.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, out);
  DWORD written = 0;
  // A few text bytes that are not a program.
  ASSERT_TRUE(::WriteFile(out, "[velmo]\r\n", 9, &written, nullptr));
  ::CloseHandle(out);
  std::vector<unsigned char> record;
  EXPECT_FALSE(ReadVersionRecord(text, record));
  EXPECT_FALSE(ReadVersionRecord(dir.Join(L"missing.exe"), record));
  // A real program without a version record also counts as not found.
  EXPECT_FALSE(ReadVersionRecord(kimzu_test::BuildPath("tests/fakes/velmo-none/Velmo.exe"), record));
}

}  // namespace
}  // namespace Tessera
