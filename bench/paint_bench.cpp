// Measures building, laying out and painting a skin of many controls
// (nine-grid images, translucent fills, text) at 1022 x 600: the paint
// against the floor of one FillRect plus one BitBlt of the same area, and a
// single 90 x 75 control region against the floor of that region. Build and
// layout are timed for 60 and 600 controls (layout should grow linearly).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/BenchClock.h"
#include "ui/controls/Container.h"
#include "ui/core/AnimationManager.h"
#include "ui/core/Image.h"
#include "ui/core/ResourceCache.h"
#include "ui/controls/Tags.h"
#include "ui/core/SkinBuilder.h"

namespace {

using namespace Tessera;

// A skin document of |count| controls in rows of ten 90 x 75 cells: a
// vertical layout of horizontal layouts, each control with a nine-grid
// image, a translucent fill and a line of text.
std::string SkinText(int count) {
  std::string xml = "<Window size=\"1022,600\"><VerticalLayout normalbkcolor=\"#ffe8eef5\" childpadding=\"0\">";
  for (int i = 0; i < count; ++i) {
    if (i % 10 == 0) xml += "<HorizontalLayout height=\"75\" childpadding=\"2\">";
    xml += "<Control width=\"90\" bknormalimage=\"file='bench-frame' corner='3,3,3,3'\" normalbkcolor=\"#802685d1\" "
           "text=\"\xE6\x8E\xA7\xE4\xBB\xB6 " + std::to_string(i) + " text\" align=\"center vcen singleline\"/>";
    if (i % 10 == 9 || i == count - 1) xml += "</HorizontalLayout>";
  }
  return xml + "</VerticalLayout></Window>";
}

// Builds the skin of |count| controls; |seconds| receives the build time.
std::unique_ptr<TSControl> Build(TSAnimationManager* manager, int count, double* seconds) {
  const std::string text = SkinText(count);
  TSSkinBuilder builder(ControlTags());
  TSDialogBuilderCallbackEx callback;
  const double t0 = BenchNow();
  std::unique_ptr<TSControl> root = builder.BuildSkinFromText(manager, &callback, text, std::string());
  *seconds = BenchNow() - t0;
  return root;
}

// Lays out the whole tree (every container places its children).
double Place(TSControl* root) {
  const double t0 = BenchNow();
  root->Place(0, 0, 1022, 600);
  return BenchNow() - t0;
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

  TSAnimationManager manager;
  double build60 = 0, build600 = 0;
  std::unique_ptr<TSControl> small = Build(&manager, 60, &build60);
  TSAnimationManager largeManager;
  std::unique_ptr<TSControl> large = Build(&largeManager, 600, &build600);
  if (!small || !large) {
    std::fprintf(stderr, "the benchmark skin did not build\n");
    return 1;
  }
  const int kRuns = 20;
  double place60 = 1e9, place600 = 1e9;
  for (int i = 0; i < kRuns; ++i) {
    place60 = std::min(place60, Place(small.get()));
    place600 = std::min(place600, Place(large.get()));
  }

  const RECT all = {0, 0, 1022, 600};
  const RECT cell = {92, 75, 182, 150};  // the second control of the second row
  double full = 1e9, floor = 1e9, region = 1e9, regionFloor = 1e9;
  HBRUSH brush = ::CreateSolidBrush(RGB(0xE8, 0xEE, 0xF5));
  for (int i = 0; i < kRuns; ++i) {
    double t0 = BenchNow();
    small->Paint(dc, all);
    ::BitBlt(windowDc, 0, 0, 1022, 600, dc, 0, 0, SRCCOPY);
    ::GdiFlush();
    full = std::min(full, BenchNow() - t0);

    t0 = BenchNow();
    ::FillRect(dc, &all, brush);
    ::BitBlt(windowDc, 0, 0, 1022, 600, dc, 0, 0, SRCCOPY);
    ::GdiFlush();
    floor = std::min(floor, BenchNow() - t0);

    t0 = BenchNow();
    small->Paint(dc, cell);
    ::BitBlt(windowDc, cell.left, cell.top, 90, 75, dc, cell.left, cell.top, SRCCOPY);
    ::GdiFlush();
    region = std::min(region, BenchNow() - t0);

    t0 = BenchNow();
    ::FillRect(dc, &cell, brush);
    ::BitBlt(windowDc, cell.left, cell.top, 90, 75, dc, cell.left, cell.top, SRCCOPY);
    ::GdiFlush();
    regionFloor = std::min(regionFloor, BenchNow() - t0);
  }
  ::DeleteObject(brush);

  std::printf("skin: rows of ten controls in layouts (nine-grid images, translucent fills, text), 1022 x 600\n");
  std::printf("build 60 controls:      %9.3f ms\n", build60 * 1000);
  std::printf("build 600 controls:     %9.3f ms  (x%.1f for 10x the controls)\n", build600 * 1000, build600 / build60);
  std::printf("layout 60 controls:     %9.3f ms\n", place60 * 1000);
  std::printf("layout 600 controls:    %9.3f ms  (x%.1f for 10x the controls; linear is x10)\n", place600 * 1000,
              place600 / place60);
  std::printf("full paint:             %9.3f ms  (%.0f frames per second)\n", full * 1000, 1 / full);
  std::printf("floor (FillRect+BitBlt):%9.3f ms  full paint = %.1f x floor (target 10)\n", floor * 1000, full / floor);
  std::printf("90 x 75 region:         %9.3f ms\n", region * 1000);
  std::printf("region floor:           %9.3f ms  region = %.1f x floor (target 1.5)\n", regionFloor * 1000,
              region / regionFloor);
  ::DeleteDC(dc);
  ::DeleteDC(windowDc);
  return 0;
}
