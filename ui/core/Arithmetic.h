// Overflow-safe integer helpers for geometry: skins and callers can give
// absurd sizes, so sums and products are taken in 64 bits and held in int.
#pragma once

#include <climits>
#include <cstdint>

namespace Tessera {

// |v| held within the range of int.
inline int ClampToInt(int64_t v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v); }

// a + b held within int.
inline int AddClamped(int64_t a, int64_t b) { return ClampToInt(a + b); }

// to − from (a length along one axis) held within int.
inline int Span(int from, int to) { return ClampToInt(static_cast<int64_t>(to) - from); }

// (a × b) / c in 64 bits, truncating toward zero, held within int; 0 when c is 0.
inline int MulDivTrunc(int64_t a, int64_t b, int64_t c) { return c == 0 ? 0 : ClampToInt(a * b / c); }

}  // namespace Tessera
