// Tests of the transfer manager: ownership, removal, the deleting worker.
#include "net/WinHttpManager.h"

#include <algorithm>
#include <mutex>

#include <gtest/gtest.h>

#include "base/Handles.h"
#include "base/Thread.h"
#include "net/WinHttp.h"
#include "tests/support/TestSupport.h"

namespace Tessera {
namespace {

using kimzu_test::ScenarioUrl;
using kimzu_test::ServerRecords;
using kimzu_test::UniqueTag;
using kimzu_test::WaitUntil;

// Deletions seen so far, in order, by transfer id.
std::mutex deletedMutex;
std::vector<int> deleted;

std::vector<int> Deleted() {
  std::lock_guard<std::mutex> guard(deletedMutex);
  return deleted;
}

// A transfer that notes its destruction.
class CountingTransfer : public MCWinHttp {
 public:
  CountingTransfer(int id, IWinHttp* receiver) : MCWinHttp(receiver), id_(id) {}
  ~CountingTransfer() override {
    std::lock_guard<std::mutex> guard(deletedMutex);
    deleted.push_back(id_);
  }

 private:
  int id_;
};

// Counts receiver calls; thread-safe.
class CountingReceiver : public IWinHttp {
 public:
  std::wstring OnFinished(MCWinHttp*, bool, HANDLE*) override {
    ::InterlockedIncrement(&finished);
    return std::wstring();
  }
  void OnProgress(MCWinHttp*, int, double) override { ::InterlockedIncrement(&progress); }
  volatile LONG finished = 0;
  volatile LONG progress = 0;
};

class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard<std::mutex> guard(deletedMutex);
    deleted.clear();
  }
  MCWinHttpManager& manager() { return MCWinHttpManager::Instance(); }
  bool WaitForDeleted(size_t count) {
    return WaitUntil([&] { return Deleted().size() >= count; }, 20000);
  }
  bool WaitForWorkerEnd() {
    return WaitUntil([&] { return !manager().workerRunning(); }, 20000);
  }
  std::string tag_ = UniqueTag();
  CountingReceiver receiver_;
};

// What a procedure saw of its own thread, and the event that lets it end.
struct ThreadProbe {
  TSThread* thread = nullptr;
  HANDLE release = nullptr;
  volatile LONG sawRunning = -1;  // running() as the procedure saw it: 1 or 0
  bool throws = false;
};

TEST(TSThread, RunsTheProcedureAndClearsItsFlagAsItLeaves) {
  TSThread empty(nullptr, nullptr);
  EXPECT_FALSE(empty.Start());

  // A procedure that returns, and one whose exception the thread catches.
  for (bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "throws" : "returns");
    UniqueHandle release(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ThreadProbe probe;
    probe.release = release.Get();
    probe.throws = throws;
    TSThread thread(&probe, [](void* owner) {
      ThreadProbe* p = static_cast<ThreadProbe*>(owner);
      ::InterlockedExchange(&p->sawRunning, p->thread->running() ? 1 : 0);
      ::WaitForSingleObject(p->release, 20000);
      if (p->throws) throw 42;
    });
    probe.thread = &thread;
    ASSERT_TRUE(thread.Start());
    EXPECT_NE(0u, thread.id());
    ASSERT_TRUE(WaitUntil([&] { return probe.sawRunning != -1; }, 20000));
    EXPECT_EQ(1, probe.sawRunning);
    EXPECT_TRUE(thread.running());  // still inside the procedure
    EXPECT_FALSE(thread.Join(50));    // a wait with a limit gives up and keeps the thread
    EXPECT_TRUE(thread.HasThread());
    ::SetEvent(release.Get());
    // The thread itself lowers the flag on its way out, before anyone joins it.
    EXPECT_TRUE(WaitUntil([&] { return !thread.running(); }, 5000));
    EXPECT_TRUE(thread.HasThread());
    thread.Join();  // the exception did not end the process
    EXPECT_FALSE(thread.HasThread());
    EXPECT_EQ(0u, thread.id());
  }
}

TEST_F(ManagerTest, AddingTwiceStartsOnceAndFinishedTransfersAreDeletedByTheWorker) {
  auto* transfer = new CountingTransfer(1, &receiver_);
  const std::wstring url = ScenarioUrl(tag_, "plain");
  manager().AddTask(transfer, url, false, 0);
  manager().AddTask(transfer, url, false, 0);
  manager().AddTask(nullptr, url, false, 0);
  ASSERT_TRUE(WaitForDeleted(1));  // autoRemove: handed back and deleted after OnFinished
  EXPECT_EQ(std::vector<int>{1}, Deleted());
  EXPECT_EQ(1, receiver_.finished);
  EXPECT_EQ(1u, ServerRecords(tag_).size());
  EXPECT_EQ(0u, manager().ActiveCount());
  EXPECT_TRUE(WaitForWorkerEnd());
  EXPECT_EQ(0u, manager().DoomedCount());
}

TEST_F(ManagerTest, RemovalDuringTheBodyDetachesTheReceiverAndDeletes) {
  auto* transfer = new CountingTransfer(7, &receiver_);
  manager().AddTask(transfer, ScenarioUrl(tag_, "slowbody") + L"?blocks=40&pause_ms=50", true, 0);
  ASSERT_TRUE(WaitUntil([&] { return receiver_.progress >= 2; }, 20000));
  manager().RemoveTask(transfer);
  const LONG progressAtRemoval = receiver_.progress;
  manager().RemoveTask(transfer);  // harmless the second time
  ASSERT_TRUE(WaitForDeleted(1));
  EXPECT_EQ(0, receiver_.finished);  // no report, even with reportPartial
  EXPECT_EQ(progressAtRemoval, receiver_.progress);
  EXPECT_TRUE(WaitForWorkerEnd());
}

TEST_F(ManagerTest, QuickRemovalsAreDeletedInOrderByOneWorkerWhichThenEnds) {
  std::vector<CountingTransfer*> transfers;
  for (int id = 1; id <= 3; ++id) {
    auto* t = new CountingTransfer(id, &receiver_);
    t->autoRemove = 0;
    transfers.push_back(t);
    manager().AddTask(t, ScenarioUrl(tag_, "slowbody") + L"?blocks=20&pause_ms=50", false, 0);
  }
  EXPECT_EQ(3u, manager().ActiveCount());
  for (CountingTransfer* t : transfers) manager().RemoveTask(t);
  EXPECT_EQ(0u, manager().ActiveCount());
  ASSERT_TRUE(WaitForDeleted(3));
  EXPECT_EQ((std::vector<int>{1, 2, 3}), Deleted());
  EXPECT_TRUE(WaitForWorkerEnd());
  EXPECT_EQ(0u, manager().DoomedCount());

  // A removal after the worker has ended starts a new one (the transfer is
  // still receiving its body: a finished one needs no worker, see below).
  CountingReceiver lateReceiver;
  auto* late = new CountingTransfer(4, &lateReceiver);
  late->autoRemove = 0;
  manager().AddTask(late, ScenarioUrl(tag_, "slowbody") + L"?blocks=40&pause_ms=50", false, 0);
  ASSERT_TRUE(WaitUntil([&] { return lateReceiver.progress >= 1; }, 20000));
  manager().RemoveTask(late);
  EXPECT_TRUE(manager().workerRunning() || Deleted().size() == 4);
  ASSERT_TRUE(WaitForDeleted(4));
  EXPECT_EQ(4, Deleted().back());
  EXPECT_TRUE(WaitForWorkerEnd());
}

TEST_F(ManagerTest, ATransferThatHasDeliveredItsOutcomeIsDeletedByTheRemovalItself) {
  ASSERT_TRUE(WaitForWorkerEnd());
  // Removed from another thread once its receiver has the outcome: nothing
  // is left for its thread but to end, so no worker thread is started.
  auto* done = new CountingTransfer(5, &receiver_);
  done->autoRemove = 0;
  manager().AddTask(done, ScenarioUrl(tag_, "plain"), false, 0);
  ASSERT_TRUE(WaitUntil([&] { return receiver_.finished >= 1; }, 20000));
  manager().RemoveTask(done);
  EXPECT_EQ(std::vector<int>{5}, Deleted());  // before the removal returned
  EXPECT_FALSE(manager().workerRunning());
  EXPECT_EQ(0u, manager().DoomedCount());
  EXPECT_EQ(0u, manager().ActiveCount());
}

TEST_F(ManagerTest, ManyTransfersEndingTogetherAreAllDeletedExactlyOnce) {
  // Each fails at once (no usable address) and removes itself from its own
  // thread, so removals race with the worker starting and ending.
  const int kCount = 60;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < kCount; ++i) {
      manager().AddTask(new CountingTransfer(round * kCount + i, &receiver_), L"bogus", false, 0);
      if (i % 7 == 0) ::Sleep(1);
    }
    ASSERT_TRUE(WaitForDeleted(static_cast<size_t>((round + 1) * kCount))) << Deleted().size();
    ASSERT_TRUE(WaitForWorkerEnd());
  }
  std::vector<int> ids = Deleted();
  std::sort(ids.begin(), ids.end());
  ASSERT_EQ(static_cast<size_t>(3 * kCount), ids.size());
  for (int i = 0; i < 3 * kCount; ++i) EXPECT_EQ(i, ids[i]);  // each exactly once
  EXPECT_EQ(3 * kCount, receiver_.finished);
  EXPECT_EQ(0u, manager().ActiveCount());
  EXPECT_EQ(0u, manager().DoomedCount());
}

TEST_F(ManagerTest, RemovingAnUnknownTransferDoesNothing) {
  CountingTransfer outsider(99, &receiver_);
  manager().RemoveTask(&outsider);
  manager().RemoveTask(nullptr);
  EXPECT_EQ(WAIT_TIMEOUT, ::WaitForSingleObject(outsider.stopEvent, 0));
  EXPECT_EQ(0u, manager().DoomedCount());
  EXPECT_FALSE(manager().workerRunning());
}

}  // namespace
}  // namespace Tessera
