// Tests of the shown main window's search box taking typed text in its
// native edit, and of its search-type drop-down.
#include "tests/app/MainSkinFixture.h"

namespace Tessera {
namespace main_skin {
namespace {

// Copies |part| into |picture| with its top-left corner at (x, y), clipped.
void Paste(TSImage& picture, const TSImage& part, int x, int y) {
  for (int row = 0; row < part.height; ++row) {
    for (int column = 0; column < part.width; ++column) {
      const int px = x + column, py = y + row;
      if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) continue;
      picture.bits[py * picture.width + px] = part.bits[row * part.width + column];
    }
  }
}

// --- The search box and the search-type drop-down of the shown main window ----------------

// Records every notification of a manager.
class NotifyLog : public INotify {
 public:
  void Notify(TSNotifyMsg& msg) override { seen.push_back(msg); }
  // The notifications of |type| that |sender| sent, in order.
  std::vector<TSNotifyMsg> Of(int type, const TSControl* sender) const {
    std::vector<TSNotifyMsg> found;
    for (const TSNotifyMsg& m : seen) {
      if (m.type == type && m.sender == sender) found.push_back(m);
    }
    return found;
  }
  std::vector<TSNotifyMsg> seen;
};

std::wstring WindowText(HWND hwnd) {
  const int length = ::GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(::GetWindowTextW(hwnd, &text[0], length + 1)));
  return text;
}

// |hwnd|'s window rectangle in the client coordinates of |parent|.
RECT RectIn(HWND hwnd, HWND parent) {
  RECT r;
  ::GetWindowRect(hwnd, &r);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::string RectText(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// The pixels of |image| inside |r| for which |match| holds.
template <typename Match>
int CountPixels(const TSImage& image, const RECT& r, Match match) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) n += match(image.bits[y * image.width + x]) ? 1 : 0;
  }
  return n;
}

// The pixels inside |r| that differ between two pictures of one size.
int CountChanged(const TSImage& a, const TSImage& b, const RECT& r) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) n += a.bits[y * a.width + x] != b.bits[y * b.width + x] ? 1 : 0;
  }
  return n;
}

const DWORD kWhite = 0xFFFFFF;
bool IsWhite(DWORD p) { return p == kWhite; }
bool IsNotWhite(DWORD p) { return p != kWhite; }

// The search row, second row of the 348-wide column at the right end (x 673
// = 1021 - 348, y 32 to 63): the 229-wide white field of image 137, in it the
// combo (padding 29,11,10,2, 40 wide) and after the combo's right padding the
// edit (148 wide, text padding 0,10,2,2) whose text area is 146 x 19.
const RECT kComboRect = {702, 43, 742, 61};
const RECT kSearchTextArea = {752, 42, 898, 61};
const wchar_t kTitle[] = L"\x4E66\x540D";   // 书名
const wchar_t kAuthor[] = L"\x4F5C\x8005";  // 作者

// The main window shown by the show command, its notifications recorded,
// with the search box 111 and the search-type combo 159.
class MainSkinSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(hwnd(), nullptr);
    ASSERT_TRUE(main_.Show());
    ASSERT_TRUE(::IsWindowVisible(hwnd()));
    main_.manager().AddNotifySink(&log_);
    TSControl* edit = main_.ById(111);
    TSControl* combo = main_.ById(159);
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(combo, nullptr);
    edit_ = static_cast<TSEdit*>(edit->CastTo(kTypeEdit));
    combo_ = static_cast<TSCombo*>(combo->CastTo(kTypeCombo));
    ASSERT_NE(edit_, nullptr);
    ASSERT_NE(combo_, nullptr);
  }
  HWND hwnd() const { return main_.hwnd(); }
  // Clicks the middle of |r| (client coordinates of the main window).
  void ClickIn(const RECT& r) { ShownMainWindow::Click(hwnd(), (r.left + r.right) / 2, (r.top + r.bottom) / 2); }
  // The search box's native window, or null.
  HWND Native() const { return edit_->EditWindow() != nullptr ? edit_->EditWindow()->hwnd() : nullptr; }
  // The main window's pixels now, with the native edit window (a child,
  // without its blinking caret) and the open drop-down (a pop-up) where they
  // show.
  std::unique_ptr<TSImage> Picture() {
    main_.Refresh();
    const HWND native = Native();
    const bool caretHidden = native != nullptr && ::HideCaret(native);
    std::unique_ptr<TSImage> picture = CaptureClient(hwnd());
    if (picture != nullptr) PasteWindows(*picture);
    if (caretHidden) ::ShowCaret(native);
    return picture;
  }
  // Pastes the native edit window and the open drop-down into |picture|.
  void PasteWindows(TSImage& picture) {
    for (HWND part : {Native(), combo_->DropWindow() != nullptr ? combo_->DropWindow()->hwnd() : nullptr}) {
      if (part == nullptr || !::IsWindowVisible(part)) continue;
      ::UpdateWindow(part);
      std::unique_ptr<TSImage> pixels = CaptureClient(part);
      if (pixels == nullptr) continue;
      POINT corner = {0, 0};
      ::MapWindowPoints(part, hwnd(), &corner, 1);
      Paste(picture, *pixels, corner.x, corner.y);
    }
  }

  NotifyLog log_;  // outlives the window, whose manager calls it
  ShownMainWindow main_;
  TSEdit* edit_ = nullptr;
  TSCombo* combo_ = nullptr;
};

// The windows of this thread of class |name|.
std::vector<HWND> ThreadWindows(const wchar_t* name) {
  struct Search {
    const wchar_t* name;
    std::vector<HWND> found;
    static BOOL CALLBACK Visit(HWND hwnd, LPARAM data) {
      Search* search = reinterpret_cast<Search*>(data);
      wchar_t className[64] = {};
      ::GetClassNameW(hwnd, className, 64);
      if (std::wstring(className) == search->name) search->found.push_back(hwnd);
      return TRUE;
    }
  } search{name, {}};
  ::EnumThreadWindows(::GetCurrentThreadId(), &Search::Visit, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

TEST_F(MainSkinSearchTest, SearchBoxOpensANativeEditOverTheWhiteFieldThatTakesTypedText) {
  const RECT area = edit_->TextArea();
  EXPECT_TRUE(::EqualRect(&area, &kSearchTextArea)) << RectText(area);
  const RECT padded = TextArea(edit_);
  EXPECT_TRUE(::EqualRect(&padded, &kSearchTextArea)) << RectText(padded);
  EXPECT_TRUE(edit_->GetText().empty());
  // Idle and empty, the box is the white field of the search image.
  std::unique_ptr<TSImage> idle = Picture();
  ASSERT_NE(idle, nullptr);
  EXPECT_EQ(CountPixels(*idle, area, IsNotWhite), 0);
  EXPECT_EQ(::FindWindowExW(hwnd(), nullptr, L"TSEditWnd", nullptr), nullptr);

  // A press opens the native edit, a visible child of the main window
  // exactly over the text area, with the keyboard focus.
  ClickIn(area);
  const HWND native = Native();
  ASSERT_NE(native, nullptr);
  EXPECT_EQ(::FindWindowExW(hwnd(), nullptr, L"TSEditWnd", nullptr), native);
  EXPECT_EQ(::GetParent(native), hwnd());
  EXPECT_TRUE(::GetWindowLongW(native, GWL_STYLE) & WS_CHILD);
  EXPECT_TRUE(::IsWindowVisible(native));
  EXPECT_EQ(::GetFocus(), native);
  EXPECT_EQ(main_.manager().FocusedControl(), edit_);
  const RECT placed = RectIn(native, hwnd());
  EXPECT_TRUE(::EqualRect(&placed, &area)) << RectText(placed);
  RECT client;
  ::GetClientRect(native, &client);
  EXPECT_EQ(client.right, 146);
  EXPECT_EQ(client.bottom, 19);
  EXPECT_FALSE(log_.Of(kNotifySetFocus, edit_).empty());  // the skin asks for "setfocus"
  // The open window is white over the white field: nothing typed yet (the
  // caret is hidden for the pictures).
  std::unique_ptr<TSImage> open = Picture();
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(CountPixels(*open, area, IsNotWhite), 0);

  // Latin and Chinese characters: every one changes the text, and the
  // control's text is the window's.
  const struct {
    wchar_t ch;
    const wchar_t* text;
  } typed[] = {{L'K', L"K"},
               {L'i', L"Ki"},
               {L'\x4E66', L"Ki\x4E66"},              // 书
               {L'\x540D', L"Ki\x4E66\x540D"},        // 名
               {L' ', L"Ki\x4E66\x540D "},
               {L'\x4F5C', L"Ki\x4E66\x540D \x4F5C"},  // 作
               {L'\b', L"Ki\x4E66\x540D "},            // backspace
               {L'\x8005', L"Ki\x4E66\x540D \x8005"},  // 者
               {L'7', L"Ki\x4E66\x540D \x8005" L"7"}};
  size_t changes = 0;
  for (const auto& t : typed) {
    ::SendMessageW(native, WM_CHAR, t.ch, 1);
    ++changes;
    EXPECT_EQ(WindowText(native), t.text) << static_cast<int>(t.ch);
    EXPECT_EQ(edit_->GetText(), WindowText(native)) << static_cast<int>(t.ch);
    EXPECT_EQ(log_.Of(kNotifyTextChanged, edit_).size(), changes) << static_cast<int>(t.ch);
  }
  // The typed text shows in the native window, in the box's text colour on white.
  std::unique_ptr<TSImage> typedPicture = Picture();
  ASSERT_NE(typedPicture, nullptr);
  EXPECT_GE(CountPixels(*typedPicture, area, IsNotWhite), 40);
  EXPECT_EQ(edit_->CurrentTextColor() & 0xFFFFFF, 0u);  // black: the skin sets no colour
  EXPECT_GE(CountPixels(*typedPicture, area, [](DWORD p) { return Channel(p, 16) < 0x80; }), 20);
  const std::string png = PngOf(*typedPicture);
  EXPECT_TRUE(kimzu_test::WriteWholeFile(kimzu_test::BuildPath("tests/main-window-search-box.png"), png));
}

// Types |ch| through the system's input queue as a Unicode key press and release.
bool TypeThroughInput(wchar_t ch) {
  INPUT keys[2] = {};
  for (int i = 0; i < 2; ++i) {
    keys[i].type = INPUT_KEYBOARD;
    keys[i].ki.wScan = ch;
    keys[i].ki.dwFlags = KEYEVENTF_UNICODE | (i == 1 ? KEYEVENTF_KEYUP : 0);
  }
  return ::SendInput(2, keys, sizeof(INPUT)) == 2;
}

TEST_F(MainSkinSearchTest, KeyboardInputReachesTheOpenSearchBox) {
  ClickIn(kSearchTextArea);
  const HWND native = Native();
  ASSERT_NE(native, nullptr);
  ASSERT_EQ(::GetForegroundWindow(), hwnd());
  const struct {
    wchar_t ch;
    const wchar_t* text;
  } typed[] = {{L'v', L"v"}, {L'\x4F5C', L"v\x4F5C"}, {L'\x8005', L"v\x4F5C\x8005"}, {L'Q', L"v\x4F5C\x8005Q"}};
  for (const auto& t : typed) {
    ASSERT_TRUE(TypeThroughInput(t.ch)) << static_cast<int>(t.ch);
    EXPECT_TRUE(main_.RefreshUntil([&] { return WindowText(native) == t.text; })) << static_cast<int>(t.ch);
    EXPECT_EQ(edit_->GetText(), t.text) << static_cast<int>(t.ch);
  }
}

TEST_F(MainSkinSearchTest, AClickElsewhereClosesTheSearchBoxAndKeepsItsText) {
  ClickIn(kSearchTextArea);
  HWND native = Native();
  ASSERT_NE(native, nullptr);
  const std::wstring text = L"abc\x4F5C\x8005";
  for (const wchar_t* p = text.c_str(); *p != 0; ++p) ::SendMessageW(native, WM_CHAR, *p, 1);
  ASSERT_EQ(edit_->GetText(), text);

  ASSERT_NE(main_.ById(112), nullptr);
  ASSERT_NE(main_.ById(108), nullptr);
  const struct {
    const char* place;
    RECT rect;
  } elsewhere[] = {{"the empty body", {500, 200, 700, 400}},
                   {"the search button", main_.ById(112)->GetRect()},
                   {"the search-type combo", kComboRect},
                   {"the status bar", main_.ById(108)->GetRect()}};
  for (const auto& e : elsewhere) {
    SCOPED_TRACE(e.place);
    const bool reopen = Native() == nullptr;  // open from the typing before the first place
    if (reopen) ClickIn(kSearchTextArea);
    native = Native();
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(WindowText(native), text);
    if (reopen) {
      // Reopened by the next press with the text kept, all of it selected.
      DWORD start = 1, end = 0;
      ::SendMessageW(native, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      EXPECT_EQ(start, 0u);
      EXPECT_EQ(end, text.size());
      EXPECT_EQ(::GetFocus(), native);
    }
    log_.seen.clear();

    ClickIn(e.rect);
    const std::vector<TSNotifyMsg> lost = log_.Of(kNotifyKillFocus, edit_);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].wParam, reinterpret_cast<WPARAM>(hwnd()));  // the window that takes the focus
    EXPECT_TRUE(main_.RefreshUntil([&] { return !::IsWindow(native); }));
    EXPECT_EQ(edit_->EditWindow(), nullptr);
    EXPECT_EQ(::FindWindowExW(hwnd(), nullptr, L"TSEditWnd", nullptr), nullptr);
    EXPECT_EQ(edit_->GetText(), text);
    EXPECT_TRUE(log_.Of(kNotifyTextChanged, edit_).empty());
    // The idle box paints the kept text itself.
    combo_->CloseDropDown();  // opened by the click on the combo
    std::unique_ptr<TSImage> closed = Picture();
    ASSERT_NE(closed, nullptr);
    EXPECT_GE(CountPixels(*closed, kSearchTextArea, IsNotWhite), 20);
  }
}

TEST_F(MainSkinSearchTest, SearchTypeDropDownListsBothTypesAndShowsTheChosenOne) {
  const RECT r = combo_->GetRect();
  EXPECT_TRUE(::EqualRect(&r, &kComboRect)) << RectText(r);
  ASSERT_EQ(combo_->ItemCount(), 2);
  EXPECT_EQ(combo_->ItemAt(0)->GetText(), kTitle);
  EXPECT_EQ(combo_->ItemAt(1)->GetText(), kAuthor);
  EXPECT_EQ(combo_->CurrentIndex(), 0);
  // The skin gives the list no size: it is computed from the items.
  EXPECT_EQ(combo_->DropBoxSize().cx, 0);
  EXPECT_EQ(combo_->DropBoxSize().cy, 0);

  // Closed, the combo shows "书名" in its own colour on the white field.
  std::unique_ptr<TSImage> titleShown = Picture();
  ASSERT_NE(titleShown, nullptr);
  const auto inTitle = [&](int x, int y) { return titleShown->bits[y * titleShown->width + x]; };
  const InkCount title = CountInk(inTitle, r, 0x6CB2E4);
  EXPECT_GE(title.ink, 15);
  EXPECT_EQ(title.foreign, 0);

  // A click opens the list: one pop-up of the main window at the combo's
  // bottom-left corner, as wide as the combo and 22 + 22 + 2 + 2 + 1 high
  // (two items, inset 2, child padding 1).
  ClickIn(r);
  ASSERT_NE(combo_->DropWindow(), nullptr);
  const HWND list = combo_->DropWindow()->hwnd();
  ASSERT_NE(list, nullptr);
  main_.Refresh();
  const std::vector<HWND> lists = ThreadWindows(L"TSComboWnd");
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0], list);
  EXPECT_TRUE(::IsWindowVisible(list));
  EXPECT_EQ(::GetWindow(list, GW_OWNER), hwnd());
  EXPECT_TRUE(::GetWindowLongW(list, GWL_STYLE) & WS_POPUP);
  EXPECT_EQ(::GetWindowLongW(list, GWL_EXSTYLE) & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW), WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
  const RECT placed = RectIn(list, hwnd());
  const RECT below = {kComboRect.left, kComboRect.bottom, kComboRect.right, kComboRect.bottom + 49};
  EXPECT_TRUE(::EqualRect(&placed, &below)) << RectText(placed);
  EXPECT_EQ(log_.Of(kNotifyDropDown, combo_).size(), 1u);

  // It lists "书名" and "作者", one under the other inside the inset, the
  // current one highlighted.
  TSComboWnd* drop = combo_->DropWindow();
  ASSERT_NE(drop->Layout(), nullptr);
  ASSERT_EQ(drop->Layout()->ChildCount(), 2);
  const wchar_t* const names[] = {kTitle, kAuthor};
  for (int i = 0; i < 2; ++i) {
    TSComboElement* item = combo_->ItemAt(i);
    EXPECT_EQ(drop->Layout()->ChildAt(i), item) << i;
    EXPECT_EQ(item->GetText(), names[i]) << i;
    EXPECT_EQ(item->GetManager(), &drop->manager()) << i;
    const RECT itemRect = item->GetRect();
    const RECT want = {2, 2 + 23 * i, 38, 24 + 23 * i};
    EXPECT_TRUE(::EqualRect(&itemRect, &want)) << i << ": " << RectText(itemRect);
  }
  EXPECT_TRUE(combo_->ItemAt(0)->IsSelected());
  EXPECT_FALSE(combo_->ItemAt(1)->IsSelected());
  // Its pixels: the highlighted "书名" on the sky-blue selected image in
  // white, "作者" on the list's white in a dark colour, the grey-blue border.
  std::unique_ptr<TSImage> listPixels = CaptureClient(list);
  ASSERT_NE(listPixels, nullptr);
  ASSERT_EQ(listPixels->width, 40);
  ASSERT_EQ(listPixels->height, 49);
  const RECT firstItem = combo_->ItemAt(0)->GetRect();
  const RECT secondItem = combo_->ItemAt(1)->GetRect();
  EXPECT_GE(CountPixels(*listPixels, firstItem, [](DWORD p) { return p == 0x2685D1; }), 36 * 22 / 2);
  const auto light = [](DWORD p) { return Channel(p, 16) >= 0xC0; };  // mostly white on the sky blue
  const auto dark = [](DWORD p) { return Channel(p, 16) < 0x80; };    // mostly ink on white
  EXPECT_GE(CountPixels(*listPixels, firstItem, light), 30);
  EXPECT_GE(CountPixels(*listPixels, secondItem, IsWhite), 36 * 22 / 2);
  EXPECT_GE(CountPixels(*listPixels, secondItem, dark), 30);
  EXPECT_EQ(listPixels->bits[24 * 40 + 0], 0xBBCDD7u);
  EXPECT_EQ(listPixels->bits[24 * 40 + 39], 0xBBCDD7u);
  // The picture of the window with the list open.
  std::unique_ptr<TSImage> open = Picture();
  ASSERT_NE(open, nullptr);
  EXPECT_TRUE(kimzu_test::WriteWholeFile(kimzu_test::BuildPath("tests/main-window-search-types.png"), PngOf(*open)));

  // The pointer over "作者" highlights it without choosing it; a click on it
  // chooses it and closes the list.
  ::SendMessageW(list, WM_MOUSEMOVE, 0, MAKELPARAM(20, 35));
  EXPECT_TRUE(combo_->ItemAt(1)->IsSelected());
  EXPECT_FALSE(combo_->ItemAt(0)->IsSelected());
  EXPECT_EQ(combo_->CurrentIndex(), 0);
  ShownMainWindow::Click(list, 20, 35);
  EXPECT_EQ(combo_->CurrentIndex(), 1);
  const std::vector<TSNotifyMsg> changed = log_.Of(kNotifyComboSelect, combo_);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].wParam, 1u);
  EXPECT_EQ(changed[0].lParam, 0);
  EXPECT_TRUE(main_.RefreshUntil([&] { return !::IsWindow(list); }));
  EXPECT_EQ(combo_->DropWindow(), nullptr);
  EXPECT_TRUE(ThreadWindows(L"TSComboWnd").empty());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(combo_->ItemAt(i)->GetParent(), combo_) << i;
    EXPECT_EQ(combo_->ItemAt(i)->GetManager(), &main_.manager()) << i;
    EXPECT_EQ(combo_->ItemAt(i)->Group(), 0) << i;
  }

  // The combo now paints "作者": other pixels, in the same colour.
  std::unique_ptr<TSImage> authorShown = Picture();
  ASSERT_NE(authorShown, nullptr);
  const auto inAuthor = [&](int x, int y) { return authorShown->bits[y * authorShown->width + x]; };
  const InkCount author = CountInk(inAuthor, r, 0x6CB2E4);
  EXPECT_GE(author.ink, 15);
  EXPECT_EQ(author.foreign, 0);
  EXPECT_GE(CountChanged(*titleShown, *authorShown, r), 20);
  // What the combo paints follows its current item alone.
  const struct {
    int index;
    const TSImage* look;
  } looks[] = {{0, titleShown.get()}, {1, authorShown.get()}};
  for (const auto& l : looks) {
    ASSERT_TRUE(combo_->SelectItem(l.index));
    std::unique_ptr<TSImage> now = Picture();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(CountChanged(*now, *l.look, r), 0) << l.index;
  }
}

}  // namespace
}  // namespace main_skin
}  // namespace Tessera
