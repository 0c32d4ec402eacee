/*
 * Drives the hot keys with scripted keys on a headless kit. A fake session in a scratch directory
 * supplies the settings, Install turns them into the reader's setup, and a key wait then plays the
 * queue. Hot keys are used up inside that wait, so a script ends with an ordinary key that the
 * waiting screen must get back. Effects are read from files the commands leave, from callbacks put
 * into the reader's services after Install, and from the screen text gathered at each poll. The
 * key table is built in Install, so a setting changed later needs a new table.
 */
#include "config/hot_keys/key_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <optional>

#include "config/hot_keys/screen_image.h"
#include "config/picklists/pick_list_file.h"
#include "platform/kit/headless.h"
#include "platform/text/text.h"
#include "support/test_support.h"

namespace poread::config {
namespace {

namespace fs = std::filesystem;
using platform::HeadlessBackend;
using platform::Key;

// The parts of the session the key reader is set up from.
struct FakeSession {
  ConfigRecord config;
  ColourRecord colours;
  std::string startup_path, program_path, search_path, work_dir, poert_file;
  bool speech = false, debug = false, archiver_pause = false;
  int ticker_delay = 2;
  session::ActivityLog log;
  std::string Text(int number) const { return "T" + std::to_string(number); }
};

// The kit, session and reader share one fixture because the callbacks built here hold its address
// and read its members while a key wait runs.
class KeyReaderTest : public ::testing::Test {
 protected:
  KeyReaderTest() {
    s_.startup_path = dir_.path().string() + "/";
    s_.program_path = s_.startup_path;
    std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
    // The search path is joined with semicolons, so "/usr/bin:/bin" becomes "/usr/bin;/bin" before
    // the startup directory goes in front.
    for (char& c : path) c = c == ':' ? ';' : c;
    s_.search_path = s_.startup_path + ";" + path;
    s_.work_dir = s_.startup_path + "WORK/";
    fs::create_directory(dir_ / "WORK");
    s_.config.Set(kCheckProgramExistence, false);
    // Screens that come and go within one wait can't be inspected afterwards, so the text of every
    // row is added to seen_ at each poll.
    hk_.backend().OnPoll([this](HeadlessBackend& b) {
      for (int row = 1; row <= b.FrameRows(); ++row) seen_ += b.RowText(row) + "\n";
    });
  }

  // The setup the session's wiring builds, from the fake session.
  void Install() {
    KeyReaderSetup setup;
    // Built once from the settings as they are now, unlike the run context below, which is put
    // together anew at each call.
    setup.table = HotKeyTable::From(s_.config);
    setup.saver = ScreenSaverSettings::From(s_.config, s_.startup_path);
    setup.ticker_delay = s_.ticker_delay;
    // Holds pointers into the session and copies of its paths, so a command run later works with
    // the values of that moment.
    setup.run_context = [this] {
      RunContext ctx;
      ctx.kit = &hk_.kit();
      ctx.config = &s_.config;
      ctx.colours = &s_.colours;
      ctx.files.startup_path = s_.startup_path;
      ctx.files.program_path = s_.program_path;
      ctx.files.search_path = s_.search_path;
      ctx.files.system_path = s_.config.Get(kPondraSystemPath);
      ctx.files.work_dir = s_.work_dir;
      ctx.reports.poert_file = s_.poert_file;
      ctx.reports.current_dir = s_.startup_path;
      ctx.reports.speech = s_.speech;
      ctx.log = &s_.log;
      ctx.startup_path = s_.startup_path;
      ctx.debug = s_.debug;
      ctx.archiver_pause = s_.archiver_pause;
      return ctx;
    };
    setup.text = [this](int number) { return s_.Text(number); };
    setup.dialog_colours = DialogColours(s_.colours);
    InstallKeyReader(reader_, std::move(setup), hk_.kit());
  }

  // Runs a screen's key wait over the scripted keys; returns the key the screen got.
  Key ScreenGets(std::initializer_list<Key> keys) {
    // The keys go behind those already queued, which lets a test push typed text first and pass
    // just the closing key here.
    hk_.backend().PushKeys(keys);
    return hk_.kit().WaitKey();
  }

  test::ScratchDir dir_;
  platform::HeadlessKit hk_;
  FakeSession s_;
  KeyReader reader_;
  // Rows of the polled frames, each ended by a newline; it grows through the whole test unless
  // cleared, so an earlier match still counts later.
  std::string seen_;
};

TEST_F(KeyReaderTest, InstallTakesTheSettingsAndHooksTheKit) {
  // The blanks around the command must be trimmed off when the table is built, as the check on
  // alt_j shows.
  s_.config.Set(kAltJDosCommand, "  !touch j.txt ");
  s_.config.Set(kScreenSaverTime, std::int16_t{7});
  s_.ticker_delay = 5;
  Install();
  EXPECT_EQ(reader_.Table().alt_j, "!touch j.txt");
  EXPECT_EQ(reader_.Table().pick_list_file, "@PICKLIST.LIS");
  EXPECT_EQ(reader_.Saver().Settings().minutes, 7);
  EXPECT_EQ(reader_.Saver().Settings().image_file, s_.startup_path + "SSAVER.BSV");
  EXPECT_EQ(reader_.Ticker().Delay(), 5);
  // Getting 'q' rather than Alt-J shows that the reader used up the hot key and went on waiting.
  EXPECT_EQ(ScreenGets({platform::kKeyAltJ, platform::CharKey('q')}), platform::CharKey('q'));
  // The command names the file without a directory, so finding it here also shows that the command
  // ran in the startup directory.
  EXPECT_TRUE(fs::exists(dir_ / "j.txt"));
}

TEST_F(KeyReaderTest, CommandHotKeysRunTheirSettings) {
  s_.config.Set(kAltCCommCommand, "touch c.txt");
  s_.config.Set(kAltBBossCommand, "!touch b.txt");
  s_.config.Set(kAltVViewerCommand, "!touch v.txt");  // no "?": runs as it is
  Install();
  // Three commands in one wait: each must finish and leave the rest of the queue alone, or 'q'
  // would not come back.
  EXPECT_EQ(ScreenGets({platform::kKeyAltC, platform::kKeyAltB, platform::kKeyAltV,
                        platform::CharKey('q')}),
            platform::CharKey('q'));
  for (const char* f : {"c.txt", "b.txt", "v.txt"}) EXPECT_TRUE(fs::exists(dir_ / f)) << f;
}

TEST_F(KeyReaderTest, TheQuestionMarkRuleQuotesTheTypedName) {
  // The quote, the blanks and the $(...) each break a command line when put in bare; the shell
  // would even run the inner touch.
  const std::string name = "it's $(touch pwned).txt";
  test::WriteText(dir_ / name, "contents");
  s_.config.Set(kAltVViewerCommand, "!cp ? copied.txt");
  Install();
  hk_.backend().PushKey(platform::kKeyAltV);
  // The carriage return ends the answer in the name box; the blanks in the name must survive the
  // typing.
  hk_.backend().PushText(name + "\r");
  EXPECT_EQ(ScreenGets({platform::CharKey('q')}), platform::CharKey('q'));
  EXPECT_NE(seen_.find("T67"), std::string::npos);  // the box's title
  EXPECT_NE(seen_.find("T68"), std::string::npos);  // and prompt
  EXPECT_EQ(test::ReadText(dir_ / "copied.txt"), "contents");
  EXPECT_FALSE(fs::exists(dir_ / "pwned"));

  // An empty answer or Esc ends it.
  hk_.backend().PushKeys(
      {platform::kKeyAltV, platform::kKeyEnter, platform::kKeyAltV, platform::kKeyEsc});
  // The keys above are only queued so far. Removing the first copy before the wait makes a new
  // copied.txt proof that a command ran after all.
  fs::remove(dir_ / "copied.txt");
  EXPECT_EQ(ScreenGets({platform::CharKey('q')}), platform::CharKey('q'));
  EXPECT_FALSE(fs::exists(dir_ / "copied.txt"));
}

// A nested key wait stands in for an editor: the outer wait opens the name box, hands the file to
// edit_file, and that callback waits for keys itself. Alt-E must pass through the inner wait as a
// plain key, so the editor is entered once.
TEST_F(KeyReaderTest, EmptyEditorSettingHandsTheFileOverAndDoesNotStartTwice) {
  Install();
  std::vector<std::string> edited;
  Key inner = platform::kKeyNone;
  reader_.Services().edit_file = [&](const std::string& file) {
    edited.push_back(file);
    hk_.backend().PushKey(platform::kKeyAltE);
    inner = hk_.kit().WaitKey();  // the editor's own key wait sees Alt-E
    // This key is for the outer wait, which carries on when the callback returns.
    hk_.backend().PushKey(platform::CharKey('q'));
  };
  hk_.backend().PushKey(platform::kKeyAltE);
  hk_.backend().PushText("notes.txt\r");
  EXPECT_EQ(hk_.kit().WaitKey(), platform::CharKey('q'));
  // A bare name gets the startup path in front, and the single entry shows that the inner Alt-E
  // opened no second editor.
  EXPECT_EQ(edited, std::vector<std::string>{s_.startup_path + "notes.txt"});
  EXPECT_EQ(inner, platform::kKeyAltE);
  EXPECT_NE(seen_.find("T66"), std::string::npos);

  // Without a viewer the key only beeps.
  const int bells = hk_.backend().Bells();
  hk_.backend().PushKey(platform::kKeyAltV);
  // The name is still asked for: if no box took these characters, the wait would return 'n'
  // instead of 'q'.
  hk_.backend().PushText("notes.txt\r");
  EXPECT_EQ(ScreenGets({platform::CharKey('q')}), platform::CharKey('q'));
  EXPECT_EQ(hk_.backend().Bells(), bells + 1);
}

TEST_F(KeyReaderTest, BossScreenUntilAKey) {
  Install();
  platform::Screen& screen = hk_.kit().screen();
  screen.Write(platform::ScreenPos{2, 1}, "Secret mail", 0x1F);
  // Taken before the boss screen covers everything; both rounds must put back exactly these cells,
  // attributes included.
  const std::vector<platform::Cell> before = screen.Cells();
  // Without BOSS.BSV a blank screen with a shell prompt hides the reader until a key.
  EXPECT_EQ(ScreenGets({platform::kKeyAltB, platform::CharKey('k'), platform::CharKey('q')}),
            platform::CharKey('q'));
  const std::string prompt = BossPrompt(s_.startup_path);
  EXPECT_TRUE(prompt.ends_with("$ "));
  // Matches a whole 80-column row holding just the prompt and a blank row under it, relying on the
  // newline that the poll hook adds to each row.
  EXPECT_NE(seen_.find(platform::PadRight(prompt, 80) + "\n" + std::string(80, ' ') + "\n"),
            std::string::npos);
  // Makes sure the words are absent so far, since seen_ is not cleared before the second round
  // looks for them.
  EXPECT_EQ(seen_.find("Quarterly"), std::string::npos);
  EXPECT_EQ(screen.Cells(), before);

  platform::Screen boss;
  boss.Fill(boss.Bounds(), ' ', 0x70);
  boss.Write(platform::ScreenPos{2, 1}, "Quarterly figures", 0x70);
  // Written after Install and after a first Alt-B, so the picture has to be looked for at each key
  // press.
  test::WriteBytes(dir_ / "boss.bsv", BsaveImageBytes(boss));
  EXPECT_EQ(ScreenGets({platform::kKeyAltB, platform::CharKey('k'), platform::CharKey('q')}),
            platform::CharKey('q'));
  EXPECT_NE(seen_.find("Quarterly figures"), std::string::npos);
  EXPECT_EQ(screen.Cells(), before);
}

TEST(BossPrompt, UserAndDirectory) {
  auto saved = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    // The value is copied into a string because setenv may invalidate the pointer from getenv; an
    // empty optional keeps an unset variable apart from an empty one.
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  };
  const std::optional<std::string> home = saved("HOME");
  const std::optional<std::string> user = saved("USER");
  ::setenv("HOME", "/home/ann", 1);
  ::setenv("USER", "ann", 1);
  // The home directory shrinks to "~" and the trailing slash goes.
  EXPECT_EQ(BossPrompt("/home/ann/mail/"), "ann:~/mail$ ");
  // "/home/anna" begins with the letters of "/home/ann" but is another directory, so the match has
  // to end at a slash.
  EXPECT_EQ(BossPrompt("/home/anna/"), "ann:/home/anna$ ");
  ::unsetenv("USER");
  // Without USER the name and its colon drop out, and the root keeps its only slash.
  EXPECT_EQ(BossPrompt("/"), "/$ ");
  if (home) ::setenv("HOME", home->c_str(), 1);
  if (user) ::setenv("USER", user->c_str(), 1);
}

TEST_F(KeyReaderTest, TickerDelayKeys) {
  Install();
  EXPECT_EQ(ScreenGets({platform::kKeyAltRight, platform::kKeyAltRight, platform::kKeyAltLeft,
                        platform::kKeyAltLeft, platform::kKeyAltLeft, platform::kKeyAltLeft,
                        platform::CharKey('q')}),
            platform::CharKey('q'));
  // Two steps up and four down from the fake session's delay of 2 end at 0.
  EXPECT_EQ(reader_.Ticker().Delay(), 0);
  reader_.Ticker().SetDelay(2);
  EXPECT_EQ(ScreenGets({platform::kKeyAltRight, platform::CharKey('q')}), platform::CharKey('q'));
  EXPECT_EQ(reader_.Ticker().Delay(), 3);
}

TEST_F(KeyReaderTest, PickListEditorGoesRoundUntilTheListIsLeft) {
  test::WriteText(dir_ / "SIGN.LIS", "Regards\n");
  s_.config.Set(kPondraSystemPath, (dir_ / "sys").string());
  Install();
  // Alt-P asks again after each edit, and the empty answer ends the round. It must come last, as
  // the callback takes the front of the queue without checking that there is one.
  std::deque<std::string> picks{"@SIGN.LIS", "TAGS.LIS my taglines", ""};
  std::vector<std::string> asked;
  reader_.Services().pick_or_literal = [&](const std::string& spec, const std::string& title) {
    asked.push_back(spec + "|" + title);
    std::string next = picks.front();
    picks.pop_front();
    return next;
  };
  std::vector<std::string> edited;
  reader_.Services().edit_list = [&](const std::string& file) { edited.push_back(file); };
  EXPECT_EQ(ScreenGets({platform::kKeyAltP, platform::CharKey('q')}), platform::CharKey('q'));
  // Three identical questions, one for each answer, the empty one included.
  EXPECT_EQ(asked, std::vector<std::string>(3, "@PICKLIST.LIS|T69"));
  // The "@" and the words after the file name are dropped. SIGN.LIS is found in the startup
  // directory, while TAGS.LIS, which does not exist yet, is given the system path.
  EXPECT_EQ(edited, (std::vector<std::string>{(dir_ / "SIGN.LIS").string(),
                                              (dir_ / "sys" / "TAGS.LIS").string()}));

  // With "ALT P PickList Editor :" set, the list file goes into that command.
  s_.config.Set(kAltPPickListEditor, "!cp %1 edited.txt");
  // The reader still holds the table from Install, so the changed setting takes effect only with a
  // new one.
  reader_.SetTable(HotKeyTable::From(s_.config));
  picks = {"@SIGN.LIS", ""};
  EXPECT_EQ(ScreenGets({platform::kKeyAltP, platform::CharKey('q')}), platform::CharKey('q'));
  EXPECT_EQ(test::ReadText(dir_ / "edited.txt"), "Regards\n");
}

// Alt-P with the real list reader over the list of lists that comes with the program.
TEST_F(KeyReaderTest, PickListEditorShowsTheShippedListOfLists) {
  Install();
  reader_.Services().pick_or_literal = [this](const std::string& spec, const std::string& title) {
    // The paths come from a fresh run context, so the real list reader searches the same
    // directories as the rest of the reader.
    PickListEnv env{hk_.kit(), platform::PickColours{}, reader_.Services().run_context().files, {}};
    return PickOrLiteral(env, spec, title, "no list %s");
  };
  std::vector<std::string> edited;
  reader_.Services().edit_list = [&](const std::string& file) { edited.push_back(file); };

  // Missing: the notice names the list, nothing is edited, the screen gets its key.
  EXPECT_EQ(ScreenGets({platform::kKeyAltP, platform::kKeyEnter, platform::CharKey('q')}),
            platform::CharKey('q'));
  EXPECT_NE(seen_.find("no list PICKLIST.LIS"), std::string::npos);
  EXPECT_TRUE(edited.empty());

  fs::copy_file(fs::path(POREAD_SOURCE_DIR) / "data" / "PICKLIST.LIS", dir_ / "PICKLIST.LIS");
  test::WriteText(dir_ / "TAGS.LIS", "A tagline\n");
  // The title from the first Alt-P must not satisfy the checks that follow.
  seen_.clear();
  EXPECT_EQ(ScreenGets({platform::kKeyAltP, platform::kKeyDown, platform::kKeyEnter,
                        platform::kKeyEsc, platform::CharKey('q')}),
            platform::CharKey('q'));
  EXPECT_NE(seen_.find("T69"), std::string::npos);
  EXPECT_NE(seen_.find("Signatures under your messages"), std::string::npos);
  // Down and Enter pick the tagline list; the list then comes up again, and Esc leaves it with a
  // single edit made.
  EXPECT_EQ(edited, std::vector<std::string>{(dir_ / "TAGS.LIS").string()});
}

TEST_F(KeyReaderTest, IdleDrivesTheTickerOnTopOfTheLastRow) {
  Install();
  reader_.Ticker().Append("NEWS", hk_.kit().Ticks());
  hk_.kit().SetIdleProc([this](platform::Kit& k) {
    // The status line has to be drawn before the reader's idle step, otherwise it would wipe out
    // the ticker field at every round.
    k.screen().Write(platform::ScreenPos{25, 1}, std::string(80, '='), 0x07);  // the status line
    reader_.Idle(k);
  });
  hk_.backend().PushIdle(10);
  EXPECT_EQ(ScreenGets({platform::CharKey('q')}), platform::CharKey('q'));
  EXPECT_GT(reader_.Ticker().Position(), 1u);
  // Offset 31 and length 29 are columns 32 to 60 of the row, where the ticker must have replaced
  // the "=" signs.
  EXPECT_EQ(hk_.kit().screen().RowText(25).substr(31, 29), reader_.Ticker().FieldText());
}

}  // namespace
}  // namespace poread::config
