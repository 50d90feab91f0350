// Renders a small skin and compares it with a committed reference picture,
// so that a change in painting shows. Set KIMZU_UPDATE_REFERENCE=1 to write
// a new reference into the source tree (then look at it before committing).
#include <windows.h>

#include <zlib.h>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/ui/core/TestControls.h"
#include "ui/controls/Container.h"
#include "ui/core/Image.h"
#include "ui/core/ResourceCache.h"
#include "ui/controls/Tags.h"
#include "ui/core/SkinBuilder.h"

namespace Tessera {
namespace {

// Encodes 32-bit pixels (0xAARRGGBB, opaque) as an RGB PNG.
std::string EncodePng(const TSImage& image) {
  const auto be32 = [](unsigned v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  const auto chunk = [&](const char* type, const std::string& data) {
    std::string body = std::string(type, 4) + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return be32(static_cast<unsigned>(data.size())) + body + be32(static_cast<unsigned>(crc));
  };
  std::string raw;
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < image.width; ++x) {
      const DWORD p = image.bits[y * image.width + x];
      raw.push_back(static_cast<char>(p >> 16));
      raw.push_back(static_cast<char>(p >> 8));
      raw.push_back(static_cast<char>(p));
    }
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 9);
  packed.resize(size);
  std::string header = be32(static_cast<unsigned>(image.width)) + be32(static_cast<unsigned>(image.height));
  header += std::string("\x08\x02\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) + chunk("IEND", "");
}

const char kSkin[] =
    "<Window>"
    "<Font font=\"f12\" name=\"宋体\" size=\"12\" default=\"true\"/>"
    "<Container normalbkcolor=\"#ffe8eef5\">"
    "  <Control pos=\"4,4,64,34\" bknormalimage=\"res='150' restype='PNG' corner='2,2,2,2'\"/>"
    "  <Control pos=\"70,4,156,34\" normalbkcolor=\"#802685d1\" bordercolor=\"#ff00234b\" roundcorner=\"6,6\""
    "           text=\"检查更新\" normaltextcolor=\"#ffffffff\" align=\"center vcen singleline\"/>"
    "  <Control pos=\"4,40,156,76\" text=\"VelmoTV 阅读器 wraps onto a second row\" align=\"wordbreak\""
    "           normaltextcolor=\"#ff333333\" bordercolor=\"#66000000\"/>"
    "</Container>"
    "</Window>";

TEST(ReferencePicture, SmallSkinLooksAsBefore) {
  TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr));
  testing::TestWindow window;
  ASSERT_NE(nullptr, window.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 160, 80));
  TSSkinBuilder builder(ControlTags());
  std::unique_ptr<TSControl> built = builder.BuildSkinFromText(&window.manager(), nullptr, kSkin, "");
  ASSERT_TRUE(built);
  TSContainer* root = static_cast<TSContainer*>(built->CastTo(kTypeContainer));
  window.manager().AttachRoot(std::move(built));
  // Children are placed by their fixed positions.
  root->Place(0, 0, 160, 80);
  for (int i = 0; i < root->ChildCount(); ++i) {
    TSControl* c = root->ChildAt(i);
    c->Place(c->GetFixedX(), c->GetFixedY(), c->GetFixedX() + c->GetFixedWidth(), c->GetFixedY() + c->GetFixedHeight());
  }
  std::unique_ptr<TSImage> picture = CreateImage(160, 80);
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, picture->bitmap);
  root->Paint(dc, RECT{0, 0, 160, 80});
  ::GdiFlush();
  ::SelectObject(dc, old);
  ::DeleteDC(dc);

  const std::string png = EncodePng(*picture);
  kimzu_test::WriteWholeFile(kimzu_test::BuildPath("tests/small_skin.png"), png);
  const std::wstring referencePath = kimzu_test::SourcePath("tests/ui/core/reference/small_skin.png");
  wchar_t update[8] = {};
  if (::GetEnvironmentVariableW(L"KIMZU_UPDATE_REFERENCE", update, 8) > 0) {
    ASSERT_TRUE(kimzu_test::WriteWholeFile(referencePath, png));
  }
  const std::string reference = kimzu_test::ReadFileBytesOrEmpty(referencePath);
  ASSERT_FALSE(reference.empty()) << "no reference picture; the rendering is in build/tests/small_skin.png";
  std::unique_ptr<TSImage> expected =
      DecodeImage(reinterpret_cast<const unsigned char*>(reference.data()), reference.size(), 0);
  ASSERT_TRUE(expected);
  ASSERT_EQ(160, expected->width);
  ASSERT_EQ(80, expected->height);
  // Text may be smoothed a little differently: a few pixels may differ, none by much elsewhere.
  int differing = 0;
  for (int i = 0; i < 160 * 80; ++i) {
    const DWORD a = picture->bits[i];
    const DWORD b = expected->bits[i];
    for (int shift = 0; shift < 24; shift += 8) {
      if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 40) {
        ++differing;
        break;
      }
    }
  }
  EXPECT_LE(differing, 160 * 80 / 50) << "the rendering is in build/tests/small_skin.png";
}

}  // namespace
}  // namespace Tessera
