// The C allocation functions of the fuzz program, with their own checks.
//
// Every block the code under test takes with malloc, new or a container
// carries a header (its size and a mark) and is followed by a guard pattern.
// Freeing checks both: a write past the end, a free of something that is no
// live block (freed twice, never allocated here) is counted and described for
// the engine, which makes it a finding of the input that ran. The blocks come
// from the process heap, which scripts/fuzz.sh starts with the platform's
// tail and free checking and parameter validation, so that Wine reports on
// its heap channel what these checks do not see.
#include <windows.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "tests/fuzz/Fuzzer.h"

namespace {

// In front of every block.
struct Header {
  size_t size;    // the size asked for
  unsigned mark;  // kLive while the block is in use
};

const unsigned kLive = 0x4B5A4C56u;
const unsigned kFreed = 0x4B5A4644u;
const unsigned char kGuard = 0xA5;
const size_t kGuardSize = 8;

char g_note[160];

void Damage(const char* what, const void* block) {
  std::snprintf(g_note, sizeof g_note, "%s (block %p)", what, block);
  ::InterlockedIncrement(&kimzu_fuzz::g_heapDamage);
}

Header* HeaderOf(void* block) { return reinterpret_cast<Header*>(static_cast<char*>(block) - sizeof(Header)); }

// The header of a live block, or null (and the damage counted).
Header* LiveHeader(void* block, const char* action) {
  Header* header = HeaderOf(block);
  if (::HeapValidate(::GetProcessHeap(), 0, header) == FALSE) {
    Damage(action, block);  // not a block of this heap at all
    return nullptr;
  }
  if (header->mark != kLive) {
    Damage(header->mark == kFreed ? "block freed twice" : action, block);
    return nullptr;
  }
  const unsigned char* guard = static_cast<unsigned char*>(block) + header->size;
  for (size_t i = 0; i < kGuardSize; ++i) {
    if (guard[i] != kGuard) {
      Damage("write past the end of a block", block);
      break;  // still a live block: freed as usual
    }
  }
  return header;
}

void* Allocate(size_t size, DWORD flags) {
  if (size > static_cast<size_t>(-1) - sizeof(Header) - kGuardSize) {
    errno = ENOMEM;
    return nullptr;
  }
  Header* header = static_cast<Header*>(::HeapAlloc(::GetProcessHeap(), flags, sizeof(Header) + size + kGuardSize));
  if (header == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  header->size = size;
  header->mark = kLive;
  char* block = reinterpret_cast<char*>(header + 1);
  std::memset(block + size, kGuard, kGuardSize);
  return block;
}

}  // namespace

namespace kimzu_fuzz {

volatile LONG g_heapDamage = 0;

const char* HeapDamageNote() { return g_note; }

}  // namespace kimzu_fuzz

extern "C" {

void* malloc(size_t size) { return Allocate(size, 0); }

void free(void* block) {
  if (block == nullptr) return;
  Header* header = LiveHeader(block, "free of something that is no block");
  if (header == nullptr) return;  // leaked rather than freed wrongly
  header->mark = kFreed;
  ::HeapFree(::GetProcessHeap(), 0, header);
}

void* calloc(size_t count, size_t size) {
  if (size != 0 && count > static_cast<size_t>(-1) / size) {
    errno = ENOMEM;
    return nullptr;
  }
  return Allocate(count * size, HEAP_ZERO_MEMORY);
}

void* realloc(void* block, size_t size) {
  if (block == nullptr) return malloc(size);
  if (size == 0) {
    free(block);
    return nullptr;
  }
  Header* header = LiveHeader(block, "realloc of something that is no block");
  if (header == nullptr) return nullptr;
  void* moved = malloc(size);
  if (moved == nullptr) return nullptr;  // the old block stays
  std::memcpy(moved, block, header->size < size ? header->size : size);
  free(block);
  return moved;
}

// The runtime's header declares _msize as imported; this definition replaces it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
size_t _msize(void* block) {
  if (block == nullptr) return 0;
  const Header* header = HeaderOf(block);
  return header->mark == kLive ? header->size : 0;
}
#pragma GCC diagnostic pop

// Code compiled against the runtime's headers may call these functions
// through their import address slots instead of by name; those slots point
// here too, so that a block is always freed by the functions that made it.
void* (*_imp__malloc)(size_t) = &malloc;
void (*_imp__free)(void*) = &free;
void* (*_imp__calloc)(size_t, size_t) = &calloc;
void* (*_imp__realloc)(void*, size_t) = &realloc;
size_t (*_imp___msize)(void*) = &_msize;

}  // extern "C"
