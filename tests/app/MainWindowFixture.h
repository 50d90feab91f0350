// The fixture of the end-to-end tests of the shipped Kimzu.exe's update
// flow: a fresh install folder with the fakes, a prepared set.ini, the local
// HTTPS server's queued answer, and helpers that find the update dialog and
// read what the fakes recorded.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "base/Handles.h"
#include "tests/support/TestSupport.h"

namespace {

using kimzu_test::ReadLogLines;
using kimzu_test::ServerControl;
using kimzu_test::ServerRecords;
using kimzu_test::WaitUntil;
using Tessera::UniqueHandle;

const char kOffer[] =
    "[velmo]\r\nVersion=1.0.0.10\r\ndate=2026-12-01\r\nurl=https://dl.velmo.test/setup.exe\r\n"
    "[breadme]\r\n1.\xE4\xBF\xAE\xE5\xA4\x8D\xE9\x97\xAE\xE9\xA2\x98\r\n2.faster\r\n";
const char kNothingNew[] = "[velmo]\r\nVersion=1.0.0.1\r\nurl=u\r\n";

std::wstring AppDataVelmo() {
  wchar_t buffer[MAX_PATH] = {};
  ::SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_APPDATA, FALSE);
  return std::wstring(buffer) + L"\\velmo";
}

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() : log_(dir_.Join(L"fakes.log")), logEnv_(L"KIMZU_FAKE_LOG", log_) {}

  // No Kimzu.exe of an earlier test may hold the single-instance rule; the
  // server has no answer queued (the update query gets a 404) until the test
  // queues its own.
  void SetUp() override {
    ASSERT_TRUE(kimzu_test::EndLeftPrograms(L"Kimzu.exe"));
    ServerControl("GET", "/_control/reset?tag=update");
    InstallIn(dir_.path());
    ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, (AppDataVelmo() + L"\\set.ini").c_str());
    kimzu_test::RemoveTree(AppDataVelmo());
    ::CreateDirectoryW(AppDataVelmo().c_str(), nullptr);
  }

  void TearDown() override {
    if (process_.IsValid() && kimzu_test::WaitForExit(process_.Get(), 0) == STILL_ACTIVE) {
      ::TerminateProcess(process_.Get(), 1);
      ::WaitForSingleObject(process_.Get(), 5000);
    }
    ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\Kimzu.exe");
    kimzu_test::RemoveTree(AppDataVelmo());
  }

  // Puts Kimzu.exe, the reader of the fakes' folder |velmo| and the updater
  // into |folder| (made when missing); Start runs that copy of Kimzu.exe.
  void InstallIn(const std::wstring& folder, const std::string& velmo = "velmo-1.0.0.1") {
    ::CreateDirectoryW(folder.c_str(), nullptr);
    exe_ = folder + L"\\Kimzu.exe";
    ASSERT_TRUE(::CopyFileW(kimzu_test::ShipExe().c_str(), exe_.c_str(), FALSE));
    ASSERT_TRUE(::CopyFileW(kimzu_test::BuildPath("tests/fakes/" + velmo + "/Velmo.exe").c_str(),
                            (folder + L"\\Velmo.exe").c_str(), FALSE));
    ASSERT_TRUE(::CopyFileW(kimzu_test::BuildPath("tests/fakes/VelmoUpdater.exe").c_str(),
                            (folder + L"\\VelmoUpdater.exe").c_str(), FALSE));
  }

  static void WriteSettings(const std::string& general) {
    ASSERT_TRUE(kimzu_test::WriteWholeFile(AppDataVelmo() + L"\\set.ini", "[General]\r\n" + general));
  }
  static int LastCheck() {
    return static_cast<int>(::GetPrivateProfileIntW(L"General", L"LastCheckUpdateDate", -1,
                                                    (AppDataVelmo() + L"\\set.ini").c_str()));
  }
  static void QueueAnswer(const std::string& body, int status = 200) {
    ServerControl("POST", "/_control/update?status=" + std::to_string(status), body);
  }

  void Start() {
    process_ = kimzu_test::StartProgram(exe_, L"");
    ASSERT_TRUE(process_.IsValid());
  }

  // The update dialog of the running program once its text is set, or null
  // after |timeoutMs|.
  HWND WaitForDialog(DWORD timeoutMs = 20000) {
    HWND dialog = nullptr;
    WaitUntil(
        [&] {
          dialog = ::FindWindowW(L"#32770", L"更新提示");
          // GetWindowTextLength of another process's window reads its stored
          // caption, which an edit control does not keep up to date: ask the
          // control itself.
          return dialog != nullptr && ::SendDlgItemMessageW(dialog, 2037, WM_GETTEXTLENGTH, 0, 0) > 0;
        },
        timeoutMs);
    return dialog;
  }

  // Waits until no stand-in program runs: the fakes' log is then complete
  // (see kimzu_test::StandInsEnded). False after twenty seconds.
  static bool FakesEnded() { return kimzu_test::StandInsEnded(20000); }

  // Watches the running program until it ends (at most |timeoutMs|): true
  // when the update dialog showed meanwhile.
  bool DialogShownBeforeTheEnd(DWORD timeoutMs = 20000) {
    bool shown = false;
    WaitUntil(
        [&] {
          shown = shown || ::FindWindowW(L"#32770", L"更新提示") != nullptr;
          return shown || kimzu_test::WaitForExit(process_.Get(), 0) != STILL_ACTIVE;
        },
        timeoutMs);
    return shown;
  }

  std::vector<std::wstring> Started(const wchar_t* role) {
    std::vector<std::wstring> lines;
    for (const std::wstring& line : ReadLogLines(log_)) {
      if (line.compare(0, wcslen(role), role) == 0) lines.push_back(line);
    }
    return lines;
  }

  HWND MainWindow() { return ::FindWindowW(L"TBookForm", nullptr); }

  kimzu_test::TempDir dir_;
  std::wstring log_;
  kimzu_test::ScopedEnv logEnv_;
  std::wstring exe_;
  UniqueHandle process_;
};

}  // namespace
