// Tests of the GIF block walk, the frames cut out and decoded, and the
// frame player's canvas: disposal, delays and the restart. The fixtures are
// written at build time by scripts/make_gifs.py.
#include "ui/controls/Gif.h"

#include <gtest/gtest.h>
#include <psapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "ui/controls/Picture.h"
#include "ui/core/Image.h"

namespace Tessera {
namespace {

// Colours are written as 0xAARRGGBB, all fully opaque, and are compared directly with decoded
// pixels and player canvas pixels.
const DWORD kRed = 0xFFFF0000;
const DWORD kGreen = 0xFF00FF00;
const DWORD kBlue = 0xFF0000FF;
const DWORD kYellow = 0xFFFFFF00;
const DWORD kBackground = 1;  // stands for PictureBackground() in the tables

// Builds the path under the build tree's tests/gifs folder. The walk test asserts the result is
// not empty before using it.
std::string Fixture(const char* name) {
  return kimzu_test::ReadFileBytesOrEmpty(kimzu_test::BuildPath(std::string("tests/gifs/") + name));
}

// Views the string's bytes as unsigned without copying. The pointer is valid only while the string
// lives unchanged.
const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Bytes placed at the very end of readable memory: reading one byte past
// them faults.
class GuardedBytes {
 public:
  // Places the bytes so their last byte ends right at a no-access page. For 100 bytes, span_ is
  // (100 + 4095) / 4096 * 4096 + 4096 = 8192. 12288 bytes are committed, the page at offset 8192
  // is locked, and data_ starts at 8092. With no bytes, data_ sits right on the locked page.
  explicit GuardedBytes(const std::string& bytes) {
    const size_t page = 4096;
    span_ = (bytes.size() + page - 1) / page * page + page;
    base_ = static_cast<unsigned char*>(::VirtualAlloc(nullptr, span_ + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old;
    ::VirtualProtect(base_ + span_, page, PAGE_NOACCESS, &old);
    data_ = base_ + span_ - bytes.size();
    if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
  }
  // MEM_RELEASE requires size 0 and frees the whole reservation, guard page included.
  ~GuardedBytes() { ::VirtualFree(base_, 0, MEM_RELEASE); }
  // Copies are refused because two owners would each release base_.
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;
  const unsigned char* data() const { return data_; }

 private:
  unsigned char* base_;
  unsigned char* data_;
  size_t span_;
};

// Expected place, size, raw delay as the file stores it (before GifDelayMs) and disposal method of
// one frame, in TSGifFrameInfo's field order.
struct FrameWant {
  int left, top, width, height, delay, disposal;
};

// Formats a frame for failure messages, so a mismatch shows every field at once.
std::string Show(const TSGifFrameInfo& f) {
  return "(" + std::to_string(f.left) + "," + std::to_string(f.top) + " " + std::to_string(f.width) + "x" +
         std::to_string(f.height) + " delay " + std::to_string(f.delay) + " disposal " + std::to_string(f.disposal) +
         ")";
}

// --- The block walk --------------------------------------------------------------------------

TEST(GifWalk, FindsEachFixturesFramesWithPlaceSizeDelayAndDisposal) {
  struct Case {
    const char* file;
    int width, height;
    std::vector<FrameWant> frames;
    bool controlExtensions;  // the frames start at their control extension
  } const cases[] = {
      {"still.gif", 6, 4, {{0, 0, 6, 4, 0, 0}}, false},
      // A looping block and a comment come before the frames and are skipped.
      {"two.gif", 10, 10, {{0, 0, 10, 10, 0, 1}, {2, 3, 4, 4, 10, 1}}, true},
      {"dispose2.gif", 10, 10, {{0, 0, 10, 10, 5, 1}, {1, 1, 4, 4, 7, 2}, {6, 6, 3, 3, 20, 1}}, true},
      {"dispose3.gif", 10, 10, {{0, 0, 6, 10, 5, 1}, {2, 2, 4, 4, 5, 3}, {8, 8, 2, 2, 5, 0}}, true},
      {"no_control.gif", 4, 4, {{0, 0, 4, 4, 0, 0}, {1, 1, 2, 2, 0, 0}}, false},
      {"local_table.gif", 4, 4, {{0, 0, 4, 4, 3, 1}, {0, 0, 2, 4, 3, 1}}, true},
      {"unknown_ext.gif", 4, 4, {{0, 0, 4, 4, 6, 1}, {0, 0, 4, 4, 8, 2}}, true},
      // The application block's sub-block runs past the end: the walk stops there.
      {"truncated_ext.gif", 4, 4, {{0, 0, 4, 4, 6, 1}}, true},
      // A zero byte where a block should start ends the walk.
      {"stray.gif", 4, 4, {{0, 0, 4, 4, 0, 0}}, false},
      {"no_frames.gif", 4, 4, {}, true},
  };
  for (const Case& c : cases) {
    const std::string bytes = Fixture(c.file);
    ASSERT_FALSE(bytes.empty()) << c.file;
    // Walking the guarded copy makes any read past the file's last byte fault instead of passing
    // silently.
    GuardedBytes guarded(bytes);
    TSGifLayout layout;
    ASSERT_TRUE(WalkGif(guarded.data(), bytes.size(), layout)) << c.file;
    EXPECT_EQ(layout.width, c.width) << c.file;
    EXPECT_EQ(layout.height, c.height) << c.file;
    // The header and logical screen descriptor take 13 bytes. Every fixture carries a 16-colour
    // global table of 3 bytes per entry, adding 48.
    EXPECT_EQ(layout.headerSize, 13u + 48u) << c.file;
    ASSERT_EQ(layout.frames.size(), c.frames.size()) << c.file;
    for (size_t i = 0; i < c.frames.size(); ++i) {
      const TSGifFrameInfo& f = layout.frames[i];
      const FrameWant& w = c.frames[i];
      EXPECT_TRUE(f.left == w.left && f.top == w.top && f.width == w.width && f.height == w.height &&
                  f.delay == w.delay && f.disposal == w.disposal)
          << c.file << " frame " << i << " " << Show(f);
      // The descriptor offset points at the image separator, ','.
      EXPECT_EQ(bytes[f.descriptor], ',') << c.file << " frame " << i;
      EXPECT_EQ(bytes[f.end - 1], '\0') << c.file << " frame " << i;  // the image data's terminator
      if (c.controlExtensions) {
        // A graphic control extension starts with the introducer '!' followed by the label 0xF9.
        EXPECT_EQ(bytes.substr(f.start, 2), "!\xF9") << c.file << " frame " << i;
      } else {
        // Without a control extension, a frame begins at its own image descriptor.
        EXPECT_EQ(f.start, f.descriptor) << c.file << " frame " << i;
      }
    }
  }
}

TEST(GifWalk, EveryPrefixKeepsTheFramesThatEndInsideItAndReadsNothingBeyond) {
  for (const char* file : {"two.gif", "dispose3.gif", "local_table.gif", "unknown_ext.gif"}) {
    const std::string bytes = Fixture(file);
    TSGifLayout full;
    // The walk over the whole file is the reference for every cut below.
    ASSERT_TRUE(WalkGif(Bytes(bytes), bytes.size(), full)) << file;
    // n runs up to and including the full size, so the last prefix is the whole file.
    for (size_t n = 0; n <= bytes.size(); ++n) {
      GuardedBytes prefix(bytes.substr(0, n));
      TSGifLayout layout;
      const bool ok = WalkGif(prefix.data(), n, layout);
      // The walk succeeds exactly when the prefix holds the header and the whole global colour
      // table.
      EXPECT_EQ(ok, n >= full.headerSize) << file << " cut at " << n;
      size_t want = 0;
      // A frame counts when its end lies inside the prefix. With n equal to f.end it is kept, and
      // one byte less drops it.
      for (const TSGifFrameInfo& f : full.frames) want += f.end <= n ? 1 : 0;
      EXPECT_EQ(layout.frames.size(), want) << file << " cut at " << n;
    }
  }
}

TEST(GifWalk, RefusesCanvasesOfZeroOrAboveTheLimitAndNonGifData) {
  const std::string two = Fixture("two.gif");
  struct Case {
    int width, height;
    bool ok;
  } const cases[] = {{0, 10, false}, {10, 0, false}, {16385, 10, false}, {10, 65535, false}, {16384, 16384, true}};
  for (const Case& c : cases) {
    std::string bytes = two;
    // Bytes 6 to 9 hold the logical screen width and height, little-endian. For example, 16385 is
    // 0x4001, written as 0x01 then 0x40.
    bytes[6] = static_cast<char>(c.width & 0xFF);
    bytes[7] = static_cast<char>(c.width >> 8);
    bytes[8] = static_cast<char>(c.height & 0xFF);
    bytes[9] = static_cast<char>(c.height >> 8);
    TSGifLayout layout;
    EXPECT_EQ(WalkGif(Bytes(bytes), bytes.size(), layout), c.ok) << c.width << " x " << c.height;
  }
  TSGifLayout layout;
  // Starts with the PNG signature rather than "GIF", so the walk must refuse it on the signature.
  const std::string png = "\x89PNG\r\n\x1a\n0000000000000";
  EXPECT_FALSE(WalkGif(Bytes(png), png.size(), layout));
  EXPECT_FALSE(WalkGif(nullptr, 0, layout));
  // A global colour table that the file is too short to hold.
  std::string shortTable = two.substr(0, 13 + 47);
  // 60 bytes is one short of the 61 that the header and its 48-byte table need.
  EXPECT_FALSE(WalkGif(Bytes(shortTable), shortTable.size(), layout));
}

// --- Cutting and decoding ----------------------------------------------------------------------

TEST(GifCut, AFrameBecomesAFileOfItsOwnSizeThatTheDecoderReads) {
  const std::string bytes = Fixture("two.gif");
  TSGifLayout layout;
  ASSERT_TRUE(WalkGif(Bytes(bytes), bytes.size(), layout));
  const std::string cut = CutGifFrame(Bytes(bytes), bytes.size(), layout, 1);
  // The cut holds the 61-byte header, the frame's bytes from its start to its end, and one trailer
  // byte.
  ASSERT_EQ(cut.size(), layout.headerSize + (layout.frames[1].end - layout.frames[1].start) + 1);
  EXPECT_EQ(cut.back(), ';');
  // Frame 1 of two.gif is 4 x 4, so the low bytes of the cut's screen width and height are 4.
  EXPECT_EQ(cut[6], 4);  // the logical screen is the frame
  EXPECT_EQ(cut[8], 4);
  std::unique_ptr<TSImage> image = DecodeImage(Bytes(cut), cut.size(), 0);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 4);
  EXPECT_EQ(image->height, 4);
  ::GdiFlush();
  EXPECT_EQ(image->bits[0], kBlue);
  EXPECT_EQ(image->bits[15], kBlue);
  // two.gif has frames 0 and 1 only, so index 2 gives an empty cut.
  EXPECT_TRUE(CutGifFrame(Bytes(bytes), bytes.size(), layout, 2).empty());
}

TEST(GifDecode, FramesAreCroppedDecodedAndUseTheirOwnColourTable) {
  const std::string bytes = Fixture("local_table.gif");
  TSGifLayout layout;
  ASSERT_TRUE(WalkGif(Bytes(bytes), bytes.size(), layout));
  const std::vector<TSPictureFrame> frames = DecodeGifFrames(Bytes(bytes), bytes.size(), layout);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].pixels, std::vector<DWORD>(16, kRed));
  EXPECT_EQ(frames[1].width, 2);
  EXPECT_EQ(frames[1].height, 4);
  EXPECT_EQ(frames[1].pixels, std::vector<DWORD>(8, kYellow));  // index 1 of the local table

  // A frame reaching past the canvas is clamped to it: the first 4 x 4
  // frame of a 4 x 4 canvas moved to (3, 2).
  std::string moved = Fixture("no_control.gif");
  TSGifLayout movedLayout;
  ASSERT_TRUE(WalkGif(Bytes(moved), moved.size(), movedLayout));
  // After the ',' come left and top as 16-bit little-endian values. These writes set their low
  // bytes, so the frame moves to (3, 2).
  moved[movedLayout.frames[0].descriptor + 1] = 3;
  moved[movedLayout.frames[0].descriptor + 3] = 2;
  // The walk runs again so the layout carries the edited position.
  ASSERT_TRUE(WalkGif(Bytes(moved), moved.size(), movedLayout));
  const std::vector<TSPictureFrame> clamped = DecodeGifFrames(Bytes(moved), moved.size(), movedLayout);
  ASSERT_EQ(clamped.size(), 2u);
  EXPECT_EQ(clamped[0].left, 3);
  EXPECT_EQ(clamped[0].top, 2);
  // Clamped to the 4 x 4 canvas: 4 - 3 = 1 column and 4 - 2 = 2 rows, hence 2 red pixels.
  EXPECT_EQ(clamped[0].width, 1);
  EXPECT_EQ(clamped[0].height, 2);
  EXPECT_EQ(clamped[0].pixels, std::vector<DWORD>(2, kRed));
}

TEST(GifDelay, UpToFourHundredthsCountAsATenthOfASecond) {
  // Each pair is a raw delay in hundredths and the expected milliseconds. 0 to 4 become 100 ms, 5
  // becomes 50 ms, and the rest are multiplied by ten. 65535 gives 655350 without overflowing an
  // int.
  const int cases[][2] = {{0, 100}, {1, 100}, {4, 100}, {5, 50}, {10, 100}, {20, 200}, {65535, 655350}};
  for (const auto& c : cases) EXPECT_EQ(GifDelayMs(c[0]), c[1]) << c[0];
}

// --- Stepping through the frames -----------------------------------------------------------------

struct Probe {
  int x, y;
  DWORD color;  // kBackground for the button face
};

// delay is the milliseconds Step returns; frame is the index current() reports afterwards.
struct StepWant {
  int delay;
  int frame;
  std::vector<Probe> probes;
};

// Decodes the fixture, loads it into a player, and steps once per entry, checking the returned
// delay, the frame index and each probed pixel.
void PlayAndCheck(const char* file, const std::vector<StepWant>& steps) {
  const std::string bytes = Fixture(file);
  TSGifLayout layout;
  ASSERT_TRUE(WalkGif(Bytes(bytes), bytes.size(), layout)) << file;
  TSFramePlayer player;
  ASSERT_TRUE(player.Reset(layout.width, layout.height, PictureBackground(),
                           DecodeGifFrames(Bytes(bytes), bytes.size(), layout)));
  // Before the first Step, no frame is shown and the canvas is all background.
  EXPECT_EQ(player.current(), -1);
  EXPECT_EQ(player.At(0, 0), PictureBackground());
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(player.Step(), steps[i].delay) << file << " step " << i;
    EXPECT_EQ(player.current(), steps[i].frame) << file << " step " << i;
    for (const Probe& p : steps[i].probes) {
      // kBackground in the tables stands for the player's background colour.
      const DWORD want = p.color == kBackground ? PictureBackground() : p.color;
      EXPECT_EQ(player.At(p.x, p.y), want) << file << " step " << i << " at " << p.x << "," << p.y;
    }
  }
}

TEST(FramePlayer, DelaysOfZeroAndTenBothLastATenthOfASecond) {
  // Frame 1 covers x 2 to 5 and y 3 to 6, so (1,3) and (6,7) still show frame 0's red. The third
  // step wraps back to frame 0.
  PlayAndCheck("two.gif", {{100, 0, {{0, 0, kRed}, {9, 9, kRed}}},
                           {100, 1, {{2, 3, kBlue}, {5, 6, kBlue}, {1, 3, kRed}, {6, 7, kRed}}},
                           {100, 0, {{2, 3, kRed}}}});
}

TEST(FramePlayer, DisposalTwoErasesTheFrameToTheButtonFace) {
  // Frame 1 sits at (1,1), 4 x 4, with disposal 2. Frame 2 sits at (6,6), 3 x 3, around a
  // transparent centre at (7,7).
  PlayAndCheck("dispose2.gif",
               {{50, 0, {{0, 0, kGreen}, {9, 9, kGreen}}},
                {70, 1, {{1, 1, kRed}, {4, 4, kRed}, {5, 5, kGreen}}},
                // The red square is gone; the blue frame's transparent centre shows the green.
                {200, 2, {{1, 1, kBackground}, {4, 4, kBackground}, {0, 0, kGreen}, {6, 6, kBlue}, {7, 7, kGreen},
                          {8, 8, kBlue}}},
                {50, 0, {{1, 1, kGreen}, {7, 7, kGreen}}}});
}

TEST(FramePlayer, DisposalThreeRestoresWhatWasUnderTheFrameAndTheRestartFillsTheBackground) {
  // Frame 0 covers only columns 0 to 5, so columns 6 to 9 stay background. Frame 1's disposal 3
  // brings back the green under it before frame 2. Frame 2 at (8,8) has disposal 0, so only the
  // restart clears it.
  PlayAndCheck("dispose3.gif",
               {{50, 0, {{0, 0, kGreen}, {5, 9, kGreen}, {6, 0, kBackground}, {9, 9, kBackground}}},
                {50, 1, {{2, 2, kRed}, {5, 5, kRed}, {6, 6, kBackground}}},
                {50, 2, {{2, 2, kGreen}, {5, 5, kGreen}, {8, 8, kBlue}, {9, 9, kBlue}, {7, 7, kBackground}}},
                // Back to the first frame on a canvas filled with the background again.
                {50, 0, {{8, 8, kBackground}, {9, 9, kBackground}, {0, 0, kGreen}}}});
}

TEST(FramePlayer, RefusesFramesOutsideTheCanvasAndEmptyCanvases) {
  TSPictureFrame frame;
  frame.width = 2;
  frame.height = 2;
  frame.pixels.assign(4, kRed);
  TSFramePlayer player;
  // A 2 x 2 frame at (0,0) exactly fills a 2 x 2 canvas.
  EXPECT_TRUE(player.Reset(2, 2, kBlue, std::vector<TSPictureFrame>(1, frame)));
  frame.left = 1;
  // Moved to left 1, the frame reaches x = 3 on a 2-wide canvas and is refused.
  EXPECT_FALSE(player.Reset(2, 2, kBlue, std::vector<TSPictureFrame>(1, frame)));
  EXPECT_EQ(player.canvas(), nullptr);
  // After a refused Reset the player has no canvas, and Step returns 0.
  EXPECT_EQ(player.Step(), 0);
  EXPECT_FALSE(player.Reset(0, 2, kBlue, std::vector<TSPictureFrame>(1, frame)));
  EXPECT_FALSE(player.Reset(2, 2, kBlue, std::vector<TSPictureFrame>()));
  frame.left = 0;
  // Three pixels cannot fill a 2 x 2 frame.
  frame.pixels.resize(3);
  EXPECT_FALSE(player.Reset(2, 2, kBlue, std::vector<TSPictureFrame>(1, frame)));
}

// --- Damaged files ---------------------------------------------------------------------------------

SIZE_T PrivateBytes() {
  // cb must name the extended struct's size so that PrivateUsage is filled in. The call takes the
  // base struct type, hence the cast.
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  counters.cb = sizeof(counters);
  ::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                         sizeof(counters));
  return counters.PrivateUsage;
}

TEST(GifMutation, SeededDamageNeitherCrashesNorLeaks) {
  const std::string originals[] = {Fixture("dispose3.gif"), Fixture("two.gif"), Fixture("local_table.gif")};
  // A fixed seed makes every run apply the same damage, so a failure repeats.
  unsigned seed = 20261212u;
  const auto next = [&seed](unsigned range) {
    // A linear congruential step. The shift drops the low bits, which cycle with short periods in
    // such generators.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % range;
  };
  const auto run = [&](int iterations, bool throughPicture) {
    for (int i = 0; i < iterations; ++i) {
      std::string bytes = originals[next(3)];
      const unsigned edits = 1 + next(4);
      for (unsigned e = 0; e < edits; ++e) {
        const size_t at = next(static_cast<unsigned>(bytes.size()));
        // Four edits: overwrite a byte, flip one bit, erase 1 to 8 bytes (clamped at the end), or
        // insert 1 to 4 copies of a byte.
        switch (next(4)) {
          case 0: bytes[at] = static_cast<char>(next(256)); break;
          case 1: bytes[at] = static_cast<char>(bytes[at] ^ (1 << next(8))); break;
          case 2: bytes.erase(at, 1 + next(8)); break;
          default: bytes.insert(at, std::string(1 + next(4), static_cast<char>(next(256)))); break;
        }
        // The string is kept non-empty because next(0) would take a remainder by zero.
        if (bytes.empty()) bytes = "G";
      }
      // One iteration in eight is also cut to between 1 and the full size.
      if (next(8) == 0) bytes.resize(next(static_cast<unsigned>(bytes.size())) + 1);
      GuardedBytes guarded(bytes);
      TSGifLayout layout;
      if (WalkGif(guarded.data(), bytes.size(), layout)) {
        // The layout's ranges must stay ordered and inside the buffer, whatever the damage.
        ASSERT_LE(layout.frames.size(), kGifMaxFrames);
        for (const TSGifFrameInfo& f : layout.frames) {
          ASSERT_LE(f.start, f.descriptor);
          ASSERT_LT(f.descriptor, f.end);
          ASSERT_LE(f.end, bytes.size());
        }
        TSFramePlayer player;
        if (player.Reset(layout.width, layout.height, 0xFF808080,
                         DecodeGifFrames(guarded.data(), bytes.size(), layout))) {
          // GifDelayMs never returns less than 50, so each Step of a loaded player returns at
          // least that.
          for (int s = 0; s < 5; ++s) ASSERT_GE(player.Step(), 50) << "iteration " << i;
        }
      }
      if (throughPicture) {
        TSPicture picture;
        picture.LoadFromMemory(guarded.data(), bytes.size());
        const SIZE size = picture.CanvasSize();
        // The picture's canvas stays within 0 and kPictureMaxSide on both sides, even for rejected
        // data.
        ASSERT_TRUE(size.cx >= 0 && size.cx <= kPictureMaxSide && size.cy >= 0 && size.cy <= kPictureMaxSide);
      }
    }
  };
  run(50, true);  // warm the heap up
  const SIZE_T before = PrivateBytes();
  kimzu_test::GdiObjectRecorder objects;
  ASSERT_GT(objects.wrapped(), 0);
  run(1500, false);
  run(150, true);
  // The frames were decoded through DIB sections; none of them is left.
  EXPECT_GT(objects.Made(), 100u);
  EXPECT_EQ(0u, objects.Alive().size());
  // Private memory may grow by less than 8 MiB (8u << 20) over the 1650 later iterations.
  EXPECT_LT(PrivateBytes(), before + (8u << 20));
}

}  // namespace
}  // namespace Tessera
