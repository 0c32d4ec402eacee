/*
 * Checks the header values a reply or new message starts with, before the user sees any form.
 * Small builders make the packet description, the target conference and the answered message; a
 * case adds control lines or body text, and ReplyDefaults combines them with the configuration
 * into a ReplyStart. The main table settles which source of an address wins when several are
 * present. NewMessageDefaults does the same without an answered message, and TargetOf supplies the
 * conference facts from a packet.
 */
#include "outbound/compose/reply_defaults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/conferences/conference_table.h"

namespace poread::outbound {
namespace {

using store::KludgeKind;

store::PacketDescription Bbs() {
  store::PacketDescription d;
  d.PacketType = store::kPacketOpp;
  // The 7 does not show up in any expected origin, which is plain "1:100/5": the packet's own
  // point is not carried over.
  d.Address = store::NetAddress{1, 100, 5, 7, ""};
  d.ReplyFeature2 = true;  // the BBS uses zones
  return d;
}

// Derives the booleans from the same bits that go into the record, so the two always agree.
// Setting them here keeps these tests independent of TargetOf, which has its own test.
TargetConference Target(std::uint8_t attr, std::uint8_t pf = 0) {
  TargetConference t;
  t.rec.PacketAttr = attr;
  t.rec.PF = pf;
  t.netmail = (attr & store::anNet) != 0;
  t.echo = (attr & store::anEcho) != 0;
  t.internet = (pf & store::pfInternet) != 0;
  t.private_only = (attr & store::anPrivateOnly) != 0;
  // Both bits together mean read only; the private bit alone means private mail only. A read-only
  // target therefore has private_only set as well.
  t.read_only = t.private_only && (attr & store::anPublicOnly) != 0;
  return t;
}

// Author and addressee get wholly different numbers, 1:2/3 and 4:5/6, so taking the wrong side
// shows at once in the result.
AnsweredMessage Message() {
  AnsweredMessage m;
  m.conference = 3;
  m.number = 12;
  m.from = "JOHN SMITH";
  m.to = "Mary Ann Smith";
  m.subject = "hello";
  m.header.OrigZone = 1;
  m.header.OrigNet = 2;
  m.header.OrigNode = 3;
  m.header.DestZone = 4;
  m.header.DestNet = 5;
  m.header.DestNode = 6;
  return m;
}

void Kludge(AnsweredMessage& m, std::string_view line) {
  // The control byte is a literal of its own because a hex escape takes every hex digit that
  // follows: written in one piece, "\x01FMPT" would swallow the F.
  m.kludges.Take("\x01" + std::string(line));
}

TEST(ReplyDefaults, DestinationAndOriginByConferenceAndKind) {
  struct Case {
    const char* what;
    std::uint8_t attr;
    std::uint8_t pf;
    ReplyKind kind;
    // Tells whether the answered message was itself netmail. Only then do the addresses in its
    // header count; for an echo message they are passed over in favour of its MSGID or origin
    // line.
    bool answered_netmail;
    std::vector<std::string> kludges;
    std::vector<std::string> lines;
    const char* dest;
    const char* orig;
    const char* to;
    // Text to stand at the top of the reply, empty except when mail goes through a gateway.
    const char* first_line;
  };
  // For a netmail original the order is INTL, MSGID, then the header with its point: 1:2/3 and
  // "FMPT 4" give 1:2/3.4. INTL names the destination first, so its second address is the
  // author's. For an echo original, MSGID beats the origin line, and the last parentheses on that
  // line count: "(1:1/1) (2:345/6)" gives 2:345/6. With a gateway, the message goes to the REPLYTO
  // address and name, and the real recipient moves into the first line.
  const Case cases[] = {
      {"netmail: the author's address and point",
       store::anNet,
       0,
       ReplyKind::kReply,
       true,
       {"FMPT 4", "TOPT 9"},
       {},
       "1:2/3.4",
       "1:100/5",
       "JOHN SMITH",
       ""},
      {"netmail: INTL origin wins over MSGID",
       store::anNet,
       0,
       ReplyKind::kReply,
       true,
       {"INTL 1:100/5 2:250/10", "MSGID: 3:33/3.1 1234abcd"},
       {},
       "2:250/10",
       "1:100/5",
       "JOHN SMITH",
       ""},
      {"netmail: MSGID without INTL",
       store::anNet,
       0,
       ReplyKind::kReply,
       true,
       {"MSGID: 3:33/3.1 1234abcd"},
       {},
       "3:33/3.1",
       "1:100/5",
       "JOHN SMITH",
       ""},
      {"O in netmail: the addressee and TOPT",
       store::anNet,
       0,
       ReplyKind::kToRecipient,
       true,
       {"FMPT 4", "TOPT 9"},
       {},
       "4:5/6.9",
       "1:100/5",
       "Mary Ann Smith",
       ""},
      {"netmail answer to an echo message: the origin line",
       store::anNet | store::anEcho,
       0,
       ReplyKind::kReply,
       false,
       {},
       {"text", " * Origin: A BBS (1:1/1) (2:345/6)", "SEEN-BY: 1/1"},
       "2:345/6",
       "1:100/5",
       "JOHN SMITH",
       ""},
      {"X into netmail from an echo: the MSGID",
       store::anNet,
       0,
       ReplyKind::kElsewhere,
       false,
       {"MSGID: 2:345/7 cafe0001"},
       {" * Origin: A BBS (2:345/6)"},
       "2:345/7",
       "1:100/5",
       "JOHN SMITH",
       ""},
      {"internet: the reply address, no origin",
       0,
       store::pfInternet,
       ReplyKind::kReply,
       false,
       {"INETORIG joe@example.com", "INETDEST mary@example.com"},
       {},
       "joe@example.com",
       "",
       "JOHN SMITH",
       ""},
      {"internet O: the addressee's address",
       0,
       store::pfInternet,
       ReplyKind::kToRecipient,
       false,
       {"INETORIG joe@example.com", "INETDEST mary@example.com"},
       {},
       "mary@example.com",
       "",
       "Mary Ann Smith",
       ""},
      {"netmail through a gateway",
       store::anNet,
       0,
       ReplyKind::kReply,
       true,
       {"REPLYADDR joe@example.com", "REPLYTO 1:1/31 UUCP"},
       {},
       "1:1/31",
       "1:100/5",
       "UUCP",
       "To: joe@example.com"},
  };
  const config::ConfigRecord config;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Control lines accumulate in the message, so every case needs a new one.
    AnsweredMessage m = Message();
    for (const std::string& k : c.kludges) Kludge(m, k);
    m.lines = c.lines;
    const ReplyStart start =
        ReplyDefaults(Bbs(), config, Target(c.attr, c.pf), m, c.kind, c.answered_netmail);
    EXPECT_EQ(start.header.DestAddress, c.dest);
    EXPECT_EQ(start.header.OrigAddress, c.orig);
    EXPECT_EQ(start.header.ToName, c.to);
    EXPECT_EQ(start.first_line, c.first_line);
    EXPECT_EQ(start.header.ReplyToNumber, 12);
    // No reply token is added at this stage; that is left to the header form, which knows the
    // field limit and the strip setting.
    EXPECT_EQ(start.header.Subject, "hello");
  }
}

TEST(ReplyDefaults, FlagsAndSettings) {
  config::ConfigRecord config;
  // Replaces the packet's address as origin and is trimmed first, hence the blanks around it.
  config.Set(config::kFixedFromAddress, " 2:2/2.2 ");
  config.Set(config::kWhenToQuote, config::WhenToQuote::kNever);
  config.Set(config::kUseSmallMsgEditorAsDefault, true);
  AnsweredMessage m = Message();
  // A QWK packet without zones: the packet's zone stands for the author's.
  store::PacketDescription qwk = Bbs();
  qwk.PacketType = store::kPacketQwk;
  qwk.Address.zone = 0;
  const ReplyStart start = ReplyDefaults(qwk, config, Target(store::anNet | store::anPrivateOnly),
                                         m, ReplyKind::kReply, true);
  EXPECT_EQ(start.header.OrigAddress, "2:2/2.2");
  // The header says 1:2/3, but the packet's zone 0 takes the place of the 1.
  EXPECT_EQ(start.header.DestAddress, "0:2/3");
  // Follows from the private-only conference, not from the answered message.
  EXPECT_TRUE(start.header.Private);
  EXPECT_FALSE(start.header.QuoteMessage);
  EXPECT_TRUE(start.header.ShortMessage);
  EXPECT_FALSE(start.header.Crash || start.header.FileAttach || start.header.KillSent);

  // A sysop writing into a read-only conference writes publicly.
  const ReplyStart read_only = ReplyDefaults(Bbs(), config::ConfigRecord{},
                                             Target(store::anPrivateOnly | store::anPublicOnly), m,
                                             ReplyKind::kReply, false);
  // The private bit is set in this target too, so the read-only test has to come before the
  // private-only one.
  EXPECT_FALSE(read_only.header.Private);
  EXPECT_TRUE(read_only.header.QuoteMessage);
}

TEST(NewMessageDefaults, AddressesByConference) {
  struct Case {
    std::uint8_t attr;
    std::uint8_t pf;
    const char* preset_dest;
    const char* orig;
    const char* dest;
  };
  // In an ordinary conference the packet's address serves at both ends. In netmail the destination
  // is the preset or stays empty for the user to fill in, and internet mail gets no address at
  // all.
  const Case cases[] = {
      {0, 0, "", "1:100/5", "1:100/5"},
      {store::anNet, 0, "", "1:100/5", ""},
      {store::anNet, 0, "3:3/3", "1:100/5", "3:3/3"},
      {0, store::pfInternet, "", "", ""},
  };
  for (const Case& c : cases) {
    NewMessagePreset preset;
    preset.to = "All";
    preset.subject = "Hi";
    preset.dest_address = c.preset_dest;
    preset.import_file = "letter.txt";
    const OutboundHeader h =
        NewMessageDefaults(Bbs(), config::ConfigRecord{}, Target(c.attr, c.pf), preset);
    // The casts matter for the message: a std::uint8_t would be printed as a character.
    EXPECT_EQ(h.OrigAddress, c.orig) << int(c.attr) << " " << int(c.pf);
    EXPECT_EQ(h.DestAddress, c.dest) << int(c.attr) << " " << int(c.pf);
    EXPECT_EQ(h.ToName, "All");
    EXPECT_EQ(h.Subject, "Hi");
    EXPECT_EQ(h.ImportFile, "letter.txt");
    EXPECT_EQ(h.ReplyToNumber, 0);
    // There is nothing to quote in a new message, whatever the quoting setting says.
    EXPECT_FALSE(h.QuoteMessage);
  }
}

TEST(TargetOf, KnownUnknownAndFaxConferences) {
  store::Packet packet;
  // Matched against the conference number, not the slot: conference 9 sits in slot 1 below.
  packet.description.FaxConference = 9;
  packet.conferences.Create(2);
  store::ConferenceRec rec;
  rec.ConfNumber = 4;
  rec.Title = "Chat";
  rec.PacketAttr = store::anNet | store::anPrivateOnly | store::anPublicOnly;
  packet.conferences.Put(0, rec);
  // The same record is filled again for the second slot, so its attributes must be reset or the
  // fax conference would be netmail too. The later check of "Chat" relies on Put having stored a
  // copy.
  rec.ConfNumber = 9;
  rec.PacketAttr = 0;
  rec.Title = "Fax";
  packet.conferences.Put(1, rec);

  const TargetConference chat = TargetOf(packet, 4);
  EXPECT_TRUE(chat.known && chat.netmail && chat.read_only && !chat.fax);
  EXPECT_EQ(chat.name, "Chat");
  EXPECT_TRUE(TargetOf(packet, 9).fax);
  // An unknown number is no error: it yields a target with its flags off and a placeholder name,
  // so callers can still show something.
  const TargetConference gone = TargetOf(packet, 42);
  EXPECT_FALSE(gone.known || gone.netmail || gone.read_only);
  EXPECT_EQ(gone.name, store::kUnknownConferenceName);
}

}  // namespace
}  // namespace poread::outbound
