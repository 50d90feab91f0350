// Tests of TSProgress: the fill formula read back from painted pixels, the
// fore inset, the fill image stretched or cut, and the step attribute.
#include "ui/controls/Progress.h"

#include <gtest/gtest.h>

#include "tests/ui/core/TestControls.h"
#include "ui/core/ResourceCache.h"

namespace Tessera {
namespace {

using testing::Canvas;

const DWORD kGreen = 0x00FF00;
const DWORD kBlue = 0x0000FF;

// The filled columns of row |y|: the first column not of |color|, from the left.
int FilledColumns(const Canvas& canvas, int width, int y, DWORD color) {
  int x = 0;
  while (x < width && canvas.At(x, y) == color) ++x;
  return x;
}

TEST(ProgressType, AnswersOnlyForItselfAndTheControl) {
  TSProgress progress;
  EXPECT_EQ(progress.TypeCode(), 7);
  for (int code = 0; code <= 21; ++code) {
    EXPECT_EQ(progress.CastTo(code), code == 7 || code == 1 ? &progress : nullptr) << code;
  }
}

TEST(ProgressFill, ExtremeForeInsetsNeitherWrapRoundNorPaintOutsideTheControl) {
  const struct {
    const wchar_t* inset;
    int filled;  // columns of row 5 filled
  } cases[] = {
      {L"0,2147483647,0,0", 0},    // the top inset passes the bottom: no rows
      {L"0,0,0,2147483600", 0},    // the bottom inset passes the top
      {L"2147483600,0,0,0", 0},    // the left inset passes the right: no columns
      {L"0,0,2147483600,0", 0},
      {L"-2147483600,0,0,0", 0},   // the fill starts far to the left and ends there
      {L"0,0,0,0", 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(c.inset)));
    TSProgress progress;
    progress.SetValue(50);
    progress.SetForeColor(0xFF00FF00);
    progress.SetAttribute(L"foreinset", c.inset);
    progress.Place(0, 2, 200, 12);
    Canvas canvas(210, 14);
    progress.Paint(canvas.dc(), RECT{0, 0, 210, 14});
    EXPECT_EQ(FilledColumns(canvas, 210, 5, kGreen), c.filled);
    for (int y : {0, 1, 12, 13}) EXPECT_EQ(canvas.At(20, y), 0u) << y;  // never outside the control
  }
}

TEST(ProgressFill, ColourFillFollowsTheFormula) {
  struct Case {
    int width, maximum, step, value;
    int filled;
  } const cases[] = {
      {200, 100, 1, 50, 100},   // 200 / 100 * 50
      {200, 100, 10, 50, 200},  // 200 / 10 * 50 = 1000, held at the width
      {200, 100, 1, 0, 0},
      {200, 100, 1, 100, 200},
      {200, 100, 3, 10, 60},    // 100 / 3 = 33 steps: 200 / 33 * 10 = 60.6
      {7, 100, 1, 50, 3},       // 3.5 truncated
      {200, 100, 1, -20, 0},    // a negative value fills nothing
      {200, 0, 1, 50, 0},       // maximum / step of 0 fills nothing
      {200, 100, 1, 0x7FFFFFFF, 200},
  };
  for (const Case& c : cases) {
    TSProgress progress;
    progress.SetMaximum(c.maximum);
    progress.SetStep(c.step);
    progress.SetValue(c.value);
    progress.SetForeColor(0xFF00FF00);
    progress.Place(0, 0, c.width, 10);
    EXPECT_EQ(progress.Fill(c.width), c.filled);
    Canvas canvas(c.width + 10, 10);
    progress.Paint(canvas.dc(), RECT{0, 0, c.width + 10, 10});
    EXPECT_EQ(FilledColumns(canvas, c.width + 10, 5, kGreen), c.filled)
        << c.width << " " << c.maximum << " " << c.step << " " << c.value;
  }
}

TEST(ProgressFill, ForeInsetShrinksTheFilledArea) {
  TSProgress progress;
  progress.ApplyAttributes(L"foreinset=\"10,2,10,3\"");
  progress.SetValue(50);
  progress.SetForeColor(0xFF00FF00);
  progress.Place(0, 0, 200, 10);
  Canvas canvas(200, 10);
  progress.Paint(canvas.dc(), RECT{0, 0, 200, 10});
  // 180 inner pixels, half filled: columns 10..99, rows 2..6.
  EXPECT_EQ(canvas.At(9, 5), 0u);
  EXPECT_EQ(canvas.At(10, 5), kGreen);
  EXPECT_EQ(canvas.At(99, 5), kGreen);
  EXPECT_EQ(canvas.At(100, 5), 0u);
  EXPECT_EQ(canvas.At(50, 1), 0u);
  EXPECT_EQ(canvas.At(50, 2), kGreen);
  EXPECT_EQ(canvas.At(50, 6), kGreen);
  EXPECT_EQ(canvas.At(50, 7), 0u);
}

TEST(ProgressImage, TheImageCoversTheFillStretchedOrCut) {
  TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr));
  // The whole of resource 149 is 15 x 90: blue above row 75, green below.
  struct Case {
    const wchar_t* attributes;
    int value;
    DWORD bottom;  // colour at the bottom row of the filled part
    int filled;    // filled columns of the top row
  } const cases[] = {
      {L"normalimage=\"res='149' restype='PNG'\"", 100, kGreen, 15},  // 90 rows squeezed into 45
      {L"normalimage=\"res='149' restype='PNG'\" source=\"true\"", 100, kBlue, 15},  // the top 45 rows
      {L"normalimage=\"res='149' restype='PNG'\"", 50, kGreen, 7},  // 7.5 columns
      {L"normalimage=\"res='149' restype='PNG'\" source=\"yes\"", 50, kGreen, 7},
      // A fill of 0 draws nothing (not the whole control).
      {L"normalimage=\"res='149' restype='PNG'\"", 0, 0, 0},
      // A fill narrower than the image's own dest edges counts as 0.
      {L"normalimage=\"res='149' restype='PNG' dest='10,0,10,0'\"", 50, 0, 0},
  };
  for (const Case& c : cases) {
    TSProgress progress;
    progress.ApplyAttributes(c.attributes);
    progress.SetValue(c.value);
    progress.Place(0, 0, 15, 45);
    Canvas canvas(25, 45);
    progress.Paint(canvas.dc(), RECT{0, 0, 25, 45});
    EXPECT_EQ(FilledColumns(canvas, 25, 0, kBlue), c.filled) << c.value;
    EXPECT_EQ(canvas.At(0, 44), c.bottom) << c.value;
    EXPECT_EQ(canvas.At(20, 44), 0u);
  }
}

TEST(ProgressImage, AnImageThatFailsIsDroppedAndTheColourFillsNext) {
  TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr));
  TSProgress progress;
  progress.ApplyAttributes(L"normalimage=\"file='no such image.png'\"");
  progress.SetValue(50);
  progress.SetForeColor(0xFF00FF00);
  progress.Place(0, 0, 100, 10);
  Canvas first(100, 10);
  progress.Paint(first.dc(), RECT{0, 0, 100, 10});
  EXPECT_EQ(FilledColumns(first, 100, 5, kGreen), 0);
  EXPECT_TRUE(progress.stateImage(TSControl::kImgNormal).empty());
  Canvas second(100, 10);
  progress.Paint(second.dc(), RECT{0, 0, 100, 10});
  EXPECT_EQ(FilledColumns(second, 100, 5, kGreen), 50);
}

TEST(ProgressAttributes, StepIsHeldWithinOneToTheMaximum) {
  struct Case {
    const wchar_t* step;
    int expected;
  } const cases[] = {{L"10", 10}, {L"0", 1}, {L"-4", 1}, {L"1000", 100}, {L"x", 1}};
  for (const Case& c : cases) {
    TSProgress progress;
    progress.SetAttribute(L"step", c.step);
    EXPECT_EQ(progress.Step(), c.expected) << c.step;
  }
  TSProgress progress;
  progress.SetAttribute(L"step", L"50");
  progress.SetMaximum(20);  // the step follows a smaller maximum
  EXPECT_EQ(progress.Step(), 20);
  progress.SetAttribute(L"source", L"true");
  EXPECT_TRUE(progress.CropsImage());
  progress.SetAttribute(L"source", L"false");
  EXPECT_FALSE(progress.CropsImage());
}

}  // namespace
}  // namespace Tessera
