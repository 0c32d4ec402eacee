/*
 * Checks address parsing, address formatting and reply subjects, mostly against tables of input
 * and expected result. ParseAddress fills a missing zone or net from the two defaults passed in,
 * and FormatAddress writes the parts back as text. ParseOrigin and ParseDestination split the two
 * address strings of an OutboundHeader into its own fields.
 */
#include "outbound/header/outbound_header.h"

#include <gtest/gtest.h>

namespace poread::outbound {
namespace {

struct ParseCase {
  const char* text;
  ParsedAddress want;
};

// Missing parts take the defaults but unreadable ones become 0: "7" gives 1:2/7, while "x:y/z.w"
// gives 0:0/0. The domain ends at a blank and is cut to 25 characters.
TEST(ParseAddress, EveryAcceptedForm) {
  // Defaults: zone 1, net 2.
  const ParseCase cases[] = {
      {"", {1, 2, 0, 0, ""}},
      {"7", {1, 2, 7, 0, ""}},
      {"  7  ", {1, 2, 7, 0, ""}},
      {"30/40", {1, 30, 40, 0, ""}},
      {"3:30/40", {3, 30, 40, 0, ""}},
      {"3:30/40.5", {3, 30, 40, 5, ""}},
      {"3:30/40.5@fidonet", {3, 30, 40, 5, "fidonet"}},
      {"3:30/40@fidonet.org rest", {3, 30, 40, 0, "fidonet.org"}},
      {"40@net", {1, 2, 40, 0, "net"}},
      {"x:y/z.w", {0, 0, 0, 0, ""}},
      {"3:30/abc", {3, 30, 0, 0, ""}},
      {"2:345/6@abcdefghijklmnopqrstuvwxyz0123", {2, 345, 6, 0, "abcdefghijklmnopqrstuvwxy"}},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(ParseAddress(c.text, 1, 2), c.want) << '"' << c.text << '"';
  }
}

struct FormatCase {
  ParsedAddress address;
  const char* want;
};

// In the last case 24 of the 25 domain letters remain, which makes 30 characters in all.
TEST(FormatAddress, PointAndDomainOnlyWhenSet) {
  const FormatCase cases[] = {
      {{1, 2, 3, 0, ""}, "1:2/3"},
      {{1, 2, 3, 4, ""}, "1:2/3.4"},
      {{1, 2, 3, 0, "fidonet"}, "1:2/3@fidonet"},
      {{2, 345, 6, 7, "fidonet"}, "2:345/6.7@fidonet"},
      {{0, 0, 0, 0, ""}, "0:0/0"},
      {{1, 2, 3, 0, "abcdefghijklmnopqrstuvwxy"}, "1:2/3@abcdefghijklmnopqrstuvwx"},
  };
  for (const FormatCase& c : cases) EXPECT_EQ(FormatAddress(c.address), c.want);
}

TEST(ParseAddress, ParsedFormRoundTrips) {
  // The defaults of 9 would show up in the result if a given zone or net were ignored.
  for (const char* text : {"1:2/3", "2:345/6.7", "3:4/5@net"}) {
    EXPECT_EQ(FormatAddress(ParseAddress(text, 9, 9)), text);
  }
}

TEST(OutboundHeader, BothAddressesParsedIntoTheirParts) {
  OutboundHeader h;
  h.OrigAddress = "1:100/5.2@fidonet";
  // Only a node is given, so zone 9 and net 8 have to come from the defaults.
  h.DestAddress = "77";
  ParseOrigin(h, 9, 8);
  ParseDestination(h, 9, 8);
  EXPECT_EQ(h.OrigZone, 1);
  EXPECT_EQ(h.OrigNet, 100);
  EXPECT_EQ(h.OrigNode, 5);
  EXPECT_EQ(h.OrigPoint, 2);
  EXPECT_EQ(h.OrigDomain, "fidonet");
  EXPECT_EQ(h.DestZone, 9);
  EXPECT_EQ(h.DestNet, 8);
  EXPECT_EQ(h.DestNode, 77);
  EXPECT_EQ(h.DestPoint, 0);
}

TEST(ReplySubject, TokensTakenOutAndOneRePutInFront) {
  struct Case {
    const char* subject;
    bool strip;
    const char* want;
  };
  // The token is matched in upper, lower or mixed case and even inside a word: "Are: you" loses
  // "re:" and becomes "A you" before "Re: " goes in front.
  const Case cases[] = {
      {"RE: Re: re:hello", false, "Re: hello"},
      {"RE: Re: re:hello", true, "hello"},
      {"hello", false, "Re: hello"},
      {"Re: hello", false, "Re: hello"},
      {"Are: you", false, "Re: A you"},
      {"", false, "Re: "},
      {"", true, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplySubject(c.subject, c.strip), c.want) << c.subject;
  EXPECT_EQ(ReplySubject(std::string(80, 'x'), false).size(), kHeaderSubjectCapacity);
}

}  // namespace
}  // namespace poread::outbound
