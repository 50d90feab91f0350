// The render engine: colour fills and borders that keep alpha right.
#pragma once

#include <windows.h>

#include <functional>

namespace Tessera {

// Fills |rect| with an ARGB colour. Alpha 0 draws nothing; a translucent
// colour (or any colour on a layered window) is blended.
void FillColor(HDC dc, const RECT& rect, DWORD argb, bool layered);

// A rectangle border of |width| pixels inside |rect|.
void DrawBorder(HDC dc, const RECT& rect, int width, DWORD argb);

// A rounded border with corner ellipse cx by cy.
void DrawRoundBorder(HDC dc, const RECT& rect, int width, int cx, int cy, DWORD argb);

// A rectangle region with rounded corners: all four when both cx and cy are
// set (ellipse max(cx, cy)), only the bottom ones when cx is 0, only the top
// ones when cy is 0. The caller owns the region.
HRGN RoundCornerRegion(const RECT& rect, SIZE round);

// The alpha recipe for GDI drawing (text, translucent borders, text on
// layered windows): |draw| paints with GDI into a 32-bit canvas of |rect|'s
// size (origin 0, 0) whose pixels start at 0x01000000. GDI clears the alpha
// byte of every pixel it touches, so afterwards those become opaque and all
// others transparent; |adjust|, when set, may then rework the pixels (width
// by height, top-down rows) before the canvas is blended onto |dc| at |rect|
// with the constant |alpha| and per-pixel alpha.
void DrawWithAlphaRecipe(HDC dc, const RECT& rect, BYTE alpha,
                         const std::function<void(HDC canvas, const RECT& local)>& draw,
                         const std::function<void(DWORD* pixels, int width, int height)>& adjust = nullptr);

// SourceBitmap selects |bitmap| into one memory DC that the process keeps
// for drawing from bitmaps (making a DC for every draw is costly). Only one
// SourceBitmap exists at a time: a second one waits (other threads) or must
// not be made while the first lives (the same thread).
class SourceBitmap {
 public:
  explicit SourceBitmap(HBITMAP bitmap);
  ~SourceBitmap();
  SourceBitmap(const SourceBitmap&) = delete;
  SourceBitmap& operator=(const SourceBitmap&) = delete;
  // The DC with the bitmap selected (null when no DC could be made).
  HDC dc() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

// The header of a top-down 32 bits-per-pixel DIB of the given size (inline:
// tools that draw without the library use it too).
inline BITMAPINFO TopDownDibInfo(int width, int height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// The platform colour (red and blue swapped) of an ARGB value.
inline COLORREF ToColorRef(DWORD argb) {
  return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

}  // namespace Tessera

#include <string>

namespace Tessera {

class TSAnimationManager;

// Draws |text| in |rect| with the manager's font |fontKey| (the default font
// when it is not registered) and |style| (DrawTextW flags). DT_WORDBREAK uses
// the library's own wrapper (rows break at any character; the last row that
// fits ends with an ellipsis); DT_CALCRECT only measures, writing the widest
// row and the total height into |rect|.
void DrawPlainText(HDC dc, TSAnimationManager* manager, RECT& rect, const std::wstring& text, DWORD argb,
                   const std::wstring& fontKey, unsigned style, int lineSpacing, bool layered);

// The size of |text| in the manager's font |fontKey| (DrawTextW with DT_CALCRECT).
SIZE MeasureText(TSAnimationManager* manager, const std::wstring& fontKey, HDC dc, const std::wstring& text);

// Draws text with inline tags (<b key>, <c #colour>, <f key>, <n>, <p n>,
// <r>...</r>, <s>, <u key>, <x n>, <y n>, also written with braces), word by
// word, wrapping at the right edge.
void DrawFormattedText(HDC dc, TSAnimationManager* manager, const RECT& rect, const std::wstring& text,
                       DWORD argb, const std::wstring& fontKey, unsigned style);

}  // namespace Tessera
