// TSAnimationManager: the paint and event manager of one skinned window, and
// the UI thread's message loop.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/Events.h"

namespace Tessera {

class TSControl;
struct TSEvent;

// IMessageFilterUI sees every message of a manager's window before the manager.
class IMessageFilterUI {
 public:
  // Sets |handled| to end the processing with the returned result.
  virtual LRESULT FilterMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) = 0;

 protected:
  ~IMessageFilterUI() = default;
};

// A font the manager owns.
struct TSFont {
  HFONT handle = nullptr;  // owned
  std::wstring face;
  int size = 0;            // pixels
  bool bold = false;
  bool underline = false;
  bool italic = false;
  TEXTMETRICW metrics = {};
  ~TSFont() {
    if (handle != nullptr) ::DeleteObject(handle);
  }
};

// TSAnimationManager lives inside every skinned window (TSWindowImplBase).
// It owns the window's control tree, paints it off screen, turns mouse and
// keyboard messages into control events, keeps focus, hover, capture and
// control timers, and sends notifications to the registered sinks.
class TSAnimationManager {
 public:
  TSAnimationManager();
  // Leaves the pre-message list and deletes the tree, fonts and timers.
  ~TSAnimationManager();

  TSAnimationManager(const TSAnimationManager&) = delete;
  TSAnimationManager& operator=(const TSAnimationManager&) = delete;

  // --- Binding and tree ---
  // Records the window (and its device context) this manager serves.
  void BindWindow(HWND hwnd);
  // The bound window, or null.
  HWND window() const { return hwnd_; }
  // Takes ownership of |root| as the tree; the previous root is queued for
  // deletion and the name and id maps start again from the new tree.
  bool AttachRoot(std::unique_ptr<TSControl> root);
  // The root control, or null.
  TSControl* root() const { return root_.get(); }
  // The control registered under a name or an id, or null.
  TSControl* ControlByName(const std::wstring& name) const;
  TSControl* ControlById(int id) const;
  // The topmost visible control under a client point, or null.
  TSControl* ControlAt(POINT point) const;
  // True when |control| is part of the tree under the root.
  bool Contains(const TSControl* control) const;
  // Records the names and non-zero ids of |control| and its subtree (an
  // existing entry is kept).
  void RegisterSubtree(TSControl* control);
  // A control is leaving the tree: drops every reference to it, including
  // every name and id entry that maps to it (whatever it is called now).
  void ForgetControl(TSControl* control);
  // Takes |control| (already out of the tree) and its subtree out of every
  // list, and deletes it when the window receives the WM_APP+1 that this
  // posts (or with the manager).
  void QueueForDeletion(std::unique_ptr<TSControl> control);
  // The number of controls waiting for deletion.
  size_t QueuedCount() const { return deletionQueue_.size(); }

  // --- Notifications and filters ---
  // Registers a sink (once) and tells the tree it is ready. False when present already.
  bool AddNotifySink(INotify* sink);
  // True once a sink is registered: the tree has been told it is ready, and a
  // control that joins it later must run its set-up on joining.
  bool TreeReady() const { return !sinks_.empty(); }
  // Fills time and mouse point and calls every sink in order.
  void SendNotification(TSNotifyMsg& msg);
  // True while the tree is being laid out: a sink that edited the tree now
  // would break the containers' loops over their children.
  bool InLayout() const { return layingOut_ > 0; }
  // Keeps |msg| for delivery after the layout (on the WM_APP+2 this posts);
  // it is dropped when its sender is destroyed or leaves the tree meanwhile.
  void PostNotification(const TSNotifyMsg& msg);
  // The number of notifications waiting for delivery.
  size_t PostedCount() const { return posted_.size(); }
  bool AddFilter(IMessageFilterUI* filter);
  bool RemoveFilter(IMessageFilterUI* filter);

  // --- Focus and capture ---
  TSControl* FocusedControl() const { return focus_; }
  // Moves the control focus to |control| (null clears it).
  void FocusControl(TSControl* control, bool takeNativeFocus);
  // Moves the keyboard focus to the next (or previous) tab stop, wrapping.
  bool FocusNextTabStop(bool forward);
  void CaptureMouse();
  void ReleaseMouse();
  // Ends the right click of |control| now (releasing the mouse when no left
  // click holds it): for controls that open a modal menu on the press.
  void EndRightClick(TSControl* control);
  bool mouseCaptured() const { return captured_; }

  // --- Control timers ---
  // Starts (or restarts) timer |key| of |control|.
  bool StartTimer(TSControl* control, int key, int interval);
  // Stops timer |key| of |control|; key 8199 stops all of them.
  bool StopTimer(TSControl* control, int key);
  void StopAllTimers();
  static constexpr int kAllTimers = 8199;

  // --- Repainting and layout ---
  // Repaints |rect| of the window (at once for layered windows; while a
  // layered paint runs, once more right after it).
  void InvalidateRect(const RECT& rect);
  // Some control needs its layout re-applied at the next paint.
  void SetUpdateNeeded() { updateNeeded_ = true; }

  // --- Rolling text ---
  void StartRollingText(TSControl* control);
  void StopRollingText(TSControl* control);

  // --- Fonts, attribute sets, option groups ---
  TSFont* AddFont(const std::wstring& key, const std::wstring& face, int size, bool bold, bool underline,
                  bool italic);
  TSFont* GetFont(const std::wstring& key);
  TSFont* DefaultFont();
  // Shortcuts set by the skin's fonts marked default, defaultbold and defaultlink.
  void SetDefaultFont(TSFont* font) { defaultFont_ = font; }
  void SetBoldFont(TSFont* font) { boldFont_ = font; }
  void SetLinkFont(TSFont* font) { linkFont_ = font; }
  TSFont* BoldFont() const { return boldFont_; }
  TSFont* LinkFont() const { return linkFont_; }
  void AddAttributeSet(const std::wstring& name, const std::wstring& text) { attributeSets_[name] = text; }
  std::wstring GetAttributeSet(const std::wstring& name) const;
  void RemoveAttributeSet(const std::wstring& name) { attributeSets_.erase(name); }
  bool JoinGroup(int key, TSControl* control);
  const std::vector<TSControl*>* GroupMembers(int key) const;
  void LeaveGroup(int key, TSControl* control);
  void ClearGroups() { groups_.clear(); }

  // --- Window settings from the skin ---
  struct WindowSettings {
    SIZE initialSize = {0, 0};
    SIZE minInfo = {0, 0};
    SIZE maxInfo = {0, 0};
    RECT caption = {0, 0, 0, 0};
    SIZE roundCorner = {0, 0};
    std::wstring roundCornerImage;
    RECT sizeBox = {0, 0, 0, 0};
    int sizeBoxCorner = 0;
    bool layered = false;
    int layeredAlpha = 255;  // per cent; above 100 paints opaque
    bool focus = true;       // take the native focus when a control is focused
  };
  WindowSettings& settings() { return settings_; }

  // --- Messages ---
  // Offers one message of the bound window. True when handled; the window
  // then returns |result|.
  bool HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // Looks at a message of the thread before it is dispatched. True consumes it.
  bool PreTranslate(UINT message, WPARAM wParam);
  // The private message that deletes queued controls.
  static constexpr UINT kDeleteQueued = WM_APP + 1;
  // The private message that delivers the notifications kept during a layout.
  static constexpr UINT kDeliverPosted = WM_APP + 2;

  // --- The thread's message loop ---
  static void RunMessageLoop();
  static void AddPreMessage(TSAnimationManager* manager);
  static void RemovePreMessage(TSAnimationManager* manager);
  static std::vector<TSAnimationManager*>& PreMessageList();

  // --- Inspection ---
  TSControl* hoverControl() const { return hover_; }
  TSControl* clickControl() const { return click_; }
  POINT lastMouse() const { return lastMouse_; }
  HWND shownToolTip() const { return shownToolTip_; }
  size_t TimerCount() const { return timers_.size(); }
  // The rolling-text offset of |control|, or -1 when it does not roll.
  int RollingOffset(TSControl* control) const;
  // The native id of timer |key| of |control|, or -1.
  int NativeTimerId(TSControl* control, int key) const;
  // The off-screen DIB section kept between paints, or null.
  HBITMAP offscreenBitmap() const { return buffer_; }

 private:
  struct Timer {
    TSControl* control;
    int key;
    HWND hwnd;
    UINT id;
    int interval;
  };
  // A notification raised during a layout, with what tells whether its sender survived.
  struct PostedNotification {
    TSNotifyMsg msg;
    std::weak_ptr<char> life;
    bool inTree;
  };
  struct RollingText {
    TSControl* control;
    UINT id;
    int offset;
  };

  static bool PreTranslateMessage(const MSG& msg);
  // The next native timer id that no live timer or animation of this window holds.
  UINT NextTimerId();
  // True when a live timer or animation of this window holds |id|.
  bool TimerIdInUse(UINT id) const;
  void SendEvent(TSControl* to, int type, TSControl* sender, WPARAM wParam = 0, LPARAM lParam = 0,
                 wchar_t key = 0, WORD keyState = 0);
  static WORD KeyState();
  TSControl* OwnControlAt(POINT point) const;
  bool Owns(TSControl* control) const;
  void ApplySizeRegion();
  bool Paint();
  // Paints a layered window now; inside a paint it only asks for one more pass.
  void PaintLayered();
  // One pass of the layered painter.
  void PaintLayeredPass();
  // Deletes the queued controls (the WM_APP+1 handler).
  void DeleteQueued();
  // Sends the notifications kept during a layout (the WM_APP+2 handler).
  void DeliverPosted();
  // Places the root in |client| (or the dirty controls with null) as one layout.
  void LayOut(const RECT* client);
  void PrepareFrame(bool layered);
  void DropBuffer();
  // Makes the off-screen DC and 32-bit DIB of the client size; false when it cannot.
  bool CreateBuffer(const RECT& client);
  LRESULT HitTest(LPARAM lParam, bool& handled);
  void OnMouseMove(POINT point);
  bool OnMouseHover(POINT point);
  void OnMouseLeaveWindow();

  HWND hwnd_ = nullptr;
  HDC dc_ = nullptr;
  HDC bufferDc_ = nullptr;
  HBITMAP buffer_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  std::unique_ptr<TSControl> root_;
  std::map<std::wstring, TSControl*> names_;
  std::map<int, TSControl*> ids_;
  bool layoutPending_ = false;
  bool firstLayout_ = false;
  bool updateNeeded_ = false;
  bool focusNeeded_ = false;
  TSControl* hover_ = nullptr;
  TSControl* hoverTimer_ = nullptr;
  TSControl* click_ = nullptr;
  TSControl* rightClick_ = nullptr;
  TSControl* keyControl_ = nullptr;
  TSControl* focus_ = nullptr;
  bool captured_ = false;
  POINT lastMouse_ = {-1, -1};
  bool trackingClient_ = false;
  bool trackingNonClient_ = false;
  HWND toolTip_ = nullptr;
  HWND shownToolTip_ = nullptr;
  TOOLINFOW toolInfo_ = {};
  WindowSettings settings_;
  bool roundedRegion_ = false;
  HRGN imageRegion_ = nullptr;          // owned; a copy goes to the window on each size change
  std::wstring imageRegionSource_;      // the round-corner image |imageRegion_| was made from
  bool layeredPainting_ = false;        // a layered paint is running
  bool layeredDirty_ = false;           // invalidated while it ran: paint again after it
  bool deletionPosted_ = false;         // a WM_APP+1 is on its way
  int layingOut_ = 0;                   // layouts running now
  bool deliveryPosted_ = false;         // a WM_APP+2 is on its way
  std::vector<PostedNotification> posted_;
  std::vector<INotify*> sinks_;
  std::vector<IMessageFilterUI*> filters_;
  std::vector<Timer> timers_;
  std::vector<std::unique_ptr<TSControl>> deletionQueue_;
  std::vector<RollingText> rolling_;
  std::map<int, std::vector<TSControl*>> groups_;
  std::map<std::wstring, std::wstring> attributeSets_;
  std::map<std::wstring, std::unique_ptr<TSFont>> fonts_;
  TSFont* defaultFont_ = nullptr;
  TSFont* boldFont_ = nullptr;
  TSFont* linkFont_ = nullptr;
  UINT timerCounter_ = 4096;
};

}  // namespace Tessera
