// Tests of a picture of the main window as the show command shows it, and
// of that picture compared region by region with a committed reference
// picture.
#include "tests/app/MainSkinFixture.h"

namespace Tessera {
namespace main_skin {
namespace {

// The main window shown by the show command at 1022 x 600: its tabs and
// status-bar texts are there, and the picture goes to tests/main-window.png
// in the build tree.
TEST(MainWindowPicture, ShownByTheShowCommand) {
  ShownMainWindow main;
  const HWND hwnd = main.hwnd();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_FALSE(::IsWindowVisible(hwnd));
  ASSERT_TRUE(main.Show());
  EXPECT_TRUE(::IsWindowVisible(hwnd));
  RECT client;
  ::GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, 1022);
  EXPECT_EQ(client.bottom, 600);

  std::unique_ptr<TSImage> picture = CaptureClient(hwnd);
  ASSERT_NE(picture, nullptr);
  const std::string png = PngOf(*picture);
  ASSERT_FALSE(png.empty());
  EXPECT_TRUE(kimzu_test::WriteWholeFile(kimzu_test::BuildPath("tests/main-window.png"), png));

  const auto at = [&](int x, int y) { return picture->bits[y * 1022 + x]; };
  TSAnimationManager& manager = main.manager();
  // The three tabs show their squares.
  for (const TabLook& t : kTabs) {
    const RECT r = manager.ControlById(t.id)->GetRect();
    EXPECT_EQ(at(r.left + 45, r.top + 30), t.square) << t.id;
  }
  // The status-bar texts in their colours.
  const struct {
    int id;
    DWORD color;
  } texts[] = {{107, 0x383838}, {255, 0x0075BB}, {109, 0x0075BB}, {135, 0x0074BD}};
  for (const auto& t : texts) {
    const InkCount text = CountInk(at, TextArea(manager.ControlById(t.id)), t.color);
    EXPECT_GE(text.ink, 20) << t.id;
    EXPECT_EQ(text.foreign, 0) << t.id;
  }
}

// --- The main window against its reference picture ------------------------------------------

// The named regions of the main window's picture at |width| x |height|, from
// the large areas to the small ones: each pixel belongs to the last region
// that holds it, so a fault is reported in the one region it touches.
// Empty when the tree lacks one of the large areas.
std::vector<NamedRect> PictureRegions(TSAnimationManager& m, int width, int height) {
  const SkinParts p = FindParts(m);
  if (p.body == nullptr || p.title == nullptr || p.status == nullptr || p.mark == nullptr || p.field == nullptr) {
    return {};
  }
  std::vector<NamedRect> regions = {
      {"body", p.body->GetRect()},
      {"title area", p.title->GetRect()},
      {"status bar", p.status->GetRect()},
      {"outer frame top", Rect(0, 0, width, 1)},
      {"outer frame bottom", Rect(0, height - 1, width, height)},
      {"outer frame left", Rect(0, 0, 1, height)},
      {"outer frame right", Rect(width - 1, 0, width, height)},
      {"inner frame top", Rect(1, 1, width - 1, 2)},
      {"inner frame bottom", Rect(1, height - 2, width - 1, height - 1)},
      {"inner frame left", Rect(1, 1, 2, height - 1)},
      {"inner frame right", Rect(width - 2, 1, width - 1, height - 1)},
      {"corner top left", Rect(0, 0, 6, 6)},
      {"corner top right", Rect(width - 6, 0, width, 6)},
      {"corner bottom left", Rect(0, height - 6, 6, height)},
      {"corner bottom right", Rect(width - 6, height - 6, width, height)},
      {"mark", p.mark->GetRect()},
      {"search field", p.field->GetRect()},
  };
  const struct {
    int id;
    const char* name;
  } controls[] = {{106, "logo tile 106"},    {239, "name plate 239"},   {240, "plate 240"},
                  {241, "tab 241"},          {242, "tab 242"},          {243, "tab 243"},
                  {120, "feedback 120"},     {101, "settings 101"},     {102, "minimise 102"},
                  {103, "maximise 103"},     {104, "restore 104"},      {105, "close 105"},
                  {159, "search type 159"},  {111, "search box 111"},   {112, "search 112"},
                  {258, "search 258"},       {107, "status text 107"},  {108, "status blank 108"},
                  {255, "status text 255"},  {109, "status text 109"},  {135, "status text 135"}};
  for (const auto& c : controls) {
    TSControl* control = m.ControlById(c.id);
    if (control != nullptr && control->IsVisible()) regions.push_back({c.name, control->GetRect()});
  }
  return regions;
}

// One region's outcome of a comparison.
struct RegionDifference {
  std::string name;
  int pixels = 0;     // the pixels the region owns
  int differing = 0;  // of which differ by more than the tolerance
  int allowed = 0;    // what the region forgives
};

// Pixels differ when a colour channel differs by more than this.
const int kChannelTolerance = 24;

// Two pixels (0xRRGGBB) differ beyond the tolerance.
bool Differ(DWORD a, DWORD b) { return !Near(a, b, kChannelTolerance); }

// Compares two pictures of one size region by region. A region fails when
// more of its pixels differ than 1 % of it or 16 pixels, whichever is fewer.
std::vector<RegionDifference> ComparePictures(const TSImage& want, const TSImage& got,
                                              const std::vector<NamedRect>& regions) {
  const int width = want.width, height = want.height;
  std::vector<int> owner(static_cast<size_t>(width) * height, -1);
  for (size_t i = 0; i < regions.size(); ++i) {
    const RECT& r = regions[i].rect;
    for (int y = std::max<int>(0, r.top); y < std::min<int>(height, r.bottom); ++y) {
      for (int x = std::max<int>(0, r.left); x < std::min<int>(width, r.right); ++x) owner[y * width + x] = static_cast<int>(i);
    }
  }
  std::vector<RegionDifference> out(regions.size());
  for (size_t i = 0; i < regions.size(); ++i) out[i].name = regions[i].name;
  for (int i = 0; i < width * height; ++i) {
    if (owner[i] < 0) continue;
    RegionDifference& d = out[owner[i]];
    ++d.pixels;
    if (Differ(want.bits[i] & 0xFFFFFF, got.bits[i] & 0xFFFFFF)) ++d.differing;
  }
  for (RegionDifference& d : out) d.allowed = std::min(d.pixels / 100, 16);
  return out;
}

// The names of the failing regions.
std::vector<std::string> Failing(const std::vector<RegionDifference>& differences) {
  std::vector<std::string> names;
  for (const RegionDifference& d : differences) {
    if (d.differing > d.allowed) names.push_back(d.name);
  }
  return names;
}

// The pixels of |got| dimmed, with those that differ from |want| in red.
std::unique_ptr<TSImage> DifferencePicture(const TSImage& want, const TSImage& got) {
  std::unique_ptr<TSImage> out = CreateImage(got.width, got.height);
  if (out == nullptr) return nullptr;
  for (int i = 0; i < got.width * got.height; ++i) {
    const DWORD g = got.bits[i] & 0xFFFFFF;
    out->bits[i] = Differ(want.bits[i] & 0xFFFFFF, g) ? 0xFF0000 : WhiteOver(g, 170);
  }
  return out;
}

// A copy of |image|, or null.
std::unique_ptr<TSImage> Copy(const TSImage& image) {
  std::unique_ptr<TSImage> copy = CreateImage(image.width, image.height);
  if (copy != nullptr) std::copy(image.bits, image.bits + image.width * image.height, copy->bits);
  return copy;
}

// The committed reference picture of the main window shown at 1022 x 600.
// To make a new one after a deliberate change of the skin, run the test with
// the environment variable KIMZU_UPDATE_REFERENCE=1: it then writes the
// picture it sees into the source tree instead of comparing, and fails
// saying so (a run that rewrites the reference is no pass).
const char kReferencePicture[] = "tests/app/reference/main-window-1022x600.png";

// The main window shown by the show command at 1022 x 600 looks, region by
// region, like its reference picture.
TEST(MainWindowPicture, MatchesTheReferenceRegionByRegion) {
  ShownMainWindow main;
  ASSERT_NE(main.hwnd(), nullptr);
  ASSERT_TRUE(main.Show());
  std::unique_ptr<TSImage> picture = CaptureClient(main.hwnd());
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(picture->width, 1022);
  ASSERT_EQ(picture->height, 600);

  if (kimzu_test::ReferenceRewriteAsked()) {
    const std::wstring path = kimzu_test::SourcePath(kReferencePicture);
    ASSERT_TRUE(kimzu_test::WriteWholeFile(path, PngOf(*picture)));
    FAIL() << "KIMZU_UPDATE_REFERENCE=1: the reference picture was rewritten to " << Utf8(path)
           << " and nothing compared; look at it, then run again without the variable";
  }
  const std::string png = kimzu_test::ReadFileBytesOrEmpty(kimzu_test::SourcePath(kReferencePicture));
  ASSERT_FALSE(png.empty()) << kReferencePicture << " is missing; KIMZU_UPDATE_REFERENCE=1 writes it";
  std::unique_ptr<TSImage> reference =
      DecodeImage(reinterpret_cast<const unsigned char*>(png.data()), png.size(), 0);
  ASSERT_NE(reference, nullptr);
  ASSERT_EQ(reference->width, picture->width);
  ASSERT_EQ(reference->height, picture->height);

  const std::vector<NamedRect> regions = PictureRegions(main.manager(), 1022, 600);
  ASSERT_FALSE(regions.empty());
  const std::vector<RegionDifference> differences = ComparePictures(*reference, *picture, regions);
  int owned = 0;
  for (const RegionDifference& d : differences) {
    EXPECT_GT(d.pixels, 0) << d.name << " is hidden by smaller regions";
    owned += d.pixels;
  }
  EXPECT_EQ(owned, 1022 * 600);  // every pixel is in some region
  const std::vector<std::string> failing = Failing(differences);
  if (!failing.empty()) {
    const std::wstring seen = kimzu_test::BuildPath("tests/main-window-seen.png");
    const std::wstring marked = kimzu_test::BuildPath("tests/main-window-difference.png");
    kimzu_test::WriteWholeFile(seen, PngOf(*picture));
    std::unique_ptr<TSImage> difference = DifferencePicture(*reference, *picture);
    if (difference != nullptr) kimzu_test::WriteWholeFile(marked, PngOf(*difference));
    std::string report;
    for (const RegionDifference& d : differences) {
      if (d.differing > d.allowed) {
        report += "\n  " + d.name + ": " + std::to_string(d.differing) + " of " + std::to_string(d.pixels) +
                  " pixels differ (" + std::to_string(d.allowed) + " allowed)";
      }
    }
    ADD_FAILURE() << "the window differs from " << kReferencePicture << " in" << report << "\nseen: " << Utf8(seen)
                  << "\ndifferences in red: " << Utf8(marked);
  }
}

// The comparison finds a lost frame line, a missing text and a tab moved by
// one pixel, each in its own region, and nothing in an untouched picture.
TEST(MainWindowPicture, ComparisonReportsTheDamagedRegion) {
  ShownMainWindow main;
  ASSERT_NE(main.hwnd(), nullptr);
  ASSERT_TRUE(main.Show());
  std::unique_ptr<TSImage> picture = CaptureClient(main.hwnd());
  ASSERT_NE(picture, nullptr);
  const int width = picture->width;
  const std::vector<NamedRect> regions = PictureRegions(main.manager(), width, picture->height);
  ASSERT_FALSE(regions.empty());
  EXPECT_TRUE(Failing(ComparePictures(*picture, *picture, regions)).empty());

  ASSERT_NE(main.ById(255), nullptr);
  ASSERT_NE(main.ById(242), nullptr);
  const RECT text = main.ById(255)->GetRect();
  const RECT tab = main.ById(242)->GetRect();
  const struct {
    const char* damage;
    std::function<void(TSImage&)> apply;
    const char* region;
  } cases[] = {
      {"the top frame line painted over with the colour under it",
       [&](TSImage& p) {
         for (int x = 50; x < width - 50; ++x) p.bits[x] = p.bits[2 * width + x];
       },
       "outer frame top"},
      {"the text of link 255 erased with the bar's colour beside it",
       [&](TSImage& p) {
         for (int y = text.top; y < text.bottom; ++y) {
           for (int x = text.left; x < text.right; ++x) p.bits[y * width + x] = p.bits[y * width + text.left - 3];
         }
       },
       "status text 255"},
      {"tab 242 moved right by one pixel",
       [&](TSImage& p) {
         for (int y = tab.top; y < tab.bottom; ++y) {
           for (int x = tab.right - 1; x > tab.left; --x) p.bits[y * width + x] = p.bits[y * width + x - 1];
         }
       },
       "tab 242"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TSImage> damaged = Copy(*picture);
    ASSERT_NE(damaged, nullptr);
    c.apply(*damaged);
    const std::vector<std::string> failing = Failing(ComparePictures(*picture, *damaged, regions));
    ASSERT_EQ(failing.size(), 1u) << c.damage;
    EXPECT_EQ(failing[0], c.region) << c.damage;
  }
}

}  // namespace
}  // namespace main_skin
}  // namespace Tessera
