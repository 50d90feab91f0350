// Fuzz targets of the library: skin documents, attribute values, PNG and GIF.
#include <windows.h>
#include <ole2.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/fuzz/Fuzzer.h"
#include "ui/controls/Container.h"
#include "ui/controls/Gif.h"
#include "ui/controls/Tags.h"
#include "ui/core/AnimationManager.h"
#include "ui/core/Image.h"
#include "ui/core/Render.h"
#include "ui/core/ResourceCache.h"
#include "ui/core/SkinBuilder.h"
#include "ui/core/WindowWnd.h"

namespace kimzu_fuzz {

namespace {

using namespace Tessera;

// --- Shared set-up ---------------------------------------------------------------------

// What every library target needs once: OLE (rich edit, ActiveX), the
// program's own images as resources, and an empty folder for file images.
void SetUpLibrary() {
  static bool done = false;
  if (done) return;
  done = true;
  ::OleInitialize(nullptr);
  TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr));
  TSResourceCache::Instance().SetResourceFolder(ProgramFolder());
}

// A hidden skinned window whose manager the built tree is attached to.
class FuzzWindow : public TSWindowImplBase {
 public:
  const wchar_t* ClassName() const override { return L"KimzuFuzzSkinned"; }
  LRESULT OnCreate(UINT, WPARAM, LPARAM, bool& handled) override {
    manager_.BindWindow(hwnd_);
    TSAnimationManager::AddPreMessage(&manager_);
    handled = true;
    return 0;
  }
};

// A 32-bit DIB section selected into a memory DC, made once.
class Canvas {
 public:
  Canvas(int width, int height) {
    const BITMAPINFO info = TopDownDibInfo(width, height);
    dc_ = ::CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    bitmap_ = ::CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ::SelectObject(dc_, bitmap_);
  }
  HDC dc() const { return dc_; }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
};

HDC PaintDc() {
  static Canvas canvas(1022, 600);
  return canvas.dc();
}

// Handles what the controls posted or queued (deletions, timers that are due).
void Pump() {
  MSG msg;
  for (int i = 0; i < 1000 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

// Lays out |root| at a small and at the full size and paints it once.
void LayOutAndPaint(TSControl* root) {
  root->Place(0, 0, 317, 93);
  root->Place(0, 0, 1022, 600);
  const RECT all = {0, 0, 1022, 600};
  root->Paint(PaintDc(), all);
}

std::string ReadSource(const std::wstring& path) {
  std::string bytes;
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  char buffer[65536];
  DWORD read = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
  ::CloseHandle(file);
  return bytes;
}

// --- The skin document -------------------------------------------------------------------
//
// Input: a skin document (UTF-8). It is built for the window it names
// ("Kimzu" of the program's skin, "Main" of the tests' skin, else the first
// element) into a fresh window's manager, laid out at two sizes and painted
// once into a memory DC; the window's end deletes the tree.

void RunSkin(const std::string& input) {
  SetUpLibrary();
  FuzzWindow window;
  if (window.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 1022, 600) == nullptr) return;
  std::string windowName;
  if (input.find("\"Kimzu\"") != std::string::npos) {
    windowName = "Kimzu";
  } else if (input.find("\"Main\"") != std::string::npos) {
    windowName = "Main";
  }
  {
    TSSkinBuilder builder(ControlTags());
    TSDialogBuilderCallbackEx callback;
    std::unique_ptr<TSControl> root = builder.BuildSkinFromText(&window.manager(), &callback, input, windowName);
    if (root) {
      TSControl* raw = root.get();
      window.manager().AttachRoot(std::move(root));
      LayOutAndPaint(raw);
    }
  }
  Pump();
  ::DestroyWindow(window.hwnd());
  Pump();
}

std::vector<std::string> SkinSeeds() {
  // The program's skin and the library tests' skin, read from the source tree
  // beside the build (the fuzz program lives in build/tests/fuzz).
  std::vector<std::string> seeds;
  const std::wstring root = ProgramFolder() + L"..\\..\\..\\";
  for (const wchar_t* path : {L"res\\skin.xml", L"tests\\ui\\core\\test_skin.xml"}) {
    std::string skin = ReadSource(root + path);
    if (!skin.empty()) seeds.push_back(skin);
  }
  return seeds;
}

// --- Attribute values ----------------------------------------------------------------------
//
// Input text: the first line is a tag, every further line "name=value". The
// control the tag makes is given the attributes, put into a layout of a fresh
// window, laid out at two sizes and painted; then given them again while
// attached, laid out and painted again.

// Every tag the library knows and every attribute its control takes, from
// the tags' attribute tables.
struct TagAttributes {
  std::wstring tag;
  std::vector<std::wstring> names;
};

const std::vector<TagAttributes>& TagTable() {
  static const std::vector<TagAttributes> table = [] {
    std::vector<TagAttributes> out;
    for (const TSTagEntry& entry : ControlTags()) {
      TagAttributes tag;
      tag.tag = entry.tag;
      if (entry.attributes != nullptr) tag.names = entry.attributes().AllNames();
      out.push_back(tag);
    }
    return out;
  }();
  return table;
}

// Values a hostile or broken skin may hold.
std::vector<std::wstring> HostileValues() {
  return {L"",
          L"-1",
          L"0",
          L"-2147483648",
          L"2147483647",
          L"99999999999999999999",
          L"1,2",
          L",,,",
          L"-5,-5,-5,-5",
          L"2147483647,2147483647,-2147483648,-2147483648",
          L"1,2,3,4,5,6,7",
          L"#",
          L"#ffffffffffffffffff",
          L"#80ff0000",
          L"true",
          L"res='130' restype='PNG' source='-9,-9,99999,99999' corner='99999,0,-5,2147483647' dest='0,0,-1,-1'",
          L"file='..\\..\\nowhere.png' mask='#ffffffff' fade='-1' rotate='1e308' round='-1,-1'",
          std::wstring(20000, L'W'),
          std::wstring(L"\xD800") + L"abc" + L"\xDC00",
          L"\xFFFF\xFFFE\x0001\x001F",
          L"left,right,center,vcenter,top,bottom,singleline,wordbreak,click,setfocus,tabstop"};
}

void RunAttributes(const std::string& input) {
  SetUpLibrary();
  const std::wstring text = InputText(input);
  std::vector<std::wstring> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(L'\n', start);
    lines.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  std::unique_ptr<TSControl> control(ControlTags().Create(lines[0]));
  if (!control) {
    // An unknown tag still tests the attributes: on the control its hash names.
    size_t hash = 0;
    for (wchar_t c : lines[0]) hash = hash * 31 + c;
    control.reset(ControlTags().Create(TagTable()[hash % TagTable().size()].tag));
    if (!control) return;
  }
  const auto apply = [&](TSControl* target) {
    for (size_t i = 1; i < lines.size(); ++i) {
      const size_t eq = lines[i].find(L'=');
      if (eq == std::wstring::npos) {
        target->SetAttribute(lines[i], std::wstring());
      } else {
        target->SetAttribute(lines[i].substr(0, eq), lines[i].substr(eq + 1));
      }
    }
  };
  apply(control.get());
  FuzzWindow window;
  if (window.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 1022, 600) == nullptr) return;
  {
    std::unique_ptr<TSVerticalLayout> root(new TSVerticalLayout);
    TSControl* raw = control.get();
    if (root->AddChild(raw)) control.release();
    TSControl* rootRaw = root.get();
    window.manager().AttachRoot(std::move(root));
    LayOutAndPaint(rootRaw);
    Pump();
    // The same attributes on the attached control (it may have been deleted by a handler).
    if (window.manager().Contains(raw)) {
      apply(raw);
      LayOutAndPaint(rootRaw);
    }
  }
  Pump();
  ::DestroyWindow(window.hwnd());
  Pump();
}

std::vector<std::string> AttributeSeeds() {
  // Every tag x every attribute it knows x every hostile value.
  std::vector<std::string> seeds;
  const std::vector<std::wstring> values = HostileValues();
  for (const TagAttributes& entry : TagTable()) {
    for (const std::wstring& name : entry.names) {
      for (const std::wstring& value : values) {
        seeds.push_back(Utf16Input(entry.tag + L"\n" + name + L"=" + value));
      }
    }
  }
  return seeds;
}

std::vector<std::string> AttributeDictionary() {
  std::vector<std::string> words;
  std::vector<std::wstring> names;
  for (const TagAttributes& entry : TagTable()) {
    words.push_back(Utf8(entry.tag));
    for (const std::wstring& name : entry.names) {
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
  }
  for (const std::wstring& name : names) words.push_back("\n" + Utf8(name) + "=");
  for (const char* word : {"res='", "restype='PNG'", "source='", "dest='", "corner='", "mask='", "fade='", "file='",
                           "rotate='", "hole='true'", "'", ",", "#ff", "true", "false", "-", "\xED\xA0\x80"}) {
    words.push_back(word);
  }
  return words;
}

// --- PNG -------------------------------------------------------------------------------------------
//
// Input: image file bytes, decoded by the image loader (with and without a
// colour mask).

void RunPng(const std::string& input) {
  const unsigned char* data = reinterpret_cast<const unsigned char*>(input.data());
  std::unique_ptr<TSImage> image = DecodeImage(data, input.size(), 0);
  if (image && input.size() % 2 == 0) DecodeImage(data, input.size(), 0xFFFF00FF);
}

// --- GIF -----------------------------------------------------------------------------------------------
//
// Input: GIF file bytes: the block walk, every frame cut out and decoded, a
// player made of them and stepped through twice over (at most 64 steps).

void RunGif(const std::string& input) {
  const unsigned char* data = reinterpret_cast<const unsigned char*>(input.data());
  TSGifLayout layout;
  if (!WalkGif(data, input.size(), layout)) return;
  for (size_t i = 0; i < layout.frames.size() && i < 64; ++i) {
    CutGifFrame(data, input.size(), layout, i);
    GifDelayMs(layout.frames[i].delay);
  }
  std::vector<TSPictureFrame> frames = DecodeGifFrames(data, input.size(), layout);
  const size_t count = frames.size();
  TSFramePlayer player;
  if (!player.Reset(layout.width, layout.height, PictureBackground(), std::move(frames))) return;
  for (size_t step = 0; step < 2 * count + 1 && step < 64; ++step) player.Step();
}

// The generated images of the build (made by scripts/make_images.py and
// scripts/make_gifs.py) are passed as corpus folders by the script; these
// are the smallest well-formed files of each kind in case they are not.
std::vector<std::string> PngSeeds() {
  // 1x1 opaque red PNG.
  static const unsigned char kPng[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00,
      0x0C, 0x49, 0x44, 0x41, 0x54, 0x08, 0xD7, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0x18,
      0xDD, 0x8D, 0xB0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  return {std::string(reinterpret_cast<const char*>(kPng), sizeof kPng)};
}

std::vector<std::string> GifSeeds() {
  // 1x1 GIF89a with a control extension and one frame.
  static const unsigned char kGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                                       0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x21, 0xF9, 0x04, 0x01, 0x0A,
                                       0x00, 0x01, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
                                       0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
  return {std::string(reinterpret_cast<const char*>(kGif), sizeof kGif)};
}

}  // namespace

void AddUiTargets(std::vector<FuzzTarget>& targets) {
  std::vector<std::string> skinWords;
  for (const TagAttributes& entry : TagTable()) {
    skinWords.push_back("<" + Utf8(entry.tag) + " ");
    skinWords.push_back("</" + Utf8(entry.tag) + ">");
  }
  for (const std::wstring& name : TSControl::Attributes().AllNames()) skinWords.push_back(" " + Utf8(name) + "=\"");
  for (const char* word : {"<Window ", "</Window>", "<Font ", "<Default ", "<Root>", " name=\"Kimzu\"", " value=\"",
                           " font=\"", " size=\"", " mininfo=\"", " caption=\"", " sizebox=\"", " roundcorner=\"",
                           " default=\"true\"", " bold=\"true\"", " inset=\"", " group=\"", " controlid=\"",
                           "&quot;", "&amp;", "&#65535;", "&#xD800;", "<![CDATA[", "]]>", "<!--", "-->",
                           "<?xml version=\"1.0\"?>", "/>", "\"", "res='", "restype='PNG'", "source='", "corner='",
                           "2147483647", "-2147483648", "#ffffffff"}) {
    skinWords.push_back(word);
  }
  targets.push_back(FuzzTarget{"skin", 256 << 10, 400, skinWords, &RunSkin, &SkinSeeds});
  targets.push_back(FuzzTarget{"attributes", 32 << 10, 400, AttributeDictionary(), &RunAttributes, &AttributeSeeds});
  targets.push_back(FuzzTarget{"png", 256 << 10, 640,
                               {"\x89PNG\r\n\x1A\n", "IHDR", "IDAT", "IEND", "PLTE", "tRNS", "gAMA", "iCCP", "sBIT",
                                "bKGD", "CgBI", std::string("\x00\x00\x00\x0D", 4), std::string("\x00\x00\x40\x00", 4),
                                std::string("\x7F\xFF\xFF\xFF", 4), std::string("\x08\x06\x00\x00\x00", 5),
                                std::string("\x10\x03\x00\x00\x01", 5), "\x78\x9C", "\xFF\xD8\xFF", "BM", "GIF89a"},
                               &RunPng, &PngSeeds});
  targets.push_back(FuzzTarget{"gif", 256 << 10, 640,
                               {"GIF89a", "GIF87a", std::string("\x21\xF9\x04", 3), "\x21\xFF\x0BNETSCAPE2.0",
                                std::string("\x03\x01\x00\x00\x00", 5), "\x21\xFE", "\x21\x01", "\x2C", "\x3B",
                                std::string("\x00", 1), std::string("\x00\x40\x00\x40", 4),
                                std::string("\xFF\xFF\xFF\xFF", 4), "\x87", "\xF7", std::string("\x02\x02\x44\x01\x00", 5)},
                               &RunGif, &GifSeeds});
}

}  // namespace kimzu_fuzz
