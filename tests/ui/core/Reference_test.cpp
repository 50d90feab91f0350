// Renders a small skin and compares it with a committed reference picture,
// so that a change in painting shows. Set KIMZU_UPDATE_REFERENCE=1 to write
// a new reference into the source tree (the test then fails, having compared
// nothing; look at the picture before committing it).
#include <windows.h>

#include "tools/PngFile.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/support/TestControls.h"
#include "ui/core/Image.h"
#include "ui/core/ResourceCache.h"
#include "ui/controls/Tags.h"
#include "ui/core/SkinBuilder.h"

namespace Tessera {
namespace {

// The opaque picture |image| as an RGB PNG.
std::string EncodePng(const TSImage& image) {
  return kimzu_tools::EncodePng(image.bits, image.width, image.height, kimzu_tools::PngColors::kRgb);
}

// Laid out by the real layouts: a column with a 4-pixel inset and 6-pixel
// gaps holding a 30-pixel row (a 60-pixel image control and a stretchable
// button-like control) and a stretchable text control below.
const char kSkin[] =
    "<Window>"
    "<Font font=\"f12\" name=\"宋体\" size=\"12\" default=\"true\"/>"
    "<VerticalLayout normalbkcolor=\"#ffe8eef5\" inset=\"4,4,4,4\" childpadding=\"6\">"
    "  <HorizontalLayout height=\"30\" childpadding=\"6\">"
    "    <Control name=\"image\" width=\"60\" bknormalimage=\"res='150' restype='PNG' corner='2,2,2,2'\"/>"
    "    <Control name=\"button\" normalbkcolor=\"#802685d1\" bordercolor=\"#ff00234b\" roundcorner=\"6,6\""
    "             text=\"检查更新\" normaltextcolor=\"#ffffffff\" align=\"center vcen singleline\"/>"
    "  </HorizontalLayout>"
    "  <Control name=\"text\" text=\"VelmoTV 阅读器 wraps onto a second row\" align=\"wordbreak\""
    "           normaltextcolor=\"#ff333333\" bordercolor=\"#66000000\"/>"
    "</VerticalLayout>"
    "</Window>";

const int kWidth = 160;
const int kHeight = 80;

// Pixels whose colour differs from the reference by more than a rounding
// step in some channel.
int DifferingPixels(const TSImage& a, const TSImage& b) {
  int differing = 0;
  for (int i = 0; i < a.width * a.height; ++i) {
    for (int shift = 0; shift < 24; shift += 8) {
      const int d = static_cast<int>((a.bits[i] >> shift) & 0xFF) - static_cast<int>((b.bits[i] >> shift) & 0xFF);
      if (d > 8 || d < -8) {
        ++differing;
        break;
      }
    }
  }
  return differing;
}

TEST(ReferencePicture, SmallSkinLooksAsBefore) {
  TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr));
  test::TestWindow window;
  HWND hwnd = window.Create(nullptr, L"", WS_POPUP, WS_EX_TOPMOST, 0, 0, kWidth, kHeight);
  ASSERT_NE(nullptr, hwnd);
  TSSkinBuilder builder(ControlTags());
  std::unique_ptr<TSControl> built = builder.BuildSkinFromText(&window.manager(), nullptr, kSkin, "");
  ASSERT_TRUE(built);
  window.manager().AttachRoot(std::move(built));
  // The manager lays the tree out on the first paint of the shown window.
  ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  ::UpdateWindow(hwnd);
  const struct {
    const wchar_t* name;
    RECT want;
  } placed[] = {{L"image", {4, 4, 64, 34}}, {L"button", {70, 4, 156, 34}}, {L"text", {4, 40, 156, 76}}};
  for (const auto& p : placed) {
    TSControl* c = window.manager().ControlByName(p.name);
    ASSERT_NE(nullptr, c) << p.name;
    const RECT r = c->GetRect();
    EXPECT_TRUE(::EqualRect(&r, &p.want))
        << p.name << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }

  // What the window shows, read back from its device context.
  std::unique_ptr<TSImage> picture = CreateImage(kWidth, kHeight);
  ASSERT_TRUE(picture);
  HDC windowDc = ::GetDC(hwnd);
  HDC dc = ::CreateCompatibleDC(windowDc);
  HGDIOBJ old = ::SelectObject(dc, picture->bitmap);
  ASSERT_TRUE(::BitBlt(dc, 0, 0, kWidth, kHeight, windowDc, 0, 0, SRCCOPY));
  ::GdiFlush();
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::ReleaseDC(hwnd, windowDc);
  ::DestroyWindow(hwnd);

  const std::string png = EncodePng(*picture);
  kimzu_test::WriteWholeFile(kimzu_test::BuildPath("tests/small_skin.png"), png);
  const std::wstring referencePath = kimzu_test::SourcePath("tests/ui/core/reference/small_skin.png");
  if (kimzu_test::ReferenceRewriteAsked()) {
    ASSERT_TRUE(kimzu_test::WriteWholeFile(referencePath, png));
    FAIL() << "KIMZU_UPDATE_REFERENCE=1: the reference picture was rewritten and nothing compared; look at "
              "tests/ui/core/reference/small_skin.png, then run again without the variable";
  }
  const std::string reference = kimzu_test::ReadFileBytesOrEmpty(referencePath);
  ASSERT_FALSE(reference.empty()) << "no reference picture; the rendering is in build/tests/small_skin.png";
  std::unique_ptr<TSImage> expected =
      DecodeImage(reinterpret_cast<const unsigned char*>(reference.data()), reference.size(), 0);
  ASSERT_TRUE(expected);
  ASSERT_EQ(kWidth, expected->width);
  ASSERT_EQ(kHeight, expected->height);
  // The same renderer draws the same pixels; the few allowed here leave room
  // for a glyph smoothed differently, far fewer than a 1-pixel border along
  // one edge of the smallest control (30 pixels).
  EXPECT_LE(DifferingPixels(*picture, *expected), 12) << "the rendering is in build/tests/small_skin.png";
}

}  // namespace
}  // namespace Tessera
