// Tests of the skin viewer TesseraView.exe, run as its users run it: the
// live window rebuilt from an edited file (read through its accessible tree
// and its pixels), the problems it lists, the pictures it saves and what it
// prints.
#include <windows.h>
#include <ole2.h>
#include <oleacc.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tools/AccessibleTree.h"
#include "tools/PngFile.h"
#include "tools/SkinCheck.h"
#include "ui/core/Image.h"

namespace {

using kimzu_test::BuildPath;
using kimzu_test::SourcePath;
using kimzu_test::TempDir;
using kimzu_test::WaitUntil;
using kimzu_tools::AccessNode;

std::wstring ViewerExe() { return BuildPath("TesseraView.exe"); }

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

// A PNG of |width| x |height| in one opaque colour (0xRRGGBB).
std::string SolidPng(int width, int height, DWORD rgb) {
  std::vector<DWORD> pixels(static_cast<size_t>(width) * height, 0xFF000000 | rgb);
  return kimzu_tools::EncodePng(pixels.data(), width, height);
}

// A small skin: a white page with a label and a picture from the file
// "swatch.png" beside the skin.
std::string ViewSkin(const std::string& text, int width) {
  return "<Window size=\"300,160\">\n"
         "  <Font font=\"plain\" name=\"Tahoma\" size=\"13\" default=\"true\"/>\n"
         "  <VerticalLayout normalbkcolor=\"#FFFFFFFF\">\n"
         "    <Label name=\"greeting\" text=\"" +
         text + "\" width=\"" + std::to_string(width) +
         "\" height=\"30\"/>\n"
         "    <Control name=\"swatch\" normalimage=\"swatch.png\" width=\"40\" height=\"40\"/>\n"
         "  </VerticalLayout>\n"
         "</Window>\n";
}

// What the program wrote to its standard output, and its exit code.
struct Output {
  std::string text;
  DWORD exitCode = STILL_ACTIVE;
};

// Runs the viewer with |arguments|, its output going into a pipe, and waits
// up to 60 seconds for it to end.
Output RunViewer(const std::wstring& arguments) {
  Output result;
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return result;
  Tessera::UniqueHandle reader(readEnd);
  Tessera::UniqueHandle writer(writeEnd);
  ::SetHandleInformation(reader.Get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writer.Get();
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info = {};
  std::wstring line = Quoted(ViewerExe()) + L" " + arguments;
  if (!::CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
    return result;
  }
  Tessera::UniqueHandle process(info.hProcess);
  Tessera::UniqueHandle thread(info.hThread);
  writer = Tessera::UniqueHandle();  // the child holds the only write end now
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(reader.Get(), buffer, sizeof(buffer), &got, nullptr) && got > 0) result.text.append(buffer, got);
  result.exitCode = kimzu_test::WaitForExit(process.Get(), 60000);
  if (result.exitCode == STILL_ACTIVE) ::TerminateProcess(process.Get(), 1);
  return result;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// --- The live viewer ----------------------------------------------------------------------------

// A running viewer of one skin file, ended (by closing its windows, else
// by force) when the object goes.
class RunningViewer {
 public:
  explicit RunningViewer(const std::wstring& skin)
      : process_(kimzu_test::StartProgram(ViewerExe(), Quoted(skin))) {}
  ~RunningViewer() {
    if (!process_) return;
    if (HWND problems = OwnWindow(L"TesseraViewProblems")) ::PostMessageW(problems, WM_CLOSE, 0, 0);
    if (kimzu_test::WaitForExit(process_.Get(), 10000) == STILL_ACTIVE) {
      ::TerminateProcess(process_.Get(), 1);
      ::WaitForSingleObject(process_.Get(), 10000);
    }
  }
  RunningViewer(const RunningViewer&) = delete;
  RunningViewer& operator=(const RunningViewer&) = delete;

  bool started() const { return static_cast<bool>(process_); }
  HANDLE process() const { return process_.Get(); }

  // The visible top-level window of |className| that this viewer shows, or null.
  HWND OwnWindow(const wchar_t* className) const {
    const DWORD pid = ::GetProcessId(process_.Get());
    for (HWND hwnd : kimzu_test::FindTopLevelWindows(className)) {
      DWORD owner = 0;
      ::GetWindowThreadProcessId(hwnd, &owner);
      if (owner == pid && ::IsWindowVisible(hwnd)) return hwnd;
    }
    return nullptr;
  }
  HWND Skin() const { return OwnWindow(L"TesseraViewSkin"); }

  // The text of the problems window (status line, then one problem per line).
  std::wstring Problems() const {
    HWND problems = OwnWindow(L"TesseraViewProblems");
    HWND list = problems != nullptr ? ::FindWindowExW(problems, nullptr, L"Edit", nullptr) : nullptr;
    if (list == nullptr) return std::wstring();
    wchar_t text[8192] = {};
    ::SendMessageW(list, WM_GETTEXT, 8192, reinterpret_cast<LPARAM>(text));
    return text;
  }

  // The label named by its text in the skin window's accessible tree; its
  // width is noted in |width| when found.
  bool HasLabel(const std::wstring& text, long* width = nullptr) const {
    HWND skin = Skin();
    if (skin == nullptr) return false;
    const auto client = kimzu_tools::ClientObject(skin);
    if (!client) return false;
    const AccessNode tree = kimzu_tools::ReadTree(client);
    const AccessNode* label = kimzu_tools::FindNode(tree, ROLE_SYSTEM_STATICTEXT, text);
    if (label == nullptr) return false;
    if (width != nullptr) *width = label->location.right - label->location.left;
    return true;
  }

  // The colour (0xRRGGBB) the screen shows at client point (x, y) of the
  // skin window; 0xFFFFFFFF when it cannot be read.
  DWORD PixelAt(int x, int y) const {
    HWND skin = Skin();
    POINT p = {x, y};
    if (skin == nullptr || !::ClientToScreen(skin, &p)) return 0xFFFFFFFF;
    HDC screen = ::GetDC(nullptr);
    const COLORREF c = ::GetPixel(screen, p.x, p.y);
    ::ReleaseDC(nullptr, screen);
    if (c == CLR_INVALID) return 0xFFFFFFFF;
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  }

 private:
  Tessera::UniqueHandle process_;
};

class TesseraViewTest : public ::testing::Test {
 protected:
  void SetUp() override { ::CoInitialize(nullptr); }
  void TearDown() override { ::CoUninitialize(); }

  bool Write(const std::wstring& name, const std::string& bytes) { return kimzu_test::WriteWholeFile(dir_.Join(name), bytes); }

  TempDir dir_;
};

TEST_F(TesseraViewTest, EditsShowWithinASecondAndABrokenDocumentKeepsTheLastGoodWindow) {
  ASSERT_TRUE(Write(L"swatch.png", SolidPng(8, 8, 0xFF0000)));
  ASSERT_TRUE(Write(L"view.xml", ViewSkin("Hello", 120)));
  RunningViewer viewer(dir_.Join(L"view.xml"));
  ASSERT_TRUE(viewer.started());
  ASSERT_TRUE(WaitUntil([&] { return viewer.Skin() != nullptr; }, 20000));
  long width = 0;
  ASSERT_TRUE(WaitUntil([&] { return viewer.HasLabel(L"Hello", &width); }, 5000));
  EXPECT_EQ(120, width);
  // Sized from the skin.
  RECT client;
  ASSERT_TRUE(::GetClientRect(viewer.Skin(), &client));
  EXPECT_EQ(300, client.right);
  EXPECT_EQ(160, client.bottom);
  EXPECT_NE(std::wstring::npos, viewer.Problems().find(L"No problems")) << kimzu_test::ToUtf8(viewer.Problems());
  // The picture beside the skin is shown: red at (20, 50), below the label.
  EXPECT_TRUE(WaitUntil([&] { return viewer.PixelAt(20, 50) == 0xFF0000; }, 5000));

  // A changed text and width show within a second: a new build is a new
  // window (cheap to watch for), whose tree then tells what it shows.
  const HWND first = viewer.Skin();
  ASSERT_TRUE(Write(L"view.xml", ViewSkin("Goodbye", 200)));
  EXPECT_TRUE(WaitUntil([&] { return viewer.Skin() != nullptr && viewer.Skin() != first; }, 1000));
  EXPECT_TRUE(viewer.HasLabel(L"Goodbye", &width));
  EXPECT_EQ(200, width);
  EXPECT_FALSE(viewer.HasLabel(L"Hello"));

  // A new picture beside the skin shows too (read from the screen, which
  // the display may bring up to date a little later).
  ASSERT_TRUE(Write(L"swatch.png", SolidPng(8, 8, 0x0000FF)));
  EXPECT_TRUE(WaitUntil([&] { return viewer.PixelAt(20, 50) == 0x0000FF; }, 5000))
      << std::hex << viewer.PixelAt(20, 50) << " " << kimzu_test::ToUtf8(viewer.Problems());

  // A document that does not build: the last good window stays, and the
  // problem is listed with its file and line.
  const HWND good = viewer.Skin();
  ASSERT_TRUE(Write(L"view.xml", "<Window size=\"300,160\">\n  <Label text=\"Broken\"\n</Window>\n"));
  ASSERT_TRUE(WaitUntil([&] { return viewer.Problems().find(L"last good window") != std::wstring::npos; }, 5000))
      << kimzu_test::ToUtf8(viewer.Problems());
  const std::wstring problems = viewer.Problems();
  EXPECT_NE(std::wstring::npos, problems.find(L"view.xml:")) << kimzu_test::ToUtf8(problems);
  EXPECT_EQ(std::wstring::npos, problems.find(L"No problems")) << kimzu_test::ToUtf8(problems);
  EXPECT_EQ(good, viewer.Skin());
  EXPECT_TRUE(viewer.HasLabel(L"Goodbye"));

  // Mended: the new window shows and the problems are gone.
  ASSERT_TRUE(Write(L"view.xml", ViewSkin("Mended", 150)));
  EXPECT_TRUE(WaitUntil([&] { return viewer.HasLabel(L"Mended", &width); }, 5000));
  EXPECT_EQ(150, width);
  EXPECT_TRUE(WaitUntil([&] { return viewer.Problems().find(L"No problems") != std::wstring::npos; }, 5000))
      << kimzu_test::ToUtf8(viewer.Problems());
}

TEST_F(TesseraViewTest, ClosingTheWindowEndsTheViewer) {
  ASSERT_TRUE(Write(L"swatch.png", SolidPng(8, 8, 0x00FF00)));
  ASSERT_TRUE(Write(L"view.xml", ViewSkin("Close me", 100)));
  RunningViewer viewer(dir_.Join(L"view.xml"));
  ASSERT_TRUE(viewer.started());
  ASSERT_TRUE(WaitUntil([&] { return viewer.Skin() != nullptr; }, 20000));
  ::PostMessageW(viewer.Skin(), WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, kimzu_test::WaitForExit(viewer.process(), 10000));
}

// --- Pictures --------------------------------------------------------------------------------

// The chunks of a PNG file in order, each CRC checked; empty when the
// signature or a chunk is damaged.
std::vector<std::string> PngChunks(const std::string& png) {
  std::vector<std::string> types;
  if (png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return {};
  size_t at = 8;
  const auto be32 = [&](size_t i) {
    return (static_cast<unsigned long>(static_cast<unsigned char>(png[i])) << 24) |
           (static_cast<unsigned long>(static_cast<unsigned char>(png[i + 1])) << 16) |
           (static_cast<unsigned long>(static_cast<unsigned char>(png[i + 2])) << 8) |
           static_cast<unsigned long>(static_cast<unsigned char>(png[i + 3]));
  };
  while (at + 12 <= png.size()) {
    const unsigned long length = be32(at);
    if (at + 12 + length > png.size()) return {};
    const unsigned long crc =
        crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), static_cast<uInt>(length + 4));
    if (crc != be32(at + 8 + length)) return {};
    types.push_back(png.substr(at + 4, 4));
    at += 12 + length;
  }
  if (at != png.size()) return {};
  return types;
}

TEST_F(TesseraViewTest, ShotSavesAPictureOfTheStatedOrTheSkinsSize) {
  ASSERT_TRUE(Write(L"swatch.png", SolidPng(8, 8, 0xFF0000)));
  ASSERT_TRUE(Write(L"view.xml", ViewSkin("Picture", 120)));
  const struct {
    const wchar_t* size;  // the size argument, or empty for the skin's
    int width;
    int height;
  } cases[] = {{L"240x130", 240, 130}, {L"", 300, 160}};
  for (const auto& c : cases) {
    SCOPED_TRACE(kimzu_test::ToUtf8(c.size));
    const std::wstring out = dir_.Join(L"shot.png");
    ::DeleteFileW(out.c_str());
    const Output run = RunViewer(Quoted(dir_.Join(L"view.xml")) + L" --shot " + Quoted(out) + L" " + c.size);
    ASSERT_EQ(0u, run.exitCode) << run.text;
    const std::string png = kimzu_test::ReadFileBytesOrEmpty(out);
    EXPECT_EQ((std::vector<std::string>{"IHDR", "IDAT", "IEND"}), PngChunks(png));
    std::unique_ptr<Tessera::TSImage> image =
        Tessera::DecodeImage(reinterpret_cast<const unsigned char*>(png.data()), png.size(), 0);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(c.width, image->width);
    EXPECT_EQ(c.height, image->height);
    // Not blank: the white page, the red picture from beside the skin, and
    // the label's dark text.
    const auto at = [&](int x, int y) { return image->bits[y * image->width + x]; };
    EXPECT_EQ(0xFFFFFFFFu, at(c.width - 5, c.height - 5));
    EXPECT_EQ(0xFFFF0000u, at(20, 50));
    int ink = 0;
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 120; ++x) ink += (at(x, y) & 0xFFFFFF) < 0x808080 ? 1 : 0;
    }
    EXPECT_GT(ink, 20);
  }
}

TEST_F(TesseraViewTest, ShotOfADocumentThatBuildsNoWindowFails) {
  ASSERT_TRUE(Write(L"broken.xml", "<Window><Label text=\"x\"</Window>"));
  const std::wstring out = dir_.Join(L"shot.png");
  const Output run = RunViewer(Quoted(dir_.Join(L"broken.xml")) + L" --shot " + Quoted(out));
  EXPECT_EQ(1u, run.exitCode);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(out.c_str()));
}

// --- What it prints -------------------------------------------------------------------------

TEST_F(TesseraViewTest, CheckListsFourProblemsWithTheirLines) {
  ASSERT_TRUE(Write(L"present.png", SolidPng(4, 4, 0x00FF00)));
  ASSERT_TRUE(Write(L"four.xml",
                    "<Window size=\"200,100\">\n"                                    // 1
                    "  <Font font=\"plain\" name=\"Tahoma\" size=\"12\"/>\n"          // 2
                    "  <VerticalLayout>\n"                                           // 3
                    "    <Label text=\"a\" widht=\"40\"/>\n"                          // 4: misspelt attribute
                    "    <Label text=\"b\" normalfont=\"heading\"/>\n"                      // 5: font never declared
                    "    <Control normalbkcolor=\"#GG0000\"/>\n"                     // 6: bad colour
                    "    <Control normalimage=\"present.png\"/>\n"                 // 7: fine
                    "    <Control normalimage=\"missing.png\"/>\n"                 // 8: no such image
                    "  </VerticalLayout>\n"
                    "</Window>\n"));
  const Output run = RunViewer(L"--check " + Quoted(dir_.Join(L"four.xml")));
  EXPECT_EQ(1u, run.exitCode) << run.text;
  const std::vector<std::string> lines = Lines(run.text);
  ASSERT_EQ(4u, lines.size()) << run.text;
  const int expected[] = {4, 5, 6, 8};
  for (size_t i = 0; i < 4; ++i) {
    const std::string place = "four.xml:" + std::to_string(expected[i]) + ":";
    EXPECT_NE(std::string::npos, lines[i].find(place)) << lines[i];
  }
  EXPECT_NE(std::string::npos, lines[0].find("widht")) << lines[0];
  EXPECT_NE(std::string::npos, lines[0].find("width")) << lines[0];  // the suggestion
  EXPECT_NE(std::string::npos, lines[1].find("heading")) << lines[1];
  EXPECT_NE(std::string::npos, lines[3].find("missing.png")) << lines[3];
}

TEST_F(TesseraViewTest, CheckOfKimzusSkinWithTheProgramsImagesPrintsNothing) {
  const Output run =
      RunViewer(L"--check " + Quoted(SourcePath("res/skin.xml")) + L" --module " + Quoted(kimzu_test::ShipExe()));
  EXPECT_EQ(0u, run.exitCode) << run.text;
  EXPECT_EQ("", run.text);
  // Without the program, its resource images are missing (each named with its line).
  const Output alone = RunViewer(L"--check " + Quoted(SourcePath("res/skin.xml")));
  EXPECT_EQ(1u, alone.exitCode);
  EXPECT_NE(std::string::npos, alone.text.find("skin.xml:14:")) << alone.text;
}

TEST_F(TesseraViewTest, CheckOfADocumentThatIsNotWellFormedNamesItsLine) {
  ASSERT_TRUE(Write(L"bad.xml", "<Window>\n  <Label text=\"x\"\n</Window>\n"));
  const Output run = RunViewer(L"--check " + Quoted(dir_.Join(L"bad.xml")));
  EXPECT_EQ(1u, run.exitCode) << run.text;
  const std::vector<std::string> lines = Lines(run.text);
  ASSERT_FALSE(lines.empty()) << run.text;
  EXPECT_EQ(0u, lines[0].find(kimzu_test::ToUtf8(dir_.Join(L"bad.xml")) + ":")) << lines[0];
}

TEST_F(TesseraViewTest, ReferenceIsPrintedWholeInUtf8) {
  const Output run = RunViewer(L"--reference");
  EXPECT_EQ(0u, run.exitCode);
  ASSERT_FALSE(run.text.empty());
  EXPECT_EQ(kimzu_tools::SkinReferenceMarkdown(), run.text);
}

TEST_F(TesseraViewTest, AMisusedCommandLineSaysHowToUseIt) {
  for (const wchar_t* arguments : {L"", L"--shot", L"--bogus x.xml", L"a.xml b c"}) {
    SCOPED_TRACE(kimzu_test::ToUtf8(arguments));
    const Output run = RunViewer(arguments);
    EXPECT_EQ(2u, run.exitCode);
    EXPECT_EQ("", run.text);  // the usage goes to the error output
  }
}

}  // namespace
