// The skin builder: a window's control tree, fonts and default attribute
// sets from an XML skin document.
#include "ui/core/SkinBuilder.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include <tinyxml.h>

#include "base/Handles.h"
#include "base/Text.h"
#include "ui/core/AnimationManager.h"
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

// The deepest element nesting of |text|, estimated without parsing, so that
// a hostile document cannot exhaust the stack of the recursive parser.
int NestingDepth(const std::string& text) {
  int depth = 0;
  int deepest = 0;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '<') continue;
    const char next = text[i + 1];
    if (next == '/') {
      --depth;
    } else if (next != '!' && next != '?') {
      const size_t close = text.find('>', i);
      if (close == std::string::npos) break;
      if (text[close - 1] != '/') ++depth;
      if (depth > deepest) deepest = depth;
      i = close;
    }
  }
  return deepest;
}

}  // namespace

TSControl* TSTagTable::Create(const std::wstring& tag) const {
  for (size_t i = 0; i < count_; ++i) {
    const TSTagEntry& entry = entries_[i];
    if (entry.length != tag.size()) continue;  // lengths first: few names are compared
    if (tag == entry.tag) return entry.create != nullptr ? entry.create() : nullptr;
  }
  return nullptr;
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
  if (text.empty() || NestingDepth(text) > kMaxDepth) return nullptr;
  std::unique_ptr<TiXmlDocument> document(new TiXmlDocument);
  document->Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (document->Error()) return nullptr;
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
