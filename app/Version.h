// Version records and dotted version numbers.
#pragma once

#include <string>
#include <vector>

namespace Tessera {

// The string value |name| (for example "FileVersion") of the first language
// of |file|'s version record; empty when there is none.
std::wstring GetFileVersionString(const std::wstring& file, const std::wstring& name);

// Reads the version record of the 32-bit or 64-bit program or DLL |file|
// straight from the file: its headers, the resource directory's entries on
// the way and the record itself, rather than the whole image mapped. False
// (and |record| empty) when the file is no such image, holds no version
// record, more than one language of it, or anything out of bounds.
bool ReadVersionRecord(const std::wstring& file, std::vector<unsigned char>& record);

// Result of CompareVersions.
enum VersionOrder {
  kVersionsEqual = 0,    // the same up to the shorter text's last component
  kFirstIsNewer = 1,     // the first text's version is greater
  kFirstIsOlder = 2,     // the first text's version is smaller
};

// Compares dotted decimal versions component by component, numerically.
// Commas separate components like dots ("1, 0, 0, 2" is 1.0.0.2).
// Components beyond the shorter text's last one are not compared.
int CompareVersions(const std::wstring& first, const std::wstring& second);

}  // namespace Tessera
