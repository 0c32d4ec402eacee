// The reader's header rows, flag line and their spoken forms.
#include "store/reader/message_reader/header_rows.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/os/dos_time.h"
#include "store/messages/message_index.h"
#include "store/messages/packet_description.h"
#include "support/test_support.h"

namespace poread::store {
namespace {

namespace pf = platform;

// A header row: the left part from column 1, the right half from column 50.
std::string Row(std::string left, std::string right) {
  // resize cuts as well as pads, so a row is exactly 49 + 31 = 80 characters even when a text is
  // too long for its half.
  left.resize(49, ' ');
  right.resize(31, ' ');
  return left + right;
}

// Message 345 "Hello" of conference 12, from John Smith to Mary Lee.
HeaderFacts Hello() {
  // Position, count and the personal flag keep their defaults; a test that looks at the third row
  // sets them itself.
  HeaderFacts facts;
  facts.names = {"John Smith", "Mary Lee"};
  facts.subject = "Hello";
  facts.conference = 12;
  facts.short_name = "GENERAL";
  facts.number = 345;
  facts.date_written = pf::PackDosDateTime({1996, 1, 11, 10, 0, 0});
  return facts;
}

TEST(ReaderHeaderTest, RowsOfAHeader) {
  HeaderFacts facts = Hello();
  facts.position = 3;
  facts.count = 10;
  std::array<std::string, 3> rows = HeaderRows(facts);
  EXPECT_EQ(rows[0], Row("FROM:    John Smith", "Area # 12 GENERAL"));
  EXPECT_EQ(rows[1], Row("TO:      Mary Lee", "MSG# 345, Jan-11-96 10:00am"));
  EXPECT_EQ(rows[2], Row("SUBJECT: Hello", "Reading # 3 of 10"));

  // Personal mail; a 40-character subject is shortened; the area number keeps 4 digits.
  facts.personal = true;
  // A subject of 40 characters becomes 35 plus "...", 38 in all, while one of 39 is shown whole.
  // Both fit the 49 columns of the left half after the 9 characters of "SUBJECT: ".
  facts.subject = std::string(40, 's');
  facts.conference = 12345;
  rows = HeaderRows(facts);
  EXPECT_EQ(rows[2], Row("SUBJECT: " + std::string(35, 's') + "...", "Personal Msg # 3 of 10"));
  EXPECT_EQ(rows[0].substr(49), "Area # 1234 GENERAL            ");
  EXPECT_EQ(ShownSubject(std::string(39, 's')), std::string(39, 's'));
}

// The zone:net/node address follows a name only when the second argument is true and the packet is
// of the kPacketOpp type; with either one changed the bare name comes back.
TEST(ReaderHeaderTest, NamesOfNetmail) {
  MsgHeader h;
  h.From = "John Smith";
  // This name has 33 characters. With a blank and "1:2/3" behind it, the limit of 35 leaves just
  // the first digit of the address.
  h.To = "A Very Long Recipient Name Indeed";
  h.OrigZone = 2;
  h.OrigNet = 250;
  h.OrigNode = 10;
  h.DestZone = 1;
  h.DestNet = 2;
  h.DestNode = 3;
  ReaderNames names = HeaderNames(h, true, kPacketOpp);
  EXPECT_EQ(names.from, "John Smith 2:250/10");
  EXPECT_EQ(names.to, "A Very Long Recipient Name Indeed 1");  // cut to 35
  names = HeaderNames(h, true, kPacketQwk);
  EXPECT_EQ(names.from, "John Smith");
  names = HeaderNames(h, false, kPacketOpp);
  EXPECT_EQ(names.from, "John Smith");
}

// Each flag has its own fixed column, so one that is absent leaves blanks and never shifts the
// others. A reply number of 0 means no such link and shows nothing.
TEST(ReaderHeaderTest, FlagLines) {
  struct Case {
    std::uint16_t next_reply;
    std::uint16_t reply_to;
    std::uint16_t attribute;
    std::uint8_t marks;
    ReplyMark reply;
    std::string expected;
  };
  // Builds the expected 80-column line from 1-based columns. Each text replaces as many blanks as
  // it is long, so the length stays at 80; "HELD REPLY " carries a trailing blank to fill the same
  // 11 columns (70 to 80) as "YOU REPLIED".
  auto at = [](std::initializer_list<std::pair<int, const char*>> parts) {
    std::string line(80, ' ');
    for (const auto& [column, text] : parts) {
      line.replace(static_cast<std::size_t>(column - 1), std::string_view(text).size(), text);
    }
    return line;
  };
  const Case cases[] = {
      {0, 0, 0, 0, ReplyMark::kNone, std::string(80, ' ')},
      {12, 7, atPrivate | atCrash, mkTagged, ReplyMark::kReplied,
       at({{1, "Reply AT #12"},
           {17, "Reply TO #7"},
           {32, "TM"},
           {37, "PRIVATE"},
           {59, "CR"},
           {70, "YOU REPLIED"}})},
      {0, 3, atReceived | atFileAttached | atFileRequest | atGroup, mkKilled | mkTagged,
       ReplyMark::kHeld,
       at({{17, "Reply TO #3"},
           {32, "TMKM"},
           {48, "RCVD"},
           {53, "FA"},
           {56, "FR"},
           {62, "GROUP"},
           {70, "HELD REPLY "}})},
  };
  for (const Case& c : cases) {
    MsgHeader h;
    h.NextReply = c.next_reply;
    h.ReplyTo = c.reply_to;
    h.Attribute = c.attribute;
    EXPECT_EQ(FlagLine(h, c.marks, c.reply), c.expected);
  }
}

// The mark comes from file names alone: "$R" plus the reply key means held, "!R" plus the key
// means replied. When both files exist replied wins, and an empty key gives no mark whatever files
// are there.
TEST(ReaderHeaderTest, ReplyMarksFromTheWorkDirectory) {
  test::ScratchDir dir;
  EXPECT_EQ(FindReplyMark(dir.path(), "5.1"), ReplyMark::kNone);
  test::WriteText(dir / "$R5.1", "held");
  EXPECT_EQ(FindReplyMark(dir.path(), "5.1"), ReplyMark::kHeld);
  test::WriteText(dir / "!r5.1", "stored");  // names match without regard to case
  EXPECT_EQ(FindReplyMark(dir.path(), "5.1"), ReplyMark::kReplied);
  EXPECT_EQ(FindReplyMark(dir.path(), ""), ReplyMark::kNone);
}

// The template's placeholders are filled first, then the status and the attributes are added.
// Replied takes precedence over read, so only one of the two is spoken.
TEST(ReaderHeaderTest, SpokenTexts) {
  HeaderFacts facts = Hello();
  EXPECT_EQ(SpokenSummary("Area %AREA %FORUM, %NUM from %FROM to %TO, %SUB, %DATE. ", facts,
                          stRead | stReplied, atPrivate | atCrash),
            "Area 12 GENERAL, 345 from John Smith to Mary Lee, Hello, Jan-11-96 10:00am. "
            "You Replied. PRIVATE CRASH MAIL ");
  // An empty template still gives the status and the attributes; mail without atPrivate is
  // announced as PUBLIC.
  EXPECT_EQ(SpokenSummary("", facts, stRead, 0), "Already Red By You. PUBLIC ");
  EXPECT_EQ(SpokenAttributes(atReceived | atFileAttached | atFileRequest | atGroup),
            "PUBLIC RECIEVED FILE ATTACHED FILE REQUESTED GROUP MESSAGE ");
}

}  // namespace
}  // namespace poread::store
