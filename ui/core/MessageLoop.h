// The UI thread's message loop.
#pragma once

namespace Tessera {

// TSAnimationManager gathers what all windows of the UI thread share.
class TSAnimationManager {
 public:
  // Retrieves and dispatches messages until WM_QUIT.
  static void RunMessageLoop();
};

}  // namespace Tessera
