// Tests of the update checker against the local HTTPS server on port 9090,
// with Velmo.exe fakes of chosen versions beside this program. Run with the
// Chinese ANSI code page, as on the users' machines.
#include "app/UpdateChecker.h"

#include <windows.h>
#include <shlobj.h>

#include <mutex>

#include <gtest/gtest.h>

#include "base/Files.h"
#include "app/Settings.h"
#include "net/SystemCookies.h"
#include "net/WinHttpManager.h"
#include "tests/support/TestSupport.h"

namespace {

using kimzu_test::ServerControl;
using kimzu_test::ServerRecords;
using kimzu_test::WaitUntil;

// Collects the checker's reports (they arrive on the transfer's thread).
class RecordingOwner : public ISoftUpdateCheker {
 public:
  // Appends under the lock because the checker reports on the transfer's thread while the test
  // thread polls Count() and, after the waits, reads the vectors.
  void OnNoUpdate() override {
    std::lock_guard<std::mutex> guard(mutex);
    reports.push_back(L"none");
  }
  // Only this method fills kinds, texts and offers, and it fills all three together, so their
  // index i belongs to the i-th "update" report, not to the i-th entry of reports when "none"
  // reports come before it.
  void OnUpdateFound(int kind, const std::wstring& text, const SoftUpdateInfo& info) override {
    std::lock_guard<std::mutex> guard(mutex);
    reports.push_back(L"update");
    kinds.push_back(kind);
    texts.push_back(text);
    offers.push_back(info);
  }
  // Takes the lock so that WaitUntil can poll from the test thread while the transfer's thread may
  // still be appending.
  size_t Count() {
    std::lock_guard<std::mutex> guard(mutex);
    return reports.size();
  }

  // Guards all four vectors; the tests read the vectors without it only after CheckAndWait or a
  // WaitUntil has given the checker time to report.
  std::mutex mutex;
  std::vector<std::wstring> reports;
  std::vector<int> kinds;
  std::vector<std::wstring> texts;
  std::vector<SoftUpdateInfo> offers;
};

// Temporary files the checker may leave ("MC~*.tmp" in the temporary folder).
int CountAnswerFiles() {
  std::wstring folder;
  Tessera::GetTempFolder(folder);
  int count = 0;
  WIN32_FIND_DATAW data;
  // With no match FindFirstFileW returns INVALID_HANDLE_VALUE and the count stays 0; tests compare
  // against the count taken in SetUp, so files already present before the test do not count.
  HANDLE find = ::FindFirstFileW((folder + L"MC~*.tmp").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      ++count;
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
  }
  return count;
}

class UpdateCheckerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // CheckAndWait waits for the first record under the "update" tag, so records left over from an
    // earlier test would end that wait before this test's query arrives.
    ServerControl("GET", "/_control/reset?tag=update");
    ResetSettings();
    ::CreateDirectoryW(DataFolder().c_str(), nullptr);
    InstallReader("1.0.0.1");
    // Taken after the reset, so the later checks compare against what the temporary folder held
    // when this test began.
    answerFilesBefore_ = CountAnswerFiles();
  }

  void TearDown() override {
    ::DeleteFileW(Tessera::GetReaderProgramPath().c_str());
    ResetSettings();
  }

  static std::wstring DataFolder() { return Tessera::GetDataFolder(); }

  // Passing null for all three values flushes the profile cache for the settings file. The data
  // folder path ends in a separator, which substr drops before RemoveTree.
  static void ResetSettings() {
    ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, Tessera::GetSettingsFilePath().c_str());
    kimzu_test::RemoveTree(DataFolder().substr(0, DataFolder().size() - 1));
  }

  // Puts the fake reader of |version| ("none": without a version record,
  // "": no reader at all) beside this program.
  static void InstallReader(const std::string& version) {
    // The reader sits at the path the checker reads its version from; deleting it first means ""
    // leaves no reader at all.
    const std::wstring target = Tessera::GetReaderProgramPath();
    ::DeleteFileW(target.c_str());
    if (version.empty()) return;
    const std::wstring source = kimzu_test::BuildPath("tests/fakes/velmo-" + version + "/Velmo.exe");
    ASSERT_TRUE(::CopyFileW(source.c_str(), target.c_str(), FALSE));
  }

  // Queues the server's next answer to the update query.
  static void QueueAnswer(const std::string& body, const std::string& encoding = "", int status = 200,
                          int delayMs = 0) {
    // One call queues one answer. The "endless" encoding and delay_ms let tests simulate answers
    // that never end or that arrive late. SecondCheckWhileTheFirstRunsReportsOnlyTheSecond queues
    // two answers and relies on the server sending them in that order.
    ServerControl("POST",
                  "/_control/update?status=" + std::to_string(status) + "&encoding=" + encoding +
                      "&delay_ms=" + std::to_string(delayMs),
                  body);
  }

  // Runs one check and waits until it has reported or its query is answered.
  void CheckAndWait(bool beta = false, size_t reports = 1) {
    // The owner is set before every check so that reports from this check reach owner_.
    checker_.callback = &owner_;
    checker_.Check(beta);
    // Wait for the query to reach the server, then for the report; a silent
    // outcome gets a few seconds to show that nothing arrives.
    WaitUntil([&] { return !ServerRecords("update").empty(); }, 15000);
    // Waits up to 3000 ms for |reports| reports. A silent outcome simply waits out the timeout,
    // and the 200 ms sleep that follows lets a late extra report show up in the size checks.
    WaitUntil([&] { return owner_.Count() >= reports; }, 3000);
    ::Sleep(200);
  }

  // Flushes the profile cache before reading, so the date written by the checker, or the 12345 a
  // test writes itself, is what gets read.
  static int LastCheck() {
    ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, Tessera::GetSettingsFilePath().c_str());
    return Tessera::ReadLastCheckUpdateDate();
  }

  RecordingOwner owner_;
  MCUpdateChecker checker_;
  int answerFilesBefore_ = 0;
};

// The expected notes show how [breadme] is read: each line gets eight leading spaces and a CRLF,
// and "a=b" comes back only as "a".
const char kOffer[] =
    "[velmo]\r\nVersion=1.0.0.10\r\ndate=2026-12-01\r\nurl=https://dl.velmo.test/setup.exe\r\n"
    "[breadme]\r\nFirst line\r\na=b\r\n";

TEST_F(UpdateCheckerTest, OfferIsReportedAndTheQueryIsAsSpecified) {
  InstallReader("1.0.0.2");
  // Lower bound for the last-check date, which must fall between this time and the time read after
  // the check.
  const int before = Tessera::CurrentTime32();
  QueueAnswer(kOffer);
  CheckAndWait();

  ASSERT_EQ(1u, owner_.reports.size());
  ASSERT_EQ(L"update", owner_.reports[0]);
  EXPECT_EQ(0, owner_.kinds[0]);
  EXPECT_EQ(L"", owner_.texts[0]);
  const SoftUpdateInfo& info = owner_.offers[0];
  EXPECT_EQ(L"1.0.0.10", info.version);
  EXPECT_EQ(L"2026-12-01", info.date);
  EXPECT_EQ(L"        First line\r\n        a\r\n", info.notes);
  // The answer's url is not passed on: action stays 0 and link stays empty.
  EXPECT_EQ(0, info.action);
  EXPECT_EQ(L"", info.link);
  EXPECT_EQ(0, info.beta);

  const auto records = ServerRecords("update");
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ("GET /pc/upgrade/pc/?v=1.0.0.1 HTTP/1.1", records[0].requestLine);
  EXPECT_TRUE(records[0].HasHeaderLine("Host: aaabbb"));
  EXPECT_TRUE(records[0].HasHeader("Referer", "https://127.0.0.1:9090/pc/upgrade/pc/?v=1.0.0.1")) << records[0].AllHeaders();
  EXPECT_EQ(L"https://127.0.0.1:9090/pc/upgrade/pc/?v=1.0.0.1", MCUpdateChecker::QueryAddress());

  EXPECT_GE(LastCheck(), before);
  EXPECT_LE(LastCheck(), Tessera::CurrentTime32());
  // The answer goes through a temporary "MC~*.tmp" file, and the check must delete it again.
  EXPECT_EQ(answerFilesBefore_, CountAnswerFiles());  // the answer file is gone
}

// An answer and the report it leads to.
struct AnswerCase {
  const char* name;
  const char* reader;    // installed fake ("none": no version record; "": missing)
  std::string answer;
  const char* encoding;  // "", "gzip" or "deflate"
  bool beta;
  const wchar_t* expected;  // "update" or "none"
  const wchar_t* version;   // of the offer
};

// Reuses the fixture's setup and helpers for each parameter row.
class UpdateAnswerTest : public UpdateCheckerTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(UpdateAnswerTest, Reports) {
  const AnswerCase& c = GetParam();
  InstallReader(c.reader);
  QueueAnswer(c.answer, c.encoding);
  CheckAndWait(c.beta);
  ASSERT_EQ(1u, owner_.reports.size());
  EXPECT_EQ(c.expected, owner_.reports[0]);
  // Offers exist only for "update" rows; "none" rows leave them empty, so their version column is
  // "".
  if (!owner_.offers.empty()) {
    EXPECT_EQ(c.version, owner_.offers[0].version);
    // The offer's beta flag follows the argument given to Check, not the section it came from.
    EXPECT_EQ(c.beta ? 1 : 0, owner_.offers[0].beta);
  }
  // Every answered query writes the date, whether it reports an update or none.
  EXPECT_GT(LastCheck(), 0);
}

const std::string kLf = "[velmo]\nVersion=2.0.0.0\ndate=d\nurl=u\n[breadme]\nx\n";

INSTANTIATE_TEST_SUITE_P(
    Answers, UpdateAnswerTest,
    ::testing::Values(
        AnswerCase{"Newer", "1.0.0.2", kOffer, "", false, L"update", L"1.0.0.10"},
        AnswerCase{"SameVersion", "1.0.0.1", "[velmo]\r\nVersion=1.0.0.1\r\nurl=u\r\n", "", false, L"none", L""},
        AnswerCase{"OlderThanInstalled", "2.5.3.10", kOffer, "", false, L"none", L""},
        AnswerCase{"EmptyUrl", "1.0.0.1", "[velmo]\r\nVersion=9.0\r\nurl=  \r\n", "", false, L"none", L""},
        AnswerCase{"NoVersion", "1.0.0.1", "[velmo]\r\nurl=u\r\n", "", false, L"none", L""},
        AnswerCase{"NoSections", "1.0.0.1", "garbage without sections", "", false, L"none", L""},
        AnswerCase{"LineFeeds", "1.0.0.1", kLf, "", false, L"update", L"2.0.0.0"},
        AnswerCase{"ByteOrderMark", "1.0.0.1", "\xEF\xBB\xBF" + kLf, "", false, L"update", L"2.0.0.0"},
        AnswerCase{"Gzip", "1.0.0.1", kLf, "gzip", false, L"update", L"2.0.0.0"},
        AnswerCase{"Deflate", "1.0.0.1", kLf, "deflate", false, L"update", L"2.0.0.0"},
        AnswerCase{"ReaderWithoutVersion", "none", "[velmo]\r\nVersion=0.1\r\nurl=u\r\n", "", false, L"none", L""},
        AnswerCase{"ReaderVersionWithCommas", "commas", "[velmo]\r\nVersion=1.0.0.3\r\nurl=u\r\n", "", false,
                   L"update", L"1.0.0.3"},
        AnswerCase{"SameVersionWithCommas", "commas", "[velmo]\r\nVersion=1.0.0.2\r\nurl=u\r\n", "", false,
                   L"none", L""},
        AnswerCase{"ReaderMissing", "", "[velmo]\r\nVersion=1.0\r\nurl=u\r\n", "", false, L"update", L"1.0"},
        AnswerCase{"BetaReadsBetaSections", "1.0.0.1",
                   "[velmo]\r\nVersion=1.0.0.1\r\nurl=u\r\n[Batevelmo]\r\nVersion=3.0\r\nurl=u\r\n", "", true,
                   L"update", L"3.0"},
        AnswerCase{"BetaIgnoresOrdinarySections", "1.0.0.1", kOffer, "", true, L"none", L""},
        AnswerCase{"SectionNamesIgnoreCase", "1.0.0.1", "[VELMO]\r\nversion=5\r\nURL=u\r\n", "", false, L"update",
                   L"5"}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST_F(UpdateCheckerTest, ChineseNotesPassThroughTheAnsiCodePage) {
  // Asserts the code page first, so the test cannot pass by accident on a machine that does not
  // use code page 936.
  ASSERT_EQ(936u, ::GetACP());
  // The date and notes must come out as the exact wide characters expected below while the ANSI
  // code page is 936.
  QueueAnswer(
      "[velmo]\r\nVersion=1.2.0.0\r\ndate=2026\xE5\xB9\xB4" "12\xE6\x9C\x88\r\nurl=u\r\n"
      "[breadme]\r\n1.\xE4\xBF\xAE\xE5\xA4\x8D\xE9\x97\xAE\xE9\xA2\x98\r\n2.\xE6\x96\xB0\xE5\xA2\x9E\xE4\xB9\xA6\xE6\x9E\xB6\r\n");
  CheckAndWait();
  ASSERT_EQ(1u, owner_.offers.size());
  EXPECT_EQ(L"2026\x5E74" L"12\x6708", owner_.offers[0].date);
  EXPECT_EQ(L"        1.\x4FEE\x590D\x95EE\x9898\r\n        2.\x65B0\x589E\x4E66\x67B6\r\n", owner_.offers[0].notes);
}

TEST_F(UpdateCheckerTest, TheSystemsCookiesForTheServerAreNotSent) {
  // A persistent cookie of the update host, as a browser keeps a log-in.
  const std::wstring host = L"https://127.0.0.1:9090/";
  // A persistent cookie for the update host. The read-back below confirms the system would hand it
  // out for the query address, so a missing Cookie header really means the checker did not send
  // it.
  ASSERT_TRUE(Tessera::StoreSystemCookie(host, L"velmo_login=secret; expires=Fri, 01-Jan-2038 00:00:00 GMT"));
  std::wstring stored;
  ASSERT_TRUE(Tessera::ReadSystemCookies(MCUpdateChecker::QueryAddress(), stored));
  QueueAnswer(kOffer);
  CheckAndWait();
  // Expires the cookie before the assertions, so a failing assertion does not leave it in the
  // system store.
  Tessera::StoreSystemCookie(host, L"velmo_login=; expires=Sat, 01-Jan-2000 00:00:00 GMT");
  ASSERT_EQ(1u, owner_.reports.size());
  const auto records = ServerRecords("update");
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ("", records[0].HeaderStartingWith("Cookie")) << records[0].AllHeaders();
}

TEST_F(UpdateCheckerTest, SilentCheckWritesTheDateButReportsNothing) {
  // With notify 0 the offer is still fetched and the date written, but no report may arrive;
  // CheckAndWait then just waits out its timeout.
  checker_.notify = 0;
  QueueAnswer(kOffer);
  CheckAndWait();
  EXPECT_TRUE(owner_.reports.empty());
  EXPECT_GT(LastCheck(), 0);
}

TEST_F(UpdateCheckerTest, FailedQueriesAreSilentAndLeaveTheDateAlone) {
  ::WritePrivateProfileStringW(L"General", L"LastCheckUpdateDate", L"12345", Tessera::GetSettingsFilePath().c_str());
  for (int status : {404, 500}) {
    // Clears the records so each CheckAndWait waits for its own query.
    ServerControl("GET", "/_control/reset?tag=update");
    QueueAnswer(kOffer, "", status);
    CheckAndWait();
  }
  // An endless answer ends at the size limit as a failed query.
  ServerControl("GET", "/_control/reset?tag=update");
  QueueAnswer("", "endless");
  CheckAndWait();
  // Waits until the manager's DoomedCount is back to zero, so the endless transfer has ended
  // before the date and the temporary files are checked.
  WaitUntil([&] { return Tessera::MCWinHttpManager::Instance().DoomedCount() == 0; }, 20000);
  EXPECT_TRUE(owner_.reports.empty());
  EXPECT_EQ(12345, LastCheck());
  EXPECT_EQ(answerFilesBefore_, CountAnswerFiles());
}

TEST_F(UpdateCheckerTest, AnAnswerOverOneMebibyteIsAFailedQuery) {
  ::WritePrivateProfileStringW(L"General", L"LastCheckUpdateDate", L"12345", Tessera::GetSettingsFilePath().c_str());
  // An offer padded to just over 1 MiB, plain and gzip-encoded (received
  // small, decoded large).
  std::string big = kOffer;
  while (big.size() <= (1u << 20)) big += "padding line of the release notes\r\n";
  // Gzip is included because its body arrives small and only decodes to over 1 MiB, so the limit
  // must apply to the decoded size as well.
  for (const char* encoding : {"", "gzip"}) {
    SCOPED_TRACE(encoding);
    ServerControl("GET", "/_control/reset?tag=update");
    QueueAnswer(big, encoding);
    CheckAndWait();
    // Exactly one query per attempt: a too-large answer is not retried.
    EXPECT_EQ(1u, ServerRecords("update").size());
  }
  EXPECT_TRUE(owner_.reports.empty());
  EXPECT_EQ(12345, LastCheck());
  // Just under the limit the same offer is read.
  big.resize((1u << 20) - 64);
  ServerControl("GET", "/_control/reset?tag=update");
  QueueAnswer(big, "gzip");
  CheckAndWait();
  ASSERT_EQ(1u, owner_.reports.size());
  EXPECT_EQ(L"update", owner_.reports[0]);
}

TEST_F(UpdateCheckerTest, SecondCheckWhileTheFirstRunsReportsOnlyTheSecond) {
  // The first answer is held back 2500 ms, so the second check starts while the first query is
  // still open.
  QueueAnswer("[velmo]\r\nVersion=7.0\r\nurl=u\r\n", "", 200, 2500);  // the first query: slow
  QueueAnswer("[velmo]\r\nVersion=8.0\r\nurl=u\r\n");                 // the second
  checker_.callback = &owner_;
  checker_.Check(false);
  // The second check starts only once the first query has reached the server, so the two really
  // overlap.
  ASSERT_TRUE(WaitUntil([&] { return ServerRecords("update").size() == 1; }, 15000));
  checker_.Check(false);
  ASSERT_TRUE(WaitUntil([&] { return owner_.Count() >= 1; }, 15000));
  ::Sleep(3500);  // the first answer arrives meanwhile and must not be reported
  ASSERT_EQ(1u, owner_.reports.size());
  EXPECT_EQ(L"8.0", owner_.offers[0].version);
  // Both queries were sent; the second check did not cancel the first before it was sent.
  EXPECT_EQ(2u, ServerRecords("update").size());
  EXPECT_TRUE(WaitUntil([&] { return Tessera::MCWinHttpManager::Instance().DoomedCount() == 0; }, 20000));
}

}  // namespace
