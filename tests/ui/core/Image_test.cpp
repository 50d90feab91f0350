// Tests of the render engine: decoding, the description language, drawing
// with its keys, the image cache, text painting and window regions.
#include "ui/core/Image.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "ui/core/AnimationManager.h"
#include "ui/core/Render.h"
#include "ui/core/ResourceCache.h"

namespace Tessera {
namespace {

std::wstring Fixture(const char* name) { return kimzu_test::BuildPath(std::string("tests/images/") + name); }

std::string FixtureBytes(const char* name) { return kimzu_test::ReadFileBytesOrEmpty(Fixture(name)); }

std::unique_ptr<TSImage> Decode(const std::string& bytes, DWORD mask = 0) {
  return DecodeImage(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), mask);
}

// A 32-bit canvas filled with 0xFF000000 (opaque black).
class Canvas {
 public:
  Canvas(int w, int h) : w_(w) {
    image_ = CreateImage(w, h);
    for (int i = 0; i < w * h; ++i) image_->bits[i] = 0xFF000000;
    dc_ = ::CreateCompatibleDC(nullptr);
    old_ = ::SelectObject(dc_, image_->bitmap);
  }
  ~Canvas() {
    ::SelectObject(dc_, old_);
    ::DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  DWORD At(int x, int y) const {
    ::GdiFlush();
    return image_->bits[y * w_ + x] & 0x00FFFFFF;
  }
  // Counts pixels of |rgb| in a row or a column.
  int CountRow(int y, int from, int to, DWORD rgb) const {
    int n = 0;
    for (int x = from; x < to; ++x) n += At(x, y) == rgb ? 1 : 0;
    return n;
  }

 private:
  int w_;
  std::unique_ptr<TSImage> image_;
  HDC dc_;
  HGDIOBJ old_;
};

const DWORD kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override { TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr)); }
};

// --- Decoding -----------------------------------------------------------------------------

TEST_F(ImageTest, DecodesIntoPremultipliedPixelsWithColourKey) {
  std::unique_ptr<TSImage> image = Decode(FixtureBytes("alpha.png"));
  ASSERT_TRUE(image);
  EXPECT_EQ(4, image->width);
  EXPECT_TRUE(image->hasAlpha);
  EXPECT_EQ(0x80800000u, image->bits[0]);  // red 255 at alpha 128, premultiplied
  EXPECT_EQ(0xFFFF00FFu, image->bits[15]);

  std::unique_ptr<TSImage> keyed = Decode(FixtureBytes("alpha.png"), 0xFFFF00FF);
  ASSERT_TRUE(keyed);
  EXPECT_EQ(0u, keyed->bits[15]);

  std::unique_ptr<TSImage> opaque = Decode(FixtureBytes("frame.png"));
  ASSERT_TRUE(opaque);
  EXPECT_FALSE(opaque->hasAlpha);
  EXPECT_EQ(0xFFFF0000u, opaque->bits[0]);
  EXPECT_EQ(0xFF0000FFu, opaque->bits[5 * 10 + 5]);
}

TEST_F(ImageTest, BrokenDataAndAbsurdSizesGiveNoImage) {
  const std::string png = FixtureBytes("frame.png");
  ASSERT_FALSE(png.empty());
  EXPECT_FALSE(Decode(""));
  EXPECT_FALSE(Decode("not an image at all"));
  EXPECT_FALSE(Decode(png.substr(0, 30)));                 // cut inside the header
  EXPECT_FALSE(Decode("GIF89a\x01\x00\x01\x00\x00\x00"));  // a GIF without data
  EXPECT_FALSE(Decode("\xFF\xD8\xFF\xE0\x00\x10JFIF"));    // a JPEG that stops
  EXPECT_FALSE(Decode(std::string("BM\x00\x00", 4)));
  // A header announcing 100000 x 100000 pixels.
  std::string huge = png;
  huge[16] = 0; huge[17] = 1; huge[18] = static_cast<char>(0x86); huge[19] = static_cast<char>(0xA0);
  huge[20] = 0; huge[21] = 1; huge[22] = static_cast<char>(0x86); huge[23] = static_cast<char>(0xA0);
  EXPECT_FALSE(Decode(huge));
  EXPECT_FALSE(CreateImage(0, 10));
  EXPECT_FALSE(CreateImage(20000, 20000));
}

TEST_F(ImageTest, MutatedImagesNeverCrashTheDecoder) {
  const std::string png = FixtureBytes("cells.png");
  ASSERT_FALSE(png.empty());
  std::srand(20261212);
  int decoded = 0;
  for (int round = 0; round < 400; ++round) {
    std::string mutated = png;
    const int edits = 1 + std::rand() % 8;
    for (int e = 0; e < edits; ++e) {
      const size_t at = static_cast<size_t>(std::rand()) % mutated.size();
      switch (std::rand() % 3) {
        case 0: mutated[at] = static_cast<char>(std::rand()); break;
        case 1: mutated.erase(at, 1 + std::rand() % 16); break;
        default: mutated.insert(at, 1 + std::rand() % 8, static_cast<char>(std::rand())); break;
      }
      if (mutated.empty()) mutated = "x";
    }
    std::unique_ptr<TSImage> image = Decode(mutated);
    if (image) {
      ++decoded;
      EXPECT_GT(image->width, 0);
      EXPECT_LE(static_cast<long long>(image->width) * image->height, 32LL << 20);
    }
  }
  RecordProperty("decoded", decoded);
}

// --- Descriptions -----------------------------------------------------------------------------

TEST(ImageDescription, ParsesItemsAndBareNames) {
  ImageDescription d;
  d.Parse(L"res='149' restype='PNG' source='0,75,15,90' corner='2,2,2,2' fade='300' hole='true' rotate='12.5'");
  EXPECT_EQ(L"149", d.name);
  EXPECT_EQ(L"PNG", d.resType);
  EXPECT_EQ(75, d.source.top);
  EXPECT_EQ(2, d.corner.right);
  EXPECT_EQ(255, d.fade);
  EXPECT_TRUE(d.hole);
  EXPECT_DOUBLE_EQ(12.5, d.rotate);
  ImageDescription bare;
  bare.Parse(L"skin\\button.png");
  EXPECT_EQ(L"skin\\button.png", bare.name);
  EXPECT_TRUE(bare.resType.empty());
}

TEST(ImageDescription, GetAndSetOneKey) {
  std::wstring d = L"file='a.png' rolltext='3'";
  std::wstring value;
  ASSERT_TRUE(GetImageAttribute(d, kKeyRollText, value));
  EXPECT_EQ(L"3", value);
  EXPECT_FALSE(GetImageAttribute(d, kKeyFade, value));
  SetImageAttribute(d, kKeyRollText, L"17");
  EXPECT_EQ(L"file='a.png' rolltext='17'", d);
  SetImageAttribute(d, kKeyFade, L"80");
  EXPECT_EQ(L"file='a.png' rolltext='17' fade='80'", d);
  std::wstring empty;
  SetImageAttribute(empty, kKeySource, L"1,2,3,4");
  EXPECT_EQ(L"source='1,2,3,4'", empty);
}

// --- Drawing ---------------------------------------------------------------------------------

TEST_F(ImageTest, SourceCellOfAResourceIsStretchedOverTheControl) {
  Canvas canvas(40, 40);
  const RECT control = {5, 5, 35, 35};
  ASSERT_TRUE(DrawImage(canvas.dc(), control, control, L"res='149' restype='PNG' source='0,75,15,90'"));
  EXPECT_EQ(kGreen, canvas.At(5, 5));
  EXPECT_EQ(kGreen, canvas.At(34, 34));
  EXPECT_EQ(0u, canvas.At(4, 4));
  EXPECT_FALSE(DrawImage(canvas.dc(), control, control, L"res='IDR_BTN_SEARCH' restype='PNG'"));
  EXPECT_FALSE(DrawImage(canvas.dc(), control, control, L"res='999' restype='PNG'"));
}

TEST_F(ImageTest, NineGridKeepsCornersUnscaledAndHoleLeavesTheCentre) {
  Canvas canvas(40, 40);
  const RECT control = {0, 0, 40, 40};
  ASSERT_TRUE(DrawImage(canvas.dc(), control, control, L"res='150' restype='PNG' corner='2,2,2,2'"));
  EXPECT_EQ(4, canvas.CountRow(20, 0, 40, kRed));  // two unscaled pixels on each side
  EXPECT_EQ(kRed, canvas.At(1, 20));
  EXPECT_EQ(kBlue, canvas.At(2, 20));
  EXPECT_EQ(kBlue, canvas.At(37, 20));
  EXPECT_EQ(kRed, canvas.At(38, 20));
  EXPECT_EQ(kRed, canvas.At(20, 1));
  EXPECT_EQ(kBlue, canvas.At(20, 2));

  Canvas holed(40, 40);
  ASSERT_TRUE(DrawImage(holed.dc(), control, control, L"res='150' restype='PNG' corner='2,2,2,2' hole='true'"));
  EXPECT_EQ(0u, holed.At(20, 20));
  EXPECT_EQ(kRed, holed.At(1, 20));
}

// A control far wider or taller than any screen (an extreme size in a skin)
// draws the part that is painted: stretched, blended and nine-grid pieces of
// such extents are cut to the painted area before they reach the platform.
TEST_F(ImageTest, ControlsFarLargerThanTheScreenDrawTheirPaintedPart) {
  struct Case {
    const wchar_t* description;
    RECT control;
    DWORD expected;  // at (20, 20); 0: anything but black
  } cases[] = {
      {L"res='149' restype='PNG' source='0,75,15,90'", {0, 5, 2147483647, 35}, kGreen},
      {L"res='149' restype='PNG' source='0,75,15,90'", {5, -2147483647 - 1, 35, 2147483647}, kGreen},
      {L"res='149' restype='PNG' source='0,75,15,90' fade='200'", {-2000000000, 5, 2000000000, 35}, 0},
      {L"res='150' restype='PNG' corner='2,2,2,2'", {-2000000000, -2000000000, 2000000000, 2000000000}, kBlue},
      {L"res='150' restype='PNG' corner='2,2,2,2'", {0, 0, 2147483647, 40}, kBlue},
  };
  for (const Case& c : cases) {
    Canvas canvas(40, 40);
    const RECT paint = {0, 0, 40, 40};
    ASSERT_TRUE(DrawImage(canvas.dc(), paint, c.control, c.description)) << kimzu_test::ToUtf8(c.description);
    if (c.expected != 0) {
      EXPECT_EQ(c.expected, canvas.At(20, 20)) << kimzu_test::ToUtf8(c.description);
    } else {
      EXPECT_NE(0u, canvas.At(20, 20)) << kimzu_test::ToUtf8(c.description);
    }
  }
}

TEST_F(ImageTest, DestAndRightPlaceTheImageInsideTheControl) {
  Canvas canvas(40, 40);
  const RECT control = {0, 0, 40, 40};
  ASSERT_TRUE(DrawImage(canvas.dc(), control, control, L"res='149' restype='PNG' source='0,75,15,90' dest='0,0,10,15'"));
  EXPECT_EQ(kGreen, canvas.At(9, 14));
  EXPECT_EQ(0u, canvas.At(10, 14));
  EXPECT_EQ(0u, canvas.At(9, 15));

  Canvas right(40, 40);
  ASSERT_TRUE(DrawImage(right.dc(), control, control,
                        L"res='149' restype='PNG' source='0,75,15,90' dest='0,0,10,15' right='true'"));
  EXPECT_EQ(kGreen, right.At(30, 0));
  EXPECT_EQ(kGreen, right.At(39, 14));
  EXPECT_EQ(0u, right.At(29, 0));

  // A destination outside the paint rectangle draws nothing (the image was found).
  Canvas part(40, 40);
  ASSERT_TRUE(DrawImage(part.dc(), RECT{50, 50, 60, 60}, control, L"res='150' restype='PNG'"));
  EXPECT_EQ(0u, part.At(20, 20));
}

TEST_F(ImageTest, CornerInsetsAreHeldWithinTheSource) {
  // Negative insets count as none: the centre piece must not reach outside
  // the source (which drew nothing or only part of the image).
  const RECT control = {0, 0, 40, 40};
  const POINT probes[] = {{20, 20}, {1, 1}, {1, 20}, {20, 1}, {38, 38}};
  for (const wchar_t* fade : {L"", L" fade='254'"}) {
    Canvas plain(40, 40);
    ASSERT_TRUE(DrawImage(plain.dc(), control, control, std::wstring(L"res='150' restype='PNG'") + fade));
    ASSERT_EQ(kRed, plain.At(1, 1) | (fade[0] != 0 ? 0x010000u : 0u));  // the frame, stretched
    for (const wchar_t* corner : {L" corner='-2,-2,-2,-2'", L" corner='-2,0,0,0'", L" corner='0,-4,0,0'"}) {
      Canvas canvas(40, 40);
      ASSERT_TRUE(DrawImage(canvas.dc(), control, control, std::wstring(L"res='150' restype='PNG'") + corner + fade));
      for (const POINT& p : probes) {
        EXPECT_EQ(plain.At(p.x, p.y), canvas.At(p.x, p.y)) << corner << fade << " at " << p.x << "," << p.y;
      }
    }
  }
  // Insets wider than the 10-pixel image share it: 5 unscaled pixels at each
  // corner, the frame's red edge outermost, nothing in between.
  Canvas wide(40, 40);
  ASSERT_TRUE(DrawImage(wide.dc(), control, control, L"res='150' restype='PNG' corner='50,50,50,50'"));
  EXPECT_EQ(kRed, wide.At(1, 1));
  EXPECT_EQ(kBlue, wide.At(3, 3));
  EXPECT_EQ(kBlue, wide.At(36, 36));
  EXPECT_EQ(kRed, wide.At(38, 38));
  EXPECT_EQ(0u, wide.At(20, 20));
}

TEST_F(ImageTest, HugeDestinationsDoNotWrapAround) {
  // Offsets so large that control edge + offset does not fit an int: the
  // destination is held at the edge of int (and is empty here), rather than
  // wrapping round to a rectangle whose corner pieces land in the control.
  const RECT control = {10, 10, 30, 30};
  for (const wchar_t* dest : {L"dest='2147483640,0,0,0'", L"dest='0,2147483640,0,0'"}) {
    Canvas canvas(40, 40);
    const std::wstring description = std::wstring(L"res='150' restype='PNG' corner='2,2,2,2' ") + dest;
    ASSERT_TRUE(DrawImage(canvas.dc(), control, control, description));
    for (int y = 0; y < 40; ++y) EXPECT_EQ(0, canvas.CountRow(y, 0, 40, kRed)) << dest << " row " << y;
  }
}

TEST_F(ImageTest, FadeAlphaCloseAndTranslucentImages) {
  const RECT control = {0, 0, 8, 8};
  Canvas faded(8, 8);
  ASSERT_TRUE(DrawImage(faded.dc(), control, control, L"res='150' restype='PNG' fade='128'"));
  EXPECT_NEAR(0x80, static_cast<int>(faded.At(0, 0) >> 16), 2);

  const std::wstring alpha = Fixture("alpha.png");
  Canvas blended(4, 4);
  ASSERT_TRUE(DrawImage(blended.dc(), RECT{0, 0, 4, 4}, RECT{0, 0, 4, 4}, alpha));
  EXPECT_NEAR(0x80, static_cast<int>(blended.At(0, 0) >> 16), 2);
  Canvas closed(4, 4);
  ASSERT_TRUE(DrawImage(closed.dc(), RECT{0, 0, 4, 4}, RECT{0, 0, 4, 4}, L"file='" + alpha + L"' alphaClose='true'"));
  EXPECT_EQ(0x800000u, closed.At(0, 0));  // the stored (premultiplied) colour, drawn opaque
}

TEST_F(ImageTest, ShapeImageMasksReflectionFadesAndRotationGrows) {
  const RECT control = {0, 0, 8, 8};
  Canvas masked(8, 8);
  ASSERT_TRUE(DrawImage(masked.dc(), control, control,
                        L"file='" + Fixture("solid8.png") + L"' rgnimage='" + Fixture("shape.png") + L"' rgnmask='#000000'"));
  EXPECT_EQ(0u, masked.At(1, 4));      // black in the shape: left out
  EXPECT_EQ(kGreen, masked.At(6, 4));  // elsewhere: the image

  // A reflection of the 90 rows of cells.png: the rows nearest the image
  // (green at its bottom) come first; the far tenth is transparent.
  Canvas reflected(15, 90);
  ASSERT_TRUE(DrawImage(reflected.dc(), RECT{0, 0, 15, 90}, RECT{0, 0, 15, 90},
                        L"res='149' restype='PNG' reverse='true'"));
  EXPECT_EQ(0u, reflected.At(7, 89));
  EXPECT_EQ(0u, reflected.At(7, 81));
  EXPECT_NE(0u, reflected.At(7, 0));
  EXPECT_EQ(0u, reflected.At(7, 0) & 0xFF);  // blue cells drawn above, green first
  EXPECT_NE(0u, reflected.At(7, 0) & 0xFF00);

  Canvas rotated(30, 30);
  ASSERT_TRUE(DrawImage(rotated.dc(), RECT{0, 0, 30, 30}, RECT{11, 11, 19, 19},
                        L"file='" + Fixture("solid8.png") + L"' rotate='45'"));
  // The 8 x 8 square turned by 45 degrees reaches about 11.3 pixels across.
  EXPECT_NE(0u, rotated.At(15, 10));
  EXPECT_NE(0u, rotated.At(9, 15));
  EXPECT_EQ(0u, rotated.At(11, 11));  // a corner of the original box is now outside
}

// --- The cache ---------------------------------------------------------------------------------

TEST_F(ImageTest, FileImagesAreEvictedLeastRecentlyUsedFirst) {
  TSResourceCache& cache = TSResourceCache::Instance();
  const std::wstring file = Fixture("frame.png");
  ASSERT_NE(nullptr, cache.GetFileImage(file, false));
  for (size_t i = 0; i < TSResourceCache::kMaxFileImages - 2; ++i) {
    cache.AddImage(L"filler" + std::to_wstring(i), CreateImage(1, 1));
  }
  cache.AddImage(L"last", CreateImage(1, 1));
  EXPECT_EQ(TSResourceCache::kMaxFileImages, cache.FileImageCount());
  ASSERT_NE(nullptr, cache.GetFileImage(file, false));  // a hit: now the most recent
  cache.AddImage(L"overflow", CreateImage(1, 1));       // the 1001st
  EXPECT_EQ(TSResourceCache::kMaxFileImages, cache.FileImageCount());
  EXPECT_TRUE(cache.HasFileImage(file));
  EXPECT_FALSE(cache.HasFileImage(L"filler0"));
  EXPECT_TRUE(cache.HasFileImage(L"filler1"));
  cache.RemoveImage(L"overflow");
  EXPECT_FALSE(cache.HasFileImage(L"overflow"));
}

TEST_F(ImageTest, DroppedFileImagesAreReadAgainFromTheirFiles) {
  TSResourceCache& cache = TSResourceCache::Instance();
  kimzu_test::TempDir dir;
  const std::wstring path = dir.Join(L"changing.png");
  ASSERT_TRUE(kimzu_test::WriteWholeFile(path, FixtureBytes("frame.png")));
  TSImage* first = cache.GetFileImage(path, false);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(0xFFFF0000u, first->bits[0]);  // the red frame
  cache.AddImage(L"other", CreateImage(1, 1));
  // The file changes: the cache still answers what it read.
  ASSERT_TRUE(kimzu_test::WriteWholeFile(path, FixtureBytes("cells.png")));
  EXPECT_EQ(0xFFFF0000u, cache.GetFileImage(path, false)->bits[0]);
  cache.RemoveFileImages();
  EXPECT_EQ(0u, cache.FileImageCount());
  EXPECT_FALSE(cache.HasFileImage(L"other"));
  TSImage* again = cache.GetFileImage(path, false);
  ASSERT_NE(nullptr, again);
  EXPECT_EQ(15, again->width);
  EXPECT_EQ(0xFF0000FFu, again->bits[0]);  // the blue cells
  // The usage list starts afresh with the cache.
  EXPECT_EQ(1u, cache.FileImageCount());
  cache.RemoveImage(path);
  EXPECT_EQ(0u, cache.FileImageCount());
}

TEST_F(ImageTest, EncryptedFilesAreUnscrambled) {
  kimzu_test::TempDir dir;
  std::string bytes = FixtureBytes("frame.png");
  ScrambleImageBytes(reinterpret_cast<unsigned char*>(&bytes[0]), bytes.size());
  const std::wstring path = dir.Join(L"scrambled.png");
  ASSERT_TRUE(kimzu_test::WriteWholeFile(path, bytes));
  EXPECT_EQ(nullptr, TSResourceCache::Instance().GetFileImage(path, false));
  TSImage* image = TSResourceCache::Instance().GetFileImage(path, true);
  ASSERT_NE(nullptr, image);
  EXPECT_EQ(0xFFFF0000u, image->bits[0]);
  EXPECT_EQ(nullptr, TSResourceCache::Instance().GetFileImage(dir.Join(L"missing.png"), false));
}

// --- Regions ----------------------------------------------------------------------------------

TEST_F(ImageTest, RegionFromImageCutsTransparentCornerPixels) {
  HRGN region = RegionFromImage(L"file='" + Fixture("corners.png") + L"' corner='3,3,3,3'", 100, 50);
  ASSERT_NE(nullptr, region);
  EXPECT_FALSE(::PtInRegion(region, 0, 0));
  EXPECT_FALSE(::PtInRegion(region, 2, 2));
  EXPECT_TRUE(::PtInRegion(region, 3, 3));
  EXPECT_FALSE(::PtInRegion(region, 99, 49));  // the image's bottom-right pixels
  EXPECT_TRUE(::PtInRegion(region, 97, 47));
  EXPECT_TRUE(::PtInRegion(region, 50, 25));
  ::DeleteObject(region);
  EXPECT_EQ(nullptr, RegionFromImage(L"file='" + Fixture("corners.png") + L"'", 100, 50));  // no corner insets
}

TEST_F(ImageTest, RegionFromImageReadsOnlyWhatTheImageAndTheWindowHold) {
  // Insets far beyond the 20 x 20 image: each block is the whole image, and
  // only the part inside the 100 x 50 window is read (this once took seconds).
  const DWORD start = ::GetTickCount();
  HRGN region = RegionFromImage(L"file='" + Fixture("corners.png") + L"' corner='40000,40000,40000,40000'", 100, 50);
  const DWORD elapsed = ::GetTickCount() - start;
  ASSERT_NE(nullptr, region);
  EXPECT_LT(elapsed, 1000u);
  const struct {
    int x, y;
    bool inside;
  } points[] = {
      {0, 0, false},  {2, 2, false},   {3, 3, true},    // top-left block: the image's transparent 3 x 3
      {80, 0, false}, {82, 2, false},  {83, 0, true},   // top-right block starts at 100 - 20
      {98, 18, false}, {97, 17, true},                  // ... with the image's bottom-right 2 x 2
      {0, 30, false}, {99, 49, false}, {97, 47, true},  // bottom blocks start at 50 - 20
      {50, 25, true}, {100, 25, false},                 // the middle; nothing outside the window
  };
  for (const auto& p : points) EXPECT_EQ(p.inside, ::PtInRegion(region, p.x, p.y) != FALSE) << p.x << "," << p.y;
  ::DeleteObject(region);
  // A window smaller than the blocks: nothing outside it is added.
  region = RegionFromImage(L"file='" + Fixture("corners.png") + L"' corner='20,20,20,20'", 10, 10);
  ASSERT_NE(nullptr, region);
  RECT box;
  ::GetRgnBox(region, &box);
  EXPECT_GE(box.left, 0);
  EXPECT_LE(box.right, 10);
  EXPECT_FALSE(::PtInRegion(region, 0, 0));
  EXPECT_TRUE(::PtInRegion(region, 5, 5));
  ::DeleteObject(region);
}

// --- Text --------------------------------------------------------------------------------------

TEST_F(ImageTest, OwnWordWrapperMeasuresRowsAndEndsWithEllipsis) {
  Canvas canvas(200, 200);
  RECT measure = {0, 0, 0, 0};
  DrawPlainText(canvas.dc(), nullptr, measure, L"one line", 0xFF000000, L"", DT_WORDBREAK | DT_CALCRECT, 0, false);
  const int rowHeight = measure.bottom;
  const int lineWidth = measure.right;
  ASSERT_GT(rowHeight, 0);
  ASSERT_GT(lineWidth, 0);
  EXPECT_EQ(lineWidth, MeasureText(nullptr, L"", canvas.dc(), L"one line").cx);

  // Two lines measure two rows; a width of half a line breaks it in two.
  RECT two = {0, 0, 0, 0};
  DrawPlainText(canvas.dc(), nullptr, two, L"one line\r\n\r\none line", 0xFF000000, L"", DT_WORDBREAK | DT_CALCRECT, 0,
                false);
  EXPECT_EQ(2 * rowHeight, two.bottom);
  const int eight = MeasureText(nullptr, L"", canvas.dc(), L"XXXXXXXX").cx;
  RECT narrow = {0, 0, eight / 2 + 1, 0};
  DrawPlainText(canvas.dc(), nullptr, narrow, L"XXXXXXXX", 0xFF000000, L"", DT_WORDBREAK | DT_CALCRECT, 3, false);
  EXPECT_EQ(2 * (rowHeight + 3), narrow.bottom);
  EXPECT_LE(narrow.right, eight / 2 + 1);

  // Three lines in room for two rows: the rows below the second are not drawn.
  RECT box = {0, 0, 200, 2 * rowHeight};
  DrawPlainText(canvas.dc(), nullptr, box, L"AAAA\nBBBB\nCCCC", 0xFFFFFFFF, L"", DT_WORDBREAK, 0, false);
  int inkRow1 = 0, inkRow2 = 0, inkBelow = 0;
  for (int x = 0; x < 200; ++x) {
    for (int y = 0; y < rowHeight; ++y) inkRow1 += canvas.At(x, y) != 0;
    for (int y = rowHeight; y < 2 * rowHeight; ++y) inkRow2 += canvas.At(x, y) != 0;
    for (int y = 2 * rowHeight; y < 3 * rowHeight; ++y) inkBelow += canvas.At(x, y) != 0;
  }
  EXPECT_GT(inkRow1, 0);
  EXPECT_GT(inkRow2, 0);
  EXPECT_EQ(0, inkBelow);
}

TEST_F(ImageTest, TranslucentTextUsesTheAlphaRecipe) {
  Canvas opaque(100, 30);
  RECT r = {0, 0, 100, 30};
  DrawPlainText(opaque.dc(), nullptr, r, L"XXXX", 0xFFFFFFFF, L"", DT_SINGLELINE, 0, false);
  Canvas half(100, 30);
  DrawPlainText(half.dc(), nullptr, r, L"XXXX", 0x80FFFFFF, L"", DT_SINGLELINE, 0, false);
  // Every inked pixel is drawn at about half strength, and nothing else.
  int ink = 0, halved = 0, stray = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 100; ++x) {
      const int full = static_cast<int>(opaque.At(x, y) & 0xFF);
      const int v = static_cast<int>(half.At(x, y) & 0xFF);
      if (full >= 0x40) {  // glyph pixels (edges may be smoothed)
        ++ink;
        halved += std::abs(v - full / 2) <= 0x10;
      } else if (full == 0 && v != 0) {
        ++stray;
      }
    }
  }
  ASSERT_GT(ink, 0);
  EXPECT_EQ(ink, halved);
  EXPECT_EQ(0, stray);
}

}  // namespace
}  // namespace Tessera

namespace Tessera {
namespace {

TEST_F(ImageTest, FormattedTextSwitchesColourAndBreaksLines) {
  Canvas canvas(200, 60);
  DrawFormattedText(canvas.dc(), nullptr, RECT{0, 0, 200, 60}, L"<c #ff00ff00>GGG</c>BBB<n>{c #ffff0000}RRR{/c}",
                    0xFF0000FF, L"", 0);
  int green = 0, blue = 0, redRow2 = 0, redRow1 = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 200; ++x) {
      const DWORD p = canvas.At(x, y);
      if (p == 0) continue;
      if ((p & 0xFF00FF) == 0) ++green;
      if ((p & 0xFFFF00) == 0) ++blue;
      if ((p & 0x00FFFF) == 0) (y < 14 ? redRow1 : redRow2) += 1;
    }
  }
  EXPECT_GT(green, 0);
  EXPECT_GT(blue, 0);
  EXPECT_GT(redRow2, 0);  // after the line break
  EXPECT_EQ(0, redRow1);
}

TEST_F(ImageTest, MissingImagesFallBackToIconsWhenAsked) {
  Canvas canvas(32, 32);
  const RECT r = {0, 0, 32, 32};
  EXPECT_FALSE(DrawImage(canvas.dc(), r, r, L"res='128' restype='PNG'"));
  EXPECT_TRUE(DrawImage(canvas.dc(), r, r, L"res='128' restype='PNG' icon='true' iconsize='32'"));
  // The icon's transparent corner stays clear, its middle is drawn.
  EXPECT_EQ(0u, canvas.At(0, 0));
  EXPECT_NE(0u, canvas.At(16, 16));
}

}  // namespace
}  // namespace Tessera

namespace Tessera {
namespace {

// A canvas painted with a pattern of opaque colours, so that a blend over it
// shows; its pixels can be compared whole.
class PatternCanvas {
 public:
  PatternCanvas(int w, int h) : w_(w), h_(h), image_(CreateImage(w, h)) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        image_->bits[y * w + x] = 0xFF000000 | ((x * 7 + y * 3) & 0xFF) << 16 | ((x * 5) & 0xFF) << 8 | ((y * 11) & 0xFF);
      }
    }
    dc_ = ::CreateCompatibleDC(nullptr);
    old_ = ::SelectObject(dc_, image_->bitmap);
  }
  ~PatternCanvas() {
    ::SelectObject(dc_, old_);
    ::DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  DWORD At(int x, int y) const {
    ::GdiFlush();
    return image_->bits[y * w_ + x];
  }
  // The number of pixels inside |area| that differ from |other|.
  int Differences(const PatternCanvas& other, const RECT& area) const {
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) n += At(x, y) != other.At(x, y) ? 1 : 0;
    }
    return n;
  }

 private:
  int w_;
  int h_;
  std::unique_ptr<TSImage> image_;
  HDC dc_;
  HGDIOBJ old_;
};

// The border as one canvas of the whole rectangle would give it: the pen
// drawn into it, then blended with the colour's alpha.
void WholeCanvasBorder(HDC dc, const RECT& rect, int width, DWORD argb, SIZE round) {
  DrawWithAlphaRecipe(dc, rect, static_cast<BYTE>(argb >> 24), [&](HDC canvas, const RECT& local) {
    HPEN pen = ::CreatePen(PS_INSIDEFRAME, width, ToColorRef(argb));
    HGDIOBJ oldPen = ::SelectObject(canvas, pen);
    HGDIOBJ oldBrush = ::SelectObject(canvas, ::GetStockObject(HOLLOW_BRUSH));
    if (round.cx > 0) {
      ::RoundRect(canvas, local.left, local.top, local.right, local.bottom, round.cx, round.cy);
    } else {
      ::Rectangle(canvas, local.left, local.top, local.right, local.bottom);
    }
    ::SelectObject(canvas, oldBrush);
    ::SelectObject(canvas, oldPen);
    ::DeleteObject(pen);
  });
}

TEST(TranslucentBorder, StripsAndSmallRepaintsGiveTheWholeCanvasPixels) {
  struct Case {
    RECT rect;
    int width;
    SIZE round;
  };
  const Case cases[] = {
      {{5, 5, 195, 115}, 1, {0, 0}},  {{5, 5, 195, 115}, 2, {0, 0}},   {{0, 0, 200, 120}, 3, {0, 0}},
      {{10, 20, 40, 34}, 9, {0, 0}},  {{10, 20, 40, 34}, 40, {0, 0}},  {{3, 4, 180, 100}, 4, {12, 12}},
      {{3, 4, 180, 100}, 1, {6, 10}},
  };
  // Paint areas: one over a corner, one across an edge, one inside (touching no border).
  const RECT areas[] = {{0, 0, 20, 20}, {90, 95, 130, 120}, {60, 40, 80, 60}, {30, 10, 45, 40}};
  const RECT all = {0, 0, 200, 120};
  for (const Case& k : cases) {
    for (DWORD argb : {0x80C03030u, 0x2000FF00u}) {
      PatternCanvas expected(200, 120);
      WholeCanvasBorder(expected.dc(), k.rect, k.width, argb, k.round);
      PatternCanvas whole(200, 120);
      if (k.round.cx > 0) {
        DrawRoundBorder(whole.dc(), k.rect, k.width, k.round.cx, k.round.cy, argb, &all);
      } else {
        DrawBorder(whole.dc(), k.rect, k.width, argb, &all);
      }
      EXPECT_EQ(0, whole.Differences(expected, all)) << k.width << " " << k.rect.left;
      for (const RECT& area : areas) {
        PatternCanvas part(200, 120);
        const PatternCanvas untouched(200, 120);
        if (k.round.cx > 0) {
          DrawRoundBorder(part.dc(), k.rect, k.width, k.round.cx, k.round.cy, argb, &area);
        } else {
          DrawBorder(part.dc(), k.rect, k.width, argb, &area);
        }
        // Inside the area exactly the whole border's pixels, outside nothing changed.
        EXPECT_EQ(0, part.Differences(expected, area)) << k.width << " " << area.left;
        int outside = 0;
        for (int y = 0; y < 120; ++y) {
          for (int x = 0; x < 200; ++x) {
            const POINT p = {x, y};
            if (!::PtInRect(&area, p)) outside += part.At(x, y) != untouched.At(x, y) ? 1 : 0;
          }
        }
        EXPECT_EQ(0, outside) << k.width << " " << area.left;
      }
    }
  }
}

TEST(TranslucentBorder, SmallRepaintsOfAWindowSizedBorderMakeNoNewCanvas) {
  PatternCanvas canvas(1022, 600);
  const RECT window = {0, 0, 1022, 600};
  const RECT button = {500, 300, 520, 320};
  const RECT edge = {0, 290, 20, 310};
  DrawBorder(canvas.dc(), window, 2, 0x80C03030, &edge);
  const long before = Counts().dibSections;
  for (int i = 0; i < 50; ++i) {
    DrawBorder(canvas.dc(), window, 2, 0x80C03030, &button);
    DrawBorder(canvas.dc(), window, 2, 0x80C03030, &edge);
  }
  EXPECT_EQ(before, Counts().dibSections);
  // The repaints of the edge kept blending there; the button's area stayed as it was.
  EXPECT_NE(PatternCanvas(1022, 600).At(0, 300), canvas.At(0, 300));
  EXPECT_EQ(PatternCanvas(1022, 600).At(510, 310), canvas.At(510, 310));
}

TEST(TranslucentText, ClippedPaintsGiveTheWholePaintsPixelsInsideTheClip) {
  struct Case {
    unsigned style;
    const wchar_t* text;
  };
  const Case cases[] = {{DT_SINGLELINE | DT_CENTER | DT_VCENTER, L"WWW mmm XXX"},
                        {DT_WORDBREAK, L"A longer text that wraps\nover rows WWWWWWWWWWWWWW"},
                        {DT_SINGLELINE | DT_RIGHT, L"right aligned"}};
  const RECT areas[] = {{0, 0, 20, 20}, {37, 8, 61, 29}, {110, 30, 160, 60}, {0, 0, 200, 120}};
  const RECT rect = {10, 5, 190, 110};
  for (const Case& k : cases) {
    PatternCanvas whole(200, 120);
    RECT r = rect;
    DrawPlainText(whole.dc(), nullptr, r, k.text, 0xA0FFFFFF, L"", k.style, 0, false);
    int changed = 0;
    const PatternCanvas plain(200, 120);
    changed = whole.Differences(plain, RECT{0, 0, 200, 120});
    EXPECT_GT(changed, 20) << k.text;
    for (const RECT& area : areas) {
      PatternCanvas part(200, 120);
      ::IntersectClipRect(part.dc(), area.left, area.top, area.right, area.bottom);
      RECT again = rect;
      DrawPlainText(part.dc(), nullptr, again, k.text, 0xA0FFFFFF, L"", k.style, 0, false);
      EXPECT_EQ(0, part.Differences(whole, area)) << k.text << " " << area.left;
    }
  }
}

TEST(KeptObjects, TranslucentFillsReuseOnePixelAndTakeEachColour) {
  Canvas canvas(30, 10);
  FillColor(canvas.dc(), RECT{0, 0, 10, 10}, 0x80FF0000, false);
  const long before = Counts().dibSections;
  const struct {
    int left;
    DWORD argb;
    DWORD expected;
  } fills[] = {{10, 0x800000FF, 0x000080}, {20, 0x8000FF00, 0x008000}, {0, 0x80FF0000, 0x800000}};
  for (int round = 0; round < 20; ++round) {
    for (const auto& f : fills) {
      // Black first, so that each round shows the colour of this fill alone.
      FillColor(canvas.dc(), RECT{f.left, 0, f.left + 10, 10}, 0xFF000000, false);
      FillColor(canvas.dc(), RECT{f.left, 0, f.left + 10, 10}, f.argb, false);
      for (int shift = 0; shift < 24; shift += 8) {
        EXPECT_NEAR(static_cast<int>(f.expected >> shift & 0xFF), static_cast<int>(canvas.At(f.left + 5, 5) >> shift & 0xFF), 2)
            << f.left;
      }
    }
  }
  EXPECT_EQ(before, Counts().dibSections);
}

TEST(KeptObjects, OpaqueBordersReuseTheirPen) {
  Canvas canvas(20, 20);
  DrawBorder(canvas.dc(), RECT{0, 0, 20, 20}, 2, 0xFF00FF00);
  const long before = Counts().pens;
  for (int i = 0; i < 30; ++i) DrawBorder(canvas.dc(), RECT{0, 0, 20, 20}, 2, 0xFF00FF00);
  EXPECT_EQ(before, Counts().pens);
  EXPECT_EQ(kGreen, canvas.At(1, 10));
  // Another colour or width is drawn with a pen of its own.
  DrawBorder(canvas.dc(), RECT{0, 0, 20, 20}, 2, 0xFF0000FF);
  EXPECT_EQ(kBlue, canvas.At(1, 10));
  DrawBorder(canvas.dc(), RECT{0, 0, 20, 20}, 4, 0xFFFF0000);
  EXPECT_EQ(kRed, canvas.At(3, 10));
  EXPECT_EQ(0u, canvas.At(4, 10));
}

// An image of one colour, put into the cache under |key| (replacing one there).
void PutSolidImage(const std::wstring& key, int w, int h, DWORD argb) {
  std::unique_ptr<TSImage> image = CreateImage(w, h);
  for (int i = 0; i < w * h; ++i) image->bits[i] = argb;
  TSResourceCache::Instance().RemoveImage(key);
  TSResourceCache::Instance().AddImage(key, std::move(image));
}

TEST_F(ImageTest, RoundImageClipsAreKeptAndTheDcClipComesBack) {
  PutSolidImage(L"round-main", 8, 8, 0xFFFF0000);
  const struct {
    RECT control;
    const wchar_t* round;
  } cases[] = {{{0, 0, 30, 30}, L"10,10"}, {{5, 5, 25, 25}, L"8,0"}, {{0, 0, 30, 30}, L"0,12"}};
  for (const auto& k : cases) {
    const std::wstring description = std::wstring(L"file='round-main' round='") + k.round + L"'";
    Canvas first(30, 30);
    ASSERT_TRUE(DrawImage(first.dc(), RECT{0, 0, 30, 30}, k.control, description));
    const long regions = Counts().regions;
    for (int i = 0; i < 10; ++i) {
      Canvas again(30, 30);
      ::IntersectClipRect(again.dc(), 0, 0, 20, 30);
      ASSERT_TRUE(DrawImage(again.dc(), RECT{0, 0, 30, 30}, k.control, description));
      for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) ASSERT_EQ(x < 20 ? first.At(x, y) : 0u, again.At(x, y)) << k.round;
      }
      RECT box;
      EXPECT_EQ(SIMPLEREGION, ::GetClipBox(again.dc(), &box));
      EXPECT_EQ(20, box.right);
    }
    EXPECT_EQ(regions, Counts().regions) << k.round;
    EXPECT_EQ(kRed, first.At((k.control.left + k.control.right) / 2, (k.control.top + k.control.bottom) / 2));
  }
  // The rounded corners themselves are left out, only where the round asks.
  Canvas top(30, 30);
  ASSERT_TRUE(DrawImage(top.dc(), RECT{0, 0, 30, 30}, RECT{0, 0, 30, 30}, L"file='round-main' round='10,0'"));
  EXPECT_EQ(0u, top.At(0, 0));
  EXPECT_EQ(kRed, top.At(0, 29));
  TSResourceCache::Instance().RemoveImage(L"round-main");
}

TEST_F(ImageTest, DerivedImagesAreBuiltOnceAndFollowTheImageAndTheDescription) {
  PutSolidImage(L"derived-main", 8, 8, 0xFFFF0000);
  PutSolidImage(L"derived-shape", 8, 8, 0xFF000000);
  for (int x = 4; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      TSResourceCache::Instance().GetFileImage(L"derived-shape", false)->bits[y * 8 + x] = 0xFFFFFFFF;
    }
  }
  struct Case {
    const wchar_t* description;
    RECT control;
    POINT inside;  // a pixel the copy covers
  };
  const Case cases[] = {
      {L"file='derived-main' rotate='30'", {11, 11, 19, 19}, {15, 15}},
      {L"file='derived-main' reverse='true'", {0, 0, 8, 8}, {4, 1}},
      {L"file='derived-main' rgnimage='derived-shape' rgnmask='#000000'", {0, 0, 8, 8}, {6, 4}},
  };
  const RECT all = {0, 0, 30, 30};
  for (const Case& k : cases) {
    PutSolidImage(L"derived-main", 8, 8, 0xFFFF0000);
    Canvas first(30, 30);
    ASSERT_TRUE(DrawImage(first.dc(), all, k.control, k.description));
    const long built = Counts().derivedImages;
    for (int i = 0; i < 5; ++i) {
      // Each time onto a fresh canvas: the same pixels from the kept copy.
      Canvas again(30, 30);
      ASSERT_TRUE(DrawImage(again.dc(), all, k.control, k.description));
      for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) ASSERT_EQ(first.At(x, y), again.At(x, y)) << k.description;
      }
    }
    EXPECT_EQ(built, Counts().derivedImages) << k.description;
    EXPECT_NE(0u, first.At(k.inside.x, k.inside.y) & 0xFF0000) << k.description;
    // A new image under the same name: the copy is built from it.
    PutSolidImage(L"derived-main", 8, 8, 0xFF0000FF);
    Canvas blue(30, 30);
    ASSERT_TRUE(DrawImage(blue.dc(), all, k.control, k.description));
    EXPECT_EQ(0u, blue.At(k.inside.x, k.inside.y) & 0xFF0000) << k.description;
    EXPECT_NE(0u, blue.At(k.inside.x, k.inside.y) & 0xFF) << k.description;
  }
  // Another angle is another copy: it matches what a fresh image gives.
  PutSolidImage(L"derived-main", 8, 8, 0xFFFF0000);
  PutSolidImage(L"derived-fresh", 8, 8, 0xFFFF0000);
  Canvas thirty(30, 30), sixty(30, 30), fresh(30, 30);
  ASSERT_TRUE(DrawImage(thirty.dc(), all, RECT{11, 11, 19, 19}, L"file='derived-main' rotate='30'"));
  ASSERT_TRUE(DrawImage(sixty.dc(), all, RECT{11, 11, 19, 19}, L"file='derived-main' rotate='60'"));
  ASSERT_TRUE(DrawImage(fresh.dc(), all, RECT{11, 11, 19, 19}, L"file='derived-fresh' rotate='60'"));
  int differ = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x) {
      EXPECT_EQ(fresh.At(x, y), sixty.At(x, y));
      differ += thirty.At(x, y) != sixty.At(x, y) ? 1 : 0;
    }
  }
  EXPECT_GT(differ, 0);
  // A new shape image masks anew: all of it left out now.
  PutSolidImage(L"derived-shape", 8, 8, 0xFF000000);
  Canvas masked(8, 8);
  ASSERT_TRUE(DrawImage(masked.dc(), RECT{0, 0, 8, 8}, RECT{0, 0, 8, 8},
                        L"file='derived-main' rgnimage='derived-shape' rgnmask='#000000'"));
  EXPECT_EQ(0u, masked.At(6, 4));
  TSResourceCache::Instance().RemoveImage(L"derived-main");
  TSResourceCache::Instance().RemoveImage(L"derived-shape");
  TSResourceCache::Instance().RemoveImage(L"derived-fresh");
}

}  // namespace
}  // namespace Tessera
