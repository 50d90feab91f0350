// The mutator: seeded, stacked edits of an input.
#include <algorithm>
#include <cstring>

#include "tests/fuzz/Fuzzer.h"

namespace kimzu_fuzz {

namespace {

const uint8_t kInterestingBytes[] = {0, 1, 0x7F, 0x80, 0xFF, 0xFE, 0x10, 0x20, 0x40, 0x64, '0', '9', '-', ',', '<'};
const uint32_t kInterestingInts[] = {0,          1,          0x7F,       0x80,       0xFF,      0x100,
                                     0x7FFF,     0x8000,     0xFFFF,     0x10000,    0x7FFFFFFF, 0x80000000u,
                                     0xFFFFFFFFu, 0xFFFFFFFEu, 0x3FFFFFFF, 16384,      16385,     65536};
const char* const kInterestingNumbers[] = {"-1", "0", "1", "-2147483648", "2147483647", "2147483648", "4294967295",
                                           "4294967296", "99999999999999999999", "-0", "00000000001", "1e9",
                                           "0x7fffffff", "65535", "65536", "16384", ",", ",,", "-", ""};

// An insertion or copy length: mostly short, sometimes long.
size_t ChunkLength(Random& random, size_t limit) {
  if (limit == 0) return 0;
  size_t n;
  switch (random.Below(4)) {
    case 0: n = 1 + random.Below(4); break;
    case 1: n = 1 + random.Below(32); break;
    case 2: n = 1 + random.Below(256); break;
    default: n = 1 + random.Below(4096); break;
  }
  return std::min(n, limit);
}

void PutInt(std::string& data, size_t at, uint32_t value, size_t width, bool bigEndian) {
  for (size_t i = 0; i < width && at + i < data.size(); ++i) {
    const size_t shift = 8 * (bigEndian ? width - 1 - i : i);
    data[at + i] = static_cast<char>((value >> shift) & 0xFF);
  }
}

uint32_t GetInt(const std::string& data, size_t at, size_t width, bool bigEndian) {
  uint32_t value = 0;
  for (size_t i = 0; i < width && at + i < data.size(); ++i) {
    const size_t shift = 8 * (bigEndian ? width - 1 - i : i);
    value |= static_cast<uint32_t>(static_cast<uint8_t>(data[at + i])) << shift;
  }
  return value;
}

// One edit.
void MutateOnce(std::string& data, const std::string& other, const std::vector<std::string>& dictionary,
                size_t maxLength, Random& random) {
  const size_t size = data.size();
  switch (random.Below(16)) {
    case 0:  // flip a bit
      if (size) data[random.Below(size)] ^= static_cast<char>(1u << random.Below(8));
      return;
    case 1:  // an interesting byte
      if (size) data[random.Below(size)] = static_cast<char>(kInterestingBytes[random.Below(sizeof kInterestingBytes)]);
      return;
    case 2: {  // an interesting 16- or 32-bit integer, either byte order
      if (size < 2) return;
      const size_t width = size >= 4 && random.OneIn(2) ? 4 : 2;
      PutInt(data, random.Below(size - width + 1),
             kInterestingInts[random.Below(sizeof kInterestingInts / sizeof kInterestingInts[0])], width,
             random.OneIn(2));
      return;
    }
    case 3: {  // add or subtract a little
      if (size == 0) return;
      const size_t width = size >= 4 ? (random.OneIn(3) ? 4 : random.OneIn(2) ? 2 : 1) : 1;
      const size_t at = random.Below(size - width + 1);
      const bool bigEndian = random.OneIn(2);
      const uint32_t delta = static_cast<uint32_t>(1 + random.Below(35));
      const uint32_t value = GetInt(data, at, width, bigEndian);
      PutInt(data, at, random.OneIn(2) ? value + delta : value - delta, width, bigEndian);
      return;
    }
    case 4: {  // a random byte
      if (size) data[random.Below(size)] = static_cast<char>(random.Next());
      return;
    }
    case 5: {  // delete a range
      if (size < 2) return;
      const size_t n = ChunkLength(random, size - 1);
      data.erase(random.Below(size - n + 1), n);
      return;
    }
    case 6: {  // insert random or repeated bytes
      const size_t room = maxLength > size ? maxLength - size : 0;
      const size_t n = ChunkLength(random, room);
      if (n == 0) return;
      const size_t at = random.Below(size + 1);
      if (random.OneIn(2)) {
        data.insert(at, n, static_cast<char>(random.OneIn(2) ? random.Next() : kInterestingBytes[random.Below(
                                                                                    sizeof kInterestingBytes)]));
      } else {
        std::string bytes(n, '\0');
        for (char& c : bytes) c = static_cast<char>(random.Next());
        data.insert(at, bytes);
      }
      return;
    }
    case 7:
    case 8: {  // duplicate a range somewhere (copy in or insert)
      if (size == 0) return;
      const size_t n = ChunkLength(random, size);
      const size_t from = random.Below(size - n + 1);
      const std::string piece = data.substr(from, n);
      if (random.OneIn(2) && size + n <= maxLength) {
        data.insert(random.Below(size + 1), piece);
      } else {
        const size_t to = random.Below(size - n + 1);
        data.replace(to, n, piece);
      }
      return;
    }
    case 9:
    case 10:
    case 11: {  // a dictionary token, inserted or written over
      if (dictionary.empty()) return;
      const std::string& token = dictionary[random.Below(dictionary.size())];
      if (random.OneIn(2) || size < token.size()) {
        if (size + token.size() <= maxLength) data.insert(random.Below(size + 1), token);
      } else {
        data.replace(random.Below(size - token.size() + 1), token.size(), token);
      }
      return;
    }
    case 12: {  // a number written as text, over a run of digits or inserted
      const std::string number = kInterestingNumbers[random.Below(sizeof kInterestingNumbers / sizeof(char*))];
      size_t at = random.Below(size + 1);
      const size_t digit = data.find_first_of("0123456789", at);
      if (digit != std::string::npos && random.OneIn(4) == false) {
        const size_t end = data.find_first_not_of("0123456789", digit);
        data.replace(digit, (end == std::string::npos ? size : end) - digit, number);
      } else if (size + number.size() <= maxLength) {
        data.insert(at, number);
      }
      return;
    }
    case 13:
    case 14: {  // splice: a piece of another input
      if (other.empty()) return;
      const size_t n = ChunkLength(random, other.size());
      const std::string piece = other.substr(random.Below(other.size() - n + 1), n);
      const size_t at = random.Below(size + 1);
      if (random.OneIn(2)) {
        data = data.substr(0, at) + piece;  // head of this, piece of the other
      } else if (size + n <= maxLength) {
        data.insert(at, piece);
      }
      return;
    }
    default: {  // swap two bytes
      if (size < 2) return;
      std::swap(data[random.Below(size)], data[random.Below(size)]);
      return;
    }
  }
}

}  // namespace

void Mutate(std::string& data, const std::string& other, const std::vector<std::string>& dictionary,
            size_t maxLength, Random& random) {
  const size_t edits = 1 + random.Below(random.OneIn(4) ? 16 : 4);
  for (size_t i = 0; i < edits; ++i) MutateOnce(data, other, dictionary, maxLength, random);
  if (data.size() > maxLength) data.resize(maxLength);
}

}  // namespace kimzu_fuzz
