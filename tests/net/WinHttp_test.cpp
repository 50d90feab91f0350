// Tests of MCWinHttp against the local test server, checked on the wire
// through the server's record of every request.
#include "net/WinHttp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "net/SystemCookies.h"
#include "tests/support/TestSupport.h"

// The largest block that new[] (nothrow) hands out in this program; a test
// lowers it to make a transfer's body buffer fail to grow.
static volatile size_t g_arrayLimit = static_cast<size_t>(-1);

// Replaces the global nothrow form of new[] for the whole test program. A request above
// g_arrayLimit gets null, which is how such an allocation reports failure. Any other request goes
// to malloc, with a size of zero raised to one byte so that the pointer returned is not null. The
// tests below depend on the transfer's body buffer being allocated through this form.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (size > g_arrayLimit) return nullptr;
  return std::malloc(size != 0 ? size : 1);
}

namespace Tessera {
namespace {

// Lowers the limit of new[] (nothrow) while it lives.
class ArrayLimit {
 public:
  // Sets the global limit outright and puts back the unlimited value on destruction, not the
  // previous one. Two ArrayLimit objects alive at once would therefore not nest.
  explicit ArrayLimit(size_t bytes) { g_arrayLimit = bytes; }
  ~ArrayLimit() { g_arrayLimit = static_cast<size_t>(-1); }
  // Copying is forbidden so that a single destructor restores the limit, and a copy can't lift it
  // early.
  ArrayLimit(const ArrayLimit&) = delete;
  ArrayLimit& operator=(const ArrayLimit&) = delete;
};

using kimzu_test::RecordedRequest;
using kimzu_test::ScenarioUrl;
using kimzu_test::ServerRecords;
using kimzu_test::UniqueTag;

// Each wide character is cut to one byte. That keeps ASCII addresses intact, and the addresses
// compared here are ASCII.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The full body the server sends for most scenarios.
std::string ServerText() {
  // Two hundred identical lines. Tests compare whole received bodies with this text, so it has to
  // match the server's default body byte for byte.
  std::string text;
  for (int i = 0; i < 200; ++i) text += "VelmoTV test body line\n";
  return text;
}

// Records every receiver call; can answer OnFinished with follow-up addresses
// and stop the transfer after a number of body blocks.
class RecordingReceiver : public IWinHttp {
 public:
  // A copy taken while OnFinished runs. The transfer's own fields are overwritten by the next
  // attempt or follow-up address, so reading them afterwards would show only the last outcome.
  struct Finished {
    bool failed;
    int statusCode;
    std::string body;
    std::wstring location;
  };

  // Checks that the event handed in is the transfer's own stopEvent, then records the outcome. It
  // returns the front of next, so follow-up addresses are used in the order they were queued. An
  // empty string ends the chain.
  std::wstring OnFinished(MCWinHttp* transfer, bool failed, HANDLE* stopEvent) override {
    EXPECT_EQ(&transfer->stopEvent, stopEvent);
    finished.push_back(Finished{failed, transfer->statusCode, transfer->GetBodyText(), transfer->location});
    if (next.empty()) return std::wstring();
    const std::wstring address = next.front();
    next.erase(next.begin());
    return address;
  }

  // The stop event is set on exactly the Nth progress call. The stop test below expects no
  // progress call after that, so the transfer must check the event before reading another block.
  void OnProgress(MCWinHttp* transfer, int percent, double kibPerSecond) override {
    percents.push_back(percent);
    speeds.push_back(kibPerSecond);
    if (stopAfterBlocks > 0 && percents.size() == static_cast<size_t>(stopAfterBlocks)) {
      ::SetEvent(transfer->stopEvent);
    }
  }

  std::vector<Finished> finished;
  std::vector<int> percents;
  std::vector<double> speeds;
  std::vector<std::wstring> next;  // addresses to hand back from OnFinished
  // Zero or less never sets the stop event.
  int stopAfterBlocks = 0;
};

class WinHttpTest : public ::testing::Test {
 protected:
  // Each test gets a fresh tag, so the server's records hold only that test's requests. autoRemove
  // is cleared because the transfer is a fixture member, not a heap object that the manager could
  // delete.
  WinHttpTest() : tag_(UniqueTag()), transfer_(&receiver_) { transfer_.autoRemove = 0; }

  // Addresses use the secure scheme unless a test asks for plain HTTP.
  std::wstring Url(const std::string& scenario, bool secure = true) { return ScenarioUrl(tag_, scenario, secure); }

  std::string tag_;
  RecordingReceiver receiver_;
  // Declared after receiver_, so the transfer is destroyed first and never outlives the receiver
  // it points to.
  MCWinHttp transfer_;
};

// The first element is the Range slot, left empty while rangeStart is zero. The rest come in a
// fixed order. Host is written with a space after the colon, and the other headers without one.
TEST_F(WinHttpTest, RequestHeadersAreSpelledExactly) {
  transfer_.referer = L"https://u.test:9090/pc/?v=1";
  transfer_.hostHeader = L"aaabbb";
  EXPECT_EQ((std::vector<std::wstring>{
                L"",
                L"Accept:text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8",
                L"Referer:https://u.test:9090/pc/?v=1",
                L"Accept-Encoding:gzip,deflate",
                L"Connection:Keep-Alive",
                L"Accept-Language:zh-cn",
                L"Host: aaabbb",
            }),
            transfer_.BuildRequestHeaders());

  // Cleared fields drop their headers, but Host stays as "Host: " even when empty. The Range entry
  // carries its own CRLF. The Cookie line is built from the entries whose domain matches host.
  transfer_.rangeStart = 1000;
  transfer_.host = L"u.test";
  transfer_.cookies = {{L"sid", L"8", L"u.test"}, {L"path", L"/", L"u.test"}};
  transfer_.accept.clear();
  transfer_.referer.clear();
  transfer_.acceptEncoding.clear();
  transfer_.connection.clear();
  transfer_.authorization = L"Basic dGVzdA==";
  transfer_.hostHeader.clear();
  EXPECT_EQ((std::vector<std::wstring>{
                L"Range: bytes=1000-\r\n",
                L"Cookie: sid=8; path=/",
                L"Accept-Language:zh-cn",
                L"Authorization:Basic dGVzdA==",
                L"Host: ",
            }),
            transfer_.BuildRequestHeaders());
  // The offset is printed in full, which shows that rangeStart is not cut to 32 bits on its way
  // into the header.
  transfer_.rangeStart = 5000000000LL;  // beyond 32 bits
  EXPECT_EQ(L"Range: bytes=5000000000-\r\n", transfer_.BuildRequestHeaders()[0]);
}

// Run works synchronously here: the request, the body and the OnFinished call all happen before it
// returns.
TEST_F(WinHttpTest, SendsTheFixedHeaders) {
  const std::wstring address = Url("echo");
  transfer_.referer = address;
  transfer_.hostHeader = L"aaabbb";
  ASSERT_TRUE(transfer_.Run(address, L"", false, 0));

  const auto records = ServerRecords(tag_);
  ASSERT_EQ(1u, records.size());
  const RecordedRequest& r = records[0];
  // Scenario addresses have the form /t/<tag>/<scenario>. The server uses the tag to file the
  // record.
  EXPECT_EQ("GET /t/" + tag_ + "/echo HTTP/1.1", r.requestLine);
  // The platform writes every header as "Name: value" on the wire.
  EXPECT_TRUE(r.HasHeader("Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"))
      << r.AllHeaders();
  EXPECT_TRUE(r.HasHeader("Referer", Narrow(address))) << r.AllHeaders();
  EXPECT_TRUE(r.HasHeader("Accept-Encoding", "gzip,deflate")) << r.AllHeaders();
  EXPECT_TRUE(r.HasHeader("Connection", "Keep-Alive")) << r.AllHeaders();
  EXPECT_TRUE(r.HasHeader("Accept-Language", "zh-cn")) << r.AllHeaders();
  EXPECT_TRUE(r.HasHeaderLine("Host: aaabbb")) << r.AllHeaders();
  EXPECT_TRUE(r.HasHeader("User-Agent",
                          "Mozilla/5.0 (Windows NT 5.1) AppleWebKit/537.31 (KHTML, like Gecko) "
                          "Chrome/26.0.1410.64 Safari/537.31"))
      << r.AllHeaders();
  // A zero range start, an empty authorization and an empty jar each leave their header out
  // entirely.
  EXPECT_EQ("", r.HeaderStartingWith("Range"));
  EXPECT_EQ("", r.HeaderStartingWith("Authorization"));
  EXPECT_EQ("", r.HeaderStartingWith("Cookie"));

  ASSERT_EQ(1u, receiver_.finished.size());
  EXPECT_FALSE(receiver_.finished[0].failed);
  EXPECT_EQ(ServerText(), receiver_.finished[0].body);
  EXPECT_EQ(200, transfer_.statusCode);
  EXPECT_EQ(L"text/plain", transfer_.contentType);
  // The announced length equals the server text's size. This is a plain answer with no encoding.
  EXPECT_EQ(static_cast<int>(ServerText().size()), transfer_.contentLength);
  EXPECT_EQ(L"/t/" + std::wstring(tag_.begin(), tag_.end()) + L"/echo", transfer_.requestPath);
  EXPECT_NE(std::wstring::npos, transfer_.responseHeaders.find(L"HTTP/1.1 200 OK\r\n"));
  EXPECT_NE(std::wstring::npos, transfer_.requestHeaders.find(L"Host: aaabbb"));
  // headerText and responseHeaders hold the same text after a completed attempt.
  EXPECT_EQ(transfer_.responseHeaders, transfer_.headerText);
  // host comes from splitting the address, not from the Host header override set above.
  EXPECT_EQ(L"127.0.0.1", transfer_.host);
}

// Run's last argument is the range start. With 1000 it produces "bytes=1000-", and false selects
// plain HTTP.
TEST_F(WinHttpTest, OptionalHeadersRangeAndAuthorization) {
  transfer_.authorization = L"Basic dGVzdA==";
  transfer_.accept.clear();
  transfer_.connection.clear();
  ASSERT_TRUE(transfer_.Run(Url("206", false), L"", false, 1000));
  const auto records = ServerRecords(tag_);
  ASSERT_EQ(1u, records.size());
  EXPECT_TRUE(records[0].HasHeader("Range", "bytes=1000-")) << records[0].AllHeaders();
  EXPECT_TRUE(records[0].HasHeader("Authorization", "Basic dGVzdA==")) << records[0].AllHeaders();
  // The colon keeps Accept-Encoding and Accept-Language from counting as a match for Accept.
  EXPECT_EQ("", records[0].HeaderStartingWith("Accept:"));
  EXPECT_EQ(206, transfer_.statusCode);
  // The 206 scenario sends the whole text, and that body is stored the same way a 200 body is.
  EXPECT_EQ(ServerText(), transfer_.GetBodyText());  // 206 is read like 200
}

// Everything after the bar becomes the POST body, sent as a form with its byte count. For
// "a=1&b=2" that count is 7.
TEST_F(WinHttpTest, PostsTheTextAfterTheBar) {
  ASSERT_TRUE(transfer_.Run(Url("echo") + L"|a=1&b=2", L"", false, 0));
  auto records = ServerRecords(tag_);
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ("POST /t/" + tag_ + "/echo HTTP/1.1", records[0].requestLine);
  EXPECT_EQ("a=1&b=2", records[0].body);
  EXPECT_TRUE(records[0].HasHeader("Content-Type", "application/x-www-form-urlencoded")) << records[0].AllHeaders();
  EXPECT_TRUE(records[0].HasHeader("Content-Length", "7")) << records[0].AllHeaders();

  // An explicit body wins over the bar, and a boundary selects multipart.
  transfer_.boundary = L"XyZ";
  // When the second argument is not empty it becomes the body. The bar's text is dropped, while
  // the query before the bar stays in the request line.
  ASSERT_TRUE(transfer_.Run(Url("echo") + L"?q|ignored", L"--XyZ\r\nbody\r\n--XyZ--", false, 0));
  records = ServerRecords(tag_);
  ASSERT_EQ(2u, records.size()) << (records.empty() ? "" : records.back().requestLine);
  // A find result of zero checks that the request line begins with this prefix.
  EXPECT_EQ(0u, records[1].requestLine.find("POST /t/" + tag_ + "/echo?q")) << records[1].requestLine;
  EXPECT_EQ("--XyZ\r\nbody\r\n--XyZ--", records[1].body);
  EXPECT_TRUE(records[1].HasHeader("Content-Type", "multipart/form-data; boundary=XyZ")) << records[1].AllHeaders();
}

// The system store holds sys=1 before the run, so the first request carries it. The cookie
// scenario answers with Set-Cookie. The follow-up request then sends the system cookie plus every
// piece the server set, which gives four entries.
TEST_F(WinHttpTest, CookiesFromAnswersAndFromTheSystemStore) {
  const std::wstring first = Url("cookie", false);
  ASSERT_TRUE(StoreSystemCookie(first, L"sys=1"));
  transfer_.storeCookies = 1;
  receiver_.next = {Url("echo", false)};
  ASSERT_TRUE(transfer_.Run(first, L"", false, 0));

  const auto records = ServerRecords(tag_);
  ASSERT_EQ(2u, records.size());
  EXPECT_TRUE(records[0].HasHeaderLine("Cookie: sys=1")) << records[0].HeaderStartingWith("Cookie");
  EXPECT_TRUE(records[1].HasHeaderLine("Cookie: sys=1; sid=7; path=/; theme=dark"))
      << records[1].HeaderStartingWith("Cookie");
  ASSERT_EQ(4u, transfer_.cookies.size());
  // The pieces the server set carry no domain attribute, so they take the request's host.
  EXPECT_EQ(L"127.0.0.1", transfer_.cookies[1].domain);

  // storeCookies copied the first Set-Cookie into the system store.
  std::wstring system;
  ASSERT_TRUE(ReadSystemCookies(first, system));
  EXPECT_NE(std::wstring::npos, system.find(L"sid=7")) << system;
}

// With importSystemCookies at zero, the store's login cookie never reaches the wire. Only cookies
// set during the exchange are sent back.
TEST_F(WinHttpTest, SystemCookiesOnlyWhenTheCallerAsks) {
  const std::wstring first = Url("cookie", false);
  ASSERT_TRUE(StoreSystemCookie(first, L"login=secret; expires=Fri, 01-Jan-2038 00:00:00 GMT"));
  transfer_.importSystemCookies = 0;
  receiver_.next = {Url("echo", false)};
  ASSERT_TRUE(transfer_.Run(first, L"", false, 0));

  const auto records = ServerRecords(tag_);
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ("", records[0].HeaderStartingWith("Cookie")) << records[0].AllHeaders();
  // What the server set within the exchange still goes back to it.
  EXPECT_TRUE(records[1].HasHeaderLine("Cookie: sid=7; path=/; theme=dark")) << records[1].AllHeaders();
  // Storing an expired value removes the login cookie from the system store, so later tests don't
  // see it.
  StoreSystemCookie(first, L"login=; expires=Sat, 01-Jan-2000 00:00:00 GMT");
}

// The cookies are counted by their semicolon-separated pieces, and only the count is shown. One
// cookie takes the singular, and an empty header gives a count of zero.
TEST(CookieDebugText, NamesTheHeaderAndCountsTheCookiesWithoutTheirValues) {
  EXPECT_EQ(L"Cookie: 3 cookies\n", CookieDebugText(L"Cookie: sid=7; path=/; login=secret"));
  EXPECT_EQ(L"Cookie: 1 cookie\n", CookieDebugText(L"Cookie: login=secret"));
  EXPECT_EQ(L"Cookie: 0 cookies\n", CookieDebugText(L""));
}

// Outcome of one scenario: success, status and body (before and after decoding).
struct StatusCase {
  const char* scenario;
  bool secure;
  bool succeeded;
  int status;
  bool bodyIsText;
};

class WinHttpStatusTest : public WinHttpTest, public ::testing::WithParamInterface<StatusCase> {};

// Whatever the outcome, the receiver hears about it exactly once. A failed answer leaves the
// status text set and an empty body, because its body is never read.
TEST_P(WinHttpStatusTest, Outcome) {
  const StatusCase& c = GetParam();
  EXPECT_EQ(c.succeeded, transfer_.Run(Url(c.scenario, c.secure), L"", false, 0));
  ASSERT_EQ(1u, receiver_.finished.size());
  EXPECT_EQ(!c.succeeded, receiver_.finished[0].failed);
  EXPECT_EQ(c.status, transfer_.statusCode);
  if (c.bodyIsText) {
    EXPECT_EQ(ServerText(), receiver_.finished[0].body);
  }
  if (!c.succeeded) {
    EXPECT_EQ(L"已停止", transfer_.statusText);
    EXPECT_EQ(0, transfer_.body.size);  // a failed answer's body is not read
  }
}

// The 302 case is followed to the plain scenario, so the final status is 200. The gzip, zlib and
// deflate cases must arrive decoded into the server text, and the GZIP case shows that the
// encoding name is matched regardless of letter case.
INSTANTIATE_TEST_SUITE_P(Scenarios, WinHttpStatusTest,
                         ::testing::Values(StatusCase{"plain", true, true, 200, true},
                                           StatusCase{"plain", false, true, 200, true},
                                           StatusCase{"206", true, true, 206, true},
                                           StatusCase{"404", true, false, 404, false},
                                           StatusCase{"302", true, true, 200, true},  // followed
                                           StatusCase{"nolength", true, true, 200, true},
                                           StatusCase{"chunks", true, true, 200, true},
                                           StatusCase{"gzip", true, true, 200, true},
                                           StatusCase{"GZIP", true, true, 200, true},
                                           StatusCase{"zlib", true, true, 200, true},
                                           StatusCase{"deflate", true, true, 200, true}),
                         [](const ::testing::TestParamInfo<StatusCase>& info) {
                           // Test names join the scenario and the scheme, such as "404Secure".
                           // Every pair in the list is distinct, so each name is unique.
                           return std::string(info.param.scenario) + (info.param.secure ? "Secure" : "Plain");
                         });

// An unknown encoding leaves all 19 received bytes in place. GetBodyText stops at the first zero
// byte, so it returns one byte. bodyDecoded is still set to 1, because the mark records that
// decoding was tried.
TEST_F(WinHttpTest, UnknownOrBrokenEncodingIsDeliveredAsReceived) {
  ASSERT_TRUE(transfer_.Run(Url("br"), L"", false, 0));
  EXPECT_EQ(std::string("\x8b", 1), transfer_.GetBodyText());  // cut at the first zero byte
  EXPECT_EQ(19, transfer_.GetBody().size);
  EXPECT_EQ(1, transfer_.bodyDecoded);

  // Data that fails to inflate stays as received, so the body still starts with the gzip magic
  // byte.
  ASSERT_TRUE(transfer_.Run(Url("badgzip"), L"", false, 0));
  EXPECT_EQ(74, transfer_.GetBody().size);
  EXPECT_EQ(0x1f, transfer_.GetBody().data[0]);

  // A stream that is cut short gives whatever inflated before the cut: the early lines are present
  // and the last line is not.
  ASSERT_TRUE(transfer_.Run(Url("truncgzip"), L"", false, 0));
  const std::string partial = transfer_.GetBodyText();
  EXPECT_GT(partial.size(), 1000u);
  EXPECT_EQ(0u, partial.find("line 0\nline 1\nline 2\n"));
  EXPECT_EQ(std::string::npos, partial.find("line 19999\n"));

  // Decoding is tried once per attempt: a new attempt clears the mark.
  transfer_.bodyDecoded = 1;
  ASSERT_TRUE(transfer_.Run(Url("plain"), L"", false, 0));
  EXPECT_EQ(ServerText(), receiver_.finished.back().body);
}

// With redirects off, the 302 counts as a failure. Location is passed on exactly as the server
// sent it, and no second request is made.
TEST_F(WinHttpTest, RedirectCanBeTurnedOff) {
  transfer_.allowRedirects = 0;
  EXPECT_FALSE(transfer_.Run(Url("302"), L"", false, 0));
  ASSERT_EQ(1u, receiver_.finished.size());
  EXPECT_TRUE(receiver_.finished[0].failed);
  EXPECT_EQ(302, transfer_.statusCode);
  EXPECT_EQ(L"/t/" + std::wstring(tag_.begin(), tag_.end()) + L"/plain", receiver_.finished[0].location);
  EXPECT_EQ(1u, ServerRecords(tag_).size());
}

// Two retries mean three requests in total, with a single OnFinished call carrying the last
// outcome.
TEST_F(WinHttpTest, RetriesThenReportsOnceAndFollowsChains) {
  transfer_.maxRetries = 2;
  EXPECT_FALSE(transfer_.Run(Url("404"), L"", false, 0));
  EXPECT_EQ(3u, ServerRecords(tag_).size());
  ASSERT_EQ(1u, receiver_.finished.size());
  EXPECT_TRUE(receiver_.finished[0].failed);
  EXPECT_EQ(2, transfer_.retryCount);

  // A follow-up address starts afresh: a GET with the retry count reset.
  receiver_.finished.clear();
  receiver_.next = {Url("plain")};
  // Records 3 to 5 are the three POST attempts. Record 6 is the follow-up GET. Run reports the
  // outcome of the last address in the chain, and both the retry count and the post data start
  // over for the follow-up.
  EXPECT_TRUE(transfer_.Run(Url("404") + L"|x=1", L"", false, 0));
  const auto records = ServerRecords(tag_);
  ASSERT_EQ(7u, records.size());
  EXPECT_EQ("POST", records[5].requestLine.substr(0, 4));
  EXPECT_EQ("GET /t/" + tag_ + "/plain HTTP/1.1", records[6].requestLine);
  ASSERT_EQ(2u, receiver_.finished.size());
  EXPECT_TRUE(receiver_.finished[0].failed);
  EXPECT_FALSE(receiver_.finished[1].failed);
  EXPECT_EQ(0, transfer_.retryCount);
  EXPECT_TRUE(transfer_.postData.empty());
}

// When the length is announced, the percentages never go down and end at 100. The slowbody
// scenario announces no length, so every percentage is 0 while the speed is still measured.
TEST_F(WinHttpTest, ProgressReportsPercentOnlyWithALength) {
  ASSERT_TRUE(transfer_.Run(Url("chunks") + L"?blocks=20&pause_ms=20", L"", false, 0));
  ASSERT_GT(receiver_.percents.size(), 1u);
  EXPECT_EQ(100, receiver_.percents.back());
  for (size_t i = 1; i < receiver_.percents.size(); ++i) EXPECT_GE(receiver_.percents[i], receiver_.percents[i - 1]);

  receiver_.percents.clear();
  receiver_.speeds.clear();
  ASSERT_TRUE(transfer_.Run(Url("slowbody") + L"?blocks=10&pause_ms=30", L"", false, 0));
  ASSERT_GT(receiver_.percents.size(), 1u);
  for (int p : receiver_.percents) EXPECT_EQ(0, p);
  EXPECT_GT(receiver_.speeds.back(), 0.0);
}

// The event is set before the run starts, so no request is sent and no receiver call is made, even
// with reportPartial set.
TEST_F(WinHttpTest, StopBeforeTheBodyEndsWithoutAnyReceiverCall) {
  ::SetEvent(transfer_.stopEvent);
  transfer_.reportPartial = 1;
  EXPECT_FALSE(transfer_.Run(Url("plain"), L"", true, 0));
  EXPECT_TRUE(receiver_.finished.empty());
  EXPECT_TRUE(ServerRecords(tag_).empty());
  EXPECT_EQ(MCWinHttp::kStopped, transfer_.lastState());
  EXPECT_EQ(L"已停止", transfer_.statusText);
}

// The third argument of Run asks for the partial report. After two blocks the receiver gets a
// prefix of the text marked as not failed. Without the argument, the transfer ends as kStopped
// with two progress calls and no OnFinished.
TEST_F(WinHttpTest, StopDuringTheBodyReportsThePartialBodyOnlyWhenAsked) {
  receiver_.stopAfterBlocks = 2;
  EXPECT_FALSE(transfer_.Run(Url("slowbody") + L"?blocks=20&pause_ms=50", L"", true, 0));
  EXPECT_EQ(MCWinHttp::kStoppedPartial, transfer_.lastState());
  ASSERT_EQ(1u, receiver_.finished.size());
  EXPECT_FALSE(receiver_.finished[0].failed);
  EXPECT_FALSE(receiver_.finished[0].body.empty());
  EXPECT_LT(receiver_.finished[0].body.size(), ServerText().size());
  EXPECT_EQ(ServerText().substr(0, receiver_.finished[0].body.size()), receiver_.finished[0].body);

  RecordingReceiver quiet;
  quiet.stopAfterBlocks = 2;
  MCWinHttp other(&quiet);
  other.autoRemove = 0;
  EXPECT_FALSE(other.Run(Url("slowbody") + L"?blocks=20&pause_ms=50", L"", false, 0));
  EXPECT_EQ(MCWinHttp::kStopped, other.lastState());
  EXPECT_TRUE(quiet.finished.empty());
  EXPECT_EQ(2u, quiet.percents.size());
}

// A 500 ms receive timeout set against a 6000 ms pause between blocks: one block arrives, the next
// read times out, and the transfer reports a failure.
TEST_F(WinHttpTest, StalledBodyFailsAtTheReceiveTimeout) {
  transfer_.receiveTimeout = 500;
  EXPECT_FALSE(transfer_.Run(Url("slowbody") + L"?blocks=2&pause_ms=6000&length=1", L"", false, 0));
  EXPECT_EQ(1u, receiver_.percents.size());  // one block, then the wait ran out
  ASSERT_EQ(1u, receiver_.finished.size());
  EXPECT_TRUE(receiver_.finished[0].failed);
}

// A reset in the middle of the body fails the attempt. An endless body fails at the size limit and
// keeps nothing. A body that decodes past the limit is kept as it was received, starting with the
// gzip magic byte.
TEST_F(WinHttpTest, BrokenAndHostileAnswersFailOrStayAsReceived) {
  // The connection is reset in the middle of the body.
  EXPECT_FALSE(transfer_.Run(Url("reset", false), L"", false, 0));
  ASSERT_EQ(1u, receiver_.finished.size());
  EXPECT_TRUE(receiver_.finished[0].failed);

  // An endless body stops at the size limit.
  EXPECT_FALSE(transfer_.Run(Url("endless", false), L"", false, 0));
  ASSERT_EQ(2u, receiver_.finished.size());
  EXPECT_TRUE(receiver_.finished[1].failed);
  EXPECT_EQ(0, transfer_.body.size);

  // A small body that would inflate past the limit is left as received.
  ASSERT_TRUE(transfer_.Run(Url("bomb", false), L"", false, 0));
  const int received = transfer_.body.size;
  EXPECT_GT(received, 0);
  EXPECT_EQ(received, transfer_.GetBody().size);
  EXPECT_EQ(0x1f, transfer_.body.data[0]);
}

// The three scenarios allocate the body buffer in three ways: all at once for the announced
// length, grown without a length, and grown chunk by chunk. Each must fail at a limit of 1000 and
// free the buffer. The inner block ends the limit before the second run.
TEST_F(WinHttpTest, BodyThatCannotBeHeldFailsTheAttemptAndKeepsNothing) {
  // Room asked for the announced length at once, room grown without a
  // length, and room grown block by block.
  for (const char* scenario : {"plain", "nolength", "chunks"}) {
    SCOPED_TRACE(scenario);
    receiver_.finished.clear();
    {
      ArrayLimit limit(1000);  // the body has 4800 bytes
      EXPECT_FALSE(transfer_.Run(Url(scenario), L"", false, 0));
    }
    EXPECT_EQ(MCWinHttp::kFailed, transfer_.lastState());
    ASSERT_EQ(1u, receiver_.finished.size());
    EXPECT_TRUE(receiver_.finished[0].failed);
    EXPECT_EQ(0, transfer_.body.size);
    EXPECT_EQ(nullptr, transfer_.body.data);

    // Without the limit the same answer is held whole.
    EXPECT_TRUE(transfer_.Run(Url(scenario), L"", false, 0));
    ASSERT_EQ(2u, receiver_.finished.size());
    EXPECT_FALSE(receiver_.finished[1].failed);
    EXPECT_EQ(ServerText(), receiver_.finished[1].body);
    EXPECT_EQ(static_cast<int>(ServerText().size()), transfer_.body.size);
  }
}

// The limit applies twice. A received body over it fails the attempt and sets bodyTooLarge. A
// compressed body that fits but inflates past the limit is left as received and marked. Raising
// the limit to 5000 lets the text decode and clears the mark.
TEST_F(WinHttpTest, BodyLimitOfTheTransferAppliesToTheReceivedAndTheDecodedBody) {
  transfer_.maxBodyBytes = 1000;  // the text has 4800 bytes
  // Received beyond the limit: the attempt fails and keeps nothing.
  for (const char* scenario : {"plain", "nolength", "chunks"}) {
    SCOPED_TRACE(scenario);
    receiver_.finished.clear();
    EXPECT_FALSE(transfer_.Run(Url(scenario), L"", false, 0));
    ASSERT_EQ(1u, receiver_.finished.size());
    EXPECT_TRUE(receiver_.finished[0].failed);
    EXPECT_EQ(0, transfer_.body.size);
    EXPECT_EQ(1, transfer_.bodyTooLarge);
  }
  // Received within it, decoded beyond it: marked, and left as received.
  receiver_.finished.clear();
  ASSERT_TRUE(transfer_.Run(Url("gzip"), L"", false, 0));
  const int received = transfer_.body.size;
  EXPECT_GT(received, 0);
  EXPECT_LE(received, 1000);
  EXPECT_EQ(1, transfer_.bodyTooLarge);
  EXPECT_EQ(received, transfer_.GetBody().size);
  EXPECT_EQ(0x1f, transfer_.body.data[0]);
  // Within the limit both ways: the mark is cleared.
  transfer_.maxBodyBytes = 5000;
  ASSERT_TRUE(transfer_.Run(Url("gzip"), L"", false, 0));
  EXPECT_EQ(ServerText(), transfer_.GetBodyText());
  EXPECT_EQ(0, transfer_.bodyTooLarge);
}

// An address that cannot be split and a refused connection (port 1) both end in a single
// OnFinished call marked failed.
TEST_F(WinHttpTest, UnusableAddressesFail) {
  for (const wchar_t* address : {L"not an address", L"http://127.0.0.1:1/refused"}) {
    receiver_.finished.clear();
    EXPECT_FALSE(transfer_.Run(address, L"", false, 0)) << address;
    ASSERT_EQ(1u, receiver_.finished.size()) << address;
    EXPECT_TRUE(receiver_.finished[0].failed) << address;
  }
}

}  // namespace
}  // namespace Tessera
