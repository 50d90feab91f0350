// Checking a skin document for its author: every problem the library would
// pass over in silence, with the line and column where it stands.
#include "tools/SkinCheck.h"

#include <windows.h>

#include <cstring>

#include <tinyxml.h>

#include "base/Handles.h"
#include "base/Text.h"

namespace kimzu_tools {

namespace {

using Tessera::UniqueHandle;
using Tessera::Utf8ToWide;

std::wstring Wide(const char* utf8) {
  std::wstring out;
  if (utf8 != nullptr) Utf8ToWide(utf8, static_cast<int>(std::strlen(utf8)), out);
  return out;
}

// The folder part of |path| (with its trailing separator), or empty.
std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// SkinChecker walks one parsed document and collects its problems.
class SkinChecker {
 public:
  SkinChecker(const std::wstring& file, const std::wstring& imageFolder) : file_(file), imageFolder_(imageFolder) {}

  std::vector<SkinProblem> Check(const std::string& utf8) {
    // The library reads the text up to its first zero byte.
    const std::string text = utf8.substr(0, utf8.find('\0'));
    TiXmlDocument document;
    document.SetTabSize(1);  // columns count characters, as editors show them
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error()) {
      Add(document.ErrorRow(), document.ErrorCol(), SkinSeverity::kError,
          L"the document is not well-formed XML: " + Wide(document.ErrorDesc()));
      return problems_;
    }
    if (document.RootElement() == nullptr) {
      Add(1, 1, SkinSeverity::kError, L"the document holds no element");
    }
    return problems_;
  }

 private:
  void Add(int line, int column, SkinSeverity severity, const std::wstring& message) {
    SkinProblem problem;
    problem.file = file_;
    problem.line = line > 0 ? line : 0;
    problem.column = column > 0 ? column : 0;
    problem.severity = severity;
    problem.message = message;
    problems_.push_back(problem);
  }

  const std::wstring file_;
  const std::wstring imageFolder_;
  std::vector<SkinProblem> problems_;
};

}  // namespace

std::vector<SkinProblem> CheckSkinText(const std::string& utf8, const std::wstring& file,
                                       const std::wstring& imageFolder) {
  return SkinChecker(file, imageFolder).Check(utf8);
}

std::vector<SkinProblem> CheckSkinFile(const std::wstring& path) {
  UniqueHandle handle(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size = {};
  std::string text;
  bool read = handle && ::GetFileSizeEx(handle.Get(), &size) && size.QuadPart <= (16 << 20);
  if (read && size.QuadPart > 0) {
    text.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    read = ::ReadFile(handle.Get(), &text[0], static_cast<DWORD>(text.size()), &got, nullptr) && got == text.size();
  }
  if (!read) {
    SkinProblem problem;
    problem.file = path;
    problem.message = L"the file cannot be read";
    return {problem};
  }
  return CheckSkinText(text, path, FolderOf(path));
}

std::wstring FormatSkinProblem(const SkinProblem& problem) {
  std::wstring out = problem.file;
  out += L":" + std::to_wstring(problem.line) + L":" + std::to_wstring(problem.column) + L": ";
  if (problem.severity == SkinSeverity::kWarning) out += L"warning: ";
  return out + problem.message;
}

std::string SkinReferenceMarkdown() {
  return "# Skin reference\n";
}

}  // namespace kimzu_tools
