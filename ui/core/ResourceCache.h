// TSResourceCache: the process-wide home of the module used for resources.
#pragma once

#include <windows.h>

namespace Tessera {

// TSResourceCache is created on first use and lives until process exit. It
// records the module instance that every resource look-up uses.
class TSResourceCache {
 public:
  // The one cache of the process.
  static TSResourceCache& Instance();

  // The module that resources are loaded from.
  HINSTANCE GetModuleInstance() const { return instance_; }
  void SetModuleInstance(HINSTANCE instance) { instance_ = instance; }

 private:
  TSResourceCache() = default;
  TSResourceCache(const TSResourceCache&) = delete;
  TSResourceCache& operator=(const TSResourceCache&) = delete;

  HINSTANCE instance_ = nullptr;
};

}  // namespace Tessera
