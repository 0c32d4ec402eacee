/*
 * Record fields are written in little-endian order and read back, and the edges are pinned: a read
 * past the end, a length byte larger than its field, and a short string stored over a longer one.
 */
#include "platform/data/byte_io.h"

#include <gtest/gtest.h>

namespace poread::platform {
namespace {

TEST(ByteIo, RoundTripsLittleEndianFields) {
  std::vector<std::uint8_t> out;
  ByteWriter w(out);
  w.U8(0xAB);
  w.I16(-256);
  w.U32(0x01020304);
  // A capacity of 7 takes eight bytes: the length 5, five letters and two zero fillers.
  w.PString("hello", 7);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{0xAB, 0x00, 0xFF, 0x04, 0x03, 0x02, 0x01, 5, 'h', 'e',
                                            'l', 'l', 'o', 0, 0}));
  ByteReader r(out);
  EXPECT_EQ(r.U8(), 0xAB);
  EXPECT_EQ(r.I16(), -256);
  EXPECT_EQ(r.U32(), 0x01020304u);
  EXPECT_EQ(r.PString(7), "hello");
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.remaining(), 0u);
}

TEST(ByteIo, ReadingPastTheEndFailsWithoutTouchingMemory) {
  std::vector<std::uint8_t> bytes{1, 2, 3};
  ByteReader r(bytes);
  EXPECT_EQ(r.U16(), 0x0201);
  // One byte is left, too few for four, so the read gives 0 and the reader stays failed.
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.U8(), 0);  // stays failed
}

TEST(ByteIo, PStringLengthAboveCapacityIsClamped) {
  std::vector<std::uint8_t> rec{200, 'a', 'b', 'c'};
  EXPECT_EQ(GetPString(rec, 0, 3), "abc");
  ByteReader r(rec);
  EXPECT_EQ(r.PString(3), "abc");
}

TEST(ByteIo, SetPStringKeepsBytesBeyondTheNewLength) {
  std::vector<std::uint8_t> rec{3, 'x', 'y', 'z', 'w'};
  SetPString(rec, 0, 4, "a");
  // Only the length and one letter change; "yz" survives behind the new text.
  EXPECT_EQ(rec, (std::vector<std::uint8_t>{1, 'a', 'y', 'z', 'w'}));
  SetPString(rec, 0, 4, "toolong");
  EXPECT_EQ(GetPString(rec, 0, 4), "tool");
}

}  // namespace
}  // namespace poread::platform
