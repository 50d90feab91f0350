// TSMenu, TSMenuElement and TSMenuWnd: pop-up menus and their entries.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/controls/Container.h"
#include "ui/controls/Option.h"
#include "ui/core/WindowWnd.h"

namespace Tessera {

// Type codes of the menu and its entries (TypeCode and CastTo).
enum TSMenuTypeCode {
  kTypeMenu = 2,
  kTypeMenuElement = 3,
};

class TSMenuElement;
class TSMenuWnd;

// TSMenu is the column of a menu window: it holds menu elements only (adding,
// inserting, moving or removing anything else fails) and asks for the size
// its visible elements need.
class TSMenu : public TSVerticalLayout {
 public:
  // The attributes of the class: none of its own, those of its base class.
  static const TSAttributeTable& Attributes();
  const TSAttributeTable& AttributeTable() const override { return Attributes(); }
  TSMenu() = default;
  // Clears its elements' pointers back to it before they go.
  ~TSMenu() override;

  // --- Type ---
  int TypeCode() const override { return kTypeMenu; }
  TSControl* CastTo(int code) override;

  // --- The child list (menu elements only) ---
  int IndexOfChild(const TSControl* control) const override;
  bool MoveChild(TSControl* control, int index) override;
  bool ReplaceChildAt(int index, TSControl* control) override;
  bool AddChild(TSControl* control) override;
  bool InsertChild(TSControl* control, int index) override;
  bool RemoveChild(TSControl* control) override;
  void RemoveAllChildren() override;
  // Inserts |element| at |index| (clamped).
  virtual bool InsertElement(TSMenuElement* element, int index);
  // Moves |element| to |index| (clamped); false when it is not here.
  virtual bool MoveElement(TSMenuElement* element, int index);

  // --- TSControl ---
  void DescribeAccess(TSAccessInfo& info) const override;
  // The size the visible elements need: the widest (with its side paddings)
  // and the sum of the heights (with their paddings and the child padding
  // between them), plus the inset; at least the fixed width across.
  SIZE GetFixedSize(SIZE available) const override;
};

// TSMenuElement is an entry of a menu. Menu elements nested in it form its
// sub-menu: they are never laid out, painted or hit here but shown in a
// TSMenuWnd that opens when the mouse enters the element or it is clicked.
// Clicking an element posts WM_COMMAND with its id to its command window; a
// click on an element without a sub-menu closes every open menu.
class TSMenuElement : public TSOption {
 public:
  // The attributes of the class: none of its own, those of its base class.
  static const TSAttributeTable& Attributes();
  const TSAttributeTable& AttributeTable() const override { return Attributes(); }
  TSMenuElement() = default;
  // Closes its sub-menu first.
  ~TSMenuElement() override;

  // --- Type ---
  int TypeCode() const override { return kTypeMenuElement; }
  TSControl* CastTo(int code) override;

  // --- Menu ---
  // True when a visible menu element is nested in it.
  bool HasSubMenu() const;
  // The nested menu elements, in order.
  std::vector<TSMenuElement*> NestedElements() const;
  // Opens the sub-menu beside the element's window; false when there is
  // nothing to show, one is open, or no window could be made.
  bool OpenSubMenu();
  // The open sub-menu, or null.
  TSMenuWnd* SubMenuWindow() const { return subMenuWindow_; }
  // The menu showing the element, or null.
  TSMenu* MenuLayout() const { return menuLayout_; }
  // The window that receives the element's WM_COMMAND: the one set, else
  // the window of its manager (an element placed in a skin); null without both.
  HWND CommandWindow() const;
  void SetCommandWindow(HWND hwnd) { commandWindow_ = hwnd; }
  // The size the element asks for in a menu: its fixed size, or where that
  // is 0 its normal text measured in its normal font plus the text padding.
  SIZE DesiredSize(SIZE available) const;

  // --- TSControl ---
  void DescribeAccess(TSAccessInfo& info) const override;
  TSControl* Find(TSFindVisitor visitor, void* data, unsigned flags) override;
  void Paint(HDC dc, const RECT& area) override;
  void Place(int l, int t, int r, int b) override;
  void OnMouseEnter(TSEvent& event) override;
  void OnLButtonUp(TSEvent& event) override;

 private:
  TSMenuWnd* subMenuWindow_ = nullptr;  // deletes itself when its window is gone
  TSMenu* menuLayout_ = nullptr;        // set while a TSMenu holds the element
  HWND commandWindow_ = nullptr;        // receives WM_COMMAND; not owned

  friend class TSMenu;
  friend class TSMenuWnd;
};

// TSMenuWnd is one open menu: a top-most pop-up with a paint manager of its
// own whose root is a TSMenu. A sub-menu borrows the nested elements of its
// parent element and hands them back when it ends; a top-level menu builds
// its menu from a skin source. Every open menu window is in one list, in
// opening order. Escape closes one level, focus moving out of the menus
// closes them all. When its window is gone the object deletes itself.
class TSMenuWnd : public TSWindowImplBase {
 public:
  // The distance by which a sub-menu overlaps its parent menu.
  static constexpr int kOverlap = 6;

  // |owner| owns the window and receives the commands of a top-level menu.
  explicit TSMenuWnd(HWND owner);
  ~TSMenuWnd() override = default;

  // Opens a top-level menu built from the skin |source| (a SkinSource
  // |kind|) at the screen point |at|, with |attributes| applied to its menu.
  // |caller| (may be null) is set to the window and cleared when it ends.
  // Null when the source holds no menu or no window could be made.
  static TSMenuWnd* Open(HWND owner, const std::wstring& source, int kind, POINT at,
                         const std::wstring& attributes = std::wstring(), TSMenuWnd** caller = nullptr);

  // --- The open menus ---
  static const std::vector<TSMenuWnd*>& OpenMenus();
  // True when |hwnd| is the window of an open menu.
  static bool IsMenuWindow(HWND hwnd);
  // Asks every open menu to close (posted).
  static void CloseAll();
  // Destroys at once every open menu whose window |ancestor| owns, directly or not.
  static void CloseBelow(HWND ancestor);

  // The menu shown, or null.
  TSMenu* Menu() const { return menu_; }
  TSMenuElement* ParentElement() const { return parentElement_; }
  HWND OwnerWindow() const { return owner_; }

  // --- TSWindowWnd ---
  const wchar_t* ClassName() const override { return L"TSMenuWnd"; }
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnWindowGone(HWND hwnd) override;

  // --- TSWindowImplBase ---
  LRESULT OnCreate(UINT msg, WPARAM wp, LPARAM lp, bool& handled) override;
  LRESULT OnDestroy(UINT msg, WPARAM wp, LPARAM lp, bool& handled) override;
  LRESULT OnClose(UINT msg, WPARAM wp, LPARAM lp, bool& handled) override;
  LRESULT OnCommand(UINT msg, WPARAM wp, LPARAM lp, bool& handled) override;
  LRESULT OnKeyDown(UINT msg, WPARAM wp, LPARAM lp, bool& handled) override;
  LRESULT OnKillFocus(UINT msg, WPARAM wp, LPARAM lp, bool& handled) override;

 private:
  static std::vector<TSMenuWnd*>& List();
  // Opens the sub-menu of |element|; false (the object is the caller's to
  // delete) when no window could be made.
  bool OpenSub(TSMenuElement* element);
  // Creates the window (in the list while it exists); false on failure.
  bool CreateMenuWindow();
  // The work area of the monitor nearest to |hwnd|.
  static RECT WorkArea(HWND hwnd);
  // Gives the nested elements back to the parent element (once).
  void ReturnElements();
  // Leaves the list of open menus.
  void Unlist();

  HWND owner_;                           // not owned
  TSMenu* menu_ = nullptr;               // the manager's root
  POINT at_ = {0, 0};                    // where a top-level menu opens (screen)
  TSMenuElement* parentElement_ = nullptr;  // null for a top-level menu
  std::wstring source_;                  // a top-level menu's skin source
  int sourceKind_ = 0;                   // its SkinSource kind
  std::wstring attributes_;              // applied to a top-level menu
  TSMenuWnd** caller_ = nullptr;         // cleared when the window ends
  bool returned_ = false;                // the nested elements went back
  bool closing_ = false;                 // on its way out: its focus loss closes nothing
  bool live_ = false;                    // created: the object deletes itself
  bool gone_ = false;                    // the window is gone
  int depth_ = 0;                        // messages of this window being handled

  friend class TSMenuElement;
};

}  // namespace Tessera
