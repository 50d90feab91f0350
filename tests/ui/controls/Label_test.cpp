// Tests of TSLabel: type answers, attributes and anti-aliased text drawn
// through the alpha recipe with the coverage step.
#include "ui/controls/Label.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/TestControls.h"
#include "ui/controls/Button.h"
#include "ui/controls/Option.h"
#include "ui/core/AnimationManager.h"
#include "ui/core/Render.h"

namespace Tessera {
namespace {

using test::Canvas;

TEST(LabelType, TypeCodesAndCastToFollowTheClassTree) {
  struct Case {
    std::unique_ptr<TSControl> control;
    int type;
    std::vector<int> answers;
  };
  Case cases[3] = {{std::unique_ptr<TSControl>(new TSLabel), 6, {6, 4, 1}},
                   {std::unique_ptr<TSControl>(new TSButton), 5, {4, 5, 6, 1}},
                   {std::unique_ptr<TSControl>(new TSOption), 9, {4, 5, 6, 9, 1}}};
  for (Case& c : cases) {
    EXPECT_EQ(c.control->TypeCode(), c.type);
    for (int code = 0; code <= 21; ++code) {
      const bool answers = std::find(c.answers.begin(), c.answers.end(), code) != c.answers.end();
      EXPECT_EQ(c.control->CastTo(code), answers ? c.control.get() : nullptr) << "type " << c.type << " code " << code;
    }
  }
}

TEST(LabelAttributes, AntialiasOnlyForTrueAndNoContainerAttributes) {
  TSLabel label;
  label.SetAttribute(L"text_antialias", L"True");
  EXPECT_FALSE(label.antialiasText());
  label.SetAttribute(L"text_antialias", L"true");
  EXPECT_TRUE(label.antialiasText());
  label.SetAttribute(L"text_antialias", L"1");
  EXPECT_FALSE(label.antialiasText());
  // Container attributes are not a label's: they reach the control base, which ignores them.
  label.ApplyAttributes(L"inset=\"4,4,4,4\" childpadding=\"7\" vscrollbarstyle=\"linesize=&quot;5&quot;\" text=\"hi\"");
  const RECT inset = label.Inset();
  EXPECT_EQ(inset.left + inset.top + inset.right + inset.bottom, 0);
  EXPECT_EQ(label.ChildPadding(), 0);
  EXPECT_EQ(label.VerticalScrollBar(), nullptr);
  EXPECT_EQ(label.GetText(), L"hi");
}

// The coverage step, pixel by pixel (pixels read 0xAARRGGBB).
TEST(LabelCoverage, ScalesByThePackedRatioHeldWithinZeroToOne) {
  struct Case {
    DWORD text;
    DWORD pixel;
    DWORD expected;
  } const cases[] = {
      {0xFF0000FF, 0xFF0000FF, 0xFF0000FF},  // the text colour itself stays
      {0xFF0000FF, 0x00000000, 0x00000000},  // untouched (transparent) pixels stay
      {0xFF000080, 0xFF000040, 0x7F000040},  // blue 0x40 of 0x80: ratio 1/2, alpha 127.5 truncated
      {0xFFC00000, 0xFF300000, 0x3F300000},  // red 0x30 of 0xC0: ratio 1/4, alpha 63.75 truncated
      {0xFFFF0000, 0xFF000000, 0x00000000},  // black under red text: ratio 0
      {0xFF000080, 0xFF0000FF, 0xFF000080},  // brighter than the text: ratio held at 1
      {0xFF0000FF, 0xFF00FF00, 0x00000000},  // green packs below blue: 0xFF00 / 0xFF0000 truncates to 0
      {0xFF000000, 0xFF404040, 0xFF404040},  // black text: nothing to scale against
  };
  for (const Case& c : cases) {
    DWORD pixel = c.pixel;
    TSLabel::ApplyTextCoverage(&pixel, 1, c.text);
    EXPECT_EQ(pixel, c.expected) << std::hex << "text " << c.text << " pixel " << c.pixel;
  }
}

// Counts the pixels of a 120 x 40 canvas region that equal |color| (0x00RRGGBB).
int CountColor(const Canvas& canvas, const RECT& r, DWORD color) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) n += canvas.At(x, y) == color ? 1 : 0;
  }
  return n;
}

class LabelAntialiasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager_.AddFont(L"big", L"Tahoma", 24, true, false, false);
    label_.Attach(&manager_);
    label_.ApplyAttributes(
        L"text_antialias=\"true\" normalfont=\"big\" normaltextcolor=\"#ffff0000\" hottextcolor=\"#ff0000ff\" "
        L"hottextpadding=\"60,0,0,0\" align=\"singleline\"");
    label_.Place(0, 0, 120, 40);
  }
  TSAnimationManager manager_;
  TSLabel label_;
  const RECT all_ = {0, 0, 120, 40};
};

TEST_F(LabelAntialiasTest, TextTakesColourPaddingAndFontOfTheState) {
  label_.SetText(L"WWW");
  Canvas normal(120, 40);
  label_.Paint(normal.dc(), all_);
  EXPECT_GT(CountColor(normal, RECT{0, 0, 60, 40}, 0xFF0000), 20);
  EXPECT_EQ(CountColor(normal, all_, 0x0000FF), 0);
  // Every drawn pixel is the red text scaled down: no other hue appears.
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 120; ++x) {
      const DWORD p = normal.At(x, y);
      EXPECT_EQ(p & 0x00FFFF, 0u) << x << "," << y;
    }
  }
  // Hot: blue text, pushed 60 pixels to the right by the hot padding.
  label_.set_state(kStateHot);
  Canvas hot(120, 40);
  label_.Paint(hot.dc(), all_);
  EXPECT_EQ(CountColor(hot, RECT{0, 0, 60, 40}, 0x0000FF), 0);
  EXPECT_GT(CountColor(hot, RECT{60, 0, 120, 40}, 0x0000FF), 20);
  EXPECT_EQ(CountColor(hot, all_, 0xFF0000), 0);
  // The font is the 24-pixel one: its glyphs reach further down than the default font's 8 or so rows.
  int lowest = -1;
  for (int y = 0; y < 40; ++y) {
    if (CountColor(hot, RECT{60, y, 120, y + 1}, 0x0000FF) > 0) lowest = y;
  }
  EXPECT_GE(lowest, 16);
}

TEST_F(LabelAntialiasTest, EmptyTextDrawsNothingOverTheBackground) {
  label_.SetAttribute(L"normalbkcolor", L"#ff00ff00");
  Canvas canvas(120, 40);
  label_.Paint(canvas.dc(), all_);
  EXPECT_EQ(CountColor(canvas, all_, 0x00FF00), 120 * 40);
  // Text too large for a padding that leaves no room draws nothing either.
  label_.SetText(L"WWW");
  label_.SetAttribute(L"normaltextpadding", L"70,0,70,0");
  Canvas squeezed(120, 40);
  label_.Paint(squeezed.dc(), all_);
  EXPECT_EQ(CountColor(squeezed, all_, 0x00FF00), 120 * 40);
}

TEST_F(LabelAntialiasTest, RepaintsReuseTheCanvasAndGiveTheSamePixels) {
  label_.SetText(L"WWW");
  Canvas first(120, 40);
  label_.Paint(first.dc(), all_);
  // A narrower label in between takes a canvas of its own width.
  TSLabel narrow;
  narrow.Attach(&manager_);
  narrow.ApplyAttributes(L"text_antialias=\"true\" normaltextcolor=\"#ff00ff00\" text=\"WW\"");
  narrow.Place(0, 0, 50, 20);
  Canvas small(50, 20);
  narrow.Paint(small.dc(), RECT{0, 0, 50, 20});
  int green = 0;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 50; ++x) green += (small.At(x, y) & 0xFF00) != 0 ? 1 : 0;
  }
  EXPECT_GT(green, 5);
  Canvas warm(120, 40);
  label_.Paint(warm.dc(), all_);
  const long dibs = Counts().dibSections;
  for (int i = 0; i < 10; ++i) {
    Canvas again(120, 40);
    label_.Paint(again.dc(), all_);
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 120; ++x) ASSERT_EQ(first.At(x, y), again.At(x, y)) << x << "," << y;
    }
  }
  EXPECT_EQ(dibs, Counts().dibSections);
}

TEST_F(LabelAntialiasTest, ASmallAreaGetsTheWholePaintsPixels) {
  label_.ApplyAttributes(L"normalbkcolor=\"#ff203040\" text=\"WWW\" align=\"center vcen singleline\"");
  Canvas whole(120, 40);
  label_.Paint(whole.dc(), all_);
  EXPECT_GT(CountColor(whole, all_, 0xFF0000), 20);
  const RECT areas[] = {{0, 0, 10, 10}, {40, 10, 70, 30}, {55, 0, 120, 40}, {100, 30, 120, 40}};
  for (const RECT& area : areas) {
    Canvas part(120, 40);
    // The manager's paint limits the DC to the area, as the containers do.
    ::IntersectClipRect(part.dc(), area.left, area.top, area.right, area.bottom);
    label_.Paint(part.dc(), area);
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 120; ++x) {
        const POINT p = {x, y};
        ASSERT_EQ(::PtInRect(&area, p) ? whole.At(x, y) : 0u, part.At(x, y)) << x << "," << y;
      }
    }
  }
}

TEST_F(LabelAntialiasTest, BlackTextIsDrawnOpaqueOverTheBackground) {
  label_.ApplyAttributes(L"normalbkcolor=\"#ffffffff\" normaltextcolor=\"#ff000000\" text=\"WWW\"");
  Canvas canvas(120, 40);
  label_.Paint(canvas.dc(), all_);
  EXPECT_GT(CountColor(canvas, all_, 0x000000), 20);
  EXPECT_GT(CountColor(canvas, all_, 0xFFFFFF), 120 * 40 / 2);
}

}  // namespace
}  // namespace Tessera
