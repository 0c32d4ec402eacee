/*
 * Runs the list of stored replies with queued keys over real files in a temporary work folder.
 * Store creates each reply through StoreReply, Run opens the list and records what was drawn, and
 * the tests then compare the rows, the files left in the folder and the packet's reply counter.
 * Editor and viewer are replaced by small functions, so their effect can be checked in the files
 * and in `viewed`. File names carry the state: "!" starts an active reply and "$" a held one.
 */
#include "outbound/compose/stored_replies_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "outbound/outbound_fixture.h"
#include "outbound/replies/reply_files.h"
#include "outbound/replies/stored_reply.h"
#include "outbound/replies/stored_reply_reader.h"
#include "platform/kit/keys.h"

namespace poread::outbound {
namespace {

namespace fs = std::filesystem;
namespace pf = platform;
using test_support::kEchoConference;
using test_support::OutboundFixture;

class StoredRepliesListTest : public OutboundFixture {
 protected:
  StoredRepliesListTest() {
    // With signature and tag line empty, a stored file ends with the text given, which lets a test
    // look for "Text of First." directly followed by "Changed."
    config.Set(config::kSignatureOrFileName, "");
    config.Set(config::kTagLineOrFileName, "");
    // The environment is built from the context, so this must come first; the members are declared
    // in the same order, so the environment is also destroyed first.
    ctx.emplace(Context());
    env.emplace(*ctx);
    // Stands in for the editor: it appends one line to the file it is given and reports success.
    env->edit_text = [](const config::MessageTextRequest& request) {
      test::WriteText(request.file, test::ReadText(request.file) + "Changed.\r\n");
      return true;
    };
    env->view = [this](const std::vector<std::string>& lines, std::string_view) { viewed = lines; };
    env->menu_files = {fs::path(POREAD_SOURCE_DIR) / "data" / "CPMENU.LIB"};
  }

  fs::path Work() const { return work / "work"; }

  // A stored message `name` to `to` about `subject`.
  void Store(const std::string& name, const std::string& to, const std::string& subject) {
    test::WriteText(Work() / "EMAIL.TXT", "Text of " + subject + ".\r\n");
    StoreRequest r;
    r.held = IsHeldName(name);
    r.text_file = Work() / "EMAIL.TXT";
    r.file_name = name;
    r.header.FromName = "Mary Ann Smith";
    r.header.ToName = to;
    r.header.Subject = subject;
    ASSERT_EQ(StoreReply(*ctx, r).status, StoreStatus::kStored);
    fs::remove(Work() / "EMAIL.TXT");
  }

  // Runs the list with `keys`; `rows` holds the list rows of the last frame with a list,
  // `screens` every frame shown.
  void Run(std::initializer_list<pf::Key> keys) {
    screens.clear();
    hk.backend().OnPoll([this](pf::HeadlessBackend& b) {
      // Runs once, at the first poll, when the list has already been read. Clearing it afterwards
      // keeps later polls from repeating the change.
      if (before_key) {
        before_key();
        before_key = nullptr;
      }
      std::string all;
      for (int r = 1; r <= b.FrameRows(); ++r) all += b.RowText(r) + "\n";
      screens += all;
      // Other screens, such as forms and questions, leave `rows` as they were, so after the run it
      // still holds the last list drawn.
      if (b.RowText(1).find("Stored Replies") == std::string::npos) return;
      rows.clear();
      for (int r = 3; r <= 17; ++r) {
        // Cuts off the frame, so index 0 is the mark column and index 22 the held column that the
        // tests look at. Blank rows are skipped, which makes rows.size() the number of entries.
        std::string row = b.RowText(r).substr(3, 72);
        if (row.find_first_not_of(' ') != std::string::npos) rows.push_back(row);
      }
    });
    hk.backend().PushKeys(keys);
    ShowStoredReplies(*env);
    // A key left over means the list closed earlier than the test intended; all screens are
    // printed to show where.
    EXPECT_EQ(hk.backend().Pending(), 0u) << screens;
  }
  bool Showed(std::string_view text) const { return screens.find(text) != std::string::npos; }

  std::optional<OutboundContext> ctx;
  std::optional<CompositionEnv> env;
  std::vector<std::string> viewed;
  std::vector<std::string> rows;
  std::string screens;
  std::function<void()> before_key;
};

TEST_F(StoredRepliesListTest, NoStoredRepliesOnlyTheNotice) {
  Run({});
  EXPECT_TRUE(Showed("There are no stored replies."));
  EXPECT_FALSE(Showed("Stored Replies"));
}

TEST_F(StoredRepliesListTest, StoredThenHeldOneLineEach) {
  Store("$N1.3", "Held One", "Kept back");
  Store("!R12.3", "John Smith", "Re: hello");
  Store("!N1.7", "Sysop", "Netmail");
  test::WriteText(Work() / "!N2.3", "too short for a header");
  Run({pf::kKeyEsc});
  // Active replies come before held ones whatever order they were stored in. The number after the
  // dot picks the conference, and the file too short for a header is left out.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      " Netmail                Sysop                  Netmail                  ",
                      " General                John Smith             Re: hello                ",
                      " General              H Held One               Kept back                ",
                  }));
}

TEST_F(StoredRepliesListTest, ButtonsReachTheFiles) {
  Store("!N1.3", "All", "First");
  Store("!N2.3", "All", "Second");
  Store("!R12.3", "John Smith", "Third");
  // View the first; modify it; hold the second; delete the third after its question.
  Run({'v', 'm', pf::kKeyF10, 's', pf::kKeyDown, 'h', pf::kKeyDown, 'd', 'y', pf::kKeyEsc});
  // The header block, then the text.
  const auto at = [this](std::string_view line) {
    return std::find(viewed.begin(), viewed.end(), line) - viewed.begin();
  };
  EXPECT_LT(at("FROM:    Mary Ann Smith"), at("Text of First."));
  // A line that is not found gives viewed.size(), so this proves the text is there, and with the
  // check before it the FROM line too.
  EXPECT_LT(at("Text of First."), static_cast<std::ptrdiff_t>(viewed.size()));
  EXPECT_TRUE(Showed("Modify Mail"));
  EXPECT_TRUE(Showed("Delete this stored reply for good?"));
  // A held reply gets the first free number among held names, so "!N2.3" becomes "$N1.3" although
  // "!N1.3" still exists.
  EXPECT_EQ(StoredMessageFiles(Work()), (std::vector<std::string>{"!N1.3", "$N1.3"}));
  EXPECT_NE(test::ReadText(Work() / "!N1.3").find("Text of First.\r\nChanged.\r\n"),
            std::string::npos);
  // The deleted reply keeps its row, marked K, until the list is closed.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][0], 'M');
  EXPECT_EQ(rows[1][0], 'M');
  EXPECT_EQ(rows[1][22], 'H');
  EXPECT_EQ(rows[2][0], 'K');
  // Held replies are not counted: two files are left but only one is active.
  EXPECT_EQ(packet.description.ReplyCounter, 1);

  // A held reply is released the same way; a deleted one has nothing left to do.
  Run({pf::kKeyDown, 'h', pf::kKeyEsc});
  // Released, the reply takes the next free active number, 2, because "!N1.3" is in use.
  EXPECT_EQ(StoredMessageFiles(Work()), (std::vector<std::string>{"!N1.3", "!N2.3"}));
  EXPECT_EQ(packet.description.ReplyCounter, 2);
}

TEST_F(StoredRepliesListTest, AReplyDamagedOrGoneWhileTheListIsOpen) {
  struct Case {
    const char* what;
    std::function<void()> harm;
    char mark;
  };
  // A missing file is marked K like a deleted one, while a damaged file still exists and its row
  // stays unmarked.
  const Case cases[] = {
      {"gone", [this] { fs::remove(Work() / "!R12.3"); }, 'K'},
      {"damaged", [this] { test::WriteText(Work() / "!R12.3", "short"); }, ' '},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store("!R12.3", "John Smith", "Re: hello");
    // The harm has to wait until the list is open; done earlier, the reply would not be listed at
    // all.
    before_key = c.harm;
    // Every action must notice the bad file for itself, so each is tried in turn before Esc.
    Run({'v', 'p', 'f', 'm', 'h', pf::kKeyEsc});
    EXPECT_TRUE(Showed("Error Finding Message File !R12.3"));
    EXPECT_TRUE(viewed.empty());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], c.mark);
  }
}

}  // namespace
}  // namespace poread::outbound
