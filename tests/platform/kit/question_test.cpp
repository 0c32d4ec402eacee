/*
 * Feeds queued keys to the yes/no and line-entry prompts and checks the answers they return. The
 * yes/no cases run through two calls, one that reports Escape as an answer of its own and one that
 * reduces it to false. The other tests look at how a long question is wrapped and at what happens
 * to the caller's string.
 */
#include "platform/kit/question.h"

#include <gtest/gtest.h>

#include "platform/kit/headless.h"

namespace poread::platform {
namespace {

const WindowColors kColors{0x1F, 0x1B, 0x1E};

TEST(AskYesNo, AnswersDefaultAndEscape) {
  struct Case {
    Key key;
    bool default_yes;
    Answer answer;
  } cases[] = {
      {'y', false, Answer::kYes},       {'N', true, Answer::kNo},
      {kKeyEnter, true, Answer::kYes},  {kKeyEnter, false, Answer::kNo},
      {kKeyEsc, true, Answer::kEscape},
  };
  for (const Case& c : cases) {
    HeadlessKit hk(25);
    hk.backend().PushKeys({'x', c.key});  // other keys are ignored
    // Escape counts as no here even when the default is yes, unlike Enter, which takes the
    // default.
    EXPECT_EQ(AskYesNo(hk.kit(), "Delete it?", c.default_yes, kColors), c.answer == Answer::kYes);
    EXPECT_EQ(hk.kit().windows().Depth(), 0);
    // The first prompt used up its keys, so the second needs its own.
    hk.backend().PushKeys({'x', c.key});
    EXPECT_EQ(AskYesNoOrEscape(hk.kit(), "Delete it?", c.default_yes, kColors), c.answer);
  }
}

TEST(AskYesNo, LongQuestionWrapsAndKeepsTheAnswerHint) {
  HeadlessKit hk(25);
  std::string shown;
  hk.backend().OnPoll([&shown](HeadlessBackend& b) {
    // Frames polled with an empty queue are skipped, so shown keeps the last one drawn while the
    // answer was still waiting.
    if (b.Pending() == 0) return;
    shown.clear();
    for (int r = 1; r <= 25; ++r) shown += b.RowText(r) + "\n";
  });
  hk.backend().PushKeys({'n'});
  const std::string question =
      "A packet was left open last time. Discard it and choose another? (No reopens it)";
  EXPECT_FALSE(AskYesNo(hk.kit(), question, false, kColors));
  // The hint must share a row with the end of the question; its capital letter marks the default,
  // here no.
  EXPECT_NE(shown.find("reopens it) [y/N]"), std::string::npos) << shown;
  EXPECT_NE(shown.find("A packet was left open last time."), std::string::npos) << shown;
}

TEST(AskLine, EditsAndCancels) {
  HeadlessKit hk(25);
  std::string answer = "old";
  // The passed string is the starting text, edited from its end: Backspace turns "old" into "ol",
  // then X is added.
  hk.backend().PushKeys({kKeyBackspace, 'X', kKeyEnter});
  EXPECT_TRUE(AskLine(hk.kit(), "Name: ", 10, answer, kColors));
  EXPECT_EQ(answer, "olX");
  hk.backend().PushKeys({'z', kKeyEsc});
  EXPECT_FALSE(AskLine(hk.kit(), "Name: ", 10, answer, kColors));
  // The z typed before Escape is dropped, because the caller's string changes only when the entry
  // is accepted.
  EXPECT_EQ(answer, "olX");
}

}  // namespace
}  // namespace poread::platform
