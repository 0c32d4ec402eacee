#include "store/messages/mail_fdx.h"

#include <gtest/gtest.h>

#include "platform/data/large_array.h"
#include "support/test_support.h"

namespace poread::store {
namespace {

using platform::kArrayOk;

// Three entries and the MAIL.FDX they make, written out field by field from the file
// layout: the geometry header, total size, signature, page offset table, then the entries.
const IndexEntry kEntries[3] = {
    {1, 100, 'D', stRead, 0, 1},
    {300, 65535, ' ', stRead | stReplied, mkKilled | mkTagged, 3},
    {0, 7, 'K', 0, mkTagged, 0x01020304},
};
// clang-format off
const std::vector<std::uint8_t> kThreeEntryFile = {
    0x03, 0x00,              // entries per page
    0x01, 0x00,              // columns per page
    0x01, 0x00,              // pages along the entries
    0x01, 0x00,              // pages along the columns
    0x0B, 0x00,              // element size 11
    0x21, 0x00,              // page size 33
    0x01, 0x00,              // page count
    0x3E, 0x00, 0x00, 0x00,  // file size 1 x (33 + 4) + 25 = 62
    0x06, 'V', 'A', 'R', 'R', 'A', 'Y',
    0x1D, 0x00, 0x00, 0x00,  // page 0 at 25 + 4
    // entry 1: conference 1, number 100, 'D', read, no marks, record 1
    0x01, 0x00, 0x64, 0x00, 'D', 0x01, 0x00, 0x01, 0x00, 0x00, 0x00,
    // entry 2: conference 300, number 65535, ' ', read+replied, killed+tagged, record 3
    0x2C, 0x01, 0xFF, 0xFF, ' ', 0x03, 0x21, 0x03, 0x00, 0x00, 0x00,
    // entry 3: conference 0, number 7, 'K', tagged, position 0x01020304
    0x00, 0x00, 0x07, 0x00, 'K', 0x00, 0x20, 0x04, 0x03, 0x02, 0x01,
};
// clang-format on

MessageIndex ThreeEntries() {
  MessageIndex index;
  EXPECT_EQ(index.Create(3), kArrayOk);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(index.Put(n, kEntries[n - 1]), kArrayOk);
  return index;
}

TEST(MailFdx, SavedByteForByteAndReloaded) {
  test::ScratchDir dir;
  MessageIndex index = ThreeEntries();
  ASSERT_EQ(SaveMailFdx(index, dir.path()), kArrayOk);
  EXPECT_EQ(test::ReadBytes(dir / "MAIL.FDX"), kThreeEntryFile);

  MessageIndex loaded;
  ASSERT_EQ(LoadMailFdx(dir.path(), BundleFamily::kQwk, 0, loaded), kArrayOk);
  ASSERT_EQ(loaded.MsgCount(), 3);
  for (int n = 1; n <= 3; ++n) {
    IndexEntry e;
    ASSERT_EQ(loaded.Get(n, e), kArrayOk);
    EXPECT_EQ(e, kEntries[n - 1]) << "entry " << n;
  }
}

TEST(MailFdx, FoundInAnyCaseAndReplacedInPlace) {
  test::ScratchDir dir;
  test::WriteBytes(dir / "mail.fdx", kThreeEntryFile);
  EXPECT_TRUE(MailFdxExists(dir.path()));
  MessageIndex index;
  ASSERT_EQ(LoadMailFdx(dir.path(), BundleFamily::kQwk, 0, index), kArrayOk);
  EXPECT_EQ(index.MsgCount(), 3);
  IndexEntry e;
  index.Get(2, e);
  e.Marks = 0;
  index.Put(2, e);
  ASSERT_EQ(SaveMailFdx(index, dir.path()), kArrayOk);
  EXPECT_FALSE(std::filesystem::exists(dir / "MAIL.FDX"));
  auto expected = kThreeEntryFile;
  expected[29 + 11 + 6] = 0;  // entry 2's Marks byte
  EXPECT_EQ(test::ReadBytes(dir / "mail.fdx"), expected);
}

TEST(MailFdx, CountRecovery) {
  // Five slots; the last two are empty as the zero padding of a page would be, except
  // for a stray state byte that must not make the entry count.
  MessageIndex index;
  ASSERT_EQ(index.Create(5), kArrayOk);
  for (int n = 1; n <= 3; ++n) index.Put(n, kEntries[n - 1]);
  index.Put(5, IndexEntry{0, 0, ' ', stRead, 0, 0});
  const auto bytes = MailFdxBytes(index);

  struct Case {
    BundleFamily family;
    std::int32_t opp_records;
    std::int32_t count;
  };
  for (const Case& c : {Case{BundleFamily::kQwk, 0, 3}, Case{BundleFamily::kOpp, 2, 2},
                        Case{BundleFamily::kOpp, 9, 5}, Case{BundleFamily::kOpp, 0, 0}}) {
    MessageIndex loaded;
    ASSERT_EQ(MailFdxFromBytes(bytes, c.family, c.opp_records, loaded), kArrayOk);
    EXPECT_EQ(loaded.MsgCount(), c.count)
        << "family " << int(c.family) << " records " << c.opp_records;
  }
  // An index saved with its recovered count writes exactly the file it came from.
  MessageIndex loaded;
  ASSERT_EQ(MailFdxFromBytes(kThreeEntryFile, BundleFamily::kQwk, 0, loaded), kArrayOk);
  EXPECT_EQ(MailFdxBytes(loaded), kThreeEntryFile);
}

TEST(MailFdx, OtherSignaturesAndElementSizesAreRejected) {
  MessageIndex index = ThreeEntries();
  auto bytes = kThreeEntryFile;
  bytes[19] = 'R';  // "RARRAY"
  EXPECT_EQ(MailFdxFromBytes(bytes, BundleFamily::kQwk, 0, index), platform::kArrayFileSignature);
  EXPECT_EQ(index.MsgCount(), 0) << "a failed load leaves no messages";
  bytes = kThreeEntryFile;
  bytes[8] = 12;  // element size
  EXPECT_NE(MailFdxFromBytes(bytes, BundleFamily::kQwk, 0, index), kArrayOk);
  EXPECT_EQ(MailFdxFromBytes(std::span(kThreeEntryFile).first(40), BundleFamily::kQwk, 0, index),
            platform::kArrayFileTruncated);
  test::ScratchDir dir;
  EXPECT_EQ(LoadMailFdx(dir.path(), BundleFamily::kQwk, 0, index), platform::kArrayFileOpen);
  EXPECT_FALSE(MailFdxExists(dir.path()));
}

TEST(MailFdx, AnEmptyIndexIsSavedAsAnEmptyPage) {
  // After mail removal took every message the file must say so, not keep old entries.
  test::ScratchDir dir;
  test::WriteBytes(dir / "MAIL.FDX", kThreeEntryFile);
  MessageIndex index;
  ASSERT_EQ(index.Create(0), kArrayOk);
  ASSERT_EQ(SaveMailFdx(index, dir.path()), kArrayOk);
  const std::vector<std::uint8_t> empty = {0,   0,   1,   0,   1,   0,  1, 0, 11, 0,
                                           0,   0,   1,   0,   29,  0,  0, 0, 6,  'V',
                                           'A', 'R', 'R', 'A', 'Y', 29, 0, 0, 0};
  EXPECT_EQ(test::ReadBytes(dir / "MAIL.FDX"), empty);
  MessageIndex loaded = ThreeEntries();
  ASSERT_EQ(LoadMailFdx(dir.path(), BundleFamily::kQwk, 0, loaded), kArrayOk);
  EXPECT_EQ(loaded.MsgCount(), 0);
}

TEST(MailFdx, PageBoundaryOfTheIndex) {
  test::ScratchDir dir;
  MessageIndex index;
  ASSERT_EQ(index.Create(5957), kArrayOk);
  for (int n = 1; n <= 5957; ++n) {
    index.Put(n, IndexEntry{1, static_cast<std::uint16_t>(n), ' ', 0, 0, n});
  }
  ASSERT_EQ(SaveMailFdx(index, dir.path()), kArrayOk);
  const auto bytes = test::ReadBytes(dir / "MAIL.FDX");
  ASSERT_EQ(bytes.size(), 2u * (2979 * 11 + 4) + 25);
  EXPECT_EQ(bytes[0] | bytes[1] << 8, 2979);
  EXPECT_EQ(bytes[4] | bytes[5] << 8, 2);
  // Entry 2980 opens the second page.
  const std::size_t second = 33 + 2979 * 11;
  EXPECT_EQ(bytes[second + 2] | bytes[second + 3] << 8, 2980);

  MessageIndex loaded;
  ASSERT_EQ(LoadMailFdx(dir.path(), BundleFamily::kQwk, 0, loaded), kArrayOk);
  EXPECT_EQ(loaded.MsgCount(), 5957);
  EXPECT_EQ(MailFdxBytes(loaded), bytes);

  // One entry fewer fits a single page of 65516 bytes.
  ASSERT_EQ(index.Resize(5956), kArrayOk);
  const auto one_page = MailFdxBytes(index);
  EXPECT_EQ(one_page.size(), 65516u + 4 + 25);
  EXPECT_EQ(one_page[10] | one_page[11] << 8, 65516);
}

TEST(MailFdx, MoreThan32767Messages) {
  test::ScratchDir dir;
  MessageIndex index;
  ASSERT_EQ(index.Create(40000), kArrayOk);
  for (int n = 1; n <= 40000; ++n) {
    index.Put(n, IndexEntry{static_cast<std::int16_t>(n % 7), static_cast<std::uint16_t>(n), ' ',
                            static_cast<std::uint8_t>(n % 2), 0, n});
  }
  ASSERT_EQ(SaveMailFdx(index, dir.path()), kArrayOk);
  MessageIndex loaded;
  ASSERT_EQ(LoadMailFdx(dir.path(), BundleFamily::kQwk, 0, loaded), kArrayOk);
  ASSERT_EQ(loaded.MsgCount(), 40000);
  IndexEntry e;
  ASSERT_EQ(loaded.Get(40000, e), kArrayOk);
  EXPECT_EQ(e.MsgNumber, 40000);
  EXPECT_EQ(e.BundlePos, 40000);
  ASSERT_EQ(loaded.Get(32768, e), kArrayOk);
  EXPECT_EQ(e.BundlePos, 32768);
  EXPECT_EQ(e.Status, 0);
}

}  // namespace
}  // namespace poread::store
