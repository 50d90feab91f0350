// The transfer manager and its worker.
#include "net/WinHttpManager.h"

#include <algorithm>

#include "base/Handles.h"
#include "base/Thread.h"
#include "net/WinHttp.h"

namespace Tessera {

// --- TSTaskList ----------------------------------------------------------------

TSTaskList::TSTaskList()
    : stopEvent_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      taskSemaphore_(::CreateSemaphoreW(nullptr, 0, 64, nullptr)) {
  if (stopEvent_ == nullptr) ::GetLastError();  // noted only
}

TSTaskList::~TSTaskList() {
  // A worker given up may still wait on the handles: they stay open.
  if (!StopWorker(kExitWaitMs)) return;
  if (taskSemaphore_ != nullptr) ::CloseHandle(taskSemaphore_);
  if (stopEvent_ != nullptr) ::CloseHandle(stopEvent_);
}

bool TSTaskList::StartWorker() {
  if (running_) return true;
  if (worker_ != nullptr) {
    // The previous worker has left (or is leaving) its loop.
    worker_->Join();
    delete worker_;
    worker_ = nullptr;
  }
  worker_ = new TSThread(this, &TSTaskList::WorkerProc);
  const bool started = worker_->Start();
  ::InterlockedExchange(&running_, started ? 1 : 0);
  return started;
}

bool TSTaskList::StopWorker(DWORD timeoutMs) {
  if (abandoned_) return false;
  if (worker_ == nullptr) return true;
  SignalStop();
  if (!worker_->Join(timeoutMs)) {
    abandoned_ = true;  // the thread and its TSThread are left to the end of the process
    return false;
  }
  delete worker_;
  worker_ = nullptr;
  ::InterlockedExchange(&running_, 0);
  return true;
}

bool TSTaskList::WorkerMayEnd() {
  ::InterlockedExchange(&running_, 0);
  return true;
}

void TSTaskList::ReleaseTask() {
  // At the maximum count the release fails; the queue still drains because
  // RunTask releases again while entries remain.
  ::ReleaseSemaphore(taskSemaphore_, 1, nullptr);
}

void TSTaskList::SignalStop() {
  if (!::SetEvent(stopEvent_)) ::GetLastError();  // noted only
}

void TSTaskList::WorkerProc(void* owner) {
  TSTaskList* self = static_cast<TSTaskList*>(owner);
  const HANDLE handles[2] = {self->stopEvent_, self->taskSemaphore_};
  for (;;) {
    const DWORD which = ::WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    if (which == WAIT_OBJECT_0) {
      if (self->WorkerMayEnd()) return;
      self->RunTask();  // work arrived while the worker was ending
    } else if (which == WAIT_OBJECT_0 + 1) {
      self->RunTask();
    } else {
      ::InterlockedExchange(&self->running_, 0);
      return;
    }
  }
}

// --- MCWinHttpManager -------------------------------------------------------------------

MCWinHttpManager& MCWinHttpManager::Instance() { return TSSingleton<MCWinHttpManager>::Instance(); }

MCWinHttpManager::MCWinHttpManager() : lock_(new CRITICAL_SECTION) { ::InitializeCriticalSection(lock_); }

MCWinHttpManager::~MCWinHttpManager() {
  // Every transfer still listed stops at its next step; none is deleted here.
  {
    CriticalSectionLock guard(lock_);
    for (MCWinHttp* transfer : active_) ::SetEvent(transfer->stopEvent);
    for (MCWinHttp* transfer : doomed_) ::SetEvent(transfer->stopEvent);
  }
  if (!StopWorker(kExitWaitMs)) {
    // The worker still waits for a transfer's thread, blocked in a platform
    // call. The process is ending and leaves both behind; the lock is kept
    // taken for good, so that whatever comes back waits on it until the
    // process has ended and never reaches the lists that go with this object.
    ::EnterCriticalSection(lock_);
    return;
  }
  ::DeleteCriticalSection(lock_);
  delete lock_;
  // Transfers still listed are left as they are: their threads may still run.
}

void MCWinHttpManager::AddTask(MCWinHttp* transfer, const std::wstring& url, bool reportPartial,
                               long long rangeStart) {
  if (transfer == nullptr) return;
  {
    CriticalSectionLock guard(lock_);
    if (std::find(active_.begin(), active_.end(), transfer) != active_.end()) return;
    active_.push_back(transfer);
  }
  transfer->SetRequest(url, std::wstring(), reportPartial, rangeStart);
}

void MCWinHttpManager::RemoveTask(MCWinHttp* transfer) {
  if (transfer == nullptr) return;
  {
    CriticalSectionLock guard(lock_);
    const auto it = std::find(active_.begin(), active_.end(), transfer);
    if (it == active_.end()) return;
    active_.erase(it);
  }
  ::SetEvent(transfer->stopEvent);
  transfer->DetachCallback();
  // A transfer whose thread has nothing left but to return (its outcome
  // delivered, or stopped) is deleted here, with no worker thread started
  // for it: the wait for its thread is short. Not from that thread itself,
  // and not ahead of transfers queued before it.
  const bool deleteHere = transfer->Finishing() && !transfer->OnOwnThread();
  {
    CriticalSectionLock guard(lock_);
    if (!deleteHere || !doomed_.empty()) {
      doomed_.push_back(transfer);
      StartWorker();
      ReleaseTask();
      return;
    }
  }
  delete transfer;  // waits for its thread to return
}

void MCWinHttpManager::RunTask() {
  MCWinHttp* victim = nullptr;
  {
    CriticalSectionLock guard(lock_);
    if (doomed_.empty()) {
      // A count left over from an earlier burst: nothing to delete.
      if (running_) SignalStop();
      return;
    }
    victim = doomed_.front();
    doomed_.erase(doomed_.begin());
  }
  delete victim;  // waits for the transfer's thread to end
  CriticalSectionLock guard(lock_);
  if (!doomed_.empty()) {
    ReleaseTask();
  } else if (running_) {
    SignalStop();
  }
}

bool MCWinHttpManager::WorkerMayEnd() {
  // Decided under the lock that RemoveTask holds while it queues a transfer
  // and checks the running flag: either that removal sees the worker gone and
  // starts a new one, or the worker sees the transfer and stays.
  CriticalSectionLock guard(lock_);
  if (!doomed_.empty()) return false;
  ::InterlockedExchange(&running_, 0);
  return true;
}

size_t MCWinHttpManager::ActiveCount() {
  CriticalSectionLock guard(lock_);
  return active_.size();
}

size_t MCWinHttpManager::DoomedCount() {
  CriticalSectionLock guard(lock_);
  return doomed_.size();
}

}  // namespace Tessera
