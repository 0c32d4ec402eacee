/*
 * Checks the in-memory message index: bulk changes of status and marks, access outside its range,
 * and resizing. The tests start from the four entries of FourEntries and build them anew wherever
 * earlier changes would disturb the next check. Field then reads one member of all entries into a
 * list, so a single comparison shows which entries changed and which did not.
 */
#include "store/messages/message_index.h"

#include <gtest/gtest.h>

#include <vector>

namespace poread::store {
namespace {

using platform::kArrayOk;

MessageIndex FourEntries() {
  MessageIndex index;
  // EXPECT is used because ASSERT needs a function that returns void. Create must come first,
  // since it makes the rows that Put fills, numbered from 1.
  EXPECT_EQ(index.Create(4), kArrayOk);
  index.Put(1, {1, 10, ' ', stRead | stListed, mkKilled, 1});
  index.Put(2, {1, 11, 'D', stListed, 0, 3});
  index.Put(3, {2, 12, ' ', stRead | stReplied, mkTagged, 5});
  index.Put(4, {2, 13, 'K', 0, mkKilled | mkTagged, 7});
  return index;
}

std::vector<std::uint8_t> Field(const MessageIndex& index, std::uint8_t IndexEntry::*field) {
  std::vector<std::uint8_t> out;
  for (int n = 1; n <= index.MsgCount(); ++n) {
    IndexEntry e;
    index.Get(n, e);
    out.push_back(e.*field);
  }
  return out;
}

TEST(MessageIndex, BulkOperations) {
  MessageIndex index = FourEntries();
  index.SetAllMarks(0);
  EXPECT_EQ(Field(index, &IndexEntry::Marks), (std::vector<std::uint8_t>{0, 0, 0, 0}));

  index = FourEntries();
  index.ChangeStatus(stRead, false);
  EXPECT_EQ(Field(index, &IndexEntry::Status),
            (std::vector<std::uint8_t>{stListed, stListed, stReplied, 0}));
  index.ChangeStatus(stRead, true);
  EXPECT_EQ(Field(index, &IndexEntry::Status),
            (std::vector<std::uint8_t>{stRead | stListed, stRead | stListed, stRead | stReplied,
                                       stRead}));

  index = FourEntries();
  // Entries 1 and 2 have stListed. Entry 1 already carries the mark, so only entry 2 changes.
  index.ChangeMarksWhereStatus(mkKilled, true, stListed);
  EXPECT_EQ(Field(index, &IndexEntry::Marks),
            (std::vector<std::uint8_t>{mkKilled, mkKilled, mkTagged, mkKilled | mkTagged}));
  index.ChangeMarksWhereStatus(mkTagged, false, stRead | stReplied);
  EXPECT_EQ(Field(index, &IndexEntry::Marks),
            (std::vector<std::uint8_t>{mkKilled, mkKilled, 0, mkKilled | mkTagged}));

  index = FourEntries();
  // 0, -3 and 5 lie outside the four entries and must be skipped without stopping the valid
  // numbers from being handled.
  const std::int32_t listed[] = {2, 4, 0, -3, 5};
  index.ChangeMarksOfEntries(listed, mkTagged, true);
  EXPECT_EQ(Field(index, &IndexEntry::Marks),
            (std::vector<std::uint8_t>{mkKilled, mkTagged, mkTagged, mkKilled | mkTagged}));
  index.ChangeMarksOfEntries(listed, mkKilled, false);
  EXPECT_EQ(Field(index, &IndexEntry::Marks),
            (std::vector<std::uint8_t>{mkKilled, mkTagged, mkTagged, mkTagged}));
  // The other fields never change.
  IndexEntry e;
  index.Get(4, e);
  EXPECT_EQ(e.Conference, 2);
  EXPECT_EQ(e.MsgNumber, 13);
  EXPECT_EQ(e.MailKind, 'K');
  EXPECT_EQ(e.BundlePos, 7);
}

TEST(MessageIndex, EntriesOutsideTheIndexAreErrors) {
  MessageIndex index = FourEntries();
  // Filled with nonzero values so that the zeros expected after the failed Get must come from that
  // call.
  IndexEntry e{5, 5, 'D', 1, 1, 5};
  EXPECT_EQ(index.Get(0, e), platform::kArrayRowOutOfRange);
  EXPECT_EQ(e, IndexEntry({0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(index.Get(5, e), platform::kArrayRowOutOfRange);
  EXPECT_EQ(index.Put(-1, e), platform::kArrayRowOutOfRange);
  // A failed Create also discards the old entries, which is why the index is built again before
  // Resize.
  EXPECT_EQ(index.Create(-1), platform::kArrayBadDimensions);
  EXPECT_EQ(index.MsgCount(), 0);
  EXPECT_FALSE(index.exists());
  // The importers' over-allocation is cut back without losing the good entries.
  index = FourEntries();
  ASSERT_EQ(index.Resize(2), kArrayOk);
  EXPECT_EQ(index.MsgCount(), 2);
  ASSERT_EQ(index.Get(2, e), kArrayOk);
  EXPECT_EQ(e.MsgNumber, 11);
}

}  // namespace
}  // namespace poread::store
