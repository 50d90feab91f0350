// The skin checker: the problems it names, where it places them, and that
// the program's own skin has none.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tools/SkinCheck.h"

namespace kimzu_tools {
namespace {

using kimzu_test::BuildPath;
using kimzu_test::ReadFileBytesOrEmpty;
using kimzu_test::SourcePath;
using kimzu_test::ToUtf8;

// Joins the formatted problems, one per line, so a failed assertion shows everything the checker
// found.
std::string Describe(const std::vector<SkinProblem>& problems) {
  std::string out;
  for (const SkinProblem& p : problems) out += ToUtf8(FormatSkinProblem(p)) + "\n";
  return out;
}

// A window of |body| (after the header line), checked with the build's
// skin images as its image folder.
std::vector<SkinProblem> CheckWindow(const std::string& body) {
  // A body that starts with "<Root>" is the whole document.
  if (body.compare(0, 6, "<Root>") == 0) return CheckSkinText(body, L"case.xml", BuildPath("res"));
  const std::string skin =
      "<Window size=\"400,300\">\n"
      "  <Font font=\"normal\" name=\"Tahoma\" size=\"12\" default=\"true\"/>\n" +
      body + "\n</Window>\n";
  // The build's res folder is the image folder, so res='149' style images resolve to the build's
  // drawings named by id.
  return CheckSkinText(skin, L"case.xml", BuildPath("res"));
}

TEST(SkinCheck, FourMistakesGiveFourProblemsAtTheirLines) {
  kimzu_test::TempDir folder;
  // One image that exists (the build's drawing of resource 130) beside the skin.
  const std::string png = ReadFileBytesOrEmpty(BuildPath("res/130.png"));
  ASSERT_FALSE(png.empty());
  ASSERT_TRUE(kimzu_test::WriteWholeFile(folder.Join(L"bar.png"), png));
  const std::string skin =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"                                     // 1
      "<Window size=\"400,300\" caption=\"0,0,0,30\">\n"                                 // 2
      "  <Font font=\"normal\" name=\"Tahoma\" size=\"12\" default=\"true\"/>\n"         // 3
      "  <VerticalLayout normalimage=\"file='bar.png' corner='2,2,2,2'\">\n"             // 4
      "    <Button widht=\"40\" text=\"OK\"/>\n"                                         // 5
      "    <Label normalfont=\"bold16\" text=\"Title\"/>\n"                              // 6
      "    <Label text=\"Red\" normaltextcolor=\"#FF0000\"/>\n"                          // 7
      "    <Control bknormalimage=\"file='nowhere.png'\"/>\n"                            // 8
      "  </VerticalLayout>\n"                                                            // 9
      "</Window>\n";
  const std::wstring path = folder.Join(L"broken.xml");
  ASSERT_TRUE(kimzu_test::WriteWholeFile(path, skin));

  const std::vector<SkinProblem> problems = CheckSkinFile(path);

  // The count is an ASSERT so that indexing the first four problems below stays in range. On
  // failure, Describe prints what was found.
  ASSERT_EQ(4u, problems.size()) << Describe(problems);
  const struct {
    int line;
    int column;
    std::wstring message;
  } kExpected[] = {
      {5, 13, L"unknown attribute 'widht' on <Button>; did you mean 'width'?"},
      {6, 12, L"font 'bold16' of 'normalfont' is not declared by a <Font> of this window"},
      {7, 23, L"'#FF0000' of 'normaltextcolor' is not a colour: write #AARRGGBB (alpha first, 8 hex digits)"},
      {8, 14, L"image file 'nowhere.png' of 'bknormalimage' is not found (looked for " + folder.Join(L"nowhere.png") +
                  L")"},
  };
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(path, problems[i].file);
    EXPECT_EQ(kExpected[i].line, problems[i].line);
    EXPECT_EQ(kExpected[i].column, problems[i].column);
    EXPECT_EQ(SkinSeverity::kError, problems[i].severity);
    EXPECT_EQ(kExpected[i].message, problems[i].message);
  }
  // An error is formatted as file:line:column: message, with no severity word, unlike the warning
  // formatted below.
  EXPECT_EQ(path + L":5:13: unknown attribute 'widht' on <Button>; did you mean 'width'?",
            FormatSkinProblem(problems[0]));
}

TEST(SkinCheck, TheProgramsSkinHasNoProblem) {
  const std::string skin = ReadFileBytesOrEmpty(SourcePath("res/skin.xml"));
  ASSERT_FALSE(skin.empty());
  // The skin's resource images are the build's drawings, named by id.
  const std::vector<SkinProblem> problems = CheckSkinText(skin, L"res/skin.xml", BuildPath("res"));
  EXPECT_TRUE(problems.empty()) << Describe(problems);
}

TEST(SkinCheck, AMissingResourceImageIsNamed) {
  // Resource 149 resolves and 4049 does not, so exactly one problem names hotimage. The message
  // says both a resource and a file named by the id were tried.
  const std::vector<SkinProblem> problems =
      CheckWindow("  <Control normalimage=\"res='149' restype='PNG'\" hotimage=\"res='4049' restype='PNG'\"/>");
  ASSERT_EQ(1u, problems.size()) << Describe(problems);
  EXPECT_EQ(L"image resource 4049 of type PNG of 'hotimage' is not found (no such resource, no file 4049.png "
            L"beside the skin)",
            problems[0].message);
}

TEST(SkinCheck, AnImageThatIsNoImageCannotBeDecoded) {
  kimzu_test::TempDir folder;
  ASSERT_TRUE(kimzu_test::WriteWholeFile(folder.Join(L"text.png"), "not a picture"));
  const std::string skin = "<Window>\n<Control bkhotimage=\"text.png\"/>\n</Window>";
  const std::vector<SkinProblem> problems = CheckSkinText(skin, L"s.xml", folder.path());
  ASSERT_EQ(1u, problems.size()) << Describe(problems);
  EXPECT_EQ(2, problems[0].line);
  EXPECT_EQ(L"image 'text.png' of 'bkhotimage' cannot be decoded", problems[0].message);
}

TEST(SkinCheck, AnUnreadableFileIsOneProblemWithoutPlace) {
  // When the file cannot be read there is no place to point at, so line and column are 0, and the
  // formatted form still prints ":0:0:".
  const std::vector<SkinProblem> problems = CheckSkinFile(L"Z:\\no\\such\\folder\\skin.xml");
  ASSERT_EQ(1u, problems.size());
  EXPECT_EQ(0, problems[0].line);
  EXPECT_EQ(L"the file cannot be read", problems[0].message);
  EXPECT_EQ(L"Z:\\no\\such\\folder\\skin.xml:0:0: the file cannot be read", FormatSkinProblem(problems[0]));
}

TEST(SkinCheck, WarningsAreMarkedAsSuch) {
  // Built by hand to test formatting alone: a warning gets "warning: " between the place and the
  // message.
  SkinProblem problem;
  problem.file = L"a.xml";
  problem.line = 3;
  problem.column = 7;
  problem.severity = SkinSeverity::kWarning;
  problem.message = L"duplicate id 5 (first at line 2)";
  EXPECT_EQ(L"a.xml:3:7: warning: duplicate id 5 (first at line 2)", FormatSkinProblem(problem));
}

// One mistake, the one problem it gives: its line (the window starts at
// line 1, the font is line 2, the case's text starts on line 3), severity
// and a part of its message.
struct OneProblem {
  // Becomes the test's name suffix through the lambda at the end of the instantiation, so it must
  // be a valid test name.
  const char* name;
  std::string body;
  int line;
  SkinSeverity severity;
  // Only part of the message, searched for with find, so a case pins the start or core of a
  // message without its whole text.
  const wchar_t* message;
};

class SkinCheckOneProblem : public ::testing::TestWithParam<OneProblem> {};

// Each case must give exactly one problem. Its column is only required to be a real place (above
// 0), not an exact value.
TEST_P(SkinCheckOneProblem, IsFoundAtItsLine) {
  const OneProblem& c = GetParam();
  const std::vector<SkinProblem> problems = CheckWindow(c.body);
  ASSERT_EQ(1u, problems.size()) << Describe(problems);
  EXPECT_EQ(c.line, problems[0].line) << Describe(problems);
  EXPECT_GT(problems[0].column, 0);
  EXPECT_EQ(c.severity, problems[0].severity);
  EXPECT_NE(std::wstring::npos, problems[0].message.find(c.message)) << Describe(problems);
}

// Short aliases that keep the case lines below readable.
const SkinSeverity kError = SkinSeverity::kError;
const SkinSeverity kWarning = SkinSeverity::kWarning;

INSTANTIATE_TEST_SUITE_P(
    Cases, SkinCheckOneProblem,
    ::testing::Values(
        OneProblem{"UnknownTag", "  <Buton text=\"x\"/>", 3, kError, L"unknown tag <Buton>; did you mean <Button>?"},
        OneProblem{"UnknownTagFarFromAll", "  <Frobnicator/>", 3, kError, L"unknown tag <Frobnicator> (it is"},
        OneProblem{"UnknownAttributeWithoutNeighbour", "  <Control zzzzzzzzzz=\"1\"/>", 3, kError,
                   L"unknown attribute 'zzzzzzzzzz' on <Control>"},
        OneProblem{"AttributeOfAnotherClass", "  <Label readonly=\"true\"/>", 3, kError,
                   L"unknown attribute 'readonly' on <Label>"},
        OneProblem{"Integer", "  <Control\n     width=\"12px\"/>", 4, kError, L"'12px' of 'width' is not an integer"},
        OneProblem{"IntegerTooLarge", "  <Control height=\"99999999999\"/>", 3, kError,
                   L"'99999999999' of 'height' is not an integer"},
        OneProblem{"Bool", "  <Control visible=\"yes\"/>", 3, kError, L"'yes' of 'visible' is read as false"},
        OneProblem{"Colour", "  <Control bordercolor=\"red\"/>", 3, kError, L"'red' of 'bordercolor' is not a colour"},
        OneProblem{"ColourWithoutAlpha", "  <Control normalbkcolor=\"#2685d1\"/>", 3, kError,
                   L"'#2685d1' of 'normalbkcolor' is not a colour"},
        OneProblem{"Rectangle", "  <Control padding=\"1,2,3\"/>", 3, kError,
                   L"'1,2,3' of 'padding' is not a rectangle"},
        OneProblem{"Size", "  <Control roundcorner=\"5\"/>", 3, kError, L"'5' of 'roundcorner' is not a size"},
        OneProblem{"WindowIntegers", "<Root>\n<Window/>\n<Window sizebox=\"4,4,4,4\"><Control/></Window></Root>", 3, kError,
                   L"'4,4,4,4' of 'sizebox' is not 5 integers"},
        OneProblem{"Character", "  <Control shortcut=\"ab\"/>", 3, kError, L"'ab' of 'shortcut' is not one character"},
        OneProblem{"Word", "  <Control notify=\"click clik\"/>", 3, kError,
                   L"unknown word 'clik' in 'notify'; did you mean 'click'?"},
        OneProblem{"WordReadAsOthers", "  <Label align=\"vcenter\"/>", 3, kError,
                   L"unknown word 'vcenter' in 'align' (read as vcen, center)"},
        OneProblem{"Font", "  <Label hotfont=\"big\"/>", 3, kError,
                   L"font 'big' of 'hotfont' is not declared by a <Font> of this window"},
        OneProblem{"ImageKey", "  <Control normalimage=\"res='149' restype='PNG' sorce='0,0,1,1'\"/>", 3, kError,
                   L"unknown image key 'sorce' in 'normalimage'; did you mean 'source'?"},
        OneProblem{"ImageRectangle", "  <Control normalimage=\"res='149' restype='PNG' source='0,0'\"/>", 3, kError,
                   L"'0,0' of source in the image of 'normalimage' is not a rectangle"},
        OneProblem{"ScrollBarSet", "  <VerticalLayout vscrollbar=\"Nope\"/>", 3, kError,
                   L"no <Default> set is named 'Nope' in this window: 'vscrollbar' shows no scroll bar"},
        OneProblem{"ListSyntax", "  <Combo dropbox=\"inset='2,2,2,2'\"/>", 3, kError,
                   L"the attribute list of 'dropbox' is read only up to character 1"},
        OneProblem{"ListAttribute", "  <Combo dropbox=\"inset=&quot;2,2,2,2&quot; childpading=&quot;1&quot;\"/>", 3,
                   kError,
                   L"unknown attribute 'childpading' in 'dropbox' (for TSVerticalLayout); did you mean 'childpadding'?"},
        OneProblem{"ListValue", "  <TabCtrl item=\"height=&quot;x&quot;\"/>", 3, kError,
                   L"'x' of 'height' in 'item' is not an integer"},
        OneProblem{"DefaultSetForATag", "  <Default name=\"Button\" value=\"widht=&quot;40&quot;\"/>", 3, kError,
                   L"unknown attribute 'widht' in Default set 'Button' (for <Button>); did you mean 'width'?"},
        OneProblem{"DefaultSetForAScrollBar", "  <Default name=\"Bar\" value=\"linesize=&quot;9&quot; tumbnormalimage=&quot;&quot;\"/>",
                   3, kError, L"unknown attribute 'tumbnormalimage' in Default set 'Bar' (for a scroll bar)"},
        OneProblem{"DefaultSetValue", "  <Default name=\"Label\" value=\"visible=&quot;no&quot;\"/>", 3, kError,
                   L"'no' of 'visible' in Default set 'Label' is read as false"},
        OneProblem{"DuplicateName", "  <Control name=\"a\"/>\n  <Control name=\"a\"/>", 4, kWarning,
                   L"duplicate name 'a' (first at line 3)"},
        OneProblem{"DuplicateId", "  <VerticalLayout id=\"7\">\n    <Control id=\"7\"/>\n  </VerticalLayout>", 4,
                   kWarning, L"duplicate id 7 (first at line 3)"},
        OneProblem{"DuplicateFont", "  <Font font=\"normal\" name=\"Arial\"/>", 3, kWarning,
                   L"duplicate font key 'normal'"},
        OneProblem{"FontWithoutFace", "  <Font font=\"bold\" bold=\"true\"/>", 3, kError,
                   L"<Font> without a name is ignored"},
        OneProblem{"FontInsideAControl", "  <VerticalLayout>\n    <Font font=\"x\" name=\"Arial\"/>\n  </VerticalLayout>",
                   4, kError, L"<Font> is read only directly inside <Window>"},
        OneProblem{"WindowAttribute", "<Root>\n\n<Window mininfo=\"a,b\"><Control/></Window></Root>", 3, kError,
                   L"'a,b' of 'mininfo' is not a size"},
        OneProblem{"FontAttribute", "  <Font font=\"f\" name=\"Arial\" size=\"big\"/>", 3, kError,
                   L"'big' of 'size' is not an integer"},
        OneProblem{"SecondTopLevelElement", "</Window>\n<Window>", 4, kError,
                   L"<Window> after the document's first element is never built"},
        OneProblem{"NotAWindowInRoot", "<Root>\n<Window/>\n<Font font=\"x\" name=\"y\"/></Root>", 3, kError,
                   L"<Font> in <Root> is never built: <Root> holds <Window> elements"},
        OneProblem{"ChildOfAControlThatHoldsNone", "  <Progress>\n    <Button/>\n    <Control/>\n  </Progress>", 4,
                   kError, L"<Button> inside <Progress> is never built: <Progress> holds no children"},
        OneProblem{"Malformed", "  <VerticalLayout>\n  <Control>\n  </VerticalLayout>", 5, kError,
                   L"the document is not well-formed XML"}),
    [](const ::testing::TestParamInfo<OneProblem>& info) { return std::string(info.param.name); });

TEST(SkinCheck, DuplicateWindowNamesAreAWarning) {
  const std::string skin =
      "<Root>\n"
      "  <Window name=\"Main\"><Control/></Window>\n"
      "  <Window name=\"Main\"><Control/></Window>\n"
      "</Root>\n";
  const std::vector<SkinProblem> problems = CheckSkinText(skin, L"r.xml", BuildPath("res"));
  ASSERT_EQ(1u, problems.size()) << Describe(problems);
  EXPECT_EQ(3, problems[0].line);
  EXPECT_EQ(SkinSeverity::kWarning, problems[0].severity);
  EXPECT_EQ(L"duplicate window name 'Main' (first at line 2): only the first is built", problems[0].message);
}

TEST(SkinCheck, FontsAndSetsBelongToTheirWindow) {
  // The second window neither has the first one's font nor its scroll bar set.
  const std::string skin =
      "<Root>\n"
      "  <Window name=\"A\"><Font font=\"f\" name=\"Arial\"/><Default name=\"Bar\" value=\"\"/>"
      "<VerticalLayout vscrollbar=\"Bar\" normalfont=\"f\"/></Window>\n"
      "  <Window name=\"B\"><VerticalLayout vscrollbar=\"Bar\" normalfont=\"f\"/></Window>\n"
      "</Root>\n";
  const std::vector<SkinProblem> problems = CheckSkinText(skin, L"r.xml", BuildPath("res"));
  ASSERT_EQ(2u, problems.size()) << Describe(problems);
  EXPECT_EQ(3, problems[0].line);
  EXPECT_EQ(3, problems[1].line);
}

TEST(SkinCheck, WhatTheLibraryReadsAsMeantIsNoProblem) {
  // Separators other than commas, the colour without "#", words in any
  // order, a set declared after its use, an empty image and a symbolic
  // resource name the program keeps on purpose.
  const std::vector<SkinProblem> problems = CheckWindow(
      "  <HorizontalLayout inset=\"1 2 3 4\" normalbkcolor=\"FF2685D1\" hscrollbar=\"Bar\" layouttype=\"horizontal\">\n"
      "    <Button align=\"center,vcen singleline\" notify=\"setfocus|click\" normalimage=\"\" float=\"false\"\n"
      "            hotimage=\"res='IDR_BTN_SEARCH' restype='PNG'\" pos=\"-5,-5,10,10\" shortcut=\"S\"/>\n"
      "    <TabCtrl item=\"height=&quot;75&quot; controlid=&quot;3&quot;\"><TabItem group=\"2\"/></TabCtrl>\n"
      "  </HorizontalLayout>\n"
      "  <Default name=\"Bar\" value=\"hor=&quot;true&quot; thumbnormalimage=&quot;res='149' restype='PNG'&quot;\"/>");
  EXPECT_TRUE(problems.empty()) << Describe(problems);
}

// 250 nested layouts go past what the library accepts. The checker reports that refusal as a
// single problem rather than one per element.
TEST(SkinCheck, TooDeepANestingIsRefusedLikeTheLibraryDoes) {
  std::string skin = "<Window>";
  for (int i = 0; i < 250; ++i) skin += "<VerticalLayout>";
  for (int i = 0; i < 250; ++i) skin += "</VerticalLayout>";
  skin += "</Window>";
  const std::vector<SkinProblem> problems = CheckSkinText(skin, L"deep.xml", BuildPath("res"));
  ASSERT_EQ(1u, problems.size()) << Describe(problems);
  EXPECT_NE(std::wstring::npos, problems[0].message.find(L"the library refuses the document"));
}

TEST(SkinCheck, TheRootMustBeRootOrWindow) {
  // A document element other than Root or Window gives one problem, which names the element found.
  const std::vector<SkinProblem> problems = CheckSkinText("<Skin/>", L"x.xml", BuildPath("res"));
  ASSERT_EQ(1u, problems.size()) << Describe(problems);
  EXPECT_EQ(L"the document's element is <Skin>: a skin starts with <Root> or <Window>", problems[0].message);
}

}  // namespace
}  // namespace kimzu_tools
