// Checking a skin document for its author: every problem the library would
// pass over in silence, with the line and column where it stands. The
// attributes, their value kinds and the tags come from the library's own
// attribute tables, so the checker knows exactly what the builder knows.
#include "tools/SkinCheck.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <set>

#include <tinyxml.h>

#include "base/Files.h"
#include "base/Handles.h"
#include "base/Text.h"
#include "ui/controls/Scrollbar.h"
#include "ui/controls/Tags.h"
#include "ui/core/Attributes.h"
#include "ui/core/Control.h"
#include "ui/core/Image.h"
#include "ui/core/ResourceCache.h"
#include "ui/core/SkinBuilder.h"

namespace kimzu_tools {

namespace {

using Tessera::TSAttribute;
using Tessera::TSAttributeTable;
using Tessera::TSValueKind;

// A null pointer gives empty text; otherwise converts strlen(utf8) bytes.
std::wstring Wide(const char* utf8) {
  std::wstring out;
  if (utf8 != nullptr) Tessera::Utf8ToWide(utf8, static_cast<int>(std::strlen(utf8)), out);
  return out;
}

// The first call measures the UTF-8 size and the second fills the buffer. Empty input or a failed
// conversion gives an empty string.
std::string Narrow(const std::wstring& text) {
  std::string out;
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
  if (n > 0) {
    out.resize(static_cast<size_t>(n));
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
  }
  return out;
}

// The folder part of |path| (with its trailing separator), or empty.
std::wstring FolderOf(const std::wstring& path) {
  // Accepts either separator: "skins\\a.xml" gives "skins\\", and "a.xml" gives empty.
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// Reads a whole file; false when it cannot be read or holds more than |limit| bytes.
bool ReadWholeFile(const std::wstring& path, std::string& bytes, LONGLONG limit) {
  // Opened with shared read and write, so a file another program holds open for writing can still
  // be read.
  Tessera::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size = {};
  // A file over the limit is refused before any memory is allocated. Callers pass 16 MiB for skins
  // and 64 MiB for images.
  if (!file || !::GetFileSizeEx(file.Get(), &size) || size.QuadPart > limit) return false;
  bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
  // An empty file succeeds with empty bytes, without calling ReadFile.
  if (bytes.empty()) return true;
  DWORD read = 0;
  // A single read; a short read counts as failure.
  return ::ReadFile(file.Get(), &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size();
}

// --- Value syntax ---------------------------------------------------------------------------

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Reads one decimal integer (optional sign) at |p|; false when there is no
// digit or the number does not fit 32 bits.
bool ReadInteger(const wchar_t*& p) {
  // Leaves p on the first character after the digits, so the caller can check what follows. The
  // loop stops once the magnitude passes 2^31, e.g. for "99999999999".
  if (*p == L'-' || *p == L'+') ++p;
  if (!IsDigit(*p)) return false;
  long long value = 0;
  for (; IsDigit(*p); ++p) {
    value = value * 10 + (*p - L'0');
    if (value > 0x80000000LL) return false;
  }
  return true;
}

// |count| integers separated by single characters that cannot start a
// number, and nothing else: what the library reads in full.
bool IsIntegers(const std::wstring& text, int count) {
  // Any single character other than a sign separates numbers, so "1,2", "1 2" and "1;2" pass for
  // count 2. "1-2", "1,,2" and "1,2x" fail, the last on the final end check.
  const wchar_t* p = text.c_str();
  for (int i = 0; i < count; ++i) {
    if (!ReadInteger(p)) return false;
    if (i + 1 < count) {
      if (*p == L'\0' || *p == L'-' || *p == L'+') return false;
      ++p;
    }
  }
  return *p == L'\0';
}

bool IsHex(wchar_t c) { return IsDigit(c) || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }

// Hexadecimal digits only, an optional "#" first; |digits| of them.
bool IsHexColour(const std::wstring& text, size_t minDigits, size_t maxDigits) {
  // "#FF00FF00" passes with 8 to 8 digits. "FF00FF" has only 6 digits and fails there, and empty
  // text has 0 digits.
  const size_t start = !text.empty() && text[0] == L'#' ? 1 : 0;
  const size_t digits = text.size() - start;
  if (digits < minDigits || digits > maxDigits) return false;
  for (size_t i = start; i < text.size(); ++i) {
    if (!IsHex(text[i])) return false;
  }
  return true;
}

bool IsReal(const std::wstring& text) {
  if (text.empty()) return false;
  wchar_t* end = nullptr;
  std::wcstod(text.c_str(), &end);
  // Accepted only if wcstod consumed something and stopped at the end: "1.5" passes, "1.5x" and ""
  // fail.
  return end != nullptr && *end == L'\0' && end != text.c_str();
}

// The words of |text|: runs of letters and digits.
std::vector<std::wstring> Words(const std::wstring& text) {
  std::vector<std::wstring> words;
  std::wstring word;
  // The appended space flushes the last word. "left|top" gives left and top, and underscores stay
  // inside words.
  for (wchar_t c : text + L" ") {
    if (IsDigit(c) || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_') {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

// Edit distance with transpositions, for suggestions.
size_t Distance(const std::wstring& a, const std::wstring& b) {
  // The restricted transposition form of the edit distance: "widht" against "width" costs 1, one
  // swap of adjacent letters, instead of 2.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The name of |known| closest to |name| when it is close enough to be a
// slip of the keyboard (or differs only in case), else empty.
std::wstring Closest(const std::wstring& name, const std::vector<std::wstring>& known) {
  // Compares in lower case, so a difference only in case scores 0. Ties keep the earlier
  // candidate, and with no candidates the result is empty.
  std::wstring lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), ::towlower);
  std::wstring best;
  size_t bestDistance = static_cast<size_t>(-1);
  for (const std::wstring& candidate : known) {
    std::wstring c = candidate;
    std::transform(c.begin(), c.end(), c.begin(), ::towlower);
    const size_t d = c == lower ? 0 : Distance(lower, c);
    if (d < bestDistance) {
      bestDistance = d;
      best = candidate;
    }
  }
  // The tolerance grows with the name's length: max(2, length / 3). "widht" allows 2 and its
  // distance 1 to "width" qualifies, so "width" is suggested.
  const size_t allowed = std::max<size_t>(2, name.size() / 3);
  return bestDistance <= allowed ? best : std::wstring();
}

std::wstring JoinWords(const std::vector<std::wstring>& words) {
  std::wstring out;
  for (const std::wstring& w : words) out += (out.empty() ? L"" : L", ") + w;
  return out;
}

// --- Images ---------------------------------------------------------------------------------

// What became of one image look-up.
enum class ImageLookup { kFound, kMissing, kUndecodable };

// ImageFinder finds images the way a skin loaded from a file finds them:
// resource images in the resource module (or, for a skin being written,
// as the file "ID.TYPE" beside it, the way the program's resource script
// names them), file images relative to the skin's folder. Results are
// remembered for the run.
class ImageFinder {
 public:
  explicit ImageFinder(const std::wstring& folder) : folder_(folder) {}

  ImageLookup Find(const std::wstring& name, const std::wstring& resType, bool encrypt, bool icon, int iconSize) {
    // The key omits iconSize, so a later look-up of the same image at another icon size reuses the
    // first result.
    const std::wstring key = resType + L"|" + name + (encrypt ? L"|e" : L"") + (icon ? L"|i" : L"");
    const auto known = results_.find(key);
    if (known != results_.end()) return known->second;
    ImageLookup result = resType.empty() ? FindFile(name, encrypt) : FindResource(name, resType);
    // The icon load is tried only when the flag is set and the plain look-up failed, and it turns
    // either failure into kFound.
    if (result != ImageLookup::kFound && icon && FindIcon(name, resType, iconSize)) result = ImageLookup::kFound;
    results_[key] = result;
    return result;
  }

  // Where a file image |name| is looked for.
  std::wstring FilePath(const std::wstring& name) const {
    // Absolute names, and any name when there is no skin folder, are used as they stand.
    return Tessera::IsAbsolutePath(name) || folder_.empty() ? name : Tessera::JoinPath(folder_, name);
  }

  // The file a resource image stands for beside the skin ("149.png").
  static std::wstring ResourceFileName(const std::wstring& name, const std::wstring& resType) {
    std::wstring type = resType;
    std::transform(type.begin(), type.end(), type.begin(), ::towlower);
    // The name's number and the type in lower case: "149" with "PNG" gives "149.png".
    return std::to_wstring(Tessera::ParseInt(name)) + L"." + type;
  }

 private:
  static ImageLookup Decode(std::string& bytes, bool encrypt) {
    if (bytes.empty()) return ImageLookup::kUndecodable;
    // Encrypted bytes are unscrambled in place before decoding, which is why bytes is not const.
    if (encrypt) Tessera::ScrambleImageBytes(reinterpret_cast<unsigned char*>(&bytes[0]), bytes.size());
    return Tessera::DecodeImage(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0)
               ? ImageLookup::kFound
               : ImageLookup::kUndecodable;
  }

  ImageLookup FindFile(const std::wstring& name, bool encrypt) const {
    if (name.empty()) return ImageLookup::kMissing;
    std::string bytes;
    if (!ReadWholeFile(FilePath(name), bytes, 64 << 20)) return ImageLookup::kMissing;
    return Decode(bytes, encrypt);
  }

  ImageLookup FindResource(const std::wstring& name, const std::wstring& resType) const {
    const int id = Tessera::ParseInt(name);
    HINSTANCE module = Tessera::TSResourceCache::Instance().GetModuleInstance();
    if (module == nullptr) module = ::GetModuleHandleW(nullptr);
    // Only ids from 1 to 65535 fit MAKEINTRESOURCE. Other names go straight to the file beside the
    // skin.
    if (id > 0 && id <= 0xFFFF) {
      const bool bitmap = resType == L"BMP";
      // BMP images are looked for under the standard bitmap type. Finding one is enough, and they
      // are not decoded here.
      if (bitmap ? ::FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(2)) != nullptr
                 : ::FindResourceW(module, MAKEINTRESOURCEW(id), resType.c_str()) != nullptr) {
        if (bitmap) return ImageLookup::kFound;
        HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(id), resType.c_str());
        HGLOBAL loaded = ::LoadResource(module, resource);
        const void* data = loaded != nullptr ? ::LockResource(loaded) : nullptr;
        std::string bytes(static_cast<const char*>(data), data != nullptr ? ::SizeofResource(module, resource) : 0);
        return Decode(bytes, false);
      }
    }
    std::string bytes;
    // A resource that is missing from the module may stand as "ID.type" beside the skin, which is
    // decoded like any file. A non-positive id is simply missing.
    if (id <= 0 || !ReadWholeFile(FilePath(ResourceFileName(name, resType)), bytes, 64 << 20)) {
      return ImageLookup::kMissing;
    }
    return Decode(bytes, false);
  }

  bool FindIcon(const std::wstring& name, const std::wstring& resType, int iconSize) const {
    // 32 pixels unless the description names an icon size.
    const int size = iconSize > 0 ? iconSize : 32;
    HICON icon = nullptr;
    if (!resType.empty()) {
      icon = static_cast<HICON>(::LoadImageW(Tessera::TSResourceCache::Instance().GetModuleInstance(),
                                             MAKEINTRESOURCEW(Tessera::ParseInt(name)), IMAGE_ICON, size, size, 0));
    } else if (!name.empty()) {
      icon = static_cast<HICON>(::LoadImageW(nullptr, FilePath(name).c_str(), IMAGE_ICON, size, size,
                                             LR_LOADFROMFILE));
    }
    // Only whether the icon loads matters, so a loaded icon is destroyed at once.
    if (icon == nullptr) return false;
    ::DestroyIcon(icon);
    return true;
  }

  const std::wstring folder_;
  // Look-up results keyed as in Find, kept for the checker's lifetime.
  std::map<std::wstring, ImageLookup> results_;
};

// --- The checker ----------------------------------------------------------------------------

// Where a value stands and what it is called, for messages.
struct Place {
  int line = 0;
  int column = 0;
  // Used inside messages, so it already carries its quotes.
  std::wstring what;  // "'normalimage'" or "'width' in 'dropbox'"
};

// One window's declarations: its fonts and default sets.
struct WindowScope {
  std::set<std::wstring> fonts;
  // Default sets by name: their value and where it stands.
  struct Set {
    std::wstring value;
    Place place;
  };
  std::map<std::wstring, Set> sets;
  // Names in the order their first declaration appears, so each set is checked once, in document
  // order.
  std::vector<std::wstring> setOrder;
  // The first line of each control name and id, for duplicates.
  std::map<std::wstring, int> names;
  std::map<int, int> ids;
};

// SkinChecker walks one parsed document and collects its problems.
class SkinChecker {
 public:
  SkinChecker(const std::wstring& file, const std::wstring& imageFolder) : file_(file), images_(imageFolder) {}

  std::vector<SkinProblem> Check(const std::string& utf8) {
    // The library reads the text up to its first zero byte.
    const std::string text = utf8.substr(0, utf8.find('\0'));
    // The nesting depth is measured on the raw text before parsing, so a too-deep document yields
    // this one problem and nothing else.
    if (Tessera::SkinNestingDepth(text, Tessera::TSSkinBuilder::kMaxDepth) > Tessera::TSSkinBuilder::kMaxDepth) {
      Add(1, 1, SkinSeverity::kError,
          L"elements nest deeper than " + std::to_wstring(Tessera::TSSkinBuilder::kMaxDepth) +
              L" levels: the library refuses the document");
      return problems_;
    }
    TiXmlDocument document;
    document.SetTabSize(1);  // a tab is one column, as most editors count it
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error()) {
      // The parse error is the only problem reported for a malformed document.
      Add(document.ErrorRow(), document.ErrorCol(), SkinSeverity::kError,
          L"the document is not well-formed XML: " + Wide(document.ErrorDesc()));
      return problems_;
    }
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr) {
      Add(1, 1, SkinSeverity::kError, L"the document holds no element");
    } else if (Is(root, "Root")) {
      CheckAttributes(root, Tessera::RootAttributes(), nullptr);
      std::map<std::string, int> windows;
      for (const TiXmlElement* e = root->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
        if (!Is(e, "Window")) {
          // Children of Root other than Window are reported and skipped; their contents are not
          // checked.
          Add(e, SkinSeverity::kError, L"<" + Wide(e->Value()) + L"> in <Root> is never built: <Root> holds <Window> elements");
          continue;
        }
        // Windows without a name are never compared for duplicates.
        if (const char* name = e->Attribute("name")) {
          const auto first = windows.find(name);
          if (first != windows.end()) {
            Add(e, SkinSeverity::kWarning,
                L"duplicate window name '" + Wide(name) + L"' (first at line " + std::to_wstring(first->second) +
                    L"): only the first is built");
          } else {
            windows[name] = e->Row();
          }
        }
        CheckWindow(e);
      }
    } else if (Is(root, "Window")) {
      CheckWindow(root);
    } else {
      Add(root, SkinSeverity::kError,
          L"the document's element is <" + Wide(root->Value()) + L">: a skin starts with <Root> or <Window>");
    }
    // Elements after the root are reported one by one; none of them are checked.
    for (const TiXmlElement* e = root != nullptr ? root->NextSiblingElement() : nullptr; e != nullptr;
         e = e->NextSiblingElement()) {
      Add(e, SkinSeverity::kError, L"<" + Wide(e->Value()) + L"> after the document's first element is never built");
    }
    std::stable_sort(problems_.begin(), problems_.end(), [](const SkinProblem& a, const SkinProblem& b) {
      return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    return problems_;
  }

 private:
  static bool Is(const TiXmlElement* e, const char* name) { return std::strcmp(e->Value(), name) == 0; }

  void Add(int line, int column, SkinSeverity severity, const std::wstring& message) {
    SkinProblem problem;
    problem.file = file_;
    // Unknown or non-positive positions are stored as 0.
    problem.line = line > 0 ? line : 0;
    problem.column = column > 0 ? column : 0;
    problem.severity = severity;
    problem.message = message;
    problems_.push_back(problem);
  }
  void Add(const TiXmlElement* e, SkinSeverity severity, const std::wstring& message) {
    Add(e->Row(), e->Column(), severity, message);
  }
  // Problems reported through a Place are always errors.
  void Add(const Place& place, const std::wstring& message) {
    Add(place.line, place.column, SkinSeverity::kError, message);
  }

  // --- Structure ---

  void CheckWindow(const TiXmlElement* window) {
    WindowScope scope;
    // scope_ points at this local only until the end of CheckWindow. Outside a window, font and
    // set checks are skipped because scope_ is null.
    scope_ = &scope;
    // Declarations first: the builder registers every font and set before
    // it builds a control, wherever they stand among the window's children.
    for (const TiXmlElement* e = window->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
      if (Is(e, "Font")) {
        const char* key = e->Attribute("font");
        // A Font with a name but no key is accepted silently and declares no key.
        if (e->Attribute("name") == nullptr) {
          Add(e, SkinSeverity::kError, L"<Font> without a name is ignored: write the face name in 'name'");
        } else if (key != nullptr) {
          if (scope.fonts.count(Wide(key)) != 0) {
            Add(e, SkinSeverity::kWarning, L"duplicate font key '" + Wide(key) + L"'");
          }
          scope.fonts.insert(Wide(key));
        }
      } else if (Is(e, "Default")) {
        const char* name = e->Attribute("name");
        const char* value = e->Attribute("value");
        if (name == nullptr || value == nullptr) {
          Add(e, SkinSeverity::kError, L"<Default> needs both 'name' and 'value'; this one is ignored");
          continue;
        }
        // For a duplicate, the later value overwrites the earlier one while setOrder keeps a
        // single entry, so the set is checked once, with its last value.
        if (scope.sets.count(Wide(name)) != 0) {
          Add(e, SkinSeverity::kWarning, L"duplicate Default set '" + Wide(name) + L"'");
        } else {
          scope.setOrder.push_back(Wide(name));
        }
        WindowScope::Set& set = scope.sets[Wide(name)];
        set.value = Wide(value);
        set.place = PlaceOf(e, "value", L"Default set '" + Wide(name) + L"'");
      }
    }
    // The second pass checks every child, now that all fonts and sets are known.
    CheckAttributes(window, Tessera::WindowAttributes(), nullptr);
    for (const TiXmlElement* e = window->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
      if (Is(e, "Font")) {
        CheckAttributes(e, Tessera::FontAttributes(), nullptr);
      } else if (Is(e, "Default")) {
        CheckAttributes(e, Tessera::DefaultAttributes(), nullptr);
      } else if (Is(e, "Image")) {
        CheckAttributes(e, Tessera::ImageAttributes(), nullptr);
      } else {
        // Everything that is not a declaration is treated as a control, including unknown tags,
        // which CheckControl reports.
        CheckControl(e);
      }
    }
    // A set named after a tag is for that tag's elements; any other set is
    // read by name by a scroll bar (vscrollbar, hscrollbar, a combo's list).
    for (const std::wstring& name : scope.setOrder) {
      const WindowScope::Set& set = scope.sets[name];
      const Tessera::TSTagEntry* tag = Tessera::ControlTags().Find(name);
      const TSAttributeTable& table =
          tag != nullptr && tag->attributes != nullptr ? tag->attributes() : Tessera::TSScrollbar::Attributes();
      CheckList(set.value, table, set.place, tag != nullptr ? L"<" + name + L">" : L"a scroll bar");
    }
    scope_ = nullptr;
  }

  void CheckControl(const TiXmlElement* e) {
    const std::wstring tag = Wide(e->Value());
    // These elements count only directly inside Window.
    if (Is(e, "Font") || Is(e, "Default") || Is(e, "Image")) {
      Add(e, SkinSeverity::kError, L"<" + tag + L"> is read only directly inside <Window>; here it is ignored");
      return;
    }
    const Tessera::TSTagEntry* entry = Tessera::ControlTags().Find(tag);
    // Suggestions are drawn from every tag in the table, buildable or not.
    if (entry == nullptr || entry->create == nullptr || entry->attributes == nullptr) {
      std::vector<std::wstring> tags;
      for (const Tessera::TSTagEntry& t : Tessera::ControlTags()) tags.push_back(t.tag);
      const std::wstring close = Closest(tag, tags);
      Add(e, SkinSeverity::kError,
          L"unknown tag <" + tag + L">" + (close.empty() ? L"" : L"; did you mean <" + close + L">?") +
              L" (it is not built, nor anything inside it)");
      return;
    }
    CheckAttributes(e, entry->attributes(), e);
    const TiXmlElement* first = e->FirstChildElement();
    // Only the first child of a non-container is reported, and nothing below it is checked.
    if (first != nullptr && !HoldsChildren(*entry)) {
      Add(first, SkinSeverity::kError,
          L"<" + Wide(first->Value()) + L"> inside <" + tag + L"> is never built: <" + tag +
              L"> holds no children (nor is anything after it built)");
      return;
    }
    for (const TiXmlElement* child = first; child != nullptr; child = child->NextSiblingElement()) {
      CheckControl(child);
    }
  }

  // True when the tag's control answers as a container, as the builder asks
  // before it adds a child.
  static bool HoldsChildren(const Tessera::TSTagEntry& entry) {
    // Builds a throwaway control just to ask its type; it is destroyed on return.
    std::unique_ptr<Tessera::TSControl> control(entry.create());
    return control && control->CastTo(Tessera::kTypeContainer) != nullptr;
  }

  // Points at the named attribute when there is one; otherwise at the element.
  Place PlaceOf(const TiXmlElement* e, const char* attribute, const std::wstring& what) const {
    Place place;
    place.line = e->Row();
    place.column = e->Column();
    place.what = what;
    for (const TiXmlAttribute* a = e->FirstAttribute(); a != nullptr; a = a->Next()) {
      if (std::strcmp(a->Name(), attribute) == 0) {
        place.line = a->Row();
        place.column = a->Column();
      }
    }
    return place;
  }

  // Checks every attribute of |e| against |table|; |control| is the element
  // when it is a control (names and ids are then remembered).
  void CheckAttributes(const TiXmlElement* e, const TSAttributeTable& table, const TiXmlElement* control) {
    const std::wstring tag = Wide(e->Value());
    for (const TiXmlAttribute* a = e->FirstAttribute(); a != nullptr; a = a->Next()) {
      const std::wstring name = Wide(a->Name());
      const std::wstring value = Wide(a->Value());
      Place place;
      place.line = a->Row();
      place.column = a->Column();
      place.what = L"'" + name + L"'";
      const TSAttribute* attribute = table.Find(name);
      if (attribute == nullptr) {
        // An unknown attribute's value is not checked further.
        Add(place, UnknownAttribute(name, L"on <" + tag + L">", table));
        continue;
      }
      CheckValue(*attribute, value, place);
      // Names and ids are remembered only for controls inside a window, not for Root, Window or
      // declaration elements.
      if (control != nullptr && scope_ != nullptr) Remember(name, value, place);
    }
  }

  static std::wstring UnknownAttribute(const std::wstring& name, const std::wstring& where,
                                       const TSAttributeTable& table) {
    const std::wstring close = Closest(name, table.AllNames());
    return L"unknown attribute '" + name + L"' " + where + (close.empty() ? L"" : L"; did you mean '" + close + L"'?");
  }

  void Remember(const std::wstring& name, const std::wstring& value, const Place& place) {
    // Empty names are never compared.
    if (name == L"name" && !value.empty()) {
      const auto first = scope_->names.find(value);
      if (first != scope_->names.end()) {
        Add(place.line, place.column, SkinSeverity::kWarning,
            L"duplicate name '" + value + L"' (first at line " + std::to_wstring(first->second) + L")");
      } else {
        scope_->names[value] = place.line;
      }
    } else if (name == L"id") {
      const int id = Tessera::ParseInt(value);
      // Ids that parse to 0 are never compared.
      if (id == 0) return;
      const auto first = scope_->ids.find(id);
      if (first != scope_->ids.end()) {
        Add(place.line, place.column, SkinSeverity::kWarning,
            L"duplicate id " + std::to_wstring(id) + L" (first at line " + std::to_wstring(first->second) + L")");
      } else {
        scope_->ids[id] = place.line;
      }
    }
  }

  // Checks an attribute list (name="value" pairs, one space apart) as
  // ApplyAttributes reads it: every pair up to where it stops.
  void CheckList(const std::wstring& text, const TSAttributeTable& table, const Place& place,
                 const std::wstring& target) {
    // Trace for a="1" b="2": eq 1, name "a", close 4, one space then 'b', so p becomes 6. Next eq
    // 7, close 10, which is the last character, so the loop returns.
    size_t p = 0;
    while (p < text.size()) {
      const size_t eq = text.find(L"=\"", p);
      const std::wstring name = eq == std::wstring::npos ? std::wstring() : text.substr(p, eq - p);
      const size_t close = eq == std::wstring::npos ? eq : text.find(L'"', eq + 2);
      // A name must be non-empty and free of spaces, quotes and equals signs, and the value must
      // have a closing quote.
      if (eq == std::wstring::npos || name.empty() || name.find_first_of(L" \"=") != std::wstring::npos ||
          close == std::wstring::npos) {
        // The position is 1-based: the character where the pair that could not be read begins.
        Add(place, L"the attribute list of " + place.what + L" is read only up to character " +
                       std::to_wstring(p + 1) + L": write name=\"value\" pairs one space apart");
        return;
      }
      const std::wstring value = text.substr(eq + 2, close - eq - 2);
      Place inner = place;
      inner.what = L"'" + name + L"' in " + place.what;
      const TSAttribute* attribute = table.Find(name);
      if (attribute == nullptr) {
        // An unknown attribute in a list is reported at the list's own place, since pairs carry no
        // position of their own.
        Add(place, UnknownAttribute(name, L"in " + place.what + L" (for " + target + L")", table));
      } else {
        CheckValue(*attribute, value, inner);
      }
      if (close + 1 == text.size()) return;
      // Exactly one space, then more text, must follow each pair. A trailing space or a double
      // space stops reading there.
      if (text[close + 1] != L' ' || close + 2 >= text.size() || text[close + 2] == L' ') {
        Add(place, L"the attribute list of " + place.what + L" is read only up to character " +
                       std::to_wstring(close + 1) + L": pairs are separated by exactly one space");
        return;
      }
      p = close + 2;
    }
  }

  // --- Values ---

  void CheckValue(const TSAttribute& attribute, const std::wstring& value, const Place& place) {
    const std::wstring quoted = L"'" + value + L"'";
    switch (attribute.kind) {
      case TSValueKind::kInteger:
        if (!IsIntegers(value, 1)) Add(place, quoted + L" of " + place.what + L" is not an integer");
        break;
      case TSValueKind::kBool:
        // Only these two exact spellings; anything else, "True" included, is reported.
        if (value != L"true" && value != L"false") {
          Add(place, quoted + L" of " + place.what + L" is read as false: write true or false");
        }
        break;
      case TSValueKind::kColor:
        // Exactly eight hexadecimal digits, with an optional leading "#".
        if (!IsHexColour(value, 8, 8)) {
          Add(place, quoted + L" of " + place.what + L" is not a colour: write #AARRGGBB (alpha first, 8 hex digits)");
        }
        break;
      case TSValueKind::kRect:
        if (!IsIntegers(value, 4)) {
          Add(place, quoted + L" of " + place.what + L" is not a rectangle: write four integers l,t,r,b");
        }
        break;
      case TSValueKind::kSize:
        if (!IsIntegers(value, 2)) Add(place, quoted + L" of " + place.what + L" is not a size: write cx,cy");
        break;
      case TSValueKind::kIntegers:
        if (!IsIntegers(value, attribute.count)) {
          Add(place, quoted + L" of " + place.what + L" is not " + std::to_wstring(attribute.count) +
                         L" integers separated by commas");
        }
        break;
      case TSValueKind::kCharacter:
        // Counted in UTF-16 units, so a character outside the basic plane is two units and is
        // rejected.
        if (value.size() != 1) Add(place, quoted + L" of " + place.what + L" is not one character");
        break;
      case TSValueKind::kWords:
        CheckWords(attribute, value, place);
        break;
      case TSValueKind::kFont:
        // An empty font value is not looked up.
        if (!value.empty() && scope_ != nullptr && scope_->fonts.count(value) == 0) {
          Add(place, L"font " + quoted + L" of " + place.what + L" is not declared by a <Font> of this window");
        }
        break;
      case TSValueKind::kImage:
        CheckImage(value, place);
        break;
      case TSValueKind::kAttributes:
        // A nested list is checked with the table it names, and that table's class name appears in
        // messages.
        if (attribute.list != nullptr) CheckList(value, attribute.list(), place, attribute.list().className());
        break;
      case TSValueKind::kSetName:
        if (!value.empty() && scope_ != nullptr && scope_->sets.count(value) == 0) {
          Add(place, L"no <Default> set is named " + quoted + L" in this window: " + place.what +
                         L" shows no scroll bar");
        }
        break;
      case TSValueKind::kText:
        break;
    }
  }

  void CheckWords(const TSAttribute& attribute, const std::wstring& value, const Place& place) {
    for (const std::wstring& word : Words(value)) {
      // Each unknown word is reported on its own.
      if (std::find(attribute.words.begin(), attribute.words.end(), word) != attribute.words.end()) continue;
      // The library looks for each of its words anywhere in the value.
      std::vector<std::wstring> readAs;
      for (const std::wstring& known : attribute.words) {
        // A word that contains known words is explained by them: if "left" were a known word,
        // "lefty" would be shown as read as left.
        if (word.find(known) != std::wstring::npos) readAs.push_back(known);
      }
      std::wstring message = L"unknown word '" + word + L"' in " + place.what;
      if (!readAs.empty()) {
        message += L" (read as " + JoinWords(readAs) + L")";
      } else {
        const std::wstring close = Closest(word, attribute.words);
        if (!close.empty()) message += L"; did you mean '" + close + L"'?";
      }
      // The full word list is appended whether or not a suggestion was found.
      Add(place, message + L"; the words are: " + JoinWords(attribute.words));
    }
  }

  // Checks one image description: its items and the image it names.
  void CheckImage(const std::wstring& value, const Place& place) {
    if (value.empty()) return;  // no image
    using Items = std::vector<std::pair<std::wstring, std::wstring>>;
    const Items items = Tessera::ImageDescriptionItems(value);
    std::vector<std::wstring> keys;
    for (int i = 0; i < Tessera::kImageKeyCount; ++i) keys.push_back(Tessera::ImageKeyName(i));
    bool itemsGood = true;
    for (const auto& item : items) {
      const std::wstring& key = item.first;
      const std::wstring& v = item.second;
      const std::wstring bad = L"'" + v + L"' of " + key + L" in the image of " + place.what;
      if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
        const std::wstring close = Closest(key, keys);
        Add(place, L"unknown image key '" + key + L"' in " + place.what +
                       (close.empty() ? L"" : L"; did you mean '" + close + L"'?"));
        // With an unknown key the description is not trusted, so the image is not looked up.
        itemsGood = false;
      } else if (key == L"dest" || key == L"source" || key == L"corner") {
        if (!IsIntegers(v, 4)) Add(place, bad + L" is not a rectangle: write four integers l,t,r,b");
      } else if (key == L"round") {
        if (!IsIntegers(v, 2)) Add(place, bad + L" is not a size: write cx,cy");
      } else if (key == L"fade" || key == L"iconsize" || key == L"rolltext") {
        if (!IsIntegers(v, 1)) Add(place, bad + L" is not an integer");
      } else if (key == L"mask" || key == L"rgnmask") {
        // Unlike colour attributes, masks accept 1 to 8 hex digits.
        if (!IsHexColour(v, 1, 8)) Add(place, bad + L" is not a colour in hexadecimal");
      } else if (key == L"rotate") {
        if (!IsReal(v)) Add(place, bad + L" is not a number");
      } else if (key == L"encrypt" || key == L"icon" || key == L"alphaClose" || key == L"reverse" ||
                 key == L"right" || key == L"hole") {
        if (v != L"true" && v != L"false") Add(place, bad + L" is read as false: write true or false");
      }
    }
    if (!itemsGood) return;
    Tessera::ImageDescription d;
    d.Parse(value);
    // The main image is looked up with its own flags. A region image is looked up too, never as
    // encrypted or as an icon.
    CheckImageFound(d.name, d.resType, d.encrypt, d.icon, d.iconSize, place);
    if (!d.rgnImage.empty()) CheckImageFound(d.rgnImage, d.rgnResType, false, false, 0, place);
  }

  void CheckImageFound(const std::wstring& name, const std::wstring& resType, bool encrypt, bool icon, int iconSize,
                       const Place& place) {
    // Only resource names that start with a digit are looked up.
    if (!resType.empty() && !name.empty() && !IsDigit(name[0])) {
      // A resource named by a symbol of the program's resource script, not
      // by its number: the library finds no image under it and the control
      // drops the image without a sound. Skins name images their program
      // does not carry this way; the name is the author's to keep.
      return;
    }
    // Look-ups are cached by the finder, so an image used many times is read once.
    switch (images_.Find(name, resType, encrypt, icon, iconSize)) {
      case ImageLookup::kFound:
        return;
      case ImageLookup::kMissing:
        if (resType.empty()) {
          Add(place, L"image file '" + name + L"' of " + place.what + L" is not found (looked for " +
                         images_.FilePath(name) + L")");
        } else {
          Add(place, L"image resource " + name + L" of type " + resType + L" of " + place.what +
                         L" is not found (no such resource, no file " +
                         ImageFinder::ResourceFileName(name, resType) + L" beside the skin)");
        }
        return;
      case ImageLookup::kUndecodable:
        Add(place, L"image '" + name + L"' of " + place.what + L" cannot be decoded");
        return;
    }
  }

  const std::wstring file_;
  ImageFinder images_;
  // Non-null only during CheckWindow.
  WindowScope* scope_ = nullptr;
  std::vector<SkinProblem> problems_;
};

// --- The reference --------------------------------------------------------------------------

std::wstring KindText(const TSAttribute& a) {
  switch (a.kind) {
    case TSValueKind::kInteger: return L"integer";
    case TSValueKind::kBool: return L"true / false";
    case TSValueKind::kColor: return L"colour #AARRGGBB";
    case TSValueKind::kRect: return L"rectangle l,t,r,b";
    case TSValueKind::kSize: return L"size cx,cy";
    case TSValueKind::kIntegers: return std::to_wstring(a.count) + L" integers";
    case TSValueKind::kImage: return L"image description";
    case TSValueKind::kFont: return L"font key";
    case TSValueKind::kText: return L"text";
    case TSValueKind::kWords: return L"words: " + JoinWords(a.words);
    case TSValueKind::kCharacter: return L"one character";
    case TSValueKind::kAttributes:
      return a.list != nullptr ? L"attribute list for " + a.list().className() : L"attribute list";
    case TSValueKind::kSetName: return L"name of a Default set";
  }
  // Reached only for a kind value outside the enumerators.
  return L"text";
}

// Text for a Markdown table cell.
std::wstring Cell(const std::wstring& text) {
  // Pipes would split the table cell and angle brackets would read as tags, so they are escaped.
  std::wstring out;
  for (wchar_t c : text) {
    if (c == L'|') {
      out += L"\\|";
    } else if (c == L'<') {
      out += L"&lt;";
    } else if (c == L'>') {
      out += L"&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

void AppendTable(std::wstring& out, const TSAttributeTable& table) {
  // Lists the class's own attributes only; inherited ones are linked through Chain.
  if (table.own().empty()) {
    out += L"No attributes of its own.\n\n";
    return;
  }
  out += L"| Attribute | Value | Default | What it does |\n|---|---|---|---|\n";
  for (const TSAttribute& a : table.own()) {
    out += L"| `" + a.name + L"` | " + Cell(KindText(a)) + L" | " +
           (a.defaultText.empty() ? L"" : L"`" + a.defaultText + L"`") + L" | " + Cell(a.description) + L" |\n";
  }
  out += L"\n";
}

// "TSContainer, then TSControl" for the tables below |table|.
std::wstring Chain(const TSAttributeTable& table) {
  std::wstring out;
  // Starts below the table itself, walking base() until null.
  for (const TSAttributeTable* t = table.base(); t != nullptr; t = t->base()) {
    out += (out.empty() ? L"" : L", then ") + (L"[" + t->className() + L"](#" + t->className() + L")");
  }
  return out;
}

std::wstring LowerAnchor(const std::wstring& name) {
  // Lower case for document tags' anchors; class anchors keep their case.
  std::wstring out = name;
  std::transform(out.begin(), out.end(), out.begin(), ::towlower);
  return out;
}

}  // namespace

std::vector<SkinProblem> CheckSkinText(const std::string& utf8, const std::wstring& file,
                                       const std::wstring& imageFolder) {
  return SkinChecker(file, imageFolder).Check(utf8);
}

std::vector<SkinProblem> CheckSkinFile(const std::wstring& path) {
  std::string text;
  if (!ReadWholeFile(path, text, 16 << 20)) {
    SkinProblem problem;
    problem.file = path;
    problem.message = L"the file cannot be read";
    return {problem};
  }
  return CheckSkinText(text, path, FolderOf(path));
}

std::wstring FormatSkinProblem(const SkinProblem& problem) {
  // "file:line:column: message", with "warning: " before warnings; errors carry no word of their
  // own.
  std::wstring out = problem.file;
  out += L":" + std::to_wstring(problem.line) + L":" + std::to_wstring(problem.column) + L": ";
  if (problem.severity == SkinSeverity::kWarning) out += L"warning: ";
  return out + problem.message;
}

std::string SkinReferenceMarkdown() {
  std::wstring out =
      L"# Skin reference\n\n"
      L"Every tag of a skin document and the attributes it takes, made from the library's attribute tables "
      L"(`SkinReferenceMarkdown`; regenerate this file with `bash scripts/skin_reference.sh`). "
      L"Values are written as the Value column says: integers in decimal, colours as `#AARRGGBB` with the "
      L"alpha first, rectangles as four integers `l,t,r,b`, booleans as `true` (any other text is false). "
      L"Images are described as in `res='149' restype='PNG' source='0,0,15,15'` or by a bare file name; "
      L"file images are found beside the skin.\n\n"
      L"A control's attributes are those of its class and of every class below it; the class's own table "
      L"comes first. A `Default` set named after a tag applies to every element of that tag before the "
      L"element's own attributes.\n\n";
  out += L"## Document tags\n\n";
  const struct {
    const wchar_t* tag;
    const TSAttributeTable& (*table)();
    const wchar_t* what;
  } kDocumentTags[] = {
      {L"Root", &Tessera::RootAttributes, L"Holds the document's `Window` elements"},
      {L"Window", &Tessera::WindowAttributes,
       L"One window: its fonts, default sets and image declarations, then its control tree"},
      {L"Font", &Tessera::FontAttributes, L"A font of the window, directly inside `Window`"},
      {L"Default", &Tessera::DefaultAttributes, L"A named attribute set, directly inside `Window`"},
      {L"Image", &Tessera::ImageAttributes, L"An image declaration, directly inside `Window`"},
  };
  for (const auto& tag : kDocumentTags) {
    out += L"### <a id=\"" + LowerAnchor(tag.tag) + L"\"></a>`<" + std::wstring(tag.tag) + L">`\n\n" + tag.what +
           L".\n\n";
    AppendTable(out, tag.table());
  }
  out += L"## Control tags\n\n| Tag | Class |\n|---|---|\n";
  std::vector<const Tessera::TSTagEntry*> tags;
  for (const Tessera::TSTagEntry& entry : Tessera::ControlTags()) tags.push_back(&entry);
  // Tags in code-unit order of their names; the stable sort keeps equal names in table order.
  std::stable_sort(tags.begin(), tags.end(), [](const Tessera::TSTagEntry* a, const Tessera::TSTagEntry* b) {
    return std::wcscmp(a->tag, b->tag) < 0;
  });
  for (const Tessera::TSTagEntry* entry : tags) {
    // Tags without an attribute table get no row.
    if (entry->attributes == nullptr) continue;
    const std::wstring& cls = entry->attributes().className();
    out += L"| `<" + std::wstring(entry->tag) + L">` | [" + cls + L"](#" + cls + L")";
    out += L" |\n";
  }
  out += L"\n## Classes\n\n";
  // Every table reachable from a tag (and the scroll bar's), derived classes first.
  std::vector<const TSAttributeTable*> tables;
  // Adds a table and every base below it, each only once, compared by pointer.
  const auto addChain = [&tables](const TSAttributeTable& table) {
    for (const TSAttributeTable* t = &table; t != nullptr; t = t->base()) {
      if (std::find(tables.begin(), tables.end(), t) == tables.end()) tables.push_back(t);
    }
  };
  for (const Tessera::TSTagEntry* entry : tags) {
    if (entry->attributes != nullptr) addChain(entry->attributes());
  }
  addChain(Tessera::TSScrollbar::Attributes());
  // Other tables sort by class name ahead of TSContainer, with TSControl last.
  std::stable_sort(tables.begin(), tables.end(), [](const TSAttributeTable* a, const TSAttributeTable* b) {
    // TSControl and TSContainer, the bases of everything, come last.
    const auto rank = [](const TSAttributeTable* t) {
      return t->className() == L"TSControl" ? 2 : t->className() == L"TSContainer" ? 1 : 0;
    };
    return rank(a) != rank(b) ? rank(a) < rank(b) : a->className() < b->className();
  });
  for (const TSAttributeTable* table : tables) {
    out += L"### <a id=\"" + table->className() + L"\"></a>" + table->className() + L"\n\n";
    std::wstring usedBy;
    for (const Tessera::TSTagEntry* entry : tags) {
      // Only tags whose table is exactly this one are listed, not tags of derived classes.
      if (entry->attributes != nullptr && &entry->attributes() == table) {
        usedBy += (usedBy.empty() ? L"" : L", ") + (L"`<" + std::wstring(entry->tag) + L">`");
      }
    }
    std::vector<std::wstring> lines;
    if (!usedBy.empty()) lines.push_back(L"Tags: " + usedBy + L".");
    if (table == &Tessera::TSScrollbar::Attributes()) {
      lines.push_back(L"The scroll bars of containers: a `Default` set that `vscrollbar` or `hscrollbar` names, "
                      L"or the lists of `vscrollbarstyle` and `hscrollbarstyle`.");
    }
    const std::wstring chain = Chain(*table);
    if (!chain.empty()) lines.push_back(L"Also takes the attributes of " + chain + L".");
    for (size_t i = 0; i < lines.size(); ++i) out += (i == 0 ? L"" : L" ") + lines[i];
    out += L"\n\n";
    AppendTable(out, *table);
  }
  // The reference is returned as UTF-8.
  return Narrow(out);
}

}  // namespace kimzu_tools
