// Reading a window's accessible tree from another process.
#include "tools/AccessibleTree.h"

namespace kimzu_tools {

namespace {

// Deleter for shared_ptr: releases the one reference the pointer was given. A null pointer is
// ignored.
struct Releaser {
  void operator()(IAccessible* object) const {
    if (object != nullptr) object->Release();
  }
};

// A VT_I4 variant naming an element within an object. CHILDID_SELF names the object itself.
VARIANT ChildId(long id) {
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

// Copies by SysStringLen, so embedded zeros survive, then frees the BSTR. A null string gives
// empty text.
std::wstring Take(BSTR text) {
  std::wstring out = text != nullptr ? std::wstring(text, ::SysStringLen(text)) : std::wstring();
  ::SysFreeString(text);
  return out;
}

// Each property is asked separately. A failed call leaves that field at its default, e.g. role 0
// or empty name, and role and state are kept only when they come back as VT_I4.
void Fill(AccessNode& node) {
  IAccessible* object = node.object.get();
  const VARIANT self = ChildId(node.child);
  BSTR text = nullptr;
  if (SUCCEEDED(object->get_accName(self, &text))) node.name = Take(text);
  // Take freed the previous string, so the pointer is reset before it is reused as the next
  // out-parameter.
  text = nullptr;
  if (SUCCEEDED(object->get_accValue(self, &text))) node.value = Take(text);
  text = nullptr;
  if (SUCCEEDED(object->get_accDescription(self, &text))) node.description = Take(text);
  text = nullptr;
  if (SUCCEEDED(object->get_accDefaultAction(self, &text))) node.action = Take(text);
  VARIANT v;
  ::VariantInit(&v);
  if (SUCCEEDED(object->get_accRole(self, &v)) && v.vt == VT_I4) node.role = v.lVal;
  ::VariantClear(&v);
  if (SUCCEEDED(object->get_accState(self, &v)) && v.vt == VT_I4) node.state = v.lVal;
  ::VariantClear(&v);
  long x = 0, y = 0, cx = 0, cy = 0;
  // accLocation reports left, top, width and height. The node stores right and bottom instead,
  // e.g. 10,20 with 30x40 becomes 10,20,40,60.
  if (SUCCEEDED(object->accLocation(&x, &y, &cx, &cy, self))) node.location = RECT{x, y, x + cx, y + cy};
}

// Pre-order, depth first, so the front of out is the first match in document order. Role 0 and a
// null name each match anything.
void Find(const AccessNode& node, long role, const std::wstring* name, std::vector<const AccessNode*>& out) {
  if ((role == 0 || node.role == role) && (name == nullptr || node.name == *name)) out.push_back(&node);
  for (const AccessNode& child : node.children) Find(child, role, name, out);
}

// Indents two spaces per level and prints "?" when the system has no text for the role. Location
// is printed as left,top widthxheight.
void Format(const AccessNode& node, int depth, std::wstring& out) {
  wchar_t role[64] = {};
  ::GetRoleTextW(static_cast<DWORD>(node.role), role, 64);
  out.append(static_cast<size_t>(depth) * 2, L' ');
  out += role[0] != 0 ? role : L"?";
  out += L" \"" + node.name + L"\"";
  if (!node.value.empty()) out += L" value=\"" + node.value + L"\"";
  if (!node.description.empty()) out += L" description=\"" + node.description + L"\"";
  if (!node.action.empty()) out += L" action=\"" + node.action + L"\"";
  const std::wstring states = StateText(node.state);
  if (!states.empty()) out += L" [" + states + L"]";
  const RECT& r = node.location;
  out += L" (" + std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L" " + std::to_wstring(r.right - r.left) +
         L"x" + std::to_wstring(r.bottom - r.top) + L")\n";
  for (const AccessNode& child : node.children) Format(child, depth + 1, out);
}

}  // namespace

std::shared_ptr<IAccessible> Own(IAccessible* object) { return std::shared_ptr<IAccessible>(object, Releaser()); }

std::shared_ptr<IAccessible> ClientObject(HWND hwnd) {
  IAccessible* object = nullptr;
  if (FAILED(::AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&object)))) {
    return nullptr;
  }
  return Own(object);
}

// depth counts the levels still to read: 0 reads only this node. Objects reported as VT_DISPATCH
// are read recursively. VT_I4 elements share their parent's object with their own id and have no
// children read.
AccessNode ReadTree(const std::shared_ptr<IAccessible>& object, int depth) {
  AccessNode node;
  node.object = object;
  if (!object) return node;
  Fill(node);
  long count = 0;
  if (depth <= 0 || FAILED(object->get_accChildCount(&count)) || count <= 0) return node;
  // Sized for the count reported; got may come back smaller, and only that many entries are used.
  std::vector<VARIANT> children(static_cast<size_t>(count));
  long got = 0;
  if (FAILED(::AccessibleChildren(object.get(), 0, count, children.data(), &got))) return node;
  for (long i = 0; i < got; ++i) {
    VARIANT& v = children[static_cast<size_t>(i)];
    if (v.vt == VT_DISPATCH && v.pdispVal != nullptr) {
      IAccessible* child = nullptr;
      // The result code is not checked. A child that refuses IAccessible leaves child null and is
      // skipped.
      v.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&child));
      if (child != nullptr) node.children.push_back(ReadTree(Own(child), depth - 1));
    } else if (v.vt == VT_I4) {
      // A simple element, answered by its parent.
      AccessNode element;
      element.object = object;
      element.child = v.lVal;
      Fill(element);
      node.children.push_back(element);
    }
    ::VariantClear(&v);
  }
  return node;
}

const AccessNode* FindNode(const AccessNode& root, long role, const std::wstring& name) {
  std::vector<const AccessNode*> found;
  Find(root, role, &name, found);
  // Find collects every match in order; only the first is returned.
  return found.empty() ? nullptr : found.front();
}

std::vector<const AccessNode*> FindAll(const AccessNode& root, long role) {
  std::vector<const AccessNode*> found;
  Find(root, role, nullptr, found);
  return found;
}

std::wstring FormatTree(const AccessNode& root) {
  std::wstring out;
  Format(root, 0, out);
  return out;
}

// Names appear in this table's order, not bit order. Bits missing from the table are not shown.
std::wstring StateText(long state) {
  static const struct {
    long bit;
    const wchar_t* name;
  } kStates[] = {
      {STATE_SYSTEM_UNAVAILABLE, L"unavailable"}, {STATE_SYSTEM_SELECTED, L"selected"},
      {STATE_SYSTEM_FOCUSED, L"focused"},         {STATE_SYSTEM_PRESSED, L"pressed"},
      {STATE_SYSTEM_CHECKED, L"checked"},         {STATE_SYSTEM_READONLY, L"read-only"},
      {STATE_SYSTEM_HOTTRACKED, L"hot"},          {STATE_SYSTEM_EXPANDED, L"expanded"},
      {STATE_SYSTEM_COLLAPSED, L"collapsed"},     {STATE_SYSTEM_INVISIBLE, L"invisible"},
      {STATE_SYSTEM_OFFSCREEN, L"offscreen"},     {STATE_SYSTEM_FOCUSABLE, L"focusable"},
      {STATE_SYSTEM_SELECTABLE, L"selectable"},   {STATE_SYSTEM_PROTECTED, L"protected"},
      {STATE_SYSTEM_HASPOPUP, L"has-popup"},
  };
  std::wstring out;
  for (const auto& s : kStates) {
    if (!(state & s.bit)) continue;
    if (!out.empty()) out += L",";
    out += s.name;
  }
  return out;
}

}  // namespace kimzu_tools
