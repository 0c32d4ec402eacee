// The reader's hand-over to other parts: the command line of an outside program. The
// actions themselves run through the reader (message_reader_test.cpp).
#include "store/reader/message_reader/message_actions.h"

#include <gtest/gtest.h>

namespace poread::store {
namespace {

TEST(ReaderActionsTest, CommandGetsTheFileNameAsOneWord) {
  EXPECT_EQ(CommandWithFileName("save %1 --to %1", "/w/EMAIL.TXT"),
            "save /w/EMAIL.TXT --to /w/EMAIL.TXT");
  EXPECT_EQ(CommandWithFileName("save %1", "/my dir/EMAIL.TXT"), "save '/my dir/EMAIL.TXT'");
}

}  // namespace
}  // namespace poread::store
