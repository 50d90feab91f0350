// Text conversion, formatting and wide-string utilities.
#include "base/Text.h"

#include <windows.h>

#include <cwchar>
#include <cwctype>
#include <memory>
#include <new>

#include "base/Handles.h"

namespace Tessera {

// --- Encodings ---------------------------------------------------------------

namespace {

bool IsContinuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

void AppendCodePoint(std::wstring& out, unsigned long cp) {
  if (cp > 0xFFFF) {
    cp -= 0x10000;
    out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<wchar_t>(cp));
  }
}

}  // namespace

bool Utf8ToWide(const char* bytes, int count, std::wstring& out) {
  if (bytes == nullptr) return false;
  if (count <= 0) return count == 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
  int i = 0;
  while (i < count) {
    const unsigned char lead = p[i];
    const int left = count - i;
    if (lead < 0x80) {
      out.push_back(static_cast<wchar_t>(lead));
      ++i;
      continue;
    }
    int need;
    if (lead <= 0xBF) return false;  // stray continuation byte
    if (lead <= 0xDF) {
      need = 2;
    } else if (lead <= 0xEF) {
      need = 3;
    } else if (lead <= 0xF4) {
      need = 4;
    } else {
      return false;
    }
    if (left < need) return true;  // cut short by the end: dropped
    unsigned long cp;
    if (need == 2) {
      if (!IsContinuation(p[i + 1])) return false;
      cp = ((lead << 6) & 0x7FF) | (p[i + 1] & 0x3F);
    } else if (need == 3) {
      if (!IsContinuation(p[i + 1]) || !IsContinuation(p[i + 2])) return false;
      cp = ((lead << 12) & 0xFFFF) | ((p[i + 1] << 6) & 0xFFF) | (p[i + 2] & 0x3F);
    } else {
      const unsigned char first = p[i + 1];
      const bool firstOk = lead == 0xF4 ? (first >= 0x80 && first <= 0x8F) : IsContinuation(first);
      if (!firstOk || !IsContinuation(p[i + 2]) || !IsContinuation(p[i + 3])) return false;
      cp = (static_cast<unsigned long>(lead & 0x07) << 18) | (static_cast<unsigned long>(first & 0x3F) << 12) |
           (static_cast<unsigned long>(p[i + 2] & 0x3F) << 6) | (p[i + 3] & 0x3F);
    }
    AppendCodePoint(out, cp);
    i += need;
  }
  return true;
}

std::wstring AnsiToWide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int n = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring out(static_cast<size_t>(n), L'\0');
  if (::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0], n) != n) {
    return std::wstring();
  }
  return out;
}

std::string WideToAnsi(const std::wstring& text, char defaultChar) { return WideToCodePage(text, CP_ACP, defaultChar); }

std::string WideToCodePage(const std::wstring& text, unsigned codePage, char defaultChar) {
  if (text.empty()) return std::string();
  // The UTF-8 and UTF-7 code pages map every character and refuse a default
  // character (the system's ANSI code page is UTF-8 when Windows is set to
  // use it for worldwide language support).
  const unsigned actual = codePage == CP_ACP ? ::GetACP() : codePage;
  const bool takesDefault = actual != CP_UTF8 && actual != CP_UTF7;
  const char defaults[2] = {defaultChar, '\0'};
  const char* def = defaultChar != 0 && takesDefault ? defaults : nullptr;
  const int len = static_cast<int>(text.size());
  const int n = ::WideCharToMultiByte(codePage, 0, text.data(), len, nullptr, 0, def, nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  if (::WideCharToMultiByte(codePage, 0, text.data(), len, &out[0], n, def, nullptr) != n) return std::string();
  return out;
}

// --- Formatting --------------------------------------------------------------

bool IsWellFormedFormat(const wchar_t* format) {
  if (format == nullptr) return false;
  for (const wchar_t* p = format; *p != L'\0'; ++p) {
    if (*p != L'%') continue;
    ++p;
    if (*p == L'%') continue;
    while (*p != L'\0' && std::wcschr(L"-+ #0", *p) != nullptr) ++p;
    if (*p == L'*') {
      ++p;
    } else {
      while (*p >= L'0' && *p <= L'9') ++p;
    }
    if (*p == L'.') {
      ++p;
      if (*p == L'*') {
        ++p;
      } else {
        while (*p >= L'0' && *p <= L'9') ++p;
      }
    }
    // Length modifiers: h hh l ll L w I I32 I64.
    if (*p == L'h' || *p == L'l') {
      const wchar_t first = *p++;
      if (*p == first) ++p;
    } else if (*p == L'L' || *p == L'w') {
      ++p;
    } else if (*p == L'I') {
      ++p;
      if ((p[0] == L'3' && p[1] == L'2') || (p[0] == L'6' && p[1] == L'4')) p += 2;
    }
    // %n writes through a pointer; the program never needs it, so it counts as malformed.
    if (*p == L'\0' || std::wcschr(L"diouxXeEfgGaAcCsSp", *p) == nullptr) return false;
  }
  return true;
}

bool FormatStringV(std::wstring& out, const wchar_t* format, va_list args) {
  out.clear();
  if (!IsWellFormedFormat(format)) return false;
  // The first try uses a stack buffer; longer results double the heap buffer.
  wchar_t small[1024];
  size_t capacity = 1024;
  std::unique_ptr<wchar_t[]> heap;
  wchar_t* buffer = small;
  // A limit keeps a runaway result from exhausting the address space.
  const size_t kMaxCapacity = size_t(1) << 26;
  for (;;) {
    const size_t allowed = capacity - 1;
    va_list copy;
    va_copy(copy, args);
    const int n = ::_vsnwprintf(buffer, allowed, format, copy);
    va_end(copy);
    if (n >= 0 && static_cast<size_t>(n) <= allowed) {
      out.assign(buffer, static_cast<size_t>(n));
      return true;
    }
    if (capacity >= kMaxCapacity) return false;
    capacity *= 2;
    heap.reset(new (std::nothrow) wchar_t[capacity]);
    if (!heap) return false;
    buffer = heap.get();
  }
}

bool FormatString(std::wstring& out, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const bool ok = FormatStringV(out, format, args);
  va_end(args);
  return ok;
}

// --- Wide-string utilities -------------------------------------------------------

void TrimLeft(std::wstring& text, const std::wstring& set) {
  const size_t first = text.find_first_not_of(set);
  text.erase(0, first == std::wstring::npos ? text.size() : first);
}

void TrimRight(std::wstring& text, const std::wstring& set) {
  const size_t last = text.find_last_not_of(set);
  text.erase(last == std::wstring::npos ? 0 : last + 1);
}

void ToLowerInPlace(std::wstring& text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
}

size_t FindNoCase(const std::wstring& haystack, const std::wstring& needle, size_t start) {
  std::wstring h = haystack;
  std::wstring n = needle;
  ToLowerInPlace(h);
  ToLowerInPlace(n);
  return h.find(n, start);
}

int CompareNoCase(const wchar_t* a, const wchar_t* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const wint_t ca = std::towupper(a[i]);
    const wint_t cb = std::towupper(b[i]);
    if (ca != cb) return static_cast<int>(ca) - static_cast<int>(cb);
    if (ca == 0) return 0;
  }
  return 0;
}

int ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to) {
  if (from.empty()) return 0;
  int count = 0;
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::wstring::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
    ++count;
  }
  return count;
}

}  // namespace Tessera
