// Tests of the skin builder: window selection, fonts, default sets, the tag
// table and its callback, the building order and bad documents.
#include "ui/controls/Tags.h"
#include "ui/core/SkinBuilder.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/support/TestControls.h"
#include "ui/controls/Container.h"
#include "ui/core/ResourceCache.h"

namespace Tessera {
namespace {

// Makes a container for "Box" and refuses every other unknown tag.
class BoxCallback : public IDialogBuilderCallback {
 public:
  TSControl* CreateControl(const std::wstring& tag) override {
    asked.push_back(tag);
    return tag == L"Box" ? new TSContainer : nullptr;
  }
  std::vector<std::wstring> asked;
};

// Builds |xml| into a manager bound to a real window.
class SkinBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr));
    hwnd_ = window_.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 100, 100);
    ASSERT_NE(nullptr, hwnd_);
  }
  void TearDown() override { ::DestroyWindow(hwnd_); }
  TSAnimationManager& manager() { return window_.manager(); }

  // Builds and attaches; returns the root (owned by the manager).
  TSControl* Build(const std::string& xml, const std::string& window = "") {
    std::unique_ptr<TSControl> root = builder_.BuildSkinFromText(&manager(), &callback_, xml, window);
    TSControl* raw = root.get();
    if (root) manager().AttachRoot(std::move(root));
    return raw;
  }

  test::TestWindow window_;
  HWND hwnd_ = nullptr;
  TSSkinBuilder builder_{ControlTags()};
  BoxCallback callback_;
};

TEST_F(SkinBuilderTest, WindowSelection) {
  // A first element that is a Window is built whatever name is asked for.
  TSControl* root = Build("<Window><Container name=\"w\"/></Window>", "Main");
  ASSERT_NE(nullptr, root);
  EXPECT_EQ(L"w", root->GetName());

  const std::string twins =
      "<Root><Window name=\"A\"><Container name=\"first\"/></Window>"
      "<Window name=\"A\"><Container name=\"second\"/></Window></Root>";
  root = Build(twins, "A");
  ASSERT_NE(nullptr, root);
  EXPECT_EQ(L"first", root->GetName());
  EXPECT_EQ(nullptr, Build(twins, "B"));
  root = Build(twins, "");  // no name: the Root element itself holds the tree
  EXPECT_EQ(nullptr, root);  // its children are Windows, which are not controls
}

TEST_F(SkinBuilderTest, WindowFontsDefaultsAndAttributesOrder) {
  TSSkinBuilder builder(ControlTags());
  std::unique_ptr<TSControl> built =
      builder.BuildSkin(&manager(), &callback_, L"129", "Main", kSkinFromResource, L"XML");
  ASSERT_TRUE(built);
  manager().AttachRoot(std::move(built));
  const TSAnimationManager::WindowSettings& s = manager().settings();
  EXPECT_EQ(950, s.minInfo.cx);
  EXPECT_EQ(400, s.minInfo.cy);
  EXPECT_EQ(1200, s.maxInfo.cx);
  EXPECT_EQ(78, s.caption.bottom);
  EXPECT_EQ(5, s.roundCorner.cx);
  EXPECT_EQ(4, s.sizeBox.right);
  EXPECT_EQ(5, s.sizeBoxCorner);
  EXPECT_EQ(80, s.layeredAlpha);
  EXPECT_EQ(640, s.initialSize.cx);

  ASSERT_NE(nullptr, manager().DefaultFont());
  EXPECT_EQ(L"宋体", manager().DefaultFont()->face);
  EXPECT_EQ(12, manager().DefaultFont()->size);
  ASSERT_NE(nullptr, manager().BoldFont());
  EXPECT_TRUE(manager().BoldFont()->bold);

  TSControl* title = manager().ControlByName(L"title");
  ASSERT_NE(nullptr, title);
  EXPECT_EQ(L"own", title->GetToolTip());  // the element wins over the set
  EXPECT_EQ(7, title->GetTag());            // the set applied
  EXPECT_EQ(L"\x6807\x9898", title->GetText());  // UTF-8 attribute values
  EXPECT_EQ(manager().ControlById(216), manager().root());
  EXPECT_NE(nullptr, manager().ControlById(105));
  EXPECT_EQ(0, manager().ControlById(105)->GetTag());  // no set for "Control"
  TSContainer* root = static_cast<TSContainer*>(manager().root()->CastTo(kTypeContainer));
  ASSERT_NE(nullptr, root);
  EXPECT_EQ(2, root->ChildCount());
  EXPECT_EQ(root, title->GetParent());
}

TEST_F(SkinBuilderTest, LaterDefaultFontsReplaceEarlierOnes) {
  Build("<Window><Font font=\"a\" name=\"SimSun\" size=\"10\" default=\"true\"/>"
        "<Font font=\"b\" name=\"SimSun\" size=\"20\" default=\"true\"/>"
        "<Font font=\"c\" size=\"30\" default=\"true\"/>"
        "<Container/></Window>");
  ASSERT_NE(nullptr, manager().DefaultFont());
  EXPECT_EQ(20, manager().DefaultFont()->size);  // the nameless font is ignored
  EXPECT_EQ(manager().DefaultFont(), manager().GetFont(L"c"));
}

TEST_F(SkinBuilderTest, UnknownTagsAndNonContainers) {
  TSControl* root = Build(
      "<Window><Container name=\"root\">"
      "  <Layered name=\"layered\"><Container name=\"inside-layered\"/></Layered>"
      "  <Box name=\"box\"><Control name=\"in-box\"/></Box>"
      "  <Control name=\"plain\"><Control name=\"under-control\"/><Control name=\"after\"/></Control>"
      "  <Control name=\"last\"/>"
      "</Container></Window>");
  ASSERT_NE(nullptr, root);
  EXPECT_EQ(nullptr, manager().ControlByName(L"layered"));
  EXPECT_EQ(nullptr, manager().ControlByName(L"inside-layered"));
  EXPECT_NE(nullptr, manager().ControlByName(L"box"));  // made by the callback
  EXPECT_NE(nullptr, manager().ControlByName(L"in-box"));
  EXPECT_NE(nullptr, manager().ControlByName(L"plain"));
  EXPECT_EQ(nullptr, manager().ControlByName(L"under-control"));
  EXPECT_EQ(nullptr, manager().ControlByName(L"after"));
  EXPECT_NE(nullptr, manager().ControlByName(L"last"));
  EXPECT_EQ((std::vector<std::wstring>{L"Layered", L"Box"}), callback_.asked);
  EXPECT_EQ(nullptr, ControlTags().Create(L"control"));  // tags are case-sensitive
}

TEST_F(SkinBuilderTest, SourcesAndFailures) {
  kimzu_test::TempDir dir;
  const std::wstring file = dir.Join(L"skin.xml");
  ASSERT_TRUE(kimzu_test::WriteWholeFile(file, "<Window><Container name=\"from-file\"/></Window>"));
  TSSkinBuilder builder(ControlTags());
  std::unique_ptr<TSControl> root = builder.BuildSkin(nullptr, nullptr, file, "", kSkinFromFile);
  ASSERT_TRUE(root);
  EXPECT_EQ(L"from-file", root->GetName());
  root = builder.BuildSkin(nullptr, nullptr, L"<Window><Control name=\"text\"/></Window>", "", kSkinFromString);
  ASSERT_TRUE(root);
  EXPECT_EQ(L"text", root->GetName());
  builder.ReleaseDocument();

  EXPECT_FALSE(builder.BuildSkin(nullptr, nullptr, dir.Join(L"missing.xml"), "", kSkinFromFile));
  EXPECT_FALSE(builder.BuildSkin(nullptr, nullptr, L"128", "Main", kSkinFromResource, L"XML"));
  EXPECT_FALSE(builder.BuildSkin(nullptr, nullptr, L"<Window/>", "", 4));
  EXPECT_FALSE(builder.BuildSkinFromText(nullptr, nullptr, "<Window><Control></Window>", ""));
  EXPECT_FALSE(builder.BuildSkinFromText(nullptr, nullptr, "", ""));
  EXPECT_FALSE(builder.BuildSkinFromText(nullptr, nullptr, "not xml at all", ""));

  // Deep nesting is refused before parsing; a wide document builds.
  std::string deep = "<Window>";
  for (int i = 0; i < 5000; ++i) deep += "<Container>";
  for (int i = 0; i < 5000; ++i) deep += "</Container>";
  deep += "</Window>";
  EXPECT_FALSE(builder.BuildSkinFromText(nullptr, nullptr, deep, ""));
  std::string wide = "<Window><Container>";
  for (int i = 0; i < 5000; ++i) wide += "<Control name=\"c" + std::to_string(i) + "\"/>";
  wide += "</Container></Window>";
  root = builder.BuildSkinFromText(nullptr, nullptr, wide, "");
  ASSERT_TRUE(root);
  EXPECT_EQ(5000, static_cast<TSContainer*>(root->CastTo(kTypeContainer))->ChildCount());
}

// A Find visitor that lists every control.
TSControl* CollectInto(TSControl* control, void* data) {
  static_cast<std::vector<TSControl*>*>(data)->push_back(control);
  return nullptr;
}

// "<Window>", |levels| copies of |open|, as many "</Container>", "</Window>".
std::string Nested(const std::string& open, int levels) {
  std::string xml = "<Window>";
  xml.reserve(static_cast<size_t>(levels) * (open.size() + 12) + 20);
  for (int i = 0; i < levels; ++i) xml += open;
  for (int i = 0; i < levels; ++i) xml += "</Container>";
  return xml + "</Window>";
}

TEST(SkinNesting, QuotesCommentsAndOtherItemsCannotHideTheDepth) {
  // Each opening tag is real: the items after it only look like end tags or
  // empty-element tags to a scan that does not read them the parser's way.
  const char* const opens[] = {
      "<Container>",
      "<Container x=\"/>\">",                          // '/>' inside a quoted value
      "<Container x='/>' y=\"'/>\">",                  // both quote kinds
      "<Container><!-- </Container> -->",                // end tag in a comment
      "<Container><![CDATA[</Container>]]>",             // end tag in CDATA
      "<Container><?pi </Container> ?>",                 // in a processing instruction
      "<Container><!DOCTYPE </Container>>",              // in a declaration
      "<Container><?xml version=\"</Container>\"?>",   // in an XML declaration's value
      "<Container>&#x</Container>x1;",                   // in a character reference
      "<Container x=\"\xE4\"/>\">",                  // a UTF-8 lead byte steps over '"/'
  };
  TSSkinBuilder builder(ControlTags());
  for (const char* open : opens) {
    // Far too deep: refused before the parser or the builder could recurse.
    EXPECT_FALSE(builder.BuildSkinFromText(nullptr, nullptr, Nested(open, 100000), "")) << open;
    EXPECT_FALSE(builder.BuildSkinFromText(nullptr, nullptr, Nested(open, TSSkinBuilder::kMaxDepth), "")) << open;
    // The deepest allowed nesting (the Window is the first level) builds.
    std::unique_ptr<TSControl> root =
        builder.BuildSkinFromText(nullptr, nullptr, Nested(open, TSSkinBuilder::kMaxDepth - 1), "");
    ASSERT_TRUE(root) << open;
    int levels = 1;
    for (TSControl* c = root.get(); static_cast<TSContainer*>(c)->ChildCount() > 0; ++levels) {
      c = static_cast<TSContainer*>(c)->ChildAt(0);
    }
    EXPECT_EQ(TSSkinBuilder::kMaxDepth - 1, levels) << open;
    std::vector<TSControl*> all;
    root->Find(&CollectInto, &all, 0);
    EXPECT_EQ(static_cast<size_t>(TSSkinBuilder::kMaxDepth - 1), all.size()) << open;
    root->Place(0, 0, 100, 100);
    test::Canvas canvas(10, 10);
    root->Paint(canvas.dc(), RECT{0, 0, 10, 10});
  }
}

TEST_F(SkinBuilderTest, MutatedSkinsNeverCrashTheBuilder) {
  const std::string skin = kimzu_test::ReadFileBytesOrEmpty(kimzu_test::SourcePath("tests/ui/core/test_skin.xml"));
  ASSERT_FALSE(skin.empty());
  std::srand(4242);
  int built = 0;
  for (int round = 0; round < 300; ++round) {
    std::string mutated = skin;
    for (int e = 0, n = 1 + std::rand() % 6; e < n; ++e) {
      const size_t at = static_cast<size_t>(std::rand()) % mutated.size();
      switch (std::rand() % 3) {
        case 0: mutated[at] = "<>/=\"&;x 0,#"[std::rand() % 12]; break;
        case 1: mutated.erase(at, 1 + std::rand() % 10); break;
        default: mutated.insert(at, skin.substr(static_cast<size_t>(std::rand()) % skin.size(), 1 + std::rand() % 30)); break;
      }
      if (mutated.empty()) mutated = "<";
    }
    TSSkinBuilder builder(ControlTags());
    std::unique_ptr<TSControl> root = builder.BuildSkinFromText(&manager(), &callback_, mutated, "Main");
    if (root) {
      ++built;
      manager().AttachRoot(std::move(root));
      ::SendMessageW(hwnd_, TSAnimationManager::kDeleteQueued, 0, 0);
    }
  }
  EXPECT_GT(built, 0);
}

}  // namespace
}  // namespace Tessera
