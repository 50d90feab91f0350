// Checks that the shipped Kimzu.exe can run on Windows XP SP3: a 32-bit GUI
// image whose subsystem and OS versions say 5.01 and whose every import,
// ordinary or delay-loaded, is one that XP SP3 has
// (tests/pe/xp_sp3_imports.txt).
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/DelayLoad.h"
#include "tests/support/TestSupport.h"

namespace {

// What the checks need to know of a PE image.
struct ImageFacts {
  bool parsed = false;
  WORD machine = 0;
  WORD subsystem = 0;
  WORD majorSubsystem = 0, minorSubsystem = 0;
  WORD majorOs = 0, minorOs = 0;
  std::vector<std::pair<std::string, std::string>> imports;       // (DLL, function or "#ordinal")
  std::vector<std::pair<std::string, std::string>> delayImports;  // the same, loaded on first use
  // Delay-loaded functions whose address slot does not hold the address of
  // code in the image (the thunk that loads the DLL on the first call): such
  // a call would jump to nowhere.
  std::vector<std::string> unsetDelaySlots;
  DWORD firstDelaySlot = 0;  // file offset of the first delay-load address slot, 0 when none
};

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
  return s;
}

// Reads the headers, the import table and the delay-import table of a 32-bit
// PE file.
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

  // Reads one name table (zero-terminated thunks: ordinals or RVAs of
  // hint/name entries) into |out|; false when it runs off the file.
  const auto readNames = [&](const std::string& dll, DWORD tableRva,
                             std::vector<std::pair<std::string, std::string>>& out) {
    const DWORD table = fileOffset(tableRva);
    if (table == 0) return false;
    for (DWORD t = table;; t += sizeof(DWORD)) {
      const auto* thunk = reinterpret_cast<const DWORD*>(at(t, sizeof(DWORD)));
      if (thunk == nullptr) return false;
      if (*thunk == 0) return true;
      if (*thunk & IMAGE_ORDINAL_FLAG32) {
        out.emplace_back(dll, "#" + std::to_string(*thunk & 0xFFFF));
      } else {
        out.emplace_back(dll, stringAt(*thunk + 2));  // past the hint
      }
    }
  };

  const IMAGE_DATA_DIRECTORY& dir = opt.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (dir.VirtualAddress != 0) {
    for (DWORD d = fileOffset(dir.VirtualAddress);; d += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
      const auto* desc = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(at(d, sizeof(IMAGE_IMPORT_DESCRIPTOR)));
      if (desc == nullptr) return facts;
      if (desc->Name == 0) break;
      const DWORD thunks = desc->OriginalFirstThunk != 0 ? desc->OriginalFirstThunk : desc->FirstThunk;
      if (!readNames(stringAt(desc->Name), thunks, facts.imports)) return facts;
    }
  }

  // Delay-load descriptors: eight DWORDs each (attributes, DLL name, module
  // handle, address table, name table, bound table, unload table, time
  // stamp). With bit 0 of the attributes set the fields are RVAs, otherwise
  // virtual addresses of the preferred image base.
  if (opt.NumberOfRvaAndSizes > IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT) {
    const IMAGE_DATA_DIRECTORY& delay = opt.DataDirectory[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT];
    if (delay.VirtualAddress != 0) {
      const DWORD first = fileOffset(delay.VirtualAddress);
      if (first == 0) return facts;
      const DWORD count = delay.Size / (8 * sizeof(DWORD));
      for (DWORD i = 0; i < count || delay.Size == 0; ++i) {
        const auto* desc = reinterpret_cast<const DWORD*>(at(first + i * 8 * sizeof(DWORD), 8 * sizeof(DWORD)));
        if (desc == nullptr) return facts;
        if (desc[1] == 0) break;  // the table's terminator
        const DWORD base = (desc[0] & 1) != 0 ? 0 : opt.ImageBase;
        if (desc[1] < base || desc[4] < base) return facts;
        const std::string dll = stringAt(desc[1] - base);
        const size_t before = facts.delayImports.size();
        if (dll.empty() || !readNames(dll, desc[4] - base, facts.delayImports)) return facts;
        // Before the first call each slot holds the virtual address of its
        // loading thunk, in an executable section of the image.
        if (desc[3] < base) return facts;
        const DWORD slots = fileOffset(desc[3] - base);
        if (slots == 0) return facts;
        if (facts.firstDelaySlot == 0) facts.firstDelaySlot = slots;
        for (size_t n = before; n < facts.delayImports.size(); ++n) {
          const auto* slot = reinterpret_cast<const DWORD*>(at(slots + (n - before) * sizeof(DWORD), sizeof(DWORD)));
          if (slot == nullptr) return facts;
          bool inCode = false;
          for (WORD s = 0; s < count && *slot >= opt.ImageBase; ++s) {
            const DWORD rva = *slot - opt.ImageBase;
            inCode = inCode || ((sections[s].Characteristics & IMAGE_SCN_MEM_EXECUTE) != 0 &&
                                rva >= sections[s].VirtualAddress &&
                                rva < sections[s].VirtualAddress + sections[s].Misc.VirtualSize);
          }
          if (!inCode) facts.unsetDelaySlots.push_back(dll + "!" + facts.delayImports[n].second);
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
  const auto check = [&](const std::vector<std::pair<std::string, std::string>>& imports, const std::string& kind) {
    for (const auto& import : imports) {
      const auto dll = allowed.find(Lower(import.first));
      if (dll == allowed.end()) {
        problems.push_back(kind + "DLL not allowed: " + import.first + " (" + import.second + ")");
      } else if (dll->second.count(import.second) == 0) {
        problems.push_back(kind + "import not allowed: " + import.first + "!" + import.second);
      }
    }
  };
  check(facts.imports, "");
  check(facts.delayImports, "delay-loaded ");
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

  // What start-up does not need is loaded on first use, not by the loader:
  // these functions sit in the delay-import table, and their DLLs are not in
  // the ordinary one.
  const std::pair<std::string, std::string> delayed[] = {
      {"winhttp.dll", "WinHttpOpen"},
      {"winhttp.dll", "WinHttpSendRequest"},
      {"version.dll", "GetFileVersionInfoW"},
      {"version.dll", "VerQueryValueW"},
      {"wininet.dll", "InternetGetCookieW"},
      {"wininet.dll", "InternetSetCookieW"},
      {"oleaut32.dll", "SysAllocString"},
      {"oleaut32.dll", "VariantClear"},
      {"msimg32.dll", "AlphaBlend"},
      {"oleacc.dll", "LresultFromObject"},
      {"comctl32.dll", "InitCommonControlsEx"},
  };
  for (const auto& wanted : delayed) {
    EXPECT_TRUE(std::any_of(facts.delayImports.begin(), facts.delayImports.end(),
                            [&](const std::pair<std::string, std::string>& import) {
                              return Lower(import.first) == wanted.first && import.second == wanted.second;
                            }))
        << wanted.first << "!" << wanted.second << " is not delay-loaded";
    for (const auto& import : facts.imports) EXPECT_NE(wanted.first, Lower(import.first)) << import.second;
  }
  for (const std::string& slot : facts.unsetDelaySlots) ADD_FAILURE() << "delay-load slot not set: " << slot;
  // Every delay-loaded function has a stand-in that fails it when its DLL or
  // the function cannot be had (the failure hook hands it to the helper).
  for (const auto& import : facts.delayImports) {
    EXPECT_NE(nullptr, Tessera::DelayLoadFallback(import.second.c_str())) << import.first << "!" << import.second;
  }
  // The delay-load helper's own imports are ordinary ones (checked above).
  for (const char* helperImport : {"LoadLibraryA", "GetProcAddress"}) {
    EXPECT_TRUE(std::any_of(facts.imports.begin(), facts.imports.end(),
                            [&](const std::pair<std::string, std::string>& import) {
                              return Lower(import.first) == "kernel32.dll" && import.second == helperImport;
                            }))
        << helperImport;
  }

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
  // A delay-import directory that points outside the file.
  std::string badDelay = HostFile(kimzu_test::ShipExe());
  ASSERT_GT(badDelay.size(), sizeof(IMAGE_DOS_HEADER));
  const LONG ntAt = reinterpret_cast<const IMAGE_DOS_HEADER*>(badDelay.data())->e_lfanew;
  const size_t entryAt = ntAt + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                         offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory) +
                         IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT * sizeof(IMAGE_DATA_DIRECTORY);
  ASSERT_LT(entryAt + sizeof(IMAGE_DATA_DIRECTORY), badDelay.size());
  const DWORD farAway = 0x7FFFFF00;
  std::memcpy(&badDelay[entryAt], &farAway, sizeof(farAway));
  EXPECT_FALSE(ReadImage(badDelay).parsed);
  // A delay-load slot that was left empty is found.
  std::string emptySlot = HostFile(kimzu_test::ShipExe());
  const ImageFacts shipped = ReadImage(emptySlot);
  ASSERT_NE(0u, shipped.firstDelaySlot);
  EXPECT_TRUE(shipped.unsetDelaySlots.empty());
  std::memset(&emptySlot[shipped.firstDelaySlot], 0, sizeof(DWORD));
  const ImageFacts damaged = ReadImage(emptySlot);
  ASSERT_TRUE(damaged.parsed);
  ASSERT_EQ(1u, damaged.unsetDelaySlots.size());
  EXPECT_EQ(shipped.delayImports.front().first + "!" + shipped.delayImports.front().second,
            damaged.unsetDelaySlots.front());

  ImageFacts facts = ReadImage(HostFile(kimzu_test::ShipExe()));
  const size_t before = XpProblems(facts, AllowList()).size();
  facts.imports.emplace_back("KERNEL32.dll", "GetTickCount64");
  facts.imports.emplace_back("libwinpthread-1.dll", "pthread_create");
  facts.minorOs = 0;
  EXPECT_EQ(before + 3, XpProblems(facts, AllowList()).size());
  // A delay-loaded DLL is held to the same list: a function XP's WinHTTP
  // lacks, and a DLL XP does not have.
  facts.delayImports.emplace_back("winhttp.dll", "WinHttpWebSocketCompleteUpgrade");
  facts.delayImports.emplace_back("api-ms-win-core-synch-l1-2-0.dll", "WakeByAddressAll");
  const std::vector<std::string> withDelayed = XpProblems(facts, AllowList());
  EXPECT_EQ(before + 5, withDelayed.size());
  EXPECT_TRUE(std::count(withDelayed.begin(), withDelayed.end(),
                         "delay-loaded import not allowed: winhttp.dll!WinHttpWebSocketCompleteUpgrade") == 1);
}

}  // namespace
