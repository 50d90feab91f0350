// TSThread: one worker thread with its procedure and owner.
#pragma once

#include <windows.h>

namespace Tessera {

// TSThread runs one procedure on a thread of its own. The thread is made by
// the C runtime (so that its per-thread data exists) and every exception
// that leaves the procedure is caught there.
class TSThread {
 public:
  // The procedure; |owner| is the pointer given to the constructor.
  typedef void (*Procedure)(void* owner);

  TSThread(void* owner, Procedure procedure);
  // Closes the thread handle without waiting (see Join).
  ~TSThread();

  TSThread(const TSThread&) = delete;
  TSThread& operator=(const TSThread&) = delete;

  // Starts the thread. False when there is no procedure or the thread cannot be made.
  bool Start();
  // Waits for the thread to end, then forgets it.
  void Join();
  // Like Join, but waits at most |timeoutMs|: false (and the thread is kept)
  // when it has not ended by then.
  bool Join(DWORD timeoutMs);

  // True while the procedure executes.
  bool running() const { return state_->running != 0; }
  // The thread's id (0 when there is none).
  DWORD id() const { return state_->id; }
  // True while a thread handle is held.
  bool HasThread() const { return state_->handle != INVALID_HANDLE_VALUE; }

 private:
  // What the thread itself reads and writes.
  struct State {
    void* owner;
    Procedure procedure;
    volatile LONG running;
    DWORD id;
    HANDLE handle;  // INVALID_HANDLE_VALUE when there is no thread
    DWORD spare;
  };

  static unsigned __stdcall Trampoline(void* param);
  void Reset();

  State* state_;
};

}  // namespace Tessera
