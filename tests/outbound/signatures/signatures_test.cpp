/*
 * Checks how a signature setting becomes the block put under a message, and how a tagline is
 * chosen, stolen and formatted. A setting can be literal text, a file, or a list named with a
 * leading @, and names are filled in from the macro context. Stolen taglines are shared state:
 * StealTagline fills stolen.text and appends to a file, and the next ChooseTagline offers that
 * text before it looks at the setting. Answers and keys are queued before the call that consumes
 * them.
 */
#include "outbound/signatures/signatures.h"

#include <gtest/gtest.h>

#include "outbound/outbound_fixture.h"
#include "store/conferences/conference_table.h"

namespace poread::outbound {
namespace {

namespace pf = platform;
using test_support::OutboundFixture;

class SignatureTest : public OutboundFixture {
 protected:
  // FromName differs from the "Mary Ann Smith" that the yourname setting gives, so the cases can
  // tell the sender's name from the user's.
  MacroContext Macros() {
    MacroContext m;
    m.UserName = packet.description.UserName;
    m.FromName = "Mary Smith";
    m.ToName = "Jane Roe";
    return m;
  }
};

TEST_F(SignatureTest, LiteralLinesAndTheirBlankLines) {
  struct Case {
    const char* chosen;
    const char* block;
    bool has_signature;
  };
  // A literal block opens and closes with an empty line. The two characters \n break a line, but a
  // break at the very end adds no further line and turns has_signature off. The words yourname and
  // YourAlias count only as the whole setting, in either case; "yourname too" stays literal.
  const Case cases[] = {
      {"Regards, @FF@", "\r\nRegards, Mary\r\n\r\n", true},
      {"One\\nTwo", "\r\nOne\r\nTwo\r\n\r\n", true},
      {"Ends in a break\\n", "\r\nEnds in a break\r\n\r\n", false},
      {"yourname", "\r\nMary Ann Smith\r\n\r\n", true},
      {"YourAlias", "\r\nMazza\r\n\r\n", true},
      {"yourname too", "\r\nyourname too\r\n\r\n", true},
      {"", "", false},
  };
  OutboundContext ctx = Context();
  const MacroContext macros = Macros();
  for (const Case& c : cases) {
    const SignatureText s = SignatureBlock(ctx, c.chosen, macros);
    EXPECT_EQ(s.block, c.block) << c.chosen;
    EXPECT_EQ(s.has_signature, c.has_signature) << c.chosen;
  }
}

TEST_F(SignatureTest, FileLineAddsTheFileAsItIs) {
  test::WriteText(work / "prog" / "long.txt", "-- \r\nMary, at home\n@FF@ stays\n");
  OutboundContext ctx = Context();
  const SignatureText s = SignatureBlock(ctx, "file long.txt", Macros());
  // File text gets no surrounding empty lines and no macro expansion; just its line ends are made
  // uniform, so the bare line feeds become CR LF.
  EXPECT_EQ(s.block, "-- \r\nMary, at home\r\n@FF@ stays\r\n");
  EXPECT_FALSE(s.has_signature);
  // The keyword is accepted in capitals too, and a missing file gives an empty block.
  EXPECT_EQ(SignatureBlock(ctx, "FILE nothere.txt", Macros()).block, "");
}

TEST_F(SignatureTest, ListEntriesExpandedAsTheyAreRead) {
  test::WriteText(work / "prog" / "SIGN.LIS", "%ITEM 1\n@UF@ from the list\n");
  OutboundContext ctx = Context();
  const SignatureText s = ChooseSignature(ctx, "@SIGN.LIS", Macros());
  // No key is queued in this test, so the %ITEM list hands over its entry without one. The entry
  // then gets the same macros and empty lines as a literal.
  EXPECT_EQ(s.block, "\r\nMary from the list\r\n\r\n");
  EXPECT_TRUE(ChooseSignature(ctx, "", Macros()).block.empty());
  // Capturing has to be set up before the call, since the message naming the missing list appears
  // during it.
  CaptureFirstFrame();
  EXPECT_TRUE(ChooseSignature(ctx, "@GONE.LIS", Macros()).block.empty());
  EXPECT_TRUE(FrameShows("GONE.LIS"));
}

TEST_F(SignatureTest, TaglineOnlyWhereTheConferenceTakesThem) {
  OutboundContext ctx = Context();
  EXPECT_EQ(ChooseTagline(ctx, "A literal tagline", store::pfTaglines, Macros()),
            "A literal tagline");
  // Without the pfTaglines flag even a literal setting yields nothing.
  EXPECT_EQ(ChooseTagline(ctx, "A literal tagline", 0, Macros()), std::nullopt);
  EXPECT_EQ(ChooseTagline(ctx, "", store::pfTaglines, Macros()), std::nullopt);
  test::WriteText(work / "prog" / "TAGS.LIS", "%ITEM 1\nTo @TF@, from the list\n");
  EXPECT_EQ(ChooseTagline(ctx, "@TAGS.LIS", store::pfTaglines, Macros()), "To Jane, from the list");
  // The rewritten list holds plain lines and needs a pick; the queued Esc declines it, which gives
  // no tagline instead of an empty one.
  hk.backend().PushKey(pf::kKeyEsc);
  test::WriteText(work / "prog" / "TAGS.LIS", "one\ntwo\n");
  EXPECT_EQ(ChooseTagline(ctx, "@TAGS.LIS", store::pfTaglines, Macros()), std::nullopt);
  EXPECT_EQ(TaglineLine("Bye @TF@", Macros(), ctx.Now()), "... Bye Jane");
}

TEST_F(SignatureTest, StolenTaglineOfferedOnceThenGone) {
  OutboundContext ctx = Context();
  ctx.lists.files.system_path = (work / "prog").string();
  // The leading "..." and the blanks around the text are removed, so only the bare words are
  // remembered and stored.
  ASSERT_TRUE(StealTagline(ctx, "   ... Tagline text        ").has_value());
  EXPECT_EQ(stolen.text, "Tagline text");
  // The file goes to the start directory although the lists' system_path points to prog.
  EXPECT_EQ(test::ReadText(work / "start" / "STOLEN.LIS"), "Tagline text\r\n");
  ASSERT_TRUE(StealTagline(ctx, "Second one").has_value());
  EXPECT_EQ(test::ReadText(work / "start" / "STOLEN.LIS"), "Tagline text\r\nSecond one\r\n");
  // Nothing is left after the dots are removed, so the call fails and the previously stolen text
  // stays in place.
  EXPECT_FALSE(StealTagline(ctx, "   ...   ").has_value());
  EXPECT_EQ(stolen.text, "Second one");

  hk.backend().PushText("y");
  // The accepted stolen text wins over the literal setting and is then cleared, so it is offered a
  // single time.
  EXPECT_EQ(ChooseTagline(ctx, "literal", store::pfTaglines, Macros()), "Second one");
  EXPECT_TRUE(stolen.text.empty());
  // Refused: discarded, and the setting decides.
  stolen.text = "refused";
  hk.backend().PushText("n");
  EXPECT_EQ(ChooseTagline(ctx, "literal", store::pfTaglines, Macros()), "literal");
  EXPECT_TRUE(stolen.text.empty());
}

// Sets the settings one after another to show their precedence: a full file name beats the system
// path, which beats the start directory.
TEST_F(SignatureTest, StolenTaglineFileFollowsTheSettings) {
  EXPECT_EQ(StolenTaglineFile(config, "/start/"), "/start/STOLEN.LIS");
  config.Set(config::kPondraSystemPath, "/sys");
  EXPECT_EQ(StolenTaglineFile(config, "/start/"), "/sys/STOLEN.LIS");
  config.Set(config::kFileNameOfStolenTags, "/elsewhere/mine.lis");
  EXPECT_EQ(StolenTaglineFile(config, "/start/"), "/elsewhere/mine.lis");
}

}  // namespace
}  // namespace poread::outbound
