// A notification sink that removes (and so destroys) a control from its
// container when the control sends a chosen notification: for tests of
// controls that must survive their own removal from inside a notification.
#pragma once

#include "ui/controls/Container.h"
#include "ui/core/Events.h"

namespace Tessera {
namespace test {

class RemovingSink : public INotify {
 public:
  RemovingSink(TSControl* control, int type) : control_(control), type_(type) {}
  void Notify(TSNotifyMsg& msg) override {
    if (control_ == nullptr || msg.type != type_ || msg.sender != control_) return;
    TSControl* control = control_;
    control_ = nullptr;  // removed once
    static_cast<TSContainer*>(control->GetParent())->RemoveChild(control);
  }

 private:
  TSControl* control_;
  int type_;
};

}  // namespace test
}  // namespace Tessera
