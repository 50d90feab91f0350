// Every test program links this file: freed blocks are overwritten before
// they go back to the heap, so that a use after free reads garbage (and
// crashes or fails) instead of the old bytes that happen to stay behind.
#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The byte freed blocks are filled with: pointers made of it point nowhere
// mapped, and it is no plausible flag or count.
const unsigned char kFreedByte = 0xDD;

void PoisonAndFree(void* block) {
  if (block == nullptr) return;
  std::memset(block, kFreedByte, _msize(block));
  std::free(block);
}

}  // namespace

void operator delete(void* block) noexcept { PoisonAndFree(block); }
void operator delete[](void* block) noexcept { PoisonAndFree(block); }
void operator delete(void* block, std::size_t) noexcept { PoisonAndFree(block); }
void operator delete[](void* block, std::size_t) noexcept { PoisonAndFree(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { PoisonAndFree(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { PoisonAndFree(block); }
