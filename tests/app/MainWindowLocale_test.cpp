// End-to-end tests of the shipped Kimzu.exe in the folders of a Chinese
// user's machine (run with the zh_CN.UTF-8 locale, code page 936): an install
// folder with Chinese characters and a space, a temporary folder with a
// Chinese name, and a temporary folder too long for a temporary file name.
#include "tests/app/MainWindowFixture.h"

namespace {

// The end-to-end fixture under a suite name of this file's own.
class MainWindowLocaleTest : public MainWindowTest {};

// Watches a folder for the names of files made in it, from construction on.
class FolderWatch {
 public:
  explicit FolderWatch(const std::wstring& folder)
      : folder_(::CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr)),
        done_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    overlapped_.hEvent = done_.Get();
    armed_ = folder_.IsValid() &&
             ::ReadDirectoryChangesW(folder_.Get(), buffer_, sizeof(buffer_), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME,
                                     nullptr, &overlapped_, nullptr);
  }
  ~FolderWatch() {
    if (armed_ && ::WaitForSingleObject(done_.Get(), 0) != WAIT_OBJECT_0) {
      ::CancelIo(folder_.Get());
      ::WaitForSingleObject(done_.Get(), 2000);
    }
  }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  bool armed() const { return armed_; }

  // The names of the first report of files made in the folder; empty when
  // none came within |timeoutMs|.
  std::vector<std::wstring> Added(DWORD timeoutMs) {
    std::vector<std::wstring> names;
    DWORD bytes = 0;
    if (!armed_ || ::WaitForSingleObject(done_.Get(), timeoutMs) != WAIT_OBJECT_0 ||
        !::GetOverlappedResult(folder_.Get(), &overlapped_, &bytes, FALSE) || bytes == 0) {
      return names;
    }
    for (DWORD offset = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer_ + offset);
      if (entry->Action == FILE_ACTION_ADDED) {
        names.emplace_back(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      }
      if (entry->NextEntryOffset == 0) break;
      offset += entry->NextEntryOffset;
    }
    return names;
  }

 private:
  UniqueHandle folder_;
  UniqueHandle done_;
  OVERLAPPED overlapped_ = {};
  alignas(DWORD) BYTE buffer_[8192];
  bool armed_ = false;
};

bool StartsWithTempPrefix(const std::vector<std::wstring>& names) {
  for (const std::wstring& name : names) {
    if (name.compare(0, 3, L"MC~") == 0) return true;
  }
  return false;
}

// The short (8.3) form of |path|, or empty.
std::wstring ShortForm(const std::wstring& path) {
  wchar_t buffer[MAX_PATH] = {};
  const DWORD n = ::GetShortPathNameW(path.c_str(), buffer, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(buffer, n) : std::wstring();
}

TEST_F(MainWindowLocaleTest, ChineseInstallFolderWithASpaceIsWhereTheReaderAndTheUpdaterAre) {
  const std::wstring folder = dir_.Join(L"维尔莫 阅读器");
  // The reader installed there is already newer than the offer: nothing to do.
  InstallIn(folder, "velmo-2.5.3.10");
  QueueAnswer(kOffer);
  Start();
  // Watched while the program runs: it ends without showing the dialog or
  // starting the updater.
  EXPECT_FALSE(DialogShownBeforeTheEnd());
  EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
  ASSERT_TRUE(FakesEnded());
  EXPECT_TRUE(Started(L"updater").empty());

  // The reader there is older: the offer is shown and accepting it starts
  // the updater from that folder, by its exact path.
  InstallIn(folder, "velmo-1.0.0.1");
  ServerControl("GET", "/_control/reset?tag=update");
  QueueAnswer(kOffer);
  Start();
  const HWND dialog = WaitForDialog();
  ASSERT_NE(nullptr, dialog);
  ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
  ASSERT_TRUE(WaitUntil([&] { return !Started(L"updater").empty(); }, 10000));
  const std::wstring line = Started(L"updater").back();
  const size_t tab = line.find(L'\t', 8);
  ASSERT_NE(std::wstring::npos, tab) << line;
  EXPECT_EQ(L"\"" + folder + L"\\VelmoUpdater.exe\"", line.substr(8, tab - 8));
}

TEST_F(MainWindowLocaleTest, AnswerPassesThroughATemporaryFolderWithAChineseName) {
  const std::wstring temp = dir_.Join(L"临时 文件");
  ASSERT_TRUE(::CreateDirectoryW(temp.c_str(), nullptr));
  kimzu_test::ScopedEnv tmp(L"TMP", temp);
  FolderWatch watch(temp);
  ASSERT_TRUE(watch.armed());
  QueueAnswer(kNothingNew);
  const int before = static_cast<int>(time(nullptr));
  Start();
  EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
  EXPECT_GE(LastCheck(), before);
  // The answer was stored in that folder (not in the Windows folder).
  EXPECT_TRUE(StartsWithTempPrefix(watch.Added(2000)));
}

TEST_F(MainWindowLocaleTest, TemporaryFolderTooLongForATemporaryNameFallsBackToTheWindowsFolder) {
  // A folder of about 480 characters, named by its short form.
  std::wstring folder = dir_.path();
  while (folder.size() < 470) {
    folder += L"\\" + std::wstring(150, L'k');
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr)) << folder.size();
  }
  const std::wstring named = ShortForm(folder);
  ASSERT_FALSE(named.empty());
  kimzu_test::ScopedEnv tmp(L"TMP", named);
  wchar_t windows[MAX_PATH] = {};
  ASSERT_NE(0u, ::GetWindowsDirectoryW(windows, MAX_PATH));
  FolderWatch watch(windows);
  ASSERT_TRUE(watch.armed());
  QueueAnswer(kNothingNew);
  const int before = static_cast<int>(time(nullptr));
  Start();
  EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
  EXPECT_GE(LastCheck(), before);
  EXPECT_TRUE(StartsWithTempPrefix(watch.Added(2000)));
}

}  // namespace
