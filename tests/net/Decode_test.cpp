// Tests of the transfer's pure pieces: cookie jar, address splitting and body decoding.
#include <zlib.h>

#include <gtest/gtest.h>

#include "net/WinHttp.h"

namespace Tessera {
namespace {

// --- Cookies ------------------------------------------------------------------------

TEST(Cookies, SetCookieStoresEveryPieceAndReplacesByDomainAndName) {
  std::vector<CookieEntry> jar;
  ParseCookies(L"sid=7; path=/", L"host.example", jar);
  ASSERT_EQ(2u, jar.size());
  EXPECT_EQ(L"sid", jar[0].name);
  EXPECT_EQ(L"7", jar[0].value);
  EXPECT_EQ(L"host.example", jar[0].domain);
  EXPECT_EQ(L"path", jar[1].name);
  EXPECT_EQ(L"/", jar[1].value);

  ParseCookies(L"sid=8", L"host.example", jar);
  ASSERT_EQ(2u, jar.size());
  EXPECT_EQ(L"8", jar[0].value);
  EXPECT_EQ(L"Cookie: sid=8; path=/", BuildCookieHeader(jar, L"host.example"));
}

TEST(Cookies, DomainAttributeAndItsDefaults) {
  std::vector<CookieEntry> jar;
  ParseCookies(L" a = 1 ;\r\n domain=.velmo.test; b", L"www.velmo.test", jar);
  ASSERT_EQ(3u, jar.size());
  EXPECT_EQ(L"a", jar[0].name);
  EXPECT_EQ(L"1", jar[0].value);
  EXPECT_EQ(L".velmo.test", jar[0].domain);
  EXPECT_EQ(L"domain", jar[1].name);
  EXPECT_EQ(L"", jar[2].name);  // a piece without "=" has an empty name
  EXPECT_EQ(L"b", jar[2].value);

  std::vector<CookieEntry> other;
  ParseCookies(L"x=1; domain=/", L"h", other);
  ASSERT_FALSE(other.empty());
  EXPECT_EQ(L"h", other[0].domain);  // "/" means the request's host
  ParseCookies(L"x=2", L"", other);   // no host and no domain: nothing stored
  EXPECT_EQ(L"1", other[0].value);
  // Names are case-sensitive: X and x are two cookies.
  ParseCookies(L"X=3", L"h", other);
  EXPECT_EQ(L"3", other.back().value);
  EXPECT_EQ(L"X", other.back().name);
}

TEST(Cookies, HeaderTakesEntriesWhoseDomainMatchesTheHost) {
  const std::vector<CookieEntry> jar = {{L"a", L"1", L"WWW.Velmo.Test"},
                                        {L"b", L"2", L".velmo.test"},
                                        {L"c", L"3", L"other.test"},
                                        {L"d", L"4", L"www.velmo.test.cdn"},
                                        {L"e", L"5", L""}};
  EXPECT_EQ(L"Cookie: a=1; b=2; d=4; e=5", BuildCookieHeader(jar, L"www.VELMO.test"));
  EXPECT_EQ(L"", BuildCookieHeader({{L"c", L"3", L"other.test"}}, L"velmo.test"));
}

// --- Addresses -------------------------------------------------------------------------

struct UrlCase {
  const wchar_t* url;
  bool ok;
  bool secure;
  const wchar_t* host;
  const wchar_t* path;
  unsigned short port;
};

class SplitUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(SplitUrlTest, Splits) {
  const UrlCase& c = GetParam();
  UrlParts parts;
  ASSERT_EQ(c.ok, SplitUrl(c.url, parts)) << c.url;
  if (!c.ok) return;
  EXPECT_EQ(c.secure, parts.secure) << c.url;
  EXPECT_EQ(c.host, parts.host) << c.url;
  EXPECT_EQ(c.path, parts.path) << c.url;
  EXPECT_EQ(c.port, parts.port) << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitUrlTest,
    ::testing::Values(
        UrlCase{L"https://up.velmo.test:9090/pc/upgrade/pc/?v=1.0.0.1", true, true, L"up.velmo.test",
                L"/pc/upgrade/pc/?v=1.0.0.1", 9090},
        UrlCase{L"http://www.velmo.test/a/b?c=d#frag", true, false, L"www.velmo.test", L"/a/b?c=d#frag", 80},
        UrlCase{L"https://www.velmo.test/", true, true, L"www.velmo.test", L"/", 443},
        UrlCase{L"HTTPS://WWW.velmo.test/x", true, true, L"WWW.velmo.test", L"/x", 443},
        UrlCase{L"http://www.velmo.test/mail?server=smtp:25", true, false, L"www.velmo.test",
                L"/mail?server=smtp:25", 25},
        UrlCase{L"http://127.0.0.1:9091/t/x", true, false, L"127.0.0.1", L"/t/x", 9091},
        // The first colon followed by digits gives the port: colons without
        // digits are passed over, and the digits end at the first non-digit.
        UrlCase{L"http://www.velmo.test/a:b/c:77x/d:88", true, false, L"www.velmo.test", L"/a:b/c:77x/d:88", 77},
        UrlCase{L"https://www.velmo.test:8443/a:1", true, true, L"www.velmo.test", L"/a:1", 8443},
        UrlCase{L"http://www.velmo.test/x:", true, false, L"www.velmo.test", L"/x:", 80},
        // A number too large for a port keeps its low 16 bits.
        UrlCase{L"http://www.velmo.test/q?t=:65616", true, false, L"www.velmo.test", L"/q?t=:65616", 80},
        UrlCase{L"not an address", false, false, L"", L"", 0}, UrlCase{L"", false, false, L"", L"", 0}),
    [](const ::testing::TestParamInfo<UrlCase>& info) { return "Case" + std::to_string(info.index); });

// --- Body decoding -----------------------------------------------------------------------

std::string Compress(const std::string& data, int windowBits) {
  z_stream s = {};
  deflateInit2(&s, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&s, data.size()) + 64, '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = reinterpret_cast<Bytef*>(&out[0]);
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

DecodeResult Decode(const std::string& data, const wchar_t* encoding, std::string& out, size_t max = kMaxBodyBytes) {
  return DecodeBody(reinterpret_cast<const unsigned char*>(data.data()), data.size(), encoding, out, max);
}

TEST(DecodeBody, InflatesGzipZlibAndRawDeflateByHeaderName) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\n";  // several output steps
  const std::string gzip = Compress(text, 31);
  const std::string zlib = Compress(text, 15);
  const std::string raw = Compress(text, -15);
  struct Case {
    const std::string* data;
    const wchar_t* encoding;
  };
  for (const Case& c : {Case{&gzip, L"gzip"}, Case{&gzip, L"GZIP"}, Case{&gzip, L"x-gzip"}, Case{&zlib, L"gzip"},
                        Case{&raw, L"deflate"}, Case{&raw, L"Deflate"}}) {
    std::string out;
    EXPECT_EQ(kDecodeDone, Decode(*c.data, c.encoding, out)) << c.encoding;
    EXPECT_EQ(text, out) << c.encoding;
  }
  std::string out = "kept";
  EXPECT_EQ(kDecodeNotEncoded, Decode(gzip, L"br", out));
  EXPECT_EQ(kDecodeNotEncoded, Decode(gzip, L"", out));
}

TEST(DecodeBody, BrokenDataFailsAndTruncatedDataGivesWhatItHeld) {
  const std::string text(100000, 'v');
  const std::string gzip = Compress(text, 31);
  std::string out;
  const std::string badBlock("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xff\xff\xff\xff", 14);  // reserved block type
  EXPECT_EQ(kDecodeFailed, Decode(badBlock, L"gzip", out));
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(kDecodeFailed, Decode("plain text", L"deflate", out));

  const std::string half = gzip.substr(0, gzip.size() / 2);
  ASSERT_EQ(kDecodeDone, Decode(half, L"gzip", out));
  EXPECT_GT(out.size(), 0u);
  EXPECT_LT(out.size(), text.size());
  EXPECT_EQ(text.substr(0, out.size()), out);

  // Bytes after the end of the stream are ignored.
  ASSERT_EQ(kDecodeDone, Decode(gzip + "trailing", L"gzip", out));
  EXPECT_EQ(text, out);
}

TEST(DecodeBody, OutputAboveTheCapFails) {
  const std::string zeros(3 << 20, '\0');
  const std::string bomb = Compress(zeros, 31);
  ASSERT_LT(bomb.size(), 10000u);
  std::string out;
  EXPECT_EQ(kDecodeFailed, Decode(bomb, L"gzip", out, 1 << 20));
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(kDecodeDone, Decode(bomb, L"gzip", out, 4 << 20));
  EXPECT_EQ(zeros.size(), out.size());

  // Going past the cap is told by one byte more than it: the output stops
  // there, whatever the ratio of the data, so a bomb costs about the cap in
  // memory. Its room doubles as it grows, so it stays below twice that (a
  // whole output step past the cap went beyond it).
  for (size_t cap : {size_t(1) << 16, (size_t(1) << 20) + 5}) {
    SCOPED_TRACE(cap);
    std::string bounded;
    EXPECT_EQ(kDecodeFailed, Decode(bomb, L"gzip", bounded, cap));
    EXPECT_TRUE(bounded.empty());
    EXPECT_LE(bounded.capacity(), 2 * (cap + 1));
  }
  // Data that fits exactly is whole.
  std::string exact;
  EXPECT_EQ(kDecodeDone, Decode(bomb, L"gzip", exact, zeros.size()));
  EXPECT_EQ(zeros.size(), exact.size());
}

}  // namespace
}  // namespace Tessera
