/*
 * Checks how a command template, an archive path and a file specification become one shell command
 * line. Plain string comparisons come first, then a real shell receives awkward names, and finally
 * installed archivers run the shipped templates. A specification is a list of words, either masks
 * that the archiver must expand itself or literal names already found on disk. Quoting links the
 * tests: the shell must pass the words on unexpanded, while the archiver still sees its patterns.
 */
#include "intake/archives/archive_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "intake/archives/archiver_table.h"
#include "support/test_support.h"

namespace poread::intake {
namespace {

using test::ScratchDir;

// One substitution, compared as a whole string. An empty spec adds nothing after the archive, not
// even a blank.
struct SubstCase {
  const char* tmpl;
  const char* archive;
  FileSpec spec;
  const char* expected;
};

TEST(ArchiveCommandTest, SubstitutesArchiveAndSpecification) {
  const std::vector<SubstCase> cases = {
      // "%2" at the second character or later: both are put in place.
      {"arj x %1 %2", "/in/BBS.ARJ", ProgramMasks("*.*"), "arj x '/in/BBS.ARJ' '*'"},
      // No "%2": the specification follows the archive after a blank.
      {"pkunzip -o %1", "/in/BBS.QWK", ProgramMasks("*.*"), "pkunzip -o '/in/BBS.QWK' '*'"},
      {"unzip -o %1 -d .", "/in/BBS.QWK", ProgramMasks("MESSA*.DAT *.NDX"),
       "unzip -o '/in/BBS.QWK' 'MESSA*.DAT' '*.NDX' -d ."},
      // "%2" at the very start does not count as placed.
      {"%2 x %1", "/in/A", ProgramMasks("*.*"), "%2 x '/in/A' '*'"},
      {"cmd %2 then %1", "/in/A", ProgramMasks("!*.*"), "cmd '!*' then '/in/A'"},
      {"unzip -l %1", "/in/A.ZIP", {}, "unzip -l '/in/A.ZIP'"},
      {"no placeholders", "/in/A", ProgramMasks("*.*"), "no placeholders"},
      // Text put in for %1 is not searched for %2.
      {"cmd %1 %2", "/in/%2.qwk", ProgramMasks("*.*"), "cmd '/in/%2.qwk' '*'"},
      {"zip -d %1",
       "/in/it's.qwk",
       {LiteralName("-rf"), LiteralName("a b")},
       "zip -d '/in/it'\\''s.qwk' './-rf' 'a b'"},
      {"zip -m %1", "/out/R.REP", ProgramMasks("$*.* rusr*.* *.req pof*.fat"),
       "zip -m '/out/R.REP' '$*' 'rusr*' '*.req' 'pof*.fat'"},
  };
  for (const SubstCase& c : cases) {
    SCOPED_TRACE(c.tmpl);
    EXPECT_EQ(SubstituteArchiveCommand(c.tmpl, c.archive, c.spec), c.expected);
  }
}

// This form is never run here, so quotes are left out and the mask stays "*.*" instead of turning
// into "*".
TEST(ArchiveCommandTest, DisplayFormPutsTextInUnquoted) {
  EXPECT_EQ(SubstituteForDisplay("%1  SPEC: %2", "/in/BBS.QWK", "*.*"), "/in/BBS.QWK  SPEC: *.*");
  EXPECT_EQ(SubstituteForDisplay("pkunzip -o %1", "/in/BBS.QWK", "*.*"),
            "pkunzip -o /in/BBS.QWK *.*");
}

// Hostile names reach the program as single arguments and run nothing.
TEST(ArchiveCommandTest, HostileNamesStayOneArgumentEach) {
  ScratchDir dir;
  const std::string marker = (dir / "ran").string();
  const std::vector<std::string> names = {
      "a;touch " + marker + ".qwk", "$(touch " + marker + ")", "`touch " + marker + "`",
      "it's \"quoted\" & | > <",    "with  two\tblanks",
  };
  FileSpec spec;
  // Starts at 1 because names[0] serves as the archive path below.
  for (std::size_t i = 1; i < names.size(); ++i) spec.push_back(LiteralName(names[i]));
  spec.push_back(SpecWord{"*.*", true});
  test::WriteText(dir / "CONTROL.DAT", "");  // a file "*" could expand to

  // The shell's printf repeats its format for each argument, so the output has one bracketed line
  // per word. A name split at a blank would show up as extra lines. The cd matters too: an
  // unquoted "*" would expand to CONTROL.DAT here.
  const std::string command = "cd '" + dir.path().string() + "' && " +
                              SubstituteArchiveCommand("printf '<%s>\\n' %1", names[0], spec) +
                              " > out.txt";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  std::string expected;
  for (const std::string& n : names) expected += "<" + n + ">\n";
  expected += "<*>\n";
  EXPECT_EQ(test::ReadText(dir / "out.txt"), expected);
  // The name with the semicolon would create the marker with ".qwk" added, the two command
  // substitutions the bare marker, so both paths are checked.
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_FALSE(std::filesystem::exists(marker + ".qwk"));
}

// A final ".*" is dropped only after a star, since the Unix pattern "*.*" would miss names without
// a dot. "MAIL.*" therefore stays as it is.
TEST(ArchiveCommandTest, MasksBecomeUnixPatterns) {
  EXPECT_EQ(UnixMask("*.*"), "*");
  EXPECT_EQ(UnixMask("!*.*"), "!*");
  EXPECT_EQ(UnixMask("MAIL*.*"), "MAIL*");
  EXPECT_EQ(UnixMask("*.NDX"), "*.NDX");
  EXPECT_EQ(UnixMask("MAIL.*"), "MAIL.*");
  EXPECT_EQ(UnixMask("MAIL.FDX"), "MAIL.FDX");
}

// "rusr*.*" finds RUSRCFG.DAT despite the case, "!R1.0" fits two masks but is listed once, the
// directory "!dir" is passed over, and a mask without matches adds nothing.
TEST(ArchiveCommandTest, NamesMatchingListsFilesOnceInMaskOrder) {
  ScratchDir dir;
  for (const char* n : {"!R1.0", "!R2.5", "RUSRCFG.DAT", "other.txt", "$H1.0"}) {
    test::WriteText(dir / n, "x");
  }
  std::filesystem::create_directory(dir / "!dir");
  const FileSpec spec = NamesMatching("rusr*.* !*.* !R1.0 none*.*", dir.path());
  std::vector<std::string> got;
  for (const SpecWord& w : spec) {
    EXPECT_FALSE(w.program_mask);
    got.push_back(w.text);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"RUSRCFG.DAT", "!R1.0", "!R2.5"}));
}

// The name goes into the shell command unquoted, so pass plain program names.
bool ProgramOnPath(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Returns the raw result of std::system, where 0 means success. Because of the "&&", a failed cd
// also gives a nonzero result.
int RunIn(const std::filesystem::path& dir, const std::string& command) {
  return std::system(
      ("cd " + ShellQuote(dir.string()) + " && " + command + " >/dev/null 2>&1").c_str());
}

// The shipped templates, filled in by the substitution, drive the real programs: add moves
// the files into a new archive, which is then recognised, extracted and pruned.
TEST(ArchiveCommandTest, ShippedTemplatesRunRealArchivers) {
  ArchiverTable table;
  ASSERT_EQ(table.Load(std::string(POREAD_SOURCE_DIR) + "/data/ARCHIVER.DEF").status, 0);
  struct Tool {
    int number;
    const char* program;
    const char* archive;
  };
  int ran = 0;
  // The numbers are positions in ARCHIVER.DEF counted from 1, so reordering that file breaks these
  // rows.
  for (const Tool& tool :
       {Tool{1, "zip", "BBS.REP"}, Tool{2, "arj", "BBS.ARJ"}, Tool{5, "7z", "BBS.7Z"}}) {
    SCOPED_TRACE(tool.program);
    if (!ProgramOnPath(tool.program)) continue;
    ++ran;
    ScratchDir dir;
    const std::filesystem::path work = dir / "work";
    // The blank in the name makes the archive path depend on correct quoting.
    const std::filesystem::path out = dir / "out dir";
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(out);
    const std::string archive = (out / tool.archive).string();
    test::WriteText(work / "!R1.0", "reply");
    test::WriteText(work / "RUSRCFG.DAT", "settings");
    test::WriteText(work / "it's.txt", "quote");
    test::WriteText(work / "keep.me", "not packed");

    // The masks are resolved against the work directory first, so the archiver receives real names
    // such as "it's.txt" and "keep.me" stays out.
    const std::string add =
        SubstituteArchiveCommand(table.Command(tool.number, ArchiveOperation::kAdd), archive,
                                 NamesMatching("!*.* rusr*.* *.txt", work));
    ASSERT_EQ(RunIn(work, add), 0) << add;
    EXPECT_EQ(table.Identify(archive, false), tool.number);
    EXPECT_FALSE(std::filesystem::exists(work / "!R1.0"));
    EXPECT_TRUE(std::filesystem::exists(work / "keep.me"));

    const std::filesystem::path x = dir / "x";
    std::filesystem::create_directories(x);
    const std::string extract = SubstituteArchiveCommand(
        table.Command(tool.number, ArchiveOperation::kExtract), archive, ProgramMasks("*.*"));
    ASSERT_EQ(RunIn(x, extract), 0) << extract;
    EXPECT_EQ(test::ReadText(x / "!R1.0"), "reply");
    EXPECT_EQ(test::ReadText(x / "RUSRCFG.DAT"), "settings");
    EXPECT_EQ(test::ReadText(x / "it's.txt"), "quote");

    // Here the mask goes through as 'RUSR*' and is matched against the members inside the archive,
    // as no such file lies in the current directory.
    const std::string del = SubstituteArchiveCommand(
        table.Command(tool.number, ArchiveOperation::kDelete), archive, ProgramMasks("RUSR*.*"));
    ASSERT_EQ(RunIn(out, del), 0) << del;
    const std::filesystem::path y = dir / "y";
    std::filesystem::create_directories(y);
    // Unpacking again into an empty directory shows which members survived the deletion.
    ASSERT_EQ(RunIn(y, extract), 0) << extract;
    EXPECT_TRUE(std::filesystem::exists(y / "!R1.0"));
    EXPECT_FALSE(std::filesystem::exists(y / "RUSRCFG.DAT"));
  }
  if (ran == 0) GTEST_SKIP() << "none of zip, arj, 7z is installed";
}

}  // namespace
}  // namespace poread::intake
