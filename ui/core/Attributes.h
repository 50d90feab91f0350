// Attribute tables: the attributes a skin element takes, how each value is
// written, and how a control applies it.
#pragma once

#include <cstddef>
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

// One attribute of a table: constant data, written as an aggregate.
struct TSAttribute {
  const wchar_t* name;                // exact, case-sensitive
  TSValueKind kind;
  const wchar_t* defaultText;         // the value that has the default's effect; "" when none
  const wchar_t* description;         // one line: what the attribute does
  TSAttributeSetter set;              // null where the skin builder reads the attribute itself
  int arg;                            // handed to |set|
  const wchar_t* const* words;        // kWords: the words the library looks for, null-terminated
  int count;                          // kIntegers: how many integers
  TSTableGetter list;                 // kAttributes, kSetName: the table of the list's attributes
};

// The entries of one table.
struct TSAttributeRange {
  const TSAttribute* first;
  const TSAttribute* last;
  const TSAttribute* begin() const { return first; }
  const TSAttribute* end() const { return last; }
  bool empty() const { return first == last; }
};

// TSAttributeTable is the attributes one class (or one builder tag) adds to
// those of the class it derives from. Look-ups walk the table first, then
// its base's.
class TSAttributeTable {
 public:
  // |base| (may be null) and |own| must outlive the table (statics).
  template <size_t N>
  TSAttributeTable(const wchar_t* className, const TSAttributeTable* base, const TSAttribute (&own)[N])
      : className_(className), base_(base), own_{own, own + N} {}
  // A class that adds no attribute of its own.
  TSAttributeTable(const wchar_t* className, const TSAttributeTable* base)
      : className_(className), base_(base), own_{nullptr, nullptr} {}
  TSAttributeTable(const TSAttributeTable&) = delete;
  TSAttributeTable& operator=(const TSAttributeTable&) = delete;

  // The class (or tag) the table belongs to.
  std::wstring className() const { return className_; }
  // The table this one extends, or null.
  const TSAttributeTable* base() const { return base_; }
  // This table's own attributes, in the order they are documented.
  TSAttributeRange own() const { return own_; }

  // The attribute called |name| here or in a base table, or null.
  const TSAttribute* Find(const std::wstring& name) const;
  // Applies |name| = |value| to |control| with the first entry that has the
  // name and a setter; false when there is none (the attribute is ignored).
  bool Set(TSControl& control, const std::wstring& name, const std::wstring& value) const;
  // Every attribute name reachable from this table, nearest first, each once.
  std::vector<std::wstring> AllNames() const;

 private:
  const wchar_t* const className_;
  const TSAttributeTable* const base_;
  const TSAttributeRange own_;
};

// The words of a kWords attribute.
std::vector<std::wstring> AttributeWords(const TSAttribute& attribute);

// The control a setter of class |T|'s table is given, as a |T|.
template <typename T>
T& As(TSControl& control) {
  return static_cast<T&>(control);
}

// An attribute's description or default text, for the reference and the
// skin tools. The shipped program never shows them, so its build leaves
// them out (TESSERA_NO_ATTRIBUTE_DOCS) and keeps about 30 KB of text out of
// the file.
#if defined(TESSERA_NO_ATTRIBUTE_DOCS)
#define TS_DOC(text) L""
#else
#define TS_DOC(text) text
#endif

// One entry of a family written prefix + state + suffix ("hot" + "textcolor");
// the setter gets |index|, the state's number.
#define TS_STATE_ATTRIBUTE(prefix, state, suffix, index, kind, set, what, defaultText) \
  { prefix state suffix, kind, TS_DOC(defaultText), TS_DOC(what L" in the " state L" state"), set, index, nullptr, 0, nullptr }

}  // namespace Tessera
