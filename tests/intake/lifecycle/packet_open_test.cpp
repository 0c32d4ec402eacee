/*
 * Exercises the stage between an unpacked packet and an open one, and the saving of reading
 * statistics at close. Most tests write files into the work directory, call RecognisePacket on
 * env_, then read the outcome back from the shared session s_, the problems collected in view_,
 * the log text and BBS.BIF in the inbound directory. Recognition works on what lies in the work
 * directory, so files must be written before the call, and a second call in one test must replace
 * the state left by the first. The remaining tests set up the session by hand and check the
 * finishing step, the host information display or the log lines.
 */
#include "intake/lifecycle/packet_open.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "intake/intake_test_env.h"
#include "intake/lifecycle/opp_packet_files.h"
#include "intake/opp/packet_control.h"
#include "intake/packet_list/bbs_info.h"
#include "session/services/problem_ids.h"
#include "store/messages/mail_fdx.h"
#include "support/synchronet_packet.h"

namespace poread::intake {
namespace {

namespace fs = std::filesystem;
using testenv::IntakeTest;

// Takes the characters alone, without a terminating zero: "info" becomes four bytes.
std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

using testenv::MailDat;
using testenv::SmallBrdInfo;

// Starts each test in the state a successful unpacking leaves: the work directory exists and is
// the current directory, a packet is chosen and packet_open is set.
class PacketOpenTest : public IntakeTest {
 protected:
  PacketOpenTest() {
    fs::create_directories(Work());
    ::chdir(Work().c_str());
    ChoosePacket("BBS.OPP", "BBS.REP");
    // Set beforehand so that a test expecting false proves that recognition cleared the flag.
    s_.packet_open = true;
  }
  void Put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    test::WriteBytes(Work() / name, bytes);
  }
  void PutText(const std::string& name, std::string_view text) { Put(name, Bytes(text)); }
  // Lists conference numbers by position, so a comparison checks the sorting as well as the
  // contents.
  std::vector<int> ConferenceOrder() {
    std::vector<int> order;
    for (std::int32_t i = 0; i < s_.packet.conferences.ConfCount(); ++i) {
      order.push_back(s_.packet.conferences.at(i).ConfNumber);
    }
    return order;
  }
};

TEST_F(PacketOpenTest, InformationPacketIsNotOpened) {
  PutText("OPPINFO.DAT", "info");
  // A board file lies beside OPPINFO.DAT, and the result must still be the information packet.
  PutText("brdinfo.dat", "x");
  EXPECT_EQ(RecognisePacket(env_, false).outcome, Recognition::kNotOpened);
  EXPECT_EQ(view_.problems, std::vector<int>{session::problem::kInformationPacket});
  EXPECT_FALSE(s_.packet_open);
  EXPECT_FALSE(fs::exists(Work()));
}

TEST_F(PacketOpenTest, NothingRecognisedIsNoControlFile) {
  PutText("readme.txt", "hello");
  EXPECT_EQ(RecognisePacket(env_, false).outcome, Recognition::kNoControlFile);
  // Unlike a refused packet, an unrecognised one keeps its work directory when RecognisePacket
  // returns; removing it is left to the caller.
  EXPECT_TRUE(fs::exists(Work()));
}

TEST(RecognisedType, Order) {
  struct Case {
    PacketFiles files;
    bool pcontrol_read;
    // As the named type, 255 means that the control file gave none; as the result, it means that
    // no file decided the type.
    std::uint8_t named, expected;
  } cases[] = {
      {{.brdinfo = true, .control_dat = true}, false, 255, 0},
      {{.control_dat = true, .mail_dat = true}, false, 255, 1},
      {{.messages_dat = true, .mail_dat = true}, false, 255, 1},
      {{.mail_dat = true}, false, 255, 0},
      // PCONTROL.DAT present: its PKTFORMAT wins; without one the bundle decides.
      {{.pcontrol = true, .brdinfo = true, .mail_dat = true}, true, 1, 1},
      {{.pcontrol = true, .brdinfo = true, .mail_dat = true}, true, 255, 0},
      // Not read (CRC mismatch): brdinfo.dat is no longer looked at, the bundle decides.
      {{.pcontrol = true, .brdinfo = true, .mail_dat = true}, false, 1, 0},
      {{.pcontrol = true, .control_dat = true}, false, 255, 255},
      {{}, false, 255, 255},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RecognisedType(c.files, c.pcontrol_read, c.named), c.expected);
  }
}

// The forums stand in the file as 10, 2, but only forum 2 is SELECTED, so the expected order 2, 10
// cannot come from simply keeping the file order.
constexpr std::string_view kControl =
    "PKTFORMAT OPP\nREPFORMAT OPP\nPACKETID TESTPKT\nBBSNAME Keyword Board\nBBSPHONE 555\n"
    "SYSOP Jo Sysop\nUSERNAME Ann User\nALIAS Annie\n"
    "TOTALAREAS 2\nFORUM 10 Ten\nENDFORUM\nFORUM 2 Two\nATTRIBUTE SELECTED\nENDFORUM\n";

TEST_F(PacketOpenTest, ControlFileWithoutCrcFile) {
  // With no PCRC.DAT beside it, the control file is accepted without a check.
  PutText("PCONTROL.DAT", kControl);
  Put("MAIL.DAT", MailDat(0));
  PutText("TESTPKT.LIB", "menus");
  const RecognitionResult r = RecognisePacket(env_, false);
  ASSERT_EQ(r.outcome, Recognition::kOpened);
  const store::PacketDescription& d = s_.packet.description;
  EXPECT_TRUE(d.ControlFileRead);
  EXPECT_EQ(d.PacketType, store::kPacketOpp);
  EXPECT_EQ(d.BbsName, "Keyword Board");
  EXPECT_EQ(ConferenceOrder(), (std::vector<int>{2, 10}));  // selected first
  EXPECT_TRUE(s_.message_base_missing);                     // no MAIL.FDX: no messages

  const std::string log = LogText();
  EXPECT_NE(log.find("PACKET ID : TESTPKT (OPP PACKET)"), std::string::npos);
  EXPECT_NE(log.find("BBS NAME  : Keyword Board"), std::string::npos);
  EXPECT_NE(log.find("BBS PHONE : 555"), std::string::npos);
  EXPECT_NE(log.find("SYSOPNAME : Jo Sysop"), std::string::npos);
  EXPECT_NE(log.find("USER NAME : Ann User [alias: Annie]"), std::string::npos);

  // The information file takes the packet's base name, BBS.OPP giving BBS.BIF, and lies in the
  // inbound directory.
  const BbsInfoRead bif = ReadBbsInfo(in_ / "BBS.BIF");
  ASSERT_TRUE(bif.ok());
  EXPECT_EQ(bif.record.RemoteHostId, "TESTPKT");
  EXPECT_EQ(bif.record.SystemName, "Keyword Board");
  EXPECT_EQ(bif.record.SysopName, "Jo Sysop");
  EXPECT_EQ(bif.record.PhoneNumber, "555");
  // The menu file is found through the packet id, TESTPKT leading to TESTPKT.LIB, and is recorded
  // with its full path.
  EXPECT_EQ(fs::path(bif.record.MenuFile), fs::canonical(Work() / "TESTPKT.LIB"));
}

TEST_F(PacketOpenTest, CrcMismatchIgnoresTheControlFile) {
  PutText("PCONTROL.DAT", kControl);
  // Four bytes that do not match the CRC of kControl, so recognition has to fall back on
  // brdinfo.dat, whose conferences 7 and 8 cannot be confused with the control file's 2 and 10.
  Put("PCRC.DAT", {1, 2, 3, 4});
  Put("brdinfo.dat", SmallBrdInfo({7, 8}, "Binary Board"));
  Put("mail.dat", MailDat(2));
  ASSERT_EQ(RecognisePacket(env_, false).outcome, Recognition::kOpened);
  const store::PacketDescription& d = s_.packet.description;
  EXPECT_FALSE(d.ControlFileRead);
  EXPECT_EQ(d.BbsName, "Binary Board");
  EXPECT_EQ(ConferenceOrder(), (std::vector<int>{7, 8}));
  // With the control file ignored, the messages are counted from mail.dat itself; no MAIL.FDX is
  // needed, unlike in the controlled packet above.
  EXPECT_EQ(s_.packet.index.MsgCount(), 2);
  EXPECT_FALSE(s_.message_base_missing);
  EXPECT_NE(LogText().find("TOTAL MSGS: 2"), std::string::npos);

  // With the right CRC the control file is read instead.
  const std::uint32_t crc = PcontrolCrc(Bytes(kControl));
  // The CRC is stored low byte first: 0x11223344 would be written as 44 33 22 11.
  Put("PCRC.DAT", {static_cast<std::uint8_t>(crc), static_cast<std::uint8_t>(crc >> 8),
                   static_cast<std::uint8_t>(crc >> 16), static_cast<std::uint8_t>(crc >> 24)});
  ASSERT_EQ(RecognisePacket(env_, false).outcome, Recognition::kOpened);
  EXPECT_TRUE(s_.packet.description.ControlFileRead);
  // Conferences 7 and 8 from the first recognition must be gone, not merged with the new ones.
  EXPECT_EQ(ConferenceOrder(), (std::vector<int>{2, 10}));
}

TEST_F(PacketOpenTest, ControlledPacketTakesItsIndexFromMailFdx) {
  PutText("PCONTROL.DAT", kControl);
  Put("MAIL.DAT", MailDat(3));
  store::MessageIndex index;
  ASSERT_EQ(index.Create(3), 0);
  // Conference 10 gets one read and one unread message, conference 2 one unread; the 'D' marks the
  // second message as personal.
  index.Put(1, {10, 1, ' ', store::stRead, 0, 0});
  index.Put(2, {10, 2, 'D', 0, 0, 204});
  index.Put(3, {2, 3, ' ', 0, 0, 408});
  ASSERT_EQ(store::SaveMailFdx(index, Work()), 0);
  ASSERT_EQ(RecognisePacket(env_, false).outcome, Recognition::kOpened);
  EXPECT_EQ(s_.packet.index.MsgCount(), 3);  // the padding of the page is not counted
  // The pair is total and read: messages 1 and 2 belong to conference 10 and only the first is
  // read, giving 2 and 1.
  EXPECT_EQ(s_.packet.counters.Get(10), (store::ConfTotals{2, 1}));
  // Conference -1 gathers the personal messages; here that is message 2, still unread, giving 1
  // and 0.
  EXPECT_EQ(s_.packet.counters.Get(-1), (store::ConfTotals{1, 0}));
  EXPECT_TRUE(s_.packet.description.ReadBefore);
  EXPECT_FALSE(s_.message_base_missing);
}

TEST_F(PacketOpenTest, RefusedDoorVersionRemovesTheWorkArea) {
  std::vector<std::uint8_t> brdinfo = SmallBrdInfo({1}, "Old");
  // Overwrites the door version text at offsets 5 to 8 with "3.00". The indexing is unchecked, so
  // the built record must hold at least nine bytes.
  brdinfo[5] = '3', brdinfo[6] = '.', brdinfo[7] = '0', brdinfo[8] = '0';
  Put("brdinfo.dat", brdinfo);
  Put("mail.dat", MailDat(1));
  EXPECT_EQ(RecognisePacket(env_, false).outcome, Recognition::kNotOpened);
  EXPECT_FALSE(fs::exists(Work()));
  // The process was inside the directory being removed, so it must end up back in the start
  // directory.
  EXPECT_EQ(Cwd(), fs::canonical(start_));
  EXPECT_FALSE(s_.packet_open);
  // The board file lists a conference, yet a refusal must leave none behind in the session.
  EXPECT_EQ(s_.packet.conferences.ConfCount(), 0);
}

TEST_F(PacketOpenTest, QwkPacketFromTheSharedFixtures) {
  const fs::path fixtures = test::SharedFixtures();
  if (fixtures.empty()) GTEST_SKIP() << "the shared fixture folder is absent";
  for (const char* name : {"control.dat", "messages.dat", "000.ndx"}) {
    fs::copy_file(fixtures / "qwk" / "pcboard" / name, Work() / name);
  }
  // DOOR supplies DoorId and SYSTEM supplies BbsId, as checked below.
  PutText("DOOR.ID", "DOOR = QMAIL\nVERSION = 4.0\nSYSTEM = PCBoard\n");
  ChoosePacket("BBS.QWK", "BBS.REP");
  const RecognitionResult r = RecognisePacket(env_, false);
  ASSERT_EQ(r.outcome, Recognition::kOpened);
  const store::PacketDescription& d = s_.packet.description;
  EXPECT_EQ(d.PacketType, store::kPacketQwk);
  EXPECT_EQ(d.ReplyFormat, store::kPacketQwk);
  EXPECT_EQ(d.DoorId, "QMAIL");
  EXPECT_EQ(d.BbsId, "PCBoard");
  EXPECT_EQ(d.ReplyLimits, (store::ReplyFieldLimits{25, 25, 25}));
  EXPECT_EQ(s_.packet.counters.Get(0), (store::ConfTotals{1, 0}));
  EXPECT_FALSE(s_.message_base_missing);
  EXPECT_NE(LogText().find("(QWK PACKET)"), std::string::npos);
}

// What the reply writer needs of a current door: QWKE (TOREADER.EXT came with the packet),
// mixed case, the alias; a classic packet has none of them.
TEST_F(PacketOpenTest, QwkeDoorIsNotedForReplies) {
  test::QwkPacketGen gen;
  test::BuildSynchronetPacket(gen);
  gen.Write(Work());
  ChoosePacket("SYNC.QWK", "SYNC.REP");
  ASSERT_EQ(RecognisePacket(env_, false).outcome, Recognition::kOpened);
  const store::PacketDescription& d = s_.packet.description;
  EXPECT_TRUE(d.Qwke);
  EXPECT_TRUE(d.MixedCase);
  EXPECT_EQ(d.Alias, "Tester");

  // Recognising the same directory again without these two files shows that both flags are worked
  // out afresh rather than carried over from the first call.
  fs::remove(Work() / "TOREADER.EXT");
  fs::remove(Work() / "DOOR.ID");
  ASSERT_EQ(RecognisePacket(env_, false).outcome, Recognition::kOpened);
  EXPECT_FALSE(s_.packet.description.Qwke);
  EXPECT_FALSE(s_.packet.description.MixedCase);
}

TEST_F(PacketOpenTest, FinishingCountsRepliesAndNotesTheSysop) {
  PutText("!R1.1", "a");
  PutText("!R2.1", "b");
  // Held messages start with "$R" and are not counted, so three files give a reply count of 2.
  PutText("$R3.1", "held");
  PutText("SERVICES.PO", "x");
  s_.packet.description.UserName = "Jo Sysop";
  // Differs from the user name in case alone, so IsSysop depends on a comparison that ignores
  // case.
  s_.packet.description.SysopName = "JO SYSOP";
  EXPECT_FALSE(FinishPacketOpening(env_.session));
  EXPECT_EQ(s_.packet.description.ReplyCounter, 2);
  EXPECT_TRUE(s_.packet.description.IsSysop);
  EXPECT_TRUE(s_.packet.description.HasServices);
  // The news file alone turns the return value from false to true; the other files are unchanged.
  PutText("ttape.dat", "news");
  EXPECT_TRUE(FinishPacketOpening(env_.session));
}

TEST_F(PacketOpenTest, HostInformationLines) {
  store::PacketDescription& d = s_.packet.description;
  d.BbsName = "The Test Board";
  // Shown as 1:234/56: the zero in the fourth field is left out of the text.
  d.Address = {1, 234, 56, 0, ""};
  d.NetmailConference = 3;
  d.BbsSoftwareCode = "P1";
  d.BbsVersion = "15.2";
  d.DoorVersion = "4.01";
  d.PacketId = "TESTPKT";
  d.SysopName = "Jo Sysop";
  d.UserName = "Ann User";
  d.Alias = "Annie";
  s_.inbound_dir = "/in/";
  s_.outbound_dir = "/out/";
  s_.work_dir = "/work/";
  s_.packet_file = "BBS.OPP";
  s_.config.Set(config::kExpansionCommand, "unzip %s");
  s_.config.Set(config::kCompressionCommand, "zip %s");
  s_.config.Set(config::kDeletionCommand, "zip -d %s");
  const std::vector<std::string> expected = {
      "HOST Name      : The Test Board",
      "FidoNetAddress : 1:234/56 NetMail Area : 3",
      "BBS Model      : P1 15.2",
      "Mail Door      : Caldin Pondra 4.01",
      "Packet ID      : TESTPKT",
      "Sysop Name     : Jo Sysop",
      "Login Name     : Ann User",
      "Alias Name     : Annie",
      "Taglines       : NO ",
      "Inbox Path     : /in/",
      "Outbox Path    : /out/",
      "Work Path      : /work/",
      "Packet Name    : BBS.OPP",
      "Expand Cmd     : unzip %s",
      "Compress Cmd   : zip %s",
      "Delete Cmd     : zip -d %s",
  };
  // Comparing the whole list fixes the order, the padding and even the blank after "NO".
  EXPECT_EQ(HostInformationLines(env_.session), expected);

  // An empty address replaces the whole text, so the netmail area disappears although
  // NetmailConference is still 3.
  d.Address = {};
  ASSERT_EQ(s_.packet.conferences.Create(1), 0);
  store::ConferenceRec rec;
  // One conference record with this flag is enough to turn the Taglines line from NO to YES.
  rec.PF = store::pfTaglines;
  s_.packet.conferences.Put(0, rec);
  const auto lines = HostInformationLines(env_.session);
  EXPECT_EQ(lines[1], "FidoNetAddress : NOT A MEMBER OF FIDONET");
  EXPECT_EQ(lines[8], "Taglines       : YES");
}

TEST_F(PacketOpenTest, HostInformationWindowShowsItsLines) {
  s_.packet.description.BbsName = "Shown Board";
  bool shown = false;
  // The callback looks at the screen while the window waits for a key. The flag is never set back,
  // so a later frame without the window does not undo a match.
  hk_.backend().OnPoll([&](platform::HeadlessBackend& b) {
    for (int row = 1; row <= b.FrameRows(); ++row) {
      if (b.RowText(row).find("HOST Name      : Shown Board") != std::string::npos) shown = true;
    }
  });
  // Queued before the call, because ShowHostInformation would otherwise find no key to close the
  // window.
  hk_.backend().PushKeys({platform::kKeyEsc});
  ShowHostInformation(env_);
  EXPECT_TRUE(shown);
}

TEST_F(PacketOpenTest, ReadingStatisticsAreSavedAtClose) {
  store::MessageIndex& index = s_.packet.index;
  ASSERT_EQ(index.Create(4), 0);
  // The four messages cover each pairing of personal or not with read or unread: messages 1 and 3
  // are read, 1 and 2 are personal, and only 1 is both, hence the totals 4, 2, 2 and 1 below.
  index.Put(1, {1, 1, 'D', store::stRead, 0, 0});
  index.Put(2, {1, 2, 'D', 0, 0, 0});
  index.Put(3, {1, 3, ' ', store::stRead, 0, 0});
  index.Put(4, {1, 4, ' ', 0, 0, 0});
  s_.packet.LastConference = 1;
  s_.packet.LastMessage = 3;
  s_.config.Set(config::kKeepBbsInformation, false);
  // Returns 0 although nothing is written: switched off by the setting is not a failure.
  EXPECT_EQ(SavePacketStatistics(env_.session), 0);
  EXPECT_FALSE(fs::exists(in_ / "BBS.BIF"));  // "Keep BBS Information" is off

  s_.config.Set(config::kKeepBbsInformation, true);
  EXPECT_EQ(SavePacketStatistics(env_.session), 0);
  const BbsInfoRead bif = ReadBbsInfo(in_ / "BBS.BIF");
  ASSERT_TRUE(bif.ok());
  EXPECT_EQ(bif.record.TotalMessages, 4);
  EXPECT_EQ(bif.record.ReadMessages, 2);
  EXPECT_EQ(bif.record.PersonalMessages, 2);
  EXPECT_EQ(bif.record.PersonalRead, 1);
  EXPECT_EQ(bif.record.LastConference, 1);
  EXPECT_EQ(bif.record.LastMessage, 3);
}

// A missing phone drops its line and a missing alias drops the bracketed part, while a missing
// board name keeps its line with a placeholder.
TEST(PacketLogLines, WithoutPhoneAndAlias) {
  store::PacketDescription d;
  d.PacketId = "P";
  d.PacketType = store::kPacketQwk;
  d.SysopName = "S";
  d.UserName = "U";
  EXPECT_EQ(PacketLogLines(d),
            (std::vector<std::string>{"PACKET ID : P (QWK PACKET)",
                                      "BBS NAME  : --- NO BOARD NAME DEFINED --- ", "SYSOPNAME : S",
                                      "USER NAME : U"}));
}

}  // namespace
}  // namespace poread::intake
