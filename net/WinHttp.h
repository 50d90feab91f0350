// MCWinHttp: one HTTP or HTTPS exchange over WinHTTP on a thread of its own.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "base/Buffer.h"

namespace Tessera {

class MCWinHttp;
class TSThread;

// --- IWinHttp ------------------------------------------------------------------

// IWinHttp receives the results of a transfer. Both operations run on the
// transfer's own thread with the transfer's lock held.
class IWinHttp {
 public:
  // The last attempt ended; |failed| is true when it failed. Returns the
  // address the same transfer is to fetch next, or empty to end.
  virtual std::wstring OnFinished(MCWinHttp* transfer, bool failed, HANDLE* stopEvent) = 0;
  // A block of the body arrived. |percent| stays 0 without a Content-Length.
  virtual void OnProgress(MCWinHttp* transfer, int percent, double kibPerSecond) = 0;

 protected:
  ~IWinHttp() = default;
};

// --- Cookies ---------------------------------------------------------------------

// One cookie of a transfer's jar.
struct CookieEntry {
  std::wstring name;
  std::wstring value;
  std::wstring domain;
};

// Adds the cookies of |text| (a Cookie list or one Set-Cookie header) to
// |jar|. Pieces without a domain attribute in the text belong to |host|.
void ParseCookies(const std::wstring& text, const std::wstring& host, std::vector<CookieEntry>& jar);

// "Cookie: a=1; b=2" from the entries of |jar| that belong to |host|; empty
// when none does.
std::wstring BuildCookieHeader(const std::vector<CookieEntry>& jar, const std::wstring& host);

// The debugger line for the Cookie header |header|: its name and the number
// of cookies it carries, never their values.
std::wstring CookieDebugText(const std::wstring& header);

// --- Addresses and bodies ---------------------------------------------------------

// The parts of an address that a request needs.
struct UrlParts {
  bool secure = false;    // https
  std::wstring host;      // host name
  std::wstring path;      // path, query and fragment
  unsigned short port = 0;
};

// Splits |url|. The port is 443 or 80 by scheme, replaced by the first
// ":<digits>" anywhere in the address. False when the address cannot be split.
bool SplitUrl(const std::wstring& url, UrlParts& parts);

// Largest body (received or decoded) a transfer keeps, in bytes.
const size_t kMaxBodyBytes = 64u << 20;

// The outcome of DecodeBody.
enum DecodeResult {
  kDecodeNotEncoded = 0,  // no gzip or deflate coding: left as it is
  kDecodeDone = 1,        // |out| holds the decoded bytes
  kDecodeFailed = 2,      // broken or too large: left as received
};

// Inflates a body sent with |contentEncoding| ("gzip" for gzip or zlib data,
// "deflate" for raw deflate, both matched ignoring case). Data that ends
// early decodes to what was there; output above |maxOutput| bytes fails.
// |tooLarge|, when given, tells whether it failed for the size.
DecodeResult DecodeBody(const unsigned char* data, size_t size, const std::wstring& contentEncoding,
                        std::string& out, size_t maxOutput = kMaxBodyBytes, bool* tooLarge = nullptr);

// --- MCWinHttp ---------------------------------------------------------------------

// MCWinHttp performs one request (and the follow-ups its receiver asks for)
// synchronously on its own thread. Clients set the public fields, hand the
// transfer to MCWinHttpManager::AddTask and read the results in OnFinished.
// Transfers are deleted by the manager only.
class MCWinHttp {
 public:
  // How an attempt ended.
  enum AttemptState {
    kSucceeded = 0,       // the body was read (or only the headers were wanted)
    kFailed = 1,          // a platform step failed or the status was not 200/206
    kStopped = 2,         // stopEvent was signalled
    kStoppedPartial = 3,  // stopEvent during the body with reportPartial set
  };

  explicit MCWinHttp(IWinHttp* callback);
  // Waits for the thread to end. Does not signal stopEvent (the manager does).
  virtual ~MCWinHttp();

  MCWinHttp(const MCWinHttp&) = delete;
  MCWinHttp& operator=(const MCWinHttp&) = delete;

  // Stores the request and starts the thread, unless one was started before.
  void SetRequest(const std::wstring& url, const std::wstring& postData, bool reportPartial, long long rangeStart);
  // Performs the request and its follow-ups; true when the last attempt succeeded.
  bool Run(std::wstring url, std::wstring postData, bool reportPartial, long long rangeStart);
  // The body, decoded once per attempt when it came gzip or deflate encoded.
  TSBuffer<unsigned char>& GetBody();
  // The decoded body up to its first zero byte.
  std::string GetBodyText();
  // Detaches the receiver: no receiver call starts after this returns.
  void DetachCallback();
  // The state of the last attempt.
  AttemptState lastState() const { return lastState_; }
  // True once Run has nothing left to do but return: the receiver had the
  // last outcome, or the transfer stopped. Set under |lock| after the last
  // OnFinished, so it is settled once DetachCallback has returned.
  bool Finishing() const { return finishing_ != 0; }
  // True when called on the transfer's own thread.
  bool OnOwnThread() const;
  // The request headers as they are handed to WinHTTP, in order: Range (when
  // resuming), Cookie (from the jar for |host|; empty when none matches),
  // Accept, Referer, Accept-Encoding, Connection, Accept-Language,
  // Authorization and Host. Names and values are joined without a space
  // except in "Cookie: " and "Host: ".
  std::vector<std::wstring> BuildRequestHeaders() const;

  // --- Configuration and results (public by design) ---
  std::wstring referer;            // "Referer:" when not empty
  std::wstring userAgent;          // agent name for WinHttpOpen
  TSBuffer<unsigned char> body;    // response body; size is the byte count
  unsigned char bodyDecoded = 0;   // decoding was tried for this body
  int statusCode = 0;              // status of the last response
  std::wstring contentType;        // Content-Type of the response
  std::wstring contentEncoding;    // Content-Encoding of the response
  std::wstring responseHeaders;    // response headers, CRLF separated
  std::wstring requestHeaders;     // request headers as sent
  std::wstring headerText;         // copy of responseHeaders
  std::wstring setCookie;          // first Set-Cookie header
  int contentLength = 0;           // Content-Length, 0 when absent
  std::wstring requestPath;        // object path of the request line
  std::wstring location;           // Location of a 302 answer
  std::wstring accept;             // "Accept:" when not empty
  std::wstring connection;         // "Connection:" when not empty
  std::wstring acceptEncoding;     // "Accept-Encoding:" when not empty
  std::wstring authorization;      // "Authorization:" when not empty
  std::vector<CookieEntry> cookies;  // the cookie jar
  std::wstring statusText;         // human-readable stage
  std::wstring host;               // host split from url
  unsigned char allowRedirects = 1;  // 0 turns automatic redirects off
  int connectTimeout = 10000;      // ms, applied when > 0
  int receiveTimeout = 10000;      // ms, applied when > 0
  int sendTimeout = 10000;         // ms, applied when > 0
  unsigned char headersOnly = 0;   // a 200/206 answer succeeds without its body
  std::wstring boundary;           // multipart boundary for POST
  std::wstring url;                // address of the current request
  std::wstring postData;           // POST body; empty means GET
  long long rangeStart = 0;        // resume position; > 0 sends Range
  unsigned char reportPartial = 0; // a stop during the body still reports
  IWinHttp* callback;              // receiver; guarded by lock
  TSThread* thread = nullptr;      // the transfer's thread (owned)
  HANDLE stopEvent;                // manual-reset; signalled to stop
  int maxRetries = 0;              // extra attempts after a failure
  int retryCount = 0;              // extra attempts made so far
  CRITICAL_SECTION* lock;          // guards callback (owned)
  unsigned char autoRemove = 1;    // hand the object to RemoveTask after Run
  std::wstring hostHeader;         // value of the "Host: " header
  unsigned char storeCookies = 0;  // copy setCookie into the system store
  unsigned char importSystemCookies = 1;  // send the system store's cookies for the address
  size_t maxBodyBytes = kMaxBodyBytes;    // largest body kept, received or decoded
  unsigned char bodyTooLarge = 0;         // the last body went beyond maxBodyBytes

 private:
  static void ThreadProc(void* owner);
  AttemptState Attempt(bool& systemCookiesImported);
  bool Stopped() const;
  AttemptState ReadBody(void* request);
  void ReadResponseFields(void* request);
  void AddHeader(void* request, const std::wstring& header);

  AttemptState lastState_ = kSucceeded;
  volatile LONG finishing_ = 0;  // see Finishing
};

}  // namespace Tessera
