// Accessibility: a window's windowless controls as Active Accessibility
// objects, for screen readers, magnifiers and UI automation clients.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <oleacc.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Tessera {

class TSAnimationManager;
class TSControl;

// Names of the default actions.
extern const wchar_t kAccessPress[];
extern const wchar_t kAccessSwitch[];
extern const wchar_t kAccessCheck[];
extern const wchar_t kAccessUncheck[];
extern const wchar_t kAccessSelect[];
extern const wchar_t kAccessOpen[];
extern const wchar_t kAccessClose[];
extern const wchar_t kAccessExecute[];

// --- The tree, computed from the controls on every question ---------------------------

// True when |control| is an object of the tree: it has a role.
bool IsAccessible(TSControl* control);
// The nearest ancestor of |control| that is an object of the tree; null
// when there is none (the window's client object is then the parent).
TSControl* AccessibleParent(TSControl* control);
// The objects directly under |parent| (null: under the client object), in
// tree order: visible controls with a role; a visible control without one
// gives its own objects instead.
std::vector<TSControl*> AccessibleChildren(TSAnimationManager* manager, TSControl* parent);
// The name told for |control|: `accname`, then its text (unless the text is
// its value), then its tooltip.
std::wstring AccessibleName(TSControl* control);
// The STATE_SYSTEM_ bits of |control| now.
long AccessibleState(TSControl* control);
// Tells clients of |event| on |control| (EVENT_OBJECT_ values). A control
// outside the tree has its show and hide told as a reorder of its parent
// object; its other events are not told. Nothing is told before the tree
// is ready or while the window is hidden.
void RaiseAccessEvent(TSAnimationManager* manager, TSControl* control, DWORD event);

// --- TSAccessible -------------------------------------------------------------------

// TSAccessible answers for one control (or, with none, for the window's
// client area). Clients may keep it after the control or the window is
// gone: it is then disconnected and every call answers CO_E_OBJNOTCONNECTED.
// Its children are objects of their own (child ids are only CHILDID_SELF,
// 1-based positions among the children, and -accessId() of any control of
// the window, as events carry them).
class TSAccessible : public IAccessible {
 public:
  // |control| null: the client object of |manager|'s window.
  TSAccessible(TSAnimationManager* manager, TSControl* control);
  virtual ~TSAccessible() = default;

  TSAccessible(const TSAccessible&) = delete;
  TSAccessible& operator=(const TSAccessible&) = delete;

  // The control or window is gone: every later call fails.
  void Disconnect();
  TSControl* control() const { return control_; }

  // --- IUnknown ---
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // --- IDispatch: no type information ---
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;

  // --- IAccessible ---
  STDMETHODIMP get_accParent(IDispatch** parent) override;
  STDMETHODIMP get_accChildCount(long* count) override;
  STDMETHODIMP get_accChild(VARIANT child, IDispatch** object) override;
  STDMETHODIMP get_accName(VARIANT child, BSTR* name) override;
  STDMETHODIMP get_accValue(VARIANT child, BSTR* value) override;
  STDMETHODIMP get_accDescription(VARIANT child, BSTR* description) override;
  STDMETHODIMP get_accRole(VARIANT child, VARIANT* role) override;
  STDMETHODIMP get_accState(VARIANT child, VARIANT* state) override;
  STDMETHODIMP get_accHelp(VARIANT child, BSTR* help) override;
  STDMETHODIMP get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override;
  STDMETHODIMP get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
  STDMETHODIMP get_accFocus(VARIANT* focus) override;
  STDMETHODIMP get_accSelection(VARIANT* selection) override;
  STDMETHODIMP get_accDefaultAction(VARIANT child, BSTR* action) override;
  STDMETHODIMP accSelect(long flags, VARIANT child) override;
  STDMETHODIMP accLocation(long* left, long* top, long* width, long* height, VARIANT child) override;
  STDMETHODIMP accNavigate(long direction, VARIANT start, VARIANT* end) override;
  STDMETHODIMP accHitTest(long x, long y, VARIANT* child) override;
  STDMETHODIMP accDoDefaultAction(VARIANT child) override;
  STDMETHODIMP put_accName(VARIANT child, BSTR name) override;
  STDMETHODIMP put_accValue(VARIANT child, BSTR value) override;

 private:
  // What a child id names: this object, a control, or a native window's object.
  struct Target {
    TSControl* control = nullptr;  // null with |client|: the client object
    bool client = false;
  };
  // False when disconnected (the caller answers CO_E_OBJNOTCONNECTED).
  bool Connected() const;
  // Resolves |child| against this object; E_INVALIDARG for an unknown id.
  HRESULT Resolve(const VARIANT& child, Target& target) const;
  // Sets |out| to CHILDID_SELF for this object's own target, else to the object of |control|.
  HRESULT ObjectVariant(TSControl* control, VARIANT* out) const;

  LONG refs_ = 1;
  TSAnimationManager* manager_;  // null once disconnected
  TSControl* control_;           // null for the client object
};

// --- TSAccessibility ------------------------------------------------------------------

// TSAccessibility is a window's set of objects, owned by its paint manager
// and made at the first WM_GETOBJECT: one object per control that a client
// has met, kept while the control lives, and the client object.
class TSAccessibility {
 public:
  explicit TSAccessibility(TSAnimationManager* manager);
  // Disconnects every object.
  ~TSAccessibility();

  TSAccessibility(const TSAccessibility&) = delete;
  TSAccessibility& operator=(const TSAccessibility&) = delete;

  // The answer to WM_GETOBJECT for OBJID_CLIENT.
  LRESULT AnswerClient(WPARAM wParam);
  // The object of |control| (null: the client object), made on first use.
  // The caller gets a reference of its own.
  IAccessible* ObjectFor(TSControl* control);
  // |control| leaves the window: its object is disconnected and dropped.
  void Forget(TSControl* control);
  // The window is gone: every object is disconnected and dropped.
  void DisconnectAll();
  // The number of objects kept.
  size_t ObjectCount() const { return objects_.size() + (client_ ? 1 : 0); }

 private:
  // Releases the object it holds.
  struct Releaser {
    void operator()(TSAccessible* object) const {
      object->Disconnect();
      object->Release();
    }
  };
  typedef std::unique_ptr<TSAccessible, Releaser> ObjectRef;

  TSAnimationManager* manager_;
  ObjectRef client_;
  std::map<TSControl*, ObjectRef> objects_;
};

}  // namespace Tessera
