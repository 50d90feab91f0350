// End-to-end tests of what the shipped Kimzu.exe's shown main window tells
// accessibility clients: this test program is the client, in a process of
// its own, as a screen reader is.
#include <algorithm>

#include "tests/app/MainWindowFixture.h"
#include "tools/AccessibleTree.h"

namespace {

using kimzu_tools::AccessNode;
using kimzu_tools::FindAll;
using kimzu_tools::FindNode;

VARIANT Self() {
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = CHILDID_SELF;
  return v;
}

// The events a window's objects raise, seen through an out-of-context hook
// (delivered through this thread's queue) and resolved to names at once.
class EventNames {
 public:
  EventNames(DWORD processId, DWORD event) {
    names_.clear();
    event_ = event;
    hook_ = ::SetWinEventHook(event, event, nullptr, &EventNames::Record, processId, 0, WINEVENT_OUTOFCONTEXT);
  }
  ~EventNames() {
    if (hook_ != nullptr) ::UnhookWinEvent(hook_);
  }
  EventNames(const EventNames&) = delete;
  EventNames& operator=(const EventNames&) = delete;
  bool hooked() const { return hook_ != nullptr; }

  // Pumps this thread's queue until |count| events were seen or |timeoutMs| passed.
  std::vector<std::wstring> WaitFor(size_t count, DWORD timeoutMs) {
    kimzu_test::PumpMessagesUntil([&] { return names_.size() >= count; }, timeoutMs);
    return names_;
  }

 private:
  static void CALLBACK Record(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
    if (event != event_ || object != static_cast<LONG>(OBJID_CLIENT)) return;
    IAccessible* found = nullptr;
    VARIANT id;
    ::VariantInit(&id);
    if (FAILED(::AccessibleObjectFromEvent(hwnd, static_cast<DWORD>(object), static_cast<DWORD>(child), &found,
                                           &id)) ||
        found == nullptr) {
      names_.push_back(L"(unresolved)");
      return;
    }
    BSTR name = nullptr;
    found->get_accName(id, &name);
    names_.push_back(name != nullptr ? std::wstring(name) : std::wstring());
    ::SysFreeString(name);
    found->Release();
  }
  static DWORD event_;
  static std::vector<std::wstring> names_;
  HWINEVENTHOOK hook_ = nullptr;
};

DWORD EventNames::event_ = 0;
std::vector<std::wstring> EventNames::names_;

// Runs |command| and answers what it wrote to its standard output (empty
// when it could not start or did not end within twenty seconds).
std::string OutputOf(const std::wstring& command) {
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return std::string();
  UniqueHandle reader(readEnd);
  UniqueHandle writer(writeEnd);
  ::SetHandleInformation(reader.Get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writer.Get();
  startup.hStdError = writer.Get();
  PROCESS_INFORMATION info = {};
  std::wstring line = command;
  if (!::CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
    return std::string();
  }
  UniqueHandle process(info.hProcess);
  UniqueHandle thread(info.hThread);
  writer = UniqueHandle();  // the child holds the only write end now
  std::string out;
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(reader.Get(), buffer, sizeof(buffer), &got, nullptr) && got > 0) out.append(buffer, got);
  if (::WaitForSingleObject(process.Get(), 20000) != WAIT_OBJECT_0) return std::string();
  return out;
}

// The program with its window shown by the show command, read as a client.
class MainWindowAccessTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    ::CoInitialize(nullptr);
  }
  void TearDown() override {
    if (main_ != nullptr && ::IsWindow(main_)) ::PostMessageW(main_, WM_SYSCOMMAND, SC_CLOSE, 0);
    if (process_.IsValid()) kimzu_test::WaitForExit(process_.Get(), 10000);
    ::CoUninitialize();
    MainWindowTest::TearDown();
  }

  // Starts the program (its update check silent), shows the window and
  // waits until its tree is laid out; false when any step fails.
  bool StartShown() {
    WriteSettings("RunUpdate=0\r\nLastCheckUpdateDate=" + std::to_string(static_cast<int>(time(nullptr))) + "\r\n");
    Start();
    if (!WaitUntil([&] { return (main_ = MainWindow()) != nullptr; }, 20000)) return false;
    ::SetCursorPos(1270, 1015);  // the real pointer off the window
    DWORD_PTR result = 0;
    if (!::SendMessageTimeoutW(main_, WM_COMMAND, 32822, 0, SMTO_NORMAL, 10000, &result)) return false;
    if (!WaitUntil([&] { return ::IsWindowVisible(main_) != FALSE; }, 5000)) return false;
    // Laid out at the first paint: the tabs then have their places.
    return WaitUntil(
        [&] {
          const AccessNode tree = Read();
          const AccessNode* tab = FindNode(tree, ROLE_SYSTEM_PAGETAB, L"书架");
          return tab != nullptr && tab->location.right > tab->location.left;
        },
        10000);
  }

  AccessNode Read() { return kimzu_tools::ReadTree(kimzu_tools::ClientObject(main_)); }
  DWORD ProcessId() const { return ::GetProcessId(process_.Get()); }

  HWND main_ = nullptr;
};

TEST_F(MainWindowAccessTest, TheTreeNamesTabsWindowButtonsLinksAndTheSearchBox) {
  ASSERT_TRUE(StartShown());
  const AccessNode tree = Read();
  EXPECT_EQ(ROLE_SYSTEM_CLIENT, tree.role);
  SCOPED_TRACE(kimzu_test::ToUtf8(kimzu_tools::FormatTree(tree)));
  // The three tabs, in their list, in order.
  const std::vector<const AccessNode*> lists = FindAll(tree, ROLE_SYSTEM_PAGETABLIST);
  ASSERT_EQ(1u, lists.size());
  ASSERT_EQ(3u, lists[0]->children.size());
  const wchar_t* tabs[] = {L"书架", L"书城", L"排行榜"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ROLE_SYSTEM_PAGETAB, lists[0]->children[i].role);
    EXPECT_EQ(tabs[i], lists[0]->children[i].name);
    EXPECT_EQ(L"Switch", lists[0]->children[i].action);
  }
  // Window buttons by their tooltips, status-bar links by their texts, the
  // avatar and the search buttons by the skin's names: push buttons that press.
  for (const wchar_t* name : {L"反馈", L"设置", L"最小化", L"最大化", L"关闭", L"VelmoTV", L"检查更新", L"反馈意见",
                              L"手机客户端下载", L"用户头像", L"搜索", L"全网搜索"}) {
    const AccessNode* button = FindNode(tree, ROLE_SYSTEM_PUSHBUTTON, name);
    ASSERT_NE(nullptr, button) << kimzu_test::ToUtf8(name);
    EXPECT_EQ(L"Press", button->action) << kimzu_test::ToUtf8(name);
    EXPECT_GT(button->location.right, button->location.left) << kimzu_test::ToUtf8(name);
  }
  // The hidden restore button is not listed.
  EXPECT_EQ(nullptr, FindNode(tree, 0, L"还原"));
  // The search box is editable text; the search type a combo box with its choice.
  const AccessNode* search = FindNode(tree, ROLE_SYSTEM_TEXT, L"搜索关键词");
  ASSERT_NE(nullptr, search);
  EXPECT_EQ(0, search->state & STATE_SYSTEM_READONLY);
  const AccessNode* kind = FindNode(tree, ROLE_SYSTEM_COMBOBOX, L"搜索类型");
  ASSERT_NE(nullptr, kind);
  EXPECT_EQ(L"书名", kind->value);
  // The hit test at a tab's centre answers that tab.
  const RECT& r = lists[0]->children[1].location;
  VARIANT hit;
  ::VariantInit(&hit);
  ASSERT_EQ(S_OK, tree.object->accHitTest((r.left + r.right) / 2, (r.top + r.bottom) / 2, &hit));
  ASSERT_EQ(VT_DISPATCH, hit.vt);
  IAccessible* tab = nullptr;
  hit.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&tab));
  ::VariantClear(&hit);
  ASSERT_NE(nullptr, tab);
  BSTR name = nullptr;
  tab->get_accName(Self(), &name);
  EXPECT_EQ(L"书城", std::wstring(name != nullptr ? name : L""));
  ::SysFreeString(name);
  tab->Release();
}

TEST_F(MainWindowAccessTest, TheTreePrinterShowsTheWindowsObjects) {
  ASSERT_TRUE(StartShown());
  const std::string out = OutputOf(L"\"" + kimzu_test::BuildPath("AccessTree.exe") + L"\" TBookForm");
  // One line per object, indented by level, roles as the system names them
  // (in the system's language).
  const auto role = [](long r) {
    wchar_t text[64] = {};
    ::GetRoleTextW(static_cast<DWORD>(r), text, 64);
    return std::wstring(text);
  };
  EXPECT_EQ(0u, out.find(kimzu_test::ToUtf8(role(ROLE_SYSTEM_CLIENT) + L" \""))) << out;
  const std::wstring lines[] = {
      L"\n    " + role(ROLE_SYSTEM_PAGETAB) + L" \"书架\" action=\"Switch\"",
      L"\n  " + role(ROLE_SYSTEM_PUSHBUTTON) + L" \"最大化\" action=\"Press\"",
      L"\n  " + role(ROLE_SYSTEM_COMBOBOX) + L" \"搜索类型\" value=\"书名\"",
  };
  for (const std::wstring& line : lines) {
    EXPECT_NE(std::string::npos, out.find(kimzu_test::ToUtf8(line))) << kimzu_test::ToUtf8(line) << "\n" << out;
  }
}

TEST_F(MainWindowAccessTest, PressingMaximiseZoomsTheWindowAsAClickDoes) {
  ASSERT_TRUE(StartShown());
  ASSERT_FALSE(::IsZoomed(main_));
  const AccessNode tree = Read();
  const AccessNode* maximise = FindNode(tree, ROLE_SYSTEM_PUSHBUTTON, L"最大化");
  ASSERT_NE(nullptr, maximise);
  ASSERT_EQ(S_OK, maximise->object->accDoDefaultAction(Self()));
  EXPECT_TRUE(WaitUntil([&] { return ::IsZoomed(main_) != FALSE; }, 5000));
  // The buttons swap as after a click: restore is listed, maximise is not.
  EXPECT_TRUE(WaitUntil([&] { return FindNode(Read(), ROLE_SYSTEM_PUSHBUTTON, L"还原") != nullptr; }, 5000));
  EXPECT_EQ(nullptr, FindNode(Read(), ROLE_SYSTEM_PUSHBUTTON, L"最大化"));
}

TEST_F(MainWindowAccessTest, SwitchingATabSelectsItWithASelectionEvent) {
  ASSERT_TRUE(StartShown());
  EventNames selections(ProcessId(), EVENT_OBJECT_SELECTION);
  ASSERT_TRUE(selections.hooked());
  const AccessNode tree = Read();
  const AccessNode* store = FindNode(tree, ROLE_SYSTEM_PAGETAB, L"书城");
  ASSERT_NE(nullptr, store);
  ASSERT_EQ(0, store->state & STATE_SYSTEM_SELECTED);
  ASSERT_EQ(S_OK, store->object->accDoDefaultAction(Self()));
  const std::vector<std::wstring>& names = selections.WaitFor(1, 5000);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(L"书城", names.back());
  const AccessNode after = Read();
  const AccessNode* selected = FindNode(after, ROLE_SYSTEM_PAGETAB, L"书城");
  ASSERT_NE(nullptr, selected);
  EXPECT_EQ(STATE_SYSTEM_SELECTED, selected->state & STATE_SYSTEM_SELECTED);
  // The list's selection is that tab.
  const std::vector<const AccessNode*> lists = FindAll(after, ROLE_SYSTEM_PAGETABLIST);
  ASSERT_EQ(1u, lists.size());
  VARIANT selection;
  ::VariantInit(&selection);
  ASSERT_EQ(S_OK, lists[0]->object->get_accSelection(&selection));
  ASSERT_EQ(VT_DISPATCH, selection.vt);
  IAccessible* tab = nullptr;
  selection.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&tab));
  ::VariantClear(&selection);
  ASSERT_NE(nullptr, tab);
  BSTR name = nullptr;
  tab->get_accName(Self(), &name);
  EXPECT_EQ(L"书城", std::wstring(name != nullptr ? name : L""));
  ::SysFreeString(name);
  tab->Release();
}

TEST_F(MainWindowAccessTest, TabMovesTheFocusWithFocusEvents) {
  ASSERT_TRUE(StartShown());
  EventNames focus(ProcessId(), EVENT_OBJECT_FOCUS);
  ASSERT_TRUE(focus.hooked());
  // Where the focus is now (the first tab stop, given at the first paint).
  VARIANT now;
  ::VariantInit(&now);
  const AccessNode tree = Read();
  ASSERT_EQ(S_OK, tree.object->get_accFocus(&now));
  ASSERT_EQ(VT_DISPATCH, now.vt);
  ::VariantClear(&now);
  // The tab stops in order: avatar, name plate, the three tabs, ... One key
  // at a time: each move's event is awaited before the next key.
  std::vector<std::wstring> names;
  for (size_t i = 0; i < 3; ++i) {
    ::PostMessageW(main_, WM_KEYDOWN, VK_TAB, 0x000F0001);
    ::PostMessageW(main_, WM_KEYUP, VK_TAB, static_cast<LPARAM>(0xC00F0001u));
    names = focus.WaitFor(i + 1, 5000);
    ASSERT_EQ(i + 1, names.size());
  }
  EXPECT_EQ(L"", names[0]);  // the name plate shows the user's name once signed in
  EXPECT_EQ(L"书架", names[1]);
  EXPECT_EQ(L"书城", names[2]);
  // The focused object says so.
  const AccessNode* shelf = FindNode(Read(), ROLE_SYSTEM_PAGETAB, L"书城");
  ASSERT_NE(nullptr, shelf);
  EXPECT_EQ(STATE_SYSTEM_FOCUSED, shelf->state & STATE_SYSTEM_FOCUSED);
}

}  // namespace
