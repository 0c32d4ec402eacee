#include "intake/lifecycle/packet_lifecycle.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "intake/intake_test_env.h"
#include "intake/lifecycle/opp_packet_files.h"
#include "intake/lifecycle/packet_open.h"
#include "intake/packet_list/bbs_info.h"
#include "platform/zip/zip_archive.h"
#include "session/services/problem_ids.h"
#include "store/messages/mail_fdx.h"
#include "support/qwk_packet_gen.h"
#include "support/test_support.h"

namespace poread::intake {
namespace {

namespace fs = std::filesystem;
using testenv::FilesIn;
using testenv::MailDat;
using testenv::SmallBrdInfo;
using testenv::ZipMembers;

// A packet unpacked in the work directory (the current directory), as the opening finds it.
class PacketLifeTest : public testenv::IntakeTest {
 protected:
  PacketLifeTest() {
    fs::create_directories(Work());
    ::chdir(Work().c_str());
    ChoosePacket("BBS.OPP", "BBS.REP");
    s_.packet_open = true;
  }
  // brdinfo.dat with a stored password (each byte shifted left), and two messages.
  void PutPacketWithPassword(const std::string& password = "AB") {
    std::vector<std::uint8_t> brdinfo = SmallBrdInfo({1, 2}, "Locked Board");
    brdinfo[259 + 158] = static_cast<std::uint8_t>(password.size());
    for (std::size_t i = 0; i < password.size(); ++i) {
      brdinfo[259 + 159 + i] = static_cast<std::uint8_t>(password[i] << 1);
    }
    test::WriteBytes(Work() / "brdinfo.dat", brdinfo);
    test::WriteBytes(Work() / "mail.dat", MailDat(2));
  }
  bool SessionFile() const { return fs::exists(start_ / "PSESSION.DAT"); }

  // Packets are chosen from the inbound folder by `spec`, from the start directory.
  void ChooseFromInbound(const std::string& spec) {
    fs::remove_all(Work());
    ASSERT_EQ(::chdir(start_.c_str()), 0);
    s_.inbound_dir = in_.string() + "/";
    s_.outbound_dir = out_.string() + "/";
    s_.config.Set(config::kSearchSpecification, spec);
    s_.config.Set(config::kAddDrivesDirsToLoader, false);
  }

  // A QWK packet of two messages in conference 0, zipped as `name` in the inbound folder.
  void PutTwoMessageQwk(const std::string& name) {
    test::QwkPacketGen gen;
    gen.Conference(0, "Main");
    gen.Message(test::QwkGenMessage{});
    gen.Message(test::QwkGenMessage{});
    const fs::path make = root_.path() / "make";
    fs::create_directories(make);
    gen.Write(make);
    std::vector<std::pair<std::string, std::string>> members;
    for (const std::string& file : FilesIn(make)) {
      members.emplace_back(file, test::ReadText(make / file));
    }
    fs::remove_all(make);
    testenv::WriteZip(in_ / name, members);
  }

  // Marks message `n` of the open packet read.
  void MarkRead(std::int32_t n) {
    store::IndexEntry e;
    s_.packet.index.Get(n, e);
    e.Status |= store::stRead;
    s_.packet.index.Put(n, e);
  }
  // Whether the MAIL.FDX in `dir` holds message `n` as read.
  static bool ReadIn(const fs::path& dir, std::int32_t n) {
    store::MessageIndex index;
    if (store::LoadMailFdx(dir, store::BundleFamily::kQwk, 0, index) != 0) return false;
    store::IndexEntry e;
    index.Get(n, e);
    return (e.Status & store::stRead) != 0;
  }
  // Whether the MAIL.FDX stored in the packet `packet` holds message `n` as read.
  bool ReadInPacket(const fs::path& packet, std::int32_t n) {
    const fs::path check = root_.path() / "check";
    fs::remove_all(check);
    fs::create_directories(check);
    platform::ZipArchive zip;
    if (zip.Open(packet) != platform::kZipOk) return false;
    zip.SetOutputPath(check);
    return zip.Extract({"MAIL.FDX"}) == platform::kZipOk && ReadIn(check, n);
  }
  // What the next run starts from after one that ended without closing, or whose close
  // failed: the program's memory gone, the files as they were left.
  void NextRun() {
    s_.packet.Reset();
    s_.packet_open = false;
    s_.packet_file = s_.reply_file = s_.hold_file = "";
    ASSERT_EQ(::chdir(start_.c_str()), 0);
  }

  PacketLifecycle lifecycle_;
};

TEST_F(PacketLifeTest, RightPasswordOpensAndWritesTheSessionFile) {
  PutPacketWithPassword();
  hk_.backend().PushText("ab\r");
  bool finished = false;
  LifecycleHooks hooks;
  hooks.after_open = [&finished] { finished = true; };
  lifecycle_.SetHooks(hooks);
  EXPECT_TRUE(lifecycle_.Open(env_, false));
  EXPECT_TRUE(finished);
  EXPECT_TRUE(s_.packet_open);
  EXPECT_EQ(s_.packet.index.MsgCount(), 2);
  EXPECT_TRUE(fs::exists(start_ / "PSESSION.DAT"));
}

TEST_F(PacketLifeTest, WrongPasswordReleasesThePacket) {
  PutPacketWithPassword();
  hk_.backend().PushText("XY\r");
  EXPECT_FALSE(lifecycle_.Open(env_, false));
  EXPECT_EQ(s_.packet.index.MsgCount(), 0);
  EXPECT_EQ(s_.packet.conferences.ConfCount(), 0);
  EXPECT_FALSE(fs::exists(start_ / "PSESSION.DAT"));
}

// The typed answer is upper-cased; a wrong answer closes the packet without writing
// PSESSION.DAT and leaves the work directory.
TEST_F(PacketLifeTest, PacketPassword) {
  struct Case {
    const char* typed;
    bool open;
  };
  for (const Case c : {Case{"open 5", true}, Case{"OPEN5", false}}) {
    SCOPED_TRACE(c.typed);
    fs::create_directories(Work());
    ASSERT_EQ(::chdir(Work().c_str()), 0);
    PutPacketWithPassword("OPEN 5");
    hk_.backend().PushText(std::string(c.typed) + "\r");
    int finished = 0;
    LifecycleHooks hooks;
    hooks.after_open = [&finished] { ++finished; };
    lifecycle_.SetHooks(hooks);
    EXPECT_EQ(lifecycle_.Open(env_, false), c.open);
    EXPECT_EQ(s_.packet_open, c.open);
    EXPECT_EQ(finished, c.open ? 1 : 0);
    EXPECT_EQ(s_.packet.index.exists(), c.open);  // a refused packet is released
    EXPECT_EQ(SessionFile(), c.open);
    EXPECT_EQ(fs::exists(Work()), c.open);
    if (c.open) {
      ASSERT_TRUE(LeaveWorkDirectory(env_));
      ASSERT_TRUE(DeleteSessionFile(env_.session));
    }
  }
}

TEST_F(PacketLifeTest, DirectOpenEntersTheWorkDirectory) {
  test::WriteBytes(Work() / "brdinfo.dat", SmallBrdInfo({1}, "Direct Board"));
  test::WriteBytes(Work() / "mail.dat", MailDat(1));
  ::chdir(start_.c_str());
  s_.direct_open = true;
  s_.packet_dir.clear();
  EXPECT_TRUE(lifecycle_.OpenDirect(env_));
  EXPECT_EQ(Cwd(), fs::canonical(Work()));
  EXPECT_EQ(s_.packet.description.BbsName, "Direct Board");
  EXPECT_TRUE(fs::exists(start_ / "BBS.BIF"));  // beside the packet in the start directory

  ::chdir(start_.c_str());
  fs::remove_all(Work());
  EXPECT_FALSE(lifecycle_.OpenDirect(env_));
  EXPECT_EQ(view_.problems, std::vector<int>{session::problem::kWorkDirUnavailable});
}

// The closing steps of the open packet: the bundle closed, the index saved, the BIF
// file's statistics, the packet released.
TEST_F(PacketLifeTest, ClosingStepsSaveTheIndexAndStatistics) {
  test::WriteBytes(Work() / "brdinfo.dat", SmallBrdInfo({1}, "Board"));
  test::WriteBytes(Work() / "mail.dat", MailDat(1));
  ASSERT_EQ(RecognisePacket(env_, false).outcome, Recognition::kOpened);
  store::IndexEntry e;
  s_.packet.index.Get(1, e);
  e.Status |= store::stRead;
  s_.packet.index.Put(1, e);

  s_.config.Set(config::kKeepBbsInformation, true);
  CloseMessageBase(env_.session);
  EXPECT_FALSE(s_.packet.bundle.is_open());
  EXPECT_TRUE(SaveMessageIndex(env_.session));
  EXPECT_TRUE(store::MailFdxExists(Work()));
  SavePacketStatistics(env_.session);
  EXPECT_EQ(ReadBbsInfo(in_ / "BBS.BIF").record.ReadMessages, 1);
  ReleasePacket(env_.session);
  EXPECT_FALSE(s_.packet.index.exists());
  EXPECT_FALSE(SaveMessageIndex(env_.session));
  EXPECT_NE(s_.packet.description.PacketType, store::kPacketQwk);
}

// The hooks run in their places: after_open with the packet imported and before
// PSESSION.DAT; before_close while the bundle is still open. A QWK reply file of an
// earlier session goes to split_qwk_reply, whose failure is shown; at close the stored
// replies go to build_qwk_reply, and the reply file it makes is packed.
TEST_F(PacketLifeTest, HooksRunInTheirPlaces) {
  fs::remove_all(Work());
  ASSERT_EQ(::chdir(start_.c_str()), 0);
  test::QwkPacketGen gen;
  gen.Conference(0, "Main");
  gen.Message(test::QwkGenMessage{});
  test::QwkGenMessage personal;
  personal.to = "TEST USER";
  gen.Message(personal);
  fs::create_directories(in_ / "make");
  gen.Write(in_ / "make");
  test::WriteText(in_ / "make" / "genbbs.msg", "old reply blocks");
  std::vector<std::pair<std::string, std::string>> members;
  for (const std::string& name : FilesIn(in_ / "make")) {
    members.emplace_back(name, test::ReadText(in_ / "make" / name));
  }
  testenv::WriteZip(in_ / "GEN.QWK", members);
  ChoosePacket("GEN.QWK", "GEN.REP");
  ASSERT_TRUE(UnpackPacket(env_));

  std::vector<std::string> calls;
  LifecycleHooks hooks;
  hooks.after_open = [&] {
    calls.push_back("after_open " + std::to_string(s_.packet.index.MsgCount()) +
                    (SessionFile() ? " session file" : ""));
  };
  hooks.before_close = [&] {
    calls.push_back(std::string("before_close") + (s_.packet.bundle.is_open() ? " open" : ""));
  };
  hooks.split_qwk_reply = [&](const std::string& msg) {
    calls.push_back("split " + msg);
    test::WriteText(Work() / "!R1.0", "reply from the old reply file");
    return -2;
  };
  hooks.build_qwk_reply = [&](const std::string& msg) {
    calls.push_back("build " + msg);
    test::WriteText(Work() / msg, "new reply blocks");
    return QwkReplyResult{};
  };
  lifecycle_.SetHooks(hooks);
  std::string screen;
  hk_.backend().OnPoll([&](platform::HeadlessBackend& b) {
    for (int row = 1; row <= b.FrameRows(); ++row) screen += b.RowText(row) + "\n";
  });
  ASSERT_TRUE(lifecycle_.Open(env_, false));
  EXPECT_NE(screen.find("Error -2"), std::string::npos);
  EXPECT_EQ(s_.packet.description.ReplyCounter, 1);  // the split reply is counted
  EXPECT_TRUE(SessionFile());

  fs::remove(Work() / "genbbs.msg");
  const CloseOutcome closed = lifecycle_.Close(env_);
  EXPECT_TRUE(closed.was_open);
  EXPECT_FALSE(closed.packing_failed);
  EXPECT_EQ(calls, (std::vector<std::string>{"split genbbs.msg", "after_open 2",
                                             "before_close open", "build GENBBS.MSG"}));
  EXPECT_EQ(ZipMembers(out_ / "GEN.REP"), std::vector<std::string>{"GENBBS.MSG"});
  EXPECT_FALSE(SessionFile());
}

TEST(SplitErrorText, KnownCodesAndTheRest) {
  EXPECT_EQ(SplitErrorText(-1), "Error -1");
  EXPECT_EQ(SplitErrorText(-2), "Error -2");
  EXPECT_EQ(SplitErrorText(7), "UnErr");
}

// Opening without any hooks runs every step of the intake's own: a packet with nothing
// recognisable is not counted as open, a real packet's messages are readable, and the
// index the user changed is saved and stored back into the packet at close.
TEST_F(PacketLifeTest, WithoutHooksThePacketIsReallyOpenedAndItsIndexKept) {
  ChooseFromInbound("*.QWK");

  testenv::WriteZip(in_ / "JUNK.QWK", {{"README.TXT", "no mail here"}});
  hk_.backend().PushKey(platform::kKeyEnter);
  EXPECT_FALSE(lifecycle_.SelectAndOpen(env_, false));
  EXPECT_FALSE(s_.packet_open);
  EXPECT_EQ(view_.problems.size(), 1u);  // no control file
  EXPECT_FALSE(fs::exists(Work()));
  fs::remove(in_ / "JUNK.QWK");

  PutTwoMessageQwk("GEN.QWK");
  hk_.backend().PushKey(platform::kKeyEnter);
  ASSERT_TRUE(lifecycle_.SelectAndOpen(env_, false));
  EXPECT_TRUE(s_.packet_open);
  EXPECT_FALSE(s_.message_base_missing);
  EXPECT_EQ(s_.packet.index.MsgCount(), 2);
  EXPECT_FALSE(lifecycle_.IndexChanged(s_.packet.index));
  store::IndexEntry e;
  s_.packet.index.Get(1, e);
  e.Status |= store::stRead;
  s_.packet.index.Put(1, e);
  EXPECT_TRUE(lifecycle_.IndexChanged(s_.packet.index));

  const CloseOutcome closed = lifecycle_.Close(env_);
  EXPECT_TRUE(closed.was_open);
  EXPECT_FALSE(closed.packing_failed);
  EXPECT_FALSE(s_.packet_open);
  const std::vector<std::string> packed = ZipMembers(in_ / "GEN.QWK");
  EXPECT_NE(std::find(packed.begin(), packed.end(), "MAIL.FDX"), packed.end());
}

// A run that ends without closing (killed), then one that cannot store the index into the
// packet, then one that can: the mark set in the first run reaches the packet, and until
// then the work directory and PSESSION.DAT keep it.
TEST_F(PacketLifeTest, ReadingStateSurvivesAKillAndAFailedStore) {
  ChooseFromInbound("*.QWK");
  PutTwoMessageQwk("GEN.QWK");
  const std::string packet_bytes = test::ReadText(in_ / "GEN.QWK");

  auto first_read = [&]() {
    store::IndexEntry e;
    s_.packet.index.Get(1, e);
    return (e.Status & store::stRead) != 0;
  };

  // First run: message 1 read, the state kept in the work directory as the user reads.
  hk_.backend().PushKey(platform::kKeyEnter);
  ASSERT_TRUE(lifecycle_.SelectAndOpen(env_, false));
  MarkRead(1);
  const std::uint32_t now = hk_.kit().Ticks() + 100;
  EXPECT_EQ(lifecycle_.KeepReadingState(s_.packet.index, s_.work_dir, now), "");
  NextRun();

  // Second run: the resume brings the mark back; the packet cannot take it now.
  test::WriteText(in_ / ".poread-GEN.QWK.Ab12Cd", "left by a run killed while it stored");
  PacketLifecycle second;
  hk_.backend().PushKey('N');
  ASSERT_TRUE(second.SelectAndOpen(env_, false));
  EXPECT_FALSE(fs::exists(in_ / ".poread-GEN.QWK.Ab12Cd"));
  EXPECT_TRUE(first_read());
  EXPECT_TRUE(second.IndexChanged(s_.packet.index));  // the packet has not got it yet
  test::WriteText(in_ / "GEN.QWK", "not an archive any more");
  const CloseOutcome failed = second.Close(env_);
  EXPECT_TRUE(failed.packing_failed);
  EXPECT_NE(LogText().find("your reading state is kept in the work folder and stored next time"),
            std::string::npos);
  EXPECT_TRUE(SessionFile());
  EXPECT_TRUE(store::MailFdxExists(Work()));
  EXPECT_EQ(Cwd(), start_);

  // Third run: quitting straight after the resume stores the mark into the packet.
  test::WriteText(in_ / "GEN.QWK", packet_bytes);
  NextRun();
  PacketLifecycle third;
  hk_.backend().PushKey('N');
  ASSERT_TRUE(third.SelectAndOpen(env_, false));
  EXPECT_TRUE(first_read());
  EXPECT_FALSE(third.Close(env_).packing_failed);
  EXPECT_FALSE(SessionFile());
  EXPECT_FALSE(fs::exists(Work()));
  for (const std::string& name : FilesIn(in_)) EXPECT_NE(name.rfind(".poread", 0), 0u) << name;
  EXPECT_TRUE(ReadInPacket(in_ / "GEN.QWK", 1));
}

// What an ordinary user's permissions do at close: first the inbound folder is read-only,
// then the work folder cannot take the index. Each close says why and keeps the work folder
// and PSESSION.DAT with the marks, and the run after them stores the marks into the packet.
TEST_F(PacketLifeTest, ReadOnlyFoldersAtCloseKeepTheReadingState) {
  ChooseFromInbound("*.QWK");
  PutTwoMessageQwk("GEN.QWK");
  test::AsOrdinaryUser(root_.path(), [&] {
    hk_.backend().PushKey(platform::kKeyEnter);
    ASSERT_TRUE(lifecycle_.SelectAndOpen(env_, false));
    MarkRead(1);
    ASSERT_EQ(::chmod(in_.c_str(), 0555), 0);
    EXPECT_TRUE(lifecycle_.Close(env_).packing_failed);
    EXPECT_NE(LogText().find("The inbound folder is read-only: your reading state is kept in the "
                             "work folder and stored next time"),
              std::string::npos);
    EXPECT_TRUE(SessionFile());
    EXPECT_TRUE(ReadIn(Work(), 1));

    NextRun();
    ASSERT_EQ(::chmod(in_.c_str(), 0755), 0);
    PacketLifecycle second;
    hk_.backend().PushKey('N');
    ASSERT_TRUE(second.SelectAndOpen(env_, false));
    MarkRead(2);
    ASSERT_EQ(::chmod(Work().c_str(), 0555), 0);
    EXPECT_TRUE(second.Close(env_).packing_failed);
    EXPECT_NE(LogText().find("The reading state could not be written to the work folder "
                             "(Permission denied): the work folder is kept"),
              std::string::npos);
    EXPECT_TRUE(SessionFile());
    EXPECT_TRUE(ReadIn(Work(), 1));

    NextRun();
    ASSERT_EQ(::chmod(Work().c_str(), 0755), 0);
    PacketLifecycle third;
    hk_.backend().PushKey('N');
    ASSERT_TRUE(third.SelectAndOpen(env_, false));
    EXPECT_FALSE(third.Close(env_).packing_failed);
    EXPECT_FALSE(SessionFile());
    EXPECT_TRUE(ReadInPacket(in_ / "GEN.QWK", 1));
  });
}

// A small memory disk mounted over `dir` for the life of the object, where the system lets
// the tests mount one (a superuser with the right to).
class SmallDisk {
 public:
  explicit SmallDisk(const fs::path& dir) : dir_(dir) {
    mounted_ = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=512k") == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  // Writes a file until the disk takes no more.
  void Fill() const {
    const int fd = ::open((dir_ / "FILLER").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const std::string block(4096, 'f');
    while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
    }
    if (fd >= 0) ::close(fd);
  }
  void Free() const { fs::remove(dir_ / "FILLER"); }

 private:
  fs::path dir_;
  bool mounted_ = false;
};

// Full disks at close: the inbound disk has no room for the packet with its index, then
// the work disk has no room for the index. Each close says why and keeps the marks saved
// last in the work folder, with PSESSION.DAT, for the run after.
TEST_F(PacketLifeTest, FullDisksAtCloseKeepTheReadingState) {
  ChooseFromInbound("*.QWK");
  const SmallDisk inbound(in_);
  const SmallDisk work(start_);
  if (!inbound.mounted() || !work.mounted()) GTEST_SKIP() << "no memory disk can be mounted here";
  ASSERT_EQ(::chdir(start_.c_str()), 0);
  PutTwoMessageQwk("GEN.QWK");

  hk_.backend().PushKey(platform::kKeyEnter);
  ASSERT_TRUE(lifecycle_.SelectAndOpen(env_, false));
  MarkRead(1);
  inbound.Fill();
  EXPECT_TRUE(lifecycle_.Close(env_).packing_failed);
  EXPECT_NE(LogText().find("The inbound disk is full: your reading state is kept in the work "
                           "folder and stored next time"),
            std::string::npos);
  EXPECT_TRUE(SessionFile());
  EXPECT_TRUE(ReadIn(Work(), 1));

  NextRun();
  inbound.Free();
  PacketLifecycle second;
  hk_.backend().PushKey('N');
  ASSERT_TRUE(second.SelectAndOpen(env_, false));
  MarkRead(2);
  work.Fill();
  EXPECT_TRUE(second.Close(env_).packing_failed);
  EXPECT_NE(LogText().find("The reading state could not be written to the work folder (No space "
                           "left on device): the work folder is kept"),
            std::string::npos);
  EXPECT_TRUE(SessionFile());
  EXPECT_TRUE(ReadIn(Work(), 1));
  work.Free();
  ASSERT_EQ(::chdir(root_.path().c_str()), 0);  // off the memory disk before it goes
}

// A run killed right after unpacking has left PSESSION.DAT (it is written before the
// opening reads anything), so the next start offers the packet back; files of a packet
// that were left without one are cleared before another packet is unpacked among them.
TEST_F(PacketLifeTest, UnpackedPacketsAreRecordedAndLeftoversCleared) {
  ChooseFromInbound("*.OPP");
  fs::create_directories(Work());
  test::WriteText(Work() / "MESSAGES.DAT", std::string(4026 * 128, 'x'));
  test::WriteText(Work() / "001.NDX", "left over");

  const std::vector<std::uint8_t> brdinfo = SmallBrdInfo({1}, "Board");
  const std::vector<std::uint8_t> mail = MailDat(1);
  testenv::WriteZip(in_ / "BBS.OPP", {{"brdinfo.dat", std::string(brdinfo.begin(), brdinfo.end())},
                                      {"mail.dat", std::string(mail.begin(), mail.end())}});
  bool recorded_while_opening = false;
  std::set<std::string> work_while_opening;
  LifecycleHooks hooks;
  hooks.after_open = [&] {
    recorded_while_opening = SessionFile();
    work_while_opening = FilesIn(Work());
  };
  lifecycle_.SetHooks(hooks);
  hk_.backend().PushKey(platform::kKeyEnter);
  ASSERT_TRUE(lifecycle_.SelectAndOpen(env_, false));
  EXPECT_TRUE(recorded_while_opening);
  EXPECT_EQ(work_while_opening.count("MESSAGES.DAT"), 0u);
  EXPECT_EQ(work_while_opening.count("001.NDX"), 0u);
  EXPECT_FALSE(lifecycle_.Close(env_).packing_failed);
  EXPECT_FALSE(SessionFile());

  // Unpacking straight into leftovers clears them first.
  fs::create_directories(Work());
  test::WriteText(Work() / "MESSAGES.DAT", "left over");
  ChoosePacket("BBS.OPP", "BBS.REP");
  ASSERT_TRUE(UnpackPacket(env_));
  EXPECT_EQ(FilesIn(Work()), (std::set<std::string>{"brdinfo.dat", "mail.dat"}));
  EXPECT_NE(LogText().find("WORK FOLDER HELD FILES OF AN EARLIER PACKET"), std::string::npos);
  ASSERT_TRUE(LeaveWorkDirectory(env_));

  // A packet that is unpacked and then refused leaves nothing to offer back.
  fs::remove(in_ / "BBS.OPP");
  testenv::WriteZip(in_ / "JUNK.OPP", {{"README.TXT", "no mail here"}});
  hk_.backend().PushKey(platform::kKeyEnter);
  EXPECT_FALSE(lifecycle_.SelectAndOpen(env_, false));
  EXPECT_FALSE(SessionFile());
}

// Mail removal noted with the lifecycle goes back into the packet at close.
TEST_F(PacketLifeTest, RemovedMailIsStoredBackAtClose) {
  fs::remove_all(Work());
  ASSERT_EQ(::chdir(start_.c_str()), 0);
  const std::vector<std::uint8_t> brdinfo = SmallBrdInfo({1}, "Board");
  const std::vector<std::uint8_t> mail = MailDat(1);
  testenv::WriteZip(in_ / "BBS.OPP", {{"brdinfo.dat", std::string(brdinfo.begin(), brdinfo.end())},
                                      {"mail.dat", std::string(mail.begin(), mail.end())}});
  ASSERT_TRUE(UnpackPacket(env_));
  ASSERT_TRUE(lifecycle_.Open(env_, false));
  lifecycle_.NoteMailRemoved(false);
  EXPECT_FALSE(lifecycle_.Close(env_).packing_failed);
  const std::vector<std::string> packed = ZipMembers(in_ / "BBS.OPP");
  EXPECT_NE(std::find(packed.begin(), packed.end(), "MAIL.FDX"), packed.end());
}

}  // namespace
}  // namespace poread::intake
