/*
 * Checks how the start-up parameters are read: finding switches, cutting and parsing their values,
 * spotting help requests and unknown parameters, and building the search path. Lookups work either
 * on a text given by the caller or on an entry of the switch table, which also feeds the help
 * lines. The functions take plain values and return results, so most tests are lists of cases run
 * through one loop.
 */
#include "session/services/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace poread::session {
namespace {

using Args = std::vector<std::string>;

// An absent switch gives nullopt, while a switch with nothing after it gives an empty text; the
// cases keep the two apart.
struct PrefixCase {
  Args args;
  std::string_view text;
  std::size_t prefix;
  std::optional<std::string> value;
};

TEST(CommandLine, PrefixSwitchValueKeepsCaseAndFirstMatchWins) {
  // Only the first prefix characters are compared, without regard to case, and the rest is the
  // value: /e3=7f with a prefix of 4 gives 7f. A bare c does not match because the dash is part of
  // the comparison.
  const PrefixCase cases[] = {
      {{"-cmy"}, "-C", 2, "my"},
      {{"-Cmy.dat"}, "-C", 2, "my.dat"},
      {{"-cFirst.cfg", "-Csecond.cfg"}, "-C", 2, "First.cfg"},
      {{"other", "-LMixed*.Zip"}, "-L", 2, "Mixed*.Zip"},
      {{"-c"}, "-C", 2, ""},
      {{"/e3=7f"}, "/E3=", 4, "7f"},
      {{"-x", "c"}, "-C", 2, std::nullopt},
      {{}, "-C", 2, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindSwitch(c.args, c.text, c.prefix), c.value) << c.text;
  }
}

TEST(CommandLine, WholeSwitchNeedsTheWholeParameter) {
  struct Case {
    Args args;
    std::string_view text;
    bool found;
  };
  // Extra characters at the end rule a match out, so -SI is not taken for -S.
  const Case cases[] = {
      {{"-debug"}, "-DEBUG", true},     {{"-DEBUGX"}, "-DEBUG", false}, {{"-SI"}, "-S", false},
      {{"x", "-s"}, "-S", true},        {{"/b"}, "/B", true},           {{"/Bx"}, "/B", false},
      {{"/chinese"}, "/CHINESE", true}, {{"-SFI"}, "-SI", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HasSwitch(c.args, c.text), c.found) << c.text;
  }
}

TEST(CommandLine, TableDrivenReadsCutValuesToTheirLimits) {
  // The first two values are longer than their limits: 90 characters are cut to 80, and the ticker
  // digits 12345678 to 123456.
  const Args args{"-L" + std::string(90, 'p'), "/ts12345678", "-kw", "-wWork/Dir"};
  EXPECT_EQ(SwitchValue(args, Switch::kPacketPatterns), std::string(80, 'p'));
  EXPECT_EQ(SwitchValue(args, Switch::kTickerDelay), "123456");
  EXPECT_EQ(SwitchValue(args, Switch::kWorkDir), "Work/Dir");
  EXPECT_TRUE(HasSwitch(args, Switch::kKeepWork));
  EXPECT_FALSE(HasSwitch(args, Switch::kDebug));
  EXPECT_EQ(SwitchValue(args, Switch::kKeepWork), "");
  EXPECT_EQ(SwitchValue(args, Switch::kReplyDir), std::nullopt);

  std::set<std::string_view> texts;
  for (const SwitchSpec& spec : SwitchTable()) {
    EXPECT_TRUE(texts.insert(spec.text).second) << spec.text;
    // Comparing addresses shows that each id leads back to its own row; two rows sharing an id
    // would fail here.
    EXPECT_EQ(&SpecOf(spec.id), &spec);
  }
  // This count has to change whenever a switch is added or removed.
  EXPECT_EQ(texts.size(), 25u);
}

TEST(CommandLine, HelpRequestsAndUnknownParameters) {
  struct Case {
    Args args;
    bool help;
    std::optional<std::string> unknown;
  };
  // A help request is recognised in any position, but not with a value attached, so --help=x
  // counts as unknown. When several parameters are unknown, the first is reported.
  const Case cases[] = {
      {{"-?"}, true, std::nullopt},
      {{"--HELP"}, true, std::nullopt},
      {{"-cmy", "/?"}, true, std::nullopt},
      {{"-cmy", "-s", "/e3=7f", "-V50", "-sfi", "/chinese"}, false, std::nullopt},
      {{"-cmy", "-Q"}, false, "-Q"},
      {{"-Sx"}, false, "-Sx"},  // a whole switch with more after it
      {{"-DEBUGX", "-zz"}, false, "-DEBUGX"},
      {{"packet.qwk"}, false, "packet.qwk"},
      {{"--help=x"}, false, "--help=x"},
  };
  for (const Case& c : cases) {
    // The failure text uses the first argument, so every case needs at least one.
    EXPECT_EQ(AsksForHelp(c.args), c.help) << c.args.front();
    EXPECT_EQ(UnknownParameter(c.args), c.unknown) << c.args.front();
  }
}

TEST(CommandLine, SwitchListHasOneLinePerSwitch) {
  const std::vector<std::string> lines = SwitchHelpLines();
  for (const SwitchSpec& spec : SwitchTable()) {
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
      // The blank after the usage text keeps a switch from matching the line of a longer one that
      // begins the same way.
      return l.starts_with("  " + std::string(spec.usage) + " ");
    });
    ASSERT_NE(line, lines.end()) << spec.text;
    EXPECT_TRUE(spec.usage.starts_with(spec.text)) << spec.text;
    EXPECT_GT(line->size(), 18u + 10u) << *line;  // says what the switch does
    EXPECT_LE(line->size(), 80u) << *line;
  }
  EXPECT_EQ(lines.back().substr(0, 12), "  -?, --help");
}

TEST(CommandLine, SwitchValueParsers) {
  // The character needs two hexadecimal digits, so 7 alone is refused. A ticker delay is cut to
  // six characters, and one with a non-digit in it becomes 0.
  EXPECT_EQ(ParseLineBreakChar("E3"), 0xE3);
  EXPECT_EQ(ParseLineBreakChar("1f"), 0x1F);
  EXPECT_EQ(ParseLineBreakChar("G1"), std::nullopt);
  EXPECT_EQ(ParseLineBreakChar("7"), std::nullopt);
  EXPECT_EQ(ParseTickerDelay("12"), 12);
  EXPECT_EQ(ParseTickerDelay("1234567"), 123456);
  EXPECT_EQ(ParseTickerDelay("12a"), 0);
  EXPECT_EQ(ParseTickerDelay(""), 0);
}

TEST(CommandLine, SearchPathOrderAndSeparators) {
  struct Case {
    std::string_view startup, user, program;
    std::optional<std::string_view> psfp, path;
    std::string expected;
  };
  // The order is start, user, PSFP, program, PATH. A directory already listed is left out, and a
  // final slash makes no difference to that: /s after /s/ is dropped. Unset and empty variables
  // add nothing.
  const Case cases[] = {
      {"/s/", "/s/", "/p/", std::nullopt, "/usr/bin:/bin", "/s/;/p/;/usr/bin;/bin"},
      {"/s/", "/s/", "/s", std::nullopt, "/bin", "/s/;/bin"},
      {"/s/", "/s", "/p/", "/x:/y", "/bin", "/s/;/x;/y;/p/;/bin"},
      {"/s/", "/s/", "/p/", "", std::nullopt, "/s/;/p/"},
      // The directory of the configuration given with -C comes right after the start.
      {"/s/", "/u/", "/p/", "/x", std::nullopt, "/s/;/u/;/x;/p/"},
      {"/s/", "/p/", "/p/", std::nullopt, std::nullopt, "/s/;/p/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BuildSearchPath(c.startup, c.user, c.program, c.psfp, c.path), c.expected);
  }
  // Empty parts are skipped, and the slashes stay as they were given.
  EXPECT_EQ(SplitSearchPath("/a;;/b/;"), (std::vector<std::string>{"/a", "/b/"}));
}

}  // namespace
}  // namespace poread::session
