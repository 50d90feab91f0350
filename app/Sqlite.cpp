// MCSqlite: a value and a text, exported from the executable.
#include "app/Sqlite.h"

namespace Tessera {

MCSqlite::MCSqlite(const MCSqlite& other) : value(other.value), text(other.text) {}

MCSqlite& MCSqlite::operator=(const MCSqlite& other) {
  value = other.value;
  text = other.text;
  return *this;
}

}  // namespace Tessera
