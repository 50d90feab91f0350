// Records passed between the paint manager, controls and notification sinks.
#pragma once

#include <windows.h>

namespace Tessera {

class TSControl;

// TSNotifyMsg is what INotify::Notify receives.
struct TSNotifyMsg {
  int type = 0;                 // notification type (1 window ready, 2 click, ...)
  TSControl* sender = nullptr;  // the control that raised it
  DWORD timestamp = 0;          // GetTickCount when sent
  POINT mouse = {0, 0};         // the manager's last mouse position (client)
  WPARAM wParam = 0;            // type-specific
  LPARAM lParam = 0;            // type-specific
};

// INotify receives the notifications of a paint manager, synchronously on
// the UI thread.
class INotify {
 public:
  virtual void Notify(TSNotifyMsg& msg) = 0;

 protected:
  ~INotify() = default;
};

}  // namespace Tessera
