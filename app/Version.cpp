// Version records and dotted version numbers.
#include "app/Version.h"

#include <windows.h>

#include <climits>
#include <cwchar>
#include <vector>

#include "base/Text.h"

namespace Tessera {

std::wstring GetFileVersionString(const std::wstring& file, const std::wstring& name) {
  DWORD unused = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &unused);
  if (size == 0) return std::wstring();
  std::vector<unsigned char> record(size);
  if (!::GetFileVersionInfoW(file.c_str(), 0, size, record.data())) return std::wstring();

  struct Translation {
    WORD language;
    WORD codePage;
  };
  Translation* translation = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(record.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                        &length) ||
      translation == nullptr || length < sizeof(Translation)) {
    return std::wstring();
  }
  std::wstring query;
  if (!FormatString(query, L"\\StringFileInfo\\%04x%04x\\%.127ls", translation->language, translation->codePage,
                    name.c_str())) {
    return std::wstring();
  }
  wchar_t* value = nullptr;
  if (!::VerQueryValueW(record.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) ||
      value == nullptr) {
    return std::wstring();
  }
  // The length counts characters and may include the terminating zero.
  size_t n = 0;
  while (n < length && value[n] != L'\0') ++n;
  return std::wstring(value, n);
}

namespace {

// Components are separated by dots, or by commas as old resource templates
// write them ("1, 0, 0, 2"); the blanks after a comma are skipped as leading
// blanks of the next component.
const wchar_t kSeparators[] = L".,";

// One version component: the number at |p| and where the next separator is.
struct Component {
  int number;
  const wchar_t* nextDot;  // null when there is no further separator
};

Component ReadComponent(const wchar_t* p) {
  Component c{0, std::wcspbrk(p, kSeparators)};
  while (*p == L' ' || *p == L'\t') ++p;
  bool negative = false;
  if (*p == L'+' || *p == L'-') negative = *p++ == L'-';
  long long value = 0;
  for (; *p >= L'0' && *p <= L'9'; ++p) {
    if (value <= INT_MAX) value = value * 10 + (*p - L'0');
  }
  if (value > INT_MAX) value = INT_MAX;
  c.number = static_cast<int>(negative ? -value : value);
  return c;
}

int Order(int a, int b) { return a == b ? kVersionsEqual : (a > b ? kFirstIsNewer : kFirstIsOlder); }

}  // namespace

int CompareVersions(const std::wstring& first, const std::wstring& second) {
  Component a = ReadComponent(first.c_str());
  Component b = ReadComponent(second.c_str());
  while (a.nextDot != nullptr && b.nextDot != nullptr) {
    if (a.number != b.number) return Order(a.number, b.number);
    a = ReadComponent(a.nextDot + 1);
    b = ReadComponent(b.nextDot + 1);
  }
  return Order(a.number, b.number);
}

}  // namespace Tessera
