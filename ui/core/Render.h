// The render engine: colour fills and borders that keep alpha right.
#pragma once

#include <windows.h>

#include <functional>

namespace Tessera {

// Fills |rect| with an ARGB colour. Alpha 0 draws nothing; a translucent
// colour (or any colour on a layered window) is blended.
void FillColor(HDC dc, const RECT& rect, DWORD argb, bool layered);

// A rectangle border of |width| pixels inside |rect|. When |visible| is
// given only the part of the border inside it is drawn: a translucent border
// is then blended from canvases of that part alone (and of the border's
// strips only), so a small repaint of a large bordered control stays small.
void DrawBorder(HDC dc, const RECT& rect, int width, DWORD argb, const RECT* visible = nullptr);

// A rounded border with corner ellipse cx by cy; |visible| as for DrawBorder.
void DrawRoundBorder(HDC dc, const RECT& rect, int width, int cx, int cy, DWORD argb,
                     const RECT* visible = nullptr);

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
// with the constant |alpha| and per-pixel alpha. Only the part of |rect|
// inside the DC's clip box is made and blended (what lies outside could not
// show): |draw| then gets |rect| moved by that part's origin, and |adjust|
// that part's pixels.
void DrawWithAlphaRecipe(HDC dc, const RECT& rect, BYTE alpha,
                         const std::function<void(HDC canvas, const RECT& local)>& draw,
                         const std::function<void(DWORD* pixels, int width, int height)>& adjust = nullptr);

// RenderCounts tells how many GDI objects and derived images the render
// engine has made so far (process totals): tests read it to check that
// repeated paints reuse what they can instead of making new objects.
struct RenderCounts {
  long dibSections = 0;      // DIB sections made for fills, borders and text canvases
  long pens = 0;             // border pens made
  long regions = 0;          // clip regions made for round corners
  long parses = 0;           // image descriptions parsed
  long derivedImages = 0;    // rotated, reflected and masked copies built
};
// The counters (read them, or count through them).
RenderCounts& Counts();

// UniqueGdiObject owns one GDI object (pen, brush, region, bitmap) and
// deletes it when it goes.
class UniqueGdiObject {
 public:
  UniqueGdiObject() = default;
  explicit UniqueGdiObject(HGDIOBJ object) : object_(object) {}
  ~UniqueGdiObject() { Reset(); }
  UniqueGdiObject(const UniqueGdiObject&) = delete;
  UniqueGdiObject& operator=(const UniqueGdiObject&) = delete;
  // The object, still owned.
  HGDIOBJ Get() const { return object_; }
  // Deletes the held object (if any) and takes |object| instead.
  void Reset(HGDIOBJ object = nullptr) {
    if (object_ != nullptr) ::DeleteObject(object_);
    object_ = object;
  }

 private:
  HGDIOBJ object_ = nullptr;
};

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
