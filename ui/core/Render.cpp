// The render engine: colour fills and borders that keep alpha right.
#include "ui/core/Render.h"

namespace Tessera {

namespace {

// A top-down 32-bit DIB section selected into its own memory DC.
class DibCanvas {
 public:
  DibCanvas(HDC reference, int width, int height) : width_(width), height_(height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = ::CreateCompatibleDC(reference);
    bitmap_ = ::CreateDIBSection(reference, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    if (dc_ != nullptr && bitmap_ != nullptr) old_ = ::SelectObject(dc_, bitmap_);
  }
  ~DibCanvas() {
    if (old_ != nullptr) ::SelectObject(dc_, old_);
    if (bitmap_ != nullptr) ::DeleteObject(bitmap_);
    if (dc_ != nullptr) ::DeleteDC(dc_);
  }
  DibCanvas(const DibCanvas&) = delete;
  DibCanvas& operator=(const DibCanvas&) = delete;

  bool ok() const { return bits_ != nullptr && old_ != nullptr; }
  HDC dc() const { return dc_; }
  DWORD* bits() const { return bits_; }
  int pixels() const { return width_ * height_; }

 private:
  int width_;
  int height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  DWORD* bits_ = nullptr;
};

bool Blend(HDC target, const RECT& rect, HDC source, int width, int height, BYTE alpha, bool perPixel) {
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, alpha, static_cast<BYTE>(perPixel ? AC_SRC_ALPHA : 0)};
  return ::AlphaBlend(target, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, source, 0, 0,
                      width, height, blend) != FALSE;
}

// Draws a border with GDI; used directly and inside the alpha recipe.
void GdiBorder(HDC dc, const RECT& rect, int width, int cx, int cy, COLORREF color, bool round) {
  HPEN pen = ::CreatePen(PS_INSIDEFRAME, width, color);
  HGDIOBJ oldPen = ::SelectObject(dc, pen);
  HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(HOLLOW_BRUSH));
  if (round) {
    ::RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, cx, cy);
  } else {
    ::Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
  }
  ::SelectObject(dc, oldBrush);
  ::SelectObject(dc, oldPen);
  ::DeleteObject(pen);
}

void AnyBorder(HDC dc, const RECT& rect, int width, int cx, int cy, DWORD argb, bool round) {
  const BYTE alpha = static_cast<BYTE>(argb >> 24);
  if (alpha == 0 || width <= 0) return;
  if (alpha == 0xFF) {
    GdiBorder(dc, rect, width, cx, cy, ToColorRef(argb), round);
    return;
  }
  // The alpha recipe: GDI clears the alpha byte of every pixel it draws.
  const int w = rect.right - rect.left;
  const int h = rect.bottom - rect.top;
  if (w <= 0 || h <= 0) return;
  DibCanvas canvas(dc, w, h);
  if (!canvas.ok()) return;
  for (int i = 0; i < canvas.pixels(); ++i) canvas.bits()[i] = 0x01000000;
  GdiBorder(canvas.dc(), RECT{0, 0, w, h}, width, cx, cy, ToColorRef(argb), round);
  ::GdiFlush();
  for (int i = 0; i < canvas.pixels(); ++i) {
    DWORD& p = canvas.bits()[i];
    p = (p >> 24) == 0 ? (p | 0xFF000000) : 0;
  }
  Blend(dc, rect, canvas.dc(), w, h, alpha, true);
}

}  // namespace

void FillColor(HDC dc, const RECT& rect, DWORD argb, bool layered) {
  if (argb <= 0x00FFFFFF || rect.right <= rect.left || rect.bottom <= rect.top) return;
  const BYTE alpha = static_cast<BYTE>(argb >> 24);
  if (alpha == 0xFF && !layered) {
    const COLORREF old = ::SetBkColor(dc, ToColorRef(argb));
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    ::SetBkColor(dc, old);
    return;
  }
  DibCanvas pixel(dc, 1, 1);
  if (!pixel.ok()) return;
  pixel.bits()[0] = 0xFF000000 | (argb & 0x00FFFFFF);
  Blend(dc, rect, pixel.dc(), 1, 1, alpha, false);
}

void DrawBorder(HDC dc, const RECT& rect, int width, DWORD argb) { AnyBorder(dc, rect, width, 0, 0, argb, false); }

void DrawRoundBorder(HDC dc, const RECT& rect, int width, int cx, int cy, DWORD argb) {
  AnyBorder(dc, rect, width, cx, cy, argb, true);
}

}  // namespace Tessera
