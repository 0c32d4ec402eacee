/*
 * Checks the list built from a packet directory: which files are taken, in what order, and the
 * exact text of each line. The fixture keeps one request; a test places files with known sizes and
 * times, adjusts the request, builds the list and compares it. A line draws on both directories,
 * since the reply and hold files lie in the outbound one and the receipts and reading counts
 * beside the packet. Screen and keys play no part, and the size text is tested alone at its
 * rounding limits.
 */
#include "intake/packet_list/packet_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "intake/archives/archiver_table.h"
#include "intake/packet_list/bbs_info.h"
#include "platform/os/dos_time.h"
#include "support/test_support.h"

namespace poread::intake {
namespace {

using platform::DateTime;
using test::ScratchDir;
using test::WriteText;

void SetFileTime(const std::filesystem::path& file, const DateTime& dt) {
  const std::time_t t = platform::ToTimeT(dt);
  struct timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// The contents go first, because writing after the time was set would move it.
void MakeFile(const std::filesystem::path& file, std::size_t size, const DateTime& dt) {
  WriteText(file, std::string(size, 'x'));
  SetFileTime(file, dt);
}

// Also cuts a text longer than the line width, so an expected line must not exceed it.
std::string Padded(std::string line) {
  line.resize(kPacketLineWidth, ' ');
  return line;
}

class PacketListTest : public ::testing::Test {
 protected:
  PacketListTest() {
    std::filesystem::create_directory(dir_ / "in");
    std::filesystem::create_directory(dir_ / "out");
    request_.packet_dir = (dir_ / "in").string() + "/";
    request_.reply_dir = (dir_ / "out").string() + "/";
  }
  std::filesystem::path In(const std::string& name) { return dir_ / "in" / name; }
  std::filesystem::path Out(const std::string& name) { return dir_ / "out" / name; }
  // The request is read at each call, so a test can change it and build again over the same files.
  std::vector<PacketListEntry> Build(PacketSort order = PacketSort::kName) {
    return BuildPacketList(request_, order);
  }

  ScratchDir dir_;
  PacketListRequest request_;
};

const DateTime kPacketTime{2024, 3, 9, 14, 30, 0};
const DateTime kOlder{2024, 3, 1, 9, 5, 0};
// A quarter past midnight shows as 0:15am, not 12:15am. This time and kOlder lie on either side of
// the packet's, which decides between OLD? and NEW?.
const DateTime kNewer{2024, 3, 10, 0, 15, 0};

TEST_F(PacketListTest, LinesShowTheStateOfEachReply) {
  for (const char* name :
       {"NOREP.QWK", "OLDR.QWK", "NEWR.QWK", "SENT.QWK", "HOLD.QWK", "READ.QWK"}) {
    MakeFile(In(name), 12345, kPacketTime);
  }
  MakeFile(Out("OLDR.REP"), 400, kOlder);
  MakeFile(Out("NEWR.REP"), 2600, kNewer);
  MakeFile(Out("SENT.REP"), 999, kNewer);
  MakeFile(Out("HOLD.HLD"), 10, kNewer);
  // The receipt names the reply with the same date and time that SENT.REP was given. NEWR.REP has
  // that time too but no receipt, and therefore stays NEW?.
  WriteText(In("PRECEIPT.D01"), "; receipts\nID=7 SENT.REP 1 03/10/24.00:15:00\n");
  BbsInfoRec bif;
  bif.TotalMessages = 200;
  bif.ReadMessages = 50;
  ASSERT_EQ(WriteBbsInfo(In("READ.BIF"), bif), 0);
  // Dated after the packet, so that the counts belong to it; 50 of 200 read gives the 25% at the
  // end of the line.
  SetFileTime(In("READ.BIF"), kNewer);

  const std::vector<PacketListEntry> list = Build();
  // The loop below uses the list's size to index the expected lines, so a wrong count has to stop
  // the test here.
  ASSERT_EQ(list.size(), 6u);
  const std::string packet = " 03/09/24  2:30pm  12K";
  const std::pair<const char*, std::string> expected[] = {
      {"HOLD.QWK", "HOLD.QWK    " + packet + "  --- NO REP MAIL --- HM"},
      {"NEWR.QWK", "NEWR.QWK    " + packet + "  03/10/24  0:15am   3K NEW?"},
      {"NOREP.QWK", "NOREP.QWK   " + packet + "  --- NO REP MAIL ---"},
      {"OLDR.QWK", "OLDR.QWK    " + packet + "  03/01/24  9:05am 400B OLD?"},
      {"READ.QWK",
       "READ.QWK    " + packet + "  --- NO REP MAIL ---" + std::string(16, ' ') + "  25%"},
      {"SENT.QWK", "SENT.QWK    " + packet + "  03/10/24  0:15am   1K SENT"},
  };
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].name, expected[i].first);
    EXPECT_EQ(list[i].line, Padded(expected[i].second)) << list[i].name;
    EXPECT_EQ(list[i].kind, PacketEntryKind::kPacket);
  }
  // The percentage takes the last five columns, from 71 to 75.
  EXPECT_EQ(list[4].line.substr(71), "  25%");
}

TEST_F(PacketListTest, EveryPatternIsSearchedAndEachFileListedOnce) {
  MakeFile(In("ONE.QWK"), 10, kOlder);
  MakeFile(In("two.zip"), 10, kNewer);
  MakeFile(In("three.txt"), 10, kNewer);
  // ONE.QWK fits both the first and the last pattern but appears once. The doubled blank must not
  // count as a pattern, and two.zip is found without regard to case.
  request_.spec = "*.QWK  *.ZIP *.Q??";
  std::vector<PacketListEntry> list = Build();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "ONE.QWK");
  EXPECT_EQ(list[1].name, "two.zip");

  request_.spec = "";  // the default patterns
  MakeFile(In("X.O01"), 10, kPacketTime);
  list = Build(PacketSort::kDate);
  // The default patterns take in X.O01 but not two.zip, which the specification above had found.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "ONE.QWK");
  EXPECT_EQ(list[1].name, "X.O01");
}

TEST_F(PacketListTest, DirectoriesAndSortingByDate) {
  MakeFile(In("NEW.QWK"), 10, kNewer);
  MakeFile(In("OLD.QWK"), 10, kOlder);
  std::filesystem::create_directory(In("archive"));
  std::filesystem::create_directory(In(".hidden"));
  request_.add_directories = true;
  const std::vector<PacketListEntry> list = Build(PacketSort::kDate);
  // Two packets, the parent and one directory: the hidden one is left out. Directories follow the
  // packets even when sorted by date, and the oldest packet comes first.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].name, "OLD.QWK");
  EXPECT_EQ(list[1].name, "NEW.QWK");
  EXPECT_EQ(list[2].line, "[DIRECTORY] ..");
  EXPECT_EQ(list[3].line, "[DIRECTORY] archive");
  EXPECT_EQ(list[3].kind, PacketEntryKind::kDirectory);
}

TEST_F(PacketListTest, FileCheckKeepsOnlyRecognisedArchives) {
  ArchiverTable table;
  ASSERT_EQ(table.Parse("ARCHIVER Zip\nEXTENSION ZIP\nIDENT 0,504B0304\nEND ARCHIVER\n").status, 0);
  WriteText(In("GOOD.QWK"), std::string("PK\x03\x04", 4) + "rest of a zip");
  WriteText(In("JUNK.QWK"), "not an archive at all");
  // With no bytes to compare, an empty file cannot match a signature and is dropped.
  WriteText(In("EMPTY.QWK"), "");
  request_.file_check = true;
  // The request holds only a pointer, so the table has to live until the list is built.
  request_.archivers = &table;
  const std::vector<PacketListEntry> list = Build();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "GOOD.QWK");
}

// A packet the user may not read stays in the list, checked or not, and says why.
TEST_F(PacketListTest, UnreadablePacketIsListedWithTheCause) {
  // The superuser can read a file whatever its mode, so the body has to run as an ordinary user
  // for the read to fail.
  test::AsOrdinaryUser(dir_.path(), [&] {
    MakeFile(In("LOCKED.QWK"), 2000, kPacketTime);
    ASSERT_EQ(::chmod(In("LOCKED.QWK").c_str(), 0), 0);
    // An empty table recognises no file, so the packet can stay in the list only because it could
    // not be read.
    ArchiverTable table;
    request_.file_check = true;
    request_.archivers = &table;
    const std::vector<PacketListEntry> list = Build();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].line,
              Padded("LOCKED.QWK   03/09/24  2:30pm   2K  CANNOT READ: Permission denied"));
  });
}

TEST_F(PacketListTest, OddNamesAndMissingDirectories) {
  MakeFile(In("a very long packet name.QWK"), 10, kPacketTime);
  MakeFile(In("x;$(rm).Q01"), 10, kPacketTime);
  std::vector<PacketListEntry> list = Build();
  ASSERT_EQ(list.size(), 2u);
  // The name column grows to its widest, 18; a longer name is cut there.
  EXPECT_EQ(list[0].line.substr(0, 19), "a very long packe~ ");
  EXPECT_EQ(list[1].line.substr(0, 19), "x;$(rm).Q01        ");
  // Only the shown line is cut. The entry keeps the full name, which is needed to open the file.
  EXPECT_EQ(list[0].name, "a very long packet name.QWK");
  EXPECT_EQ(list[1].line.size(), kPacketLineWidth);

  request_.packet_dir = (dir_ / "nowhere").string() + "/";
  request_.add_directories = true;
  // When the directory is missing, not even the parent entry is offered, although directories were
  // asked for.
  EXPECT_TRUE(Build().empty());
}

// Below 500 the bytes are shown as they are; from there on the value is rounded to the nearest
// thousand, so 12345 gives 12K.
TEST(SizeTextTest, RoundsToThousands) {
  EXPECT_EQ(SizeText(0), "   0B");
  EXPECT_EQ(SizeText(499), " 499B");
  EXPECT_EQ(SizeText(500), "   1K");
  EXPECT_EQ(SizeText(12345), "  12K");
  // A blank always comes first, so the size never runs into the time before it.
  EXPECT_EQ(SizeText(999499), " 999K");
  // Rounded to thousands this would be 1000K and fill all five columns, so the next unit takes
  // over with one decimal.
  EXPECT_EQ(SizeText(999500), " 1.0M");
  EXPECT_EQ(SizeText(4511000), " 4.5M");
  EXPECT_EQ(SizeText(9949999), " 9.9M");
  // 9.95 million rounds to 10.0, which is too wide with a decimal, so from here on whole millions
  // are shown.
  EXPECT_EQ(SizeText(9950000), "  10M");
  EXPECT_EQ(SizeText(999499999), " 999M");
  EXPECT_EQ(SizeText(999500000), "   1G");
}

}  // namespace
}  // namespace poread::intake
