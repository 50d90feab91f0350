// TSThread: one worker thread with its procedure and owner.
#include "base/Thread.h"

#include <process.h>

namespace Tessera {

TSThread::TSThread(void* owner, Procedure procedure)
    : state_(new State{owner, procedure, 0, 0, INVALID_HANDLE_VALUE, 0}) {}

TSThread::~TSThread() {
  if (HasThread()) ::CloseHandle(state_->handle);
  delete state_;
}

void TSThread::Reset() {
  state_->handle = INVALID_HANDLE_VALUE;
  state_->id = 0;
  ::InterlockedExchange(&state_->running, 0);
}

bool TSThread::Start() {
  if (state_->procedure == nullptr) return false;
  unsigned id = 0;
  const uintptr_t handle = ::_beginthreadex(nullptr, 0, &TSThread::Trampoline, state_, CREATE_SUSPENDED, &id);
  if (handle == 0) {
    Reset();
    return false;
  }
  state_->handle = reinterpret_cast<HANDLE>(handle);
  state_->id = id;
  ::InterlockedExchange(&state_->running, 1);
  if (::ResumeThread(state_->handle) == static_cast<DWORD>(-1)) {
    ::CloseHandle(state_->handle);
    Reset();
  }
  return true;
}

void TSThread::Join() { Join(INFINITE); }

bool TSThread::Join(DWORD timeoutMs) {
  if (!HasThread()) return true;
  if (::WaitForSingleObject(state_->handle, timeoutMs) == WAIT_TIMEOUT) return false;
  ::CloseHandle(state_->handle);
  Reset();
  return true;
}

unsigned __stdcall TSThread::Trampoline(void* param) {
  State* state = static_cast<State*>(param);
  ::InterlockedExchange(&state->running, 1);
  unsigned code = 0;
  try {
    state->procedure(state->owner);
  } catch (...) {
    code = 1;
  }
  ::InterlockedExchange(&state->running, 0);
  return code;
}

}  // namespace Tessera
