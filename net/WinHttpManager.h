// The transfer manager: owns every transfer and deletes finished ones on a
// worker thread of its own.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace Tessera {

class MCWinHttp;
class TSThread;

// --- TSTaskList ----------------------------------------------------------------

// TSTaskList runs one worker thread that calls RunTask once per released
// semaphore count and ends when its stop event is signalled. The worker is
// started on demand.
class TSTaskList {
 public:
  TSTaskList();
  virtual ~TSTaskList();

  TSTaskList(const TSTaskList&) = delete;
  TSTaskList& operator=(const TSTaskList&) = delete;

  // Processes one task; called on the worker only.
  virtual void RunTask() = 0;

  // Starts the worker unless it runs. False when it could not be started.
  bool StartWorker();
  // Tells the worker to end and waits for it, at most |timeoutMs|. False when
  // it has not ended by then: the worker is then given up for good (this is
  // for the end of the process), and later calls return false at once.
  bool StopWorker(DWORD timeoutMs = INFINITE);
  // True while a worker thread has been started and has not ended.
  bool workerRunning() const { return running_ != 0; }

 protected:
  // Called by the worker when its stop event arrives: true lets it end (and
  // clears the running flag). Subclasses keep the worker when work is left.
  virtual bool WorkerMayEnd();
  // Adds one count to the task semaphore.
  void ReleaseTask();
  // Asks the worker to end once it has seen the signal.
  void SignalStop();

  volatile LONG running_ = 0;  // a worker has been started and not ended
  bool abandoned_ = false;     // the worker did not end in time and was given up

  // How long the end of the process waits for the worker.
  static constexpr DWORD kExitWaitMs = 2000;

 private:
  static void WorkerProc(void* owner);

  HANDLE stopEvent_;       // auto-reset: tells the worker to end
  HANDLE taskSemaphore_;   // one count per task
  TSThread* worker_ = nullptr;
};

// --- TSSingleton ------------------------------------------------------------------

// TSSingleton<T> holds the one instance of T, made on first use and destroyed
// at process exit.
template <typename T>
class TSSingleton : public T {
 public:
  static T& Instance() {
    static TSSingleton<T> instance;
    return instance;
  }

 private:
  TSSingleton() = default;
};

// --- MCWinHttpManager -------------------------------------------------------------------

// MCWinHttpManager owns all transfers. AddTask starts one; RemoveTask stops
// it, detaches its receiver and queues it; the worker deletes queued
// transfers in removal order and ends when the queue is empty. A transfer
// whose thread has nothing left but to return, removed from another thread
// while the queue is empty, is deleted by RemoveTask itself. At the end of
// the process every listed transfer is told to stop and the worker is waited
// for a short while only: a transfer blocked in a platform call (a server
// that never answers) must not keep the process alive.
class MCWinHttpManager : public TSTaskList {
 public:
  // The one manager of the process.
  static MCWinHttpManager& Instance();

  ~MCWinHttpManager() override;

  // Takes ownership of |transfer| and starts it (GET). A transfer already
  // handed over is not started again.
  void AddTask(MCWinHttp* transfer, const std::wstring& url, bool reportPartial, long long rangeStart);
  // Stops and detaches a handed-over transfer and queues it for deletion
  // (or deletes it at once, see above). Transfers not in the active list are
  // left alone.
  void RemoveTask(MCWinHttp* transfer);
  // Deletes the oldest queued transfer (worker only).
  void RunTask() override;

  // Transfers handed over and not removed (for inspection).
  size_t ActiveCount();
  // Removed transfers not yet deleted (for inspection).
  size_t DoomedCount();

 protected:
  MCWinHttpManager();
  bool WorkerMayEnd() override;

 private:
  std::vector<MCWinHttp*> active_;  // handed over, not yet removed, in order
  std::vector<MCWinHttp*> doomed_;  // removed, waiting for deletion (first in, first out)
  CRITICAL_SECTION* lock_;          // guards both lists and the worker's start and end
};

}  // namespace Tessera
