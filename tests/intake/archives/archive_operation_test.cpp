/*
 * Runs archive operations end to end and checks the outcome, the files on disk, the log and the
 * problems reported. A request goes to RunArchiveOperation, which uses either an external command
 * or the built-in ZIP library, depending on the detector setting, the archive's signature and the
 * choice remembered in the session. The fixture's session values, headless keyboard and recording
 * view are shared by the steps of a test, so some tests reset them between two operations. Small
 * helpers build a ZIP archive by hand, because one test needs a compression method the library
 * cannot read.
 */
#include "intake/archives/archive_operation.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "intake/intake_test_env.h"
#include "support/test_support.h"

namespace poread::intake {
namespace {

namespace fs = std::filesystem;
using testenv::IntakeTest;
using testenv::Shell;

class ArchiveOperationTest : public IntakeTest {
 protected:
  // Unpacks into the work directory, which is created first. The number 5 is the problem reported
  // when an external command fails, and the tests below look for it.
  ArchiveOutcome Extract(const fs::path& archive, const std::string& masks = "*.*") {
    fs::create_directories(Work());
    ArchiveRequest request;
    request.operation = ArchiveOperation::kExtract;
    request.archive = archive.string();
    request.spec = ProgramMasks(masks);
    request.problem = 5;
    request.directory = Work().string() + "/";
    return RunArchiveOperation(env_, request);
  }
};

// The command templates of the external archivers get the archive and the specification
// put in (after "%1" when the template has no "%2"), and the log shows the command.
TEST_F(ArchiveOperationTest, ExternalCommandsAreSubstitutedRunAndLogged) {
  // In the logged text "@" stands for the archive's full path, which is known only once the
  // scratch directory exists.
  struct Case {
    const char* program;
    const char* make;  // shell command making BBS.<ext> from CONTROL.DAT
    const char* archive;
    const char* tmpl;
    const char* logged;  // after the archive path
  };
  const std::vector<Case> cases = {
      {"arj", "arj a -y BBS.ARJ CONTROL.DAT", "BBS.ARJ", "arj e -y %1 %2",
       "EXPAND    : arj e -y '@' '*'"},
      {"unzip", "zip -q BBS.QWK CONTROL.DAT", "BBS.QWK", "unzip -o -qq %1",
       "EXPAND    : unzip -o -qq '@' '*'"},
  };
  // With the detector off, the configured expansion command is used and the session's choice
  // becomes external.
  s_.config.Set(config::kUseArchiverDetector, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    if (!testenv::HaveProgram(c.program) || !testenv::HaveProgram("zip")) {
      std::printf("skipped: %s is not installed\n", c.program);
      // A missing program skips its row and lets the other row still run, which GTEST_SKIP would
      // not.
      continue;
    }
    test::WriteText(in_ / "CONTROL.DAT", "control\r\n");
    ASSERT_TRUE(Shell(in_, c.make));
    s_.config.Set(config::kExpansionCommand, c.tmpl);
    const ArchiveOutcome out = Extract(in_ / c.archive);
    EXPECT_TRUE(out.ok);
    EXPECT_FALSE(out.library);
    EXPECT_EQ(s_.archiver_choice, ArchiverChoice::kExternal);
    EXPECT_EQ(test::ReadText(Work() / "CONTROL.DAT"), "control\r\n");
    std::string logged = c.logged;
    logged.replace(logged.find('@'), 1, (in_ / c.archive).string());
    EXPECT_NE(LogText().find(logged), std::string::npos) << LogText();
  }
}

// With the detector on, a ZIP packet goes to the library (for the rest of the session);
// other archives run their own definition's command, whatever the settings say.
TEST_F(ArchiveOperationTest, DetectorPicksTheLibraryOrTheRecognisedArchiver) {
  testenv::WriteZip(in_ / "BBS.QWK", {{"CONTROL.DAT", "zip"}});
  ArchiveOutcome out = Extract(in_ / "BBS.QWK");
  EXPECT_TRUE(out.ok);
  EXPECT_TRUE(out.library);
  EXPECT_TRUE(out.deflate_used);
  EXPECT_EQ(s_.archiver_choice, ArchiverChoice::kInternal);
  EXPECT_NE(LogText().find("EXPAND    : " + (in_ / "BBS.QWK").string() + "  SPEC: *.*"),
            std::string::npos);

  POREAD_NEED_PROGRAM("arj");
  // The first extraction left the choice at internal, which would otherwise carry over to the ARJ
  // archive.
  s_.archiver_choice = ArchiverChoice::kUndecided;
  test::WriteText(in_ / "CONTROL.DAT", "arj");
  ASSERT_TRUE(Shell(in_, "arj a -y BBS.ARJ CONTROL.DAT"));
  out = Extract(in_ / "BBS.ARJ");  // the configured commands are still zip's
  EXPECT_TRUE(out.ok);
  EXPECT_FALSE(out.library);
  // Running a recognised archiver's own command leaves the session's choice undecided, unlike the
  // library case above.
  EXPECT_EQ(s_.archiver_choice, ArchiverChoice::kUndecided);
  EXPECT_EQ(out.command, "arj e -y -!= '" + (in_ / "BBS.ARJ").string() + "' '*'");
  EXPECT_EQ(test::ReadText(Work() / "CONTROL.DAT"), "arj");
}

// The refusal comes before any command is started, so the log has no EXPAND line.
TEST_F(ArchiveOperationTest, UnrecognisedArchiveIsRefusedWithProblem19) {
  test::WriteText(in_ / "BBS.QWK", "plain text, no archive");
  const ArchiveOutcome out = Extract(in_ / "BBS.QWK");
  EXPECT_FALSE(out.ok);
  EXPECT_TRUE(out.refused);
  EXPECT_EQ(view_.problems, std::vector<int>{19});
  EXPECT_EQ(LogText().find("EXPAND"), std::string::npos);
}

// A failing command reports the caller's problem with the exit code, the DOS error and
// the operation's name; a failing library operation reports problem 70.
TEST_F(ArchiveOperationTest, FailuresReportTheirProblems) {
  POREAD_NEED_PROGRAM("unzip");
  // The file begins with a ZIP signature but has no valid contents. The signature matters in the
  // second half, where the detector must pick the library before the library can fail.
  test::WriteText(in_ / "BROKEN.QWK", "PK\x03\x04 but nothing else");
  s_.config.Set(config::kUseArchiverDetector, false);
  ArchiveOutcome out = Extract(in_ / "BROKEN.QWK");
  EXPECT_FALSE(out.ok);
  EXPECT_NE(out.run.exit_code, 0);
  ASSERT_EQ(view_.problems, std::vector<int>{5});
  EXPECT_EQ(view_.notices[0], "PROBLEM # 5: " + std::to_string(out.run.exit_code) + " 0 EXPAND");

  // Emptied so that the next comparison sees just the library's problem.
  view_.problems.clear();
  s_.config.Set(config::kUseArchiverDetector, true);
  s_.archiver_choice = ArchiverChoice::kUndecided;
  std::string screen;  // what the progress window shows while it waits for the key
  // The text is gathered while the operation runs, because the window may be gone once it returns.
  // Each poll appends the whole frame, so lines can repeat and the checks search for substrings.
  hk_.backend().OnPoll([&](platform::HeadlessBackend& b) {
    for (int row = 1; row <= b.FrameRows(); ++row) screen += b.RowText(row) + "\n";
  });
  out = Extract(in_ / "BROKEN.QWK");
  EXPECT_FALSE(out.ok);
  EXPECT_TRUE(out.library);
  EXPECT_EQ(view_.problems, std::vector<int>{70});
  EXPECT_NE(screen.find("Uncompressing. Please Wait"), std::string::npos) << screen;
  EXPECT_NE(screen.find("BROKEN.QWK is not a valid ZIP file"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Error (" + std::to_string(out.zip_status) + ") " +
                        platform::StatusText(out.zip_status)),
            std::string::npos)
      << screen;
}

// Data shrunk with 9-bit LZW codes, literals only: what PKZIP 1.x wrote as method 1.
std::string Shrink(const std::string& data) {
  // Each byte becomes a 9-bit code, packed from the lowest bit up. "AB" gives 41 84 00: 0x41 fills
  // the first byte and leaves one zero bit, 0x42 shifted by one gives 0x84, and the last two bits
  // are padded to a byte. Codes stay below 256, so the control code 256 never appears and the
  // width never grows.
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  for (const unsigned char c : data) {
    bits |= static_cast<std::uint32_t>(c) << count;
    count += 9;
    // At most 7 bits are left over after this loop, so adding 9 more gives no more than 16 and the
    // 32-bit buffer cannot overflow.
    while (count >= 8) {
      out.push_back(static_cast<char>(bits & 0xFF));
      bits >>= 8;
      count -= 8;
    }
  }
  if (count > 0) out.push_back(static_cast<char>(bits & 0xFF));
  return out;
}

// The usual CRC-32 of ZIP files, worked out bit by bit with the reflected polynomial. Empty data
// gives 0, and "123456789" gives 0xCBF43926.
std::uint32_t Crc32(const std::string& data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const unsigned char c : data) {
    crc ^= c;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

// A ZIP archive written byte by byte: members with their method and stored data.
struct RawMember {
  std::string name;
  std::uint16_t method;
  std::string stored;
  // Used only for the checksum and the unpacked size; the bytes written to the archive come from
  // `stored`.
  std::string plain;
};
// Local headers with their data go straight to `out`, while the matching directory entries collect
// in `central` and are appended after the last member. The end record then says where that
// directory starts and how long it is.
std::string RawZip(const std::vector<RawMember>& members) {
  std::string out, central;
  auto u16 = [](std::string& s, std::uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  // Low half first, as ZIP is little-endian: 0x04034b50 is written as 50 4B 03 04, which starts
  // with "PK".
  auto u32 = [&](std::string& s, std::uint32_t v) {
    u16(s, v & 0xFFFF);
    u16(s, v >> 16);
  };
  for (const RawMember& m : members) {
    const std::uint32_t crc = Crc32(m.plain);
    // Taken before the local header is written, since the directory entry must point at the
    // header's first byte.
    const auto offset = static_cast<std::uint32_t>(out.size());
    u32(out, 0x04034b50);
    u16(out, 10);
    u16(out, 0);
    u16(out, m.method);
    u16(out, 0);
    // The DOS date for 1 January 1980: day 1 plus month 1 shifted left by 5 gives 33, or 0x21.
    // Zero would be no valid date.
    u16(out, 0x21);
    u32(out, crc);
    u32(out, static_cast<std::uint32_t>(m.stored.size()));
    u32(out, static_cast<std::uint32_t>(m.plain.size()));
    u16(out, static_cast<std::uint32_t>(m.name.size()));
    u16(out, 0);
    out += m.name + m.stored;
    u32(central, 0x02014b50);
    u16(central, 10);
    u16(central, 10);
    u16(central, 0);
    u16(central, m.method);
    u16(central, 0);
    u16(central, 0x21);
    u32(central, crc);
    u32(central, static_cast<std::uint32_t>(m.stored.size()));
    u32(central, static_cast<std::uint32_t>(m.plain.size()));
    u16(central, static_cast<std::uint32_t>(m.name.size()));
    // Extra field length, comment length, disk number and internal attributes, followed by the
    // 32-bit external attributes.
    for (int i = 0; i < 4; ++i) u16(central, 0);
    u32(central, 0);
    u32(central, offset);
    central += m.name;
  }
  // Must be read before `central` is appended, or the end record would point past the directory.
  const auto central_at = static_cast<std::uint32_t>(out.size());
  out += central;
  u32(out, 0x06054b50);
  u16(out, 0);
  u16(out, 0);
  u16(out, static_cast<std::uint32_t>(members.size()));
  u16(out, static_cast<std::uint32_t>(members.size()));
  u32(out, static_cast<std::uint32_t>(central.size()));
  u32(out, central_at);
  u16(out, 0);
  return out;
}

// A member the library cannot read (shrunk) is extracted by the ZIP definition's
// EXTRACT command; the others by the library.
TEST_F(ArchiveOperationTest, UnreadableMembersFallBackToTheZipExtractor) {
  POREAD_NEED_PROGRAM("unzip");
  const std::string shrunk_text = "An old packet, shrunk by PKZIP 1.10";
  test::WriteText(in_ / "OLD.QWK", RawZip({{"MESSAGES.DAT", 1, Shrink(shrunk_text), shrunk_text},
                                           {"CONTROL.DAT", 0, "stored", "stored"}}));
  const ArchiveOutcome out = Extract(in_ / "OLD.QWK");
  EXPECT_TRUE(out.ok);
  // The outcome still counts as a library operation, although one member came from the external
  // program, and no problem is reported.
  EXPECT_TRUE(out.library);
  EXPECT_TRUE(view_.problems.empty());
  EXPECT_EQ(test::ReadText(Work() / "MESSAGES.DAT"), shrunk_text);
  EXPECT_EQ(test::ReadText(Work() / "CONTROL.DAT"), "stored");
  // The command names just the shrunk member, so CONTROL.DAT is not unpacked a second time.
  EXPECT_NE(LogText().find("EXPAND    : unzip -o -qq -j -C '" + (in_ / "OLD.QWK").string() +
                           "' 'MESSAGES.DAT'"),
            std::string::npos)
      << LogText();
}

// -AP makes every library operation wait for a key.
TEST_F(ArchiveOperationTest, ArchiverPauseWaitsForAKey) {
  testenv::WriteZip(in_ / "BBS.QWK", {{"CONTROL.DAT", "zip"}});
  s_.archiver_pause = true;
  // The key is queued beforehand because the call blocks the test. An empty queue afterwards shows
  // that the pause really took it.
  hk_.backend().PushKey(platform::kKeyEnter);
  EXPECT_TRUE(Extract(in_ / "BBS.QWK").ok);
  EXPECT_EQ(hk_.backend().Pending(), 0u);
  EXPECT_EQ(hk_.backend().ExhaustedReads(), 0);
}

// Esc while a packet unpacks stops it: the first member is the last.
TEST_F(ArchiveOperationTest, EscStopsUnpacking) {
  testenv::WriteZip(in_ / "BIG.QWK", {{"A.DAT", "a"}, {"B.DAT", "b"}, {"C.DAT", "c"}});
  // Queued before the extraction starts, so it is already waiting when the operation first looks
  // for a key.
  hk_.backend().PushKey(platform::kKeyEsc);
  const ArchiveOutcome out = Extract(in_ / "BIG.QWK");
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.zip_status, platform::kZipCanceled);
  EXPECT_FALSE(fs::exists(Work() / "B.DAT"));
  EXPECT_FALSE(fs::exists(Work() / "C.DAT"));
}

// An add keeps the archive's date when asked; external adds get the names of the files.
TEST_F(ArchiveOperationTest, AddPassesNamesAndKeepsTheDate) {
  POREAD_NEED_PROGRAM("zip");
  s_.config.Set(config::kUseArchiverDetector, false);
  // The template has no "-m", so the files stay in the work directory, and no "%2", so their names
  // follow the archive path.
  s_.config.Set(config::kCompressionCommand, "zip -q -j %1");
  fs::create_directories(Work());
  test::WriteText(Work() / "MAIL.FDX", "index");
  test::WriteText(Work() / "mail.dat", "mail");
  testenv::WriteZip(in_ / "BBS.OPP", {{"BRDINFO.DAT", "b"}});
  // Sets access and modification time to a moment long past, so a rewritten archive without its
  // date restored would be noticed.
  const struct timespec old_time[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (in_ / "BBS.OPP").c_str(), old_time, 0), 0);

  ArchiveRequest request;
  request.operation = ArchiveOperation::kAdd;
  request.archive = (in_ / "BBS.OPP").string();
  // MAIL.FDX fits the first two masks but is passed once, mail.dat matches regardless of case, and
  // BRD*.DAT finds nothing in the work directory, so it leaves no word in the command.
  request.spec = ProgramMasks("MAIL.FDX MAIL*.* BRD*.DAT");
  request.keep_date = true;
  request.directory = Work().string() + "/";
  const ArchiveOutcome out = RunArchiveOperation(env_, request);
  EXPECT_TRUE(out.ok);
  EXPECT_EQ(out.command, "zip -q -j '" + request.archive + "' 'MAIL.FDX' 'mail.dat'");
  // The member already in the archive is kept. ZipMembers sorts by byte value, which puts
  // lower-case names last.
  EXPECT_EQ(testenv::ZipMembers(in_ / "BBS.OPP"),
            (std::vector<std::string>{"BRDINFO.DAT", "MAIL.FDX", "mail.dat"}));
  struct stat st {};
  ASSERT_EQ(::stat((in_ / "BBS.OPP").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1000000000);
}

}  // namespace
}  // namespace poread::intake
