// Checking a skin document the way its author wants it checked: every
// problem the library would pass over in silence, with its place in the file.
// Used by the skin viewer (its --check and its problem line) and its tests.
#pragma once

#include <string>
#include <vector>

namespace kimzu_tools {

// How bad a problem is. Errors make a skin wrong; warnings make it doubtful.
enum class SkinSeverity {
  kError,
  kWarning,
};

// One problem, at a 1-based line and column of |file|.
struct SkinProblem {
  std::wstring file;     // the path as given to the checker
  int line = 0;          // 1-based; 0 when the problem has no place (an unreadable file)
  int column = 0;        // 1-based; 0 when the problem has no place
  SkinSeverity severity = SkinSeverity::kError;
  std::wstring message;  // one line, no trailing full stop
};

// Checks the skin file at |path|. Images are looked up the way a loaded skin
// finds file images (beside the file). Problems come in document order.
std::vector<SkinProblem> CheckSkinFile(const std::wstring& path);

// Checks |utf8| as if it had been read from |file|, images looked up in
// |imageFolder|.
std::vector<SkinProblem> CheckSkinText(const std::string& utf8, const std::wstring& file,
                                       const std::wstring& imageFolder);

// "FILE:LINE:COLUMN: message", with "warning: " before the message of a
// warning.
std::wstring FormatSkinProblem(const SkinProblem& problem);

// The reference of every tag and its attributes (kind, default, what it
// does), as Markdown in UTF-8.
std::string SkinReferenceMarkdown();

}  // namespace kimzu_tools
