// TSAnimationManager: the paint and event manager of one skinned window, and
// the UI thread's message loop.
#include "ui/core/AnimationManager.h"

#include <windowsx.h>

#include <algorithm>

#include "ui/core/Accessible.h"
#include "ui/core/Control.h"
#include "ui/core/Image.h"
#include "ui/core/Render.h"
#include "ui/core/ResourceCache.h"

namespace Tessera {

namespace {

// Find visitors.
TSControl* Any(TSControl* control, void*) { return control; }

TSControl* HostsWindow(TSControl* control, void* data) {
  const HWND target = static_cast<HWND>(data);
  const HWND own = control->nativeWindow();
  return own != nullptr && (own == target || ::IsChild(own, target)) ? control : nullptr;
}

TSControl* LayoutDirty(TSControl* control, void*) { return control->layoutDirty() ? control : nullptr; }

// Collects every control once, in the order Find visits them.
TSControl* CollectOnce(TSControl* control, void* data) {
  auto* list = static_cast<std::vector<TSControl*>*>(data);
  if (std::find(list->begin(), list->end(), control) == list->end()) list->push_back(control);
  return nullptr;
}

TSControl* IsControl(TSControl* control, void* data) { return control == data ? control : nullptr; }

// Erases every entry of |map| that maps to |control|.
template <typename Map>
void EraseValue(Map& map, const TSControl* control) {
  for (auto it = map.begin(); it != map.end();) {
    if (it->second == control) {
      it = map.erase(it);
    } else {
      ++it;
    }
  }
}

// Layered paints run one after the other while controls keep invalidating
// during them; past this many the rest waits for a WM_PAINT.
const int kLayeredPasses = 3;

// Collects every control of a tree.
TSControl* CollectAll(TSControl* control, void* data) {
  static_cast<std::vector<TSControl*>*>(data)->push_back(control);
  return nullptr;
}

POINT PointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

}  // namespace

// --- Construction -------------------------------------------------------------------------

TSAnimationManager::TSAnimationManager() {
  toolInfo_.cbSize = 44;  // the size of TOOLINFOW that every comctl32 version accepts
}

// Teardown order matters. Accessibility and the pre-message entry go first. Font shortcuts are
// cleared before the fonts they point into. Timers are killed while hwnd_ can still be checked.
// Queued trees are destroyed, then the root, before groups, the paint buffer and the window DC are
// released.
TSAnimationManager::~TSAnimationManager() {
  access_.reset();  // clients may hold objects: they stop reaching the tree now
  RemovePreMessage(this);
  // The three shortcuts point into fonts_, so they are nulled before fonts_ frees what they point
  // to.
  defaultFont_ = boldFont_ = linkFont_ = nullptr;
  fonts_.clear();
  StopAllTimers();
  for (const RollingText& r : rolling_) {
    // Rolling-text timers are killed directly here rather than through StopRollingText, which
    // would also write into each control's image overrides.
    if (hwnd_ != nullptr && ::IsWindow(hwnd_)) ::KillTimer(hwnd_, r.id);
  }
  rolling_.clear();
  // Trees still waiting for kDeleteQueued are destroyed here, before the current root.
  DeleteQueued();
  root_.reset();
  groups_.clear();
  // The buffer's DC and bitmap go before dc_, the DC they were made compatible with, is released.
  DropBuffer();
  if (dc_ != nullptr) ::ReleaseDC(hwnd_, dc_);
  if (toolTip_ != nullptr && ::IsWindow(toolTip_)) ::DestroyWindow(toolTip_);
  if (imageRegion_ != nullptr) ::DeleteObject(imageRegion_);
  attributeSets_.clear();
}

// The previous window's DC is released with that window's handle before hwnd_ changes. The new
// window's DC is then held until the next bind or destruction.
void TSAnimationManager::BindWindow(HWND hwnd) {
  if (dc_ != nullptr) ::ReleaseDC(hwnd_, dc_);
  hwnd_ = hwnd;
  dc_ = hwnd != nullptr ? ::GetDC(hwnd) : nullptr;
  // Clearing windowGone_ lets Accessibility create a fresh object again after DropAccessibility.
  windowGone_ = false;
}

// --- Tree ------------------------------------------------------------------------------------

bool TSAnimationManager::AttachRoot(std::unique_ptr<TSControl> root) {
  // Focus is dropped first, so the old focused control gets its kill-focus event while still
  // attached.
  FocusControl(nullptr, false);
  // These tracked pointers lead into the old tree and must not survive it.
  hover_ = click_ = rightClick_ = keyControl_ = nullptr;
  // The old tree is forgotten control by control now, but destroyed only at the posted
  // kDeleteQueued. Code still running inside one of its controls therefore returns into a live
  // object.
  if (root_) QueueForDeletion(std::move(root_));
  // The old tree's names and ids must not outlive it in the maps.
  names_.clear();
  ids_.clear();
  root_ = std::move(root);
  // Layout, the window-ready notification and focusing the first tab stop all wait for the next
  // paint.
  layoutPending_ = firstLayout_ = focusNeeded_ = true;
  if (root_) {
    // Registration follows Attach, so the maps hold the names and ids the controls have after
    // attaching.
    root_->Attach(this);
    RegisterSubtree(root_.get());
  }
  return true;
}

// Both passes walk one snapshot of the tree. Controls with an empty name or an id of 0 are left
// out, so ControlByName and ControlById cannot return them.
void TSAnimationManager::RegisterSubtree(TSControl* control) {
  std::vector<TSControl*> all;
  control->Find(&CollectAll, &all, 0);
  for (TSControl* c : all) {
    if (!c->GetName().empty()) names_.insert(std::make_pair(c->GetName(), c));
  }
  for (TSControl* c : all) {
    if (c->GetId() != 0) ids_.insert(std::make_pair(c->GetId(), c));
  }
}

// Plain map lookup. This file never re-keys an entry, so a control renamed after registration
// stays findable under its registered name until it is forgotten.
TSControl* TSAnimationManager::ControlByName(const std::wstring& name) const {
  const auto it = names_.find(name);
  return it == names_.end() ? nullptr : it->second;
}

TSControl* TSAnimationManager::ControlById(int id) const {
  const auto it = ids_.find(id);
  return it == ids_.end() ? nullptr : it->second;
}

// Null without a root. The point travels as Find's data, and Any accepts whatever control Find
// yields first under these flags.
TSControl* TSAnimationManager::ControlAt(POINT point) const {
  if (!root_) return nullptr;
  return root_->Find(&Any, &point, kFindVisible | kFindHitTest | kFindTopFirst);
}

bool TSAnimationManager::Contains(const TSControl* control) const {
  if (!root_ || control == nullptr) return false;
  // Find's data is an untyped pointer, hence the const_cast; IsControl only compares the address
  // and never touches the control through it.
  return root_->Find(&IsControl, const_cast<TSControl*>(control), 0) != nullptr;
}

// Ownership is read from the control's own manager pointer rather than by searching the tree. This
// is cheap, but the answer can differ from Contains.
bool TSAnimationManager::Owns(TSControl* control) const { return control != nullptr && control->GetManager() == this; }

TSControl* TSAnimationManager::OwnControlAt(POINT point) const { return ControlAt(point); }

// Clears every reference the manager holds to one control: accessibility, timers, rolling text,
// the six tracked pointers, the lookup maps and all groups. It covers one control only, so a
// subtree needs one call per control, as QueueForDeletion does.
void TSAnimationManager::ForgetControl(TSControl* control) {
  if (access_) access_->Forget(control);
  StopTimer(control, kAllTimers);
  StopRollingText(control);
  // Read before the pointers are cleared below; afterwards click_ and rightClick_ can no longer
  // tell which control held the capture.
  const bool heldCapture = control == click_ || control == rightClick_;
  TSControl** pointers[] = {&hover_, &hoverTimer_, &click_, &rightClick_, &keyControl_, &focus_};
  for (TSControl** p : pointers) {
    if (*p == control) *p = nullptr;
  }
  // The mouse was captured for this control: no button up will release it now.
  if (heldCapture && captured_ && click_ == nullptr && rightClick_ == nullptr) ReleaseMouse();
  // By value: the control may have been renamed since it was registered.
  EraseValue(names_, control);
  EraseValue(ids_, control);
  // The control is removed from every group, but a group left empty stays in the map.
  for (auto& group : groups_) {
    auto& members = group.second;
    members.erase(std::remove(members.begin(), members.end(), control), members.end());
  }
}

// Null is ignored. The flag limits this to one posted message, however many trees are queued
// before it arrives.
void TSAnimationManager::QueueForDeletion(std::unique_ptr<TSControl> control) {
  if (!control) return;
  std::vector<TSControl*> all;
  control->Find(&CollectOnce, &all, 0);
  for (TSControl* c : all) ForgetControl(c);
  deletionQueue_.push_back(std::move(control));
  if (!deletionPosted_ && hwnd_ != nullptr && ::IsWindow(hwnd_)) {
    // If posting fails the flag stays false, so the next queued tree tries again; the destructor
    // empties the queue in any case.
    deletionPosted_ = ::PostMessageW(hwnd_, kDeleteQueued, 0, 0) != FALSE;
  }
}

// Delivery is deferred to a posted kDeliverPosted. The sender's life token, and whether the sender
// is in the tree now, are kept so DeliverPosted can drop notifications whose sender has gone.
void TSAnimationManager::PostNotification(const TSNotifyMsg& msg) {
  PostedNotification kept;
  kept.msg = msg;
  // A sender outside the tree at posting time is later checked only for being alive, not for tree
  // membership.
  kept.inTree = msg.sender != nullptr && Contains(msg.sender);
  if (msg.sender != nullptr) kept.life = msg.sender->LifeToken();
  posted_.push_back(kept);
  if (!deliveryPosted_ && hwnd_ != nullptr && ::IsWindow(hwnd_)) {
    deliveryPosted_ = ::PostMessageW(hwnd_, kDeliverPosted, 0, 0) != FALSE;
  }
}

void TSAnimationManager::DeliverPosted() {
  // Cleared first, so a notification posted by a sink during delivery posts a fresh message and
  // waits for it instead of being lost.
  deliveryPosted_ = false;
  // Moved out first: a sink may raise further notifications.
  std::vector<PostedNotification> due;
  due.swap(posted_);
  for (PostedNotification& p : due) {
    // An earlier sink may have destroyed this sender or taken it out of the tree.
    if (p.msg.sender != nullptr && (p.life.expired() || (p.inTree && !Contains(p.msg.sender)))) continue;
    SendNotification(p.msg);
  }
}

// With a client rectangle, the whole tree is placed into it. Without one, each visible dirty
// control is placed again inside its current rectangle.
void TSAnimationManager::LayOut(const RECT* client) {
  if (!root_) return;
  // layingOut_ counts nested layouts for the duration of Place.
  ++layingOut_;
  if (client != nullptr) {
    root_->Place(client->left, client->top, client->right, client->bottom);
  } else {
    // The loop ends only once Find meets no dirty control, so Place must leave each control it
    // places clean; a control that stays dirty would keep this loop running.
    while (TSControl* dirty = root_->Find(&LayoutDirty, nullptr, kFindMeFirst | kFindVisible)) {
      const RECT r = dirty->GetRect();
      dirty->Place(r.left, r.top, r.right, r.bottom);
    }
  }
  --layingOut_;
}

void TSAnimationManager::DeleteQueued() {
  deletionPosted_ = false;
  // Moved out first: a destructor may queue further controls.
  std::vector<std::unique_ptr<TSControl>> doomed;
  doomed.swap(deletionQueue_);
  // Destruction happens with deletionQueue_ already empty. A destructor that queues more controls
  // fills a fresh queue, which posts its own kDeleteQueued because the flag was cleared first.
  doomed.clear();
}

// --- Notifications and filters ------------------------------------------------------------------

bool TSAnimationManager::AddNotifySink(INotify* sink) {
  // Null and duplicate sinks are refused with false.
  if (sink == nullptr || std::find(sinks_.begin(), sinks_.end(), sink) != sinks_.end()) return false;
  sinks_.push_back(sink);
  // Every successful add calls OnTreeReady on the root, not only the first.
  if (root_) root_->OnTreeReady();
  return true;
}

// The current tick count and the last client-area mouse point are stamped on before delivery,
// overwriting what the caller set.
void TSAnimationManager::SendNotification(TSNotifyMsg& msg) {
  msg.timestamp = ::GetTickCount();
  msg.mouse = lastMouse_;
  // Indexed, with the size read on each step, so a sink added during Notify is called in this same
  // round and growth of the vector does not break the loop.
  for (size_t i = 0; i < sinks_.size(); ++i) sinks_[i]->Notify(msg);
}

bool TSAnimationManager::AddFilter(IMessageFilterUI* filter) {
  // Null and duplicate filters are refused. Filters run in the order added, and the first one that
  // sets handled ends the message.
  if (filter == nullptr || std::find(filters_.begin(), filters_.end(), filter) != filters_.end()) return false;
  filters_.push_back(filter);
  return true;
}

bool TSAnimationManager::RemoveFilter(IMessageFilterUI* filter) {
  const auto it = std::find(filters_.begin(), filters_.end(), filter);
  if (it == filters_.end()) return false;
  filters_.erase(it);
  return true;
}

// --- Events ------------------------------------------------------------------------------------

WORD TSAnimationManager::KeyState() {
  WORD state = 0;
  if (::GetKeyState(VK_RBUTTON) < 0) state |= 1;
  if (::GetKeyState(VK_LBUTTON) < 0) state |= 2;
  if (::GetKeyState(VK_SHIFT) < 0) state |= 4;
  if (::GetKeyState(VK_CONTROL) < 0) state |= 8;
  if (::GetKeyState(VK_MENU) < 0) state |= 0x20;
  return state;
}

void TSAnimationManager::SendEvent(TSControl* to, int type, TSControl* sender, WPARAM wParam, LPARAM lParam,
                                   wchar_t key, WORD keyState) {
  // A null target is a no-op. The event carries the current tick count and the last mouse point,
  // and the target handles it before SendEvent returns.
  if (to == nullptr) return;
  TSEvent event;
  event.type = type;
  event.sender = sender;
  event.timestamp = ::GetTickCount();
  event.mouse = lastMouse_;
  event.key = key;
  event.keyState = keyState;
  event.wParam = wParam;
  event.lParam = lParam;
  to->HandleEvent(event);
}

// --- Focus ----------------------------------------------------------------------------------------

void TSAnimationManager::FocusControl(TSControl* control, bool takeNativeFocus) {
  // Native focus is taken only when asked, when the settings allow it, when the focused control
  // actually changes and when the window lacks focus.
  if (hwnd_ != nullptr && ::GetFocus() != hwnd_ && control != focus_ && takeNativeFocus && settings_.focus) {
    ::SetFocus(hwnd_);
  }
  // Refocusing the focused control sends no events.
  if (control == focus_) return;
  if (focus_ != nullptr) {
    TSControl* old = focus_;
    // focus_ is cleared before the kill-focus event, so the old control's handlers see no focused
    // control.
    focus_ = nullptr;
    // The old control's sinks may remove the new one.
    const TSControlWatch watch(control);
    SendEvent(old, kEventKillFocus, control);
    if (control != nullptr && !watch.Stays()) return;
  }
  // A refused control leaves focus_ null, because the old control has already lost its focus. For
  // example, asking to focus a hidden control after an enabled one had focus leaves nothing
  // focused.
  if (control == nullptr || !Owns(control) || !control->IsVisible() || !control->IsEnabled()) return;
  focus_ = control;
  const TSControlWatch watch(control);
  SendEvent(control, kEventSetFocus, control);
  // Accessibility hears of the focus only if the control survived its set-focus handlers and still
  // holds the focus.
  if (watch.Stays() && focus_ == control) RaiseAccessEvent(this, control, EVENT_OBJECT_FOCUS);
}

// Returns true in every branch. While layout is pending, a forward move is deferred: focusNeeded_
// stays set, a repaint is asked for, and PrepareFrame calls back here once layout is done.
bool TSAnimationManager::FocusNextTabStop(bool forward) {
  focusNeeded_ = false;
  if (layoutPending_ && forward) {
    focusNeeded_ = true;
    if (hwnd_ != nullptr) ::InvalidateRect(hwnd_, nullptr, FALSE);
    return true;
  }
  if (!root_) return true;
  // Every reachable control in tree order: the focused one need not be a tab stop.
  std::vector<TSControl*> order;
  root_->Find(&CollectOnce, &order, kFindMeFirst | kFindVisible | kFindEnabled);
  const int count = static_cast<int>(order.size());
  const auto current = std::find(order.begin(), order.end(), focus_);
  // at is -1 when nothing is focused or the focused control is hidden, disabled or outside the
  // tree.
  const int at = current == order.end() ? -1 : static_cast<int>(current - order.begin());
  const auto tabStop = [&](int i) { return order[static_cast<size_t>(i)]->TestFlag(kFlagTabStop); };
  int next = -1;
  // Example with five controls, tab stops at 0 and 4, and focus at 2. Forward tries 3, then 4, and
  // picks 4. Backward tries 1, then 0, and picks 0. With focus at 4, forward finds nothing after
  // it and wraps to 0.
  if (forward) {
    // The first tab stop after the focused control, else the first of the tree.
    for (int i = at + 1; i < count && next < 0; ++i) next = tabStop(i) ? i : -1;
    for (int i = 0; i < count && next < 0; ++i) next = tabStop(i) ? i : -1;
  } else {
    // The last tab stop before the focused control, else the last of the tree.
    for (int i = (at < 0 ? 0 : at) - 1; i >= 0 && next < 0; --i) next = tabStop(i) ? i : -1;
    for (int i = count - 1; i >= 0 && next < 0; --i) next = tabStop(i) ? i : -1;
  }
  // With no tab stop at all, the focus is left unchanged.
  if (next >= 0) FocusControl(order[static_cast<size_t>(next)], false);
  return true;
}

void TSAnimationManager::ShowKeyboardCues(bool show) {
  if (show == keyboardCues_) return;
  // Set here as well: the window's answer comes back as WM_UPDATEUISTATE,
  // which only some systems send.
  keyboardCues_ = show;
  // The focused control repaints because its outline, drawn by PaintFocusCue, appears or
  // disappears.
  if (focus_ != nullptr) focus_->Invalidate();
  if (hwnd_ != nullptr) {
    ::SendMessageW(hwnd_, WM_CHANGEUISTATE, MAKEWPARAM(show ? UIS_CLEAR : UIS_SET, UISF_HIDEFOCUS), 0);
  }
}

void TSAnimationManager::CaptureMouse() {
  ::SetCapture(hwnd_);
  // captured_ is what ReleaseMouse's callers and WM_SETCURSOR test.
  captured_ = true;
}

void TSAnimationManager::ReleaseMouse() {
  ::ReleaseCapture();
  captured_ = false;
}

// Ends a right press early, for the given control only; the capture is released unless a left
// press still holds it.
void TSAnimationManager::EndRightClick(TSControl* control) {
  if (control == nullptr || rightClick_ != control) return;
  rightClick_ = nullptr;
  if (captured_ && click_ == nullptr) ReleaseMouse();
}

// --- Accessibility -------------------------------------------------------------------------------

namespace {

TSControl* HasAccessId(TSControl* control, void* data) {
  // Compares the control's access id with the long that Find's data points to.
  return control->accessId() == *static_cast<long*>(data) ? control : nullptr;
}

}  // namespace

TSAccessibility* TSAnimationManager::Accessibility() {
  // Created on first request and then kept. It is never made before a window is bound or once the
  // window is gone, so callers must accept null.
  if (!access_ && !windowGone_ && hwnd_ != nullptr) access_.reset(new TSAccessibility(this));
  return access_.get();
}

void TSAnimationManager::DropAccessibility() {
  // windowGone_ blocks re-creation until BindWindow clears it.
  windowGone_ = true;
  access_.reset();
}

bool TSAnimationManager::PostAccessAction(TSControl* control) {
  if (control == nullptr || hwnd_ == nullptr) return false;
  // Only the access id is posted, not the pointer. The kDoAccessAction handler looks the control
  // up again, so a control destroyed meanwhile is simply not found. Returns false without a window
  // or when posting fails.
  return ::PostMessageW(hwnd_, kDoAccessAction, static_cast<WPARAM>(control->accessId()), 0) != FALSE;
}

// --- Timers ------------------------------------------------------------------------------------------

bool TSAnimationManager::TimerIdInUse(UINT id) const {
  for (const Timer& t : timers_) {
    // Timers count only when set on the current window, while rolling-text ids always count.
    if (t.id == id && t.hwnd == hwnd_) return true;
  }
  for (const RollingText& r : rolling_) {
    if (r.id == id) return true;
  }
  return false;
}

UINT TSAnimationManager::NextTimerId() {
  // The ids cycle through 0..254; one that a live timer or animation still
  // holds is skipped (SetTimer would take that timer over).
  for (int tries = 0; tries < 255; ++tries) {
    // Example: with timerCounter_ at 254, the next candidate is (254 + 1) % 255 = 0, so id 0 can
    // be handed out.
    timerCounter_ = (timerCounter_ + 1) % 255;
    if (!TimerIdInUse(timerCounter_)) return timerCounter_;
  }
  // All 255 are held: the first free id above them (WM_TIMER carries 16 bits).
  for (UINT id = 255; id < 0x8000; ++id) {
    if (!TimerIdInUse(id)) return id;
  }
  // With every id below 0x8000 taken, the counter's current value is returned even though it is in
  // use.
  return timerCounter_;
}

// A control holds at most one timer per key. Restarting an existing key re-arms the same native id
// with the new interval instead of adding an entry.
bool TSAnimationManager::StartTimer(TSControl* control, int key, int interval) {
  for (Timer& t : timers_) {
    if (t.control == control && t.hwnd == hwnd_ && t.key == key) {
      t.interval = interval;
      return ::SetTimer(hwnd_, t.id, static_cast<UINT>(interval), nullptr) != 0;
    }
  }
  // A new id comes from NextTimerId. Without a window, or if SetTimer fails, nothing is recorded
  // and false is returned.
  const UINT id = NextTimerId();
  if (hwnd_ == nullptr || ::SetTimer(hwnd_, id, static_cast<UINT>(interval), nullptr) == 0) return false;
  timers_.push_back(Timer{control, key, hwnd_, id, interval});
  return true;
}

// kAllTimers removes every timer of the control. Entries are erased even when their window is
// gone, since the system destroys a window's timers with it.
bool TSAnimationManager::StopTimer(TSControl* control, int key) {
  bool removed = false;
  for (size_t i = 0; i < timers_.size();) {
    const Timer& t = timers_[i];
    if (t.control == control && (key == kAllTimers || t.key == key)) {
      if (t.hwnd != nullptr && ::IsWindow(t.hwnd)) ::KillTimer(t.hwnd, t.id);
      // i is not advanced after an erase, because the next entry has shifted into slot i.
      timers_.erase(timers_.begin() + static_cast<long>(i));
      removed = true;
    } else {
      ++i;
    }
  }
  return removed;
}

void TSAnimationManager::StopAllTimers() {
  for (const Timer& t : timers_) {
    if (t.hwnd != nullptr && ::IsWindow(t.hwnd)) ::KillTimer(t.hwnd, t.id);
  }
  timers_.clear();
}

// -1 for a control without rolling text; live offsets start at 0 and only grow.
int TSAnimationManager::RollingOffset(TSControl* control) const {
  for (const RollingText& r : rolling_) {
    if (r.control == control) return r.offset;
  }
  return -1;
}

// -1 when the control has no timer under that key.
int TSAnimationManager::NativeTimerId(TSControl* control, int key) const {
  for (const Timer& t : timers_) {
    if (t.control == control && t.key == key) return static_cast<int>(t.id);
  }
  return -1;
}

// --- Rolling text -------------------------------------------------------------------------------------

void TSAnimationManager::StartRollingText(TSControl* control) {
  // Needs a live window. A control that is already rolling keeps its timer and offset.
  if (hwnd_ == nullptr || !::IsWindow(hwnd_)) return;
  for (const RollingText& r : rolling_) {
    if (r.control == control) return;
  }
  const UINT id = NextTimerId();
  // Each 50 ms tick adds one to the offset in WM_TIMER, so the text advances about 20 steps per
  // second. If SetTimer fails, the control is not recorded.
  if (::SetTimer(hwnd_, id, 50, nullptr) == 0) return;
  rolling_.push_back(RollingText{control, id, 0});
}

// Kills the control's timer and resets the rolled text: kKeyRollText goes back to "0" and the
// control repaints. A control without rolling text is left untouched.
void TSAnimationManager::StopRollingText(TSControl* control) {
  for (size_t i = 0; i < rolling_.size(); ++i) {
    if (rolling_[i].control != control) continue;
    if (hwnd_ != nullptr && ::IsWindow(hwnd_)) ::KillTimer(hwnd_, rolling_[i].id);
    rolling_.erase(rolling_.begin() + static_cast<long>(i));
    std::wstring overrides = control->imageOverrides();
    SetImageAttribute(overrides, kKeyRollText, L"0");
    control->set_imageOverrides(overrides);
    control->Invalidate();
    return;
  }
}

// --- Fonts, attribute sets, groups -----------------------------------------------------------------------

TSFont* TSAnimationManager::AddFont(const std::wstring& key, const std::wstring& face, int size, bool bold,
                                    bool underline, bool italic) {
  // Starts from the stock GUI font's description, so any field not set below keeps that font's
  // value.
  LOGFONTW lf = {};
  ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
  lstrcpynW(lf.lfFaceName, face.c_str(), LF_FACESIZE);
  lf.lfCharSet = DEFAULT_CHARSET;
  // A negative height asks GDI for that character height; a size of 12 gives lfHeight -12.
  lf.lfHeight = -size;
  if (bold) lf.lfWeight += 700;
  lf.lfUnderline = underline ? TRUE : FALSE;
  lf.lfItalic = italic ? TRUE : FALSE;
  HFONT handle = ::CreateFontIndirectW(&lf);
  // On failure nothing is stored and null is returned; an existing font under the key stays.
  if (handle == nullptr) return nullptr;
  std::unique_ptr<TSFont> font(new TSFont);
  font->handle = handle;
  font->face = face;
  font->size = size;
  font->bold = bold;
  font->underline = underline;
  font->italic = italic;
  // Metrics are measured only when a window DC is bound. The previous object is selected back, so
  // dc_ is left as it was.
  if (dc_ != nullptr) {
    HGDIOBJ old = ::SelectObject(dc_, handle);
    ::GetTextMetricsW(dc_, &font->metrics);
    ::SelectObject(dc_, old);
  }
  // The raw pointer stays valid while fonts_ holds this entry, that is, until the key is replaced
  // or fonts_ is cleared.
  TSFont* raw = font.get();
  // A font replaced under the same key must not stay behind as a shortcut.
  const auto old = fonts_.find(key);
  if (old != fonts_.end()) {
    TSFont* gone = old->second.get();
    if (defaultFont_ == gone) defaultFont_ = nullptr;
    if (boldFont_ == gone) boldFont_ = nullptr;
    if (linkFont_ == gone) linkFont_ = nullptr;
  }
  // The assignment destroys the font previously stored under this key.
  fonts_[key] = std::move(font);
  return raw;
}

TSFont* TSAnimationManager::GetFont(const std::wstring& key) {
  // An empty or unknown key falls back to the default font.
  if (!key.empty()) {
    const auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second.get();
  }
  return DefaultFont();
}

TSFont* TSAnimationManager::DefaultFont() {
  // Lookup order: the cached shortcut, then a font registered under "Default", else one built from
  // the stock GUI font and registered under that key.
  if (defaultFont_ != nullptr) return defaultFont_;
  const auto it = fonts_.find(L"Default");
  if (it != fonts_.end()) return defaultFont_ = it->second.get();
  LOGFONTW lf = {};
  ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
  // The stock height may be negative, so its magnitude is passed and AddFont negates it again.
  // Example: lfHeight -11 gives size 11, which gives lfHeight -11.
  defaultFont_ = AddFont(L"Default", lf.lfFaceName, lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight,
                         lf.lfWeight >= 700, lf.lfUnderline != 0, lf.lfItalic != 0);
  return defaultFont_;
}

std::wstring TSAnimationManager::GetAttributeSet(const std::wstring& name) const {
  const auto it = attributeSets_.find(name);
  // An unknown name gives an empty string, the same as a set defined as empty.
  return it == attributeSets_.end() ? std::wstring() : it->second;
}

bool TSAnimationManager::JoinGroup(int key, TSControl* control) {
  // Indexing creates the group on first join. A control already in it is refused with false.
  auto& members = groups_[key];
  if (std::find(members.begin(), members.end(), control) != members.end()) return false;
  members.push_back(control);
  return true;
}

const std::vector<TSControl*>* TSAnimationManager::GroupMembers(int key) const {
  const auto it = groups_.find(key);
  // Null for a group never joined. A group whose members all left still exists and gives an empty
  // list.
  return it == groups_.end() ? nullptr : &it->second;
}

void TSAnimationManager::LeaveGroup(int key, TSControl* control) {
  const auto it = groups_.find(key);
  // A no-op for an unknown group or a non-member.
  if (it == groups_.end()) return;
  auto& members = it->second;
  members.erase(std::remove(members.begin(), members.end(), control), members.end());
}

// --- Painting -----------------------------------------------------------------------------------------------

void TSAnimationManager::InvalidateRect(const RECT& rect) {
  if (hwnd_ == nullptr) return;
  // Layered windows are always repainted whole, so the rectangle is ignored there.
  if (settings_.layered) {
    PaintLayered();  // inside a layered paint: only marks the window dirty
  } else {
    ::InvalidateRect(hwnd_, &rect, FALSE);
  }
}

void TSAnimationManager::DropBuffer() {
  // The original bitmap is selected back before the DC is deleted, so the DIB is selected into no
  // DC when it is freed. Safe to call with nothing allocated.
  if (bufferDc_ != nullptr) {
    if (oldBitmap_ != nullptr) ::SelectObject(bufferDc_, oldBitmap_);
    ::DeleteDC(bufferDc_);
  }
  if (buffer_ != nullptr) ::DeleteObject(buffer_);
  bufferDc_ = nullptr;
  buffer_ = nullptr;
  oldBitmap_ = nullptr;
}

bool TSAnimationManager::CreateBuffer(const RECT& client) {
  // Sized from client.right and client.bottom, which is the client size because client rectangles
  // start at 0,0. An empty client gives false without allocating.
  if (client.right <= 0 || client.bottom <= 0) return false;
  const BITMAPINFO info = TopDownDibInfo(client.right, client.bottom);
  void* bits = nullptr;
  bufferDc_ = ::CreateCompatibleDC(dc_);
  buffer_ = ::CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // A partial failure frees whatever was made, leaving both handles null.
  if (bufferDc_ == nullptr || buffer_ == nullptr || bits == nullptr) {
    DropBuffer();
    return false;
  }
  return true;
}

void TSAnimationManager::PrepareFrame(bool layered) {
  // Focus goes to the first tab stop only once layout is done. Otherwise the request is kept and
  // another paint is asked for; inside a layered pass, PaintLayered only marks the frame dirty, so
  // another pass follows.
  if (focusNeeded_) {
    focusNeeded_ = false;
    if (!layoutPending_) {
      FocusNextTabStop(true);
    } else {
      focusNeeded_ = true;
      if (layered) {
        PaintLayered();
      } else {
        ::InvalidateRect(hwnd_, nullptr, FALSE);
      }
    }
  }
  // AttachRoot sets firstLayout_, so each new root sends the ready notification once, from its
  // first frame.
  if (firstLayout_) {
    firstLayout_ = false;
    TSNotifyMsg ready;
    ready.type = kNotifyWindowReady;
    ready.sender = root_.get();
    SendNotification(ready);
  }
  // updateNeeded_ asks for the dirty-control relayout only, not a full placement.
  if (updateNeeded_) {
    updateNeeded_ = false;
    LayOut(nullptr);
  }
}

bool TSAnimationManager::Paint() {
  if (settings_.layered) {
    // Validated, or the window would be sent WM_PAINT again and again.
    ::ValidateRect(hwnd_, nullptr);
    PaintLayered();
    return true;
  }
  RECT update;
  // An empty or missing update rectangle is validated without painting.
  if (!::GetUpdateRect(hwnd_, &update, FALSE) || ::IsRectEmpty(&update)) {
    ::ValidateRect(hwnd_, nullptr);
    return true;
  }
  RECT client;
  ::GetClientRect(hwnd_, &client);
  // A pending layout places the whole tree in the current client area and drops the buffer, which
  // may no longer match the client size.
  if (layoutPending_) {
    layoutPending_ = false;
    LayOut(&client);
    DropBuffer();
  }
  PrepareFrame(false);
  // The buffer outlives the frame and is rebuilt only after a layout or when missing. If creation
  // fails, BeginPaint and EndPaint still validate the window without drawing.
  if (bufferDc_ == nullptr) CreateBuffer(client);
  PAINTSTRUCT ps;
  HDC paintDc = ::BeginPaint(hwnd_, &ps);
  if (bufferDc_ != nullptr) {
    oldBitmap_ = ::SelectObject(bufferDc_, buffer_);
    // Only the update rectangle is painted and copied; the rest of the buffer keeps the previous
    // frame.
    if (root_) root_->Paint(bufferDc_, ps.rcPaint);
    // Drawn after the tree so no control covers the outline.
    PaintFocusCue(ps.rcPaint);
    ::BitBlt(paintDc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
             ps.rcPaint.bottom - ps.rcPaint.top, bufferDc_, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
    ::SelectObject(bufferDc_, oldBitmap_);
    oldBitmap_ = nullptr;
  }
  ::EndPaint(hwnd_, &ps);
  return true;
}

void TSAnimationManager::PaintFocusCue(const RECT& area) {
  // Drawn only when keyboard cues are on and a visible control has the focus.
  if (!keyboardCues_ || focus_ == nullptr || !focus_->IsVisible()) return;
  // Example: a control at (10, 10, 50, 30) gets its outline at (11, 11, 49, 29). A control 2
  // pixels wide or high gets none.
  RECT cue = focus_->GetRect();
  ::InflateRect(&cue, -1, -1);
  RECT shown;
  if (cue.right <= cue.left || cue.bottom <= cue.top || !::IntersectRect(&shown, &cue, &area)) return;
  // Clipped to the painted area: the dotted outline inverts what is under it.
  const int saved = ::SaveDC(bufferDc_);
  ::IntersectClipRect(bufferDc_, area.left, area.top, area.right, area.bottom);
  ::DrawFocusRect(bufferDc_, &cue);
  ::RestoreDC(bufferDc_, saved);
}

// Guarded against reentry: a call from inside a pass only marks the frame dirty. Up to
// kLayeredPasses passes run while controls keep invalidating; a control that invalidates on every
// paint gets three passes, and then InvalidateRect leaves the rest to the next WM_PAINT.
void TSAnimationManager::PaintLayered() {
  if (hwnd_ == nullptr) return;
  if (layeredPainting_) {
    // Painting again from inside would drop the buffer being drawn into.
    layeredDirty_ = true;
    return;
  }
  layeredPainting_ = true;
  for (int pass = 0; pass < kLayeredPasses; ++pass) {
    layeredDirty_ = false;
    PaintLayeredPass();
    if (!layeredDirty_) break;
  }
  layeredPainting_ = false;
  if (layeredDirty_) {
    // Still invalidated: the next WM_PAINT paints it, so a control that
    // invalidates on every paint cannot hold the thread here.
    layeredDirty_ = false;
    ::InvalidateRect(hwnd_, nullptr, FALSE);
  }
}

// Each pass lays out if needed, rebuilds the buffer at the client size and paints the whole
// client, since UpdateLayeredWindow replaces the window's entire image.
void TSAnimationManager::PaintLayeredPass() {
  RECT client;
  ::GetClientRect(hwnd_, &client);
  if (layoutPending_) {
    layoutPending_ = false;
    LayOut(&client);
  }
  DropBuffer();
  PrepareFrame(true);
  if (!CreateBuffer(client)) return;
  // Example: layeredAlpha 50 gives (50 * 255 + 50) / 100 = 128, and 100 gives 255. A value outside
  // 0 to 100 counts as 100.
  int percent = settings_.layeredAlpha;
  if (percent < 0 || percent > 100) percent = 100;
  const BYTE alpha = static_cast<BYTE>((percent * 255 + 50) / 100);
  const LONG ex = ::GetWindowLongW(hwnd_, GWL_EXSTYLE);
  // The layered style is added on the first pass; UpdateLayeredWindow needs it.
  if (!(ex & WS_EX_LAYERED)) ::SetWindowLongW(hwnd_, GWL_EXSTYLE, ex | WS_EX_LAYERED);
  oldBitmap_ = ::SelectObject(bufferDc_, buffer_);
  if (root_) root_->Paint(bufferDc_, client);
  RECT window;
  ::GetWindowRect(hwnd_, &window);
  // The window keeps its screen position; its image is replaced at the client area's size.
  POINT position = {window.left, window.top};
  SIZE size = {client.right, client.bottom};
  POINT source = {0, 0};
  // AC_SRC_ALPHA makes the buffer's per-pixel alpha count as well as the constant alpha.
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
  ::UpdateLayeredWindow(hwnd_, dc_, &position, &size, bufferDc_, &source, 0, &blend, ULW_ALPHA);
  ::SelectObject(bufferDc_, oldBitmap_);
  oldBitmap_ = nullptr;
}

// Shapes the window after a size change. It uses the image region when one is set and can be made,
// else rounded corners, else a plain rectangle if a shaped region was set before.
void TSAnimationManager::ApplySizeRegion() {
  RECT client;
  ::GetClientRect(hwnd_, &client);
  const std::wstring& image = settings_.roundCornerImage;
  if (!image.empty()) {
    // Made once, at the first size change; the window gets a fresh copy each time.
    if (imageRegion_ == nullptr || imageRegionSource_ != image) {
      if (imageRegion_ != nullptr) ::DeleteObject(imageRegion_);
      imageRegion_ = RegionFromImage(image, client.right - client.left, client.bottom - client.top);
      imageRegionSource_ = image;
    }
    if (imageRegion_ != nullptr) {
      // SetWindowRgn takes ownership of the region it is given, so the cached region is copied and
      // only the copy is handed over; a refused copy is deleted here.
      HRGN copy = ::CreateRectRgn(0, 0, 0, 0);
      if (copy != nullptr && ::CombineRgn(copy, imageRegion_, nullptr, RGN_COPY) != ERROR &&
          ::SetWindowRgn(hwnd_, copy, TRUE) != 0) {
        roundedRegion_ = true;
        return;
      }
      if (copy != nullptr) ::DeleteObject(copy);
    }
  }
  // The larger of the two corner sizes decides whether corners are rounded at all; both 0 means
  // none.
  const int d = std::max(settings_.roundCorner.cx, settings_.roundCorner.cy);
  if (d == 0) {
    // roundedRegion_ records that a shaped region is in place, so a plain one is installed only to
    // replace it, not on every resize.
    if (roundedRegion_) {
      HRGN plain = ::CreateRectRgn(client.left, client.top, client.right, client.bottom);
      if (::SetWindowRgn(hwnd_, plain, TRUE) == 0) ::DeleteObject(plain);
      roundedRegion_ = false;
    }
    return;
  }
  HRGN region = RoundCornerRegion(client, settings_.roundCorner);
  roundedRegion_ = true;
  // The window owns the region from here on (unless it refuses it).
  if (::SetWindowRgn(hwnd_, region, TRUE) == 0) ::DeleteObject(region);
}

// --- Hit testing --------------------------------------------------------------------------------------------

LRESULT TSAnimationManager::HitTest(LPARAM lParam, bool& handled) {
  // Returns a non-client hit code for the sizing borders and for caption controls. Otherwise
  // handled goes back to false, so default processing decides.
  POINT p = PointOf(lParam);
  ::ScreenToClient(hwnd_, &p);
  RECT client;
  ::GetClientRect(hwnd_, &client);
  const int width = client.right;
  const int height = client.bottom;
  const RECT& box = settings_.sizeBox;
  const int c = settings_.sizeBoxCorner;
  handled = true;
  // A maximized window, or one whose size box is all zero, has no sizing borders.
  if (!::IsZoomed(hwnd_) && (box.left != 0 || box.top != 0 || box.right != 0 || box.bottom != 0)) {
    // Example: a border of 4 on each side, a corner of 8 and a client 400 wide. A point at (5, 2)
    // lies above the top border and left of 4 + 8, so it gives HTTOPLEFT; (200, 2) gives HTTOP.
    if (p.y < box.top) {
      if (p.x < box.left + c) return HTTOPLEFT;
      if (p.x > width - box.right - c) return HTTOPRIGHT;
      return HTTOP;
    }
    if (p.y > height - box.bottom) {
      if (p.x < box.left + c) return HTBOTTOMLEFT;
      if (p.x > width - box.right - c) return HTBOTTOMRIGHT;
      return HTBOTTOM;
    }
    if (p.x < box.left) {
      if (p.y < box.top + c) return HTTOPLEFT;
      if (p.y > height - box.bottom - c) return HTBOTTOMLEFT;
      return HTLEFT;
    }
    if (p.x > width - box.right) {
      if (p.y < box.top + c) return HTTOPRIGHT;
      if (p.y > height - box.bottom - c) return HTBOTTOMRIGHT;
      return HTRIGHT;
    }
  }
  const RECT& cap = settings_.caption;
  // The caption band runs from cap.left to width - cap.right and from cap.top to cap.bottom.
  // Within it only controls marked as caption drag the window, and the others keep their clicks.
  if (p.x >= cap.left && p.x < width - cap.right && p.y >= cap.top && p.y < cap.bottom) {
    TSControl* control = ControlAt(p);
    if (control != nullptr && control->isCaption()) return HTCAPTION;
  }
  handled = false;
  return 0;
}

namespace {

// Registers the common controls' tooltip class, once, before the first
// tooltip window is made; false when the common controls cannot be had (no
// tooltip is then shown). Mouse tracking comes from USER32, so the common
// controls are loaded here, at the first tooltip, and a start that shows
// none never maps them. The call goes through the activation context of the
// program's manifest, so it registers the classes of the version the
// manifest names.
bool ToolTipClassReady() {
  // A failed registration leaves ready false, so the next tooltip tries again.
  static bool ready = false;
  if (!ready) {
    INITCOMMONCONTROLSEX init = {};
    init.dwSize = sizeof(init);
    init.dwICC = ICC_BAR_CLASSES;  // tooltips, toolbars and status bars
    ready = ::InitCommonControlsEx(&init) != FALSE;
  }
  return ready;
}

}  // namespace

// --- Mouse tracking ------------------------------------------------------------------------------------------

void TSAnimationManager::OnMouseMove(POINT point) {
  // Records the point and moves the hover with leave and enter events. It then forwards the move
  // and re-arms mouse tracking for leave and, when the control wants it, hover.
  lastMouse_ = point;
  TSControl* control = ControlAt(point);
  // A control belonging to another manager is ignored entirely.
  if (control != nullptr && !Owns(control)) return;
  const TSControlWatch watch(control);
  if (control != hover_ && hover_ != nullptr) {
    TSControl* old = hover_;
    hover_ = nullptr;
    SendEvent(old, kEventMouseLeave, control);
    // The shown tooltip belongs to the old control and is hidden with it.
    if (shownToolTip_ != nullptr) {
      ::SendMessageW(shownToolTip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&toolInfo_));
      shownToolTip_ = nullptr;
    }
    // Cleared so tracking is re-armed below for the new control's hover time.
    trackingClient_ = false;
    // The leave notification's sinks may have removed the control under the mouse.
    if (control != nullptr && !watch.Stays()) control = nullptr;
  }
  // A control that has already had its hover re-arms tracking, so another hover can fire.
  if (control != nullptr && control == hover_ && control->hasBeenHover()) trackingClient_ = false;
  if (control != hover_ && control != nullptr) {
    // While a pressed control holds the capture, the hover does not move to other controls.
    const bool captured = (click_ != nullptr && click_->captures()) || (rightClick_ != nullptr && rightClick_->captures());
    if (!captured) {
      TSControl* previous = hover_;
      hover_ = control;
      SendEvent(control, kEventMouseEnter, previous);
      if (!watch.Stays()) control = nullptr;
    }
  }
  // During a press, the move goes to the pressed controls rather than the one under the mouse;
  // SendEvent skips whichever of the two is null.
  if (click_ != nullptr || rightClick_ != nullptr) {
    SendEvent(click_, kEventMouseMove, nullptr);
    SendEvent(rightClick_, kEventMouseMove, nullptr);
  } else {
    SendEvent(control, kEventMouseMove, nullptr);
  }
  if (control != nullptr && !watch.Stays()) control = nullptr;
  if (!trackingClient_) {
    TRACKMOUSEEVENT track = {};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = hwnd_;
    // A delay of 0 or less means no hover and no tooltip (a negative one
    // would otherwise become a huge hover time).
    if (control != nullptr && control->tooltipDelay() > 0) {
      track.dwFlags |= TME_HOVER;
      track.dwHoverTime = static_cast<DWORD>(control->tooltipDelay());
      // hoverTimer_ records which control armed the hover, so OnMouseHover ignores a hover that
      // lands on another control.
      hoverTimer_ = control;
    } else {
      hoverTimer_ = nullptr;  // a hover still under way belongs to no control now
    }
    ::TrackMouseEvent(&track);
    trackingClient_ = true;
  }
}

bool TSAnimationManager::OnMouseHover(POINT point) {
  TSControl* control = ControlAt(point);
  // Fires only for the control that armed the hover, and returns true once matched even if no
  // tooltip is shown.
  if (control == nullptr || control != hoverTimer_) return false;
  SendEvent(hover_, kEventMouseHover, control);
  // A control with a custom tooltip, or without text, gets the hover event but no native tooltip.
  if (!control->GetToolTip().empty() && !control->customToolTip()) {
    const std::wstring& text = control->GetToolTip();
    toolInfo_.uFlags = TTF_IDISHWND;
    toolInfo_.hwnd = hwnd_;
    toolInfo_.uId = reinterpret_cast<UINT_PTR>(hwnd_);
    toolInfo_.hinst = TSResourceCache::Instance().GetModuleInstance();
    toolInfo_.lpszText = const_cast<wchar_t*>(text.c_str());
    // The tool rectangle is the control's own, in client coordinates.
    toolInfo_.rect = control->GetRect();
    // The tooltip window is made once and reused; each hover updates its text and rectangle and
    // shows it.
    if (toolTip_ == nullptr) {
      if (!ToolTipClassReady()) return true;
      toolTip_ = ::CreateWindowExW(0, L"tooltips_class32", nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                                   toolInfo_.hinst, nullptr);
      ::SendMessageW(toolTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&toolInfo_));
      ::SendMessageW(toolTip_, TTM_SETMAXTIPWIDTH, 0, 300);
    }
    ::SendMessageW(toolTip_, TTM_SETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&toolInfo_));
    ::SendMessageW(toolTip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&toolInfo_));
    // Remembered so the next leave, or a move to another control, hides it.
    shownToolTip_ = toolTip_;
  }
  return true;
}

void TSAnimationManager::OnMouseLeaveWindow() {
  if (shownToolTip_ != nullptr) {
    ::SendMessageW(shownToolTip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&toolInfo_));
    shownToolTip_ = nullptr;
  }
  // An lParam of -1 unpacks to (-1, -1), outside the client area, so the synthesized move ends the
  // hover. Likewise the synthesized button-up ends a left press and the context message ends a
  // right press.
  if (trackingClient_) ::SendMessageW(hwnd_, WM_MOUSEMOVE, 0, static_cast<LPARAM>(-1));
  if (click_ != nullptr) ::SendMessageW(hwnd_, WM_LBUTTONUP, 0, static_cast<LPARAM>(-1));
  if (rightClick_ != nullptr) ::SendMessageW(hwnd_, WM_CONTEXTMENU, 0, static_cast<LPARAM>(-1));
  // Cleared so the next move re-arms tracking.
  trackingClient_ = false;
}

// --- Messages -------------------------------------------------------------------------------------------------

bool TSAnimationManager::HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  if (hwnd_ == nullptr) return false;
  // Filters see every message first. The return value is true when the message was handled here
  // and result holds the answer; false leaves it to the caller.
  for (size_t i = 0; i < filters_.size(); ++i) {
    bool handled = false;
    const LRESULT r = filters_[i]->FilterMessage(message, wParam, lParam, handled);
    if (handled) {
      result = r;
      return true;
    }
  }
  switch (message) {
    case WM_COMMAND:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {  // read-only and disabled edits ask with this one
      // A zero lParam names no child window to forward to.
      if (lParam == 0) return false;
      // The child window named by lParam gets the message number plus 0x2000, and its answer
      // becomes the result.
      result = ::SendMessageW(reinterpret_cast<HWND>(lParam), message + 0x2000, wParam, lParam);
      return true;
    }
    case WM_SIZE: {
      // A minimized window keeps its region and layout.
      if (wParam == SIZE_MINIMIZED) return true;
      ApplySizeRegion();
      // The layout itself runs at the next paint.
      layoutPending_ = true;
      return true;
    }
    case WM_KILLFOCUS: {
      // The focused control is dropped. If focus moves to a native window hosted by a control,
      // that control takes the focus instead.
      FocusControl(nullptr, false);
      const HWND gaining = reinterpret_cast<HWND>(wParam);
      if (gaining != nullptr && root_) {
        TSControl* host = root_->Find(&HostsWindow, gaining, kFindVisible | kFindTopFirst);
        if (host != nullptr) FocusControl(host, false);
      }
      return false;
    }
    case WM_PAINT: return Paint();
    // A nonzero result reports the background as erased; every paint covers it from the buffer.
    case WM_ERASEBKGND: result = 1; return true;
    case WM_CLOSE: {
      // Hover, left press and right press get their closing events before the window closes, and
      // keyboard focus returns to the owner window.
      if (hover_ != nullptr) SendEvent(hover_, kEventMouseLeave, nullptr);
      if (click_ != nullptr) SendEvent(click_, kEventLButtonUp, nullptr);
      if (rightClick_ != nullptr) SendEvent(rightClick_, kEventContextMenu, nullptr);
      FocusControl(nullptr, true);
      const HWND owner = ::GetWindow(hwnd_, GW_OWNER);
      if (owner != nullptr) ::SetFocus(owner);
      return false;
    }
    case WM_SETCURSOR: {
      if (LOWORD(lParam) != HTCLIENT) return false;
      // While the mouse is captured, the cursor is left as it is.
      if (captured_) return true;
      POINT p;
      ::GetCursorPos(&p);
      ::ScreenToClient(hwnd_, &p);
      TSControl* control = ControlAt(p);
      // Only controls flagged kFlagSetCursor set the cursor; all others get default handling.
      if (control == nullptr || !control->TestFlag(kFlagSetCursor)) return false;
      SendEvent(control, kEventSetCursor, nullptr, wParam, lParam, 0, KeyState());
      result = TRUE;
      return true;
    }
    case WM_GETMINMAXINFO: {
      MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
      HMONITOR monitor = ::MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY);
      MONITORINFO mi = {};
      mi.cbSize = sizeof(mi);
      ::GetMonitorInfoW(monitor, &mi);
      const RECT& work = mi.rcWork;
      if (settings_.minInfo.cx > 0) info->ptMinTrackSize.x = settings_.minInfo.cx;
      if (settings_.minInfo.cy > 0) info->ptMinTrackSize.y = settings_.minInfo.cy;
      const LONG maxX = info->ptMaxPosition.x;
      const LONG maxY = info->ptMaxPosition.y;
      // Example: with ptMaxPosition.x at -8 and a work area from 0 to 1920, the maximum width
      // becomes 8 + 1920 = 1928 and the maximized left edge -8 + 0 = -8. Settings above 0 override
      // the computed maximum and minimum.
      info->ptMaxTrackSize.x =
          settings_.maxInfo.cx > 0 ? settings_.maxInfo.cx : std::abs(maxX) + (work.right - work.left);
      info->ptMaxPosition.x = maxX + work.left;
      info->ptMaxPosition.y = maxY + work.top;
      info->ptMaxTrackSize.y =
          settings_.maxInfo.cy > 0 ? settings_.maxInfo.cy : std::abs(maxY) + (work.bottom - work.top);
      return false;
    }
    case WM_CONTEXTMENU: {
      POINT p = PointOf(lParam);
      ::ScreenToClient(hwnd_, &p);
      lastMouse_ = p;
      // Only a right press started here produces a context-menu event; the press is ended and the
      // capture released first.
      if (rightClick_ != nullptr) {
        ReleaseMouse();
        TSControl* target = rightClick_;
        rightClick_ = nullptr;
        SendEvent(target, kEventContextMenu, nullptr, wParam, lParam, 0, LOWORD(wParam));
      }
      return false;
    }
    case WM_NCHITTEST: {
      bool handled = false;
      result = HitTest(lParam, handled);
      return handled;
    }
    case WM_NCMOUSEMOVE: {
      // Non-client leave tracking is armed once per entry and cleared again on leave.
      if (!trackingNonClient_) {
        TRACKMOUSEEVENT track = {};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE | TME_NONCLIENT;
        track.hwndTrack = hwnd_;
        ::TrackMouseEvent(&track);
        trackingNonClient_ = true;
      }
      return false;
    }
    case WM_NCMOUSELEAVE: {
      // The synthesized move runs while the flag is still set, so it does not re-arm tracking; the
      // flag is cleared only afterwards.
      if (trackingNonClient_) ::SendMessageW(hwnd_, WM_NCMOUSEMOVE, 0, static_cast<LPARAM>(-1));
      trackingNonClient_ = false;
      return false;
    }
    case WM_KEYDOWN: {
      if (focus_ == nullptr) return false;
      // keyControl_ remembers the control that got the key down, so the key up goes to it even if
      // the focus has moved meanwhile.
      keyControl_ = focus_;
      SendEvent(focus_, kEventKeyDown, nullptr, wParam, lParam, static_cast<wchar_t>(wParam), KeyState());
      return false;
    }
    case WM_KEYUP: {
      if (keyControl_ == nullptr) return false;
      TSControl* target = keyControl_;
      keyControl_ = nullptr;
      SendEvent(target, kEventKeyUp, nullptr, wParam, lParam, static_cast<wchar_t>(wParam), KeyState());
      return false;
    }
    case WM_CHAR: {
      // With nothing focused, SendEvent drops the character.
      SendEvent(focus_, kEventChar, nullptr, wParam, lParam, static_cast<wchar_t>(wParam), KeyState());
      return false;
    }
    case WM_TIMER: {
      for (size_t i = 0; i < rolling_.size(); ++i) {
        // Timer ids stay below 0x8000, so the low word identifies them. Each rolling-text tick
        // adds one to the offset and writes it into the control's image overrides.
        if (rolling_[i].id != LOWORD(wParam)) continue;
        rolling_[i].offset += 1;
        std::wstring overrides = rolling_[i].control->imageOverrides();
        SetImageAttribute(overrides, kKeyRollText, std::to_wstring(rolling_[i].offset));
        rolling_[i].control->set_imageOverrides(overrides);
        rolling_[i].control->Invalidate();
      }
      for (size_t i = 0; i < timers_.size(); ++i) {
        // Copied, because the event handler may stop timers and change timers_; the indexed loop
        // re-reads the size on each step.
        const Timer t = timers_[i];
        if (t.hwnd == hwnd_ && t.id == LOWORD(wParam)) {
          SendEvent(t.control, kEventTimer, nullptr, static_cast<WPARAM>(t.key), 0, 0, KeyState());
        }
      }
      return false;
    }
    case WM_MOUSEMOVE: OnMouseMove(PointOf(lParam)); return false;
    case WM_MOUSEWHEEL: {
      // Wheel coordinates arrive in screen space, unlike the button messages.
      POINT p = PointOf(lParam);
      ::ScreenToClient(hwnd_, &p);
      lastMouse_ = p;
      TSControl* control = ControlAt(p);
      if (control == nullptr || !Owns(control)) return false;
      const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
      // The event's wParam is 1 for a negative delta and 0 otherwise.
      SendEvent(control, kEventMouseWheel, nullptr, delta < 0 ? 1 : 0, lParam, 0, KeyState());
      ::SendMessageW(hwnd_, WM_MOUSEMOVE, 0, MAKELPARAM(lastMouse_.x, lastMouse_.y));
      return false;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      ::SetFocus(hwnd_);
      ShowKeyboardCues(false);  // mouse use: no focus outline
      lastMouse_ = PointOf(lParam);
      TSControl* control = ControlAt(lastMouse_);
      if (control == nullptr || !Owns(control)) return false;
      // click_ is set before focusing, so the check below notices a focus handler that removed the
      // control or replaced the press.
      click_ = control;
      if (message == WM_LBUTTONDOWN && control->TestFlag(kFlagFocusable)) {
        // The focus notifications may remove the control.
        const TSControlWatch watch(control);
        FocusControl(control, true);
        // In that case there is no capture and no button-down event.
        if (!watch.Stays() || click_ != control) return false;
      }
      // Capture keeps button-up messages coming here even when the mouse leaves the window.
      CaptureMouse();
      SendEvent(control, message == WM_LBUTTONDOWN ? kEventLButtonDown : kEventDoubleClick, nullptr, wParam,
                lParam, 0, static_cast<WORD>(wParam));
      return false;
    }
    case WM_RBUTTONDOWN: {
      ::SetFocus(hwnd_);
      ShowKeyboardCues(false);
      lastMouse_ = PointOf(lParam);
      TSControl* control = ControlAt(lastMouse_);
      if (control == nullptr || !Owns(control)) return false;
      const TSControlWatch watch(control);
      // A right press focuses any owned control, focusable or not.
      FocusControl(control, true);
      if (!watch.Stays()) return false;
      CaptureMouse();
      // rightClick_ is set only after focusing, so it stays unset if the focus handlers removed
      // the control.
      rightClick_ = control;
      SendEvent(control, kEventRButtonDown, nullptr, wParam, lParam, 0, static_cast<WORD>(wParam));
      return false;
    }
    case WM_LBUTTONUP: {
      lastMouse_ = PointOf(lParam);
      // A button-up is ignored unless a left press started here.
      if (click_ == nullptr) return false;
      ReleaseMouse();
      TSControl* target = click_;
      // Cleared before the event, so a handler may start a new press.
      click_ = nullptr;
      SendEvent(target, kEventLButtonUp, nullptr, wParam, lParam, 0, static_cast<WORD>(wParam));
      return false;
    }
    case WM_MOUSEHOVER: return OnMouseHover(PointOf(lParam));
    case WM_MOUSELEAVE: OnMouseLeaveWindow(); return false;
    case kDeleteQueued: DeleteQueued(); return false;
    case kDeliverPosted: DeliverPosted(); return false;
    case kDoAccessAction: {
      // The control may be gone, hidden or disabled since the action was asked for.
      long id = static_cast<long>(wParam);
      // The control is looked up again by id, among visible and enabled controls only.
      TSControl* control = root_ ? root_->Find(&HasAccessId, &id, kFindVisible | kFindEnabled) : nullptr;
      if (control != nullptr) control->DoAccessAction();
      // Reported as handled whether or not the control was found.
      return true;
    }
    case WM_UPDATEUISTATE: {
      // The window's focus cues change (keyboard use, or the system's
      // setting); an initialisation keeps what the last input decided.
      const int action = LOWORD(wParam);
      // Only the hide-focus bit with UIS_CLEAR or UIS_SET changes the cues; UIS_CLEAR shows them.
      if ((HIWORD(wParam) & UISF_HIDEFOCUS) && (action == UIS_CLEAR || action == UIS_SET)) {
        const bool show = action == UIS_CLEAR;
        if (show != keyboardCues_) {
          keyboardCues_ = show;
          if (focus_ != nullptr) focus_->Invalidate();
        }
      }
      return false;
    }
    case WM_GETOBJECT: {
      // Only the client area is ours; the system answers for the rest.
      if (static_cast<LONG>(lParam) != static_cast<LONG>(OBJID_CLIENT)) return false;
      TSAccessibility* access = Accessibility();
      if (access == nullptr) return false;
      // The answer comes from the accessibility object, created here on first request.
      result = access->AnswerClient(wParam);
      return true;
    }
    default: return false;
  }
}

// Runs before translation. Tab moves the focus, backwards with Shift, unless a focused rich edit
// wants the tab. System keys reach the focused control but are not consumed.
bool TSAnimationManager::PreTranslate(UINT message, WPARAM wParam) {
  if (message == WM_KEYDOWN && wParam == VK_TAB) {
    if (focus_ != nullptr && focus_->IsVisible() && focus_->IsEnabled() && focus_->CastTo(kTypeRichEdit) != nullptr &&
        focus_->wantsTab()) {
      return false;
    }
    ShowKeyboardCues(true);  // keyboard use: the focus is outlined
    // A nonnegative GetKeyState means Shift is up, so the move goes forward.
    FocusNextTabStop(::GetKeyState(VK_SHIFT) >= 0);
    return true;
  }
  if (message == WM_SYSKEYDOWN && focus_ != nullptr) {
    SendEvent(focus_, kEventSysKey, nullptr, wParam, 0, static_cast<wchar_t>(wParam), KeyState());
  }
  return false;
}

// --- The message loop -----------------------------------------------------------------------------------------

std::vector<TSAnimationManager*>& TSAnimationManager::PreMessageList() {
  // One list per process, shared by every manager; a manager's destructor takes it out.
  static std::vector<TSAnimationManager*> list;
  return list;
}

void TSAnimationManager::AddPreMessage(TSAnimationManager* manager) {
  auto& list = PreMessageList();
  // Null and duplicates are ignored.
  if (manager != nullptr && std::find(list.begin(), list.end(), manager) == list.end()) list.push_back(manager);
}

void TSAnimationManager::RemovePreMessage(TSAnimationManager* manager) {
  auto& list = PreMessageList();
  const auto it = std::find(list.begin(), list.end(), manager);
  if (it != list.end()) list.erase(it);
}

bool TSAnimationManager::PreTranslateMessage(const MSG& msg) {
  // Parent and style are read once per message and used to decide which managers the message
  // belongs to.
  const HWND parent = ::GetParent(msg.hwnd);
  const LONG style = ::GetWindowLongW(msg.hwnd, GWL_STYLE);
  // Indexed, and re-read on every step: a manager may leave the list meanwhile.
  for (size_t i = 0; i < PreMessageList().size(); ++i) {
    TSAnimationManager* manager = PreMessageList()[i];
    if (manager->root_ && manager->focus_ != nullptr && msg.hwnd != nullptr) {
      // An embedded object with the focus gets its keyboard accelerators.
      TSControl* host = manager->root_->Find(&HostsWindow, msg.hwnd, kFindVisible | kFindTopFirst);
      if (host != nullptr && host == manager->focus_ && ::GetFocus() == msg.hwnd) {
        // Page Up, Page Down, Backspace and Return are kept out of accelerator translation, so
        // they reach the hosted window as plain keys.
        const bool plainKey = (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) &&
                              (msg.wParam == VK_PRIOR || msg.wParam == VK_NEXT || msg.wParam == VK_BACK ||
                               msg.wParam == VK_RETURN);
        if (!plainKey) host->TranslateAccelerator(msg);
      }
    }
    const HWND own = manager->window();
    // A message belongs to a manager when it is sent to the manager's window or to a child window
    // directly under it.
    const bool mine = own != nullptr && (own == msg.hwnd || (own == parent && (style & WS_CHILD) != 0));
    // The first manager that consumes the message ends the scan.
    if (mine && manager->PreTranslate(msg.message, msg.wParam)) return true;
  }
  return false;
}

// Runs until WM_QUIT, for which GetMessageW returns 0.
void TSAnimationManager::RunMessageLoop() {
  MSG msg;
  // GetMessageW gives -1 on an error (an invalid window, say): that ends the
  // loop as well instead of spinning.
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // Consumed messages are neither translated nor dispatched.
    if (PreTranslateMessage(msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

}  // namespace Tessera
