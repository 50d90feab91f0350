// MCSqlite: a value and a text, exported from the executable.
#pragma once

#include <string>

namespace Tessera {

// MCSqlite is a plain value type that other modules may import from the
// executable. It offers copying only.
class __declspec(dllexport) MCSqlite {
 public:
  MCSqlite(const MCSqlite& other);
  MCSqlite& operator=(const MCSqlite& other);

  int value;          // the numeric part
  std::wstring text;  // the text part
};

}  // namespace Tessera
