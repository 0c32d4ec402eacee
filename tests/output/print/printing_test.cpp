/*
 * Follows a message on its way to print: a heading and text lines become CRLF text, a device text
 * selects the target, and PrintMessage joins the two. The writer tests send output through a
 * descriptor into a scratch file and compare the bytes read back. The PrintToFile tests share a
 * fixture whose context, settings and callbacks must be set up before PrintMessage runs, because
 * they decide where the output goes and whether it succeeds.
 */
#include "output/print/printing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "output/print/message_writer.h"
#include "platform/kit/headless.h"
#include "store/conferences/conference_table.h"
#include "support/test_support.h"

namespace poread::output {
namespace {

MessageHeading SampleHeading() {
  MessageHeading h;
  h.forum = "Linux";
  h.host = "DEMOBBS";
  h.date = "12-16-26 10:30";
  h.number = 1234;
  h.private_mail = true;
  h.from = "Ann Reader";
  h.to = "All";
  h.subject = "Kernel news";
  return h;
}

// Runs WriteMessage on a new file and returns the bytes it left there. The WriteResult is handed
// out only if the caller passes a pointer for it.
std::string Written(const std::vector<std::string>& lines, const MessageHeading* heading,
                    std::function<bool()> escape = {}, WriteResult* result = nullptr) {
  test::ScratchDir dir;
  const std::filesystem::path file = dir.path() / "out.txt";
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const WriteResult r = WriteMessage(TextOutput{fd}, lines, heading, escape);
  ::close(fd);
  if (result != nullptr) *result = r;
  return test::ReadText(file);
}

TEST(MessageWriter, WritesTheHeaderBlockAndTheTextWithoutKludges) {
  const MessageHeading heading = SampleHeading();
  // The first line begins with byte 0x01, which marks it as a kludge, so it must not appear in the
  // output. The empty line is kept and comes out as a bare CRLF.
  const std::string out = Written({"\x01MSGID: 1:2/3 abc", "Hello all,", "", "bye"}, &heading);
  EXPECT_EQ(out,
            "FORUM:   Linux                                HOST: DEMOBBS\r\n"
            "DATE:    12-16-26 10:30                       MSG:  1234 PVT\r\n"
            "FROM:    Ann Reader\r\n"
            "TO:      All\r\n"
            "SUBJECT: Kernel news\r\n"
            "\r\n"
            "Hello all,\r\n"
            "\r\n"
            "bye\r\n");
}

TEST(MessageWriter, WithoutHeadingOnlyTheLinesAndEscapeStopsAfterTheCurrentLine) {
  EXPECT_EQ(Written({"a", "b"}, nullptr), "a\r\nb\r\n");
  WriteResult r;
  // The callback asks to stop from the start, yet "a" is still written with its line end, so a
  // stop takes effect only between lines.
  EXPECT_EQ(Written(
                {"a", "b", "c"}, nullptr, [] { return true; }, &r),
            "a\r\n");
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.escaped);
}

TEST(MessageWriter, ForumNameIsTheTagOrTheParenthesisedNameCutTo30) {
  store::ConferenceTable table;
  ASSERT_EQ(table.Create(3), 0);
  store::ConferenceRec rec;
  rec.ConfNumber = 1;
  rec.EchoTag = "LINUX";
  rec.Title = "(LINUX) Linux talk";
  table.Put(0, rec);
  rec = {};
  rec.ConfNumber = 2;
  rec.Title = "Netmail ( NET ) area";
  table.Put(1, rec);
  rec = {};
  rec.ConfNumber = 3;
  rec.Title = std::string(40, 'x');
  table.Put(2, rec);
  EXPECT_EQ(ForumName(table, 1), "LINUX");
  // Without a tag the name comes from the parentheses, with the blanks inside them trimmed.
  // Conference 3 has neither, so its title of 40 letters is cut to 30, and number 9 is not in the
  // table and gets the fixed name.
  EXPECT_EQ(ForumName(table, 2), "NET");
  EXPECT_EQ(ForumName(table, 3), std::string(30, 'x'));
  EXPECT_EQ(ForumName(table, 9), "Mail Forum");
}

TEST(PrintDevices, TextsAreReadWithTheirFormFeedSuffix) {
  using config::PrintFormfeeds;
  struct Case {
    const char* text;
    DeviceKind kind;
    const char* name;
    const char* queue;
    PrintFormfeeds formfeeds;
  };
  // Each row is parsed with kAfter as the default, so "/B" and "/n" show a suffix overriding it.
  // Port and device names come out in upper case, while a file name keeps its spelling.
  const Case cases[] = {
      {"", DeviceKind::kSpooler, "PRN", "", PrintFormfeeds::kAfter},
      {"LPT2/B", DeviceKind::kSpooler, "LPT2", "LPT2", PrintFormfeeds::kBefore},
      {"lpt1", DeviceKind::kSpooler, "LPT1", "", PrintFormfeeds::kAfter},
      {"nul/n", DeviceKind::kNull, "NUL", "", PrintFormfeeds::kNever},
      {"casfax/n", DeviceKind::kFax, "CASFAX", "", PrintFormfeeds::kNever},
      {"out.txt/A", DeviceKind::kFile, "out.txt", "", PrintFormfeeds::kAfter},
  };
  for (const Case& c : cases) {
    const PrintDevice d = ParseDevice(c.text, PrintFormfeeds::kAfter);
    EXPECT_EQ(d.kind, c.kind) << c.text;
    EXPECT_EQ(d.name, c.name) << c.text;
    EXPECT_EQ(d.queue, c.queue) << c.text;
    EXPECT_EQ(d.formfeeds, c.formfeeds) << c.text;
  }
  EXPECT_EQ(FaxFileName(0x5A8C1234u), "5A8C1234.fax");
}

class PrintToFile : public ::testing::Test {
 protected:
  // hk_, config_ and language_ must stay declared before ctx_, which is initialised from them. The
  // directories end in "/" because file names are appended to them directly.
  PrintToFile() {
    ctx_.files.startup_path = dir_.path().string() + "/";
    ctx_.files.work_dir = (dir_.path() / "WORK").string() + "/";
    std::filesystem::create_directories(dir_.path() / "WORK");
  }
  platform::HeadlessKit hk_{platform::kRows25};
  config::ConfigRecord config_;
  session::LanguageTable language_;
  PrintContext ctx_{hk_.kit(), config_, language_};
  test::ScratchDir dir_;
};

TEST_F(PrintToFile, AppendsEachPrintoutWithItsFormFeedAndKeepsFilesOutOfTheWorkDirectory) {
  config_.Set(config::kUsePrintFormfeeds, config::PrintFormfeeds::kAfter);
  const MessageHeading heading = SampleHeading();
  ASSERT_EQ(PrintMessage(ctx_, true, "printout.txt", {"one"}, &heading), PrintOutcome::kPrinted);
  // A path inside the work directory is redirected to the startup directory, so this printout
  // lands behind the first one.
  ASSERT_EQ(PrintMessage(ctx_, true, ctx_.files.work_dir + "printout.txt/B", {"two"}, nullptr),
            PrintOutcome::kPrinted);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "WORK" / "printout.txt"));
  const std::string out = test::ReadText(dir_.path() / "printout.txt");
  // The first printout ends with its form feed and the second, with "/B", starts with one, so two
  // meet in the middle: 5 + 2 + 5 = 12 characters.
  EXPECT_EQ(out.substr(out.size() - 12), "one\r\n\f\ftwo\r\n");
  EXPECT_EQ(out.rfind("FORUM:   Linux", 0), 0u);
}

TEST_F(PrintToFile, AMissingSpoolerIsReportedAndNothingIsPrinted) {
  ctx_.files.search_path = (dir_.path() / "nowhere").string();
  if (session::FindProgram(ctx_.files, "lp").found) GTEST_SKIP() << "lp is installed here";
  std::vector<std::string> shown;
  // Each poll saves all 25 rows before it queues Esc, so the error text is captured before a key
  // can dismiss it.
  hk_.backend().OnPoll([&shown](platform::HeadlessBackend& b) {
    std::string screen;
    for (int row = 1; row <= 25; ++row) screen += b.RowText(row) + "\n";
    shown.push_back(screen);
    b.PushKey(platform::kKeyEsc);
  });
  EXPECT_EQ(PrintMessage(ctx_, true, "LPT1", {"one"}, nullptr), PrintOutcome::kFailed);
  ASSERT_FALSE(shown.empty());
  EXPECT_NE(shown.front().find("Error With OutPut Port LPT1"), std::string::npos);
}

TEST_F(PrintToFile, CasfaxWritesTheFaxFileOnlyForAManager) {
  const std::filesystem::path faxes = dir_.path() / "faxes";
  std::filesystem::create_directories(faxes);
  config_.Set(config::kFaxStorageDirectory, faxes.string());
  // A fixed clock value makes the fax file name predictable: 0x5A8C1234 gives "5A8C1234.fax".
  ctx_.now = [] { return 0x5A8C1234u; };
  // With no submit_fax callback set, the print fails and must leave no file behind.
  EXPECT_EQ(PrintMessage(ctx_, true, "CASFAX", {"one"}, nullptr), PrintOutcome::kFailed);
  EXPECT_TRUE(std::filesystem::is_empty(faxes));

  std::vector<std::filesystem::path> handed;
  ctx_.submit_fax = [&handed](const std::filesystem::path& file) { handed.push_back(file); };
  EXPECT_EQ(PrintMessage(ctx_, true, "casfax", {"one"}, nullptr), PrintOutcome::kPrinted);
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0], faxes / "5A8C1234.fax");
  EXPECT_EQ(test::ReadText(handed[0]), "one\r\n\f");
}

}  // namespace
}  // namespace poread::output
