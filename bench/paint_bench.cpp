// Measures painting a skin of many controls (nine-grid images, translucent
// fills, text) at 1022 x 600 against the floor of one FillRect plus one
// BitBlt of the same area, and a single 90 x 75 control region against the
// floor of that region. Controls are placed on a grid by their fixed
// positions; the figure "place" is that placement, for 60 and 600 controls.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "ui/controls/Container.h"
#include "ui/core/Image.h"
#include "ui/core/ResourceCache.h"

namespace {

using namespace Tessera;

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  ::QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / frequency.QuadPart;
}

// A skin of |count| controls in 90 x 75 cells.
std::unique_ptr<TSContainer> MakeSkin(int count) {
  std::unique_ptr<TSContainer> root(new TSContainer);
  root->SetAttribute(L"normalbkcolor", L"#ffe8eef5");
  for (int i = 0; i < count; ++i) {
    TSControl* c = new TSControl;
    c->ApplyAttributes(L"bknormalimage=\"file='bench-frame' corner='3,3,3,3'\" normalbkcolor=\"#802685d1\" "
                       L"text=\"控件 " + std::to_wstring(i) + L" text\" align=\"center vcen singleline\"");
    c->SetFixedX((i % 11) * 92);
    c->SetFixedY((i / 11) % 8 * 75);
    c->SetFixedWidth(90);
    c->SetFixedHeight(75);
    root->AddChild(c);
  }
  return root;
}

double Place(TSContainer* root) {
  const double t0 = Now();
  root->Place(0, 0, 1022, 600);
  for (int i = 0; i < root->ChildCount(); ++i) {
    TSControl* c = root->ChildAt(i);
    c->Place(c->GetFixedX(), c->GetFixedY(), c->GetFixedX() + c->GetFixedWidth(), c->GetFixedY() + c->GetFixedHeight());
  }
  return Now() - t0;
}

}  // namespace

int main() {
  // The nine-grid image: a 12 x 12 frame, kept in the image cache.
  std::unique_ptr<TSImage> frame = CreateImage(12, 12);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      frame->bits[y * 12 + x] = (x < 3 || y < 3 || x > 8 || y > 8) ? 0xFF00234B : 0x80FFFFFF;
    }
  }
  frame->hasAlpha = true;
  TSResourceCache::Instance().AddImage(L"bench-frame", std::move(frame));

  std::unique_ptr<TSImage> target = CreateImage(1022, 600);
  std::unique_ptr<TSImage> window = CreateImage(1022, 600);
  HDC dc = ::CreateCompatibleDC(nullptr);
  HDC windowDc = ::CreateCompatibleDC(nullptr);
  ::SelectObject(dc, target->bitmap);
  ::SelectObject(windowDc, window->bitmap);

  std::unique_ptr<TSContainer> small = MakeSkin(60);
  std::unique_ptr<TSContainer> large = MakeSkin(600);
  const int kRuns = 20;
  double place60 = 0, place600 = 0;
  for (int i = 0; i < kRuns; ++i) {
    place60 += Place(small.get());
    place600 += Place(large.get());
  }
  place60 /= kRuns;
  place600 /= kRuns;

  const RECT all = {0, 0, 1022, 600};
  const RECT cell = {92, 75, 182, 150};
  double full = 1e9, floor = 1e9, region = 1e9, regionFloor = 1e9;
  HBRUSH brush = ::CreateSolidBrush(RGB(0xE8, 0xEE, 0xF5));
  for (int i = 0; i < kRuns; ++i) {
    double t0 = Now();
    small->Paint(dc, all);
    ::BitBlt(windowDc, 0, 0, 1022, 600, dc, 0, 0, SRCCOPY);
    ::GdiFlush();
    full = std::min(full, Now() - t0);

    t0 = Now();
    ::FillRect(dc, &all, brush);
    ::BitBlt(windowDc, 0, 0, 1022, 600, dc, 0, 0, SRCCOPY);
    ::GdiFlush();
    floor = std::min(floor, Now() - t0);

    t0 = Now();
    small->Paint(dc, cell);
    ::BitBlt(windowDc, cell.left, cell.top, 90, 75, dc, cell.left, cell.top, SRCCOPY);
    ::GdiFlush();
    region = std::min(region, Now() - t0);

    t0 = Now();
    ::FillRect(dc, &cell, brush);
    ::BitBlt(windowDc, cell.left, cell.top, 90, 75, dc, cell.left, cell.top, SRCCOPY);
    ::GdiFlush();
    regionFloor = std::min(regionFloor, Now() - t0);
  }
  ::DeleteObject(brush);

  std::printf("controls: 60 (1022 x 600, nine-grid images, translucent fills, text)\n");
  std::printf("place 60 controls:      %9.3f ms\n", place60 * 1000);
  std::printf("place 600 controls:     %9.3f ms  (x%.1f for 10x the controls)\n", place600 * 1000, place600 / place60);
  std::printf("full paint:             %9.3f ms  (%.0f frames per second)\n", full * 1000, 1 / full);
  std::printf("floor (FillRect+BitBlt):%9.3f ms  full paint = %.1f x floor (target 10)\n", floor * 1000, full / floor);
  std::printf("90 x 75 region:         %9.3f ms\n", region * 1000);
  std::printf("region floor:           %9.3f ms  region = %.1f x floor (target 1.5)\n", regionFloor * 1000,
              region / regionFloor);
  ::DeleteDC(dc);
  ::DeleteDC(windowDc);
  return 0;
}
