// TSResourceCache: the process-wide home of the module used for resources.
#include "ui/core/ResourceCache.h"

namespace Tessera {

TSResourceCache& TSResourceCache::Instance() {
  static TSResourceCache cache;
  return cache;
}

}  // namespace Tessera
