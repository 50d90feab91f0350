// File, folder, path and INI helpers, and the owned temporary file.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace Tessera {

// --- Files ---------------------------------------------------------------------

// Creates or replaces |path| and writes all |size| bytes in one call. True only
// when every byte was written.
bool WriteFileBytes(const std::wstring& path, const void* bytes, DWORD size);
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);

// One ReadFile call; true when it succeeded and read at least one byte.
bool ReadFileBytes(HANDLE file, void* buffer, DWORD count, DWORD* bytesRead);

// True when something (file or folder) exists at |path|. One pair of enclosing
// double quotes and every trailing slash or backslash are ignored.
bool FileOrFolderExists(const std::wstring& path);
// Like FileOrFolderExists, but true only for files.
bool FileExists(const std::wstring& path);
// Clears the file's attributes (read-only included), then deletes it.
bool DeleteFileForced(const std::wstring& path);

// --- Folders and paths -----------------------------------------------------------

// The Windows folder; false when it cannot be had in MAX_PATH characters.
bool GetWindowsFolder(std::wstring& folder);
// The temporary folder in its long form (the short form when that fails).
bool GetTempFolder(std::wstring& folder);
// Creates an empty, uniquely named file in |folder| and returns its name.
// False for a folder longer than MAX_PATH - 14 characters.
bool MakeTempFileName(const std::wstring& folder, const std::wstring& prefix, std::wstring& name);
// The full form of |path|; |fileNamePart| gets the index where the file name
// starts (the full path's length when it has none).
bool GetFullPath(const std::wstring& path, std::wstring& full, size_t* fileNamePart);
// The running executable's file name; empty when it cannot be had.
std::wstring GetModuleFilePath();
// Loads the system DLL |name| (a bare file name such as "version.dll") by
// its full path in the system folder, never from anywhere else; null when it
// is not there or |name| is not a bare file name. The caller frees it.
HMODULE LoadSystemLibrary(const std::wstring& name);

// Removes one pair of enclosing double quotes, when there is one.
std::wstring StripQuotes(const std::wstring& path);
// True for "\\server..." paths and for paths such as "C:\" or "C:/".
bool IsAbsolutePath(const std::wstring& path);
// |folder| + "\" + |name|, or |name| alone when it is absolute or the folder is empty.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);

// --- INI files -------------------------------------------------------------------

// Reads every "key=value" entry of |section|. Returns the number of entries;
// when there are none, returns 0 and leaves both lists untouched. An entry
// without "=" is both key and value.
int ReadIniSection(const std::wstring& file, const std::wstring& section, std::vector<std::wstring>& keys,
                   std::vector<std::wstring>& values);

// --- TempFile --------------------------------------------------------------------

// TempFile owns at most one temporary file and deletes it when it goes.
class TempFile {
 public:
  TempFile() = default;
  ~TempFile();

  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Makes a new empty file named with |prefix| in the temporary folder (the
  // Windows folder when that fails), deleting a file owned before. Returns
  // the new name, or empty on failure.
  std::wstring Create(const std::wstring& prefix);

  // The owned file's name (empty when none was made).
  const std::wstring& path() const { return path_; }
  // True while a file is owned.
  bool owned() const { return owned_; }

 private:
  bool owned_ = false;
  std::wstring path_;
};

}  // namespace Tessera
