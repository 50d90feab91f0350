// Images: decoding into premultiplied DIB sections, the image description
// language, and drawing descriptions.
#include "ui/core/Image.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

namespace {

// The most the decoder may take in one block while it decodes one image:
// set from the image's stated size (and the file's) before decoding, so that
// a file that states a chunk length or holds compressed data beyond what its
// pixels need fails at once instead of taking up to a gigabyte. Unlimited
// outside DecodeImage.
thread_local size_t t_decodeLimit = static_cast<size_t>(-1);

void* LimitedMalloc(size_t size) { return size > t_decodeLimit ? nullptr : std::malloc(size); }
void* LimitedRealloc(void* block, size_t size) {
  return size > t_decodeLimit ? nullptr : std::realloc(block, size);
}

}  // namespace

#define STBI_MALLOC(size) LimitedMalloc(size)
#define STBI_REALLOC(block, size) LimitedRealloc(block, size)
#define STBI_FREE(block) std::free(block)
#define STBI_MAX_DIMENSIONS 16384
#define STBI_NO_STDIO
// The formats of skins and pictures only: the decoder's others (TGA above
// all, which has no signature) took almost any bytes for an image and spent
// seconds decoding millions of pixels out of a few hundred bytes.
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "base/Handles.h"
#include "ui/core/Arithmetic.h"
#include "ui/core/Control.h"
#include "ui/core/Render.h"
#include "ui/core/ResourceCache.h"

namespace Tessera {

// --- Images ----------------------------------------------------------------------------

// The copies kept with an image: the kind of copy and what it was built
// from (rotation angle, reflection height, or the shape image and its mask
// colour). A few are kept per image, the oldest replaced first.
struct TSDerivedImages {
  enum Kind { kRotated, kReflected, kMasked };
  struct Entry {
    Kind kind;
    double angle;
    int height;
    unsigned shape;  // serial of the shape image
    DWORD mask;
    std::unique_ptr<TSImage> image;  // null when it could not be built
  };
  std::vector<Entry> entries;
  size_t next = 0;  // the entry replaced when the list is full
  static constexpr size_t kMax = 8;
};

TSImage::TSImage() {
  static LONG serials = 0;
  serial = static_cast<unsigned>(::InterlockedIncrement(&serials));
}

TSImage::~TSImage() {
  if (bitmap != nullptr) ::DeleteObject(bitmap);
}

std::unique_ptr<TSImage> CreateImage(int width, int height) {
  // Beyond this a 32-bit process cannot sensibly hold the pixels.
  const long long kMaxPixels = 32LL << 20;
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384 ||
      static_cast<long long>(width) * height > kMaxPixels) {
    return nullptr;
  }
  const BITMAPINFO info = TopDownDibInfo(width, height);
  std::unique_ptr<TSImage> image(new TSImage);
  void* bits = nullptr;
  image->bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (image->bitmap == nullptr || bits == nullptr) return nullptr;
  image->bits = static_cast<DWORD*>(bits);
  image->width = width;
  image->height = height;
  std::memset(bits, 0, static_cast<size_t>(width) * height * 4);
  return image;
}

std::unique_ptr<TSImage> DecodeImage(const unsigned char* data, size_t size, DWORD mask) {
  if (data == nullptr || size == 0 || size > 0x7FFFFFFF) return nullptr;
  int w = 0;
  int h = 0;
  int channels = 0;
  if (!stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &channels)) return nullptr;
  // Refuse before decoding what could not be held.
  if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > (32LL << 20)) return nullptr;
  // No block beyond 16 bytes a pixel (16-bit channels and their filtered
  // rows, with room to spare), the file's own size and a little more.
  t_decodeLimit = static_cast<size_t>(w) * h * 16 + size + (1u << 20);
  unsigned char* pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4);
  t_decodeLimit = static_cast<size_t>(-1);
  if (pixels == nullptr) return nullptr;
  std::unique_ptr<TSImage> image = CreateImage(w, h);
  if (image) {
    const size_t count = static_cast<size_t>(w) * h;
    for (size_t i = 0; i < count; ++i) {
      const unsigned char* p = pixels + i * 4;
      DWORD r = p[0], g = p[1], b = p[2];
      const DWORD a = p[3];
      if (a != 255) {
        r = r * a / 255;
        g = g * a / 255;
        b = b * a / 255;
        image->hasAlpha = true;
      }
      DWORD value = a << 24 | r << 16 | g << 8 | b;
      if (mask != 0 && value == mask) {
        value = 0;
        image->hasAlpha = true;
      }
      image->bits[i] = value;
    }
  }
  stbi_image_free(pixels);
  return image;
}

void ScrambleImageBytes(unsigned char* data, size_t size) {
  unsigned key = 0x5A17C3E9u;
  for (size_t i = 0; i < size; ++i) {
    key = key * 1103515245u + 12345u;
    data[i] ^= static_cast<unsigned char>(key >> 16);
  }
}

// --- Descriptions -----------------------------------------------------------------------

namespace {

const wchar_t* const kKeyNames[kImageKeyCount] = {
    L"res",   L"restype",   L"mask",    L"encrypt", L"file",  L"icon",   L"iconsize",
    L"dest",  L"source",    L"corner",  L"fade",    L"alphaClose", L"reverse", L"round",
    L"right", L"rotate",    L"hole",    L"rgnimage", L"rgnrestype", L"rgnmask", L"rolltext"};

int KeyIndex(const std::wstring& name) {
  for (int i = 0; i < kImageKeyCount; ++i) {
    if (name == kKeyNames[i]) return i;
  }
  return -1;
}

// Calls |item| for every key='value' pair; false when the text holds none.
template <typename F>
bool ForEachItem(const std::wstring& text, F item) {
  bool any = false;
  size_t p = 0;
  while (p < text.size()) {
    const size_t eq = text.find(L"='", p);
    if (eq == std::wstring::npos) break;
    const size_t close = text.find(L'\'', eq + 2);
    if (close == std::wstring::npos) break;
    size_t keyStart = text.find_last_of(L' ', eq);
    keyStart = (keyStart == std::wstring::npos || keyStart < p) ? p : keyStart + 1;
    item(text.substr(keyStart, eq - keyStart), text.substr(eq + 2, close - eq - 2), keyStart, close + 1);
    any = true;
    p = close + 1;
  }
  return any;
}

}  // namespace

const wchar_t* ImageKeyName(int index) { return index >= 0 && index < kImageKeyCount ? kKeyNames[index] : L""; }

void ImageDescription::Parse(const std::wstring& text) {
  ++Counts().parses;
  const bool items = ForEachItem(text, [&](const std::wstring& key, const std::wstring& value, size_t, size_t) {
    switch (KeyIndex(key)) {
      case kKeyRes:
      case kKeyFile: name = value; break;
      case kKeyResType: resType = value; break;
      case kKeyMask: mask = ParseColor(value); break;
      case kKeyEncrypt: encrypt = ParseBool(value); break;
      case kKeyIcon: icon = ParseBool(value); break;
      case kKeyIconSize: iconSize = ParseInt(value); break;
      case kKeyDest: dest = ParseRect(value); hasDest = true; break;
      case kKeySource: source = ParseRect(value); break;
      case kKeyCorner: corner = ParseRect(value); break;
      case kKeyFade: fade = ParseInt(value); break;
      case kKeyAlphaClose: alphaClose = ParseBool(value); break;
      case kKeyReverse: reverse = ParseBool(value); break;
      case kKeyRound: {
        const RECT r = ParseRect(value);
        round = SIZE{r.left, r.top};
        break;
      }
      case kKeyRight: right = ParseBool(value); break;
      case kKeyRotate: rotate = std::wcstod(value.c_str(), nullptr); break;
      case kKeyHole: hole = ParseBool(value); break;
      case kKeyRgnImage: rgnImage = value; break;
      case kKeyRgnResType: rgnResType = value; break;
      case kKeyRgnMask: rgnMask = ParseColor(value); break;
      case kKeyRollText: rollText = ParseInt(value); break;
      default: break;
    }
  });
  if (!items && !text.empty()) name = text;  // a bare file name
  if (fade < 0) fade = 0;
  if (fade > 255) fade = 255;
}

std::vector<std::pair<std::wstring, std::wstring>> ImageDescriptionItems(const std::wstring& description) {
  std::vector<std::pair<std::wstring, std::wstring>> items;
  ForEachItem(description, [&](const std::wstring& key, const std::wstring& value, size_t, size_t) {
    items.emplace_back(key, value);
  });
  return items;
}

bool GetImageAttribute(const std::wstring& description, int index, std::wstring& value) {
  bool found = false;
  ForEachItem(description, [&](const std::wstring& key, const std::wstring& v, size_t, size_t) {
    if (!found && key == ImageKeyName(index)) {
      value = v;
      found = true;
    }
  });
  return found;
}

void SetImageAttribute(std::wstring& description, int index, const std::wstring& value) {
  size_t start = std::wstring::npos;
  size_t end = 0;
  ForEachItem(description, [&](const std::wstring& key, const std::wstring&, size_t s, size_t e) {
    if (start == std::wstring::npos && key == ImageKeyName(index)) {
      start = s;
      end = e;
    }
  });
  const std::wstring item = std::wstring(ImageKeyName(index)) + L"='" + value + L"'";
  if (start != std::wstring::npos) {
    description.replace(start, end - start, item);
  } else {
    if (!description.empty()) description += L" ";
    description += item;
  }
}

// --- Finding images ----------------------------------------------------------------------

namespace {

std::unique_ptr<TSImage> FromIcon(HICON icon, int size) {
  if (icon == nullptr) return nullptr;
  std::unique_ptr<TSImage> normal = CreateImage(size, size);
  std::unique_ptr<TSImage> masked = CreateImage(size, size);
  if (!normal || !masked) return nullptr;
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, masked->bitmap);
  ::DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_MASK);
  ::SelectObject(dc, normal->bitmap);
  ::DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::GdiFlush();
  for (int i = 0; i < size * size; ++i) {
    if ((masked->bits[i] & 0x00FFFFFF) == 0x00FFFFFF) {
      normal->bits[i] = 0;
      normal->hasAlpha = true;
    } else {
      normal->bits[i] |= 0xFF000000;
    }
  }
  return normal;
}

}  // namespace

TSImage* FindImage(const ImageDescription& d) {
  TSResourceCache& cache = TSResourceCache::Instance();
  TSImage* image = nullptr;
  if (!d.resType.empty()) {
    image = cache.GetResourceImage(ParseInt(d.name), d.resType, d.mask);
  } else if (!d.name.empty()) {
    image = cache.GetFileImage(d.name, d.encrypt);
  }
  if (image != nullptr || !d.icon) return image;
  const int size = d.iconSize > 0 ? d.iconSize : 32;
  HICON icon;
  if (!d.resType.empty()) {
    icon = static_cast<HICON>(::LoadImageW(cache.GetModuleInstance(), MAKEINTRESOURCEW(ParseInt(d.name)),
                                           IMAGE_ICON, size, size, 0));
  } else {
    icon = static_cast<HICON>(::LoadImageW(nullptr, d.name.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE));
  }
  std::unique_ptr<TSImage> converted = FromIcon(icon, size);
  if (icon != nullptr) ::DestroyIcon(icon);
  if (!converted) return nullptr;
  return !d.resType.empty() ? cache.AddResourceImage(ParseInt(d.name), std::move(converted))
                            : cache.AddImage(d.name, std::move(converted));
}

// --- Drawing ------------------------------------------------------------------------------

namespace {

bool Meets(const RECT& a, const RECT& b) {
  RECT r;
  return ::IntersectRect(&r, &a, &b) != FALSE;
}

// Two insets of one axis that fit |room|: none negative, and when together
// they would be more than the room, both shrunk in proportion.
void FitInsets(LONG& a, LONG& b, int room) {
  const int64_t total = room > 0 ? room : 0;
  int64_t x = a > 0 ? a : 0;
  int64_t y = b > 0 ? b : 0;
  if (x + y > total) {
    x = x * total / (x + y);
    y = total - x;
  }
  a = static_cast<LONG>(x);
  b = static_cast<LONG>(y);
}

// Corner insets that fit the source, so that no piece samples outside it.
RECT FitCorner(RECT corner, const RECT& source) {
  FitInsets(corner.left, corner.right, Span(source.left, source.right));
  FitInsets(corner.top, corner.bottom, Span(source.top, source.bottom));
  return corner;
}

// Pieces up to this extent go to the platform as they are.
const int64_t kMaxStretchExtent = 1 << 15;

// Cuts one axis of a piece, |from|..|to| drawn from |sourceFrom|..|sourceTo|,
// to |paintFrom|..|paintTo| when it is longer than kMaxStretchExtent; the
// source is cut in proportion, keeping at least one source pixel.
void CutToPainted(int64_t& from, int64_t& to, int64_t& sourceFrom, int64_t& sourceTo, int64_t paintFrom,
                  int64_t paintTo) {
  const int64_t extent = to - from;
  if (extent <= kMaxStretchExtent || sourceTo <= sourceFrom) return;
  const int64_t cutFrom = from > paintFrom ? from : paintFrom;
  const int64_t cutTo = to < paintTo ? to : paintTo;
  if (cutTo <= cutFrom) {
    to = from;  // nothing of it is painted
    return;
  }
  const double scale = static_cast<double>(sourceTo - sourceFrom) / static_cast<double>(extent);
  int64_t newSourceFrom = sourceFrom + static_cast<int64_t>(std::floor((cutFrom - from) * scale));
  int64_t newSourceTo = sourceFrom + static_cast<int64_t>(std::ceil((cutTo - from) * scale));
  if (newSourceTo > sourceTo) newSourceTo = sourceTo;
  if (newSourceFrom >= newSourceTo) newSourceFrom = newSourceTo - 1;
  from = cutFrom;
  to = cutTo;
  sourceFrom = newSourceFrom;
  sourceTo = newSourceTo;
}

void NineGrid(HDC dc, const TSImage& image, RECT s, RECT d, RECT c, bool alpha, int fade, bool hole,
              const RECT& paint) {
  SourceBitmap source(image.bitmap);
  const int oldMode = ::SetStretchBltMode(dc, COLORONCOLOR);
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, static_cast<BYTE>(fade), AC_SRC_ALPHA};
  const bool blended = alpha || fade != 255;
  // Piece edges are worked out in 64 bits: a destination near the ends of
  // int less or plus an inset would otherwise wrap round.
  const auto piece = [&](int64_t dl64, int64_t dt64, int64_t dr64, int64_t db64, int64_t sl64, int64_t st64,
                         int64_t sr64, int64_t sb64) {
    // A piece far larger than any screen (a control of an extreme size) is
    // cut to the painted area first, its source in proportion: the
    // platform's stretching draws nothing for such extents, or reads past
    // its buffers.
    CutToPainted(dl64, dr64, sl64, sr64, paint.left, paint.right);
    CutToPainted(dt64, db64, st64, sb64, paint.top, paint.bottom);
    const int dl = ClampToInt(dl64), dt = ClampToInt(dt64), dr = ClampToInt(dr64), db = ClampToInt(db64);
    const int sl = ClampToInt(sl64), st = ClampToInt(st64), sr = ClampToInt(sr64), sb = ClampToInt(sb64);
    if (dr <= dl || db <= dt || sr <= sl || sb <= st) return;
    const RECT target = {dl, dt, dr, db};
    if (!Meets(target, paint)) return;
    if (blended) {
      ::AlphaBlend(dc, dl, dt, Span(dl, dr), Span(dt, db), source.dc(), sl, st, sr - sl, sb - st, blend);
    } else {
      ::StretchBlt(dc, dl, dt, Span(dl, dr), Span(dt, db), source.dc(), sl, st, sr - sl, sb - st, SRCCOPY);
    }
  };
  const bool insets = c.left > 0 || c.top > 0 || c.right > 0 || c.bottom > 0;
  if (!blended && !insets && Span(d.left, d.right) == Span(s.left, s.right) &&
      Span(d.top, d.bottom) == Span(s.top, s.bottom)) {
    RECT part;
    if (::IntersectRect(&part, &d, &paint)) {
      ::BitBlt(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, source.dc(),
               AddClamped(s.left, static_cast<int64_t>(part.left) - d.left),
               AddClamped(s.top, static_cast<int64_t>(part.top) - d.top), SRCCOPY);
    }
  } else {
    const struct {
      int64_t left, top, right, bottom;
    } D = {d.left, d.top, d.right, d.bottom}, S = {s.left, s.top, s.right, s.bottom};
    if (!hole) {
      piece(D.left + c.left, D.top + c.top, D.right - c.right, D.bottom - c.bottom, S.left + c.left, S.top + c.top,
            S.right - c.right, S.bottom - c.bottom);
    }
    if (c.left > 0 && c.top > 0) piece(D.left, D.top, D.left + c.left, D.top + c.top, S.left, S.top, S.left + c.left, S.top + c.top);
    if (c.top > 0) piece(D.left + c.left, D.top, D.right - c.right, D.top + c.top, S.left + c.left, S.top, S.right - c.right, S.top + c.top);
    if (c.right > 0 && c.top > 0) piece(D.right - c.right, D.top, D.right, D.top + c.top, S.right - c.right, S.top, S.right, S.top + c.top);
    if (c.left > 0) piece(D.left, D.top + c.top, D.left + c.left, D.bottom - c.bottom, S.left, S.top + c.top, S.left + c.left, S.bottom - c.bottom);
    if (c.right > 0) piece(D.right - c.right, D.top + c.top, D.right, D.bottom - c.bottom, S.right - c.right, S.top + c.top, S.right, S.bottom - c.bottom);
    if (c.left > 0 && c.bottom > 0) piece(D.left, D.bottom - c.bottom, D.left + c.left, D.bottom, S.left, S.bottom - c.bottom, S.left + c.left, S.bottom);
    if (c.bottom > 0) piece(D.left + c.left, D.bottom - c.bottom, D.right - c.right, D.bottom, S.left + c.left, S.bottom - c.bottom, S.right - c.right, S.bottom);
    if (c.right > 0 && c.bottom > 0) piece(D.right - c.right, D.bottom - c.bottom, D.right, D.bottom, S.right - c.right, S.bottom - c.bottom, S.right, S.bottom);
  }
  ::SetStretchBltMode(dc, oldMode);
}

std::unique_ptr<TSImage> Reflection(const TSImage& image, int destHeight) {
  const int h = destHeight < image.height ? destHeight : image.height;
  std::unique_ptr<TSImage> out = CreateImage(image.width, h);
  if (!out) return nullptr;
  out->hasAlpha = true;
  for (int i = 0; i < h; ++i) {
    const int sourceRow = image.height - h + i;
    const int targetRow = h - 1 - i;
    // Transparent for the first tenth of the rows, then fading in.
    const double factor = i < h / 10 ? 0.0 : 0.5 * (i - h / 10) / (h - h / 10 > 0 ? h - h / 10 : 1);
    for (int x = 0; x < image.width; ++x) {
      const DWORD p = image.bits[sourceRow * image.width + x];
      DWORD scaled = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        const DWORD c = static_cast<DWORD>(((p >> shift) & 0xFF) * factor);
        scaled |= c << shift;
      }
      out->bits[targetRow * image.width + x] = scaled;
    }
  }
  return out;
}

std::unique_ptr<TSImage> Rotated(const TSImage& image, double degrees) {
  const double a = degrees * 3.14159265358979323846 / 180.0;
  const double cs = std::cos(a);
  const double sn = std::sin(a);
  const int w = static_cast<int>(std::ceil(std::fabs(image.width * cs) + std::fabs(image.height * sn) - 1e-9));
  const int h = static_cast<int>(std::ceil(std::fabs(image.width * sn) + std::fabs(image.height * cs) - 1e-9));
  std::unique_ptr<TSImage> out = CreateImage(w, h);
  if (!out) return nullptr;
  out->hasAlpha = true;
  const double cx = image.width / 2.0, cy = image.height / 2.0, ox = w / 2.0, oy = h / 2.0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double dx = x + 0.5 - ox, dy = y + 0.5 - oy;
      const double sx = cs * dx + sn * dy + cx - 0.5;
      const double sy = -sn * dx + cs * dy + cy - 0.5;
      const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
      const double fx = sx - x0, fy = sy - y0;
      double acc[4] = {0, 0, 0, 0};
      for (int k = 0; k < 4; ++k) {
        const int px = x0 + (k & 1), py = y0 + (k >> 1);
        const double wgt = ((k & 1) ? fx : 1 - fx) * ((k >> 1) ? fy : 1 - fy);
        if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
        const DWORD p = image.bits[py * image.width + px];
        for (int ch = 0; ch < 4; ++ch) acc[ch] += wgt * ((p >> (ch * 8)) & 0xFF);
      }
      DWORD v = 0;
      for (int ch = 0; ch < 4; ++ch) v |= static_cast<DWORD>(acc[ch] + 0.5) << (ch * 8);
      out->bits[y * w + x] = v;
    }
  }
  return out;
}

std::unique_ptr<TSImage> Masked(const TSImage& image, const TSImage& shape, DWORD rgnMask) {
  if (image.width != shape.width || image.height != shape.height) return nullptr;
  std::unique_ptr<TSImage> out = CreateImage(image.width, image.height);
  if (!out) return nullptr;
  out->hasAlpha = true;
  for (int i = 0; i < image.width * image.height; ++i) {
    if ((shape.bits[i] & 0x00FFFFFF) != (rgnMask & 0x00FFFFFF)) {
      out->bits[i] = image.hasAlpha ? image.bits[i] : (image.bits[i] | 0xFF000000);
    }
  }
  return out;
}

}  // namespace

namespace {

// The copy of |image| of |kind| built from the given parameters: found among
// the kept copies, or built by |build| and kept.
template <typename Build>
const TSImage* Derived(const TSImage& image, TSDerivedImages::Kind kind, double angle, int height, unsigned shape,
                       DWORD mask, Build build) {
  TSImage& owner = const_cast<TSImage&>(image);
  if (!owner.derived) owner.derived.reset(new TSDerivedImages);
  TSDerivedImages& kept = *owner.derived;
  for (const TSDerivedImages::Entry& e : kept.entries) {
    if (e.kind == kind && e.angle == angle && e.height == height && e.shape == shape && e.mask == mask) {
      return e.image.get();
    }
  }
  ++Counts().derivedImages;
  TSDerivedImages::Entry entry{kind, angle, height, shape, mask, build()};
  const TSImage* built = entry.image.get();
  if (kept.entries.size() < TSDerivedImages::kMax) {
    kept.entries.push_back(std::move(entry));
  } else {
    kept.entries[kept.next] = std::move(entry);
    kept.next = (kept.next + 1) % TSDerivedImages::kMax;
  }
  return built;
}

// Round clips of image destinations, kept by rectangle and corner size (a
// few, the oldest replaced first): a control repainted again and again
// needs no new region.
struct RoundClips {
  RoundClips() { ::InitializeCriticalSection(&lock); }
  ~RoundClips() { ::DeleteCriticalSection(&lock); }
  struct Entry {
    RECT rect = {};
    SIZE round = {};
    UniqueGdiObject region;
  };
  CRITICAL_SECTION lock;
  Entry entries[8];
  size_t next = 0;
};

// Limits the DC's clip to the rounded |rect|.
void SelectRoundClip(HDC dc, const RECT& rect, SIZE round) {
  static RoundClips clips;
  CriticalSectionLock hold(&clips.lock);
  RoundClips::Entry* found = nullptr;
  for (RoundClips::Entry& e : clips.entries) {
    if (e.region.Get() != nullptr && ::EqualRect(&e.rect, &rect) && e.round.cx == round.cx &&
        e.round.cy == round.cy) {
      found = &e;
      break;
    }
  }
  if (found == nullptr) {
    found = &clips.entries[clips.next];
    clips.next = (clips.next + 1) % (sizeof(clips.entries) / sizeof(clips.entries[0]));
    found->region.Reset(RoundCornerRegion(rect, round));
    found->rect = rect;
    found->round = round;
  }
  ::ExtSelectClipRgn(dc, static_cast<HRGN>(found->region.Get()), RGN_AND);
}

}  // namespace

bool DrawImage(HDC dc, const RECT& paintRect, const RECT& controlRect, const std::wstring& description,
               const std::wstring& modifiers) {
  ImageDescription d;
  d.Parse(description);
  if (!modifiers.empty()) d.Parse(modifiers);
  return DrawImage(dc, paintRect, controlRect, d);
}

bool DrawImage(HDC dc, const RECT& paintRect, const RECT& controlRect, const ImageDescription& d) {
  TSImage* image = FindImage(d);
  if (image == nullptr) return false;

  // Offsets from the control's edges are added in 64 bits and held within
  // int: a huge offset must not wrap round to a rectangle over the control.
  RECT dest = controlRect;
  if (d.right) {
    dest = RECT{AddClamped(controlRect.right, -static_cast<int64_t>(d.dest.right)),
                AddClamped(controlRect.top, d.dest.top), controlRect.right, AddClamped(controlRect.top, d.dest.bottom)};
  } else if (d.hasDest) {
    dest.left = AddClamped(controlRect.left, d.dest.left);
    dest.top = AddClamped(controlRect.top, d.dest.top);
    dest.right = d.dest.right != 0 ? AddClamped(controlRect.left, d.dest.right) : controlRect.right;
    dest.bottom = d.dest.bottom != 0 ? AddClamped(controlRect.top, d.dest.bottom) : controlRect.bottom;
  }
  RECT source = d.source;
  if (source.left == 0 && source.top == 0 && source.right == 0 && source.bottom == 0) {
    source = RECT{0, 0, image->width, image->height};
  }
  bool alpha = image->hasAlpha;
  int fade = d.fade;
  if (d.alphaClose) {
    alpha = false;
    fade = 255;
  }
  if (!Meets(dest, controlRect) || !Meets(dest, paintRect)) return true;

  const bool round = d.round.cx > 0 || d.round.cy > 0;
  const int saved = round ? ::SaveDC(dc) : 0;
  if (round) SelectRoundClip(dc, dest, d.round);

  const TSImage* drawn = image;
  if (!d.rgnImage.empty()) {
    ImageDescription shapeDescription;
    shapeDescription.name = d.rgnImage;
    shapeDescription.resType = d.rgnResType;
    const TSImage* shape = FindImage(shapeDescription);
    drawn = shape == nullptr ? nullptr
                             : Derived(*image, TSDerivedImages::kMasked, 0, 0, shape->serial, d.rgnMask,
                                       [&] { return Masked(*image, *shape, d.rgnMask); });
    alpha = true;
  } else if (d.reverse) {
    const int height = dest.bottom - dest.top;
    drawn = Derived(*image, TSDerivedImages::kReflected, 0, height < image->height ? height : image->height, 0, 0,
                    [&] { return Reflection(*image, height); });
    alpha = true;
    source = RECT{0, 0, drawn != nullptr ? drawn->width : 0, drawn != nullptr ? drawn->height : 0};
  } else if (d.rotate != 0) {
    drawn = Derived(*image, TSDerivedImages::kRotated, d.rotate, 0, 0, 0, [&] { return Rotated(*image, d.rotate); });
    if (drawn != nullptr) {
      alpha = true;
      const int growX = (drawn->width - image->width) / 2;
      const int growY = (drawn->height - image->height) / 2;
      dest = RECT{AddClamped(dest.left, -growX), AddClamped(dest.top, -growY), AddClamped(dest.right, growX),
                  AddClamped(dest.bottom, growY)};
      source = RECT{0, 0, drawn->width, drawn->height};
    }
  }
  if (drawn != nullptr) NineGrid(dc, *drawn, source, dest, FitCorner(d.corner, source), alpha, fade, d.hole, paintRect);

  if (round) ::RestoreDC(dc, saved);
  return true;
}

HRGN RegionFromImage(const std::wstring& description, int width, int height) {
  ImageDescription d;
  d.Parse(description);
  const RECT& c = d.corner;
  if (c.left == 0 && c.top == 0 && c.right == 0 && c.bottom == 0) return nullptr;
  TSImage* image = FindImage(d);
  if (image == nullptr) return nullptr;
  HRGN region = ::CreateRectRgn(0, 0, width > 0 ? width : 0, height > 0 ? height : 0);
  // The blocks never reach beyond the image, whatever the insets say.
  const auto fit = [](int value, int room) { return value < 0 ? 0 : value > room ? room : value; };
  const int left = fit(c.left, image->width);
  const int right = fit(c.right, image->width);
  const int top = fit(c.top, image->height);
  const int bottom = fit(c.bottom, image->height);
  // Removes the fully transparent pixels of the block of the image at (ix,
  // iy), bw by bh, placed in the window at (wx, wy). Only the part that lands
  // inside the window is read, and each run of such pixels in a row is
  // removed as one rectangle.
  const auto cutBlock = [&](int ix, int iy, int bw, int bh, int64_t wx, int64_t wy) {
    const int x0 = static_cast<int>(wx < 0 ? -wx : 0);
    const int x1 = static_cast<int>(width - wx < bw ? (width - wx > 0 ? width - wx : 0) : bw);
    const int y0 = static_cast<int>(wy < 0 ? -wy : 0);
    const int y1 = static_cast<int>(height - wy < bh ? (height - wy > 0 ? height - wy : 0) : bh);
    for (int y = y0; y < y1; ++y) {
      const DWORD* row = image->bits + static_cast<size_t>(iy + y) * image->width + ix;
      for (int x = x0; x < x1;) {
        if (row[x] != 0) {
          ++x;
          continue;
        }
        int end = x + 1;
        while (end < x1 && row[end] == 0) ++end;
        HRGN run = ::CreateRectRgn(static_cast<int>(wx + x), static_cast<int>(wy + y), static_cast<int>(wx + end),
                                   static_cast<int>(wy + y + 1));
        ::CombineRgn(region, region, run, RGN_DIFF);
        ::DeleteObject(run);
        x = end;
      }
    }
  };
  const int64_t rightEdge = static_cast<int64_t>(width) - right;
  const int64_t bottomEdge = static_cast<int64_t>(height) - bottom;
  cutBlock(0, 0, left, top, 0, 0);
  cutBlock(image->width - right, 0, right, top, rightEdge, 0);
  cutBlock(0, image->height - bottom, left, bottom, 0, bottomEdge);
  cutBlock(image->width - right, image->height - bottom, right, bottom, rightEdge, bottomEdge);
  return region;
}

}  // namespace Tessera
