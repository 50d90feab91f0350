// Attribute tables: the attributes a skin element takes, how each value is
// written, and how a control applies it.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace Tessera {

class TSControl;
class TSAttributeTable;

// How an attribute's value is written.
enum class TSValueKind {
  kInteger,     // decimal with an optional sign: "12", "-3"
  kBool,        // "true"; any other text means false
  kColor,       // 32-bit ARGB in hexadecimal, "#" optional: "#ff2685d1"
  kRect,        // four integers l,t,r,b
  kSize,        // two integers cx,cy
  kIntegers,    // |count| integers separated by single characters
  kImage,       // an image description: a file name or key='value' items
  kFont,        // the key of a font declared by a Font element
  kText,        // any text
  kWords,       // words from |words|, any of them, in any order
  kCharacter,   // one character
  kAttributes,  // an attribute list name="value" ... for the table |list|
  kSetName,     // the name of a Default set applied to the table |list|
};

// Applies one value to |control|; |arg| is the entry's own number (the
// state of a state-prefixed family).
using TSAttributeSetter = void (*)(TSControl& control, const std::wstring& value, int arg);

// The table a list or set value is written for.
using TSTableGetter = const TSAttributeTable& (*)();

// One attribute of a table.
struct TSAttribute {
  std::wstring name;                   // exact, case-sensitive
  TSValueKind kind = TSValueKind::kText;
  std::wstring defaultText;            // the value that has the default's effect; empty: none
  std::wstring description;            // one line: what the attribute does
  TSAttributeSetter set = nullptr;     // null where the skin builder reads the attribute itself
  int arg = 0;                         // handed to |set|
  std::vector<std::wstring> words;     // kWords: the words the library looks for
  int count = 0;                       // kIntegers: how many integers
  TSTableGetter list = nullptr;        // kAttributes, kSetName: the table of the list's attributes
};

// TSAttributeTable is the attributes one class (or one builder tag) adds to
// those of the class it derives from. Look-ups walk the table first, then
// its base's.
class TSAttributeTable {
 public:
  // |base| (may be null) must outlive the table; tables are function statics.
  TSAttributeTable(const wchar_t* className, const TSAttributeTable* base, std::vector<TSAttribute> own);
  TSAttributeTable(const TSAttributeTable&) = delete;
  TSAttributeTable& operator=(const TSAttributeTable&) = delete;

  // The class (or tag) the table belongs to.
  const std::wstring& className() const { return className_; }
  // The table this one extends, or null.
  const TSAttributeTable* base() const { return base_; }
  // This table's own attributes, in the order they are documented.
  const std::vector<TSAttribute>& own() const { return own_; }

  // The attribute called |name| here or in a base table, or null.
  const TSAttribute* Find(const std::wstring& name) const;
  // Applies |name| = |value| to |control| with the first entry that has the
  // name and a setter; false when there is none (the attribute is ignored).
  bool Set(TSControl& control, const std::wstring& name, const std::wstring& value) const;
  // Every attribute name reachable from this table, nearest first, each once.
  std::vector<std::wstring> AllNames() const;

 private:
  const std::wstring className_;
  const TSAttributeTable* const base_;
  const std::vector<TSAttribute> own_;
};

// One attribute entry (see TSAttribute).
TSAttribute Attribute(const wchar_t* name, TSValueKind kind, const wchar_t* defaultText, const wchar_t* what,
                      TSAttributeSetter set = nullptr, std::vector<std::wstring> words = std::vector<std::wstring>());

// The control a setter of class |T|'s table is given, as a |T|.
template <typename T>
T& As(TSControl& control) {
  return static_cast<T&>(control);
}

// An entry for a family of attributes written as a prefix, a state word and a
// suffix ("hot" + "textcolor"); the setter gets the state's index.
void AddStateFamily(std::vector<TSAttribute>& table, const std::wstring& prefix,
                    std::initializer_list<const wchar_t*> states, const std::wstring& suffix, TSValueKind kind,
                    TSAttributeSetter set, const std::wstring& what, const std::wstring& normalDefault = std::wstring());

}  // namespace Tessera
