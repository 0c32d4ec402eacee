/*
 * Checks the way from an unpacked QWK packet to a usable message index: CONTROL.DAT gives the
 * conferences and the user, and the messages are then found through the NDX files, by a scan of
 * MESSAGES.DAT, or in a saved MAIL.FDX. The early tests feed the parsers and both roads from
 * memory with generated packets. The later ones write packets to a scratch directory and open them
 * through OpenPacket, which opens the bundle before it imports. Some of those tests reuse one
 * directory, so the files left by one step decide which road the next one takes. The last tests
 * open packets from other programs and are skipped when the fixture folder is absent.
 */
#include "intake/qwk/qwk_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "intake/qwk/toreader_ext.h"
#include "platform/zip/zip_archive.h"
#include "store/messages/mail_fdx.h"
#include "support/qwk_packet_gen.h"
#include "support/synchronet_packet.h"
#include "support/test_support.h"

namespace poread::intake {
namespace {

namespace fs = std::filesystem;
using test::QwkGenMessage;
using test::QwkPacketGen;

// The braces choose the constructor that takes a range, as iterators do not convert to bytes.
// Codes above 0x7F and control codes such as Ctrl-Z reach the parser unchanged.
std::vector<std::uint8_t> Bytes(std::string_view s) {
  return {s.begin(), s.end()};
}

QwkControl Parse(std::string_view text, const QwkControlOptions& options = {}) {
  return ParseControlDat(Bytes(text), options);
}

// Entries are numbered from 1 in the index but from 0 in the returned vector, so entry n is found
// at n - 1.
std::vector<store::IndexEntry> Entries(const store::MessageIndex& index) {
  std::vector<store::IndexEntry> out;
  for (std::int32_t n = 1; n <= index.MsgCount(); ++n) {
    store::IndexEntry e;
    index.Get(n, e);
    out.push_back(e);
  }
  return out;
}

// Fields not named here keep their defaults, so an expected entry stands for a message that has
// not been read or marked yet.
store::IndexEntry Entry(std::int16_t conference, std::uint16_t number, char kind,
                        std::int32_t pos) {
  store::IndexEntry e;
  e.Conference = conference;
  e.MsgNumber = number;
  e.MailKind = kind;
  e.BundlePos = pos;
  return e;
}

// Counts per conference as the counters hold them after the tally.
std::map<std::int32_t, std::int32_t> Totals(const store::ConfCounters& counters) {
  std::map<std::int32_t, std::int32_t> out;
  for (std::int32_t i = 0; i < counters.size(); ++i) {
    const store::ConfCounter c = counters.Element(i);
    // Conferences without mail are left out, so an expected map needs to name just those that have
    // some. Personal mail appears under -1 and again under its own conference, so the values do
    // not add up to the number of messages.
    if (c.Total != 0) out[c.Conference] = c.Total;
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// CONTROL.DAT

constexpr char kStandardControl[] =
    "Another Fine BBS  \r\n"
    "Testville, XX\r\n"
    "555-0100\r\n"
    "John Smith, Sysop\r\n"
    "00000, TESTBBS \r\n"
    "07-01-26,02:44\r\n"
    "  Fred Bloggs \r\n"
    "\r\n"
    "0\r\n"
    "3\r\n"
    "1\r\n"
    "1\r\n"
    "General Discussion\r\n"
    "0\r\n"
    "  Private Mail  \r\n"
    "HELLO\r\n"
    "NEWS\r\n"
    "GOODBYE\r\n";

TEST(QwkControlDat, ReadsTheDescriptionAndConferences) {
  QwkControlOptions options;
  options.netmail_conference = 0;
  const QwkControl c = Parse(kStandardControl, options);
  EXPECT_EQ(c.bbs_name, "Another Fine BBS");
  EXPECT_EQ(c.bbs_city, "Testville, XX");
  EXPECT_EQ(c.bbs_phone, "555-0100");
  EXPECT_EQ(c.sysop_name, "John Smith");
  EXPECT_EQ(c.packet_id, "TESTBBS");
  EXPECT_EQ(c.user_name, "Fred Bloggs");
  EXPECT_EQ(c.user_name_upper, "FRED BLOGGS");
  EXPECT_EQ(c.claimed_conferences, 2);
  EXPECT_FALSE(c.names_only);
  // The lines after the last conference are HELLO, NEWS and GOODBYE. The first two are kept as
  // bulletins to show, and the third is left out.
  EXPECT_EQ(c.auto_bulletins, (std::vector<std::string>{"HELLO", "NEWS"}));
  EXPECT_EQ(c.reply_limits, (ReplyFieldLimits{25, 25, 25}));

  ASSERT_EQ(c.conferences.size(), 2u);
  store::ConferenceRec first;
  first.ConfNumber = 1;
  first.Title = "General Discussion";
  first.PF = 7;
  first.DoorSelected = 1;
  first.Moderator = "John Smith";
  // Conferences take counter slots in file order from 2 on, as two slots come before them. The
  // second conference therefore gets slot 3 although its number is 0.
  first.CounterSlot = 2;
  EXPECT_EQ(c.conferences[0], first);
  EXPECT_EQ(c.conferences[1].ConfNumber, 0);
  EXPECT_EQ(c.conferences[1].Title, "Private Mail");
  // The attribute comes from options.netmail_conference, which names conference 0 above. It is
  // compared with the conference number, not with the place in the list.
  EXPECT_EQ(c.conferences[1].PacketAttr, store::paNetmailArea);
  EXPECT_EQ(c.conferences[1].CounterSlot, 3);
}

TEST(QwkControlDat, ShapesOtherProducersWrite) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::pair<int, std::string>> conferences;
    std::vector<std::string> bulletins;
  };
  const std::string head7 = "B\r\nC\r\nP\r\nS\r\n1,ID\r\nD\r\nU\r\n";
  const std::vector<Case> cases = {
      {"line 11 of 0 describes one conference",
       head7 + "\r\n0\r\n1\r\n0\r\n0\r\nMain\r\n",
       {{0, "Main"}},
       {}},
      {"names without number lines (QWKGEN)",
       head7 + "\r\n0\r\n3\r\n1\r\nMain Board\r\nGeneral Discussion\r\n",
       {{0, "Main Board"}, {1, "General Discussion"}},
       {}},
      {"a claim of 60000 conferences in a short file",
       head7 + "\r\n0\r\n0\r\n59999\r\n5\r\nFive\r\n9\r\nNine\r\nHELLO\r\nNEWS\r\n",
       {{5, "Five"}, {9, "Nine"}},
       {"HELLO", "NEWS"}},
      {"the file ends in the conference list",
       head7 + "\r\n0\r\n0\r\n59999\r\n5\r\n",
       {{5, ""}},
       {}},
      {"the file ends before line 11", head7 + "\r\n0\r\n", {}, {}},
      {"LF and lone CR line ends, Ctrl-Z ends the text",
       "B\nC\rP\r\nS\n1,ID\nD\nU\n\n0\n0\n0\n7\nSeven\nWELCOME\x1aNEWS\n",
       {{7, "Seven"}},
       {"WELCOME"}},
      {"line 11 not a number reads as 0",
       head7 + "\r\n0\r\n0\r\nmany\r\n4\r\nFour\r\n",
       {{4, "Four"}},
       {}},
      {"Synchronet's five-digit numbers keep their 16 bits",
       head7 + "\r\n0\r\n0\r\n0\r\n40000\r\nBig\r\n",
       {{-25536, "Big"}},
       {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const QwkControl c = Parse(k.text);
    std::vector<std::pair<int, std::string>> got;
    for (const auto& rec : c.conferences) got.emplace_back(rec.ConfNumber, rec.Title);
    EXPECT_EQ(got, k.conferences);
    EXPECT_EQ(c.auto_bulletins, k.bulletins);
    // Slots follow the place in the list and not the conference number: with conferences 5 and 9,
    // Five has slot 2 and Nine has slot 3.
    for (std::size_t i = 0; i < c.conferences.size(); ++i) {
      EXPECT_EQ(c.conferences[i].CounterSlot, static_cast<int>(2 + i));
    }
  }
}

TEST(QwkControlDat, KeepsCodePage437AndCutsFields) {
  const std::string long_line(300, 'x');
  const std::string text =
      "\xAE\xAE PCBoard \xAF\xAF\r\n\r\n\r\nSysop, Sysop\r\nPCBOARD,UNNAMED\r\n"
      "04-08-24,10:43:07\r\nSYSOP\r\n\r\n-1\r\n1\r\n0\r\n0\r\n" +
      long_line + "\r\n";
  const QwkControl c = Parse(text);
  EXPECT_EQ(c.bbs_name, "\xAE\xAE PCBoard \xAF\xAF");
  EXPECT_EQ(c.sysop_name, "Sysop");
  EXPECT_EQ(c.packet_id, "UNNAMED");
  ASSERT_EQ(c.conferences.size(), 1u);
  // A title is cut to 80 characters, here from 300, and the packet ID in the next check to 8.
  EXPECT_EQ(c.conferences[0].Title, std::string(80, 'x'));
  EXPECT_EQ(Parse("\r\n\r\n\r\n\r\n1,ABCDEFGHIJKL\r\n").packet_id, "ABCDEFGH");
}

TEST(QwkControlDat, TitleTaggingAndLongLimits) {
  QwkControlOptions options;
  // The callback's result becomes the stored title. The long limits are a separate option: without
  // it the same file gives 25 characters for each of the three reply fields.
  options.tag_title = [](std::string_view title) { return "(TAG) " + std::string(title); };
  options.long_qwk_limits = true;
  const QwkControl c = Parse(kStandardControl, options);
  ASSERT_EQ(c.conferences.size(), 2u);
  EXPECT_EQ(c.conferences[0].Title, "(TAG) General Discussion");
  EXPECT_EQ(c.reply_limits, kDefaultReplyFieldLimits);
  EXPECT_EQ(c.reply_limits, (ReplyFieldLimits{35, 35, 71}));
}

TEST(QwkControlDat, FileLookupAndTable) {
  test::ScratchDir dir;
  EXPECT_FALSE(ReadControlDat(dir.path(), {}));
  test::WriteText(dir / "control.dat", kStandardControl);
  // The file was written in lower case and is still found. A directory without it gives an empty
  // result, as checked above, so the caller must test before using it.
  auto c = ReadControlDat(dir.path(), {});
  ASSERT_TRUE(c);
  EXPECT_EQ(c->packet_id, "TESTBBS");

  store::ConferenceTable table;
  store::ConfCounters counters;
  ASSERT_EQ(BuildConferenceTable(*c, table, counters), 0);
  ASSERT_EQ(table.ConfCount(), 2);
  // The table keeps the order of the file and counts from 0, so position 1 holds Private Mail,
  // whose conference number is 0.
  EXPECT_EQ(table.at(1).Title, "Private Mail");
  ASSERT_EQ(counters.size(), 4);
  EXPECT_EQ(counters.Element(2), (store::ConfCounter{1, 0, 0}));
  EXPECT_EQ(counters.Element(3), (store::ConfCounter{0, 0, 0}));
  EXPECT_EQ(counters.Element(1).Conference, store::kPersonalMailConference);
}

// ---------------------------------------------------------------------------------------
// Microsoft single-precision block numbers

TEST(QwkNdx, MicrosoftSingleValues) {
  struct Case {
    std::array<std::uint8_t, 4> bytes;
    double value;
    std::optional<std::int32_t> block;
  };
  // The last byte is the exponent and the third holds the sign and the top of the fraction. For
  // 5.0 the exponent gives 2 to the power 0x83 - 0x81 = 2, and 0x20 of 0x80 adds a quarter: 4 *
  // 1.25 = 5. An exponent byte of 0 means zero. Block numbers drop the fraction, so 1.75 gives 1,
  // and results below 1 or beyond a signed 32-bit number give no block.
  const std::vector<Case> cases = {
      {{0x00, 0x00, 0x00, 0x82}, 2.0, 2},
      {{0x00, 0x00, 0x20, 0x83}, 5.0, 5},
      {{0x00, 0x00, 0x10, 0x84}, 9.0, 9},
      {{0x00, 0x00, 0x00, 0x81}, 1.0, 1},
      {{0x00, 0x00, 0x00, 0x00}, 0.0, std::nullopt},
      {{0x00, 0x00, 0x00, 0x80}, 0.5, std::nullopt},
      {{0x00, 0x00, 0x80, 0x82}, -2.0, std::nullopt},
      {{0x00, 0x00, 0x40, 0x82}, 3.0, 3},
      {{0x00, 0x00, 0x00, 0xA0}, 2147483648.0, std::nullopt},
      {{0x00, 0x00, 0x60, 0x81}, 1.75, 1},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(MbfValue(k.bytes), k.value);
    EXPECT_EQ(NdxBlockNumber(k.bytes), k.block);
  }
  // The last value is 2 to the power 24 minus 1, which fills the whole 24-bit fraction. Beyond 2
  // to the power 24 a single can no longer hold each whole number.
  for (std::uint32_t v : {1u, 2u, 3u, 100u, 32767u, 32768u, 60001u, 1u << 20, (1u << 24) - 1}) {
    EXPECT_EQ(NdxBlockNumber(test::MbfBytes(v)), static_cast<std::int32_t>(v)) << v;
  }
}

// ---------------------------------------------------------------------------------------
// The NDX road

struct NdxRun {
  QwkIndexBuild build;
  std::vector<store::IndexEntry> entries;
};

// Runs the NDX road from memory. The entries are copied out because the index itself ends with
// this function.
NdxRun RunNdx(const QwkPacketGen& gen, const std::vector<std::uint8_t>& personal) {
  const auto messages = gen.MessagesDat();
  const auto ndx = gen.NdxFiles();
  std::vector<NdxFile> files;
  for (const auto& [conference, bytes] : ndx) {
    files.push_back({static_cast<std::int16_t>(conference), bytes});
  }
  QwkMemoryBlocks blocks(messages);
  store::MessageIndex index;
  NdxRun run;
  run.build = ReadNdxFiles(files, personal, blocks, index);
  run.entries = Entries(index);
  return run;
}

TEST(QwkNdx, PersonalRecordsMatchOnceAndTheFilesConferenceWins) {
  QwkPacketGen gen;
  QwkGenMessage a;
  a.conference = 1;
  a.number = "11";
  a.to = "TEST USER";
  const std::int32_t at_a = gen.Message(a);
  QwkGenMessage b;
  b.conference = 7;  // the header says 7, the file says 2
  b.number = "12";
  b.in_ndx = false;
  const std::int32_t at_b = gen.Message(b);
  // gen.Message returns the block number counted from 0, but an NDX record stores it counted from
  // 1, hence the + 1. An index entry holds the number counted from 0 again, so the expected
  // entries use at_a and at_b as they are.
  gen.NdxRecord(2, static_cast<std::uint32_t>(at_b) + 1);
  gen.NdxRecord(1, static_cast<std::uint32_t>(at_a) + 1);  // listed a second time

  // PERSONAL.NDX lists message a once: its first listing is personal mail, and the second
  // listing of the same message is dropped.
  NdxRun once = RunNdx(gen, gen.PersonalNdx());
  // Three listings give two messages. A repeated listing counts neither as good nor as bad, so
  // good and bad need not add up to the number of records.
  EXPECT_EQ(once.build.good, 2);
  EXPECT_EQ(once.build.bad, 0);
  EXPECT_EQ(once.entries,
            (std::vector<store::IndexEntry>{Entry(1, 11, 'D', at_a), Entry(2, 12, ' ', at_b)}));
  // Listed twice in PERSONAL.NDX: still one entry, personal mail.
  auto twice = gen.PersonalNdx();
  twice.insert(twice.end(), twice.begin(), twice.end());
  const NdxRun listed_twice = RunNdx(gen, twice);
  ASSERT_EQ(listed_twice.entries.size(), 2u);
  EXPECT_EQ(listed_twice.entries[0].MailKind, 'D');
}

TEST(QwkNdx, BadHeadersAreSkippedAndCounted) {
  QwkPacketGen gen;
  struct Case {
    std::string number;
    std::string blocks;
    bool good;
  };
  // The message number must be a whole number above 0, which rules out 0, blanks, x5 and -7. The
  // block count must be a number above 0 too, but it may run past the end of the file: 600 is
  // accepted. That leaves messages 1, 4 and 6, and six bad ones.
  const std::vector<Case> cases = {{"1", "", true},   {"0", "", false},    {"  ", "", false},
                                   {"2", "0", false}, {"3", "abc", false}, {"4", "600", true},
                                   {"x5", "", false}, {"6", "2", true},    {"-7", "", false}};
  for (const Case& k : cases) {
    QwkGenMessage m;
    m.conference = 3;
    m.number = k.number;
    m.blocks_field = k.blocks;
    gen.Message(m);
  }
  NdxRun run = RunNdx(gen, {});
  EXPECT_EQ(run.build.good, 3);
  EXPECT_EQ(run.build.bad, 6);
  std::vector<std::uint16_t> numbers;
  for (const auto& e : run.entries) numbers.push_back(e.MsgNumber);
  EXPECT_EQ(numbers, (std::vector<std::uint16_t>{1, 4, 6}));
}

TEST(QwkNdx, UnreadableBlocksEndTheirFile) {
  struct Case {
    const char* what;
    std::uint32_t stored;  // the record's value, 1-based
  };
  for (const Case& k : std::vector<Case>{{"past the end", 1000},
                                         {"zero", 0},
                                         {"negative", 0},
                                         {"end block", 0xFFFF},
                                         {"empty block", 0xEEEE}}) {
    SCOPED_TRACE(k.what);
    QwkPacketGen gen;
    QwkGenMessage m;
    m.conference = 1;
    gen.Message(m);
    std::array<std::uint8_t, 128> end{};
    end.fill(0xFF);
    std::uint32_t stored = k.stored;
    // 0xFFFF and 0xEEEE never reach the NDX file. They choose which raw block to add, and the
    // record then points at it: block 3, stored as 4 because records count from 1.
    if (k.stored == 0xFFFF) {
      gen.RawBlock(end);
      stored = 4;  // block 3, after the banner and the first message
    } else if (k.stored == 0xEEEE) {
      gen.RawBlock({});
      stored = 4;
    }
    gen.NdxRecord(1, stored);
    gen.NdxRecord(1, 2);  // never read: the file ended before it
    QwkGenMessage other;
    other.conference = 2;
    gen.Message(other);

    const auto messages = gen.MessagesDat();
    auto ndx = gen.NdxFiles();
    if (std::string(k.what) == "negative") {
      const auto minus = std::array<std::uint8_t, 4>{0, 0, 0x80, 0x82};
      // An NDX record is five bytes long, so offset 5 is the start of the second record of this
      // file. Its value is replaced by -2.0, which the generator's unsigned parameter cannot
      // express.
      std::copy(minus.begin(), minus.end(), ndx[1].begin() + 5);
    }
    std::vector<NdxFile> files = {{1, ndx[1]}, {2, ndx[2]}};
    QwkMemoryBlocks blocks(messages);
    store::MessageIndex index;
    const QwkIndexBuild build = ReadNdxFiles(files, {}, blocks, index);
    EXPECT_EQ(build.good, 2);  // the first of file 1 and the one of file 2
    // File 1 has three records: the good one, the unreadable one and one more. Reading stops at
    // the second, and both records from there on count as bad, although the third names a readable
    // message. File 2 is still read in full.
    EXPECT_EQ(build.bad, 2);
    EXPECT_EQ(Entries(index).back().Conference, 2);
  }
}

// Header blocks without text (vote records) are no messages, listed in an NDX file or met
// by the scan, and they are not bad either.
TEST(QwkNdx, HeaderOnlyRecordsAreNoMessagesOnEitherRoad) {
  test::ScratchDir dir;
  QwkPacketGen gen;
  QwkGenMessage m;
  m.conference = 1;
  gen.Message(m);
  QwkGenMessage vote = m;
  vote.status = 'V';
  // Without text the message is a header block alone, so the next header follows directly after
  // it.
  vote.text.clear();
  vote.in_ndx = false;
  const std::int32_t vote_at = gen.Message(vote);
  gen.Message(vote);
  gen.Message(m);
  gen.NdxRecord(1, static_cast<std::uint32_t>(vote_at) + 1);  // one producer lists it
  // The listed vote is dropped without being counted. The scan below meets both votes, the
  // unlisted one too, and must pass over them to reach the last message.
  NdxRun ndx = RunNdx(gen, {});
  EXPECT_EQ(ndx.build.good, 2);
  EXPECT_EQ(ndx.build.bad, 0);

  const auto messages = gen.MessagesDat();
  QwkMemoryBlocks blocks(messages);
  store::MessageIndex index;
  const QwkIndexBuild scan = ScanMessages(blocks, "", dir / kScanWorkFileName, index);
  EXPECT_EQ(scan.good, 2);
  EXPECT_EQ(scan.bad, 0);
}

// The blocks a source was asked for, in order.
class RecordingBlocks final : public QwkBlockSource {
 public:
  // Keeps a reference, so the wrapped source must outlive this object.
  explicit RecordingBlocks(QwkBlockSource& inner) : inner_(inner) {}
  std::int64_t BlockCount() const override { return inner_.BlockCount(); }
  bool Read(std::int64_t block, std::span<std::uint8_t, store::kQwkBlockSize> out) override {
    // Noted before the read, so a block that cannot be read appears in the list as well.
    asked.push_back(block);
    return inner_.Read(block, out);
  }
  std::vector<std::int64_t> asked;

 private:
  QwkBlockSource& inner_;
};

// Conferences mixed through MESSAGES.DAT are read in one pass from its start to its end,
// and the index keeps file order, then record order.
TEST(QwkNdx, MixedConferencesAreReadInOnePass) {
  const QwkPacketGen gen = QwkPacketGen::Uniform(600, 7, 0, 3, QwkPacketGen::Layout::kMixed);
  const auto messages = gen.MessagesDat();
  std::vector<NdxFile> files;
  const auto ndx = gen.NdxFiles();
  for (const auto& [conference, bytes] : ndx) {
    files.push_back({static_cast<std::int16_t>(conference), bytes});
  }
  QwkMemoryBlocks memory(messages);
  RecordingBlocks blocks(memory);
  store::MessageIndex index;
  const QwkIndexBuild build = ReadNdxFiles(files, {}, blocks, index);
  EXPECT_EQ(build.good, 600);
  // One read for each message, so a header is not fetched again once the entries are put in order.
  // The blocks are asked for in rising order even though the files list them conference by
  // conference.
  EXPECT_EQ(blocks.asked.size(), 600u);
  EXPECT_TRUE(std::is_sorted(blocks.asked.begin(), blocks.asked.end()));
  // The layout really mixes them, and each conference's entries keep the file's order.
  const std::vector<store::IndexEntry> entries = Entries(index);
  std::int16_t previous_conference = 0;
  std::int32_t previous_block = 0;
  // Conferences may not go down from one entry to the next, and within one conference the block
  // positions must rise. Together this means file order first and record order second.
  for (const store::IndexEntry& e : entries) {
    if (e.Conference == previous_conference) {
      EXPECT_GT(e.BundlePos, previous_block);
    }
    EXPECT_GE(e.Conference, previous_conference);
    previous_conference = e.Conference;
    previous_block = e.BundlePos;
  }
  // In MESSAGES.DAT the conference changes often.
  std::int32_t switches = 0;
  // One place for each 128-byte block. A 0 marks a block where no message starts, such as the
  // banner or message text.
  std::vector<std::int16_t> by_block(messages.size() / 128, 0);
  for (const store::IndexEntry& e : entries) {
    by_block[static_cast<std::size_t>(e.BundlePos)] = e.Conference;
  }
  std::int16_t last = 0;
  for (std::int16_t c : by_block) {
    // Places with 0 are passed over, so text blocks do not count as a change: 1, 0, 2, 0, 1 gives
    // three switches. A layout that kept each conference together would change just once per
    // conference, far from 50 times.
    if (c != 0 && c != last) {
      ++switches;
      last = c;
    }
  }
  EXPECT_GT(switches, 50);
}

TEST(QwkNdx, NeverMakesRoomForMoreMessagesThanBlocks) {
  QwkPacketGen gen;
  QwkGenMessage m;
  m.conference = 1;
  const std::int32_t at = gen.Message(m);
  // With the record that gen.Message writes itself, 51 records now name the same message.
  for (int i = 0; i < 50; ++i) gen.NdxRecord(1, static_cast<std::uint32_t>(at) + 1);
  NdxRun run = RunNdx(gen, {});
  // Two blocks after the banner: at most two entries. The listings all name the one
  // message, which is listed once; the others are dropped, not counted as bad.
  EXPECT_LE(run.entries.size(), 2u);
  EXPECT_EQ(run.build.good, 1);
  EXPECT_EQ(run.build.bad, 0);
  ASSERT_EQ(run.entries.size(), 1u);
  EXPECT_EQ(run.entries[0].BundlePos, at);
}

TEST(QwkNdx, AMessageListedAgainIsListedOnce) {
  QwkPacketGen gen;
  QwkGenMessage m;
  m.conference = 1;
  const std::int32_t first = gen.Message(m);
  const std::int32_t second = gen.Message(m);
  // The same message again in its own file and in another conference's.
  gen.NdxRecord(1, static_cast<std::uint32_t>(first) + 1);
  gen.NdxRecord(2, static_cast<std::uint32_t>(first) + 1);
  gen.NdxRecord(2, static_cast<std::uint32_t>(second) + 1);
  NdxRun run = RunNdx(gen, {});
  // Five records name two messages: one from each gen.Message call and the three added above. The
  // three repeats are dropped, whether they come from the same file or from another conference's.
  EXPECT_EQ(run.build.good, 2);
  EXPECT_EQ(run.build.bad, 0);
  ASSERT_EQ(run.entries.size(), 2u);
  EXPECT_EQ(run.entries[0].BundlePos, first);
  EXPECT_EQ(run.entries[1].BundlePos, second);
}

// ---------------------------------------------------------------------------------------
// The scan road

TEST(QwkScan, FindsPersonalMailWithoutRegardToCaseAndCleansUp) {
  test::ScratchDir dir;
  QwkPacketGen gen("Test User");
  QwkGenMessage a;
  a.conference = 4;
  a.number = "21";
  a.to = "test USER";
  // 300 characters fill two blocks and part of a third, so the next header lies four blocks
  // further on. The scan finds it only by following the count in the header.
  a.text = std::string(300, 'a');  // three text blocks
  const std::int32_t at_a = gen.Message(a);
  QwkGenMessage b;
  b.conference = 5;
  b.number = "22";
  b.to = "Someone Else";
  const std::int32_t at_b = gen.Message(b);
  QwkGenMessage c;
  c.conference = 5;
  c.number = "23";
  c.to = "ABCDEFGHIJKLMNOPQRSTUVWXY";  // 25 characters: the start of a longer name
  const std::int32_t at_c = gen.Message(c);
  const auto messages = gen.MessagesDat();
  QwkMemoryBlocks blocks(messages);
  store::MessageIndex index;
  QwkIndexBuild build = ScanMessages(blocks, "TEST USER", dir / kScanWorkFileName, index);
  EXPECT_EQ(build.good, 3);
  EXPECT_EQ(build.bad, 0);
  EXPECT_TRUE(build.failure.empty());
  EXPECT_EQ(Entries(index),
            (std::vector<store::IndexEntry>{Entry(4, 21, 'D', at_a), Entry(5, 22, ' ', at_b),
                                            Entry(5, 23, ' ', at_c)}));
  EXPECT_FALSE(fs::exists(dir / kScanWorkFileName));

  // The same index is used again and holds just the result of the second scan: entry 1 is no
  // longer personal. The To field of message 23 is full at 25 characters, so it is compared with
  // the first 25 of the user's name and matches.
  build =
      ScanMessages(blocks, "ABCDEFGHIJKLMNOPQRSTUVWXYZ AND MORE", dir / kScanWorkFileName, index);
  EXPECT_EQ(Entries(index)[2].MailKind, 'D');
  EXPECT_EQ(Entries(index)[0].MailKind, ' ');
}

TEST(QwkScan, BlockCountsDecideWhereTheNextHeaderIs) {
  test::ScratchDir dir;
  QwkPacketGen gen;
  auto add = [&gen](std::string number, std::string blocks) {
    QwkGenMessage m;
    m.conference = 1;
    m.number = std::move(number);
    m.blocks_field = std::move(blocks);
    m.text = "x";  // one text block
    return gen.Message(m);
  };
  add("1", "");
  add("2", "0");    // passed over by one block: its text block follows (count 0 as well)
  add("3", "abc");  // the same
  add("0", "");     // bad, its text skipped by its count
  const std::int32_t at_5 = add("5", "");
  add("6", "600");  // a message; the count runs past the end and ends the scan
  add("7", "");
  // The headers lie in blocks 1, 3, 5, 7, 9, 11 and 13. From block 3 the scan steps on one block
  // at a time through 4, 5 and 6, because none of these gives a usable count. The header in block
  // 7 has number 0 and is counted as bad, but its count still leads to block 9. The 600 in block
  // 11 points past the end, so block 13 is never reached.
  const auto messages = gen.MessagesDat();
  QwkMemoryBlocks blocks(messages);
  store::MessageIndex index;
  const QwkIndexBuild build = ScanMessages(blocks, "", dir / kScanWorkFileName, index);
  EXPECT_EQ(build.bad, 1);
  std::vector<std::uint16_t> numbers;
  for (const auto& e : Entries(index)) numbers.push_back(e.MsgNumber);
  EXPECT_EQ(numbers, (std::vector<std::uint16_t>{1, 5, 6}));
  EXPECT_EQ(Entries(index)[1].BundlePos, at_5);
}

TEST(QwkScan, StopsAtTheEndBlockAndReportsAWorkFileItCannotWrite) {
  test::ScratchDir dir;
  QwkPacketGen gen;
  gen.Message({});
  std::array<std::uint8_t, 128> end{};
  end.fill(0xFF);
  gen.RawBlock(end);
  gen.Message({});
  const auto messages = gen.MessagesDat();
  QwkMemoryBlocks blocks(messages);
  store::MessageIndex index;
  // A block filled with 0xFF ends the scan, so the message behind it is not found.
  EXPECT_EQ(ScanMessages(blocks, "", dir / kScanWorkFileName, index).good, 1);

  const QwkIndexBuild failed = ScanMessages(blocks, "", dir / "missing" / kScanWorkFileName, index);
  EXPECT_EQ(failed.good, 0);
  EXPECT_NE(failed.failure.find("Cannot create temp$.grp"), std::string::npos) << failed.failure;
  // The index held one entry from the scan before. A scan that cannot create its work file leaves
  // it empty, so old entries cannot pass for a result.
  EXPECT_EQ(index.MsgCount(), 0);
}

TEST(QwkScan, FileBlocksReadWindowsAndShortFiles) {
  test::ScratchDir dir;
  // The 50 bytes after the last whole block do not make a block: both sources report 700, numbered
  // 0 to 699.
  std::vector<std::uint8_t> bytes(128 * 700 + 50);
  // Each byte holds its block number modulo 256, so block 600 is filled with 88.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i / 128);
  test::WriteBytes(dir / "m.dat", bytes);
  QwkFileBlocks file(dir / "m.dat");
  QwkMemoryBlocks memory(bytes);
  ASSERT_TRUE(file.is_open());
  EXPECT_EQ(file.BlockCount(), 700);
  EXPECT_EQ(memory.BlockCount(), 700);
  std::array<std::uint8_t, 128> a{}, b{};
  // The order runs forward, goes back from 699 to 3 and jumps ahead again, as blocks may be asked
  // for in any order.
  for (std::int64_t block : {0, 1, 511, 512, 699, 3, 600}) {
    ASSERT_TRUE(file.Read(block, a));
    ASSERT_TRUE(memory.Read(block, b));
    EXPECT_EQ(a, b) << block;
  }
  EXPECT_FALSE(file.Read(700, a));
  EXPECT_FALSE(file.Read(-1, a));
  EXPECT_FALSE(QwkFileBlocks(dir / "absent").is_open());
}

// ---------------------------------------------------------------------------------------
// The whole index import

struct Opened {
  store::MessageBundle bundle;
  QwkImport import;
};

// The result goes out through a parameter because ASSERT_EQ needs a function that returns void. A
// failure there leaves just this helper, and the calling test goes on.
void OpenPacket(const fs::path& dir, Opened& o, bool scan = false) {
  ASSERT_EQ(o.bundle.Open(store::BundleFamily::kQwk, dir, false), 0);
  QwkImportOptions options;
  options.scan_qwk = scan;
  o.import = ImportQwkPacket(dir, o.bundle, options);
}

TEST(QwkImport, ChoosesTheRoad) {
  test::ScratchDir dir;
  QwkPacketGen gen;
  gen.Conference(1, "One");
  gen.Conference(2, "Two");
  QwkGenMessage m;
  m.conference = 1;
  gen.Message(m);
  m.conference = 2;
  m.to = "TEST USER";
  gen.Message(m);
  gen.Message(m);
  gen.Write(dir.path());

  {
    Opened o;
    OpenPacket(dir.path(), o);
    EXPECT_EQ(o.import.report.source, QwkIndexSource::kNdxFiles);
    // The two messages to TEST USER count under -1 and under conference 2, so three messages give
    // counts that add up to five.
    EXPECT_EQ(Totals(o.import.counters),
              (std::map<std::int32_t, std::int32_t>{{-1, 2}, {1, 1}, {2, 2}}));
  }
  {
    // -SI: the NDX files are not read (an NDX file listing nothing would give no mail).
    test::WriteText(dir / "002.NDX", "");
    // The emptied files stay in the directory for the next block, where they make the NDX road
    // find nothing. The order of these blocks therefore matters.
    test::WriteText(dir / "001.NDX", "");
    Opened o;
    OpenPacket(dir.path(), o, /*scan=*/true);
    EXPECT_EQ(o.import.report.source, QwkIndexSource::kScan);
    EXPECT_FALSE(o.import.report.scanned_after_ndx);
    EXPECT_EQ(o.import.report.total, 3);
    EXPECT_EQ(Totals(o.import.counters)[-1], 2);
  }
  {
    // Without -SI, NDX files that give no message make the scan run as well.
    Opened o;
    OpenPacket(dir.path(), o);
    EXPECT_EQ(o.import.report.source, QwkIndexSource::kScan);
    EXPECT_TRUE(o.import.report.scanned_after_ndx);
    EXPECT_EQ(o.import.report.total, 3);
  }
  {
    // PERSONAL.NDX alone is no index of the conferences.
    fs::remove(dir / "001.NDX");
    fs::remove(dir / "002.NDX");
    Opened o;
    OpenPacket(dir.path(), o);
    EXPECT_EQ(o.import.report.source, QwkIndexSource::kScan);
    EXPECT_EQ(o.import.report.total, 3);
  }
  {
    // No bundle: no scan, the message base is missing.
    store::MessageBundle closed;
    store::MessageIndex index;
    store::ConfCounters counters;
    // The bundle was never opened. The import must then report the missing message base rather
    // than an empty packet, and leave the index empty.
    const QwkIndexReport r = ImportQwkIndex(dir.path(), closed, {}, index, counters);
    EXPECT_EQ(r.source, QwkIndexSource::kNone);
    EXPECT_TRUE(r.message_base_missing);
    EXPECT_EQ(index.MsgCount(), 0);
  }
}

TEST(QwkImport, NdxFilesMissingMessagesAreCheckedAgainstAScan) {
  test::ScratchDir dir;
  QwkPacketGen gen;
  gen.Conference(1, "One");
  for (int i = 0; i < 4; ++i) {
    QwkGenMessage m;
    m.conference = 1;
    m.in_ndx = i == 0;
    gen.Message(m);
  }
  gen.NdxRecord(1, 5000);  // past the end
  gen.Write(dir.path());
  Opened o;
  OpenPacket(dir.path(), o);
  // The NDX road finds one message and one bad record, the scan finds four messages and none bad.
  // The scan's result replaces the other, so the bad record is gone from the report as well.
  EXPECT_TRUE(o.import.report.scanned_after_ndx);
  EXPECT_EQ(o.import.report.total, 4);
  EXPECT_EQ(o.import.report.bad, 0);

  // A damaged header found by both roads: the NDX reading stays, its bad message counted.
  test::ScratchDir dir2;
  QwkPacketGen gen2;
  gen2.Conference(1, "One");
  QwkGenMessage good;
  good.conference = 1;
  gen2.Message(good);
  QwkGenMessage damaged = good;
  damaged.number = "0";
  gen2.Message(damaged);
  gen2.Write(dir2.path());
  Opened o2;
  OpenPacket(dir2.path(), o2);
  EXPECT_EQ(o2.import.report.source, QwkIndexSource::kNdxFiles);
  // Both roads see one good message and one damaged header here. The scan has nothing to add, so
  // the flag stays false and the source remains the NDX files.
  EXPECT_FALSE(o2.import.report.scanned_after_ndx);
  EXPECT_EQ(o2.import.report.total, 1);
  EXPECT_EQ(o2.import.report.bad, 1);
}

// Records what the warning window was given.
class RecordingView final : public session::ReportView {
 public:
  // The prefixes tell notices and window titles apart from body lines, as all three go into one
  // list in the order they arrive.
  void Notice(const std::string& text, int) override { lines.push_back("notice: " + text); }
  void Open(const session::ReportWindow& w) override { lines.push_back("title: " + w.title); }
  void Line(int, const std::string& text) override { lines.push_back(text); }
  // Returns at once, so a report that waits for a key does not hold up the test.
  void WaitKey() override {}
  void ClearBody() override {}
  void Close() override {}
  void Speak(const std::string&) override {}
  std::vector<std::string> lines;
};

TEST(QwkImport, LogLinesAndWarning60) {
  test::ScratchDir dir;
  QwkIndexReport report;
  report.total = 12;
  EXPECT_EQ(QwkImportLogLines(report), (std::vector<std::string>{"TOTAL MSGS: 12"}));
  report.bad = 3;
  report.scanned_after_ndx = true;
  // The note about the scan comes before the total, and the line for bad messages appears just
  // when there are some.
  EXPECT_EQ(QwkImportLogLines(report),
            (std::vector<std::string>{"NDX FILES : MISSING MESSAGES, MESSAGES.DAT SCANNED",
                                      "TOTAL MSGS: 12", "BAD MSGS  : 3"}));

  // A fixed clock makes the time at the start of each log line predictable: 09:05.
  session::ActivityLog log([] { return platform::DateTime{2026, 1, 11, 9, 5, 0}; });
  ASSERT_TRUE(log.Open((dir / "poread.log").string(), "Test", {}));
  RecordingView view;
  session::ReportSettings settings;
  settings.poert_file = std::string(POREAD_SOURCE_DIR) + "/data/POERT.DAT";
  report.scanned_after_ndx = false;
  ReportQwkImport(report, log, view, settings, "BBS.QWK", "Some BBS");
  log.Stop();
  const std::string text = test::ReadText(dir / "poread.log");
  EXPECT_NE(text.find("09:05 TOTAL MSGS: 12\n09:05 BAD MSGS  : 3\n"), std::string::npos) << text;
  ASSERT_GE(view.lines.size(), 2u);
  EXPECT_NE(view.lines[0].find("60"), std::string::npos) << view.lines[0];
  EXPECT_EQ(view.lines[1], "While reading the packet BBS.QWK from Some BBS,");
  EXPECT_EQ(view.lines[2], "3 messages had damaged headers and were left out.");

  RecordingView quiet;
  report.bad = 0;
  // Without bad messages no window is opened and nothing is shown, not even a notice.
  ReportQwkImport(report, log, quiet, settings, "BBS.QWK", "Some BBS");
  EXPECT_TRUE(quiet.lines.empty());
}

TEST(QwkImport, StateSurvivesReopeningThroughMailFdx) {
  test::ScratchDir dir;
  QwkPacketGen gen;
  gen.Conference(1, "One");
  gen.Conference(2, "Two");
  for (int i = 0; i < 6; ++i) {
    QwkGenMessage m;
    // Conferences alternate, so messages 100, 102 and 104 are in conference 1 and the others in
    // conference 2. By the NDX files entries 1 to 3 are conference 1, and entry 6 is message 105.
    m.conference = 1 + i % 2;
    m.number = std::to_string(100 + i);
    gen.Message(m);
  }
  gen.Write(dir.path());
  std::vector<store::IndexEntry> before;
  {
    Opened o;
    OpenPacket(dir.path(), o);
    store::MessageIndex& index = o.import.index;
    store::IndexEntry e;
    index.Get(1, e);
    e.Status = store::stRead | store::stReplied;
    // Get fills a copy, so a change reaches the index only through Put. The same variable serves
    // for each entry in turn and is filled again before it is changed.
    index.Put(1, e);
    index.Get(2, e);
    e.Status = store::stRead;
    e.Marks = store::mkKilled;
    index.Put(2, e);
    index.Get(6, e);
    e.Marks = store::mkTagged;
    index.Put(6, e);
    before = Entries(index);
    ASSERT_EQ(store::SaveMailFdx(index, dir.path()), 0);
  }
  // MESSAGES.DAT is not read again: a reopened packet keeps its index even without it.
  fs::remove(dir / "MESSAGES.DAT");
  test::WriteBytes(dir / "MESSAGES.DAT", {});
  Opened o;
  OpenPacket(dir.path(), o);
  EXPECT_EQ(o.import.report.source, QwkIndexSource::kMailFdx);
  EXPECT_TRUE(o.import.report.any_read);
  // Compared with the entries as they were just before saving, so order, positions, status and
  // marks must all come back.
  EXPECT_EQ(Entries(o.import.index), before);
  // The NDX files list conference 1 first: entries 1 and 2 are both of conference 1.
  EXPECT_EQ(o.import.counters.Get(1), (store::ConfTotals{3, 2}));
  EXPECT_EQ(o.import.counters.Get(2), (store::ConfTotals{3, 0}));

  // A damaged MAIL.FDX costs the marks, not the messages.
  fs::remove(dir / "MAIL.FDX");
  // Puts back the MESSAGES.DAT that was emptied above. Without it no road could rebuild the index.
  gen.Write(dir.path());
  test::WriteText(dir / "MAIL.FDX", "not an index");
  Opened rebuilt;
  OpenPacket(dir.path(), rebuilt);
  EXPECT_TRUE(rebuilt.import.report.mail_fdx_rejected);
  EXPECT_EQ(rebuilt.import.report.source, QwkIndexSource::kNdxFiles);
  EXPECT_EQ(rebuilt.import.report.total, 6);
}

TEST(QwkImport, MoreThan32767Messages) {
  test::ScratchDir dir;
  // Above 32767, the largest signed 16-bit number, so a counter or message number kept in such a
  // type would turn negative. One message in 1000 is personal, which gives 40.
  constexpr std::int32_t kMessages = 40000;
  QwkPacketGen gen = QwkPacketGen::Uniform(kMessages, 3, /*personal_every=*/1000);
  gen.Write(dir.path());
  for (bool scan : {false, true}) {
    SCOPED_TRACE(scan ? "scan" : "ndx");
    Opened o;
    OpenPacket(dir.path(), o, scan);
    EXPECT_EQ(o.import.report.total, kMessages);
    EXPECT_EQ(o.import.report.bad, 0);
    const auto totals = Totals(o.import.counters);
    EXPECT_EQ(totals.at(-1), 40);
    EXPECT_EQ(totals.at(1) + totals.at(2) + totals.at(3), kMessages);
    store::IndexEntry last;
    o.import.index.Get(kMessages, last);
    EXPECT_EQ(last.MsgNumber, kMessages);
    EXPECT_EQ(last.Conference, 3);
  }
  {
    Opened o;
    OpenPacket(dir.path(), o);
    // Saved only after the loop, since an opening with the default options takes MAIL.FDX when
    // there is one, as the reopening below shows.
    ASSERT_EQ(store::SaveMailFdx(o.import.index, dir.path()), 0);
  }
  Opened reopened;
  OpenPacket(dir.path(), reopened);
  EXPECT_EQ(reopened.import.report.source, QwkIndexSource::kMailFdx);
  EXPECT_EQ(reopened.import.report.total, kMessages);
}

// ---------------------------------------------------------------------------------------
// BULLETIN.LST

TEST(QwkBulletins, ListsTheBulletinFiles) {
  test::ScratchDir dir;
  // With no bulletin files the count is 0 and no list is written.
  EXPECT_EQ(BuildBulletinList(dir.path()), 0);
  EXPECT_FALSE(fs::exists(dir / kBulletinListName));

  test::WriteText(dir / "BLT-2", "two");
  test::WriteText(dir / "blt-1.txt", "one");
  test::WriteText(dir / "BULLETIN.TXT", "not one");
  test::WriteText(dir / "bulletin.lst", "old list\n");
  EXPECT_EQ(BuildBulletinList(dir.path()), 2);
  // Names are sorted without regard to case: by character code BLT-2 would come before blt-1.txt.
  // BULLETIN.TXT is left out, as its name does not begin with BLT-.
  EXPECT_EQ(test::ReadText(dir / "bulletin.lst"), "blt-1.txt\nBLT-2\n");
  // The old list was replaced under its existing lower-case name, so no second list stands beside
  // it on a file system that tells case apart.
  EXPECT_FALSE(fs::exists(dir / kBulletinListName));
}

// A packet of a current Synchronet system: the same per-conference counts by both roads
// (its vote records are no messages), its conferences described by TOREADER.EXT, and
// HEADERS.DAT read.
TEST(QwkImport, SynchronetStylePacketReadsAlikeOnBothRoads) {
  test::ScratchDir dir;
  QwkPacketGen gen;
  const test::SynchronetFacts facts = test::BuildSynchronetPacket(gen, 30);
  gen.Write(dir.path());
  ASSERT_EQ(facts.votes, 3);
  std::map<std::int32_t, std::int32_t> expected = facts.per_conference;
  expected[-1] = 1;  // the e-mail to the user
  std::int32_t total = 0;
  // The -1 entry is not added in, because personal mail is already counted in its own conference.
  for (const auto& [conference, count] : facts.per_conference) total += count;

  for (const bool scan : {false, true}) {
    SCOPED_TRACE(scan ? "scan" : "NDX files");
    Opened o;
    OpenPacket(dir.path(), o, scan);
    EXPECT_EQ(o.import.report.source, scan ? QwkIndexSource::kScan : QwkIndexSource::kNdxFiles);
    EXPECT_EQ(o.import.report.total, total);
    EXPECT_EQ(o.import.report.bad, 0);
    EXPECT_EQ(Totals(o.import.counters), expected);
    EXPECT_EQ(o.import.alias, "Tester");
    EXPECT_TRUE(o.import.qwke);
    const auto at = o.import.conferences.Find(1002);
    // Find gives a position in the table, if there is one, and not a record. It must be checked
    // before it is used with at().
    ASSERT_TRUE(at.has_value());
    const store::ConferenceRec& tech = o.import.conferences.at(*at);
    EXPECT_EQ(tech.AN, store::anPrivateOnly | store::anPublicOnly);  // read-only
    EXPECT_EQ(tech.ExtraText, kForcedAreaText);
    ASSERT_NE(o.import.long_headers.Find(facts.long_names_block), nullptr);
    EXPECT_EQ(o.import.long_headers.Find(facts.long_names_block)->From, test::kSyncLongFrom);
    EXPECT_EQ(o.import.long_headers.CharsetOf(facts.utf8_block), store::TextCharset::kUtf8);
  }
}

// ---------------------------------------------------------------------------------------
// HEADERS.DAT

TEST(QwkLongHeaders, LengthenOnlyTextsTheyAgreeWith) {
  const std::string text =
      "[80]\r\nSubject: (R) A subject longer than twenty-five\r\nTo: Somebody With A Long Name "
      "Here\r\n"
      "From: Other\r\n[100]\r\nsubject: Second\r\n[90]\r\nSubject: not a whole block\r\n"
      "[zz]\r\nSubject: not hexadecimal\r\n";
  const store::QwkLongHeaders headers = store::QwkLongHeaders::Parse(Bytes(text));
  // Section names are hexadecimal byte offsets into MESSAGES.DAT: 0x80 is 128, block 1, and 0x100
  // is 256, block 2. 0x90 is 144, which is no multiple of 128, so that section is dropped, as is
  // zz.
  EXPECT_EQ(headers.size(), 2u);
  ASSERT_NE(headers.Find(2), nullptr);
  EXPECT_EQ(headers.Find(2)->Subject, "Second");
  // With a limit of two blocks only blocks 0 and 1 exist, so the section for block 2 is dropped as
  // well.
  EXPECT_EQ(store::QwkLongHeaders::Parse(Bytes(text), 2).size(), 1u);

  store::MsgHeader h;
  h.Subject = "Re:  A subject longer than";  // as the block's 25 characters convert
  h.To = "Somebody With A Long Name";
  h.From = "Someone";
  headers.Apply(1, h);
  // The long subject gets the same change of (R) to Re: before it is compared, or it would not
  // begin with the short text. A field is replaced just when the long text begins with what the
  // header already holds.
  EXPECT_EQ(h.Subject, "Re:  A subject longer than twenty-five");
  EXPECT_EQ(h.To, "Somebody With A Long Name Here");
  EXPECT_EQ(h.From, "Someone");  // "Other" does not begin with it
}

// What is wrong with a damaged packet is said file by file.
TEST(QwkPacketFaults, NameTheFileAndWhatWasExpected) {
  const std::string head =
      "BBS\r\nCity\r\nPhone\r\nSysop\r\n1,ID\r\ndate\r\nUser\r\n\r\n0\r\n0\r\n";
  const struct {
    std::string control;
    std::vector<std::string> faults;
  } cases[] = {
      {head + "1\r\n0\r\nMain\r\n1\r\nOther\r\n", {}},
      {"", {"CONTROL.DAT is empty: the BBS, the user and the conferences were expected"}},
      {"BBS\r\nCity\r\nPhone\r\n",
       {"CONTROL.DAT ends after line 3: at least 11 lines (BBS, user, conference count) were "
        "expected"}},
      {head + "-5\r\n",
       {"CONTROL.DAT: line 11 should give the highest conference number (0 or more) but reads "
        "\"-5\""}},
      {head + "3\r\n0\r\nMain\r\n",
       {"CONTROL.DAT lists 1 of the 4 conferences its line 11 claims"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Parse(c.control).faults, c.faults) << c.control;
  }
  QwkIndexReport none;
  EXPECT_EQ(QwkPacketFaults({}, false, 0, none),
            std::vector<std::string>{"MESSAGES.DAT is missing: the packet holds no message text"});
  // Faults already found in CONTROL.DAT are passed in and come first. A block count of 1 is the
  // banner alone, and a count of 5 in the next check leaves four blocks after it.
  EXPECT_EQ(QwkPacketFaults({"x"}, true, 1, none),
            (std::vector<std::string>{"x",
                                      "MESSAGES.DAT holds no message: a banner block and "
                                      "128-byte message blocks were expected"}));
  EXPECT_EQ(QwkPacketFaults({}, true, 5, none),
            std::vector<std::string>{"MESSAGES.DAT has 4 blocks after its banner but no readable "
                                     "message header (a message number and a block count were "
                                     "expected)"});
  QwkIndexReport some;
  some.total = 3;
  // One readable message is enough: with a total above 0 nothing is said about MESSAGES.DAT.
  EXPECT_TRUE(QwkPacketFaults({}, true, 5, some).empty());
}

// ---------------------------------------------------------------------------------------
// Real packets from other programs

struct FixturePacket {
  const char* path;                             // under qwk/
  std::map<std::int32_t, std::int32_t> totals;  // by conference; -1 is personal mail
  // The conferences that CONTROL.DAT lists, with mail or without, so it can be larger than the
  // number of conferences in the totals.
  std::int32_t conferences;
};

class QwkFixtures : public ::testing::TestWithParam<FixturePacket> {};

// Unpacks (or copies) a fixture packet into `dir`.
::testing::AssertionResult Unpack(const fs::path& source, const fs::path& dir) {
  // A fixture may be a plain directory of files instead of an archive. It is copied, as the tests
  // write MAIL.FDX into the directory they open.
  if (fs::is_directory(source)) {
    for (const auto& e : fs::directory_iterator(source))
      fs::copy_file(e.path(), dir / e.path().filename());
    return ::testing::AssertionSuccess();
  }
  platform::ZipArchive zip;
  if (int status = zip.Open(source); status != platform::kZipOk) {
    // Returned rather than asserted here, so the caller decides whether a failure is an error or,
    // as with the corrupt packet, the expected result.
    return ::testing::AssertionFailure() << platform::StatusText(status);
  }
  zip.SetOutputPath(dir);
  if (int status = zip.Extract({"*.*"}); status != platform::kZipOk) {
    return ::testing::AssertionFailure() << platform::StatusText(status);
  }
  return ::testing::AssertionSuccess();
}

TEST_P(QwkFixtures, OpensWithTheTotalsOfItsReadmeAndKeepsThemThroughMailFdx) {
  const fs::path fixtures = test::SharedFixtures();
  if (fixtures.empty()) GTEST_SKIP() << "the shared fixture folder is absent";
  const FixturePacket& p = GetParam();
  test::ScratchDir dir;
  ASSERT_TRUE(Unpack(fixtures / "qwk" / p.path, dir.path()));

  std::vector<store::IndexEntry> entries;
  {
    Opened o;
    OpenPacket(dir.path(), o);
    ASSERT_TRUE(o.import.control);
    EXPECT_EQ(o.import.control->faults, std::vector<std::string>{});
    EXPECT_EQ(o.import.conferences.ConfCount(), p.conferences);
    EXPECT_EQ(Totals(o.import.counters), p.totals);
    EXPECT_EQ(o.import.report.bad, 0);
    store::MessageIndex& index = o.import.index;
    store::IndexEntry e;
    index.Get(1, e);
    e.Status = store::stRead;
    e.Marks = store::mkTagged;
    index.Put(1, e);
    index.Get(index.MsgCount(), e);
    // Some packets hold a single message, so the first and the last entry can be the same one.
    // Adding the mark rather than setting it keeps the tag given above.
    e.Marks |= store::mkKilled;
    index.Put(index.MsgCount(), e);
    entries = Entries(index);
    ASSERT_EQ(store::SaveMailFdx(index, dir.path()), 0);
  }
  Opened o;
  OpenPacket(dir.path(), o);
  EXPECT_EQ(o.import.report.source, QwkIndexSource::kMailFdx);
  EXPECT_EQ(Totals(o.import.counters), p.totals);
  EXPECT_EQ(Entries(o.import.index), entries);
  EXPECT_TRUE(o.import.report.any_read);
}

INSTANTIATE_TEST_SUITE_P(
    Packets, QwkFixtures,
    ::testing::Values(FixturePacket{"vision3/TESTBBS.QWK", {{1, 1}}, 2},
                      FixturePacket{"vision3/VISION3.QWK", {{1, 2}, {-1, 1}}, 2},
                      FixturePacket{"pcboard", {{0, 1}}, 1},
                      FixturePacket{"qwkgen/DEMO1.QWK", {{0, 1}}, 1},
                      FixturePacket{"qwkgen/ANSI_DEMO.QWK", {{0, 1}}, 1},
                      FixturePacket{"qwkgen/MULTICNF.QWK", {{0, 1}, {1, 2}, {-1, 1}}, 2}));

TEST(QwkFixtureDetails, LongSubjectAndDescription) {
  const fs::path fixtures = test::SharedFixtures();
  if (fixtures.empty()) GTEST_SKIP() << "the shared fixture folder is absent";
  test::ScratchDir dir;
  ASSERT_TRUE(Unpack(fixtures / "qwk/vision3/TESTBBS.QWK", dir.path()));
  Opened o;
  OpenPacket(dir.path(), o);
  ASSERT_TRUE(o.import.control);
  EXPECT_EQ(o.import.control->packet_id, "TESTBBS");
  EXPECT_EQ(o.import.control->auto_bulletins, (std::vector<std::string>{"HELLO", "NEWS"}));
  store::IndexEntry e;
  o.import.index.Get(1, e);
  store::MsgHeader h;
  // An index entry alone leads back to the message: its conference, number and block position are
  // what the bundle needs to read the header.
  ASSERT_TRUE(o.bundle.ReadHeader(e.Conference, e.MsgNumber, e.BundlePos, h).ok());
  EXPECT_EQ(h.Subject, "This is a very long subje");
  // The header block holds just the first 25 characters of the subject. HEADERS.DAT is looked up
  // by the same block position and supplies the rest.
  o.import.long_headers.Apply(e.BundlePos, h);
  EXPECT_EQ(h.Subject, "This is a very long subject!!!");

  test::ScratchDir pcb;
  ASSERT_TRUE(Unpack(fixtures / "qwk/pcboard", pcb.path()));
  Opened p;
  OpenPacket(pcb.path(), p);
  ASSERT_TRUE(p.import.control);
  EXPECT_EQ(p.import.control->sysop_name, "Sysop");
  EXPECT_EQ(p.import.control->packet_id, "UNNAMED");
  EXPECT_EQ(p.import.control->auto_bulletins, (std::vector<std::string>{"WELCOME", "NEWS"}));
  EXPECT_EQ(p.import.control->bbs_name.substr(0, 2), "\xAE\xAE");
}

TEST(QwkFixtureDetails, TheCorruptPacketIsRefusedWithAClearMessage) {
  const fs::path fixtures = test::SharedFixtures();
  if (fixtures.empty()) GTEST_SKIP() << "the shared fixture folder is absent";
  test::ScratchDir dir;
  const ::testing::AssertionResult unpacked =
      Unpack(fixtures / "qwk/corrupt/zlib-in-deflate.qwk", dir.path());
  ASSERT_FALSE(unpacked);
  // The failure must carry a text for the user, and a message made of spaces alone would not do.
  EXPECT_NE(std::string(unpacked.message()).find_first_not_of(' '), std::string::npos);
  // Whatever came out opens as a packet without a control file and without mail.
  store::MessageBundle bundle;
  // Opened directly and without a check, because OpenPacket would demand that the bundle opens,
  // and this directory has no message base.
  bundle.Open(store::BundleFamily::kQwk, dir.path(), false);
  const QwkImport import = ImportQwkPacket(dir.path(), bundle, {});
  EXPECT_FALSE(import.control);
  EXPECT_TRUE(import.report.message_base_missing);
}

}  // namespace
}  // namespace poread::intake
