/*
 * Runs StoreReply on small texts and compares the files it leaves in the work directory with
 * expected headers, control lines and bodies. Store writes the text file, fills a request, hooks
 * up the problem report and the nodelist lookup, and makes the call; TextOf and HeaderOf then cut
 * the stored file at the fixed header size and hand back either part. The tests steer the result
 * through the fixture's shared packet and config, which must be changed before Store is called.
 * The last test kills a child process during its writes and checks that the files listed
 * afterwards are complete.
 */
#include "outbound/replies/stored_reply.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "outbound/outbound_fixture.h"
#include "outbound/replies/reply_files.h"
#include "session/services/problem_ids.h"
#include "store/messages/message_header.h"

namespace poread::outbound {
namespace {

using test_support::kEchoConference;
using test_support::kNetmailConference;
using test_support::OutboundFixture;
using Bytes = std::vector<std::uint8_t>;

class StoreReplyTest : public OutboundFixture {
 protected:
  StoreReplyTest() {
    // A packet of the own format described by PCONTROL.DAT: control lines allowed.
    store::PacketDescription& d = packet.description;
    d.PacketType = store::kPacketOpp;
    d.ReplyFormat = store::kPacketOpp;
    d.ControlFileRead = true;
    d.DoorVersion = "1.20";
    // An extra address in zone 2. Mail to that zone goes out from 2:250/9 in place of the 1:100/5
    // in the header, while mail to zones 1 and 3 keeps 1:100/5.
    d.AltAddresses.push_back(store::NetAddress{2, 250, 9, 0, ""});
  }

  // The context is built anew on each call, and the text file is overwritten, so a test can call
  // this several times with changed settings. An empty signature or tagline means that none is
  // added.
  StoreOutcome Store(const std::string& name, const std::string& text, OutboundHeader header,
                     const std::string& signature = "", const std::string& tagline = "") {
    test::WriteText(work / "work" / "EMAIL.TXT", text);
    StoreRequest r;
    r.text_file = work / "work" / "EMAIL.TXT";
    r.file_name = name;
    r.header = std::move(header);
    r.wrap_width = 79;
    r.signature_source = signature;
    r.tagline_source = tagline;
    r.reply_id = reply_id;
    OutboundContext ctx = Context();
    ctx.services.problem = [this](int number, const std::string& t1, const std::string&) {
      problems.push_back(std::to_string(number) + ":" + t1);
    };
    // Stands in for the nodelist: Bob Smith is the one name it knows, and any other name counts as
    // not found.
    ctx.services.find_node = [](std::string_view name) -> std::optional<std::string> {
      if (name == "Bob Smith") return "1:2/3";
      return std::nullopt;
    };
    return StoreReply(ctx, r);
  }

  static OutboundHeader EchoHeader() {
    OutboundHeader h;
    h.FromName = "Mary Smith";
    h.ToName = "John Doe";
    h.Subject = "Hello";
    return h;
  }

  // The text part of a stored file, up to its NUL.
  std::string TextOf(const std::string& name) {
    const Bytes bytes = test::ReadBytes(work / "work" / name);
    EXPECT_GT(bytes.size(), store::kStoredHeaderSize);
    EXPECT_EQ(bytes.back(), 0);
    // Skips the binary header and leaves out the closing NUL, so that tests can compare the text
    // as a plain string.
    return std::string(bytes.begin() + store::kStoredHeaderSize, bytes.end() - 1);
  }
  store::MsgHeader HeaderOf(const std::string& name) {
    const Bytes bytes = test::ReadBytes(work / "work" / name);
    // The span is cut to a length fixed at compile time, so the file must hold at least a whole
    // header.
    return store::DecodeStoredHeader(std::span(bytes).first<store::kStoredHeaderSize>());
  }

  std::string reply_id;
  std::vector<std::string> problems;
};

TEST_F(StoreReplyTest, NetmailReplyByteForByte) {
  OutboundHeader h;
  h.FromName = "Mary Smith";
  // The blanks around the name must not reach the file: the expected To field below is just "John
  // Doe".
  h.ToName = "  John Doe ";
  h.Subject = "Test";
  h.OrigAddress = "1:100/5";
  h.DestAddress = "2:200/7.3";
  ParseOrigin(h, 1, 100);
  ParseDestination(h, 1, 100);
  // Private and crash become bits of the attribute word. Direct has no bit there and is expected
  // as DIR in the FLAGS control line.
  h.Private = h.Crash = h.Direct = true;
  h.ReplyToNumber = 42;
  reply_id = "2:200/7.3 1234abcd";
  const std::string name = "!R42." + std::to_string(kNetmailConference);
  const StoreOutcome out = Store(name, "Hello John\r\n", h, "Mary", "@TAGS.LIS");
  ASSERT_EQ(out.status, StoreStatus::kStored);
  EXPECT_EQ(out.files, std::vector<std::string>{name});

  // Written by hand from the stored-message layout.
  Bytes want(190, 0);
  std::memcpy(want.data() + 0, "Mary Smith", 10);
  std::memcpy(want.data() + 36, "John Doe", 8);
  std::memcpy(want.data() + 72, "Test", 4);
  std::memcpy(want.data() + 144, "07 Apr 24  10:59:30", 19);
  // Thirteen little-endian words, 26 bytes, which fill the header from offset 164 to its end at
  // 190. The date word is 0x5887: (2024 - 1980) << 9 is 0x5800, month 4 << 5 is 0x80, and the day
  // adds 7. The time word is 0x576F: 10 << 11 is 0x5000, 59 << 5 is 0x760, and 30 seconds are kept
  // as 15, in steps of two.
  const std::uint8_t numbers[] = {
      2,    0,                 // destination zone (the packet uses zones)
      7,    0,                 // destination node
      9,    0,                 // origin node: the AKA in zone 2
      2,    0,                 // origin zone
      250,  0,                 // origin net
      200,  0,                 // destination net
      0x87, 0x58, 0x6F, 0x57,  // written 7 Apr 2024 10:59:30: date word, then time word
      0x87, 0x58, 0x6F, 0x57,  // arrived: the same
      42,   0,                 // reply to
      0x03, 0x01,              // local + private + crash
      0,    0};                // next reply
  std::memcpy(want.data() + 164, numbers, sizeof numbers);
  // The literal is broken between \x01 and FLAGS because F is a hex digit and would be read as
  // part of the escape. The point is missing from INTL and stands in TOPT instead. The signature
  // follows the body after a blank line, and the tagline source leaves no line here.
  const std::string text =
      "\x01INTL 2:200/7 2:250/9\r\n"
      "\x01PID: CP4.01P/1.20\r\n"
      "\x01MSGID: 2:250/9 458ac031\r\n"
      "\x01REPLY: 2:200/7.3 1234abcd\r\n"
      "\x01TOPT 3\r\n"
      "\x01"
      "FLAGS DIR\r\n"
      "Hello John\r\n"
      "\r\n"
      "Mary\r\n"
      "\r\n"
      "--- Via Caldin Pondra V4.01P\r\n";
  want.insert(want.end(), text.begin(), text.end());
  want.push_back(0);
  EXPECT_EQ(test::ReadBytes(work / "work" / name), want);
  EXPECT_EQ(packet.description.ReplyCounter, 1);
  // The serial depends on nothing but the two names, the subject and the date text, so the same
  // message written at the same second gets the same MSGID. That is what allows a fixed value in
  // the expected bytes above.
  EXPECT_EQ(MsgIdSerial("Mary Smith", "John Doe", "Test", "07 Apr 24  10:59:30"), "458ac031");
}

TEST_F(StoreReplyTest, HeaderFieldsAndControlLinesFollowTheConference) {
  OutboundHeader h = EchoHeader();
  h.OrigAddress = "1:100/5";
  ParseOrigin(h, 1, 100);
  h.DestAddress = "1:100/5";
  ParseDestination(h, 1, 100);
  h.KillSent = h.Hold = h.FileRequest = h.FileAttach = true;
  const std::string echo = "!N1." + std::to_string(kEchoConference);
  ASSERT_EQ(Store(echo, "Hi\r\n", h).status, StoreStatus::kStored);
  const store::MsgHeader stored = HeaderOf(echo);
  // In order: local, kill when sent, hold, file request and file attach. Local is set by the store
  // itself; the other four come from the header flags.
  EXPECT_EQ(stored.Attribute, 0x0100 | 0x0080 | 0x0200 | 0x0800 | 0x0010);
  EXPECT_EQ(stored.DestZone, 0);  // zones only for netmail
  EXPECT_EQ(stored.DestNet, 100);
  // Conference mail: PID and MSGID, no netmail lines.
  EXPECT_EQ(
      TextOf(echo).substr(0, 40),
      std::string("\x01PID: CP4.01P/1.20\r\n\x01MSGID: 1:100/5 ", 36) + TextOf(echo).substr(36, 4));
  EXPECT_EQ(TextOf(echo).find("INTL"), std::string::npos);

  // Through the zone gate: the header carries the gate, INTL the real destination.
  h.DestAddress = "2:200/7";
  ParseDestination(h, 1, 100);
  // With the gate the header is addressed to 1:2/2: the packet's zone, then the origin zone as net
  // and the destination zone as node. Both of the latter are 2 here, since the extra address in
  // zone 2 is the origin.
  h.ZoneGate = true;
  // Hold and FileRequest are still set from the first half of the test. Hold is why IMM must be
  // missing from the FLAGS line, and FileRequest is why FRQ is in it.
  h.Immediate = true;
  h.Direct = false;
  h.KillFileSent = true;
  const std::string net = "!N1." + std::to_string(kNetmailConference);
  ASSERT_EQ(Store(net, "Hi\r\n", h).status, StoreStatus::kStored);
  const store::MsgHeader gate = HeaderOf(net);
  EXPECT_EQ(gate.DestZone, 1);  // the packet's zone
  EXPECT_EQ(gate.DestNet, 2);   // the origin zone (the AKA in zone 2)
  EXPECT_EQ(gate.DestNode, 2);  // the destination zone
  const std::string text = TextOf(net);
  EXPECT_NE(text.find("\x01INTL 2:200/7 2:250/9\r\n"), std::string::npos);
  EXPECT_NE(text.find("\x01"
                      "FLAGS FRQ KFS\r\n"),
            std::string::npos);  // IMM not when held

  // No kludges for a conference that says so, and no kludges for QWK by default.
  store::ConferenceRec rec = packet.conferences.at(0);
  rec.PF |= store::pfNoKludges;
  packet.conferences.Put(0, rec);
  ASSERT_EQ(Store(echo, "Hi\r\n", EchoHeader()).status, StoreStatus::kStored);
  EXPECT_EQ(TextOf(echo), "Hi\r\n--- Via Caldin Pondra V4.01P\r\n");
}

TEST_F(StoreReplyTest, QwkTearLinesAndInternetLines) {
  packet.description.ReplyFormat = store::kPacketQwk;
  const std::string name = "!N1." + std::to_string(kEchoConference);
  ASSERT_EQ(Store(name, "Hi\r\n", EchoHeader()).status, StoreStatus::kStored);
  EXPECT_EQ(TextOf(name), "Hi\r\n * Caldin Pondra V4.01P\r\n");
  // The two settings work apart from each other: the first puts a line of three dashes above the
  // tear line, the second swaps its asterisk for the byte FE.
  config.Set(config::kTearLineDashes, 1);
  config.Set(config::kTearLineBlockMarker, 1);
  ASSERT_EQ(Store(name, "Hi\r\n", EchoHeader()).status, StoreStatus::kStored);
  EXPECT_EQ(TextOf(name), "Hi\r\n---\r\n \xFE Caldin Pondra V4.01P\r\n");
  config.Set(config::kSupportQwkKludgeLines, true);
  ASSERT_EQ(Store(name, "Hi\r\n", EchoHeader()).status, StoreStatus::kStored);
  // rfind with position 0 can match at the very start only, which makes this a test for the first
  // line of the text.
  EXPECT_EQ(TextOf(name).rfind("\x01PID: CP4.01P/1.20\r\n", 0), 0u);

  store::ConferenceRec rec = packet.conferences.at(0);
  rec.PF |= store::pfInternet;
  packet.conferences.Put(0, rec);
  OutboundHeader h = EchoHeader();
  // In an Internet conference the address goes into an INETDEST line that stands directly above
  // the body. PID is gone from the start, although kludge lines for QWK are still switched on from
  // the step before.
  h.DestAddress = "john@example.org";
  ASSERT_EQ(Store(name, "Hi\r\n", h).status, StoreStatus::kStored);
  EXPECT_EQ(TextOf(name).rfind("\x01INETDEST john@example.org\r\nHi\r\n", 0), 0u);
}

TEST_F(StoreReplyTest, CarbonCopiesFromTheTopOfTheText) {
  // Without MSGID lines, which hold a computed serial, the stored text can be compared as a whole.
  config.Set(config::kNoMsgIdKludges, 1);
  const std::string name = "!R7." + std::to_string(kEchoConference);
  // Copy lines count in either letter case and only at the top: the first blank line ends the
  // list, so the later "CC: not a copy" stays in the body.
  const StoreOutcome out =
      Store(name, "CC: Bob Smith\r\nbc: Carol\r\n\r\nCC: not a copy\r\nBody\r\n", EchoHeader());
  ASSERT_EQ(out.status, StoreStatus::kStored);
  ASSERT_EQ(out.files, (std::vector<std::string>{name, "!C0000.3", "!C0001.3"}));
  // The message itself names Bob but not Carol, whose copy is blind. Bob's copy does not name her
  // either; her own copy lists both of them.
  EXPECT_EQ(TextOf(name),
            "\x01PID: CP4.01P/1.20\r\n * Original to: John Doe\r\nCC: Bob Smith\r\n\r\n"
            "CC: not a copy\r\nBody\r\n--- Via Caldin Pondra V4.01P\r\n");
  EXPECT_EQ(HeaderOf("!C0000.3").To, "Bob Smith");
  EXPECT_EQ(HeaderOf("!C0001.3").To, "Carol");
  // A copy carries PID but no MSGID.
  EXPECT_EQ(TextOf("!C0000.3"),
            "\x01PID: CP4.01P/1.20\r\n * Original to: John Doe\r\ncc: Bob Smith\r\n\r\n"
            "CC: not a copy\r\nBody\r\n--- Via Caldin Pondra V4.01P\r\n");
  // The offset equals the length of the PID line, so the list of recipients has to begin right
  // below the control lines.
  EXPECT_EQ(TextOf("!C0001.3").find(" * Original to: John Doe\r\ncc: Bob Smith\r\ncc: Carol\r\n"),
            std::string("\x01PID: CP4.01P/1.20\r\n").size());
  // One for the message and one for each of the two copies.
  EXPECT_EQ(packet.description.ReplyCounter, 3);

  // Only blind copies: no " * Original to:" in the message, each copy names itself.
  const std::string second = "!R8." + std::to_string(kEchoConference);
  // The number in a copy's name runs on from the earlier call, giving 0002. No blank line is
  // needed to end the list; the first line that is not a copy line does so too.
  ASSERT_EQ(Store(second, "BC: Dan\r\nText\r\n", EchoHeader()).files,
            (std::vector<std::string>{second, "!C0002.3"}));
  EXPECT_EQ(TextOf(second).find("Original"), std::string::npos);
  EXPECT_NE(TextOf("!C0002.3").find(" * Original to: John Doe\r\ncc: Dan\r\nText\r\n"),
            std::string::npos);

  // A first line that is empty: no copies at all.
  const std::string third = "!R9." + std::to_string(kEchoConference);
  EXPECT_EQ(Store(third, "\r\nCC: Bob\r\n", EchoHeader()).files, std::vector<std::string>{third});
}

TEST_F(StoreReplyTest, NetmailCopiesAreLookedUpInTheNodelist) {
  OutboundHeader h = EchoHeader();
  h.OrigAddress = "1:100/5";
  h.DestAddress = "1:100/6";
  ParseOrigin(h, 1, 100);
  ParseDestination(h, 1, 100);
  const std::string name = "!N1." + std::to_string(kNetmailConference);
  CaptureFirstFrame();
  // Three ways to resolve a copy: Bob's address is looked up, Nobody is not found and gets a
  // notice but no file, and Eve brings her own address after the @, so she is accepted although
  // the lookup does not know her.
  const StoreOutcome out =
      Store(name, "CC: Bob Smith\r\nCC: Nobody\r\nCC: Eve @ 3:4/5\r\nBody\r\n", h);
  ASSERT_EQ(out.files, (std::vector<std::string>{name, "!C0000.7", "!C0001.7"}));
  EXPECT_TRUE(FrameShows("Nobody is not in the nodelist"));
  EXPECT_NE(TextOf(name).find(" * Original to: John Doe@1:100/6\r\nCC: Bob Smith@1:2/3\r\n"
                              "CC: Eve @ 3:4/5\r\nBody"),
            std::string::npos);
  const store::MsgHeader bob = HeaderOf("!C0000.7");
  EXPECT_EQ(bob.To, "Bob Smith");
  EXPECT_EQ(bob.DestNet, 2);
  EXPECT_EQ(bob.DestNode, 3);
  // No packet address lies in zone 3, so the origin stays 1:100/5. Compare the mail to zone 2,
  // which switches to 2:250/9.
  EXPECT_NE(TextOf("!C0001.7").find("\x01INTL 3:4/5 1:100/5\r\n"), std::string::npos);
  EXPECT_NE(TextOf("!C0001.7").find("cc: Bob Smith@1:2/3\r\ncc: Eve@3:4/5\r\n"), std::string::npos);
}

TEST_F(StoreReplyTest, HeldMessagesKeepTheirTextAsItIs) {
  // A marker set beforehand, to show that storing a held message leaves this text alone. The $ at
  // the start of the name is what makes the message held: no copies are split off and neither
  // signature nor tagline is added, though both are passed in.
  stolen.text = "pending";
  const std::string name = "$R7." + std::to_string(kEchoConference);
  StoreOutcome out = Store(name, "CC: Bob\r\nBody\r\n", EchoHeader(), "Mary", "A tagline");
  ASSERT_EQ(out.files, std::vector<std::string>{name});
  EXPECT_NE(TextOf(name).find("\r\nCC: Bob\r\nBody\r\n--- Via Caldin Pondra V4.01P\r\n"),
            std::string::npos);
  EXPECT_EQ(stolen.text, "pending");
  EXPECT_EQ(packet.description.ReplyCounter, 0);  // held files are not replies to pack
}

TEST_F(StoreReplyTest, SignatureThenTaglineWhenTheConferenceTakesThem) {
  config.Set(config::kNoMsgIdKludges, 1);
  const std::string name = "!R7." + std::to_string(kEchoConference);
  // @TF@ is replaced by the recipient's first name, John from "John Doe". The signature and the
  // tagline each get a blank line above them, and the tear line comes last.
  ASSERT_EQ(Store(name, "Body\r\n", EchoHeader(), "Mary", "Bye @TF@").status, StoreStatus::kStored);
  EXPECT_EQ(TextOf(name),
            "\x01PID: CP4.01P/1.20\r\nBody\r\n\r\nMary\r\n\r\n... Bye John\r\n"
            "--- Via Caldin Pondra V4.01P\r\n");
  ASSERT_EQ(Store(name, "Body\r\n", EchoHeader(), "", "Bye").status, StoreStatus::kStored);
  EXPECT_EQ(TextOf(name),
            "\x01PID: CP4.01P/1.20\r\nBody\r\n\r\n... Bye\r\n--- Via Caldin Pondra V4.01P\r\n");
}

TEST_F(StoreReplyTest, LongLinesSplitOnceAndMarkersDropped) {
  config.Set(config::kNoMsgIdKludges, 1);
  // Each tab becomes exactly two blanks, whatever its column: "a\tb" must come out as "a  b",
  // where a tab stop at every second column would give just one blank.
  config.Set(config::kExternalEditorTabsExpansion, 2);
  store::ConferenceRec rec = packet.conferences.at(0);
  rec.PF |= store::pfNoKludges;
  packet.conferences.Put(0, rec);
  const std::string name = "!R7." + std::to_string(kEchoConference);
  const std::string no_blanks(120, 'x');
  // 98 characters in all. The break falls after the blank in column 71, which stays at the end of
  // the first piece, while the blanks after "end" are dropped.
  const std::string words = std::string(70, 'a') + " " + std::string(20, 'b') + " end   ";
  // This line of 91 characters and the next, which holds an escape sequence, are both longer than
  // 79 but have to be stored unsplit.
  const std::string at_sign = std::string(90, 'c') + "@";
  const std::string escape = "\x1B[1m" + std::string(90, 'd');
  const std::string text = no_blanks + "\r\n" + words + "\r\n" + at_sign + "\r\n" + escape +
                           "\r\n[ End of Message ]\r\na\tb\r\n";
  ASSERT_EQ(Store(name, text, EchoHeader()).status, StoreStatus::kStored);
  // 120 characters at width 79: 79 and 41.
  EXPECT_EQ(TextOf(name), std::string(79, 'x') + "\r\n" + std::string(41, 'x') + "\r\n" +
                              std::string(70, 'a') + " \r\n" + std::string(20, 'b') + " end\r\n" +
                              at_sign + "\r\n" + escape + "\r\na  b\r\n" +
                              "--- Via Caldin Pondra V4.01P\r\n");
}

TEST_F(StoreReplyTest, OfflineConfigurationGoesToOfflineCfg) {
  OutboundHeader h = EchoHeader();
  h.ToName = "Pondra Config";
  // Capitals and outer blanks in the subject must not keep the message from being taken as a
  // configuration request.
  h.Subject = " PONDRA CONFIG ";
  const std::string name = "!N1." + std::to_string(kEchoConference);
  EXPECT_EQ(Store(name, "AREA 1 ON\r\n", h).status, StoreStatus::kOfflineConfigRefused);
  packet.description.OfflineConfigAllowed = true;
  EXPECT_EQ(Store(name, "AREA 1 ON\r\n", h).status, StoreStatus::kOfflineConfig);
  EXPECT_EQ(Store(name, "AREA 2 OFF", h).status, StoreStatus::kOfflineConfig);
  // "AREA 1 ON" was sent twice but appears once, so the refused call wrote nothing. The second
  // accepted text is appended, and its missing line ending is filled in.
  EXPECT_EQ(test::ReadText(work / "work" / "OFFLINE.CFG"), "AREA 1 ON\r\nAREA 2 OFF\r\n");
  EXPECT_FALSE(std::filesystem::exists(work / "work" / name));
}

TEST_F(StoreReplyTest, MissingTextAndFailedWrites) {
  // Store is not used here because it would create the text file first.
  OutboundContext ctx = Context();
  StoreRequest r;
  r.text_file = work / "work" / "NOPE.TXT";
  r.file_name = "!N1.3";
  CaptureFirstFrame();
  EXPECT_EQ(StoreReply(ctx, r).status, StoreStatus::kTextMissing);
  EXPECT_TRUE(FrameShows("The message text file is missing"));

  // The work directory gone: nothing stored, problem 44, the text file kept.
  test::WriteText(work / "start" / "EMAIL.TXT", "Body\r\n");
  // The text lies outside the work directory, so that it can still be read and the write alone
  // fails.
  r.text_file = work / "start" / "EMAIL.TXT";
  ctx.work_dir = work / "gone";
  ctx.services.problem = [this](int number, const std::string& t1, const std::string&) {
    problems.push_back(std::to_string(number) + ":" + t1);
  };
  const StoreOutcome out = StoreReply(ctx, r);
  EXPECT_EQ(out.status, StoreStatus::kWriteFailed);
  EXPECT_EQ(out.error, ENOENT);
  EXPECT_TRUE(out.files.empty());
  EXPECT_EQ(problems,
            std::vector<std::string>{std::to_string(session::problem::kStoredMessageWriteFailed) +
                                     ":" + std::to_string(ENOENT)});
  EXPECT_TRUE(std::filesystem::exists(work / "start" / "EMAIL.TXT"));
}

TEST_F(StoreReplyTest, EmptyAndControlCharacterFieldsAreStoredAsGiven) {
  OutboundHeader h;
  h.FromName = "";
  // The length is given as 10 bytes. The three leading control bytes and the last one are trimmed,
  // but 7F and FF are kept, and so is the rest of the escape sequence once its first byte is gone.
  h.ToName = std::string("\x01\x02\x1B[31m\x7F\xFF\x01", 10);
  // The subject field is 72 bytes wide, from offset 72 to the date at 144, so 71 characters are
  // the most that fit with a NUL behind them.
  h.Subject = std::string(71, 'S');
  const std::string name = "!N1." + std::to_string(kEchoConference);
  ASSERT_EQ(Store(name, "", h).status, StoreStatus::kStored);
  const store::MsgHeader stored = HeaderOf(name);
  EXPECT_EQ(stored.From, "");
  EXPECT_EQ(stored.To, "[31m\x7F\xFF");  // control bytes at its ends are trimmed like blanks
  EXPECT_EQ(stored.Subject, std::string(71, 'S'));
}

// A stored reply written while the process is killed is either complete or absent.
TEST_F(StoreReplyTest, KilledWhileWritingLeavesNoHalfFile) {
  // The text is made long so that a write takes some time and a kill has a chance to fall inside
  // it. It is written once, before any fork; a child that rewrote it could be killed halfway and
  // leave a cut text for the next round.
  std::string big;
  for (int i = 0; i < 3000; ++i)
    big += "A line of text that makes the message long, " + std::to_string(i) + "\r\n";
  test::WriteText(work / "work" / "EMAIL.TXT", big);
  // Each round waits for a new complete file, at most 2000 times 10 ms or 20 seconds, and then for
  // another 0 to 49 ms, 7 ms more per round, before the kill.
  for (int round = 0; round < 8; ++round) {
    const std::size_t before = StoredMessageFiles(work / "work").size();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      StoreRequest r;
      r.text_file = work / "work" / "EMAIL.TXT";
      r.header = EchoHeader();
      OutboundContext ctx = Context();
      // The child never leaves this loop by itself, so it cannot run on into the rest of the test.
      // Each pass asks for a fresh name, so finished messages pile up across the rounds.
      for (;;) {
        r.file_name = NextNewMessageName(work / "work", "3");
        StoreReply(ctx, r);
      }
    }
    // Killed a little after its first complete message of the round, at a different
    // point of a later write each round (however slow the machine is).
    for (int wait = 0; wait < 2000 && StoredMessageFiles(work / "work").size() <= before; ++wait) {
      ::usleep(10000);
    }
    ::usleep(static_cast<useconds_t>(round * 7000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
  }
  int complete = 0;
  for (const std::string& name : StoredMessageFiles(work / "work")) {
    const Bytes bytes = test::ReadBytes(work / "work" / name);
    ASSERT_GT(bytes.size(), 200u) << name;
    EXPECT_EQ(bytes.back(), 0) << name;
    // The tear line is 30 characters long with its line ending, and the NUL behind it is left out.
    // It is the last thing in the text, so finding it shows that the write got to the end. The
    // size check above keeps the iterator arithmetic inside the buffer.
    const std::string tail(bytes.end() - 31, bytes.end() - 1);
    EXPECT_EQ(tail, "--- Via Caldin Pondra V4.01P\r\n") << name;
    ++complete;
  }
  // Without this the test would also pass if no file had been written at all.
  EXPECT_GT(complete, 0);
}

}  // namespace
}  // namespace poread::outbound
