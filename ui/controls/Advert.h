// TSAdvert: an advertisement box of a picture, a hosted object and a close button.
#pragma once

#include <memory>

#include "ui/controls/ActiveX.h"
#include "ui/controls/Button.h"
#include "ui/controls/Container.h"
#include "ui/controls/Picture.h"

namespace Tessera {

// Type code of the advert (TypeCode and CastTo).
enum TSAdvertTypeCode { kTypeAdvert = 20 };

// The message an advert posts to its window when clicked outside the close button.
constexpr UINT kAdvertClickedMessage = WM_USER + 10;

// TSAdvert holds a picture (the image advertisement), an ActiveX object (the
// animated advertisement) and a close button, made in the constructor and
// put together once the tree is ready. A click on the close button hides the
// advert; a click anywhere else posts kAdvertClickedMessage to the window.
// Showing or hiding the advert shows or hides the ActiveX object with it.
class TSAdvert : public TSContainer {
 public:
  // The attributes of the class: none of its own, those of its base class.
  static const TSAttributeTable& Attributes();
  const TSAttributeTable& AttributeTable() const override { return Attributes(); }
  TSAdvert();
  ~TSAdvert() override = default;

  // --- Type ---
  int TypeCode() const override { return kTypeAdvert; }
  TSControl* CastTo(int code) override { return code == kTypeAdvert || code == kTypeControl ? this : nullptr; }

  // --- Parts (owned by the advert, or by its tree once built) ---
  TSPicture* picture() const { return picture_; }
  TSActiveX* object() const { return object_; }
  TSButton* closeButton() const { return closeButton_; }
  // True once the parts were put together.
  bool built() const { return built_; }

  // --- TSControl ---
  void DescribeAccess(TSAccessInfo& info) const override;
  void OnTreeReady() override;
  bool Activate(TSEvent& event) override;
  void SetVisible(bool visible) override;

 private:
  // Owned here until OnTreeReady hands them to the tree.
  std::unique_ptr<TSActiveX> ownedObject_;
  std::unique_ptr<TSPicture> ownedPicture_;
  std::unique_ptr<TSButton> ownedCloseButton_;
  TSActiveX* object_;
  TSPicture* picture_;
  TSButton* closeButton_;
  bool built_ = false;
};

}  // namespace Tessera
