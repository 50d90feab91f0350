// Tests of the main window's layout and rounded region at its first, its
// minimum and its maximised size, and of its size handler working on the
// skin's tree.
#include "tests/app/MainSkinFixture.h"

namespace Tessera {
namespace main_skin {
namespace {

// --- The main window's layout at three sizes ------------------------------------------------

// Checks that |hwnd|'s window region is its whole |width| x |height| client
// area with the four corners rounded by a 5-pixel ellipse.
void ExpectRoundedRegion(HWND hwnd, int width, int height) {
  HRGN region = ::CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(region, nullptr);
  const int kind = ::GetWindowRgn(hwnd, region);
  EXPECT_EQ(kind, COMPLEXREGION);
  RECT box = {};
  ::GetRgnBox(region, &box);
  const RECT whole = {0, 0, width, height};
  EXPECT_TRUE(::EqualRect(&box, &whole)) << RectOf(box);
  // Just outside and just inside each corner, and the middle of each edge.
  const struct {
    const char* corner;
    POINT outside;
    POINT inside;
  } corners[] = {{"top left", {0, 0}, {2, 2}},
                 {"top right", {width - 1, 0}, {width - 3, 2}},
                 {"bottom left", {0, height - 1}, {2, height - 3}},
                 {"bottom right", {width - 1, height - 1}, {width - 3, height - 3}}};
  for (const auto& c : corners) {
    EXPECT_FALSE(::PtInRegion(region, c.outside.x, c.outside.y)) << c.corner;
    EXPECT_TRUE(::PtInRegion(region, c.inside.x, c.inside.y)) << c.corner;
    // Beside the cut: the edges run straight from 3 pixels off the corner.
    EXPECT_TRUE(::PtInRegion(region, c.outside.x == 0 ? 3 : width - 4, c.outside.y)) << c.corner;
    EXPECT_TRUE(::PtInRegion(region, c.outside.x, c.outside.y == 0 ? 3 : height - 4)) << c.corner;
  }
  // Nothing outside the client area; everything but the 3 x 3 corners inside.
  HRGN rest = ::CreateRectRgn(0, 0, width, height);
  HRGN cut = ::CreateRectRgn(0, 0, 0, 0);
  const POINT cornerAt[] = {{0, 0}, {width - 3, 0}, {0, height - 3}, {width - 3, height - 3}};
  for (const POINT& at : cornerAt) {
    HRGN square = ::CreateRectRgn(at.x, at.y, at.x + 3, at.y + 3);
    ::CombineRgn(rest, rest, square, RGN_DIFF);
    ::DeleteObject(square);
  }
  EXPECT_EQ(::CombineRgn(cut, rest, region, RGN_DIFF), NULLREGION) << "a part of the window lies outside its region";
  HRGN all = ::CreateRectRgn(0, 0, width, height);
  EXPECT_EQ(::CombineRgn(cut, region, all, RGN_DIFF), NULLREGION) << "the region reaches past the window";
  ::DeleteObject(all);
  ::DeleteObject(cut);
  ::DeleteObject(rest);
  ::DeleteObject(region);
}

// The shown main window at 1022 x 600 (its first size), at the minimum
// 950 x 400 and maximised on the screen: every element where the layout
// rules put it, the window region rounded at every size.
TEST(MainWindowSize, LayoutAndRoundedRegionAtThreeSizes) {
  ShownMainWindow main;
  const HWND hwnd = main.hwnd();
  ASSERT_NE(hwnd, nullptr);
  ASSERT_TRUE(main.Show());
  TSContainer* root = dynamic_cast<TSContainer*>(main.ById(216));
  ASSERT_NE(root, nullptr);
  RECT work = {};
  ASSERT_TRUE(::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  const struct {
    const char* name;
    int width, height;  // 0: maximised
  } sizes[] = {{"1022 x 600", 1022, 600}, {"minimum", 950, 400}, {"maximised", 0, 0}, {"restored", 1022, 600}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.name);
    if (size.width == 0) {
      // Maximised by the system: sized and placed from the window's answer
      // to WM_GETMINMAXINFO, then laid out and painted. Only the paint is
      // let through here: without a window manager on the test display the
      // X server later reports the window's old size back, which no
      // desktop does.
      ::ShowWindow(hwnd, SW_MAXIMIZE);
      ::UpdateWindow(hwnd);
    } else {
      if (::IsZoomed(hwnd)) ::ShowWindow(hwnd, SW_RESTORE);
      ::SetWindowPos(hwnd, nullptr, 0, 0, size.width, size.height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
      main.Refresh();
    }
    RECT client, window;
    ::GetClientRect(hwnd, &client);
    ::GetWindowRect(hwnd, &window);
    const RECT inset = root->Inset();
    if (size.width == 0) {
      // Maximised: the window starts its sizing frame before the work
      // area's top-left corner, and the root's inset takes back on each side
      // what lies beyond the work area, no more.
      EXPECT_TRUE(::IsZoomed(hwnd));
      const int frame = work.left - window.left;
      EXPECT_GT(frame, 0);
      EXPECT_EQ(window.top, work.top - frame);
      // The maximum track size is the work area plus the frame once.
      EXPECT_EQ(window.right, work.right);
      EXPECT_EQ(window.bottom, work.bottom);
      EXPECT_EQ(inset.left, frame);
      EXPECT_EQ(inset.top, frame);
      EXPECT_EQ(inset.right, 0);
      EXPECT_EQ(inset.bottom, 0);
      EXPECT_FALSE(main.ById(103)->IsVisible());
      EXPECT_TRUE(main.ById(104)->IsVisible());
    } else {
      EXPECT_FALSE(::IsZoomed(hwnd));
      EXPECT_EQ(client.right, size.width);
      EXPECT_EQ(client.bottom, size.height);
      EXPECT_EQ(inset.left + inset.top + inset.right + inset.bottom, 0);
      EXPECT_TRUE(main.ById(103)->IsVisible());
      EXPECT_FALSE(main.ById(104)->IsVisible());
    }
    // No native frame: the client area is the whole window.
    EXPECT_EQ(client.right, window.right - window.left);
    EXPECT_EQ(client.bottom, window.bottom - window.top);
    const RECT rootRect = root->GetRect();
    EXPECT_TRUE(::EqualRect(&rootRect, &client)) << RectOf(rootRect);
    for (const auto& e : ExpectedLayout(main.manager(), client.right, client.bottom, inset)) {
      ASSERT_NE(e.first, nullptr) << e.second.name;
      const RECT got = e.first->GetRect();
      EXPECT_TRUE(::EqualRect(&got, &e.second.rect))
          << e.second.name << ": " << RectOf(got) << ", wanted " << RectOf(e.second.rect);
    }
    ExpectRoundedRegion(hwnd, client.right, client.bottom);
  }
}

// The window cannot be made smaller than the skin's minimum of 950 x 400.
TEST(MainWindowSize, CannotBeSizedBelowTheMinimum) {
  ShownMainWindow main;
  const HWND hwnd = main.hwnd();
  ASSERT_NE(hwnd, nullptr);
  MINMAXINFO info = {};
  info.ptMaxTrackSize = {5000, 5000};
  ::SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 950);
  EXPECT_EQ(info.ptMinTrackSize.y, 400);
  const struct {
    int width, height;
    int wantWidth, wantHeight;
  } tries[] = {{600, 300, 950, 400}, {949, 399, 950, 400}, {100, 800, 950, 800}, {1000, 10, 1000, 400},
               {950, 400, 950, 400}, {1100, 700, 1100, 700}};
  for (const auto& t : tries) {
    ::SetWindowPos(hwnd, nullptr, 0, 0, t.width, t.height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    main.Refresh();
    RECT r;
    ::GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.right - r.left, t.wantWidth) << t.width << " x " << t.height;
    EXPECT_EQ(r.bottom - r.top, t.wantHeight) << t.width << " x " << t.height;
    ExpectRoundedRegion(hwnd, t.wantWidth, t.wantHeight);
  }
}

// The main window's size handler on the real skin.
TEST(MainWindowSize, MaximiseAndRestoreSwapTheButtonsAndSetTheInset) {
  TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr));
  TSVelmoWnd* window = new TSVelmoWnd;
  const HWND hwnd = window->Create(nullptr, L"VelmoTV", 0x06CF0000, 0, 0, 0, 1022, 600);
  ASSERT_NE(hwnd, nullptr);
  TSAnimationManager& manager = window->manager();
  TSContainer* root = static_cast<TSContainer*>(manager.ControlById(216)->CastTo(kTypeContainer));
  ASSERT_NE(root, nullptr);
  TSControl* maximize = manager.ControlById(103);
  TSControl* restore = manager.ControlById(104);
  // The inset takes back on each side what lies beyond the work area:
  // placed past it by 2, 1, 1 and 1 pixels, and as the maximum track size
  // ends a maximised window, at the right and bottom edges.
  RECT work = {};
  ASSERT_TRUE(::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  const struct {
    RECT beyond;  // how far the window passes each edge of the work area
  } places[] = {{{2, 1, 1, 1}}, {{3, 3, 0, 0}}};
  RECT inset = {};
  for (const auto& p : places) {
    const RECT want = {work.left - p.beyond.left, work.top - p.beyond.top, work.right + p.beyond.right,
                       work.bottom + p.beyond.bottom};
    ::SetWindowPos(hwnd, nullptr, want.left, want.top, want.right - want.left, want.bottom - want.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    RECT got = {};
    ::GetWindowRect(hwnd, &got);
    ASSERT_TRUE(::EqualRect(&got, &want)) << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    ::SendMessageW(hwnd, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(want.right - want.left, want.bottom - want.top));
    EXPECT_FALSE(maximize->IsVisible());
    EXPECT_TRUE(restore->IsVisible());
    inset = root->Inset();
    EXPECT_EQ(inset.left, p.beyond.left);
    EXPECT_EQ(inset.top, p.beyond.top);
    EXPECT_EQ(inset.right, p.beyond.right);
    EXPECT_EQ(inset.bottom, p.beyond.bottom);
  }
  ::SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(1022, 600));
  EXPECT_TRUE(maximize->IsVisible());
  EXPECT_FALSE(restore->IsVisible());
  inset = root->Inset();
  EXPECT_EQ(inset.left + inset.top + inset.right + inset.bottom, 0);
  // The window object goes with its window; the quit request it posts is
  // taken off the queue so that later tests' loops do not see it.
  ::DestroyWindow(hwnd);
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

}  // namespace
}  // namespace main_skin
}  // namespace Tessera
