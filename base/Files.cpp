// File, folder, path and INI helpers, and the owned temporary file.
#include "base/Files.h"

#include <memory>

#include "base/Handles.h"

namespace Tessera {

namespace {

// The path without enclosing quotes and without trailing slashes.
std::wstring NormalizeForExists(const std::wstring& path) {
  std::wstring p = StripQuotes(path);
  while (!p.empty() && (p.back() == L'\\' || p.back() == L'/')) p.pop_back();
  return p;
}

}  // namespace

// --- Files ---------------------------------------------------------------------

bool WriteFileBytes(const std::wstring& path, const void* bytes, DWORD size) {
  if (path.empty()) return false;
  UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD written = 0;
  const BOOL ok = ::WriteFile(file.Get(), bytes, size, &written, nullptr);
  return ok && written == size;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  return WriteFileBytes(path, bytes.data(), static_cast<DWORD>(bytes.size()));
}

bool ReadFileBytes(HANDLE file, void* buffer, DWORD count, DWORD* bytesRead) {
  if (buffer == nullptr || file == nullptr || file == INVALID_HANDLE_VALUE) return false;
  DWORD read = 0;
  const BOOL ok = ::ReadFile(file, buffer, count, &read, nullptr);
  if (bytesRead != nullptr) *bytesRead = read;
  return ok && read > 0;
}

bool FileOrFolderExists(const std::wstring& path) {
  return ::GetFileAttributesW(NormalizeForExists(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool FileExists(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(NormalizeForExists(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DeleteFileForced(const std::wstring& path) {
  if (!::SetFileAttributesW(path.c_str(), 0)) return false;
  return ::DeleteFileW(path.c_str()) != FALSE;
}

// --- Folders and paths -----------------------------------------------------------

bool GetWindowsFolder(std::wstring& folder) {
  wchar_t buffer[MAX_PATH + 1] = {};
  const UINT n = ::GetWindowsDirectoryW(buffer, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return false;
  folder.assign(buffer, n);
  return true;
}

bool GetTempFolder(std::wstring& folder) {
  wchar_t shortForm[MAX_PATH + 1] = {};
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, shortForm);
  if (n == 0 || n > MAX_PATH) return false;
  const DWORD kLong = 520;
  std::unique_ptr<wchar_t[]> longForm(new wchar_t[kLong]());
  const DWORD m = ::GetLongPathNameW(shortForm, longForm.get(), kLong);
  if (m == 0 || m > kLong) {
    folder.assign(shortForm, n);
  } else {
    folder.assign(longForm.get(), m);
  }
  return true;
}

bool MakeTempFileName(const std::wstring& folder, const std::wstring& prefix, std::wstring& name) {
  // The name adds up to 14 characters to the folder and must fit in MAX_PATH;
  // the platform does not check that against the buffer, so a longer folder
  // (the long form of a short temporary path may be much longer) is refused.
  if (folder.size() > MAX_PATH - 14) return false;
  wchar_t buffer[MAX_PATH + 2] = {};
  if (::GetTempFileNameW(folder.c_str(), prefix.c_str(), 0, buffer) == 0) return false;
  name = buffer;
  return true;
}

bool GetFullPath(const std::wstring& path, std::wstring& full, size_t* fileNamePart) {
  const DWORD kSize = 520;
  std::unique_ptr<wchar_t[]> buffer(new wchar_t[kSize]());
  wchar_t* filePart = nullptr;
  const DWORD n = ::GetFullPathNameW(path.c_str(), kSize, buffer.get(), &filePart);
  if (n == 0 || n > kSize - 1) return false;
  full.assign(buffer.get(), n);
  if (fileNamePart != nullptr) {
    *fileNamePart = filePart != nullptr ? static_cast<size_t>(filePart - buffer.get()) : full.size();
  }
  return true;
}

std::wstring GetModuleFilePath() {
  // Starts with MAX_PATH and grows for long install paths.
  for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
    std::unique_ptr<wchar_t[]> buffer(new wchar_t[size]());
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.get(), size);
    if (n == 0) return std::wstring();
    if (n < size) return std::wstring(buffer.get(), n);
  }
  return std::wstring();
}

HMODULE LoadSystemLibrary(const std::wstring& name) {
  if (name.empty() || name.find_first_of(L"\\/:") != std::wstring::npos) return nullptr;
  wchar_t folder[MAX_PATH + 1] = {};
  const UINT n = ::GetSystemDirectoryW(folder, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return nullptr;
  const std::wstring path = JoinPath(std::wstring(folder, n), name);
  // Its own imports are searched for from its folder too.
  return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

std::wstring StripQuotes(const std::wstring& path) {
  if (path.size() > 1 && path.front() == L'"' && path.back() == L'"') return path.substr(1, path.size() - 2);
  return path;
}

bool IsAbsolutePath(const std::wstring& path) {
  if (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\') return true;
  return path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  std::wstring base = StripQuotes(folder);
  std::wstring leaf = StripQuotes(name);
  if (IsAbsolutePath(leaf)) return leaf;
  while (!base.empty() && (base.back() == L'\\' || base.back() == L'/')) base.pop_back();
  if (!base.empty()) base.push_back(L'\\');
  const size_t start = leaf.find_first_not_of(L"\\/");
  leaf.erase(0, start == std::wstring::npos ? leaf.size() : start);
  return base + leaf;
}

// --- INI files -------------------------------------------------------------------

int ReadIniSection(const std::wstring& file, const std::wstring& section, std::vector<std::wstring>& keys,
                   std::vector<std::wstring>& values) {
  const DWORD kChars = 32767;
  std::unique_ptr<wchar_t[]> buffer(new wchar_t[kChars + 1]());
  ::GetPrivateProfileSectionW(section.c_str(), buffer.get(), kChars, file.c_str());
  if (buffer[0] == L'\0') return 0;
  keys.clear();
  values.clear();
  for (const wchar_t* entry = buffer.get(); *entry != L'\0'; entry += wcslen(entry) + 1) {
    const std::wstring line(entry);
    const size_t eq = line.find(L'=');
    if (eq == std::wstring::npos) {
      keys.push_back(line);
      values.push_back(line);
    } else {
      keys.push_back(line.substr(0, eq));
      values.push_back(line.substr(eq + 1));
    }
  }
  return static_cast<int>(keys.size());
}

// --- TempFile --------------------------------------------------------------------

TempFile::~TempFile() {
  if (owned_) DeleteFileForced(path_);
  path_.clear();
}

std::wstring TempFile::Create(const std::wstring& prefix) {
  std::wstring folder;
  if (!GetTempFolder(folder)) return std::wstring();
  if (owned_ && DeleteFileForced(path_)) owned_ = false;
  std::wstring name;
  if (!MakeTempFileName(folder, prefix, name)) {
    std::wstring windows;
    if (!GetWindowsFolder(windows)) return std::wstring();
    if (owned_ && DeleteFileForced(path_)) owned_ = false;
    if (!MakeTempFileName(windows, prefix, name)) return std::wstring();
  }
  path_ = name;
  owned_ = true;
  return name;
}

}  // namespace Tessera
