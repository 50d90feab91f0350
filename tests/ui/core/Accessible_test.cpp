// Tests of the accessible objects: a skinned window of real controls read
// and worked through Active Accessibility, in the window's own process.
#include "ui/core/Accessible.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/TestControls.h"
#include "tests/support/TestSupport.h"
#include "ui/controls/Combo.h"
#include "ui/controls/Container.h"
#include "ui/controls/Edit.h"
#include "ui/controls/Option.h"
#include "ui/controls/Progress.h"
#include "ui/controls/Tab.h"
#include "ui/controls/Tags.h"
#include "ui/core/SkinBuilder.h"

namespace Tessera {
namespace {

using kimzu_test::PumpMessages;
using test::TestWindow;

// Owns one COM reference.
template <typename T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(T* p) : p_(p) {}
  // Gives back exactly the one reference this Ref owns, then forgets it, so a second Reset does
  // nothing.
  ~Ref() { Reset(); }
  // Copying is forbidden: two Refs holding one pointer would each call Release for a single
  // reference.
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  // Moving hands the pointer over and empties the source, so only the new owner ever releases it.
  Ref(Ref&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  Ref& operator=(Ref&& other) noexcept {
    // The self-move check is needed because otherwise Reset would release the very pointer that is
    // about to be kept.
    if (this != &other) {
      Reset();
      p_ = other.p_;
      other.p_ = nullptr;
    }
    return *this;
  }
  void Reset() {
    if (p_ != nullptr) p_->Release();
    p_ = nullptr;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  // Releases whatever is held before handing out the slot, so passing out() to a COM out-parameter
  // never leaks the old reference; a call that writes nothing leaves the Ref empty.
  T** out() {
    Reset();
    return &p_;
  }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// Child ids travel as VT_I4 variants; CHILDID_SELF asks an object about itself rather than about
// one of its children.
VARIANT Self() {
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = CHILDID_SELF;
  return v;
}

// The same variant with any child id: Children passes positions from 1, and Object passes a
// negated access id.
VARIANT Child(long id) {
  VARIANT v = Self();
  v.lVal = id;
  return v;
}

// Takes ownership of |text| and frees it; the length comes from SysStringLen, so embedded nulls
// survive, and a null string reads as empty.
std::wstring Take(BSTR text) {
  std::wstring out = text != nullptr ? std::wstring(text, ::SysStringLen(text)) : std::wstring();
  ::SysFreeString(text);
  return out;
}

// The HRESULT is dropped: a failed call leaves |text| null, which reads as an empty name, so an
// expected empty string cannot tell a failure from an empty answer; Value, Description and Action
// share this.
std::wstring Name(IAccessible* object) {
  BSTR text = nullptr;
  object->get_accName(Self(), &text);
  return Take(text);
}

std::wstring Value(IAccessible* object) {
  BSTR text = nullptr;
  object->get_accValue(Self(), &text);
  return Take(text);
}

std::wstring Description(IAccessible* object) {
  BSTR text = nullptr;
  object->get_accDescription(Self(), &text);
  return Take(text);
}

std::wstring Action(IAccessible* object) {
  BSTR text = nullptr;
  object->get_accDefaultAction(Self(), &text);
  return Take(text);
}

// Answers -1 when the call fails or the role is not a VT_I4, so a failure never matches a
// ROLE_SYSTEM constant.
long Role(IAccessible* object) {
  VARIANT v;
  ::VariantInit(&v);
  if (FAILED(object->get_accRole(Self(), &v)) || v.vt != VT_I4) return -1;
  return v.lVal;
}

// -1 has every bit set, so a failed read fails the clear-bits check of any case whose clear mask
// is not zero.
long State(IAccessible* object) {
  VARIANT v;
  ::VariantInit(&v);
  if (FAILED(object->get_accState(Self(), &v)) || v.vt != VT_I4) return -1;
  return v.lVal;
}

// The object a VARIANT carries (VT_DISPATCH), or null.
Ref<IAccessible> FromVariant(VARIANT& v) {
  // The variant is cleared in every case, dropping its own dispatch reference; the Ref keeps the
  // one QueryInterface added. A VT_I4 child id or VT_EMPTY yields an empty Ref.
  Ref<IAccessible> out;
  if (v.vt == VT_DISPATCH && v.pdispVal != nullptr) {
    v.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(out.out()));
  }
  ::VariantClear(&v);
  return out;
}

// Every child object of |parent|, through get_accChild with positions.
std::vector<Ref<IAccessible>> Children(IAccessible* parent) {
  // Positions run from 1 to count because 0 is CHILDID_SELF.
  std::vector<Ref<IAccessible>> out;
  long count = 0;
  if (FAILED(parent->get_accChildCount(&count))) return out;
  for (long i = 1; i <= count; ++i) {
    IDispatch* dispatch = nullptr;
    // A failed or null child still takes a slot, an empty Ref, so index i-1 always matches
    // position i and callers can assert on each index.
    if (FAILED(parent->get_accChild(Child(i), &dispatch)) || dispatch == nullptr) {
      out.emplace_back();
      continue;
    }
    Ref<IAccessible> child;
    // QueryInterface adds a reference of its own, so the dispatch reference from get_accChild is
    // released at once.
    dispatch->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(child.out()));
    dispatch->Release();
    out.push_back(std::move(child));
  }
  return out;
}

// Tab items 11-13 name controls 50-52 in controlid, and only 50 starts visible; 21 has no text,
// tooltip or notify, 35 starts hidden and 36 disabled. The tests depend on these ids and on widths
// such as button 22's 50.
const char kSkin[] =
    "<Window size=\"400,200\"><VerticalLayout>"
    "<HorizontalLayout height=\"40\">"
    "<TabCtrl id=\"10\" width=\"180\" group=\"7\">"
    "<TabItem id=\"11\" width=\"60\" controlid=\"50\" text=\"one\"/>"
    "<TabItem id=\"12\" width=\"60\" controlid=\"51\" accname=\"二\" tooltip=\"the second\"/>"
    "<TabItem id=\"13\" width=\"60\" controlid=\"52\" tooltip=\"third\"/>"
    "</TabCtrl>"
    "<Control id=\"20\" width=\"30\" notify=\"click\" tooltip=\"最大化\"/>"
    "<Control id=\"21\" width=\"30\"/>"
    "<Button id=\"22\" width=\"50\" text=\"Go\" tooltip=\"Start it\" shortcut=\"g\"/>"
    "</HorizontalLayout>"
    "<HorizontalLayout height=\"30\">"
    "<Edit id=\"30\" width=\"80\" accname=\"搜索\" text=\"abc\"/>"
    "<Edit id=\"31\" width=\"60\" password=\"true\" readonly=\"true\" text=\"secret\"/>"
    "<Combo id=\"32\" width=\"60\" accname=\"kind\"><ComboElement text=\"书名\" height=\"20\"/>"
    "<ComboElement text=\"作者\" height=\"20\"/></Combo>"
    "<Option id=\"33\" width=\"40\" text=\"check\"/>"
    "<Label id=\"34\" width=\"40\" text=\"hello\"/>"
    "<Button id=\"35\" width=\"40\" text=\"hidden\" visible=\"false\"/>"
    "<Button id=\"36\" width=\"40\" text=\"off\" enabled=\"false\"/>"
    "</HorizontalLayout>"
    "<Progress id=\"40\" height=\"10\"/>"
    "<Control id=\"50\"/><Control id=\"51\" visible=\"false\"/><Control id=\"52\" visible=\"false\"/>"
    "</VerticalLayout></Window>";

// A shown window built from kSkin, with its sink registered.
class AccessWindow {
 public:
  // CoInitialize here is balanced by CoUninitialize in the destructor, so each test gets its own
  // COM setup.
  AccessWindow() {
    ::CoInitialize(nullptr);
    hwnd_ = window_.Create(nullptr, L"access", WS_POPUP, 0, 40, 60, 400, 200);
    TSSkinBuilder builder(ControlTags());
    window_.manager().AttachRoot(builder.BuildSkinFromText(&window_.manager(), nullptr, kSkin, ""));
    // The sink is registered so that Sent sees the notifications recorded by window_.
    window_.manager().AddNotifySink(&window_);
    // Tab 11 is selected before the window is shown, so the tests know which tab starts SELECTED
    // and what the tab list's selection is.
    static_cast<TSTabItem*>(Control(11)->CastTo(kTypeTabItem))->SetSelected(true);
    ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    ::UpdateWindow(hwnd_);
    // Pumping lets the first paint run, and locations and hit tests depend on the layout it makes.
    PumpMessages();
  }
  // Destroys the window only if a test has not already done so, pumps its last messages, and only
  // then balances CoInitialize.
  ~AccessWindow() {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    PumpMessages();
    ::CoUninitialize();
  }
  AccessWindow(const AccessWindow&) = delete;
  AccessWindow& operator=(const AccessWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  TestWindow& window() { return window_; }
  TSAnimationManager& manager() { return window_.manager(); }
  TSControl* Control(int id) { return manager().ControlById(id); }

  // The client object, as a client in any process gets it.
  Ref<IAccessible> Client() {
    // OBJID_CLIENT is a negative constant, hence the DWORD cast; on failure the Ref stays empty,
    // which tests catch with ASSERT_TRUE.
    Ref<IAccessible> client;
    ::AccessibleObjectFromWindow(hwnd_, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                 reinterpret_cast<void**>(client.out()));
    return client;
  }
  // The object of the control with |id|, found by its event child id.
  Ref<IAccessible> Object(int id) {
    Ref<IAccessible> client = Client();
    TSControl* control = Control(id);
    Ref<IAccessible> out;
    // Empty when there is no client object or no control with |id|.
    if (!client || control == nullptr) return out;
    IDispatch* dispatch = nullptr;
    // Events name a control by its negated access id, so the same id handed to get_accChild finds
    // its object; the event test resolves those ids the same way.
    if (SUCCEEDED(client->get_accChild(Child(-control->accessId()), &dispatch)) && dispatch != nullptr) {
      dispatch->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(out.out()));
      dispatch->Release();
    }
    return out;
  }
  // The screen point at the centre of control |id|.
  POINT CentreOf(int id) {
    const RECT r = Control(id)->GetRect();
    // An integer centre in client coordinates: a rect of {240, 0, 290, 40} gives (265, 20), which
    // is then moved to screen coordinates, the form accHitTest takes.
    POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ::ClientToScreen(hwnd_, &p);
    return p;
  }
  int Sent(int type, TSControl* sender) const {
    int n = 0;
    for (size_t i = 0; i < window_.notifications.size(); ++i) {
      // notifications and senders are parallel vectors, so entry i counts only when both its type
      // and its sender match.
      n += window_.notifications[i] == type && window_.senders[i] == sender ? 1 : 0;
    }
    return n;
  }

 private:
  TestWindow window_;
  HWND hwnd_ = nullptr;
};

TEST(Accessible, NothingIsMadeUntilAClientAsks) {
  AccessWindow w;
  // No accessibility object exists until the first client request makes it.
  EXPECT_EQ(nullptr, w.manager().accessibilityIfMade());
  Ref<IAccessible> client = w.Client();
  ASSERT_TRUE(client);
  ASSERT_NE(nullptr, w.manager().accessibilityIfMade());
  // Other object ids are the system's: the window object is not ours.
  Ref<IAccessible> window;
  ASSERT_EQ(S_OK, ::AccessibleObjectFromWindow(w.hwnd(), static_cast<DWORD>(OBJID_WINDOW), IID_IAccessible,
                                               reinterpret_cast<void**>(window.out())));
  // Only the client object is answered by this code; the window object comes from the system and
  // is a different pointer.
  EXPECT_NE(static_cast<void*>(window.get()), static_cast<void*>(client.get()));
}

TEST(Accessible, TheClientListsTheMeaningfulVisibleControlsWithRolesAndNames) {
  AccessWindow w;
  Ref<IAccessible> client = w.Client();
  ASSERT_TRUE(client);
  EXPECT_EQ(ROLE_SYSTEM_CLIENT, Role(client.get()));
  EXPECT_EQ(L"access", Name(client.get()));
  // Layouts, the undecorated control 21 and the plain controls 50-52 are
  // left out; the hidden button too.
  struct Expected {
    long role;
    const wchar_t* name;
  };
  // The order follows the skin. 31 has neither accname nor a text it may tell, because its text is
  // a password, and 36 is listed although it is disabled.
  const Expected expected[] = {
      {ROLE_SYSTEM_PAGETABLIST, L""},    {ROLE_SYSTEM_PUSHBUTTON, L"最大化"}, {ROLE_SYSTEM_PUSHBUTTON, L"Go"},
      {ROLE_SYSTEM_TEXT, L"搜索"},        {ROLE_SYSTEM_TEXT, L""},              {ROLE_SYSTEM_COMBOBOX, L"kind"},
      {ROLE_SYSTEM_CHECKBUTTON, L"check"}, {ROLE_SYSTEM_STATICTEXT, L"hello"},   {ROLE_SYSTEM_PUSHBUTTON, L"off"},
      {ROLE_SYSTEM_PROGRESSBAR, L""},
  };
  std::vector<Ref<IAccessible>> children = Children(client.get());
  // The count must match first, or the index loop below would pair the wrong entries.
  ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), children.size());
  for (size_t i = 0; i < children.size(); ++i) {
    ASSERT_TRUE(children[i]) << i;
    EXPECT_EQ(expected[i].role, Role(children[i].get())) << i;
    EXPECT_EQ(expected[i].name, Name(children[i].get())) << i;
    // Every child names the client as its parent.
    IDispatch* parent = nullptr;
    ASSERT_EQ(S_OK, children[i]->get_accParent(&parent)) << i;
    Ref<IAccessible> parentObject;
    parent->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(parentObject.out()));
    parent->Release();
    EXPECT_EQ(ROLE_SYSTEM_CLIENT, Role(parentObject.get())) << i;
  }
  // The tab list holds its three tabs, named by accname, text or tooltip;
  // their inner parts are not objects of their own.
  std::vector<Ref<IAccessible>> tabs = Children(children[0].get());
  ASSERT_EQ(3u, tabs.size());
  const wchar_t* tabNames[] = {L"one", L"二", L"third"};
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(tabs[i]);
    EXPECT_EQ(ROLE_SYSTEM_PAGETAB, Role(tabs[i].get()));
    EXPECT_EQ(tabNames[i], Name(tabs[i].get()));
    long count = -1;
    EXPECT_EQ(S_OK, tabs[i]->get_accChildCount(&count));
    EXPECT_EQ(0, count);
  }
  // The client's parent is the system's window object.
  IDispatch* windowObject = nullptr;
  // This parent reference is not held in a Ref, so it is released by hand.
  EXPECT_EQ(S_OK, client->get_accParent(&windowObject));
  ASSERT_NE(nullptr, windowObject);
  windowObject->Release();
}

TEST(Accessible, NamesValuesDescriptionsAndActions) {
  AccessWindow w;
  struct Case {
    int id;
    const wchar_t* name;
    const wchar_t* value;
    const wchar_t* description;
    const wchar_t* action;
  };
  const Case cases[] = {
      {22, L"Go", L"", L"Start it", L"Press"},    // text, then the tooltip as description
      {20, L"最大化", L"", L"", L"Press"},          // the tooltip names it: no description
      {12, L"二", L"", L"the second", L"Switch"},  // accname first
      {30, L"搜索", L"abc", L"", L""},              // an edit's text is its value
      {31, L"", L"", L"", L""},                    // a password is never told
      {32, L"kind", L"书名", L"", L"Open"},         // the combo's value is its choice
      {33, L"check", L"", L"", L"Check"},
      {40, L"", L"0%", L"", L""},
  };
  for (const Case& c : cases) {
    Ref<IAccessible> object = w.Object(c.id);
    ASSERT_TRUE(object) << c.id;
    EXPECT_EQ(c.name, Name(object.get())) << c.id;
    EXPECT_EQ(c.value, Value(object.get())) << c.id;
    EXPECT_EQ(c.description, Description(object.get())) << c.id;
    EXPECT_EQ(c.action, Action(object.get())) << c.id;
  }
  // The keyboard shortcut, where a control has one.
  BSTR shortcut = nullptr;
  // The skin's shortcut "g" is told as Alt+G.
  EXPECT_EQ(S_OK, w.Object(22)->get_accKeyboardShortcut(Self(), &shortcut));
  EXPECT_EQ(L"Alt+G", Take(shortcut));
  // Reset to null first, so a null after the S_FALSE call shows the callee wrote nothing.
  shortcut = nullptr;
  EXPECT_EQ(S_FALSE, w.Object(20)->get_accKeyboardShortcut(Self(), &shortcut));
  EXPECT_EQ(nullptr, shortcut);
  // Changes are read live.
  w.Control(30)->SetText(L"x");
  w.Control(22)->SetAccName(L"Start");
  static_cast<TSProgress*>(w.Control(40)->CastTo(kTypeProgress))->SetValue(40);
  EXPECT_EQ(L"x", Value(w.Object(30).get()));
  EXPECT_EQ(L"Start", Name(w.Object(22).get()));
  // SetValue(40) reads back as "40%", the same form as the starting "0%".
  EXPECT_EQ(L"40%", Value(w.Object(40).get()));
}

TEST(Accessible, StatesFollowTheControls) {
  AccessWindow w;
  struct Case {
    int id;
    long set;    // bits that must be set
    long clear;  // bits that must be clear
  };
  const Case cases[] = {
      {11, STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSABLE, STATE_SYSTEM_UNAVAILABLE},
      {12, STATE_SYSTEM_SELECTABLE, STATE_SYSTEM_SELECTED},
      {36, STATE_SYSTEM_UNAVAILABLE, STATE_SYSTEM_FOCUSABLE},
      {31, STATE_SYSTEM_READONLY | STATE_SYSTEM_PROTECTED, 0},
      {30, STATE_SYSTEM_FOCUSABLE, STATE_SYSTEM_READONLY | STATE_SYSTEM_PROTECTED | STATE_SYSTEM_FOCUSED},
      {33, 0, STATE_SYSTEM_CHECKED},
      {32, STATE_SYSTEM_COLLAPSED | STATE_SYSTEM_HASPOPUP, STATE_SYSTEM_EXPANDED},
      {34, 0, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_INVISIBLE},
  };
  for (const Case& c : cases) {
    // A fresh object per case; the fixed masks are checked independently, so an unexpected extra
    // bit outside them is allowed.
    const long state = State(w.Object(c.id).get());
    EXPECT_EQ(c.set, state & c.set) << c.id;
    EXPECT_EQ(0, state & c.clear) << c.id;
  }
  // Checked, focused, hot, pressed, hidden: as the control is now.
  Ref<IAccessible> check = w.Object(33);
  static_cast<TSOption*>(w.Control(33)->CastTo(kTypeOption))->SetSelected(true);
  EXPECT_EQ(STATE_SYSTEM_CHECKED, State(check.get()) & STATE_SYSTEM_CHECKED);
  EXPECT_EQ(L"Uncheck", Action(check.get()));
  w.Control(30)->SetFocus();
  EXPECT_EQ(STATE_SYSTEM_FOCUSED, State(w.Object(30).get()) & STATE_SYSTEM_FOCUSED);
  TSControl* button = w.Control(22);
  // set_state writes the hot and pushed bits directly, without any mouse messages.
  button->set_state(button->state() | kStateHot | kStatePushed);
  EXPECT_EQ(STATE_SYSTEM_HOTTRACKED | STATE_SYSTEM_PRESSED,
            State(w.Object(22).get()) & (STATE_SYSTEM_HOTTRACKED | STATE_SYSTEM_PRESSED));
  // The label's object is kept across SetVisible(false), so it can still be asked after the
  // control is hidden; it then reports INVISIBLE.
  Ref<IAccessible> label = w.Object(34);
  w.Control(34)->SetVisible(false);
  EXPECT_EQ(STATE_SYSTEM_INVISIBLE, State(label.get()) & STATE_SYSTEM_INVISIBLE);
  // Hidden, it leaves its parent's list.
  std::vector<Ref<IAccessible>> children = Children(w.Client().get());
  // Hidden controls are dropped from the list, so no child of the client carries the label's text.
  for (const auto& child : children) EXPECT_NE(L"hello", Name(child.get()));
}

TEST(Accessible, LocationsAndHitTestsUseScreenCoordinatesAndFindTheDeepestObject) {
  AccessWindow w;
  Ref<IAccessible> client = w.Client();
  Ref<IAccessible> button = w.Object(22);
  long x = 0, y = 0, cx = 0, cy = 0;
  ASSERT_EQ(S_OK, button->accLocation(&x, &y, &cx, &cy, Self()));
  RECT rect = w.Control(22)->GetRect();
  ::MapWindowPoints(w.hwnd(), nullptr, reinterpret_cast<POINT*>(&rect), 2);
  EXPECT_EQ(rect.left, x);
  EXPECT_EQ(rect.top, y);
  // 50 is button 22's width in the skin.
  EXPECT_EQ(50, cx);
  EXPECT_EQ(rect.bottom - rect.top, cy);
  // From the client, a point on the second tab (over its inner text part)
  // answers the tab itself, through the tab list.
  const POINT tab = w.CentreOf(12);
  VARIANT hit;
  ::VariantInit(&hit);
  ASSERT_EQ(S_OK, client->accHitTest(tab.x, tab.y, &hit));
  Ref<IAccessible> found = FromVariant(hit);
  ASSERT_TRUE(found);
  EXPECT_EQ(L"二", Name(found.get()));
  // The object itself answers CHILDID_SELF; outside it answers nothing.
  ::VariantInit(&hit);
  // FromVariant cleared the earlier result, so hit is re-initialised before each further call.
  ASSERT_EQ(S_OK, found->accHitTest(tab.x, tab.y, &hit));
  EXPECT_EQ(VT_I4, hit.vt);
  EXPECT_EQ(CHILDID_SELF, hit.lVal);
  ::VariantInit(&hit);
  // rect still holds button 22's screen rect, so one pixel inside its top-left corner lies outside
  // the tab: S_FALSE and an empty variant.
  EXPECT_EQ(S_FALSE, found->accHitTest(rect.left + 1, rect.top + 1, &hit));
  EXPECT_EQ(VT_EMPTY, hit.vt);
  // A point on undecorated control 21 answers the client itself.
  const POINT bare = w.CentreOf(21);
  ::VariantInit(&hit);
  // Control 21 has no object of its own, so the point falls through to the client, which answers
  // CHILDID_SELF as a VT_I4 rather than as a dispatch.
  ASSERT_EQ(S_OK, client->accHitTest(bare.x, bare.y, &hit));
  EXPECT_EQ(VT_I4, hit.vt);
  EXPECT_EQ(CHILDID_SELF, hit.lVal);
}

TEST(Accessible, FocusAndSelectionAnswerTheFocusedControlAndTheSelectedTab) {
  AccessWindow w;
  Ref<IAccessible> client = w.Client();
  w.Control(30)->SetFocus();
  VARIANT focus;
  ::VariantInit(&focus);
  ASSERT_EQ(S_OK, client->get_accFocus(&focus));
  Ref<IAccessible> focused = FromVariant(focus);
  ASSERT_TRUE(focused);
  EXPECT_EQ(L"搜索", Name(focused.get()));
  // Object 10 is the tab list; AccessWindow selected tab 11, so its selection starts as "one".
  Ref<IAccessible> tabs = w.Object(10);
  VARIANT selection;
  ::VariantInit(&selection);
  ASSERT_EQ(S_OK, tabs->get_accSelection(&selection));
  Ref<IAccessible> selected = FromVariant(selection);
  ASSERT_TRUE(selected);
  EXPECT_EQ(L"one", Name(selected.get()));
  // Selecting through the object switches the tab as a click does.
  ASSERT_EQ(S_OK, w.Object(13)->accSelect(SELFLAG_TAKESELECTION, Self()));
  // Pumping first lets any posted work of the selection finish before the selection is read again.
  PumpMessages();
  ::VariantInit(&selection);
  ASSERT_EQ(S_OK, tabs->get_accSelection(&selection));
  selected = FromVariant(selection);
  EXPECT_EQ(L"third", Name(selected.get()));
}

TEST(Accessible, DefaultActionsTakeTheClicksPath) {
  AccessWindow w;
  // A plain clickable control reports its click, from the window's queue.
  ASSERT_EQ(S_OK, w.Object(20)->accDoDefaultAction(Self()));
  // Zero before the pump and one after: the click is posted and runs only when the window's
  // messages are handled.
  EXPECT_EQ(0, w.Sent(kNotifyClick, w.Control(20)));
  PumpMessages();
  EXPECT_EQ(1, w.Sent(kNotifyClick, w.Control(20)));
  // A tab becomes the selected one, as clicked.
  w.window().notifications.clear();
  // Both parallel vectors are cleared together, so Sent keeps pairing type i with sender i.
  w.window().senders.clear();
  ASSERT_EQ(S_OK, w.Object(12)->accDoDefaultAction(Self()));
  PumpMessages();
  TSTabItem* second = static_cast<TSTabItem*>(w.Control(12)->CastTo(kTypeTabItem));
  EXPECT_EQ(1, w.Sent(kNotifyClick, second));
  EXPECT_TRUE(second->IsSelected());
  EXPECT_EQ(second, static_cast<TSTabCtrl*>(w.Control(10)->CastTo(kTypeTabCtrl))->SelectedItem());
  // The tab list itself reports the change of selection, exactly once.
  EXPECT_EQ(1, w.Sent(kNotifySelectChanged, w.Control(10)));
  // An option is checked, and unchecked again.
  TSOption* option = static_cast<TSOption*>(w.Control(33)->CastTo(kTypeOption));
  ASSERT_EQ(S_OK, w.Object(33)->accDoDefaultAction(Self()));
  PumpMessages();
  EXPECT_TRUE(option->IsSelected());
  // The same action run a second time toggles the option back off.
  ASSERT_EQ(S_OK, w.Object(33)->accDoDefaultAction(Self()));
  PumpMessages();
  EXPECT_FALSE(option->IsSelected());
  // The combo opens its list, which is told as a list of items, and closes it.
  TSCombo* combo = static_cast<TSCombo*>(w.Control(32)->CastTo(kTypeCombo));
  Ref<IAccessible> comboObject = w.Object(32);
  ASSERT_EQ(S_OK, comboObject->accDoDefaultAction(Self()));
  PumpMessages();
  // The drop window exists only while the list is open; its being null after the second action
  // shows the same action closes the list.
  ASSERT_NE(nullptr, combo->DropWindow());
  EXPECT_EQ(STATE_SYSTEM_EXPANDED, State(comboObject.get()) & STATE_SYSTEM_EXPANDED);
  EXPECT_EQ(L"Close", Action(comboObject.get()));
  std::vector<Ref<IAccessible>> list = Children(comboObject.get());
  // While open, the combo's one child is the list, whose children are its two ComboElements.
  ASSERT_EQ(1u, list.size());
  ASSERT_TRUE(list[0]);
  EXPECT_EQ(ROLE_SYSTEM_LIST, Role(list[0].get()));
  std::vector<Ref<IAccessible>> items = Children(list[0].get());
  ASSERT_EQ(2u, items.size());
  EXPECT_EQ(ROLE_SYSTEM_LISTITEM, Role(items[1].get()));
  EXPECT_EQ(L"作者", Name(items[1].get()));
  ASSERT_EQ(S_OK, comboObject->accDoDefaultAction(Self()));
  PumpMessages();
  EXPECT_EQ(nullptr, combo->DropWindow());
  // No action: a label has none; a disabled button cannot be pressed.
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, w.Object(34)->accDoDefaultAction(Self()));
  // The disabled button refuses with E_FAIL, and even after pumping it has sent no click.
  EXPECT_EQ(E_FAIL, w.Object(36)->accDoDefaultAction(Self()));
  PumpMessages();
  EXPECT_EQ(0, w.Sent(kNotifyClick, w.Control(36)));
}

// client and kept live outside the scope, so they can still be called after AccessWindow has
// destroyed the window and left.
TEST(Accessible, ObjectsOfRemovedControlsAndOfADestroyedWindowAnswerNotConnected) {
  Ref<IAccessible> client;
  Ref<IAccessible> kept;
  {
    AccessWindow w;
    client = w.Client();
    Ref<IAccessible> button = w.Object(22);
    Ref<IAccessible> tab = w.Object(12);
    ASSERT_TRUE(client && button && tab);
    kept = w.Object(30);
    // The button's parent, taken as a container, is what removes it.
    TSContainer* row = static_cast<TSContainer*>(w.Control(22)->GetParent()->CastTo(kTypeContainer));
    ASSERT_TRUE(row->RemoveChild(w.Control(22)));
    BSTR text = nullptr;
    // Once its control is removed, every call on the object answers CO_E_OBJNOTCONNECTED and
    // writes no output.
    EXPECT_EQ(CO_E_OBJNOTCONNECTED, button->get_accName(Self(), &text));
    EXPECT_EQ(nullptr, text);
    long count = 0;
    EXPECT_EQ(CO_E_OBJNOTCONNECTED, button->get_accChildCount(&count));
    EXPECT_EQ(CO_E_OBJNOTCONNECTED, button->accDoDefaultAction(Self()));
    long x, y, cx, cy;
    EXPECT_EQ(CO_E_OBJNOTCONNECTED, button->accLocation(&x, &y, &cx, &cy, Self()));
    VARIANT v;
    ::VariantInit(&v);
    EXPECT_EQ(CO_E_OBJNOTCONNECTED, button->get_accRole(Self(), &v));
    IDispatch* parent = nullptr;
    EXPECT_EQ(CO_E_OBJNOTCONNECTED, button->get_accParent(&parent));
    // The others stay.
    EXPECT_EQ(L"二", Name(tab.get()));
    // The tree is destroyed with the window.
    ::DestroyWindow(w.hwnd());
    // After DestroyWindow the other objects are disconnected too; the destructor then finds no
    // window and skips its own DestroyWindow.
    EXPECT_EQ(CO_E_OBJNOTCONNECTED, tab->get_accName(Self(), &text));
  }
  // The window object is gone too: the kept objects still answer, safely.
  BSTR text = nullptr;
  EXPECT_EQ(CO_E_OBJNOTCONNECTED, client->get_accName(Self(), &text));
  long count = 0;
  EXPECT_EQ(CO_E_OBJNOTCONNECTED, client->get_accChildCount(&count));
  VARIANT v;
  ::VariantInit(&v);
  EXPECT_EQ(CO_E_OBJNOTCONNECTED, client->accHitTest(0, 0, &v));
  EXPECT_EQ(CO_E_OBJNOTCONNECTED, kept->get_accValue(Self(), &text));
}

// Events -------------------------------------------------------------------------------

// Records the events of one window through an out-of-context hook.
class EventLog {
 public:
  // target_ and events_ are static because the WinEvent callback gets no context pointer, so only
  // one log may record at a time, and each new log resets them.
  explicit EventLog(HWND hwnd) {
    target_ = hwnd;
    events_.clear();
    // Every event id of this process, with thread 0 meaning all its threads, out of context, so
    // events arrive through the message queue and not when they are raised.
    hook_ = ::SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, &EventLog::Record, ::GetCurrentProcessId(), 0,
                              WINEVENT_OUTOFCONTEXT);
  }
  ~EventLog() {
    if (hook_ != nullptr) ::UnhookWinEvent(hook_);
  }
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;
  bool hooked() const { return hook_ != nullptr; }

  struct Event {
    DWORD event;
    LONG object;
    LONG child;
  };
  // The events seen so far (after pumping the queue that delivers them).
  const std::vector<Event>& Seen() {
    // Out-of-context events come as messages, so the queue is pumped before the list is read.
    PumpMessages(3);
    return events_;
  }
  // The name of the object that the |index|th event of type |event| names.
  std::wstring NameOf(DWORD event, int index = 0) {
    for (const Event& e : Seen()) {
      // index counts down across events of the matching type only, so index 0 picks the first of
      // that type.
      if (e.event != event || index-- > 0) continue;
      IAccessible* object = nullptr;
      VARIANT child;
      ::VariantInit(&child);
      // Resolves the event's ids back to an object, as a client would. The two markers differ, so
      // a failed expectation shows whether resolving failed or no event matched.
      if (FAILED(::AccessibleObjectFromEvent(target_, static_cast<DWORD>(e.object), static_cast<DWORD>(e.child),
                                             &object, &child)) ||
          object == nullptr) {
        return L"(unresolved)";
      }
      BSTR text = nullptr;
      object->get_accName(child, &text);
      object->Release();
      return Take(text);
    }
    return L"(none)";
  }
  int Count(DWORD event) {
    int n = 0;
    for (const Event& e : Seen()) n += e.event == event ? 1 : 0;
    return n;
  }

 private:
  static void CALLBACK Record(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
    // Keeps only events for the client object of the target window; events for the window object
    // or for other windows of the process are dropped.
    if (hwnd == target_ && object == static_cast<LONG>(OBJID_CLIENT)) events_.push_back(Event{event, object, child});
  }
  static HWND target_;
  static std::vector<Event> events_;
  HWINEVENTHOOK hook_ = nullptr;
};

HWND EventLog::target_ = nullptr;
std::vector<EventLog::Event> EventLog::events_;

TEST(Accessible, ChangesAreToldWithIdsThatFindTheControl) {
  AccessWindow w;
  EventLog log(w.hwnd());
  ASSERT_TRUE(log.hooked());
  w.Control(30)->SetFocus();
  // The focus event's ids resolve to the edit, named by its accname.
  EXPECT_EQ(L"搜索", log.NameOf(EVENT_OBJECT_FOCUS));
  // A tab switched: its state changes and it is the list's selection.
  ASSERT_EQ(S_OK, w.Object(13)->accDoDefaultAction(Self()));
  PumpMessages();
  EXPECT_EQ(L"third", log.NameOf(EVENT_OBJECT_SELECTION));
  EXPECT_GE(log.Count(EVENT_OBJECT_STATECHANGE), 2);  // the old tab and the new one
  w.Control(34)->SetText(L"bye");
  // The label's name is its text, so the name change resolves to the new text.
  EXPECT_EQ(L"bye", log.NameOf(EVENT_OBJECT_NAMECHANGE));
  w.Control(30)->SetText(L"typed");
  // An edit's text is its value, so a value change is raised, while the object still resolves by
  // its accname.
  EXPECT_EQ(L"搜索", log.NameOf(EVENT_OBJECT_VALUECHANGE));
  w.Control(35)->SetVisible(true);
  // 35 started hidden and 36 visible, so showing one and hiding the other each raise an event that
  // resolves to that control's text.
  EXPECT_EQ(L"hidden", log.NameOf(EVENT_OBJECT_SHOW));
  w.Control(36)->SetVisible(false);
  EXPECT_EQ(L"off", log.NameOf(EVENT_OBJECT_HIDE));
  // A layout-only container that hides is a reorder of its parent object.
  const int reorders = log.Count(EVENT_OBJECT_REORDER);
  w.Control(22)->GetParent()->SetVisible(false);
  EXPECT_EQ(reorders + 1, log.Count(EVENT_OBJECT_REORDER));
}

}  // namespace
}  // namespace Tessera
