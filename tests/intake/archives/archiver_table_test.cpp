/*
 * Checks the parsing of archiver definitions and the recognition of archives by signature.
 * Definitions are read from text or from a file into a table numbered from 1, and Identify
 * compares a file's bytes with their signatures in that order. Parsing results carry a status,
 * with a message or log line for some troubles, while Identify answers with a definition's number
 * or a negative value. The last test joins both halves by loading the shipped file and trying it
 * on a real ZIP archive and on sample headers.
 */
#include "intake/archives/archiver_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/zip/zip_archive.h"
#include "support/test_support.h"

namespace poread::intake {
namespace {

using test::ScratchDir;

std::vector<std::uint8_t> Bytes(std::string_view s) {
  return {s.begin(), s.end()};
}

// A file of `size` filler bytes with `sig` written at `at` (negative: from the end).
std::vector<std::uint8_t> FileWith(std::string_view sig, long at, std::size_t size = 64) {
  std::vector<std::uint8_t> bytes(size, 'x');
  // A negative position counts back from the end: -22 in 100 bytes gives index 78. The signature
  // must fit between there and the end, as nothing checks the range.
  const std::size_t pos = at >= 0 ? static_cast<std::size_t>(at) : size + at;
  for (std::size_t i = 0; i < sig.size(); ++i) bytes[pos + i] = static_cast<std::uint8_t>(sig[i]);
  return bytes;
}

const std::string kZipSig("PK\x03\x04", 4);

// `expected` is the number of the matching definition, -1 when none matches, or -2 when the table
// is empty and the internal ZIP check is off.
struct IdentifyCase {
  const char* what;
  const char* def_text;
  std::vector<std::uint8_t> file;
  bool internal_zip;
  int expected;
};

TEST(ArchiverTableTest, IdentifiesByTheRulesOfTheSignature) {
  // Kept in a named string because the cases hold bare pointers into it, which must stay valid
  // until the loop has finished.
  const std::string zip_def =
      "ARCHIVER ZIP\nIDENT 0,504B0304\nEXTRACT pkunzip -o %1\nEND ARCHIVER\n";
  // Definitions are tried in order. One that fails to match lets the search go on, but one without
  // IDENT stops it, so the ZIP entry behind it is never reached. A signature can have up to 7
  // bytes; with 8 bytes or an odd number of digits it never matches.
  const std::vector<IdentifyCase> cases = {
      {"zip signature at the start", zip_def.c_str(), FileWith(kZipSig, 0), false, 1},
      {"no signature", zip_def.c_str(), FileWith("nothing", 0), false, -1},
      {"file shorter than the signature", zip_def.c_str(), Bytes("PK"), false, -1},
      {"end-of-central-directory counted from the end",
       "archiver x\nident 0,1234\nend archiver\narchiver zip-end\nident -22,504B0506\n"
       "end archiver\n",
       FileWith(std::string("PK\x05\x06", 4), -22, 100), false, 2},
      {"same bytes one position off", "archiver zip-end\nident -22,504B0506\nend archiver\n",
       FileWith(std::string("PK\x05\x06", 4), -23, 100), false, -1},
      {"offset before the start of a short file",
       "archiver zip-end\nident -22,504B0506\nend archiver\n", Bytes("PK\x05\x06"), false, -1},
      {"8-byte signature never matches", "ARCHIVER LONG\nIDENT 0,0102030405060708\nEND ARCHIVER\n",
       Bytes("\x01\x02\x03\x04\x05\x06\x07\x08"), false, -1},
      {"7-byte signature matches", "ARCHIVER SEVEN\nIDENT 0,01020304050607\nEND ARCHIVER\n",
       Bytes("\x01\x02\x03\x04\x05\x06\x07\x08"), false, 1},
      {"odd number of hex digits never matches", "ARCHIVER ODD\nIDENT 0,504B030\nEND ARCHIVER\n",
       FileWith(kZipSig, 0), false, -1},
      {"a definition without IDENT ends the search",
       "ARCHIVER NONE\nEXTRACT x %1\nEND ARCHIVER\nARCHIVER ZIP\nIDENT 0,504B0304\nEND ARCHIVER\n",
       FileWith(kZipSig, 0), false, -1},
      {"lower-case hex, offset, comment after the signature",
       "ARCHIVER LHA\nIDENT  2 , 2d6c68 ; method mark\nEND ARCHIVER\n", FileWith("-lh5-", 2), false,
       1},
      {"an offset that is not a number counts as 0", "ARCHIVER A\nIDENT x2,504B\nEND ARCHIVER\n",
       FileWith(kZipSig, 0), false, 1},
      {"internal zip answers 1 before the table is tried",
       "ARCHIVER ARJ\nIDENT 0,60EA\nEND ARCHIVER\nARCHIVER ZIP\nIDENT 0,504B0304\nEND ARCHIVER\n",
       FileWith(kZipSig, 0), true, 1},
      {"the same table without internal zip",
       "ARCHIVER ARJ\nIDENT 0,60EA\nEND ARCHIVER\nARCHIVER ZIP\nIDENT 0,504B0304\nEND ARCHIVER\n",
       FileWith(kZipSig, 0), false, 2},
      {"internal zip with an empty table, zip file", "", FileWith(kZipSig, 0), true, 1},
      {"internal zip with an empty table, other file", "", FileWith("RAR", 0), true, -1},
      {"empty table without internal zip", "", FileWith(kZipSig, 0), false, -2},
  };
  ScratchDir dir;
  for (const IdentifyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new table for each row keeps definitions of an earlier row from answering.
    ArchiverTable table;
    ASSERT_EQ(table.Parse(c.def_text).status, 0);
    test::WriteBytes(dir / "packet", c.file);
    EXPECT_EQ(table.Identify(dir / "packet", c.internal_zip), c.expected);
  }
}

// The file is missing, which gives -2 whether or not the internal ZIP check is on, and even though
// the table has a definition.
TEST(ArchiverTableTest, UnreadableFileIsMinusTwo) {
  ArchiverTable table;
  table.Parse("ARCHIVER ZIP\nIDENT 0,504B0304\nEND ARCHIVER\n");
  ScratchDir dir;
  EXPECT_EQ(table.Identify(dir / "missing.qwk", true), -2);
  EXPECT_EQ(table.Identify(dir / "missing.qwk", false), -2);
}

TEST(ArchiverTableTest, ParsesFieldsKeywordsAndComments) {
  // Mixes both line endings, indentation, upper and lower case, three comment signs and an unknown
  // keyword. None of these may cause a message or disturb the fields around them.
  const std::string text =
      "; comment before\r\n"
      "stray text outside is ignored\r\n"
      "  archiver   Zip for Linux  \r\n"
      "!comment inside\r\n"
      "# another\r\n"
      "\r\n"
      "   extension  zipper\r\n"
      "\tident 0,504b0304   ; PK 3 4\r\n"
      "  Extract  Unzip -o %1  \r\n"
      "ADD Zip -m %1\r\n"
      "delete zip -d %1\r\n"
      "VIEW unzip -l %1\r\n"
      "COLOUR blue\r\n"
      "  End Archiver  \r\n"
      "ARCHIVER ARJ\n"
      "IDENT -3,60EA\n"
      "EXTRACT arj e %1\n";  // the end of the file ends the definition
  ArchiverTable table;
  const ArchiverLoadResult r = table.Parse(text);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.message.empty());
  EXPECT_TRUE(r.log_line.empty());
  ASSERT_EQ(table.count(), 2);
  const ArchiverDef& zip = *table.Definition(1);
  EXPECT_EQ(zip.title, "Zip for Linux");
  // "zipper" is cut to three characters and put in upper case.
  EXPECT_EQ(zip.extension, "ZIP");
  EXPECT_EQ(zip.signature_offset, 0);
  // The digits are stored in upper case, without the blanks and the comment that follow them.
  EXPECT_EQ(zip.signature, "504B0304");
  EXPECT_EQ(zip.extract_command, "Unzip -o %1");
  EXPECT_EQ(zip.add_command, "Zip -m %1");
  EXPECT_EQ(zip.delete_command, "zip -d %1");
  EXPECT_EQ(zip.view_command, "unzip -l %1");
  // This definition has no END ARCHIVER line but is kept, with empty text for the fields it does
  // not set.
  const ArchiverDef& arj = *table.Definition(2);
  EXPECT_EQ(arj.signature_offset, -3);
  EXPECT_EQ(arj.signature, "60EA");
  EXPECT_EQ(arj.extension, "");
  EXPECT_EQ(arj.add_command, "");

  EXPECT_EQ(table.Command(1, ArchiveOperation::kExtract), "Unzip -o %1");
  EXPECT_EQ(table.Command(1, ArchiveOperation::kAdd), "Zip -m %1");
  EXPECT_EQ(table.Command(1, ArchiveOperation::kDelete), "zip -d %1");
  EXPECT_EQ(table.Command(1, ArchiveOperation::kView), "unzip -l %1");
  // Definitions have no freshen command, so the answer is empty, just as for the numbers 3 and 0,
  // which lie outside the table.
  EXPECT_EQ(table.Command(1, ArchiveOperation::kFreshen), "");
  EXPECT_EQ(table.Command(3, ArchiveOperation::kExtract), "");
  EXPECT_EQ(table.Command(0, ArchiveOperation::kExtract), "");
  EXPECT_EQ(table.Definition(3), nullptr);
}

TEST(ArchiverTableTest, LongLinesAreCutAt255Characters) {
  const std::string command(300, 'c');
  ArchiverTable table;
  table.Parse("ARCHIVER A\nEXTRACT " + command + "\nEND ARCHIVER\n");
  // The limit covers the whole line. "EXTRACT " takes 8 of the 255 characters, so 247 of the 300
  // remain.
  EXPECT_EQ(table.Definition(1)->extract_command, std::string(255 - 8, 'c'));
}

// A title of blanks counts as missing. Reading stops there, so THREE is not loaded although it is
// well formed. Comment lines are counted too, which makes the bad line number 5.
TEST(ArchiverTableTest, MissingTitleStopsWithEarlierDefinitionsKept) {
  ArchiverTable table;
  const ArchiverLoadResult r = table.Parse(
      "ARCHIVER ONE\nIDENT 0,01\nEND ARCHIVER\n; a comment\nArchiver   \n"
      "IDENT 0,02\nEND ARCHIVER\nARCHIVER THREE\nEND ARCHIVER\n");
  EXPECT_EQ(r.status, -2);
  EXPECT_EQ(r.message, "No Title Given For Archiver at line 5");
  ASSERT_EQ(table.count(), 1);
  EXPECT_EQ(table.Definition(1)->title, "ONE");
}

TEST(ArchiverTableTest, KeepsTheFirstTwentyAndNamesTheFirstDropped) {
  std::string text;
  for (int i = 1; i <= 22; ++i) {
    // The remainder keeps the signature at two hex digits, as A10 gets "00" and A11 "01".
    text += "ARCHIVER A" + std::to_string(i) + "\nIDENT 0,0" + std::to_string(i % 10) +
            "\nEND ARCHIVER\n";
  }
  ArchiverTable table;
  const ArchiverLoadResult r = table.Parse(text);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(table.count(), kMaxArchivers);
  EXPECT_EQ(table.Definition(20)->title, "A20");
  EXPECT_NE(r.log_line.find("\"A21\" at line 61"), std::string::npos) << r.log_line;
}

// A failed load also empties the table, so the definition parsed before it is gone.
TEST(ArchiverTableTest, MissingFileIsMinusOne) {
  ScratchDir dir;
  ArchiverTable table;
  table.Parse("ARCHIVER ZIP\nIDENT 0,504B0304\nEND ARCHIVER\n");
  EXPECT_EQ(table.Load(dir / "ARCHIVER.DEF").status, -1);
  EXPECT_EQ(table.count(), 0);
}

// The file we ship: every definition loads, and each signature picks its archiver.
TEST(ArchiverTableTest, ShippedDefinitionsIdentifyRealArchives) {
  ArchiverTable table;
  const ArchiverLoadResult r = table.Load(std::string(POREAD_SOURCE_DIR) + "/data/ARCHIVER.DEF");
  ASSERT_EQ(r.status, 0) << r.message;
  EXPECT_TRUE(r.log_line.empty());
  ASSERT_EQ(table.count(), 5);
  EXPECT_EQ(table.Definition(1)->title, "ZIP");
  for (int i = 1; i <= table.count(); ++i) {
    const ArchiverDef& def = *table.Definition(i);
    SCOPED_TRACE(def.title);
    EXPECT_FALSE(def.signature.empty());
    EXPECT_FALSE(def.extract_command.empty());
    EXPECT_FALSE(def.add_command.empty());
    EXPECT_FALSE(def.view_command.empty());
    // Without "%1" the substitution would have no place for the archive, and the command would run
    // without naming it.
    EXPECT_NE(def.extract_command.find("%1"), std::string::npos);
  }

  ScratchDir dir;
  test::WriteText(dir / "CONTROL.DAT", "BBS\r\n");
  platform::ZipArchive zip;
  ASSERT_EQ(zip.Create(dir / "BBS.QWK"), 0);
  zip.SetOutputPath(dir.path());
  ASSERT_EQ(zip.Compress({"CONTROL.DAT"}), 0);
  // The internal check is off, so the answer 1 has to come from the signature in the shipped file.
  EXPECT_EQ(table.Identify(dir / "BBS.QWK", false), 1);

  struct Sample {
    const char* name;
    std::string head;
    int expected;
  };
  // Lengths are given explicitly so that zero bytes inside a signature are kept. Both RAR headers
  // must lead to the same definition, and the plain text to none.
  const std::vector<Sample> samples = {
      {"arj", std::string("\x60\xEA\x29\x00\x22\x0B", 6), 2},
      {"lha", std::string("\x21\xD1-lh5-", 7), 3},
      {"rar4", std::string("Rar!\x1A\x07\x00", 7), 4},
      {"rar5", std::string("Rar!\x1A\x07\x01\x00", 8), 4},
      {"7z", std::string("7z\xBC\xAF\x27\x1C\x00\x04", 8), 5},
      {"text", "Hello, world", -1},
  };
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.name);
    // The zero bytes pad the sample, so that it is longer than its signature.
    test::WriteText(dir / "sample", s.head + std::string(40, '\0'));
    EXPECT_EQ(table.Identify(dir / "sample", false), s.expected);
  }
}

}  // namespace
}  // namespace poread::intake
