// The fuzz program's engine: targets, the mutator, the coverage map and the
// run loop that turns crashes, heap damage, slow inputs and memory growth
// into saved findings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kimzu_fuzz {

// --- Targets ---------------------------------------------------------------------

// One input kind and the real code path it is fed to, in process.
struct FuzzTarget {
  const char* name;                         // command-line name, also the findings folder
  size_t maxLength;                         // longest input the mutator makes
  size_t memoryBoundMiB;                    // private bytes above this after an input: a finding
  std::vector<std::string> dictionary;      // tokens of the format, inserted and overwritten
  void (*run)(const std::string& input);    // feeds one input through the code path
  std::vector<std::string> (*seeds)();      // inputs made in code (null: none)
};

// Every target of the program, in the order the script runs them.
const std::vector<FuzzTarget>& Targets();

// The targets of each layer (TargetsNet.cpp, TargetsUi.cpp).
void AddNetTargets(std::vector<FuzzTarget>& targets);
void AddUiTargets(std::vector<FuzzTarget>& targets);

// --- Helpers for targets -----------------------------------------------------------

// Input bytes as text: after a UTF-16LE byte-order mark the bytes are taken
// as UTF-16 code units as they stand (unpaired surrogates included), else as
// UTF-8 (malformed sequences become U+FFFD).
std::wstring InputText(const std::string& bytes);

// The opposite of InputText for text that must survive the trip exactly:
// UTF-16LE with its mark.
std::string Utf16Input(const std::wstring& text);

// Plain UTF-8 of |text| (for making seeds).
std::string Utf8(const std::wstring& text);

// The folder of the fuzz program, with a trailing backslash.
std::wstring ProgramFolder();

// --- Mutator -----------------------------------------------------------------------

// A seeded xorshift generator: the same seed gives the same inputs.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
  uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  // 0 .. bound-1 (0 when |bound| is 0).
  size_t Below(size_t bound) { return bound == 0 ? 0 : static_cast<size_t>(Next() % bound); }
  bool OneIn(size_t n) { return Below(n) == 0; }

 private:
  uint64_t state_;
};

// Changes |data| in place by 1 to 8 stacked edits: bit flips, interesting
// bytes and integers, arithmetic, inserted and deleted ranges, duplicated
// ranges, dictionary tokens and splices with |other| (may be empty). The
// result is at most |maxLength| bytes.
void Mutate(std::string& data, const std::string& other, const std::vector<std::string>& dictionary,
            size_t maxLength, Random& random);

// --- Heap checks -------------------------------------------------------------------

// Damage the allocation functions found (CheckedHeap.cpp): counted, and the
// last one described.
extern volatile long g_heapDamage;
const char* HeapDamageNote();

// --- Coverage ----------------------------------------------------------------------

// The edge map the instrumented code writes (Coverage.cpp): one counter per
// hashed pair of consecutive block addresses.
constexpr size_t kEdgeMapSize = 1u << 16;
extern "C" unsigned char g_kimzuFuzzEdges[kEdgeMapSize];
// Starts the edge chain of a new input.
void ResetEdgeChain();
// True when the build recorded any edge (the code under test is instrumented).
bool CoverageAvailable();

}  // namespace kimzu_fuzz
