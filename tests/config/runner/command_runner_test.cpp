/*
 * Runs commands through RunCommand with a headless screen and a scratch start-up directory, and
 * checks results, files and screen contents. A command passes through the window form, the
 * redirections and its marker before it reaches a program directly or through the shell. The
 * result pairs a start error with an exit code, so a program that never ran differs from one that
 * failed. The fixture records the frames drawn during a run, because the screen is restored before
 * the call returns.
 */
#include "config/runner/command_runner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/kit/headless.h"
#include "support/test_support.h"

namespace poread::config {
namespace {

namespace fs = std::filesystem;

// A name quoted for the shell the way the callers quote names from outside.
std::string Quoted(const std::string& text) {
  // A quote inside the name closes the quoted part, adds an escaped quote and opens it again: it's
  // becomes 'it'\''s'.
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A headless kit, the records and a start-up directory, ready to run commands; the
// frames shown while a command ran are kept.
class RunnerTest : public ::testing::Test {
 protected:
  // Builds a context whose relative names resolve inside the scratch directory. The search path is
  // separated by semicolons, so the colons of PATH are converted, with the start-up directory
  // placed first.
  RunnerTest() {
    setenv("SHELL", "/bin/sh", 1);
    fs::create_directory(dir_ / "WORK");
    ctx_.kit = &hk_.kit();
    ctx_.config = &config_;
    ctx_.colours = &colours_;
    ctx_.startup_path = dir_.path().string() + "/";
    ctx_.files.startup_path = ctx_.startup_path;
    ctx_.files.program_path = ctx_.startup_path;
    std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
    for (char& c : path) c = c == ':' ? ';' : c;
    ctx_.files.search_path = ctx_.startup_path + ";" + path;
    ctx_.files.work_dir = (dir_ / "WORK").string() + "/";
    ctx_.reports.poert_file = std::string(POREAD_SOURCE_DIR) + "/data/POERT.DAT";
    // Off by default, so that the tests see the error of the start itself; tests of the check turn
    // it on.
    config_.Set(kCheckProgramExistence, false);
    // A frame is stored only when it differs from the one before, which keeps repeated polls of an
    // unchanged screen out of the list.
    hk_.backend().OnPoll([this](platform::HeadlessBackend& b) {
      std::string frame;
      for (int row = 1; row <= b.FrameRows(); ++row) frame += b.RowText(row) + "\n";
      if (frames_.empty() || frames_.back() != frame) frames_.push_back(frame);
    });
  }

  bool Saw(const std::string& text) const {
    for (const std::string& f : frames_) {
      if (f.find(text) != std::string::npos) return true;
    }
    return false;
  }

  RunResult Run(const std::string& command, RunOptions options = {}) {
    return RunCommand(ctx_, command, options);
  }

  test::ScratchDir dir_;
  platform::HeadlessKit hk_;
  ConfigRecord config_;
  ColourRecord colours_;
  // Holds pointers to the kit and both records, which are declared earlier and so outlive it.
  RunContext ctx_;
  std::vector<std::string> frames_;
};

TEST(WindowFormTest, ParsesAndChecksTheCorners) {
  struct Case {
    std::string text;
    bool is_form;
    bool valid;
    std::string command;
    bool shell_only;
  };
  // Being a form and being valid are separate: four numbers after W make it a form, even when the
  // corners are unusable. With fewer numbers, or a word such as -h, the text is an ordinary
  // command. The shell_only flag follows from an empty command, whatever the corners are. A
  // trailing >NUL is dropped from the command.
  const Case cases[] = {
      {"W 10 5 70 20", true, true, "", true},
      {"w 1 1 80 25 ls -l >NUL", true, true, "ls -l", false},
      {"W 10 5 70 20 #make  all", true, true, "#make  all", false},
      {"W 50 5 10 20 ls", true, false, "ls", false},  // x2 < x1
      {"W 10 20 70 5 ls", true, false, "ls", false},  // y2 < y1
      {"W 0 5 70 20", true, false, "", true},         // a zero coordinate
      {"W 10 5 81 20", true, false, "", true},        // off the screen
      {"W 10 5 70 26", true, false, "", true},
      {"W 10 5 11 20", true, false, "", true},  // no room inside the frame
      {"w -h", false, false, "", false},        // the program w
      {"W 10 5 70", false, false, "", false},
      {"ls -l", false, false, "", false},
  };
  for (const Case& c : cases) {
    auto form = ParseWindowForm(c.text, 25);
    ASSERT_EQ(form.has_value(), c.is_form) << c.text;
    if (!form) continue;
    EXPECT_EQ(form->valid, c.valid) << c.text;
    EXPECT_EQ(form->command, c.command) << c.text;
    EXPECT_EQ(form->shell_only, c.shell_only) << c.text;
  }
  // The window prefix is skipped, while the marker and the quotes stay part of the word. A form
  // without a command has no program word.
  EXPECT_EQ(ProgramWord("W 10 5 70 20 !zip -r x"), "!zip");
  EXPECT_EQ(ProgramWord("  '/opt/my tools/run' x"), "'/opt/my tools/run'");
  EXPECT_EQ(ProgramWord("W 10 5 70 20"), "");
}

// Codes work in either case: $p becomes the current directory, $g a >, $_ a new line. Literal
// dollars, backquotes and backslashes are escaped, because the shell expands PS1 and would
// otherwise act on them.
TEST(ShellPromptTest, DosPromptCodesBecomePs1) {
  EXPECT_EQ(ShellPromptToPs1("$p$g$_[PONDRA SHELL]>"), "${PWD}>\n[PONDRA SHELL]>");
  EXPECT_EQ(ShellPromptToPs1("$$ $L$B$Q `x` \\"), "\\$ <|= \\`x\\` \\\\");
}

TEST_F(RunnerTest, RedirectionBothWaysOnADirectRun) {
  test::WriteText(dir_ / "in.txt", "banana\napple\n");
  const RunResult r = Run("!tr a-z A-Z <in.txt >out.txt");
  EXPECT_EQ(r, (RunResult{0, 0}));
  EXPECT_EQ(test::ReadText(dir_ / "out.txt"), "BANANA\nAPPLE\n");

  // "$" is a direct run too, and NUL is the null device.
  EXPECT_EQ(Run("$cat <in.txt >NUL"), (RunResult{0, 0}));
}

TEST_F(RunnerTest, ExitCodesAndStartFailures) {
  struct Case {
    std::string command;
    RunResult result;
  };
  // The same missing name gives two results. With "!" nothing starts, so the error is set; without
  // a marker the shell starts and exits with 127. An unclosed quote cannot be split into words and
  // counts as not found.
  const Case cases[] = {
      {"!true", {0, 0}},
      {"!false", {0, 1}},
      {"exit 3", {0, 3}},
      {"#exit 5", {0, 5}},
      {"!sh -c 'kill -TERM $$'", {0, 128 + 15}},
      {"!no-such-program-anywhere", {kDosErrorNotFound, 0}},
      {"no-such-program-anywhere 2>/dev/null", {0, 127}},  // the shell ran and said so
      {"!prog 'unclosed", {kDosErrorNotFound, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.command), c.result) << c.command;
}

TEST_F(RunnerTest, RedirectionFilesThatCannotBeUsed) {
  EXPECT_EQ(Run("!true >no-such-dir/out.txt"), (RunResult{kRedirectCreateFailed, 0}));
  test::WriteText(dir_ / "keep.txt", "precious");
  // The input must be opened before the output is created. In the other order the missing input
  // would still fail the run, but keep.txt would already be emptied.
  EXPECT_EQ(Run("!cat <missing.txt >keep.txt"), (RunResult{kRedirectOpenFailed, 0}));
  EXPECT_EQ(test::ReadText(dir_ / "keep.txt"), "precious");
}

TEST_F(RunnerTest, MissingProgramIsProblem28WhenTheCheckIsOn) {
  config_.Set(kCheckProgramExistence, true);
  test::WriteText(dir_ / "ran.txt", "");
  EXPECT_EQ(Run("!no-such-program-anywhere >ran.txt"), (RunResult{2, 2}));
  EXPECT_TRUE(Saw("PROBLEM #28"));
  EXPECT_TRUE(Saw("no-such-program-anywhere"));

  // Found programs run under their full name; the check can be turned off per call.
  EXPECT_EQ(Run("!true"), (RunResult{0, 0}));
  // The options switch the check off for this call although the record has it on, so the shell
  // runs and reports 127 itself.
  EXPECT_EQ(Run("no-such-program-anywhere 2>/dev/null", RunOptions{false, {}}),
            (RunResult{0, 127}));
}

TEST_F(RunnerTest, ProgramsAreNeverTakenFromTheWorkDirectory) {
  // If the script ever ran, it would leave evil.ran beside itself, which the last check looks for.
  test::WriteText(dir_ / "WORK" / "evil", "#!/bin/sh\ntouch \"$0.ran\"\n");
  fs::permissions(dir_ / "WORK" / "evil", fs::perms::owner_all);
  RunOptions in_work{true, (dir_ / "WORK").string()};
  EXPECT_EQ(Run("!evil", in_work), (RunResult{kDosErrorNotFound, 0}));
  config_.Set(kCheckProgramExistence, true);
  // The program check must agree with the direct start: being in the working directory of the run
  // does not make a program found.
  EXPECT_EQ(Run("!evil", in_work), (RunResult{2, 2}));
  EXPECT_FALSE(fs::exists(dir_ / "WORK" / "evil.ran"));
}

TEST_F(RunnerTest, HostileNamesArePassedAsTextAndNeverRun) {
  const std::string name = "a b'c\"d $(touch pwned1) `touch pwned2`;touch pwned3 & |x";
  // The markers lead through different ways of starting, and the name must come out unchanged in
  // each. Since printf %s adds no newline, the file must equal the name exactly.
  for (std::string marker : {"!", "", "#"}) {
    SCOPED_TRACE("marker " + marker);
    const std::string command = marker + "printf %s " + Quoted(name) + " >out.txt";
    EXPECT_EQ(Run(command), (RunResult{0, 0}));
    EXPECT_EQ(test::ReadText(dir_ / "out.txt"), name);
  }
  // A hostile file name for a redirection is only a file name.
  const std::string file = "x;touch pwned4";
  EXPECT_EQ(Run("!printf ok >" + Quoted(file)), (RunResult{0, 0}));
  EXPECT_EQ(test::ReadText(dir_ / file), "ok");
  for (const char* p : {"pwned1", "pwned2", "pwned3", "pwned4"}) {
    EXPECT_FALSE(fs::exists(dir_ / p)) << p;
  }
}

TEST_F(RunnerTest, ScreenCursorAndMouseComeBackAfterARun) {
  platform::Screen& screen = hk_.kit().screen();
  screen.Fill(screen.Bounds(), 0xB1, 0x13);
  screen.Write(platform::ScreenPos{3, 4}, "Keep me", 0x4F);
  screen.SetCursor(platform::ScreenPos{3, 4});
  screen.SetCursorShape(platform::CursorShape::kBlock);
  hk_.kit().ShowMouse();
  const bool mouse_visible = hk_.kit().mouse().visible;
  const std::vector<platform::Cell> before = screen.Cells();
  int after_runs = 0;
  ctx_.after_run = [&after_runs] { ++after_runs; };
  // Clearing the screen for the run makes the comparison meaningful, as the old cells have to be
  // put back.
  config_.Set(kClearScreenForDosCall, true);

  EXPECT_EQ(Run("!true"), (RunResult{0, 0}));
  EXPECT_EQ(screen.Cells(), before);
  EXPECT_EQ(screen.Cursor(), (platform::ScreenPos{3, 4}));
  EXPECT_EQ(screen.Shape(), platform::CursorShape::kBlock);
  EXPECT_EQ(hk_.kit().mouse().visible, mouse_visible);
  EXPECT_FALSE(hk_.backend().Suspended());
  // Column 4 is index 3 of the row text. This reads the backend's own row, so the restored cells
  // must also have been shown.
  EXPECT_EQ(hk_.backend().RowText(3).substr(3, 7), "Keep me");
  EXPECT_EQ(after_runs, 1);
}

TEST_F(RunnerTest, WindowFormRefusesABadWindowWithoutRunning) {
  // The right edge 10 lies left of 50, and the second command has a zero row. Both must be refused
  // before a program starts or a window is left open.
  EXPECT_EQ(Run("W 50 5 10 20 touch ran.txt"), (RunResult{kDosErrorBadWindow, 0}));
  EXPECT_EQ(Run("W 10 5 70 0 touch ran.txt"), (RunResult{kDosErrorBadWindow, 0}));
  EXPECT_FALSE(fs::exists(dir_ / "ran.txt"));
  EXPECT_EQ(hk_.kit().windows().Depth(), 0);
}

TEST_F(RunnerTest, WindowFormShowsTheOutputAndWaitsWhenTheRunFailed) {
  const std::vector<platform::Cell> before = hk_.kit().screen().Cells();
  const RunResult r = Run("W 10 5 70 20 printf 'hello\\nworld\\n'; exit 1");
  EXPECT_EQ(r, (RunResult{0, 1}));
  // The frame's inside starts at row 6, column 11.
  bool shown = false;
  for (const std::string& f : frames_) {
    std::vector<std::string> rows;
    std::size_t start = 0;
    for (std::size_t nl; (nl = f.find('\n', start)) != std::string::npos; start = nl + 1) {
      rows.push_back(f.substr(start, nl - start));
    }
    // Indexes count from zero, so row 6 is rows[5] and column 11 is index 10. The size check keeps
    // short frames from being read past their end.
    if (rows.size() > 7 && rows[5].substr(10, 5) == "hello" && rows[6].substr(10, 5) == "world") {
      shown = true;
    }
  }
  EXPECT_TRUE(shown);
  // The failed run waited for a key (the used-up script answered it).
  EXPECT_GE(hk_.backend().ExhaustedReads(), 1);
  EXPECT_EQ(hk_.kit().screen().Cells(), before);
  EXPECT_EQ(hk_.kit().windows().Depth(), 0);
}

TEST_F(RunnerTest, WindowFormWithoutACommandIsAShellInTheWindow) {
  // The typed text contains $((40+2)), not 42, so finding hi-42 proves that a shell worked it out
  // and not merely that the keys were echoed.
  hk_.backend().PushText("echo hi-$((40+2))\rexit\r");
  const RunResult r = Run("W 10 5 70 20");
  EXPECT_EQ(r, (RunResult{0, 0}));
  EXPECT_TRUE(Saw("Type EXIT to Return"));
  EXPECT_TRUE(Saw("hi-42"));
  EXPECT_EQ(hk_.backend().ExhaustedReads(), 0);  // a good run does not wait
}

}  // namespace
}  // namespace poread::config
