// End-to-end tests of the shipped Kimzu.exe against what a local attacker can
// arrange: DLLs planted beside the program under the names of system DLLs,
// cookies of the update host in the system's store, a working folder other
// than the install folder; and the reader version records that old resource
// templates write.
#include "tests/app/MainWindowFixture.h"

#include "net/SystemCookies.h"

namespace {

class MainWindowSafetyTest : public MainWindowTest {};

// The system DLLs that Kimzu loads on first use, and the rich edit's DLL.
const wchar_t* const kPlantedNames[] = {L"version.dll", L"winhttp.dll", L"wininet.dll", L"msimg32.dll",
                                        L"oleaut32.dll", L"psapi.dll", L"riched20.dll"};
// Those that Wine is told to take from the program's folder first. Not
// version.dll: Wine's own user32 imports it, so with that override every
// program loads a planted version.dll while the process starts, before any
// code of its own runs, and dies in comctl32's start-up (on Windows the
// system DLLs' imports come from the system folder).
const wchar_t* const kOverriddenNames[] = {L"winhttp.dll", L"wininet.dll", L"msimg32.dll",
                                           L"oleaut32.dll", L"psapi.dll", L"riched20.dll"};

// Wine's per-program DLL overrides for Kimzu.exe ("native,builtin" for the
// given DLLs), removed when the object goes.
class PlantOverrides {
 public:
  PlantOverrides() = default;
  ~PlantOverrides() {
    ::RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
    ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\Kimzu.exe");
  }
  PlantOverrides(const PlantOverrides&) = delete;
  PlantOverrides& operator=(const PlantOverrides&) = delete;

  template <size_t N>
  bool Set(const wchar_t* const (&dlls)[N]) {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
      return false;
    }
    const wchar_t order[] = L"native,builtin";
    bool ok = true;
    for (const wchar_t* dll : dlls) {
      std::wstring name = dll;
      name.erase(name.rfind(L'.'));  // "version.dll" -> "version"
      ok = ok && ::RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(order),
                                  sizeof(order)) == ERROR_SUCCESS;
    }
    ::RegCloseKey(key);
    return ok;
  }

 private:
  static constexpr const wchar_t* kKey = L"Software\\Wine\\AppDefaults\\Kimzu.exe\\DllOverrides";
};

TEST_F(MainWindowSafetyTest, DllsPlantedBesideTheProgramAreNeverLoaded) {
  const std::wstring planted = kimzu_test::BuildPath("tests/fakes/planted.dll");
  for (const wchar_t* name : kPlantedNames) {
    ASSERT_TRUE(::CopyFileW(planted.c_str(), dir_.Join(name).c_str(), FALSE)) << name;
  }
  const std::wstring plantLog = dir_.Join(L"planted.log");
  kimzu_test::ScopedEnv plantLogEnv(L"KIMZU_PLANT_LOG", plantLog);
  // Wine prefers its own built-in DLLs; with these overrides (native, then
  // built-in) it searches as Windows does, the program's folder first. Wine
  // takes WINEDLLOVERRIDES from the environment it was started with, not
  // from the one a program hands to its child, so the overrides are set for
  // programs named Kimzu.exe in the registry, as long as this test runs.
  PlantOverrides overrides;
  ASSERT_TRUE(overrides.Set(kOverriddenNames));
  QueueAnswer(kNothingNew);
  Start();
  const DWORD exitCode = kimzu_test::WaitForExit(process_.Get(), 20000);
  const auto loaded = ReadLogLines(plantLog);
  for (const std::wstring& line : loaded) ADD_FAILURE() << "planted DLL loaded: " << kimzu_test::ToUtf8(line);
  // The flow ran as usual: one query, nothing newer, the program ended.
  EXPECT_EQ(1u, ServerRecords("update").size());
  EXPECT_EQ(0u, exitCode);
}

TEST_F(MainWindowSafetyTest, ThePlantedDllTestSeesADllThatIsLoaded) {
  // The DLL logs each load: the test above can see what it looks for.
  const std::wstring folder = dir_.Join(L"probe");
  ::CreateDirectoryW(folder.c_str(), nullptr);
  ASSERT_TRUE(::CopyFileW(kimzu_test::BuildPath("tests/fakes/planted.dll").c_str(),
                          (folder + L"\\probe.dll").c_str(), FALSE));
  const std::wstring plantLog = dir_.Join(L"planted.log");
  kimzu_test::ScopedEnv plantLogEnv(L"KIMZU_PLANT_LOG", plantLog);
  const HMODULE module = ::LoadLibraryW((folder + L"\\probe.dll").c_str());
  ASSERT_NE(nullptr, module);
  ::FreeLibrary(module);
  const auto loaded = ReadLogLines(plantLog);
  ASSERT_EQ(1u, loaded.size());
  EXPECT_NE(std::wstring::npos, loaded[0].find(L"probe.dll")) << kimzu_test::ToUtf8(loaded[0]);
}

TEST_F(MainWindowSafetyTest, TheSystemsCookiesStayOutOfTheUpdateQuery) {
  // A persistent cookie for the update host, set by another program (this
  // one), as a browser keeps a log-in.
  const std::wstring host = L"https://127.0.0.1:9090/";
  ASSERT_TRUE(Tessera::StoreSystemCookie(host, L"velmo_login=secret; expires=Fri, 01-Jan-2038 00:00:00 GMT"));
  QueueAnswer(kNothingNew);
  Start();
  EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
  Tessera::StoreSystemCookie(host, L"velmo_login=; expires=Sat, 01-Jan-2000 00:00:00 GMT");
  const auto records = ServerRecords("update");
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ("", records[0].HeaderStartingWith("Cookie")) << records[0].AllHeaders();
}

TEST_F(MainWindowSafetyTest, TheUpdaterRunsInTheInstallFolder) {
  WriteSettings("CheckUpdateAutoDown=1\r\n");
  QueueAnswer(kOffer);
  // Started from another working folder.
  const std::wstring elsewhere = dir_.Join(L"elsewhere");
  ::CreateDirectoryW(elsewhere.c_str(), nullptr);
  process_ = kimzu_test::StartProgram(exe_, L"", elsewhere);
  ASSERT_TRUE(process_.IsValid());
  EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
  WaitUntil([&] { return !Started(L"updater").empty(); }, 10000);
  const auto updaters = Started(L"updater");
  ASSERT_EQ(1u, updaters.size());
  // The log line ends with the updater's working folder.
  const std::wstring folder = updaters[0].substr(updaters[0].rfind(L'\t') + 1);
  std::wstring expected = dir_.path();
  EXPECT_EQ(0, _wcsicmp(expected.c_str(), folder.c_str())) << kimzu_test::ToUtf8(folder);
}

TEST_F(MainWindowSafetyTest, AReaderVersionWrittenWithCommasIsCompared) {
  InstallIn(dir_.path(), "velmo-commas");  // "1, 0, 0, 2"
  WriteSettings("CheckUpdateAutoDown=1\r\n");
  QueueAnswer("[velmo]\r\nVersion=1.0.0.3\r\nurl=u\r\n");
  Start();
  EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
  EXPECT_TRUE(WaitUntil([&] { return Started(L"updater").size() == 1; }, 10000));

  // Its own version is not newer.
  ServerControl("GET", "/_control/reset?tag=update");
  QueueAnswer("[velmo]\r\nVersion=1.0.0.2\r\nurl=u\r\n");
  Start();
  EXPECT_EQ(0u, kimzu_test::WaitForExit(process_.Get(), 20000));
  ::Sleep(500);
  EXPECT_EQ(1u, Started(L"updater").size());
}

}  // namespace
