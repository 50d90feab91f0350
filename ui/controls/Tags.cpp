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

template <typename T>
TSControl* Make() {
  return new T;
}

// Sorted by length, as the builder searches by length first.
const TSTagEntry kTags[] = {
    {4, L"Edit", &Make<TSEdit>},
    {4, L"Menu", &Make<TSMenu>},
    {5, L"Label", &Make<TSLabel>},
    {5, L"Combo", &Make<TSCombo>},
    {5, L"Slide", &Make<TSSlide>},
    {6, L"Button", &Make<TSButton>},
    {6, L"Option", &Make<TSOption>},
    {6, L"Advert", &Make<TSAdvert>},
    {7, L"Control", &Make<TSControl>},
    {7, L"TabCtrl", &Make<TSTabCtrl>},
    {7, L"TabItem", &Make<TSTabItem>},
    {7, L"ActiveX", &Make<TSActiveX>},
    {7, L"Picture", &Make<TSPicture>},
    {7, L"DrawWnd", &Make<TSDrawWnd>},
    {8, L"RichEdit", &Make<TSRichEdit>},
    {8, L"Progress", &Make<TSProgress>},
    {9, L"Container", &Make<TSContainer>},
    {10, L"GridLayout", &Make<TSGridLayout>},
    {10, L"WebBrowser", &Make<TSWebBrowser>},
    {11, L"MenuElement", &Make<TSMenuElement>},
    {12, L"ComboElement", &Make<TSComboElement>},
    {14, L"VerticalLayout", &Make<TSVerticalLayout>},
    {16, L"HorizontalLayout", &Make<TSHorizontalLayout>},
};

}  // namespace

const TSTagTable& ControlTags() {
  static const TSTagTable table(kTags, sizeof(kTags) / sizeof(kTags[0]));
  return table;
}

}  // namespace Tessera
