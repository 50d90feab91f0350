// Reading a window's accessible tree from another process: what the tree
// printer shows and what the end-to-end tests check.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <oleacc.h>

#include <memory>
#include <string>
#include <vector>

namespace kimzu_tools {

// One object of the tree, with what a screen reader reads of it.
struct AccessNode {
  std::shared_ptr<IAccessible> object;  // the object (its parent's, for a simple element)
  long child = CHILDID_SELF;            // the element's id within |object|
  long role = 0;                        // ROLE_SYSTEM_ value; 0 when not answered
  long state = 0;                       // STATE_SYSTEM_ bits
  std::wstring name;
  std::wstring value;
  std::wstring description;
  std::wstring action;                  // the default action's name
  RECT location = {0, 0, 0, 0};         // screen coordinates
  std::vector<AccessNode> children;
};

// Takes ownership of one reference.
std::shared_ptr<IAccessible> Own(IAccessible* object);
// The client object of |hwnd| (null when it answers none).
std::shared_ptr<IAccessible> ClientObject(HWND hwnd);
// Reads |object| and, down to |depth| more levels, its children.
AccessNode ReadTree(const std::shared_ptr<IAccessible>& object, int depth = 32);
// The first node of |root|'s tree (depth first, |root| included) with
// |role| (0: any) and |name|, or null.
const AccessNode* FindNode(const AccessNode& root, long role, const std::wstring& name);
// Every node of |root|'s tree with |role|.
std::vector<const AccessNode*> FindAll(const AccessNode& root, long role);
// The tree as indented lines: role, name in quotes, value, states, location.
std::wstring FormatTree(const AccessNode& root);
// The names of the STATE_SYSTEM_ bits set in |state|, separated by commas.
std::wstring StateText(long state);

}  // namespace kimzu_tools
