// Recording controls and a skinned test window shared by the UI tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/core/AnimationManager.h"
#include "ui/core/Control.h"
#include "ui/core/Render.h"
#include "ui/core/WindowWnd.h"

namespace Tessera {
namespace test {

// A control that records the events it receives.
class RecordingControl : public TSControl {
 public:
  void HandleEvent(TSEvent& event) override {
    events.push_back(event.type);
    firstTargets.push_back(event.firstTarget);
    TSControl::HandleEvent(event);
  }
  int Count(int type) const {
    int n = 0;
    for (int t : events) n += t == type ? 1 : 0;
    return n;
  }
  std::vector<int> events;
  std::vector<TSControl*> firstTargets;
};

// Records the device context and bitmap of every paint and how deeply paints
// nest; it can ask for a repaint from inside its own paint (as rolling text
// that stops does), and notes whether its DC survived that request.
class PaintProbe : public RecordingControl {
 public:
  void Paint(HDC dc, const RECT& area) override {
    ++depth;
    if (depth > maxDepth) maxDepth = depth;
    dcs.push_back(dc);
    bitmaps.push_back(static_cast<HBITMAP>(::GetCurrentObject(dc, OBJ_BITMAP)));
    if (invalidations > 0) {
      --invalidations;
      Invalidate();
      dcAlive.push_back(::GetObjectType(dc) == OBJ_MEMDC);
    }
    RecordingControl::Paint(dc, area);
    --depth;
  }
  int invalidations = 0;       // repaints still to ask for from inside Paint
  int depth = 0;               // paints of this control running now
  int maxDepth = 0;            // the deepest nesting seen
  std::vector<HDC> dcs;        // the DC of every paint
  std::vector<HBITMAP> bitmaps;  // the bitmap selected into it
  std::vector<bool> dcAlive;   // per request: the DC still existed afterwards
};

// A minimal container: children laid out by their fixed positions (relative
// to the container), found and painted in order.
class TestContainer : public RecordingControl {
 public:
  int TypeCode() const override { return kTypeContainer; }
  TSControl* Add(std::unique_ptr<TSControl> child) {
    child->SetParent(this);
    if (manager_ != nullptr) child->Attach(manager_);
    children_.push_back(std::move(child));
    return children_.back().get();
  }
  void Attach(TSAnimationManager* manager) override {
    TSControl::Attach(manager);
    for (auto& c : children_) c->Attach(manager);
  }
  void Place(int l, int t, int r, int b) override {
    TSControl::Place(l, t, r, b);
    for (auto& c : children_) {
      const int x = l + c->GetFixedX();
      const int y = t + c->GetFixedY();
      c->Place(x, y, x + c->GetFixedWidth(), y + c->GetFixedHeight());
    }
  }
  TSControl* Find(TSFindVisitor visitor, void* data, unsigned flags) override {
    if ((flags & kFindVisible) && !IsVisible()) return nullptr;
    if ((flags & kFindEnabled) && !IsEnabled()) return nullptr;
    if ((flags & kFindHitTest) && !::PtInRect(&position_, *static_cast<POINT*>(data))) return nullptr;
    if (flags & kFindMeFirst) {
      if (TSControl* found = visitor(this, data)) return found;
    }
    const int n = static_cast<int>(children_.size());
    for (int i = 0; i < n; ++i) {
      TSControl* child = children_[(flags & kFindTopFirst) ? n - 1 - i : i].get();
      if (TSControl* found = child->Find(visitor, data, flags)) return found;
    }
    if (!(flags & kFindMeFirst)) return visitor(this, data);
    return nullptr;
  }
  void Paint(HDC dc, const RECT& area) override {
    TSControl::Paint(dc, area);
    if (!IsVisible()) return;
    for (auto& c : children_) c->Paint(dc, area);
  }

 private:
  std::vector<std::unique_ptr<TSControl>> children_;
};

// A 32-bit DIB to paint into, cleared to 0.
class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h) {
    const BITMAPINFO info = TopDownDibInfo(w, h);
    dc_ = ::CreateCompatibleDC(nullptr);
    bitmap_ = ::CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    old_ = ::SelectObject(dc_, bitmap_);
  }
  ~Canvas() {
    ::SelectObject(dc_, old_);
    ::DeleteObject(bitmap_);
    ::DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  DWORD At(int x, int y) const {
    ::GdiFlush();
    return bits_[y * w_ + x] & 0x00FFFFFF;
  }

 private:
  int w_;
  int h_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
  DWORD* bits_ = nullptr;
};

// A skinned window whose sink records every notification.
class TestWindow : public TSWindowImplBase {
 public:
  const wchar_t* ClassName() const override { return L"KimzuTestSkinned"; }
  LRESULT OnCreate(UINT, WPARAM, LPARAM, bool& handled) override {
    // The real pointer stays where the previous test program left it, maybe
    // over this new window, whose controls would then get real mouse moves
    // besides the test's own: park it in the screen's far corner first.
    ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
    manager_.BindWindow(hwnd_);
    TSAnimationManager::AddPreMessage(&manager_);
    handled = true;
    return 0;
  }
  void Notify(TSNotifyMsg& msg) override {
    notifications.push_back(msg.type);
    senders.push_back(msg.sender);
    wParams.push_back(msg.wParam);
  }
  int Count(int type) const {
    int n = 0;
    for (int t : notifications) n += t == type ? 1 : 0;
    return n;
  }
  std::vector<int> notifications;
  std::vector<TSControl*> senders;
  std::vector<WPARAM> wParams;
};

// Adds a child with a fixed position and returns it.
template <typename T = RecordingControl>
T* AddChild(TestContainer* parent, int x, int y, int w, int h, const std::wstring& attributes = L"") {
  std::unique_ptr<T> child(new T);
  child->SetFixedX(x);
  child->SetFixedY(y);
  child->SetFixedWidth(w);
  child->SetFixedHeight(h);
  if (!attributes.empty()) child->ApplyAttributes(attributes);
  T* raw = child.get();
  parent->Add(std::move(child));
  return raw;
}

// A client point as a mouse message's lParam.
inline LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

}  // namespace test
}  // namespace Tessera
