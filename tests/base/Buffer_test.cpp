// Tests of TSBuffer.
#include "base/Buffer.h"

#include <gtest/gtest.h>

namespace Tessera {
namespace {

TEST(TSBuffer, ResizeKeepsTheCommonPrefix) {
  TSBuffer<unsigned char> buffer(4);
  ASSERT_EQ(4, buffer.size);
  ASSERT_NE(nullptr, buffer.data);
  std::memcpy(buffer.data, "abcd", 4);
  buffer.length = 3;

  ASSERT_TRUE(buffer.Resize(6));
  EXPECT_EQ(6, buffer.size);
  EXPECT_EQ(0, std::memcmp(buffer.data, "abcd", 4));

  ASSERT_TRUE(buffer.Resize(2));
  EXPECT_EQ(2, buffer.size);
  EXPECT_EQ(0, std::memcmp(buffer.data, "ab", 2));
  EXPECT_EQ(3, buffer.length);  // never touched by the buffer itself

  unsigned char* same = buffer.data;
  ASSERT_TRUE(buffer.Resize(2));
  EXPECT_EQ(same, buffer.data);  // the same size does not reallocate

  ASSERT_TRUE(buffer.Resize(0));
  EXPECT_EQ(0, buffer.size);
  EXPECT_EQ(nullptr, buffer.data);
  ASSERT_TRUE(buffer.Resize(-5));
  EXPECT_EQ(0, buffer.size);
}

TEST(TSBuffer, EmptyBufferOwnsNothing) {
  TSBuffer<unsigned char> buffer;
  EXPECT_EQ(0, buffer.size);
  EXPECT_EQ(nullptr, buffer.data);
  EXPECT_EQ(0, buffer.length);
}

TEST(TSBuffer, FailedAllocationKeepsTheOldBlock) {
  TSBuffer<unsigned char> buffer(3);
  std::memcpy(buffer.data, "xyz", 3);
  EXPECT_FALSE(buffer.Resize(0x7FFFFFF0));  // more than a 32-bit process can have
  EXPECT_EQ(3, buffer.size);
  EXPECT_EQ(0, std::memcmp(buffer.data, "xyz", 3));
}

}  // namespace
}  // namespace Tessera
