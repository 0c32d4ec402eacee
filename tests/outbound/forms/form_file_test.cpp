/*
 * Writes small form definitions to disk and checks what ReadFormFile makes of them: the parsed
 * form, the list of problems, and the files it puts in a scratch directory. Storage names,
 * internal blocks and the form itself have separate directories, so a resolved path shows which
 * rule placed it. Problem messages are compared word for word, line numbers included, so rewording
 * one in the reader breaks these tests.
 */
#include "outbound/forms/form_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace poread::outbound {
namespace {

namespace fs = std::filesystem;

class FormFileTest : public ::testing::Test {
 protected:
  // Every call overwrites the same TEST.FRM, so a table of cases can reuse one fixture. A FormRead
  // holds paths into dir_, which are usable only while the fixture lives.
  FormRead Read(const std::string& text) {
    test::WriteText(dir_ / "TEST.FRM", text);
    return ReadFormFile(dir_ / "TEST.FRM", dir_ / "store", dir_ / "scratch");
  }
  FormFileTest() {
    fs::create_directories(dir_ / "store");
    fs::create_directories(dir_ / "scratch");
  }

  test::ScratchDir dir_;
};

// Keywords match in either case (areanum, STORAGE), and both ; and # start a comment line.
TEST_F(FormFileTest, KeywordsOutsideFields) {
  const FormRead read = Read(
      "; a comment\r\n"
      "# another\r\n"
      "\r\n"
      "areanum  NETMAIL\r\n"
      "STORAGE ORDER.TXT\r\n"
      "TEXT EDITOR INTERNAL\r\n"
      "STORAGETYPE fido\r\n"
      "MAILTYPE net\r\n"
      "DEST_NETMAIL 1:2/3@fidonet.org.example\r\n"
      "ORIG_NETMAIL hostaddress\r\n"
      "TO_WHOM Sales Desk\r\n"
      "FROM_WHOM USERNAME\r\n"
      "SUBJECT Order for &1\r\n"
      "PRIVATE\r\nKILLSEND\r\nHOLDMAIL\r\nDIRECTMAIL\r\nIMMEDMAIL\r\nFORCEINTL\r\n"
      "WINDOW 5 3 70 20 YELLOW blue\r\n"
      "TITLE  Order Form \r\n"
      "NONSENSE whatever\r\n"
      "STORAGE\r\n");
  ASSERT_TRUE(read.ok);
  // NONSENSE is no known keyword, yet it must not be reported: unknown words are passed over
  // silently.
  EXPECT_TRUE(read.problems.empty());
  const FormDef& f = read.form;
  EXPECT_EQ(f.conference, "NETMAIL");
  // TEXT belongs to the STORAGE line before it, so only the first entry has one. The bare STORAGE
  // at the end still opens an entry and takes the default name $EFORM.TXT.
  ASSERT_EQ(f.storages.size(), 2U);
  EXPECT_EQ(f.storages[0].name, (dir_ / "store" / "ORDER.TXT").string());
  EXPECT_EQ(f.storages[0].text, "EDITOR INTERNAL");
  EXPECT_EQ(f.storages[1].name, (dir_ / "store" / "$EFORM.TXT").string());
  EXPECT_EQ(f.storage_type, FormStorageType::kFido);
  EXPECT_EQ(f.mail_type, FormMailType::kNet);
  EXPECT_EQ(f.dest_address, "1:2/3@FIDONET.ORG.EX");  // 20 characters, capitals
  EXPECT_EQ(f.orig_address, "HOSTADDRESS");
  EXPECT_EQ(f.to, "Sales Desk");
  EXPECT_EQ(f.from, "USERNAME");
  EXPECT_EQ(f.subject, "Order for &1");
  // Only three of the six mail keywords become attribute bits; DIRECTMAIL, IMMEDMAIL and FORCEINTL
  // set flags of their own.
  EXPECT_EQ(f.attributes, kFormPrivate | kFormKillSent | kFormHold);
  EXPECT_TRUE(f.direct && f.immediate && f.force_intl);
  EXPECT_EQ(f.title, "Order Form");
  // The form keeps the WINDOW words unparsed. Here 5 3 70 20 is read as left, top, right, bottom,
  // and the colour names, in either case, become the numbers 14 and 1.
  const FormWindow w = ParseFormWindow(f.window, 25);
  EXPECT_EQ(w.left, 5);
  EXPECT_EQ(w.top, 3);
  EXPECT_EQ(w.right, 70);
  EXPECT_EQ(w.bottom, 20);
  EXPECT_EQ(w.colours[0], 14);
  EXPECT_EQ(w.colours[1], 1);
}

// Three blocks cover the ways to describe a field: a type with length and width, a pattern
// together with a type, and a pattern alone.
TEST_F(FormFileTest, FieldBlocks) {
  const FormRead read = Read(
      "FIELD\r\n"
      "PROMPT   Your Name:\r\n"
      "PXPOS 2\r\nPYPOS 3\r\n"
      "fieldtype ! 30 20 0 0\r\n"
      "DEFAULT  Ann Smith\r\n"
      "HELPKEY name\r\nCHOICEKEY names\r\n"
      "CHOICEATTRIBUTES autopop\r\n"
      "FORCE true\r\nREADONLY no\r\nHASH TRUE\r\nPASSWORD True\r\n"
      "ATTRIBUTE 14 31 0 0\r\n"
      "PREFIX id:\r\nVALIDCHARS abc\r\n"
      "ENDFIELD\r\n"
      "FIELD\r\n"
      "PATTERN 9\r\n"
      "FIELDTYPE I,5\r\n"
      "XPOS 40\r\nYPOS 7\r\n"
      "ENDFIELD\r\n"
      "FIELD\r\n"
      "PATTERN (999) 999-9999\r\n"
      "ENDFIELD\r\n");
  ASSERT_TRUE(read.ok);
  EXPECT_TRUE(read.problems.empty());
  ASSERT_EQ(read.form.fields.size(), 3U);
  const FormField& a = read.form.fields[0];
  // The blanks before the prompt go and one is added after it, so that the value does not touch
  // the colon.
  EXPECT_EQ(a.prompt, "Your Name: ");
  EXPECT_EQ(a.prompt_col, 2);
  EXPECT_EQ(a.prompt_row, 3);
  EXPECT_EQ(a.type, '!');
  // In "! 30 20" the first number is the length of the value and the second its width. The picture
  // follows the length, not the width.
  EXPECT_EQ(a.Length(), 30);
  EXPECT_EQ(a.width, 20);
  EXPECT_EQ(a.Picture(), std::string(30, '!'));
  EXPECT_EQ(a.default_value, "Ann Smith");
  EXPECT_EQ(a.help_key, "NAME");
  EXPECT_EQ(a.choice_key, "NAMES");
  // TRUE counts in any mix of case. The autopop flag has no keyword of its own but comes from
  // CHOICEATTRIBUTES.
  EXPECT_TRUE(a.autopop && a.force && a.hash && a.password);
  EXPECT_FALSE(a.read_only);
  EXPECT_TRUE(a.has_colours);
  EXPECT_EQ(a.colours[1], 31);
  EXPECT_EQ(a.prefix, "ID:");
  EXPECT_EQ(a.valid_chars, "ABC");
  const FormField& b = read.form.fields[1];
  // The comma in "I,5" separates type and length as a blank does, giving a picture of five nines.
  EXPECT_EQ(b.Picture(), "99999");
  EXPECT_EQ(b.col, 40);
  EXPECT_EQ(b.row, 7);
  EXPECT_EQ(read.form.fields[2].Picture(), "(999) 999-9999");
  // Without a FIELDTYPE line the length is that of the pattern: "(999) 999-9999" has 14
  // characters.
  EXPECT_EQ(read.form.fields[2].Length(), 14);
}

// A fault inside a form never makes the read fail here: ok stays true, the fault is listed, and
// the form remains usable.
TEST_F(FormFileTest, FaultsAreReportedAndPutRight) {
  struct Case {
    std::string name;
    std::string text;
    std::size_t fields;
    std::vector<std::string> problems;
  };
  std::string thousand;
  for (int i = 0; i < 1000; ++i)
    thousand += "FIELD\r\nPROMPT F" + std::to_string(i) + "\r\nENDFIELD\r\n";
  const std::vector<Case> cases = {
      {"unknown type",
       "FIELD\r\nFIELDTYPE Q 10\r\nENDFIELD\r\n",
       1,
       {"line 3: unknown field type \"Q\", taken as any character"}},
      {"long type word",
       "FIELD\r\nFIELDTYPE DATE 8\r\nENDFIELD\r\n",
       1,
       {"line 3: unknown field type \"?\", taken as any character"}},
      {"no ENDFIELD",
       "FIELD\r\nPROMPT Name\r\n",
       1,
       {"line 2: the file ends inside a field block (no ENDFIELD)"}},
      {"no ENDBLOCK",
       "STORAGE A.TXT\r\nPROLOG INTERNAL\r\nline one\r\n",
       0,
       {"line 3: the file ends inside an internal block (no ENDBLOCK)"}},
      {"too long",
       "FIELD\r\nFIELDTYPE X 500 600\r\nENDFIELD\r\n",
       1,
       {"line 2: field length 500 out of range, taken as 80"}},
      {"thousand fields", thousand, 100, {"line 303: more than 100 fields; the rest are left out"}},
      {"five storages",
       "STORAGE A\r\nSTORAGE B\r\nSTORAGE C\r\nSTORAGE D\r\nSTORAGE E\r\n",
       0,
       {"line 5: more than 4 storage entries; this one is left out"}},
  };
  for (const Case& c : cases) {
    const FormRead read = Read(c.text);
    ASSERT_TRUE(read.ok) << c.name;
    EXPECT_EQ(read.form.fields.size(), c.fields) << c.name;
    EXPECT_EQ(read.problems, c.problems) << c.name;
    // Whatever was wrong, the fields that remain have a known type and a length within the limit,
    // so later code need not check them again.
    for (const FormField& f : read.form.fields) {
      EXPECT_NE(kFormFieldTypes.find(f.type), std::string_view::npos) << c.name;
      EXPECT_LE(f.Length(), kMaxFormFieldLength) << c.name;
    }
  }
  // A file that is not there is the one case here that clears ok.
  EXPECT_FALSE(ReadFormFile(dir_ / "MISSING.FRM", {}, dir_ / "scratch").ok);
}

// Directory parts in a form are dropped, whether written with slashes, backslashes or a drive
// letter, so a form cannot name files elsewhere. "end block", with blanks and in lower case,
// closes a block just as ENDBLOCK does.
TEST_F(FormFileTest, InternalBlocksGoToScratchFilesAndNamesStayBesideTheForm) {
  const FormRead read = Read(
      "STORAGE ../../etc/OUT.TXT\r\n"
      "PROLOG INTERNAL\r\n"
      "Name: &F1&\r\n"
      "  end block  \r\n"
      "EPILOG C:\\FORMS\\TAIL.TXT\r\n"
      "CHOICELIST INTERNAL\r\n"
      "*NAMES\r\nAnn\r\n"
      "ENDBLOCK\r\n"
      "HELPFILE /etc/passwd\r\n");
  ASSERT_TRUE(read.ok);
  ASSERT_EQ(read.form.storages.size(), 1U);
  const FormStorage& s = read.form.storages[0];
  // Storage names land in the store directory, while the epilog and help file below are looked for
  // beside the form.
  EXPECT_EQ(s.name, (dir_ / "store" / "OUT.TXT").string());
  EXPECT_EQ(s.prolog, (dir_ / "scratch" / "$PROLOG$.1").string());
  // The block is copied without its closing line, and &F1& stays as it is because values are known
  // only when the form is filled.
  EXPECT_EQ(test::ReadText(s.prolog), "Name: &F1&\r\n");
  EXPECT_EQ(s.epilog, (dir_ / "TAIL.TXT").string());
  EXPECT_EQ(read.form.choice_file, (dir_ / "scratch" / "$CHLIST$.1").string());
  EXPECT_EQ(test::ReadText(read.form.choice_file), "*NAMES\r\nAnn\r\n");
  EXPECT_EQ(read.form.help_file, (dir_ / "passwd").string());
  // A file the reader did not make shows that the cleanup removes only the form's own scratch
  // files and not the whole directory.
  test::WriteText(dir_ / "scratch" / "KEEP.TXT", "x");
  RemoveFormScratchFiles(dir_ / "scratch");
  EXPECT_FALSE(fs::exists(s.prolog));
  EXPECT_FALSE(fs::exists(read.form.choice_file));
  EXPECT_TRUE(fs::exists(dir_ / "scratch" / "KEEP.TXT"));
}

// Reads the real sample from the source tree, so changing its fields, storage or conference means
// changing the numbers here too.
TEST_F(FormFileTest, TheShippedSampleFormReadsCleanly) {
  const FormRead read = ReadFormFile(fs::path(POREAD_SOURCE_DIR) / "data" / "SURVEY.FRM",
                                     dir_ / "store", dir_ / "scratch");
  ASSERT_TRUE(read.ok);
  EXPECT_TRUE(read.problems.empty());
  EXPECT_EQ(read.form.fields.size(), 5U);
  ASSERT_EQ(read.form.storages.size(), 1U);
  EXPECT_EQ(read.form.storage_type, FormStorageType::kFido);
  EXPECT_EQ(read.form.conference, "0");
  EXPECT_TRUE(fs::exists(read.form.storages[0].prolog));
}

}  // namespace
}  // namespace poread::outbound
