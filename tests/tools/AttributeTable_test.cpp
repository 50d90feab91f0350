// The attribute tables: every tag's control answers with its tag's table,
// names are unique, and SetAttribute goes through the table.
#include <windows.h>

#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tools/SkinCheck.h"
#include "ui/controls/Edit.h"
#include "ui/controls/Label.h"
#include "ui/controls/Scrollbar.h"
#include "ui/controls/Tags.h"
#include "ui/core/Attributes.h"
#include "ui/core/Control.h"
#include "ui/core/SkinBuilder.h"

namespace Tessera {
namespace {

// Each entry of ControlTags pairs a tag with a factory and a table getter. Comparing addresses
// shows that the created control returns the very table object its tag entry names, not just an
// equal one.
TEST(AttributeTables, EveryTagsControlAnswersWithItsTagsTable) {
  size_t tags = 0;
  for (const TSTagEntry& entry : ControlTags()) {
    // Names the tag in any failure below, so a broken entry is found by its tag.
    SCOPED_TRACE(kimzu_test::ToUtf8(entry.tag));
    ++tags;
    // These are ASSERTs rather than EXPECTs because the lines below call through both members.
    ASSERT_NE(nullptr, entry.create);
    ASSERT_NE(nullptr, entry.attributes);
    std::unique_ptr<TSControl> control(entry.create());
    ASSERT_TRUE(control);
    EXPECT_EQ(&entry.attributes(), &control->AttributeTable());
  }
  // The count is pinned, so adding or removing an entry in ControlTags must change this number
  // too.
  EXPECT_EQ(23u, tags);
}

TEST(AttributeTables, NamesAreUniqueInEachTableAndEveryEntryIsDescribed) {
  // The tables of elements that are not control tags are seeded by hand. The loop below adds each
  // tag's table and every base reached through base() until null, and the set keeps a table shared
  // by several tags only once.
  std::set<const TSAttributeTable*> tables = {&TSScrollbar::Attributes(), &WindowAttributes(), &FontAttributes(),
                                              &DefaultAttributes(), &ImageAttributes()};
  for (const TSTagEntry& entry : ControlTags()) {
    for (const TSAttributeTable* t = &entry.attributes(); t != nullptr; t = t->base()) tables.insert(t);
  }
  for (const TSAttributeTable* table : tables) {
    SCOPED_TRACE(kimzu_test::ToUtf8(table->className()));
    std::set<std::wstring> names;
    // own() gives only this table's entries, so uniqueness is checked per table and a name may
    // still repeat in a base.
    for (const TSAttribute& a : table->own()) {
      EXPECT_TRUE(names.insert(a.name).second) << kimzu_test::ToUtf8(a.name);
      EXPECT_FALSE(a.description.empty()) << kimzu_test::ToUtf8(a.name);
      // A words attribute is checked against its word list, so an empty list would reject every
      // value.
      if (a.kind == TSValueKind::kWords) {
        EXPECT_FALSE(a.words.empty()) << kimzu_test::ToUtf8(a.name);
      }
      // A default set's list is for the tag its name gives: it has no one table.
      if ((a.kind == TSValueKind::kAttributes || a.kind == TSValueKind::kSetName) && table != &DefaultAttributes()) {
        EXPECT_NE(nullptr, a.list) << kimzu_test::ToUtf8(a.name);
      }
    }
  }
}

TEST(AttributeTables, LookUpWalksFromTheClassToItsBases) {
  const TSAttributeTable& label = TSLabel::Attributes();
  ASSERT_NE(nullptr, label.Find(L"text_antialias"));
  ASSERT_NE(nullptr, label.Find(L"hottextcolor"));  // the control's state family
  EXPECT_EQ(nullptr, label.Find(L"readonly"));      // an edit's
  // A label is a container in code, yet takes no container attribute; an edit does.
  EXPECT_EQ(nullptr, label.Find(L"inset"));
  // The edit finds inset and the control does not, so the entry comes from a table the edit
  // reaches and the label does not.
  EXPECT_NE(nullptr, TSEdit::Attributes().Find(L"inset"));
  EXPECT_NE(nullptr, TSEdit::Attributes().Find(L"maxchar"));
  EXPECT_EQ(nullptr, TSControl::Attributes().Find(L"inset"));
  EXPECT_EQ(TSValueKind::kColor, label.Find(L"hottextcolor")->kind);
  EXPECT_EQ(TSValueKind::kImage, label.Find(L"bkdisabledimage")->kind);
}

TEST(AttributeTables, SetAttributeAppliesThroughTheTableAndIgnoresUnknownNames) {
  TSLabel label;
  label.SetAttribute(L"hottextcolor", L"#FF102030");
  label.SetAttribute(L"width", L"40");
  // The misspelt name matches no entry and is dropped, so the fixed width stays 40.
  label.SetAttribute(L"widht", L"99");  // unknown: nothing happens
  EXPECT_EQ(0xFF102030u, label.GetTextColor(TSControl::kTextHot));
  EXPECT_EQ(40, label.GetFixedWidth());
  // The table's own entry does the same as SetAttribute.
  EXPECT_TRUE(TSLabel::Attributes().Set(label, L"width", L"41"));
  EXPECT_EQ(41, label.GetFixedWidth());
  EXPECT_FALSE(TSLabel::Attributes().Set(label, L"widht", L"99"));
  EXPECT_EQ(41, label.GetFixedWidth());
}

TEST(SkinReference, TheCheckedInReferenceIsWhatTheTablesSay) {
  const std::string generated = kimzu_tools::SkinReferenceMarkdown();
  const std::wstring path = kimzu_test::SourcePath("docs/skin.md");
  // With the rewrite asked for, the file is written and the test fails on purpose, so a run that
  // rewrote the reference never counts as a pass.
  if (kimzu_test::ReferenceRewriteAsked()) {
    ASSERT_TRUE(kimzu_test::WriteWholeFile(path, generated));
    FAIL() << "KIMZU_UPDATE_REFERENCE=1: docs/skin.md was rewritten and nothing compared; run again without it";
  }
  std::string checkedIn = kimzu_test::ReadFileBytesOrEmpty(path);
  // A checkout may have turned the line ends into CR LF.
  for (size_t at = checkedIn.find("\r\n"); at != std::string::npos; at = checkedIn.find("\r\n", at)) {
    checkedIn.erase(at, 1);
  }
  // An empty result means the file could not be read, because the reader gives empty bytes rather
  // than failing.
  ASSERT_FALSE(checkedIn.empty()) << "docs/skin.md is missing: run bash scripts/skin_reference.sh";
  // EXPECT_TRUE on == reports only the hint instead of printing both whole documents.
  EXPECT_TRUE(checkedIn == generated)
      << "docs/skin.md differs from the attribute tables: run bash scripts/skin_reference.sh and commit the result";
}

TEST(SkinReference, NamesEveryTagAndEveryAttribute) {
  const std::string reference = kimzu_tools::SkinReferenceMarkdown();
  for (const TSTagEntry& entry : ControlTags()) {
    // In the reference, tags appear as backticked "<Tag>" and attributes as a table cell "| `name`
    // |".
    EXPECT_NE(std::string::npos, reference.find("`<" + kimzu_test::ToUtf8(entry.tag) + ">`"))
        << kimzu_test::ToUtf8(entry.tag);
    for (const std::wstring& name : entry.attributes().AllNames()) {
      EXPECT_NE(std::string::npos, reference.find("| `" + kimzu_test::ToUtf8(name) + "` |"))
          << kimzu_test::ToUtf8(name);
    }
  }
  // The elements that are not control tags, and two attributes checked by name, must appear too.
  for (const char* tag : {"`<Root>`", "`<Window>`", "`<Font>`", "`<Default>`", "`<Image>`", "| `sizebox` |",
                          "| `linesize` |"}) {
    EXPECT_NE(std::string::npos, reference.find(tag)) << tag;
  }
}

}  // namespace
}  // namespace Tessera
