// Tests of the main window's skin document as the program builds it: its
// layout at the window's size, images the module lacks, and mutated
// documents laid out and painted safely.
#include "tests/app/MainSkinFixture.h"

namespace Tessera {
namespace main_skin {
namespace {

TEST_F(MainSkinTest, LayoutAtTheWindowSize) {
  root_->Place(0, 0, 1022, 600);
  // Every element where the layout rules put it (see ExpectedLayout): the
  // title row from the left inside the 1-pixel frame, the window buttons and
  // the search row at its right end, the status bar at the bottom frame
  // with its links from the left and the download link at its right end.
  for (const auto& e : ExpectedLayout(manager(), 1022, 600, RECT{0, 0, 0, 0})) {
    ASSERT_NE(e.first, nullptr) << e.second.name;
    const RECT r = e.first->GetRect();
    EXPECT_TRUE(::EqualRect(&r, &e.second.rect)) << e.second.name << ": " << RectOf(r) << ", wanted "
                                                 << RectOf(e.second.rect);
  }
  // The figures at this size, as a check of the rules above.
  const struct {
    int id;
    RECT want;
  } placed[] = {
      {106, {12, 10, 70, 68}},     {239, {79, 16, 152, 30}},    {240, {79, 37, 163, 63}},
      {247, {178, 1, 448, 78}},    {241, {178, 3, 268, 78}},    {242, {268, 3, 358, 78}},
      {243, {358, 3, 448, 78}},    {107, {11, 580, 61, 599}},   {108, {65, 580, 159, 599}},
      {255, {159, 580, 209, 599}}, {109, {219, 580, 269, 599}}, {135, {910, 580, 1012, 595}},
      {105, {977, 1, 1021, 25}},   {103, {945, 1, 977, 25}},    {102, {913, 1, 945, 25}},
      {120, {848, 1, 881, 25}},    {112, {902, 32, 948, 63}},   {258, {948, 32, 1011, 63}},
  };
  for (const auto& p : placed) {
    const RECT r = ById(p.id)->GetRect();
    EXPECT_TRUE(::EqualRect(&r, &p.want)) << p.id << ": " << RectOf(r);
  }
  const RECT status = ById(108)->GetParent()->GetRect();
  EXPECT_EQ(status.bottom, 599);
  EXPECT_EQ(status.top, 599 - 26);
  // The tab item's text part covers the item (icon and expand parts hidden).
  const RECT text = Tab(242)->TextPart()->GetRect();
  EXPECT_EQ(text.left, 268);
  EXPECT_EQ(text.right, 358);
  // The column of window and search buttons at the right end.
  const RECT column = ById(120)->GetParent()->GetParent()->GetRect();
  EXPECT_EQ(column.left, 1021 - 348);
}

TEST_F(MainSkinTest, SearchButtonsNameAnImageTheModuleDoesNotHave) {
  root_->Place(0, 0, 1022, 600);
  TSControl* search = ById(112);
  const RECT r = search->GetRect();
  Canvas canvas(1022, 600);
  const HBRUSH marker = ::CreateSolidBrush(RGB(1, 2, 3));
  const RECT all = {0, 0, 1022, 600};
  ::FillRect(canvas.dc(), &all, marker);
  ::DeleteObject(marker);
  search->Paint(canvas.dc(), all);
  EXPECT_EQ(canvas.At((r.left + r.right) / 2, (r.top + r.bottom) / 2), 0x010203u);
  // The close button's image is there and draws.
  TSControl* close = ById(105);
  close->Paint(canvas.dc(), all);
  const RECT c = close->GetRect();
  bool drawn = false;
  for (int x = c.left; x < c.right && !drawn; ++x) drawn = canvas.At(x, (c.top + c.bottom) / 2) == 0xFFFFFFu;
  EXPECT_TRUE(drawn);
}

// Counts the controls of a tree whose rectangles run backwards.
TSControl* CountBackwards(TSControl* control, void* data) {
  const RECT r = control->GetRect();
  if (r.right < r.left || r.bottom < r.top) ++*static_cast<int*>(data);
  return nullptr;
}

TEST_F(MainSkinTest, MutatedValuesAreLaidOutAndPaintedSafely) {
  const std::string skin = kimzu_test::ReadFileBytesOrEmpty(kimzu_test::SourcePath("res/skin.xml"));
  ASSERT_FALSE(skin.empty());
  // Numbers, signs and separators inside attribute values, and whole pieces
  // of the document moved around.
  const char* const kValues[] = {"-1", "0", "99999999", "2147483647", "-2147483648", ",", ",,", "x", "", "-"};
  std::srand(515);
  Canvas canvas(1022, 600);
  const RECT all = {0, 0, 1022, 600};
  int built = 0;
  for (int round = 0; round < 120; ++round) {
    std::string mutated = skin;
    for (int e = 0, n = 1 + std::rand() % 8; e < n; ++e) {
      size_t at = static_cast<size_t>(std::rand()) % mutated.size();
      if (std::rand() % 4 != 0) {
        // Replace a run of digits with an awkward value.
        at = mutated.find_first_of("0123456789", at);
        if (at == std::string::npos) continue;
        const size_t end = mutated.find_first_not_of("0123456789", at);
        mutated.replace(at, end - at, kValues[std::rand() % 10]);
      } else {
        const size_t from = static_cast<size_t>(std::rand()) % skin.size();
        mutated.insert(at, skin.substr(from, 1 + std::rand() % 200));
      }
    }
    TSSkinBuilder builder(ControlTags());
    TSDialogBuilderCallbackEx callback;
    std::unique_ptr<TSControl> root = builder.BuildSkinFromText(&manager(), &callback, mutated, "Kimzu");
    if (!root) continue;
    ++built;
    root->Place(0, 0, 1022, 600);
    int backwards = 0;
    root->Find(&CountBackwards, &backwards, 0);
    EXPECT_EQ(backwards, 0) << "round " << round;
    root->Paint(canvas.dc(), all);
    manager().AttachRoot(std::move(root));
  }
  EXPECT_GT(built, 30);  // about half of the documents stay well formed
}

}  // namespace
}  // namespace main_skin
}  // namespace Tessera
