// Tests of TSRichEdit over the text services of RICHED20 in a real window:
// keys and typed text through the message filter, Enter and Ctrl+Enter as
// notifications, the length limit, password and read-only, Tab, the wheel,
// the scroll bar range, alignment, the text colour of each state, and the
// control without its engine.
#include "ui/controls/RichEdit.h"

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

// Holds Ctrl down in this thread's keyboard state while it lives.
class CtrlDown {
 public:
  // Sets the down bit (0x80) of this thread's keyboard-state entries for Ctrl. Anything that asks
  // GetKeyState while a sent message is handled then sees Ctrl as held, even though no real key
  // was pressed.
  CtrlDown() { Set(0x80); }
  // Clears the same entries, so a later case or test does not start with Ctrl still down.
  ~CtrlDown() { Set(0); }
  CtrlDown(const CtrlDown&) = delete;
  CtrlDown& operator=(const CtrlDown&) = delete;

 private:
  // Reads all 256 entries before changing any, so only the Ctrl entries change and every other key
  // keeps its current state.
  static void Set(BYTE value) {
    BYTE keys[256];
    ::GetKeyboardState(keys);
    // Both the generic and the left Ctrl entries are set, so a check of either one gives the same
    // answer.
    keys[VK_CONTROL] = keys[VK_LCONTROL] = value;
    ::SetKeyboardState(keys);
  }
};

// A skinned window whose first child is the rich edit |attributes| describes
// (id 1, 50 pixels high) and whose second is a tab stop (id 2).
class RichWindow {
 public:
  // |text| and |attributes| are pasted into the XML skin unescaped, so they must be valid inside
  // an attribute value; Lines() writes its line breaks as character references for this reason.
  explicit RichWindow(const std::string& attributes, const std::string& text = "hello") {
    // Resource sources such as res='149' are looked up in this test executable's own module.
    TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr));
    hwnd_ = window_.Create(nullptr, L"rich", WS_POPUP, 0, 100, 100, 300, 100);
    // The rich edit fills the 300-pixel width at 50 pixels high. The tab-stop control below it
    // takes the focus when Tab or a focus change moves it away.
    const std::string skin = "<Window size=\"300,100\"><VerticalLayout>"
                             "<RichEdit id=\"1\" height=\"50\" text=\"" + text + "\" " + attributes + "/>"
                             "<Control id=\"2\" flags=\"tabstop\"/></VerticalLayout></Window>";
    TSSkinBuilder builder(ControlTags());
    // The window is created before the skin is built, and the skin is attached before the window
    // is shown, so the first layout finds the controls.
    window_.manager().AttachRoot(builder.BuildSkinFromText(&window_.manager(), nullptr, skin, ""));
    // The window records every notification, together with its sender; Sent() reads these records.
    window_.manager().AddNotifySink(&window_);
    ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    ::UpdateWindow(hwnd_);
    // Handles the messages left in the queue by showing and the first layout, so each test starts
    // from a settled window.
    Pump();
  }
  ~RichWindow() {
    // Skipped when the window no longer exists, so a window that is already gone is not destroyed
    // a second time.
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
  }
  RichWindow(const RichWindow&) = delete;
  RichWindow& operator=(const RichWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  TestWindow& window() { return window_; }
  TSAnimationManager& manager() { return window_.manager(); }
  // Goes through the manager on each call rather than keeping a pointer. It answers null once the
  // control holding id 1 has been removed or destroyed.
  TSRichEdit* Rich() {
    TSControl* c = window_.manager().ControlById(1);
    return c != nullptr ? static_cast<TSRichEdit*>(c->CastTo(kTypeRichEdit)) : nullptr;
  }
  // Clicks into the text, which gives the rich edit the focus.
  void Focus() {
    ::SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 10));
    ::SendMessageW(hwnd_, WM_LBUTTONUP, 0, MAKELPARAM(20, 10));
  }
  // An lParam of 1 is a repeat count of one with every other key flag clear.
  void Key(WPARAM key) { ::SendMessageW(hwnd_, WM_KEYDOWN, key, 1); }
  // The character goes straight to the window as WM_CHAR, with no WM_KEYDOWN before it.
  void Char(wchar_t c) { ::SendMessageW(hwnd_, WM_CHAR, c, 1); }
  void Type(const std::wstring& text) {
    for (wchar_t c : text) Char(c);
  }
  // Sends |message| to the engine; its answer.
  LRESULT Engine(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    LRESULT result = 0;
    Rich()->Host()->Send(message, wParam, lParam, &result);
    return result;
  }
  // Counts every notification of |type| recorded since construction whose sender is the control
  // now holding id 1. Tests compare this count with running totals instead of clearing the
  // records.
  int Sent(int type) {
    int n = 0;
    for (size_t i = 0; i < window_.notifications.size(); ++i) {
      n += window_.notifications[i] == type && window_.senders[i] == window_.manager().ControlById(1) ? 1 : 0;
    }
    return n;
  }
  // Paints the window now.
  void Paint() {
    ::InvalidateRect(hwnd_, nullptr, FALSE);
    ::UpdateWindow(hwnd_);
  }

 private:
  TestWindow window_;
  HWND hwnd_ = nullptr;
};

// Built outside any window, so it checks the state that comes from attributes alone, with no
// engine.
TEST(RichEdit, TypeCodeCastsAndDefaults) {
  TSRichEdit rich;
  EXPECT_EQ(rich.TypeCode(), 10);
  for (int code : {10, 4, 1}) EXPECT_EQ(rich.CastTo(code), &rich) << code;
  for (int code : {2, 5, 6, 8, 9}) EXPECT_EQ(rich.CastTo(code), nullptr) << code;
  EXPECT_EQ(rich.Style(), static_cast<DWORD>(ES_MULTILINE));
  EXPECT_EQ(rich.MaxLength(), 32767);
  EXPECT_TRUE(rich.WantTab() && rich.WantReturn() && rich.WantCtrlReturn() && rich.IsRich());
  EXPECT_FALSE(rich.IsReadOnly() || rich.IsPassword() || rich.NotifiesOnChange());
  // No engine exists until the control is in a window's tree; see the run-time addition test.
  EXPECT_EQ(rich.Host(), nullptr);
  rich.SetAttribute(L"vscrollbar", L"true");
  rich.SetAttribute(L"autovscroll", L"true");
  rich.SetAttribute(L"align", L"right");
  rich.SetAttribute(L"multiline", L"false");
  // Turning multiline off drops ES_MULTILINE. The vertical bar brings ES_DISABLENOSCROLL along
  // with WS_VSCROLL.
  EXPECT_EQ(rich.Style(), static_cast<DWORD>(WS_VSCROLL | ES_DISABLENOSCROLL | ES_AUTOVSCROLL | ES_RIGHT));
}

TEST(RichEdit, EngineHoldsTheTextAndTypedChangesSendTextChangedOnlyWhenItDiffers) {
  RichWindow w("event_change=\"true\"");
  TSRichEdit* rich = w.Rich();
  ASSERT_NE(rich, nullptr);
  ASSERT_NE(rich->Host(), nullptr);
  EXPECT_EQ(rich->GetText(), L"hello");
  // With no padding the engine's client area is the whole control, 300 by 50.
  const RECT client = rich->Host()->ClientRect();
  EXPECT_EQ(client.right - client.left, 300);
  EXPECT_EQ(client.bottom - client.top, 50);
  w.Focus();
  EXPECT_EQ(w.manager().FocusedControl(), rich);
  // Puts the caret at position 5, the end of "hello", so typed characters are appended.
  w.Engine(EM_SETSEL, 5, 5);
  // Characters come as WM_CHAR, the backspace as its key.
  const struct {
    wchar_t c;
    const wchar_t* text;
  } typed[] = {{L'!', L"hello!"}, {L'\x4E66', L"hello!\x4E66"}, {L'\b', L"hello!"}};
  int count = 0;
  for (const auto& t : typed) {
    if (t.c == L'\b') {
      w.Key(VK_BACK);
    } else {
      w.Char(t.c);
    }
    EXPECT_EQ(w.Sent(kNotifyTextChanged), ++count) << static_cast<int>(t.c);
    EXPECT_EQ(rich->GetText(), t.text);
  }
  // Typing over a selection with the same character leaves the text as it was.
  w.Engine(EM_SETSEL, 0, 1);
  w.Char(L'h');
  EXPECT_EQ(rich->GetText(), L"hello!");
  EXPECT_EQ(w.Sent(kNotifyTextChanged), count);
  // Text set by code: no notification, neither for a new text nor the same.
  rich->SetText(L"abc");
  EXPECT_EQ(rich->GetText(), L"abc");
  rich->SetText(L"abc");
  EXPECT_EQ(w.Sent(kNotifyTextChanged), count);
  // Without event_change nothing is sent.
  rich->SetAttribute(L"event_change", L"false");
  w.Char(L'x');
  // The typed "x" still goes into the text, making "abc" four characters; only the notification
  // stops.
  EXPECT_EQ(rich->GetText().size(), 4u);
  EXPECT_EQ(w.Sent(kNotifyTextChanged), count);
}

TEST(RichEdit, EnterAndCtrlEnterFollowWantReturnAndWantCtrlReturn) {
  const struct {
    const char* attributes;
    bool ctrl;
    int notification;  // 0: none
    bool lineBreak;
  } cases[] = {{"", false, 0, true},
               {"wantreturn=\"false\"", false, kNotifyReturn, false},
               {"wantreturn=\"false\"", true, kNotifyReturn, false},
               {"wantctrlreturn=\"false\"", true, kNotifyCtrlReturn, false},
               {"wantctrlreturn=\"false\"", false, 0, true},
               {"wantreturn=\"false\" wantctrlreturn=\"false\"", true, kNotifyCtrlReturn, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.attributes) + (c.ctrl ? " with Ctrl" : ""));
    RichWindow w(c.attributes);
    w.Focus();
    w.Engine(EM_SETSEL, 5, 5);
    {
      // Holds null when the case has no Ctrl, so one block serves both kinds of case. Ctrl is
      // released at the closing brace, before any check.
      std::unique_ptr<CtrlDown> ctrl(c.ctrl ? new CtrlDown : nullptr);
      // A keyboard sends the key first and then the character, which is CR for Enter and LF for
      // Ctrl+Enter.
      w.Key(VK_RETURN);
      w.Char(c.ctrl ? L'\n' : L'\r');
    }
    EXPECT_EQ(w.Sent(kNotifyReturn), c.notification == kNotifyReturn ? 1 : 0);
    EXPECT_EQ(w.Sent(kNotifyCtrlReturn), c.notification == kNotifyCtrlReturn ? 1 : 0);
    const std::wstring text = w.Rich()->GetText();
    EXPECT_EQ(text.find_first_of(L"\r\n") != std::wstring::npos, c.lineBreak) << text.size();
  }
}

TEST(RichEdit, LimitTextOfZeroMeansTheDefaultAndALimitStopsTyping) {
  const struct {
    const char* value;
    LRESULT limit;
  } cases[] = {{"0", 32767}, {"-3", 32767}, {"7", 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    RichWindow w(std::string("limittext=\"") + c.value + "\"");
    EXPECT_EQ(w.Engine(EM_GETLIMITTEXT), c.limit);
    w.Focus();
    w.Engine(EM_SETSEL, 5, 5);
    // Six characters are typed after "hello". A limit of 7 keeps only "12"; the default limit
    // keeps all six.
    w.Type(L"123456");
    EXPECT_EQ(w.Rich()->GetText(), c.limit == 7 ? L"hello12" : L"hello123456");
  }
  // Reaching the limit is notification 19 (sent by the engine through the host).
  RichWindow w("limittext=\"7\"");
  // Calls the host as the engine would when the limit is reached, so the notification path is
  // tested without having to fill the text.
  w.Rich()->Host()->TxNotify(EN_MAXTEXT, nullptr);
  EXPECT_EQ(w.Sent(kNotifyTextFull), 1);
}

// Counts the red pixels (smoothed edges too) of a control painted over black.
int RedPixels(TSControl* control, const RECT& rect) {
  Canvas canvas(rect.right, rect.bottom);
  control->Paint(canvas.dc(), rect);
  int n = 0;
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) {
      const DWORD p = canvas.At(x, y);
      const DWORD r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
      // A pixel counts when red is at least 0x40 and more than twice both green and blue. For
      // example, (0x80, 0x30, 0x20) counts, but (0x80, 0x50, 0x00) does not, since 0x50 * 2 = 0xA0
      // is not below 0x80.
      n += r >= 0x40 && g * 2 < r && b * 2 < r ? 1 : 0;
    }
  }
  return n;
}

// The red pixels of a rich edit showing |text|, with or without a password.
int RedPixels(const char* text, bool password) {
  // Each call builds and tears down its own window, so the three calls below are independent.
  RichWindow w(std::string("normaltextcolor=\"#ffff0000\"") + (password ? " password=\"true\"" : ""), text);
  w.Paint();
  return RedPixels(w.Rich(), RECT{0, 0, 300, 50});
}

TEST(RichEdit, PasswordMasksWithoutMakingReadOnlyAndReadOnlyRefusesTyping) {
  // Masked, "hello" shows as "*****".
  const int masked = RedPixels("hello", true);
  EXPECT_GT(masked, 0);
  EXPECT_EQ(masked, RedPixels("*****", false));
  EXPECT_NE(masked, RedPixels("hello", false));

  RichWindow w("password=\"true\"");
  TSRichEdit* rich = w.Rich();
  ASSERT_NE(rich->Host(), nullptr);
  EXPECT_EQ(rich->Host()->PasswordChar(), L'*');
  EXPECT_TRUE(rich->Style() & ES_PASSWORD);
  w.Focus();
  w.Engine(EM_SETSEL, 5, 5);
  w.Type(L"!");
  // GetText returns the real characters, not the mask.
  EXPECT_EQ(rich->GetText(), L"hello!");  // the real text
  rich->SetPassword(false);
  EXPECT_FALSE(rich->Style() & ES_PASSWORD);

  rich->SetReadOnly(true);
  EXPECT_TRUE(rich->Style() & ES_READONLY);
  // The read-only style refuses the typed "?", and the text stays "hello!".
  w.Type(L"?");
  EXPECT_EQ(rich->GetText(), L"hello!");
  rich->SetReadOnly(false);
  w.Type(L"?");
  EXPECT_EQ(rich->GetText(), L"hello!?");
}

TEST(RichEdit, TabGoesIntoTheTextOnlyWithWantTab) {
  for (bool wantTab : {true, false}) {
    SCOPED_TRACE(wantTab ? "wanttab" : "no wanttab");
    RichWindow w(wantTab ? "" : "wanttab=\"false\"");
    TSRichEdit* rich = w.Rich();
    w.Focus();
    w.Engine(EM_SETSEL, 5, 5);
    // Through the message loop, which moves the focus on Tab unless the control takes it.
    ::PostMessageW(w.hwnd(), WM_KEYDOWN, VK_TAB, 1);
    ::PostQuitMessage(0);
    TSAnimationManager::RunMessageLoop();
    EXPECT_EQ(rich->GetText(), wantTab ? L"hello\t" : L"hello");
    // Without wanttab the focus moves on to the tab-stop control with id 2, and the text is left
    // untouched.
    EXPECT_EQ(w.manager().FocusedControl(), wantTab ? static_cast<TSControl*>(rich) : w.manager().ControlById(2));
  }
}

// Joins the lines with "&#13;", the XML reference for CR, because a raw line break inside an
// attribute value would not survive as one. For example, Lines(3) gives "line&#13;line&#13;line".
std::string Lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i == 0 ? "" : "&#13;") + std::string("line");
  return text;
}

TEST(RichEdit, TwelveLinesInAFiftyPixelClientGiveTheBarItsRange) {
  RichWindow w("vscrollbar=\"true\"", Lines(12));
  TSRichEdit* rich = w.Rich();
  ASSERT_NE(rich->Host(), nullptr);
  w.Paint();
  TSScrollbar* bar = rich->VerticalScrollBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->IsVisible());
  // An exact number, so it depends on the line height of the default font.
  EXPECT_EQ(bar->Range(), 106);
  EXPECT_EQ(rich->Host()->ClientRect().bottom - rich->Host()->ClientRect().top, 50);
  // The bar sits at the right of the work area and narrows the text.
  EXPECT_EQ(bar->GetRect().right, 300);
  // The bar's fixed width is taken off the engine's client area, so the text no longer runs under
  // the bar.
  EXPECT_EQ(rich->Host()->ClientRect().right, 300 - bar->GetFixedWidth());
  // Two lines fit: the bar goes.
  rich->SetText(L"one\rtwo");
  w.Paint();
  w.Paint();
  EXPECT_FALSE(bar->IsVisible());
}

TEST(RichEdit, WheelScrollsTheBarWithoutCtrlAndReachesTheEngineWithCtrl) {
  RichWindow w("vscrollbar=\"true\"", Lines(12));
  TSRichEdit* rich = w.Rich();
  w.Paint();
  TSScrollbar* bar = rich->VerticalScrollBar();
  ASSERT_TRUE(bar != nullptr && bar->IsVisible());
  POINT screen = {20, 20};
  ::ClientToScreen(w.hwnd(), &screen);
  const LPARAM at = MAKELPARAM(screen.x, screen.y);
  WPARAM numerator = 0, denominator = 0;
  w.Engine(EM_GETZOOM, reinterpret_cast<WPARAM>(&numerator), reinterpret_cast<LPARAM>(&denominator));
  // The zoom as a ratio; 1.0 when the engine reports a denominator of 0, meaning no zoom is set.
  const double zoom = denominator != 0 ? static_cast<double>(numerator) / denominator : 1.0;

  ::SendMessageW(w.hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), at);
  const int scrolled = bar->Position();
  EXPECT_GT(scrolled, 0);
  w.Engine(EM_GETZOOM, reinterpret_cast<WPARAM>(&numerator), reinterpret_cast<LPARAM>(&denominator));
  EXPECT_EQ(denominator != 0 ? static_cast<double>(numerator) / denominator : 1.0, zoom);

  {
    // Ctrl is set both in the wheel's key flags and in the keyboard state. With it, the engine
    // zooms and the bar does not move.
    CtrlDown ctrl;
    ::SendMessageW(w.hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(WHEEL_DELTA)), at);
  }
  EXPECT_EQ(bar->Position(), scrolled);
  w.Engine(EM_GETZOOM, reinterpret_cast<WPARAM>(&numerator), reinterpret_cast<LPARAM>(&denominator));
  EXPECT_NE(denominator != 0 ? static_cast<double>(numerator) / denominator : 1.0, zoom);

  // Outside the text (its screen point is tested as a client point) the engine gets nothing.
  POINT below = {20, 80};
  ::ClientToScreen(w.hwnd(), &below);
  w.Engine(EM_GETZOOM, reinterpret_cast<WPARAM>(&numerator), reinterpret_cast<LPARAM>(&denominator));
  const double zoomed = denominator != 0 ? static_cast<double>(numerator) / denominator : 1.0;
  {
    CtrlDown ctrl;
    ::SendMessageW(w.hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(WHEEL_DELTA)),
                   MAKELPARAM(below.x, below.y));
  }
  w.Engine(EM_GETZOOM, reinterpret_cast<WPARAM>(&numerator), reinterpret_cast<LPARAM>(&denominator));
  // The zoom is unchanged, so the Ctrl+wheel outside the text never reached the engine.
  EXPECT_EQ(denominator != 0 ? static_cast<double>(numerator) / denominator : 1.0, zoomed);
}

TEST(RichEdit, ScrollingMovesTheEngineAndTheBarTogether) {
  RichWindow w("vscrollbar=\"true\"", Lines(12));
  TSRichEdit* rich = w.Rich();
  w.Paint();
  TSScrollbar* bar = rich->VerticalScrollBar();
  ASSERT_TRUE(bar != nullptr && bar->IsVisible());
  const auto engineY = [&] {
    // Starts at -1, so a query that writes nothing shows up as a mismatch.
    POINT at = {-1, -1};
    w.Engine(EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&at));
    return static_cast<int>(at.y);
  };
  const struct {
    const char* name;
    std::function<void()> step;
    // -1 stands for the bar's range, which is read after each step.
    int expected;  // -1: the range
  } steps[] = {{"to 30", [&] { rich->ScrollTo(0, 30); }, 30},
               {"to the bottom", [&] { rich->ScrollToBottom(); }, -1},
               {"to the top", [&] { rich->ScrollToTop(); }, 0},
               {"beyond the end", [&] { rich->ScrollTo(0, 1000); }, -1}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    s.step();
    const int expected = s.expected < 0 ? bar->Range() : s.expected;
    EXPECT_EQ(bar->Position(), expected);
    EXPECT_EQ(engineY(), expected);
  }
  rich->ScrollToTop();
  rich->ScrollLineDown();
  EXPECT_GT(bar->Position(), 0);
  // A single line down moves the engine and the bar by the same amount.
  EXPECT_EQ(engineY(), bar->Position());
}

// In each case the sink destroys the control from inside the call that sends the notification.
// After that, typing, painting and pumping must go on without it.
TEST(RichEdit, ASinkMayDestroyTheControlFromInsideTheEngine) {
  const struct {
    const char* name;
    int type;
    std::function<void(RichWindow&)> act;
  } cases[] = {{"on a typed change", kNotifyTextChanged, [](RichWindow& w) { w.Char(L'x'); }},
               {"on Enter", kNotifyReturn, [](RichWindow& w) { w.Key(VK_RETURN); }},
               {"on focus loss", kNotifyKillFocus,
                [](RichWindow& w) { w.manager().FocusControl(w.manager().ControlById(2), false); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // These attributes make each of the three acts below send its notification: event_change for
    // the typed change, wantreturn off for Enter, and notify for the focus loss.
    RichWindow w("event_change=\"true\" wantreturn=\"false\" notify=\"killfocus\"");
    ASSERT_NE(w.Rich()->Host(), nullptr);
    w.Focus();
    // Added after Focus(), so the focus change made by the click destroys nothing.
    RemovingSink sink(w.Rich(), c.type);
    w.manager().AddNotifySink(&sink);
    c.act(w);
    EXPECT_EQ(w.manager().ControlById(1), nullptr);
    // The window goes on without it.
    w.Type(L"ab");
    w.Paint();
    Pump();
  }
}

TEST(RichEdit, FormatsFollowTheControlsFontColourAndStyle) {
  TSResourceCache::Instance().SetModuleInstance(::GetModuleHandleW(nullptr));
  TestWindow window;
  const HWND hwnd = window.Create(nullptr, L"rich", WS_POPUP, 0, 100, 100, 300, 100);
  TSSkinBuilder builder(ControlTags());
  window.manager().AttachRoot(builder.BuildSkinFromText(
      &window.manager(), nullptr,
      "<Window size=\"300,100\"><Font font=\"big\" name=\"Tahoma\" size=\"16\" bold=\"true\" italic=\"true\"/>"
      "<VerticalLayout><RichEdit id=\"1\" normalfont=\"big\" normaltextcolor=\"#ff123456\" text=\"x\"/>"
      "</VerticalLayout></Window>",
      ""));
  window.manager().AddNotifySink(&window);
  TSRichEdit* rich = static_cast<TSRichEdit*>(window.manager().ControlById(1)->CastTo(kTypeRichEdit));
  ASSERT_TRUE(rich != nullptr && rich->Host() != nullptr);
  const CHARFORMAT2W& own = rich->Host()->CharFormat();
  EXPECT_EQ(own.cbSize, 116u);
  EXPECT_EQ(own.dwMask, 0xF8000007u);
  HDC screen = ::GetDC(nullptr);
  // Size 16 is taken as pixels, converted to twips at the screen's DPI. At 96 DPI, 16 * 1440 / 96
  // = 240 twips, a sixth of an inch.
  const LONG twips = 16 * 1440 / ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  CHARFORMAT2W format = {};
  format.cbSize = sizeof(format);
  LRESULT unused = 0;
  rich->Host()->Send(EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format), &unused);
  EXPECT_EQ(format.yHeight, twips);
  EXPECT_STREQ(format.szFaceName, L"Tahoma");
  EXPECT_TRUE(format.dwEffects & CFE_BOLD);
  EXPECT_TRUE(format.dwEffects & CFE_ITALIC);
  EXPECT_FALSE(format.dwEffects & CFE_UNDERLINE);
  // Colour #ff123456 loses its alpha byte and is stored as a COLORREF, whose byte order is the
  // reverse of the ARGB value.
  EXPECT_EQ(format.crTextColor, RGB(0x12, 0x34, 0x56));
  const PARAFORMAT2& para = rich->Host()->ParaFormat();
  EXPECT_EQ(para.cbSize, 188u);
  EXPECT_EQ(para.dwMask, 0x8001003Fu);
  EXPECT_EQ(para.cTabCount, 1);
  // A single tab stop at 720 twips, which is half an inch.
  EXPECT_EQ(para.rgxTabs[0], 720);
  ::DestroyWindow(hwnd);
}

TEST(RichEdit, SidewaysScrollingStopsTheWrappingAtOnce) {
  RichWindow w("", "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen");
  TSRichEdit* rich = w.Rich();
  ASSERT_NE(rich->Host(), nullptr);
  // Word wrap is on by default, so the long text breaks into several lines.
  EXPECT_TRUE(rich->Host()->Has(TSTxtWinHost::kWordWrap));
  EXPECT_GT(w.Engine(EM_GETLINECOUNT), 1);
  rich->SetAttribute(L"autohscroll", L"true");
  EXPECT_FALSE(rich->Host()->Has(TSTxtWinHost::kWordWrap));
  // Turning on autohscroll turns word wrap off, and the engine lays the text out again straight
  // away.
  EXPECT_EQ(w.Engine(EM_GETLINECOUNT), 1);  // without waiting for a paint
}

TEST(RichEdit, TheEngineSetsTheCursorOverTheTextAndTheArrowIsShownElsewhere) {
  RichWindow w("normaltextpadding=\"0,0,0,20\"");
  ASSERT_NE(w.Rich()->Host(), nullptr);
  // A bottom padding of 20 leaves the engine 30 of the control's 50 pixels.
  EXPECT_EQ(w.Rich()->Host()->ClientRect().bottom, 30);
  const struct {
    int y;
    const wchar_t* cursor;
  } cases[] = {{10, IDC_IBEAM}, {40, IDC_ARROW}, {12, IDC_IBEAM}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    POINT screen = {20, c.y};
    ::ClientToScreen(w.hwnd(), &screen);
    ::SetCursorPos(screen.x, screen.y);
    ::SendMessageW(w.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(20, c.y));
    ::SetCursor(::LoadCursorW(nullptr, c.cursor == IDC_IBEAM ? IDC_ARROW : IDC_IBEAM));
    ::SendMessageW(w.hwnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(w.hwnd()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, c.cursor));
  }
  ::SetCursorPos(1200, 1000);  // off every test window
}

TEST(RichEdit, AlignmentReachesTheParagraphFormat) {
  const struct {
    const char* align;
    WORD expected;
  } cases[] = {{"", PFA_LEFT},           {"center", PFA_CENTER}, {"right", PFA_RIGHT},
               {"right center", PFA_RIGHT}, {"left", PFA_LEFT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.align);
    // An empty alignment sends no attribute at all, so the first case checks the default.
    RichWindow w(c.align[0] == 0 ? std::string() : std::string("align=\"") + c.align + "\"");
    PARAFORMAT2 format = {};
    format.cbSize = sizeof(format);
    w.Engine(EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format));
    EXPECT_EQ(format.wAlignment, c.expected);
  }
}

// Reads the engine's default character format, which holds the colour chosen for the current
// state.
COLORREF EngineTextColour(RichWindow& w) {
  CHARFORMAT2W format = {};
  format.cbSize = sizeof(format);
  w.Engine(EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  return format.crTextColor;
}

TEST(RichEdit, TextColourFollowsDisabledSelectedHotNormalPriority) {
  RichWindow w(
      "normaltextcolor=\"#ff000010\" hottextcolor=\"#ff000020\" selectedtextcolor=\"#ff000030\" "
      "disabledtextcolor=\"#ff000040\"");
  TSRichEdit* rich = w.Rich();
  ASSERT_NE(rich->Host(), nullptr);
  ::SetCursorPos(1200, 1000);  // the real pointer stays off the window
  Pump();
  w.Paint();
  EXPECT_EQ(EngineTextColour(w), RGB(0, 0, 0x10));
  // The engine leaves the background alone (transparent): it stays black here.
  Canvas canvas(300, 50);
  rich->Paint(canvas.dc(), RECT{0, 0, 300, 50});
  // The pixel is near the corner of the control, below any text; black there shows the engine
  // leaves the background as it was.
  EXPECT_EQ(canvas.At(290, 45), 0u);
  ::SendMessageW(w.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(20, 10));  // hot
  w.Paint();
  EXPECT_EQ(EngineTextColour(w), RGB(0, 0, 0x20));
  w.Focus();  // selected while focused, above hot
  w.Paint();
  EXPECT_EQ(EngineTextColour(w), RGB(0, 0, 0x30));
  // Disabled outranks focus and hover, both of which are still in effect at this point.
  rich->SetEnabled(false);  // disabled above all
  w.Paint();
  EXPECT_EQ(EngineTextColour(w), RGB(0, 0, 0x40));
  rich->SetEnabled(true);
  // Re-enabled, the focus moved away and the pointer taken off the control, so no state is left
  // but normal.
  w.manager().FocusControl(w.manager().ControlById(2), false);
  ::SendMessageW(w.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(20, 80));  // away
  w.Paint();
  EXPECT_EQ(EngineTextColour(w), RGB(0, 0, 0x10));
}

TEST(RichEdit, WithoutTheEngineItPaintsAsAContainerAndFiltersNothing) {
  const std::wstring library = TSRichEdit::EngineLibrary();
  // The name of a library that cannot be loaded, so no engine is created. The saved name is put
  // back at the end of the block.
  TSRichEdit::SetEngineLibrary(L"kimzu_missing_engine.dll");
  {
    RichWindow w("normaltextcolor=\"#ffff0000\" event_change=\"true\"");
    TSRichEdit* rich = w.Rich();
    ASSERT_NE(rich, nullptr);
    EXPECT_EQ(rich->Host(), nullptr);
    EXPECT_EQ(rich->GetText(), L"hello");
    // The red pixels come from the container's own text drawing, since no engine exists.
    EXPECT_GT(RedPixels(rich, RECT{0, 0, 300, 50}), 0);  // the container's own text
    // No filter: the press reaches the manager, which makes it the click control.
    ::SendMessageW(w.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 10));
    // With no filter installed, the press reaches the manager, which records the rich edit as the
    // click control.
    EXPECT_EQ(w.manager().clickControl(), rich);
    ::SendMessageW(w.hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(20, 10));
    w.Type(L"xyz");
    EXPECT_EQ(rich->GetText(), L"hello");
    rich->SetText(L"set");
    EXPECT_EQ(rich->GetText(), L"set");
    // Each of these calls would go to the engine; without it they change nothing and send no
    // TextChanged.
    rich->ScrollLineDown();
    rich->SetAttribute(L"limittext", L"3");
    rich->SetReadOnly(true);
    EXPECT_EQ(w.Sent(kNotifyTextChanged), 0);
  }
  TSRichEdit::SetEngineLibrary(library);
  // With the engine the filter takes the press and the engine draws the text.
  RichWindow w("normaltextcolor=\"#ffff0000\"");
  TSRichEdit* rich = w.Rich();
  ASSERT_NE(rich->Host(), nullptr);
  ::SendMessageW(w.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 10));
  // With the engine the filter takes the press, so the manager records no click control but the
  // focus still moves to the rich edit.
  EXPECT_EQ(w.manager().clickControl(), nullptr);
  EXPECT_EQ(w.manager().FocusedControl(), rich);
  ::SendMessageW(w.hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(20, 10));
  EXPECT_GT(RedPixels(rich, RECT{0, 0, 300, 50}), 0);
}

// A rich edit whose engine reports its length limit while it takes in a
// text (as it tells of the change), as engines do when a text set by the
// program passes the limit.
class FullWhileChanging : public TSRichEdit {
 public:
  // On EN_CHANGE it first passes EN_MAXTEXT to the base class. A sink may destroy the control
  // during that call; the weak pointer then expires and the method returns without touching the
  // object again.
  void OnEngineNotify(DWORD code, void* data) override {
    if (code == EN_CHANGE && reportFull) {
      const std::weak_ptr<char> alive = LifeToken();
      TSRichEdit::OnEngineNotify(EN_MAXTEXT, data);
      if (alive.expired()) return;
    }
    TSRichEdit::OnEngineNotify(code, data);
  }
  bool reportFull = false;
};

TEST(RichEdit, ASinkMayDestroyTheControlOnTheLimitReachedInsideSetText) {
  RichWindow w("");
  // The vertical layout that holds the skin's rich edit; the new control is added to it.
  TSContainer* column = static_cast<TSContainer*>(w.Rich()->GetParent()->CastTo(kTypeContainer));
  FullWhileChanging* rich = new FullWhileChanging;
  rich->ApplyAttributes(L"id=\"5\" height=\"30\" event_change=\"true\" text=\"short\"");
  ASSERT_TRUE(column->AddChild(rich));
  ASSERT_NE(rich->Host(), nullptr);
  // Reported once the engine is done with the text, and only then.
  int reported = 0;
  // Counts only TextFull notifications, whoever sends them.
  struct Counter : INotify {
    explicit Counter(int& n) : n_(n) {}
    void Notify(TSNotifyMsg& msg) override { n_ += msg.type == kNotifyTextFull ? 1 : 0; }
    int& n_;
  } counter(reported);
  w.manager().AddNotifySink(&counter);
  rich->reportFull = true;
  rich->SetText(L"a longer text");
  // Exactly one TextFull per SetText, and the new text is still fully taken in.
  EXPECT_EQ(reported, 1);
  EXPECT_EQ(rich->GetText(), L"a longer text");
  // A sink that destroys it then leaves the window working.
  RemovingSink sink(rich, kNotifyTextFull);
  w.manager().AddNotifySink(&sink);
  rich->SetText(L"yet another text");
  EXPECT_EQ(w.manager().ControlById(5), nullptr);
  w.Focus();
  w.Type(L"ab");
  w.Paint();
  Pump();
  // Typed into the skin's original rich edit, so "hello" plus "ab" makes 7 characters, wherever
  // the click put the caret.
  EXPECT_EQ(w.Rich()->GetText().size(), 7u);
}

TEST(RichEdit, SystemKeysGoOnToTheWindow) {
  RichWindow w("");
  ASSERT_NE(w.Rich()->Host(), nullptr);
  w.Focus();
  ASSERT_EQ(w.manager().FocusedControl(), w.Rich());
  // Bit 29 is the context code, set when Alt is held with the key.
  const LPARAM alt = 1 | (1 << 29);  // the context bit: Alt is down
  const struct {
    UINT message;
    WPARAM key;
  } keys[] = {{WM_SYSKEYDOWN, VK_F4}, {WM_SYSKEYUP, VK_F4}, {WM_SYSCHAR, L' '},
              {WM_SYSKEYDOWN, VK_F10}, {WM_SYSKEYUP, VK_F10}};
  for (const auto& k : keys) {
    LRESULT result = 0;
    // False means the manager did not handle the message, so it goes on to the window's default
    // handling.
    EXPECT_FALSE(w.manager().HandleWindowMessage(k.message, k.key, alt, result)) << k.message << " " << k.key;
  }
  // Ordinary keys stay the engine's.
  LRESULT result = 0;
  EXPECT_TRUE(w.manager().HandleWindowMessage(WM_CHAR, L'z', 1, result));
  // "hello" plus the typed "z" is six characters.
  EXPECT_EQ(w.Rich()->GetText().size(), 6u);
  EXPECT_NE(w.Rich()->GetText().find(L'z'), std::wstring::npos);
}

// The window holding the system caret of this thread, or null.
HWND CaretWindow() {
  // GetGUIThreadInfo requires cbSize to be set before the call.
  GUITHREADINFO info = {};
  info.cbSize = sizeof(info);
  if (!::GetGUIThreadInfo(::GetCurrentThreadId(), &info)) return nullptr;
  return info.hwndCaret;
}

TEST(RichEdit, HidingDisablingOrDestroyingTheFocusedEditTakesTheFocusAndTheCaret) {
  const char* const ways[] = {"hidden", "parent hidden", "disabled", "removed", "destroyed by its parent"};
  for (const char* way : ways) {
    SCOPED_TRACE(way);
    RichWindow w("notify=\"killfocus\"");
    TSRichEdit* rich = w.Rich();
    ASSERT_NE(rich->Host(), nullptr);
    w.Focus();
    ASSERT_EQ(w.manager().FocusedControl(), rich);
    ASSERT_TRUE(rich->Host()->CaretShown());
    ASSERT_EQ(CaretWindow(), w.hwnd());
    const int killed = w.Sent(kNotifyKillFocus);
    const std::string name = way;
    if (name == "hidden") {
      rich->SetVisible(false);
    } else if (name == "parent hidden") {
      rich->GetParent()->SetVisible(false);
    } else if (name == "disabled") {
      rich->SetEnabled(false);
    } else if (name == "removed") {
      TSContainer* parent = static_cast<TSContainer*>(rich->GetParent()->CastTo(kTypeContainer));
      // With ownership off, RemoveChild leaves the object alive, so the checks can run on it
      // before it is deleted here.
      parent->SetOwnsChildren(false);
      ASSERT_TRUE(parent->RemoveChild(rich));
      EXPECT_EQ(w.manager().FocusedControl(), nullptr);
      EXPECT_FALSE(rich->Host()->CaretShown());
      delete rich;
      rich = nullptr;
    } else {
      // The parent still owns its children, so removing the rich edit also destroys it.
      static_cast<TSContainer*>(rich->GetParent()->CastTo(kTypeContainer))->RemoveChild(rich);
      rich = nullptr;
    }
    EXPECT_EQ(w.manager().FocusedControl(), nullptr);
    if (rich != nullptr) {
      // Told like any focus loss, and the engine's caret is hidden.
      EXPECT_EQ(w.Sent(kNotifyKillFocus), killed + 1);
      EXPECT_FALSE(rich->IsFocused());
      EXPECT_FALSE(rich->Host()->CaretShown());
      // Keys no longer reach it.
      w.Char(L'q');
      EXPECT_EQ(rich->GetText(), L"hello");
    } else {
      // Once the control is gone, this thread holds no system caret.
      EXPECT_EQ(CaretWindow(), nullptr);
    }
    w.Paint();
    Pump();
  }
}

TEST(RichEdit, ARichEditAddedAtRunTimeGetsItsEngine) {
  RichWindow w("");
  TSContainer* column = static_cast<TSContainer*>(w.Rich()->GetParent()->CastTo(kTypeContainer));
  ASSERT_NE(column, nullptr);
  TSRichEdit* late = new TSRichEdit;
  late->ApplyAttributes(L"id=\"3\" height=\"30\" text=\"late\"");
  // Being added to a tree that is already in a window is enough to give the control its engine,
  // with no layout or paint needed.
  ASSERT_TRUE(column->AddChild(late));
  ASSERT_NE(late->Host(), nullptr);
  EXPECT_EQ(late->GetText(), L"late");
  w.Paint();
  late->SetFocus();
  w.Char(L'x');
  // SetFocus leaves the caret at the start, so the "x" goes in front of "late".
  EXPECT_EQ(late->GetText(), L"xlate");
}

TEST(RichEdit, RemovedFromTheTreeItLeavesTheFilters) {
  RichWindow w("");
  TSRichEdit* rich = w.Rich();
  ASSERT_NE(rich->Host(), nullptr);
  w.Focus();
  // A plain static_cast is used here, since the parent is the skin's vertical layout.
  static_cast<TSContainer*>(rich->GetParent())->RemoveChild(rich);
  // Messages after it is gone reach no filter of it.
  w.Type(L"abc");
  ::SendMessageW(w.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 10));
  ::SendMessageW(w.hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(20, 10));
  w.Paint();
  Pump();
  // The id is free again, and the typing, clicks and paint above reached no filter of the removed
  // control.
  EXPECT_EQ(w.manager().ControlById(1), nullptr);
}

}  // namespace
}  // namespace Tessera
