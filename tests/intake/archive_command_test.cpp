/*
 * Checks how an archiver command line is built from a template in which %1 stands for the archive
 * path and %2 for the file specification. Some tests compare the finished strings, and one runs
 * the result through a shell to see which arguments arrive. The others cover turning DOS masks
 * into Unix patterns and searching a folder for matching names.
 */
#include "intake/archive_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace poread::intake {
namespace {

using test::ScratchDir;

struct SubstCase {
  const char* tmpl;
  const char* archive;
  FileSpec spec;
  const char* expected;
};

// A quote inside a name is written as '\'', which closes the quoted part, adds an escaped quote
// and opens a new part. The literal name -rf gets ./ in front, so a command does not take it for
// an option.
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

TEST(ArchiveCommandTest, DisplayFormPutsTextInUnquoted) {
  EXPECT_EQ(SubstituteForDisplay("%1  SPEC: %2", "/in/BBS.QWK", "*.*"), "/in/BBS.QWK  SPEC: *.*");
  EXPECT_EQ(SubstituteForDisplay("pkunzip -o %1", "/in/BBS.QWK", "*.*"),
            "pkunzip -o /in/BBS.QWK *.*");
}

// Hostile names reach the program as single arguments and run nothing.
TEST(ArchiveCommandTest, HostileNamesStayOneArgumentEach) {
  ScratchDir dir;
  const std::string marker = (dir / "ran").string();
  // The first name goes in as the archive, and its touch would create the marker with .qwk added,
  // so both paths are checked at the end.
  const std::vector<std::string> names = {
      "a;touch " + marker + ".qwk", "$(touch " + marker + ")", "`touch " + marker + "`",
      "it's \"quoted\" & | > <",    "with  two\tblanks",
  };
  FileSpec spec;
  for (std::size_t i = 1; i < names.size(); ++i) spec.push_back(LiteralName(names[i]));
  spec.push_back(SpecWord{"*.*", true});
  test::WriteText(dir / "CONTROL.DAT", "");  // a file "*" could expand to

  // printf repeats its format until the arguments run out, so out.txt gets one bracketed line per
  // argument. A name split at its blanks would give more lines than expected.
  const std::string command = "cd '" + dir.path().string() + "' && " +
                              SubstituteArchiveCommand("printf '<%s>\\n' %1", names[0], spec) +
                              " > out.txt";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  std::string expected;
  for (const std::string& n : names) expected += "<" + n + ">\n";
  expected += "<*>\n";
  EXPECT_EQ(test::ReadText(dir / "out.txt"), expected);
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_FALSE(std::filesystem::exists(marker + ".qwk"));
}

// Under DOS *.* also matches names without a dot, while a Unix pattern needs one there, so .* is
// dropped after a star: MAIL*.* becomes MAIL*. MAIL.* has no star before the dot and stays.
TEST(ArchiveCommandTest, MasksBecomeUnixPatterns) {
  EXPECT_EQ(UnixMask("*.*"), "*");
  EXPECT_EQ(UnixMask("!*.*"), "!*");
  EXPECT_EQ(UnixMask("MAIL*.*"), "MAIL*");
  EXPECT_EQ(UnixMask("*.NDX"), "*.NDX");
  EXPECT_EQ(UnixMask("MAIL.*"), "MAIL.*");
  EXPECT_EQ(UnixMask("MAIL.FDX"), "MAIL.FDX");
}

TEST(ArchiveCommandTest, NamesMatchingListsFilesOnceInMaskOrder) {
  ScratchDir dir;
  for (const char* n : {"!R1.0", "!R2.5", "RUSRCFG.DAT", "other.txt", "$H1.0"}) {
    test::WriteText(dir / n, "x");
  }
  std::filesystem::create_directory(dir / "!dir");
  // rusr*.* finds RUSRCFG.DAT in spite of case. !R1.0 fits the second and third masks but is
  // listed once, the folder !dir is left out, and none*.* adds nothing.
  const FileSpec spec = NamesMatching("rusr*.* !*.* !R1.0 none*.*", dir.path());
  std::vector<std::string> got;
  for (const SpecWord& w : spec) {
    EXPECT_FALSE(w.program_mask);
    got.push_back(w.text);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"RUSRCFG.DAT", "!R1.0", "!R2.5"}));
}

}  // namespace
}  // namespace poread::intake
