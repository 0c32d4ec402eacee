/*
 * Checks reading messages out of bundle files placed in a scratch folder. For the QWK family a
 * position is the number of a 128-byte record, with record 0 as the banner; for OPP it is the byte
 * offset of a message's lead-in. A bundle has to be opened before headers or messages are read by
 * position, and failed reads come back as a BundleResult with its notice text. The last test reads
 * single message files, which need no open bundle.
 */
#include "store/messages/message_bundle.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/os/dos_time.h"
#include "support/test_support.h"

namespace poread::store {
namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

// A 128-byte record of blank-padded text (the first `text` characters).
Bytes Record(const std::string& text) {
  Bytes r(kQwkBlockSize, ' ');
  std::memcpy(r.data(), text.data(), std::min(text.size(), r.size()));
  return r;
}

// A QWK header block for message `number` whose block count field reads `blocks`.
Bytes HeaderBlock(const std::string& number, const std::string& blocks) {
  // Writes fields at their fixed offsets over blanks. The number must fit in seven characters and
  // the block count in six, since neither is cut and longer text would run into the date or the
  // bytes from 122 on. Bytes 123 and 124 hold conference 3, low byte first.
  Bytes r = Record("");
  r[0] = '+';
  std::memcpy(r.data() + 1, number.data(), number.size());
  std::memcpy(r.data() + 8, "03-15-96", 8);
  std::memcpy(r.data() + 16, "09:30", 5);
  std::memcpy(r.data() + 21, "READER", 6);
  std::memcpy(r.data() + 46, "WRITER", 6);
  std::memcpy(r.data() + 71, "(R)Topic", 8);
  std::memcpy(r.data() + 116, blocks.data(), blocks.size());
  r[122] = 0xE1;
  r[123] = 3;
  r[124] = 0;
  return r;
}

void Append(Bytes& to, const Bytes& more) {
  to.insert(to.end(), more.begin(), more.end());
}

TEST(MessageBundle, ReadsThePcboardFixture) {
  fs::path fixtures = test::SharedFixtures();
  if (fixtures.empty() || !fs::exists(fixtures / "qwk/pcboard/messages.dat")) {
    GTEST_SKIP() << "shared fixture folder with qwk/pcboard is not present";
  }
  test::ScratchDir work;
  fs::copy_file(fixtures / "qwk/pcboard/messages.dat", work / "messages.dat");

  MessageBundle bundle;
  ASSERT_EQ(bundle.Open(BundleFamily::kQwk, work.path(), false), 0);
  std::array<std::uint8_t, kQwkBlockSize> block{};
  ASSERT_TRUE(bundle.ReadBlock(0, block));
  EXPECT_EQ(std::string(block.begin(), block.begin() + 30), "QWK Packet Produced by PCBoard");

  MsgHeader h;
  // The argument order differs: ReadHeader takes conference, number, position, while ReadMessage
  // below takes position, conference, number.
  BundleResult r = bundle.ReadHeader(0, 5, 1, h);
  ASSERT_TRUE(r.ok()) << r.text;
  EXPECT_EQ(h.From, "SYSOP");
  EXPECT_EQ(h.To, "ALL");
  EXPECT_EQ(h.Subject, "test");
  EXPECT_EQ(h.DateText, "07 Apr 24  10:59:00");
  EXPECT_EQ(h.DateWritten, platform::PackDosDateTime({2024, 4, 7, 10, 59, 0}));
  EXPECT_EQ(h.Attribute, 0);  // status '%'
  EXPECT_EQ(h.ReplyTo, 0);

  ASSERT_TRUE(bundle.ReadBlock(1, block));
  QwkHeaderRec rec = UnpackQwkHeader(block);
  EXPECT_EQ(QwkMessageNumber(rec), 5);
  EXPECT_EQ(QwkBlockCount(rec), 2);
  EXPECT_EQ(rec.Conference, 0);

  MsgBuffer buffer;
  r = bundle.ReadMessage(1, 0, 5, buffer);
  ASSERT_TRUE(r.ok()) << r.text;
  // Two blocks are the header block and one block of text, so the text starts at 128.
  EXPECT_EQ(buffer.data.size(), 256u);
  EXPECT_EQ(buffer.bytes_read, 256u);
  EXPECT_EQ(buffer.position, 0u);
  EXPECT_EQ(buffer.data[0], '%');
  EXPECT_EQ(std::string(buffer.data.begin() + 128, buffer.data.begin() + 138), "dwedfwefwe");
  EXPECT_TRUE(bundle.Close().ok());
}

TEST(MessageBundle, QwkNamesAreFoundInAnyCase) {
  test::ScratchDir work;
  Bytes file = Record("banner");
  Append(file, HeaderBlock("1", "1"));
  test::WriteBytes(work / "MESSAGES.DAT", file);
  MessageBundle bundle;
  ASSERT_EQ(bundle.Open(BundleFamily::kQwk, work.path(), false), 0);
  MsgHeader h;
  ASSERT_TRUE(bundle.ReadHeader(3, 1, 1, h).ok());
  // The leading (R) of the stored subject comes back as "Re: ".
  EXPECT_EQ(h.Subject, "Re: Topic");
  EXPECT_EQ(h.Attribute, atPrivate | atReceived);

  test::ScratchDir empty;
  // The bundle is still open on the first folder here. A failed Open leaves it closed rather than
  // on the earlier file.
  EXPECT_EQ(bundle.Open(BundleFamily::kQwk, empty.path(), false), ENOENT);
  EXPECT_FALSE(bundle.is_open());
  EXPECT_EQ(bundle.Open(static_cast<BundleFamily>(2), work.path(), false), kBundleBadFamily);
  EXPECT_FALSE(bundle.is_open());
}

TEST(MessageBundle, CorruptQwkBundleIsReadWithoutOverrun) {
  test::ScratchDir work;
  Bytes file = Record("banner");
  Append(file, HeaderBlock("1", "600"));  // record 1: claims 600 blocks
  Append(file, Record("text of one"));
  Append(file, HeaderBlock("2", "xx"));  // record 3: block count not a number
  Append(file, Record("text of two"));
  Append(file, HeaderBlock("3", "0"));  // record 5: block count 0
  Bytes cut = HeaderBlock("4", "2");
  cut.resize(60);  // record 6: cut short by the end of the file
  Append(file, cut);
  test::WriteBytes(work / "messages.dat", file);

  MessageBundle bundle;
  ASSERT_EQ(bundle.Open(BundleFamily::kQwk, work.path(), false), 0);
  MsgBuffer buffer;
  // 600 blocks count as 511; only what the file holds arrives, in whole records.
  ASSERT_TRUE(bundle.ReadMessage(1, 3, 1, buffer).ok());
  // The buffer is sized by the claim, 511 x 128 = 65408 bytes, but from record 1 on the file has
  // five whole records; the 60 bytes after them are not counted.
  EXPECT_EQ(buffer.data.size(), 511u * 128);
  EXPECT_EQ(buffer.bytes_read, 5u * 128);
  // A count that is no number, or 0, reads the header block alone.
  ASSERT_TRUE(bundle.ReadMessage(3, 3, 2, buffer).ok());
  EXPECT_EQ(buffer.bytes_read, 128u);
  ASSERT_TRUE(bundle.ReadMessage(5, 3, 3, buffer).ok());
  EXPECT_EQ(buffer.bytes_read, 128u);

  // Headers that are not there: notices with the message's number and conference.
  MsgHeader h;
  // Record 6 is incomplete and 7 lies past the end. 0x7FFFFFFF times 128 does not fit in 32 bits,
  // so the byte offset needs a wider type. A failure also resets the header and empties the
  // buffer, so nothing of an earlier message remains.
  for (std::int32_t pos : {6, 7, 1000000, -1, 0x7FFFFFFF}) {
    BundleResult r = bundle.ReadHeader(3, 4, pos, h);
    EXPECT_FALSE(r.ok()) << pos;
    EXPECT_EQ(r.notice, NoticeKind::kTimed);
    EXPECT_EQ(r.text, "GM: ERROR SEEKING NUM.AREA = 4.3");
    EXPECT_EQ(h, MsgHeader{});
    r = bundle.ReadMessage(pos, -1, 40000, buffer);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.text, "ERROR READING MAIL: -1/40000");
    EXPECT_TRUE(buffer.data.empty());
  }
}

// An OPP message: lead-in, stored header and text.
Bytes OppMessage(std::uint16_t number, std::int16_t conference, const MsgHeader& h,
                 const std::string& text) {
  // Length counts the stored header and the text but not the lead-in, so it is the distance to
  // skip once the lead-in has been read. It is cast to 16 bits, so header and text together must
  // stay within 65535 bytes.
  MsgLeadIn lead;
  lead.MsgNumber = number;
  lead.Conference = conference;
  lead.Length = static_cast<std::uint16_t>(kStoredHeaderSize + text.size());
  lead.DoorByte = 0x5A;
  lead.MailKind = 'D';
  lead.DoorData = {1, 2, 3, 4, 5, 6};
  auto l = EncodeLeadIn(lead);
  auto s = EncodeStoredHeader(h);
  Bytes out(l.begin(), l.end());
  out.insert(out.end(), s.begin(), s.end());
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

TEST(MessageBundle, OppMailDatWalkAndRead) {
  test::ScratchDir work;
  MsgHeader first;
  first.From = "Ann";
  first.To = "Bob";
  first.Subject = "One";
  first.DateText = "02 Mar 96  08:15:30";  // date written left 0: filled from the text
  MsgHeader second = first;
  second.Subject = "Two";
  second.DateWritten = 0x20000000;
  Bytes file = OppMessage(10, 2, first, "Hello\r");
  // The second message starts at 14 + 190 + 6 = 210, after the lead-in, stored header and text of
  // the first.
  const std::int32_t second_at = static_cast<std::int32_t>(file.size());
  Append(file, OppMessage(11, 300, second, "World!\r"));
  test::WriteBytes(work / "Mail.Dat", file);

  MessageBundle bundle;
  ASSERT_EQ(bundle.Open(BundleFamily::kOpp, work.path(), false), 0);
  // The importer's walk: the lead-in of each message, then skip what it announces.
  std::vector<std::int64_t> starts;
  MsgLeadIn lead;
  for (;;) {
    // The start is noted before ReadLeadIn moves past the lead-in, because that offset is what
    // ReadHeader and ReadMessage take. At the end of the file the read fails and lead keeps the
    // second message's values, which are checked below.
    std::int64_t at = bundle.Position();
    if (!bundle.ReadLeadIn(lead)) break;
    starts.push_back(at);
    bundle.Seek(bundle.Position() + lead.Length);
  }
  EXPECT_EQ(starts, (std::vector<std::int64_t>{0, second_at}));
  EXPECT_EQ(lead.Conference, 300);
  EXPECT_EQ(lead.DoorData, (std::array<std::uint8_t, 6>{1, 2, 3, 4, 5, 6}));

  MsgHeader h;
  ASSERT_TRUE(bundle.ReadHeader(2, 10, 0, h).ok());
  EXPECT_EQ(h.Subject, "One");
  EXPECT_EQ(h.DateWritten, platform::PackDosDateTime({1996, 3, 2, 8, 15, 30}));
  ASSERT_TRUE(bundle.ReadHeader(300, 11, second_at, h).ok());
  EXPECT_EQ(h.Subject, "Two");
  EXPECT_EQ(h.DateWritten, 0x20000000u);

  MsgBuffer buffer;
  ASSERT_TRUE(bundle.ReadMessage(second_at, 300, 11, buffer).ok());
  // The lead-in is not part of the buffer, which holds 190 + 7 bytes.
  EXPECT_EQ(buffer.bytes_read, kStoredHeaderSize + 7);
  EXPECT_EQ(std::string(buffer.data.end() - 7, buffer.data.end()), "World!\r");

  // Five bytes are fewer than a lead-in needs.
  BundleResult r = bundle.ReadHeader(2, 10, static_cast<std::int32_t>(file.size()) - 5, h);
  EXPECT_EQ(r.text, "GM: ERROR SEEKING NUM.AREA = 10.2");
}

TEST(MessageBundle, TruncatedOppMessageGivesWhatIsThere) {
  test::ScratchDir work;
  MsgHeader h;
  h.Subject = "Cut";
  Bytes file = OppMessage(1, 1, h, std::string(500, 'x'));
  // Keeps the lead-in, the stored header and 20 of the 500 text bytes. The buffer still gets the
  // announced 190 + 500 = 690 bytes, of which 190 + 20 = 210 are read.
  file.resize(14 + 190 + 20);
  test::WriteBytes(work / "mail.dat", file);
  MessageBundle bundle;
  ASSERT_EQ(bundle.Open(BundleFamily::kOpp, work.path(), false), 0);
  MsgBuffer buffer;
  ASSERT_TRUE(bundle.ReadMessage(0, 1, 1, buffer).ok());
  EXPECT_EQ(buffer.data.size(), 690u);
  EXPECT_EQ(buffer.bytes_read, 210u);
  // A lead-in cut short is a read failure.
  test::WriteBytes(work / "mail.dat", Bytes(10, 0));
  ASSERT_EQ(bundle.Open(BundleFamily::kOpp, work.path(), false), 0);
  EXPECT_EQ(bundle.ReadMessage(0, 1, 1, buffer).text, "ERROR READING MAIL: 1/1");
}

// A stored message file begins with the stored header, without a lead-in. The whole file goes into
// the buffer and position is set to where the text starts, while bytes() still covers the file
// from its first byte.
TEST(StoredMessage, WholeFileAndHeaderOnly) {
  test::ScratchDir work;
  MsgHeader h;
  h.From = "Me";
  h.To = "You";
  h.Subject = "Reply";
  h.DateText = "01 Feb 97  10:00:00";
  h.Attribute = atPrivate;
  auto raw = EncodeStoredHeader(h);
  Bytes file(raw.begin(), raw.end());
  const std::string text = "Line one\rLine two\r";
  file.insert(file.end(), text.begin(), text.end());
  test::WriteBytes(work / "!R5.3", file);

  MsgHeader got;
  MsgBuffer buffer;
  BundleResult r = ReadStoredMessage(work / "!R5.3", got, buffer);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(got, h);
  EXPECT_EQ(buffer.position, kStoredHeaderSize);
  EXPECT_EQ(buffer.bytes_read, file.size());
  EXPECT_EQ(Bytes(buffer.bytes().begin(), buffer.bytes().end()), file);

  MsgHeader header_only;
  ASSERT_TRUE(ReadStoredHeader(work / "!R5.3", header_only));
  EXPECT_EQ(header_only, h);

  // Missing or too short: failure without a notice.
  r = ReadStoredMessage(work / "missing", got, buffer);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.notice, NoticeKind::kNone);
  // 100 bytes are less than the 190 of a stored header. The buffer must come back empty, with
  // nothing left of the message read earlier.
  test::WriteBytes(work / "short", Bytes(100, 'a'));
  r = ReadStoredMessage(work / "short", got, buffer);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.notice, NoticeKind::kNone);
  EXPECT_TRUE(buffer.data.empty());
  EXPECT_FALSE(ReadStoredHeader(work / "short", got));
}

}  // namespace
}  // namespace poread::store
