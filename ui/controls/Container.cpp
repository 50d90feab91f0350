// TSContainer: a control that owns an ordered list of child controls.
#include "ui/controls/Container.h"

#include "ui/core/AnimationManager.h"

namespace Tessera {

TSContainer::~TSContainer() { RemoveAllChildren(); }

TSControl* TSContainer::ChildAt(int index) const {
  return index >= 0 && index < ChildCount() ? children_[static_cast<size_t>(index)] : nullptr;
}

int TSContainer::IndexOfChild(const TSControl* control) const {
  for (size_t i = 0; i < children_.size(); ++i) {
    if (children_[i] == control) return static_cast<int>(i);
  }
  return -1;
}

bool TSContainer::MoveChild(TSControl* control, int index) {
  const int at = IndexOfChild(control);
  if (at < 0) return false;
  children_.erase(children_.begin() + at);
  if (index < 0) index = 0;
  if (index > ChildCount()) index = ChildCount();
  children_.insert(children_.begin() + index, control);
  return true;
}

bool TSContainer::ReplaceChildAt(int index, TSControl* control) {
  if (index < 0 || index >= ChildCount() || control == nullptr) return false;
  if (ownsChildren_) delete children_[static_cast<size_t>(index)];
  Introduce(control);
  children_[static_cast<size_t>(index)] = control;
  return true;
}

void TSContainer::Introduce(TSControl* control) {
  control->SetParent(this);
  control->Attach(manager_);
  if (manager_ != nullptr) manager_->RegisterSubtree(control);
}

bool TSContainer::AddChild(TSControl* control) { return InsertChild(control, ChildCount()); }

bool TSContainer::InsertChild(TSControl* control, int index) {
  if (control == nullptr) return false;
  Introduce(control);
  if (index < 0) index = 0;
  if (index > ChildCount()) index = ChildCount();
  children_.insert(children_.begin() + index, control);
  RequestLayout();
  return true;
}

bool TSContainer::RemoveChild(TSControl* control) {
  const int at = IndexOfChild(control);
  if (at < 0) return false;
  children_.erase(children_.begin() + at);
  if (ownsChildren_) delete control;
  RequestLayout();
  return true;
}

void TSContainer::RemoveAllChildren() {
  std::vector<TSControl*> children;
  children.swap(children_);
  if (ownsChildren_) {
    for (TSControl* c : children) delete c;
  }
}

void TSContainer::SetChildPadding(int padding) {
  childPadding_ = padding;
  RequestLayout();
}

TSControl* TSContainer::Find(TSFindVisitor visitor, void* data, unsigned flags) {
  if ((flags & kFindVisible) && !IsVisible()) return nullptr;
  if ((flags & kFindEnabled) && !IsEnabled()) return nullptr;
  if ((flags & kFindHitTest) && !::PtInRect(&position_, *static_cast<POINT*>(data))) return nullptr;
  if (flags & kFindMeFirst) {
    if (TSControl* found = TSControl::Find(visitor, data, flags)) return found;
  }
  const int n = ChildCount();
  for (int i = 0; i < n; ++i) {
    TSControl* child = children_[static_cast<size_t>((flags & kFindTopFirst) ? n - 1 - i : i)];
    if (TSControl* found = child->Find(visitor, data, flags)) return found;
  }
  if (!(flags & kFindMeFirst)) return TSControl::Find(visitor, data, flags);
  return nullptr;
}

void TSContainer::Paint(HDC dc, const RECT& area) {
  RECT own;
  if (!IsVisible() || !::IntersectRect(&own, &area, &position_)) return;
  TSControl::Paint(dc, area);
  // Children are painted clipped to the container.
  const int saved = ::SaveDC(dc);
  ::IntersectClipRect(dc, own.left, own.top, own.right, own.bottom);
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->Paint(dc, own);
  ::RestoreDC(dc, saved);
}

void TSContainer::SetVisible(bool visible) {
  TSControl::SetVisible(visible);
  SetShownByParent(shownByParent_);
}

void TSContainer::SetShownByParent(bool shown) {
  shownByParent_ = shown;
  const bool effective = visible_ && shownByParent_;
  for (TSControl* c : children_) c->SetShownByParent(effective);
}

void TSContainer::SetParent(TSControl* parent) {
  TSControl::SetParent(parent);
  for (TSControl* c : children_) c->SetParent(this);
}

void TSContainer::Attach(TSAnimationManager* manager) {
  for (TSControl* c : children_) c->Attach(manager);
  TSControl::Attach(manager);
}

void TSContainer::OnTreeReady() {
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->OnTreeReady();
}

void TSContainer::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"inset") {
    SetInset(ParseRect(value));
  } else if (name == L"layouttype") {
    if (value.find(L"horizontal") != std::wstring::npos) {
      layoutKind_ = 1;
    } else if (value.find(L"vertical") != std::wstring::npos) {
      layoutKind_ = 2;
    }
  } else if (name == L"vscrollbar") {
    verticalScrollBarStyle_ = value;
  } else if (name == L"hscrollbar") {
    horizontalScrollBarStyle_ = value;
  } else if (name == L"autodestroy") {
    SetOwnsChildren(ParseBool(value));
  } else if (name == L"childpadding") {
    SetChildPadding(ParseInt(value));
  } else if (name == L"alwayshowvscroll") {
    alwaysShowVerticalScrollBar_ = ParseBool(value);
  } else {
    TSControl::SetAttribute(name, value);
  }
}

}  // namespace Tessera
