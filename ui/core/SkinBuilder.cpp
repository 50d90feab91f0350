// The skin builder: a window's control tree, fonts and default attribute
// sets from an XML skin document.
#include "ui/core/SkinBuilder.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include <tinyxml.h>

#include "base/Handles.h"
#include "base/Text.h"
#include "ui/core/AnimationManager.h"
#include "ui/core/Attributes.h"
#include "ui/core/Control.h"
#include "ui/core/Image.h"
#include "ui/core/ResourceCache.h"

namespace Tessera {

namespace {

std::wstring Wide(const char* utf8) {
  std::wstring out;
  if (utf8 != nullptr) Utf8ToWide(utf8, static_cast<int>(std::strlen(utf8)), out);
  return out;
}

bool Is(const TiXmlElement* e, const char* name) { return std::strcmp(e->Value(), name) == 0; }

// Attribute value as wide text (empty when absent).
std::wstring Attr(const TiXmlElement* e, const char* name) { return Wide(e->Attribute(name)); }

// Up to five integers separated by single characters.
void ParseInts(const std::wstring& text, int* out, int count) {
  const wchar_t* p = text.c_str();
  for (int i = 0; i < count; ++i) {
    out[i] = ParseInt(p);
    while (*p == L'-' || *p == L'+' || (*p >= L'0' && *p <= L'9')) ++p;
    if (*p == L'\0') {
      for (int j = i + 1; j < count; ++j) out[j] = 0;
      return;
    }
    ++p;
  }
}

// --- The nesting guard ------------------------------------------------------------------
//
// The XML parser, the builder, destruction, Find, Place and Paint all recurse
// once per level of element nesting, so a document must be refused before
// any of them runs when it nests too deeply. NestingDepth walks the text the
// way the parser reads it (the same rules for what opens an element, for
// quoted attribute values, comments, CDATA sections, declarations and other
// "<!" or "<?" items, and for multi-byte characters in text and values) but
// with a loop and a counter instead of recursion. A '>' inside a quoted value
// or an end tag inside a comment therefore counts exactly as the parser will
// see it.

// The parser's idea of white space (C locale isspace).
bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Letters, and every byte from 127 on (UTF-8 sequences), may start a name.
bool IsNameStart(unsigned char c) { return c >= 127 || std::isalpha(c) || c == '_'; }
bool IsNameChar(unsigned char c) {
  return c >= 127 || std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == ':';
}

// The length the parser steps over for a character starting with |lead| in
// text and quoted values: UTF-8 lead bytes take their whole sequence.
// Bytes that cannot lead a sequence (0xC0, 0xC1, 0xF5 and up) count as one.
size_t CharLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

// NestingScanner reads a document's text once, front to back, counting the
// element nesting the parser would reach.
class NestingScanner {
 public:
  // The parser reads the text only up to its first zero byte.
  explicit NestingScanner(const std::string& text) : s_(text), size_(std::min(text.find('\0'), text.size())) {}

  // The deepest nesting the parser would reach, counting only up to
  // |limit| + 1 (the scan stops there). A document the parser would reject
  // stops the scan where the parser stops.
  int Deepest(int limit) {
    p_ = 0;
    int depth = 0;
    int deepest = 0;
    while (true) {
      SkipSpace();
      if (At() == 0) break;
      if (At() != '<') {
        if (depth == 0) break;  // the parser stops at text outside elements
        if (!SkipText()) break;
        continue;
      }
      if (depth > 0 && Starts("</")) {
        // An end tag closes the innermost element (a wrong name is an error).
        const size_t close = Find(">");
        if (close == std::string::npos) break;
        p_ = close + 1;
        --depth;
        continue;
      }
      if (StartsNoCase("<?xml")) {
        if (!SkipDeclaration()) break;
      } else if (Starts("<!--")) {
        if (!SkipPast("-->")) break;
      } else if (Starts("<![CDATA[")) {
        if (!SkipPast("]]>")) break;
      } else if (Starts("<!") || !IsNameStart(Next(1))) {
        if (!SkipPast(">")) break;  // declarations, instructions and other unknown items
      } else {
        bool opened = false;
        if (!ReadStartTag(opened)) break;
        if (opened && ++depth > deepest) {
          deepest = depth;
          if (deepest > limit) break;
        }
      }
    }
    return deepest;
  }

 private:
  // Where |what| next starts, or npos.
  size_t Find(const char* what) const {
    const size_t at = s_.find(what, p_);
    return at != std::string::npos && at + std::strlen(what) <= size_ ? at : std::string::npos;
  }
  unsigned char At() const { return p_ < size_ ? static_cast<unsigned char>(s_[p_]) : 0; }
  unsigned char Next(size_t k) const { return p_ + k < size_ ? static_cast<unsigned char>(s_[p_ + k]) : 0; }
  bool Starts(const char* prefix) const {
    const size_t n = std::strlen(prefix);
    return p_ + n <= size_ && s_.compare(p_, n, prefix) == 0;
  }
  bool StartsNoCase(const char* prefix) const {
    const size_t n = std::strlen(prefix);
    if (p_ + n > size_) return false;
    for (size_t i = 0; i < n; ++i) {
      if (std::tolower(static_cast<unsigned char>(s_[p_ + i])) != prefix[i]) return false;
    }
    return true;
  }
  // Skips white space and the byte-order marks the parser treats as such.
  void SkipSpace() {
    while (p_ < size_) {
      const bool mark = At() == 0xEF && ((Next(1) == 0xBB && Next(2) == 0xBF) ||
                                         (Next(1) == 0xBF && (Next(2) == 0xBE || Next(2) == 0xBF)));
      if (mark) {
        p_ += 3;
      } else if (IsSpace(At())) {
        ++p_;
      } else {
        break;
      }
    }
  }
  // Moves past the next |end|; false when there is none.
  bool SkipPast(const char* end) {
    const size_t at = Find(end);
    if (at == std::string::npos) return false;
    p_ = at + std::strlen(end);
    return true;
  }
  // Where a character reference "&#...;" or "&#x...;" ends, or npos when the
  // parser rejects it. The parser checks only the digits after the last 'x'
  // of a hexadecimal reference, so such a reference can hide a '<' or quote.
  size_t ReferenceEnd() const {
    const bool hex = Next(2) == 'x';
    if (hex && Next(3) == 0) return std::string::npos;
    const size_t semicolon = s_.find(';', p_ + (hex ? 3 : 2));
    if (semicolon == std::string::npos || semicolon >= size_) return std::string::npos;
    for (size_t q = semicolon - 1; s_[q] != (hex ? 'x' : '#'); --q) {
      const unsigned char c = static_cast<unsigned char>(s_[q]);
      if (hex ? !std::isxdigit(c) : !std::isdigit(c)) return std::string::npos;
    }
    return semicolon + 1;
  }
  // Steps over one character of text or of a quoted value as the parser
  // does: a UTF-8 lead byte takes its whole sequence (hiding the bytes it
  // covers), '&' a whole entity. False where the parser fails.
  bool StepChar() {
    const size_t length = CharLength(At());
    if (length > 1 || At() != '&') {
      p_ += length;
      return true;
    }
    if (Next(1) == '#' && Next(2) != 0) {
      const size_t end = ReferenceEnd();
      if (end == std::string::npos) return false;
      p_ = end;
      return true;
    }
    static const char* const kEntities[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
    for (const char* entity : kEntities) {
      if (Starts(entity)) {
        p_ += std::strlen(entity);
        return true;
      }
    }
    ++p_;
    return true;
  }
  // Moves past the next |quote| character by character; false when there is none.
  bool SkipQuoted(char quote) {
    while (p_ < size_) {
      if (s_[p_] == quote) {
        ++p_;
        return true;
      }
      if (!StepChar()) return false;
    }
    return false;
  }
  // Element text up to the next '<'; false at the end or where the parser fails.
  bool SkipText() {
    while (p_ < size_ && s_[p_] != '<') {
      if (IsSpace(At())) {
        ++p_;
      } else if (!StepChar()) {
        return false;
      }
    }
    return At() == '<';
  }
  bool SkipName() {
    if (!IsNameStart(At())) return false;
    while (IsNameChar(At())) ++p_;
    return true;
  }
  // name = value, the value quoted or bare; false where the parser fails.
  bool SkipAttribute() {
    if (!SkipName()) return false;
    SkipSpace();
    if (At() != '=') return false;
    ++p_;
    SkipSpace();
    if (At() == '\'' || At() == '"') {
      const char quote = static_cast<char>(At());
      ++p_;
      return SkipQuoted(quote);
    }
    while (At() != 0 && !IsSpace(At()) && At() != '/' && At() != '>') {
      if (At() == '\'' || At() == '"') return false;
      ++p_;
    }
    return At() != 0;
  }
  // "<?xml ... >": the parser reads version, encoding and standalone as
  // attributes (their quoted values may hold '>') and steps over the rest.
  bool SkipDeclaration() {
    p_ += 5;
    while (At() != 0) {
      if (At() == '>') {
        ++p_;
        return true;
      }
      SkipSpace();
      if (StartsNoCase("version") || StartsNoCase("encoding") || StartsNoCase("standalone")) {
        if (!SkipAttribute()) return false;
      } else {
        while (At() != 0 && At() != '>' && !IsSpace(At())) ++p_;
      }
    }
    return false;
  }
  // "<name attributes" up to "/>" (|opened| false) or ">" (|opened| true).
  bool ReadStartTag(bool& opened) {
    ++p_;
    SkipSpace();
    if (!SkipName()) return false;
    while (true) {
      SkipSpace();
      if (At() == 0) return false;
      if (At() == '/') {
        ++p_;
        if (At() != '>') return false;
        ++p_;
        opened = false;
        return true;
      }
      if (At() == '>') {
        ++p_;
        opened = true;
        return true;
      }
      if (!SkipAttribute()) return false;
    }
  }

  const std::string& s_;
  const size_t size_;
  size_t p_ = 0;
};

// The deepest element nesting of |text| as the parser would see it, counted
// up to |limit| + 1.
int NestingDepth(const std::string& text, int limit) { return NestingScanner(text).Deepest(limit); }

// The deepest element nesting of a parsed document, walked without
// recursion and counted up to |limit| + 1: a second check of the tree the
// builder is about to walk.
int TreeDepth(const TiXmlDocument& document, int limit) {
  int depth = 1;
  int deepest = 0;
  const TiXmlElement* e = document.FirstChildElement();
  while (e != nullptr) {
    if (depth > deepest) deepest = depth;
    if (deepest > limit) break;
    if (const TiXmlElement* child = e->FirstChildElement()) {
      e = child;
      ++depth;
      continue;
    }
    // No children: the next sibling of this element or of the nearest parent that has one.
    while (e != nullptr) {
      if (const TiXmlElement* next = e->NextSiblingElement()) {
        e = next;
        break;
      }
      const TiXmlNode* up = e->Parent();
      e = up != nullptr ? up->ToElement() : nullptr;
      --depth;
    }
  }
  return deepest;
}

}  // namespace

int SkinNestingDepth(const std::string& text, int limit) {
  return NestingDepth(text.substr(0, text.find('\0')), limit);
}

const TSTagEntry* TSTagTable::Find(const std::wstring& tag) const {
  for (size_t i = 0; i < count_; ++i) {
    const TSTagEntry& entry = entries_[i];
    if (entry.length != tag.size()) continue;  // lengths first: few names are compared
    if (tag == entry.tag) return &entry;
  }
  return nullptr;
}

TSControl* TSTagTable::Create(const std::wstring& tag) const {
  const TSTagEntry* entry = Find(tag);
  return entry != nullptr && entry->create != nullptr ? entry->create() : nullptr;
}

// --- The builder's own tags ---------------------------------------------------------------

const TSAttributeTable& RootAttributes() {
  static const TSAttributeTable table(L"Root", nullptr);
  return table;
}

const TSAttributeTable& WindowAttributes() {
  using K = TSValueKind;
  static const TSAttribute kOwn[] = {
      {L"name", K::kText, TS_DOC(L""), TS_DOC(L"the name a program asks for when it builds one window of several")},
      {L"size", K::kSize, TS_DOC(L"0,0"), TS_DOC(L"the window's initial size")},
      {L"caption", K::kRect, TS_DOC(L"0,0,0,0"),
       TS_DOC(L"where controls marked caption drag the window: left and right insets, top and bottom rows")},
      {L"roundcorner", K::kSize, TS_DOC(L"0,0"), TS_DOC(L"size of the window's round corners")},
      {L"roundcornerimage", K::kImage, TS_DOC(L""),
       TS_DOC(L"the window's shape from the transparent corners of an image (needs corner='...')")},
      {L"sizebox", K::kIntegers, TS_DOC(L"0,0,0,0,0"),
       TS_DOC(L"the resize borders left, top, right, bottom and the extent of the resizing corners"), nullptr, 0, nullptr,
       5},
      {L"mininfo", K::kSize, TS_DOC(L"0,0"), TS_DOC(L"the smallest size the window can be given")},
      {L"maxinfo", K::kSize, TS_DOC(L"0,0"), TS_DOC(L"the largest size the window can be given")},
      {L"layeredwindow", K::kBool, TS_DOC(L"false"), TS_DOC(L"paint the window as a layered window")},
      {L"layeredwindowalpha", K::kInteger, TS_DOC(L"255"), TS_DOC(L"opacity of a layered window in percent (above 100: opaque)")},
      {L"focus", K::kBool, TS_DOC(L"true"), TS_DOC(L"focusing a control gives the window the keyboard focus")},
  };
  static const TSAttributeTable table(L"Window", nullptr, kOwn);
  return table;
}

const TSAttributeTable& FontAttributes() {
  using K = TSValueKind;
  static const TSAttribute kOwn[] = {
      {L"font", K::kText, TS_DOC(L""), TS_DOC(L"the key controls name the font by")},
      {L"name", K::kText, TS_DOC(L""), TS_DOC(L"the face name; a Font without one is ignored")},
      {L"size", K::kInteger, TS_DOC(L"12"), TS_DOC(L"the height in pixels")},
      {L"bold", K::kBool, TS_DOC(L"false"), TS_DOC(L"a bold face")},
      {L"underline", K::kBool, TS_DOC(L"false"), TS_DOC(L"an underlined face")},
      {L"italic", K::kBool, TS_DOC(L"false"), TS_DOC(L"an italic face")},
      {L"default", K::kBool, TS_DOC(L"false"), TS_DOC(L"the window's default font")},
      {L"defaultbold", K::kBool, TS_DOC(L"false"), TS_DOC(L"the window's default bold font")},
      {L"defaultlink", K::kBool, TS_DOC(L"false"), TS_DOC(L"the window's default link font")},
  };
  static const TSAttributeTable table(L"Font", nullptr, kOwn);
  return table;
}

const TSAttributeTable& DefaultAttributes() {
  using K = TSValueKind;
  static const TSAttribute kOwn[] = {
      {L"name", K::kText, TS_DOC(L""),
       TS_DOC(L"a tag (the set applies to every element of that tag, before the element's own attributes) or the name a "
       L"scroll bar attribute gives")},
      {L"value", K::kAttributes, TS_DOC(L""), TS_DOC(L"the attributes, written name=&quot;value&quot; with one space between two")},
  };
  static const TSAttributeTable table(L"Default", nullptr, kOwn);
  return table;
}

const TSAttributeTable& ImageAttributes() {
  using K = TSValueKind;
  static const TSAttribute kOwn[] = {
      {L"name", K::kText, TS_DOC(L""), TS_DOC(L"read and not used: images are found from their descriptions")},
      {L"restype", K::kText, TS_DOC(L""), TS_DOC(L"read and not used")},
      {L"mask", K::kText, TS_DOC(L""), TS_DOC(L"read and not used")},
  };
  static const TSAttributeTable table(L"Image", nullptr, kOwn);
  return table;
}

TSSkinBuilder::TSSkinBuilder(const TSTagTable& tags) : tags_(tags) {}
TSSkinBuilder::~TSSkinBuilder() = default;

void TSSkinBuilder::ReleaseDocument() { document_.reset(); }

std::unique_ptr<TSControl> TSSkinBuilder::BuildSkin(TSAnimationManager* manager, IDialogBuilderCallback* callback,
                                                    const std::wstring& name, const std::string& windowName, int kind,
                                                    const std::wstring& resourceType) {
  std::string text;
  if (kind == kSkinFromFile) {
    UniqueHandle file(::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return nullptr;
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0 || size.QuadPart > (16 << 20)) return nullptr;
    text.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!::ReadFile(file.Get(), &text[0], static_cast<DWORD>(text.size()), &read, nullptr) || read != text.size()) {
      return nullptr;
    }
  } else if (kind == kSkinFromString) {
    std::string utf8;
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, name.c_str(), static_cast<int>(name.size()), nullptr, 0, nullptr,
                                        nullptr);
    if (n > 0) {
      utf8.resize(static_cast<size_t>(n));
      ::WideCharToMultiByte(CP_UTF8, 0, name.c_str(), static_cast<int>(name.size()), &utf8[0], n, nullptr, nullptr);
    }
    text = utf8;
  } else if (kind == kSkinFromResource) {
    const HINSTANCE module = TSResourceCache::Instance().GetModuleInstance();
    const int id = ParseInt(name);
    const wchar_t* resourceName = id > 0 ? MAKEINTRESOURCEW(id) : name.c_str();
    HRSRC resource = ::FindResourceW(module, resourceName, resourceType.c_str());
    if (resource == nullptr) return nullptr;
    HGLOBAL loaded = ::LoadResource(module, resource);
    const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    const DWORD size = ::SizeofResource(module, resource);
    if (bytes == nullptr || size == 0) return nullptr;
    text.assign(static_cast<const char*>(bytes), size);
  } else {
    return nullptr;
  }
  return Build(manager, callback, text, windowName);
}

std::unique_ptr<TSControl> TSSkinBuilder::BuildSkinFromText(TSAnimationManager* manager,
                                                            IDialogBuilderCallback* callback, const std::string& text,
                                                            const std::string& windowName) {
  return Build(manager, callback, text, windowName);
}

std::unique_ptr<TSControl> TSSkinBuilder::Build(TSAnimationManager* manager, IDialogBuilderCallback* callback,
                                                const std::string& text, const std::string& windowName) {
  document_.reset();
  // The parser reads up to the first zero byte, but steps over a whole UTF-8
  // sequence when it meets a lead byte, even across a zero: it is given the
  // text before the first zero only, followed by spare zeros to land on.
  std::string padded = text.substr(0, text.find('\0'));
  if (padded.empty() || NestingDepth(padded, kMaxDepth) > kMaxDepth) return nullptr;
  padded.append(4, '\0');
  std::unique_ptr<TiXmlDocument> document(new TiXmlDocument);
  document->Parse(padded.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (document->Error() || TreeDepth(*document, kMaxDepth) > kMaxDepth) return nullptr;
  document_ = std::move(document);

  TiXmlElement* window = document_->RootElement();
  if (window == nullptr) return nullptr;
  if (!windowName.empty() && Is(window, "Root")) {
    TiXmlElement* chosen = nullptr;
    for (TiXmlElement* e = window->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
      const char* n = e->Attribute("name");
      if (Is(e, "Window") && n != nullptr && windowName == n) {
        chosen = e;
        break;
      }
    }
    if (chosen == nullptr) return nullptr;
    window = chosen;
  }
  if (manager != nullptr && Is(window, "Window")) ApplyWindow(manager, window);
  return std::unique_ptr<TSControl>(BuildChildren(window, nullptr, manager, callback));
}

void TSSkinBuilder::ApplyWindow(TSAnimationManager* manager, TiXmlElement* window) {
  for (TiXmlElement* e = window->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
    if (Is(e, "Font")) {
      const char* face = e->Attribute("name");
      if (face == nullptr) continue;
      const std::wstring size = Attr(e, "size");
      TSFont* font = manager->AddFont(Attr(e, "font"), Wide(face), size.empty() ? 12 : ParseInt(size),
                                      ParseBool(Attr(e, "bold")), ParseBool(Attr(e, "underline")),
                                      ParseBool(Attr(e, "italic")));
      if (font == nullptr) continue;
      if (ParseBool(Attr(e, "default"))) manager->SetDefaultFont(font);
      if (ParseBool(Attr(e, "defaultbold"))) manager->SetBoldFont(font);
      if (ParseBool(Attr(e, "defaultlink"))) manager->SetLinkFont(font);
    } else if (Is(e, "Default")) {
      const char* name = e->Attribute("name");
      const char* value = e->Attribute("value");
      if (name != nullptr && value != nullptr) manager->AddAttributeSet(Wide(name), Wide(value));
    }
  }
  if (manager->window() == nullptr) return;
  TSAnimationManager::WindowSettings& s = manager->settings();
  for (const TiXmlAttribute* a = window->FirstAttribute(); a != nullptr; a = a->Next()) {
    const std::string name = a->Name();
    const std::wstring value = Wide(a->Value());
    int v[5] = {0, 0, 0, 0, 0};
    if (name == "size") {
      ParseInts(value, v, 2);
      s.initialSize = SIZE{v[0], v[1]};
    } else if (name == "caption") {
      s.caption = ParseRect(value);
    } else if (name == "roundcorner") {
      ParseInts(value, v, 2);
      s.roundCorner = SIZE{v[0], v[1]};
    } else if (name == "roundcornerimage") {
      s.roundCornerImage = value;
    } else if (name == "sizebox") {
      ParseInts(value, v, 5);
      s.sizeBox = RECT{v[0], v[1], v[2], v[3]};
      s.sizeBoxCorner = v[4];
    } else if (name == "mininfo") {
      ParseInts(value, v, 2);
      s.minInfo = SIZE{v[0], v[1]};
    } else if (name == "maxinfo") {
      ParseInts(value, v, 2);
      s.maxInfo = SIZE{v[0], v[1]};
    } else if (name == "layeredwindow") {
      s.layered = ParseBool(value);
    } else if (name == "layeredwindowalpha") {
      s.layeredAlpha = ParseInt(value);
    } else if (name == "focus") {
      s.focus = ParseBool(value);
    }
  }
}

TSControl* TSSkinBuilder::BuildChildren(TiXmlElement* element, TSControl* parent, TSAnimationManager* manager,
                                        IDialogBuilderCallback* callback) {
  TSControl* first = nullptr;
  for (TiXmlElement* e = element->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
    if (Is(e, "Image") || Is(e, "Font") || Is(e, "Default")) continue;
    const std::wstring tag = Wide(e->Value());
    TSControl* control = tags_.Create(tag);
    if (control == nullptr && callback != nullptr) control = callback->CreateControl(tag);
    if (control == nullptr) continue;  // the element and its subtree are skipped
    if (e->FirstChildElement() != nullptr) BuildChildren(e, control, manager, callback);
    if (parent != nullptr) {
      if (parent->CastTo(kTypeContainer) == nullptr) {
        delete control;
        return first;  // no further siblings under a parent that cannot hold them
      }
      if (!parent->AddChild(control)) {
        delete control;
        continue;
      }
    }
    if (manager != nullptr) {
      control->Attach(manager);
      const std::wstring defaults = manager->GetAttributeSet(tag);
      if (!defaults.empty()) control->ApplyAttributes(defaults);
    }
    for (const TiXmlAttribute* a = e->FirstAttribute(); a != nullptr; a = a->Next()) {
      control->SetAttribute(Wide(a->Name()), Wide(a->Value()));
    }
    if (first == nullptr) {
      first = control;
    } else if (parent == nullptr) {
      delete control;  // built, but only the first top-level control is returned
    }
  }
  return first;
}

}  // namespace Tessera
