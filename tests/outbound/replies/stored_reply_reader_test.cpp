/*
 * Stores replies in a work directory and reads them back, to check that the header, the control
 * lines and the text survive the round trip. StoreAndRead writes the text file, has StoreReply
 * turn it into a stored file and parses that; OutboundHeaderOf then rebuilds a header from the
 * parse, to be compared with the one that went in. Two tests without the fixture check the parser
 * on bytes built by hand and the fixed-width list line.
 */
#include "outbound/replies/stored_reply_reader.h"

#include <gtest/gtest.h>

#include "outbound/outbound_fixture.h"
#include "outbound/replies/stored_reply.h"

namespace poread::outbound {
namespace {

using test_support::OutboundFixture;

class StoredReplyReaderTest : public OutboundFixture {
 protected:
  // Control lines have to be allowed here: a point address and flags such as direct are kept in
  // those lines, not in the binary header.
  StoredReplyReaderTest() {
    packet.description.PacketType = store::kPacketOpp;
    packet.description.ReplyFormat = store::kPacketOpp;
    packet.description.ControlFileRead = true;
  }
  std::optional<StoredReply> StoreAndRead(const OutboundHeader& h, const std::string& name,
                                          const std::string& text) {
    test::WriteText(work / "work" / "EMAIL.TXT", text);
    StoreRequest r;
    r.text_file = work / "work" / "EMAIL.TXT";
    r.file_name = name;
    r.header = h;
    OutboundContext ctx = Context();
    EXPECT_EQ(StoreReply(ctx, r).status, StoreStatus::kStored);
    return ReadStoredReply(work / "work" / name);
  }
};

TEST_F(StoredReplyReaderTest, ModifiedNetmailComesBackWithItsValues) {
  OutboundHeader h;
  h.FromName = "Mary Smith";
  h.ToName = "John Doe";
  h.Subject = "Files";
  h.OrigAddress = "1:100/5";
  h.DestAddress = "2:200/7.3";
  ParseOrigin(h, 1, 100);
  ParseDestination(h, 1, 100);
  h.Private = h.Crash = h.FileRequest = h.KillSent = true;
  h.Direct = h.KillFileSent = true;
  h.ReplyToNumber = 12;
  const std::optional<StoredReply> back =
      StoreAndRead(h, "!R12.7", "Line one\r\n\r\nLine three\r\n");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->text, (std::vector<std::string>{"Line one", "", "Line three"}));
  ASSERT_GE(back->control_lines.size(), 3u);
  // INTL carries no point: 2:200/7.3 appears as 2:200/7, so the 3 in the rebuilt address below has
  // to come from another control line.
  EXPECT_EQ(back->control_lines.front(), "INTL 2:200/7 1:100/5");

  OutboundHeader again = OutboundHeaderOf(*back, 1, 100);
  EXPECT_EQ(again.FromName, h.FromName);
  EXPECT_EQ(again.ToName, h.ToName);
  EXPECT_EQ(again.Subject, h.Subject);
  EXPECT_EQ(again.DestAddress, "2:200/7.3");
  EXPECT_EQ(again.OrigAddress, "1:100/5");
  EXPECT_EQ(again.DestPoint, 3);
  EXPECT_TRUE(again.Private && again.Crash && again.FileRequest && again.KillSent);
  EXPECT_TRUE(again.Direct && again.KillFileSent);
  EXPECT_FALSE(again.Immediate || again.Hold || again.FileAttach || again.ZoneGate);
  EXPECT_EQ(again.ReplyToNumber, 12);

  h.ZoneGate = true;
  const std::optional<StoredReply> gated = StoreAndRead(h, "!R12.7", "x\r\n");
  ASSERT_TRUE(gated);
  EXPECT_TRUE(OutboundHeaderOf(*gated, 1, 100).ZoneGate);
}

TEST_F(StoredReplyReaderTest, EchoReplyTakesItsOriginFromMsgid) {
  OutboundHeader h;
  h.FromName = "Mary Smith";
  h.ToName = "All";
  h.Subject = "Hi";
  h.OrigAddress = "1:100/5";
  h.DestAddress = "1:100/5";
  ParseOrigin(h, 1, 100);
  ParseDestination(h, 1, 100);
  const std::optional<StoredReply> back = StoreAndRead(h, "!N1.3", "Body");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->text, std::vector<std::string>{"Body"});
  const OutboundHeader again = OutboundHeaderOf(*back, 1, 100);
  EXPECT_EQ(again.OrigAddress, "1:100/5");
  EXPECT_EQ(again.DestAddress, "1:100/5");
}

TEST(StoredReplyReader, ShortOrOddBytes) {
  EXPECT_FALSE(ParseStoredReply(std::vector<std::uint8_t>(189, 0)));
  std::vector<std::uint8_t> bytes(190, 0);
  // A lone carriage return and a lone line feed each end a line, the second of two line feeds
  // gives an empty line, and the last line needs no ending and no closing NUL.
  const std::string text = "\x01PID: x\ra\rb\n\nc";
  bytes.insert(bytes.end(), text.begin(), text.end());
  const std::optional<StoredReply> r = ParseStoredReply(bytes);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->control_lines, std::vector<std::string>{"PID: x"});
  EXPECT_EQ(r->text, (std::vector<std::string>{"a", "b", "", "c"}));
}

TEST(StoredReplyListLine, Columns) {
  store::MsgHeader h;
  h.To = "A recipient with a long name";
  h.Subject = "A subject that is longer than the list";
  h.Attribute = store::atPrivate;
  // After a leading blank come 20 columns for the conference, one each for P and H, 22 for the
  // recipient and 24 for the subject. Longer values are cut, shorter ones padded, and an unset
  // mark leaves a blank so that the columns stay in line.
  EXPECT_EQ(StoredReplyListLine("General", h, true),
            " General             PH A recipient with a lon A subject that is longer ");
  h.Attribute = 0;
  h.To = "Bob";
  h.Subject = "Hi";
  EXPECT_EQ(StoredReplyListLine("A short name longer than twenty", h, false),
            " A short name longer    Bob                    Hi                       ");
}

}  // namespace
}  // namespace poread::outbound
