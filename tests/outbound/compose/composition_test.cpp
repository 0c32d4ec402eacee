/*
 * Drives the message-writing flows from the header form to the stored file on a headless screen:
 * replying, new mail, changing a stored message, printing, filing and forwarding. Run feeds queued
 * keys to a flow and gathers the frames, while callbacks on env take the place of the editor and
 * the conference list and record what they were given. Results are read back from the work
 * directory, where the file name tells the state, kind, number and conference of a message. Keys
 * must be queued in the order the flow asks for them, and none may be left over.
 */
#include "outbound/compose/composition.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "outbound/outbound_fixture.h"
#include "outbound/replies/reply_files.h"
#include "outbound/replies/stored_reply_reader.h"
#include "platform/kit/keys.h"

namespace poread::outbound {
namespace {

namespace fs = std::filesystem;
namespace pf = platform;
using test_support::kEchoConference;
using test_support::kNetmailConference;
using test_support::OutboundFixture;

class CompositionTest : public OutboundFixture {
 protected:
  // ctx and env start empty and are filled here once the config values are set; env is built from
  // *ctx, so ctx has to come first.
  CompositionTest() {
    config.Set(config::kSignatureOrFileName, "");
    config.Set(config::kTagLineOrFileName, "");
    // A value starting with "@" names a list; this one is used as it stands.
    config.Set(config::kReplyHeader, "So @AN@ wrote:");
    ctx.emplace(Context());
    ctx->services.problem = [this](int number, const std::string&, const std::string&) {
      problems.push_back(number);
    };
    env.emplace(*ctx);
    // Takes the editor's place: it notes the text the file held on opening, or an empty string
    // when there is no file, and writes that text back with typed after it. Editing therefore uses
    // up no keys, while the forms and the menu still do.
    env->edit_text = [this](const config::MessageTextRequest& request) {
      const std::string before = fs::exists(request.file) ? test::ReadText(request.file) : "";
      texts.push_back(before);
      test::WriteText(request.file, before + typed);
      return true;
    };
    env->choose_conference = [this](std::int16_t current) {
      list_started_on = current;
      return chosen;
    };
    env->menu_files = {fs::path(POREAD_SOURCE_DIR) / "data" / "CPMENU.LIB"};
  }

  // The upper-case sender, the RE: in the subject and the closing marker line are there to be
  // changed by the flows: a reply goes to "John Smith" with the subject "Re: hello", and the
  // marker is not quoted.
  AnsweredMessage Message() const {
    AnsweredMessage m;
    m.conference = kEchoConference;
    m.number = 12;
    m.from = "JOHN SMITH";
    m.to = "Mary Ann Smith";
    m.subject = "RE: hello";
    m.header.OrigZone = 1;
    m.header.OrigNet = 2;
    m.header.OrigNode = 3;
    m.lines = {"Hello there.", "Second line.", "[ End of Message ]"};
    return m;
  }

  fs::path Work() const { return work / "work"; }
  std::string Text(const std::string& name) const { return test::ReadText(Work() / name); }
  std::vector<std::string> Stored() const { return StoredMessageFiles(Work()); }

  // Runs `flow` with `keys`, keeping the text of every frame shown.
  template <typename Flow>
  void Run(std::initializer_list<pf::Key> keys, Flow flow) {
    screens.clear();
    hk.backend().OnPoll([this](pf::HeadlessBackend& b) {
      // Frames are appended, not replaced, so a form or notice that a later key closed can still
      // be found.
      std::string all;
      for (int r = 1; r <= b.FrameRows(); ++r) all += b.RowText(r) + "\n";
      screens += all;
    });
    for (const pf::Key key : keys) hk.backend().PushKey(key);
    flow(*env);
    // A key left over means the flow ended sooner than the test expected.
    EXPECT_EQ(hk.backend().Pending(), 0u) << screens;
    EXPECT_FALSE(fs::exists(Work() / "EMAIL.TXT"));
  }
  bool Showed(std::string_view text) const { return screens.find(text) != std::string::npos; }

  std::optional<OutboundContext> ctx;
  std::optional<CompositionEnv> env;
  std::string typed = "My answer.\r\n";
  std::vector<std::string> texts;
  std::optional<std::int16_t> chosen;
  std::int16_t list_started_on = -1;
  std::vector<int> problems;
  std::string screens;
};

TEST_F(CompositionTest, StoredNamesAndHeadersOfEveryFlow) {
  chosen = kNetmailConference;
  struct Case {
    const char* what;
    std::function<void(CompositionEnv&)> flow;
    pf::Key action;
    const char* name;
    const char* to;
    const char* subject;
    std::uint16_t reply_to;
  };
  const AnsweredMessage m = Message();
  NewMessagePreset preset;
  preset.to = "all";
  preset.subject = "Hi";
  // The name begins with "!" or, for a held message, "$", then a letter for the kind, a number and
  // the conference after the dot. Replies carry the number of the answered message, so "!R12.3"
  // answers message 12 in conference 3. New messages count up from 1, and the held one starts
  // again at 1.
  const Case cases[] = {
      {"R", [&](CompositionEnv& e) { ReplyToMessage(e, ReplyKind::kReply, m); }, 's', "!R12.3",
       "John Smith", "Re: hello", 12},
      // Held first: the question about an existing reply looks at the stored name only.
      {"O, held", [&](CompositionEnv& e) { ReplyToMessage(e, ReplyKind::kToRecipient, m); }, 'h',
       "$R12.7", "Mary Ann Smith", "Re: hello", 12},
      {"X into netmail", [&](CompositionEnv& e) { ReplyToMessage(e, ReplyKind::kElsewhere, m); },
       's', "!F12.7", "John Smith", "Re: hello", 12},
      {"new", [&](CompositionEnv& e) { WriteNewMessage(e, kEchoConference, preset); }, 's', "!N1.3",
       "All", "Hi", 0},
      {"another new", [&](CompositionEnv& e) { WriteNewMessage(e, kEchoConference, preset); }, 's',
       "!N2.3", "All", "Hi", 0},
      {"held new", [&](CompositionEnv& e) { WriteNewMessage(e, kEchoConference, preset); }, 'h',
       "$N1.3", "All", "Hi", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run({pf::kKeyF10, c.action}, c.flow);
    ASSERT_TRUE(fs::exists(Work() / c.name)) << screens;
    const std::optional<StoredReply> stored = ReadStoredReply(Work() / c.name);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->header.From, "Mary Ann Smith");
    EXPECT_EQ(stored->header.To, c.to);
    EXPECT_EQ(stored->header.Subject, c.subject);
    EXPECT_EQ(stored->header.ReplyTo, c.reply_to);
    EXPECT_NE(Text(c.name).find("My answer."), std::string::npos);
  }
  EXPECT_EQ(list_started_on, kEchoConference);
  EXPECT_EQ(Stored(),
            (std::vector<std::string>{"!F12.7", "!N1.3", "!N2.3", "!R12.3", "$N1.3", "$R12.7"}));
  // Held messages are not counted: six files less "$N1.3" and "$R12.7" leave four.
  EXPECT_EQ(packet.description.ReplyCounter, 4);
}

TEST_F(CompositionTest, ReplyTextStartsWithTheHeaderLineAndTheQuote) {
  Run({pf::kKeyF10, 's'},
      [&](CompositionEnv& e) { ReplyToMessage(e, ReplyKind::kReply, Message()); });
  ASSERT_EQ(texts.size(), 1u);
  // @AN@ became the sender's name as it stands in the message, and the quote mark is made of the
  // initials, JOHN SMITH giving JS. The closing marker line is left out.
  EXPECT_EQ(texts[0], "So JOHN SMITH wrote:\r\n JS> Hello there.\r\n JS> Second line.\r\n");
  EXPECT_NE(Text("!R12.3").find(" JS> Second line.\r\nMy answer.\r\n"), std::string::npos);
}

TEST_F(CompositionTest, AStartTextReplacesTheQuote) {
  test::WriteText(Work() / "Pbuffer.txt", " JS> Picked line.\r\n");
  // The text of the given file goes to the editor as it is, with no header line and no quote of
  // the message before it.
  Run({pf::kKeyF10, 's'}, [&](CompositionEnv& e) {
    ReplyToMessage(e, ReplyKind::kReply, Message(), fs::absolute(Work() / "Pbuffer.txt"));
  });
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], " JS> Picked line.\r\n");

  // An import file that is not there: a notice, and nothing is written (the reply is
  // started again over the one just stored).
  Run({'y', pf::kKeyF10, pf::kKeyEsc}, [&](CompositionEnv& e) {
    ReplyToMessage(e, ReplyKind::kReply, Message(), Work() / "gone.txt");
  });
  EXPECT_TRUE(Showed("The import file")) << screens;
  EXPECT_EQ(texts.size(), 1u);
}

TEST_F(CompositionTest, ReplyingAgainAsksWhetherToStartAgain) {
  Run({pf::kKeyF10, 's'},
      [&](CompositionEnv& e) { ReplyToMessage(e, ReplyKind::kReply, Message()); });
  const std::string first = Text("!R12.3");
  struct Case {
    std::vector<pf::Key> keys;
    const char* title;  // the form shown after the answer
    bool quoted_again;  // the editor starts from a fresh quote, not the stored text
    bool changed;
  };
  // Esc leaves the stored reply alone and no form is expected. After 'n' the editor gets the
  // stored text, so the file holds both "My answer." and "Again."; after 'y' it gets a fresh
  // header line and quote, so "My answer." is gone. Each round starts from the file the one before
  // it left.
  const Case cases[] = {
      {{pf::kKeyEsc}, "", false, false},
      {{'n', pf::kKeyF10, 's'}, "Modify Mail", false, true},
      {{'y', pf::kKeyF10, 's'}, "Reply Mail", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    texts.clear();
    typed = "Again.\r\n";
    const std::string before = Text("!R12.3");
    // Run takes an initializer list, which cannot be made from a vector, so the keys are queued
    // beforehand and Run gets none.
    for (pf::Key key : c.keys) hk.backend().PushKey(key);
    Run({}, [&](CompositionEnv& e) { ReplyToMessage(e, ReplyKind::kReply, Message()); });
    EXPECT_TRUE(Showed("You already replied to this message."));
    if (*c.title != '\0') {
      EXPECT_TRUE(Showed(c.title));
    }
    EXPECT_EQ(Stored(), std::vector<std::string>{"!R12.3"});
    const std::string after = Text("!R12.3");
    EXPECT_EQ(after != before, c.changed);
    if (c.changed) {
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_TRUE(texts[0].starts_with("So JOHN SMITH wrote:"));
      EXPECT_EQ(texts[0].find("My answer.") == std::string::npos, c.quoted_again);
      EXPECT_NE(after.find("Again."), std::string::npos);
    }
  }
  // Changing kept the first text and added to it once.
  EXPECT_NE(first.find("My answer."), std::string::npos);
}

TEST_F(CompositionTest, ChangingAStoredReplyKeepsItsNameAndHold) {
  Run({pf::kKeyF10, 'h'},
      [&](CompositionEnv& e) { ReplyToMessage(e, ReplyKind::kReply, Message()); });
  ASSERT_EQ(Stored(), std::vector<std::string>{"$R12.3"});
  typed = "Changed.\r\n";
  // Saving with 's' does not lift the hold: the reply keeps its "$" name.
  Run({pf::kKeyF10, 's'}, [&](CompositionEnv& e) { ModifyStoredReply(e, "$R12.3"); });
  EXPECT_TRUE(Showed("Modify Mail"));
  EXPECT_EQ(Stored(), std::vector<std::string>{"$R12.3"});
  const std::string changed = Text("$R12.3");
  EXPECT_NE(changed.find("My answer.\r\nChanged.\r\n"), std::string::npos);

  // Abandoning a change leaves the stored reply as it was.
  Run({pf::kKeyF10, 'a'}, [&](CompositionEnv& e) { ModifyStoredReply(e, "$R12.3"); });
  // The editor had already added another "Changed." to its own file, so equal text shows that an
  // abandoned edit never reaches the stored one.
  EXPECT_EQ(Text("$R12.3"), changed);

  // Holding a stored reply moves it to the held name.
  Run({pf::kKeyF10, 's'}, [&](CompositionEnv& e) {
    WriteNewMessage(e, kEchoConference, {"a", "b", "", "", ""});
  });
  Run({pf::kKeyF10, 'h'}, [&](CompositionEnv& e) { ModifyStoredReply(e, "!N1.3"); });
  EXPECT_EQ(Stored(), (std::vector<std::string>{"$N1.3", "$R12.3"}));

  Run({pf::kKeyEsc}, [&](CompositionEnv& e) { ModifyStoredReply(e, "!R99.3"); });
  EXPECT_TRUE(Showed("Error Finding Message File !R99.3"));
}

TEST_F(CompositionTest, RefusalsBeforeTheForm) {
  // A read-only conference takes nothing from a user.
  store::ConferenceRec rec;
  packet.conferences.Get(0, rec);
  rec.PacketAttr = store::anPrivateOnly | store::anPublicOnly;
  packet.conferences.Put(0, rec);
  Run({pf::kKeyEsc}, [&](CompositionEnv& e) { WriteNewMessage(e, kEchoConference); });
  EXPECT_TRUE(Showed("This conference is read only"));
  EXPECT_TRUE(Stored().empty());
  // ... but does from the sysop, publicly.
  packet.description.IsSysop = true;
  Run({pf::kKeyF10, 's'}, [&](CompositionEnv& e) {
    WriteNewMessage(e, kEchoConference, {"all", "Rules", "", "", ""});
  });
  ASSERT_EQ(Stored(), std::vector<std::string>{"!N1.3"});
  // Bit 0 of the attribute marks a private message, so a zero shows that the sysop's post is
  // public.
  EXPECT_EQ(ReadStoredReply(Work() / "!N1.3")->header.Attribute & 1, 0);

  // The door's reply limit.
  packet.description.MaxReplies = 1;
  Run({pf::kKeyEsc}, [&](CompositionEnv& e) { ReplyToMessage(e, ReplyKind::kReply, Message()); });
  EXPECT_TRUE(Showed("Sorry, You can not enter any more messages."));
  EXPECT_EQ(Stored().size(), 1u);
}

TEST_F(CompositionTest, AConferenceNoLongerInThePacket) {
  Run({pf::kKeyF10, 's'}, [&](CompositionEnv& e) {
    // The form title shows "Mail Forum" for this conference, while the file name still carries its
    // number, 42.
    WriteNewMessage(e, 42, {"all", "Hi", "", "", ""});
  });
  EXPECT_TRUE(Showed("New Mail Mail Forum"));
  EXPECT_EQ(Stored(), std::vector<std::string>{"!N1.42"});
  Run({pf::kKeyF10, 's'}, [&](CompositionEnv& e) { ModifyStoredReply(e, "!N1.42"); });
  EXPECT_TRUE(Showed("Modify Mail Mail Forum"));
}

// A store that cannot write (here the name is taken by a directory) reports the problem,
// keeps the text and offers the menu again: the message can still be held.
TEST_F(CompositionTest, AFailedStoreKeepsTheText) {
  // A directory with something in it cannot be taken away by a plain remove or replaced by
  // renaming a file over it, so storing under this name is bound to fail.
  fs::create_directories(Work() / "!N1.3" / "in-the-way");
  std::vector<std::string> viewed;
  env->view = [&viewed](const std::vector<std::string>& lines, std::string_view) {
    viewed = lines;
  };
  // F10 accepts the form, 's' fails with problem 44, 'v' shows the text and 'h' stores it as
  // "$N1.3", a name the directory does not block.
  Run({pf::kKeyF10, 's', 'v', 'h'}, [&](CompositionEnv& e) {
    WriteNewMessage(e, kEchoConference, {"all", "Hi", "", "", ""});
  });
  EXPECT_EQ(problems, std::vector<int>{44});
  ASSERT_GE(viewed.size(), 5u);
  EXPECT_EQ(viewed[0], "FROM:    Mary Ann Smith");
  EXPECT_EQ(viewed[4], "My answer.");
  EXPECT_NE(Text("$N1.3").find("My answer."), std::string::npos);
}

TEST_F(CompositionTest, StoredMessagesAreOfferedToTheSelectedConferences) {
  store::ConferenceRec rec;
  packet.conferences.Get(1, rec);
  // Being selected makes a conference a candidate for a copy; the 'y' below answers the question
  // for netmail.
  rec.ReaderSelected = 1;
  packet.conferences.Put(1, rec);
  Run({pf::kKeyF10, 's', 'y'},
      [&](CompositionEnv& e) { ReplyToMessage(e, ReplyKind::kReply, Message()); });
  EXPECT_TRUE(Showed("Post a copy of this message in Netmail too?"));
  EXPECT_EQ(Stored(), (std::vector<std::string>{"!N1.7", "!R12.3"}));
  // The copy is the same bytes under a name of its own, numbered as a new message instead of
  // keeping the R12, and it adds to the reply counter as well.
  EXPECT_EQ(test::ReadBytes(Work() / "!N1.7"), test::ReadBytes(Work() / "!R12.3"));
  EXPECT_EQ(packet.description.ReplyCounter, 2);
}

// "Print it" sends the header block and the text to the printer port (here a file), and
// "File it" files them into the cabinet asked for; the menu stays and nothing is stored.
TEST_F(CompositionTest, PrintAndFileWriteTheMessage) {
  const fs::path printer = work / "printer.txt";
  const fs::path cabinet = work / "keep.cab";
  config.Set(config::kPrinterPort, printer.string());
  config.Set(config::kMinimizePromptDelays, true);
  output::PrintContext printing(hk.kit(), config, language);
  printing.packet = &packet;
  printing.files = files;
  std::string last_cabinet = cabinet.string();
  output::CabinetContext filing(hk.kit(), config, language, last_cabinet);
  filing.packet = &packet;
  filing.files = files;
  filing.escape_pressed = [] { return false; };
  // env only points at the two contexts, so they have to stay alive through the Run below.
  env->printing = &printing;
  env->cabinet = &filing;
  // The printout looks for Escape between its lines, so the keys after it wait.
  hk.backend().PushKeys({pf::kKeyF10, 'p'});
  hk.backend().PushIdle(20);
  // Enter accepts the cabinet name offered from last_cabinet, and 'a' leaves the menu without
  // storing.
  Run({'f', pf::kKeyEnter, 'a'}, [&](CompositionEnv& e) {
    WriteNewMessage(e, kEchoConference, {"all", "Hi", "", "", ""});
  });
  EXPECT_TRUE(Stored().empty());
  for (const fs::path& out : {printer, cabinet}) {
    ASSERT_TRUE(fs::exists(out)) << out << screens;
    const std::string written = test::ReadText(out);
    EXPECT_NE(written.find("FORUM:   General"), std::string::npos) << written;
    EXPECT_NE(written.find("FROM:    Mary Ann Smith\r\nTO:      All\r\nSUBJECT: Hi\r\n\r\n"
                           "My answer.\r\n"),
              std::string::npos)
        << written;
  }
}

// Forwarding: the source is message 12 of the echo conference, with its control line,
// tear line and origin line.
class ForwardTest : public CompositionTest {
 protected:
  // The flag is added with |= so that the record's other flags stay. The echo tag is what turns up
  // in the FORUM line of kBlock.
  ForwardTest() {
    store::ConferenceRec rec;
    packet.conferences.Get(0, rec);
    rec.PF |= store::pfForwarding;
    rec.EchoTag = "GENERAL";
    packet.conferences.Put(0, rec);
  }

  AnsweredMessage Source() const {
    // A \x escape takes in the hex digits that follow it and stops at 01 here because M is not
    // one. The control line is dropped from a forwarded copy, and the tear and origin lines become
    // "-!-" and " ! Origin", so they no longer read as those of the new message.
    AnsweredMessage m = Message();
    m.lines = {"\x01MSGID: 1:2/3 00000001", "Hello there.", "--- Tosser 1.0",
               " * Origin: Far away (1:2/3)", "[ End of Message ]"};
    return m;
  }

  // The keys of the header form: the recipient typed, then accepted. The netmail form has
  // the sender's address before the recipient.
  static std::vector<pf::Key> FormKeys(bool netmail = false) {
    std::vector<pf::Key> keys{pf::kKeyEnter, 'A', 'l', 'l', pf::kKeyF10};
    if (netmail) keys.insert(keys.begin(), pf::kKeyEnter);
    return keys;
  }

  void Forward(std::vector<pf::Key> keys) {
    for (const pf::Key key : keys) hk.backend().PushKey(key);
    Run({}, [&](CompositionEnv& e) { ForwardMessage(e, Source()); });
  }

  static constexpr const char* kBlock =
      "* Original: FROM..... JOHN SMITH (1:2/3)\r\n"
      "* Original: TO....... Mary Ann Smith\r\n"
      "* Original: FORUM.... GENERAL\r\n"
      "* Forwarded by Caldin Pondra \r\n";
};

TEST_F(ForwardTest, RefusedUnlessThePacketAndTheConferenceAllowIt) {
  struct Case {
    bool packet_allows;
    bool conference_allows;
  };
  // Each round grants just one of the two permissions, so both are needed. chosen is set so that
  // the list would give an answer if asked, and list_started_on still at -1 shows that the check
  // comes before the list.
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    problems.clear();
    packet.description.ForwardingAllowed = c.packet_allows;
    store::ConferenceRec rec;
    packet.conferences.Get(0, rec);
    rec.PF = c.conference_allows ? store::pfForwarding : 0;
    packet.conferences.Put(0, rec);
    chosen = kEchoConference;
    list_started_on = -1;
    Forward({});
    EXPECT_EQ(problems, std::vector<int>{57});
    EXPECT_EQ(list_started_on, -1);
    EXPECT_TRUE(Stored().empty());
  }
}

TEST_F(ForwardTest, WithoutCommentsTheCopyIsStoredAtOnce) {
  chosen = kEchoConference;
  std::vector<pf::Key> keys = FormKeys();
  keys.push_back('n');
  Forward(keys);
  EXPECT_EQ(list_started_on, kEchoConference);
  EXPECT_TRUE(Showed("Forward Mail"));
  EXPECT_TRUE(Showed("Do you wish to add/edit your own comments?"));
  EXPECT_TRUE(Showed("Message Forwarded to Area # 3"));
  EXPECT_TRUE(texts.empty());  // no editor
  ASSERT_EQ(Stored(), std::vector<std::string>{"!N1.3"});
  const std::optional<StoredReply> stored = ReadStoredReply(Work() / "!N1.3");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->header.To, "All");
  // Forwarding keeps the subject as it was, unlike a reply, which turns "RE:" into "Re:".
  EXPECT_EQ(stored->header.Subject, "RE: hello");
  EXPECT_NE(Text("!N1.3").find(std::string(kBlock) + "\r\n"
                                                     "Hello there.\r\n"
                                                     "-!- Tosser 1.0\r\n"
                                                     " ! Origin: Far away (1:2/3)\r\n"),
            std::string::npos)
      << Text("!N1.3");
  EXPECT_EQ(packet.description.ReplyCounter, 1);
}

TEST_F(ForwardTest, WithCommentsTheEditorAndTheMenuFollow) {
  chosen = kNetmailConference;
  std::vector<pf::Key> keys = FormKeys(true);
  keys.insert(keys.end(), {'y', 'h'});
  Forward(keys);
  EXPECT_TRUE(Showed("Matrix Forward Mail"));
  ASSERT_EQ(texts.size(), 1u) << screens;
  // The text is compared whole, which shows that the control line and the closing marker are left
  // out. What is typed in the editor lands below the last line.
  EXPECT_EQ(texts[0], std::string(kBlock) +
                          "* Additional Comments by Mary Ann Smith (1:100/5)\r\n"
                          "\r\n"
                          "Hello there.\r\n"
                          "-!- Tosser 1.0\r\n"
                          " ! Origin: Far away (1:2/3)\r\n"
                          "\r\n"
                          "-- Comments from Mary Ann Smith --\r\n");
  // Held from the menu; addressed to the original's sender.
  ASSERT_EQ(Stored(), std::vector<std::string>{"$N1.7"});
  const std::optional<StoredReply> stored = ReadStoredReply(Work() / "$N1.7");
  ASSERT_TRUE(stored);
  // The keys typed only the name All; the net and node are those of the original's 1:2/3.
  EXPECT_EQ(stored->header.DestNet, 2);
  EXPECT_EQ(stored->header.DestNode, 3);
  EXPECT_NE(Text("$N1.7").find("My answer."), std::string::npos);

  // Escape at the question ends it with nothing stored.
  keys = FormKeys(true);
  keys.push_back(pf::kKeyEsc);
  Forward(keys);
  EXPECT_EQ(Stored(), std::vector<std::string>{"$N1.7"});
}

TEST_F(ForwardTest, ALargeMessageIsCopiedWhole) {
  chosen = kEchoConference;
  AnsweredMessage big = Source();
  big.lines.clear();
  // Each line counts 81 bytes with its line end: 864 lines make 69984, still under 70000, so the
  // loop adds one more and stops at 865 lines, or 70065 bytes. That is past 65535, the most a
  // 16-bit size can hold.
  const std::string line(79, 'x');
  while (big.lines.size() * (line.size() + 2) < 70000) big.lines.push_back(line);
  std::vector<pf::Key> keys = FormKeys();
  keys.push_back('n');
  for (const pf::Key key : keys) hk.backend().PushKey(key);
  Run({}, [&](CompositionEnv& e) { ForwardMessage(e, big); });
  ASSERT_EQ(Stored(), std::vector<std::string>{"!N1.3"});
  const std::optional<StoredReply> stored = ReadStoredReply(Work() / "!N1.3");
  ASSERT_TRUE(stored);
  std::size_t copied = 0;
  // Whole lines are compared, so a line that was cut, wrapped or lost lowers the count.
  for (const std::string& text : stored->text) copied += text == line ? 1 : 0;
  EXPECT_EQ(copied, big.lines.size());
}

}  // namespace
}  // namespace poread::outbound
