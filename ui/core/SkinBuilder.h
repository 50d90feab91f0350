// The skin builder: a window's control tree, fonts and default attribute
// sets from an XML skin document.
#pragma once

#include <memory>
#include <string>

class TiXmlDocument;
class TiXmlElement;

namespace Tessera {

class TSAnimationManager;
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
  TSSkinBuilder();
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

  std::unique_ptr<TiXmlDocument> document_;
};

// A new library control for a skin tag, or null when the tag is not one.
TSControl* CreateControlForTag(const std::wstring& tag);

}  // namespace Tessera
