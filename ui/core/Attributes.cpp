// Attribute tables: look-up along a class's chain of tables.
#include "ui/core/Attributes.h"

#include <algorithm>

namespace Tessera {

TSAttributeTable::TSAttributeTable(const wchar_t* className, const TSAttributeTable* base,
                                   std::vector<TSAttribute> own)
    : className_(className), base_(base), own_(std::move(own)) {}

// Walks this table, then each base in turn, so an entry in a derived table hides a base entry with
// the same name; the first match is returned, or null when no table in the chain has the name.
const TSAttribute* TSAttributeTable::Find(const std::wstring& name) const {
  for (const TSAttributeTable* t = this; t != nullptr; t = t->base_) {
    for (const TSAttribute& a : t->own_) {
      // The length test rejects most names before the full comparison, which is exact and
      // case-sensitive.
      if (a.name.size() == name.size() && a.name == name) return &a;
    }
  }
  return nullptr;
}

// Unlike Find, an entry without a setter does not end the search. A derived "text" entry with a
// null setter lets the base table's "text" entry apply the value instead.
bool TSAttributeTable::Set(TSControl& control, const std::wstring& name, const std::wstring& value) const {
  for (const TSAttributeTable* t = this; t != nullptr; t = t->base_) {
    for (const TSAttribute& a : t->own_) {
      if (a.set != nullptr && a.name.size() == name.size() && a.name == name) {
        a.set(control, value, a.arg);
        return true;
      }
    }
  }
  return false;
}

// Names come out nearest table first. A name that a base table repeats is skipped, so each name
// appears once. The linear search makes this quadratic in the number of names.
std::vector<std::wstring> TSAttributeTable::AllNames() const {
  std::vector<std::wstring> names;
  for (const TSAttributeTable* t = this; t != nullptr; t = t->base_) {
    for (const TSAttribute& a : t->own_) {
      if (std::find(names.begin(), names.end(), a.name) == names.end()) names.push_back(a.name);
    }
  }
  return names;
}

TSAttribute Attribute(const wchar_t* name, TSValueKind kind, const wchar_t* defaultText, const wchar_t* what,
                      TSAttributeSetter set, std::vector<std::wstring> words) {
  TSAttribute a;
  a.name = name;
  a.kind = kind;
  a.defaultText = defaultText;
  a.description = what;
  a.set = set;
  a.words = std::move(words);
  return a;
}

// Only the first state gets |normalDefault|; each later one gets an empty default. Each entry's
// |arg| is its position in |states|. For example, prefix "", states {normal, hot} and suffix
// "textcolor" give "normaltextcolor" with arg 0 and "hottextcolor" with arg 1.
void AddStateFamily(std::vector<TSAttribute>& table, const std::wstring& prefix,
                    std::initializer_list<const wchar_t*> states, const std::wstring& suffix, TSValueKind kind,
                    TSAttributeSetter set, const std::wstring& what, const std::wstring& normalDefault) {
  int index = 0;
  for (const wchar_t* state : states) {
    TSAttribute a;
    a.name = prefix + state + suffix;
    a.kind = kind;
    a.defaultText = index == 0 ? normalDefault : std::wstring();
    a.description = what + L" in the " + state + L" state";
    a.set = set;
    a.arg = index++;
    table.push_back(std::move(a));
  }
}

}  // namespace Tessera
