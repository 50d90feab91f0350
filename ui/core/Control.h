// TSControl: the base of every windowless control.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/core/Attributes.h"
#include "ui/core/Image.h"
#include "ui/core/Render.h"

namespace Tessera {

class TSAnimationManager;
class TSControl;

// --- Events ------------------------------------------------------------------------

// Event types a control receives (also the bit numbers of its dispatch mask).
enum TSEventType {
  kEventKeyDown = 1,
  kEventKeyUp = 2,
  kEventChar = 3,
  kEventSysKey = 4,
  kEventMouseMove = 5,
  kEventMouseLeave = 6,
  kEventMouseEnter = 7,
  kEventMouseHover = 8,
  kEventMouseWheel = 9,
  kEventLButtonDown = 10,
  kEventLButtonUp = 11,
  kEventRButtonDown = 12,
  kEventDoubleClick = 13,
  kEventContextMenu = 14,
  kEventKillFocus = 15,
  kEventSetFocus = 16,
  kEventSetCursor = 17,
  kEventTimer = 18,
  kEventActivate = 19,
};

// TSEvent is what a control's HandleEvent receives from the paint manager.
struct TSEvent {
  int type = 0;                      // TSEventType
  TSControl* sender = nullptr;       // see the event table
  TSControl* firstTarget = nullptr;  // filled by the first control that passes it on
  DWORD timestamp = 0;               // GetTickCount
  POINT mouse = {0, 0};              // client coordinates
  wchar_t key = 0;                   // key character
  WORD keyState = 0;                 // 1 right button, 2 left button, 4 Shift, 8 Ctrl, 0x20 Alt
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD reserved = 0;                // always 0
};

// Notification types raised by the library core.
enum TSNotifyType {
  kNotifyWindowReady = 1,
  kNotifyClick = 2,
  kNotifyMouseEnter = 3,
  kNotifyMouseHover = 4,
  kNotifyMouseLeave = 5,
  kNotifySetFocus = 7,
  kNotifyKillFocus = 8,
  kNotifyLButtonDown = 9,
  kNotifyLButtonUp = 10,
  kNotifyRButtonDown = 11,
  kNotifyContextMenu = 12,
};

// Notification types raised by the controls. They have no word in the
// `notify` attribute and are sent whatever its mask holds (SendNotify).
enum TSControlNotifyType {
  kNotifySelectChanged = 13,   // option or tab selected; wParam 1 selected, 0 deselected
  kNotifyReturn = 14,          // Enter pressed in an edit
  kNotifyArrowUp = 15,         // up arrow in an edit
  kNotifyArrowDown = 16,       // down arrow in an edit
  kNotifyCtrlReturn = 17,      // Ctrl+Enter in an edit
  kNotifyTextChanged = 18,     // an edit's text changed
  kNotifyTextFull = 19,        // an edit reached its length limit
  kNotifyActiveXCreated = 20,  // an ActiveX control was created
  kNotifyComboSelect = 22,     // a combo's selection changed
  kNotifyTabExpand = 24,       // a tab item's expand part was clicked
  kNotifySlide = 25,           // a slider's position changed
  kNotifySameItem = 26,        // the item already selected was chosen again
};

// Control flags (bits of the flags mask).
enum TSControlFlag {
  kFlagSetCursor = 1,
  kFlagEnterRollText = 2,
  kFlagTabStop = 3,
  kFlagFocusable = 4,
};

// State bits of a control.
enum TSControlState {
  kStateFocused = 1 << 0,
  kStateSelected = 1 << 1,
  kStateDisabled = 1 << 2,
  kStateHot = 1 << 3,
  kStatePushed = 1 << 4,
  kStateButtonHeld = 1 << 6,
};

// Position format bits (the "format" attribute).
enum TSFormatFlag {
  kFormatTop = 1 << 0,
  kFormatRight = 1 << 1,
  kFormatBottom = 1 << 2,
  kFormatTopmost = 1 << 3,  // painted after its siblings
  kFormatCenter = 1 << 4,   // centred across a stacked container
  kFormatVCenter = 1 << 5,  // centred down a stacked container
};

// Find flags.
enum TSFindFlag {
  kFindVisible = 1 << 0,     // skip invisible controls
  kFindEnabled = 1 << 1,     // skip disabled controls
  kFindHitTest = 1 << 2,     // the POINT at the start of |data| must be inside
  kFindTopFirst = 1 << 3,    // children from the last to the first
  kFindMeFirst = 0x80000000u,  // a container before its children
};

// Type codes answered by TypeCode and accepted by CastTo.
enum TSTypeCode {
  kTypeControl = 1,
  kTypeContainer = 4,
  kTypeRichEdit = 10,
  kTypeScrollbar = 11,
  kTypeActiveX = 15,
};

// What an accessibility client is told about one control (filled by
// DescribeAccess; the name and description come from the common attributes).
struct TSAccessInfo {
  long role = 0;          // a ROLE_SYSTEM_ value; 0 keeps the control out of the tree
  unsigned states = 0;    // STATE_SYSTEM_ bits the control adds to the common ones
  bool hasValue = false;  // the control has a value (even an empty one)
  std::wstring value;     // its value: an edit's text, a combo's choice, a position
  std::wstring action;    // the default action's name; empty when there is none

  // Describes editable text: its text is the value, except a password's, which is never told.
  void SetEditableText(bool readOnly, bool password, const std::wstring& text);
};

// Called by Find for every control that passes the flags.
typedef TSControl* (*TSFindVisitor)(TSControl* control, void* data);

// --- TSControl ---------------------------------------------------------------------

// TSControl holds what every windowless control shares: position and size
// rules, state, per-state colours, images and fonts, text, the event masks
// and the default reaction to every input event.
class TSControl {
 public:
  // Indices of the per-state arrays.
  enum TextState { kTextNormal, kTextHot, kTextPushed, kTextSelected, kTextDisabled, kTextStates };
  enum ImageState { kImgNormal, kImgHot, kImgPushed, kImgSelected, kImgFocused, kImgDisabled, kImgStates };

  TSControl();
  // Makes the manager forget this control first.
  virtual ~TSControl();

  TSControl(const TSControl&) = delete;
  TSControl& operator=(const TSControl&) = delete;

  // --- Geometry ---
  virtual int GetX() const { return position_.left; }
  virtual int GetY() const { return position_.top; }
  virtual int GetWidth() const { return position_.right - position_.left; }
  virtual int GetHeight() const { return position_.bottom - position_.top; }

  // --- Masks ---
  virtual bool TestFlag(int bit) const { return (flags_ >> bit & 1) != 0; }
  virtual void SetFlag(int bit, bool on) { SetBit(flags_, bit, on, 5); }
  virtual bool TestNotify(int bit) const { return (notify_ >> bit & 1) != 0; }
  virtual void SetNotify(int bit, bool on) { SetBit(notify_, bit, on, 27); }
  virtual bool TestDispatch(int bit) const { return (dispatch_ >> bit & 1) != 0; }
  virtual void SetDispatch(int bit, bool on) { SetBit(dispatch_, bit, on, 20); }

  // --- Type ---
  virtual int TypeCode() const { return kTypeControl; }
  virtual TSControl* CastTo(int code) { return code == TypeCode() ? this : nullptr; }
  // Appends |child| to this control's children; a plain control holds none and refuses.
  virtual bool AddChild(TSControl* child) {
    (void)child;
    return false;
  }

  // --- Search ---
  // Calls |visitor| on this control when it passes |flags|; containers search their children.
  virtual TSControl* Find(TSFindVisitor visitor, void* data, unsigned flags);

  // --- Events ---
  virtual void HandleEvent(TSEvent& event);
  virtual void OnMouseEnter(TSEvent& event);
  virtual void OnMouseHover(TSEvent& event);
  virtual void OnMouseLeave(TSEvent& event);
  virtual void OnMouseMove(TSEvent& event);
  virtual void OnMouseWheel(TSEvent& event);
  virtual void OnSetFocus(TSEvent& event);
  virtual void OnKillFocus(TSEvent& event);
  virtual void OnSetCursor(TSEvent& event);
  virtual void OnTimer(TSEvent& event);
  virtual void OnContextMenu(TSEvent& event);
  virtual void OnRButtonDown(TSEvent& event);
  virtual void OnLButtonDown(TSEvent& event);
  virtual void OnLButtonUp(TSEvent& event);
  virtual void OnDoubleClick(TSEvent& event);
  virtual void OnKeyDown(TSEvent& event);
  virtual void OnKeyUp(TSEvent& event);
  virtual void OnChar(TSEvent& event);
  virtual void OnSysKey(TSEvent& event);
  // The control is clicked or otherwise triggered; false when invisible or
  // disabled, or when a sink removed the control (the caller must not touch it).
  virtual bool Activate(TSEvent& event);

  // --- Painting ---
  // Draws an image description inside the control, clipped to the paint
  // rectangle; false when the image cannot be found.
  virtual bool DrawImage(HDC dc, const std::wstring& description, const std::wstring& modifiers = std::wstring());
  // Paints the part of the control inside |area|: background colour,
  // background image, state image, text, border.
  virtual void Paint(HDC dc, const RECT& area);
  virtual void PaintBackColor(HDC dc);
  virtual void PaintBackImage(HDC dc);
  virtual void PaintStateImage(HDC dc);
  virtual void PaintText(HDC dc);
  virtual void PaintBorder(HDC dc);
  // The part of the control painted last.
  const RECT& paintRect() const { return paintRect_; }

  // --- Layout ---
  virtual RECT GetPadding() const { return padding_; }
  virtual void SetPadding(int l, int t, int r, int b);
  // The size the control asks for when |available| is free; 0 means "stretch".
  virtual SIZE GetFixedSize(SIZE available) const {
    (void)available;
    return SIZE{fixedWidth_, fixedHeight_};
  }
  virtual RECT GetRect() const { return position_; }
  // Stores the rectangle (right and bottom raised to left and top when smaller).
  virtual void Place(int l, int t, int r, int b);
  virtual RECT GetCut() const { return cut_; }
  virtual void SetCut(int l, int t, int r, int b);

  // --- Visibility, tree, manager ---
  virtual bool IsVisible() const { return visible_ && shownByParent_; }
  virtual void SetVisible(bool visible);
  virtual bool IsShownByParent() const { return shownByParent_; }
  virtual void SetShownByParent(bool shown);
  virtual void SetParent(TSControl* parent) { parent_ = parent; }
  virtual TSControl* GetParent() const { return parent_; }
  virtual int GetFixedWidth() const { return fixedWidth_; }
  virtual void SetFixedWidth(int width);
  virtual int GetFixedHeight() const { return fixedHeight_; }
  virtual void SetFixedHeight(int height);
  virtual int GetFixedX() const { return fixedX_; }
  virtual void SetFixedX(int x);
  virtual int GetFixedY() const { return fixedY_; }
  virtual void SetFixedY(int y);
  virtual int GetMinWidth() const { return minWidth_; }
  virtual void SetMinWidth(int value);
  virtual int GetMaxWidth() const { return maxWidth_; }
  virtual void SetMaxWidth(int value);
  virtual int GetMinHeight() const { return minHeight_; }
  virtual void SetMinHeight(int value);
  virtual int GetMaxHeight() const { return maxHeight_; }
  virtual void SetMaxHeight(int value);
  virtual bool IsEnabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);
  virtual TSAnimationManager* GetManager() const { return manager_; }
  virtual void Attach(TSAnimationManager* manager) { manager_ = manager; }
  // The tree is complete and a notification sink is registered.
  virtual void OnTreeReady() {}
  virtual bool IsFloat() const { return float_; }
  virtual void SetFloat(bool on) { float_ = on; }
  virtual bool IsAbsoluteFloat() const { return absoluteFloat_; }
  virtual void SetAbsoluteFloat(bool on) { absoluteFloat_ = on; }
  virtual bool IsRelativeFloat() const { return relativeFloat_; }
  virtual void SetRelativeFloat(bool on) { relativeFloat_ = on; }

  // --- Text and identity ---
  virtual std::wstring GetToolTip() const { return tooltip_; }
  virtual void SetToolTip(const std::wstring& text) { tooltip_ = text; }
  virtual std::wstring GetText() const { return text_; }
  virtual void SetText(const std::wstring& text);
  virtual std::wstring GetName() const { return name_; }
  virtual void SetName(const std::wstring& name) { name_ = name; }
  virtual int GetId() const { return id_; }
  virtual void SetId(int id) { id_ = id; }
  // Applies one skin attribute through the class's attribute table; unknown
  // names are ignored.
  void SetAttribute(const std::wstring& name, const std::wstring& value);
  // The attributes this class adds to no base: those of every control.
  static const TSAttributeTable& Attributes();
  // The table of the control's own class (chained to its bases' tables).
  virtual const TSAttributeTable& AttributeTable() const { return Attributes(); }
  virtual bool IsFocused() const { return focused_; }
  // Asks the manager to focus this control (taking the native focus).
  virtual void SetFocus();
  virtual std::wstring GetUserData() const { return userData_; }
  virtual void SetUserData(const std::wstring& data) { userData_ = data; }
  virtual int GetTag() const { return tag_; }
  virtual void SetTag(int tag) { tag_ = tag; }
  virtual wchar_t GetShortcut() const { return shortcut_; }
  virtual void SetShortcut(wchar_t c) { shortcut_ = c; }
  virtual void SetTextColor(int state, DWORD argb);
  virtual DWORD GetTextColor(int state) const { return textColors_[state]; }
  virtual void SetNativeWindow(HWND hwnd) { nativeWindow_ = hwnd; }
  // A rich edit that takes the Tab key itself answers true.
  virtual bool wantsTab() const { return false; }
  // Offers a keyboard message to an embedded object's accelerators (ActiveX hosts).
  virtual void TranslateAccelerator(const MSG&) {}
  // A token that expires when this control is destroyed (made on first use).
  std::weak_ptr<char> LifeToken() const;

  // --- Accessibility ---
  // Role, value, extra states and default action for accessibility clients.
  virtual void DescribeAccess(TSAccessInfo& info) const;
  // Performs the default action the way a click does; false when there is none.
  virtual bool DoAccessAction();
  // A native window whose own accessible object (|object|: OBJID_WINDOW or
  // OBJID_CLIENT) is this control's one child, or null.
  virtual HWND AccessWindow(LONG& object) const {
    (void)object;
    return nullptr;
  }
  // The name given by the `accname` attribute (empty when none).
  const std::wstring& accName() const { return accName_; }
  void SetAccName(const std::wstring& name);
  // The control's number among all controls of the process: clients find it
  // by the child id -accessId() in events, for the control's whole life.
  long accessId() const { return accessId_; }
  // Tells accessibility clients of a change (an EVENT_OBJECT_ value).
  void NotifyAccess(DWORD event);

  // --- Helpers ---
  // Asks the manager to repaint the topmost layout-dirty ancestor's rectangle.
  void Invalidate();
  // Marks the parent (or this control without one) for layout at the next paint.
  void RequestLayout();
  // Marks the parent's parent for layout.
  void RequestParentLayout();
  // Marks this control itself for layout at the next paint.
  void SetLayoutDirty();
  // Applies name="value" pairs separated by single spaces.
  void ApplyAttributes(const std::wstring& text);

  // --- State (read by the manager and containers) ---
  unsigned state() const { return state_; }
  void set_state(unsigned state) { state_ = state; }
  bool layoutDirty() const { return layoutDirty_; }
  HWND nativeWindow() const { return nativeWindow_; }
  int tooltipDelay() const { return tooltipDelay_; }
  bool hasBeenHover() const { return hasBeenHover_; }
  bool captures() const { return capture_; }
  bool isCaption() const { return caption_; }
  bool customToolTip() const { return customToolTip_; }
  unsigned textStyle() const { return textStyle_; }
  unsigned format() const { return format_; }
  const std::wstring& imageOverrides() const { return imageOverrides_; }
  void set_imageOverrides(const std::wstring& text) { imageOverrides_ = text; }
  const std::wstring& backImage(int state) const { return backImages_[state]; }
  const std::wstring& stateImage(int state) const { return stateImages_[state]; }
  DWORD backColor(int state) const { return backColors_[state]; }
  DWORD borderColor() const { return borderColor_; }
  int borderSize() const { return borderSize_; }
  SIZE roundCorner() const { return roundCorner_; }
  const std::wstring& font(int state) const { return fonts_[state]; }
  RECT textPadding(int state) const { return textPaddings_[state]; }
  int rowHeight() const { return rowHeight_; }

 protected:
  // Passes |event| to the parent when its dispatch bit is set.
  void PassToParent(TSEvent& event);
  // Raises notification |type| through the manager when its notify bit is
  // set. False when a sink destroyed this control or took it out of the tree:
  // the caller must not touch it any more.
  bool Notify(int type, WPARAM wParam = 0, LPARAM lParam = 0);
  // Raises notification |type| through the manager whatever the notify mask
  // holds: for the types that have no word in the `notify` attribute. False
  // as for Notify.
  bool SendNotify(int type, WPARAM wParam = 0, LPARAM lParam = 0);
  static void SetBit(unsigned& mask, int bit, bool on, int bits);
  bool Inside(const POINT& p) const;
  // The parsed form of |description| with |modifiers| over it, kept for the
  // next paints (the text is the key, so a changed attribute is parsed anew).
  const ImageDescription& ParsedImage(const std::wstring& description, const std::wstring& modifiers);

  std::wstring imageOverrides_;
  std::wstring fonts_[kTextStates];
  DWORD textColors_[kTextStates] = {0xFF000000, 0, 0, 0, 0};
  RECT textPaddings_[kTextStates] = {};
  std::wstring backImages_[kImgStates];
  std::wstring stateImages_[kImgStates];
  DWORD backColors_[kImgStates] = {};
  unsigned textStyle_ = 0;
  int rowHeight_ = 0;
  unsigned format_ = 0;
  int id_ = 0;
  int tag_ = 0;
  std::wstring userData_;
  wchar_t shortcut_ = 0;
  std::wstring name_;
  std::wstring text_;
  std::wstring tooltip_;
  bool htmlText_ = false;
  bool spaceReturn_ = false;
  bool capture_ = false;
  bool caption_ = false;
  bool customToolTip_ = false;
  bool float_ = false;
  bool relativeFloat_ = false;
  bool absoluteFloat_ = false;
  bool focused_ = false;
  bool enabled_ = true;
  RECT padding_ = {};
  int fixedX_ = 0;
  int fixedY_ = 0;
  int fixedWidth_ = 0;
  int fixedHeight_ = 0;
  int minWidth_ = 0;
  int minHeight_ = 0;
  int maxWidth_ = 0;
  int maxHeight_ = 0;
  bool visible_ = true;
  bool shownByParent_ = true;
  RECT paintRect_ = {};
  RECT position_ = {};
  RECT cut_ = {};
  DWORD borderColor_ = 0;
  int borderSize_ = 1;
  TSControl* parent_ = nullptr;
  bool layoutDirty_ = false;
  TSAnimationManager* manager_ = nullptr;
  unsigned flags_ = 1u << kFlagFocusable;
  unsigned notify_ = 0;
  unsigned dispatch_ = 0;
  unsigned state_ = 0;
  HWND nativeWindow_ = nullptr;
  int tooltipDelay_ = 0;
  bool hasBeenHover_ = false;
  SIZE roundCorner_ = {0, 0};
  mutable std::shared_ptr<char> life_;  // the LifeToken's owner; freed with the control
  std::wstring accName_;                // "accname": the name told to accessibility clients
  long accessId_;                       // see accessId()

 private:
  // One parsed image description and the texts it was parsed from.
  struct ParsedEntry {
    std::wstring description;
    std::wstring modifiers;
    ImageDescription parsed;
  };
  std::vector<ParsedEntry> parsedImages_;  // a few, the oldest replaced first
  size_t nextParsed_ = 0;                  // the entry replaced when the list is full
  // The round-corner clip kept between paints, and what it was made for.
  UniqueGdiObject roundRegion_;
  RECT roundRegionRect_ = {};
  SIZE roundRegionSize_ = {};
  // A region that receives the DC's clip while a round corner is painted.
  UniqueGdiObject savedClip_;
  // The normal image with the overrides' items over it, and what it was made from.
  std::wstring mergedBase_;
  std::wstring mergedOverrides_;
  std::wstring merged_;

  friend class TSAnimationManager;
};

// TSControlWatch tells whether a control survived a call that may remove it:
// notification sinks run synchronously and may delete the control that
// raised the notification, or take it out of the tree.
class TSControlWatch {
 public:
  // Starts watching |control| (null is never said to stay).
  explicit TSControlWatch(const TSControl* control);
  // True while the control lives and, when it was in its manager's tree at
  // the start, is still there.
  bool Stays() const;

 private:
  std::weak_ptr<char> life_;
  const TSControl* control_;
  TSAnimationManager* manager_;  // read at the start: the control may be gone later
  bool inTree_;
};

// --- Attribute value parsing (shared by controls and the skin builder) ---------------

// Leading decimal digits (with an optional sign); 0 when there are none.
int ParseInt(const std::wstring& text);
// "#AARRGGBB" or "AARRGGBB" (hexadecimal; the leading "#" optional).
DWORD ParseColor(const std::wstring& text);
// Four integers separated by single characters; what cannot be parsed stays 0.
RECT ParseRect(const std::wstring& text);
// True only for the exact text "true".
inline bool ParseBool(const std::wstring& text) { return text == L"true"; }

}  // namespace Tessera
