// Accessibility: a window's windowless controls as Active Accessibility
// objects, for screen readers, magnifiers and UI automation clients.
#include "ui/core/Accessible.h"

#include <algorithm>

#include "ui/core/AnimationManager.h"
#include "ui/core/Control.h"

namespace Tessera {

// Builds an accessibility tree on demand from the control tree and answers Active Accessibility
// calls from it. A control is an object when DescribeAccess gives it a nonzero role; roleless
// controls are skipped over, and controls inside a leaf role count as part of that leaf.
// TSAccessible answers one control, or the client area when its control is null. Each of its
// IAccessible methods first checks Connected, then maps the child id to a control with Resolve,
// then reads the control as it is now. TSAccessibility keeps one reference-counted object per
// control met plus the client object, and disconnects them when controls or the window go.
// RaiseAccessEvent reports changes with child id -accessId(), which Resolve maps back by searching
// the window's controls.
const wchar_t kAccessPress[] = L"Press";
const wchar_t kAccessSwitch[] = L"Switch";
const wchar_t kAccessCheck[] = L"Check";
const wchar_t kAccessUncheck[] = L"Uncheck";
const wchar_t kAccessSelect[] = L"Select";
const wchar_t kAccessOpen[] = L"Open";
const wchar_t kAccessClose[] = L"Close";
const wchar_t kAccessExecute[] = L"Execute";

namespace {

// Fills a fresh TSAccessInfo on every call, so roles, values and states are read at the time of
// each question; a role of 0 marks a control that is not an object of the tree.
TSAccessInfo Describe(TSControl* control) {
  TSAccessInfo info;
  control->DescribeAccess(info);
  return info;
}

// Collects the controls whose parent is the control in |data|'s first slot.
struct ChildSearch {
  TSControl* parent;
  std::vector<TSControl*> children;
};

// Find callback: collects the direct children of search->parent and skips the parent itself. It
// answers null for every control, so it reports no match; the collected list is the result.
TSControl* CollectDirect(TSControl* control, void* data) {
  auto* search = static_cast<ChildSearch*>(data);
  if (control != search->parent && control->GetParent() == search->parent) search->children.push_back(control);
  return nullptr;
}

// The controls directly under |control| (scroll bars included).
std::vector<TSControl*> DirectChildren(TSControl* control) {
  ChildSearch search{control, {}};
  control->Find(&CollectDirect, &search, 0);
  return search.children;
}

// Flattens the tree below |control| into objects. An invisible control is dropped along with
// everything under it. An object is added and not descended into, because its own children are
// listed when it is asked. A roleless control adds its children's objects instead. Example: a
// roleless panel holding a button and a label adds the button and the label.
void AddObjects(TSControl* control, std::vector<TSControl*>& out) {
  if (!control->IsVisible()) return;
  if (IsAccessible(control)) {
    out.push_back(control);
    return;
  }
  for (TSControl* child : DirectChildren(control)) AddObjects(child, out);
}

// Find callback that returns the control whose accessId() equals the long that |data| points to.
TSControl* HasAccessId(TSControl* control, void* data) {
  return control->accessId() == *static_cast<long*>(data) ? control : nullptr;
}

// True when |control| lies under |ancestor| (or is it).
bool Under(const TSControl* control, const TSControl* ancestor) {
  // Walks the parent chain starting at |control| itself, so a control counts as under itself.
  for (const TSControl* c = control; c != nullptr; c = c->GetParent()) {
    if (c == ancestor) return true;
  }
  return false;
}

// The nearest object of the tree at |control| or above it (null: the client).
// Roles whose objects have no children: what lies inside such a control
// (a tab's text part, a button's picture) is part of it.
bool Leaf(long role) {
  // Keeping this list consistent with ObjectAtOrAbove and AccessibleChildren matters: a leaf
  // reports no children, and every object found inside it is folded into the leaf.
  switch (role) {
    case ROLE_SYSTEM_PUSHBUTTON:
    case ROLE_SYSTEM_RADIOBUTTON:
    case ROLE_SYSTEM_CHECKBUTTON:
    case ROLE_SYSTEM_PAGETAB:
    case ROLE_SYSTEM_STATICTEXT:
    case ROLE_SYSTEM_TEXT:
    case ROLE_SYSTEM_LISTITEM:
    case ROLE_SYSTEM_MENUITEM:
    case ROLE_SYSTEM_PROGRESSBAR:
    case ROLE_SYSTEM_SLIDER:
    case ROLE_SYSTEM_SCROLLBAR:
    case ROLE_SYSTEM_GRAPHIC:
      return true;
    default:
      return false;
  }
}

// The object of the tree that stands for |control|: the nearest object at
// or above it, or the highest leaf above that (a leaf's insides are part of
// it). Null: the client object.
TSControl* ObjectAtOrAbove(TSControl* control) {
  // Walks up from |control|. The first control with a role is taken, and after that only leaf
  // roles replace it, so the highest leaf wins. Example: a static text inside a page tab inside a
  // non-leaf tab list gives the text, then the tab replaces it, and the list does not. A null
  // control gives null.
  TSControl* found = nullptr;
  for (TSControl* c = control; c != nullptr; c = c->GetParent()) {
    const long role = Describe(c).role;
    if (role != 0 && (found == nullptr || Leaf(role))) found = c;
  }
  return found;
}

// Roles that may report STATE_SYSTEM_FOCUSABLE, and only when the control is also focusable and
// enabled.
bool Interactive(long role) {
  switch (role) {
    case ROLE_SYSTEM_PUSHBUTTON:
    case ROLE_SYSTEM_RADIOBUTTON:
    case ROLE_SYSTEM_CHECKBUTTON:
    case ROLE_SYSTEM_PAGETAB:
    case ROLE_SYSTEM_TEXT:
    case ROLE_SYSTEM_COMBOBOX:
    case ROLE_SYSTEM_LISTITEM:
    case ROLE_SYSTEM_MENUITEM:
    case ROLE_SYSTEM_SLIDER:
      return true;
    default:
      return false;
  }
}

// A BSTR for |text|; S_FALSE and null for an empty text.
HRESULT Text(const std::wstring& text, BSTR* out) {
  // Empty text gives S_FALSE with a null BSTR, so an absent string and a failed allocation are not
  // confused.
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (text.empty()) return S_FALSE;
  *out = ::SysAllocString(text.c_str());
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}


}  // namespace

// --- The tree -----------------------------------------------------------------------

bool IsAccessible(TSControl* control) { return control != nullptr && Describe(control).role != 0; }

// Starts at the parent so a control is not its own parent. The answer may be a leaf higher up, and
// null means the client object.
TSControl* AccessibleParent(TSControl* control) {
  return control != nullptr ? ObjectAtOrAbove(control->GetParent()) : nullptr;
}

// A null parent lists the objects found from the manager's root, which are the client object's
// children. A leaf lists none, which matches ObjectAtOrAbove folding its insides into it.
std::vector<TSControl*> AccessibleChildren(TSAnimationManager* manager, TSControl* parent) {
  std::vector<TSControl*> out;
  if (parent == nullptr) {
    if (manager != nullptr && manager->root() != nullptr) AddObjects(manager->root(), out);
    return out;
  }
  if (Leaf(Describe(parent).role)) return out;
  for (TSControl* child : DirectChildren(parent)) AddObjects(child, out);
  return out;
}

// Uses the first non-empty source in this order: accName, then the text (only when the control has
// no value and is not an edit), then the tooltip, which may itself be empty.
std::wstring AccessibleName(TSControl* control) {
  if (!control->accName().empty()) return control->accName();
  // An edit's text is its value (or a password), never its name.
  const TSAccessInfo info = Describe(control);
  if (!info.hasValue && info.role != ROLE_SYSTEM_TEXT && !control->GetText().empty()) return control->GetText();
  return control->GetToolTip();
}

// Starts from the control's own reported states and adds the ones derived from the control's
// flags.
long AccessibleState(TSControl* control) {
  const TSAccessInfo info = Describe(control);
  long state = static_cast<long>(info.states);
  if (!control->IsVisible()) state |= STATE_SYSTEM_INVISIBLE;
  if (!control->IsEnabled()) state |= STATE_SYSTEM_UNAVAILABLE;
  if (Interactive(info.role) && control->TestFlag(kFlagFocusable) && control->IsEnabled()) {
    state |= STATE_SYSTEM_FOCUSABLE;
  }
  if (control->IsFocused()) state |= STATE_SYSTEM_FOCUSED;
  if (control->state() & kStateHot) state |= STATE_SYSTEM_HOTTRACKED;
  if (control->state() & kStatePushed) state |= STATE_SYSTEM_PRESSED;
  TSAnimationManager* manager = control->GetManager();
  // A visible control whose rectangle misses the client area is offscreen. Example: rect
  // {0,-40,100,-10} and client {0,0,800,600} do not intersect, so STATE_SYSTEM_OFFSCREEN is set.
  // GetRect is taken in client coordinates here, as accLocation also assumes.
  if (manager != nullptr && manager->window() != nullptr && control->IsVisible()) {
    RECT client;
    RECT shown;
    const RECT rect = control->GetRect();
    ::GetClientRect(manager->window(), &client);
    if (!::IntersectRect(&shown, &client, &rect)) state |= STATE_SYSTEM_OFFSCREEN;
  }
  return state;
}

// Reports nothing before the tree is ready or while the window is hidden, so clients do not get
// events for objects they cannot reach yet.
void RaiseAccessEvent(TSAnimationManager* manager, TSControl* control, DWORD event) {
  if (manager == nullptr || !manager->TreeReady()) return;
  const HWND hwnd = manager->window();
  if (hwnd == nullptr || !::IsWindowVisible(hwnd)) return;
  LONG child = CHILDID_SELF;
  // An object that ObjectAtOrAbove folds into a leaf above it is not reported on its own.
  if (control != nullptr && IsAccessible(control) && ObjectAtOrAbove(control) != control) {
    return;  // part of a leaf (a tab's text): the leaf tells its own changes
  }
  // For a roleless control, only show, hide and reorder pass. They become a reorder of the nearest
  // object above, or of the client object when AccessibleParent gives null.
  if (control != nullptr && !IsAccessible(control)) {
    // Layout only: what shows or hides is its objects, under its parent object.
    if (event != EVENT_OBJECT_SHOW && event != EVENT_OBJECT_HIDE && event != EVENT_OBJECT_REORDER) return;
    event = EVENT_OBJECT_REORDER;
    control = AccessibleParent(control);
  }
  // A negative id lets Resolve find the control by search. Both a null control and a null parent
  // object leave CHILDID_SELF, which is the client object.
  if (control != nullptr) child = -control->accessId();
  ::NotifyWinEvent(event, hwnd, OBJID_CLIENT, child);
}

// --- TSAccessible ---------------------------------------------------------------------

TSAccessible::TSAccessible(TSAnimationManager* manager, TSControl* control) : manager_(manager), control_(control) {}

// Clearing manager_ makes Connected false, so clients that still hold this object get
// CO_E_OBJNOTCONNECTED instead of reaching freed controls.
void TSAccessible::Disconnect() {
  manager_ = nullptr;
  control_ = nullptr;
}

// Also false once the window is destroyed, or when the control now belongs to another manager.
bool TSAccessible::Connected() const {
  if (manager_ == nullptr || manager_->window() == nullptr || !::IsWindow(manager_->window())) return false;
  return control_ == nullptr || control_->GetManager() == manager_;
}

// A single interface pointer serves IUnknown, IDispatch and IAccessible, because IAccessible
// derives from IDispatch.
STDMETHODIMP TSAccessible::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IAccessible) {
    *object = static_cast<IAccessible*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) TSAccessible::AddRef() { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }

// The object deletes itself at zero. refs_ starts at 1 for the reference that TSAccessibility
// keeps, so it lives at least until Forget or DisconnectAll.
STDMETHODIMP_(ULONG) TSAccessible::Release() {
  const LONG left = ::InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

// No type information, so IDispatch is only nominal; clients call the IAccessible methods
// directly.
STDMETHODIMP TSAccessible::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

STDMETHODIMP TSAccessible::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info != nullptr) *info = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP TSAccessible::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

STDMETHODIMP TSAccessible::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return E_NOTIMPL;
}

// Child ids: CHILDID_SELF is this object; a positive id is a 1-based position among the children
// computed now; a negative id is -accessId() of a control. Only a positive id finds its control by
// position, so positions can shift if the tree changes between calls.
HRESULT TSAccessible::Resolve(const VARIANT& child, Target& target) const {
  if (child.vt != VT_I4) return E_INVALIDARG;
  const long id = child.lVal;
  if (id == CHILDID_SELF) {
    target.control = control_;
    target.client = control_ == nullptr;
    return S_OK;
  }
  if (id > 0) {
    const std::vector<TSControl*> children = AccessibleChildren(manager_, control_);
    // Example: with two children, id 2 gives children[1], and id 3 gives E_INVALIDARG.
    if (static_cast<size_t>(id) > children.size()) return E_INVALIDARG;
    target.control = children[static_cast<size_t>(id - 1)];
    return S_OK;
  }
  // An event's id: any control of the window under this object.
  long wanted = -id;
  // Searches the whole window from its root, then keeps the match only if it is an object in its
  // own right (not folded into a leaf) and lies under this object; the client object accepts any
  // such control.
  TSControl* found = manager_->root() != nullptr ? manager_->root()->Find(&HasAccessId, &wanted, 0) : nullptr;
  if (found == nullptr || ObjectAtOrAbove(found) != found || (control_ != nullptr && !Under(found, control_))) {
    return E_INVALIDARG;
  }
  target.control = found;
  return S_OK;
}

// For another control, the variant holds a new reference from ObjectFor, which the caller owns. A
// null object, for example a control of another manager, is reported as E_OUTOFMEMORY.
HRESULT TSAccessible::ObjectVariant(TSControl* control, VARIANT* out) const {
  ::VariantInit(out);
  if (control == control_) {
    out->vt = VT_I4;
    out->lVal = CHILDID_SELF;
    return S_OK;
  }
  TSAccessibility* access = manager_->Accessibility();
  IAccessible* object = access != nullptr ? access->ObjectFor(control) : nullptr;
  if (object == nullptr) return E_OUTOFMEMORY;
  out->vt = VT_DISPATCH;
  out->pdispVal = object;
  return S_OK;
}

// The client object's parent is the window object that the system builds; a control's parent comes
// from AccessibleParent, and null there gives the client object.
STDMETHODIMP TSAccessible::get_accParent(IDispatch** parent) {
  if (parent == nullptr) return E_POINTER;
  *parent = nullptr;
  if (!Connected()) return CO_E_OBJNOTCONNECTED;
  if (control_ == nullptr) {
    // The window's own object, made by the system.
    return ::CreateStdAccessibleObject(manager_->window(), OBJID_WINDOW, IID_IDispatch,
                                       reinterpret_cast<void**>(parent));
  }
  IAccessible* object = manager_->Accessibility()->ObjectFor(AccessibleParent(control_));
  if (object == nullptr) return E_OUTOFMEMORY;
  *parent = object;
  return S_OK;
}

// A control that hosts a live native window reports exactly one child, which get_accChild answers
// for id 1 with that window's object.
STDMETHODIMP TSAccessible::get_accChildCount(long* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  if (!Connected()) return CO_E_OBJNOTCONNECTED;
  LONG object = OBJID_WINDOW;
  const HWND window = control_ != nullptr ? control_->AccessWindow(object) : nullptr;
  if (window != nullptr && ::IsWindow(window)) {
    *count = 1;
    return S_OK;
  }
  *count = static_cast<long>(AccessibleChildren(manager_, control_).size());
  return S_OK;
}

STDMETHODIMP TSAccessible::get_accChild(VARIANT child, IDispatch** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!Connected()) return CO_E_OBJNOTCONNECTED;
  // AccessWindow may change |kind|, which starts as OBJID_WINDOW, to name the object that the
  // native window is asked for.
  LONG kind = OBJID_WINDOW;
  const HWND window = control_ != nullptr ? control_->AccessWindow(kind) : nullptr;
  if (window != nullptr && ::IsWindow(window) && child.vt == VT_I4 && child.lVal == 1) {
    // A native window inside the control answers for itself.
    return ::AccessibleObjectFromWindow(window, static_cast<DWORD>(kind), IID_IDispatch,
                                        reinterpret_cast<void**>(object));
  }
  Target target;
  const HRESULT hr = Resolve(child, target);
  if (FAILED(hr)) return hr;
  // A child id must name a child here; CHILDID_SELF, and the client object, are answered as
  // E_INVALIDARG.
  if (target.client || target.control == control_) return E_INVALIDARG;
  IAccessible* found = manager_->Accessibility()->ObjectFor(target.control);
  if (found == nullptr) return E_OUTOFMEMORY;
  *object = found;
  return S_OK;
}

STDMETHODIMP TSAccessible::get_accName(VARIANT child, BSTR* name) {
  if (name == nullptr) return E_POINTER;
  *name = nullptr;
  if (!Connected()) return CO_E_OBJNOTCONNECTED;
  Target target;
  const HRESULT hr = Resolve(child, target);
  if (FAILED(hr)) return hr;
  if (target.client) {
    // The title is cut to 255 characters plus the terminator.
    wchar_t title[256] = {};
    ::GetWindowTextW(manager_->window(), title, 256);
    return Text(title, name);
  }
  return Text(AccessibleName(target.control), name);
}

STDMETHODIMP TSAccessible::get_accValue(VARIANT child, BSTR* value) {
  if (value == nullptr) return E_POINTER;
  *value = nullptr;
  if (!Connected()) return CO_E_OBJNOTCONNECTED;
  Target target;
  const HRESULT hr = Resolve(child, target);
  if (FAILED(hr)) return hr;
  // hasValue separates "no value" (S_FALSE) from an empty value. Text would turn an empty value
  // into S_FALSE, so an empty BSTR is made here instead.
  if (target.client) return S_FALSE;
  const TSAccessInfo info = Describe(target.control);
  if (!info.hasValue) return S_FALSE;
  if (info.value.empty()) {
    // An empty value is still a value (an empty edit).
    *value = ::SysAllocString(L"");
    return *value != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  return Text(info.value, value);
}

STDMETHODIMP TSAccessible::get_accDescription(VARIANT child, BSTR* description) {
  if (description == nullptr) return E_POINTER;
  *description = nullptr;
  if (!Connected()) return CO_E_OBJNOTCONNECTED;
  Target target;
  const HRESULT hr = Resolve(child, target);
  if (FAILED(hr)) return hr;
  if (target.client) return S_FALSE;
  // The tooltip, when the name came from elsewhere.
  const std::wstring tip = target.control->GetToolTip();
  // Gives no description when the tooltip is empty or is already the name, so a screen reader does
  // not read it twice.
  if (tip.empty() || AccessibleName(target.control) == tip) return S_FALSE;
  return Text(tip, description);
}

STDMETHODIMP TSAccessible::get_accRole(VARIANT child, VARIANT* role) {
  if (role == nullptr) return E_POINTER;
  ::VariantInit(role);
  if (!Connected()) return CO_E_OBJNOTCONNECTED;
  Target target;
  const HRESULT hr = Resolve(child, target);
  if (FAILED(hr)) return hr;
  role->vt = VT_I4;
  // The client object's role comes from the manager's settings, and a control's role from
  // DescribeAccess.
  role->lVal = target.client ? manager_->settings().accessRole : Describe(target.control).role;
  return S_OK;
}

STDMETHODIMP TSAccessible::get_accState(VARIANT child, VARIANT* state) {
  if (state == nullptr) return E_POINTER;
  ::VariantInit(state);
  if (!Connected()) return CO_E_OBJNOTCONNECTED;
  Target target;
  const HRESULT hr = Resolve(child, target);
  if (FAILED(hr)) return hr;
  state->vt = VT_I4;
  // The client object is always focusable and is invisible exactly when its window is.
  if (target.client) {
    const HWND hwnd = manager_->window();
    state->lVal = STATE_SYSTEM_FOCUSABLE;
    // Focused itself only while no control of it has the focus.
    if (::GetFocus() == hwnd && ObjectAtOrAbove(manager_->FocusedControl()) == nullptr) {
      state->lVal |= STATE_SYSTEM_FOCUSED;
    }
    if (!::IsWindowVisible(hwnd)) state->lVal |= STATE_SYSTEM_INVISIBLE;
    return S_OK;
  }
  state->lVal = AccessibleState(target.control);
  return S_OK;
}

STDMETHODIMP TSAccessible::get_accHelp(VARIANT, BSTR* help) {
  if (help == nullptr) return E_POINTER;
  *help = nullptr;
  // No help text or help topic is kept; they answer S_FALSE only when connected.
  return Connected() ? S_FALSE : CO_E_OBJNOTCONNECTED;
}

STDMETHODIMP TSAccessible::get_accHelpTopic(BSTR* file, VARIANT, long* topic) {
  if (file != nullptr) *file = nullptr;
  if (topic != nullptr) *topic = -1;
  return Connected() ? S_FALSE : CO_E_OBJNOTCONNECTED;
}

STDMETHODIMP TSAccessible::get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) {
  if (shortcut == nullptr) return E_POINTER;
  *shortcut = nullptr;
  if (!Connected()) return CO_E_OBJNOTCONNECTED;
  Target target;
  const HRESULT hr = Resolve(child, target);
  if (FAILED(hr)) return hr;
  if (target.client || target.control->GetShortcut() == 0) return S_FALSE;
  // Letters are upper-cased, so a shortcut of 'f' is told as "Alt+F"; other characters are kept
  // unchanged.
  wchar_t key = target.control->GetShortcut();
  if (key >= L'a' && key <= L'z') key = static_cast<wchar_t>(key - L'a' + L'A');
  return Text(std::wstring(L"Alt+") + key, shortcut);
}

STDMETHODIMP TSAccessible::get_accFocus(VARIANT* focus) {
  if (focus == nullptr) return E_POINTER;
  ::VariantInit(focus);
  if (!Connected()) return CO_E_OBJNOTCONNECTED;
  // The focused control is folded to its object, so the focus inside a tab is reported as the tab.
  TSControl* focused = ObjectAtOrAbove(manager_->FocusedControl());
  if (focused == nullptr) {
    // No control has the focus: the client object has it when the window does.
    if (control_ != nullptr || ::GetFocus() != manager_->window()) return S_FALSE;
    focus->vt = VT_I4;
    focus->lVal = CHILDID_SELF;
    return S_OK;
  }
  // A focus outside this object's subtree gives S_FALSE.
  if (control_ != nullptr && !Under(focused, control_)) return S_FALSE;
  return ObjectVariant(focused, focus);
}

STDMETHODIMP TSAccessible::get_accSelection(VARIANT* selection) {
  if (selection == nullptr) return E_POINTER;
  ::VariantInit(selection);
  if (!Connected()) return CO_E_OBJNOTCONNECTED;
  // The selected children (a tab list's current tab).
  std::vector<TSControl*> selected;
  for (TSControl* child : AccessibleChildren(manager_, control_)) {
    if (AccessibleState(child) & STATE_SYSTEM_SELECTED) selected.push_back(child);
  }
  if (selected.empty()) return S_FALSE;
  // Several selected children are refused, not reported as a collection.
  if (selected.size() > 1) return E_NOTIMPL;  // no control selects several
  return ObjectVariant(selected.front(), selection);
}

STDMETHODIMP TSAccessible::get_accDefaultAction(VARIANT child, BSTR* action) {
  if (action == nullptr) return E_POINTER;
  *action = nullptr;
  if (!Connected()) return CO_E_OBJNOTCONNECTED;
  Target target;
  const HRESULT hr = Resolve(child, target);
  if (FAILED(hr)) return hr;
  if (target.client) return S_FALSE;
  return Text(Describe(target.control).action, action);
}

// Focus and selection are separate. Selecting a selectable child that is not yet selected posts
// its default action, for example switching to a tab; one that is already selected is left as it
// is.
STDMETHODIMP TSAccessible::accSelect(long flags, VARIANT child) {
  if (!Connected()) return CO_E_OBJNOTCONNECTED;
  Target target;
  const HRESULT hr = Resolve(child, target);
  if (FAILED(hr)) return hr;
  if (target.client) {
    if (flags & SELFLAG_TAKEFOCUS) ::SetFocus(manager_->window());
    return S_OK;
  }
  TSControl* control = target.control;
  if (!control->IsVisible() || !control->IsEnabled()) return E_FAIL;
  if (flags & SELFLAG_TAKEFOCUS) manager_->FocusControl(control, true);
  if (flags & (SELFLAG_TAKESELECTION | SELFLAG_ADDSELECTION)) {
    const long state = AccessibleState(control);
    if (!(state & STATE_SYSTEM_SELECTABLE)) return E_FAIL;
    if (!(state & STATE_SYSTEM_SELECTED)) manager_->PostAccessAction(control);
  }
  return S_OK;
}

// Both corners are mapped from client to screen coordinates. Example: rect {10,20,110,50} with the
// client origin at screen (200,300) gives left 210, top 320, width 100, height 30.
STDMETHODIMP TSAccessible::accLocation(long* left, long* top, long* width, long* height, VARIANT child) {
  if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) return E_POINTER;
  *left = *top = *width = *height = 0;
  if (!Connected()) return CO_E_OBJNOTCONNECTED;
  Target target;
  const HRESULT hr = Resolve(child, target);
  if (FAILED(hr)) return hr;
  RECT rect;
  if (target.client) {
    ::GetClientRect(manager_->window(), &rect);
  } else {
    rect = target.control->GetRect();
  }
  ::MapWindowPoints(manager_->window(), nullptr, reinterpret_cast<POINT*>(&rect), 2);
  *left = rect.left;
  *top = rect.top;
  *width = rect.right - rect.left;
  *height = rect.bottom - rect.top;
  return S_OK;
}

STDMETHODIMP TSAccessible::accNavigate(long direction, VARIANT start, VARIANT* end) {
  if (end == nullptr) return E_POINTER;
  ::VariantInit(end);
  if (!Connected()) return CO_E_OBJNOTCONNECTED;
  Target target;
  const HRESULT hr = Resolve(start, target);
  if (FAILED(hr)) return hr;
  // For the client object, |from| is null, so the first and last child come from the root's
  // objects.
  TSControl* from = target.control;
  switch (direction) {
    case NAVDIR_FIRSTCHILD:
    case NAVDIR_LASTCHILD: {
      const std::vector<TSControl*> children = AccessibleChildren(manager_, from);
      if (children.empty()) return S_FALSE;
      return ObjectVariant(direction == NAVDIR_FIRSTCHILD ? children.front() : children.back(), end);
    }
    case NAVDIR_NEXT:
    case NAVDIR_PREVIOUS: {
      if (target.client) return S_FALSE;
      // Siblings are the children of the parent object, in tree order. A start that is not among
      // them, such as a control that has become invisible, gives S_FALSE.
      const std::vector<TSControl*> siblings = AccessibleChildren(manager_, AccessibleParent(from));
      const auto at = std::find(siblings.begin(), siblings.end(), from);
      if (at == siblings.end()) return S_FALSE;
      if (direction == NAVDIR_NEXT) {
        if (at + 1 == siblings.end()) return S_FALSE;
        return ObjectVariant(*(at + 1), end);
      }
      if (at == siblings.begin()) return S_FALSE;
      return ObjectVariant(*(at - 1), end);
    }
    default:
      return E_NOTIMPL;  // spatial navigation: clients use the locations
  }
}

// The point arrives in screen coordinates and is compared in client coordinates against this
// object's area.
STDMETHODIMP TSAccessible::accHitTest(long x, long y, VARIANT* child) {
  if (child == nullptr) return E_POINTER;
  ::VariantInit(child);
  if (!Connected()) return CO_E_OBJNOTCONNECTED;
  POINT p = {x, y};
  ::ScreenToClient(manager_->window(), &p);
  RECT area;
  if (control_ != nullptr) {
    area = control_->GetRect();
  } else {
    ::GetClientRect(manager_->window(), &area);
  }
  if (!::PtInRect(&area, p)) return S_FALSE;
  // The deepest object under the point, when it lies under this one.
  TSControl* hit = ObjectAtOrAbove(manager_->ControlAt(p));
  // A miss, or a hit outside this object, falls back to this object. For the client object this
  // makes both values null, which ObjectVariant answers as CHILDID_SELF.
  if (hit == nullptr || (control_ != nullptr && !Under(hit, control_))) hit = control_;
  return ObjectVariant(hit, child);
}

STDMETHODIMP TSAccessible::accDoDefaultAction(VARIANT child) {
  if (!Connected()) return CO_E_OBJNOTCONNECTED;
  Target target;
  const HRESULT hr = Resolve(child, target);
  if (FAILED(hr)) return hr;
  // DISP_E_MEMBERNOTFOUND tells the client that there is no default action. A hidden or disabled
  // control has one but refuses it with E_FAIL.
  if (target.client || Describe(target.control).action.empty()) return DISP_E_MEMBERNOTFOUND;
  if (!target.control->IsVisible() || !target.control->IsEnabled()) return E_FAIL;
  // Done from the window's queue, as a click is: the client's call returns
  // first, whatever the action opens or closes.
  return manager_->PostAccessAction(target.control) ? S_OK : E_FAIL;
}

// Names and values are read-only to clients.
STDMETHODIMP TSAccessible::put_accName(VARIANT, BSTR) { return Connected() ? E_NOTIMPL : CO_E_OBJNOTCONNECTED; }

STDMETHODIMP TSAccessible::put_accValue(VARIANT, BSTR) { return Connected() ? E_NOTIMPL : CO_E_OBJNOTCONNECTED; }

// --- TSAccessibility ---------------------------------------------------------------------

TSAccessibility::TSAccessibility(TSAnimationManager* manager) : manager_(manager) {}

// Disconnects before release, so objects that clients still hold stop answering and do not reach
// this window.
TSAccessibility::~TSAccessibility() { DisconnectAll(); }

// LresultFromObject takes its own reference for the client, so the one ObjectFor gave is released
// here.
LRESULT TSAccessibility::AnswerClient(WPARAM wParam) {
  IAccessible* client = ObjectFor(nullptr);
  if (client == nullptr) return 0;
  const LRESULT result = ::LresultFromObject(IID_IAccessible, wParam, client);
  client->Release();
  return result;
}

// Objects are made on first use and cached, and each call adds a reference for the caller while
// the cache keeps its own. Example: a new object is made at 1, returned at 2, and back to 1 after
// the caller releases it. A control of another manager gets null.
IAccessible* TSAccessibility::ObjectFor(TSControl* control) {
  if (control == nullptr) {
    if (!client_) client_.reset(new TSAccessible(manager_, nullptr));
    client_->AddRef();
    return client_.get();
  }
  if (control->GetManager() != manager_) return nullptr;
  ObjectRef& kept = objects_[control];
  if (!kept) kept.reset(new TSAccessible(manager_, control));
  kept->AddRef();
  return kept.get();
}

// Erasing runs Releaser, which disconnects the object and then drops the cache's reference; client
// references still held then get CO_E_OBJNOTCONNECTED.
void TSAccessibility::Forget(TSControl* control) { objects_.erase(control); }

// Drops every control's object and the client object, disconnecting each one through Releaser.
void TSAccessibility::DisconnectAll() {
  objects_.clear();
  client_.reset();
}

}  // namespace Tessera
