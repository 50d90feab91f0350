// The skin tags of the library's controls.
#include "ui/controls/Tags.h"

#include "ui/controls/ActiveX.h"
#include "ui/controls/Advert.h"
#include "ui/controls/Button.h"
#include "ui/controls/Combo.h"
#include "ui/controls/Container.h"
#include "ui/controls/DrawWnd.h"
#include "ui/controls/Edit.h"
#include "ui/controls/Label.h"
#include "ui/controls/Menu.h"
#include "ui/controls/Option.h"
#include "ui/controls/Picture.h"
#include "ui/controls/Progress.h"
#include "ui/controls/RichEdit.h"
#include "ui/controls/Slide.h"
#include "ui/controls/Tab.h"
#include "ui/controls/WebBrowser.h"
#include "ui/core/Control.h"

namespace Tessera {

namespace {

// Make<T> is one factory per control type. It returns a new T that the caller owns.
template <typename T>
TSControl* Make() {
  return new T;
}

// Sorted by length, as the builder searches by length first.
const TSTagEntry kTags[] = {
    {4, L"Edit", &Make<TSEdit>, &TSEdit::Attributes},
    {4, L"Menu", &Make<TSMenu>, &TSMenu::Attributes},
    {5, L"Label", &Make<TSLabel>, &TSLabel::Attributes},
    {5, L"Combo", &Make<TSCombo>, &TSCombo::Attributes},
    {5, L"Slide", &Make<TSSlide>, &TSSlide::Attributes},
    {6, L"Button", &Make<TSButton>, &TSButton::Attributes},
    {6, L"Option", &Make<TSOption>, &TSOption::Attributes},
    {6, L"Advert", &Make<TSAdvert>, &TSAdvert::Attributes},
    {7, L"Control", &Make<TSControl>, &TSControl::Attributes},
    {7, L"TabCtrl", &Make<TSTabCtrl>, &TSTabCtrl::Attributes},
    {7, L"TabItem", &Make<TSTabItem>, &TSTabItem::Attributes},
    {7, L"ActiveX", &Make<TSActiveX>, &TSActiveX::Attributes},
    {7, L"Picture", &Make<TSPicture>, &TSPicture::Attributes},
    {7, L"DrawWnd", &Make<TSDrawWnd>, &TSDrawWnd::Attributes},
    {8, L"RichEdit", &Make<TSRichEdit>, &TSRichEdit::Attributes},
    {8, L"Progress", &Make<TSProgress>, &TSProgress::Attributes},
    {9, L"Container", &Make<TSContainer>, &TSContainer::Attributes},
    {10, L"GridLayout", &Make<TSGridLayout>, &TSGridLayout::Attributes},
    {10, L"WebBrowser", &Make<TSWebBrowser>, &TSWebBrowser::Attributes},
    {11, L"MenuElement", &Make<TSMenuElement>, &TSMenuElement::Attributes},
    {12, L"ComboElement", &Make<TSComboElement>, &TSComboElement::Attributes},
    {14, L"VerticalLayout", &Make<TSVerticalLayout>, &TSVerticalLayout::Attributes},
    {16, L"HorizontalLayout", &Make<TSHorizontalLayout>, &TSHorizontalLayout::Attributes},
};

}  // namespace

// ControlTags builds the table once, on first use, and takes the entry count from the array size,
// so a new entry needs no other change. Each entry's length field must match its tag's character
// count, "TabCtrl" giving 7. The entry must also sit among the entries of that length.
const TSTagTable& ControlTags() {
  static const TSTagTable table(kTags, sizeof(kTags) / sizeof(kTags[0]));
  return table;
}

}  // namespace Tessera
