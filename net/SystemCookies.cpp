// The system's cookie store. Kept apart from the WinHTTP code: the WinINet
// and WinHTTP headers cannot be included together.
#include "net/SystemCookies.h"

#include <windows.h>
#include <wininet.h>

#include <memory>

namespace Tessera {

bool ReadSystemCookies(const std::wstring& url, std::wstring& cookies) {
  DWORD length = 0;
  ::InternetGetCookieW(url.c_str(), nullptr, nullptr, &length);
  if (length == 0) return false;
  std::unique_ptr<wchar_t[]> buffer(new wchar_t[length + 1]());
  DWORD size = length + 1;
  if (!::InternetGetCookieW(url.c_str(), nullptr, buffer.get(), &size)) return false;
  cookies = buffer.get();
  return !cookies.empty();
}

bool StoreSystemCookie(const std::wstring& url, const std::wstring& setCookie) {
  return ::InternetSetCookieW(url.c_str(), nullptr, setCookie.c_str()) != FALSE;
}

}  // namespace Tessera
