// Version records and dotted version numbers.
#pragma once

#include <string>

namespace Tessera {

// The string value |name| (for example "FileVersion") of the first language
// of |file|'s version record; empty when there is none.
std::wstring GetFileVersionString(const std::wstring& file, const std::wstring& name);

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
