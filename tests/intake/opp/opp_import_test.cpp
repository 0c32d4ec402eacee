/*
 * Checks how an OPP packet is read, from single bytes of brdinfo.dat up to a whole import from a
 * scratch directory. BrdInfoBytes, ConferenceRecord and AppendMessage build the input; the tests
 * vary or cut it and compare what the parser, the index builder and the importer give back. The
 * appending calls of BrdInfoBytes add to the end of one buffer, so they must run in file order:
 * Bulletins, Conferences, then Message for each record. OppImportTest writes such bytes to disk
 * and keeps its packet between imports within one test.
 */
#include "intake/opp/opp_import.h"

#include <gtest/gtest.h>

#include "store/messages/mail_fdx.h"
#include "support/test_support.h"

namespace poread::intake {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// brdinfo.dat laid out byte by byte, independently of the reader.
class BrdInfoBytes {
 public:
  // The 742 zero bytes are the fixed header. Fields written as 259 + n sit at offset n of the door
  // block, so b_[259 + 208] comes back as DoorBlock[208]. Bytes 0 to 3 are left for NoCheck or
  // WithCheck.
  explicit BrdInfoBytes(std::string door_version = "1.20") : b_(742, 0) {
    Str(4, door_version);
    Str(15, "15.2");          // BBS software version
    Str(36, "TESTPKT");       // packet ID
    Str(45, "Test Board");    // BBS name
    Str(106, "Jo Sysop");     // sysop
    Str(238, "1");            // zone
    Str(245, "234");          // net
    Str(252, "x5");           // node: not a number
    Str(259 + 26, "F2");      // BBS software code
    b_[259 + 208] = 1;        // forwarding allowed
    Str(259 + 209, "Annie");  // alias
    Str(259 + 265, "555-1234");
    Str(259 + 158, "\x82\x84");  // password "AB" shifted left
    Str(679, "Ann User");
    Str(717, "EST");
    b_[738] = 9;  // file-request limit
    // The Header test expects OptionByte 1 from this 7, so the stored number is not passed on
    // unchanged.
    b_[739] = 7;  // option byte
    b_[740] = 50;
  }
  // Writes a length byte and then the text. Nothing is grown here, so the buffer must already
  // reach at + text.size(). Old bytes behind a shorter new text stay, and a reader has to go by
  // the length.
  void Str(std::size_t at, std::string_view text) {
    b_[at] = static_cast<std::uint8_t>(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
      b_[at + 1 + i] = static_cast<std::uint8_t>(text[i]);
  }
  void U16(std::size_t at, std::uint16_t v) {
    b_[at] = static_cast<std::uint8_t>(v);
    b_[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  // Off, a conference number is read from byte 2 of its record; on, from the 16-bit value at 74,
  // and the attribute bytes count too.
  void Wide(bool on) { b_[259 + 250] = on ? 1 : 0; }
  // A count byte, then 13 bytes for each name: its length and up to 12 characters. The slot is
  // added before Str fills it, because Str cannot extend the buffer.
  void Bulletins(const std::vector<std::string>& names) {
    b_.push_back(static_cast<std::uint8_t>(names.size()));
    for (const auto& n : names) {
      const std::size_t at = b_.size();
      b_.resize(at + 13, 0);
      Str(at, n);
    }
  }
  // The count is the number of records, so each must have its full 86 bytes. An empty list still
  // writes the 0 that the reader looks for.
  void Conferences(const std::vector<Bytes>& records) {
    b_.push_back(static_cast<std::uint8_t>(records.size()));
    for (const auto& r : records) b_.insert(b_.end(), r.begin(), r.end());
  }
  // Five bytes, with both numbers low byte first. No count goes in front: these records run to the
  // end of the data.
  void Message(std::uint16_t number, std::int16_t conference, char kind) {
    b_.push_back(static_cast<std::uint8_t>(number));
    b_.push_back(static_cast<std::uint8_t>(number >> 8));
    b_.push_back(static_cast<std::uint8_t>(conference));
    b_.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(conference) >> 8));
    b_.push_back(static_cast<std::uint8_t>(kind));
  }
  // Check value 0x01010101: no check.
  Bytes NoCheck() const {
    Bytes out = b_;
    out[0] = out[1] = out[2] = out[3] = 1;
    return out;
  }
  // Returns a copy with the check value low byte first. Compute the value over raw() from byte 4
  // on, after the last append, or it will not match.
  Bytes WithCheck(std::uint16_t crc) const {
    Bytes out = b_;
    out[0] = static_cast<std::uint8_t>(crc);
    out[1] = static_cast<std::uint8_t>(crc >> 8);
    out[2] = out[3] = 0;
    return out;
  }
  const Bytes& raw() const { return b_; }

 private:
  Bytes b_;
};

// One 86-byte conference record.
Bytes ConferenceRecord(std::uint8_t narrow, std::int16_t wide, std::string_view name,
                       std::uint16_t pa = 0, std::uint16_t an = 0, std::uint8_t pf = 0,
                       std::uint8_t door_selected = 0, std::uint8_t packet_attr = 0) {
  // Byte 2 and bytes 74-75 hold two separate conference numbers, so a test can tell which was
  // read: 7 and 300, the latter stored as 2C 01. The name has 70 bytes, 4 to 73, before the wide
  // number begins.
  Bytes r(86, 0);
  r[0] = 0x34;
  r[1] = 0x12;
  r[2] = narrow;
  r[3] = static_cast<std::uint8_t>(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) r[4 + i] = static_cast<std::uint8_t>(name[i]);
  r[74] = static_cast<std::uint8_t>(wide);
  r[75] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(wide) >> 8);
  // Only the low bytes of pa and an are stored, so test values must stay below 256.
  r[77] = static_cast<std::uint8_t>(pa);
  r[79] = static_cast<std::uint8_t>(an);
  r[81] = 1;  // ReaderSelected
  r[82] = 0x55;
  r[83] = pf;
  r[84] = door_selected;
  r[85] = packet_attr;
  return r;
}

// A mail.dat message: lead-in (number, conference, length, door bytes) and `length` bytes.
void AppendMessage(Bytes& mail, std::uint16_t number, std::int16_t conference,
                   std::uint16_t length) {
  // The lead-in takes 14 bytes and its length field counts the text alone. A message with 200
  // bytes of text therefore puts the next lead-in 214 bytes further on.
  const Bytes lead = {static_cast<std::uint8_t>(number),
                      static_cast<std::uint8_t>(number >> 8),
                      static_cast<std::uint8_t>(conference),
                      static_cast<std::uint8_t>(static_cast<std::uint16_t>(conference) >> 8),
                      static_cast<std::uint8_t>(length),
                      static_cast<std::uint8_t>(length >> 8),
                      0,
                      'X',
                      0,
                      0,
                      0,
                      0,
                      0,
                      0};
  mail.insert(mail.end(), lead.begin(), lead.end());
  mail.resize(mail.size() + length, 'm');
}

TEST(BrdInfoCrc, IsCcittFalse) {
  const std::string text = "123456789";
  // 29B1 is the well-known check value of this CRC for the nine digits; a wrong polynomial, start
  // value or bit order would show here.
  EXPECT_EQ(BrdInfoCrc(Bytes(text.begin(), text.end())), 0x29B1);
}

TEST(BrdInfo, Header) {
  BrdInfoBytes b;
  b.Bulletins({"WELCOME.BSV", "NEWS"});
  b.Conferences({});
  store::PacketDescription d;
  const BrdInfo info = ParseBrdInfo(b.NoCheck(), {}, d);
  ASSERT_EQ(info.status, BrdInfoStatus::kOk);
  EXPECT_EQ(d.DoorVersion, "1.20");
  EXPECT_EQ(d.BbsVersion, "15.2");
  EXPECT_EQ(d.PacketId, "TESTPKT");
  EXPECT_EQ(d.BbsName, "Test Board");
  EXPECT_EQ(d.SysopName, "Jo Sysop");
  // Zone and net are converted from text. The node "x5" is no number and becomes 0 instead of
  // failing the parse.
  EXPECT_EQ(d.Address, (store::NetAddress{1, 234, 0, 0, ""}));
  EXPECT_EQ(d.UserName, "Ann User");
  EXPECT_EQ(d.UserNameUpper, "ANN USER");
  EXPECT_EQ(d.TimeZone, "EST");
  EXPECT_EQ(d.Alias, "Annie");
  EXPECT_EQ(d.BbsPhone, "555-1234");
  EXPECT_TRUE(d.ForwardingAllowed);
  EXPECT_FALSE(d.OfflineConfigAllowed);
  EXPECT_EQ(d.FaxConference, store::kNoConference);
  EXPECT_EQ(d.BbsSoftwareCode, "F2");
  // With no ID text at 259 + 296, the ID is put together from the software code, a blank and the
  // version.
  EXPECT_EQ(d.BbsId, "F2 15.2");
  EXPECT_TRUE(d.ReplyFeature1);
  EXPECT_TRUE(d.ReplyFeature2);  // F2 is among the codes
  EXPECT_FALSE(d.NewDoorFormat);
  // Each stored byte is halved: 0x82 gives 0x41, 'A', and 0x84 gives 0x42, 'B'.
  EXPECT_EQ(d.Password(), "AB");
  EXPECT_EQ(d.FileRequestLimit, 9);
  EXPECT_EQ(d.OptionByte, 1);
  EXPECT_EQ(d.MaxReplies, 50);
  EXPECT_EQ(d.AutoBulletins, (std::vector<std::string>{"WELCOME.BSV", "NEWS"}));
  EXPECT_EQ(d.PacketType, store::kPacketOpp);
  EXPECT_EQ(d.DoorBlock[208], 1);
}

TEST(BrdInfo, FeatureFlagsAndOverrides) {
  BrdInfoBytes b("2.25");
  b.Str(259 + 26, "P1");
  b.Str(15, "15.0");
  // A text here wins over the composed ID, which would have been "P1 15.0".
  b.Str(259 + 296, "MY.BBS.ID");
  b.Bulletins({});
  b.Conferences({});
  store::PacketDescription d;
  ParseBrdInfo(b.NoCheck(), {}, d);
  EXPECT_EQ(d.BbsId, "MY.BBS.ID");
  EXPECT_FALSE(d.ReplyFeature1);  // P1 below 15.1
  EXPECT_FALSE(d.ReplyFeature2);
  EXPECT_TRUE(d.NewDoorFormat);
  EXPECT_EQ(d.FileRequestLimit, 9);

  BrdInfoBytes valid("1.20");
  valid.Str(259 + 26, "P1");
  Bytes bytes;
  valid.Bulletins({});
  valid.Conferences({});
  bytes = valid.NoCheck();
  // The BBS version is 15.2 here, above the 15.1 limit, so the false for feature 1 comes from
  // these flags and not from the version.
  bytes[259 + 292] = 1 | 64;  // the flags are valid: feature 2 only
  store::PacketDescription v;
  ParseBrdInfo(bytes, {}, v);
  EXPECT_FALSE(v.ReplyFeature1);
  EXPECT_TRUE(v.ReplyFeature2);
  // Byte 738 still holds the builder's 9, but it is not used once the flags are valid.
  EXPECT_EQ(v.FileRequestLimit, 0);  // the door gives its limits elsewhere
}

TEST(BrdInfo, DoorVersionRule) {
  for (const char* version : {"1.20", "0.21", "x.2"}) {
    BrdInfoBytes b(version);
    b.Bulletins({});
    b.Conferences({});
    store::PacketDescription d;
    EXPECT_EQ(ParseBrdInfo(b.NoCheck(), {}, d).status, BrdInfoStatus::kOk) << version;
  }
  BrdInfoBytes b("3.00");
  b.Bulletins({});
  b.Conferences({});
  store::PacketDescription d;
  // These bytes end right after the fixed header, without bulletin or conference counts, yet the
  // answer is kWrongVersion: the version decides ahead of the short data.
  EXPECT_EQ(ParseBrdInfo(BrdInfoBytes("2.00").NoCheck(), {}, d).status,
            BrdInfoStatus::kWrongVersion);
  const BrdInfo info = ParseBrdInfo(b.NoCheck(), {}, d);
  EXPECT_EQ(info.status, BrdInfoStatus::kWrongVersion);
  EXPECT_EQ(info.refusal,
            (std::vector<std::string>{"SORRY! INCOMPATIBLE MAIL PACKET!",
                                      "PONDRA REQUIRES THE 3.00 FORMAT OF OPP MAIL."}));
  EXPECT_EQ(d.PacketId, "");  // nothing taken from a refused packet
}

TEST(BrdInfo, CheckValue) {
  BrdInfoBytes b;
  b.Bulletins({});
  b.Conferences({});
  b.Message(1, 1, ' ');
  // Copied after the last append, so the value covers the message record too. The first four bytes
  // are left out because the check value itself goes there.
  const Bytes body(b.raw().begin() + 4, b.raw().end());
  store::PacketDescription d;
  EXPECT_EQ(ParseBrdInfo(b.WithCheck(BrdInfoCrc(body)), {}, d).status, BrdInfoStatus::kOk);
  const BrdInfo bad = ParseBrdInfo(b.WithCheck(BrdInfoCrc(body) ^ 1), {}, d);
  EXPECT_EQ(bad.status, BrdInfoStatus::kCorrupt);
  EXPECT_EQ(bad.refusal, std::vector<std::string>{
                             "ERROR: Corrupted or tampering of Mail data. CAN NOT CONTINUE!"});
  // The high word must be 0.
  Bytes high = b.WithCheck(BrdInfoCrc(body));
  high[2] = 1;
  EXPECT_EQ(ParseBrdInfo(high, {}, d).status, BrdInfoStatus::kCorrupt);
}

TEST(BrdInfo, ShorterThanItsHeaderIsRefused) {
  BrdInfoBytes b;
  // The smaller sizes cut the header itself. 742 is the whole header without a bulletin count; 743
  // adds a zero that reads as no bulletins but leaves no conference count.
  for (std::size_t size : {0u, 3u, 10u, 200u, 742u, 743u}) {
    Bytes bytes = b.NoCheck();
    bytes.resize(size);
    store::PacketDescription d;
    EXPECT_NE(ParseBrdInfo(bytes, {}, d).status, BrdInfoStatus::kOk) << size;
  }
}

TEST(BrdInfo, ConferenceRecordsNarrowAndWide) {
  // The same records are read both ways. The narrow reading must leave PA, PF, ReaderSelected and
  // DoorByte at 0 although the record has values there.
  for (const bool wide : {false, true}) {
    BrdInfoBytes b;
    b.Wide(wide);
    b.Bulletins({});
    b.Conferences({ConferenceRecord(7, 300, "Seven", 2, 4, 1, 1, 32),
                   ConferenceRecord(8, 8, "Anonymous netmail", 0, 16 | 1, 0, 0, 0)});
    store::PacketDescription d;
    const BrdInfo info = ParseBrdInfo(b.NoCheck(), {}, d);
    ASSERT_EQ(info.conferences.size(), 2u);
    const store::ConferenceRec& c = info.conferences[0];
    EXPECT_EQ(c.DoorValue, 0x1234);
    EXPECT_EQ(c.Title, "Seven");
    EXPECT_EQ(c.Moderator, "Jo Sysop");
    // Slots follow the position in the list and start at 2; they do not depend on the conference
    // number.
    EXPECT_EQ(c.CounterSlot, 2);
    EXPECT_EQ(c.DoorSelected, 1);
    EXPECT_EQ(c.PacketAttr, 32);
    if (wide) {
      EXPECT_EQ(c.ConfNumber, 300);
      EXPECT_EQ(c.PA, 2);
      // The record's own 4 and the 32 from packet_attr are merged, giving 36.
      EXPECT_EQ(c.AN, 4 | 32);
      EXPECT_EQ(c.ReaderSelected, 1);
      EXPECT_EQ(c.DoorByte, 0x55);
      EXPECT_EQ(c.PF, 1);
      EXPECT_EQ(info.conferences[1].PA, store::paEditable);  // anonymous
      // The second record's an value of 17 makes conference 8 the netmail one. The narrow reading
      // ignores that value and finds none.
      EXPECT_EQ(d.NetmailConference, 8);
    } else {
      EXPECT_EQ(c.ConfNumber, 7);
      EXPECT_EQ(c.PA, 0);
      EXPECT_EQ(c.AN, 32);  // only what PacketAttr brings
      EXPECT_EQ(c.ReaderSelected, 0);
      EXPECT_EQ(c.DoorByte, 0);
      EXPECT_EQ(c.PF, 0);
      EXPECT_EQ(d.NetmailConference, store::kNoConference);
    }
  }
}

TEST(BrdInfo, ExtAreasOf172BytesAddsTwoConferences) {
  BrdInfoBytes b;
  b.Bulletins({});
  b.Conferences({ConferenceRecord(1, 1, "One")});
  b.Message(5, 1, 'D');
  // Two records of 86 bytes with no count in front, so the size has to tell how many there are.
  // They go behind the conference from brdinfo.dat, and the last one gets slot 4.
  Bytes ext = ConferenceRecord(20, 20, "Twenty");
  const Bytes second = ConferenceRecord(21, 21, "Twenty-one");
  ext.insert(ext.end(), second.begin(), second.end());
  ASSERT_EQ(ext.size(), 172u);
  store::PacketDescription d;
  const BrdInfo info = ParseBrdInfo(b.NoCheck(), ext, d);
  ASSERT_EQ(info.conferences.size(), 3u);
  EXPECT_EQ(info.conferences[1].ConfNumber, 20);
  EXPECT_EQ(info.conferences[2].ConfNumber, 21);
  EXPECT_EQ(info.conferences[2].CounterSlot, 4);
  EXPECT_EQ(info.messages, (std::vector<OppMessageRecord>{{5, 1, 'D'}}));
}

TEST(BrdInfo, CutConferenceRecordsKeepTheGoodOnes) {
  BrdInfoBytes b;
  b.Bulletins({});
  b.Conferences({ConferenceRecord(1, 1, "One"), ConferenceRecord(2, 2, "Two")});
  Bytes bytes = b.NoCheck();
  // Of 172 record bytes 162 are left: one whole record and 76 bytes of the second. The first is
  // kept and the gap is reported by conference_read_error, while the status stays kOk.
  bytes.resize(bytes.size() - 10);
  store::PacketDescription d;
  const BrdInfo info = ParseBrdInfo(bytes, {}, d);
  EXPECT_EQ(info.status, BrdInfoStatus::kOk);
  EXPECT_TRUE(info.conference_read_error);
  ASSERT_EQ(info.conferences.size(), 1u);
  EXPECT_TRUE(info.messages.empty());
}

TEST(OppIndex, WalksMailDatInStep) {
  Bytes mail;
  AppendMessage(mail, 1, 1, 200);
  AppendMessage(mail, 2, 1, 190);
  AppendMessage(mail, 3, 2, 300);
  // The records number the messages 11 to 13 and the lead-ins 1 to 3, so the entries show that the
  // number comes from the records.
  const std::vector<OppMessageRecord> records = {{11, 1, ' '}, {12, 1, 'D'}, {13, 2, 'K'}};
  MemoryLeadIns source(mail);
  store::MessageIndex index;
  ASSERT_EQ(BuildOppIndex(source, records, index), 0);
  ASSERT_EQ(index.MsgCount(), 3);
  // The last value is the offset of the lead-in: 0, then 14 + 200 = 214, then 214 + 14 + 190 =
  // 418.
  const store::IndexEntry expected[] = {
      {1, 11, ' ', 0, 0, 0}, {1, 12, 'D', 0, 0, 214}, {2, 13, 'K', 0, 0, 214 + 204}};
  for (int n = 1; n <= 3; ++n) {
    store::IndexEntry e;
    index.Get(n, e);
    EXPECT_EQ(e, expected[n - 1]) << n;
  }
}

TEST(OppIndex, TruncatedMailDatKeepsTheMessagesMet) {
  Bytes mail;
  AppendMessage(mail, 1, 1, 200);
  AppendMessage(mail, 2, 1, 190);
  // The data drops from 418 to 318 bytes. The second lead-in at 214 is whole, so its message
  // counts; its length points to 418, past the end, and the walk stops there without an error.
  mail.resize(mail.size() - 100);      // the second message's text is cut
  mail.insert(mail.end(), {1, 2, 3});  // and a lead-in fragment follows nowhere
  const std::vector<OppMessageRecord> records = {{1, 1, ' '}, {2, 1, ' '}, {3, 1, ' '}};
  MemoryLeadIns source(mail);
  store::MessageIndex index;
  ASSERT_EQ(BuildOppIndex(source, records, index), 0);
  EXPECT_EQ(index.MsgCount(), 2);

  // More lead-ins than records: the records decide.
  MemoryLeadIns again(mail);
  // The index still holds two entries from the first run. A count of 1 shows that building starts
  // afresh instead of appending.
  ASSERT_EQ(BuildOppIndex(again, std::span(records).first(1), index), 0);
  EXPECT_EQ(index.MsgCount(), 1);
}

TEST(TagTitle, Cases) {
  // The tag is 18 characters wide and takes whole words while they fit: "Fidonet Sysops" has 14,
  // and " Long" would make 19. A single longer word is cut. Leading words such as THE, INTL, echo
  // and local are passed over, and "National" leaves the tag blank.
  struct Case {
    std::string title, tagged;
  } cases[] = {
      {"", ""},
      {"General", "(General           ) General"},
      {"THE INTL Programming Languages Forum",
       "(Programming       ) THE INTL Programming Languages Forum"},
      {"the echo local Chat", "(Chat              ) the echo local Chat"},
      {"Supercalifragilisticexpialidocious",
       "(Supercalifragilist) Supercalifragilisticexpialidocious"},
      {"National", "(                  ) National"},
      {"Fidonet Sysops Long Name", "(Fidonet Sysops    ) Fidonet Sysops Long Name"},
  };
  for (const Case& c : cases) EXPECT_EQ(TagTitle(c.title), c.tagged) << c.title;
  // The tag with its parentheses takes 20, the blank 1 and the title 79, which makes 100; the
  // result is cut to 80.
  EXPECT_EQ(TagTitle(std::string(79, 'x')).size(), 80u);
}

// Gives each test its own directory and packet. Call WritePacket before Import, and Reset the
// packet between imports when nothing may carry over.
class OppImportTest : public ::testing::Test {
 protected:
  // A null mail leaves MAIL.DAT out altogether rather than writing an empty one.
  void WritePacket(const Bytes& brdinfo, const Bytes* mail) {
    test::WriteBytes(dir_ / "BRDINFO.DAT", brdinfo);
    if (mail) test::WriteBytes(dir_ / "MAIL.DAT", *mail);
  }
  OppImportResult Import() {
    packet_.bundle.Open(store::BundleFamily::kOpp, dir_.path(), false);
    // The last argument is the notice for an absent file; %s is replaced by its path.
    return ImportOppPacket(dir_.path(), packet_, "Missing %s!");
  }

  test::ScratchDir dir_;
  store::Packet packet_;
};

TEST_F(OppImportTest, ImportsConferencesAndMessages) {
  BrdInfoBytes b;
  b.Bulletins({});
  b.Conferences({ConferenceRecord(1, 1, "One"), ConferenceRecord(2, 2, "Two")});
  b.Message(101, 1, 'D');
  b.Message(102, 2, ' ');
  b.Message(103, 77, ' ');  // a conference outside the table: kept, counted nowhere
  Bytes mail;
  AppendMessage(mail, 101, 1, 190);
  AppendMessage(mail, 102, 2, 190);
  AppendMessage(mail, 103, 77, 190);
  WritePacket(b.NoCheck(), &mail);

  const OppImportResult r = Import();
  EXPECT_TRUE(r.imported);
  EXPECT_FALSE(r.message_base_missing);
  EXPECT_EQ(r.log_lines.front(), "TOTAL MSGS: 3");
  EXPECT_EQ(packet_.conferences.ConfCount(), 2);
  // Message 103 is in the index although conference 77 has no row in the table.
  EXPECT_EQ(packet_.index.MsgCount(), 3);
  EXPECT_EQ(packet_.counters.Get(1), (store::ConfTotals{1, 0}));
  EXPECT_EQ(packet_.counters.Get(2), (store::ConfTotals{1, 0}));
  EXPECT_EQ(packet_.counters.Get(-1), (store::ConfTotals{1, 0}));
  EXPECT_EQ(packet_.description.MessageRecords, 3);
}

TEST_F(OppImportTest, MailFdxKeepsTheState) {
  BrdInfoBytes b;
  b.Bulletins({});
  b.Conferences({ConferenceRecord(1, 1, "One")});
  b.Message(1, 1, ' ');
  b.Message(2, 1, ' ');
  Bytes mail;
  AppendMessage(mail, 1, 1, 190);
  AppendMessage(mail, 2, 1, 190);
  WritePacket(b.NoCheck(), &mail);
  ASSERT_TRUE(Import().imported);
  store::IndexEntry e;
  packet_.index.Get(2, e);
  e.Status |= store::stRead;
  e.Marks |= store::mkKilled | store::mkTagged;
  // e is a local copy, so the new state reaches the index, and then the saved file, only through
  // Put.
  packet_.index.Put(2, e);
  ASSERT_EQ(store::SaveMailFdx(packet_.index, dir_.path()), 0);

  // Emptying the packet makes sure that the state found below comes from mail.fdx on disk and not
  // from memory.
  packet_.Reset();
  const OppImportResult again = Import();
  EXPECT_TRUE(again.index_from_mail_fdx);
  EXPECT_TRUE(again.any_read);
  ASSERT_EQ(packet_.index.MsgCount(), 2);
  packet_.index.Get(2, e);
  EXPECT_EQ(e.Status, store::stRead);
  EXPECT_EQ(e.Marks, store::mkKilled | store::mkTagged);
  // Two messages in conference 1, one of them read: the totals are counted again from the restored
  // state.
  EXPECT_EQ(packet_.counters.Get(1), (store::ConfTotals{2, 1}));
}

TEST_F(OppImportTest, MessageRecordsWithoutMailDatGiveNoReadableMessages) {
  BrdInfoBytes b;
  b.Bulletins({});
  b.Conferences({ConferenceRecord(1, 1, "One")});
  b.Message(1, 1, ' ');
  WritePacket(b.NoCheck(), nullptr);
  const OppImportResult r = Import();
  // An absent MAIL.DAT does not fail the import. The conferences stay usable, but the message
  // record yields no index entry.
  EXPECT_TRUE(r.imported);
  EXPECT_TRUE(r.message_base_missing);
  EXPECT_EQ(packet_.index.MsgCount(), 0);
  EXPECT_EQ(packet_.conferences.ConfCount(), 1);
}

TEST_F(OppImportTest, MissingAndRefused) {
  // The directory is still empty here. The notice gives the file name in lower case, although
  // WritePacket creates it in upper case.
  OppImportResult missing = Import();
  EXPECT_FALSE(missing.imported);
  ASSERT_EQ(missing.notices.size(), 1u);
  EXPECT_EQ(missing.notices[0], "Missing " + (dir_.path() / "brdinfo.dat").string() + "!");

  BrdInfoBytes b("3.00");
  b.Bulletins({});
  b.Conferences({});
  WritePacket(b.NoCheck(), nullptr);
  const OppImportResult refused = Import();
  EXPECT_TRUE(refused.refused);
  EXPECT_EQ(refused.notices.size(), 2u);
}

TEST(RemoveWorkArea, RemovesTheDirectoryAndLeavesIt) {
  test::ScratchDir root;
  const fs::path work = root / "WORK";
  fs::create_directories(work / "sub");
  test::WriteText(work / "a.txt", "x");
  const fs::path saved = fs::current_path();
  // Some systems refuse to delete the current directory, so RemoveWorkArea has to step out to the
  // given root before it deletes.
  fs::current_path(work);
  bool left = false;
  EXPECT_EQ(RemoveWorkArea(work, root.path(), &left), "");
  EXPECT_TRUE(left);
  // The system may report the current directory with symbolic links resolved, hence canonical.
  EXPECT_EQ(fs::current_path(), fs::canonical(root.path()));
  EXPECT_FALSE(fs::exists(work));
  // The current directory belongs to the whole process; left unrestored, it would affect later
  // tests.
  fs::current_path(saved);
}

}  // namespace
}  // namespace poread::intake
