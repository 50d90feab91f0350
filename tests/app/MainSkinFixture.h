// Shared by the tests of the main window's skin: the hidden window with the
// skin's "Kimzu" window built into its manager, where the layouts put the
// elements, the text-ink count of the pictures and the main window object
// shown by the show command.
#pragma once

#include <windows.h>

#include "tools/PngFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "app/VelmoWnd.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestControls.h"
#include "ui/controls/Combo.h"
#include "ui/controls/Container.h"
#include "ui/controls/Edit.h"
#include "ui/controls/Label.h"
#include "ui/controls/Option.h"
#include "ui/controls/Scrollbar.h"
#include "ui/controls/Tab.h"
#include "ui/core/Image.h"
#include "ui/core/ResourceCache.h"
#include "ui/controls/Tags.h"
#include "ui/core/SkinBuilder.h"

namespace Tessera {
namespace main_skin {

using test::Canvas;
using test::TestWindow;

// A hidden window with the skin's "Kimzu" window built into its manager.
class MainSkinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr));
    hwnd_ = window_.Create(nullptr, L"skin", WS_POPUP, 0, 0, 0, 1022, 600);
    ASSERT_NE(hwnd_, nullptr);
    TSSkinBuilder builder(ControlTags());
    TSDialogBuilderCallbackEx callback;
    std::unique_ptr<TSControl> root = builder.BuildSkin(&manager(), &callback, L"129", "Kimzu", kSkinFromResource, L"XML");
    ASSERT_NE(root, nullptr);
    root_ = root.get();
    manager().AttachRoot(std::move(root));
    // A sink, as the main window registers itself: the tree is then ready
    // (tab items build their parts).
    manager().AddNotifySink(&window_);
  }
  void TearDown() override {
    if (hwnd_ != nullptr) ::DestroyWindow(hwnd_);
  }
  TSAnimationManager& manager() { return window_.manager(); }
  TSControl* ById(int id) { return manager().ControlById(id); }
  TSTabItem* Tab(int id) {
    TSControl* c = ById(id);
    return c != nullptr ? static_cast<TSTabItem*>(c->CastTo(kTypeTabItem)) : nullptr;
  }

  TestWindow window_;
  HWND hwnd_ = nullptr;
  TSControl* root_ = nullptr;
};

// |text| as UTF-8, for failure messages.
inline std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], size, nullptr, nullptr);
  return out;
}

// |r| as the skin writes four numbers: "left,top,right,bottom".
inline std::wstring Four(const RECT& r) {
  return std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"," + std::to_wstring(r.right) + L"," +
         std::to_wstring(r.bottom);
}

// |r| as "left,top,right,bottom", for failure messages.
inline std::string RectOf(const RECT& r) { return Utf8(Four(r)); }

// A rectangle, named for failure messages.
struct NamedRect {
  std::string name;
  RECT rect;
};

// The skin's elements that carry no id, found from their neighbours.
struct SkinParts {
  TSControl* title = nullptr;      // the title area (logo, name, tabs, mark, buttons)
  TSControl* mark = nullptr;       // the 150 x 64 picture before the button column
  TSControl* column = nullptr;     // the 348-wide column of window buttons and search row
  TSControl* buttonRow = nullptr;  // its first row
  TSControl* searchRow = nullptr;  // its second row
  TSControl* field = nullptr;      // the white search field holding combo and edit
  TSControl* body = nullptr;       // the empty body
  TSControl* status = nullptr;     // the status bar
};

// The child at |index| of |control|, or null.
inline TSControl* ChildOf(TSControl* control, int index) {
  TSContainer* container = control != nullptr ? dynamic_cast<TSContainer*>(control) : nullptr;
  return container != nullptr ? container->ChildAt(index) : nullptr;
}

// The elements without id of the tree in |manager|; all null when the ids they hang on are missing.
inline SkinParts FindParts(TSAnimationManager& manager) {
  SkinParts p;
  TSControl* logo = manager.ControlById(106);
  TSControl* link = manager.ControlById(107);
  TSControl* feedback = manager.ControlById(120);
  if (logo == nullptr || link == nullptr || feedback == nullptr) return p;
  p.title = logo->GetParent();
  p.mark = ChildOf(p.title, 4);
  p.buttonRow = feedback->GetParent();
  p.column = p.buttonRow->GetParent();
  p.searchRow = ChildOf(p.column, 1);
  p.field = manager.ControlById(159) != nullptr ? manager.ControlById(159)->GetParent() : nullptr;
  p.status = link->GetParent();
  p.body = ChildOf(p.status->GetParent(), 1);
  return p;
}

// A rectangle from its four edges.
inline RECT Rect(int l, int t, int r, int b) { return RECT{l, t, r, b}; }

// Where the layouts put the main window's elements in a client area of
// |width| x |height| whose root has |inset|: the skin's widths, heights and
// paddings added up from the frame's edges (a 1-pixel frame inside the
// root's inset). The title row's one stretchable spacer takes what the fixed
// elements (950 pixels with their paddings) leave, never less than nothing.
inline std::vector<std::pair<TSControl*, NamedRect>> ExpectedLayout(TSAnimationManager& m, int width,
                                                                    int height, const RECT& inset) {
  const SkinParts p = FindParts(m);
  const int x0 = inset.left + 1, y0 = inset.top + 1;                    // inside the frame
  const int x1 = width - inset.right - 1, y1 = height - inset.bottom - 1;
  const int logoRight = x0 + 11 + 58 + 9;                               // logo with its paddings
  const int nameRight = logoRight + 90 + 9;                             // name column with its padding
  const int tabsRight = nameRight + 270;
  const int spacer = std::max(0, (x1 - x0) - (tabsRight - x0) - (150 + 5) - 348);
  const int column = tabsRight + spacer + 150 + 5;                      // the button column's left
  const int titleBottom = y0 + 77;
  const int statusTop = y1 - 26;
  // The window buttons from the column's right end: close 44, then the
  // visible one of maximise and restore, minimise, settings 32 each, feedback 33.
  const int columnRight = column + 348;
  TSControl* maximize = m.ControlById(103);
  const bool zoomed = maximize != nullptr && !maximize->IsVisible();
  std::vector<std::pair<TSControl*, NamedRect>> e = {
      {p.title, {"title area", Rect(x0, y0, x1, titleBottom)}},
      {m.ControlById(106), {"logo 106", Rect(x0 + 11, y0 + 9, x0 + 11 + 58, y0 + 9 + 58)}},
      {m.ControlById(239), {"name 239", Rect(logoRight, y0 + 15, logoRight + 73, y0 + 15 + 14)}},
      {m.ControlById(240), {"plate 240", Rect(logoRight, y0 + 15 + 14 + 7, logoRight + 84, y0 + 15 + 14 + 7 + 26)}},
      {m.ControlById(247), {"tabs 247", Rect(nameRight, y0, tabsRight, titleBottom)}},
      {m.ControlById(241), {"tab 241", Rect(nameRight, y0 + 2, nameRight + 90, titleBottom)}},
      {m.ControlById(242), {"tab 242", Rect(nameRight + 90, y0 + 2, nameRight + 180, titleBottom)}},
      {m.ControlById(243), {"tab 243", Rect(nameRight + 180, y0 + 2, tabsRight, titleBottom)}},
      {p.mark, {"mark", Rect(column - 5 - 150, y0 + 13, column - 5, y0 + 13 + 64)}},
      {p.column, {"button column", Rect(column, y0, columnRight, titleBottom)}},
      {p.buttonRow, {"button row", Rect(column, y0, columnRight, y0 + 31)}},
      {m.ControlById(105), {"close 105", Rect(columnRight - 44, y0, columnRight, y0 + 24)}},
      {m.ControlById(zoomed ? 104 : 103),
       {zoomed ? "restore 104" : "maximise 103", Rect(columnRight - 76, y0, columnRight - 44, y0 + 24)}},
      {m.ControlById(102), {"minimise 102", Rect(columnRight - 108, y0, columnRight - 76, y0 + 24)}},
      {m.ControlById(101), {"settings 101", Rect(columnRight - 140, y0, columnRight - 108, y0 + 24)}},
      {m.ControlById(120), {"feedback 120", Rect(columnRight - 173, y0, columnRight - 140, y0 + 24)}},
      {p.searchRow, {"search row", Rect(column, y0 + 31, column + 338, y0 + 62)}},
      {p.field, {"search field", Rect(column, y0 + 31, column + 229, y0 + 62)}},
      {m.ControlById(159), {"combo 159", Rect(column + 29, y0 + 31 + 11, column + 29 + 40, y0 + 62 - 2)}},
      {m.ControlById(111), {"edit 111", Rect(column + 29 + 40 + 10, y0 + 31, column + 29 + 40 + 10 + 148, y0 + 62)}},
      {m.ControlById(112), {"search 112", Rect(column + 229, y0 + 31, column + 229 + 46, y0 + 62)}},
      {m.ControlById(258), {"search 258", Rect(column + 229 + 46, y0 + 31, column + 338, y0 + 62)}},
      {p.body, {"body", Rect(x0, titleBottom, x1, statusTop)}},
      {p.status, {"status bar", Rect(x0, statusTop, x1, y1)}},
      {m.ControlById(107), {"link 107", Rect(x0 + 10, statusTop + 7, x0 + 10 + 50, y1)}},
      {m.ControlById(108), {"blank 108", Rect(x0 + 10 + 50 + 4, statusTop + 7, x0 + 10 + 50 + 4 + 94, y1)}},
      {m.ControlById(255), {"link 255", Rect(x0 + 158, statusTop + 7, x0 + 158 + 50, y1)}},
      {m.ControlById(109), {"link 109", Rect(x0 + 208 + 10, statusTop + 7, x0 + 208 + 10 + 50, y1)}},
      {m.ControlById(135), {"link 135", Rect(x1 - 9 - 102, statusTop + 7, x1 - 9, statusTop + 7 + 15)}},
  };
  return e;
}

// --- The skin in a shown window ----------------------------------------------------------

// Pixel helpers (colours as 0xRRGGBB).
using kimzu_test::Channel;
using kimzu_test::WhiteOver;

// Every channel within |tolerance| of the other's.
inline bool Near(DWORD a, DWORD b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance) return false;
  }
  return true;
}

// Text pixels inside a rectangle. Glyphs are smoothed into the backdrop, so
// a glyph pixel is a mix of the text colour and the backdrop; the backdrop of
// each row is read left of the rectangle (the status bar changes only from
// row to row). A pixel that holds at least half ink is counted as "ink" when
// its channels agree with one mix of the text colour, else as "foreign" (ink
// of another colour).
struct InkCount {
  int ink = 0;
  int foreign = 0;
};

// The rectangle of |control| inside its normal text padding.
inline RECT TextArea(TSControl* control) {
  const RECT r = control->GetRect();
  const RECT p = control->textPadding(TSControl::kTextNormal);
  return RECT{r.left + p.left, r.top + p.top, r.right - p.right, r.bottom - p.bottom};
}

template <typename PixelAt>
InkCount CountInk(PixelAt at, const RECT& r, DWORD color) {
  InkCount count;
  for (int y = r.top; y < r.bottom; ++y) {
    const DWORD backdrop = at(r.left - 3, y);
    // The channel in which the text colour stands out most measures the mix.
    int k = 0;
    for (int shift = 8; shift < 24; shift += 8) {
      if (std::abs(Channel(color, shift) - Channel(backdrop, shift)) >
          std::abs(Channel(color, k) - Channel(backdrop, k))) {
        k = shift;
      }
    }
    const int span = Channel(color, k) - Channel(backdrop, k);
    if (std::abs(span) < 64) continue;  // the colour would not show here
    for (int x = r.left; x < r.right; ++x) {
      const DWORD seen = at(x, y);
      const double mix = static_cast<double>(Channel(seen, k) - Channel(backdrop, k)) / span;
      if (mix < 0.5) continue;
      bool agrees = true;
      for (int shift = 0; shift < 24; shift += 8) {
        const double want = Channel(backdrop, shift) + mix * (Channel(color, shift) - Channel(backdrop, shift));
        if (std::abs(Channel(seen, shift) - want) > 24) agrees = false;
      }
      ++(agrees ? count.ink : count.foreign);
    }
  }
  return count;
}

// The tab images (res/skin images 298-300) hold three 90 x 75 cells:
// selected (white at alpha 70), normal (clear) and hot (white at alpha 35),
// each with an opaque square of the tab's own colour at x 30-60, y 14-44.
const struct TabLook {
  int id;
  DWORD square;
} kTabs[] = {{241, 0x78DC8C}, {242, 0xFFC450}, {243, 0xF08282}};
// --- A picture of the main window ---------------------------------------------------------

// The opaque picture |image| as an RGB PNG.
inline std::string PngOf(const TSImage& image) {
  return kimzu_tools::EncodePng(image.bits, image.width, image.height, kimzu_tools::PngColors::kRgb);
}

// The client pixels of |hwnd| as it shows them now (0x00RRGGBB); null when
// they cannot be read.
inline std::unique_ptr<TSImage> CaptureClient(HWND hwnd) {
  RECT client;
  if (!::GetClientRect(hwnd, &client)) return nullptr;
  std::unique_ptr<TSImage> picture = CreateImage(client.right, client.bottom);
  if (picture == nullptr) return nullptr;
  HDC windowDc = ::GetDC(hwnd);
  HDC dc = ::CreateCompatibleDC(windowDc);
  HGDIOBJ old = ::SelectObject(dc, picture->bitmap);
  const BOOL copied = ::BitBlt(dc, 0, 0, client.right, client.bottom, windowDc, 0, 0, SRCCOPY);
  ::GdiFlush();
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::ReleaseDC(hwnd, windowDc);
  if (!copied) return nullptr;
  for (int i = 0; i < picture->width * picture->height; ++i) picture->bits[i] &= 0x00FFFFFF;
  return picture;
}

// The main window object with its own skin from this program's resources,
// 1022 x 600, its update query stopped; Show sends it the show command with
// the pointer off the window. The window goes with the object, and the quit
// request it posts then is taken off the queue so that later tests' loops do
// not see it.
class ShownMainWindow {
 public:
  ShownMainWindow() {
    TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr));
    window_ = new TSVelmoWnd;
    hwnd_ = window_->Create(nullptr, L"VelmoTV", 0x06CF0000, 0, 0, 0, 1022, 600);
    if (hwnd_ == nullptr) {
      delete window_;  // a failed Create leaves the object to its creator
      window_ = nullptr;
      return;
    }
    ::KillTimer(hwnd_, TSVelmoWnd::kUpdateStartTimer);  // no update query
  }
  ~ShownMainWindow() {
    if (hwnd_ != nullptr && ::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);  // deletes the object
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  ShownMainWindow(const ShownMainWindow&) = delete;
  ShownMainWindow& operator=(const ShownMainWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  TSAnimationManager& manager() { return window_->manager(); }
  TSControl* ById(int id) { return manager().ControlById(id); }

  // The show command, with the pointer off the window: nothing is hot.
  // False when the pointer could not be moved.
  bool Show() {
    const bool away = ::SetCursorPos(1200, 1000) != FALSE;
    ::SendMessageW(hwnd_, WM_COMMAND, TSVelmoWnd::kShowCommand, 0);
    Refresh();
    return away;
  }
  // Handles what is queued (a quit request is dropped) and paints what is due.
  void Refresh() {
    kimzu_test::PumpMessages();
    ::UpdateWindow(hwnd_);
  }
  // Refreshes until |done| holds or a second passes.
  template <typename Done>
  bool RefreshUntil(Done done) {
    return kimzu_test::PumpMessagesUntil(
        [&] {
          ::UpdateWindow(hwnd_);
          return done();
        },
        1000);
  }
  // A left click at (x, y) of |target|'s client area, the pointer moving there first.
  static void Click(HWND target, int x, int y) {
    ::SendMessageW(target, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    ::SendMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ::SendMessageW(target, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }

 private:
  TSVelmoWnd* window_ = nullptr;  // owned by its window once that exists
  HWND hwnd_ = nullptr;
};

}  // namespace main_skin
}  // namespace Tessera
