// Measures building, laying out and painting a skin of many controls at
// 1022 x 600 (nine-grid images, translucent fills, borders, text, and a
// translucent border round the window-sized layout) against a floor that
// issues the same GDI calls directly: the same blits of the already decoded
// image (same source and destination rectangles, same blend), the same
// fills, borders and text calls, with nothing else around them. The floor's
// call list is read from the laid-out tree: per control what its paint needs
// (a fill, the nine pieces, a text draw, a border), and for a region only the
// calls that reach it. Build and layout are timed for 60 and 600 controls.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "ui/controls/Container.h"
#include "ui/controls/Tags.h"
#include "ui/core/AnimationManager.h"
#include "ui/core/Image.h"
#include "ui/core/Render.h"
#include "ui/core/ResourceCache.h"
#include "ui/core/SkinBuilder.h"

namespace {

using namespace Tessera;

const int kWidth = 1022;
const int kHeight = 600;
const DWORD kControlBorder = 0xFF00234B;  // opaque, 1 pixel
const DWORD kWindowBorder = 0x80C03030;   // translucent, 2 pixels, round the whole layout
const RECT kCorner = {3, 3, 3, 3};

// A skin document of |count| controls in rows of ten 90 x 75 cells: a
// vertical layout (opaque fill, translucent border) of horizontal layouts,
// each control with a nine-grid image, a translucent fill, a border and a
// line of text.
std::string SkinText(int count) {
  std::string xml = "<Window size=\"1022,600\"><VerticalLayout normalbkcolor=\"#ffe8eef5\" childpadding=\"0\" "
                    "bordercolor=\"#80c03030\" bordersize=\"2\">";
  for (int i = 0; i < count; ++i) {
    if (i % 10 == 0) xml += "<HorizontalLayout height=\"75\" childpadding=\"2\">";
    xml += "<Control width=\"90\" bknormalimage=\"file='bench-frame' corner='3,3,3,3'\" normalbkcolor=\"#802685d1\" "
           "bordercolor=\"#ff00234b\" bordersize=\"1\" "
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
  root->Place(0, 0, kWidth, kHeight);
  return BenchNow() - t0;
}

TSControl* Collect(TSControl* control, void* data) {
  static_cast<std::vector<TSControl*>*>(data)->push_back(control);
  return nullptr;
}

// Every visible control of the tree, parents before children, in paint order.
std::vector<TSControl*> PaintOrder(TSControl* root) {
  std::vector<TSControl*> all;
  root->Find(&Collect, &all, 0x80000001);
  return all;
}

bool Meets(const RECT& a, const RECT& b) {
  RECT r;
  return ::IntersectRect(&r, &a, &b) != FALSE;
}

// The floor: GDI objects made once, and the call list of one paint.
class Floor {
 public:
  // |frame| is copied: a bitmap can be selected into one DC only, and the
  // library's own paint selects the cached one while it draws.
  Floor(TSAnimationManager* manager, const TSImage& frame) : frame_(CreateImage(frame.width, frame.height)) {
    std::copy(frame.bits, frame.bits + frame.width * frame.height, frame_->bits);
    TSFont* font = manager->GetFont(std::wstring());
    font_ = font != nullptr ? font->handle : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    imageDc_ = ::CreateCompatibleDC(nullptr);
    ::SelectObject(imageDc_, frame_->bitmap);
    pixel_ = CreateImage(1, 1);
    pixelDc_ = ::CreateCompatibleDC(nullptr);
    ::SelectObject(pixelDc_, pixel_->bitmap);
    pen_ = ::CreatePen(PS_INSIDEFRAME, 1, ToColorRef(kControlBorder));
  }
  ~Floor() {
    ::DeleteDC(imageDc_);
    ::DeleteDC(pixelDc_);
    ::DeleteObject(pen_);
  }

  // One kind of call, so that each kind can be timed on its own.
  enum Kind { kFills = 1, kImages = 2, kTexts = 4, kBorders = 8, kAll = 15 };

  // Issues the calls of |controls| that reach |area|, in paint order.
  void Paint(HDC dc, const std::vector<TSControl*>& controls, const RECT& area, int kinds) {
    // Text and borders that reach beyond the area are drawn only inside it,
    // as the least a region repaint must do.
    const int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    ::SetStretchBltMode(dc, COLORONCOLOR);
    for (TSControl* c : controls) {
      const RECT rect = c->GetRect();
      RECT part;
      if (!::IntersectRect(&part, &rect, &area)) continue;
      const DWORD back = c->backColor(TSControl::kImgNormal);
      if ((kinds & kFills) && back != 0) Fill(dc, part, back);
      if ((kinds & kImages) && !c->backImage(TSControl::kImgNormal).empty()) NineGrid(dc, rect, area);
      if ((kinds & kTexts) && !c->GetText().empty()) Text(dc, rect, c->GetText(), c->textStyle());
      if ((kinds & kBorders) && c->borderColor() != 0) Border(dc, rect, area, c->borderSize(), c->borderColor());
    }
    ::RestoreDC(dc, saved);
  }

 private:
  // A fill: ExtTextOut for an opaque colour, else the 1 x 1 pixel stretched with constant alpha.
  void Fill(HDC dc, const RECT& r, DWORD argb) {
    if ((argb >> 24) == 0xFF) {
      ::SetBkColor(dc, ToColorRef(argb));
      ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
      return;
    }
    pixel_->bits[0] = 0xFF000000 | (argb & 0x00FFFFFF);
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, static_cast<BYTE>(argb >> 24), 0};
    ::AlphaBlend(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, pixelDc_, 0, 0, 1, 1, blend);
  }

  // The nine pieces of the frame (per-pixel alpha), each only when it meets |area|.
  void NineGrid(HDC dc, const RECT& d, const RECT& area) {
    const RECT& c = kCorner;
    const int sw = frame_->width, sh = frame_->height;
    const int dx[4] = {d.left, d.left + c.left, d.right - c.right, d.right};
    const int dy[4] = {d.top, d.top + c.top, d.bottom - c.bottom, d.bottom};
    const int sx[4] = {0, c.left, sw - c.right, sw};
    const int sy[4] = {0, c.top, sh - c.bottom, sh};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    for (int j = 0; j < 3; ++j) {
      for (int i = 0; i < 3; ++i) {
        const RECT piece = {dx[i], dy[j], dx[i + 1], dy[j + 1]};
        if (!Meets(piece, area)) continue;
        ::AlphaBlend(dc, dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j], imageDc_, sx[i], sy[j],
                     sx[i + 1] - sx[i], sy[j + 1] - sy[j], blend);
      }
    }
  }

  void Text(HDC dc, RECT r, const std::wstring& text, unsigned style) {
    HGDIOBJ old = ::SelectObject(dc, font_);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, style | DT_NOPREFIX);
    ::SelectObject(dc, old);
  }

  // An opaque border is one Rectangle with the kept pen; a translucent one
  // is its four strips, each the 1 x 1 pixel stretched with constant alpha.
  void Border(HDC dc, const RECT& r, const RECT& area, int width, DWORD argb) {
    if ((argb >> 24) == 0xFF) {
      HGDIOBJ oldPen = ::SelectObject(dc, pen_);
      HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(HOLLOW_BRUSH));
      ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
      ::SelectObject(dc, oldBrush);
      ::SelectObject(dc, oldPen);
      return;
    }
    const RECT strips[4] = {{r.left, r.top, r.right, r.top + width},
                            {r.left, r.bottom - width, r.right, r.bottom},
                            {r.left, r.top + width, r.left + width, r.bottom - width},
                            {r.right - width, r.top + width, r.right, r.bottom - width}};
    for (const RECT& s : strips) {
      RECT part;
      if (::IntersectRect(&part, &s, &area)) Fill(dc, part, argb);
    }
  }

  std::unique_ptr<TSImage> frame_;
  HFONT font_;
  HDC imageDc_;
  std::unique_ptr<TSImage> pixel_;
  HDC pixelDc_;
  HPEN pen_;
};

// One frame: paint |area| into |dc|, copy it to the window, wait for GDI.
template <typename F>
double Frame(HDC dc, HDC windowDc, const RECT& area, F paint) {
  const double t0 = BenchNow();
  paint();
  ::BitBlt(windowDc, area.left, area.top, area.right - area.left, area.bottom - area.top, dc, area.left, area.top,
           SRCCOPY);
  ::GdiFlush();
  return BenchNow() - t0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Times one kind of call over all controls, in our paint and in the floor.
template <typename Ours, typename Theirs>
void CompareKind(const char* name, int runs, Ours ours, Theirs floor) {
  double a = 1e9, b = 1e9;
  for (int i = 0; i < runs; ++i) {
    double t0 = BenchNow();
    ours();
    ::GdiFlush();
    a = std::min(a, BenchNow() - t0);
    t0 = BenchNow();
    floor();
    ::GdiFlush();
    b = std::min(b, BenchNow() - t0);
  }
  std::printf("  %-24s ours %8.3f ms  floor %8.3f ms  (%.2f x)\n", name, a * 1000, b * 1000, a / b);
}

}  // namespace

int main() {
  // The nine-grid image: a 12 x 12 frame, kept in the image cache.
  {
    std::unique_ptr<TSImage> frame = CreateImage(12, 12);
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 12; ++x) {
        frame->bits[y * 12 + x] = (x < 3 || y < 3 || x > 8 || y > 8) ? 0xFF00234B : 0x80FFFFFF;
      }
    }
    frame->hasAlpha = true;
    TSResourceCache::Instance().AddImage(L"bench-frame", std::move(frame));
  }
  TSImage* frame = TSResourceCache::Instance().GetFileImage(L"bench-frame", false);

  std::unique_ptr<TSImage> target = CreateImage(kWidth, kHeight);
  std::unique_ptr<TSImage> window = CreateImage(kWidth, kHeight);
  HDC dc = ::CreateCompatibleDC(nullptr);
  HDC windowDc = ::CreateCompatibleDC(nullptr);
  ::SelectObject(dc, target->bitmap);
  ::SelectObject(windowDc, window->bitmap);

  TSAnimationManager manager;
  double build60 = 0, build600 = 0;
  std::unique_ptr<TSControl> small = Build(&manager, 60, &build60);
  TSAnimationManager largeManager;
  std::unique_ptr<TSControl> large = Build(&largeManager, 600, &build600);
  if (!small || !large || frame == nullptr) {
    std::fprintf(stderr, "the benchmark skin did not build\n");
    return 1;
  }
  const int kRuns = 40;
  double place60 = 1e9, place600 = 1e9;
  for (int i = 0; i < kRuns; ++i) {
    place60 = std::min(place60, Place(small.get()));
    place600 = std::min(place600, Place(large.get()));
  }

  const std::vector<TSControl*> controls = PaintOrder(small.get());
  Floor floorPainter(&manager, *frame);
  const RECT all = {0, 0, kWidth, kHeight};
  const RECT cell = {92, 75, 182, 150};  // the second control of the second row
  int images = 0, fills = 0, texts = 0, borders = 0;
  for (TSControl* c : controls) {
    images += c->backImage(TSControl::kImgNormal).empty() ? 0 : 1;
    fills += c->backColor(TSControl::kImgNormal) != 0 ? 1 : 0;
    texts += c->GetText().empty() ? 0 : 1;
    borders += c->borderColor() != 0 ? 1 : 0;
  }

  // Warm up both (fonts, image cache, first use of every GDI path).
  small->Paint(dc, all);
  floorPainter.Paint(dc, controls, all, Floor::kAll);

  std::vector<double> fullRuns, floorRuns, regionRuns, regionFloorRuns;
  for (int i = 0; i < kRuns; ++i) {
    fullRuns.push_back(Frame(dc, windowDc, all, [&] { small->Paint(dc, all); }));
    floorRuns.push_back(Frame(dc, windowDc, all, [&] { floorPainter.Paint(dc, controls, all, Floor::kAll); }));
  }
  for (int i = 0; i < kRuns * 10; ++i) {
    regionRuns.push_back(Frame(dc, windowDc, cell, [&] { small->Paint(dc, cell); }));
    regionFloorRuns.push_back(
        Frame(dc, windowDc, cell, [&] { floorPainter.Paint(dc, controls, cell, Floor::kAll); }));
  }
  // A 20 x 20 region on the window's left edge, where the translucent border
  // runs over the first control of a row: its cost follows the region too.
  const RECT edge = {0, 290, 20, 310};
  double edgeRegion = 1e9, edgeFloor = 1e9;
  for (int i = 0; i < kRuns * 10; ++i) {
    edgeRegion = std::min(edgeRegion, Frame(dc, windowDc, edge, [&] { small->Paint(dc, edge); }));
    edgeFloor = std::min(edgeFloor,
                         Frame(dc, windowDc, edge, [&] { floorPainter.Paint(dc, controls, edge, Floor::kAll); }));
  }
  const double full = *std::min_element(fullRuns.begin(), fullRuns.end());
  const double floor = *std::min_element(floorRuns.begin(), floorRuns.end());
  const double region = *std::min_element(regionRuns.begin(), regionRuns.end());
  const double regionFloor = *std::min_element(regionFloorRuns.begin(), regionFloorRuns.end());

  std::printf("skin: %d controls (%d nine-grid images, %d fills, %d texts, %d borders, one of them translucent "
              "round the %d x %d layout)\n",
              static_cast<int>(controls.size()), images, fills, texts, borders, kWidth, kHeight);
  std::printf("build 60 controls:      %9.3f ms\n", build60 * 1000);
  std::printf("build 600 controls:     %9.3f ms  (x%.1f for 10x the controls)\n", build600 * 1000, build600 / build60);
  std::printf("layout 60 controls:     %9.3f ms\n", place60 * 1000);
  std::printf("layout 600 controls:    %9.3f ms  (x%.1f for 10x the controls; linear is x10)\n", place600 * 1000,
              place600 / place60);
  std::printf("minimum of %d frames (median in brackets), each copied to a window-sized bitmap:\n", kRuns);
  std::printf("full paint:             %9.3f ms  (%.3f)  %.0f frames per second\n", full * 1000,
              Median(fullRuns) * 1000, 1 / full);
  std::printf("full floor:             %9.3f ms  (%.3f)  %.0f frames per second\n", floor * 1000,
              Median(floorRuns) * 1000, 1 / floor);
  std::printf("full paint / floor:     %9.2f x\n", full / floor);
  std::printf("90 x 75 region:         %9.3f ms  (%.3f)  %.0f frames per second\n", region * 1000,
              Median(regionRuns) * 1000, 1 / region);
  std::printf("region floor:           %9.3f ms  (%.3f)\n", regionFloor * 1000, Median(regionFloorRuns) * 1000);
  std::printf("region / floor:         %9.2f x\n", region / regionFloor);
  std::printf("20 x 20 border region:  %9.3f ms  floor %.3f ms  (%.2f x)\n", edgeRegion * 1000, edgeFloor * 1000,
              edgeRegion / edgeFloor);

  // Each kind of call on its own over the whole window: our control's paint
  // step for every control against the floor's calls of that kind.
  std::printf("by kind of call, full window (minimum of %d):\n", kRuns);
  const auto eachControl = [&](void (TSControl::*step)(HDC)) {
    for (TSControl* c : controls) (c->*step)(dc);
  };
  small->Paint(dc, all);  // every control's paint rectangle is now its whole rectangle
  CompareKind("fills", kRuns, [&] { eachControl(&TSControl::PaintBackColor); },
              [&] { floorPainter.Paint(dc, controls, all, Floor::kFills); });
  CompareKind("nine-grid images", kRuns, [&] { eachControl(&TSControl::PaintBackImage); },
              [&] { floorPainter.Paint(dc, controls, all, Floor::kImages); });
  CompareKind("texts", kRuns, [&] { eachControl(&TSControl::PaintText); },
              [&] { floorPainter.Paint(dc, controls, all, Floor::kTexts); });
  CompareKind("borders", kRuns, [&] { eachControl(&TSControl::PaintBorder); },
              [&] { floorPainter.Paint(dc, controls, all, Floor::kBorders); });

  const double fullRatio = full / floor;
  const double regionRatio = region / regionFloor;
  // One verdict for both repaints: the full window and the 90 x 75 region.
  std::printf("%s full repaint %.2f x the same GDI calls (%.3f ms vs %.3f ms, %.0f frames per second; target <= 1.25 x),"
              " 90 x 75 region repaint %.2f x (%.3f ms vs %.3f ms; target <= 1.5 x)\n",
              fullRatio <= 1.25 && regionRatio <= 1.5 ? "[met]" : "[not met]", fullRatio, full * 1000, floor * 1000,
              1 / full, regionRatio, region * 1000, regionFloor * 1000);
  ::DeleteDC(dc);
  ::DeleteDC(windowDc);
  return 0;
}
