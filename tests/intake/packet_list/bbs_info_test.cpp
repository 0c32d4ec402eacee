/*
 * Checks the fixed-size BBS information record in both directions: bytes laid out by hand are
 * decoded and written back, new records are encoded and inspected byte by byte, and files on disk
 * are changed through the statistics calls. The tests that touch the disk use a scratch directory
 * of their own, so nothing passes from one to the next. File times count as much as contents,
 * because a refresh compares them with the packet's time. A test therefore sets the time after
 * writing the file, since writing would move it.
 */
#include "intake/packet_list/bbs_info.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/os/dos_time.h"
#include "support/test_support.h"

namespace poread::intake {
namespace {

using test::ReadBytes;
using test::ScratchDir;
using test::WriteBytes;

// A failed ASSERT_EQ returns from this helper only: the test is marked as failed, but its caller
// runs on.
void SetFileTime(const std::filesystem::path& file, const platform::DateTime& dt) {
  const std::time_t t = platform::ToTimeT(dt);
  struct timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// A record image built by hand from the layout, with every carried byte set.
std::vector<std::uint8_t> HandImage() {
  std::vector<std::uint8_t> b(kBbsInfoSize, 0);
  // Filling with 0xA0 to 0xA6 leaves a nonzero mark in the bytes that no value below covers.
  // TESTBBS ends at byte 11, for example, so byte 12 keeps 0xA5, and a writer that blanked it
  // would fail the comparison with the image.
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(0xA0 + i % 7);
  // Strings are stored as a length byte followed by the text, with no terminator. Bytes beyond the
  // text keep their filler.
  auto pstring = [&b](std::size_t at, std::string_view text) {
    b[at] = static_cast<std::uint8_t>(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
      b[at + 1 + i] = static_cast<std::uint8_t>(text[i]);
  };
  b[2] = 0x01;
  b[3] = 0x04;
  pstring(4, "TESTBBS");
  pstring(13, "The Test Board");
  pstring(54, "Sy Sop");
  pstring(90, "555 1234");
  pstring(111, "*.QWK");
  pstring(152, "/menus/test.lib");
  pstring(232, "test.cfg");
  // Two-byte numbers have the low byte first: 0x34, 0x12 below stands for 0x1234. They are signed,
  // so 0xFF, 0xFF is -1.
  b[312] = 200, b[313] = 0;      // total 200
  b[314] = 50, b[315] = 0;       // read 50
  b[317] = 0xFF, b[318] = 0xFF;  // last conference -1
  b[319] = 0x34, b[320] = 0x12;  // last message 0x1234
  b[329] = 7, b[330] = 0;        // personal 7
  b[331] = 3, b[332] = 0;        // personal read 3
  return b;
}

TEST(BbsInfoTest, ReadsTheLayoutAndWritesItBackByteForByte) {
  ScratchDir dir;
  std::vector<std::uint8_t> image = HandImage();
  const platform::DateTime when{2024, 3, 9, 14, 30, 10};
  const std::uint32_t packed = platform::PackDosDateTime(when);
  // The stamp is also stored low byte first. It is the same moment as the time put on the file
  // below, so the image still matches after the round trip.
  for (int i = 0; i < 4; ++i) image[325 + i] = static_cast<std::uint8_t>(packed >> (8 * i));
  WriteBytes(dir / "TEST.BIF", image);
  SetFileTime(dir / "TEST.BIF", when);

  const BbsInfoRead info = ReadBbsInfo(dir / "test.bif");  // found without regard to case
  ASSERT_TRUE(info.ok());
  const BbsInfoRec& r = info.record;
  EXPECT_EQ(r.RemoteHostId, "TESTBBS");
  EXPECT_EQ(r.SystemName, "The Test Board");
  EXPECT_EQ(r.SysopName, "Sy Sop");
  EXPECT_EQ(r.PhoneNumber, "555 1234");
  EXPECT_EQ(r.SearchSpec, "*.QWK");
  EXPECT_EQ(r.MenuFile, "/menus/test.lib");
  EXPECT_EQ(r.ConfigFile, "test.cfg");
  EXPECT_EQ(r.TotalMessages, 200);
  EXPECT_EQ(r.ReadMessages, 50);
  EXPECT_EQ(r.LastConference, -1);
  EXPECT_EQ(r.LastMessage, 0x1234);
  EXPECT_EQ(r.TimeStamp, packed);
  EXPECT_EQ(r.PersonalMessages, 7);
  EXPECT_EQ(r.PersonalRead, 3);

  // The lower-case name has to reach the existing TEST.BIF. On a file system that heeds case, a
  // second file would otherwise appear beside a stale one.
  ASSERT_EQ(WriteBbsInfo(dir / "test.bif", r), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "test.bif"));  // the file on disk was replaced
  EXPECT_EQ(ReadBytes(dir / "TEST.BIF"), image);
}

TEST(BbsInfoTest, NewRecordHasFormatWordAndZeros) {
  BbsInfoRec rec;
  rec.RemoteHostId = "TOOLONGNAME";  // cut to 8
  const auto bytes = EncodeBbsInfo(rec);
  EXPECT_EQ(bytes[2], 0x01);
  EXPECT_EQ(bytes[3], 0x04);
  // The length byte holds the cut length. The eight letters fill bytes 5 to 12, so byte 13 is
  // already the length of the next string, which is empty.
  EXPECT_EQ(bytes[4], 8);
  EXPECT_EQ(std::string(bytes.begin() + 5, bytes.begin() + 13), "TOOLONGN");
  EXPECT_EQ(bytes[13], 0);
  EXPECT_EQ(bytes[364], 0);
}

TEST(BbsInfoTest, BadFilesLeaveTheRecordZero) {
  ScratchDir dir;
  // Decoded as a record, byte 4 would give the id a length of 0x41, or 65. The empty id below
  // shows that nothing from a short file gets into the record.
  WriteBytes(dir / "SHORT.BIF", std::vector<std::uint8_t>(100, 0x41));
  std::filesystem::create_directory(dir / "DIR.BIF");
  // The 20 surplus bytes must not make the read fail. Each 0xFF length byte claims 255 characters,
  // far above the capacities.
  std::vector<std::uint8_t> garbage(kBbsInfoSize + 20, 0xFF);
  WriteBytes(dir / "JUNK.BIF", garbage);

  EXPECT_EQ(ReadBbsInfo(dir / "MISSING.BIF").code, kBbsInfoCannotOpen);
  const BbsInfoRead short_file = ReadBbsInfo(dir / "SHORT.BIF");
  EXPECT_EQ(short_file.code, kBbsInfoShort);
  EXPECT_TRUE(short_file.record.RemoteHostId.empty());
  EXPECT_FALSE(ReadBbsInfo(dir / "DIR.BIF").ok());

  // Garbage of full length reads: string lengths are held to their capacity.
  const BbsInfoRead junk = ReadBbsInfo(dir / "JUNK.BIF");
  ASSERT_TRUE(junk.ok());
  EXPECT_EQ(junk.record.RemoteHostId.size(), kBbsIdCapacity);
  EXPECT_EQ(junk.record.ConfigFile.size(), kBbsFileNameCapacity);
  EXPECT_EQ(junk.record.TotalMessages, -1);
  // Both counts are -1 here, so plain division would give 100; a total below zero has to give 0
  // instead.
  EXPECT_EQ(ReadPercent(junk.record.ReadMessages, junk.record.TotalMessages), 0);
}

// The result is cut down to a whole number, so 1 of 3 gives 33, and a zero total gives 0 without
// dividing. Outside the range, -5 of 10 would be -50 and is held at 0, while 30000 of 10 is held
// at 100.
TEST(BbsInfoTest, ReadPercentIsHeldInRange) {
  EXPECT_EQ(ReadPercent(50, 200), 25);
  EXPECT_EQ(ReadPercent(1, 3), 33);
  EXPECT_EQ(ReadPercent(5, 0), 0);
  EXPECT_EQ(ReadPercent(-5, 10), 0);
  EXPECT_EQ(ReadPercent(30000, 10), 100);
}

TEST(BbsInfoTest, RefreshClearsCountsOnlyWhenThePacketIsNewer) {
  ScratchDir dir;
  BbsInfoRec rec;
  rec.RemoteHostId = "BBS";
  rec.TotalMessages = 10;
  rec.ReadMessages = 5;
  rec.PersonalMessages = 2;
  rec.PersonalRead = 1;
  rec.LastConference = 4;
  ASSERT_EQ(WriteBbsInfo(dir / "BBS.BIF", rec), 0);
  const platform::DateTime bif_time{2023, 5, 1, 10, 0, 0};
  SetFileTime(dir / "BBS.BIF", bif_time);

  // An older packet keeps the statistics and the file.
  BbsInfoRead kept = RefreshBbsStatistics(
      dir / "BBS.BIF", platform::PackDosDateTime(platform::DateTime{2023, 4, 1, 10, 0, 0}));
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(kept.record.TotalMessages, 10);
  // No stamp was set in the record before it was written, yet the result carries the time of the
  // file.
  EXPECT_EQ(kept.record.TimeStamp, platform::PackDosDateTime(bif_time));

  // A newer packet clears the counts and rewrites the file.
  BbsInfoRead fresh = RefreshBbsStatistics(
      dir / "BBS.BIF", platform::PackDosDateTime(platform::DateTime{2023, 6, 1, 10, 0, 0}));
  ASSERT_TRUE(fresh.ok());
  EXPECT_EQ(fresh.record.TotalMessages, 0);
  EXPECT_EQ(fresh.record.ReadMessages, 0);
  EXPECT_EQ(fresh.record.PersonalMessages, 0);
  EXPECT_EQ(fresh.record.LastConference, 4);
  // Reading again from disk shows that the cleared counts were stored and not merely returned.
  EXPECT_EQ(ReadBbsInfo(dir / "BBS.BIF").record.TotalMessages, 0);
}

TEST(BbsInfoTest, SavedStatisticsKeepTheRestOfTheRecord) {
  ScratchDir dir;
  BbsInfoRec rec;
  rec.SystemName = "Board";
  ASSERT_EQ(WriteBbsInfo(dir / "B.BIF", rec), 0);
  ReadingStatistics stats;
  // 40000 does not fit a signed two-byte field and would wrap to -25536. It is stored as the
  // largest value, 32767.
  stats.total = 40000;
  stats.read = 12;
  stats.last_conference = 3;
  stats.last_message = 77;
  stats.personal = 2;
  stats.personal_read = 1;
  ASSERT_EQ(SaveReadingStatistics(dir / "B.BIF", stats), 0);
  const BbsInfoRec back = ReadBbsInfo(dir / "B.BIF").record;
  EXPECT_EQ(back.SystemName, "Board");
  EXPECT_EQ(back.TotalMessages, 32767);
  EXPECT_EQ(back.ReadMessages, 12);
  EXPECT_EQ(back.LastConference, 3);
  EXPECT_EQ(back.LastMessage, 77);
  EXPECT_EQ(back.PersonalRead, 1);
}

}  // namespace
}  // namespace poread::intake
