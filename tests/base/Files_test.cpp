// Tests of the file, folder, path and INI helpers and of TempFile.
#include "base/Files.h"

#include <gtest/gtest.h>

#include "base/Handles.h"
#include "tests/support/TestSupport.h"

namespace Tessera {
namespace {

using kimzu_test::TempDir;

// --- Paths -------------------------------------------------------------------------

struct JoinCase {
  const wchar_t* folder;
  const wchar_t* name;
  const wchar_t* joined;
};

class JoinPathTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinPathTest, Joins) {
  const JoinCase& c = GetParam();
  EXPECT_EQ(c.joined, JoinPath(c.folder, c.name)) << c.folder << " + " << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, JoinPathTest,
                         ::testing::Values(JoinCase{L"C:\\A\\", L"\\b.exe", L"C:\\A\\b.exe"},
                                           JoinCase{L"C:\\A", L"D:\\b.exe", L"D:\\b.exe"},
                                           JoinCase{L"C:\\A", L"b.exe", L"C:\\A\\b.exe"},
                                           JoinCase{L"C:\\A//\\", L"/\\sub\\b.exe", L"C:\\A\\sub\\b.exe"},
                                           JoinCase{L"\"C:\\Program Files\\\"", L"\"x\\y.exe\"",
                                                    L"C:\\Program Files\\x\\y.exe"},
                                           JoinCase{L"", L"\\b.exe", L"b.exe"},
                                           JoinCase{L"\\", L"b.exe", L"b.exe"},
                                           JoinCase{L"C:\\A", L"\\\\server\\share", L"\\\\server\\share"},
                                           JoinCase{L"C:\\A", L"", L"C:\\A\\"}),
                         [](const ::testing::TestParamInfo<JoinCase>& info) {
                           return "Case" + std::to_string(info.index);
                         });

TEST(IsAbsolutePath, RecognisesDriveAndNetworkPaths) {
  struct Case {
    const wchar_t* path;
    bool absolute;
  };
  for (const Case& c : {Case{L"C:\\x", true}, Case{L"c:/x", true}, Case{L"\\\\server\\x", true},
                        Case{L"C:x", false}, Case{L"\\x", false}, Case{L"x\\y", false}, Case{L"C:", false},
                        Case{L"", false}}) {
    EXPECT_EQ(c.absolute, IsAbsolutePath(c.path)) << c.path;
  }
}

TEST(GetFullPath, GivesFullPathAndFileNamePart) {
  std::wstring full;
  size_t part = 99;
  ASSERT_TRUE(GetFullPath(L"C:\\a\\..\\b\\name.exe", full, &part));
  EXPECT_EQ(L"C:\\b\\name.exe", full);
  EXPECT_EQ(5u, part);
  ASSERT_TRUE(GetFullPath(L"C:\\b\\", full, &part));
  EXPECT_EQ(L"C:\\b\\", full);
  EXPECT_EQ(full.size(), part);
  EXPECT_FALSE(GetFullPath(L"C:\\" + std::wstring(600, L'x'), full, &part));
}

// The short (8.3) form of |path|, or empty.
std::wstring ShortForm(const std::wstring& path) {
  wchar_t buffer[MAX_PATH] = {};
  const DWORD n = ::GetShortPathNameW(path.c_str(), buffer, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(buffer, n) : std::wstring();
}

// Makes the folder |path| below |base|, which exists, one level at a time.
bool MakeFolders(const std::wstring& base, const std::wstring& path) {
  for (size_t at = path.find(L'\\', base.size() + 1); ; at = path.find(L'\\', at + 1)) {
    const std::wstring level = path.substr(0, at);
    if (!::CreateDirectoryW(level.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return false;
    if (at == std::wstring::npos) return true;
  }
}

// A folder below |base| whose path, with a final backslash, is |length|
// characters long, in levels of at most 200 characters.
std::wstring FolderOfLength(const std::wstring& base, size_t length) {
  const size_t target = length - 1;
  std::wstring path = base;
  while (path.size() < target) {
    const size_t remaining = target - path.size();  // the separator and the level's name
    size_t level = remaining - 1;
    if (level > 200) level = remaining - 3 > 200 ? 200 : remaining - 3;  // room for one more level
    path += L"\\" + std::wstring(level, L'k');
  }
  return path;
}

TEST(Folders, WindowsAndTemporaryFoldersExist) {
  std::wstring windows;
  ASSERT_TRUE(GetWindowsFolder(windows));
  EXPECT_TRUE(FileOrFolderExists(windows));
  std::wstring temp;
  ASSERT_TRUE(GetTempFolder(temp));
  EXPECT_TRUE(FileOrFolderExists(temp));
  EXPECT_EQ(L'\\', temp.back());
}

TEST(Folders, TemporaryFolderNamedInItsShortFormComesBackInItsLongForm) {
  TempDir dir;
  const std::wstring longFolder = dir.Join(L"kimzu temporary folder with a long name");
  ASSERT_TRUE(::CreateDirectoryW(longFolder.c_str(), nullptr));
  const std::wstring shortFolder = ShortForm(longFolder);
  ASSERT_NE(std::wstring::npos, shortFolder.find(L'~')) << shortFolder;  // the platform made a short name
  kimzu_test::ScopedEnv tmp(L"TMP", shortFolder);
  std::wstring temp;
  ASSERT_TRUE(GetTempFolder(temp));
  EXPECT_EQ(longFolder + L"\\", temp);
  EXPECT_EQ(std::wstring::npos, temp.find(L'~'));
}

// --- Existence rules --------------------------------------------------------------------

TEST(Exists, QuotesAndTrailingSlashesAreIgnored) {
  TempDir dir;
  const std::wstring file = dir.Join(L"a.txt");
  ASSERT_TRUE(WriteFileBytes(file, std::string("x")));

  const std::wstring quotedFolder = L"\"" + dir.path() + L"\\\"";
  EXPECT_FALSE(FileExists(quotedFolder));  // a folder, not a file
  EXPECT_TRUE(FileOrFolderExists(quotedFolder));
  EXPECT_TRUE(FileOrFolderExists(dir.path() + L"\\//"));

  EXPECT_TRUE(FileExists(file));
  EXPECT_TRUE(FileExists(L"\"" + file + L"\""));
  EXPECT_TRUE(FileExists(file + L"\\"));
  EXPECT_FALSE(FileExists(L"\"" + file));  // one quote only: not stripped
  EXPECT_FALSE(FileExists(dir.Join(L"missing.txt")));
  EXPECT_FALSE(FileOrFolderExists(dir.Join(L"missing")));
  EXPECT_FALSE(FileExists(L"\""));
}

// --- Reading, writing, deleting ------------------------------------------------------------

TEST(FileBytes, WritesReplacesAndReads) {
  TempDir dir;
  const std::wstring file = dir.Join(L"data.bin");
  EXPECT_FALSE(WriteFileBytes(L"", std::string("x")));
  EXPECT_FALSE(WriteFileBytes(dir.Join(L"no\\such\\folder.bin"), std::string("x")));

  ASSERT_TRUE(WriteFileBytes(file, std::string("first, longer content")));
  ASSERT_TRUE(WriteFileBytes(file, std::string("a\0b", 3)));  // replaces, not appends
  EXPECT_EQ(std::string("a\0b", 3), kimzu_test::ReadFileBytesOrEmpty(file));

  UniqueHandle handle(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(handle.IsValid());
  char buffer[8] = {};
  DWORD read = 0;
  EXPECT_TRUE(ReadFileBytes(handle.Get(), buffer, sizeof(buffer), &read));
  EXPECT_EQ(3u, read);
  EXPECT_FALSE(ReadFileBytes(handle.Get(), buffer, sizeof(buffer), &read));  // at the end: nothing read
  EXPECT_FALSE(ReadFileBytes(handle.Get(), nullptr, 1, &read));
  EXPECT_FALSE(ReadFileBytes(INVALID_HANDLE_VALUE, buffer, 1, &read));
}

TEST(DeleteFileForced, DeletesReadOnlyFilesAndFailsOnMissingOnes) {
  TempDir dir;
  const std::wstring file = dir.Join(L"ro.txt");
  ASSERT_TRUE(WriteFileBytes(file, std::string("x")));
  ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(DeleteFileForced(file));
  EXPECT_FALSE(FileExists(file));
  EXPECT_FALSE(DeleteFileForced(file));
}

// --- TempFile -------------------------------------------------------------------------------

TEST(TempFile, MakesAFileAndDeletesItWhenGone) {
  std::wstring first;
  std::wstring second;
  {
    TempFile temp;
    EXPECT_FALSE(temp.owned());
    first = temp.Create(L"MC~");
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(temp.owned());
    EXPECT_EQ(first, temp.path());
    EXPECT_TRUE(FileExists(first));
    EXPECT_NE(std::wstring::npos, first.find(L"MC~"));
    std::wstring tempFolder;
    ASSERT_TRUE(GetTempFolder(tempFolder));
    EXPECT_EQ(0u, first.find(tempFolder));

    // A second Create replaces the owned file.
    second = temp.Create(L"MC~");
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    EXPECT_FALSE(FileExists(first));
    EXPECT_TRUE(FileExists(second));
  }
  EXPECT_FALSE(FileExists(second));
}

TEST(TempFile, FolderTooLongForATemporaryNameFallsBackToTheWindowsFolder) {
  std::wstring windows;
  ASSERT_TRUE(GetWindowsFolder(windows));
  struct Case {
    size_t length;      // the temporary folder's length with its final backslash
    bool viaShortForm;  // TMP names it in its short form
    bool fits;          // a name can be made in it
  };
  // A name adds up to 13 characters and must stay within MAX_PATH; a long
  // form may reach far beyond MAX_PATH behind a short one.
  for (const Case& c : {Case{MAX_PATH - 14, false, true}, Case{MAX_PATH - 13, false, false},
                        Case{MAX_PATH - 1, false, false}, Case{480, true, false}}) {
    SCOPED_TRACE(c.length);
    TempDir dir;
    const std::wstring folder = FolderOfLength(dir.path(), c.length);
    ASSERT_EQ(c.length, folder.size() + 1);
    ASSERT_TRUE(MakeFolders(dir.path(), folder));
    const std::wstring named = c.viaShortForm ? ShortForm(folder) : folder;
    ASSERT_FALSE(named.empty());
    kimzu_test::ScopedEnv tmp(L"TMP", named);
    std::wstring temp;
    ASSERT_TRUE(GetTempFolder(temp));
    ASSERT_EQ(folder + L"\\", temp);

    TempFile file;
    const std::wstring name = file.Create(L"MC~");
    ASSERT_FALSE(name.empty());
    EXPECT_TRUE(FileExists(name));
    const std::wstring expectedFolder = c.fits ? temp : windows + L"\\";
    EXPECT_EQ(expectedFolder, name.substr(0, name.find_last_of(L'\\') + 1)) << name;
  }
}

// --- ReadIniSection ---------------------------------------------------------------------------

TEST(ReadIniSection, ReadsEntriesAndLeavesListsAloneWhenEmpty) {
  TempDir dir;
  const std::wstring ini = dir.Join(L"test.ini");
  ASSERT_TRUE(WriteFileBytes(ini, std::string("[info]\r\na=1\r\nplain\r\nurl=http://x/?a=b\r\n[empty]\r\n")));

  std::vector<std::wstring> keys{L"old"};
  std::vector<std::wstring> values{L"old"};
  ASSERT_EQ(3, ReadIniSection(ini, L"info", keys, values));
  EXPECT_EQ((std::vector<std::wstring>{L"a", L"plain", L"url"}), keys);
  EXPECT_EQ((std::vector<std::wstring>{L"1", L"plain", L"http://x/?a=b"}), values);

  EXPECT_EQ(0, ReadIniSection(ini, L"empty", keys, values));
  EXPECT_EQ(0, ReadIniSection(ini, L"missing", keys, values));
  EXPECT_EQ(0, ReadIniSection(dir.Join(L"none.ini"), L"info", keys, values));
  EXPECT_EQ(3u, keys.size());  // untouched
}

}  // namespace
}  // namespace Tessera
