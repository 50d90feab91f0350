// Fuzz targets of the network side: the update answer, cookies and addresses.
#include <windows.h>

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "app/UpdateChecker.h"
#include "app/Version.h"
#include "net/WinHttp.h"
#include "tests/fuzz/Fuzzer.h"

namespace kimzu_fuzz {

namespace {

using Tessera::MCWinHttp;

// --- The update answer ---------------------------------------------------------------------
//
// Input: one byte that chooses the content encoding (bits 0-1: none, gzip,
// deflate, "x-gzip, deflate") and the channel (bit 2: beta), then the body as
// received. The body goes through the transfer's decoding, the checker's
// reading of the answer and the version comparison.

const wchar_t* const kEncodings[] = {L"", L"gzip", L"deflate", L"x-gzip, deflate"};

// Records the outcome the checker reports.
class AnswerReceiver : public ISoftUpdateCheker {
 public:
  void OnNoUpdate() override { ++outcomes; }
  void OnCheckFailed() override { ++outcomes; }
  void OnUpdateFound(int, const std::wstring&, const SoftUpdateInfo& info) override {
    ++outcomes;
    version = info.version;
    notes = info.notes;
  }
  int outcomes = 0;
  std::wstring version;
  std::wstring notes;
};

// The checker records the time of every answer in the settings file: the
// file as it was before the first input is put back when the program ends,
// so that a fuzz run leaves the prefix's settings as it found them.
struct SettingsSnapshot {
  std::wstring path;
  std::string bytes;
  bool existed = false;
};
SettingsSnapshot g_settings;

void RestoreSettings() {
  if (!g_settings.existed) {
    ::DeleteFileW(g_settings.path.c_str());
    return;
  }
  HANDLE file = ::CreateFileW(g_settings.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(file, g_settings.bytes.data(), static_cast<DWORD>(g_settings.bytes.size()), &written, nullptr);
  ::CloseHandle(file);
}

void KeepSettings() {
  if (!g_settings.path.empty()) return;
  g_settings.path = Tessera::GetSettingsFilePath();
  HANDLE file = ::CreateFileW(g_settings.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    g_settings.existed = true;
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) g_settings.bytes.append(buffer, read);
    ::CloseHandle(file);
  }
  std::atexit(&RestoreSettings);
}

void RunAnswer(const std::string& input) {
  KeepSettings();
  const unsigned char mode = input.empty() ? 0 : static_cast<unsigned char>(input[0]);
  const std::string body = input.empty() ? std::string() : input.substr(1);
  MCWinHttp transfer(nullptr);  // never started: only its body and decoding are used
  if (!transfer.body.Resize(static_cast<int>(body.size()))) return;
  if (!body.empty()) std::memcpy(transfer.body.data, body.data(), body.size());
  transfer.contentEncoding = kEncodings[mode & 3];
  // As the checker sets up its query.
  transfer.maxBodyBytes = kMaxAnswerBytes;
  transfer.importSystemCookies = 0;
  AnswerReceiver receiver;
  MCUpdateChecker checker;
  checker.callback = &receiver;
  checker.notify = 1;
  checker.beta = (mode & 4) ? 1 : 0;
  checker.OnFinished(&transfer, false, nullptr);
  // The version the answer offered against typical installed versions, both ways.
  static const wchar_t* const kInstalled[] = {L"1.0.0.1", L"", L"1, 0, 0, 2", L"2147483647.0", L"0.0.0.0.0.0"};
  for (const wchar_t* installed : kInstalled) {
    Tessera::CompareVersions(receiver.version, installed);
    Tessera::CompareVersions(installed, receiver.version);
  }
}

// Deflates |text| in a zlib, gzip or raw stream.
std::string Compressed(const std::string& text, int windowBits) {
  z_stream stream = {};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) return "";
  std::string out(deflateBound(&stream, static_cast<uLong>(text.size())) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::vector<std::string> AnswerSeeds() {
  // The answers the checker's tests serve, plain and in every encoding.
  const std::string answers[] = {
      "[velmo]\r\nVersion=1.0.0.10\r\ndate=2026-12-01\r\nurl=https://dl.velmo.test/setup.exe\r\n"
      "[breadme]\r\nFirst line\r\na=b\r\n",
      "[velmo]\nVersion=2.0.0.0\ndate=d\nurl=u\n[breadme]\nx\n",
      "[velmo]\r\nVersion=1.0.0.1\r\nurl=u\r\n[Batevelmo]\r\nVersion=3.0\r\nurl=u\r\n[Batebreadme]\r\nbeta\r\n",
      "\xEF\xBB\xBF[velmo]\r\nVersion=1.2.0.0\r\ndate=2026\xE5\xB9\xB4" "12\xE6\x9C\x88\r\nurl=u\r\n"
      "[breadme]\r\n1.\xE4\xBF\xAE\xE5\xA4\x8D\xE9\x97\xAE\xE9\xA2\x98\r\n",
      "[velmo]\r\nVersion=9.0\r\nurl=  \r\n",
      "[velmo]\r\nVersion=1, 0, 0, 3\r\nurl=u\r\n",
  };
  std::vector<std::string> seeds;
  for (const std::string& answer : answers) {
    for (char channel : {'\0', '\4'}) {
      seeds.push_back(std::string(1, static_cast<char>(0 | channel)) + answer);
      seeds.push_back(std::string(1, static_cast<char>(1 | channel)) + Compressed(answer, 15 + 16));  // gzip
      seeds.push_back(std::string(1, static_cast<char>(1 | channel)) + Compressed(answer, 15));       // zlib
      seeds.push_back(std::string(1, static_cast<char>(2 | channel)) + Compressed(answer, -15));      // raw
      seeds.push_back(std::string(1, static_cast<char>(3 | channel)) + Compressed(answer, 15 + 16));
    }
  }
  // Much output from little input (kept small: every input made from it
  // inflates it again).
  seeds.push_back(std::string(1, '\1') + Compressed(std::string(64 << 10, 'A'), 15 + 16));
  return seeds;
}

// --- Cookies -----------------------------------------------------------------------------
//
// Input text: the first line is the host, every further line a Set-Cookie
// header or a Cookie list. They fill a jar that then makes the Cookie header
// (and its debugger line) for that host and a second one, and the request
// headers of a transfer to that host.

std::vector<std::wstring> Lines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(L'\n', start);
    lines.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  return lines;
}

void RunCookies(const std::string& input) {
  const std::vector<std::wstring> lines = Lines(InputText(input));
  const std::wstring host = lines[0];
  std::vector<Tessera::CookieEntry> jar;
  for (size_t i = 1; i < lines.size(); ++i) Tessera::ParseCookies(lines[i], host, jar);
  Tessera::CookieDebugText(Tessera::BuildCookieHeader(jar, host));
  Tessera::CookieDebugText(Tessera::BuildCookieHeader(jar, L"127.0.0.1"));
  MCWinHttp transfer(nullptr);
  transfer.cookies = jar;
  transfer.host = host;
  transfer.hostHeader = host;
  transfer.rangeStart = static_cast<long long>(jar.size()) * 1000;
  transfer.BuildRequestHeaders();
}

std::vector<std::string> CookieSeeds() {
  return {
      "127.0.0.1\nsid=abc; path=/; HttpOnly",
      "127.0.0.1\nsid=abc; domain=.velmo.test; expires=Wed, 01 Jan 2031 00:00:00 GMT\ntheme=dark",
      "update.velmo.test\na=1; b=2; c=3\nb=4; domain=/\nc=5; domain=\\",
      "localhost\n=novalue; flag; =; ;;\nname=\nx=y=z",
      Utf16Input(L"127.0.0.1\n\xD800=\xDC00; domain=\x4E2D\x6587"),
  };
}

// --- Addresses -------------------------------------------------------------------------------
//
// Input text: one address, split as a transfer splits it.

void RunAddress(const std::string& input) {
  Tessera::UrlParts parts;
  Tessera::SplitUrl(InputText(input), parts);
}

std::vector<std::string> AddressSeeds() {
  return {
      "https://127.0.0.1:9090/pc/upgrade/pc/?v=1.0.0.1",
      "http://127.0.0.1:9091/t/tag/scenario",
      "https://update.velmo.test/pc/upgrade/pc/?v=1.0.0.1|post=data",
      "https://user:pass@host:443/a:99999/b?c=:1#frag",
      "http://[::1]:8080/",
      "https://host:/x",
      "HTTPS://HOST:65536/",
      Utf16Input(L"https://\x4E2D\x6587.test:9090/\xD800"),
  };
}

}  // namespace

void AddNetTargets(std::vector<FuzzTarget>& targets) {
  targets.push_back(FuzzTarget{
      "answer", 64 << 10, 160,
      {"[velmo]", "[breadme]", "[Batevelmo]", "[Batebreadme]", "Version=", "date=", "url=", "\r\n", "\n", "=",
       "\xEF\xBB\xBF", "1.0.0.1", "1.0.0.10", "2147483647.2147483647", "1, 0, 0, 3", ".", "..", ";", "[", "]",
       std::string("\x1F\x8B\x08\x00", 4), "\x78\x9C", "\x78\xDA", std::string("\x01\x00\x00\xFF\xFF", 5),
       std::string("\x00\x00\xFF\xFF", 4), std::string("\x00", 1), "\xE4\xBF\xAE"},
      &RunAnswer, &AnswerSeeds});
  targets.push_back(FuzzTarget{
      "cookies", 8 << 10, 160,
      {"domain=", "path=", "expires=", "max-age=", "HttpOnly", "Secure", "; ", ";", "=", "\n", "\r\n", "/", "\\",
       "127.0.0.1", "localhost", ".velmo.test", "update.velmo.test", "Set-Cookie: ", "Cookie: ", " ",
       "\xEF\xBF\xBF", "\xE4\xB8\xAD"},
      &RunCookies, &CookieSeeds});
  targets.push_back(FuzzTarget{
      "address", 8 << 10, 160,
      {"https://", "http://", "ftp://", "file://", ":", "9090", "443", "65535", "65536", "99999999999", "@", "/",
       "?", "#", "[::1]", "%", "%00", "user:pass@", "127.0.0.1", "\\\\", "|", "::", ":-1", "\xE4\xB8\xAD"},
      &RunAddress, &AddressSeeds});
}

}  // namespace kimzu_fuzz
