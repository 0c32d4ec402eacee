/*
 * Checks the text that opens a forwarded message and the three helpers that find its forum and
 * addresses. ForwardText turns a filled ForwardBlock and the original's lines into one string with
 * CR LF after every line, so the expectations compare whole texts, blank lines included. ForumOf,
 * SenderAddress and RecipientAddress work on store records and are tested on their own with small
 * tables.
 */
#include "outbound/compose/forward_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace poread::outbound {
namespace {

// Pairs lines that must change with near misses that must not. The line starting with byte 1 is
// dropped, a leading "---" becomes "-!-" and " * Origin:" becomes " ! Origin:", while " *not an
// origin" and a two-dash line pass through unchanged.
const std::vector<std::string> kOriginal = {
    "\x01MSGID: 2:345/6 1234abcd",
    "Hello all,",
    "---",
    "--- Tear line",
    " * Origin: Somewhere (2:345/6)",
    " *not an origin",
    "-- a signature dash",
    "[ End of Message ]",
};

TEST(ForwardText, HeaderBlockAndDefusedLinesWithoutComments) {
  ForwardBlock b;
  b.from = "OLD TIMER";
  b.from_address = "2:345/6";
  b.to = "ALL";
  b.forum = "GENERAL";
  b.end_marker = "[ End of Message ]";
  // The last original line equals end_marker, so it is missing here. No to_address is set, so the
  // TO line carries no parentheses.
  EXPECT_EQ(ForwardText(b, kOriginal),
            "* Original: FROM..... OLD TIMER (2:345/6)\r\n"
            "* Original: TO....... ALL\r\n"
            "* Original: FORUM.... GENERAL\r\n"
            "* Forwarded by Caldin Pondra \r\n"
            "\r\n"
            "Hello all,\r\n"
            "-!-\r\n"
            "-!- Tear line\r\n"
            " ! Origin: Somewhere (2:345/6)\r\n"
            " *not an origin\r\n"
            "-- a signature dash\r\n");
}

// With no forum set the FORUM line is left out altogether.
TEST(ForwardText, CommentsAddTheCommenterAndTheClosingLine) {
  ForwardBlock b;
  b.from = "A";
  b.to = "B";
  b.to_address = "1:2/3";
  b.comments = true;
  b.commenter = "Mary Ann Smith";
  b.commenter_address = "1:100/5";
  const std::vector<std::string> text = {"Text."};
  struct Case {
    const char* closing_text;
    const char* closing_line;
  };
  // The commenter's name replaces %s in a given closing text; an empty one selects the built-in
  // sentence.
  const Case cases[] = {
      {"-- Comments from %s --", "-- Comments from Mary Ann Smith --"},
      {"", "-- Mary Ann Smith Has Additional Comments --"},
  };
  for (const Case& c : cases) {
    b.closing_text = c.closing_text;
    EXPECT_EQ(ForwardText(b, text), std::string("* Original: FROM..... A\r\n"
                                                "* Original: TO....... B (1:2/3)\r\n"
                                                "* Forwarded by Caldin Pondra \r\n"
                                                "* Additional Comments by Mary Ann Smith "
                                                "(1:100/5)\r\n"
                                                "\r\n"
                                                "Text.\r\n"
                                                "\r\n") +
                                        c.closing_line + "\r\n");
  }
}

TEST(ForwardText, ForumNames) {
  struct Case {
    const char* echo_tag;
    const char* title;
    const char* forum;
  };
  // An echo tag wins over the title. Otherwise the name is what stands in the title's leading
  // parentheses, trimmed, and a missing closing parenthesis takes the rest: "(UNCLOSED" gives
  // "UNCLOSED".
  const Case cases[] = {
      {"", "(GENERAL) General chat", "GENERAL"},
      {"", "( SPACED ) x", "SPACED"},
      {"", "(UNCLOSED", "UNCLOSED"},
      {"", "  Plain title ", "Plain title"},
      {" LINUX ", "(OTHER) Linux", "LINUX"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    store::ConferenceRec rec;
    rec.EchoTag = c.echo_tag;
    rec.Title = c.title;
    EXPECT_EQ(ForumOf(rec), c.forum) << c.title;
  }
}

TEST(ForwardText, AddressesOfTheOriginal) {
  struct Case {
    std::uint16_t zone, net, node;
    const char* msgid;
    const char* sender;
  };
  // Net and node in the header come first; when they are zero the MSGID is tried, and only its
  // part before the blank counts.
  const Case cases[] = {
      {2, 345, 6, "", "2:345/6"},
      {0, 345, 6, "", "1:345/6"},  // zone 0 is the packet's
      {0, 0, 0, "3:33/44.5@fidonet abcd", "3:33/44.5@fidonet"},
      {0, 0, 0, "<1234@example.org>", ""},  // not a network address
      {0, 0, 0, "", ""},
  };
  for (const Case& c : cases) {
    store::MsgHeader h;
    h.OrigZone = c.zone;
    h.OrigNet = c.net;
    h.OrigNode = c.node;
    store::KludgeValues k;
    if (*c.msgid != '\0') k.Take(std::string("\x01MSGID: ") + c.msgid);
    EXPECT_EQ(SenderAddress(h, k, 1), c.sender) << c.msgid;
  }
  store::MsgHeader h;
  h.DestNet = 7;
  h.DestNode = 8;
  EXPECT_EQ(RecipientAddress(h, 2), "2:7/8");
  // The zone argument alone makes no address: without net and node the result is empty, not
  // "2:0/0".
  EXPECT_EQ(RecipientAddress(store::MsgHeader{}, 2), "");
}

}  // namespace
}  // namespace poread::outbound
