/*
 * Checks the path of a fax from the form to the manager: the task file's layout, the file list
 * parser, the form, submission and the status window. SubmitFax resolves the job's file or @list,
 * builds the task with BuildTaskFile, writes it as TempTask.TSK and passes its path to the
 * manager. A fake manager records what it receives and plays back status blocks, so nothing is
 * sent. The byte offsets used in the status tests are those of the task file. Keys have to be
 * queued before the form or window opens, since both run until a key ends them.
 */
#include "output/fax/fax.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/kit/headless.h"
#include "session/services/text_ids.h"
#include "support/test_support.h"

namespace poread::output {
namespace {

namespace fs = std::filesystem;
namespace pf = platform;
using Bytes = std::vector<std::uint8_t>;

// Overwrites bytes in place without adding a terminator or checking the size. The callers start
// from a zeroed buffer, so the byte after the text already ends it.
void Put(Bytes& bytes, std::size_t at, std::string_view text) {
  std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// Stores the low byte first: 0x1234 becomes 34 12.
void PutWord(Bytes& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Reads up to the first zero byte, so a field that was filled to its last byte would run on into
// the next one.
std::string Asciiz(const Bytes& bytes, std::size_t at) {
  return std::string(reinterpret_cast<const char*>(&bytes[at]));
}

TEST(FaxTaskFile, IsWrittenByteForByte) {
  FaxJob job;
  job.FaxPhone = "1-800-555-0199";
  // Of the 35 letters 31 survive. They fill bytes 239 to 269, and byte 270 stays zero before the
  // sender begins at 271.
  job.FaxTo = std::string(35, 'T');  // longer than the field holds
  job.FaxFrom = "Ann Reader";
  job.FaxLogo = "/home/ann/logo.pcx";
  job.FaxCover = "cover.txt";
  const Bytes got =
      BuildTaskFile(job, 0x5A8C1234u, {"/fax/a.PCX", "/fax/b.pcl", "/fax/c.dcx", "/fax/readme"});

  // The cover name follows the 383 fixed bytes with its terminator: nine characters and a zero
  // make 10, so the records start at 393.
  const std::size_t first = 383 + 10;
  Bytes want(first + 4 * 128, 0);
  // The 32-bit send time is split into two words, low half first: 0x5A8C1234 puts 0x1234 at 4 and
  // 0x5A8C at 6.
  PutWord(want, 4, 0x1234);
  PutWord(want, 6, 0x5A8C);
  // The number of files, followed by the offset of the first record; a reader needs that offset
  // because the cover name varies in length.
  PutWord(want, 8, 4);
  PutWord(want, 10, first);
  Put(want, 12, "1-800-555-0199");
  Put(want, 59, "poread fax WFXMGR v1.2");
  // Set because the job has a cover; the next test finds zero here without one.
  want[137] = 1;
  Put(want, 239, std::string(31, 'T'));
  Put(want, 271, "Ann Reader");
  Put(want, 303, "/home/ann/logo.pcx");
  Put(want, 383, "cover.txt");
  const std::pair<std::uint8_t, std::string_view> records[] = {
      {1, "/fax/a.PCX"}, {16, "/fax/b.pcl"}, {2, "/fax/c.dcx"}, {0, "/fax/readme"}};
  // Each record takes 128 bytes, with the file type in the first byte and the name from byte 15.
  for (std::size_t i = 0; i < 4; ++i) {
    want[first + i * 128] = records[i].first;
    Put(want, first + i * 128 + 15, records[i].second);
  }
  EXPECT_EQ(got, want);
}

// An empty cover still leaves its terminating zero at 383, so the records begin at 383 + 1 = 384.
TEST(FaxTaskFile, WithoutCoverTheRecordsStartAt384) {
  FaxJob job;
  const Bytes got = BuildTaskFile(job, 0, {"/x"});
  ASSERT_EQ(got.size(), 384u + 128u);
  EXPECT_EQ(got[137], 0);
  EXPECT_EQ(got[383], 0);
  // Joins the two bytes of the offset word, low byte first.
  EXPECT_EQ(got[10] | (got[11] << 8), 384);
  EXPECT_EQ(Asciiz(got, 384 + 15), "/x");
}

TEST(FaxTaskFile, FileTypesAndSendTimes) {
  const std::pair<std::string_view, std::uint8_t> types[] = {
      {"PAGE.PCX", 1},    {"page.pcx", 1},     {"doc.pcl", 16}, {"pages.DCX", 2},
      {"note.txt", 0},    {"readme", 0},       {"a.pclx", 16},  {"/dir.pcx/readme", 0},
      {"archive.tar", 0}, {"/home/x/.pcx", 1},
  };
  // The table shows that case is ignored, that three letters after the dot decide, so "a.pclx"
  // counts as pcl, and that a dot in a directory name does not. A name consisting of just the
  // extension still matches.
  for (const auto& [name, type] : types) EXPECT_EQ(FaxFileType(name), type) << name;

  const pf::DateTime now{2026, 12, 16, 19, 0, 30};
  const pf::DayNumber today = pf::MakeDayNumber(2026, 12, 16);
  // The clock reads 19:00:30 and the wanted time is 19:00:00, already past, so the result is 0,
  // which stands for sending at once.
  EXPECT_EQ(FaxSendTime(today, 19 * 3600, now), 0u);  // a moment ago: at once
  EXPECT_EQ(FaxSendTime(today - 1, 23 * 3600, now), 0u);
  // Without a date the time is ignored and the fax goes at once.
  EXPECT_EQ(FaxSendTime(pf::kNoDate, 0, now), 0u);
  EXPECT_EQ(FaxSendTime(today, 20 * 3600 + 30 * 60, now),
            pf::PackDosDateTime(pf::DateTime{2026, 12, 16, 20, 30, 0}));
  // A date without a time means midnight at the start of that day.
  EXPECT_EQ(FaxSendTime(today + 1, pf::kNoTime, now),
            pf::PackDosDateTime(pf::DateTime{2026, 12, 17, 0, 0, 0}));
}

TEST(FaxList, ReadsFilesHeaderLinesAndComments) {
  //                      1234567890123456789012345678901234567890123456789012345678901234567890
  const std::string header = "**FX        Ann Reader             Bob Receiver             555-0100";
  // Comments and blank lines give nothing. From an @ line the second word is taken as the file, so
  // "@lonely" drops out.
  const FaxList list = ReadFaxList({
      "* a comment",
      "",
      "   ",
      header,
      "**FX        Later Sender",
      "  page1.txt  ",
      "@INCLUDE   /scans/page2.pcx  ",
      "@lonely",
      "page3.pcl",
  });
  EXPECT_EQ(list.files, (std::vector<std::string>{"page1.txt", "/scans/page2.pcx", "page3.pcl"}));
  // The first header line wins; "Later Sender" from the second does not replace it. In that header
  // the sender starts at column 13, the receiver at 36 and the phone at 61.
  EXPECT_EQ(list.from, "Ann Reader");
  EXPECT_EQ(list.to, "Bob Receiver");
  EXPECT_EQ(list.phone, "555-0100");

  // A header alone names no file. SubmitFax has to treat such a list as a failure, which the
  // empty.lis case below checks.
  EXPECT_TRUE(ReadFaxList({"* only", header, ""}).files.empty());
}

// A manager that records what it is asked.
class FakeManager final : public pf::FaxManager {
 public:
  bool present = true;
  // A result of zero or more counts as accepted; tests set a negative value to play a failure.
  int result = 7;
  std::string error;
  std::vector<std::string> submitted;
  std::vector<Bytes> submitted_bytes;
  int aborts = 0;
  int status_calls = 0;
  int live_passes = 0;  // CurrentStatus answers with `current` this many times
  pf::FaxStatusBlock current{};
  Bytes logged;
  std::string sender;

  bool Present() const override { return present; }
  // The bytes are copied at once, because the task file has a fixed name and a later submission
  // would overwrite it.
  int SubmitTask(const std::string& path) override {
    submitted.push_back(path);
    submitted_bytes.push_back(test::ReadBytes(path));
    return result;
  }
  void AbortCurrent() override { ++aborts; }
  // Handle 3 is arbitrary, but ReadEventControl insists on it, so the status code has to pass on
  // the handle it was given.
  int FindFirstLoggedEvent(int& handle) override {
    handle = 3;
    return logged.empty() ? -1 : 0;
  }
  int ReadEventControl(int handle, Bytes& bytes) override {
    if (handle != 3 || logged.empty()) return -1;
    bytes = logged;
    return 0;
  }
  // Places the sender at its offset in an otherwise zeroed block; the text must fit, as nothing
  // here cuts it.
  pf::FaxDataBlock ExternalData() const override {
    pf::FaxDataBlock block{};
    std::copy(sender.begin(), sender.end(), block.begin() + pf::kFaxDataSender);
    return block;
  }
  // Each successful answer uses up one live pass, after which -1 reports that no event is running.
  // Failed calls are counted as well.
  int CurrentStatus(pf::FaxStatusBlock& status) override {
    ++status_calls;
    if (live_passes <= 0) return -1;
    --live_passes;
    status = current;
    return 0;
  }
  // The error text is offered only with a negative result, so a success cannot show an old
  // message.
  std::string LastError() const override { return result < 0 ? error : ""; }
};

// Builds a complete fax setup in a scratch directory. The members that ctx_ is built from are
// declared before it, and the paths end in a slash because names are appended to them.
class FaxTest : public ::testing::Test {
 protected:
  FaxTest() {
    fs::create_directories(dir_.path() / "faxes");
    fs::create_directories(dir_.path() / "WORK");
    test::WriteText(dir_.path() / "lang.def",
                    "MSG043 F10 Send   F3 Cancel\n"
                    "MSG044 No fax manager here.\n");
    // The language file has to be written before it is loaded; its two texts are the ones the
    // tests look for on screen.
    language_.Load((dir_.path() / "lang.def").string());
    config_.Set(config::kFaxStorageDirectory, (dir_.path() / "faxes").string());
    ctx_.files.startup_path = dir_.path().string() + "/";
    ctx_.files.current_dir = dir_.path().string() + "/";
    ctx_.files.work_dir = (dir_.path() / "WORK").string() + "/";
    // The clock moves on between opening the form and submitting.
    ctx_.now = [this] { return pf::DateTime{2026, 12, 16, 19, clock_calls_++ == 0 ? 0 : 1, 30}; };
    ctx_.notice_seconds = 0;
    test::WriteText(dir_.path() / "letter.txt", "Dear Bob\n");
  }

  // One fixed name serves each submission, so the file holds just the latest task.
  fs::path TaskFile() const { return dir_.path() / "faxes" / "TempTask.TSK"; }

  // Every frame shown while the script runs, as text.
  void WatchScreens() {
    // Stores a frame as a single string with a line feed after each row, so a search text has to
    // lie within one row.
    hk_.backend().OnPoll([this](pf::HeadlessBackend& b) {
      std::string screen;
      for (int row = 1; row <= 25; ++row) screen += b.RowText(row) + "\n";
      screens_.push_back(screen);
    });
  }
  // The last frame showing `text` ("" when none did).
  std::string LastWith(std::string_view text) const {
    // Searches from the newest frame backwards, because a status window is redrawn and its earlier
    // frames hold older values.
    for (auto it = screens_.rbegin(); it != screens_.rend(); ++it) {
      if (it->find(text) != std::string::npos) return *it;
    }
    return {};
  }
  bool Shown(std::string_view text) const {
    for (const std::string& s : screens_) {
      if (s.find(text) != std::string::npos) return true;
    }
    return false;
  }

  test::ScratchDir dir_;
  pf::HeadlessKit hk_{pf::kRows25};
  config::ConfigRecord config_;
  session::LanguageTable language_;
  FakeManager manager_;
  FaxContext ctx_{hk_.kit(), config_, language_, manager_};
  std::vector<std::string> screens_;
  // Counts the calls of the clock: the first returns 19:00:30 and later ones 19:01:30.
  int clock_calls_ = 0;
};

TEST_F(FaxTest, SubmitsASingleFileWithItsFullName) {
  FaxJob job;
  job.FaxFile = "letter.txt";
  job.FaxPhone = "555";
  const FaxSubmission done = SubmitFax(ctx_, job);
  EXPECT_EQ(done.result, 7);
  // The manager gets the path of the task file, not of the letter.
  ASSERT_EQ(manager_.submitted, std::vector<std::string>{TaskFile().string()});
  // The expected task is built with FaxFile empty and still matches, so the name reaches the task
  // through its file list alone. The relative name was completed with current_dir.
  job.FaxFile.clear();
  EXPECT_EQ(manager_.submitted_bytes[0],
            BuildTaskFile(job, 0, {(dir_.path() / "letter.txt").string()}));
}

TEST_F(FaxTest, AListFillsOnlyTheFieldsTheFormLeftEmpty) {
  test::WriteText(dir_.path() / "send.lis",
                  "* pages for Bob\n"
                  "**FX        List Sender            Bob Receiver             555-0100\n"
                  "letter.txt\n"
                  "@FILE /scans/p2.pcx\n");
  FaxJob job;
  job.FaxFile = "@send.lis";
  // Set before submitting, so the sender in the list must lose against it, while the empty
  // receiver and phone are taken from the list.
  job.FaxFrom = "Form Sender";
  ASSERT_EQ(SubmitFax(ctx_, job).result, 7);
  const Bytes& task = manager_.submitted_bytes.at(0);
  EXPECT_EQ(Asciiz(task, 271), "Form Sender");
  EXPECT_EQ(Asciiz(task, 239), "Bob Receiver");
  EXPECT_EQ(Asciiz(task, 12), "555-0100");
  // Two names remain once the comment and the header line are left out.
  EXPECT_EQ(task[8], 2);
  EXPECT_EQ(Asciiz(task, 384 + 15), (dir_.path() / "letter.txt").string());
  EXPECT_EQ(Asciiz(task, 384 + 128 + 15), "/scans/p2.pcx");
  // Type 1 comes from the .pcx ending. The second record starts at 384 + 128 = 512.
  EXPECT_EQ(task[384 + 128], 1);
  // The job itself keeps what the user typed.
  EXPECT_EQ(job.FaxTo, "");
}

TEST_F(FaxTest, ReaderFailuresGiveMinusOneAndSubmitNothing) {
  test::WriteText(dir_.path() / "empty.lis", "* nothing\n**FX        A\n\n");
  // An ordinary file is used as the storage directory, so creating the task inside it has to fail.
  test::WriteText(dir_.path() / "not-a-dir", "");
  struct Case {
    std::string file;
    std::string storage;
    std::string reason_part;
  };
  const std::string faxes = (dir_.path() / "faxes").string();
  // Pairs each file and storage setting with a part of the expected reason. The last name is both
  // missing and too long and still reports that it cannot be opened, so opening is tried before
  // the length is checked.
  const Case cases[] = {
      {"@empty.lis", faxes, "names no file to send"},
      {"@missing.lis", faxes, "cannot be opened"},
      {"missing.txt", faxes, "cannot be opened"},
      {"", faxes, "cannot be opened"},
      {"letter.txt", (dir_.path() / "not-a-dir").string(), "cannot be written"},
      {"letter.txt", (dir_.path() / "no" / "such").string(), "cannot be written"},
      {"/" + std::string(90, 'd') + "/x.txt", faxes, "cannot be opened"},
  };
  for (const Case& c : cases) {
    // Set again for each case, as two of them point to a storage place that cannot be written.
    config_.Set(config::kFaxStorageDirectory, c.storage);
    FaxJob job;
    job.FaxFile = c.file;
    const FaxSubmission done = SubmitFax(ctx_, job);
    EXPECT_EQ(done.result, kFaxFailed) << c.file;
    EXPECT_NE(done.reason.find(c.reason_part), std::string::npos) << done.reason;
  }
  EXPECT_TRUE(manager_.submitted.empty());
  // No failure may leave a task file behind, including those found before anything is written.
  EXPECT_FALSE(fs::exists(TaskFile()));
  EXPECT_EQ(FaxErrorCodeText(kFaxFailed), "FAX ERROR CODE : 0001");
  // The code is shown as the magnitude in four hexadecimal digits, so -0x103 reads 0103.
  EXPECT_EQ(FaxErrorCodeText(-0x103), "FAX ERROR CODE : 0103");
}

TEST_F(FaxTest, AFileNameTooLongForItsRecordIsRefusedNotCut) {
  // Eighty characters in one directory name take the path over the limit of 79. The file does
  // exist, so length is the one reason left for refusing it.
  const fs::path deep = dir_.path() / std::string(80, 'd');
  fs::create_directories(deep);
  test::WriteText(deep / "page.txt", "x");
  FaxJob job;
  job.FaxFile = (deep / "page.txt").string();
  const FaxSubmission done = SubmitFax(ctx_, job);
  EXPECT_EQ(done.result, kFaxFailed);
  EXPECT_NE(done.reason.find("longer than the 79 characters"), std::string::npos);
  EXPECT_TRUE(manager_.submitted.empty());
}

TEST_F(FaxTest, TheSendFormSubmitsWhatWasTyped) {
  ctx_.user_name = "DEMO USER";
  WatchScreens();
  pf::HeadlessBackend& keys = hk_.backend();
  keys.PushText("letter.txt");
  // Two tabs skip the From field, which the form has already filled from user_name.
  keys.PushKeys({pf::kKeyTab, pf::kKeyTab});
  keys.PushText("Bob");
  keys.PushKey(pf::kKeyTab);
  keys.PushText("555-0100");
  keys.PushKey(pf::kKeyF10);
  FaxJob job;
  SendFax(ctx_, job);

  EXPECT_TRUE(Shown("[ Caldin Pondra Fax ]"));
  EXPECT_TRUE(Shown("File To Fax     : letter.txt"));
  EXPECT_TRUE(Shown("From Whom       : DEMO USER"));
  // The form shows the first clock reading, 19:00:30, without its seconds. When the task is built
  // the clock says 19:01:30, so that time has passed and the send time becomes 0.
  EXPECT_TRUE(Shown("When to Send    : 12-16-26  07:00pm"));
  EXPECT_TRUE(Shown("F10 Send   F3 Cancel"));
  ASSERT_EQ(manager_.submitted.size(), 1u);
  const Bytes& task = manager_.submitted_bytes[0];
  EXPECT_EQ(Asciiz(task, 239), "Bob");
  EXPECT_EQ(Asciiz(task, 271), "DEMO USER");
  EXPECT_EQ(Asciiz(task, 12), "555-0100");
  // The time the form opened with has passed when the task is built: at once.
  EXPECT_EQ(Bytes(task.begin() + 4, task.begin() + 8), Bytes(4, 0));
  // An accepted form writes its fields back into the job, which the second call then starts from.
  EXPECT_EQ(job.FaxTo, "Bob");

  // The next fax starts from these values; F3 leaves them as they were.
  keys.PushKeys({pf::kKeyTab, pf::kKeyTab});
  keys.PushText("Carl");
  keys.PushKey(pf::kKeyF3);
  SendFax(ctx_, job);
  // Cancelling submits nothing, so the count stays at the one earlier task.
  EXPECT_EQ(manager_.submitted.size(), 1u);
  EXPECT_EQ(job.FaxTo, "Bob");
  EXPECT_EQ(job.FaxFile, "letter.txt");
}

TEST_F(FaxTest, F2PicksFromTheFieldsListAndF4EditsTheFieldsFile) {
  // Pick lists are set just for the file and the phone fields, so F2 in any other field has
  // nothing to open.
  config_.Set(config::kFaxFilePickList, "faxfiles.lis");
  config_.Set(config::kFaxPhoneBookPickList, "faxphone.lis");
  ctx_.files.program_path = (dir_.path() / "prog").string() + "/";
  std::vector<std::string> asked;
  // Stands in for the picker: it records which list was asked for, with its leading @, and answers
  // according to that name.
  ctx_.pick_or_literal = [&asked](std::string_view spec, std::string_view, std::string_view) {
    asked.emplace_back(spec);
    return spec == "@faxfiles.lis" ? std::string("Letter.txt") : std::string("1-555-abc");
  };
  std::vector<std::string> edited;
  ctx_.edit_file = [&edited](const std::string& file) { edited.push_back(file); };
  int bells = 0;
  ctx_.bell = [&bells] { ++bells; };
  pf::HeadlessBackend& keys = hk_.backend();
  keys.PushKey(pf::kKeyF2);                               // File To Fax, empty: its list
  keys.PushKeys({pf::kKeyTab, pf::kKeyF2});               // From Whom: no list
  keys.PushKeys({pf::kKeyTab, pf::kKeyTab, pf::kKeyF2});  // Fax Phone: the phone book
  keys.PushKey(pf::kKeyF4);                               // Fax Phone: the phone book file
  keys.PushKeys({pf::kKeyTab, pf::kKeyTab, pf::kKeyTab, pf::kKeyTab, pf::kKeyF4});  // Cover
  keys.PushKey(pf::kKeyF3);
  FaxJob job;
  // F3 makes the form return false and leaves the job empty, so the second round below opens its
  // lists from empty fields again.
  EXPECT_FALSE(FaxForm(ctx_, job));
  EXPECT_EQ(asked, (std::vector<std::string>{"@faxfiles.lis", "@faxphone.lis"}));
  // The one bell comes from F2 in the From field, which has no list.
  EXPECT_EQ(bells, 1);
  // The cover field is empty, so F4 falls back to cover.txt in the program directory.
  const std::string cover = (dir_.path() / "prog" / "cover.txt").string();
  ASSERT_EQ(edited.size(), 2u);
  EXPECT_EQ(fs::path(edited[0]).filename(), "faxphone.lis");
  EXPECT_EQ(edited[1], cover);

  // Accepted, the picked values stand: file names keep their case, phone numbers are
  // put in capitals.
  keys.PushKeys({pf::kKeyF2, pf::kKeyTab, pf::kKeyTab, pf::kKeyTab, pf::kKeyF2, pf::kKeyF10});
  ASSERT_TRUE(FaxForm(ctx_, job));
  EXPECT_EQ(job.FaxFile, "Letter.txt");
  EXPECT_EQ(job.FaxPhone, "1-555-ABC");
}

TEST_F(FaxTest, FailuresAreShownWithTheCodeAndTheReason) {
  // A negative result leads to the error display; the minus sign is dropped and the hexadecimal
  // digits are shown.
  manager_.result = -0x103;
  manager_.error = "The fax command ended with exit code 3.";
  WatchScreens();
  hk_.backend().PushText("letter.txt");
  hk_.backend().PushKey(pf::kKeyF10);
  FaxJob job;
  SendFax(ctx_, job);
  EXPECT_TRUE(Shown("FAX ERROR CODE : 0103"));
  EXPECT_TRUE(Shown("exit code 3."));
  EXPECT_TRUE(Shown("The task is"));
  // Looks for just the first 20 characters of the path, so the check does not depend on how the
  // rest of a long path is laid out.
  EXPECT_TRUE(Shown(TaskFile().string().substr(0, 20)));
  // The task file is kept after the manager fails, and the message tells the user about it.
  EXPECT_TRUE(fs::exists(TaskFile()));
}

TEST_F(FaxTest, WithoutAManagerOnlyTheNoticeIsShown) {
  // The three entry points have to ask for the manager before they open anything. No keys are
  // queued, so a form or window would have no input to end it.
  manager_.present = false;
  WatchScreens();
  FaxJob job;
  job.FaxFile = "letter.txt";
  SendFax(ctx_, job);
  FaxPrintedMessage(ctx_, job, dir_.path() / "faxes" / "5A8C1234.fax");
  FaxStatus(ctx_);
  EXPECT_TRUE(Shown("No fax manager here."));
  EXPECT_FALSE(Shown("Caldin Pondra Fax"));
  EXPECT_FALSE(Shown("Fax Status"));
  EXPECT_TRUE(manager_.submitted.empty());
  // No task file is written either, although the job names an existing letter.
  EXPECT_FALSE(fs::exists(TaskFile()));
}

TEST_F(FaxTest, APrintedMessageBecomesTheOnlyFileOfAFreshJob) {
  const fs::path printed = dir_.path() / "faxes" / "5A8C1234.fax";
  test::WriteText(printed, "FROM: SYSOP\r\n");
  FaxJob job;
  job.FaxFile = "@old.lis";
  job.FaxTo = "Old Receiver";
  // F10 alone accepts the form, so the fields submitted are the ones the call itself filled in.
  hk_.backend().PushKey(pf::kKeyF10);
  FaxPrintedMessage(ctx_, job, printed);
  ASSERT_EQ(manager_.submitted.size(), 1u);
  const Bytes& task = manager_.submitted_bytes[0];
  // The receiver of the earlier job must not carry over to a printed message; the field is empty.
  EXPECT_EQ(Asciiz(task, 239), "");
  EXPECT_EQ(Asciiz(task, 384 + 15), printed.string());
  // The printed file's path replaces the old list name in the caller's job.
  EXPECT_EQ(job.FaxFile, printed.string());
}

TEST_F(FaxTest, TheStatusWindowFollowsTheCurrentEventAndF3AbortsIt) {
  FaxJob job;
  job.FaxTo = "Bob Receiver";
  job.FaxFrom = "Ann Reader";
  job.FaxPhone = "555-0100";
  const Bytes task = BuildTaskFile(job, 0, {"/fax/page.pcx"});
  // A status block: the header and the first file record, without the cover text.
  pf::FaxStatusBlock& block = manager_.current;
  // Copies the 383 fixed bytes, leaves out the zero of the empty cover at 383, and puts the record
  // from 384 directly after them.
  std::copy_n(task.begin(), 383, block.begin());
  std::copy_n(task.begin() + 384, 128, block.begin() + 383);
  block[2] = 3;  // SENDING
  // Seconds, minutes and hours lie in ascending order of address, so 5, 4 and 1 appear as
  // 01:04:05.
  block[124] = 5;
  block[125] = 4;
  block[126] = 1;
  // The error count shown in the window.
  block[138] = 2;
  std::copy_n("REMOTE-1", 8, block.begin() + 218);
  block[383 + 13] = 4;       // pages in the first file
  block[383 + 11] = 2;       // pages sent
  manager_.live_passes = 3;  // then the event ends: its last values stay
  WatchScreens();
  // The idle passes before F3 let the window poll until the three live answers are used up.
  hk_.backend().PushIdle(100);
  hk_.backend().PushKey(pf::kKeyF3);
  FaxStatus(ctx_);

  // The last frame comes after the event has ended, so these checks also prove that the window
  // keeps its final values.
  const std::string s = LastWith("[ Fax Status ]");
  EXPECT_NE(s.find("[ Fax Status ]"), std::string::npos);
  EXPECT_NE(s.find("To      : Bob Receiver"), std::string::npos) << s;
  EXPECT_NE(s.find("From    : Ann Reader"), std::string::npos);
  EXPECT_NE(s.find("Phone   : 555-0100"), std::string::npos);
  EXPECT_NE(s.find("Files(s): /fax/page.pcx"), std::string::npos) << s;
  EXPECT_NE(s.find("Pages   : 4      Sent : 2"), std::string::npos) << s;
  EXPECT_NE(s.find("AppTag  : poread fax WFXMGR v1.2"), std::string::npos);
  EXPECT_NE(s.find("Status  : SENDING"), std::string::npos);
  EXPECT_NE(s.find("Errors  : 2"), std::string::npos);
  EXPECT_NE(s.find("Connect : 01:04:05"), std::string::npos);
  EXPECT_NE(s.find("RemoteID: REMOTE-1"), std::string::npos);
  EXPECT_NE(s.find("ESC - Exit   F3 - Cancel Fax"), std::string::npos);
  // F3 asks the manager to cancel once; the test does not expect the window to repeat it.
  EXPECT_EQ(manager_.aborts, 1);
  // Three live answers and the one that reports the end make at least four calls.
  EXPECT_GE(manager_.status_calls, 4);  // asked again on every pass while the event lasts
}

TEST_F(FaxTest, WithoutACurrentEventTheStatusShowsTheLastLoggedOne) {
  FaxJob job;
  job.FaxTo = "Logged Receiver";
  job.FaxCover = "/home/ann/cover.txt";
  // The cover name takes 19 characters and a zero, so the record starts at 383 + 20 = 403. Finding
  // its file name proves that the window follows the stored offset instead of assuming 384.
  manager_.logged = BuildTaskFile(job, 0, {"/fax/logged.txt"});
  manager_.logged[2] = 5;    // ABORTED
  // For a logged event the page counts come from the fixed part, here bytes 127 and 131, while the
  // live test sets them in the file record.
  manager_.logged[127] = 9;  // pages
  manager_.logged[131] = 1;  // sent
  WatchScreens();
  // Esc just closes the window; the abort count below stays at zero, in contrast to F3.
  hk_.backend().PushKey(pf::kKeyEsc);
  FaxStatus(ctx_);
  const std::string s = LastWith("[ Fax Status ]");
  EXPECT_NE(s.find("To      : Logged Receiver"), std::string::npos);
  EXPECT_NE(s.find("Files(s): /fax/logged.txt"), std::string::npos) << s;
  EXPECT_NE(s.find("Pages   : 9      Sent : 1"), std::string::npos);
  EXPECT_NE(s.find("Status  : ABORTED"), std::string::npos);
  EXPECT_EQ(manager_.aborts, 0);
}

}  // namespace
}  // namespace poread::output
