// Tests of TSPicture: still pictures stretched over the control, animated
// GIFs played on their own thread in real windows, and data it cannot use.
#include "ui/controls/Picture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/support/TestControls.h"
#include "ui/controls/Container.h"

namespace Tessera {
namespace {

using test::Canvas;
using test::TestWindow;

const DWORD kRed = 0xFF0000;  // Canvas::At drops the alpha byte
const DWORD kGreen = 0x00FF00;
const DWORD kBlue = 0x0000FF;

std::wstring GifPath(const char* name) { return kimzu_test::BuildPath(std::string("tests/gifs/") + name); }

std::string Fixture(const char* name) { return kimzu_test::ReadFileBytesOrEmpty(GifPath(name)); }

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

struct Probe {
  int x, y;
  DWORD color;
};

// --- Still pictures ---------------------------------------------------------------------------

TEST(Picture, OneFrameGifIsShownStillWithoutAThread) {
  const std::string bytes = Fixture("still.gif");
  TSPicture picture;
  ASSERT_TRUE(picture.LoadFromMemory(Bytes(bytes), bytes.size()));
  EXPECT_FALSE(picture.IsPlaying());
  EXPECT_EQ(picture.CanvasSize().cx, 6);
  EXPECT_EQ(picture.CanvasSize().cy, 4);
  EXPECT_EQ(picture.CurrentFrame(), 0);
  ::Sleep(250);
  EXPECT_EQ(picture.StepCount(), 1);  // drawn once, never stepped again
  picture.Place(0, 0, 60, 40);
  Canvas canvas(60, 40);
  picture.Paint(canvas.dc(), RECT{0, 0, 60, 40});
  // Left half red, right half blue, each source pixel ten by ten.
  for (const Probe& p : {Probe{0, 0, kRed}, Probe{29, 39, kRed}, Probe{30, 0, kBlue}, Probe{59, 39, kBlue}}) {
    EXPECT_EQ(canvas.At(p.x, p.y), p.color) << p.x << "," << p.y;
  }
}

TEST(Picture, PngFileOrResourceIsStretchedOverTheControlAtItsFirstPlacement) {
  struct Case {
    std::wstring source;
    SIZE canvas;
    RECT place;
    std::vector<Probe> probes;
  } const cases[] = {
      // A 10 x 10 blue square in a 2-pixel red frame over 100 x 50: ten columns and five rows per pixel.
      {kimzu_test::BuildPath("tests/images/frame.png"),
       {10, 10},
       {0, 0, 100, 50},
       {{0, 0, kRed}, {19, 9, kRed}, {20, 10, kBlue}, {50, 25, kBlue}, {79, 39, kBlue}, {80, 40, kRed}, {99, 49, kRed}}},
      // Resource 149: six 15 x 15 cells, the last green, over 30 x 30.
      {L"res='149' restype='PNG'", {15, 90}, {0, 0, 30, 30}, {{0, 0, kBlue}, {29, 24, kBlue}, {15, 26, kGreen}, {29, 29, kGreen}}},
  };
  for (const Case& c : cases) {
    TSPicture picture;
    picture.SetAttribute(L"normalimage", c.source);
    EXPECT_EQ(picture.CanvasSize().cx, 0);  // nothing is read before the placement
    picture.Place(c.place.left, c.place.top, c.place.right, c.place.bottom);
    EXPECT_EQ(picture.CanvasSize().cx, c.canvas.cx);
    EXPECT_EQ(picture.CanvasSize().cy, c.canvas.cy);
    EXPECT_FALSE(picture.IsPlaying());
    Canvas canvas(c.place.right, c.place.bottom);
    picture.Paint(canvas.dc(), c.place);
    for (const Probe& p : c.probes) {
      EXPECT_EQ(canvas.At(p.x, p.y), p.color) << p.x << "," << p.y;
    }
  }
}

TEST(Picture, UnusableDataOrSourcesLeaveItEmpty) {
  std::string zeroCanvas = Fixture("two.gif");
  zeroCanvas[6] = zeroCanvas[7] = 0;
  std::string wide = Fixture("two.gif");
  wide[7] = static_cast<char>(0x60);  // 24586 pixels wide
  const std::string cases[] = {
      std::string(),
      "GIF",
      "GIF89a",
      zeroCanvas,
      wide,
      Fixture("no_frames.gif"),
      std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
      std::string(300, 'x'),
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    TSPicture picture;
    EXPECT_FALSE(picture.LoadFromMemory(Bytes(cases[i]), cases[i].size())) << "case " << i;
    EXPECT_EQ(picture.CanvasSize().cx, 0) << "case " << i;
    EXPECT_FALSE(picture.IsPlaying()) << "case " << i;
    picture.Place(0, 0, 10, 10);
    Canvas canvas(10, 10);
    picture.Paint(canvas.dc(), RECT{0, 0, 10, 10});
    EXPECT_EQ(canvas.At(5, 5), 0u) << "case " << i;
  }
  // A source that does not exist, and a resource number that is no resource.
  for (const wchar_t* source : {L"Z:\\nowhere\\missing.gif", L"res='9999' restype='PNG'", L"res='x' restype='PNG'"}) {
    TSPicture picture;
    picture.SetAttribute(L"normalimage", source);
    picture.Place(0, 0, 10, 10);
    EXPECT_EQ(picture.CanvasSize().cx, 0) << source;
  }
}

TEST(Picture, TypeAnswersOnlyForPictureAndControl) {
  TSPicture picture;
  EXPECT_EQ(picture.TypeCode(), 18);
  for (int code = 0; code <= 20; ++code) {
    const bool want = code == 18 || code == 1;
    EXPECT_EQ(picture.CastTo(code) != nullptr, want) << code;
  }
}

// --- Animation in a window -------------------------------------------------------------------

TEST(Picture, AnimatedGifPlaysOnItsThreadWhichOnlyInvalidatesThePicture) {
  TestWindow window;
  const HWND hwnd = window.Create(nullptr, L"picture", WS_POPUP, 0, 100, 100, 140, 80);
  ASSERT_NE(hwnd, nullptr);
  std::unique_ptr<TSHorizontalLayout> root(new TSHorizontalLayout);
  root->SetInset(RECT{20, 0, 0, 0});
  TSPicture* picture = new TSPicture;
  picture->SetAttribute(L"normalimage", GifPath("two.gif"));
  root->AddChild(picture);
  window.manager().AttachRoot(std::move(root));
  ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  ::UpdateWindow(hwnd);  // the first layout loads the picture
  ASSERT_EQ(picture->Frames().size(), 2u);
  const TSPictureFrame& second = picture->Frames()[1];
  EXPECT_TRUE(second.left == 2 && second.top == 3 && second.width == 4 && second.height == 4 && second.delay == 10 &&
              second.disposal == 1);
  EXPECT_TRUE(picture->IsPlaying());

  // Both frames come round: the pixel at (3, 4) is blue only in the second.
  std::set<DWORD> seen;
  ASSERT_TRUE(kimzu_test::PumpMessagesUntil([&] {
    if (picture->StepCount() > 0) seen.insert(picture->CanvasPixel(3, 4));
    return seen.size() >= 2 && picture->StepCount() >= 4;
  }, 5000));
  EXPECT_EQ(seen, (std::set<DWORD>{0xFFFF0000, 0xFF0000FF}));

  // Four more steps take at least three whole delays of 100 ms (less the
  // clock's granularity): frames of delays 0 and 10 both stay 100 ms.
  const int from = picture->StepCount();
  const DWORD start = ::GetTickCount();
  ASSERT_TRUE(kimzu_test::PumpMessagesUntil([&] { return picture->StepCount() >= from + 4; }, 5000));
  EXPECT_GE(::GetTickCount() - start, 270u);

  // With the window validated and no message dispatched, the next step
  // leaves exactly the picture's rectangle to be painted.
  ::ValidateRect(hwnd, nullptr);
  const int steps = picture->StepCount();
  ASSERT_TRUE(kimzu_test::WaitUntil([&] { return picture->StepCount() > steps; }, 3000));
  RECT update;
  ASSERT_TRUE(::GetUpdateRect(hwnd, &update, FALSE));
  const RECT rect = picture->GetRect();
  EXPECT_TRUE(update.left == rect.left && update.top == rect.top && update.right == rect.right &&
              update.bottom == rect.bottom)
      << update.left << "," << update.top << "," << update.right << "," << update.bottom;
  EXPECT_EQ(rect.left, 20);

  // Releasing stops and joins the thread.
  picture->Release();
  EXPECT_FALSE(picture->IsPlaying());
  EXPECT_EQ(picture->CanvasSize().cx, 0);
  const int after = picture->StepCount();
  ::Sleep(250);
  EXPECT_EQ(picture->StepCount(), after);
  ::DestroyWindow(hwnd);
}

// A layout that counts the paints made on a thread other than its own.
class ThreadCheckingLayout : public TSHorizontalLayout {
 public:
  void Paint(HDC dc, const RECT& area) override {
    ::InterlockedIncrement(::GetCurrentThreadId() == owner_ ? &ownPaints : &foreignPaints);
    TSHorizontalLayout::Paint(dc, area);
  }
  volatile LONG ownPaints = 0;
  volatile LONG foreignPaints = 0;

 private:
  const DWORD owner_ = ::GetCurrentThreadId();
};

TEST(Picture, LayeredWindowIsNeverPaintedOnThePlaybackThread) {
  TestWindow window;
  const HWND hwnd = window.Create(nullptr, L"layered", WS_POPUP, 0, 100, 100, 80, 60);
  ASSERT_NE(hwnd, nullptr);
  window.manager().settings().layered = true;
  std::unique_ptr<ThreadCheckingLayout> root(new ThreadCheckingLayout);
  ThreadCheckingLayout* layout = root.get();
  TSPicture* picture = new TSPicture;
  picture->SetAttribute(L"normalimage", GifPath("dispose2.gif"));
  root->AddChild(picture);
  window.manager().AttachRoot(std::move(root));
  ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  window.manager().InvalidateRect(RECT{0, 0, 80, 60});  // a layered window paints at once
  ASSERT_TRUE(picture->IsPlaying());
  ASSERT_TRUE(kimzu_test::PumpMessagesUntil([&] { return picture->StepCount() >= 4; }, 5000));
  EXPECT_GT(layout->ownPaints, 0);
  EXPECT_EQ(layout->foreignPaints, 0);
  ::DestroyWindow(hwnd);
  EXPECT_EQ(layout->foreignPaints, 0);
}

TEST(Picture, DestroyingAPlayingPictureStopsItsThread) {
  const std::string bytes = Fixture("dispose3.gif");
  for (int i = 0; i < 20; ++i) {
    std::unique_ptr<TSPicture> picture(new TSPicture);
    ASSERT_TRUE(picture->LoadFromMemory(Bytes(bytes), bytes.size()));
    ASSERT_TRUE(picture->IsPlaying());
    ::Sleep(i % 3);
    // A thread still running after this would step a poisoned object.
  }
  ::Sleep(150);
  TSPicture reloaded;
  ASSERT_TRUE(reloaded.LoadFromMemory(Bytes(bytes), bytes.size()));
  ASSERT_TRUE(reloaded.LoadFromMemory(Bytes(bytes), bytes.size()));  // the first playback is stopped first
  EXPECT_TRUE(reloaded.IsPlaying());
}

}  // namespace
}  // namespace Tessera
