/*
 * Checks how a packet's file name yields the names of its reply, hold and BIF files, how packet
 * types are written for the log, and how the receipt list tells which replies were sent. The
 * naming cases run from one table through one loop. Receipts are parsed from text first, and
 * IsSent is then asked about the parsed list.
 */
#include "intake/packet_list/packet_names.h"

#include <gtest/gtest.h>

#include "intake/packet_list/receipt_list.h"

namespace poread::intake {
namespace {

TEST(CompanionNameTest, DerivesFromThePacketExtension) {
  struct Case {
    const char* packet;
    bool rep_only;
    const char* reply;
    const char* hold;
    const char* bif;
  };
  // The extension is changed letter by letter. A W in second place becomes E, L or I, so QW1 gives
  // RE1, HL1 and BI1, while digits keep their place, so Q01 gives R01, H01 and B01.
  const Case cases[] = {
      {"BBS.QWK", false, "BBS.REP", "BBS.HLD", "BBS.BIF"},
      {"BBS.OPP", false, "BBS.REP", "BBS.HLD", "BBS.BIF"},
      {"BBS.Q01", false, "BBS.R01", "BBS.H01", "BBS.B01"},
      {"BBS.QW1", false, "BBS.RE1", "BBS.HL1", "BBS.BI1"},
      {"BBS.MO1", false, "BBS.RO1", "BBS.HO1", "BBS.BO1"},
      {"BBS.OQP", false, "BBS.RQP", "BBS.HQD", "BBS.BQF"},  // only the third is a "P"
      {"bbs.qwk", false, "bbs.REP", "bbs.HLD", "bbs.BIF"},  // the base name keeps its case
      {"BBS.Q01", true, "BBS.REP", "BBS.HLD", "BBS.B01"},   // the BIF name never fixed
      {"BBS", false, "BBS.REP", "BBS.HLD", "BBS.BIF"},      // never the packet's own name
      {"my bbs.zip", false, "my bbs.RIP", "my bbs.HIP", "my bbs.BIP"},
  };
  for (const Case& c : cases) {
    const CompanionNames names = CompanionsOf(c.packet, c.rep_only);
    EXPECT_EQ(names.reply, c.reply) << c.packet;
    EXPECT_EQ(names.hold, c.hold) << c.packet;
    EXPECT_EQ(names.bif, c.bif) << c.packet;
  }
}

TEST(PacketTypeTest, NamesForTheLog) {
  EXPECT_EQ(PacketTypeName(PacketType::kOpp), "OPP");
  EXPECT_EQ(PacketTypeName(PacketType::kQwk), "QWK");
  EXPECT_EQ(PacketTypeName(PacketType::kBw), "BW");
  EXPECT_EQ(PacketTypeName(PacketType::kUnknown), "UNKNOWN");
  EXPECT_EQ(static_cast<int>(PacketType::kUnknown), 255);
}

TEST(ReceiptListTest, TakesSecondAndFourthWordOfIdLines) {
  const std::vector<Receipt> r = ParseReceipts(
      "; sent by the dialer\r\n"
      "\r\n"
      "ID=1 BBS.REP 2 01/02/03.04:05:06 extra\r\n"
      "ID=2 SHORT.REP\n"  // too few words: skipped
      "NOID=3 X.REP 1 01/01/01.00:00:00\n"
      "  ID=4 LEAD.REP 1 t\n"  // does not begin with ID=
      "ID=5 OTHER.R01 x 12/31/99.23:59:58");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].reply_name, "BBS.REP");
  EXPECT_EQ(r[0].sent_time, "01/02/03.04:05:06");
  EXPECT_EQ(r[1].reply_name, "OTHER.R01");
  // Names match without regard to case, but the time must match exactly: a reply stamped two
  // seconds later counts as not sent.
  EXPECT_TRUE(IsSent(r, "bbs.rep", "01/02/03.04:05:06"));
  EXPECT_FALSE(IsSent(r, "BBS.REP", "01/02/03.04:05:08"));
}

TEST(ReceiptListTest, MissingDirectoryGivesNothing) {
  EXPECT_TRUE(ReadReceipts("/nonexistent/dir/for/receipts").empty());
}

}  // namespace
}  // namespace poread::intake
