#include "intake/lifecycle/packet_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "intake/intake_test_env.h"
#include "intake/lifecycle/packet_close.h"
#include "intake/lifecycle/packet_lifecycle.h"
#include "platform/os/dos_files.h"
#include "store/messages/mail_fdx.h"
#include "support/test_support.h"

namespace poread::intake {
namespace {

namespace fs = std::filesystem;
using testenv::FilesIn;
using testenv::IntakeTest;
using testenv::ZipMembers;

// The two roads a ZIP packet can take.
enum class Road { kLibrary, kExternal };
const char* Name(Road road) {
  return road == Road::kLibrary ? "library" : "zip/unzip";
}

class PacketTest : public IntakeTest {
 protected:
  // Takes the road: the library, or the shipped zip and unzip commands.
  bool Use(Road road) {
    s_.config.Set(config::kUseInternalZipper, road == Road::kLibrary);
    if (road == Road::kExternal &&
        (!testenv::HaveProgram("zip") || !testenv::HaveProgram("unzip"))) {
      std::printf("skipped: zip and unzip are not installed\n");
      return false;
    }
    return true;
  }

  // A QWK packet BBS.QWK in the inbound directory, chosen with BBS.REP and BBS.HLD.
  void QwkPacket(bool deflate = true) {
    testenv::WriteZip(in_ / "BBS.QWK",
                      {{"CONTROL.DAT", "control\r\n"},
                       {"MESSAGES.DAT", std::string(256, 'm')},
                       {"001.NDX", std::string(5, 'n')}},
                      deflate);
    ChoosePacket("BBS.QWK", "BBS.REP", "BBS.HLD");
  }

  CloseOutcome Close(const PacketCloseState& state = {}, const QwkReplyBuilder& build = {}) {
    return ClosePacket(env_, state, build);
  }

  // A message index of `count` unread messages in conference 1, as an opening leaves it.
  void SomeIndex(std::int32_t count) {
    ASSERT_EQ(s_.packet.index.Create(count), 0);
    for (std::int32_t n = 1; n <= count; ++n) {
      s_.packet.index.Put(n, {1, static_cast<std::uint16_t>(n), ' ', 0, 0, 0});
    }
  }

  bool SessionFile() const { return fs::exists(start_ / "PSESSION.DAT"); }
};

// The shared fixture packet: unpacked into the work directory, a QWK reply and a held
// message added, then packed into BBS.REP and BBS.HLD; the work directory and
// PSESSION.DAT are gone and nothing else is left beside the reply archives.
TEST_F(PacketTest, UnpacksAndRepacksTheVision3Packet) {
  const fs::path fixture = test::SharedFixtures() / "qwk/vision3/VISION3.QWK";
  if (!fs::exists(fixture)) GTEST_SKIP() << "shared fixture VISION3.QWK is absent";
  for (const Road road : {Road::kLibrary, Road::kExternal}) {
    SCOPED_TRACE(Name(road));
    if (!Use(road)) continue;
    fs::copy_file(fixture, in_ / "VISION3.QWK", fs::copy_options::overwrite_existing);
    ChoosePacket("VISION3.QWK", "VISION3.REP", "VISION3.HLD");

    ASSERT_TRUE(UnpackPacket(env_));
    EXPECT_TRUE(s_.packet_open);
    EXPECT_EQ(Cwd(), Work());
    EXPECT_EQ(FilesIn(Work()), (std::set<std::string>{"001.NDX", "CONTROL.DAT", "DOOR.ID",
                                                      "MESSAGES.DAT", "PERSONAL.NDX"}));
    EXPECT_EQ(s_.reply_deflate, road == Road::kLibrary);  // the flag comes from the library
    ASSERT_TRUE(WriteSessionFile(env_));
    EXPECT_TRUE(SessionFile());

    test::WriteText(Work() / "!R1.1", "stored reply");
    test::WriteText(Work() / "$R2.1", "held reply");
    test::WriteText(Work() / "RUSRCFG.DAT", "door settings");
    test::WriteText(Work() / "RUSRCFG.KW", "door keywords");
    test::WriteText(Work() / "OFFLINE.CFG", "door commands");
    test::WriteText(Work() / "DUSRCFG.DAT", "the door's own copy");
    PacketCloseState state;
    state.qwk_packet = state.qwk_reply = true;
    state.packet_id = "VISION3";
    const QwkReplyBuilder build = [](const std::string& msg) {
      test::WriteText(msg, "qwk reply blocks");
      return QwkReplyResult{};
    };
    const CloseOutcome closed = Close(state, build);
    EXPECT_TRUE(closed.was_open);
    EXPECT_FALSE(closed.packing_failed);
    EXPECT_TRUE(view_.problems.empty());

    EXPECT_EQ(
        ZipMembers(out_ / "VISION3.REP"),
        (std::vector<std::string>{"OFFLINE.CFG", "RUSRCFG.DAT", "RUSRCFG.KW", "VISION3.MSG"}));
    EXPECT_EQ(ZipMembers(out_ / "VISION3.HLD"), (std::vector<std::string>{"$R2.1"}));
    EXPECT_EQ(FilesIn(out_), (std::set<std::string>{"VISION3.HLD", "VISION3.REP"}));
    EXPECT_FALSE(fs::exists(Work()));
    EXPECT_FALSE(SessionFile());
    EXPECT_FALSE(s_.packet_open);
    EXPECT_TRUE(s_.packet_file.empty());
    EXPECT_EQ(Cwd(), start_);
    fs::remove(out_ / "VISION3.REP");
    fs::remove(out_ / "VISION3.HLD");
  }
}

// An LHA archive of stored (-lh0-) members with level-0 headers, written byte by byte.
std::string StoredLha(const std::vector<std::pair<std::string, std::string>>& members) {
  auto crc16 = [](const std::string& data) {
    unsigned crc = 0;
    for (const unsigned char c : data) {
      crc ^= c;
      for (int i = 0; i < 8; ++i) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
  };
  auto le = [](std::string& s, unsigned v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  std::string out;
  for (const auto& [name, data] : members) {
    std::string body = "-lh0-";
    le(body, static_cast<unsigned>(data.size()), 4);
    le(body, static_cast<unsigned>(data.size()), 4);
    le(body, 0x5A2B6000, 4);  // 2025-01-11
    body.push_back(0x20);
    body.push_back(0);
    body.push_back(static_cast<char>(name.size()));
    body += name;
    le(body, crc16(data), 2);
    unsigned sum = 0;
    for (const unsigned char c : body) sum += c;
    out.push_back(static_cast<char>(body.size()));
    out.push_back(static_cast<char>(sum & 0xFF));
    out += body + data;
  }
  out.push_back(0);
  return out;
}

// ARJ and LHA packets go through their own definitions: unpacked with arj and lha, the
// replies packed with the definition's ADD command (arj for ARJ; zip for LHA, which no
// free program writes).
TEST_F(PacketTest, ArjAndLhaPacketsUnpackAndRepack) {
  struct Case {
    const char* program;
    int definition;
    const char* packet;
    int reply_kind;  // the definition that recognises the reply
  };
  for (const Case c : {Case{"arj", 2, "BBS.ARJ", 2}, Case{"lha", 3, "BBS.LZH", 1}}) {
    SCOPED_TRACE(c.program);
    if (!testenv::HaveProgram(c.program) || !testenv::HaveProgram("zip")) {
      std::printf("skipped: %s or zip is not installed\n", c.program);
      continue;
    }
    if (c.definition == 2) {
      fs::create_directories(in_ / "make");
      test::WriteText(in_ / "make" / "CONTROL.DAT", "control");
      test::WriteText(in_ / "make" / "MESSAGES.DAT", std::string(128, 'm'));
      ASSERT_TRUE(testenv::Shell(in_ / "make", "arj a -y ../BBS.ARJ CONTROL.DAT MESSAGES.DAT"));
    } else {
      test::WriteText(in_ / c.packet, StoredLha({{"CONTROL.DAT", "control"},
                                                 {"MESSAGES.DAT", std::string(128, 'm')}}));
    }
    UseCommandsOf(c.definition);
    ChoosePacket(c.packet, "BBS.REP");
    ASSERT_TRUE(UnpackPacket(env_));
    EXPECT_EQ(s_.archiver_choice, ArchiverChoice::kUndecided);
    ASSERT_TRUE(platform::FindNoCase(Work(), "CONTROL.DAT"));
    EXPECT_EQ(test::ReadText(*platform::FindNoCase(Work(), "CONTROL.DAT")), "control");
    test::WriteText(Work() / "!R1.1", "reply");
    EXPECT_FALSE(Close().packing_failed);
    EXPECT_TRUE(view_.problems.empty());
    EXPECT_EQ(s_.archivers.Identify(out_ / "BBS.REP", true), c.reply_kind);
    fs::create_directories(root_.path() / c.program);
    const std::string list = c.definition == 2 ? "arj e -y " : "unzip -qq ";
    ASSERT_TRUE(testenv::Shell(root_.path() / c.program, list + (out_ / "BBS.REP").string()));
    EXPECT_EQ(test::ReadText(root_.path() / c.program / "!R1.1"), "reply");
    fs::remove(out_ / "BBS.REP");
  }
}

// Replies made by the library are deflated when a member of the packet was; the flag is
// remembered at unpacking.
TEST_F(PacketTest, OneDeflatedMemberMakesTheReplyDeflated) {
  for (const bool deflated : {false, true}) {
    SCOPED_TRACE(deflated);
    QwkPacket(deflated);
    ASSERT_TRUE(UnpackPacket(env_));
    EXPECT_EQ(s_.reply_deflate, deflated);
    test::WriteText(Work() / "!R1.1", std::string(200, 'r'));
    Close();
    platform::ZipArchive reply;
    ASSERT_EQ(reply.Open(out_ / "BBS.REP"), platform::kZipOk);
    ASSERT_EQ(reply.Members().size(), 1u);
    EXPECT_EQ(reply.Members()[0].method, platform::kZipMethodDeflated);
    fs::remove(out_ / "BBS.REP");
  }
}

// A waiting reply or hold file: "No" brings its messages back into the work directory
// and keeps it, "Yes" deletes it.
TEST_F(PacketTest, OldRepliesComeBackOnNo) {
  for (const bool discard : {false, true}) {
    SCOPED_TRACE(discard);
    QwkPacket();
    testenv::WriteZip(out_ / "BBS.REP", {{"!R7.1", "old reply"}});
    testenv::WriteZip(out_ / "BBS.HLD", {{"$R8.1", "old held"}});
    const platform::Key answer = discard ? 'Y' : 'N';
    hk_.backend().PushKeys({answer, answer});
    ASSERT_TRUE(UnpackPacket(env_));
    EXPECT_EQ(fs::exists(Work() / "!R7.1"), !discard);
    EXPECT_EQ(fs::exists(Work() / "$R8.1"), !discard);
    EXPECT_EQ(fs::exists(out_ / "BBS.REP"), !discard);
    EXPECT_EQ(fs::exists(out_ / "BBS.HLD"), !discard);
    EXPECT_EQ(hk_.backend().Bells(), discard ? 8 : 4);  // two beeps before each question
    ASSERT_TRUE(LeaveWorkDirectory(env_));
  }
}

// After a crash the next start offers the session back: "No" resumes it without
// unpacking again, "Yes" discards it and its work files and goes on to a new choice.
TEST_F(PacketTest, ResumedSessionIsNotUnpackedAgain) {
  for (const bool discard : {false, true}) {
    SCOPED_TRACE(discard);
    QwkPacket();
    s_.config.Set(config::kExpansionCommand, "unzip -o %1");
    ASSERT_TRUE(UnpackPacket(env_));
    ASSERT_TRUE(WriteSessionFile(env_));
    test::WriteText(Work() / "!R1.1", "written before the crash");

    // The next run starts in the start directory with nothing chosen.
    ASSERT_EQ(::chdir(start_.c_str()), 0);
    s_.packet_open = false;
    s_.packet_file = s_.reply_file = s_.hold_file = s_.packet_dir = s_.reply_dir = "";
    s_.config.Set(config::kExpansionCommand, "");
    fs::remove(in_ / "BBS.QWK");  // unpacking again would fail
    const std::size_t log_size = LogText().size();

    int choices = 0;
    hk_.backend().PushKey(discard ? 'Y' : 'N');
    const int result = ResumeOrChoose(env_, [&] {
      ++choices;
      return -1;
    });
    if (discard) {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(choices, 1);
      EXPECT_FALSE(SessionFile());
      EXPECT_TRUE(FilesIn(Work()).empty());
      EXPECT_FALSE(s_.packet_open);
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(choices, 0);
      EXPECT_TRUE(s_.packet_open);
      EXPECT_EQ(Cwd(), Work());
      EXPECT_EQ(s_.packet_dir + s_.packet_file, (in_ / "BBS.QWK").string());
      EXPECT_EQ(s_.reply_dir + s_.reply_file, (out_ / "BBS.REP").string());
      EXPECT_EQ(s_.hold_file, "BBS.HLD");
      EXPECT_EQ(s_.config.Get(config::kExpansionCommand), "unzip -o %1");
      EXPECT_EQ(test::ReadText(Work() / "!R1.1"), "written before the crash");
      EXPECT_EQ(LogText().size(), log_size);  // no archiver ran
      ASSERT_TRUE(LeaveWorkDirectory(env_));
      ASSERT_TRUE(DeleteSessionFile(env_.session));
    }
  }
}

// -KW keeps the work directory; the replies moved into the reply archive by "zip -m"
// leave it only once the archive is in place.
TEST_F(PacketTest, KeepWorkKeepsTheWorkDirectory) {
  if (!Use(Road::kExternal)) GTEST_SKIP();
  QwkPacket();
  s_.keep_work = true;
  ASSERT_TRUE(UnpackPacket(env_));
  ASSERT_TRUE(WriteSessionFile(env_));
  test::WriteText(Work() / "!R1.1", "reply");
  EXPECT_FALSE(Close().packing_failed);
  EXPECT_EQ(ZipMembers(out_ / "BBS.REP"), std::vector<std::string>{"!R1.1"});
  EXPECT_EQ(FilesIn(Work()), (std::set<std::string>{"001.NDX", "CONTROL.DAT", "MESSAGES.DAT"}));
  EXPECT_FALSE(SessionFile());
  EXPECT_EQ(Cwd(), start_);
}

// When packing fails nothing is deleted: the replies, the old reply archive, the work
// directory and PSESSION.DAT all stay, and no temporary archive is left behind.
TEST_F(PacketTest, PackingFailureLosesNothing) {
  struct Case {
    Road road;
    bool reply_dir_missing;  // else the compression command fails
  };
  for (const Case c :
       {Case{Road::kLibrary, true}, Case{Road::kExternal, true}, Case{Road::kExternal, false}}) {
    SCOPED_TRACE(std::string(Name(c.road)) + (c.reply_dir_missing ? " no reply dir" : " fails"));
    if (!Use(c.road)) continue;
    QwkPacket();
    testenv::WriteZip(out_ / "BBS.REP", {{"!R7.1", "old reply"}});
    hk_.backend().PushKey('Y');  // the old reply goes at unpacking
    ASSERT_TRUE(UnpackPacket(env_));
    testenv::WriteZip(out_ / "BBS.REP", {{"!R7.1", "old reply"}});  // made again meanwhile
    ASSERT_TRUE(WriteSessionFile(env_));
    test::WriteText(Work() / "!R1.1", "reply");
    test::WriteText(Work() / "$R2.1", "held");
    if (c.reply_dir_missing) {
      s_.reply_dir = (root_.path() / "gone").string() + "/";
    } else {
      s_.config.Set(config::kCompressionCommand, "false %1");
    }
    view_.problems.clear();

    const CloseOutcome closed = Close();
    EXPECT_TRUE(closed.packing_failed);
    EXPECT_FALSE(view_.problems.empty());
    EXPECT_EQ(test::ReadText(Work() / "!R1.1"), "reply");
    EXPECT_EQ(test::ReadText(Work() / "$R2.1"), "held");
    EXPECT_TRUE(SessionFile());
    EXPECT_EQ(ZipMembers(out_ / "BBS.REP"), std::vector<std::string>{"!R7.1"});
    EXPECT_EQ(FilesIn(out_), std::set<std::string>{"BBS.REP"});
    EXPECT_EQ(FilesIn(Work()).count("!R1.1"), 1u);
    for (const std::string& name : FilesIn(Work())) EXPECT_NE(name.rfind(".poread", 0), 0u) << name;
    EXPECT_EQ(Cwd(), start_);
    EXPECT_FALSE(s_.packet_open);

    s_.reply_dir = out_.string() + "/";
    UseCommandsOf(1);
    fs::remove_all(Work());
    fs::remove(out_ / "BBS.REP");
    DeleteSessionFile(env_.session);
  }
}

// A packet or reply name from outside runs nothing, whatever it holds.
TEST_F(PacketTest, HostileNamesRunNothing) {
  if (!Use(Road::kExternal)) GTEST_SKIP();
  const std::vector<std::string> names = {"a;touch x.qwk", "b c'd\" $(touch y).qwk",
                                          "-rf `touch z`.qwk"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    testenv::WriteZip(in_ / name, {{"CONTROL.DAT", "control"}});
    ChoosePacket(name, name + ".rep", name + ".hld");
    ASSERT_TRUE(UnpackPacket(env_));
    EXPECT_EQ(test::ReadText(Work() / "CONTROL.DAT"), "control");
    test::WriteText(Work() / "!R1.1", "reply");
    EXPECT_FALSE(Close().packing_failed);
    EXPECT_EQ(ZipMembers(out_ / (name + ".rep")), std::vector<std::string>{"!R1.1"});
  }
  for (const auto& entry : fs::recursive_directory_iterator(root_.path())) {
    const std::string file = entry.path().filename().string();
    EXPECT_TRUE(file != "x.qwk" && file != "y" && file != "z" && file != "touch") << entry.path();
  }
  EXPECT_TRUE(view_.problems.empty());
}

// Members with directory parts, ".." or absolute paths land flat in the work directory,
// links there are replaced rather than written through, and links an external archiver
// made are removed.
TEST_F(PacketTest, MembersStayInsideTheWorkDirectory) {
  const fs::path victim = root_.path() / "victim.txt";
  const fs::path absolute = root_.path() / "absolute.txt";
  for (const Road road : {Road::kLibrary, Road::kExternal}) {
    SCOPED_TRACE(Name(road));
    if (!Use(road)) continue;
    test::WriteText(victim, "untouched");
    testenv::WriteZip(in_ / "BBS.QWK", {{"../escaped.txt", "e"},
                                        {absolute.string(), "a"},
                                        {"sub/dir/CONTROL.DAT", "control"},
                                        {"MESSAGES.DAT", "messages"}});
    ChoosePacket("BBS.QWK", "BBS.REP");
    fs::create_directories(Work());
    fs::create_symlink(victim, Work() / "MESSAGES.DAT");  // left over in the work directory
    // unzip warns about the path parts it strips (exit code 1), which counts as a failed
    // unpacking; what matters here is where the members went.
    const bool unpacked = UnpackPacket(env_);
    EXPECT_TRUE(unpacked || road == Road::kExternal);
    EXPECT_EQ(FilesIn(Work()), (std::set<std::string>{"CONTROL.DAT", "MESSAGES.DAT", "absolute.txt",
                                                      "escaped.txt"}));
    EXPECT_FALSE(fs::is_symlink(Work() / "MESSAGES.DAT"));
    EXPECT_EQ(test::ReadText(victim), "untouched");
    EXPECT_FALSE(fs::exists(start_ / "escaped.txt"));
    EXPECT_FALSE(fs::exists(absolute));
    ASSERT_TRUE(LeaveWorkDirectory(env_));
  }

  // A link stored in the packet: unzip makes it, the reader removes it.
  if (!Use(Road::kExternal)) return;
  fs::create_directories(in_ / "make");
  fs::create_symlink(victim, in_ / "make" / "CONTROL.DAT");
  ASSERT_TRUE(testenv::Shell(in_ / "make", "zip -q -y ../LINKED.QWK CONTROL.DAT"));
  ChoosePacket("LINKED.QWK", "LINKED.REP");
  ASSERT_TRUE(UnpackPacket(env_));
  EXPECT_FALSE(fs::is_symlink(Work() / "CONTROL.DAT"));
  EXPECT_FALSE(fs::exists(Work() / "CONTROL.DAT"));
  ASSERT_TRUE(LeaveWorkDirectory(env_));
}

// POFILE.LST: the files that came with the packet move to the attach directory with
// their dates and leave the packet; a nodelist update is installed and leaves it too.
TEST_F(PacketTest, AttachedFilesAndNodelistLeaveThePacket) {
  const fs::path attach = root_.path() / "attach";
  const fs::path nodelist = root_.path() / "nodelist";
  fs::create_directories(attach);
  fs::create_directories(nodelist);
  s_.config.Set(config::kAttachFilePath, attach.string());
  s_.config.Set(config::kPondraNodelistPath, nodelist.string());
  for (const Road road : {Road::kLibrary, Road::kExternal}) {
    SCOPED_TRACE(Name(road));
    if (!Use(road)) continue;
    testenv::WriteZip(in_ / "BBS.QWK", {{"CONTROL.DAT", "control"},
                                        {"POFILE.LST", "PIC.GIF\r\nMISSING.TXT\r\n"},
                                        {"pic.gif", "GIF89a"},
                                        {"PONLV2.DAT", "nodes"},
                                        {"PONLV2.IDX", "index"}});
    ChoosePacket("BBS.QWK", "BBS.REP");
    hk_.backend().PushKey('Y');
    ASSERT_TRUE(UnpackPacket(env_));
    EXPECT_EQ(test::ReadText(attach / "pic.gif"), "GIF89a");
    EXPECT_EQ(test::ReadText(nodelist / "PONLV2.DAT"), "nodes");
    EXPECT_EQ(test::ReadText(nodelist / "PONLV2.IDX"), "index");
    EXPECT_EQ(FilesIn(Work()), (std::set<std::string>{"CONTROL.DAT", "POFILE.LST"}));
    EXPECT_EQ(ZipMembers(in_ / "BBS.QWK"), std::vector<std::string>{"CONTROL.DAT"});
    EXPECT_NE(LogText().find("Pondra NodeList Updated"), std::string::npos);
    EXPECT_TRUE(view_.problems.empty());
    ASSERT_TRUE(LeaveWorkDirectory(env_));
    fs::remove(attach / "pic.gif");
  }
}

// PSESSION.DAT: nine lines, byte for byte; CR LF accepted; lines over their limits are
// refused both ways.
TEST(SessionRecordTest, NineLinesWithLimits) {
  SessionRecord r{"/in/BBS.QWK", "/out/BBS.REP", "BBS.HLD",     "BBS.BIF",     "unzip -o %1",
                  "zip -m %1",   "zip -d %1",    "unzip -l %1", "/start/WORK/"};
  const std::string text = SessionFileText(r);
  EXPECT_EQ(text,
            "/in/BBS.QWK\n/out/BBS.REP\nBBS.HLD\nBBS.BIF\nunzip -o %1\nzip -m %1\nzip -d "
            "%1\nunzip -l %1\n/start/WORK/\n");
  EXPECT_EQ(ParseSessionFile(text), r);
  std::string crlf;
  for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(ParseSessionFile(crlf), r);
  EXPECT_EQ(ParseSessionFile("/in/BBS.QWK\n/out/BBS.REP\n"), std::nullopt);

  SessionRecord long_path = r;
  long_path.work_dir = "/" + std::string(79, 'w');
  std::string error;
  EXPECT_EQ(SessionFileText(long_path, &error), "");
  EXPECT_EQ(error, "the work directory is longer than 79 characters");
  std::string long_text = text;
  long_text.replace(long_text.find("unzip -o %1"), 11, std::string(76, 'u'));
  EXPECT_EQ(ParseSessionFile(long_text), std::nullopt);

  testenv::SessionValues values;
  IntakeSession s = values.Bind();
  ApplySessionRecord(s, r);
  EXPECT_EQ(s.packet_dir, "/in/");
  EXPECT_EQ(s.packet_file, "BBS.QWK");
  EXPECT_EQ(s.reply_dir, "/out/");
  EXPECT_EQ(s.reply_file, "BBS.REP");
  EXPECT_EQ(s.config.Get(config::kDeletionCommand), "zip -d %1");
  EXPECT_EQ(SessionRecordOf(s), r);
}

// The stored password is every character shifted left by one bit; no password needs no
// entry. (Opening with a right and a wrong answer: packet_lifecycle_test.cpp.)
TEST_F(PacketTest, PacketPassword) {
  std::string stored;
  for (const char c : std::string("OPEN 5")) stored.push_back(static_cast<char>(c << 1));
  EXPECT_EQ(DecodePacketPassword(stored), "OPEN 5");
  EXPECT_TRUE(PacketPasswordAccepted(env_, ""));
}

// Nothing recognisable unpacked: problem 29 when the extract program exists, 18 when it
// does not; the work directory is left either way.
TEST_F(PacketTest, NoControlFile) {
  POREAD_NEED_PROGRAM("unzip");
  struct Case {
    const char* command;
    int problem;
  };
  for (const Case c : {Case{"unzip -o -qq -j %1", 29}, Case{"no-such-unpacker x %1", 18}}) {
    SCOPED_TRACE(c.command);
    testenv::WriteZip(in_ / "BBS.QWK", {{"README.TXT", "no mail here"}});
    ChoosePacket("BBS.QWK", "BBS.REP");
    ASSERT_TRUE(UnpackPacket(env_));
    s_.config.Set(config::kExpansionCommand, c.command);
    view_.problems.clear();
    view_.notices.clear();
    PacketLifecycle lifecycle;
    EXPECT_FALSE(lifecycle.Open(env_, false));
    EXPECT_EQ(view_.problems, std::vector<int>{c.problem});
    if (c.problem == 29) {
      EXPECT_EQ(view_.notices[0], "PROBLEM # 29: unzip -o -qq -j %1 BBS.QWK 0 Exec Error: 0");
    }
    EXPECT_FALSE(fs::exists(Work()));
    EXPECT_FALSE(s_.packet_open);
    EXPECT_FALSE(SessionFile());
  }
}

// -O: closing saves the index and returns to the start directory; nothing is packed or
// deleted.
TEST_F(PacketTest, DirectOpenOnlySavesTheIndex) {
  QwkPacket();
  ASSERT_TRUE(UnpackPacket(env_));
  s_.direct_open = true;
  test::WriteText(Work() / "!R1.1", "reply");
  SomeIndex(2);
  EXPECT_FALSE(Close().packing_failed);
  EXPECT_TRUE(store::MailFdxExists(Work()));  // the index was saved
  EXPECT_EQ(Cwd(), start_);
  EXPECT_TRUE(fs::exists(Work() / "!R1.1"));
  EXPECT_TRUE(FilesIn(out_).empty());
}

// The upload list: an existing file is added on its own, a missing one is announced;
// the old reply is backed up as R$$ when asked.
TEST_F(PacketTest, UploadsAndBackupOfTheOldReply) {
  QwkPacket();
  s_.config.Set(config::kBackupLastReplyFile, true);
  testenv::WriteZip(out_ / "BBS.REP", {{"!R7.1", "old reply"}});
  hk_.backend().PushKey('N');
  ASSERT_TRUE(UnpackPacket(env_));
  test::WriteText(start_ / "UPLOAD.ZIP", "upload");
  test::WriteText(Work() / "POFILE.FAT",
                  (start_ / "UPLOAD.ZIP").string() + " A file for you\r\nGONE.TXT Not here\r\n");
  std::string screen;
  hk_.backend().OnPoll([&](platform::HeadlessBackend& b) {
    for (int row = 1; row <= b.FrameRows(); ++row) screen += b.RowText(row) + "\n";
  });
  EXPECT_FALSE(Close().packing_failed);
  EXPECT_EQ(ZipMembers(out_ / "BBS.REP"),
            (std::vector<std::string>{"!R7.1", "POFILE.FAT", "UPLOAD.ZIP"}));
  EXPECT_EQ(ZipMembers(out_ / "BBS.R$$"), std::vector<std::string>{"!R7.1"});
  EXPECT_NE(screen.find("GONE.TXT was not found"), std::string::npos);
  EXPECT_TRUE(view_.problems.empty());
  EXPECT_EQ(test::ReadText(start_ / "UPLOAD.ZIP"), "upload");
}

// Mail removal puts MAIL.FDX and the rewritten mail back into the packet, keeping its
// date; the NDX files the removal deleted leave the packet (they no longer match); when
// all mail went, the mail files leave the packet.
TEST_F(PacketTest, IndexAndRemovedMailGoBackIntoThePacket) {
  for (const bool all_removed : {false, true}) {
    SCOPED_TRACE(all_removed);
    QwkPacket();
    const struct timespec old_time[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (in_ / "BBS.QWK").c_str(), old_time, 0), 0);
    ASSERT_TRUE(UnpackPacket(env_));
    test::WriteText(Work() / "MESSAGES.DAT", std::string(128, 'x'));
    fs::remove(Work() / "001.NDX");
    PacketCloseState state;
    state.qwk_packet = true;
    state.mail_removed = true;
    state.all_mail_removed = all_removed;
    s_.message_base_missing = all_removed;
    SomeIndex(2);
    EXPECT_FALSE(Close(state).packing_failed);
    if (all_removed) {
      EXPECT_EQ(ZipMembers(in_ / "BBS.QWK"), std::vector<std::string>{"CONTROL.DAT"});
    } else {
      EXPECT_EQ(ZipMembers(in_ / "BBS.QWK"),
                (std::vector<std::string>{"CONTROL.DAT", "MAIL.FDX", "MESSAGES.DAT"}));
      struct stat st {};
      ASSERT_EQ(::stat((in_ / "BBS.QWK").c_str(), &st), 0);
      EXPECT_EQ(st.st_mtime, 1000000000);
    }
  }
}

// A QWK reply file that cannot be built (or with nothing to build it) stops the packing:
// nothing is lost.
TEST_F(PacketTest, QwkReplyFailureKeepsTheReplies) {
  for (const bool with_hook : {true, false}) {
    SCOPED_TRACE(with_hook);
    QwkPacket();
    ASSERT_TRUE(UnpackPacket(env_));
    ASSERT_TRUE(WriteSessionFile(env_));
    test::WriteText(Work() / "!R1.1", "reply");
    PacketCloseState state;
    state.qwk_reply = true;
    state.packet_id = "BBS";
    QwkReplyBuilder build;
    if (with_hook) {
      build = [](const std::string&) { return QwkReplyResult{false, "!R1.1", 28}; };
    }
    view_.problems.clear();
    EXPECT_TRUE(Close(state, build).packing_failed);
    EXPECT_EQ(view_.problems, std::vector<int>{32});
    EXPECT_TRUE(fs::exists(Work() / "!R1.1"));
    EXPECT_TRUE(SessionFile());
    EXPECT_FALSE(fs::exists(out_ / "BBS.REP"));
    fs::remove_all(Work());
  }
}

}  // namespace
}  // namespace poread::intake
