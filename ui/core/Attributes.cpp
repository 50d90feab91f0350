// Attribute tables: look-up along a class's chain of tables.
#include "ui/core/Attributes.h"

#include <algorithm>

namespace Tessera {

const TSAttribute* TSAttributeTable::Find(const std::wstring& name) const {
  for (const TSAttributeTable* t = this; t != nullptr; t = t->base_) {
    for (const TSAttribute& a : t->own_) {
      if (name == a.name) return &a;
    }
  }
  return nullptr;
}

bool TSAttributeTable::Set(TSControl& control, const std::wstring& name, const std::wstring& value) const {
  for (const TSAttributeTable* t = this; t != nullptr; t = t->base_) {
    for (const TSAttribute& a : t->own_) {
      if (a.set != nullptr && name == a.name) {
        a.set(control, value, a.arg);
        return true;
      }
    }
  }
  return false;
}

std::vector<std::wstring> TSAttributeTable::AllNames() const {
  std::vector<std::wstring> names;
  for (const TSAttributeTable* t = this; t != nullptr; t = t->base_) {
    for (const TSAttribute& a : t->own_) {
      if (std::find(names.begin(), names.end(), a.name) == names.end()) names.push_back(a.name);
    }
  }
  return names;
}

std::vector<std::wstring> AttributeWords(const TSAttribute& attribute) {
  std::vector<std::wstring> words;
  for (const wchar_t* const* w = attribute.words; w != nullptr && *w != nullptr; ++w) words.push_back(*w);
  return words;
}

}  // namespace Tessera
