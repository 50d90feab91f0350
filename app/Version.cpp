// Version records and dotted version numbers.
#include "app/Version.h"

#include <windows.h>

#include <climits>
#include <cwchar>
#include <vector>

#include "base/Handles.h"
#include "base/Text.h"

namespace Tessera {

namespace {

// The file's bytes at |offset|, |size| of them; false when it holds fewer.
bool ReadAt(HANDLE file, DWORD offset, void* out, DWORD size) {
  OVERLAPPED at = {};
  at.Offset = offset;
  DWORD read = 0;
  return ::ReadFile(file, out, size, &read, &at) && read == size;
}

DWORD Dword(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }
WORD Word(const unsigned char* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

// A section's place in memory and in the file.
struct Section {
  DWORD address, virtualSize, rawSize, rawOffset;
};

// The file offset of |size| bytes at |rva|; false when no section holds them whole.
bool FileOffset(const std::vector<Section>& sections, DWORD rva, DWORD size, DWORD& offset) {
  for (const Section& s : sections) {
    if (rva < s.address) continue;
    const DWORD into = rva - s.address;
    if (into >= s.rawSize || size > s.rawSize - into) continue;
    if (s.rawOffset > 0xFFFFFFFFu - into) return false;
    offset = s.rawOffset + into;
    return true;
  }
  return false;
}

// The OffsetToData of the entry with id |id| of the resource directory at
// |rva|, or of its only entry when |id| is 0xFFFF. False when absent or, for
// 0xFFFF, not alone.
bool DirectoryEntry(HANDLE file, const std::vector<Section>& sections, DWORD rva, WORD id, DWORD& target) {
  unsigned char header[16];
  DWORD offset = 0;
  if (!FileOffset(sections, rva, sizeof(header), offset) || !ReadAt(file, offset, header, sizeof(header))) return false;
  const DWORD named = Word(header + 12);
  const DWORD count = named + Word(header + 14);
  if (id == 0xFFFF && count != 1) return false;
  // A program has a few dozen resource types; a count beyond any real one,
  // or entries past the end of the address space, mean a damaged file.
  if (count > 4096 || rva > 0xFFFFFFFFu - 16 - count * 8) return false;
  for (DWORD i = 0; i < count; ++i) {
    unsigned char entry[8];
    if (!FileOffset(sections, rva + 16 + i * 8, sizeof(entry), offset) || !ReadAt(file, offset, entry, sizeof(entry))) {
      return false;
    }
    const DWORD name = Dword(entry);
    if (id == 0xFFFF || (i >= named && (name & 0x80000000u) == 0 && name == id)) {
      target = Dword(entry + 4);
      return true;
    }
  }
  return false;
}

}  // namespace

bool ReadVersionRecord(const std::wstring& file, std::vector<unsigned char>& record) {
  record.clear();
  const HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const UniqueHandle closer(handle);
  unsigned char dos[64];
  if (!ReadAt(handle, 0, dos, sizeof(dos)) || Word(dos) != 0x5A4D) return false;  // "MZ"
  const DWORD pe = Dword(dos + 0x3C);
  // The signature, the file header and the optional header up to its data directories' resource entry.
  unsigned char headers[24 + 136];
  if (pe > 0x10000000u || !ReadAt(handle, pe, headers, sizeof(headers)) || Dword(headers) != 0x00004550) return false;
  const DWORD sectionCount = Word(headers + 6);
  const DWORD optionalSize = Word(headers + 20);
  const unsigned char* optional = headers + 24;
  const WORD magic = Word(optional);
  // The resource directory is the third data directory; the directories
  // start at 96 (PE32) or 112 (PE32+) into the optional header.
  const DWORD directories = magic == 0x10B ? 96 : magic == 0x20B ? 112 : 0;
  if (directories == 0 || optionalSize < directories + 3 * 8 || sectionCount == 0 || sectionCount > 96) return false;
  if (Dword(optional + directories - 4) < 3) return false;  // NumberOfRvaAndSizes
  const DWORD resources = Dword(optional + directories + 2 * 8);
  if (resources == 0) return false;

  std::vector<Section> sections(sectionCount);
  std::vector<unsigned char> table(sectionCount * 40);
  if (!ReadAt(handle, pe + 24 + optionalSize, table.data(), static_cast<DWORD>(table.size()))) return false;
  for (DWORD i = 0; i < sectionCount; ++i) {
    const unsigned char* s = table.data() + i * 40;
    sections[i] = Section{Dword(s + 12), Dword(s + 8), Dword(s + 16), Dword(s + 20)};
  }

  // Type 16 (RT_VERSION), name 1 (VS_VERSION_INFO), then its one language;
  // the first two levels are directories (high bit), the last a data entry.
  DWORD entry = 0;
  const auto below = [&](DWORD e) { return resources + (e & 0x7FFFFFFFu); };
  if (resources > 0x7FFFFFFFu) return false;
  if (!DirectoryEntry(handle, sections, resources, 16, entry) || !(entry & 0x80000000u)) return false;
  if (!DirectoryEntry(handle, sections, below(entry), 1, entry) || !(entry & 0x80000000u)) return false;
  if (!DirectoryEntry(handle, sections, below(entry), 0xFFFF, entry) || (entry & 0x80000000u)) return false;
  unsigned char data[16];
  DWORD offset = 0;
  if (entry > 0x7FFFFFFFu - resources || !FileOffset(sections, resources + entry, sizeof(data), offset) ||
      !ReadAt(handle, offset, data, sizeof(data))) {
    return false;
  }
  const DWORD recordRva = Dword(data);
  const DWORD size = Dword(data + 4);
  // A version record is a few KiB; its first word is its length, and its
  // key, after three words, is "VS_VERSION_INFO".
  static const wchar_t kKey[] = L"VS_VERSION_INFO";
  if (size < 6 + sizeof(kKey) || size > 0x10000 || !FileOffset(sections, recordRva, size, offset)) return false;
  std::vector<unsigned char> bytes(size);
  if (!ReadAt(handle, offset, bytes.data(), size)) return false;
  const DWORD length = Word(bytes.data());
  if (length < 6 + sizeof(kKey) || length > size) return false;
  for (size_t i = 0; i < sizeof(kKey) / sizeof(wchar_t); ++i) {
    if (Word(bytes.data() + 6 + 2 * i) != static_cast<WORD>(kKey[i])) return false;
  }
  bytes.resize(length);
  record.swap(bytes);
  return true;
}

std::wstring GetFileVersionString(const std::wstring& file, const std::wstring& name) {
  // Read from the file itself where it can be: the platform's call maps the
  // whole program for a moment. Anything else is left to the platform.
  std::vector<unsigned char> record;
  if (!ReadVersionRecord(file, record)) {
    DWORD unused = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &unused);
    if (size == 0) return std::wstring();
    record.resize(size);
    if (!::GetFileVersionInfoW(file.c_str(), 0, size, record.data())) return std::wstring();
  }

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
