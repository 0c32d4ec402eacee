#include "store/reader/quoting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace poread::store {
namespace {

using Lines = std::vector<std::string>;
using Kind = QuoterEvent::Kind;

constexpr const char* kMarker = "[ End of Message ]";

TEST(QuotePrefixTest, InitialsAndPrefixes) {
  struct Case {
    const char* setting;
    const char* author;
    const char* initials;
    const char* prefix;
  };
  const Case cases[] = {
      {"", "John Smith", "JS", " JS> "},
      {"      ", "  John Smith  ", "JS", " JS> "},
      {"", "Bob", "B", " B> "},
      {"", "Mary Ann Lee", "MA", " MA> "},
      {"", "", "", " > "},
      {"", "Bob ", "B", " B> "},
      {"> ", "John Smith", "JS", "> "},
      {" XX| ", "John Smith", "JS", " XX| "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.author);
    EXPECT_EQ(Initials(c.author), c.initials);
    EXPECT_EQ(QuotePrefix(c.setting, c.author), c.prefix);
  }
  EXPECT_EQ(EndMarkerOr(""), "/EOF/");
  EXPECT_EQ(EndMarkerOr(kMarker), kMarker);
}

struct QuoteCase {
  const char* name;
  int width;
  Lines in;
  Lines out;
};

class QuoteLinesTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteLinesTest, Quotes) {
  const QuoteCase& c = GetParam();
  Lines in = c.in;
  in.push_back(kMarker);
  in.push_back("after the marker is never quoted");
  EXPECT_EQ(QuoteLines(in, c.width, " JS> ", kMarker), c.out);
}

const std::string k100 =
    "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo pppp qqqq rrrr "
    "ssss tttt";  // 99 characters

INSTANTIATE_TEST_SUITE_P(
    Table, QuoteLinesTest,
    ::testing::Values(
        QuoteCase{
            "Short", 77, {"Hello there.", "", "Bye."}, {" JS> Hello there.", "", " JS> Bye."}},
        QuoteCase{"Requote",
                  77,
                  {" JS> old text", "JS>> older", "x > not", "plain"},
                  {" JS>> old text", "JS>>> older", "x >> not", " JS> plain"}},
        QuoteCase{
            "KludgesDropped", 77, {"\x01MSGID: 1:2/3 1234", "Text", "\x01PID: X"}, {" JS> Text"}},
        // A 99-character line at width 72: the first part ends at the last blank before
        // column 73, the rest is joined to the next line.
        QuoteCase{"FlowIntoNext",
                  77,
                  {k100, "next line here", "last"},
                  {" JS> aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn",
                   " JS> oooo pppp qqqq rrrr ssss tttt next line here", " JS> last"}},
        // An empty line after a wrapped line stays an empty line after the flowed text.
        QuoteCase{"EmptyLineAfterFlow",
                  77,
                  {k100, "", "Next paragraph."},
                  {" JS> aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn",
                   " JS> oooo pppp qqqq rrrr ssss tttt", "", " JS> Next paragraph."}},
        // The last line before the marker: its rest is written on a line of its own.
        QuoteCase{"FlowAtEnd",
                  77,
                  {k100},
                  {" JS> aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn",
                   " JS> oooo pppp qqqq rrrr ssss tttt"}},
        // A word longer than the width is cut at the width.
        QuoteCase{"NoBlank",
                  15,
                  {"abcdefghijklmnopqrstuvwxyz"},
                  {" JS> abcdefghij", " JS> klmnopqrst", " JS> uvwxyz"}},
        // Flowing carries on through a whole paragraph.
        QuoteCase{"Paragraph",
                  25,
                  {"one two three four five six", "seven eight nine", ""},
                  {" JS> one two three four", " JS> five six seven", " JS> eight nine", ""}},
        // An indented paragraph keeps its indentation on every line.
        QuoteCase{"Indented",
                  25,
                  {"   one two three four five", "   six seven"},
                  {" JS>    one two three", " JS>    four five six", " JS>    seven"}},
        // A rest gets the indentation of a less indented next line ...
        QuoteCase{"ReindentToNext",
                  25,
                  {"   one two three four five", "  six"},
                  {" JS>    one two three", " JS>   four five six"}},
        // ... and loses what it is indented beyond the first part.
        QuoteCase{"ReindentDeeperRest",
                  25,
                  {" aaa bbb" + std::string(15, ' ') + "ccc", "ddd"},
                  {" JS>  aaa bbb", " JS>  ccc ddd"}},
        // A rest is not flowed into an old quote.
        QuoteCase{"NotIntoQuotes",
                  25,
                  {"one two three four five six", "JS> quoted"},
                  {" JS> one two three four", " JS> five six", "JS>> quoted"}},
        // A rest that swallowed the empty line is written before it, not flowed on.
        QuoteCase{"SwallowedBlankKept",
                  15,
                  {"aaa bbb ccc ddd eee fff ggg", "", "hhh"},
                  {" JS> aaa bbb", " JS> ccc ddd", " JS> eee fff", " JS> ggg", "", " JS> hhh"}}),
    [](const ::testing::TestParamInfo<QuoteCase>& info) { return info.param.name; });

TEST(QuoteLinesTest, LongRestIsSplitBeforeJoining) {
  // The rest and a long next line together reach 250 characters: the rest is split and
  // written until it fits before the two are joined.
  const std::string first = "a " + std::string(70, 'x') + " " + std::string(80, 'y');
  const std::string next(200, 'n');
  const Lines out = QuoteLines(Lines{first, next, kMarker}, 77, " JS> ", kMarker);
  ASSERT_GE(out.size(), 5u);
  EXPECT_EQ(out[0], " JS> a");
  EXPECT_EQ(out[1], " JS> " + std::string(70, 'x'));
  EXPECT_EQ(out[2], " JS> " + std::string(72, 'y'));
  EXPECT_EQ(out[3], " JS> " + std::string(8, 'y'));
  EXPECT_EQ(out[4], " JS> " + std::string(72, 'n'));
  for (const std::string& line : out) EXPECT_LE(line.size(), 77u) << line;
}

TEST(QuoteFileTest, WritesAppendsAndRefusesBadPaths) {
  test::ScratchDir dir;
  const std::filesystem::path file = dir / "EMAIL.TXT";
  EXPECT_EQ(Quote(false, file, 77, " JS> ", Lines{"one", "", "two"}, kMarker), 0);
  EXPECT_EQ(test::ReadText(file), " JS> one\r\n\r\n JS> two\r\n");
  EXPECT_EQ(Quote(true, file, 77, " B> ", Lines{"three"}, kMarker), 0);
  EXPECT_EQ(test::ReadText(file), " JS> one\r\n\r\n JS> two\r\n B> three\r\n");
  EXPECT_EQ(Quote(false, file, 77, " B> ", Lines{"new"}, kMarker), 0);
  EXPECT_EQ(test::ReadText(file), " B> new\r\n");
  EXPECT_EQ(Quote(false, dir / "missing" / "x.txt", 77, " B> ", Lines{"x"}, kMarker), -1);

  // The quote buffer: appended in the order picked, the collection emptied; an empty
  // collection writes nothing.
  Lines collection{"first pick", "second pick"};
  EXPECT_EQ(WriteQuoteBuffer(dir.path(), collection, 77, " JS> ", kMarker), 0);
  EXPECT_TRUE(collection.empty());
  EXPECT_EQ(test::ReadText(QuoteBufferPath(dir.path())), " JS> first pick\r\n JS> second pick\r\n");
  collection = {"third"};
  WriteQuoteBuffer(dir.path(), collection, 77, " JS> ", kMarker);
  EXPECT_EQ(test::ReadText(dir / "Pbuffer.txt"),
            " JS> first pick\r\n JS> second pick\r\n JS> third\r\n");
  std::filesystem::remove(dir / "Pbuffer.txt");
  EXPECT_EQ(WriteQuoteBuffer(dir.path(), collection, 77, " JS> ", kMarker), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "Pbuffer.txt"));
}

TEST(ExportTest, HeaderAndBodyByteExact) {
  test::ScratchDir dir;
  const Lines lines{"Hello,", "\x01MSGID: 1:2/3 abc", "", "--- Tear", kMarker};
  ExportRequest request;
  request.tag = std::string(kReaderExportTag);
  request.date = "960111100000";
  request.from = "John Smith";
  request.to = "Mary Ann Lee";
  request.subject = "Greetings";
  request.end_marker = kMarker;
  EXPECT_EQ(ExportWithHeader(dir / "EMAIL.TXT", request, lines), 0);
  EXPECT_EQ(test::ReadText(dir / "EMAIL.TXT"),
            "PMF-1 Caldin Pondra V4.01P\r\n"
            "DATE: 960111100000\r\n"
            "FROM: John Smith\r\n"
            "TO:   Mary Ann Lee\r\n"
            "SUBJ: Greetings\r\n"
            "\r\n"
            "Hello,\r\n"
            "\r\n"
            "--- Tear\r\n");
  request.tag = std::string(kQuoteProgramExportTag);
  EXPECT_EQ(ExportLines(request, lines).front(), "PQF-1 Caldin Pondra V4.01P");
  request.no_header = true;
  EXPECT_EQ(ExportWithHeader(dir / "EMAIL.TXT", request, lines), 0);
  EXPECT_EQ(test::ReadText(dir / "EMAIL.TXT"), "Hello,\r\n\r\n--- Tear\r\n");
  EXPECT_EQ(ExportWithHeader(dir / "none" / "EMAIL.TXT", request, lines), -1);
}

TEST(TalkingQuoterTest, TypicalReply) {
  TalkingQuoter q;
  q.Reset("Bob Brown", "John Smith");
  using E = std::vector<QuoterEvent>;
  // Two unquoted lines, then a quote block from the To name: a prompt comes first.
  EXPECT_EQ(q.Line("Hi John,", true),
            (E{{Kind::kSpeak, "Bob Brown Said. "}, {Kind::kSpeak, "Hi John, "}}));
  EXPECT_EQ(q.Line("", false), E{});
  EXPECT_EQ(q.Line(" JS> you wrote this", true), (E{{Kind::kPrompt, ""},
                                                    {Kind::kSpeak, "Quoting John Smith. "},
                                                    {Kind::kSpeak, " you wrote this "}}));
  EXPECT_EQ(q.BlockInitials(), "JS");
  EXPECT_EQ(q.Line(" JS> and this", true), (E{{Kind::kSpeak, " and this "}}));
  // Other initials inside the block: the From name is announced.
  EXPECT_EQ(q.Line("BB> my own words", true),
            (E{{Kind::kSpeak, "Quoting Bob Brown."}, {Kind::kSpeak, " my own words "}}));
  // No initials inside a block: not announced, not spoken.
  EXPECT_EQ(q.Line("> anonymous", true), E{});
  EXPECT_EQ(q.BlockCount(), 4);
  // The empty line after the block ends it; the next text line names the writer.
  EXPECT_EQ(q.Line("", true),
            (E{{Kind::kSpeak, ". End Quote. "}, {Kind::kPrompt, ""}, {Kind::kSpeak, " "}}));
  EXPECT_EQ(q.BlockCount(), 0);
  EXPECT_EQ(q.Line("I agree.", true),
            (E{{Kind::kSpeak, "Bob Brown Said. "}, {Kind::kSpeak, "I agree. "}}));
  // Unknown initials start a block with nobody named; the line is still read.
  EXPECT_EQ(q.Line("XY> stranger", true),
            (E{{Kind::kSpeak, "Quoting . "}, {Kind::kSpeak, " stranger "}}));
  // A ">" at column 6 is no quote mark for the talking quoter.
  q.Reset("A B", "C D");
  EXPECT_EQ(q.Line("abcde> x", false), (E{{Kind::kSpeak, "A B Said. "}}));
}

}  // namespace
}  // namespace poread::store
