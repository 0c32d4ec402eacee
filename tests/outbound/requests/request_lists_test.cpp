// The request and upload lists: their files byte for byte, the rows an existing file
// gives, and the two entry screens driven from the keyboard.

#include "outbound/requests/request_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit/headless.h"
#include "support/test_support.h"

namespace poread::outbound {
namespace {

namespace fs = std::filesystem;
using platform::kKeyEnter;
using platform::kKeyEsc;
using platform::kKeyF10;

// Covers the text builders on their own, with no file or screen involved; the writing test and the
// screen tests below rely on the same CR LF layout.
TEST(RequestLists, FilesAreWrittenByteForByte) {
  // Surrounding blanks are trimmed and blank rows leave no line, so four rows give two lines.
  EXPECT_EQ(RequestListText({"GAMES.ZIP", "  ", " NEWS.TXT ", ""}), "GAMES.ZIP\r\nNEWS.TXT\r\n");
  EXPECT_EQ(RequestListText({"", ""}), "");
  // An entry with a blank name is dropped together with its description. A name without a
  // description still gets the separating blank, hence "bare.zip " before the line end.
  EXPECT_EQ(UploadListText({{"/home/me/pic.gif", "Holiday pictures"},
                            {"  ", "no file, no line"},
                            {"notes.txt", "@Sam Sysop"},
                            {"bare.zip", ""}}),
            "/home/me/pic.gif Holiday pictures\r\nnotes.txt @Sam Sysop\r\nbare.zip \r\n");
}

// The limit fixes the number of rows returned: missing lines become empty rows, and surplus lines
// never lengthen the list.
TEST(RequestLists, RowsFromAnExistingFile) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int rows;
    std::vector<std::string> want;
  };
  // In the third case the limit is 2: A takes row 1, B takes row 2, then C and D each overwrite
  // row 2, which leaves A and D. In the second, trimming comes before the cut, so the twelve
  // characters kept are AVERYVERYLON.
  const Case cases[] = {
      {"fills in order", {"games.zip", "news.txt"}, 3, {"GAMES.ZIP", "NEWS.TXT", ""}},
      {"trimmed and cut to 12", {"  averyverylongname.zip  "}, 1, {"AVERYVERYLON"}},
      {"past the limit the last wins", {"A", "B", "C", "D"}, 2, {"A", "D"}},
      {"limit 0 gives no rows", {"A"}, 0, {}},
  };
  // The case name is streamed into the failure message, because the loop would otherwise not tell
  // which row of the table failed.
  for (const Case& c : cases) EXPECT_EQ(RequestRows(c.lines, c.rows), c.want) << c.name;

  // The name ends at the first blank and the rest is the description, trimmed at its ends but with
  // its inner blanks kept. With three rows for four lines, "c @Joe" replaces "a b" in the last
  // row.
  const std::vector<UploadEntry> uploads =
      UploadRows({"pic.gif   Holiday   pictures  ", "alone", "a b", "c @Joe"}, 3);
  const std::vector<UploadEntry> want{
      {"pic.gif", "Holiday   pictures"}, {"alone", ""}, {"c", "@Joe"}};
  EXPECT_EQ(uploads, want);
}

TEST(RequestLists, ReadingTakesEveryLineEndAndDefusesControlBytes) {
  test::ScratchDir dir;
  // The last line has no line end and holds a control byte and a NUL.
  test::WriteText(dir / "L", std::string("one\r\ntwo\nthree\rfo\x01ur\0", 21));
  // The explicit length of 21 keeps the final NUL in the test data. It and the 0x01 byte each come
  // back as a blank, so the last line is "fo ur " with a trailing blank.
  EXPECT_EQ(ReadListFile(dir / "L"), (std::vector<std::string>{"one", "two", "three", "fo ur "}));
  // A missing file reads as an empty list, not as an error.
  EXPECT_TRUE(ReadListFile(dir / "missing").empty());
}

TEST(RequestLists, WritingAnEmptyListDeletesTheFile) {
  test::ScratchDir dir;
  const fs::path file = dir / "POFILE.REQ";
  ASSERT_EQ(WriteListFile(file, "A.ZIP\r\n"), 0);
  EXPECT_EQ(test::ReadText(file), "A.ZIP\r\n");
  EXPECT_EQ(WriteListFile(file, ""), 0);
  EXPECT_FALSE(fs::exists(file));
  // Deleting a file that does not exist counts as success, so accepting an empty list twice is
  // harmless.
  EXPECT_EQ(WriteListFile(file, ""), 0);  // already gone
  // The parent directories do not exist, so the write fails and a nonzero code comes back.
  EXPECT_NE(WriteListFile(dir / "no" / "such" / "dir", "x"), 0);
}

// Runs the entry screens without a terminal. Keys are queued before the call, the screen consumes
// them while it runs, and the rows seen on the way collect in seen_.
class RequestScreens : public ::testing::Test {
 protected:
  // The handler is set in the constructor body, when both hk_ and seen_ already exist. It adds the
  // rows of each polled frame instead of replacing the earlier ones.
  RequestScreens() {
    hk_.backend().OnPoll([this](platform::HeadlessBackend& b) {
      for (int r = 1; r <= b.FrameRows(); ++r) seen_.push_back(b.RowText(r));
    });
  }
  // Searches row by row, so a text that runs over two rows is not found. Because seen_ keeps old
  // frames, a negative check also covers earlier screens until seen_ is cleared.
  bool Shown(std::string_view text) const {
    for (const std::string& row : seen_) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // The two notice texts differ, so a test can tell which screen refused to open.
  RequestScreenContext Context() {
    return RequestScreenContext{
        hk_.kit(), platform::EntryColours{}, "No requests here.", "No uploads here.", {}};
  }
  platform::HeadlessKit hk_{platform::kRows25};
  test::ScratchDir dir_;
  std::vector<std::string> seen_;
};

TEST_F(RequestScreens, RequestsAreTypedUpperCasedAndWritten) {
  const fs::path file = dir_ / "POFILE.REQ";
  RequestScreenContext ctx = Context();
  // Two names; a blank and "/" are not file-name characters and are refused.
  hk_.backend().PushText("games.zip");
  hk_.backend().PushKey(kKeyEnter);
  // With the blank and the slash refused, the typed keys leave "news.txt", which is stored in
  // capitals.
  hk_.backend().PushText("new s/.txt");
  hk_.backend().PushKey(kKeyF10);
  EXPECT_EQ(EditFileRequests(ctx, 3, file), ListEditOutcome::kSaved);
  EXPECT_EQ(test::ReadText(file), "GAMES.ZIP\r\nNEWS.TXT\r\n");
  EXPECT_TRUE(Shown("[ File Request ]"));
  // A limit of 3 gives rows 01 to 03; the third stays empty and leaves no line in the file.
  EXPECT_TRUE(Shown("03) "));
  EXPECT_FALSE(Shown("04) "));

  // Leaving the screen changes nothing.
  hk_.backend().PushText("more.zip");
  // Esc follows typed text, so this checks that an edit in progress is thrown away and the file is
  // not rewritten.
  hk_.backend().PushKey(kKeyEsc);
  EXPECT_EQ(EditFileRequests(ctx, 3, file), ListEditOutcome::kLeft);
  EXPECT_EQ(test::ReadText(file), "GAMES.ZIP\r\nNEWS.TXT\r\n");

  // Emptying every row and accepting deletes the file.
  hk_.backend().PushKeys({platform::kKeyCtrlY, kKeyEnter, platform::kKeyCtrlY, kKeyF10});
  // The screen starts from the two names in the file, so two rows have to be cleared before F10
  // leaves an empty list.
  EXPECT_EQ(EditFileRequests(ctx, 3, file), ListEditOutcome::kSaved);
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(RequestScreens, TheDoorsLimitDecidesTheRows) {
  RequestScreenContext ctx = Context();
  const fs::path file = dir_ / "POFILE.REQ";
  test::WriteText(file, "KEEP.ME\r\n");
  // This Enter answers the notice shown in place of the form.
  hk_.backend().PushKey(kKeyEnter);
  EXPECT_EQ(EditFileRequests(ctx, 0, file), ListEditOutcome::kNotOffered);
  EXPECT_TRUE(Shown("No requests here."));
  // A refused screen must not touch a list that is already there; an empty result written here
  // would have deleted it.
  EXPECT_EQ(test::ReadText(file), "KEEP.ME\r\n");

  // More than ten are never offered.
  seen_.clear();
  hk_.backend().PushKey(kKeyEsc);
  // The limit of 99 is cut to ten rows, so row 10 is drawn and row 11 is not.
  EXPECT_EQ(EditFileRequests(ctx, 99, file), ListEditOutcome::kLeft);
  EXPECT_TRUE(Shown("10) "));
  EXPECT_FALSE(Shown("11) "));

  hk_.backend().PushKey(kKeyEnter);
  EXPECT_EQ(EditUploads(ctx, 0, dir_ / "POFILE.FAT"), ListEditOutcome::kNotOffered);
  EXPECT_TRUE(Shown("No uploads here."));
}

TEST_F(RequestScreens, UploadsKeepTheirNamesCaseAndRefuseBlanksInNames) {
  const fs::path file = dir_ / "POFILE.FAT";
  test::WriteText(file, "/tmp/Old.zip Old stuff\r\n");
  RequestScreenContext ctx = Context();
  // Row 1 keeps its entry; row 2 gets a name with a blank, refused on accepting, then
  // mended.
  hk_.backend().PushKeys({kKeyEnter, kKeyEnter});
  hk_.backend().PushText("My File.txt");
  hk_.backend().PushKeys({kKeyEnter});
  hk_.backend().PushText("@Sam Sysop");
  // The first F10 is refused because of the blank in the name. Ctrl-Y then clears the name field,
  // so the cursor must be back there and not in the description typed last.
  hk_.backend().PushKeys({kKeyF10, platform::kKeyCtrlY});
  hk_.backend().PushText("MyFile.txt");
  hk_.backend().PushKey(kKeyF10);
  EXPECT_EQ(EditUploads(ctx, 2, file), ListEditOutcome::kSaved);
  // The description typed before the refusal is kept, and neither name is put in capitals, unlike
  // in the request list.
  EXPECT_EQ(test::ReadText(file), "/tmp/Old.zip Old stuff\r\nMyFile.txt @Sam Sysop\r\n");
  EXPECT_TRUE(Shown("[ File Upload ]"));
  EXPECT_TRUE(Shown("FILENAME TO UPLOAD"));
  EXPECT_TRUE(Shown("DESCRIPTION and/or @PERSON NAME"));
  EXPECT_TRUE(Shown("A file name to upload cannot hold blanks."));
}

}  // namespace
}  // namespace poread::outbound
