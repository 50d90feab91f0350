// Tests of TSEdit and its native window TSEditWnd in a real window: the
// search box opening over its text area, the keys it turns into
// notifications, typed text reaching the control, the settings an open
// window follows, its background colour, and a control destroyed while its
// window is open.
#include "ui/controls/Edit.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/controls/RemovingSink.h"
#include "tests/ui/core/TestControls.h"
#include "ui/controls/Tags.h"
#include "ui/core/ResourceCache.h"
#include "ui/core/SkinBuilder.h"

namespace Tessera {
namespace {

using testing::At;
using testing::Canvas;
using testing::Pump;
using testing::RemovingSink;
using testing::TestWindow;

// Pumps messages until |done| holds or a second passes.
bool PumpUntil(const std::function<bool()>& done) {
  const DWORD start = ::GetTickCount();
  while (!done()) {
    if (::GetTickCount() - start > 1000) return false;
    Pump();
    ::Sleep(5);
  }
  return true;
}

std::wstring WindowText(HWND hwnd) {
  wchar_t buffer[512] = {};
  ::GetWindowTextW(hwnd, buffer, 512);
  return buffer;
}

// The search box of the main skin: a 31-pixel row holding the edit (148
// wide, text padding 0,10,2,2) after a 40-pixel combo place, and a control
// to click elsewhere.
const char kSearchSkin[] =
    "<Window size=\"300,60\"><VerticalLayout><HorizontalLayout height=\"31\">"
    "<Control width=\"40\"/>"
    "<Edit id=\"111\" width=\"148\" notify=\"setfocus\" normaltextpadding=\"0,10,2,2\" text=\"abc\"/>"
    "<Control id=\"112\" flags=\"tabstop\"/>"
    "</HorizontalLayout><Control/></VerticalLayout></Window>";

// A skinned window built from a skin text, with its recording sink.
class EditWindow {
 public:
  explicit EditWindow(const std::string& skin) {
    TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr));
    hwnd_ = window_.Create(nullptr, L"edits", WS_POPUP, 0, 100, 100, 300, 60);
    TSSkinBuilder builder(ControlTags());
    window_.manager().AttachRoot(builder.BuildSkinFromText(&window_.manager(), nullptr, skin, ""));
    window_.manager().AddNotifySink(&window_);
    ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    ::UpdateWindow(hwnd_);
    Pump();
  }
  ~EditWindow() {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
  }
  EditWindow(const EditWindow&) = delete;
  EditWindow& operator=(const EditWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  TestWindow& window() { return window_; }
  TSEdit* Edit(int id = 111) {
    TSControl* c = window_.manager().ControlById(id);
    return c != nullptr ? static_cast<TSEdit*>(c->CastTo(kTypeEdit)) : nullptr;
  }
  // The native window of edit |id|, or null.
  HWND Native(int id = 111) {
    TSEdit* edit = Edit(id);
    return edit != nullptr && edit->EditWindow() != nullptr ? edit->EditWindow()->hwnd() : nullptr;
  }
  void Click(int x, int y) {
    ::SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ::SendMessageW(hwnd_, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  // Opens the edit's native window with a click in its text area.
  HWND Open(int id = 111) {
    TSEdit* edit = Edit(id);
    if (edit == nullptr) return nullptr;
    const RECT area = edit->TextArea();
    Click((area.left + area.right) / 2, (area.top + area.bottom) / 2);
    return Native(id);
  }
  // How many notifications of |type| |sender| sent.
  int Sent(int type, TSControl* sender) const {
    int n = 0;
    for (size_t i = 0; i < window_.notifications.size(); ++i) {
      n += window_.notifications[i] == type && window_.senders[i] == sender ? 1 : 0;
    }
    return n;
  }
  // The wParam of the last notification of |type|.
  WPARAM LastWParam(int type) const {
    for (size_t i = window_.notifications.size(); i > 0; --i) {
      if (window_.notifications[i - 1] == type) return window_.wParams[i - 1];
    }
    return 0;
  }

 private:
  TestWindow window_;
  HWND hwnd_ = nullptr;
};

TEST(Edit, TypeCodeAndCasts) {
  TSEdit edit;
  EXPECT_EQ(edit.TypeCode(), 8);
  for (int code : {8, 4, 1}) EXPECT_EQ(edit.CastTo(code), &edit) << code;
  for (int code : {2, 5, 6, 9, 10, 16}) EXPECT_EQ(edit.CastTo(code), nullptr) << code;
  EXPECT_TRUE(edit.TestFlag(kFlagSetCursor));
  EXPECT_TRUE(edit.TestFlag(kFlagTabStop));
  EXPECT_EQ(edit.MaxChars(), 255);
  EXPECT_EQ(edit.PasswordChar(), L'*');
  EXPECT_EQ(edit.NativeBkColor(), 0xFFFFFFFFu);
}

TEST(Edit, SearchBoxOpensOverItsTextAreaWithAllTextSelected) {
  EditWindow w(kSearchSkin);
  TSEdit* edit = w.Edit();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetWidth(), 148);
  EXPECT_EQ(edit->GetHeight(), 31);
  EXPECT_EQ(w.Native(), nullptr);

  const HWND native = w.Open();
  ASSERT_NE(native, nullptr);
  wchar_t className[32] = {};
  ::GetClassNameW(native, className, 32);
  EXPECT_STREQ(className, L"TSEditWnd");
  EXPECT_EQ(::GetParent(native), w.hwnd());
  EXPECT_TRUE(::IsWindowVisible(native));
  EXPECT_EQ(::GetFocus(), native);
  EXPECT_EQ(edit->nativeWindow(), native);
  RECT placed;
  ::GetWindowRect(native, &placed);
  ::MapWindowPoints(nullptr, w.hwnd(), reinterpret_cast<POINT*>(&placed), 2);
  EXPECT_EQ(placed.left, 40);
  EXPECT_EQ(placed.top, 10);
  RECT client;
  ::GetClientRect(native, &client);
  EXPECT_EQ(client.right, 146);
  EXPECT_EQ(client.bottom, 19);
  EXPECT_EQ(WindowText(native), L"abc");
  DWORD start = 1, end = 0;
  ::SendMessageW(native, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 3u);
  EXPECT_EQ(::SendMessageW(native, EM_GETLIMITTEXT, 0, 0), 255);
  EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageW(native, WM_GETFONT, 0, 0)),
            w.window().manager().DefaultFont()->handle);
  EXPECT_EQ(::SendMessageW(native, EM_GETMARGINS, 0, 0), 0);
  EXPECT_EQ(::SendMessageW(native, EM_GETMODIFY, 0, 0), 0);
  const LONG style = ::GetWindowLongW(native, GWL_STYLE);
  EXPECT_TRUE(style & ES_AUTOHSCROLL);
  EXPECT_FALSE(style & (ES_MULTILINE | ES_PASSWORD | ES_NUMBER | ES_READONLY));
  EXPECT_GE(w.Sent(kNotifySetFocus, edit), 1);

  // Place moves the open window.
  edit->Place(50, 0, 150, 31);
  ::GetWindowRect(native, &placed);
  ::MapWindowPoints(nullptr, w.hwnd(), reinterpret_cast<POINT*>(&placed), 2);
  EXPECT_EQ(placed.left, 50);
  EXPECT_EQ(placed.right, 148);
}

TEST(Edit, EnterArrowsAndCtrlAInTheOpenWindow) {
  EditWindow w(kSearchSkin);
  TSEdit* edit = w.Edit();
  const HWND native = w.Open();
  ASSERT_NE(native, nullptr);
  const struct {
    UINT message;
    WPARAM key;
    int notification;
  } cases[] = {{WM_KEYDOWN, VK_RETURN, kNotifyReturn},
               {WM_KEYDOWN, VK_UP, kNotifyArrowUp},
               {WM_KEYDOWN, VK_DOWN, kNotifyArrowDown}};
  for (const auto& c : cases) {
    const int before = w.Sent(c.notification, edit);
    ::SendMessageW(native, c.message, c.key, 0);
    EXPECT_EQ(w.Sent(c.notification, edit), before + 1) << c.key;
    EXPECT_TRUE(::IsWindow(native)) << c.key;  // the window stays
  }
  EXPECT_EQ(WindowText(native), L"abc");  // Enter swallowed: no change
  EXPECT_EQ(w.Sent(kNotifyTextChanged, edit), 0);

  ::SendMessageW(native, EM_SETSEL, 1, 1);
  ::SendMessageW(native, WM_CHAR, 1, 0);  // Ctrl+A
  DWORD start = 1, end = 0;
  ::SendMessageW(native, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 3u);
  EXPECT_EQ(WindowText(native), L"abc");
}

TEST(Edit, ClickElsewhereClosesTheWindowWithKillFocusAndTheNextPressReopens) {
  EditWindow w(kSearchSkin);
  TSEdit* edit = w.Edit();
  const HWND native = w.Open();
  ASSERT_NE(native, nullptr);
  w.window().notifications.clear();
  w.window().senders.clear();
  w.window().wParams.clear();
  w.Click(250, 15);  // the control beside it
  EXPECT_EQ(w.Sent(kNotifyKillFocus, edit), 1);
  EXPECT_EQ(w.LastWParam(kNotifyKillFocus), reinterpret_cast<WPARAM>(w.hwnd()));
  ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(native); }));
  EXPECT_EQ(edit->EditWindow(), nullptr);
  EXPECT_EQ(edit->nativeWindow(), nullptr);
  EXPECT_FALSE(edit->IsFocused());

  const HWND again = w.Open();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(::GetFocus(), again);
  EXPECT_EQ(WindowText(again), L"abc");
}

TEST(Edit, TabInTheOpenWindowMovesTheFocusOnAndClosesIt) {
  EditWindow w(kSearchSkin);
  TSEdit* edit = w.Edit();
  const HWND native = w.Open();
  ASSERT_NE(native, nullptr);
  ::SendMessageW(native, WM_CHAR, L'd', 1);
  // Through the message loop, which gives Tab to the manager of the edit's parent.
  ::PostMessageW(native, WM_KEYDOWN, VK_TAB, 1);
  ::PostQuitMessage(0);
  TSAnimationManager::RunMessageLoop();
  EXPECT_EQ(w.window().manager().FocusedControl(), w.window().manager().ControlById(112));
  EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(native); }));
  EXPECT_EQ(edit->EditWindow(), nullptr);
  EXPECT_EQ(edit->GetText(), L"d");  // typed over the selected text
  EXPECT_NE(::GetFocus(), native);
}

TEST(Edit, TypedTextReachesTheControlWithOneTextChangePerCharacter) {
  EditWindow w(kSearchSkin);
  TSEdit* edit = w.Edit();
  const HWND native = w.Open();
  ASSERT_NE(native, nullptr);
  ::SendMessageW(native, EM_SETSEL, 3, 3);
  const struct {
    wchar_t ch;
    const wchar_t* expected;
  } typed[] = {{L'\x4E66', L"abc\x4E66"},          // 书
               {L'\x540D', L"abc\x4E66\x540D"},    // 名
               {L'x', L"abc\x4E66\x540Dx"},
               {L'\b', L"abc\x4E66\x540D"},        // backspace
               {L'Z', L"abc\x4E66\x540DZ"}};
  int count = 0;
  for (const auto& t : typed) {
    ::SendMessageW(native, WM_CHAR, t.ch, 1);
    ++count;
    EXPECT_EQ(w.Sent(kNotifyTextChanged, edit), count) << static_cast<int>(t.ch);
    EXPECT_EQ(WindowText(native), t.expected);
    EXPECT_EQ(edit->GetText(), t.expected);
  }
  // Text set by code reaches the open window without a change notification.
  edit->SetText(L"\x4F5C\x8005");  // 作者
  EXPECT_EQ(WindowText(native), L"\x4F5C\x8005");
  EXPECT_EQ(edit->GetText(), L"\x4F5C\x8005");
  EXPECT_EQ(w.Sent(kNotifyTextChanged, edit), count);
}

// One setting of the edit, checked on its native window.
struct SettingCase {
  const char* name;
  const wchar_t* attribute;
  const wchar_t* value;
  std::function<void(HWND native, TSEdit* edit)> check;
};

void TypeChars(HWND native, const wchar_t* chars) {
  ::SendMessageW(native, EM_SETSEL, 0, -1);
  ::SendMessageW(native, WM_CHAR, L'\b', 1);
  for (const wchar_t* p = chars; *p != 0; ++p) ::SendMessageW(native, WM_CHAR, *p, 1);
}

const SettingCase kSettings[] = {
    {"readonly", L"readonly", L"true",
     [](HWND native, TSEdit* edit) {
       EXPECT_TRUE(::GetWindowLongW(native, GWL_STYLE) & ES_READONLY);
       ::SendMessageW(native, WM_CHAR, L'q', 1);
       EXPECT_EQ(WindowText(native), L"abc");
       EXPECT_EQ(edit->GetText(), L"abc");
     }},
    {"maxchar", L"maxchar", L"4",
     [](HWND native, TSEdit* edit) {
       EXPECT_EQ(::SendMessageW(native, EM_GETLIMITTEXT, 0, 0), 4);
       TypeChars(native, L"123456");
       EXPECT_EQ(WindowText(native), L"1234");
       EXPECT_EQ(edit->GetText(), L"1234");
     }},
    {"passwordchar", L"passwordchar", L"#",
     [](HWND native, TSEdit* edit) {
       EXPECT_EQ(::SendMessageW(native, EM_GETPASSWORDCHAR, 0, 0), L'#');
       EXPECT_TRUE(::GetWindowLongW(native, GWL_STYLE) & ES_PASSWORD);
       TypeChars(native, L"pw");
       EXPECT_EQ(edit->GetText(), L"pw");  // the real text, not the mask
     }},
    {"numberonly", L"numberonly", L"true",
     [](HWND native, TSEdit* edit) {
       EXPECT_TRUE(::GetWindowLongW(native, GWL_STYLE) & ES_NUMBER);
       TypeChars(native, L"1x2");
       EXPECT_EQ(WindowText(native), L"12");
       EXPECT_EQ(edit->GetText(), L"12");
     }},
};

TEST(Edit, SettingsGivenBeforeOpeningOrWhileOpenReachTheWindow) {
  for (const SettingCase& s : kSettings) {
    for (bool whileOpen : {false, true}) {
      SCOPED_TRACE(std::string(s.name) + (whileOpen ? " while open" : " before opening"));
      EditWindow w(kSearchSkin);
      TSEdit* edit = w.Edit();
      ASSERT_NE(edit, nullptr);
      if (std::wstring(s.attribute) == L"passwordchar") edit->SetAttribute(L"password", L"true");
      if (!whileOpen) edit->SetAttribute(s.attribute, s.value);
      const HWND native = w.Open();
      ASSERT_NE(native, nullptr);
      if (whileOpen) edit->SetAttribute(s.attribute, s.value);
      s.check(native, edit);
    }
  }
}

TEST(Edit, EmptyPasswordCharIsIgnoredAndThePasswordFlagMasksAnOpenWindow) {
  EditWindow w(kSearchSkin);
  TSEdit* edit = w.Edit();
  edit->SetAttribute(L"passwordchar", L"");
  EXPECT_EQ(edit->PasswordChar(), L'*');
  const HWND native = w.Open();
  ASSERT_NE(native, nullptr);
  EXPECT_EQ(::SendMessageW(native, EM_GETPASSWORDCHAR, 0, 0), 0);
  // A new character does not mask a window that shows its text.
  edit->SetAttribute(L"passwordchar", L"%");
  EXPECT_EQ(::SendMessageW(native, EM_GETPASSWORDCHAR, 0, 0), 0);
  edit->SetAttribute(L"password", L"true");
  EXPECT_EQ(::SendMessageW(native, EM_GETPASSWORDCHAR, 0, 0), L'%');
  edit->SetAttribute(L"password", L"false");
  EXPECT_EQ(::SendMessageW(native, EM_GETPASSWORDCHAR, 0, 0), 0);
}

TEST(Edit, NativeBackgroundColourIsPaintedAlsoWhenReadOnly) {
  for (bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "editable");
    EditWindow w(kSearchSkin);
    TSEdit* edit = w.Edit();
    edit->SetAttribute(L"nativebkcolor", L"#ff102030");
    edit->SetAttribute(L"normaltextcolor", L"#ff00ff00");
    edit->SetAttribute(L"readonly", readOnly ? L"true" : L"false");
    const HWND native = w.Open();
    ASSERT_NE(native, nullptr);
    ::SendMessageW(native, EM_SETSEL, 0, 0);  // no selection highlight over the text
    Canvas canvas(146, 19);
    ::SendMessageW(native, WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.dc()), 0);
    ::SendMessageW(native, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT | PRF_ERASEBKGND);
    EXPECT_EQ(canvas.At(140, 10), 0x102030u);  // right of the text
    EXPECT_EQ(canvas.At(120, 2), 0x102030u);
    // The text in the control's colour (smoothed edges count too).
    int green = 0;
    for (int y = 0; y < 19; ++y) {
      for (int x = 0; x < 40; ++x) {
        const DWORD p = canvas.At(x, y);
        const DWORD r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
        green += g >= 0x60 && r * 2 < g && b * 2 < g ? 1 : 0;
      }
    }
    EXPECT_GT(green, 0);
    // A new colour gives a new brush.
    edit->SetAttribute(L"nativebkcolor", L"ffa0b0c0");
    ::SendMessageW(native, WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.dc()), 0);
    ::SendMessageW(native, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT | PRF_ERASEBKGND);
    EXPECT_EQ(canvas.At(140, 10), 0xA0B0C0u);
  }
}

// Ends the modal menu loop of the native edit's context menu.
void CALLBACK EndMenuSoon(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  ::EndMenu();
}

TEST(Edit, RightPressAndDoubleClickOpenTheWindowAsAPressDoes) {
  EditWindow w(kSearchSkin);
  TSEdit* edit = w.Edit();
  const RECT area = edit->TextArea();
  const int x = area.left + 20, y = area.top + 5;
  // The right press opens the window, selects all and hands it the context
  // menu request, whose modal loop the timer ends.
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 300, &EndMenuSoon);
  ASSERT_NE(timer, 0u);
  ::SendMessageW(w.hwnd(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
  const HWND native = w.Native();
  ASSERT_NE(native, nullptr);
  DWORD start = 1, end = 0;
  ::SendMessageW(native, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 3u);
  ::SendMessageW(w.hwnd(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w.hwnd()), MAKELPARAM(-1, -1));

  // Closed by a click elsewhere; the control is focused again by the
  // manager's press and a double click on it opens the window once more.
  w.Click(250, 15);
  ASSERT_TRUE(PumpUntil([&] { return w.Native() == nullptr; }));
  ::SendMessageW(w.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  const HWND first = w.Native();
  ASSERT_NE(first, nullptr);
  ::SendMessageW(first, EM_SETSEL, 1, 2);
  ::SendMessageW(w.hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  ::SendMessageW(w.hwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
  ::SendMessageW(w.hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  EXPECT_EQ(w.Native(), first);  // the same window, all selected again
  ::SendMessageW(first, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 3u);
}

TEST(Edit, TheRightPressMenuLeavesNoCaptureAndNoRightClickBehind) {
  EditWindow w(kSearchSkin);
  TSEdit* edit = w.Edit();
  TSAnimationManager& manager = w.window().manager();
  const RECT area = edit->TextArea();
  // The menu's own loop takes the button's release; the timer ends the loop.
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 300, &EndMenuSoon);
  ASSERT_NE(timer, 0u);
  ::SendMessageW(w.hwnd(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(area.left + 20, area.top + 5));
  ASSERT_NE(w.Native(), nullptr);
  // Nothing waits for a release that will never come.
  EXPECT_FALSE(manager.mouseCaptured());
  EXPECT_NE(::GetCapture(), w.hwnd());
  // The pointer moves on to the control under it, and a click there is its own.
  ::SendMessageW(w.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(250, 15));
  EXPECT_EQ(manager.hoverControl(), manager.ControlById(112));
  ::SendMessageW(w.hwnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(w.hwnd()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  w.Click(250, 15);
  EXPECT_EQ(manager.FocusedControl(), manager.ControlById(112));
  EXPECT_FALSE(manager.mouseCaptured());
}

TEST(Edit, EnterTypesNothingIntoTheOpenWindowSingleOrMultiLine) {
  for (const char* lines : {"false", "true"}) {
    SCOPED_TRACE(std::string("multiline ") + lines);
    EditWindow w(kSearchSkin);
    TSEdit* edit = w.Edit();
    edit->SetAttribute(L"multiline", lines[0] == 't' ? L"true" : L"false");
    const HWND native = w.Open();
    ASSERT_NE(native, nullptr);
    ::SendMessageW(native, EM_SETSEL, 3, 3);
    // What TranslateMessage makes of an Enter press: the key, then its character.
    ::SendMessageW(native, WM_KEYDOWN, VK_RETURN, 1);
    ::SendMessageW(native, WM_CHAR, L'\r', 1);
    ::SendMessageW(native, WM_KEYUP, VK_RETURN, 1);
    EXPECT_EQ(WindowText(native), L"abc");
    EXPECT_EQ(w.Sent(kNotifyReturn, edit), 1);
    EXPECT_EQ(w.Sent(kNotifyTextChanged, edit), 0);
    // Other characters still arrive.
    ::SendMessageW(native, WM_CHAR, L'd', 1);
    EXPECT_EQ(WindowText(native), L"abcd");
  }
}

TEST(Edit, DisablingTheEditWhoseWindowHasTheKeyboardGivesItToTheSkinnedWindow) {
  EditWindow w(kSearchSkin);
  TSEdit* edit = w.Edit();
  const HWND native = w.Open();
  ASSERT_NE(native, nullptr);
  ASSERT_EQ(::GetFocus(), native);
  edit->SetEnabled(false);
  // Not into nothing: the program keeps the keyboard.
  EXPECT_EQ(::GetFocus(), w.hwnd());
  EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(native); }));
  EXPECT_EQ(edit->EditWindow(), nullptr);
  // A disabled edit opens nothing; enabled again it opens as before.
  const RECT area = edit->TextArea();
  w.Click(area.left + 5, area.top + 5);
  EXPECT_EQ(w.Native(), nullptr);
  edit->SetEnabled(true);
  ASSERT_NE(w.Open(), nullptr);
  EXPECT_EQ(::GetFocus(), w.Native());
}

TEST(Edit, ControlDestroyedWhileItsWindowIsOpenTakesTheWindowWithIt) {
  // Destroyed from outside, and from a sink inside the window's own messages.
  const struct {
    const char* name;
    UINT message;
    WPARAM wParam;
    int type;
  } cases[] = {{"from outside", 0, 0, 0},
               {"on Enter", WM_KEYDOWN, VK_RETURN, kNotifyReturn},
               {"on a typed change", WM_CHAR, L'k', kNotifyTextChanged},
               {"on the focus loss", WM_KILLFOCUS, 0, kNotifyKillFocus}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditWindow w(kSearchSkin);
    TSEdit* edit = w.Edit();
    const HWND native = w.Open();
    ASSERT_NE(native, nullptr);
    RemovingSink sink(edit, c.type);
    w.window().manager().AddNotifySink(&sink);
    if (c.message == 0) {
      static_cast<TSContainer*>(edit->GetParent())->RemoveChild(edit);
    } else {
      const WPARAM wParam = c.message == WM_KILLFOCUS ? reinterpret_cast<WPARAM>(w.hwnd()) : c.wParam;
      ::SendMessageW(native, c.message, wParam, 1);
    }
    EXPECT_EQ(w.window().manager().ControlById(111), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(native); }));
    // The window still works without it.
    w.Click(250, 15);
    Pump();
  }
}

TEST(Edit, HidingTheControlOrItsParentClosesTheWindow) {
  for (bool parent : {false, true}) {
    SCOPED_TRACE(parent ? "parent hidden" : "edit hidden");
    EditWindow w(kSearchSkin);
    TSEdit* edit = w.Edit();
    const HWND native = w.Open();
    ASSERT_NE(native, nullptr);
    edit->SetText(L"kept");
    TSControl* target = parent ? edit->GetParent() : edit;
    target->SetVisible(false);
    EXPECT_FALSE(::IsWindowVisible(native));
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(native); }));
    EXPECT_EQ(edit->EditWindow(), nullptr);
    EXPECT_EQ(edit->GetText(), L"kept");
    target->SetVisible(true);
  }
}

TEST(Edit, IBeamCursorWhileEnabled) {
  EditWindow w(kSearchSkin);
  TSEdit* edit = w.Edit();
  TSEvent event;
  event.type = kEventSetCursor;
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  edit->HandleEvent(event);
  EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_IBEAM));
  edit->SetEnabled(false);
  edit->HandleEvent(event);
  EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_ARROW));
}

}  // namespace
}  // namespace Tessera
