// The render engine: colour fills and borders that keep alpha right.
#pragma once

#include <windows.h>

namespace Tessera {

// Fills |rect| with an ARGB colour. Alpha 0 draws nothing; a translucent
// colour (or any colour on a layered window) is blended.
void FillColor(HDC dc, const RECT& rect, DWORD argb, bool layered);

// A rectangle border of |width| pixels inside |rect|.
void DrawBorder(HDC dc, const RECT& rect, int width, DWORD argb);

// A rounded border with corner ellipse cx by cy.
void DrawRoundBorder(HDC dc, const RECT& rect, int width, int cx, int cy, DWORD argb);

// The platform colour (red and blue swapped) of an ARGB value.
inline COLORREF ToColorRef(DWORD argb) {
  return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

}  // namespace Tessera
