/*
 * Checks how the control lines at the top of a QWK message text are taken off, how their values
 * replace those of the header, and how UTF-8 text is turned into one-byte cells. The first test
 * feeds ReadQwkTextHead a table of texts and compares the lines taken, the place where the body
 * begins and the five values. The next two try ApplyQwkTextHead and Utf8TextCells on their own.
 * The last runs DecodeMessageBytes over whole messages, where these steps meet the header block
 * and the option to hide kludges.
 */
#include "store/messages/qwk_text_head.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/messages/message_decoder.h"

namespace poread::store {
namespace {

// Copies character by character into unsigned bytes, so values from 0x80 up keep their bit
// pattern. A view made from a literal ends at its first zero byte, so such a text can't hold one.
std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// The control lines at the top of a text, case by case ("|" stands for the QWK line end).
TEST(QwkTextHeadTest, ControlLinesAtTheTop) {
  // The rows are filled by position, so the order of the fields matters: the five strings that end
  // a row are all of one type, and a swap would still compile.
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> kludges;
    std::string body;  // what follows them
    std::string to, from, subject, msgid, reply;
  };
  // A hex escape takes in all hex digits that follow, so \x01 is closed before "From" or "B" and
  // the literal goes on in a new piece. In the row "@PID: X|||text" the first | ends the kludge,
  // the second is the blank line that is dropped, and the third stays in the body, which starts at
  // offset 9.
  const std::vector<Case> cases = {
      {"QWKE lines and a blank line",
       "To: A Long Recipient|From: A Long Sender|Subject: S||Body",
       {"\x01To: A Long Recipient",
        "\x01"
        "From: A Long Sender",
        "\x01Subject: S"},
       "Body",
       "A Long Recipient",
       "A Long Sender",
       "S",
       "",
       ""},
      {"Synchronet's order, no blank line",
       "Subject: Long|@VIA: VERT|@MSGID: <1@x>|@REPLY: <0@x>|@TZ: 412c|Hello",
       {"\x01Subject: Long", "\x01VIA: VERT", "\x01MSGID: <1@x>", "\x01REPLY: <0@x>",
        "\x01TZ: 412c"},
       "Hello",
       "",
       "",
       "Long",
       "<1@x>",
       "<0@x>"},
      {"keys in any case, no blank after the colon",
       "SUBJECT:Upper|to:lower|text",
       {"\x01SUBJECT:Upper", "\x01to:lower"},
       "text",
       "lower",
       "",
       "Upper",
       "",
       ""},
      {"repeated: the last one counts",
       "To: First|To: Second|text",
       {"\x01To: First", "\x01To: Second"},
       "text",
       "Second",
       "",
       "",
       "",
       ""},
      {"only one blank line belongs to them",
       "@PID: X|||text",
       {"\x01PID: X"},
       "|text",
       "",
       "",
       "",
       "",
       ""},
      {"QWKE lines in the middle are text",
       "Hello|To: Someone|",
       {},
       "Hello|To: Someone|",
       "",
       "",
       "",
       "",
       ""},
      {"@-kludge without a colon", "@MSGID 1|text", {}, "@MSGID 1|text", "", "", "", "", ""},
      {"an @ word is no kludge name",
       "@ MSGID: 1|@a b: 2|text",
       {},
       "@ MSGID: 1|@a b: 2|text",
       "",
       "",
       "",
       "",
       ""},
      {"a control byte inside ends them",
       "To: A\x01"
       "B|text",
       {},
       "To: A\x01"
       "B|text",
       "",
       "",
       "",
       "",
       ""},
      {"CR LF and LF end lines too",
       "To: A\r\nFrom: B\nSubject: C\rtext",
       {"\x01To: A",
        "\x01"
        "From: B",
        "\x01Subject: C"},
       "text",
       "A",
       "B",
       "C",
       "",
       ""},
      {"a text of control lines only",
       "@MSGID: <1@x>",
       {"\x01MSGID: <1@x>"},
       "",
       "",
       "",
       "",
       "<1@x>",
       ""},
      {"no text", "", {}, "", "", "", "", "", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The table is const, so the line ends are put into copies. The row with CR LF and LF holds no
    // | and reaches the reader unchanged.
    std::string text = k.text;
    for (char& c : text) {
      if (c == '|') c = static_cast<char>(kDefaultLineEndChar);
    }
    std::string body = k.body;
    for (char& c : body) {
      if (c == '|') c = static_cast<char>(kDefaultLineEndChar);
    }
    const auto bytes = Bytes(text);
    const QwkTextHead head = ReadQwkTextHead(bytes, kDefaultLineEndChar);
    // A leading @ is replaced by \x01, while a QWKE line gets \x01 put in front of it: "@TZ: 412c"
    // becomes "\x01TZ: 412c" and "to:lower" becomes "\x01to:lower".
    EXPECT_EQ(head.kludge_lines, k.kludges);
    // The offset may equal the length, as for a text of control lines only, and substr then gives
    // an empty string. A larger one would make substr throw.
    EXPECT_EQ(text.substr(head.body_start), body);
    EXPECT_EQ(head.To, k.to);
    EXPECT_EQ(head.From, k.from);
    EXPECT_EQ(head.Subject, k.subject);
    EXPECT_EQ(head.MsgId, k.msgid);
    EXPECT_EQ(head.Reply, k.reply);
  }
}

// A value that was found replaces the one in the header, cut to the room of the field. An empty
// value leaves the header alone, which is why "Kept" survives.
TEST(QwkTextHeadTest, ValuesGoIntoTheHeaderCutToTheirRoom) {
  QwkTextHead head;
  head.To = std::string(60, 't');
  head.Subject = "A subject";
  MsgHeader header;
  header.To = "short";
  header.From = "Kept";
  ApplyQwkTextHead(head, header);
  EXPECT_EQ(header.To, std::string(kToCapacity, 't'));
  EXPECT_EQ(header.From, "Kept");
  EXPECT_EQ(header.Subject, "A subject");
}

TEST(QwkTextHeadTest, Utf8TextBecomesCellsWithLfLineEnds) {
  // UTF-8 with LF, CR LF, a stray QWK line-end byte, and characters whose cells are the
  // line-end byte (pi) and the soft line end (i grave): those stay characters.
  const auto cells = Utf8TextCells(Bytes("K\xC3\xB6ln\nline two\r\n\xCF\x80 \xC3\xAC\xE3"
                                         "after"),
                                   kDefaultLineEndChar);
  // The LF, the CR LF and the stray 0xE3 before "after" each give one \n, while the 0xE3 that
  // comes from pi stays in the text. Line ends therefore have to be told apart before characters
  // become cells.
  EXPECT_EQ(std::string(cells.begin(), cells.end()), "K\x94ln\nline two\n\xE3 \x8D\nafter");
  EXPECT_TRUE(IsUtf8Bytes(Bytes("K\xC3\xB6ln")));
  // 0x94 is a continuation byte without a lead byte before it, so this can't be UTF-8.
  EXPECT_FALSE(IsUtf8Bytes(Bytes("K\x94ln\xE3")));
}

// The decoder puts it together for QWK messages.
TEST(QwkTextHeadTest, DecodedQwkMessages) {
  std::vector<std::uint8_t> block(128, ' ');
  // Writes at a zero-based offset and doesn't check the length, so a value has to end before the
  // next field: the 25 characters put at 21 reach up to 45, and the next field begins at 46.
  auto put = [&block](std::size_t at, std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) block[at + i] = static_cast<std::uint8_t>(s[i]);
  };
  put(1, "7");
  put(8, "01-11-26");
  put(16, "10:30");
  put(21, "Maximilian Alexander Wort");
  put(46, "Jos\xC3\xA9 M\xC3\xBCller");
  put(71, "Short");
  // The count includes the header block: 3 stands for this block and two blocks of text, which the
  // resize to 128 * 3 bytes below has to match.
  put(116, "3");
  struct Case {
    const char* what;
    std::string text;
    TextCharset charset;
    bool hide;
    std::vector<std::string> lines;
    std::string to, from;
  };
  // With kUtf8IfValid the text decides for the header too. In the last row the sender is valid
  // UTF-8 by itself, but the text isn't, so the sender's bytes stay as they are.
  const std::vector<Case> cases = {
      {"QWKE and @-kludges hidden",
       "To: Maximilian Alexander Worthington\xE3@MSGID: <5@x>\xE3"
       "Dear Max,\xE3"
       "bye\xE3",
       TextCharset::kCp437,
       true,
       {"Dear Max,", "bye"},
       "Maximilian Alexander Worthington",
       "Jos\xC3\xA9 M\xC3\xBCller"},
      {"shown as kludge lines",
       "To: Maximilian Alexander Worthington\xE3@MSGID: <5@x>\xE3"
       "Dear Max,\xE3",
       TextCharset::kCp437,
       false,
       {"\x01To: Maximilian Alexander Worthington", "\x01MSGID: <5@x>", "Dear Max,"},
       "Maximilian Alexander Worthington",
       "Jos\xC3\xA9 M\xC3\xBCller"},
      {"UTF-8 marked",
       "@MSGID: <6@x>\nGr\xC3\xBC\xC3\x9F"
       "e \xE2\x94\x80\xE2\x94\x80\n",
       TextCharset::kUtf8,
       true,
       {"Gr\x81\xE1"
        "e \xC4\xC4"},
       "Maximilian Alexander Wort",
       "Jos\x82 M\x81ller"},
      {"UTF-8 recognised",
       "Gr\xC3\xBC\xC3\x9F"
       "e\n",
       TextCharset::kUtf8IfValid,
       true,
       {"Gr\x81\xE1"
        "e"},
       "Maximilian Alexander Wort",
       "Jos\x82 M\x81ller"},
      {"code page 437 where UTF-8 might be",
       "Gr\x81\xE1"
       "e\xE3",
       TextCharset::kUtf8IfValid,
       true,
       {"Gr\x81\xE1"
        "e"},
       "Maximilian Alexander Wort",
       "Jos\xC3\xA9 M\xC3\xBCller"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<std::uint8_t> bytes = block;
    bytes.insert(bytes.end(), k.text.begin(), k.text.end());
    // Fills the last block with blanks, as the count in the header demands. The expected lines
    // show that this padding must not turn up as a line of its own.
    bytes.resize(128 * 3, ' ');
    DecodeOptions options;
    options.family = BundleFamily::kQwk;
    options.charset = k.charset;
    options.hide_kludges = k.hide;
    const DecodedMessage m = DecodeMessageBytes(bytes, options);
    std::vector<std::string> lines;
    for (const MessageLine& line : m.lines) lines.push_back(line.text);
    EXPECT_EQ(lines, k.lines);
    EXPECT_EQ(m.header.To, k.to);
    EXPECT_EQ(m.header.From, k.from);
    // Checked with the kludges hidden and shown alike: hiding takes them out of the lines, but
    // their values can still be fetched.
    if (k.text.find("@MSGID: <5@x>") != std::string::npos) {
      EXPECT_EQ(m.kludges.Get(KludgeKind::kMsgId), "<5@x>");
    }
  }
}

}  // namespace
}  // namespace poread::store
