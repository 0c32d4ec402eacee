/*
 * Drives the reply header form from queued keys on a headless screen and checks both what it draws
 * and what it leaves in the OutboundHeader. A test fills a HeaderFormRequest, queues keys and
 * calls Run, which captures the first frame and then lets EditReplyHeader work through the keys.
 * The header is input and output at once: addresses and flags are set before the run and the
 * edited values are read after it. The last two tests call the form's helper functions directly,
 * without a screen.
 */
#include "outbound/compose/header_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outbound/outbound_fixture.h"
#include "platform/kit/keys.h"
#include "platform/text/text.h"
#include "store/conferences/conference_table.h"

namespace poread::outbound {
namespace {

namespace pf = platform;
using test_support::OutboundFixture;

// Fixed fields are recognised by this colour alone, so it has to differ from the colour of
// editable fields.
constexpr pf::Attr kProtectAttr = 0x07;

class HeaderFormTest : public OutboundFixture {
 protected:
  // Two addresses in different zones let a test see which one the form picks as origin: a reply to
  // 2:250/10 must leave from 2:250/1 and not from 1:100/5.
  HeaderFormTest() {
    hooks.colours.protect = kProtectAttr;
    packet.description.AltAddresses = {store::NetAddress{1, 100, 5, 0, ""},
                                       store::NetAddress{2, 250, 1, 0, ""}};
  }

  // The values are deliberately untidy: capitals to be put in proper case, three stacked reply
  // tokens, and a title with a description after the area name. The form should tidy them, so
  // expectations differ from what is set here.
  HeaderFormRequest Request(std::uint8_t attr, bool reply) const {
    HeaderFormRequest r;
    r.title = " Reply Mail (GENERAL) General ";
    r.initial_to = "JOHN SMITH";
    r.subject = "RE: Re: re:hello";
    r.packet_attr = attr;
    r.not_a_reply = !reply;
    r.default_from = "MARY ANN SMITH";
    r.send_to_name = "Mod Erator";
    return r;
  }

  // Runs the form with `keys`, keeping the frame shown while the first key was awaited.
  bool Run(const HeaderFormRequest& request, std::initializer_list<pf::Key> keys) {
    frame.clear();
    hk.backend().OnPoll([this](pf::HeadlessBackend& b) {
      if (frame.empty()) {
        frame = b.Frame();
        for (int r = 1; r <= b.FrameRows(); ++r) rows.push_back(b.RowText(r));
      }
    });
    // These keys go behind those already queued, so a test can push keys or text itself and pass
    // an empty list.
    hk.backend().PushKeys(keys);
    OutboundContext ctx = Context();
    return EditReplyHeader(ctx, hooks, request, header);
  }

  bool Shows(std::string_view text) const {
    for (const std::string& row : rows) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  }

  // The attribute of the value after `label` in the first frame.
  pf::Attr ValueAttr(std::string_view label) const {
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const std::size_t at = rows[r].find(label);
      if (at != std::string::npos) {
        return frame[r * pf::kScreenCols + at + label.size()].attr;
      }
    }
    // Records the failure and goes on; the 0 returned only satisfies the signature.
    ADD_FAILURE() << "no " << label;
    return 0;
  }

  HeaderFormHooks hooks;
  OutboundHeader header;
  std::vector<pf::Cell> frame;
  std::vector<std::string> rows;
};

TEST_F(HeaderFormTest, FieldsAndStartingValuesFollowTheConference) {
  struct Case {
    const char* what;
    std::uint8_t attr;
    std::uint16_t pa;
    std::uint8_t pf;
    bool fax;
    bool reply;
    // Must end with an F10 that the form accepts, since each case asserts that the run succeeds.
    std::vector<pf::Key> keys;
    const char* from;
    const char* subject;
    const char* orig;
    // True when the value after the label is drawn in the protect colour in the first frame.
    bool private_fixed;
    bool from_fixed;
    std::vector<std::string> shown;
    std::vector<std::string> hidden;
  };
  // A reply collapses its tokens, "RE: Re: re:hello" to "Re: hello", while other mail keeps the
  // subject as given. From is open only in the case with paEditable, and Private is fixed where
  // anPrivateOnly is set. The trailing blank in "NetMail Address : 2:250/1 " tells the origin from
  // the destination 2:250/10. The fax case ignores the request's subject: the first F10 is
  // refused, "555" lands in the empty number field and the second F10 is accepted.
  const Case cases[] = {
      {"echo reply",
       store::anEcho,
       0,
       0,
       false,
       true,
       {pf::kKeyF10},
       "Mary Ann Smith",
       "Re: hello",
       "1:100/5",
       false,
       true,
       {"Reply Mail (GENERAL)", "Subject         : Re: hello", "To Whom         : JOHN SMITH"},
       {"NetMail Address", "Internet Address", "General ", "Crash Mail"}},
      {"private only",
       store::anPrivateOnly,
       store::paEditable,
       0,
       false,
       false,
       {pf::kKeyF10},
       "Mary Ann Smith",
       "RE: Re: re:hello",
       "1:100/5",
       true,
       false,
       {"Private Mail    : NO"},
       {}},
      {"read only",
       store::anPrivateOnly | store::anPublicOnly,
       0,
       0,
       false,
       false,
       {pf::kKeyF10},
       "Mary Ann Smith",
       "RE: Re: re:hello",
       "1:100/5",
       true,
       true,
       {},
       {}},
      {"netmail reply across zones",
       store::anNet,
       0,
       0,
       false,
       true,
       {pf::kKeyF10},
       "Mary Ann Smith",
       "Re: hello",
       "2:250/1",
       false,
       true,
       {"NetMail Address : 2:250/1 ", "NetMail Address : 2:250/10", "Send to ZoneGate: NO",
        "Crash Mail      : NO", "File Transfer   : NOTHING", "Kill File/Sent  : NO",
        "Subject/File(s) : Re: hello"},
       {"Internet Address"}},
      {"internet",
       0,
       0,
       store::pfInternet,
       false,
       false,
       {pf::kKeyF10},
       "Mary Ann Smith",
       "RE: Re: re:hello",
       "1:100/5",
       false,
       true,
       {"Internet Address: 2:250/10"},
       {"NetMail Address"}},
      {"fax: the number starts empty and must be given",
       0,
       0,
       0,
       true,
       true,
       {pf::kKeyF10, '5', '5', '5', pf::kKeyF10},
       "Mary Ann Smith",
       "555",
       "1:100/5",
       false,
       true,
       {"Fax Phone Number: "},
       {"Subject "}},
      {"alias",
       0,
       store::paAlias,
       0,
       false,
       false,
       {pf::kKeyF10},
       "Mazza",
       "RE: Re: re:hello",
       "1:100/5",
       false,
       true,
       {"From Whom       : Mazza"},
       {}},
      {"login name wins over the alias",
       0,
       store::paAlias | store::paLoginName,
       0,
       false,
       false,
       {pf::kKeyF10},
       "Mary Ann Smith",
       "RE: Re: re:hello",
       "1:100/5",
       false,
       true,
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The form writes into the header, so each case starts from a new one; otherwise names and
    // addresses from the case before would count as starting values.
    header = OutboundHeader{};
    header.OrigAddress = "1:100/5";
    header.DestAddress = "2:250/10";
    // Without this the `hidden` checks would find labels drawn for an earlier case.
    rows.clear();
    HeaderFormRequest request = Request(c.attr, c.reply);
    request.pa = c.pa;
    request.pf = c.pf;
    request.fax_conference = c.fax;
    // Run takes an initializer_list, which cannot be made from a vector, so the keys are queued
    // here.
    for (pf::Key key : c.keys) hk.backend().PushKey(key);
    ASSERT_TRUE(Run(request, {}));
    EXPECT_EQ(header.FromName, c.from);
    EXPECT_EQ(header.ToName, "John Smith");
    EXPECT_EQ(header.Subject, c.subject);
    EXPECT_EQ(header.OrigAddress, c.orig);
    for (const std::string& text : c.shown) EXPECT_TRUE(Shows(text)) << text;
    for (const std::string& text : c.hidden) EXPECT_FALSE(Shows(text)) << text;
    // Compared as booleans so that a field that should be open but is drawn as fixed fails too.
    EXPECT_EQ(ValueAttr("Private Mail    : ") == kProtectAttr, c.private_fixed);
    EXPECT_EQ(ValueAttr("From Whom       : ") == kProtectAttr, c.from_fixed);
  }
}

TEST_F(HeaderFormTest, StripReplyTokenAndFieldLimits) {
  config.Set(config::kStripReplyToken, true);
  ASSERT_TRUE(Run(Request(0, true), {pf::kKeyF10}));
  EXPECT_EQ(header.Subject, "hello");

  // A QWK packet's 25-character fields: a reply to a subject of exactly 25 characters.
  config.Set(config::kStripReplyToken, false);
  packet.description.ReplyLimits = store::kQwkReplyLimits;
  HeaderFormRequest request = Request(0, true);
  request.subject = "ABCDEFGHIJKLMNOPQRSTUVWXY";
  request.initial_to = "JO\x01HN\x1b[2J SMITH";
  ASSERT_TRUE(Run(request, {pf::kKeyF10}));
  // The token counts towards the limit: "Re: " takes 4 of the 25 characters, leaving 21 letters, A
  // to U, and V to Y are cut.
  EXPECT_EQ(header.Subject, "Re: ABCDEFGHIJKLMNOPQRSTU");
  // Each control byte becomes a blank, so none can reach the screen or the stored header. The rest
  // of the sequence stays as ordinary text, and the J after the digit is lowered like any letter
  // inside a word.
  EXPECT_EQ(header.ToName, "Jo Hn [2j Smith");
}

// Missing fields keep the form open and put the cursor on them, in the order From, the
// origin address, To, the destination, Subject: what is typed next lands there.
TEST_F(HeaderFormTest, AcceptanceChecksLeadToTheMissingFields) {
  struct Case {
    const char* what;
    std::uint8_t attr;
    std::uint8_t pf;
    std::vector<std::string> typed;  // one text per refusal, in order
    // Pointers to members let one table name the header fields that the two typed texts must end
    // up in.
    std::string OutboundHeader::*field1;
    std::string OutboundHeader::*field2;
  };
  // Each case leaves exactly two required fields empty. The netmail and internet cases need no
  // clearing for their addresses, because a new header has none; the internet case also shows that
  // an empty origin is accepted there.
  const Case cases[] = {
      {"from, then to", 0, 0, {"ann", "bob"}, &OutboundHeader::FromName, &OutboundHeader::ToName},
      {"netmail origin, then destination",
       store::anNet,
       0,
       {"1:1/1", "2:2/2"},
       &OutboundHeader::OrigAddress,
       &OutboundHeader::DestAddress},
      {"internet address, then subject",
       0,
       store::pfInternet,
       {"a@b.c", "Hi"},
       &OutboundHeader::DestAddress,
       &OutboundHeader::Subject},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    header = OutboundHeader{};
    HeaderFormRequest request = Request(c.attr, false);
    // From has to be editable, or the text typed for it in the first case would have nowhere to
    // go.
    request.pa = store::paEditable;
    request.pf = c.pf;
    if (c.field1 == &OutboundHeader::FromName) {
      request.default_from.clear();
      request.initial_to.clear();
    }
    if (c.field2 == &OutboundHeader::Subject) request.subject.clear();
    // This F10 meets both gaps and is refused. Each text then fills one gap and is followed by
    // another F10, so of three presses two are refused and the third is accepted.
    hk.backend().PushKey(pf::kKeyF10);
    for (const std::string& text : c.typed) {
      hk.backend().PushText(text);
      hk.backend().PushKey(pf::kKeyF10);
    }
    // The bell count runs on across cases, so only the difference belongs to this run: one bell
    // per refusal.
    const int bells = hk.backend().Bells();
    ASSERT_TRUE(Run(request, {}));
    EXPECT_EQ(hk.backend().Bells() - bells, 2);
    // Names are put in proper case on acceptance ("ann" is typed, for example), so both sides are
    // raised to capitals to compare the letters alone.
    EXPECT_EQ(pf::AsciiUpper(header.*c.field1), pf::AsciiUpper(c.typed[0]));
    EXPECT_EQ(pf::AsciiUpper(header.*c.field2), pf::AsciiUpper(c.typed[1]));
  }
}

TEST_F(HeaderFormTest, CancelKeepsTheEdits) {
  HeaderFormRequest request = Request(0, false);
  // Tab moves from Short Message to To Whom, and Ctrl-Y empties the field so that the new name
  // does not mix with "JOHN SMITH".
  hk.backend().PushKeys({pf::kKeyTab, pf::kKeyCtrlY});
  hk.backend().PushText("ann lee");
  EXPECT_FALSE(Run(request, {pf::kKeyF3}));
  // Leaving with F3 returns false but still hands back the text as typed. The name stays in small
  // letters because proper case is applied only on acceptance.
  EXPECT_EQ(header.ToName, "ann lee");
  EXPECT_EQ(header.Subject, "RE: Re: re:hello");
}

TEST_F(HeaderFormTest, SysopIsRedirectedOnLeavingToWhomOrOnAccepting) {
  struct Case {
    std::uint8_t attr;
    bool allowed;
    const char* while_editing;
    const char* accepted;
  };
  // Outside netmail the name changes as soon as the cursor leaves the field. In netmail it stays
  // "sysop" until F10, and with redirection switched off it is merely put in proper case.
  const Case cases[] = {
      {0, true, "Mod Erator", "Mod Erator"},
      {store::anNet, true, "sysop", "Mod Erator"},
      {0, false, "sysop", "Sysop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.while_editing);
    hooks.sysop_redirect = c.allowed;
    header = OutboundHeader{};
    // The netmail case would be refused at F10 without both addresses.
    header.OrigAddress = header.DestAddress = "1:100/5";
    HeaderFormRequest request = Request(c.attr, false);
    // The trailing blank must not keep the name from being recognised.
    request.initial_to = "sysop ";
    std::string shown;
    hk.backend().OnPoll([&shown](pf::HeadlessBackend& b) {
      // With one key pending only F10 is left, so the tabs have been handled and the screen shows
      // To Whom after it was left. Run keeps just the first frame, which is too early for this
      // check, hence the separate handler.
      if (b.Pending() == 1) {
        for (int r = 1; r <= b.FrameRows(); ++r) shown += b.RowText(r) + "\n";
      }
    });
    // To Whom is the field after Short Message (the others are fixed or come later);
    // in netmail the origin address comes first.
    if (c.attr == store::anNet) hk.backend().PushKey(pf::kKeyTab);
    hk.backend().PushKeys({pf::kKeyTab, pf::kKeyTab, pf::kKeyF10});
    OutboundContext ctx = Context();
    ASSERT_TRUE(EditReplyHeader(ctx, hooks, request, header));
    EXPECT_NE(shown.find(std::string("To Whom         : ") + c.while_editing), std::string::npos)
        << shown;
    EXPECT_EQ(header.ToName, c.accepted);
  }
}

TEST_F(HeaderFormTest, PickListsFillAddresseeAndNetmailFlags) {
  // The entry is split on selection: "1:2/3" goes to the destination and "John Doe" to To Whom,
  // while the text from the comma on is dropped.
  test::WriteText(work / "prog" / "matrix.lis", "1:2/3 - John Doe, the sysop\r\n");
  test::WriteText(work / "prog" / "netflags.lis", "Crash Kill Mail File Request\r\n");
  header.OrigAddress = "1:100/5";
  // These two are set beforehand because the chosen flag entry does not name them: it must replace
  // the whole set of flags, not add to it.
  header.ZoneGate = true;
  header.Hold = true;
  HeaderFormRequest request = Request(store::anNet, false);
  request.initial_to.clear();
  // Short Message, origin, To Whom: F2 and the only entry; the cursor is then on
  // Private Mail, a flag field: F2 and the only entry again.
  ASSERT_TRUE(Run(request, {pf::kKeyTab, pf::kKeyTab, pf::kKeyF2, pf::kKeyEnter, pf::kKeyF2,
                            pf::kKeyEnter, pf::kKeyF10}));
  EXPECT_EQ(header.DestAddress, "1:2/3");
  EXPECT_EQ(header.ToName, "John Doe");
  EXPECT_TRUE(header.Crash);
  EXPECT_TRUE(header.KillSent);
  EXPECT_TRUE(header.FileRequest);
  EXPECT_FALSE(header.FileAttach);
  EXPECT_FALSE(header.ZoneGate);
  EXPECT_FALSE(header.Hold);
  EXPECT_FALSE(header.Private);
}

TEST_F(HeaderFormTest, PickListLeftOrMissingKeepsTheField) {
  HeaderFormRequest request = Request(0, false);
  // Short Message, To Whom: F2 finds no user.lis (the notice closes at a key).
  ASSERT_TRUE(Run(request, {pf::kKeyTab, pf::kKeyF2, pf::kKeyEsc, pf::kKeyF10}));
  EXPECT_EQ(header.ToName, "John Smith");
  EXPECT_TRUE(Shows("Reply Mail"));
}

TEST_F(HeaderFormTest, NodelistLookupFillsTheDestination) {
  std::string asked;
  // The name is copied into a string because a view might not outlive the call.
  hooks.lookup_node = [&asked](std::string_view name) -> std::optional<std::string> {
    asked = name;
    return std::string("2:250/10");
  };
  header.OrigAddress = "1:100/5";
  ASSERT_TRUE(
      Run(Request(store::anNet, false), {pf::kKeyTab, pf::kKeyTab, pf::kKeyAltF2, pf::kKeyF10}));
  // The hook gets the field as it stands in the form, still in capitals, since proper case comes
  // only at acceptance. The address it returns fills the empty destination; without one, F10 would
  // be refused in netmail.
  EXPECT_EQ(asked, "JOHN SMITH");
  EXPECT_EQ(header.DestAddress, "2:250/10");
}

TEST_F(HeaderFormTest, TooLittleMemoryShowsNoForm) {
  // The check comes before the form is drawn: 19999 is already too little, the notice takes the
  // single key, and the call returns false as a cancel does.
  hooks.free_memory = [] { return std::uint64_t{19999}; };
  EXPECT_FALSE(Run(Request(0, false), {pf::kKeyEnter}));
  EXPECT_TRUE(Shows("LOW MEMORY IN Create Header"));
  EXPECT_FALSE(Shows("Reply Mail"));
}

TEST(HeaderFormPieces, FileTransferSteps) {
  struct Case {
    FileTransfer from;
    int step;
    char letter;
    bool attach, request;
    FileTransfer to;
  };
  using FT = FileTransfer;
  // Stepping forward goes from nothing to attach to request and skips whatever the conference does
  // not allow: with attach off, nothing steps to request. A step of -1 from request lands on
  // nothing, not on attach, so the steps are not a plain ring in both directions. A letter selects
  // directly in either case, and is ignored when its transfer is not allowed.
  const Case cases[] = {
      {FT::kNothing, 1, 0, true, true, FT::kAttach},
      {FT::kAttach, 1, 0, true, true, FT::kRequest},
      {FT::kRequest, -1, 0, true, true, FT::kNothing},
      {FT::kNothing, 0, 'r', true, true, FT::kRequest},
      {FT::kNothing, 1, 0, false, true, FT::kRequest},
      {FT::kAttach, 1, 0, true, false, FT::kNothing},
      {FT::kNothing, 0, 'A', false, false, FT::kNothing},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StepFileTransfer(c.from, c.step, c.letter, c.attach, c.request), c.to)
        << static_cast<int>(c.from) << " " << c.step << " " << c.letter;
  }
}

TEST(HeaderFormPieces, NamesTitlesAddresseesAndFlags) {
  // A hyphen starts a new word but an apostrophe does not, and leading blanks are kept.
  EXPECT_EQ(ProperCase("  mARY-anne o'neil"), "  Mary-Anne O'neil");
  // The title is cut after the closing parenthesis; one without parentheses is kept whole.
  EXPECT_EQ(HeaderFormTitle(" Reply Mail (GENERAL) General "), " Reply Mail (GENERAL)");
  EXPECT_EQ(HeaderFormTitle("New Mail Chat"), "New Mail Chat");

  struct Split {
    const char* entry;
    const char* address;
    const char* name;
  };
  // The address runs to the first blank, so the colon in "2:250/10:" stays with it. A lone dash
  // before the name is skipped, and the name ends at a comma.
  const Split splits[] = {
      {"1:2/3 - John Doe, the sysop", "1:2/3", "John Doe"},
      {"joe@example.com Joe Bloggs", "joe@example.com", "Joe Bloggs"},
      {"2:250/10:  Ann", "2:250/10:", "Ann"},
      {"1:1/1", "1:1/1", ""},
  };
  for (const Split& s : splits) {
    const Addressee a = SplitAddressee(s.entry);
    EXPECT_EQ(a.address, s.address) << s.entry;
    EXPECT_EQ(a.name, s.name) << s.entry;
  }

  // "kill mail" sets kill_sent and leaves kill_file_sent alone; the next entry, with "KILL FILE",
  // sets the latter.
  NetmailFlags f = NetmailFlagsOf("crash kill mail file request");
  EXPECT_TRUE(f.crash && f.kill_sent);
  EXPECT_EQ(f.transfer, FileTransfer::kRequest);
  EXPECT_FALSE(f.zone_gate || f.hold || f.kill_file_sent || f.private_mail);
  f = NetmailFlagsOf("ZONE GATE PRIVATE FILE ATTACH FILE REQUEST KILL FILE");
  EXPECT_TRUE(f.zone_gate && f.private_mail && f.kill_file_sent);
  // Only one transfer can be held, so request wins when an entry names both.
  EXPECT_EQ(f.transfer, FileTransfer::kRequest);
  EXPECT_EQ(NetmailFlagsOf("FILE ATTACH").transfer, FileTransfer::kAttach);

  EXPECT_TRUE(IsSysopName("sysop  "));
  // Blanks are ignored at the end of the name but not at its start.
  EXPECT_FALSE(IsSysopName(" sysop"));
}

}  // namespace
}  // namespace poread::outbound
