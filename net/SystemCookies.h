// The system's cookie store (shared with the browser control).
#pragma once

#include <string>

namespace Tessera {

// The cookies the system keeps for |url| ("a=1; b=2"). False when there are none.
bool ReadSystemCookies(const std::wstring& url, std::wstring& cookies);

// Stores one Set-Cookie header value for |url|.
bool StoreSystemCookie(const std::wstring& url, const std::wstring& setCookie);

}  // namespace Tessera
