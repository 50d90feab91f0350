// Tests of the text conversions, formatting, regular expressions and
// wide-string utilities.
#include "base/Text.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace Tessera {
namespace {

// --- Utf8ToWide --------------------------------------------------------------------

struct Utf8Case {
  const char* name;
  std::string bytes;
  bool ok;
  std::wstring decoded;
};

class Utf8ToWideTest : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToWideTest, DecodesOrStops) {
  const Utf8Case& c = GetParam();
  std::wstring out = L">";  // decoding appends
  EXPECT_EQ(c.ok, Utf8ToWide(c.bytes.data(), static_cast<int>(c.bytes.size()), out));
  EXPECT_EQ(L">" + c.decoded, out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToWideTest,
    ::testing::Values(
        Utf8Case{"Ascii", "abc", true, L"abc"},
        Utf8Case{"Chinese", "\xE4\xBD\xA0\xE5\xA5\xBD", true, L"\x4F60\x597D"},
        Utf8Case{"TwoByte", "\xC3\xA9!", true, L"\x00E9!"},
        Utf8Case{"TruncatedTwoByteAtEnd", "a\xC3", true, L"a"},
        Utf8Case{"TruncatedThreeByteAtEnd", "a\xE4\xBD", true, L"a"},
        Utf8Case{"StrayContinuation", "\x80", false, L""},
        Utf8Case{"StrayContinuationAfterText", "ok\x80tail", false, L"ok"},
        Utf8Case{"BadSecondByte", "x\xC3(", false, L"x"},
        Utf8Case{"BadThirdByte", "\xE4\xBD(", false, L""},
        Utf8Case{"LeadF5", "a\xF5\x80\x80\x80", false, L"a"},
        Utf8Case{"LeadFF", "\xFF", false, L""},
        Utf8Case{"F4AboveRange", "\xF4\x90\x80\x80", false, L""},
        Utf8Case{"FourByteAsSurrogatePair", "\xF0\x9F\x98\x80", true, L"\xD83D\xDE00"},
        Utf8Case{"HighestCodePoint", "\xF4\x8F\xBF\xBF", true, L"\xDBFF\xDFFF"},
        Utf8Case{"OverlongAccepted", "\xC0\xAF", true, L"/"},
        Utf8Case{"EmbeddedZero", std::string("a\0b", 3), true, std::wstring(L"a\0b", 3)}),
    [](const ::testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });

TEST(Utf8ToWide, NullInputFailsAndEmptyInputSucceeds) {
  std::wstring out = L"kept";
  EXPECT_FALSE(Utf8ToWide(nullptr, 3, out));
  EXPECT_TRUE(Utf8ToWide("abc", 0, out));
  EXPECT_EQ(L"kept", out);
}

// --- ANSI conversions ---------------------------------------------------------------

TEST(AnsiConversion, RoundTripsAsciiAndMapsUnknownCharactersToDefault) {
  EXPECT_EQ("Velmo 1.0", WideToAnsi(L"Velmo 1.0", '_'));
  EXPECT_EQ(L"Velmo 1.0", AnsiToWide("Velmo 1.0"));
  EXPECT_EQ("", WideToAnsi(L"", '_'));
  EXPECT_EQ(L"", AnsiToWide(""));

  // U+4F60 exists in the Chinese code page only; elsewhere it becomes "_".
  const std::string ansi = WideToAnsi(L"a\x4F60z", '_');
  if (::GetACP() == 936) {
    EXPECT_EQ("a\xC4\xE3z", ansi);
    EXPECT_EQ(L"a\x4F60z", AnsiToWide(ansi));
  } else {
    EXPECT_EQ("a_z", ansi);
  }
}

struct CodePageCase {
  const char* name;
  unsigned codePage;
  std::wstring text;
  std::string expected;
};

class WideToCodePageTest : public ::testing::TestWithParam<CodePageCase> {};

// The UTF-8 and UTF-7 code pages (the system's when Windows is set to "use
// Unicode UTF-8 for worldwide language support") reject a default character;
// the text must still come through.
TEST_P(WideToCodePageTest, Converts) {
  const CodePageCase& c = GetParam();
  EXPECT_EQ(c.expected, WideToCodePage(c.text, c.codePage, '_'));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WideToCodePageTest,
    ::testing::Values(CodePageCase{"Utf8Address", 65001, L"https://127.0.0.1:9090/pc/?v=1", "https://127.0.0.1:9090/pc/?v=1"},
                      CodePageCase{"Utf8Chinese", 65001, L"a\x4F60z", "a\xE4\xBD\xA0z"},
                      CodePageCase{"Utf7", 65000, L"v1.0 abc", "v1.0 abc"},
                      CodePageCase{"ChineseMapped", 936, L"a\x4F60z", "a\xC4\xE3z"},
                      CodePageCase{"ChineseUnmappable", 936, L"a\x0E01z", "a_z"},
                      CodePageCase{"Latin", 1252, L"\x00E9\x4F60", "\xE9_"},
                      CodePageCase{"Empty", 65001, L"", ""}),
    [](const ::testing::TestParamInfo<CodePageCase>& info) { return std::string(info.param.name); });

// --- FormatString ------------------------------------------------------------------

TEST(FormatString, FormatsShortText) {
  std::wstring out = L"old";
  EXPECT_TRUE(FormatString(out, L"%d.%d.%d.%d", 1, 0, 0, 1));
  EXPECT_EQ(L"1.0.0.1", out);
  EXPECT_TRUE(FormatString(out, L"v=%ls&x=%04x", L"abc", 0x1f));
  EXPECT_EQ(L"v=abc&x=001f", out);
}

TEST(FormatString, ProducesLongTextAcrossBufferSizes) {
  // Lengths at and around the stack buffer (1023) and the first heap buffer (2047).
  for (int length : {1022, 1023, 1024, 2046, 2047, 2048, 5000, 70000}) {
    const std::wstring piece(static_cast<size_t>(length), L'x');
    std::wstring out;
    ASSERT_TRUE(FormatString(out, L"%ls", piece.c_str())) << length;
    EXPECT_EQ(static_cast<size_t>(length), out.size()) << length;
    EXPECT_EQ(piece, out) << length;
  }
  std::wstring out;
  const std::wstring half(1500, L'y');
  ASSERT_TRUE(FormatString(out, L"[%ls|%ls]", half.c_str(), half.c_str()));
  EXPECT_EQ(L"[" + half + L"|" + half + L"]", out);
}

TEST(FormatString, MalformedFormatGivesEmptyText) {
  for (const wchar_t* format : {L"100%", L"%y", L"abc %n", L"%-5.2q", L"%l"}) {
    std::wstring out = L"previous";
    EXPECT_FALSE(FormatString(out, format, 1)) << format;
    EXPECT_EQ(L"", out) << format;
  }
  std::wstring out;
  EXPECT_TRUE(FormatString(out, L"100%%"));
  EXPECT_EQ(L"100%", out);
}

// --- RegexFirstGroup ---------------------------------------------------------------

TEST(RegexFirstGroup, TakesTheFirstGroupOfTheFirstMatch) {
  EXPECT_EQ(L"9090", RegexFirstGroup(L"https://host:9090/pc/upgrade/pc/?v=1", L":(\\d+)"));
  EXPECT_EQ(L"", RegexFirstGroup(L"https://host/pc/", L":(\\d+)"));
  EXPECT_EQ(L"8080", RegexFirstGroup(L"http://a:8080/x:99", L":(\\d+)"));
  EXPECT_EQ(L"Velmo", RegexFirstGroup(L"NAME=Velmo", L"name=(\\w+)"));  // case-insensitive
  EXPECT_EQ(L"", RegexFirstGroup(L"abc", L"(unclosed"));               // bad pattern
  EXPECT_EQ(L"", RegexFirstGroup(L"abc", L"a(x)?bc"));                 // group did not take part
}

// --- Wide-string utilities -------------------------------------------------------------

TEST(WideStringUtilities, TrimLowerFindCompareReplace) {
  std::wstring text = L" \t\\path\\ \r\n";
  TrimLeft(text, L" \t");
  EXPECT_EQ(L"\\path\\ \r\n", text);
  TrimRight(text, L" \r\n\\");
  EXPECT_EQ(L"\\path", text);
  std::wstring all = L"xxxx";
  TrimLeft(all, L"x");
  EXPECT_EQ(L"", all);

  std::wstring mixed = L"VelmoTV ABC";
  ToLowerInPlace(mixed);
  EXPECT_EQ(L"velmotv abc", mixed);

  EXPECT_EQ(6u, FindNoCase(L"Accept-Encoding", L"-ENC"));
  EXPECT_EQ(std::wstring::npos, FindNoCase(L"abcabc", L"ABC", 4));
  EXPECT_EQ(3u, FindNoCase(L"abcabc", L"ABC", 1));

  EXPECT_EQ(0, CompareNoCase(L"Content-Type: x", L"content-type", 12));
  EXPECT_LT(CompareNoCase(L"abc", L"abd", 3), 0);
  EXPECT_GT(CompareNoCase(L"b", L"A", 1), 0);
  EXPECT_EQ(0, CompareNoCase(L"ab", L"AB", 10));  // stops at the terminating zero

  std::wstring lines = L"a\nb\nc";
  EXPECT_EQ(2, ReplaceAll(lines, L"\n", L"\r\n"));
  EXPECT_EQ(L"a\r\nb\r\nc", lines);
  std::wstring grow = L"aa";
  EXPECT_EQ(2, ReplaceAll(grow, L"a", L"aa"));  // no endless rescanning of inserted text
  EXPECT_EQ(L"aaaa", grow);
  EXPECT_EQ(0, ReplaceAll(grow, L"", L"z"));
}

}  // namespace
}  // namespace Tessera
