/*
 * Checks how raw message bytes become display lines, collected kludge values and a decoded header.
 * The table tests pass a row's text through Decode, which copies it to bytes, runs DecodeText and
 * keeps only the line texts, so a row compares with a plain list of strings. Options start from a
 * fresh Display copy and are changed per test, so no setting leaks from one test into another. The
 * later tests build whole messages, a header followed by text, and go through DecodeMessage or
 * DecodeMessageBytes, which also give back the header, the kludges and, where a file was asked
 * for, its write error.
 */
#include "store/messages/message_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/text/display_codes.h"
#include "support/test_support.h"

namespace poread::store {
namespace {

// The copy goes by the view's length, so zero bytes inside the text survive. A bare literal turned
// into a view still stops at its first zero, which is why rows with a zero build a std::string
// with an explicit length.
std::vector<std::uint8_t> Bytes(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::vector<std::string> Texts(const std::vector<MessageLine>& lines) {
  std::vector<std::string> out;
  for (const MessageLine& line : lines) out.push_back(line.text);
  return out;
}

DecodeOptions Display() {
  DecodeOptions o;
  o.width = 80;
  o.hide_kludges = true;
  o.show_seen_by = false;
  // Width 0 leaves tab characters in the text as they are.
  o.tab_width = 0;
  return o;
}

// The kludge values are thrown away here; a test that needs them, or the kind of a line, calls
// DecodeText itself.
std::vector<std::string> Decode(std::string_view text, const DecodeOptions& options = Display()) {
  KludgeValues kludges;
  std::vector<std::uint8_t> bytes = Bytes(text);
  return Texts(DecodeText(bytes, options, kludges));
}

using Lines = std::vector<std::string>;

// Line ends: every way a packet ends a line, and the byte that ends the text.
TEST(MessageDecoderTest, LineEnds) {
  struct Case {
    std::string text;
    Lines lines;
  };
  // CR LF counts as one line end, and a 0x8D next to a CR or LF joins it: "a\r\x8D\rb" gives two
  // lines, while "a\r\n\x8D\r\nb" holds two complete ends and so gives an empty line between. A
  // last line without an end is still emitted. Empty input gives no line at all, but a lone zero
  // byte gives one empty line.
  const Case cases[] = {
      {"one\xE3two\xE3three\xE3", {"one", "two", "three"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\x8D\rb", {"a", "b"}},
      {"a\r\x8D\nb", {"a", "b"}},
      {"a\r\n\x8D\r\nb", {"a", "", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\nb\n\nc", {"a", "b", "", "c"}},
      {"a\x8D\nb\x8D\x8D"
       "c",
       {"a", "b", "", "c"}},
      {"a\xE3\rb", {"a", "b"}},  // 0xE3 is a soft line end and takes one CR with it
      {"a\r\xE3\rb", {"a", "b"}},
      {std::string("first\0second", 12), {"first"}},
      {std::string("\0", 1), {""}},
      {"no end", {"no end"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    // PrintToString escapes control bytes, so a failing row can be told apart in the test output.
    EXPECT_EQ(Decode(c.text), c.lines) << testing::PrintToString(c.text);
  }
}

TEST(MessageDecoderTest, LineEndCharacterFromTheSwitch) {
  DecodeOptions o = Display();
  o.line_end_char = '|';
  // With '|' as the line end, 0xE3 loses that role and stays in the text. The literals are split
  // because a hex escape takes in every hex digit that follows: "\xE3c" would be read as one
  // number.
  EXPECT_EQ(Decode("a|b\xE3"
                   "c",
                   o),
            (Lines{"a",
                   "b\xE3"
                   "c"}));
}

TEST(MessageDecoderTest, Wrapping) {
  struct Case {
    std::string text;
    int width;
    Lines lines;
  };
  const std::string x100(100, 'x');
  const std::string at100 = std::string(50, 'y') + "@" + std::string(49, 'y');
  const std::string esc100 = "\x1b[1m" + std::string(96, 'z');
  // A break falls on a blank where it can, and that blank is dropped: at width 10, "aaa bbb ccc
  // ddd" cannot fit "ccc" in the first line, so it splits into "aaa bbb" and "ccc ddd". A word
  // wider than the line is cut at the width, as "abcdefgh" at width 4. In esc100 the escape takes
  // 4 bytes and no columns, so the first line is 84 bytes long and shows 80.
  const Case cases[] = {
      {x100, 80, {std::string(80, 'x'), std::string(20, 'x')}},
      {"aaa bbb ccc", 7, {"aaa bbb", "ccc"}},
      {"aaa bbb ccc ddd", 10, {"aaa bbb", "ccc ddd"}},
      {"abcdefgh ij", 4, {"abcd", "efgh", "ij"}},
      {"one two\rthree", 5, {"one", "two", "three"}},
      // An "@" that is no colour code is text like any other; an escape sequence takes
      // no room and stays whole.
      {at100, 80, {at100.substr(0, 80), at100.substr(80)}},
      {esc100, 80, {esc100.substr(0, 84), esc100.substr(84)}},
      {"\x1b[1;31mred words here", 9, {"\x1b[1;31mred words", "here"}},
      // Width 0 from a damaged record still makes progress.
      {"abc", 0, {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    DecodeOptions o = Display();
    o.width = c.width;
    EXPECT_EQ(Decode(c.text, o), c.lines) << c.text << " at " << c.width;
  }
}

TEST(MessageDecoderTest, LongLinesWithCodesWrapByVisibleWidthLosingNothing) {
  // A 200-character line with an e-mail address, and one with colour codes and ANSI
  // colours: every character is on some line, and no line shows more than 80.
  std::string mail;
  while (mail.size() < 170) mail += "words ";
  mail += "write to someone@example.org on Thu Jan 08 2026 04:46 pm";
  std::string coloured;
  // Two turns of the loop add 25 bytes but only 14 visible columns, so the text reaches 200 bytes
  // after 16 words, showing 112 columns. That is still more than 80, so it has to wrap.
  for (int i = 0; coloured.size() < 200; ++i) {
    coloured += (i % 2 == 0 ? "@X1E" : "\x1b[1;3" + std::to_string(i % 8) + "m") + "colour ";
  }
  for (const std::string& text : {mail, coloured}) {
    const Lines lines = Decode(text);
    // Without this check a decoder that returned a single line could reach the comparison below
    // without ever having wrapped.
    ASSERT_GT(lines.size(), 1u) << text;
    std::string joined;
    for (const std::string& line : lines) {
      EXPECT_LE(platform::VisibleWidth(line), 80u) << line;
      // Wrapping drops one blank at each break, so putting one blank back between lines must
      // restore the text exactly. A break inside a word, or a second lost blank, would make the
      // comparison fail.
      joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(joined, text);
  }
}

TEST(MessageDecoderTest, LinesNeverGrowBeyondTheirRoom) {
  // A colour-coded line without an end, and a 64 KB text without a line end.
  const std::string coded = "@X1E" + std::string(296, 'a');
  // The colour code takes 4 bytes and no columns, so the first line runs to byte 84. The rest is
  // cut every 80 bytes, which leaves 300 - 244 = 56 for the last line.
  EXPECT_EQ(Decode(coded), (Lines{coded.substr(0, 84), coded.substr(84, 80), coded.substr(164, 80),
                                  coded.substr(244)}));
  const Lines wrapped = Decode(std::string(65536, 'q'));
  // 65536 = 819 * 80 + 16, hence 819 full lines and one of 16 characters.
  ASSERT_EQ(wrapped.size(), 820u);
  EXPECT_EQ(wrapped.front().size(), 80u);
  EXPECT_EQ(wrapped.back().size(), 16u);
}

TEST(MessageDecoderTest, KludgeLines) {
  struct Case {
    std::string text;
    bool hide;
    Lines lines;
  };
  // The length that decides whether a kludge is dropped includes its 0x01: "\x01Z" has two
  // characters and goes, "\x01" "AB" has three and stays. A hidden kludge leaves no empty line
  // behind. The longest one kept is 255 bytes, the 0x01 and 254 more, although the width is 80.
  const Case cases[] = {
      {"\x01MSGID: 1:2/3 abc\rtext", true, {"text"}},
      {"\x01MSGID: 1:2/3 abc\rtext", false, {"\x01MSGID: 1:2/3 abc", "text"}},
      // Kludges run together without line ends; two characters or fewer are dropped.
      {"\x01PID: X\x01TID: Y\x01Z\x01\r", false, {"\x01PID: X", "\x01TID: Y"}},
      {"\x01"
       "AB\x01\n",
       false,
       {"\x01"
        "AB"}},
      // A kludge ends at CR LF, LF, 0x8D or the line-end byte, and 0 ends everything.
      {"\x01"
       "ABC\r\nx",
       false,
       {"\x01"
        "ABC",
        "x"}},
      {"\x01"
       "ABC\xE3x",
       false,
       {"\x01"
        "ABC",
        "x"}},
      {std::string("\x01"
                   "ABC\0x",
                   6),
       false,
       {"\x01"
        "ABC"}},
      {"\x01"
       "ABC",
       false,
       {"\x01"
        "ABC"}},
      // Text before a kludge on the same line is kept.
      {"Hello\x01PID: X\r", false, {"Hello", "\x01PID: X"}},
      // Kludges are not wrapped; a very long one is cut to the line's room.
      {"\x01" + std::string(300, 'k'), false, {"\x01" + std::string(254, 'k')}},
  };
  for (const Case& c : cases) {
    DecodeOptions o = Display();
    o.hide_kludges = c.hide;
    EXPECT_EQ(Decode(c.text, o), c.lines) << testing::PrintToString(c.text);
  }
}

TEST(MessageDecoderTest, KludgeValues) {
  struct Case {
    std::string line;
    KludgeKind kind;
    std::string value;
  };
  // The keyword and the separator after it are not part of the value, and a keyword with nothing
  // after it gives an empty value. REPLY, REPLYTO and REPLYADDR begin alike, so their rows show
  // that a longer keyword still reaches its own kind. Values are cut at 80 characters, here from
  // 100.
  const Case cases[] = {
      {"\x01INTL 1:2/3 1:4/5", KludgeKind::kIntl, "1:2/3 1:4/5"},
      {"\x01"
       "FLAGS DIR",
       KludgeKind::kFlags, "DIR"},
      {"\x01MSGID: 1:234/5 1a2b3c4d", KludgeKind::kMsgId, "1:234/5 1a2b3c4d"},
      {"\x01REPLY: 1:234/5 0badf00d", KludgeKind::kReply, "1:234/5 0badf00d"},
      {"\x01TOPT 7", KludgeKind::kTopt, "7"},
      {"\x01"
       "FMPT 3",
       KludgeKind::kFmpt, "3"},
      {"\x01INETORIG <a@b.c>", KludgeKind::kInetOrig, "<a@b.c>"},
      {"\x01INETDEST <d@e.f>", KludgeKind::kInetDest, "<d@e.f>"},
      {"\x01REPLYTO 1:2/3 UUCP", KludgeKind::kReplyTo, "1:2/3 UUCP"},
      {"\x01REPLYADDR g@h.i", KludgeKind::kReplyAddr, "g@h.i"},
      {"\x01INTL", KludgeKind::kIntl, ""},
      {"\x01INTL " + std::string(100, 'v'), KludgeKind::kIntl, std::string(80, 'v')},
  };
  for (const Case& c : cases) {
    KludgeValues k;
    std::vector<std::uint8_t> bytes = Bytes(c.line + "\r");
    // Display hides kludge lines, yet the values must arrive: hiding affects the lines shown and
    // not what is collected.
    DecodeText(bytes, Display(), k);
    EXPECT_EQ(k.Get(c.kind), c.value) << c.line.substr(1);
  }
  // The last line of a kind wins, and decoding starts afresh.
  KludgeValues k;
  std::vector<std::uint8_t> two = Bytes("\x01MSGID: first\r\x01MSGID: second\r");
  DecodeText(two, Display(), k);
  EXPECT_EQ(k.Get(KludgeKind::kMsgId), "second");
  std::vector<std::uint8_t> none = Bytes("plain text\r");
  DecodeText(none, Display(), k);
  // The same object was filled by the call before, so equality with a new one shows that
  // DecodeText clears old values even when the text has no kludge.
  EXPECT_EQ(k, KludgeValues{});
}

TEST(MessageDecoderTest, EmittingRules) {
  struct Case {
    std::string text;
    bool strip;
    bool seen_by;
    int tabs;
    Lines lines;
  };
  // Tabs run to the next multiple of the tab width instead of adding a fixed number of blanks:
  // with width 4, "abcdef" ends at column 6 and gets two blanks to reach 8. The SEEN-BY match is
  // case-sensitive, so the lower-case line is shown although show_seen_by is off.
  const Case cases[] = {
      {"--- GEcho 1.20\r", false, false, 0, {"--- Scanned by Caldin Pondra"}},
      {"--- via Squish\r", true, false, 0, {}},
      {"--- VIA Squish\rx\r", false, false, 0, {"--- VIA Squish", "x"}},
      {"SEEN-BY: 1/2 3/4\r", false, false, 0, {}},
      {"SEEN-BY: 1/2 3/4\r", false, true, 0, {"SEEN-BY: 1/2 3/4"}},
      {"seen-by: 1/2\r", false, false, 0, {"seen-by: 1/2"}},
      {"a\tb\tc\r", false, false, 5, {"a    b    c"}},
      {"abcdef\tg\r", false, false, 4, {"abcdef  g"}},
      {"a\tb\r", false, false, 0, {"a\tb"}},
  };
  for (const Case& c : cases) {
    DecodeOptions o = Display();
    o.strip_mode = c.strip;
    o.show_seen_by = c.seen_by;
    o.tab_width = c.tabs;
    EXPECT_EQ(Decode(c.text, o), c.lines) << c.text;
  }
}

TEST(MessageDecoderTest, FinishingStripsTaglinesOrAddsTheEndMarker) {
  const std::string text = "Hello\r\r... my tagline\r * Origin: Somewhere (1:2/3)\r";
  DecodeOptions o = Display();
  o.end_marker = "[ End of Message ]";
  KludgeValues k;
  std::vector<std::uint8_t> bytes = Bytes(text);
  std::vector<MessageLine> shown = DecodeText(bytes, o, k);
  // Five lines: the greeting, the empty line, the tagline, the origin line and the added marker.
  // ASSERT stops the test here if there are fewer, because back() on an empty vector is undefined.
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown.back(), (MessageLine{"[ End of Message ]", LineKind::kEndMarker}));

  o.strip_mode = true;
  // The end marker is still set in the options, but strip mode adds none. The tagline and origin
  // line go, while the empty line before them stays.
  EXPECT_EQ(Texts(DecodeText(bytes, o, k)), (Lines{"Hello", ""}));
  std::vector<std::uint8_t> marker = Bytes("text\r \xFE Tag\r");
  EXPECT_EQ(Texts(DecodeText(marker, o, k)), (Lines{"text"}));
}

TEST(MessageDecoderTest, LineKinds) {
  struct Case {
    std::string line;
    LineKind kind;
  };
  // In these rows a '>' makes a quote when it is among the first five characters: in "    >x" it
  // is the fifth, in "     >" the sixth.
  const Case cases[] = {
      {"", LineKind::kText},
      {"plain > later", LineKind::kText},
      {" JS> quoted", LineKind::kQuote},
      {"JS>>", LineKind::kQuote},
      {"    >x", LineKind::kQuote},
      {"     >", LineKind::kText},
      {"\x01MSGID: x", LineKind::kKludge},
      {"SEEN-BY: 1/2", LineKind::kSeenBy},
      {"--- Editor", LineKind::kTear},
      {" * Origin: A BBS (1:2/3)", LineKind::kOrigin},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyLine(c.line), c.kind) << c.line;
}

// The text follows the encoded header directly and gets no terminator, so the end of the buffer
// also ends the message.
std::vector<std::uint8_t> OppMessage(const MsgHeader& header, std::string_view text) {
  std::array<std::uint8_t, kStoredHeaderSize> stored = EncodeStoredHeader(header);
  std::vector<std::uint8_t> bytes(stored.begin(), stored.end());
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

TEST(MessageDecoderTest, OppMessageWithOutputFile) {
  MsgHeader h;
  h.From = "John Smith";
  h.To = "All";
  h.Subject = "Hi";
  h.DateText = "02 Jan 95  12:34:56";
  test::ScratchDir dir;
  MsgBuffer buffer;
  buffer.data = OppMessage(h, "Line one\r\nLine two\r\n\x01MSGID: 1:2/3 4\r\n");
  buffer.data.resize(buffer.data.size() + 10);  // room allocated beyond what was read
  // Computed after the resize, so the 10 here must match the 10 added above; otherwise bytes_read
  // would cut the text or take in the padding.
  buffer.bytes_read = static_cast<std::uint32_t>(buffer.data.size() - 10);
  DecodeOptions o = Display();
  // The blanks around the path must be trimmed, since the file is read back below under the plain
  // name.
  o.output_file = "  " + (dir / "EMAIL.TXT").string() + "  ";
  o.end_marker = "[END]";
  DecodedMessage m = DecodeMessage(buffer, o);
  EXPECT_EQ(m.header.From, "John Smith");
  EXPECT_EQ(m.header.Subject, "Hi");
  // The header was encoded with DateWritten still 0, so a nonzero value can only come from the
  // conversion.
  EXPECT_NE(m.header.DateWritten, 0u);  // filled from the date text
  EXPECT_EQ(Texts(m.lines), (Lines{"Line one", "Line two", "[END]"}));
  EXPECT_EQ(m.kludges.Get(KludgeKind::kMsgId), "1:2/3 4");
  EXPECT_EQ(m.output_error, 0);
  // The file gets the lines as shown, each ended by CR LF: the marker is included and the hidden
  // kludge is not.
  EXPECT_EQ(test::ReadText(dir / "EMAIL.TXT"), "Line one\r\nLine two\r\n[END]\r\n");

  o.output_file = dir / "missing" / "x.txt";
  // The missing directory is not created; the failure comes back in output_error.
  EXPECT_NE(DecodeMessage(buffer, o).output_error, 0);
}

TEST(MessageDecoderTest, QwkMessageLosesItsBlockPadding) {
  std::vector<std::uint8_t> bytes(3 * kQwkBlockSize, ' ');
  // Copies without a bounds check or a terminator: the offset plus the text length must stay
  // within the three blocks, and the blanks around the text remain as field padding.
  auto put = [&](std::size_t at, std::string_view text) {
    std::memcpy(bytes.data() + at, text.data(), text.size());
  };
  put(0, " 1      01-02-9512:34");
  put(21, "ALL");
  put(46, "SYSOP");
  put(71, "Welcome");
  put(116, "3");
  // The text starts in the second block, right after the 128-byte header. The second 0xE3 in a row
  // makes a real empty line, which must be kept, while the blanks filling the rest of the blocks
  // must not become a line.
  put(128, "First line\xE3Second line\xE3\xE3");
  MsgBuffer buffer;
  buffer.data = bytes;
  buffer.bytes_read = static_cast<std::uint32_t>(bytes.size());
  DecodeOptions o = Display();
  o.family = BundleFamily::kQwk;
  DecodedMessage m = DecodeMessage(buffer, o);
  EXPECT_EQ(m.header.From, "SYSOP");
  EXPECT_EQ(m.header.To, "ALL");
  EXPECT_EQ(m.header.Subject, "Welcome");
  EXPECT_EQ(Texts(m.lines), (Lines{"First line", "Second line", ""}));
}

TEST(MessageDecoderTest, ShortBuffersDecodeWithoutText) {
  for (BundleFamily family : {BundleFamily::kOpp, BundleFamily::kQwk}) {
    DecodeOptions o = Display();
    o.family = family;
    o.end_marker = "[END]";
    // Four bytes are fewer than either header needs, so there is no text to decode, yet the end
    // marker is still added.
    std::vector<std::uint8_t> bytes = Bytes("John");
    DecodedMessage m = DecodeMessageBytes(bytes, o);
    EXPECT_EQ(Texts(m.lines), (Lines{"[END]"}));
    DecodedMessage empty = DecodeMessage(MsgBuffer{}, o);
    EXPECT_EQ(Texts(empty.lines), (Lines{"[END]"}));
  }
  DecodeOptions o = Display();
  std::vector<std::uint8_t> bytes = Bytes("John");
  // The part of the header that is present is still used: the sender is the first field of the
  // stored layout.
  EXPECT_EQ(DecodeMessageBytes(bytes, o).header.From, "John");
}

TEST(MessageDecoderTest, StringListCarriesTheKinds) {
  platform::StringList list = ToStringList({{"a", LineKind::kText}, {" X> b", LineKind::kQuote}});
  ASSERT_EQ(list.Count(), 2u);
  // Entries count from 1, so 2 is the last of the two.
  EXPECT_EQ(list.Find(2)->text, " X> b");
  EXPECT_EQ(list.Find(2)->tag, static_cast<std::uint16_t>(LineKind::kQuote));
}

}  // namespace
}  // namespace poread::store
