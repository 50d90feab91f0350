// The render engine: colour fills and borders that keep alpha right.
#include "ui/core/Render.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/Handles.h"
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
    if (bitmap_ != nullptr) ++Counts().dibSections;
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
  int width() const { return width_; }
  int height() const { return height_; }
  int pixels() const { return width_ * height_; }

 private:
  int width_;
  int height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  DWORD* bits_ = nullptr;
};

// The canvases and pens that paints reuse, each handed to one user at a
// time (a picture's playback thread may draw while the UI thread paints).
struct Kept {
  Kept() { ::InitializeCriticalSection(&lock); }
  ~Kept() {
    for (const Pen& p : pens) ::DeleteObject(p.pen);
    ::DeleteCriticalSection(&lock);
  }
  CRITICAL_SECTION lock;
  // The 1 x 1 pixel stretched by translucent fills, and the colour it holds.
  std::unique_ptr<DibCanvas> pixel;
  DWORD pixelColor = 0;
  // The canvas of the alpha recipe, grown to the largest part drawn (up to
  // kMaxScratchPixels; larger parts get a canvas of their own).
  std::unique_ptr<DibCanvas> scratch;
  // The canvas of the recipe when the pixels are adjusted afterwards: exactly
  // as wide as the part, so that its rows are one block.
  std::unique_ptr<DibCanvas> block;
  // Border pens by width and colour, the least recently used replaced first.
  struct Pen {
    int width;
    COLORREF color;
    HPEN pen;
    unsigned used;
  };
  std::vector<Pen> pens;
  unsigned clock = 0;
};

Kept& KeptObjects() {
  static Kept kept;
  return kept;
}

const int kMaxScratchPixels = 1 << 18;
const size_t kMaxPens = 8;

bool Blend(HDC target, const RECT& rect, HDC source, int width, int height, BYTE alpha, bool perPixel) {
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, alpha, static_cast<BYTE>(perPixel ? AC_SRC_ALPHA : 0)};
  return ::AlphaBlend(target, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, source, 0, 0,
                      width, height, blend) != FALSE;
}

// A PS_INSIDEFRAME pen of |width| and |color|, kept for later borders. The
// caller selects it only for the length of one drawing and holds the lock.
HPEN BorderPen(Kept& kept, int width, COLORREF color) {
  ++kept.clock;
  for (Kept::Pen& p : kept.pens) {
    if (p.width == width && p.color == color) {
      p.used = kept.clock;
      return p.pen;
    }
  }
  HPEN pen = ::CreatePen(PS_INSIDEFRAME, width, color);
  if (pen == nullptr) return nullptr;
  ++Counts().pens;
  if (kept.pens.size() < kMaxPens) {
    kept.pens.push_back(Kept::Pen{width, color, pen, kept.clock});
    return pen;
  }
  Kept::Pen* oldest = &kept.pens[0];
  for (Kept::Pen& p : kept.pens) {
    if (p.used < oldest->used) oldest = &p;
  }
  ::DeleteObject(oldest->pen);
  *oldest = Kept::Pen{width, color, pen, kept.clock};
  return pen;
}

// Draws a border with GDI; used directly and inside the alpha recipe.
void GdiBorder(HDC dc, const RECT& rect, int width, int cx, int cy, COLORREF color, bool round) {
  Kept& kept = KeptObjects();
  CriticalSectionLock hold(&kept.lock);
  HPEN pen = BorderPen(kept, width, color);
  if (pen == nullptr) return;
  HGDIOBJ oldPen = ::SelectObject(dc, pen);
  HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(HOLLOW_BRUSH));
  if (round) {
    ::RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, cx, cy);
  } else {
    ::Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
  }
  ::SelectObject(dc, oldBrush);
  ::SelectObject(dc, oldPen);
}

// A kept canvas of at least |w| by |h| pixels (exactly |w| wide when
// |exactWidth|, so that its first |h| rows are one block); null when none
// could be made. Larger sizes than kMaxScratchPixels are not kept: |own|
// then receives a canvas for this drawing alone.
DibCanvas* CanvasFor(HDC dc, std::unique_ptr<DibCanvas>& kept, std::unique_ptr<DibCanvas>& own, int w, int h,
                     bool exactWidth) {
  if (static_cast<long long>(w) * h > kMaxScratchPixels) {
    own.reset(new DibCanvas(dc, w, h));
    return own->ok() ? own.get() : nullptr;
  }
  const bool fits = kept && kept->ok() && kept->height() >= h &&
                    (exactWidth ? kept->width() == w : kept->width() >= w);
  if (!fits) {
    // Grown to the largest part drawn so far, as long as that stays small.
    int cw = w;
    int ch = h;
    if (kept && kept->ok()) {
      if (!exactWidth && kept->width() > cw) cw = kept->width();
      if ((!exactWidth || kept->width() == w) && kept->height() > ch) ch = kept->height();
    }
    if (static_cast<long long>(cw) * ch > kMaxScratchPixels) {
      cw = w;
      ch = h;
    }
    kept.reset();
    kept.reset(new DibCanvas(dc, cw, ch));
    if (!kept->ok()) {
      kept.reset();
      return nullptr;
    }
  }
  return kept.get();
}

// The alpha recipe for the part |part| of |rect| only: the canvas covers the
// part, and |draw| gets |rect| in the canvas's coordinates (so what it draws
// lands where it would with a canvas of the whole rectangle). Pixels outside
// the part are neither made nor blended. |adjust|, when set, gets the part's
// pixels as one block.
void RecipePart(HDC dc, const RECT& rect, const RECT& part, BYTE alpha,
                const std::function<void(HDC canvas, const RECT& local)>& draw,
                const std::function<void(DWORD* pixels, int width, int height)>* adjust = nullptr) {
  const int w = part.right - part.left;
  const int h = part.bottom - part.top;
  if (w <= 0 || h <= 0) return;
  const RECT local = {rect.left - part.left, rect.top - part.top, rect.right - part.left, rect.bottom - part.top};
  Kept& kept = KeptObjects();
  CriticalSectionLock hold(&kept.lock);
  std::unique_ptr<DibCanvas> own;
  const bool block = adjust != nullptr && *adjust;
  DibCanvas* canvas = CanvasFor(dc, block ? kept.block : kept.scratch, own, w, h, block);
  if (canvas == nullptr) return;
  // The canvas may still be read by an earlier blend that GDI has batched.
  ::GdiFlush();
  const int stride = canvas->width();
  DWORD* const bits = canvas->bits();
  for (int y = 0; y < h; ++y) {
    DWORD* row = bits + static_cast<size_t>(y) * stride;
    for (int x = 0; x < w; ++x) row[x] = 0x01000000;
  }
  // The kept canvas's DC starts every drawing in the same state.
  const int state = ::SaveDC(canvas->dc());
  draw(canvas->dc(), local);
  ::RestoreDC(canvas->dc(), state);
  ::GdiFlush();
  for (int y = 0; y < h; ++y) {
    DWORD* row = bits + static_cast<size_t>(y) * stride;
    for (int x = 0; x < w; ++x) row[x] = (row[x] >> 24) == 0 ? (row[x] | 0xFF000000) : 0;
  }
  if (block) (*adjust)(bits, w, h);
  Blend(dc, part, canvas->dc(), w, h, alpha, true);
}

void AnyBorder(HDC dc, const RECT& rect, int width, int cx, int cy, DWORD argb, bool round, const RECT* visible) {
  const BYTE alpha = static_cast<BYTE>(argb >> 24);
  if (alpha == 0 || width <= 0 || rect.right <= rect.left || rect.bottom <= rect.top) return;
  if (alpha == 0xFF) {
    if (visible != nullptr) {
      RECT unused;
      if (!::IntersectRect(&unused, &rect, visible)) return;
    }
    GdiBorder(dc, rect, width, cx, cy, ToColorRef(argb), round);
    return;
  }
  RECT bounds = rect;
  if (visible != nullptr && !::IntersectRect(&bounds, &rect, visible)) return;
  const auto draw = [&](HDC canvas, const RECT& local) {
    GdiBorder(canvas, local, width, cx, cy, ToColorRef(argb), round);
  };
  // The frame touches only a band along the edges: the pen's width, and at
  // the corners of a rounded one the corner ellipse's box. The canvases
  // cover four disjoint strips of that band (one pixel wider, to be safe),
  // each limited to what is visible. The pixels between them would be
  // transparent, and blending them changes nothing.
  const long long ax = cx < 0 ? -static_cast<long long>(cx) : cx;
  const long long ay = cy < 0 ? -static_cast<long long>(cy) : cy;
  const long long bandX = (round && ax > width ? ax : width) + 1;
  const long long bandY = (round && ay > width ? ay : width) + 1;
  const auto at = [](long long v) { return static_cast<LONG>(v); };
  const LONG topEnd = at(std::min<long long>(rect.top + bandY, rect.bottom));
  const LONG bottomStart = at(std::max<long long>(rect.bottom - bandY, topEnd));
  const LONG leftEnd = at(std::min<long long>(rect.left + bandX, rect.right));
  const LONG rightStart = at(std::max<long long>(rect.right - bandX, leftEnd));
  const RECT strips[4] = {{rect.left, rect.top, rect.right, topEnd},
                          {rect.left, bottomStart, rect.right, rect.bottom},
                          {rect.left, topEnd, leftEnd, bottomStart},
                          {rightStart, topEnd, rect.right, bottomStart}};
  for (const RECT& strip : strips) {
    RECT part;
    if (::IntersectRect(&part, &strip, &bounds)) RecipePart(dc, rect, part, alpha, draw);
  }
}

}  // namespace

RenderCounts& Counts() {
  static RenderCounts counts;
  return counts;
}

void DrawWithAlphaRecipe(HDC dc, const RECT& rect, BYTE alpha,
                         const std::function<void(HDC canvas, const RECT& local)>& draw,
                         const std::function<void(DWORD* pixels, int width, int height)>& adjust) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  // Only what the DC's clip lets through can show: the canvas covers that part.
  RECT part = rect;
  RECT clip;
  const int kind = ::GetClipBox(dc, &clip);
  if ((kind == SIMPLEREGION || kind == COMPLEXREGION) && !::IntersectRect(&part, &rect, &clip)) return;
  RecipePart(dc, rect, part, alpha, draw, &adjust);
}

HRGN RoundCornerRegion(const RECT& r, SIZE round) {
  ++Counts().regions;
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
  // One pixel, kept, stretched over the rectangle with constant alpha.
  Kept& kept = KeptObjects();
  CriticalSectionLock hold(&kept.lock);
  if (!kept.pixel || !kept.pixel->ok()) {
    kept.pixel.reset(new DibCanvas(dc, 1, 1));
    if (!kept.pixel->ok()) {
      kept.pixel.reset();
      return;
    }
    kept.pixelColor = 0;
    kept.pixel->bits()[0] = 0;
  }
  const DWORD color = 0xFF000000 | (argb & 0x00FFFFFF);
  if (kept.pixelColor != color) {
    ::GdiFlush();  // an earlier, batched blend may still read the old colour
    kept.pixel->bits()[0] = color;
    kept.pixelColor = color;
  }
  Blend(dc, rect, kept.pixel->dc(), 1, 1, alpha, false);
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

void DrawBorder(HDC dc, const RECT& rect, int width, DWORD argb, const RECT* visible) {
  AnyBorder(dc, rect, width, 0, 0, argb, false, visible);
}

void DrawRoundBorder(HDC dc, const RECT& rect, int width, int cx, int cy, DWORD argb, const RECT* visible) {
  AnyBorder(dc, rect, width, cx, cy, argb, true, visible);
}

// --- Text ------------------------------------------------------------------------------------

namespace {

HFONT FontFor(TSAnimationManager* manager, const std::wstring& key) {
  if (manager != nullptr) {
    if (TSFont* font = manager->GetFont(key)) return font->handle;
  }
  return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

// The size of |count| characters at |text| (the font's height for none).
SIZE Extent(HDC dc, const wchar_t* text, size_t count) {
  SIZE size = {0, 0};
  if (count == 0) {
    TEXTMETRICW tm;
    ::GetTextMetricsW(dc, &tm);
    size.cy = tm.tmHeight;
    return size;
  }
  ::GetTextExtentPoint32W(dc, text, static_cast<int>(count), &size);
  return size;
}

// A line of the text: where it starts and how many characters it has.
struct Line {
  size_t start;
  size_t length;
};

// The lines of |text| between CR and LF characters (empty lines vanish).
std::vector<Line> SplitLines(const std::wstring& text) {
  std::vector<Line> lines;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == L'\r' || text[i] == L'\n') {
      if (i > start) lines.push_back(Line{start, i - start});
      start = i + 1;
    }
  }
  return lines;
}

// The longest prefix of the |length| characters at |row| that fits |width|
// (at least one character), found with one measurement of the row: trying
// shorter and shorter prefixes cost a measurement per character dropped, so
// a long line without breaks took time that grew with its length squared.
size_t FittingPrefix(HDC dc, const wchar_t* row, size_t length, int width) {
  if (length <= 1) return length;
  const int count = length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(length);
  INT fit = 0;
  SIZE size = {0, 0};
  if (!::GetTextExtentExPointW(dc, row, count, width > 0 ? width : 0, &fit, nullptr, &size)) return 1;
  return fit < 1 ? 1 : static_cast<size_t>(fit);
}

// Draws (or measures) |text| onto |dc| with the font already selected. The
// rows of a wrapped line are walked with an index into the text.
void DrawRows(HDC dc, RECT& rect, const std::wstring& text, unsigned style, int spacing) {
  // DrawTextW changes the text only with DT_MODIFYSTRING, which is never passed here.
  wchar_t* const chars = const_cast<wchar_t*>(text.c_str());
  if (!(style & DT_WORDBREAK)) {
    ::DrawTextW(dc, chars, static_cast<int>(text.size()), &rect, (style & ~DT_MODIFYSTRING) | DT_NOPREFIX);
    return;
  }
  const std::vector<Line> lines = SplitLines(text);
  if ((style & (DT_VCENTER | DT_CENTER | DT_CALCRECT)) != 0) {
    int width = rect.right - rect.left;
    if ((style & DT_CALCRECT) && width <= 0) width = 9999;
    int total = 0;
    int widest = 0;
    for (const Line& line : lines) {
      for (size_t at = line.start, end = line.start + line.length; at < end;) {
        const size_t n = FittingPrefix(dc, chars + at, end - at, width);
        const SIZE row = Extent(dc, chars + at, n);
        total += row.cy + spacing;
        if (row.cx > widest) widest = row.cx;
        at += n;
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
  const unsigned rowStyle =
      (style & ~(DT_WORDBREAK | DT_VCENTER | DT_BOTTOM | DT_MODIFYSTRING)) | DT_SINGLELINE | DT_NOPREFIX;
  for (const Line& line : lines) {
    for (size_t at = line.start, end = line.start + line.length; at < end;) {
      const size_t n = FittingPrefix(dc, chars + at, end - at, width);
      const int height = Extent(dc, chars + at, n).cy + spacing;
      if (rect.bottom < top + 2 * height) {
        RECT last = {rect.left, top, rect.right, rect.bottom};
        ::DrawTextW(dc, chars + at, static_cast<int>(end - at), &last, rowStyle | DT_END_ELLIPSIS);
        return;
      }
      RECT row = {rect.left, top, rect.right, top + height};
      ::DrawTextW(dc, chars + at, static_cast<int>(n), &row, rowStyle);
      top += height;
      at += n;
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
