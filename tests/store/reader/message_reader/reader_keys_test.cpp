// The reader's key table. What the keys do is tried through the reader itself
// (message_reader_test.cpp); here the table's own shape.
#include "store/reader/message_reader/reader_keys.h"

#include <gtest/gtest.h>

#include <cctype>

namespace poread::store {
namespace {

namespace pf = platform;

TEST(ReaderKeysTest, EveryRowCanBeReached) {
  const auto rows = ReaderKeys();
  for (std::size_t j = 0; j < rows.size(); ++j) {
    EXPECT_NE(rows[j].act, nullptr) << rows[j].key;
    // Typed letters are looked up upper-cased.
    if (pf::IsCharKey(rows[j].key)) {
      EXPECT_FALSE(std::islower(pf::KeyChar(rows[j].key))) << "key " << rows[j].key;
    }
    // An earlier row for the same key whose needs are met whenever this row's are would
    // always win.
    for (std::size_t i = 0; i < j; ++i) {
      if (rows[i].key != rows[j].key) continue;
      EXPECT_NE(rows[i].needs & ~rows[j].needs, 0)
          << "row " << j << " (key " << rows[j].key << ") is hidden by row " << i;
    }
  }
}

}  // namespace
}  // namespace poread::store
