/*
 * Checks how a filled form becomes output, in three layers. The first tests call the text
 * substitution directly; the next hand values to StoreForm, without a screen, and compare the
 * written files byte for byte; the last drives FillForm with queued keys. Forms for StoreForm are
 * parsed by ReadFormFile first, so a change in the reader can show up here as well. A callback in
 * the fixture takes the place of the text editor and records each call.
 */
#include "outbound/forms/form_fill.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "outbound/outbound_fixture.h"
#include "platform/kit/keys.h"

namespace poread::outbound {
namespace {

namespace fs = std::filesystem;
using test_support::kEchoConference;
using test_support::kNetmailConference;
using test_support::OutboundFixture;
using Bytes = std::vector<std::uint8_t>;

// Sets only prompt and length; the length is what decides how far a reference is padded.
FormDef FormWithFields(const std::vector<int>& lengths) {
  FormDef form;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    FormField f;
    f.prompt = "Field " + std::to_string(i + 1) + ": ";
    f.length = lengths[i];
    form.fields.push_back(f);
  }
  return form;
}

TEST(FormReferencesTest, PrologReferencesKeepTheTextAfterThem) {
  const FormDef form = FormWithFields({3, 10, 2});
  const std::vector<std::string> values = {"abc", "Ann", "xy"};
  struct Case {
    std::string line, want;
  };
  // A value is padded to its field's length, or to that of the reference if longer, so "&F1&!"
  // with length 3 gives "abc !". In the first case 4 + 10 characters become 3 + 11, which keeps
  // the bar in its column. References to no existing field, or without a closing &, stay as
  // written. With no blanks after it, &F2& simply makes the line longer.
  const std::vector<Case> cases = {
      // "&F2&" is four long, the field ten: six of the blanks after it make room.
      {"Name: &F2&          |", "Name: Ann           |"},
      {"Long: &F1&!", "Long: abc !"},
      {"&F3& and &F1&.", "xy   and abc ."},
      {"&F9& &F0& &Fx& &F", "&F9& &F0& &Fx& &F"},
      {"Short: &F2&", "Short: Ann       "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FillFieldReferences(c.line, form, values), c.want) << c.line;
}

// Here the whole word is the reference, with & or # before a number counted from 1. Trailing
// blanks of the value are dropped, a number that is zero, too high or no digit yields an error
// text, and a word without a mark passes unchanged.
TEST(FormReferencesTest, FieldValuesInHeaderWords) {
  const std::vector<std::string> values = {"Bob Smith  ", "1:2/3", "x", "y", "z"};
  EXPECT_EQ(FieldReferenceValue("&1", values), "Bob Smith");
  EXPECT_EQ(FieldReferenceValue("#2", values), "1:2/3");
  EXPECT_EQ(FieldReferenceValue("&7", values), "ERROR IN FIELD NUMBER &7");
  EXPECT_EQ(FieldReferenceValue("#0", values), "ERROR IN FIELD NUMBER #0");
  EXPECT_EQ(FieldReferenceValue("&a", values), "ERROR IN FIELD NUMBER &a");
  EXPECT_EQ(FieldReferenceValue("Sales", values), "Sales");
  // Each byte is doubled and cut to eight bits: 0x41 gives 0x82, 0x42 gives 0x84, and 0x90 gives
  // 0x120, of which 0x20 remains.
  EXPECT_EQ(HashedValue("AB\x90"), std::string("(H)\x82\x84\x20"));
}

class FormFillTest : public OutboundFixture {
 protected:
  FormFillTest() {
    packet.description.NetmailConference = kNetmailConference;
    // The text and the result are read when the callback runs, so a test may change editor_text or
    // editor_saves after construction. The file is written even when the callback reports that
    // nothing was saved.
    services.edit_text = [this](const fs::path& file, bool internal) {
      edits.push_back(internal);
      test::WriteText(file, editor_text);
      return editor_saves;
    };
  }

  FormRead ReadForm(const std::string& text) {
    test::WriteText(work / "FORM.FRM", text);
    // Storage and scratch files share one directory here, unlike in the reader's own tests.
    return ReadFormFile(work / "FORM.FRM", work / "work", work / "work");
  }
  // Takes one value per field, in the order of the form. The reply number 42 is set even when
  // is_reply is false; the netmail test shows that it then stays out of the file name.
  std::vector<std::string> Store(const FormRead& read, std::vector<std::string> values,
                                 bool is_reply = false) {
    OutboundContext ctx = Context();
    FormRequest request;
    request.conference = kEchoConference;
    request.is_reply = is_reply;
    request.reply_to = 42;
    return StoreForm(ctx, services, request, read.form, std::move(values));
  }

  FormServices services;
  std::string editor_text = "Typed text\r\n";
  bool editor_saves = true;
  std::vector<bool> edits;
};

// ONE.TXT is put together from prolog, typed text and epilog, in that order. TWO.TXT has no prolog
// or text and its epilog file does not exist, so it gets the plain list of prompts and values and
// still counts as written.
TEST_F(FormFillTest, TextStorageByteForByte) {
  test::WriteText(work / "TAIL.TXT", "-- end --\r\n");
  const FormRead read = ReadForm(
      "STORAGE ONE.TXT\r\n"
      "PROLOG INTERNAL\r\n"
      "Order from &F1&    for &F2&\r\n"
      "ENDBLOCK\r\n"
      "TEXT EDITOR INTERNAL\r\n"
      "EPILOG TAIL.TXT\r\n"
      "STORAGE TWO.TXT\r\n"
      "EPILOG MISSING.TXT\r\n"
      "FIELD\r\nPROMPT Name:\r\nFIELDTYPE X 8\r\nENDFIELD\r\n"
      "FIELD\r\nPROMPT Secret:\r\nFIELDTYPE X 4\r\nHASH TRUE\r\nPREFIX #\r\nENDFIELD\r\n");
  const std::vector<std::string> written = Store(read, {"Ann", "AB"});
  EXPECT_EQ(written, (std::vector<std::string>{(work / "work" / "ONE.TXT").string(),
                                               (work / "work" / "TWO.TXT").string()}));
  EXPECT_EQ(edits, std::vector<bool>{true});
  // &F1& and its four blanks fill exactly the eight characters of the field. The prefix is put on
  // before hashing, so "#AB" becomes F, 0x82, 0x84 after the (H); those six characters are written
  // whole although the field is four long.
  EXPECT_EQ(test::ReadText(work / "work" / "ONE.TXT"),
            "Order from Ann     for (H)F\x82\x84\r\n"
            "Typed text\r\n"
            "-- end --\r\n");
  EXPECT_EQ(test::ReadText(work / "work" / "TWO.TXT"),
            "Name:  Ann\r\n"
            "Secret:  (H)F\x82\x84\r\n");
  EXPECT_FALSE(fs::exists(work / "work" / "EMAIL.TXT"));
}

TEST_F(FormFillTest, NoStorageWritesNothingAndAnAbandonedEditorStops) {
  const FormRead none = ReadForm("FIELD\r\nPROMPT Name:\r\nENDFIELD\r\n");
  EXPECT_TRUE(Store(none, {"Ann"}).empty());
  // The editor is abandoned at the second storage. A.TXT is already finished and stays in the
  // result, B.TXT is not reported, and C.TXT is never begun.
  editor_saves = false;
  const FormRead stopped =
      ReadForm("STORAGE A.TXT\r\nSTORAGE B.TXT\r\nTEXT EDITOR\r\nSTORAGE C.TXT\r\n");
  EXPECT_EQ(Store(stopped, {}), std::vector<std::string>{(work / "work" / "A.TXT").string()});
  // TEXT EDITOR without INTERNAL passes false, and the editor is asked only once.
  EXPECT_EQ(edits, std::vector<bool>{false});
  EXPECT_FALSE(fs::exists(work / "work" / "C.TXT"));
}

TEST_F(FormFillTest, FidoStorageBecomesAStoredMessageByteForByte) {
  const FormRead read = ReadForm(
      "STORAGE SURVEY.TXT\r\n"
      "STORAGETYPE FIDO\r\n"
      "AREANUM CURRENT\r\n"
      "FROM_WHOM USERNAME\r\n"
      "TO_WHOM &2\r\n"
      "SUBJECT Survey\r\n"
      "PRIVATE\r\n"
      "FIELD\r\nPROMPT Colour:\r\nFIELDTYPE X 6\r\nENDFIELD\r\n"
      "FIELD\r\nPROMPT Sysop:\r\nENDFIELD\r\n");
  const std::vector<std::string> written = Store(read, {"Blue", "Sam Sysop"}, true);
  // A reply is named after the message it answers and its conference, which AREANUM CURRENT takes
  // from the request. This message name, not the form's storage name, is what StoreForm returns.
  const std::string name = "!R42." + std::to_string(kEchoConference);
  ASSERT_EQ(written, std::vector<std::string>{name});
  EXPECT_FALSE(fs::exists(work / "work" / "SURVEY.TXT"));

  // Starts as all zeros, so the comparison below also proves that the unused tails of the text
  // fields are cleared.
  Bytes want(190, 0);
  std::memcpy(want.data() + 0, "Mary Ann Smith", 14);
  std::memcpy(want.data() + 36, "Sam Sysop", 9);
  std::memcpy(want.data() + 72, "Survey", 6);
  std::memcpy(want.data() + 144, "07 Apr 24  10:59:30", 19);
  // Two-byte values, low byte first, filling the header from offset 164 to its end at 190. The
  // stamps are packed DOS words with the date first: 0x5887 is year 44 from 1980, month 4, day 7,
  // and 0x576F is 10:59 and 15 two-second steps.
  const std::uint8_t numbers[] = {0,    0,                 // destination zone: not netmail
                                  0,    0,                 // destination node
                                  5,    0,                 // origin node
                                  0,    0,                 // origin zone
                                  100,  0,                 // origin net
                                  0,    0,                 // destination net
                                  0x87, 0x58, 0x6F, 0x57,  // written 7 Apr 2024 10:59:30
                                  0x87, 0x58, 0x6F, 0x57,  // arrived
                                  42,   0,                 // reply to
                                  0x01, 0x41,              // private + local + the form bit
                                  0,    0};
  std::memcpy(want.data() + 164, numbers, sizeof numbers);
  const Bytes got = test::ReadBytes(work / "work" / name);
  // Must stop the test if the file is short, since the loop and the text after it index up to byte
  // 190.
  ASSERT_GE(got.size(), want.size());
  for (std::size_t i = 0; i < 190; ++i) EXPECT_EQ(got[i], want[i]) << "byte " << i;
  const std::string text(got.begin() + 190, got.end());
  // The fields as typed, no signature or tagline, the QWK tear line, the closing NUL.
  EXPECT_EQ(text, std::string("Colour:  Blue\r\n"
                              "Sysop:  Sam Sysop\r\n"
                              " * Caldin Pondra V4.01P\r\n",
                              59) +
                      '\0');
}

// NETMAIL stands for the conference number the fixture put in the packet description, not for the
// conference in the request.
TEST_F(FormFillTest, NetmailFormGoesToThePacketsNetmailConference) {
  const FormRead read = ReadForm(
      "STORAGE NET.TXT\r\nSTORAGETYPE FIDO\r\nAREANUM NETMAIL\r\nMAILTYPE NET\r\n"
      "DEST_NETMAIL &1\r\nTO_WHOM &7\r\nSUBJECT Hi\r\n"
      "FIELD\r\nPROMPT Address:\r\nENDFIELD\r\n");
  const std::vector<std::string> written = Store(read, {"1:2/3"});
  const std::string name = "!N1." + std::to_string(kNetmailConference);
  ASSERT_EQ(written, std::vector<std::string>{name});
  const Bytes got = test::ReadBytes(work / "work" / name);
  ASSERT_GT(got.size(), 190U);
  // The form has one field, so &7 puts the error text in the addressee. Reading from offset 36
  // ends at the NUL that pads the name.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.data()) + 36),
            "ERROR IN FIELD NUMBER &7");
  // For 1:2/3 the net is at 164 + 10 and the node at 164 + 2, as in the header table of the test
  // above.
  EXPECT_EQ(got[174], 2);  // destination net
  EXPECT_EQ(got[166], 3);  // destination node
}

TEST_F(FormFillTest, TheScreenTakesValuesChoicesAndAccepts) {
  // Lines starting with * open a section. The form asks for "colours" in lower case and must still
  // find *COLOURS.
  test::WriteText(work / "CHOICES.LST", "*COLOURS\r\nRed\r\nGreen\r\n*OTHER\r\nx\r\n");
  // The third field is placed at column 50, row 30 and is 80 wide, far outside the window, yet the
  // form must still open and store it.
  test::WriteText(
      work / "FORM.FRM",
      "TITLE Colour Survey\r\nWINDOW 10 5 70 15\r\nCHOICELIST CHOICES.LST\r\n"
      "STORAGE OUT.TXT\r\n"
      "FIELD\r\nPROMPT Name:\r\nPXPOS 2\r\nPYPOS 2\r\nFIELDTYPE ! 10\r\nENDFIELD\r\n"
      "FIELD\r\nPROMPT Colour:\r\nPXPOS 2\r\nPYPOS 4\r\nFIELDTYPE X 8\r\n"
      "CHOICEKEY colours\r\nENDFIELD\r\n"
      "FIELD\r\nPROMPT Wide:\r\nPXPOS 50\r\nPYPOS 30\r\nFIELDTYPE X 80\r\nENDFIELD\r\n");
  // The capture and all keys must be set up before FillForm, which returns only once the form is
  // accepted or left.
  CaptureFirstFrame();
  hk.backend().PushText("ann");
  hk.backend().PushKey(platform::kKeyTab);
  // F2 opens the choice list with the bar on Red; one step down and Enter take Green.
  hk.backend().PushKeys({platform::kKeyF2, platform::kKeyDown, platform::kKeyEnter});
  hk.backend().PushKey(platform::kKeyF10);
  OutboundContext ctx = Context();
  FormRequest request;
  request.form_file = work / "FORM.FRM";
  request.storage_dir = work / "work";
  std::string result;
  ASSERT_TRUE(FillForm(ctx, services, request, result));
  EXPECT_TRUE(FrameShows("Colour Survey"));
  EXPECT_TRUE(FrameShows("Name: "));
  EXPECT_EQ(result, (work / "work" / "OUT.TXT").string());
  // Type ! turns "ann" into capitals. The chosen value arrives padded to the field's eight
  // characters while the typed one has no padding, and an empty field still gets its line.
  EXPECT_EQ(test::ReadText(work / "work" / "OUT.TXT"),
            "Name:  ANN\r\nColour:  Green   \r\nWide:  \r\n");

  // Esc leaves without storing.
  fs::remove(work / "work" / "OUT.TXT");
  hk.backend().PushKey(platform::kKeyEsc);
  EXPECT_FALSE(FillForm(ctx, services, request, result));
  EXPECT_FALSE(fs::exists(work / "work" / "OUT.TXT"));
}

}  // namespace
}  // namespace poread::outbound
