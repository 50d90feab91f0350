// Checks that the shipped Kimzu.exe can run on Windows XP SP3: a 32-bit GUI
// image whose subsystem and OS versions say 5.01 and whose every import is
// one that XP SP3 has (tests/pe/xp_sp3_imports.txt).
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

// What the checks need to know of a PE image.
struct ImageFacts {
  bool parsed = false;
  WORD machine = 0;
  WORD subsystem = 0;
  WORD majorSubsystem = 0, minorSubsystem = 0;
  WORD majorOs = 0, minorOs = 0;
  bool hasDelayImports = false;
  std::vector<std::pair<std::string, std::string>> imports;  // (DLL, function or "#ordinal")
};

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
  return s;
}

// Reads the headers and the import table of a 32-bit PE file.
ImageFacts ReadImage(const std::string& bytes) {
  ImageFacts facts;
  const auto at = [&](DWORD offset, DWORD size) -> const unsigned char* {
    if (offset > bytes.size() || size > bytes.size() - offset) return nullptr;
    return reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
  };
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(at(0, sizeof(IMAGE_DOS_HEADER)));
  if (dos == nullptr || dos->e_magic != IMAGE_DOS_SIGNATURE) return facts;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(at(dos->e_lfanew, sizeof(IMAGE_NT_HEADERS32)));
  if (nt == nullptr || nt->Signature != IMAGE_NT_SIGNATURE ||
      nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
    return facts;
  }
  const IMAGE_OPTIONAL_HEADER32& opt = nt->OptionalHeader;
  facts.machine = nt->FileHeader.Machine;
  facts.subsystem = opt.Subsystem;
  facts.majorSubsystem = opt.MajorSubsystemVersion;
  facts.minorSubsystem = opt.MinorSubsystemVersion;
  facts.majorOs = opt.MajorOperatingSystemVersion;
  facts.minorOs = opt.MinorOperatingSystemVersion;

  const DWORD sectionsAt = dos->e_lfanew + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                           nt->FileHeader.SizeOfOptionalHeader;
  const WORD count = nt->FileHeader.NumberOfSections;
  const auto* sections =
      reinterpret_cast<const IMAGE_SECTION_HEADER*>(at(sectionsAt, count * sizeof(IMAGE_SECTION_HEADER)));
  if (sections == nullptr) return facts;
  // File offset of a relative virtual address; 0 when no section holds it.
  const auto fileOffset = [&](DWORD rva) -> DWORD {
    for (WORD i = 0; i < count; ++i) {
      const DWORD start = sections[i].VirtualAddress;
      const DWORD size = std::max(sections[i].Misc.VirtualSize, sections[i].SizeOfRawData);
      if (rva >= start && rva < start + size) return rva - start + sections[i].PointerToRawData;
    }
    return 0;
  };
  const auto stringAt = [&](DWORD rva) -> std::string {
    const DWORD off = fileOffset(rva);
    if (off == 0 || off >= bytes.size()) return std::string();
    return std::string(bytes.c_str() + off, strnlen(bytes.c_str() + off, bytes.size() - off));
  };

  if (opt.NumberOfRvaAndSizes > IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT) {
    facts.hasDelayImports = opt.DataDirectory[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT].VirtualAddress != 0;
  }
  const IMAGE_DATA_DIRECTORY& dir = opt.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (dir.VirtualAddress != 0) {
    for (DWORD d = fileOffset(dir.VirtualAddress);; d += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
      const auto* desc = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(at(d, sizeof(IMAGE_IMPORT_DESCRIPTOR)));
      if (desc == nullptr) return facts;
      if (desc->Name == 0) break;
      const std::string dll = stringAt(desc->Name);
      const DWORD thunks = desc->OriginalFirstThunk != 0 ? desc->OriginalFirstThunk : desc->FirstThunk;
      for (DWORD t = fileOffset(thunks);; t += sizeof(DWORD)) {
        const auto* thunk = reinterpret_cast<const DWORD*>(at(t, sizeof(DWORD)));
        if (thunk == nullptr) return facts;
        if (*thunk == 0) break;
        if (*thunk & IMAGE_ORDINAL_FLAG32) {
          facts.imports.emplace_back(dll, "#" + std::to_string(*thunk & 0xFFFF));
        } else {
          facts.imports.emplace_back(dll, stringAt(*thunk + 2));  // past the hint
        }
      }
    }
  }
  facts.parsed = true;
  return facts;
}

// DLL (lower case) -> functions, read from the allow-list file.
std::map<std::string, std::set<std::string>> ReadAllowList(const std::string& text) {
  std::map<std::string, std::set<std::string>> allowed;
  std::string dll;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      dll = Lower(line.substr(1, line.size() - 2));
      allowed[dll];
    } else if (!dll.empty()) {
      allowed[dll].insert(line);
    }
  }
  return allowed;
}

// Everything that would keep the image from running on Windows XP SP3.
std::vector<std::string> XpProblems(const ImageFacts& facts,
                                    const std::map<std::string, std::set<std::string>>& allowed) {
  std::vector<std::string> problems;
  if (!facts.parsed) return {"not a readable 32-bit PE image"};
  if (facts.machine != IMAGE_FILE_MACHINE_I386) problems.push_back("machine is not i386");
  if (facts.subsystem != IMAGE_SUBSYSTEM_WINDOWS_GUI) problems.push_back("subsystem is not Windows GUI");
  if (facts.majorSubsystem != 5 || facts.minorSubsystem != 1) problems.push_back("subsystem version is not 5.01");
  if (facts.majorOs != 5 || facts.minorOs != 1) problems.push_back("OS version is not 5.01");
  if (facts.hasDelayImports) problems.push_back("has delay-load imports");
  for (const auto& import : facts.imports) {
    const auto dll = allowed.find(Lower(import.first));
    if (dll == allowed.end()) {
      problems.push_back("DLL not allowed: " + import.first + " (" + import.second + ")");
    } else if (dll->second.count(import.second) == 0) {
      problems.push_back("import not allowed: " + import.first + "!" + import.second);
    }
  }
  return problems;
}

std::string HostFile(const std::wstring& path) { return kimzu_test::ReadFileBytesOrEmpty(path); }

std::map<std::string, std::set<std::string>> AllowList() {
  return ReadAllowList(HostFile(kimzu_test::SourcePath("tests/pe/xp_sp3_imports.txt")));
}

TEST(ExecutableImage, KimzuRunsOnWindowsXpSp3) {
  const std::string bytes = HostFile(kimzu_test::ShipExe());
  ASSERT_FALSE(bytes.empty());
  const ImageFacts facts = ReadImage(bytes);
  ASSERT_TRUE(facts.parsed);
  EXPECT_EQ(IMAGE_SUBSYSTEM_WINDOWS_GUI, facts.subsystem);
  EXPECT_EQ(5, facts.majorSubsystem);
  EXPECT_EQ(1, facts.minorSubsystem);
  EXPECT_EQ(5, facts.majorOs);
  EXPECT_EQ(1, facts.minorOs);
  EXPECT_FALSE(facts.imports.empty());

  const auto allowed = AllowList();
  ASSERT_FALSE(allowed.empty());
  const std::vector<std::string> problems = XpProblems(facts, allowed);
  for (const std::string& p : problems) ADD_FAILURE() << p;

  // The runtime is linked in: no compiler runtime DLL is imported.
  for (const auto& import : facts.imports) {
    const std::string dll = Lower(import.first);
    EXPECT_TRUE(dll.find("libstdc++") == std::string::npos && dll.find("libgcc") == std::string::npos &&
                dll.find("winpthread") == std::string::npos)
        << dll;
  }
}

TEST(ExecutableImage, CheckRejectsImagesThatNeedNewerWindows) {
  // This test program is a console program built with the posix thread model,
  // whose threading runtime needs functions that XP lacks.
  const ImageFacts self = ReadImage(HostFile(kimzu_test::BuildPath("tests/pe_tests.exe")));
  ASSERT_TRUE(self.parsed);
  const std::vector<std::string> problems = XpProblems(self, AllowList());
  const auto has = [&](const std::string& text) {
    return std::any_of(problems.begin(), problems.end(),
                       [&](const std::string& p) { return p.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(has("subsystem is not Windows GUI"));
  EXPECT_TRUE(has("import not allowed"));

  // A damaged image is reported, not misread.
  std::string broken = HostFile(kimzu_test::ShipExe());
  broken.resize(200);
  EXPECT_FALSE(ReadImage(broken).parsed);
  EXPECT_FALSE(ReadImage("MZ").parsed);

  ImageFacts facts = ReadImage(HostFile(kimzu_test::ShipExe()));
  const size_t before = XpProblems(facts, AllowList()).size();
  facts.imports.emplace_back("KERNEL32.dll", "GetTickCount64");
  facts.imports.emplace_back("libwinpthread-1.dll", "pthread_create");
  facts.minorOs = 0;
  EXPECT_EQ(before + 3, XpProblems(facts, AllowList()).size());
}

}  // namespace
