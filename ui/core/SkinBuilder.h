// The skin builder: a window's control tree, fonts and default attribute
// sets from an XML skin document.
#pragma once

#include <memory>
#include <string>

class TiXmlDocument;
class TiXmlElement;

namespace Tessera {

class TSAnimationManager;
class TSAttributeTable;
class TSControl;

// IDialogBuilderCallback makes controls for tags the library does not know.
class IDialogBuilderCallback {
 public:
  // A new control for |tag|, or null to skip the element and its subtree.
  virtual TSControl* CreateControl(const std::wstring& tag) = 0;

 protected:
  ~IDialogBuilderCallback() = default;
};

// The application's callback: every skin element is a library control.
class TSDialogBuilderCallbackEx : public IDialogBuilderCallback {
 public:
  TSControl* CreateControl(const std::wstring&) override { return nullptr; }
};

// One skin tag and the factory of its control.
struct TSTagEntry {
  size_t length;           // wcslen(tag): the table is searched by length first
  const wchar_t* tag;      // the tag, case-sensitive
  TSControl* (*create)();  // a new control, or null for a tag whose control does not exist yet
  const TSAttributeTable& (*attributes)();  // the attributes of the tag's control (may be null)
};

// TSTagTable is the set of tags a builder knows. The core knows no concrete
// control: the level that defines the controls hands the builder its table.
class TSTagTable {
 public:
  // |entries| must outlive the table (a static array).
  TSTagTable(const TSTagEntry* entries, size_t count) : entries_(entries), count_(count) {}
  // A new control for |tag|, or null when the tag is not in the table.
  TSControl* Create(const std::wstring& tag) const;
  // The entry of |tag|, or null when the tag is not in the table.
  const TSTagEntry* Find(const std::wstring& tag) const;
  // The entries, in the table's order.
  const TSTagEntry* begin() const { return entries_; }
  const TSTagEntry* end() const { return entries_ + count_; }

 private:
  const TSTagEntry* entries_;
  size_t count_;
};

// Where BuildSkin reads the document from.
enum SkinSource {
  kSkinFromFile = 1,      // |name| is a file path
  kSkinFromString = 2,    // |name| is the XML text itself
  kSkinFromResource = 3,  // |name| is a resource id (decimal) or name, of |resourceType|
};

// TSSkinBuilder parses one skin document and builds a window's control tree
// from it. It keeps the parsed document until ReleaseDocument.
class TSSkinBuilder {
 public:
  // |tags| must outlive the builder.
  explicit TSSkinBuilder(const TSTagTable& tags);
  ~TSSkinBuilder();
  TSSkinBuilder(const TSSkinBuilder&) = delete;
  TSSkinBuilder& operator=(const TSSkinBuilder&) = delete;

  // Builds the window |windowName| (UTF-8; empty: the first element) and
  // returns its root control, or null. Configures |manager| (may be null)
  // from the window element, its fonts and default sets.
  std::unique_ptr<TSControl> BuildSkin(TSAnimationManager* manager, IDialogBuilderCallback* callback,
                                       const std::wstring& name, const std::string& windowName, int kind,
                                       const std::wstring& resourceType = std::wstring());
  // The same with the document given as UTF-8 text.
  std::unique_ptr<TSControl> BuildSkinFromText(TSAnimationManager* manager, IDialogBuilderCallback* callback,
                                               const std::string& text, const std::string& windowName);
  // Drops the parsed document.
  void ReleaseDocument();

  // Deepest element nesting a document may have.
  static const int kMaxDepth = 200;

 private:
  std::unique_ptr<TSControl> Build(TSAnimationManager* manager, IDialogBuilderCallback* callback,
                                   const std::string& text, const std::string& windowName);
  void ApplyWindow(TSAnimationManager* manager, TiXmlElement* window);
  TSControl* BuildChildren(TiXmlElement* element, TSControl* parent, TSAnimationManager* manager,
                           IDialogBuilderCallback* callback);

  const TSTagTable& tags_;
  std::unique_ptr<TiXmlDocument> document_;
};

// The deepest element nesting the XML parser would reach in |text|, counted
// up to |limit| + 1; BuildSkin refuses documents deeper than kMaxDepth.
int SkinNestingDepth(const std::string& text, int limit);

// The attributes of the builder's own tags, for tools that check or document
// skins (the builder reads these attributes itself, so the entries have no
// setters): the document's root, a window, a font, a default set and an
// image declaration.
const TSAttributeTable& RootAttributes();
const TSAttributeTable& WindowAttributes();
const TSAttributeTable& FontAttributes();
const TSAttributeTable& DefaultAttributes();
const TSAttributeTable& ImageAttributes();

}  // namespace Tessera
