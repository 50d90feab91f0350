// MCWinHttp: one HTTP or HTTPS exchange over WinHTTP on a thread of its own.
#include "net/WinHttp.h"

#include <winhttp.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>

#include <zlib.h>

#include "base/Text.h"
#include "net/SystemCookies.h"
#include "base/Handles.h"
#include "base/Thread.h"
#include "net/WinHttpManager.h"

namespace Tessera {

namespace {

const wchar_t kWhitespace[] = L" \r\t\n";

// Holds a critical section for as long as it lives (also while an exception
// leaves the scope).
// Owns one WinHTTP handle.
class InternetHandle {
 public:
  InternetHandle() = default;
  // The destructor closes whatever handle is held. Attempt declares its session, connection and
  // request handles in that order, so every return from an attempt closes the request first and
  // the session last.
  ~InternetHandle() { Reset(nullptr); }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;

  HINTERNET Get() const { return handle_; }
  // Closes the handle held before taking the new one; Reset(nullptr) only closes.
  void Reset(HINTERNET handle) {
    if (handle_ != nullptr) ::WinHttpCloseHandle(handle_);
    handle_ = handle;
  }

 private:
  // Null means nothing is owned and nothing is closed.
  HINTERNET handle_ = nullptr;
};

// Returns a copy with the kWhitespace characters stripped from both ends, so " a=1 \r\n" gives
// "a=1".
std::wstring Trimmed(std::wstring text) {
  TrimLeft(text, kWhitespace);
  TrimRight(text, kWhitespace);
  return text;
}

// Returns a lower-case copy; BuildCookieHeader compares host and domain through it so case does
// not matter.
std::wstring Lowered(std::wstring text) {
  ToLowerInPlace(text);
  return text;
}

// One header of the response (or, with the request flag, of the request).
bool QueryHeader(HINTERNET request, DWORD query, std::wstring& text, DWORD* index = WINHTTP_NO_HEADER_INDEX) {
  // The first call passes no buffer only to learn the size in bytes; anything but
  // ERROR_INSUFFICIENT_BUFFER with a nonzero size means the header is absent. The zeroed buffer
  // has one spare character, and the text takes the byte count the second call writes back,
  // divided by the character size.
  DWORD bytes = 0;
  ::WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &bytes, index);
  if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) return false;
  std::unique_ptr<wchar_t[]> buffer(new wchar_t[bytes / sizeof(wchar_t) + 1]());
  if (!::WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, buffer.get(), &bytes, index)) {
    return false;
  }
  text.assign(buffer.get(), bytes / sizeof(wchar_t));
  return true;
}

// An absent header gives an empty string, which the _wtoi callers read as 0.
std::wstring QueryHeaderOrEmpty(HINTERNET request, DWORD query) {
  std::wstring text;
  return QueryHeader(request, query, text) ? text : std::wstring();
}

// The status text StoppedText leaves after every attempt that does not succeed.
const wchar_t kStatusStopped[] = L"已停止";

}  // namespace

// --- Cookies ---------------------------------------------------------------------

void ParseCookies(const std::wstring& text, const std::wstring& host, std::vector<CookieEntry>& jar) {
  // A first pass splits on ';' and trims each piece's start. The value after '=' of the last piece
  // holding "domain=" becomes the domain. Every piece is kept for the second pass, the domain
  // piece included.
  std::vector<std::wstring> pieces;
  std::wstring domain;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(L';', start);
    std::wstring piece = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    TrimLeft(piece, kWhitespace);
    if (piece.find(L"domain=") != std::wstring::npos) domain = piece.substr(piece.find(L'=') + 1);
    pieces.push_back(piece);
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  // An empty, "/" or "\\" domain falls back to the host; with no host either, nothing is stored.
  if (domain.empty() || domain == L"/" || domain == L"\\") domain = host;
  if (domain.empty()) return;
  for (const std::wstring& piece : pieces) {
    if (piece.empty()) continue;
    // A piece without '=' gets an empty name and the whole piece as its value. For "a=1; b=2" from
    // host x.com, two entries are stored under x.com: a=1 and b=2.
    const size_t eq = piece.find(L'=');
    const std::wstring name = Trimmed(eq == std::wstring::npos ? std::wstring() : piece.substr(0, eq));
    const std::wstring value = Trimmed(eq == std::wstring::npos ? piece : piece.substr(eq + 1));
    bool replaced = false;
    // An entry with the same domain and name is overwritten in place. The jar keeps one entry per
    // pair, in the order each pair first arrived.
    for (CookieEntry& entry : jar) {
      if (entry.domain == domain && entry.name == name) {
        entry.value = value;
        replaced = true;
        break;
      }
    }
    if (!replaced) jar.push_back(CookieEntry{name, value, domain});
  }
}

std::wstring BuildCookieHeader(const std::vector<CookieEntry>& jar, const std::wstring& host) {
  const std::wstring lowHost = Lowered(host);
  std::wstring header;
  for (const CookieEntry& entry : jar) {
    const std::wstring domain = Lowered(entry.domain);
    if (!domain.empty() && lowHost.find(domain) == std::wstring::npos && domain.find(lowHost) == std::wstring::npos) {
      continue;
    }
    header += header.empty() ? L"Cookie: " : L"; ";
    header += entry.name + L"=" + entry.value;
  }
  return header;
}

// The count is one more than the number of ';' after the colon, so "Cookie: a=1; b=2" gives
// "Cookie: 2 cookies". An empty header has no colon and gives "Cookie: 0 cookies". No name or
// value is ever written.
std::wstring CookieDebugText(const std::wstring& header) {
  const size_t colon = header.find(L':');
  const std::wstring name = colon == std::wstring::npos ? std::wstring(L"Cookie") : header.substr(0, colon);
  std::wstring list = colon == std::wstring::npos ? std::wstring() : header.substr(colon + 1);
  TrimLeft(list, kWhitespace);
  int count = 0;
  if (!list.empty()) {
    count = 1;
    for (wchar_t c : list) count += c == L';' ? 1 : 0;
  }
  std::wstring text;
  FormatString(text, L"%ls: %d %ls\n", name.c_str(), count, count == 1 ? L"cookie" : L"cookies");
  return text;
}

// --- Addresses and bodies ---------------------------------------------------------

namespace {

// The digits that follow the first colon of |url| followed by a digit (the
// port the address names), read through the ANSI code page as the address
// is sent; empty when no colon is followed by a digit.
std::wstring PortText(const std::wstring& url) {
  const std::string text = WideToAnsi(url, '_');
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != ':' || !isDigit(text[i + 1])) continue;
    size_t end = i + 1;
    while (end < text.size() && isDigit(text[end])) ++end;
    return AnsiToWide(text.substr(i + 1, end - i - 1));
  }
  return std::wstring();
}

}  // namespace

bool SplitUrl(const std::wstring& url, UrlParts& parts) {
  URL_COMPONENTS components = {};
  components.dwStructSize = sizeof(components);
  // Lengths of -1 make WinHttpCrackUrl return pointers into |url| instead of copies.
  components.dwSchemeLength = static_cast<DWORD>(-1);
  components.dwHostNameLength = static_cast<DWORD>(-1);
  components.dwUrlPathLength = static_cast<DWORD>(-1);
  // An empty address or one WinHTTP cannot split fails, as does one with no host.
  if (url.empty() || !::WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &components)) return false;
  if (components.lpszHostName == nullptr || components.dwHostNameLength == 0) return false;
  // Secure only when the address starts with "https", in any case.
  parts.secure = url.size() >= 5 && CompareNoCase(url.c_str(), L"https", 5) == 0;
  parts.host.assign(components.lpszHostName, components.dwHostNameLength);
  // The path pointer runs to the end of |url|, so any query string stays in the path sent.
  parts.path = components.lpszUrlPath != nullptr ? std::wstring(components.lpszUrlPath) : std::wstring();
  // The scheme's port, replaced below when the address or the platform gives one.
  parts.port = parts.secure ? 443 : 80;
  const std::wstring port = PortText(url);
  if (!port.empty()) {
    // Only the low 16 bits are kept, so "99999" gives 34463.
    parts.port = static_cast<unsigned short>(_wtoi(port.c_str()) & 0xFFFF);
  } else if (components.nPort != 0) {
    // The text search found no number (it runs through the ANSI code page,
    // which may not hold the address): the port the platform read, which is
    // the scheme's when the address names none.
    parts.port = components.nPort;
  }
  return true;
}

DecodeResult DecodeBody(const unsigned char* data, size_t size, const std::wstring& contentEncoding,
                        std::string& out, size_t maxOutput, bool* tooLarge) {
  if (tooLarge != nullptr) *tooLarge = false;
  int windowBits;
  // "gzip" is looked for first, so "gzip, deflate" takes the gzip branch. Window bits of 47 let
  // zlib accept either a zlib or a gzip header. Any other encoding returns kDecodeNotEncoded with
  // |out| untouched.
  if (FindNoCase(contentEncoding, L"gzip") != std::wstring::npos) {
    windowBits = 15 + 32;  // zlib or gzip header, detected
  } else if (FindNoCase(contentEncoding, L"deflate") != std::wstring::npos) {
    windowBits = -15;  // raw deflate
  } else {
    return kDecodeNotEncoded;
  }
  z_stream stream = {};
  if (inflateInit2(&stream, windowBits) != Z_OK) return kDecodeFailed;
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(size);
  out.clear();
  // Large output steps, and room for a typical ratio up front, keep the cost
  // linear in the output size. One byte past |maxOutput| tells that the
  // body is too large, so the output never takes more room than that.
  const size_t kStep = 1 << 20;
  // One byte more than |maxOutput|, unless that would overflow. With a 10 MiB limit, 1 MiB of
  // input reserves 4 MiB; 5 MiB of input reserves the whole room.
  const size_t room = maxOutput < static_cast<size_t>(-1) ? maxOutput + 1 : maxOutput;
  out.reserve(size < room / 4 ? size * 4 : room);
  DecodeResult result = kDecodeFailed;
  for (;;) {
    const size_t used = out.size();
    if (used > maxOutput) break;  // larger than a body may be
    // Steps of at most 1 MiB that never pass |room|, so |out| can exceed |maxOutput| by at most
    // one byte.
    const size_t step = std::min(kStep, room - used);
    out.resize(used + step);
    stream.next_out = reinterpret_cast<Bytef*>(&out[used]);
    stream.avail_out = static_cast<uInt>(step);
    const int ret = inflate(&stream, Z_NO_FLUSH);
    // Cut back to the bytes inflate actually produced.
    out.resize(used + (step - stream.avail_out));
    if (ret == Z_STREAM_END) {
      result = kDecodeDone;
      break;
    }
    if (ret == Z_OK || ret == Z_BUF_ERROR) {
      // All input used and nothing more pending: data that ends early gives what it held.
      if (stream.avail_in == 0 && stream.avail_out != 0) {
        result = kDecodeDone;
        break;
      }
      if (ret == Z_BUF_ERROR && stream.avail_out != 0) break;  // no progress possible
      continue;
    }
    break;  // data error, dictionary needed, memory or stream error
  }
  inflateEnd(&stream);
  // Output past the limit is a failure and is marked too large; after any failure |out| is left
  // empty.
  if (out.size() > maxOutput) {
    result = kDecodeFailed;
    if (tooLarge != nullptr) *tooLarge = true;
  }
  if (result != kDecodeDone) out.clear();
  return result;
}

// --- MCWinHttp ---------------------------------------------------------------------

MCWinHttp::MCWinHttp(IWinHttp* receiver)
    : userAgent(L"Mozilla/5.0 (Windows NT 5.1) AppleWebKit/537.31 (KHTML, like Gecko) Chrome/26.0.1410.64 "
                L"Safari/537.31"),
      accept(L"text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"),
      connection(L"Keep-Alive"),
      acceptEncoding(L"gzip,deflate"),
      callback(nullptr),
      stopEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      lock(new CRITICAL_SECTION) {
  ::InitializeCriticalSection(lock);
  // |callback| is set under the same lock that DetachCallback takes and that Run and ReadBody hold
  // while calling it. The stop event is manual-reset and starts unset, so once set, every Stopped
  // check sees it.
  CriticalSectionLock guard(lock);
  callback = receiver;
}

// The thread is joined first, so a running exchange ends before the lock and stop event it uses
// are deleted.
MCWinHttp::~MCWinHttp() {
  if (thread != nullptr) {
    thread->Join();
    delete thread;
    thread = nullptr;
  }
  ::DeleteCriticalSection(lock);
  delete lock;
  if (stopEvent != nullptr) ::CloseHandle(stopEvent);
}

// Stores the request and starts the thread only the first time. Later calls change only the
// fields; a thread that has been started is not started again.
void MCWinHttp::SetRequest(const std::wstring& address, const std::wstring& post, bool partial, long long range) {
  url = address;
  postData = post;
  reportPartial = partial ? 1 : 0;
  rangeStart = range;
  if (thread != nullptr) return;
  thread = new TSThread(this, &MCWinHttp::ThreadProc);
  thread->Start();
}

// The thread's entry point. It copies the address and body the caller stored, runs the whole
// exchange, and, with |autoRemove|, hands the object to the manager's RemoveTask as its last step.
void MCWinHttp::ThreadProc(void* owner) {
  MCWinHttp* self = static_cast<MCWinHttp*>(owner);
  const std::wstring address = self->url;
  const std::wstring post = self->postData;
  self->Run(address, post, self->reportPartial != 0, self->rangeStart);
  if (self->autoRemove) MCWinHttpManager::Instance().RemoveTask(self);
}

void MCWinHttp::DetachCallback() {
  CriticalSectionLock guard(lock);
  callback = nullptr;
}

bool MCWinHttp::OnOwnThread() const { return thread != nullptr && thread->id() == ::GetCurrentThreadId(); }

// A zero-timeout poll of the stop event. Attempt and ReadBody call it after each blocking WinHTTP
// call.
bool MCWinHttp::Stopped() const { return ::WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0; }

// Failed attempts are retried up to |maxRetries| times, so a value of 2 allows three attempts. A
// stop returns false without calling the receiver. Otherwise OnFinished may return a next address,
// which is fetched with GET and fresh retries, keeping the cookie jar. Only the last attempt's
// success is returned.
bool MCWinHttp::Run(std::wstring address, std::wstring post, bool partial, long long range) {
  url = address;
  postData = post;
  reportPartial = partial ? 1 : 0;
  rangeStart = range;
  retryCount = 0;
  ::InterlockedExchange(&finishing_, 0);
  bool systemCookiesImported = false;
  for (;;) {
    const AttemptState state = Attempt(systemCookiesImported);
    // Records the state of each attempt, retries included.
    lastState_ = state;
    if (state == kFailed && retryCount < maxRetries) {
      ++retryCount;
      continue;
    }
    if (state == kStopped) {
      ::InterlockedExchange(&finishing_, 1);
      return false;
    }
    std::wstring next;
    {
      CriticalSectionLock guard(lock);
      if (callback != nullptr) next = callback->OnFinished(this, state == kFailed, &stopEvent);
      // Under the lock DetachCallback takes: a removal that has detached the
      // receiver knows whether this thread goes on.
      if (next.empty()) ::InterlockedExchange(&finishing_, 1);
    }
    if (next.empty()) return state == kSucceeded;
    url = next;
    postData.clear();
    retryCount = 0;
  }
}

void MCWinHttp::AddHeader(void* request, const std::wstring& header) {
  ::WinHttpAddRequestHeaders(static_cast<HINTERNET>(request), header.c_str(), static_cast<DWORD>(-1L),
                             WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE);
}

MCWinHttp::AttemptState MCWinHttp::Attempt(bool& systemCookiesImported) {
  if (postData.empty()) {
    const size_t bar = url.find(L'|');
    if (bar != std::wstring::npos) {
      postData = url.substr(bar + 1);
      url = url.substr(0, bar);
    }
  }
  // |statusText| names the stage the attempt has reached and is replaced at each step below.
  statusText = L"正在进行 HTTP 组件初始化 ...";
  bodyDecoded = 0;
  bodyTooLarge = 0;
  InternetHandle root;
  InternetHandle connect;
  InternetHandle request;
  // Every way out of the attempt but success leaves the same status text.
  struct StoppedText {
    MCWinHttp* self;
    AttemptState* state;
    ~StoppedText() {
      if (*state != kSucceeded) self->statusText = kStatusStopped;
    }
  };
  AttemptState state = kSucceeded;
  // The guard holds a pointer to |state|, so every "return state = ..." below also sets what its
  // destructor sees.
  StoppedText stoppedText{this, &state};

  ::OutputDebugStringW(::WinHttpCheckPlatform() ? L"This platform is supported by WinHTTP.\n"
                                                : L"This platform is NOT supported by WinHTTP.\n");
  if (Stopped()) return state = kStopped;
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG proxy = {};
  // A named proxy from the current user's settings is used when one is set. The strings the call
  // returns are freed with GlobalFree. Otherwise, or when that open fails, the default access type
  // is used.
  if (::WinHttpGetIEProxyConfigForCurrentUser(&proxy)) {
    if (proxy.lpszProxy != nullptr && proxy.lpszProxy[0] != L'\0') {
      root.Reset(::WinHttpOpen(userAgent.c_str(), WINHTTP_ACCESS_TYPE_NAMED_PROXY, proxy.lpszProxy, L"<local>", 0));
    }
    if (proxy.lpszAutoConfigUrl != nullptr) ::GlobalFree(proxy.lpszAutoConfigUrl);
    if (proxy.lpszProxy != nullptr) ::GlobalFree(proxy.lpszProxy);
    if (proxy.lpszProxyBypass != nullptr) ::GlobalFree(proxy.lpszProxyBypass);
  }
  if (root.Get() == nullptr) {
    root.Reset(::WinHttpOpen(userAgent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, 0));
  }
  if (Stopped()) return state = kStopped;
  if (root.Get() == nullptr) return state = kFailed;

  UrlParts parts;
  if (!SplitUrl(url, parts)) return state = kFailed;
  // The host is kept in a member for the cookie functions and the headers built below.
  host = parts.host;

  statusText = L"建立连接 ...";
  connect.Reset(::WinHttpConnect(root.Get(), host.c_str(), parts.port, 0));
  if (Stopped()) return state = kStopped;
  if (connect.Get() == nullptr) return state = kFailed;

  const bool post = !postData.empty();
  statusText = L"准备发送请求 ...";
  request.Reset(::WinHttpOpenRequest(connect.Get(), post ? L"POST" : L"GET", parts.path.c_str(), nullptr,
                                     WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                     parts.secure ? WINHTTP_FLAG_SECURE : 0));
  if (Stopped()) return state = kStopped;
  if (request.Get() == nullptr) return state = kFailed;
  HINTERNET req = request.Get();

  if (parts.secure) {
    DWORD flags = 0;
    DWORD size = sizeof(flags);
    ::WinHttpQueryOption(req, WINHTTP_OPTION_SECURITY_FLAGS, &flags, &size);
    flags |= SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_CN_INVALID |
             SECURITY_FLAG_IGNORE_CERT_DATE_INVALID;
    ::WinHttpSetOption(req, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof(flags));
  }
  // Only positive timeouts are set; zero or less keeps WinHTTP's own.
  const auto setTimeout = [&](DWORD option, int value) {
    DWORD ms = static_cast<DWORD>(value);
    if (value > 0) ::WinHttpSetOption(req, option, &ms, sizeof(ms));
  };
  setTimeout(WINHTTP_OPTION_CONNECT_TIMEOUT, connectTimeout);
  setTimeout(WINHTTP_OPTION_SEND_TIMEOUT, sendTimeout);
  setTimeout(WINHTTP_OPTION_RECEIVE_TIMEOUT, receiveTimeout);
  // With redirects turned off, a 302 comes back as the status and its Location is kept below.
  if (allowRedirects == 0) {
    DWORD feature = WINHTTP_DISABLE_REDIRECTS;
    ::WinHttpSetOption(req, WINHTTP_OPTION_DISABLE_FEATURE, &feature, sizeof(feature));
  }

  // The system cookies are read once per Run, on the first attempt; retries and follow-up
  // addresses reuse the jar.
  if (!systemCookiesImported) {
    systemCookiesImported = true;
    // The system store holds what the user's browser keeps (log-ins
    // included): only a caller that trusts the server with them asks.
    std::wstring systemCookies;
    if (importSystemCookies && ReadSystemCookies(url, systemCookies)) ParseCookies(systemCookies, host, cookies);
  }
  for (const std::wstring& header : BuildRequestHeaders()) {
    // The Cookie header's name and size only: other programs can read the debugger output.
    if (header.compare(0, 7, L"Cookie:") == 0 || header.empty()) ::OutputDebugStringW(CookieDebugText(header).c_str());
    // Each header is added with ADD|REPLACE, so it takes the place of an earlier header of the
    // same name.
    AddHeader(req, header);
  }

  if (Stopped()) return state = kStopped;
  statusText = L"发送请求 ...";
  BOOL sent;
  if (post) {
    // The form type is used unless |boundary| is set. The body is sent as ANSI bytes with '_' for
    // characters the code page cannot hold, and its length is given as both the optional and the
    // total length.
    AddHeader(req, boundary.empty() ? std::wstring(L"Content-Type: application/x-www-form-urlencoded")
                                    : L"Content-Type: multipart/form-data; boundary=" + boundary);
    const std::string bytes = WideToAnsi(postData, '_');
    const DWORD length = static_cast<DWORD>(bytes.size());
    sent = ::WinHttpSendRequest(req, WINHTTP_NO_ADDITIONAL_HEADERS, 0, const_cast<char*>(bytes.data()), length,
                                length, 0);
  } else {
    sent = ::WinHttpSendRequest(req, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0);
  }
  if (Stopped()) return state = kStopped;
  if (!sent) return state = kFailed;
  statusText = L"开始数据接收 ...";
  const BOOL received = ::WinHttpReceiveResponse(req, nullptr);
  if (Stopped()) return state = kStopped;
  if (!received) return state = kFailed;

  // Cleared on each attempt, so a failed attempt leaves no figures from an earlier one.
  contentLength = 0;
  body.Resize(0);
  // A missing status reads as 0 and fails below.
  statusCode = _wtoi(QueryHeaderOrEmpty(req, WINHTTP_QUERY_STATUS_CODE).c_str());
  location.clear();
  // Only 200 and 206 go on to headers and body; every other code makes the attempt fail, which Run
  // may retry.
  if (statusCode == 200 || statusCode == 206) {
    ReadResponseFields(req);
    // Only the first Set-Cookie value, as read by ReadResponseFields, goes to the system store.
    if (storeCookies && !setCookie.empty()) StoreSystemCookie(url, setCookie);
    // Every Set-Cookie header, in order; the platform advances the index.
    DWORD index = 0;
    // Reads at most 1000 Set-Cookie headers; the loop stops early on a zero size or on any of the
    // listed errors.
    for (int guard = 0; guard < 1000; ++guard) {
      DWORD bytes = 0;
      ::WinHttpQueryHeaders(req, WINHTTP_QUERY_SET_COOKIE, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                            &bytes, &index);
      const DWORD error = ::GetLastError();
      if (bytes == 0 || error == ERROR_WINHTTP_HEADER_NOT_FOUND || error == ERROR_WINHTTP_INCORRECT_HANDLE_STATE ||
          error == ERROR_WINHTTP_INCORRECT_HANDLE_TYPE || error == ERROR_WINHTTP_INTERNAL_ERROR ||
          error == ERROR_NOT_ENOUGH_MEMORY) {
        break;
      }
      std::unique_ptr<wchar_t[]> value(new wchar_t[bytes / sizeof(wchar_t) + 1]());
      if (!::WinHttpQueryHeaders(req, WINHTTP_QUERY_SET_COOKIE, WINHTTP_HEADER_NAME_BY_INDEX, value.get(), &bytes,
                                 &index)) {
        break;
      }
      ParseCookies(value.get(), host, cookies);
    }
    // With |headersOnly| the attempt succeeds without reading the body.
    if (headersOnly) return state;
    return state = ReadBody(req);
  }
  // The Location is kept for the caller; the attempt still counts as failed.
  if (statusCode == 302) location = QueryHeaderOrEmpty(req, WINHTTP_QUERY_LOCATION);
  return state = kFailed;
}

std::vector<std::wstring> MCWinHttp::BuildRequestHeaders() const {
  std::vector<std::wstring> headers;
  // Sent only for a positive start, as the open range "bytes=N-".
  if (rangeStart > 0) {
    std::wstring range;
    FormatString(range, L"Range: bytes=%I64d-\r\n", rangeStart);
    headers.push_back(range);
  }
  // May be an empty string when no cookie matches the host; Attempt still passes it to AddHeader.
  headers.push_back(BuildCookieHeader(cookies, host));
  if (!accept.empty()) headers.push_back(L"Accept:" + accept);
  if (!referer.empty()) headers.push_back(L"Referer:" + referer);
  if (!acceptEncoding.empty()) headers.push_back(L"Accept-Encoding:" + acceptEncoding);
  if (!connection.empty()) headers.push_back(L"Connection:" + connection);
  headers.push_back(L"Accept-Language:zh-cn");
  if (!authorization.empty()) headers.push_back(L"Authorization:" + authorization);
  headers.push_back(L"Host: " + hostHeader);
  return headers;
}

void MCWinHttp::ReadResponseFields(void* handle) {
  HINTERNET req = static_cast<HINTERNET>(handle);
  // Absent headers give empty strings, and |contentLength| gives 0 when the length is absent or
  // not a number.
  contentType = QueryHeaderOrEmpty(req, WINHTTP_QUERY_CONTENT_TYPE);
  contentEncoding = QueryHeaderOrEmpty(req, WINHTTP_QUERY_CONTENT_ENCODING);
  responseHeaders = QueryHeaderOrEmpty(req, WINHTTP_QUERY_RAW_HEADERS_CRLF);
  requestHeaders = QueryHeaderOrEmpty(req, WINHTTP_QUERY_RAW_HEADERS_CRLF | WINHTTP_QUERY_FLAG_REQUEST_HEADERS);
  contentLength = _wtoi(QueryHeaderOrEmpty(req, WINHTTP_QUERY_CONTENT_LENGTH).c_str());
  headerText = responseHeaders;
  setCookie = QueryHeaderOrEmpty(req, WINHTTP_QUERY_SET_COOKIE);
  requestPath.clear();
  // The text between the first two spaces of the raw request line: "GET /a?b HTTP/1.1" gives
  // "/a?b".
  const size_t first = requestHeaders.find(L' ');
  if (first != std::wstring::npos) {
    const size_t second = requestHeaders.find(L' ', first + 1);
    if (second != std::wstring::npos) requestPath = requestHeaders.substr(first + 1, second - first - 1);
  }
}

MCWinHttp::AttemptState MCWinHttp::ReadBody(void* handle) {
  HINTERNET req = static_cast<HINTERNET>(handle);
  size_t received = 0;
  int percent = 0;
  double speed = 0.0;
  const DWORD start = ::GetTickCount();
  body.Resize(0);
  // A stop before any read keeps no bytes; with |reportPartial| it is reported as kStoppedPartial.
  if (Stopped()) return reportPartial ? kStoppedPartial : kStopped;

  // The body is read straight into |body|, the only copy held: room for the
  // announced length at once, else room that doubles as blocks arrive; cut
  // to the bytes received at the end.
  size_t room = 0;
  bool dropBody = false;
  // The transfer's own limit (a buffer's size is an int).
  const size_t limit = std::min<size_t>(maxBodyBytes, 0x7FFFFFFF);
  AttemptState state = kSucceeded;
  for (;;) {
    FormatString(statusText, L"正在接收数据(%d%%) ...", percent);
    DWORD available = 0;
    if (!::WinHttpQueryDataAvailable(req, &available)) {
      state = kFailed;
      break;
    }
    // No bytes available means the body has ended.
    if (available == 0) break;
    const size_t needed = received + available;
    if (needed > limit) {
      state = kFailed;  // more than the answer may be: keep none of it
      dropBody = true;
      bodyTooLarge = 1;
      break;
    }
    if (needed > room) {
      // The buffer doubles, or grows to what is needed. Without a Content-Length, 8 KiB blocks
      // grow it from 8 to 16 to 32 KiB. With a length of 100000, the first block sizes it to
      // 100000 at once. It never grows past |limit|.
      size_t grown = room * 2 > needed ? room * 2 : needed;
      if (room == 0 && contentLength > 0 && static_cast<size_t>(contentLength) > grown) {
        grown = static_cast<size_t>(contentLength);
      }
      if (grown > limit) grown = limit;
      if (!body.Resize(static_cast<int>(grown))) {
        state = kFailed;  // no room for the answer: it is not delivered in part
        dropBody = true;
        break;
      }
      room = grown;
    }
    DWORD read = 0;
    if (!::WinHttpReadData(req, body.data + received, available, &read)) {
      state = kFailed;
      read = 0;
    }
    received += read;
    // Worked in long long so it cannot overflow: 50000 of 200000 bytes gives 25.
    if (contentLength != 0) percent = static_cast<int>(static_cast<long long>(received) * 100 / contentLength);
    const DWORD elapsed = ::GetTickCount() - start;
    // Speed in KiB per second since ReadBody began; it stays 0 until a tick has passed.
    if (elapsed != 0) speed = received / (elapsed / 1000.0) / 1024;
    {
      // Progress is reported under the lock, so a receiver detached by DetachCallback is never
      // called afterwards.
      CriticalSectionLock guard(lock);
      if (callback != nullptr) callback->OnProgress(this, percent, speed);
    }
    if (Stopped()) {
      // With |reportPartial| a stop keeps the bytes received so far as kStoppedPartial.
      state = reportPartial ? kStoppedPartial : kStopped;
      break;
    }
  }
  // A body too large or without room is dropped whole, as is one that cannot
  // be cut to the bytes received; |size| always counts the bytes held.
  if (dropBody || !body.Resize(static_cast<int>(received))) {
    body.Resize(0);
    state = kFailed;
  }
  return state;
}

// Decodes once per attempt, since Attempt clears |bodyDecoded|. A body that is not encoded, or
// that fails to decode, is returned as received; a decoded one replaces it in place.
TSBuffer<unsigned char>& MCWinHttp::GetBody() {
  if (bodyDecoded) return body;
  bodyDecoded = 1;
  if (body.size > 0) {
    std::string decoded;
    bool tooLarge = false;
    const DecodeResult result =
        DecodeBody(body.data, static_cast<size_t>(body.size), contentEncoding, decoded, maxBodyBytes, &tooLarge);
    if (tooLarge) bodyTooLarge = 1;  // left as received, and marked
    if (result == kDecodeDone &&
        body.Resize(static_cast<int>(decoded.size())) && !decoded.empty()) {
      std::memcpy(body.data, decoded.data(), decoded.size());
    }
  }
  return body;
}

// Stops at the first zero byte, so the bytes "ab\0c" give "ab"; an empty body gives an empty
// string.
std::string MCWinHttp::GetBodyText() {
  const TSBuffer<unsigned char>& decoded = GetBody();
  if (decoded.size <= 0) return std::string();
  const char* bytes = reinterpret_cast<const char*>(decoded.data);
  const void* zero = std::memchr(bytes, 0, static_cast<size_t>(decoded.size));
  return std::string(bytes, zero != nullptr ? static_cast<const char*>(zero) - bytes : decoded.size);
}

}  // namespace Tessera
