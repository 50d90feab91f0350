// TesseraView: the skin author's viewer. It shows the window a skin file
// describes, built by the library's own builder with the library's controls
// (images found beside the file), and builds it again whenever the file or a
// file in its folder changes. A document that no longer builds leaves the
// last good window on the screen; the problems the checker finds are listed
// in a small second window.
//
//   TesseraView SKIN.xml [WINDOW]          show the window, live
//   TesseraView --check SKIN.xml           print the problems; exit 0 when none, 1 when any
//   TesseraView SKIN.xml [WINDOW] --shot OUT.png [WxH]
//                                          save a picture of the window as a PNG
//   TesseraView --reference                print the reference of every tag (Markdown)
//
// With --module PROGRAM.exe the skin's resource images (res='131'
// restype='PNG') come from that program's resources, as they do when the
// program itself loads the skin; without it they are not found.
//
// A console program: what it prints reaches the console or the pipe it was
// started with.
#include <windows.h>
#include <ole2.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "base/Handles.h"
#include "tools/PngFile.h"
#include "tools/SkinCheck.h"
#include "ui/controls/Tags.h"
#include "ui/core/AnimationManager.h"
#include "ui/core/Control.h"
#include "ui/core/Image.h"
#include "ui/core/ResourceCache.h"
#include "ui/core/SkinBuilder.h"
#include "ui/core/WindowWnd.h"

namespace {

using Tessera::TSAnimationManager;
using Tessera::TSControl;
using Tessera::TSResourceCache;
using Tessera::TSWindowImplBase;

// The skinned window has no native frame: the skin draws everything and the
// manager answers the hit tests (caption, size box).
const DWORD kSkinWindowStyle =
    WS_POPUP | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
// The size of a window whose skin names neither a size nor a minimum size.
const SIZE kFallbackSize = {640, 480};
// How often the files are looked at, in milliseconds.
const UINT kPollInterval = 150;
const UINT_PTR kPollTimer = 1;
// The problems window.
const wchar_t kProblemsClass[] = L"TesseraViewProblems";
const int kProblemsHeight = 170;

// --- Text -------------------------------------------------------------------------------------

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int n =
      ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
  return out;
}

// Writes UTF-8 bytes to standard output, whatever the console's code page.
void PrintUtf8(const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

void PrintError(const std::wstring& text) {
  const std::string bytes = ToUtf8(text + L"\n");
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

// The whole file's bytes; false when it cannot be read.
bool ReadWholeFile(const std::wstring& path, std::string* bytes) {
  Tessera::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart > (16 << 20)) return false;
  bytes->assign(static_cast<size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  if (!bytes->empty() &&
      (!::ReadFile(file.Get(), &(*bytes)[0], static_cast<DWORD>(bytes->size()), &read, nullptr) ||
       read != bytes->size())) {
    return false;
  }
  return true;
}

std::wstring FullPath(const std::wstring& path) {
  wchar_t buffer[MAX_PATH * 2];
  const DWORD n = ::GetFullPathNameW(path.c_str(), MAX_PATH * 2, buffer, nullptr);
  return n > 0 && n < MAX_PATH * 2 ? std::wstring(buffer, n) : path;
}

// The folder of |path| (without the trailing separator).
std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

std::wstring FileNameOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// --- Command line ---------------------------------------------------------------------------

struct Options {
  bool check = false;
  bool reference = false;
  bool help = false;
  std::wstring shot;     // the PNG to write, or empty
  std::wstring module;   // the program whose resources hold the resource images, or empty
  SIZE shotSize = {0, 0};  // 0 x 0: the skin's own size
  std::wstring skin;
  std::wstring window;
  std::wstring error;    // why the command line is not understood
};

// "WxH" with both numbers positive.
bool ParseSize(const std::wstring& text, SIZE* size) {
  int w = 0, h = 0;
  wchar_t x = 0, rest = 0;
  if (std::swscanf(text.c_str(), L"%d%lc%d%lc", &w, &x, &h, &rest) != 3 || (x != L'x' && x != L'X')) return false;
  if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return false;
  size->cx = w;
  size->cy = h;
  return true;
}

Options ParseOptions(int argc, wchar_t** argv) {
  Options o;
  std::vector<std::wstring> positional;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg == L"--check") {
      o.check = true;
    } else if (arg == L"--reference") {
      o.reference = true;
    } else if (arg == L"--help" || arg == L"-h" || arg == L"/?") {
      o.help = true;
    } else if (arg == L"--shot") {
      if (i + 1 >= argc) {
        o.error = L"--shot needs the name of the picture to write";
        return o;
      }
      o.shot = argv[++i];
      if (i + 1 < argc && ParseSize(argv[i + 1], &o.shotSize)) ++i;
    } else if (arg == L"--module") {
      if (i + 1 >= argc) {
        o.error = L"--module needs the program whose resources to use";
        return o;
      }
      o.module = argv[++i];
    } else if (arg.size() > 2 && arg.compare(0, 2, L"--") == 0) {
      o.error = L"unknown option " + arg;
      return o;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() > 2) {
    o.error = L"too many arguments";
    return o;
  }
  if (!positional.empty()) o.skin = positional[0];
  if (positional.size() > 1) o.window = positional[1];
  if (!o.reference && !o.help && o.skin.empty()) o.error = L"no skin file given";
  return o;
}

const wchar_t kUsage[] =
    L"usage: TesseraView SKIN.xml [WINDOW]                  show the window, rebuilt when the files change\n"
    L"       TesseraView --check SKIN.xml                   list the problems (exit 1 when there is any)\n"
    L"       TesseraView SKIN.xml [WINDOW] --shot OUT.png [WxH]\n"
    L"                                                      save a picture of the window\n"
    L"       TesseraView --reference                        print the reference of the skin tags (Markdown)\n"
    L"  --module PROGRAM.exe   resource images (res='N' restype='PNG') come from that program";

// --- The skinned window -----------------------------------------------------------------------

// SkinWindow is the window one build of the skin lives in. A new build gets
// a new window (and so a fresh manager: fonts, default sets and window
// settings of the previous build do not linger).
class SkinWindow : public TSWindowImplBase {
 public:
  const wchar_t* ClassName() const override { return L"TesseraViewSkin"; }
  UINT ClassStyle() const override { return CS_DBLCLKS; }

  LRESULT OnCreate(UINT, WPARAM, LPARAM, bool& handled) override {
    manager_.BindWindow(hwnd_);
    TSAnimationManager::AddPreMessage(&manager_);
    handled = true;
    return 0;
  }
  // The whole window is client area.
  LRESULT OnNcCalcSize(UINT, WPARAM, LPARAM, bool&) override { return 0; }
  LRESULT OnNcPaint(UINT, WPARAM, LPARAM, bool&) override { return 0; }
  LRESULT OnNcActivate(UINT, WPARAM wParam, LPARAM, bool& handled) override {
    if (::IsIconic(hwnd_)) {
      handled = false;
      return 0;
    }
    return wParam == 0 ? 1 : 0;
  }
  LRESULT OnDestroy(UINT, WPARAM, LPARAM, bool& handled) override {
    // Closed by its user: the viewer ends. Replaced by a newer build: it goes quietly.
    if (!replaced_) ::PostQuitMessage(0);
    handled = false;
    return 0;
  }

  // Destroys the window without ending the viewer.
  void DestroyReplaced() {
    replaced_ = true;
    if (hwnd_ != nullptr) ::DestroyWindow(hwnd_);
  }

 private:
  bool replaced_ = false;
};

// The size the skin asks for: its "size", else its minimum size, else a fallback.
SIZE SkinSize(TSAnimationManager& manager) {
  const TSAnimationManager::WindowSettings& s = manager.settings();
  SIZE size = s.initialSize;
  if (size.cx <= 0 || size.cy <= 0) size = s.minInfo;
  if (size.cx <= 0 || size.cy <= 0) size = kFallbackSize;
  return size;
}

// A window of |source| (UTF-8) built into a new hidden window; null when the
// document builds no window.
std::unique_ptr<SkinWindow> BuildWindow(const std::string& source, const std::wstring& windowName,
                                        const std::wstring& title) {
  std::unique_ptr<SkinWindow> window(new SkinWindow);
  if (window->Create(nullptr, title.c_str(), kSkinWindowStyle, 0, 0, 0, kFallbackSize.cx, kFallbackSize.cy) ==
      nullptr) {
    return nullptr;
  }
  Tessera::TSSkinBuilder builder(Tessera::ControlTags());
  Tessera::TSDialogBuilderCallbackEx callback;
  std::unique_ptr<TSControl> root =
      builder.BuildSkinFromText(&window->manager(), &callback, source, ToUtf8(windowName));
  if (!root) {
    window->DestroyReplaced();
    return nullptr;
  }
  window->manager().AttachRoot(std::move(root));
  window->manager().AddNotifySink(window.get());
  builder.ReleaseDocument();
  return window;
}

// --- The picture ------------------------------------------------------------------------------

// Paints |window|'s tree at |size| into memory and writes it as a PNG. The
// window stays hidden: nothing is shown on any display.
bool SavePicture(SkinWindow& window, SIZE size, const std::wstring& out) {
  const HWND hwnd = window.hwnd();
  ::SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  TSControl* root = window.manager().root();
  std::unique_ptr<Tessera::TSImage> picture = Tessera::CreateImage(size.cx, size.cy);
  if (root == nullptr || picture == nullptr) return false;
  // Controls that measure themselves while placed ask for a second layout;
  // notifications kept during a layout are delivered from the queue.
  for (int pass = 0; pass < 2; ++pass) {
    root->Place(0, 0, size.cx, size.cy);
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) continue;
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  HDC dc = ::CreateCompatibleDC(nullptr);
  if (dc == nullptr) return false;
  const HGDIOBJ old = ::SelectObject(dc, picture->bitmap);
  const RECT all = {0, 0, size.cx, size.cy};
  root->Paint(dc, all);
  ::GdiFlush();
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  // What a screen shows of the window: its colours, opaque inside the
  // window's shape (round corners) and transparent outside it.
  HRGN shape = ::CreateRectRgn(0, 0, 0, 0);
  const bool shaped = shape != nullptr && ::GetWindowRgn(hwnd, shape) != ERROR;
  for (int y = 0; y < size.cy; ++y) {
    for (int x = 0; x < size.cx; ++x) {
      DWORD& pixel = picture->bits[y * size.cx + x];
      const bool inside = !shaped || ::PtInRegion(shape, x, y);
      pixel = inside ? (pixel | 0xFF000000) : 0;
    }
  }
  if (shape != nullptr) ::DeleteObject(shape);
  const std::string png = kimzu_tools::EncodePng(picture->bits, size.cx, size.cy);
  return !png.empty() && kimzu_tools::WriteFileBytes(out, png);
}

// --- The live viewer --------------------------------------------------------------------------

// Viewer watches the skin file and its folder, rebuilds the window when
// anything there changes, and keeps the problems window up to date.
class Viewer {
 public:
  Viewer(const std::wstring& skin, const std::wstring& windowName)
      : skin_(skin), folder_(FolderOf(skin)), windowName_(windowName) {}

  ~Viewer() {
    if (problems_ != nullptr) ::DestroyWindow(problems_);
    if (shown_) shown_->DestroyReplaced();
  }

  // Makes the problems window and the first build; false when the problems
  // window cannot be made.
  bool Start() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &Viewer::ProblemsProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kProblemsClass;
    if (!::RegisterClassW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    problems_ = ::CreateWindowExW(WS_EX_TOOLWINDOW, kProblemsClass, L"TesseraView",
                                  WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 20, 20, 560,
                                  kProblemsHeight, nullptr, nullptr, wc.hInstance, this);
    if (problems_ == nullptr) return false;
    list_ = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                              WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY |
                                  ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                              0, 0, 0, 0, problems_, nullptr, wc.hInstance, nullptr);
    ::SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    FitList();
    Reload();
    ::ShowWindow(problems_, SW_SHOWNOACTIVATE);
    ::SetTimer(problems_, kPollTimer, kPollInterval, nullptr);
    return true;
  }

 private:
  // What the poll compares: the skin file's bytes and the names, sizes and
  // write times of the files beside it (and in folders below it).
  std::string Signature(const std::string& source) const {
    std::string signature = source;
    signature.push_back('\0');
    AddFolder(folder_, 0, &signature);
    return signature;
  }

  static void AddFolder(const std::wstring& folder, int depth, std::string* signature) {
    WIN32_FIND_DATAW found;
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    int count = 0;
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      if (++count > 4000) break;  // a folder this full holds no skin of ours
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (depth < 3) AddFolder(folder + L"\\" + name, depth + 1, signature);
        continue;
      }
      *signature += ToUtf8(folder + L"\\" + name);
      const DWORD numbers[] = {found.nFileSizeLow, found.nFileSizeHigh, found.ftLastWriteTime.dwLowDateTime,
                               found.ftLastWriteTime.dwHighDateTime};
      signature->append(reinterpret_cast<const char*>(numbers), sizeof(numbers));
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
  }

  // Looks at the files again; rebuilds once what changed since the last
  // build has stayed the same for one look (a file caught while being
  // written is not built from).
  void Poll() {
    std::string source;
    const bool readable = ReadWholeFile(skin_, &source);
    const std::string signature = Signature(readable ? source : std::string("\x01unreadable"));
    const bool settled = signature == lastLook_;
    lastLook_ = signature;
    if (signature == signature_ || !settled) return;
    Reload();
  }

  void Reload() {
    std::string source;
    const bool readable = ReadWholeFile(skin_, &source);
    signature_ = Signature(readable ? source : std::string("\x01unreadable"));
    ++builds_;
    // Images are read again: one of them may be what changed.
    TSResourceCache::Instance().SetResourceFolder(folder_);
    TSResourceCache::Instance().RemoveFileImages();

    std::vector<kimzu_tools::SkinProblem> problems;
    if (readable) problems = kimzu_tools::CheckSkinText(source, skin_, folder_);

    std::unique_ptr<SkinWindow> built;
    if (readable) built = BuildWindow(source, windowName_, L"TesseraView - " + FileNameOf(skin_));
    const bool good = built != nullptr;
    std::wstring status;
    if (good) {
      Show(std::move(built));
      status = L"Build " + std::to_wstring(builds_) + L": shown.";
    } else if (!readable) {
      status = L"Build " + std::to_wstring(builds_) + L": the file cannot be read";
    } else {
      status = L"Build " + std::to_wstring(builds_) + L": the document builds no window";
      if (!windowName_.empty()) status += L" named " + windowName_;
    }
    if (!good) status += shown_ ? L"; the last good window stays." : L".";
    Report(status, problems);
  }

  // Shows |next| where the current window is, and lets the current one go.
  void Show(std::unique_ptr<SkinWindow> next) {
    const SIZE size = SkinSize(next->manager());
    const HWND hwnd = next->hwnd();
    if (shown_ && shown_->hwnd() != nullptr) {
      RECT r;
      ::GetWindowRect(shown_->hwnd(), &r);
      ::SetWindowPos(hwnd, shown_->hwnd(), r.left, r.top, size.cx, size.cy, SWP_NOACTIVATE);
      ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
      shown_->DestroyReplaced();
    } else {
      RECT work = {0, 0, 1024, 768};
      ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
      ::SetWindowPos(hwnd, nullptr, work.left + 20, work.top + 20 + kProblemsHeight + 10, size.cx, size.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      ::ShowWindow(hwnd, SW_SHOWNORMAL);
    }
    ::UpdateWindow(hwnd);
    shown_ = std::move(next);
  }

  // Puts the status line and the problems into the problems window.
  void Report(const std::wstring& status, const std::vector<kimzu_tools::SkinProblem>& problems) {
    std::wstring text = status + L"\r\n";
    if (problems.empty()) {
      text += L"No problems.";
    } else {
      for (const kimzu_tools::SkinProblem& p : problems) text += kimzu_tools::FormatSkinProblem(p) + L"\r\n";
    }
    ::SetWindowTextW(list_, text.c_str());
    const std::wstring title = L"TesseraView - " + FileNameOf(skin_) + L" - " +
                               (problems.empty() ? std::wstring(L"no problems")
                                                 : std::to_wstring(problems.size()) +
                                                       (problems.size() == 1 ? L" problem" : L" problems"));
    ::SetWindowTextW(problems_, title.c_str());
  }

  void FitList() {
    RECT client;
    ::GetClientRect(problems_, &client);
    ::MoveWindow(list_, 0, 0, client.right, client.bottom, TRUE);
  }

  static LRESULT CALLBACK ProblemsProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      const CREATESTRUCTW* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    Viewer* self = reinterpret_cast<Viewer*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
      case WM_TIMER:
        if (self != nullptr && wParam == kPollTimer) {
          self->Poll();
          return 0;
        }
        break;
      case WM_SIZE:
        if (self != nullptr && self->list_ != nullptr) self->FitList();
        return 0;
      case WM_CLOSE:
        ::PostQuitMessage(0);
        return 0;
      case WM_DESTROY:
        ::KillTimer(hwnd, kPollTimer);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        if (self != nullptr) {
          self->problems_ = nullptr;
          self->list_ = nullptr;
        }
        return 0;
      default:
        break;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
  }

  const std::wstring skin_;
  const std::wstring folder_;
  const std::wstring windowName_;
  HWND problems_ = nullptr;
  HWND list_ = nullptr;
  std::unique_ptr<SkinWindow> shown_;  // the last good build
  std::string signature_;  // what the shown build was made from
  std::string lastLook_;   // what the previous look saw
  int builds_ = 0;
};

// --- The commands -----------------------------------------------------------------------------

int Check(const std::wstring& skin) {
  const std::vector<kimzu_tools::SkinProblem> problems = kimzu_tools::CheckSkinFile(skin);
  std::string out;
  for (const kimzu_tools::SkinProblem& p : problems) out += ToUtf8(kimzu_tools::FormatSkinProblem(p)) + "\n";
  PrintUtf8(out);
  return problems.empty() ? 0 : 1;
}

int Shot(const std::wstring& skin, const std::wstring& windowName, const std::wstring& out, SIZE size) {
  std::string source;
  if (!ReadWholeFile(skin, &source)) {
    PrintError(L"cannot read " + skin);
    return 2;
  }
  TSResourceCache::Instance().SetResourceFolder(FolderOf(FullPath(skin)));
  std::unique_ptr<SkinWindow> window = BuildWindow(source, windowName, L"TesseraView");
  if (!window) {
    PrintError(skin + L": the document builds no window" + (windowName.empty() ? L"" : L" named " + windowName));
    return 1;
  }
  if (size.cx <= 0 || size.cy <= 0) size = SkinSize(window->manager());
  const bool saved = SavePicture(*window, size, out);
  window->DestroyReplaced();
  if (!saved) {
    PrintError(L"cannot write " + out);
    return 2;
  }
  PrintUtf8(ToUtf8(out + L": " + std::to_wstring(size.cx) + L"x" + std::to_wstring(size.cy) + L"\n"));
  return 0;
}

int View(const std::wstring& skin, const std::wstring& windowName) {
  const std::wstring path = FullPath(skin);
  if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    PrintError(L"no file " + skin);
    return 2;
  }
  int rc = 0;
  {
    Viewer viewer(path, windowName);
    if (!viewer.Start()) {
      PrintError(L"cannot make the viewer's windows");
      rc = 2;
    } else {
      TSAnimationManager::RunMessageLoop();
    }
  }
  return rc;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // What is printed goes out byte for byte: UTF-8 with bare line feeds.
  _setmode(_fileno(stdout), _O_BINARY);
  const Options options = ParseOptions(argc, argv);
  if (options.help) {
    PrintUtf8(ToUtf8(std::wstring(kUsage) + L"\n"));
    return 0;
  }
  if (!options.error.empty()) {
    PrintError(L"TesseraView: " + options.error + L"\n" + kUsage);
    return 2;
  }
  if (options.reference) {
    PrintUtf8(kimzu_tools::SkinReferenceMarkdown());
    return 0;
  }
  HMODULE resources = ::GetModuleHandleW(nullptr);
  if (!options.module.empty()) {
    // The module stays loaded: the cache's images come from it and live until exit.
    resources = ::LoadLibraryExW(options.module.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (resources == nullptr) {
      PrintError(L"TesseraView: cannot read the resources of " + options.module);
      return 2;
    }
  }
  TSResourceCache::Instance().SetModuleInstance(resources);
  if (options.check) return Check(options.skin);

  ::OleInitialize(nullptr);
  int rc;
  if (!options.shot.empty()) {
    rc = Shot(options.skin, options.window, options.shot, options.shotSize);
  } else {
    rc = View(options.skin, options.window);
  }
  ::OleUninitialize();
  return rc;
}
