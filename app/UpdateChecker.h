// MCUpdateChecker: asks the update server whether a newer reader exists.
#pragma once

#include <string>

#include "net/WinHttp.h"

// An offered update.
struct SoftUpdateInfo {
  std::wstring notes;    // release notes, each line indented by eight spaces and ended with CRLF
  std::wstring version;  // the server's version
  std::wstring date;     // the server's release date (free text)
  int action = 0;        // 0: start the updater; 1: open |link| in the browser
  std::wstring link;     // address for action 1 (the checker leaves it empty)
  unsigned char beta = 0;  // the offer came from the beta channel
};

// ISoftUpdateCheker receives the outcome of a check, on the transfer's thread.
class ISoftUpdateCheker {
 public:
  // The answer was read and offers nothing newer.
  virtual void OnNoUpdate() = 0;
  // A newer version exists. The checker passes kind 0 and an empty text.
  virtual void OnUpdateFound(int kind, const std::wstring& text, const SoftUpdateInfo& info) = 0;

 protected:
  ~ISoftUpdateCheker() = default;
};

// The largest answer the checker reads, received or decoded. An answer is a
// few hundred bytes; a larger one is a failed query.
const size_t kMaxAnswerBytes = 1u << 20;

// MCUpdateChecker sends one HTTPS query per Check through the transfer
// manager, records the time of every answer in set.ini and reports the
// outcome to |callback| when |notify| is set.
class MCUpdateChecker : public Tessera::IWinHttp {
 public:
  MCUpdateChecker() = default;
  // Removes a query still held in the manager.
  virtual ~MCUpdateChecker();

  MCUpdateChecker(const MCUpdateChecker&) = delete;
  MCUpdateChecker& operator=(const MCUpdateChecker&) = delete;

  // Starts a check; a query still running is stopped and never reported.
  void Check(bool beta);

  // IWinHttp:
  std::wstring OnFinished(Tessera::MCWinHttp* transfer, bool failed, HANDLE* stopEvent) override;
  void OnProgress(Tessera::MCWinHttp* transfer, int percent, double kibPerSecond) override;

  // The address of the update query.
  static std::wstring QueryAddress();

  Tessera::MCWinHttp* transfer = nullptr;  // current query; owned by the manager
  unsigned char beta = 0;                  // query the beta channel
  ISoftUpdateCheker* callback = nullptr;   // receiver of the outcome
  unsigned char notify = 1;                // report the outcome

 private:
  void StartQuery(const std::wstring& address);
  std::wstring ParseAnswer(Tessera::MCWinHttp* answered, bool failed);
};
