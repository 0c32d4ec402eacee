/*
 * Checks how one line of the packet list becomes the sentences to be spoken. The templates in
 * kLoader go by position: packet, reply, no reply, held mail. The packet sentence comes first,
 * then one of the two reply sentences, then held mail if the line shows HM.
 */
#include "intake/packet_list/packet_speech.h"

#include <gtest/gtest.h>

namespace poread::intake {
namespace {

const std::vector<std::string> kLoader = {
    "Packet %PKT of %PD at %PT, size %PS, %PREAD percent read.",
    "Reply %RWHEN, %RD %RT, %RS.",
    "No reply.",
    "Held mail waiting.",
};

// Pads to the full 76 columns, so the percentage field in columns 71 to 75 exists even when it is
// blank. The text of the first test is 65 characters long, and replacing at 71 without the padding
// would throw.
std::string Line(std::string text) {
  text.resize(76, ' ');
  return text;
}

TEST(PacketSpeechTest, PacketWithReplyHoldAndPercentage) {
  std::string line = Line("BBS.QWK      03/09/24  2:30pm  12K  03/10/24  0:15am   3K NEW? HM");
  line.replace(71, 5, "  25%");
  const std::vector<std::string> spoken = PacketLineAnnouncements(line, kLoader);
  ASSERT_EQ(spoken.size(), 3u);
  EXPECT_EQ(spoken[0], "Packet BBS.QWK of 03/09/24 at 2:30pm, size 12K, 25 percent read.");
  EXPECT_EQ(spoken[1], "Reply NEW, 03/10/24 0:15am, 3K.");
  EXPECT_EQ(spoken[2], "Held mail waiting.");
}

TEST(PacketSpeechTest, ReplyStatesAndNoReply) {
  const std::string packet = "BBS.QWK      03/09/24  2:30pm  12K";
  EXPECT_EQ(PacketLineAnnouncements(Line(packet + "  03/01/24  9:05am 400B OLD?"), kLoader)[1],
            "Reply OLD, 03/01/24 9:05am, 400B.");
  EXPECT_EQ(PacketLineAnnouncements(Line(packet + "  03/01/24  9:05am 400B SENT"), kLoader)[1],
            "Reply SENT, 03/01/24 9:05am, 400B.");
  const std::vector<std::string> none =
      PacketLineAnnouncements(Line(packet + "  --- NO REP MAIL ---"), kLoader);
  ASSERT_EQ(none.size(), 2u);
  // Columns 71 to 75 are blank here, and a blank percentage is spoken as ZERO.
  EXPECT_EQ(none[0], "Packet BBS.QWK of 03/09/24 at 2:30pm, size 12K, ZERO percent read.");
  EXPECT_EQ(none[1], "No reply.");
}

TEST(PacketSpeechTest, DirectoriesAndMissingTemplates) {
  EXPECT_EQ(PacketLineAnnouncements("[DIRECTORY] archive", kLoader),
            std::vector<std::string>{"[DIRECTORY] archive"});
  EXPECT_TRUE(
      PacketLineAnnouncements(Line("BBS.QWK      03/09/24  2:30pm  12K  --- NO REP MAIL ---"), {})
          .empty());
  // Filled-in text is not searched again: a name holding a field name stays as it is.
  EXPECT_EQ(PacketLineAnnouncements(Line("%PD.QWK      03/09/24  2:30pm  12K"), {"%PKT"})[0],
            "%PD.QWK");
}

}  // namespace
}  // namespace poread::intake
