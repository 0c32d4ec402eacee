/*
 * Checks the way of replies from stored message files in a work directory into one QWK reply file
 * and back again. WriteStored or StoreReply puts stored files in place, Convert gathers them into
 * DEMOBBS.MSG, and Split turns that file into stored files again and removes it. Results are
 * compared with blocks built by hand or read through ReadQwkReplyFile. Conversion leaves the
 * stored files where they are, so a test that wants them made anew must delete them before
 * splitting. The QWKE tests add a style that carries long fields and the answered message's id in
 * lines ahead of the text.
 */
#include "outbound/qwk/qwk_reply_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "outbound/outbound_fixture.h"
#include "outbound/replies/reply_files.h"
#include "outbound/replies/stored_reply.h"
#include "platform/zip/zip_archive.h"
#include "store/messages/message_header.h"
#include "store/messages/qwk_text_head.h"

namespace poread::outbound {
namespace {

using test_support::OutboundFixture;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// The same minute as the fixture's clock and the date text in StoredFile, which is why HeaderBlock
// can hold a fixed "04-07-24" and "10:59".
const platform::DateTime kPacked{2024, 4, 7, 10, 59, 30};

// A QWK reply header block, written field by field from the reply-file layout.
Bytes HeaderBlock(char status, const std::string& number, const std::string& to,
                  const std::string& from, const std::string& subject, const std::string& reference,
                  const std::string& blocks, std::uint16_t conference) {
  // Starting from blanks matters: bytes that are not set below must be spaces for the comparison
  // with the real file to hold.
  Bytes b(128, ' ');
  // Copies without a length check, so callers pass text that fits its field; a subject over 25
  // characters would run on past byte 95.
  auto put = [&b](std::size_t at, const std::string& text) {
    std::memcpy(b.data() + at, text.data(), text.size());
  };
  b[0] = static_cast<std::uint8_t>(status);
  put(1, number);
  put(8, "04-07-24");
  put(16, "10:59");
  put(21, to);
  put(46, from);
  put(71, subject);
  put(108, reference);
  put(116, blocks);
  b[122] = 0xE1;
  // The conference number is stored low byte first: 3 becomes the bytes 3 and 0.
  b[123] = static_cast<std::uint8_t>(conference & 0xFF);
  b[124] = static_cast<std::uint8_t>(conference >> 8);
  b[127] = 0;
  return b;
}

// A stored message file as the writer makes it.
Bytes StoredFile(const std::string& from, const std::string& to, const std::string& subject,
                 std::uint16_t reply_to, std::uint16_t attribute, const std::string& text) {
  // The encoded header takes 190 bytes, so the text starts at offset 190, and a zero byte ends the
  // file. Tests that read stored files back rely on both.
  store::MsgHeader h;
  h.From = from;
  h.To = to;
  h.Subject = subject;
  h.DateText = "07 Apr 24  10:59:30";
  h.ReplyTo = reply_to;
  h.Attribute = attribute;
  const auto raw = store::EncodeStoredHeader(h);
  Bytes out(raw.begin(), raw.end());
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
  return out;
}

void Append(Bytes& to, const Bytes& more) {
  to.insert(to.end(), more.begin(), more.end());
}

class QwkReplyTest : public OutboundFixture {
 protected:
  fs::path Work() const { return work / "work"; }
  void WriteStored(const std::string& name, const Bytes& bytes) {
    test::WriteBytes(Work() / name, bytes);
  }
  // The file name's extension gives the conference: "!R42.3" goes to conference 3.
  QwkConversion Convert() {
    return ConvertRepliesToQwk(Work(), "DEMOBBS", false, kQwkDefaultLineEnd, kPacked);
  }
  SplitBackResult Split() { return SplitBackReplies(Work(), "DEMOBBS", false, kQwkDefaultLineEnd); }
  Bytes Msg() { return test::ReadBytes(Work() / "DEMOBBS.MSG"); }
};

TEST_F(QwkReplyTest, ReplyWithLongSubjectLongTextAndCarbonCopyByteForByte) {
  // Stored through the writer, as the reply flow stores it.
  std::string text = "CC: Bob Smith\r\n";
  std::string qwk_lines;
  for (int i = 1; i <= 300; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "Line %03d", i);
    text += std::string(line) + "\r\n";
    qwk_lines += std::string(line) + "\xE3";
  }
  test::WriteText(Work() / "EMAIL.TXT", text);
  OutboundHeader h;
  h.FromName = "Mary Smith";
  h.ToName = "John Doe";
  h.Subject = "Re: Twenty-five chars ok!";
  ASSERT_EQ(h.Subject.size(), 25u);
  h.ReplyToNumber = 42;
  StoreRequest r;
  r.text_file = Work() / "EMAIL.TXT";
  r.file_name = "!R42.3";
  r.header = h;
  OutboundContext ctx = Context();
  // The CC line makes the writer store a second file for the copy, so one request yields two
  // replies to convert.
  ASSERT_EQ(StoreReply(ctx, r).files, (std::vector<std::string>{"!R42.3", "!C0000.3"}));

  const QwkConversion done = Convert();
  EXPECT_TRUE(done.ok);
  EXPECT_EQ(done.converted, 2);

  // Hand-built: block 0, then the copy ("!C0000.3" comes first by name), then the reply.
  Bytes want(128, ' ');
  std::memcpy(want.data(), "DEMOBBS", 7);
  // The literals are split after \xE3 because the c that follows is a hex digit and would
  // otherwise be read as part of the escape. The copy differs from the reply only in its
  // lower-case "cc:".
  const std::string copy_text =
      " * Original to: John Doe\xE3"
      "cc: Bob Smith\xE3" +
      qwk_lines + " * Caldin Pondra V4.01P\xE3";
  const std::string main_text =
      " * Original to: John Doe\xE3"
      "CC: Bob Smith\xE3" +
      qwk_lines + " * Caldin Pondra V4.01P\xE3";
  // 25 for the first line, 14 for the second, 300 times 9 for the numbered lines and 24 for the
  // last give 2763. 21 blocks hold 2688, so a 22nd is needed, and the header block makes the count
  // 23.
  ASSERT_EQ(copy_text.size(), 2763u);  // 22 text blocks, the last one partly blank
  Append(want, HeaderBlock(' ', "3", "BOB SMITH", "MARY SMITH", "RE: TWENTY-FIVE CHARS OK!", "42",
                           "23", 3));
  Bytes padded(copy_text.begin(), copy_text.end());
  // 22 blocks are 2816 bytes, which leaves 53 blanks after the text.
  padded.resize(22 * 128, ' ');
  Append(want, padded);
  Append(want, HeaderBlock(' ', "3", "JOHN DOE", "MARY SMITH", "RE: TWENTY-FIVE CHARS OK!", "42",
                           "23", 3));
  padded.assign(main_text.begin(), main_text.end());
  padded.resize(22 * 128, ' ');
  Append(want, padded);
  EXPECT_EQ(Msg(), want);
}

TEST_F(QwkReplyTest, ThreeHundredCharactersMakeFourBlocks) {
  // 300 characters need three text blocks of 128, and the header block makes four. Those three
  // hold 384 bytes, so 84 blanks end the file. Block 0 brings the whole file to five blocks.
  WriteStored("!N1.0", StoredFile("Me", "All", "Hi", 0, 0x0101, std::string(300, 'x')));
  ASSERT_TRUE(Convert().ok);
  const Bytes msg = Msg();
  ASSERT_EQ(msg.size(), 5u * 128);
  EXPECT_EQ(msg[128], '*');  // private
  EXPECT_EQ(std::string(msg.begin() + 128 + 116, msg.begin() + 128 + 122), "4     ");
  EXPECT_EQ(std::string(msg.end() - 84, msg.end()), std::string(84, ' '));
}

TEST_F(QwkReplyTest, HeaderFieldsEmptyExactOrFullOfControlCharacters) {
  // Holds the line-end byte 0xE3 and the flag byte 0xE1 as well, which must not be taken for
  // structure when they stand inside a header field.
  const std::string controls = "\x01\x02\x07\x1B\x7F\xE3\xE1\x0D\x0A";
  WriteStored("!N1.3", StoredFile("", "", "", 0, 0x0100, "text\r\n"));
  WriteStored("!N2.3", StoredFile(std::string(25, 'f'), std::string(25, 't'),
                                  "Re: exactly twenty-five c", 7, 0x0100, "x"));
  // Upper-casing may touch only the letters: the control bytes stay and "re: abc" becomes "RE:
  // ABC".
  WriteStored("!N3.3", StoredFile(controls, controls, controls + "re: abc", 0, 0x0100, ""));
  // Every field is too long for its 25 characters, and 65535 is the largest number a 16-bit
  // reply-to can hold.
  WriteStored("!N4.3", StoredFile(std::string(35, 'F'), std::string(35, 'T'), std::string(71, 's'),
                                  65535, 0x0100, "y"));
  ASSERT_TRUE(Convert().ok);
  // Replies come in order of file name, so index 0 to 3 stand for !N1 to !N4.
  const QwkReplyRead read = ReadQwkReplyFile(Msg());
  ASSERT_EQ(read.replies.size(), 4u);
  EXPECT_FALSE(read.damaged);
  EXPECT_EQ(read.replies[0].header.To, "");
  EXPECT_EQ(read.replies[0].header.Subject, "");
  EXPECT_EQ(read.replies[1].header.From, std::string(25, 'F'));
  EXPECT_EQ(read.replies[1].header.Subject, "RE: EXACTLY TWENTY-FIVE C");
  EXPECT_EQ(read.replies[1].header.Reference, "7");
  EXPECT_EQ(read.replies[2].header.To, controls);  // carried as they are
  EXPECT_EQ(read.replies[2].header.Subject, controls + "RE: ABC");
  EXPECT_EQ(read.replies[2].blocks, 1u);  // no text: the header block alone
  EXPECT_EQ(read.replies[3].header.Subject, std::string(25, 'S'));
  EXPECT_EQ(read.replies[3].header.Reference, "65535");
  for (const QwkReply& reply : read.replies) EXPECT_EQ(reply.conference, 3);
}

TEST_F(QwkReplyTest, SplitBackRestoresTheRepliesAndConvertsToTheSameFile) {
  WriteStored("!R42.3", StoredFile("Mary Smith", "John Doe", "Re: Hello", 42, 0x0101,
                                   "First line\r\n\r\nThird line\r\n"));
  WriteStored("!N1.7", StoredFile("Mary Smith", "Sysop", "New", 0, 0x0100, "Body"));
  ASSERT_TRUE(Convert().ok);
  const Bytes first = Msg();
  // With the stored files still here, splitting would count both replies as duplicates and make
  // nothing.
  fs::remove(Work() / "!R42.3");
  fs::remove(Work() / "!N1.7");

  const SplitBackResult back = Split();
  EXPECT_EQ(back.code, 0);
  EXPECT_TRUE(back.found);
  // The names are rebuilt from the header block: a reference of 42 in conference 3 gives "!R42.3",
  // and a reply without a reference gets an "!N" name with a running number.
  EXPECT_EQ(back.made, (std::vector<std::string>{"!N1.7", "!R42.3"}));
  EXPECT_FALSE(fs::exists(Work() / "DEMOBBS.MSG"));
  store::MsgHeader h;
  ASSERT_TRUE(store::ReadStoredHeader(Work() / "!R42.3", h));
  // The block held the names and subject in upper case only, so the original spelling cannot come
  // back.
  EXPECT_EQ(h.To, "JOHN DOE");
  EXPECT_EQ(h.From, "MARY SMITH");
  EXPECT_EQ(h.Subject, "RE: HELLO");
  EXPECT_EQ(h.ReplyTo, 42);
  // The private mark survives because it travels as '*' in the status byte.
  EXPECT_EQ(h.Attribute, 0x0101);
  // The block's time has no seconds, so 10:59:30 returns as 10:59:00.
  EXPECT_EQ(h.DateText, "07 Apr 24  10:59:00");
  const Bytes stored = test::ReadBytes(Work() / "!R42.3");
  EXPECT_EQ(std::string(stored.begin() + 190, stored.end()),
            std::string("First line\r\n\r\nThird line\r\n") + '\0');

  // Listed and changed again, then sent: the same file as before.
  ASSERT_TRUE(Convert().ok);
  // Equality holds because what the first pass lost, letter case and seconds, does not appear in
  // the block either way.
  EXPECT_EQ(Msg(), first);
}

TEST_F(QwkReplyTest, NothingIsSentTwice) {
  WriteStored("!R42.3", StoredFile("Mary", "John", "Re: Hello", 42, 0x0100, "Text\r\n"));
  WriteStored("!N1.3", StoredFile("Mary", "All", "New", 0, 0x0100, "Other\r\n"));
  ASSERT_TRUE(Convert().ok);
  const Bytes first = Msg();
  // A close that failed after converting: reply file and stored replies both still here.
  const SplitBackResult back = Split();
  // Both replies are recognised although the reply file has their names and subjects in upper
  // case, so they count as duplicates and no second copy is stored.
  EXPECT_EQ(back.code, 0);
  EXPECT_TRUE(back.made.empty());
  EXPECT_EQ(back.duplicates, 2);
  EXPECT_EQ(StoredMessageFiles(Work()).size(), 2u);

  // Converting over a reply file already there keeps only what no stored reply holds.
  test::WriteBytes(Work() / "DEMOBBS.MSG", first);
  // Now only the reply file still holds this message, so the conversion has to carry it over: one
  // reply converted, one kept.
  fs::remove(Work() / "!N1.3");
  const QwkConversion again = Convert();
  EXPECT_EQ(again.converted, 1);
  EXPECT_EQ(again.kept, 1);
  const QwkReplyRead read = ReadQwkReplyFile(Msg());
  ASSERT_EQ(read.replies.size(), 2u);
  EXPECT_EQ(read.replies[0].header.Subject, "NEW");  // kept, in front
  EXPECT_EQ(read.replies[1].header.Subject, "RE: HELLO");

  // Nothing left to send: no reply file.
  fs::remove(Work() / "!R42.3");
  // Had the old reply file stayed, its messages would be kept and the result would not be empty.
  fs::remove(Work() / "DEMOBBS.MSG");
  EXPECT_EQ(Convert().converted, 0);
  EXPECT_FALSE(fs::exists(Work() / "DEMOBBS.MSG"));
}

TEST_F(QwkReplyTest, ReplyFileCutShortKeepsTheCompleteMessages) {
  for (int i = 1; i <= 3; ++i) {
    WriteStored("!N" + std::to_string(i) + ".3",
                StoredFile("Mary", "All", "Part " + std::to_string(i), 0, 0x0100,
                           std::string(200, static_cast<char>('a' + i))));
  }
  ASSERT_TRUE(Convert().ok);
  Bytes msg = Msg();
  // Each message has 200 characters, which is two text blocks and a header block; three of them
  // and block 0 make ten.
  ASSERT_EQ(msg.size(), 10u * 128);
  // The third message takes blocks 7 to 9 counted from 0, so this cut leaves its header, one full
  // text block and 50 bytes of the last.
  msg.resize(9 * 128 + 50);  // the third message loses part of its last block
  for (int i = 1; i <= 3; ++i) fs::remove(Work() / ("!N" + std::to_string(i) + ".3"));
  // The upper-case file goes first, so that only the lower-case name is there to be found.
  fs::remove(Work() / "DEMOBBS.MSG");
  test::WriteBytes(Work() / "demobbs.msg", msg);

  const SplitBackResult back = Split();
  EXPECT_EQ(back.code, kSplitDamaged);
  EXPECT_EQ(back.made, (std::vector<std::string>{"!N1.3", "!N2.3"}));
  // 306 bytes in all: an incomplete message is given up as a whole, including the blocks that did
  // arrive.
  EXPECT_EQ(back.lost_bytes, 2u * 128 + 50);  // from the third header on
  EXPECT_FALSE(fs::exists(Work() / "demobbs.msg"));
  const Bytes second = test::ReadBytes(Work() / "!N2.3");
  // The end at minus 1 leaves out the closing zero. The 56 blanks that filled the second text
  // block must be gone.
  EXPECT_EQ(std::string(second.begin() + 190, second.end() - 1), std::string(200, 'c'));

  // A header with a block count that is not a number, and a file too short for block 0.
  msg.resize(4 * 128);
  // Offset 128 is the first message's header and 116 its block count. Without that count the start
  // of the next message is unknown, so reading stops there and reports the header's offset.
  std::memcpy(msg.data() + 128 + 116, "xx    ", 6);
  QwkReplyRead read = ReadQwkReplyFile(msg);
  EXPECT_TRUE(read.damaged);
  EXPECT_EQ(read.damaged_at, 128u);
  EXPECT_TRUE(read.replies.empty());
  test::WriteBytes(Work() / "DEMOBBS.MSG", Bytes(5, 'x'));
  EXPECT_EQ(Split().code, kSplitDamaged);
}

TEST_F(QwkReplyTest, UnconvertibleStoredReplyChangesNothing) {
  WriteStored("!N1.3", StoredFile("Mary", "All", "Fine", 0, 0x0100, "ok"));
  // "ABC" is not a conference number, which is what EINVAL reports below.
  WriteStored("!N2.ABC", StoredFile("Mary", "All", "Where to?", 0, 0x0100, "?"));
  QwkConversion out = Convert();
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.failed_file, "!N2.ABC");
  EXPECT_EQ(out.error, EINVAL);
  // One bad file stops the whole conversion: no reply file appears, although "!N1.3" could have
  // been converted.
  EXPECT_FALSE(fs::exists(Work() / "DEMOBBS.MSG"));
  fs::remove(Work() / "!N2.ABC");
  WriteStored("!N3.3", Bytes(100, 'x'));  // shorter than a stored header
  out = Convert();
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.failed_file, "!N3.3");
}

TEST_F(QwkReplyTest, TwoThousandRepliesConvert) {
  for (int i = 1; i <= 2000; ++i) {
    WriteStored("!N" + std::to_string(i) + "." + std::to_string(i % 7),
                StoredFile("Mary", "All", "Number " + std::to_string(i), 0, 0x0100,
                           "Reply number " + std::to_string(i) + "\r\n"));
  }
  const QwkConversion out = Convert();
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.converted, 2000);
  const QwkReplyRead read = ReadQwkReplyFile(Msg());
  ASSERT_EQ(read.replies.size(), 2000u);
  // Each short text fits one block, so a reply takes two; with block 0 that is 4001 blocks.
  EXPECT_EQ(Msg().size(), 128u * (1 + 2 * 2000));
  // Replies are ordered by name, where "!N10" comes before "!N2", so the conferences are compared
  // by their sum. 285 full rounds of 0 to 6 give 5985 and the last five replies add 15, making
  // 6000.
  int sum = 0;
  for (const QwkReply& reply : read.replies) sum += reply.conference;
  int want = 0;
  for (int i = 1; i <= 2000; ++i) want += i % 7;
  EXPECT_EQ(sum, want);
}

TEST_F(QwkReplyTest, ReplyPacketOfAnotherProgramSplitsBack) {
  const fs::path rep = test::SharedFixtures() / "qwk" / "vision3" / "VISION3.REP";
  // Skipping also leaves the test here, so nothing below runs without the archive.
  if (!fs::exists(rep)) GTEST_SKIP() << "the shared fixtures are not here";
  platform::ZipArchive zip;
  ASSERT_EQ(zip.Open(rep), 0);
  zip.SetOutputPath(Work());
  ASSERT_EQ(zip.Extract({"*.*"}), 0);
  const SplitBackResult back = SplitBackReplies(Work(), "VISION3", false, kQwkDefaultLineEnd);
  EXPECT_EQ(back.code, 0);
  ASSERT_EQ(back.made, std::vector<std::string>{"!N1.1"});
  store::MsgHeader h;
  ASSERT_TRUE(store::ReadStoredHeader(Work() / "!N1.1", h));
  // This file's header has mixed case, and splitting back keeps it as found.
  EXPECT_EQ(h.To, "SysOp");
  EXPECT_EQ(h.From, "TestUser");
  EXPECT_EQ(h.Subject, "Re: Welcome");
  const Bytes stored = test::ReadBytes(Work() / "!N1.1");
  // The last line had no line end, and none is added before the closing zero.
  EXPECT_EQ(std::string(stored.begin() + 190, stored.end()),
            std::string("Thanks for the welcome!\r\nGlad to be here.") + '\0');

  // Its truncated sibling is refused cleanly.
  const fs::path truncated = test::SharedFixtures() / "qwk" / "vision3" / "TRUNCATED.REP";
  platform::ZipArchive broken;
  // The archive itself opens and extracts without error, so the damage to be noticed is in the
  // reply file inside it.
  ASSERT_EQ(broken.Open(truncated), 0);
  broken.SetOutputPath(Work());
  ASSERT_EQ(broken.Extract({"*.*"}), 0);
  const SplitBackResult cut = SplitBackReplies(Work(), "VISION3", false, kQwkDefaultLineEnd);
  EXPECT_EQ(cut.code, kSplitDamaged);
  EXPECT_TRUE(cut.made.empty());
}

// A reply with a 60-character subject to a message of a QWKE door: stored through the
// writer as the reply flow stores it, then converted.
class QwkeReplyTest : public QwkReplyTest {
 protected:
  // 60 characters, far past the 25 of the header field, so the whole subject can only travel in
  // the text.
  static constexpr const char* kSubject =
      "Re: Timing a 2400 baud modem on a long-distance line, again!";
  static constexpr const char* kAnsweredId = "<42.general@demo.example>";
  // The first flag puts the long fields in lines ahead of the text, the second keeps mixed case in
  // the header block. The case table at the end tries all four combinations.
  static constexpr QwkReplyStyle kQwke{true, false};

  void StoreLongSubjectReply() {
    // Has to be set before the reply is stored, as StoreReply works on this packet's description.
    packet.description.Qwke = true;
    test::WriteText(Work() / "EMAIL.TXT", "Thanks for the list.\r\n");
    OutboundHeader h;
    h.FromName = "Mary Smith";
    h.ToName = "John Doe";
    h.Subject = kSubject;
    h.ReplyToNumber = 42;
    StoreRequest r;
    r.text_file = Work() / "EMAIL.TXT";
    r.file_name = "!R42.3";
    r.header = h;
    // Travels as an "@REPLY: " line in the reply file and as an In-Reply-To line in the stored
    // text.
    r.answered_id = kAnsweredId;
    OutboundContext ctx = Context();
    ASSERT_EQ(StoreReply(ctx, r).files, (std::vector<std::string>{"!R42.3"}));
  }
  QwkConversion ConvertQwke() {
    return ConvertRepliesToQwk(Work(), "DEMOBBS", false, kQwkDefaultLineEnd, kPacked, kQwke);
  }
};

TEST_F(QwkeReplyTest, SixtyCharacterSubjectByteForByte) {
  ASSERT_EQ(std::string(kSubject).size(), 60u);
  StoreLongSubjectReply();
  ASSERT_EQ(ConvertQwke().converted, 1);

  Bytes want(128, ' ');
  std::memcpy(want.data(), "DEMOBBS", 7);
  // The header block still carries the cut upper-case subject, next to the full one in the text.
  Append(want, HeaderBlock(' ', "3", "JOHN DOE", "MARY SMITH", "RE: TIMING A 2400 BAUD MO", "42",
                           "3", 3));
  // The second \xE3 after the id makes an empty line, which separates these lines from the
  // message. The parts are 70, 35, 21 and 24 characters long, 150 together, so two text blocks
  // follow the header block.
  const std::string text = std::string("Subject: ") + kSubject + "\xE3" + "@REPLY: " + kAnsweredId +
                           "\xE3\xE3" +
                           "Thanks for the list.\xE3"
                           " * Caldin Pondra V4.01P\xE3";
  Bytes padded(text.begin(), text.end());
  padded.resize(2 * 128, ' ');
  Append(want, padded);
  EXPECT_EQ(Msg(), want);
}

TEST_F(QwkeReplyTest, ReadBackAsTheBbsReadsItTheSubjectIsWhole) {
  StoreLongSubjectReply();
  ASSERT_TRUE(ConvertQwke().ok);
  const QwkReplyRead read = ReadQwkReplyFile(Msg());
  ASSERT_EQ(read.replies.size(), 1u);
  const QwkReply& reply = read.replies.front();
  store::MsgHeader header = store::ConvertQwkHeader(reply.header);
  const store::QwkTextHead head = store::ReadQwkTextHead(reply.text, kQwkDefaultLineEnd);
  // Must come after ConvertQwkHeader, whose subject is the cut one: the value from the text
  // replaces it. There is no "To: " line, so the recipient stays in the upper case of the block.
  store::ApplyQwkTextHead(head, header);
  EXPECT_EQ(header.Subject, kSubject);
  EXPECT_EQ(header.To, "JOHN DOE");
  EXPECT_EQ(head.Reply, kAnsweredId);
  // body_start lies behind the empty line, here at 105: 70 for the subject line, 34 for the reply
  // line and 1 for the empty one.
  const std::string body(reply.text.begin() + static_cast<std::ptrdiff_t>(head.body_start),
                         reply.text.end());
  EXPECT_EQ(body, "Thanks for the list.\xE3 * Caldin Pondra V4.01P\xE3");
}

TEST_F(QwkeReplyTest, SplitBackKeepsTheWholeSubjectAndTheAnsweredId) {
  StoreLongSubjectReply();
  ASSERT_TRUE(ConvertQwke().ok);
  const Bytes first = Msg();
  fs::remove(Work() / "!R42.3");
  const SplitBackResult back =
      SplitBackReplies(Work(), "DEMOBBS", false, kQwkDefaultLineEnd, kQwke);
  // The style is passed here too, so that the lines ahead of the text go back into the header
  // instead of staying in the message.
  ASSERT_EQ(back.made, (std::vector<std::string>{"!R42.3"}));
  const Bytes stored = test::ReadBytes(Work() / "!R42.3");
  const store::MsgHeader h =
      store::DecodeStoredHeader(std::span(stored).first<store::kStoredHeaderSize>());
  EXPECT_EQ(h.Subject, kSubject);
  const std::string text(stored.begin() + store::kStoredHeaderSize, stored.end() - 1);
  // The subject line is gone from the text and the id is now a line starting with byte 1. The
  // closing program line stays, and converting again must not add another.
  EXPECT_EQ(text, std::string("\x01In-Reply-To: ") + kAnsweredId +
                      "\r\nThanks for the list.\r\n * Caldin Pondra V4.01P\r\n");
  // Converted again: the same file, nothing sent twice.
  const QwkConversion again = ConvertQwke();
  // Splitting removed the old reply file, so there is nothing to keep and only the stored reply is
  // converted.
  EXPECT_EQ(again.converted, 1);
  EXPECT_EQ(again.kept, 0);
  EXPECT_EQ(Msg(), first);
}

TEST_F(QwkReplyTest, QwkeLinesAndMixedCaseByCase) {
  // These three values have 29, 30 and 41 characters, each over the 25 a header field holds.
  const std::string to30 = "Robert Swindell on Debian Box";
  const std::string from30 = "Mary Ann Smith of the Far Hill";
  const std::string subj40 = "Re: Which modem strings work at 33600 bps";
  struct Case {
    const char* what;
    std::string to, from, subject;
    QwkReplyStyle style;
    std::string block_to, block_from, block_subject;
    std::string head;  // the QWKE lines in front of the text
  };
  // A line is written just for the field that was cut, in its original case, and one empty line
  // closes the group. With To and Subject both cut, To comes first.
  const std::vector<Case> cases = {
      {"short fields: no QWKE lines",
       "John Doe",
       "Mary Smith",
       "Hello",
       {true, false},
       "JOHN DOE",
       "MARY SMITH",
       "HELLO",
       ""},
      {"long To",
       to30,
       "Mary Smith",
       "Hello",
       {true, false},
       "ROBERT SWINDELL ON DEBIAN",
       "MARY SMITH",
       "HELLO",
       "To: " + to30 + "\xE3\xE3"},
      {"long From",
       "John Doe",
       from30,
       "Hello",
       {true, false},
       "JOHN DOE",
       "MARY ANN SMITH OF THE FAR",
       "HELLO",
       "From: " + from30 + "\xE3\xE3"},
      {"long Subject",
       "John Doe",
       "Mary Smith",
       subj40,
       {true, false},
       "JOHN DOE",
       "MARY SMITH",
       "RE: WHICH MODEM STRINGS W",
       "Subject: " + subj40 + "\xE3\xE3"},
      {"long To and Subject",
       to30,
       "Mary Smith",
       subj40,
       {true, false},
       "ROBERT SWINDELL ON DEBIAN",
       "MARY SMITH",
       "RE: WHICH MODEM STRINGS W",
       "To: " + to30 + "\xE3Subject: " + subj40 + "\xE3\xE3"},
      {"classic door: cut, no lines",
       to30,
       "Mary Smith",
       subj40,
       {false, false},
       "ROBERT SWINDELL ON DEBIAN",
       "MARY SMITH",
       "RE: WHICH MODEM STRINGS W",
       ""},
      {"mixed case kept",
       "John Doe",
       "Mary Smith",
       "Hello There",
       {false, true},
       "John Doe",
       "Mary Smith",
       "Hello There",
       ""},
      {"mixed case with QWKE",
       "John Doe",
       "Mary Smith",
       subj40,
       {true, true},
       "John Doe",
       "Mary Smith",
       "Re: Which modem strings w",
       "Subject: " + subj40 + "\xE3\xE3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes stored = StoredFile(c.from, c.to, c.subject, 0, 0x0100, "Hi\r\n");
    // Called directly on the stored bytes, so the result has no block 0 and the header's offsets
    // count from the start.
    const Bytes blocks = QwkReplyBlocks(stored, 3, kPacked, kQwkDefaultLineEnd, c.style);
    // A header and at least one text block must be there before the fields and the text are read
    // by fixed offset.
    ASSERT_GE(blocks.size(), 256u);
    auto field = [&blocks](std::size_t at) {
      std::string f(blocks.begin() + static_cast<std::ptrdiff_t>(at),
                    blocks.begin() + static_cast<std::ptrdiff_t>(at + kQwkFieldWidth));
      // For an all-blank field find_last_not_of gives npos, and adding 1 wraps it to 0, which
      // yields an empty string.
      return f.substr(0, f.find_last_not_of(' ') + 1);
    };
    EXPECT_EQ(field(21), c.block_to);
    EXPECT_EQ(field(46), c.block_from);
    EXPECT_EQ(field(71), c.block_subject);
    const std::string text(blocks.begin() + 128, blocks.end());
    // Trailing blanks are only the filling of the last block. What remains is the expected lines
    // and "Hi", with its CR LF turned into a single \xE3.
    EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), c.head + "Hi\xE3");
  }
}

}  // namespace
}  // namespace poread::outbound
