/*
 * Checks that Speech sends a text to its current output, the terminal writer or a dispatcher, and
 * also to a log that does not depend on that choice. A fake dispatcher with a fixed number of
 * successes makes server failures repeatable. The last tests look for a server through the
 * environment and talk to a real one, skipping when it cannot start.
 */
#include "platform/speech/speech.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/speech/speech_dispatcher.h"
#include "support/speech_server.h"
#include "support/test_support.h"

namespace poread::platform {
namespace {

// A dispatcher that takes `good` texts and then fails.
class FakeDispatcher final : public SpeechDispatcher {
 public:
  // The test owns the vector and must keep it alive as long as the dispatcher. Through it the
  // texts stay visible after Speech has taken over the dispatcher.
  FakeDispatcher(std::vector<std::string>& said, int good) : said_(said), good_(good) {}
  bool Say(std::string_view text, std::string* error) override {
    // The count drops on each call: with good = 1 the first text sees 1 and is taken, the second
    // sees 0 and fails.
    if (good_-- <= 0) {
      *error = "server gone";
      return false;
    }
    said_.emplace_back(text);
    return true;
  }
  std::string_view Client() const override { return "fake"; }

 private:
  std::vector<std::string>& said_;
  int good_;
};

TEST(SpeechTest, TerminalOutputAndLogGetEveryTextInOrder) {
  test::ScratchDir dir;
  const std::filesystem::path log = dir / "sfi.log";
  // Old content stays until the first Speak, which starts the file anew; the second text is then
  // added after the first.
  test::WriteText(log, "left from the last run\n");
  Speech speech;
  std::vector<std::string> written;
  speech.SetTerminalWriter([&written](std::string_view text) { written.emplace_back(text); });
  speech.StartLog(log.string());
  EXPECT_EQ(test::ReadText(log), "left from the last run\n");  // created at the first text
  speech.Speak("first");
  speech.Speak("second ");
  EXPECT_EQ(written, (std::vector<std::string>{"first", "second "}));
  EXPECT_EQ(test::ReadText(log), "first\nsecond \n");
}

TEST(SpeechTest, LogThatCannotBeWrittenEndsQuietly) {
  test::ScratchDir dir;
  Speech speech;
  speech.StartLog((dir / "no-such-dir" / "sfi.log").string());
  speech.Speak("text");
  EXPECT_FALSE(speech.Logging());
  // A full device fails the write itself.
  Speech full;
  // On Linux /dev/full can be opened, so this reaches a later failure than the missing directory
  // above.
  full.StartLog("/dev/full");
  full.Speak("text");
  EXPECT_FALSE(full.Logging());
}

TEST(SpeechTest, FailingDispatcherIsReportedOnceThenSilent) {
  test::ScratchDir dir;
  std::vector<std::string> said, written, reports;
  Speech speech;
  speech.SetTerminalWriter([&written](std::string_view text) { written.emplace_back(text); });
  speech.SetFailureReport([&reports](std::string_view error) { reports.emplace_back(error); });
  speech.StartLog((dir / "sfi.log").string());
  speech.UseDispatcher(std::make_unique<FakeDispatcher>(said, 1));
  EXPECT_EQ(speech.Output(), SpeechOutputKind::kDispatcher);
  speech.Speak("one");
  // This call fails, is reported and sets the output to kNone. "three" then causes no second
  // report, and neither text falls back to the terminal writer.
  speech.Speak("two");
  speech.Speak("three");
  EXPECT_EQ(said, std::vector<std::string>{"one"});
  EXPECT_EQ(reports, std::vector<std::string>{"server gone"});
  EXPECT_EQ(speech.Output(), SpeechOutputKind::kNone);
  EXPECT_TRUE(written.empty());
  // The log does not depend on the output.
  EXPECT_EQ(test::ReadText(dir / "sfi.log"), "one\ntwo\nthree\n");
}

TEST(SpeechTest, BiosOutputKeepsTheDispatcherForLater) {
  std::vector<std::string> said, written;
  Speech speech;
  speech.SetTerminalWriter([&written](std::string_view text) { written.emplace_back(text); });
  speech.UseDispatcher(std::make_unique<FakeDispatcher>(said, 5));
  speech.UseTerminal();
  speech.Speak("at the cursor");
  // A null dispatcher means going back to the one already held, which UseTerminal did not drop.
  speech.UseDispatcher(nullptr);
  speech.Speak("to the server");
  EXPECT_EQ(written, std::vector<std::string>{"at the cursor"});
  EXPECT_EQ(said, std::vector<std::string>{"to the server"});
  EXPECT_EQ(speech.DispatcherClient(), "fake");
}

TEST(SpeechDispatcherTest, NoServerIsNotDetected) {
  test::ScratchDir dir;
  // The variable holds for the whole process, so it is removed at the end. EXPECT, unlike ASSERT,
  // lets a failing test run on to that line.
  setenv("SPEECHD_ADDRESS", ("unix_socket:" + (dir / "none.sock").string()).c_str(), 1);
  EXPECT_FALSE(SpeechDispatcherRunning());
  EXPECT_EQ(SpeechDispatcherSocket(), (dir / "none.sock").string());
  unsetenv("SPEECHD_ADDRESS");
}

// Both clients reach a real server: the library, and spd-say where the library is absent.
TEST(SpeechDispatcherTest, TextsReachARunningServer) {
  test::SpeechServer server;
  if (!server.Started()) GTEST_SKIP() << server.Reason();
  ASSERT_TRUE(SpeechDispatcherRunning());
  for (const bool library : {true, false}) {
    std::string error;
    std::unique_ptr<SpeechDispatcher> client = ConnectSpeechDispatcher(&error, library);
    ASSERT_NE(client, nullptr) << error;
    const std::string text = std::string("Hello from ") + std::string(client->Client());
    ASSERT_TRUE(client->Say(text, &error)) << error;
    EXPECT_TRUE(server.Queued(text)) << text;
  }
  // Code page 437 arrives as UTF-8.
  std::string error;
  auto client = ConnectSpeechDispatcher(&error);
  ASSERT_NE(client, nullptr) << error;
  // 0x82 is é in code page 437, U+00E9, which UTF-8 writes as C3 A9.
  ASSERT_TRUE(client->Say("caf\x82", &error)) << error;
  EXPECT_TRUE(server.Queued("caf\xc3\xa9"));
}

}  // namespace
}  // namespace poread::platform
