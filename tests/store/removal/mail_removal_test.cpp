/*
 * Checks that removing killed messages from a mail packet rewrites its files correctly, and that a
 * removal that fails leaves the mail as it was. The fixtures build a small QWK or OPP packet on
 * disk, set kill marks in its index and hand the packet and its directory to RemoveKilledMessages.
 * The tests then read the files back and compare them with bytes taken beforehand, and look at the
 * packet's index and counters, which have to follow the files. Places in the index change with a
 * removal, so old bytes have to be collected first.
 */
#include "store/removal/mail_removal.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "platform/data/crc.h"
#include "platform/os/dos_files.h"
#include "store/list_fixture.h"
#include "store/messages/mail_fdx.h"

namespace poread::store {
namespace {

namespace fs = std::filesystem;
using testing::FixtureMessage;
using testing::ListFixture;
using Bytes = std::vector<std::uint8_t>;

// Makes writes that would grow a file beyond `bytes` fail, as a full disk does.
class FileSizeLimit {
 public:
  // SIGXFSZ is ignored first, because its default action would end the test process; with it
  // ignored, a write past the limit fails with EFBIG instead. Only the soft limit is lowered: the
  // hard limit stays, so the destructor can raise the soft one again without special rights.
  explicit FileSizeLimit(rlim_t bytes) {
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

// The files of a directory and their bytes.
std::map<std::string, Bytes> Snapshot(const fs::path& dir) {
  std::map<std::string, Bytes> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file()) files[e.path().filename().string()] = test::ReadBytes(e.path());
  }
  return files;
}

// The raw bytes of message `n` of the index (QWK: its header and text blocks).
Bytes QwkMessageBytes(const fs::path& dir, const Packet& packet, std::int32_t n) {
  IndexEntry e;
  packet.index.Get(n, e);
  const Bytes all = test::ReadBytes(dir / "MESSAGES.DAT");
  const auto at = static_cast<std::size_t>(e.BundlePos) * 128;
  // The six characters at offset 116 of the header hold the block count as text, the header block
  // included. stoi stops at the padding blanks, so "3     " gives 3 and the message covers 384
  // bytes; a field with no digits makes it throw.
  const int blocks = std::stoi(std::string(all.begin() + static_cast<std::ptrdiff_t>(at) + 116,
                                           all.begin() + static_cast<std::ptrdiff_t>(at) + 122));
  return Bytes(all.begin() + static_cast<std::ptrdiff_t>(at),
               all.begin() + static_cast<std::ptrdiff_t>(at + blocks * 128u));
}

// The texts grow by 40 characters a message, so the messages take different numbers of blocks:
// message 1 has 50 characters and fits one text block, message 10 has 411 and needs four. A
// message copied with the wrong length or from the wrong place therefore shows. Message 4 is
// tagged and message 5 is read, which lets a test see whether such state moves with its message.
std::vector<FixtureMessage> TenMessages() {
  std::vector<FixtureMessage> messages;
  for (int i = 1; i <= 10; ++i) {
    FixtureMessage m;
    m.conference = static_cast<std::int16_t>(i % 3);
    m.number = static_cast<std::uint16_t>(100 + i);
    m.text =
        "Message " + std::to_string(i) + " " + std::string(static_cast<std::size_t>(i * 40), 'x');
    if (i == 4) m.marks = mkTagged;
    m.status = i == 5 ? stRead : 0;
    messages.push_back(m);
  }
  return messages;
}

class QwkRemoval : public ::testing::Test {
 protected:
  void SetUp() override {
    f.Conferences({{0, "Main"}, {1, "One"}, {2, "Two"}});
    f.Messages(TenMessages());
    // Only the presence of these two files matters: a removal has to delete them, and without them
    // the checks that they are gone would prove nothing.
    test::WriteText(f.dir() / "001.NDX", "old");
    test::WriteText(f.dir() / "1.mhi", "old list");
  }
  void Kill(std::initializer_list<std::int32_t> entries) {
    for (std::int32_t n : entries) {
      IndexEntry e = f.Entry(n);
      e.Marks |= mkKilled;
      f.packet().index.Put(n, e);
    }
  }
  ListFixture f;
};

TEST_F(QwkRemoval, KeepsEveryOtherMessageByteForByte) {
  std::vector<Bytes> before;
  for (std::int32_t n = 1; n <= 10; ++n) before.push_back(QwkMessageBytes(f.dir(), f.packet(), n));
  const std::vector<std::int32_t> kept = {1, 2, 4, 5, 6, 8, 10};
  Kill({3, 7, 9});
  std::vector<std::string> progress;
  const RemovalResult r = RemoveKilledMessages(
      f.packet(), f.dir(), [&progress](std::string_view line) { progress.emplace_back(line); });
  ASSERT_TRUE(r.ok) << r.stage << "/" << r.code;
  EXPECT_EQ(r.removed, 3);
  EXPECT_EQ(progress,
            (std::vector<std::string>{"Deleting Msg#   103 area# 0", "Deleting Msg#   107 area# 1",
                                      "Deleting Msg#   109 area# 0"}));
  ASSERT_EQ(f.packet().index.MsgCount(), 7);
  // The kept messages close up, so new entry i + 1 holds old message kept[i]: for i = 2, entry 3
  // now holds old message 4, numbered 104.
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const auto n = static_cast<std::int32_t>(i) + 1;
    EXPECT_EQ(QwkMessageBytes(f.dir(), f.packet(), n),
              before[static_cast<std::size_t>(kept[i] - 1)]);
    EXPECT_EQ(f.Entry(n).MsgNumber, 100 + kept[i]);
    EXPECT_EQ(f.Entry(n).Marks & mkKilled, 0);
  }
  EXPECT_EQ(f.Entry(3).Marks, mkTagged);  // other state stays
  EXPECT_EQ(f.Entry(4).Status & stRead, stRead);
  // The file holds record 0 and the kept messages only.
  const Bytes messages = test::ReadBytes(f.dir() / "MESSAGES.DAT");
  std::size_t expected = 128;
  for (std::int32_t n = 1; n <= 7; ++n) expected += QwkMessageBytes(f.dir(), f.packet(), n).size();
  EXPECT_EQ(messages.size(), expected);
  // MAIL.FDX is the new index; the NDX files and saved lists are gone; the bundle reads.
  MessageIndex loaded;
  ASSERT_EQ(LoadMailFdx(f.dir(), BundleFamily::kQwk, 0, loaded), 0);
  EXPECT_EQ(loaded.MsgCount(), 7);
  EXPECT_FALSE(fs::exists(f.dir() / "001.NDX"));
  EXPECT_FALSE(fs::exists(f.dir() / "1.mhi"));
  EXPECT_TRUE(f.packet().bundle.is_open());
  // Conference 0 had messages 3, 6 and 9; conference 1 had 1, 4, 7 and 10.
  EXPECT_EQ(f.packet().counters.Get(0).total, 1);
  EXPECT_EQ(f.packet().counters.Get(1).total, 3);
  for (const auto& [name, bytes] : Snapshot(f.dir())) EXPECT_NE(name.front(), '$') << name;
}

// Section names are byte offsets in hexadecimal: [80] is 128, the start of block 1, and [280] is
// 640, the start of block 5. Message 2 fills blocks 3 and 4, so its removal moves message 3 back
// by 256 bytes to 0x180.
TEST_F(QwkRemoval, MovesHeadersDatSectionsWithTheirMessages) {
  // Message 2 (block 3) is killed; message 3's section moves from block 5 to block 3.
  test::WriteText(f.dir() / "HEADERS.DAT",
                  "[80]\r\nSubject: first long\r\n[180]\r\nSubject: second long\r\n"
                  "[280]\r\nSubject: third long\r\n");
  Kill({2});
  ASSERT_TRUE(RemoveKilledMessages(f.packet(), f.dir(), {}).ok);
  EXPECT_EQ(test::ReadText(f.dir() / "HEADERS.DAT"),
            "[80]\r\nSubject: first long\r\n[180]\r\nSubject: third long\r\n");
  // The long headers in memory are looked up by block, so 3 is the new place of the message and
  // not its number.
  ASSERT_NE(f.packet().long_headers.Find(3), nullptr);
  EXPECT_EQ(f.packet().long_headers.Find(3)->Subject, "third long");
}

// Message 6 is not killed itself, yet its block count of 1 stops the whole removal. The changed
// count is written before the snapshot is taken, so any difference found afterwards comes from the
// removal.
TEST_F(QwkRemoval, AHeaderWithoutTextBlocksStopsAtStageTwoAndChangesNothing) {
  Bytes messages = test::ReadBytes(f.dir() / "MESSAGES.DAT");
  IndexEntry e = f.Entry(6);
  const std::string one = "1     ";
  std::copy(one.begin(), one.end(), messages.begin() + e.BundlePos * 128 + 116);
  test::WriteBytes(f.dir() / "MESSAGES.DAT", messages);
  Kill({2});
  const auto before = Snapshot(f.dir());
  const RemovalResult r = RemoveKilledMessages(f.packet(), f.dir(), {});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.stage, 2);
  EXPECT_EQ(r.code, 7);
  EXPECT_EQ(Snapshot(f.dir()), before);
  EXPECT_EQ(f.packet().index.MsgCount(), 10);
  EXPECT_NE(f.Entry(2).Marks & mkKilled, 0);
}

TEST_F(QwkRemoval, AFullDiskLeavesThePacketAsItWas) {
  Kill({1});
  const auto before = Snapshot(f.dir());
  RemovalResult r;
  {
    // The new mail file cannot fit: record 0 takes 128 bytes and message 2, now the first kept
    // one, another 256, which makes 384 against a limit of 300.
    FileSizeLimit limit(300);
    r = RemoveKilledMessages(f.packet(), f.dir(), {});
  }
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.stage, 5);
  EXPECT_EQ(r.code, EFBIG);
  EXPECT_EQ(Snapshot(f.dir()), before);
  EXPECT_EQ(f.packet().index.MsgCount(), 10);
}

TEST_F(QwkRemoval, EveryMessageKilledRemovesTheMailFiles) {
  // RemoveAllMail is called directly, so no kill marks are needed. MAIL.FDX is saved first, since
  // otherwise its absence afterwards would prove nothing.
  ASSERT_EQ(SaveMailFdx(f.packet().index, f.dir()), 0);
  ASSERT_EQ(RemoveAllMail(f.packet(), f.dir()), 0);
  EXPECT_FALSE(fs::exists(f.dir() / "MESSAGES.DAT"));
  EXPECT_FALSE(fs::exists(f.dir() / "MAIL.FDX"));
  EXPECT_EQ(f.packet().index.MsgCount(), 0);
  EXPECT_FALSE(f.packet().bundle.is_open());
}

// An OPP packet: brdinfo.dat with one bulletin name and two conference records, then one
// message record per message; mail.dat with a lead-in, a stored header and text each.
class OppRemoval : public ::testing::Test {
 protected:
  void SetUp() override {
    // The head becomes 929 bytes long: 743 bytes, the last of which counts the bulletin names, 13
    // for the one name, one byte that counts the conferences, and 2 * 86 for their records. head_
    // is copied before any message record is added.
    Bytes info(743, 0);
    info[742] = 1;
    info.resize(info.size() + 13, 'B');
    info.push_back(2);
    info.resize(info.size() + 2 * 86, 'C');
    head_ = info;
    // Killing messages 1 and 2, counted from 0, leaves the conferences 5, 5, 6, 6, so two messages
    // of conference 5 that were apart in the file become one run.
    const std::int16_t conferences[] = {5, 5, 6, 5, 6, 6};
    for (int i = 0; i < 6; ++i) {
      MsgHeader h;
      h.From = "SENDER " + std::to_string(i);
      h.To = "ALL";
      h.Subject = "Subject " + std::to_string(i);
      h.DateText = "01 Dec 26  10:00:00";
      const auto header = EncodeStoredHeader(h);
      const std::string text = "Text of message " + std::to_string(i) + "\r\n";
      MsgLeadIn lead;
      lead.MsgNumber = static_cast<std::uint16_t>(10 + i);
      lead.Conference = conferences[i];
      lead.Length = static_cast<std::uint16_t>(header.size() + text.size());
      lead.DoorByte = static_cast<std::uint8_t>(0x40 + i);
      // The lead-in says 'D' while the index and brdinfo.dat say 'K' or a blank, so a kind taken
      // from the lead-in would show up in the rewritten records.
      lead.MailKind = 'D';
      lead.DoorData = {1, 2, 3, 4, 5, static_cast<std::uint8_t>(i)};
      const auto lead_bytes = EncodeLeadIn(lead);
      Bytes message(lead_bytes.begin(), lead_bytes.end());
      message.insert(message.end(), header.begin(), header.end());
      message.insert(message.end(), text.begin(), text.end());
      IndexEntry e;
      e.Conference = conferences[i];
      e.MsgNumber = lead.MsgNumber;
      e.MailKind = i == 0 ? 'K' : ' ';
      // Taken before the message is appended to mail_, so it is the byte offset of the lead-in;
      // QWK places count blocks instead.
      e.BundlePos = static_cast<std::int32_t>(mail_.size());
      e.Marks = (i == 1 || i == 2) ? mkKilled : 0;
      entries_.push_back(e);
      messages_.push_back(message);
      mail_.insert(mail_.end(), message.begin(), message.end());
      info.push_back(static_cast<std::uint8_t>(lead.MsgNumber));
      info.push_back(0);
      info.push_back(static_cast<std::uint8_t>(conferences[i]));
      info.push_back(0);
      info.push_back(static_cast<std::uint8_t>(e.MailKind));
    }
    test::WriteBytes(dir_ / "brdinfo.dat", info);
    test::WriteBytes(dir_ / "mail.dat", mail_);
    packet_.description.PacketType = kPacketOpp;
    ASSERT_EQ(packet_.bundle.Open(BundleFamily::kOpp, dir_.path(), false), 0);
    packet_.index.Create(6);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      packet_.index.Put(static_cast<std::int32_t>(i) + 1, entries_[i]);
    }
    testing::FillConferences({{5, "Five"}, {6, "Six"}}, packet_);
  }

  // dir_ is declared first and so destroyed last, after packet_, whose bundle is open on files in
  // that directory.
  test::ScratchDir dir_;
  Packet packet_;
  Bytes head_, mail_;
  std::vector<Bytes> messages_;
  std::vector<IndexEntry> entries_;
};

TEST_F(OppRemoval, RewritesMailBrdinfoAndMailIdx) {
  ASSERT_TRUE(RemoveKilledMessages(packet_, dir_.path(), {}).ok);
  // mail.dat: messages 0, 3, 4, 5 with their lead-ins, byte for byte.
  Bytes expected_mail;
  for (int i : {0, 3, 4, 5})
    expected_mail.insert(expected_mail.end(), messages_[i].begin(), messages_[i].end());
  EXPECT_EQ(test::ReadBytes(dir_ / "mail.dat"), expected_mail);
  // brdinfo.dat: the head, then one record per kept message, and a fresh check value.
  const Bytes info = test::ReadBytes(dir_ / "brdinfo.dat");
  Bytes expected_info = head_;
  const std::uint8_t tails[][5] = {
      {10, 0, 5, 0, 'K'}, {13, 0, 5, 0, ' '}, {14, 0, 6, 0, ' '}, {15, 0, 6, 0, ' '}};
  for (const auto& t : tails) expected_info.insert(expected_info.end(), t, t + 5);
  // The sum covers everything from byte 4 on and is stored low byte first in bytes 0 and 1. Those
  // lie outside the summed range, so filling them in does not change it.
  const std::uint16_t crc =
      platform::Crc16Ccitt(std::span<const std::uint8_t>(expected_info).subspan(4));
  expected_info[0] = static_cast<std::uint8_t>(crc & 0xFF);
  expected_info[1] = static_cast<std::uint8_t>(crc >> 8);
  EXPECT_EQ(info, expected_info);
  // mail.idx: one record per run of one conference (5, then 6 from the third kept message).
  const auto pos = [&](int i) { return static_cast<std::uint32_t>(i); };
  const std::uint32_t run2 = pos(static_cast<int>(messages_[0].size() + messages_[3].size()));
  // Two records of 14 bytes: the conference, then the offset in the new mail.dat where its run
  // starts, each low byte first, and zeros for the rest. The first run starts at 0, the second
  // right after messages 0 and 3.
  Bytes idx = {5,
               0,
               0,
               0,
               0,
               0,
               0,
               0,
               0,
               0,
               0,
               0,
               0,
               0,
               6,
               0,
               static_cast<std::uint8_t>(run2 & 0xFF),
               static_cast<std::uint8_t>(run2 >> 8),
               0,
               0,
               0,
               0,
               0,
               0,
               0,
               0,
               0,
               0};
  EXPECT_EQ(test::ReadBytes(dir_ / "mail.idx"), idx);
  // The index points at the new places; MAIL.FDX reloads with 4 messages.
  ASSERT_EQ(packet_.index.MsgCount(), 4);
  IndexEntry e;
  packet_.index.Get(3, e);
  EXPECT_EQ(e.BundlePos, static_cast<std::int32_t>(run2));
  EXPECT_EQ(e.MsgNumber, 14);
  EXPECT_EQ(packet_.description.MessageRecords, 4);
  MessageIndex loaded;
  ASSERT_EQ(LoadMailFdx(dir_.path(), BundleFamily::kOpp, 4, loaded), 0);
  EXPECT_EQ(loaded.MsgCount(), 4);
  EXPECT_EQ(packet_.counters.Get(6).total, 2);
}

// The head is 929 bytes long, so 800 bytes end inside the first conference record, which starts at
// byte 757. The removal has to stop on this before it leaves a work file or touches mail.dat.
TEST_F(OppRemoval, ACutBrdinfoStopsAtStageOne) {
  test::WriteBytes(dir_ / "brdinfo.dat", Bytes(head_.begin(), head_.begin() + 800));
  const RemovalResult r = RemoveKilledMessages(packet_, dir_.path(), {});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.stage, 1);
  EXPECT_EQ(test::ReadBytes(dir_ / "mail.dat"), mail_);
  EXPECT_FALSE(fs::exists(dir_ / "$mail.dat"));
}

}  // namespace
}  // namespace poread::store
