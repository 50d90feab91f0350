// TSCombo, TSComboElement and TSComboWnd: a drop-down list of options.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/controls/Container.h"
#include "ui/controls/Option.h"
#include "ui/core/WindowWnd.h"

namespace Tessera {

// Type codes of the combo and its items (TypeCode and CastTo).
enum TSComboTypeCode {
  kTypeCombo = 16,
  kTypeComboElement = 17,
};

// The combo's own notification besides kNotifyComboSelect and kNotifySameItem.
enum TSComboNotifyType {
  kNotifyDropDown = 21,  // the drop-down opened
};

class TSComboElement;
class TSComboWnd;

// TSCombo shows the text of its current item and, when pressed, opens a
// TSComboWnd below itself listing every item. The items are kept apart from
// the container's children: they are never laid out, painted or searched in
// the combo's window, and while the drop-down is open they belong to the
// drop-down's paint manager. Choosing an item reports kNotifyComboSelect
// (wParam new index, lParam old index), choosing the current one again
// kNotifySameItem (both the index).
class TSCombo : public TSContainer {
 public:
  // The option group of the items while the drop-down shows them.
  static constexpr int kDropGroup = 100;

  TSCombo() = default;
  // Closes the drop-down, then destroys the items it owns.
  ~TSCombo() override;

  // --- Type ---
  int TypeCode() const override { return kTypeCombo; }
  TSControl* CastTo(int code) override;

  // --- Items ---
  int ItemCount() const { return static_cast<int>(items_.size()); }
  // The item at |index|, or null.
  TSComboElement* ItemAt(int index) const;
  // The index of |item|, or -1.
  int ItemIndex(const TSControl* item) const;
  int CurrentIndex() const { return currentIndex_; }
  // Makes the item at |index| (past the end: the last) the current one.
  // False for a negative index, no items, or a hidden or disabled item.
  bool SelectItem(int index);

  // --- Drop-down ---
  // Opens the drop-down list below the combo; false when none could be made
  // or one is open already.
  bool OpenDropDown();
  // Destroys an open drop-down at once, handing the items back.
  void CloseDropDown();
  // The open drop-down, or null.
  TSComboWnd* DropWindow() const { return dropWindow_; }
  const std::wstring& DropBoxAttributes() const { return dropBoxAttributes_; }
  SIZE DropBoxSize() const { return dropBoxSize_; }
  SIZE DropBoxRoundCorner() const { return dropBoxRoundCorner_; }
  bool DropBoxLayered() const { return dropBoxLayered_; }

  // --- The child list: items go to the item list, anything else is a child ---
  bool AddChild(TSControl* control) override;
  bool InsertChild(TSControl* control, int index) override;
  bool RemoveChild(TSControl* control) override;
  void RemoveAllChildren() override;

  // --- TSControl ---
  void DescribeAccess(TSAccessInfo& info) const override;
  bool DoAccessAction() override;
  HWND AccessWindow(LONG& object) const override;
  // The activation opens the drop-down.
  bool Activate(TSEvent& event) override;
  void Attach(TSAnimationManager* manager) override;
  // Selects the first item when none is current.
  void OnTreeReady() override;
  void OnLButtonDown(TSEvent& event) override;
  void OnLButtonUp(TSEvent& event) override;
  void OnSetCursor(TSEvent& event) override;
  void OnKeyDown(TSEvent& event) override;
  // Paints the current item's text with the combo's own text settings.
  void PaintText(HDC dc) override;
  // The attributes this class adds to its base class's.
  static const TSAttributeTable& Attributes();
  const TSAttributeTable& AttributeTable() const override { return Attributes(); }

 private:
  // Puts |item| into the item list at |index| (clamped).
  bool InsertItem(TSComboElement* item, int index);
  // Takes the item at |at| out of the list; the current index follows.
  void EraseItem(int at);
  // The drop-down |window| is gone.
  void DropDownGone(TSComboWnd* window);
  // |item| is being destroyed while it is one of the items.
  void ItemDestroyed(TSComboElement* item);

  std::wstring dropBoxAttributes_;          // "dropbox": applied to the drop-down's list
  TSComboWnd* dropWindow_ = nullptr;        // deletes itself when its window is gone
  int currentIndex_ = -1;
  SIZE dropBoxSize_ = {0, 0};               // "dropboxsize"; 0 means computed
  SIZE dropBoxRoundCorner_ = {0, 0};        // "dropboxroundcorner"
  bool dropBoxLayered_ = false;             // "dropboxlayeredwindow"
  std::vector<TSComboElement*> items_;      // owned when the combo owns its children
  bool destroying_ = false;                 // in the destructor: nothing is repainted
  bool refocusOnClose_ = false;             // focused when the list opened: the focus comes back

  friend class TSComboElement;
  friend class TSComboWnd;
};

// TSComboElement is an option that lives in a combo's item list. In the open
// drop-down the mouse highlights it (selects it within the drop-down's group)
// and a click makes it the combo's current item and closes the list.
class TSComboElement : public TSOption {
 public:
  // The attributes of the class: none of its own, those of its base class.
  static const TSAttributeTable& Attributes();
  const TSAttributeTable& AttributeTable() const override { return Attributes(); }
  // Passes the wheel on to its parent (the drop-down's list scrolls).
  TSComboElement();
  // Leaves its combo's list.
  ~TSComboElement() override;

  // --- Type ---
  int TypeCode() const override { return kTypeComboElement; }
  TSControl* CastTo(int code) override;

  // The combo holding the item, or null.
  TSCombo* OwnerCombo() const { return owner_; }

  // --- TSControl ---
  void DescribeAccess(TSAccessInfo& info) const override;
  bool Activate(TSEvent& event) override;
  void OnMouseEnter(TSEvent& event) override;
  void OnMouseMove(TSEvent& event) override;

 private:
  // True while the item is shown by its combo's open drop-down.
  bool InDropDown() const;
  // Selects the item within the drop-down's group when it is hovered there.
  void HighlightOnHover(const POINT& mouse);
  // Back from the drop-down: no hover, press or focus of that window stays.
  void ReturnTo(TSCombo* combo);

  TSCombo* owner_ = nullptr;

  friend class TSCombo;
  friend class TSComboWnd;
};

// TSComboWnd is the drop-down of a combo: a top-most pop-up with a paint
// manager of its own whose root is a vertical list holding the combo's items
// (borrowed, never destroyed here). Keys move the highlight, F4 chooses the
// highlighted item, Escape and focus loss close it. When its window is gone
// the items are back with the combo and the object deletes itself.
class TSComboWnd : public TSWindowImplBase {
 public:
  // |layout| already carries the combo's "dropbox" attributes.
  TSComboWnd(TSCombo* owner, std::unique_ptr<TSVerticalLayout> layout);
  ~TSComboWnd() override = default;

  // Creates the window at |screen| owned by the combo's window and shows it
  // activated. False (and the object is the caller's to delete) when no
  // window could be made.
  bool Open(const RECT& screen);

  // The list (the manager's root once created).
  TSVerticalLayout* Layout() const { return layout_; }
  TSCombo* Owner() const { return owner_; }
  // The combo's current index when the list opened.
  int OpenedIndex() const { return openedIndex_; }
  // The index of the highlighted item, or -1.
  int Highlighted() const;
  // Highlights the item at |index| (when visible and enabled) and scrolls it into view.
  void Highlight(int index);

  // --- TSWindowWnd ---
  const wchar_t* ClassName() const override { return L"TSComboWnd"; }
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnWindowGone(HWND hwnd) override;

  // --- TSWindowImplBase ---
  LRESULT OnCreate(UINT msg, WPARAM wp, LPARAM lp, bool& handled) override;
  LRESULT OnDestroy(UINT msg, WPARAM wp, LPARAM lp, bool& handled) override;
  LRESULT OnKeyDown(UINT msg, WPARAM wp, LPARAM lp, bool& handled) override;
  LRESULT OnKillFocus(UINT msg, WPARAM wp, LPARAM lp, bool& handled) override;

 private:
  // Moves the highlight from the highlighted item |step| items on, skipping
  // hidden and disabled ones; stays when there is none that way.
  void Step(int step);
  // The first (|step| 1) or last (-1) item that can be highlighted.
  void HighlightEdge(int step);
  // Gives every item back to the combo (once).
  void ReturnItems();
  // |item| is being destroyed: it leaves the list.
  void ItemGone(TSComboElement* item);

  TSCombo* owner_;                                  // cleared when the window is gone
  TSVerticalLayout* layout_;                        // owned by |pendingLayout_|, then by the manager
  std::unique_ptr<TSVerticalLayout> pendingLayout_; // until WM_CREATE hands it to the manager
  int openedIndex_ = -1;
  bool returned_ = false;                           // the items went back
  bool live_ = false;                               // Open succeeded: the object deletes itself
  bool gone_ = false;                               // the window is gone
  int depth_ = 0;                                   // messages of this window being handled

  friend class TSCombo;
};

}  // namespace Tessera
