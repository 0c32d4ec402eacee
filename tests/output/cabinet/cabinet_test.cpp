/*
 * Checks filing messages into cabinet files, reading them back and removing entries. FileMessage
 * resolves the name to a path, appends a heading and the text, and puts a form feed line between
 * messages; ReadCabinet splits the bytes at those lines, and CabinetWithout uses the parsed
 * contents to cut one entry out. The screen tests share a fixture with a scratch cabinet
 * directory, while the parser test works on bytes alone. Failure and cancel cases compare the file
 * with its earlier bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/cabinet/cabinet_file.h"
#include "output/cabinet/file_cabinet.h"
#include "platform/kit/headless.h"
#include "support/test_support.h"

namespace poread::output {
namespace {

// The span borrows the string's storage. Bytes of a temporary string is therefore valid only until
// the end of the full expression that uses it.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Number and subject vary while the other fields stay fixed, so the two filed messages differ in
// just the places the test looks at.
MessageHeading Heading(std::uint32_t number, const std::string& subject) {
  MessageHeading h;
  h.forum = "Linux";
  h.host = "DEMOBBS";
  h.date = "12-16-26 10:30";
  h.number = number;
  h.from = "Ann Reader";
  h.to = "All";
  h.subject = subject;
  return h;
}

// Gives each test its own cabinet and work directories. The settings and last_ are declared before
// ctx_, which is built from them.
class Cabinet : public ::testing::Test {
 protected:
  Cabinet() {
    std::filesystem::create_directories(dir_.path() / "cab");
    std::filesystem::create_directories(dir_.path() / "WORK");
    ctx_.files.startup_path = dir_.path().string() + "/";
    // The path ends in a slash because file names are appended to it directly, as in work_dir +
    // "w" below.
    ctx_.files.work_dir = (dir_.path() / "WORK").string() + "/";
    config_.Set(config::kFileCabinetDirectory, (dir_.path() / "cab").string());
    config_.Set(config::kMinimizePromptDelays, true);
  }
  std::filesystem::path Path(const std::string& name) { return dir_.path() / "cab" / name; }

  platform::HeadlessKit hk_{platform::kRows25};
  config::ConfigRecord config_;
  session::LanguageTable language_;
  std::string last_;
  CabinetContext ctx_{hk_.kit(), config_, language_, last_};
  test::ScratchDir dir_;
};

TEST_F(Cabinet, FilingCreatesNameCabAndSeparatesLaterMessagesByAFormFeedLine) {
  const MessageHeading first = Heading(7, "First");
  const MessageHeading second = Heading(8, "Second");
  ASSERT_EQ(FileMessage(ctx_, true, "keep", {"one"}, &first), FileOutcome::kFiled);
  // The line starting with 0x01 is not filed: the expected text has "two" and nothing after it.
  ASSERT_EQ(FileMessage(ctx_, true, "keep", {"two", "\x01PID: x"}, &second), FileOutcome::kFiled);
  // The last cabinet is remembered as its full path, with the directory and the added extension.
  EXPECT_EQ(last_, Path("keep.cab").string());
  // The form feed stands on a line of its own between the messages and not after the last one.
  // Appending therefore has to write the separator first, and a cabinet with one message holds
  // none.
  const std::string expected =
      "FORUM:   Linux                                HOST: DEMOBBS\r\n"
      "DATE:    12-16-26 10:30                       MSG:  7\r\n"
      "FROM:    Ann Reader\r\n"
      "TO:      All\r\n"
      "SUBJECT: First\r\n"
      "\r\n"
      "one\r\n"
      "\f\r\n"
      "FORUM:   Linux                                HOST: DEMOBBS\r\n"
      "DATE:    12-16-26 10:30                       MSG:  8\r\n"
      "FROM:    Ann Reader\r\n"
      "TO:      All\r\n"
      "SUBJECT: Second\r\n"
      "\r\n"
      "two\r\n";
  EXPECT_EQ(test::ReadText(Path("keep.cab")), expected);

  const CabinetContents contents = ReadCabinet(Bytes(expected));
  ASSERT_TRUE(contents.is_cabinet);
  ASSERT_EQ(contents.entries.size(), 2u);
  EXPECT_TRUE(contents.entries[1].has_heading);
  EXPECT_EQ(contents.entries[1].subject, "Second");
  // The number is read back as text, not converted to an integer.
  EXPECT_EQ(contents.entries[1].number, "8");
  EXPECT_EQ(contents.entries[0].forum, "Linux");
  EXPECT_EQ(contents.entries[0].host, "DEMOBBS");

  // Taking an entry out leaves the other byte for byte, without a separator.
  const std::vector<std::uint8_t> without_first = CabinetWithout(Bytes(expected), contents, 0);
  // Three is the length of the separator, form feed, CR and LF; what remains starts right at the
  // second heading.
  EXPECT_EQ(std::string(without_first.begin(), without_first.end()),
            expected.substr(expected.find("\f\r\n") + 3));
  // Removing the last entry has to take the separator in front of it as well, or the file would
  // end in a dangling form feed.
  const std::vector<std::uint8_t> without_second = CabinetWithout(Bytes(expected), contents, 1);
  EXPECT_EQ(std::string(without_second.begin(), without_second.end()),
            expected.substr(0, expected.find("\f\r\n")));
}

TEST_F(Cabinet, AFileThatIsNotTextIsLeftAlone) {
  // The length is given because the data holds NUL bytes; without it the string would end after
  // four characters.
  const std::string binary("PK\x03\x04\0\0data", 10);
  test::WriteText(Path("zip.cab"), binary);
  // Pushes Esc at every poll instead of once, so the test does not depend on how many times the
  // error message waits for a key.
  hk_.backend().OnPoll([](platform::HeadlessBackend& b) { b.PushKey(platform::kKeyEsc); });
  EXPECT_EQ(FileMessage(ctx_, true, "zip", {"one"}, nullptr), FileOutcome::kFailed);
  EXPECT_EQ(test::ReadText(Path("zip.cab")), binary);
  // The parser refuses the same bytes, so a binary file is never shown as a cabinet.
  EXPECT_FALSE(ReadCabinet(Bytes(binary)).is_cabinet);
}

TEST_F(Cabinet, EscapeWhileFilingLeavesTheCabinetAsItWas) {
  ASSERT_EQ(FileMessage(ctx_, true, "keep", {"one"}, nullptr), FileOutcome::kFiled);
  const std::string before = test::ReadText(Path("keep.cab"));
  // Reports Esc from the first check on, so filing is cancelled before it can finish.
  ctx_.escape_pressed = [] { return true; };
  EXPECT_EQ(FileMessage(ctx_, true, "keep", {"two", "three"}, nullptr), FileOutcome::kCancelled);
  EXPECT_EQ(test::ReadText(Path("keep.cab")), before);
  EXPECT_EQ(FileMessage(ctx_, true, "fresh", {"two", "three"}, nullptr), FileOutcome::kCancelled);
  // Cancelling must also leave no new file behind when the cabinet did not exist yet.
  EXPECT_FALSE(std::filesystem::exists(Path("fresh.cab")));
}

TEST_F(Cabinet, NamesGoToTheCabinetDirectoryWithTheDefaultExtension) {
  EXPECT_EQ(CabinetPath("notes", config_, ctx_.files), Path("notes.cab"));
  EXPECT_EQ(CabinetPath("notes.txt", config_, ctx_.files), Path("notes.txt"));
  // A name in the work directory is redirected to the cabinet directory, whereas a path to any
  // other directory stays where it is and merely gains the extension.
  EXPECT_EQ(CabinetPath(ctx_.files.work_dir + "w", config_, ctx_.files), Path("w.cab"));
  EXPECT_EQ(CabinetPath("/tmp/x/elsewhere", config_, ctx_.files),
            std::filesystem::path("/tmp/x/elsewhere.cab"));
}

TEST(CabinetFile, ReadsTextsWithoutHeadingAndLoneLineFeeds) {
  // Bare line feeds are accepted, as is a separator without CR. The line feed that ends the text
  // adds no empty line or entry.
  const CabinetContents c = ReadCabinet(Bytes("plain text\nmore\n\f\nsecond\n"));
  ASSERT_EQ(c.entries.size(), 2u);
  EXPECT_FALSE(c.entries[0].has_heading);
  EXPECT_EQ(c.entries[0].lines, (std::vector<std::string>{"plain text", "more"}));
  EXPECT_EQ(c.entries[1].lines, (std::vector<std::string>{"second"}));
  EXPECT_TRUE(ReadCabinet(Bytes("")).entries.empty());
}

}  // namespace
}  // namespace poread::output
