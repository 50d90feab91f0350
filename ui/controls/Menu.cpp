// TSMenu, TSMenuElement and TSMenuWnd: pop-up menus and their entries.
#include "ui/controls/Menu.h"

#include <algorithm>
#include <cstdint>

#include "ui/controls/Tags.h"
#include "ui/core/Accessible.h"
#include "ui/core/AnimationManager.h"
#include "ui/core/Arithmetic.h"
#include "ui/core/Render.h"
#include "ui/core/SkinBuilder.h"

namespace Tessera {

namespace {

TSMenuElement* AsElement(TSControl* control) {
  return control != nullptr ? static_cast<TSMenuElement*>(control->CastTo(kTypeMenuElement)) : nullptr;
}

// Hides the nested menu elements of a child list for one call: they belong
// to the sub-menu, so the element neither places, paints nor hits them. The
// whole list is back when the call returns.
class PartsOnly {
 public:
  explicit PartsOnly(std::vector<TSControl*>& children) : children_(children) {
    all_.swap(children_);
    for (TSControl* c : all_) {
      if (AsElement(c) == nullptr) children_.push_back(c);
    }
  }
  ~PartsOnly() { children_.swap(all_); }
  PartsOnly(const PartsOnly&) = delete;
  PartsOnly& operator=(const PartsOnly&) = delete;

 private:
  std::vector<TSControl*>& children_;
  std::vector<TSControl*> all_;
};

// True when |ancestor| owns |hwnd|, directly or through other owners.
bool OwnedBy(HWND hwnd, HWND ancestor) {
  if (ancestor == nullptr) return false;
  HWND h = hwnd;
  for (int depth = 0; depth < 64 && h != nullptr; ++depth) {
    h = ::GetWindow(h, GW_OWNER);
    if (h == ancestor) return true;
  }
  return false;
}

int Length(int64_t value) { return value > 0 ? ClampToInt(value) : 0; }

}  // namespace

// --- TSMenu -----------------------------------------------------------------------------------

TSMenu::~TSMenu() { RemoveAllChildren(); }

TSControl* TSMenu::CastTo(int code) {
  return code == kTypeMenu || code == kTypeContainer || code == kTypeControl ? this : nullptr;
}

int TSMenu::IndexOfChild(const TSControl* control) const {
  if (control == nullptr || const_cast<TSControl*>(control)->CastTo(kTypeMenuElement) == nullptr) return -1;
  return TSVerticalLayout::IndexOfChild(control);
}

bool TSMenu::MoveChild(TSControl* control, int index) {
  if (AsElement(control) == nullptr) return false;
  return TSVerticalLayout::MoveChild(control, index);
}

bool TSMenu::MoveElement(TSMenuElement* element, int index) { return MoveChild(element, index); }

bool TSMenu::ReplaceChildAt(int index, TSControl* control) {
  TSMenuElement* element = AsElement(control);
  TSMenuElement* old = AsElement(ChildAt(index));
  if (element == nullptr || old == nullptr || IndexOfChild(element) >= 0) return false;
  if (old->menuLayout_ == this) old->menuLayout_ = nullptr;
  if (!TSVerticalLayout::ReplaceChildAt(index, element)) return false;
  element->menuLayout_ = this;
  return true;
}

bool TSMenu::AddChild(TSControl* control) { return InsertChild(control, ChildCount()); }

bool TSMenu::InsertChild(TSControl* control, int index) {
  TSMenuElement* element = AsElement(control);
  return element != nullptr && InsertElement(element, index);
}

bool TSMenu::InsertElement(TSMenuElement* element, int index) {
  if (element == nullptr || IndexOfChild(element) >= 0) return false;  // once
  if (!TSVerticalLayout::InsertChild(element, index)) return false;
  element->menuLayout_ = this;
  return true;
}

bool TSMenu::RemoveChild(TSControl* control) {
  TSMenuElement* element = AsElement(control);
  if (element == nullptr || IndexOfChild(element) < 0) return false;
  if (element->menuLayout_ == this) element->menuLayout_ = nullptr;
  return TSVerticalLayout::RemoveChild(element);
}

void TSMenu::RemoveAllChildren() {
  for (TSControl* child : children_) {
    TSMenuElement* element = AsElement(child);
    if (element != nullptr && element->menuLayout_ == this) element->menuLayout_ = nullptr;
  }
  TSVerticalLayout::RemoveAllChildren();
}

SIZE TSMenu::GetFixedSize(SIZE available) const {
  int64_t widest = 0;
  int64_t total = 0;
  int64_t shown = 0;
  for (TSControl* child : children_) {
    if (!child->IsVisible()) continue;
    TSMenuElement* element = AsElement(child);
    const SIZE want = element != nullptr ? element->DesiredSize(available) : child->GetFixedSize(available);
    const RECT pad = child->GetPadding();
    widest = std::max<int64_t>(widest, static_cast<int64_t>(want.cx) + pad.left + pad.right);
    total += static_cast<int64_t>(want.cy) + pad.top + pad.bottom;
    ++shown;
  }
  if (shown > 1) total += static_cast<int64_t>(childPadding_) * (shown - 1);
  const int64_t width = std::max<int64_t>(fixedWidth_, widest) + inset_.left + inset_.right;
  const int64_t height = total + inset_.top + inset_.bottom;
  return SIZE{Length(width), Length(height)};
}

// --- TSMenuElement ----------------------------------------------------------------------------

TSMenuElement::~TSMenuElement() {
  // The sub-menu shows (and hands back) children of this element: it goes first.
  if (subMenuWindow_ != nullptr) {
    TSMenuWnd* window = subMenuWindow_;
    if (window->hwnd() != nullptr && ::IsWindow(window->hwnd())) {
      window->closing_ = true;
      ::DestroyWindow(window->hwnd());
    } else {
      window->ReturnElements();
      window->parentElement_ = nullptr;
    }
    subMenuWindow_ = nullptr;
  }
}

TSControl* TSMenuElement::CastTo(int code) {
  switch (code) {
    case kTypeMenuElement:
    case kTypeContainer:
    case kTypeButton:
    case kTypeLabel:
    case kTypeOption:
    case kTypeControl: return this;
    default: return nullptr;
  }
}

std::vector<TSMenuElement*> TSMenuElement::NestedElements() const {
  std::vector<TSMenuElement*> nested;
  for (TSControl* child : children_) {
    if (TSMenuElement* element = AsElement(child)) nested.push_back(element);
  }
  return nested;
}

bool TSMenuElement::HasSubMenu() const {
  for (TSControl* child : children_) {
    if (AsElement(child) != nullptr && child->IsVisible()) return true;
  }
  return false;
}

SIZE TSMenuElement::DesiredSize(SIZE available) const {
  SIZE size = GetFixedSize(available);
  if (size.cx == 0 || size.cy == 0) {
    HDC dc = ::GetDC(nullptr);
    const SIZE text = MeasureText(manager_, fonts_[kTextNormal], dc, text_);
    ::ReleaseDC(nullptr, dc);
    const RECT& pad = textPaddings_[kTextNormal];
    if (size.cx == 0) size.cx = Length(static_cast<int64_t>(text.cx) + pad.left + pad.right);
    if (size.cy == 0) size.cy = Length(static_cast<int64_t>(text.cy) + pad.top + pad.bottom);
  }
  return size;
}

TSControl* TSMenuElement::Find(TSFindVisitor visitor, void* data, unsigned flags) {
  // Searches for what is shown here leave the sub-menu's elements out; a
  // walk over the whole tree (names, ids, removal) includes them.
  if (flags & (kFindVisible | kFindHitTest)) {
    PartsOnly parts(children_);
    return TSOption::Find(visitor, data, flags);
  }
  return TSOption::Find(visitor, data, flags);
}

void TSMenuElement::Paint(HDC dc, const RECT& area) {
  PartsOnly parts(children_);
  TSOption::Paint(dc, area);
}

void TSMenuElement::Place(int l, int t, int r, int b) {
  PartsOnly parts(children_);
  TSOption::Place(l, t, r, b);
}

void TSMenuElement::OnMouseEnter(TSEvent& event) {
  const std::weak_ptr<char> alive = LifeToken();
  TSOption::OnMouseEnter(event);
  if (alive.expired() || subMenuWindow_ != nullptr) return;
  if (HasSubMenu() && IsEnabled()) {
    OpenSubMenu();
  } else if (manager_ != nullptr && manager_->window() != nullptr) {
    // A sibling's deeper menus close when the mouse rests here.
    TSMenuWnd::CloseBelow(manager_->window());
  }
}

HWND TSMenuElement::CommandWindow() const {
  if (commandWindow_ != nullptr) return commandWindow_;
  return manager_ != nullptr ? manager_->window() : nullptr;
}

void TSMenuElement::OnLButtonUp(TSEvent& event) {
  const bool click = enabled_ && Inside(event.mouse) && subMenuWindow_ == nullptr;
  const HWND target = CommandWindow();
  const int id = id_;
  const std::weak_ptr<char> alive = LifeToken();
  TSOption::OnLButtonUp(event);
  if (!click || alive.expired()) return;
  if (HasSubMenu()) {
    OpenSubMenu();
  } else {
    TSMenuWnd::CloseAll();  // posted: this element lives in one of them
  }
  // No window at all, no command: a null window would make it a thread message.
  if (target != nullptr && ::IsWindow(target)) ::PostMessageW(target, WM_COMMAND, static_cast<WPARAM>(id), 0);
}

bool TSMenuElement::OpenSubMenu() {
  if (subMenuWindow_ != nullptr || !HasSubMenu() || manager_ == nullptr) return false;
  const HWND owner = manager_->window();
  if (owner == nullptr || !::IsWindow(owner)) return false;
  TSMenuWnd::CloseBelow(owner);
  std::unique_ptr<TSMenuWnd> window(new TSMenuWnd(owner));
  subMenuWindow_ = window.get();
  const std::weak_ptr<char> alive = LifeToken();
  if (!window->OpenSub(this)) {
    if (!alive.expired()) subMenuWindow_ = nullptr;
    return false;  // |window| deletes the object
  }
  window.release();  // it deletes itself when its window is gone
  return true;
}

// --- TSMenuWnd --------------------------------------------------------------------------------

TSMenuWnd::TSMenuWnd(HWND owner) : owner_(owner) {}

std::vector<TSMenuWnd*>& TSMenuWnd::List() {
  static std::vector<TSMenuWnd*> list;
  return list;
}

const std::vector<TSMenuWnd*>& TSMenuWnd::OpenMenus() { return List(); }

bool TSMenuWnd::IsMenuWindow(HWND hwnd) {
  if (hwnd == nullptr) return false;
  for (const TSMenuWnd* w : List()) {
    if (w->hwnd_ == hwnd) return true;
  }
  return false;
}

void TSMenuWnd::CloseAll() {
  const std::vector<TSMenuWnd*> open = List();
  for (TSMenuWnd* w : open) w->Close();
}

void TSMenuWnd::CloseBelow(HWND ancestor) {
  std::vector<TSMenuWnd*> doomed;
  for (TSMenuWnd* w : List()) {
    if (w->hwnd_ != nullptr && OwnedBy(w->hwnd_, ancestor)) doomed.push_back(w);
  }
  // Their focus moves as they go: that is no reason to close the others.
  const HWND focus = ::GetFocus();
  bool focusGoes = false;
  for (TSMenuWnd* w : doomed) {
    w->closing_ = true;
    focusGoes = focusGoes || (focus != nullptr && (focus == w->hwnd_ || ::IsChild(w->hwnd_, focus)));
  }
  // The focus stays where the mouse is rather than going wherever the system
  // puts it when the focused window goes (which could close every menu).
  if (focusGoes && ::IsWindow(ancestor)) ::SetFocus(ancestor);
  for (TSMenuWnd* w : doomed) {
    // Destroying one destroys the menus it owns: skip those that are gone.
    const std::vector<TSMenuWnd*>& now = List();
    if (std::find(now.begin(), now.end(), w) == now.end()) continue;
    if (w->hwnd_ != nullptr && ::IsWindow(w->hwnd_)) ::DestroyWindow(w->hwnd_);
  }
}

void TSMenuWnd::Unlist() {
  std::vector<TSMenuWnd*>& list = List();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

RECT TSMenuWnd::WorkArea(HWND hwnd) {
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  const HMONITOR monitor = ::MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY);
  if (monitor != nullptr && ::GetMonitorInfoW(monitor, &info)) return info.rcWork;
  RECT area = {0, 0, 0, 0};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  return area;
}

TSMenuWnd* TSMenuWnd::Open(HWND owner, const std::wstring& source, int kind, POINT at, const std::wstring& attributes,
                           TSMenuWnd** caller) {
  std::unique_ptr<TSMenuWnd> window(new TSMenuWnd(owner));
  window->source_ = source;
  window->sourceKind_ = kind;
  window->at_ = at;
  window->attributes_ = attributes;
  window->caller_ = caller;
  if (!window->CreateMenuWindow()) return nullptr;  // |window| deletes the object
  TSMenuWnd* w = window.release();  // it deletes itself when its window is gone
  if (caller != nullptr) *caller = w;

  // As big as the menu asks for, at the point; left of it and above it when
  // it would pass the work area's right or bottom edge.
  const HMONITOR monitor = ::MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  const RECT work = monitor != nullptr && ::GetMonitorInfoW(monitor, &info) ? info.rcWork : WorkArea(w->hwnd_);
  const SIZE size = w->menu_->GetFixedSize(SIZE{work.right - work.left, work.bottom - work.top});
  int64_t x = at.x;
  int64_t y = at.y;
  if (x + size.cx > work.right) x -= size.cx;
  if (y + size.cy > work.bottom) y -= size.cy;
  ::SetWindowPos(w->hwnd_, nullptr, ClampToInt(x), ClampToInt(y), size.cx, size.cy,
                 SWP_NOACTIVATE | SWP_NOZORDER);
  // Shown, then given the focus (which activates it): losing the focus closes it.
  w->ShowWindow(true, false);
  ::SetFocus(w->hwnd_);
  return w;
}

bool TSMenuWnd::OpenSub(TSMenuElement* element) {
  parentElement_ = element;
  if (!CreateMenuWindow()) return false;

  // Width: the widest nested element; height: their heights with the padding
  // between them and the inset; both measured against the work area.
  const RECT work = WorkArea(owner_);
  SIZE available = {work.right - work.left, work.bottom - work.top};
  if (available.cx == 0) available.cx = element->GetWidth();
  const SIZE size = menu_->GetFixedSize(available);

  // Beside the parent menu, overlapping it, level with the element; to its
  // left when the right edge would be passed, moved up to stay above the
  // work area's bottom.
  RECT parent = {0, 0, 0, 0};
  ::GetWindowRect(owner_, &parent);
  POINT top = {element->GetRect().left, element->GetRect().top};
  ::ClientToScreen(owner_, &top);
  int64_t x = static_cast<int64_t>(parent.right) - kOverlap;
  int64_t y = top.y;
  if (x + size.cx > work.right) x = static_cast<int64_t>(parent.left) + kOverlap - size.cx;
  if (y + size.cy > work.bottom) y = static_cast<int64_t>(work.bottom) - size.cy;
  ::SetWindowPos(hwnd_, nullptr, ClampToInt(x), ClampToInt(y), size.cx, size.cy, SWP_NOACTIVATE | SWP_NOZORDER);
  ShowWindow(true, false);
  ::SetFocus(hwnd_);
  return true;
}

bool TSMenuWnd::CreateMenuWindow() {
  List().push_back(this);
  if (Create(owner_, L"", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0) ==
      nullptr) {
    Unlist();
    ReturnElements();  // in case WM_CREATE ran before the window failed
    return false;
  }
  live_ = true;
  return true;
}

LRESULT TSMenuWnd::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  ++depth_;
  const LRESULT result = TSWindowImplBase::OnMessage(message, wParam, lParam);
  if (--depth_ == 0 && gone_ && live_) delete this;  // the window went while a message ran
  return result;
}

LRESULT TSMenuWnd::OnCreate(UINT, WPARAM, LPARAM, bool& handled) {
  handled = true;
  manager_.BindWindow(hwnd_);
  manager_.settings().accessRole = ROLE_SYSTEM_MENUPOPUP;
  TSAnimationManager::AddPreMessage(&manager_);
  if (parentElement_ != nullptr) {
    // A sub-menu: the parent element's nested elements, in the look of its window.
    TSAnimationManager* elementManager = parentElement_->GetManager();
    std::unique_ptr<TSMenu> menu(new TSMenu);
    menu->SetOwnsChildren(false);
    menu->Attach(&manager_);
    if (elementManager != nullptr) {
      manager_.settings().roundCorner = elementManager->settings().roundCorner;
      manager_.settings().layered = elementManager->settings().layered;
      const std::wstring look = elementManager->GetAttributeSet(L"Menu");
      if (!look.empty()) {
        manager_.AddAttributeSet(L"Menu", look);
        menu->ApplyAttributes(look);
      }
    }
    for (TSMenuElement* element : parentElement_->NestedElements()) {
      menu->AddChild(element);
      element->commandWindow_ = parentElement_->CommandWindow();
    }
    menu_ = menu.get();
    manager_.AttachRoot(std::move(menu));
    return 0;
  }
  // A top-level menu: built from its skin source, which must give a menu.
  TSSkinBuilder builder(ControlTags());
  std::unique_ptr<TSControl> root = builder.BuildSkin(&manager_, nullptr, source_, "", sourceKind_);
  TSControl* menu = root ? root->CastTo(kTypeMenu) : nullptr;
  if (menu == nullptr) return -1;
  menu_ = static_cast<TSMenu*>(menu);
  manager_.AttachRoot(std::move(root));
  manager_.AddNotifySink(this);
  const std::wstring look = manager_.GetAttributeSet(L"Menu");
  if (!look.empty()) menu_->ApplyAttributes(look);
  if (!attributes_.empty()) menu_->ApplyAttributes(attributes_);
  for (int i = 0; i < menu_->ChildCount(); ++i) {
    if (TSMenuElement* element = AsElement(menu_->ChildAt(i))) element->commandWindow_ = owner_;
  }
  return 0;
}

void TSMenuWnd::ReturnElements() {
  if (returned_) return;
  returned_ = true;
  if (parentElement_ == nullptr || menu_ == nullptr) return;
  // The menu lets the elements go (it does not own them); the parent element
  // then gives them, and what they hold, its own manager and itself as parent.
  menu_->RemoveAllChildren();
  TSMenuElement* element = parentElement_;
  element->Attach(element->GetManager());
  element->SetParent(element->GetParent());
}

LRESULT TSMenuWnd::OnClose(UINT, WPARAM, LPARAM, bool& handled) {
  closing_ = true;
  CloseBelow(hwnd_);  // deeper menus first: they show elements of this one
  if (parentElement_ != nullptr) {
    ReturnElements();
    TSMenuElement* element = parentElement_;
    const RECT r = element->GetRect();
    element->Place(r.left, r.top, r.right, r.bottom);
    element->SetFocus();
  }
  handled = false;
  return 0;
}

LRESULT TSMenuWnd::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  closing_ = true;
  ReturnElements();
  handled = false;
  return 0;
}

void TSMenuWnd::OnWindowGone(HWND) {
  ReturnElements();
  gone_ = true;
  Unlist();
  if (caller_ != nullptr) *caller_ = nullptr;
  if (parentElement_ != nullptr && parentElement_->subMenuWindow_ == this) parentElement_->subMenuWindow_ = nullptr;
  parentElement_ = nullptr;
  if (depth_ == 0 && live_) delete this;
}

LRESULT TSMenuWnd::OnCommand(UINT, WPARAM wp, LPARAM lp, bool& handled) {
  if (owner_ != nullptr && ::IsWindow(owner_)) {
    if (parentElement_ != nullptr) {
      ::SendMessageW(owner_, WM_COMMAND, wp, lp);
    } else {
      ::PostMessageW(owner_, WM_COMMAND, wp, lp);
    }
  }
  handled = true;
  return 0;
}

LRESULT TSMenuWnd::OnKeyDown(UINT, WPARAM wp, LPARAM, bool& handled) {
  if (wp == VK_ESCAPE) {
    Close();
    return 0;
  }
  handled = false;
  return 0;
}

LRESULT TSMenuWnd::OnKillFocus(UINT, WPARAM wp, LPARAM, bool& handled) {
  if (!closing_ && !IsMenuWindow(reinterpret_cast<HWND>(wp))) CloseAll();
  handled = false;  // the manager drops its control focus too
  return 0;
}

void TSMenu::DescribeAccess(TSAccessInfo& info) const { info.role = ROLE_SYSTEM_MENUPOPUP; }

void TSMenuElement::DescribeAccess(TSAccessInfo& info) const {
  info.role = ROLE_SYSTEM_MENUITEM;
  info.action = kAccessExecute;
}

const TSAttributeTable& TSMenu::Attributes() {
  static const TSAttributeTable table(L"TSMenu", &TSVerticalLayout::Attributes(), {});
  return table;
}

const TSAttributeTable& TSMenuElement::Attributes() {
  static const TSAttributeTable table(L"TSMenuElement", &TSOption::Attributes(), {});
  return table;
}

}  // namespace Tessera
