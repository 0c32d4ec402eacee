/*
 * Checks the readers of a packet's text control files: the control file with its conference
 * blocks, its stored checksum, the door's KEY = value lines, and the splitting of text into lines.
 * The parsers take bytes and fill a PacketDescription; ParsePcontrol also returns the conferences
 * and counts of what it passed over. Two tests read the same kControl text, so a line changed
 * there can alter the expected values in both.
 */
#include "intake/opp/packet_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace poread::intake {
namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

TEST(PcontrolCrc, IsTheReflectedCrc32WithoutFinalInversion) {
  // The usual CRC-32 of "123456789" is CBF43926; without the final inversion it is its
  // complement.
  EXPECT_EQ(PcontrolCrc(Bytes("123456789")), 0x340BC6D9u);
  // Empty input leaves the start value as it is.
  EXPECT_EQ(PcontrolCrc({}), 0xFFFFFFFFu);
}

// TOTALAREAS stands before the first FORUM because blocks ahead of it are dropped. Keywords appear
// in both letter cases, and the USERNAME value has extra blanks on both sides that must not reach
// the description.
constexpr std::string_view kControl =
    "; a comment\r\n"
    "# another\r\n"
    "sysop Jo Sysop\r\n"
    "USERNAME   Ann User  \r\n"
    "ALIAS Annie\r\n"
    "PACKETID TESTPKT\r\n"
    "BBSNAME The Test Board\r\n"
    "BBSPHONE 555-1234\r\n"
    "BBSLOCATION Somewhere\r\n"
    "BBSVERSION 15.2\r\n"
    "BBSID TBB\r\n"
    "DOORVERSION 4.01\r\n"
    "DOORID Test Door\r\n"
    "TIMEZONE EST\r\n"
    "FORWARD yes\r\n"
    "OFFLINECFG TRUE\r\n"
    "ADDRESS 1:234/56.7@fidonet\r\n"
    "ALTADDRESS 2:1/1\r\nALTADDRESS 2:1/2\r\nALTADDRESS 2:1/3\r\n"
    "ALTADDRESS 2:1/4\r\nALTADDRESS 2:1/5\r\nALTADDRESS 2:1/6\r\n"
    "AUTOBULLETIN WELCOME.BSV\r\n"
    "AUTOBULLETIN NEWS\r\n"
    "REPFORMAT OPP\r\n"
    "PKTFORMAT QWK\r\n"
    "PFILELIMITS 5 10\r\n"
    "FROBNICATE 1\r\n"
    "TOTALAREAS 4\r\n"
    "FORUM 10 Netmail\r\n"
    "  attribute NET private\r\n"
    "  MODERATOR Mod Erator\r\n"
    "ENDFORUM\r\n"
    "FORUM 2 General\r\n"
    "ECHOTAG FIDONET.SYSOPS.LONGNAME\r\n"
    "NETWORK fidonet\r\n"
    "ATTRIBUTE SELECTED ECHO USEALIAS INTERNET FAX\r\n"
    "endforum\r\n"
    "FORUM 3 Read only\r\n"
    "ATTRIBUTE READONLY ANONYMOUS USEREAL USENET BOGUS\r\n"
    "FORUM 4 Last one, no end\r\n"
    "ATTRIBUTE PUBLIC\r\n";

TEST(Pcontrol, ReadsEveryKeyword) {
  store::PacketDescription d;
  const PcontrolResult r = ParsePcontrol(Bytes(kControl), d);
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(d.SysopName, "Jo Sysop");
  EXPECT_EQ(d.UserName, "Ann User");
  EXPECT_EQ(d.UserNameUpper, "ANN USER");
  EXPECT_EQ(d.Alias, "Annie");
  EXPECT_EQ(d.PacketId, "TESTPKT");
  EXPECT_EQ(d.BbsName, "The Test Board");
  EXPECT_EQ(d.BbsPhone, "555-1234");
  EXPECT_EQ(d.BbsLocation, "Somewhere");
  EXPECT_EQ(d.BbsVersion, "15.2");
  EXPECT_EQ(d.BbsId, "TBB");
  EXPECT_EQ(d.DoorVersion, "4.01");
  EXPECT_EQ(d.DoorId, "Test Door");
  EXPECT_EQ(d.TimeZone, "EST");
  EXPECT_FALSE(d.ForwardingAllowed);  // "yes" is not "YES"
  EXPECT_TRUE(d.OfflineConfigAllowed);
  EXPECT_EQ(d.Address, (store::NetAddress{1, 234, 56, 7, "fidonet"}));
  ASSERT_EQ(d.AltAddresses.size(), 5u);  // the sixth is ignored
  EXPECT_EQ(d.AltAddresses[4], (store::NetAddress{2, 1, 5, 0, ""}));
  EXPECT_EQ(d.AutoBulletins, (std::vector<std::string>{"WELCOME.BSV", "NEWS"}));
  EXPECT_EQ(d.ReplyFormat, store::kPacketOpp);
  EXPECT_EQ(d.PacketType, store::kPacketQwk);
  EXPECT_EQ(d.UploadLimit, 5);
  EXPECT_EQ(d.FileRequestLimit, 10);
  EXPECT_EQ(d.NetmailConference, 10);
  // FAX among the attributes of conference 2 sets this, as NET in conference 10 sets the netmail
  // conference.
  EXPECT_EQ(d.FaxConference, 2);
  // FROBNICATE is the one counted; the attribute word BOGUS is not.
  EXPECT_EQ(r.unknown_keywords, 1);
  // FORUM 3 is closed by the FORUM 4 line, and FORUM 4 by the end of the text.
  EXPECT_EQ(r.unterminated_blocks, 2);
}

TEST(Pcontrol, ConferenceBlocks) {
  store::PacketDescription d;
  const PcontrolResult r = ParsePcontrol(Bytes(kControl), d);
  ASSERT_EQ(r.total_areas, 4);
  ASSERT_EQ(r.conferences.size(), 4u);

  const store::ConferenceRec& net = r.conferences[0];
  EXPECT_EQ(net.ConfNumber, 10);
  EXPECT_EQ(net.Title, "Netmail");
  EXPECT_EQ(net.PacketAttr, 5);
  EXPECT_EQ(net.AN, 5);
  EXPECT_EQ(net.Moderator, "Mod Erator");
  // Slots follow the order of the blocks from 2 on, so conference 10 gets 2 and conference 2 gets
  // 3.
  EXPECT_EQ(net.CounterSlot, 2);

  const store::ConferenceRec& gen = r.conferences[1];
  EXPECT_EQ(gen.ConfNumber, 2);
  // The echo tag goes in front of the title, cut to 18 characters, while EchoTag keeps it whole.
  EXPECT_EQ(gen.Title, "(FIDONET.SYSOPS.LON) General");
  EXPECT_EQ(gen.EchoTag, "FIDONET.SYSOPS.LONGNAME");
  EXPECT_EQ(gen.NetDomain, "fidonet");
  // One ATTRIBUTE line spreads over several fields: SELECTED goes here, ECHO gives the 32 in
  // PacketAttr, USEALIAS sets PA and INTERNET sets PF.
  EXPECT_EQ(gen.DoorSelected, 1);
  EXPECT_EQ(gen.PacketAttr, 32);
  EXPECT_EQ(gen.AN, 32);
  EXPECT_EQ(gen.PA, store::paAlias);
  EXPECT_EQ(gen.PF, store::pfInternet);
  EXPECT_EQ(gen.Moderator, "Jo Sysop");  // the sysop by default
  EXPECT_EQ(gen.CounterSlot, 3);

  const store::ConferenceRec& ro = r.conferences[2];
  EXPECT_EQ(ro.PacketAttr, 12);
  EXPECT_EQ(ro.PA, store::paEditable | store::paLoginName);
  EXPECT_EQ(ro.PF, store::pfUsenet);

  // Ended by the next FORUM line and by the end of the file: both kept.
  EXPECT_EQ(r.conferences[3].ConfNumber, 4);
  EXPECT_EQ(r.conferences[3].Title, "Last one, no end");
  EXPECT_EQ(r.conferences[3].AN, 8);
}

TEST(Pcontrol, ForwardYesInUpperCaseAllows) {
  for (const char* value : {"YES", "TRUE"}) {
    store::PacketDescription d;
    // Set to false first, so that a true afterwards has to come from the parser.
    d.ForwardingAllowed = false;
    ParsePcontrol(Bytes(std::string("forward ") + value + "\n"), d);
    EXPECT_TRUE(d.ForwardingAllowed) << value;
  }
}

TEST(Pcontrol, TheTableLimitsTheConferences) {
  store::PacketDescription d;
  // Blocks before TOTALAREAS have no table; blocks beyond its count do not fit.
  const PcontrolResult r = ParsePcontrol(
      Bytes("FORUM 1 Early\nENDFORUM\nTOTALAREAS 1\nFORUM 2 Kept\nENDFORUM\nFORUM 3 Extra\n"
            "ENDFORUM\nFORUM 99999 Too big\nENDFORUM\nFORUM abc Not a number\nENDFORUM\n"),
      d);
  ASSERT_EQ(r.conferences.size(), 1u);
  EXPECT_EQ(r.conferences[0].ConfNumber, 2);
  // Dropped are 1, which comes before the table, 3, which exceeds its count, and the two with
  // unusable numbers, 99999 and abc.
  EXPECT_EQ(r.dropped_blocks, 4);
}

TEST(Pcontrol, AnImpossibleTableStopsTheReading) {
  store::PacketDescription d;
  const PcontrolResult r =
      ParsePcontrol(Bytes("BBSNAME Before\nTOTALAREAS 9999999\nSYSOP After\n"), d);
  // Lines ahead of the impossible count keep their effect and SYSOP after it is not read, so an
  // incomplete result can still leave a partly filled description.
  EXPECT_FALSE(r.complete);
  EXPECT_EQ(d.BbsName, "Before");
  EXPECT_EQ(d.SysopName, "");
}

TEST(Pcontrol, LongLinesAndValuesAreCut) {
  store::PacketDescription d;
  ParsePcontrol(Bytes("USERNAME " + std::string(400, 'x') + "\nBBSNAME short\n"), d);
  // The value is cut to 35 characters, and the rest of the long line does not disturb the BBSNAME
  // line after it.
  EXPECT_EQ(d.UserName.size(), 35u);
  EXPECT_EQ(d.BbsName, "short");
}

TEST(Pcontrol, TitleTaggingIsAppliedWhenGiven) {
  store::PacketDescription d;
  const PcontrolResult r =
      ParsePcontrol(Bytes("TOTALAREAS 1\nFORUM 1 Local Chat\nENDFORUM\n"), d,
                    [](std::string_view t) { return "[" + std::string(t) + "]"; });
  ASSERT_EQ(r.conferences.size(), 1u);
  // The function passed as third argument rewrites the title; a call without it keeps titles such
  // as "Netmail" as written.
  EXPECT_EQ(r.conferences[0].Title, "[Local Chat]");
}

TEST(PcrcFile, DecidesWhetherTheControlFileIsRead) {
  test::ScratchDir dir;
  const auto control = Bytes("BBSNAME x\n");
  EXPECT_TRUE(PcrcMatches(dir.path(), control));  // absent: read

  const std::uint32_t crc = PcontrolCrc(control);
  // The value is stored low byte first in four bytes. Once the file exists, a different value or a
  // file of two bytes counts as no match.
  test::WriteBytes(dir / "pcrc.dat",
                   {static_cast<std::uint8_t>(crc), static_cast<std::uint8_t>(crc >> 8),
                    static_cast<std::uint8_t>(crc >> 16), static_cast<std::uint8_t>(crc >> 24)});
  EXPECT_TRUE(PcrcMatches(dir.path(), control));
  test::WriteBytes(dir / "pcrc.dat", {1, 2, 3, 4});
  EXPECT_FALSE(PcrcMatches(dir.path(), control));
  test::WriteBytes(dir / "pcrc.dat", {1, 2});
  EXPECT_FALSE(PcrcMatches(dir.path(), control));
}

TEST(DoorId, Keywords) {
  store::PacketDescription d;
  ParseDoorId(Bytes("DOOR = CALDIN_PONDRA 4\r\nVERSION = 4.01\r\nSYSTEM =  PCBoard 15\r\n"
                    "CONTROLTYPE = CP_FREQ 12  CP_FUPLOAD=7\r\nversion = lower case\r\n"),
              d);
  EXPECT_EQ(d.DoorId, "CALDIN_PONDRA 4");
  EXPECT_TRUE(d.OfflineConfigAllowed);
  // The last line has its key in lower case and is ignored; otherwise the version would read
  // "lower case".
  EXPECT_EQ(d.DoorVersion, "4.01");
  EXPECT_EQ(d.BbsId, "PCBoard 15");
  // Both forms on the CONTROLTYPE line are understood: a blank before the number, as here, and an
  // equals sign, as in CP_FUPLOAD=7.
  EXPECT_EQ(d.FileRequestLimit, 12);
  EXPECT_EQ(d.UploadLimit, 7);
}

TEST(DoorId, MixedCaseAndControlTypes) {
  struct Case {
    const char* text;
    bool mixed_case;
    std::vector<std::string> control_types;
  };
  // The value "yes" works in lower case and with blanks behind it, unlike FORWARD in the control
  // file. A CONTROLTYPE without a value adds nothing to the list.
  const Case cases[] = {
      {"DOOR = Synchronet\r\nCONTROLTYPE = ADD\r\nCONTROLTYPE = DROP\r\nCONTROLTYPE = YOURS\r\n"
       "MIXEDCASE = YES\r\n",
       true,
       {"ADD", "DROP", "YOURS"}},
      {"MIXEDCASE = yes  \r\nCONTROLTYPE = CP_FREQ 12\r\n", true, {"CP_FREQ 12"}},
      {"MIXEDCASE = NO\r\nCONTROLTYPE =\r\nCONTROLTYPE\r\n", false, {}},
      {"MIXEDCASE\r\nmixedcase = YES\r\n", false, {}},  // keys are matched in upper case
  };
  for (const Case& k : cases) {
    store::PacketDescription d;
    // Preset values must not survive the parse: without a valid line, MixedCase goes back to false
    // and the list is emptied.
    d.MixedCase = true;
    d.ControlTypes = {"left over"};
    ParseDoorId(Bytes(k.text), d);
    EXPECT_EQ(d.MixedCase, k.mixed_case) << k.text;
    EXPECT_EQ(d.ControlTypes, k.control_types) << k.text;
  }
  // A door that names more commands than a description keeps: the first 64, each cut.
  std::string many;
  // The 30 letters must be no fewer than kControlTypeCapacity, or the expected string below would
  // be longer than its input.
  for (int i = 0; i < 70; ++i) many += "CONTROLTYPE = " + std::string(30, 'A' + i % 26) + "\r\n";
  store::PacketDescription d;
  ParseDoorId(Bytes(many), d);
  ASSERT_EQ(d.ControlTypes.size(), store::kMaxControlTypes);
  EXPECT_EQ(d.ControlTypes[0], std::string(store::kControlTypeCapacity, 'A'));
}

TEST(DoorId, MissingFileLeavesUnknown) {
  test::ScratchDir dir;
  store::PacketDescription d;
  // False tells the caller that no file was read, yet the text fields can still be shown, since
  // they say UNKNOWN.
  EXPECT_FALSE(ReadDoorId(dir.path(), d));
  EXPECT_EQ(d.DoorId, "UNKNOWN");
  EXPECT_EQ(d.DoorVersion, "UNKNOWN");
  EXPECT_EQ(d.BbsId, "UNKNOWN");
  EXPECT_FALSE(d.OfflineConfigAllowed);
}

TEST(TextLines, LineEndsAndCtrlZ) {
  // CR LF counts as one line end, a lone CR or LF also ends a line, and the last line needs none.
  EXPECT_EQ(TextLines(Bytes("a\r\nb\nc\rd")), (std::vector<std::string>{"a", "b", "c", "d"}));
  // Ctrl-Z ends the text, so "b" is not returned. The literal is split because a hex escape takes
  // in all hex digits that follow, and b is one.
  EXPECT_EQ(TextLines(Bytes("a\n\x1A"
                            "b\n")),
            (std::vector<std::string>{"a"}));
  EXPECT_EQ(TextLines(Bytes("")), std::vector<std::string>{});
}

}  // namespace
}  // namespace poread::intake
