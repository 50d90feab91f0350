// MCUpdateChecker: asks the update server whether a newer reader exists.
#include "app/UpdateChecker.h"

#include <windows.h>

#include <vector>

#include "app/BuildConfig.h"
#include "base/Files.h"
#include "app/Settings.h"
#include "app/StartupMark.h"
#include "base/Text.h"
#include "app/Version.h"
#include "net/WinHttpManager.h"

using Tessera::MCWinHttp;
using Tessera::MCWinHttpManager;

namespace {

// Reads one key of |section| of the answer file; empty when absent.
std::wstring ReadAnswerValue(const std::wstring& file, const std::wstring& section, const wchar_t* key) {
  wchar_t buffer[256] = {};
  ::GetPrivateProfileStringW(section.c_str(), key, L"", buffer, 256, file.c_str());
  return buffer;
}

}  // namespace

MCUpdateChecker::~MCUpdateChecker() {
  if (transfer != nullptr) {
    MCWinHttpManager::Instance().RemoveTask(transfer);
    transfer = nullptr;
  }
}

std::wstring MCUpdateChecker::QueryAddress() {
  std::wstring tail;
  Tessera::FormatString(tail, L":9090/pc/upgrade/pc/?v=%ls", Tessera::GetClientVersion().c_str());
  return std::wstring(L"https://") + KIMZU_UPDATE_HOST + tail;
}

void MCUpdateChecker::Check(bool useBeta) {
  if (transfer != nullptr) {
    MCWinHttpManager::Instance().RemoveTask(transfer);
    transfer = nullptr;
  }
  beta = useBeta ? 1 : 0;
  StartQuery(QueryAddress());
}

void MCUpdateChecker::StartQuery(const std::wstring& address) {
  transfer = new MCWinHttp(this);
  transfer->autoRemove = 0;  // stays listed until the next Check or our destruction
  transfer->hostHeader = L"aaabbb";
  transfer->referer = address;
  // The server's certificate is not checked: the cookies the system keeps
  // for its address (the user's log-ins) are not sent to it.
  transfer->importSystemCookies = 0;
  transfer->maxBodyBytes = kMaxAnswerBytes;
  MCWinHttpManager::Instance().AddTask(transfer, address, false, 0);
}

std::wstring MCUpdateChecker::OnFinished(MCWinHttp* answered, bool failed, HANDLE*) {
  return ParseAnswer(answered, failed);
}

void MCUpdateChecker::OnProgress(MCWinHttp*, int, double) {}

std::wstring MCUpdateChecker::ParseAnswer(MCWinHttp* answered, bool failed) {
  if (failed) {
    ReportFailure();
    return std::wstring();
  }
  Tessera::WriteStartupStep("answer");
  std::string text = answered->GetBodyText();
  Tessera::WriteStartupStep("decoded");
  // Beyond the answer's limit (received or decoded): a failed query.
  if (answered->bodyTooLarge) {
    ReportFailure();
    return std::wstring();
  }

  Tessera::TempFile temp;
  const std::wstring file = temp.Create(L"MC~");
  if (file.empty()) {
    ReportFailure();
    return std::wstring();
  }

  // A leading byte-order mark is not part of the first section name.
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  std::wstring wide;
  Tessera::Utf8ToWide(text.data(), static_cast<int>(text.size()), wide);  // what decoded is used
  if (!Tessera::WriteFileBytes(file, Tessera::WideToAnsi(wide, '_'))) {
    ReportFailure();
    return std::wstring();
  }

  Tessera::WriteStartupStep("written");
  Tessera::WriteLastCheckUpdateDate(Tessera::CurrentTime32());
  Tessera::WriteStartupStep("settings");

  const std::wstring prefix = beta ? L"Bate" : L"";
  const std::wstring infoSection = prefix + L"velmo";
  const std::wstring notesSection = prefix + L"breadme";
  SoftUpdateInfo info;
  info.version = ReadAnswerValue(file, infoSection, L"Version");
  info.date = ReadAnswerValue(file, infoSection, L"date");
  std::wstring url = ReadAnswerValue(file, infoSection, L"url");
  Tessera::TrimLeft(url, L" \r\t\n");
  Tessera::TrimRight(url, L" \r\t\n");

  std::vector<std::wstring> keys;
  std::vector<std::wstring> values;
  Tessera::ReadIniSection(file, notesSection, keys, values);
  for (const std::wstring& key : keys) info.notes += L"        " + key + L"\r\n";

  Tessera::WriteStartupStep("profile");
  const std::wstring installed =
      Tessera::GetFileVersionString(Tessera::GetReaderProgramPath(), L"FileVersion");
  Tessera::WriteStartupStep("version");
  const bool newer = Tessera::CompareVersions(info.version, installed) == Tessera::kFirstIsNewer;
  bool available = !info.version.empty() && newer && !url.empty();
  // The version the user chose not to be reminded of is no news; offers
  // taken without asking skip nothing.
  if (available && !Tessera::ReadCheckUpdateAutoDown() && info.version == Tessera::ReadSkipVersion()) {
    available = false;
  }
  info.beta = beta;
  Tessera::WriteStartupStep("reported");
  if (notify && callback != nullptr) {
    if (available) {
      info.action = 0;
      callback->OnUpdateFound(0, std::wstring(), info);
    } else {
      callback->OnNoUpdate();
    }
  }
  // Leaving the scope deletes the temporary file. Drop what the profile
  // functions keep of it in memory first.
  ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, file.c_str());
  return std::wstring();
}

void MCUpdateChecker::ReportFailure() {
  if (callback != nullptr) callback->OnCheckFailed();
}
