// Tests of TSDrawWnd: the snapshot of a real native window, stretched, with
// children painted over it, and windows without a client area.
#include "ui/controls/DrawWnd.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/ui/core/TestControls.h"

namespace Tessera {
namespace {

using testing::Canvas;

// The colour the source windows paint their right half with (a window property).
const wchar_t kRightColour[] = L"KimzuDrawWndTestRight";

LRESULT CALLBACK HalvesProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd, &ps);
    RECT client;
    ::GetClientRect(hwnd, &client);
    RECT left = client;
    // Integer halving splits the client area: a width of 40 gives red columns 0 to 19 and the
    // other colour on 20 to 39, while a width of 41 gives the right half 21 columns.
    left.right = client.right / 2;
    RECT right = client;
    right.left = left.right;
    HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0));
    // The property holds a COLORREF packed into a handle-sized value and unpacked through
    // UINT_PTR, so SetRight can change the colour without a member field.
    HBRUSH other = ::CreateSolidBrush(static_cast<COLORREF>(reinterpret_cast<UINT_PTR>(::GetPropW(hwnd, kRightColour))));
    ::FillRect(dc, &left, red);
    ::FillRect(dc, &right, other);
    ::DeleteObject(red);
    ::DeleteObject(other);
    ::EndPaint(hwnd, &ps);
    return 0;
  }
  // Claiming the background erased stops the default erase, so WM_PAINT alone decides every client
  // pixel.
  if (message == WM_ERASEBKGND) return 1;
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// A popup whose client area is red on the left and |right| on the right.
class HalvesWindow {
 public:
  // The class is registered on each construction, and later calls return zero because the class
  // already exists, yet CreateWindowExW still finds it. A WS_POPUP window has no frame, so its
  // client area is exactly width by height: 40 by 20 gives a 40 by 20 snapshot, and 0 by 0 gives
  // an empty one.
  HalvesWindow(int width, int height, COLORREF right) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &HalvesProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KimzuDrawWndTestHalves";
    ::RegisterClassW(&wc);
    hwnd_ = ::CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP, 300, 300, width, height, nullptr,
                              nullptr, wc.hInstance, nullptr);
    // GdiFlush runs after UpdateWindow so that queued GDI drawing has finished before any snapshot
    // reads the window.
    SetRight(right);
    ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    ::UpdateWindow(hwnd_);
    ::GdiFlush();
  }
  // The property is removed before the window is destroyed, because Windows expects window
  // properties to be removed before destruction.
  ~HalvesWindow() {
    ::RemovePropW(hwnd_, kRightColour);
    ::DestroyWindow(hwnd_);
  }
  HalvesWindow(const HalvesWindow&) = delete;
  HalvesWindow& operator=(const HalvesWindow&) = delete;
  // UpdateWindow repaints synchronously, so the window already shows the new colour when this
  // returns.
  void SetRight(COLORREF right) {
    ::SetPropW(hwnd_, kRightColour, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(right)));
    ::InvalidateRect(hwnd_, nullptr, FALSE);
    ::UpdateWindow(hwnd_);
  }
  HWND hwnd() const { return hwnd_; }

 private:
  HWND hwnd_ = nullptr;
};

TEST(DrawWnd, SnapshotOfTheClientAreaIsStretchedAndKeptAsItWas) {
  HalvesWindow source(40, 20, RGB(0, 255, 0));
  TSDrawWnd draw;
  draw.SetNativeWindow(source.hwnd());
  ASSERT_TRUE(draw.HasSnapshot());
  EXPECT_EQ(draw.SnapshotSize().cx, 40);
  EXPECT_EQ(draw.SnapshotSize().cy, 20);
  EXPECT_EQ(draw.SnapshotSource(), source.hwnd());
  EXPECT_EQ(draw.nativeWindow(), nullptr);  // a picture, not a hosted window
  // The source changes afterwards: the snapshot keeps the moment of the call.
  source.SetRight(RGB(0, 0, 255));
  // The 80 by 40 rectangle maps source columns 0 to 19 onto 10 to 49 and columns 20 to 39 onto 50
  // to 89.
  draw.Place(10, 10, 90, 50);  // twice the source's size
  Canvas canvas(100, 60);
  draw.Paint(canvas.dc(), RECT{0, 0, 100, 60});
  // The probe at 89,49 is still green although the source is now blue, and pixels outside the
  // placed rectangle stay 0 on the black canvas.
  struct Probe {
    int x, y;
    DWORD color;
  } const probes[] = {{10, 10, 0xFF0000}, {49, 49, 0xFF0000}, {50, 10, 0x00FF00}, {89, 49, 0x00FF00},
                      {5, 5, 0}, {95, 55, 0}};
  for (const Probe& p : probes) EXPECT_EQ(canvas.At(p.x, p.y), p.color) << p.x << "," << p.y;

  // A new window replaces the snapshot.
  HalvesWindow bigger(60, 30, RGB(0, 0, 255));
  // The 60 by 30 source is stretched into the same 80 by 40 rectangle, so its blue right half
  // covers x 50 to 89.
  draw.SetNativeWindow(bigger.hwnd());
  EXPECT_EQ(draw.SnapshotSize().cx, 60);
  draw.Paint(canvas.dc(), RECT{0, 0, 100, 60});
  EXPECT_EQ(canvas.At(89, 49), 0x0000FFu);
}

TEST(DrawWnd, ChildrenPaintOverTheSnapshot) {
  HalvesWindow source(40, 20, RGB(0, 255, 0));
  TSDrawWnd draw;
  TSControl* child = new TSControl;
  child->SetAttribute(L"normalbkcolor", L"#ff123456");
  child->SetAttribute(L"width", L"10");
  // The child is painted after the snapshot, so its colour wins at x 5, while x 15 and 30 still
  // show the source's halves.
  draw.SetLayoutKind(1);  // a row: the child takes its 10 pixels on the left
  draw.AddChild(child);
  draw.SetNativeWindow(source.hwnd());
  draw.Place(0, 0, 40, 20);
  Canvas canvas(40, 20);
  draw.Paint(canvas.dc(), RECT{0, 0, 40, 20});
  EXPECT_EQ(canvas.At(5, 5), 0x123456u);  // the child
  EXPECT_EQ(canvas.At(15, 5), 0xFF0000u);  // the snapshot beside it
  EXPECT_EQ(canvas.At(30, 5), 0x00FF00u);
}

TEST(DrawWnd, NoClientAreaOrNoWindowKeepsNoSnapshotAndLeaksNothing) {
  HalvesWindow source(40, 20, RGB(0, 255, 0));
  HalvesWindow empty(0, 0, RGB(0, 255, 0));
  RECT client;
  ASSERT_TRUE(::GetClientRect(empty.hwnd(), &client));
  ASSERT_TRUE(::IsRectEmpty(&client));
  // The count is taken before the scope, and both source windows outlive it, so any bitmap a
  // replaced, emptied or destroyed snapshot fails to release shows as a difference here.
  const DWORD objects = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
  {
    TSDrawWnd draw;
    for (int i = 0; i < 10; ++i) {
      draw.SetNativeWindow(source.hwnd());
      ASSERT_TRUE(draw.HasSnapshot());
      draw.SetNativeWindow(empty.hwnd());
      EXPECT_FALSE(draw.HasSnapshot()) << i;
      EXPECT_EQ(draw.SnapshotSize().cx, 0);
    }
    draw.SetNativeWindow(source.hwnd());
    draw.SetNativeWindow(nullptr);
    EXPECT_FALSE(draw.HasSnapshot());
    draw.Place(0, 0, 20, 20);
    Canvas canvas(20, 20);
    draw.Paint(canvas.dc(), RECT{0, 0, 20, 20});
    // With no snapshot, nothing is drawn and the canvas keeps 0.
    EXPECT_EQ(canvas.At(10, 10), 0u);
    // The snapshot left here must be released by the destructor for the count to match.
    draw.SetNativeWindow(source.hwnd());
  }
  EXPECT_EQ(::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS), objects);
}

TEST(DrawWnd, APictureOfAWindowIsNeitherGivenItsFocusNorItsKeys) {
  HalvesWindow source(40, 20, RGB(0, 255, 0));
  testing::TestWindow window;
  const HWND hwnd = window.Create(nullptr, L"draw", WS_POPUP, 0, 100, 100, 200, 100);
  ASSERT_NE(hwnd, nullptr);
  std::unique_ptr<testing::TestContainer> root(new testing::TestContainer);
  TSDrawWnd* draw = testing::AddChild<TSDrawWnd>(root.get(), 10, 10, 80, 40);
  window.manager().AttachRoot(std::move(root));
  window.manager().AddNotifySink(&window);
  draw->SetNativeWindow(source.hwnd());
  ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  ::UpdateWindow(hwnd);
  // The focus going to the source window is not the focus of a control here.
  LRESULT result = 0;
  // The focus leaving for the source window must not focus the draw control, since it hosts no
  // native window.
  window.manager().HandleWindowMessage(WM_KILLFOCUS, reinterpret_cast<WPARAM>(source.hwnd()), 0, result);
  EXPECT_EQ(window.manager().FocusedControl(), nullptr);
  EXPECT_FALSE(draw->IsFocused());
  ::DestroyWindow(hwnd);
}

TEST(DrawWnd, TypeIsTheContainers) {
  TSDrawWnd draw;
  EXPECT_EQ(draw.TypeCode(), 4);
  // Only code 4 and code 1 give a non-null cast; every other code from 0 to 20 gives null.
  for (int code = 0; code <= 20; ++code) EXPECT_EQ(draw.CastTo(code) != nullptr, code == 4 || code == 1) << code;
}

}  // namespace
}  // namespace Tessera
