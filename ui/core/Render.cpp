// The render engine: colour fills and borders that keep alpha right.
#include "ui/core/Render.h"

#include <vector>

#include "ui/core/AnimationManager.h"
#include "ui/core/Control.h"

namespace Tessera {

namespace {

// A memory DC made once and kept, with the lock that gives it to one user at a time.
struct SharedDc {
  SharedDc() : dc(::CreateCompatibleDC(nullptr)) { ::InitializeCriticalSection(&lock); }
  ~SharedDc() {
    if (dc != nullptr) ::DeleteDC(dc);
    ::DeleteCriticalSection(&lock);
  }
  CRITICAL_SECTION lock;
  HDC dc;
};

SharedDc& SourceDc() {
  static SharedDc shared;
  return shared;
}

// A top-down 32-bit DIB section selected into its own memory DC.
class DibCanvas {
 public:
  DibCanvas(HDC reference, int width, int height) : width_(width), height_(height) {
    const BITMAPINFO info = TopDownDibInfo(width, height);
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
  DrawWithAlphaRecipe(dc, rect, alpha, [&](HDC canvas, const RECT& local) {
    GdiBorder(canvas, local, width, cx, cy, ToColorRef(argb), round);
  });
}

}  // namespace

void DrawWithAlphaRecipe(HDC dc, const RECT& rect, BYTE alpha,
                         const std::function<void(HDC canvas, const RECT& local)>& draw,
                         const std::function<void(DWORD* pixels, int width, int height)>& adjust) {
  const int w = rect.right - rect.left;
  const int h = rect.bottom - rect.top;
  if (w <= 0 || h <= 0) return;
  DibCanvas canvas(dc, w, h);
  if (!canvas.ok()) return;
  DWORD* bits = canvas.bits();
  const int n = canvas.pixels();
  for (int i = 0; i < n; ++i) bits[i] = 0x01000000;
  draw(canvas.dc(), RECT{0, 0, w, h});
  ::GdiFlush();
  for (int i = 0; i < n; ++i) bits[i] = (bits[i] >> 24) == 0 ? (bits[i] | 0xFF000000) : 0;
  if (adjust) adjust(bits, w, h);
  Blend(dc, rect, canvas.dc(), w, h, alpha, true);
}

HRGN RoundCornerRegion(const RECT& r, SIZE round) {
  const int d = round.cx > round.cy ? round.cx : round.cy;
  HRGN region = ::CreateRoundRectRgn(r.left, r.top, r.right + 1, r.bottom + 1, d, d);
  HRGN square = nullptr;
  if (round.cx == 0) {
    square = ::CreateRectRgn(r.left, r.top, r.right, r.bottom - d + 1);
  } else if (round.cy == 0) {
    square = ::CreateRectRgn(r.left, r.top + d, r.right, r.bottom);
  }
  if (square != nullptr) {
    ::CombineRgn(region, region, square, RGN_OR);
    ::DeleteObject(square);
  }
  return region;
}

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

SourceBitmap::SourceBitmap(HBITMAP bitmap) {
  SharedDc& shared = SourceDc();
  ::EnterCriticalSection(&shared.lock);
  dc_ = shared.dc;
  if (dc_ != nullptr) old_ = ::SelectObject(dc_, bitmap);
}

SourceBitmap::~SourceBitmap() {
  if (dc_ != nullptr && old_ != nullptr) ::SelectObject(dc_, old_);
  ::LeaveCriticalSection(&SourceDc().lock);
}

void DrawBorder(HDC dc, const RECT& rect, int width, DWORD argb) { AnyBorder(dc, rect, width, 0, 0, argb, false); }

void DrawRoundBorder(HDC dc, const RECT& rect, int width, int cx, int cy, DWORD argb) {
  AnyBorder(dc, rect, width, cx, cy, argb, true);
}

// --- Text ------------------------------------------------------------------------------------

namespace {

HFONT FontFor(TSAnimationManager* manager, const std::wstring& key) {
  if (manager != nullptr) {
    if (TSFont* font = manager->GetFont(key)) return font->handle;
  }
  return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

SIZE Extent(HDC dc, const std::wstring& text, size_t count) {
  SIZE size = {0, 0};
  if (count == 0) {
    TEXTMETRICW tm;
    ::GetTextMetricsW(dc, &tm);
    size.cy = tm.tmHeight;
    return size;
  }
  ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(count), &size);
  return size;
}

std::vector<std::wstring> SplitLines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  std::wstring current;
  for (wchar_t c : text) {
    if (c == L'\r' || c == L'\n') {
      if (!current.empty()) lines.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

// The longest prefix of |line| that fits |width| (at least one character).
size_t FittingPrefix(HDC dc, const std::wstring& line, int width, bool halving) {
  size_t n = line.size();
  while (n > 1) {
    const int w = Extent(dc, line, n).cx;
    if (w <= width) break;
    n = (halving && w > 2 * width) ? n - (n + 1) / 2 : n - 1;
    if (n < 1) n = 1;
  }
  return n;
}

// Draws (or measures) |text| onto |dc| with the font already selected.
void DrawRows(HDC dc, RECT& rect, const std::wstring& text, unsigned style, int spacing) {
  if (!(style & DT_WORDBREAK)) {
    std::wstring copy = text;
    ::DrawTextW(dc, &copy[0], static_cast<int>(copy.size()), &rect, style | DT_NOPREFIX);
    return;
  }
  const std::vector<std::wstring> lines = SplitLines(text);
  if ((style & (DT_VCENTER | DT_CENTER | DT_CALCRECT)) != 0) {
    int width = rect.right - rect.left;
    if ((style & DT_CALCRECT) && width <= 0) width = 9999;
    int total = 0;
    int widest = 0;
    for (const std::wstring& line : lines) {
      std::wstring rest = line;
      while (!rest.empty()) {
        const size_t n = FittingPrefix(dc, rest, width, false);
        const SIZE row = Extent(dc, rest, n);
        total += row.cy + spacing;
        if (row.cx > widest) widest = row.cx;
        rest.erase(0, n);
      }
    }
    if (style & DT_CALCRECT) {
      rect.right = rect.left + widest;
      rect.bottom = rect.top + total;
      return;
    }
    if (style & DT_VCENTER) rect.top += (rect.bottom - rect.top - total) / 2;
    if (style & DT_CENTER) rect.left += (rect.right - rect.left - widest) / 2;
    style &= ~(DT_VCENTER | DT_CENTER);
  }
  const int width = rect.right - rect.left;
  int top = rect.top;
  const unsigned rowStyle = (style & ~(DT_WORDBREAK | DT_VCENTER | DT_BOTTOM)) | DT_SINGLELINE | DT_NOPREFIX;
  for (const std::wstring& line : lines) {
    std::wstring rest = line;
    while (!rest.empty()) {
      const size_t n = FittingPrefix(dc, rest, width, true);
      const int height = Extent(dc, rest, n).cy + spacing;
      if (rect.bottom < top + 2 * height) {
        RECT last = {rect.left, top, rect.right, rect.bottom};
        ::DrawTextW(dc, &rest[0], static_cast<int>(rest.size()), &last, rowStyle | DT_END_ELLIPSIS);
        return;
      }
      RECT row = {rect.left, top, rect.right, top + height};
      std::wstring piece = rest.substr(0, n);
      ::DrawTextW(dc, &piece[0], static_cast<int>(piece.size()), &row, rowStyle);
      top += height;
      rest.erase(0, n);
    }
  }
}

}  // namespace

void DrawPlainText(HDC dc, TSAnimationManager* manager, RECT& rect, const std::wstring& text, DWORD argb,
                   const std::wstring& fontKey, unsigned style, int lineSpacing, bool layered) {
  if (text.empty()) return;
  HFONT font = FontFor(manager, fontKey);
  const BYTE alpha = static_cast<BYTE>(argb >> 24);
  if ((style & DT_CALCRECT) || (alpha == 0xFF && !layered)) {
    HGDIOBJ old = ::SelectObject(dc, font);
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = ::SetTextColor(dc, ToColorRef(argb));
    DrawRows(dc, rect, text, style, lineSpacing);
    ::SetTextColor(dc, oldColor);
    ::SetBkMode(dc, oldMode);
    ::SelectObject(dc, old);
    return;
  }
  if (alpha == 0) return;
  // The alpha recipe, for translucent text and for layered windows.
  DrawWithAlphaRecipe(dc, rect, alpha, [&](HDC canvas, const RECT& area) {
    HGDIOBJ old = ::SelectObject(canvas, font);
    ::SetBkMode(canvas, TRANSPARENT);
    ::SetTextColor(canvas, ToColorRef(argb));
    RECT local = area;
    DrawRows(canvas, local, text, style, lineSpacing);
    ::SelectObject(canvas, old);
  });
}

SIZE MeasureText(TSAnimationManager* manager, const std::wstring& fontKey, HDC dc, const std::wstring& text) {
  HGDIOBJ old = ::SelectObject(dc, FontFor(manager, fontKey));
  RECT r = {0, 0, 0, 0};
  std::wstring copy = text.empty() ? std::wstring(L" ") : text;
  ::DrawTextW(dc, &copy[0], static_cast<int>(copy.size()), &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  ::SelectObject(dc, old);
  return SIZE{text.empty() ? 0 : r.right - r.left, r.bottom - r.top};
}

void DrawFormattedText(HDC dc, TSAnimationManager* manager, const RECT& rect, const std::wstring& text,
                       DWORD argb, const std::wstring& fontKey, unsigned) {
  const HFONT baseFont = FontFor(manager, fontKey);
  HFONT font = baseFont;
  COLORREF color = ToColorRef(argb);
  bool opaque = false;
  int x = rect.left;
  int y = rect.top;
  int lineHeight = 0;
  int minLine = 0;
  HGDIOBJ oldFont = ::SelectObject(dc, font);
  const int oldMode = ::SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColor = ::SetTextColor(dc, color);
  const auto fontHeight = [&]() {
    TEXTMETRICW tm;
    ::GetTextMetricsW(dc, &tm);
    return static_cast<int>(tm.tmHeight);
  };
  const auto newLine = [&]() {
    y += (lineHeight > 0 ? lineHeight : fontHeight());
    x = rect.left;
    lineHeight = minLine;
  };
  const auto useFont = [&](HFONT f) {
    font = f;
    ::SelectObject(dc, font);
  };
  const auto emit = [&](const std::wstring& word) {
    if (word.empty() || y >= rect.bottom) return;
    SIZE size;
    ::GetTextExtentPoint32W(dc, word.c_str(), static_cast<int>(word.size()), &size);
    if (x + size.cx > rect.right && x > rect.left) newLine();
    if (size.cy > lineHeight) lineHeight = size.cy;
    ::SetTextColor(dc, color);
    ::SetBkMode(dc, opaque ? OPAQUE : TRANSPARENT);
    RECT clip = rect;
    ::ExtTextOutW(dc, x, y, ETO_CLIPPED, &clip, word.c_str(), static_cast<UINT>(word.size()), nullptr);
    x += size.cx;
  };
  std::wstring word;
  size_t i = 0;
  while (i < text.size()) {
    const wchar_t c = text[i];
    const bool open = c == L'<' || c == L'{';
    if (open && i + 1 < text.size()) {
      const wchar_t closeChar = c == L'<' ? L'>' : L'}';
      const size_t end = text.find(closeChar, i + 1);
      const bool closing = text[i + 1] == L'/';
      const size_t letterAt = i + (closing ? 2 : 1);
      if (end != std::wstring::npos && letterAt < end && text[letterAt] >= L'a' && text[letterAt] <= L'z' &&
          (letterAt + 1 == end || text[letterAt + 1] == L' ')) {
        emit(word);
        word.clear();
        const wchar_t tag = text[letterAt];
        const std::wstring arg = letterAt + 2 <= end ? text.substr(letterAt + 2, end - letterAt - 2) : L"";
        i = end + 1;
        if (closing) {
          if (tag == L'b' || tag == L'f' || tag == L'u') useFont(baseFont);
          if (tag == L'c') color = ToColorRef(argb);
          if (tag == L'p') {
            newLine();
            minLine = 0;
          }
          if (tag == L's') opaque = !opaque;
          continue;
        }
        switch (tag) {
          case L'b':
          case L'f':
          case L'u': useFont(FontFor(manager, arg)); break;
          case L'c': color = ToColorRef(ParseColor(arg)); break;
          case L'n': newLine(); break;
          case L'p':
            newLine();
            minLine = _wtoi(arg.c_str()) + fontHeight();
            lineHeight = minLine;
            break;
          case L'r': {
            const std::wstring closeTag = std::wstring(1, c) + L"/r" + closeChar;
            const size_t rawEnd = text.find(closeTag, i);
            const std::wstring raw = text.substr(i, rawEnd == std::wstring::npos ? std::wstring::npos : rawEnd - i);
            emit(raw);
            i = rawEnd == std::wstring::npos ? text.size() : rawEnd + closeTag.size();
            break;
          }
          case L's': opaque = !opaque; break;
          case L'x': x += _wtoi(arg.c_str()); break;
          case L'y': lineHeight = minLine = _wtoi(arg.c_str()); break;
          default: break;
        }
        continue;
      }
    }
    if (c == L'\n') {
      emit(word);
      word.clear();
      newLine();
    } else if (c == L' ') {
      word.push_back(c);
      emit(word);
      word.clear();
    } else if (c != L'\r') {
      word.push_back(c);
    }
    ++i;
  }
  emit(word);
  ::SetTextColor(dc, oldColor);
  ::SetBkMode(dc, oldMode);
  ::SelectObject(dc, oldFont);
}

}  // namespace Tessera
