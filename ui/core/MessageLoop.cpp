// The UI thread's message loop.
#include "ui/core/MessageLoop.h"

#include <windows.h>

namespace Tessera {

void TSAnimationManager::RunMessageLoop() {
  MSG msg;
  // GetMessageW returns -1 on an error (for example an invalid window handle),
  // which must end the loop as well rather than spin.
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

}  // namespace Tessera
