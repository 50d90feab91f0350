// The edge recorder. The code under test is compiled with
// -fsanitize-coverage=trace-pc, which calls __sanitizer_cov_trace_pc at the
// start of every basic block; this file (compiled without it) turns each
// pair of consecutive blocks into one counter of the edge map. Calls from
// other threads share the chain: their edges are noise, never a crash.
#include <cstdint>

#include "tests/fuzz/Fuzzer.h"

namespace {

uintptr_t g_previous = 0;  // the hashed address of the last block, shifted
bool g_recorded = false;   // some instrumented block ran

// Spreads the bits of a code address over the map's index range.
inline uint32_t HashAddress(uintptr_t pc) {
  uint32_t x = static_cast<uint32_t>(pc);
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  return x;
}

}  // namespace

extern "C" {

unsigned char g_kimzuFuzzEdges[kimzu_fuzz::kEdgeMapSize];

void __sanitizer_cov_trace_pc() {
  const uintptr_t current = HashAddress(reinterpret_cast<uintptr_t>(__builtin_return_address(0)));
  unsigned char& counter = g_kimzuFuzzEdges[(current ^ g_previous) & (kimzu_fuzz::kEdgeMapSize - 1)];
  if (counter != 0xFF) ++counter;  // saturating: a loop of 256 rounds is not "no round"
  g_previous = current >> 1;       // A->B and B->A land apart
  g_recorded = true;
}

}  // extern "C"

namespace kimzu_fuzz {

void ResetEdgeChain() { g_previous = 0; }

bool CoverageAvailable() { return g_recorded; }

}  // namespace kimzu_fuzz
