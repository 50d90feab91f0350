// TSAdvert: picture, hosted object and close button.
#include "ui/controls/Advert.h"

#include "ui/core/Accessible.h"
#include "ui/core/AnimationManager.h"

namespace Tessera {

namespace {

// The class of the animated advertisement's player.
const wchar_t kPlayerClsid[] = L"{D27CDB6E-AE6D-11CF-96B8-444553540000}";

}  // namespace

// The parts start out owned by the unique_ptrs; the raw pointers keep reaching them after
// OnTreeReady hands ownership to the tree.
TSAdvert::TSAdvert()
    : ownedObject_(new TSActiveX),
      ownedPicture_(new TSPicture),
      ownedCloseButton_(new TSButton),
      object_(ownedObject_.get()),
      picture_(ownedPicture_.get()),
      closeButton_(ownedCloseButton_.get()) {}

void TSAdvert::OnTreeReady() {
  TSContainer::OnTreeReady();
  // The parts are built at most once, and only once a manager is attached; later calls only run
  // the base class's handler.
  if (built_ || manager_ == nullptr) return;
  built_ = true;

  object_->Attach(manager_);
  object_->SetAttribute(L"clsid", kPlayerClsid);
  object_->SetVisible(false);
  picture_->Attach(manager_);
  picture_->SetAttribute(L"flags", L"setcursor");
  picture_->SetVisible(false);
  // After release() the unique_ptrs are empty and the tree owns the parts; only the raw pointers
  // reach them from here on.
  AddChild(ownedObject_.release());
  AddChild(ownedPicture_.release());

  // A one-pixel strip above the button that passes clicks on.
  TSControl* strip = new TSControl;
  strip->SetFixedHeight(1);
  strip->SetDispatch(kEventActivate, true);
  picture_->AddChild(strip);

  closeButton_->Attach(manager_);
  // The button passes its activation on instead of acting alone, so Activate below tells a
  // close-button click apart by hit-testing its rectangle.
  closeButton_->SetDispatch(kEventActivate, true);
  closeButton_->SetVisible(false);
  closeButton_->SetToolTip(L"\x5173\x95ed");  // "close"
  closeButton_->SetAttribute(L"tooltipdelaytime", L"200");
  picture_->SetDispatch(kEventActivate, true);
  picture_->AddChild(ownedCloseButton_.release());
}

bool TSAdvert::Activate(TSEvent& event) {
  if (!IsVisible() || !IsEnabled()) return false;
  const RECT close = closeButton_->GetRect();
  if (::PtInRect(&close, event.mouse)) {
    SetVisible(false);
    return true;
  }
  const HWND window = manager_ != nullptr ? manager_->window() : nullptr;
  // A click still counts as handled when there is no manager or no window to post to.
  if (window != nullptr) ::PostMessageW(window, kAdvertClickedMessage, 0, 0);
  return true;
}

void TSAdvert::SetVisible(bool visible) {
  // The hosted object is set before the container itself, so it follows the advert's visibility.
  object_->SetVisible(visible);
  TSContainer::SetVisible(visible);
}

void TSAdvert::DescribeAccess(TSAccessInfo& info) const {
  info.role = ROLE_SYSTEM_PUSHBUTTON;
  info.action = kAccessPress;
}

const TSAttributeTable& TSAdvert::Attributes() {
  static const TSAttributeTable table(L"TSAdvert", &TSContainer::Attributes(), {});
  return table;
}

}  // namespace Tessera
