/*
 * Exercises the lookup of data files, pick lists, external programs and write locations against
 * real directories and files. The fixture lays out a small tree and fills one ProgramFileContext
 * from it; a test then adds files, changes the context where its case needs that, and compares the
 * returned path as a string. Table tests reuse one tree for all their rows, so they delete the
 * previous row's files first. The system path is left unset by the fixture, and rows that need it
 * set it on a copy of the context.
 */
#include "session/services/program_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "session/services/command_line.h"
#include "support/test_support.h"

namespace poread::session {
namespace {

namespace fs = std::filesystem;

// start/ is where the program was started, prog/ holds the program, path/ stands for a
// PATH entry, sys/ is the system path and start/WORK/ the work directory.
class ProgramFilesTest : public ::testing::Test {
 protected:
  // The user directory and the current directory both start out as start/, so a test that must
  // tell them apart has to change one itself. The directories must exist before files are put in
  // them or they are iterated.
  void SetUp() override {
    for (const char* dir : {"start", "start/WORK", "prog", "path", "sys", "other"}) {
      fs::create_directories(root_.path() / dir);
    }
    ctx_.startup_path = Dir("start");
    ctx_.program_path = Dir("prog");
    ctx_.user_dir = ctx_.startup_path;
    // The PATH string names path/ before other/. The tables rely on that order to show that an
    // earlier entry wins over a later one.
    ctx_.search_path = BuildSearchPath(ctx_.startup_path, ctx_.user_dir, ctx_.program_path,
                                       std::nullopt, Dir("path") + ":" + Dir("other"));
    ctx_.work_dir = Dir("start/WORK");
    ctx_.current_dir = ctx_.startup_path;
  }

  // The trailing slash matters: expected paths are built by appending a bare file name, and the
  // context's directories are given in the same form.
  std::string Dir(const std::string& name) const { return (root_.path() / name).string() + "/"; }

  // Only a file's existence, name and mode matter here, so the content is a single letter. The
  // executable flag is what lets the program search accept one candidate and pass over another.
  void Put(const std::string& file, bool executable = false) {
    test::WriteText(root_.path() / file, "x");
    if (executable) ::chmod((root_.path() / file).c_str(), 0755);
  }

  test::ScratchDir root_;
  ProgramFileContext ctx_;
};

// An empty system_path in a row leaves the context's value unset. The lower-case row shows that
// names match regardless of case and that the spelling on disk is returned. The last row has no
// file at all: with a system path set, the answer is still sys/POLANG.DEF.
TEST_F(ProgramFilesTest, SearchOrderCurrentThenSystemThenList) {
  struct Case {
    std::vector<std::string> files;
    std::string system_path;
    std::string expected;
  };
  const Case cases[] = {
      {{"start/POLANG.DEF", "prog/POLANG.DEF", "path/POLANG.DEF"}, "", "start/POLANG.DEF"},
      {{"prog/POLANG.DEF", "path/POLANG.DEF"}, "", "prog/POLANG.DEF"},
      {{"path/POLANG.DEF", "other/POLANG.DEF"}, "", "path/POLANG.DEF"},
      {{"other/polang.def"}, "", "other/polang.def"},
      {{"prog/POLANG.DEF", "sys/POLANG.DEF"}, "sys", "sys/POLANG.DEF"},
      {{"start/POLANG.DEF", "sys/POLANG.DEF"}, "sys", "start/POLANG.DEF"},
      {{}, "sys", "sys/POLANG.DEF"},
  };
  for (const auto& c : cases) {
    for (const char* dir : {"start", "prog", "path", "sys", "other"}) {
      for (const auto& entry : fs::directory_iterator(root_.path() / dir)) {
        // The regular-file check keeps start/WORK, which is a directory inside start/, from being
        // removed.
        if (entry.is_regular_file()) fs::remove(entry.path());
      }
    }
    for (const auto& file : c.files) Put(file);
    // Copying the context keeps a system path set for one row from leaking into the next.
    ProgramFileContext ctx = ctx_;
    if (!c.system_path.empty()) ctx.system_path = Dir(c.system_path);
    EXPECT_EQ(SearchFile(ctx, "POLANG.DEF"), (root_.path() / c.expected).string()) << c.expected;
  }
}

// A list that lies in the work directory is reported as start/SIGN.LIS, although the file is in
// start/WORK/. One found in prog/ keeps its real directory. The leading @ survives in both
// answers.
TEST_F(ProgramFilesTest, PickListFoundInWorkDirectoryComesBackInStartupPath) {
  Put("start/WORK/SIGN.LIS");
  ctx_.current_dir = ctx_.work_dir;
  EXPECT_EQ(SearchFile(ctx_, "@SIGN.LIS"), "@" + Dir("start") + "SIGN.LIS");
  Put("prog/TAGS.LIS");
  EXPECT_EQ(SearchFile(ctx_, "@TAGS.LIS"), "@" + Dir("prog") + "TAGS.LIS");
}

// SearchFile reports failure as an empty string, while LocateProgramFile turns that failure into
// the directory passed last plus the default name. Once path/poread.cfg exists the search
// succeeds, and its result replaces the fallback.
TEST_F(ProgramFilesTest, NothingFoundWithoutSystemPathFallsBackToTheDirectory) {
  EXPECT_EQ(SearchFile(ctx_, "POREAD.CFG"), "");
  EXPECT_EQ(SearchFile(ctx_, "@NONE.LIS"), "");
  EXPECT_EQ(LocateProgramFile(ctx_, {}, "-C", "POREAD.CFG", ctx_.program_path),
            Dir("prog") + "POREAD.CFG");
  Put("path/poread.cfg");
  EXPECT_EQ(LocateProgramFile(ctx_, {}, "-C", "POREAD.CFG", ctx_.program_path),
            Dir("path") + "poread.cfg");
}

// prog/my.CFG exists, yet -cmy gives start/my.CFG, because a name on the switch is completed and
// not searched for. The default name's extension is added only when the switch gives none, so
// my.dat stays as it is. A bare -c or an unrelated switch leads back to the default name.
TEST_F(ProgramFilesTest, SwitchNamesTheFileWithoutSearching) {
  Put("prog/my.CFG");
  Put("prog/POREAD.CFG");
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  const Case cases[] = {
      {{"-cmy"}, Dir("start") + "my.CFG"},
      {{"-Cmy.dat"}, Dir("start") + "my.dat"},
      {{"-c" + Dir("other") + "Alt"}, Dir("other") + "Alt.CFG"},
      {{"-c"}, Dir("prog") + "POREAD.CFG"},
      {{"-xmenu"}, Dir("prog") + "POREAD.CFG"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LocateProgramFile(ctx_, c.args, "-C", "POREAD.CFG", ctx_.program_path), c.expected)
        << c.args[0];
  }
}

// The result keeps the command's prefix character but drops leading blanks and arguments. A file
// without execute permission is passed over, as prog/EDIT is in the second row. EDIT.exe in path/
// wins over EDIT.com in the earlier prog/. With an absolute path, $ does not accept the .bat that
// the unprefixed command finds. A failed lookup still returns the prefixed name in path.
TEST_F(ProgramFilesTest, FindProgramTriesNameThenExtensionsAlongTheList) {
  struct Case {
    std::vector<std::pair<std::string, bool>> files;  // file, executable
    std::string command;
    bool found;
    std::string expected;
  };
  const std::string abs_other = Dir("other");
  const Case cases[] = {
      {{{"path/EDIT", true}}, "$EDIT /X", true, "$" + Dir("path") + "EDIT"},
      {{{"prog/EDIT", false}, {"path/edit", true}}, "$EDIT /X", true, "$" + Dir("path") + "edit"},
      {{{"other/EDIT.bat", true}}, "$EDIT", true, "$" + Dir("other") + "EDIT.bat"},
      {{{"prog/EDIT.com", true}, {"path/EDIT.exe", true}}, "EDIT", true, Dir("path") + "EDIT.exe"},
      {{{"other/EDIT.bat", true}}, "$" + abs_other + "EDIT", false, "$" + abs_other + "EDIT"},
      {{{"other/EDIT.bat", true}}, abs_other + "EDIT", true, abs_other + "EDIT.bat"},
      {{{"other/EDIT.com", true}}, "!" + abs_other + "EDIT", true, "!" + abs_other + "EDIT.com"},
      {{{"start/WORK/EDIT", true}}, "#EDIT", false, "#EDIT"},
      {{}, "  $EDIT  /X", false, "$EDIT"},
  };
  for (const auto& c : cases) {
    for (const char* dir : {"start", "prog", "path", "other"}) {
      for (const auto& entry : fs::directory_iterator(root_.path() / dir)) {
        if (entry.is_regular_file()) fs::remove(entry.path());
      }
    }
    // Directory iteration does not descend, so the work directory needs its own clearing loop. A
    // leftover EDIT there would undermine the row that expects it not to be found.
    for (const auto& entry : fs::directory_iterator(root_.path() / "start/WORK")) {
      fs::remove(entry.path());
    }
    for (const auto& [file, executable] : c.files) Put(file, executable);
    ProgramFileContext ctx = ctx_;
    ctx.current_dir = ctx.work_dir;  // a packet is open
    ProgramLookup result = FindProgram(ctx, c.command);
    EXPECT_EQ(result.found, c.found) << c.command;
    EXPECT_EQ(result.path, c.expected) << c.command;
  }
}

// With the work directory current, a plain list name still goes to start/, and an explicit
// directory argument takes precedence. The relative ../keep.txt is resolved from start/WORK/,
// which also ends in start/.
TEST_F(ProgramFilesTest, UserFileAndBbsFileNames) {
  ctx_.current_dir = ctx_.work_dir;
  EXPECT_EQ(ResolveUserFile(ctx_, "@MINE.LIS"), "@" + Dir("start") + "MINE.LIS");
  EXPECT_EQ(ResolveUserFile(ctx_, "out.txt", Dir("other")), Dir("other") + "out.txt");
  EXPECT_EQ(ResolveUserFile(ctx_, "../keep.txt"), Dir("start") + "keep.txt");
  EXPECT_EQ(ResolveUserFile(ctx_, ""), "");

  Put("prog/BBS.LIB");
  // The lower-case name finds BBS.LIB as spelled on disk. The two calls after it name files that
  // do not exist: a bare name falls back to the program directory, and a name with its own
  // directory and extension is returned unchanged.
  EXPECT_EQ(LocateBbsFile(ctx_, "bbs", "LIB"), Dir("prog") + "BBS.LIB");
  EXPECT_EQ(LocateBbsFile(ctx_, "BBS", "CFG"), Dir("prog") + "BBS.CFG");
  EXPECT_EQ(LocateBbsFile(ctx_, Dir("other") + "Club.cf", "CFG"), Dir("other") + "Club.cf");
}

// A target inside the program directory is moved to the user directory under the same file name,
// and other targets are left alone. The row with ../prog/ shows that the comparison is not a plain
// prefix test on the text, and the @ row that the list marker is kept.
TEST_F(ProgramFilesTest, TheProgramDirectoryIsNeverWritten) {
  ctx_.user_dir = Dir("other");
  ctx_.current_dir = Dir("prog");
  struct Case {
    std::string path;
    std::string written;
  };
  const Case cases[] = {
      {Dir("prog") + "POREAD.CLR", Dir("other") + "POREAD.CLR"},
      {Dir("prog") + "../prog/POREAD.CFG", Dir("other") + "POREAD.CFG"},
      {"@" + Dir("prog") + "SIGN.LIS", "@" + Dir("other") + "SIGN.LIS"},
      {"poread.log", Dir("other") + "poread.log"},  // relative to the program directory
      {Dir("start") + "POREAD.CLR", Dir("start") + "POREAD.CLR"},
      {Dir("other") + "POREAD.CFG", Dir("other") + "POREAD.CFG"},
  };
  for (const Case& c : cases) EXPECT_EQ(WritablePlace(ctx_, c.path), c.written) << c.path;

  // Started in the program's directory without -C, that directory is the user's too.
  ctx_.user_dir = Dir("prog");
  EXPECT_EQ(WritablePlace(ctx_, Dir("prog") + "POREAD.CLR"), Dir("prog") + "POREAD.CLR");
}

}  // namespace
}  // namespace poread::session
