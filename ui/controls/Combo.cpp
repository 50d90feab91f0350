// TSCombo, TSComboElement and TSComboWnd: a drop-down list of options.
#include "ui/controls/Combo.h"

#include <algorithm>
#include <cstdint>

#include "ui/core/Accessible.h"
#include "ui/core/AnimationManager.h"
#include "ui/core/Arithmetic.h"

namespace Tessera {

namespace {

// Two integers "cx,cy"; negative values count as 0.
SIZE ParseSize(const std::wstring& value) {
  const RECT r = ParseRect(value);
  return SIZE{r.left > 0 ? r.left : 0, r.top > 0 ? r.top : 0};
}

}  // namespace

// --- TSCombo ----------------------------------------------------------------------------------

TSCombo::~TSCombo() {
  destroying_ = true;
  CloseDropDown();
  RemoveAllChildren();
}

TSControl* TSCombo::CastTo(int code) {
  return code == kTypeCombo || code == kTypeContainer || code == kTypeControl ? this : nullptr;
}

TSComboElement* TSCombo::ItemAt(int index) const {
  return index >= 0 && index < ItemCount() ? items_[static_cast<size_t>(index)] : nullptr;
}

int TSCombo::ItemIndex(const TSControl* item) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i] == item) return static_cast<int>(i);
  }
  return -1;
}

bool TSCombo::SelectItem(int index) {
  if (index < 0 || items_.empty()) return false;
  if (index >= ItemCount()) index = ItemCount() - 1;
  if (index == currentIndex_) {
    SendNotify(kNotifySameItem, static_cast<WPARAM>(index), index);
    return true;
  }
  TSComboElement* item = items_[static_cast<size_t>(index)];
  if (!item->IsVisible() || !item->IsEnabled()) return false;
  const int old = currentIndex_;
  currentIndex_ = index;
  if (dropWindow_ != nullptr) {
    // The open list shows the new current item highlighted and focused.
    const std::weak_ptr<char> alive = LifeToken();
    dropWindow_->Highlight(index);
    if (alive.expired()) return true;
    if (dropWindow_ != nullptr && ItemIndex(item) >= 0) item->SetFocus();
    if (alive.expired()) return true;
  }
  Invalidate();
  NotifyAccess(EVENT_OBJECT_VALUECHANGE);
  SendNotify(kNotifyComboSelect, static_cast<WPARAM>(index), old);  // last: a sink may remove the combo
  return true;
}

bool TSCombo::Activate(TSEvent& event) {
  const std::weak_ptr<char> alive = LifeToken();
  if (!TSContainer::Activate(event)) return false;
  if (alive.expired()) return true;  // the click's sinks removed the combo
  OpenDropDown();
  return true;
}

bool TSCombo::OpenDropDown() {
  if (dropWindow_ != nullptr || manager_ == nullptr) return false;
  const HWND owner = manager_->window();
  if (owner == nullptr || !::IsWindow(owner)) return false;

  std::unique_ptr<TSVerticalLayout> layout(new TSVerticalLayout);
  if (!dropBoxAttributes_.empty()) layout->ApplyAttributes(dropBoxAttributes_);
  const RECT inset = layout->Inset();

  // The list is as wide as the combo (or the widest item's minimum) and as
  // high as its items, unless "dropboxsize" says otherwise. Sums in 64 bits:
  // skins may give sizes whose sum does not fit an int.
  int64_t width = dropBoxSize_.cx;
  if (width == 0) {
    int64_t inner = static_cast<int64_t>(GetWidth()) - inset.left - inset.right;
    for (TSComboElement* item : items_) inner = std::max<int64_t>(inner, item->GetMinWidth());
    width = inner + inset.left + inset.right;
  }
  int64_t height = dropBoxSize_.cy;
  if (height == 0) {
    int64_t shown = 0;
    height = static_cast<int64_t>(inset.top) + inset.bottom;
    for (TSComboElement* item : items_) {
      if (!item->IsVisible()) continue;  // a hidden item takes no room in the list
      height += item->GetFixedHeight();
      ++shown;
    }
    if (shown > 1) height += static_cast<int64_t>(layout->ChildPadding()) * (shown - 1);
  }
  POINT corner = {position_.left, position_.bottom};
  ::ClientToScreen(owner, &corner);
  const RECT screen = {corner.x, corner.y, ClampToInt(corner.x + std::max<int64_t>(width, 0)),
                       ClampToInt(corner.y + std::max<int64_t>(height, 0))};

  // The list takes the keyboard, and the window's control focus goes with it.
  refocusOnClose_ = manager_->FocusedControl() == this;
  std::unique_ptr<TSComboWnd> window(new TSComboWnd(this, std::move(layout)));
  dropWindow_ = window.get();
  const std::weak_ptr<char> alive = LifeToken();
  if (!window->Open(screen)) {
    if (!alive.expired()) dropWindow_ = nullptr;
    return false;  // |window| deletes the object
  }
  window.release();  // it deletes itself when its window is gone
  if (alive.expired() || dropWindow_ == nullptr) return true;
  // Keep the owner's top-level window looking active while the list has the focus.
  const HWND top = ::GetAncestor(owner, GA_ROOT);
  ::SendMessageW(top != nullptr ? top : owner, WM_NCACTIVATE, TRUE, 0);
  if (alive.expired()) return true;
  Invalidate();
  NotifyAccess(EVENT_OBJECT_STATECHANGE);  // expanded
  SendNotify(kNotifyDropDown);
  return true;
}

void TSCombo::CloseDropDown() {
  if (dropWindow_ == nullptr) return;
  TSComboWnd* window = dropWindow_;
  if (window->hwnd() != nullptr && ::IsWindow(window->hwnd())) {
    ::DestroyWindow(window->hwnd());  // hands the items back and clears dropWindow_
  } else {
    window->ReturnItems();
  }
  dropWindow_ = nullptr;
}

void TSCombo::DropDownGone(TSComboWnd* window) {
  if (dropWindow_ != window) return;
  dropWindow_ = nullptr;
  state_ &= ~kStatePushed;
  NotifyAccess(EVENT_OBJECT_STATECHANGE);  // collapsed
  if (destroying_) return;
  Invalidate();
  // The focus comes back to the combo when the list took it from it and no
  // other control took it meanwhile, and the keyboard stayed with the list
  // or this window (not when the user went to another window).
  if (!refocusOnClose_ || manager_ == nullptr || manager_->FocusedControl() != nullptr) return;
  refocusOnClose_ = false;
  const HWND focus = ::GetFocus();
  if (focus != nullptr && focus != window->hwnd() && focus != manager_->window()) return;
  manager_->FocusControl(this, true);  // last: the focus sinks may remove the combo
}

bool TSCombo::AddChild(TSControl* control) {
  if (control != nullptr && control->CastTo(kTypeComboElement) != nullptr) {
    return InsertItem(static_cast<TSComboElement*>(control->CastTo(kTypeComboElement)), ItemCount());
  }
  return TSContainer::AddChild(control);
}

bool TSCombo::InsertChild(TSControl* control, int index) {
  if (control != nullptr && control->CastTo(kTypeComboElement) != nullptr) {
    return InsertItem(static_cast<TSComboElement*>(control->CastTo(kTypeComboElement)), index);
  }
  return TSContainer::InsertChild(control, index);
}

bool TSCombo::InsertItem(TSComboElement* item, int index) {
  // An item belongs to one combo, once.
  if (item->owner_ != nullptr || ItemIndex(item) >= 0) return false;
  CloseDropDown();  // the open list shows the items it was opened with
  if (index < 0) index = 0;
  if (index > ItemCount()) index = ItemCount();
  items_.insert(items_.begin() + index, item);
  item->owner_ = this;
  item->SetParent(this);
  item->Attach(manager_);
  if (currentIndex_ >= index) ++currentIndex_;  // the current item stays current
  Invalidate();
  return true;
}

void TSCombo::EraseItem(int at) {
  TSComboElement* item = items_[static_cast<size_t>(at)];
  items_.erase(items_.begin() + at);
  item->owner_ = nullptr;
  if (currentIndex_ == at) {
    currentIndex_ = -1;
  } else if (currentIndex_ > at) {
    --currentIndex_;
  }
}

bool TSCombo::RemoveChild(TSControl* control) {
  if (ItemIndex(control) < 0) return TSContainer::RemoveChild(control);
  CloseDropDown();  // the items must be back before one goes
  const int at = ItemIndex(control);
  if (at < 0) return false;
  TSComboElement* item = items_[static_cast<size_t>(at)];
  EraseItem(at);
  if (ownsChildren_) {
    delete item;
  } else {
    Release(item);
  }
  if (!destroying_) Invalidate();
  return true;
}

void TSCombo::RemoveAllChildren() {
  CloseDropDown();  // the items must be back before they go
  std::vector<TSComboElement*> items;
  items.swap(items_);
  currentIndex_ = -1;
  for (TSComboElement* item : items) {
    item->owner_ = nullptr;
    if (ownsChildren_) {
      delete item;
    } else {
      Release(item);
    }
  }
  TSContainer::RemoveAllChildren();
}

void TSCombo::ItemDestroyed(TSComboElement* item) {
  if (dropWindow_ != nullptr) dropWindow_->ItemGone(item);
  const int at = ItemIndex(item);
  if (at >= 0) EraseItem(at);
  if (!destroying_) Invalidate();
}

void TSCombo::Attach(TSAnimationManager* manager) {
  // A combo moving to another manager (or out of one) takes its items along:
  // the list of the old window cannot stay open.
  if (manager != manager_) CloseDropDown();
  TSContainer::Attach(manager);
  if (dropWindow_ == nullptr) {
    for (TSComboElement* item : items_) item->Attach(manager);
  }
}

void TSCombo::OnTreeReady() {
  TSContainer::OnTreeReady();
  for (size_t i = 0; i < items_.size(); ++i) items_[i]->OnTreeReady();
  if (currentIndex_ < 0 && !items_.empty()) SelectItem(0);
}

void TSCombo::OnLButtonDown(TSEvent& event) {
  if (!enabled_) return;
  if (Inside(event.mouse)) {
    state_ |= kStatePushed;
    Invalidate();
    const std::weak_ptr<char> alive = LifeToken();
    Activate(event);
    if (alive.expired()) return;  // a sink removed the combo
  }
  if (manager_ != nullptr) {
    const std::weak_ptr<char> alive = LifeToken();
    Notify(kNotifyLButtonDown, event.wParam, event.lParam);
    if (alive.expired()) return;  // a sink removed the combo
  }
  PassToParent(event);
}

void TSCombo::OnLButtonUp(TSEvent& event) {
  if (!enabled_) return;
  const std::weak_ptr<char> alive = LifeToken();
  Notify(kNotifyLButtonUp, event.wParam, event.lParam);
  if (alive.expired()) return;  // a sink removed the combo
  PassToParent(event);
}

void TSCombo::OnSetCursor(TSEvent& event) {
  ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
  PassToParent(event);
}

void TSCombo::OnKeyDown(TSEvent& event) {
  if (!enabled_) return;
  switch (event.key) {
    case VK_PRIOR:
    case VK_UP: SelectItem(currentIndex_ - 1); return;
    case VK_NEXT:
    case VK_DOWN: SelectItem(currentIndex_ + 1); return;
    case VK_HOME: SelectItem(0); return;
    case VK_END: SelectItem(ItemCount()); return;
    case VK_F4: Activate(event); return;
    default: TSContainer::OnKeyDown(event); return;
  }
}

void TSCombo::PaintText(HDC dc) {
  const TSComboElement* item = ItemAt(currentIndex_);
  if (item == nullptr) {
    TSContainer::PaintText(dc);
    return;
  }
  // The item's text in the combo's own padding, colour and font.
  std::wstring own = item->GetText();
  text_.swap(own);
  TSContainer::PaintText(dc);
  text_.swap(own);
}

const TSAttributeTable& TSCombo::Attributes() {
  using K = TSValueKind;
  static const TSAttribute kOwn[] = {
      {L"dropbox", K::kAttributes, TS_DOC(L""), TS_DOC(L"attributes of the drop-down list's layout"),
       [](TSControl& c, const std::wstring& v, int) { As<TSCombo>(c).dropBoxAttributes_ = v; }, 0, nullptr, 0,
       &TSVerticalLayout::Attributes},
      {L"dropboxsize", K::kSize, TS_DOC(L"0,0"), TS_DOC(L"size of the drop-down list (0: as wide as the combo, as high as its items)"),
       [](TSControl& c, const std::wstring& v, int) { As<TSCombo>(c).dropBoxSize_ = ParseSize(v); }},
      {L"dropboxroundcorner", K::kSize, TS_DOC(L"0,0"), TS_DOC(L"round corners of the drop-down window"),
       [](TSControl& c, const std::wstring& v, int) { As<TSCombo>(c).dropBoxRoundCorner_ = ParseSize(v); }},
      {L"dropboxlayeredwindow", K::kBool, TS_DOC(L"false"), TS_DOC(L"the drop-down window is layered"),
       [](TSControl& c, const std::wstring& v, int) { As<TSCombo>(c).dropBoxLayered_ = ParseBool(v); }},
  };
  static const TSAttributeTable table(L"TSCombo", &TSContainer::Attributes(), kOwn);
  return table;
}

// --- TSComboElement ---------------------------------------------------------------------------

TSComboElement::TSComboElement() { SetDispatch(kEventMouseWheel, true); }

TSComboElement::~TSComboElement() {
  if (owner_ != nullptr) owner_->ItemDestroyed(this);
}

TSControl* TSComboElement::CastTo(int code) {
  switch (code) {
    case kTypeContainer:
    case kTypeButton:
    case kTypeLabel:
    case kTypeOption:
    case kTypeComboElement:
    case kTypeControl: return this;
    default: return nullptr;
  }
}

bool TSComboElement::InDropDown() const {
  return owner_ != nullptr && owner_->dropWindow_ != nullptr && manager_ == &owner_->dropWindow_->manager();
}

bool TSComboElement::Activate(TSEvent& event) {
  const bool inList = InDropDown();
  TSCombo* combo = owner_;
  const std::weak_ptr<char> alive = LifeToken();
  const std::weak_ptr<char> comboAlive = combo != nullptr ? combo->LifeToken() : std::weak_ptr<char>();
  if (!TSOption::Activate(event)) return false;
  if (!inList || alive.expired() || comboAlive.expired() || owner_ != combo) return true;
  state_ &= ~kStateHot;
  combo->SelectItem(combo->ItemIndex(this));
  if (comboAlive.expired()) return true;
  if (combo->dropWindow_ != nullptr) combo->dropWindow_->Close();  // posted: this is its message
  return true;
}

void TSComboElement::HighlightOnHover(const POINT& mouse) {
  if (IsSelected() || !IsEnabled() || !InDropDown() || !Inside(mouse)) return;
  SetSelected(true);
}

void TSComboElement::OnMouseEnter(TSEvent& event) {
  const std::weak_ptr<char> alive = LifeToken();
  const POINT mouse = event.mouse;
  TSOption::OnMouseEnter(event);
  if (!alive.expired()) HighlightOnHover(mouse);
}

void TSComboElement::OnMouseMove(TSEvent& event) {
  const std::weak_ptr<char> alive = LifeToken();
  const POINT mouse = event.mouse;
  TSOption::OnMouseMove(event);
  if (!alive.expired()) HighlightOnHover(mouse);
}

void TSComboElement::ReturnTo(TSCombo* combo) {
  state_ &= ~(kStateHot | kStatePushed | kStateButtonHeld | kStateFocused);
  focused_ = false;
  SetParent(combo);
  Attach(combo->GetManager());
}

// --- TSComboWnd -------------------------------------------------------------------------------

TSComboWnd::TSComboWnd(TSCombo* owner, std::unique_ptr<TSVerticalLayout> layout)
    : owner_(owner), layout_(layout.get()), pendingLayout_(std::move(layout)) {}

bool TSComboWnd::Open(const RECT& screen) {
  if (owner_ == nullptr || owner_->GetManager() == nullptr) return false;
  const HWND parent = owner_->GetManager()->window();
  if (Create(parent, L"", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, screen.left, screen.top,
             screen.right - screen.left, screen.bottom - screen.top) == nullptr) {
    ReturnItems();  // in case WM_CREATE ran before the window failed
    return false;
  }
  live_ = true;
  // Shown, then given the focus (which activates it): losing the focus closes it.
  ShowWindow(true, false);
  ::SetFocus(hwnd_);
  return true;
}

LRESULT TSComboWnd::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  ++depth_;
  const LRESULT result = TSWindowImplBase::OnMessage(message, wParam, lParam);
  if (--depth_ == 0 && gone_ && live_) delete this;  // the window went while a message ran
  return result;
}

LRESULT TSComboWnd::OnCreate(UINT, WPARAM, LPARAM, bool& handled) {
  handled = true;
  manager_.BindWindow(hwnd_);
  manager_.settings().roundCorner = owner_->DropBoxRoundCorner();
  manager_.settings().accessRole = ROLE_SYSTEM_LIST;
  manager_.settings().layered = owner_->DropBoxLayered();
  TSAnimationManager::AddPreMessage(&manager_);

  layout_->SetOwnsChildren(false);
  layout_->Attach(&manager_);
  layout_->EnableScrollBars(true, layout_->HorizontalScrollBar() != nullptr);
  if (TSAnimationManager* comboManager = owner_->GetManager()) {
    const std::wstring style = comboManager->GetAttributeSet(L"ComboScrollBar");
    if (!style.empty() && layout_->VerticalScrollBar() != nullptr) layout_->VerticalScrollBar()->ApplyAttributes(style);
  }
  // The items move into the list (and so into this window's manager) and
  // into the drop-down's option group, leaving the group they had.
  for (TSComboElement* item : owner_->items_) {
    item->SetGroup(0);
    layout_->AddChild(item);
    item->SetGroup(TSCombo::kDropGroup);
  }
  openedIndex_ = owner_->CurrentIndex();
  manager_.AttachRoot(std::move(pendingLayout_));

  // Exactly one item is highlighted: the first one selected, else the current one, else the first.
  int highlighted = -1;
  for (int i = 0; i < layout_->ChildCount(); ++i) {
    TSControl* child = layout_->ChildAt(i);
    TSOption* option = static_cast<TSOption*>(child->CastTo(kTypeOption));
    if (option == nullptr || !option->IsSelected()) continue;
    if (highlighted < 0) {
      highlighted = i;
    } else {
      option->SetSelected(false);
    }
  }
  if (highlighted < 0) {
    TSComboElement* item = owner_->ItemAt(openedIndex_);
    if (item == nullptr) item = owner_->ItemAt(0);
    if (item != nullptr) item->SetSelected(true);
  }
  if (manager_.settings().layered) {
    RECT client;
    ::GetClientRect(hwnd_, &client);
    manager_.InvalidateRect(client);
  }
  return 0;
}

void TSComboWnd::ReturnItems() {
  if (returned_) return;
  returned_ = true;
  if (layout_ == nullptr || owner_ == nullptr) return;
  // Each item leaves the drop-down's group while it still has this manager,
  // then the list (which forgets it) and goes back to the combo, its parent.
  const std::vector<TSComboElement*> items = owner_->items_;
  for (TSComboElement* item : items) {
    if (layout_->IndexOfChild(item) < 0) continue;
    item->SetGroup(0);
    layout_->RemoveChild(item);
    item->ReturnTo(owner_);
  }
}

void TSComboWnd::ItemGone(TSComboElement* item) {
  if (layout_ != nullptr && !returned_ && layout_->IndexOfChild(item) >= 0) layout_->RemoveChild(item);
}

LRESULT TSComboWnd::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  ReturnItems();
  handled = false;
  return 0;
}

void TSComboWnd::OnWindowGone(HWND) {
  ReturnItems();
  gone_ = true;
  TSCombo* owner = owner_;
  owner_ = nullptr;
  if (owner != nullptr) owner->DropDownGone(this);
  if (depth_ == 0 && live_) delete this;
}

int TSComboWnd::Highlighted() const {
  if (layout_ == nullptr) return -1;
  for (int i = 0; i < layout_->ChildCount(); ++i) {
    TSControl* option = layout_->ChildAt(i)->CastTo(kTypeOption);
    if (option != nullptr && static_cast<TSOption*>(option)->IsSelected()) return i;
  }
  return -1;
}

void TSComboWnd::Highlight(int index) {
  if (layout_ == nullptr) return;
  TSControl* child = layout_->ChildAt(index);
  if (child == nullptr || !child->IsVisible() || !child->IsEnabled()) return;
  TSControl* option = child->CastTo(kTypeOption);
  if (option == nullptr) return;
  static_cast<TSOption*>(option)->SetSelected(true);
  // Scroll the list so that the item is in view.
  RECT view = layout_->GetRect();
  const RECT inset = layout_->Inset();
  view.top += inset.top;
  view.bottom -= inset.bottom;
  const RECT r = child->GetRect();
  const POINT at = layout_->ScrollPosition();
  if (r.top < view.top) {
    layout_->ScrollTo(at.x, at.y - (view.top - r.top));
  } else if (r.bottom > view.bottom && r.bottom - r.top <= view.bottom - view.top) {
    layout_->ScrollTo(at.x, at.y + (r.bottom - view.bottom));
  }
}

void TSComboWnd::Step(int step) {
  if (layout_ == nullptr) return;
  const int from = Highlighted();
  for (int i = from + step; i >= 0 && i < layout_->ChildCount(); i += step) {
    TSControl* child = layout_->ChildAt(i);
    if (child->IsVisible() && child->IsEnabled()) {
      Highlight(i);
      return;
    }
  }
}

void TSComboWnd::HighlightEdge(int step) {
  if (layout_ == nullptr) return;
  const int n = layout_->ChildCount();
  for (int k = 0; k < n; ++k) {
    const int i = step > 0 ? k : n - 1 - k;
    TSControl* child = layout_->ChildAt(i);
    if (child->IsVisible() && child->IsEnabled()) {
      Highlight(i);
      return;
    }
  }
}

LRESULT TSComboWnd::OnKeyDown(UINT, WPARAM wp, LPARAM, bool& handled) {
  switch (wp) {
    case VK_PRIOR:
    case VK_UP: Step(-1); break;
    case VK_NEXT:
    case VK_DOWN: Step(1); break;
    case VK_HOME: HighlightEdge(1); break;
    case VK_END: HighlightEdge(-1); break;
    case VK_F4: {
      TSControl* child = layout_ != nullptr ? layout_->ChildAt(Highlighted()) : nullptr;
      if (child != nullptr) {
        TSEvent event;
        event.type = kEventActivate;
        event.sender = child;
        event.timestamp = ::GetTickCount();
        child->Activate(event);
      }
      break;
    }
    case VK_ESCAPE: Close(); break;
    default: handled = false; break;
  }
  return 0;
}

LRESULT TSComboWnd::OnKillFocus(UINT, WPARAM wp, LPARAM, bool& handled) {
  const HWND gaining = reinterpret_cast<HWND>(wp);
  if (gaining != hwnd_ && (gaining == nullptr || !::IsChild(hwnd_, gaining))) Close();
  handled = false;  // the manager drops its control focus too
  return 0;
}

void TSCombo::DescribeAccess(TSAccessInfo& info) const {
  info.role = ROLE_SYSTEM_COMBOBOX;
  info.hasValue = true;
  if (const TSComboElement* item = ItemAt(currentIndex_)) info.value = item->GetText();
  info.states |= STATE_SYSTEM_HASPOPUP | (dropWindow_ != nullptr ? STATE_SYSTEM_EXPANDED : STATE_SYSTEM_COLLAPSED);
  info.action = dropWindow_ != nullptr ? kAccessClose : kAccessOpen;
}

bool TSCombo::DoAccessAction() {
  if (dropWindow_ != nullptr) {
    CloseDropDown();
    return true;
  }
  return TSContainer::DoAccessAction();
}

HWND TSCombo::AccessWindow(LONG& object) const {
  // The open list, told as a list of its items.
  object = OBJID_CLIENT;
  return dropWindow_ != nullptr ? dropWindow_->hwnd() : nullptr;
}

void TSComboElement::DescribeAccess(TSAccessInfo& info) const {
  info.role = ROLE_SYSTEM_LISTITEM;
  info.states |= STATE_SYSTEM_SELECTABLE;
  if (IsSelected()) info.states |= STATE_SYSTEM_SELECTED;
  info.action = kAccessSelect;
}

const TSAttributeTable& TSComboElement::Attributes() {
  static const TSAttributeTable table(L"TSComboElement", &TSOption::Attributes());
  return table;
}

}  // namespace Tessera
