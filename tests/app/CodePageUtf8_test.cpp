// The address split, the text conversions and the update check in a process
// whose ANSI code page is UTF-8 (65001), as on a Windows set to "use Unicode
// UTF-8 for worldwide language support" (this program's manifest asks for
// that code page).
#include <windows.h>

#include <mutex>

#include <gtest/gtest.h>

#include "app/Settings.h"
#include "app/UpdateChecker.h"
#include "base/Files.h"
#include "base/Text.h"
#include "net/WinHttp.h"
#include "net/WinHttpManager.h"
#include "tests/support/TestSupport.h"

namespace {

using kimzu_test::ServerControl;
using kimzu_test::ServerRecords;
using kimzu_test::WaitUntil;

TEST(Utf8CodePage, TheProcessRunsWithIt) { ASSERT_EQ(65001u, ::GetACP()); }

TEST(Utf8CodePage, ConversionsKeepTheText) {
  EXPECT_EQ("https://127.0.0.1:9090/pc/upgrade/pc/?v=1.0.0.1",
            Tessera::WideToAnsi(L"https://127.0.0.1:9090/pc/upgrade/pc/?v=1.0.0.1", '_'));
  EXPECT_EQ("a\xE4\xBD\xA0z", Tessera::WideToAnsi(L"a\x4F60z", '_'));
  EXPECT_EQ(L"9090", Tessera::RegexFirstGroup(L"https://127.0.0.1:9090/x", L":(\\d+)"));
}

struct SplitCase {
  const wchar_t* url;
  bool secure;
  const wchar_t* host;
  const wchar_t* path;
  unsigned short port;
};

TEST(Utf8CodePage, AddressSplitKeepsThePort) {
  for (const SplitCase& c : {
           SplitCase{L"https://127.0.0.1:9090/pc/upgrade/pc/?v=1.0.0.1", true, L"127.0.0.1",
                     L"/pc/upgrade/pc/?v=1.0.0.1", 9090},
           SplitCase{L"http://update.test:8080/a", false, L"update.test", L"/a", 8080},
           SplitCase{L"https://update.test/a", true, L"update.test", L"/a", 443},
           SplitCase{L"http://update.test/a?p=:25", false, L"update.test", L"/a?p=:25", 25},
       }) {
    Tessera::UrlParts parts;
    ASSERT_TRUE(Tessera::SplitUrl(c.url, parts)) << c.url;
    EXPECT_EQ(c.secure, parts.secure) << c.url;
    EXPECT_EQ(c.host, parts.host) << c.url;
    EXPECT_EQ(c.path, parts.path) << c.url;
    EXPECT_EQ(c.port, parts.port) << c.url;
  }
}

// Collects the checker's reports (they arrive on the transfer's thread).
class Owner : public ISoftUpdateCheker {
 public:
  void OnNoUpdate() override {
    std::lock_guard<std::mutex> guard(mutex);
    reports.push_back(L"none");
  }
  void OnUpdateFound(int, const std::wstring&, const SoftUpdateInfo& info) override {
    std::lock_guard<std::mutex> guard(mutex);
    reports.push_back(L"update");
    offers.push_back(info);
  }
  size_t Count() {
    std::lock_guard<std::mutex> guard(mutex);
    return reports.size();
  }
  std::mutex mutex;
  std::vector<std::wstring> reports;
  std::vector<SoftUpdateInfo> offers;
};

TEST(Utf8CodePage, UpdateOfferIsReportedWithItsChineseNotes) {
  ServerControl("GET", "/_control/reset?tag=update");
  // No reader beside this program: any offered version is newer.
  ::DeleteFileW(Tessera::GetReaderProgramPath().c_str());
  ::CreateDirectoryW(Tessera::GetDataFolder().c_str(), nullptr);
  ServerControl("POST", "/_control/update?status=200",
                "[velmo]\r\nVersion=1.2.0.0\r\ndate=2026\xE5\xB9\xB4\r\nurl=u\r\n"
                "[breadme]\r\n1.\xE4\xBF\xAE\xE5\xA4\x8D\r\n");
  Owner owner;
  {
    MCUpdateChecker checker;
    checker.callback = &owner;
    checker.Check(false);
    WaitUntil([&] { return owner.Count() >= 1; }, 15000);
  }
  EXPECT_EQ(1u, ServerRecords("update").size());
  ASSERT_EQ(1u, owner.reports.size());
  ASSERT_EQ(L"update", owner.reports[0]);
  EXPECT_EQ(L"1.2.0.0", owner.offers[0].version);
  EXPECT_EQ(L"2026\x5E74", owner.offers[0].date);
  EXPECT_EQ(L"        1.\x4FEE\x590D\r\n", owner.offers[0].notes);
  ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, Tessera::GetSettingsFilePath().c_str());
  kimzu_test::RemoveTree(Tessera::GetDataFolder().substr(0, Tessera::GetDataFolder().size() - 1));
}

}  // namespace
