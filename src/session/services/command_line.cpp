/*
 * Interprets the program's parameters through one table, which serves recognition, values and the
 * help text alike, and builds the list of directories to search. A parameter is compared in upper
 * case, either whole or by its beginning, and what follows a matched beginning is returned as
 * typed. Two small parsers turn such values into a character or a number. The search directories
 * are joined with ";" in a fixed order, and the splitter takes them apart again without changing
 * it.
 */
#include "session/services/command_line.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cstddef>

#include "platform/text/text.h"

namespace poread::session {
namespace {

using enum SwitchMatch;

// Switch texts must be in upper case, since parameters are raised to it before comparing. A
// kPrefix entry matches whatever follows its text, so a new whole switch beginning with "-C" or
// "-M", for example, would also be read as that entry with a value. The number is the longest
// value kept, with 0 for no limit.
constexpr std::array<SwitchSpec, 25> kSwitches{{
    {Switch::kBbsFileFirst, "/B", kWhole, 0, "/B",
     "offer the BBS information files before the packet list"},
    {Switch::kDebug, "-DEBUG", kWhole, 0, "-DEBUG",
     "show where the program files were found, and memory at the end"},
    {Switch::kArchiverPause, "-AP", kWhole, 0, "-AP", "wait for a key after every archiver run"},
    {Switch::kLineBreakChar, "/E3=", kPrefix, 2, "/E3=<hh>",
     "the character (two hex digits) that ends lines in QWK text"},
    {Switch::kTickerDelay, "/TS", kPrefix, 6, "/TS<n>", "the ticker-tape delay"},
    {Switch::kConfigFile, "-C", kPrefix, 0, "-C<file>",
     "configuration file (extension CFG when none is given)"},
    {Switch::kMenuFile, "-X", kPrefix, 0, "-X<file>",
     "menu library (extension LIB when none is given)"},
    {Switch::kMouseOff, "/MOFF", kWhole, 0, "/MOFF", "do not use the mouse"},
    {Switch::kPacketPatterns, "-L", kPrefix, 80, "-L<patterns>",
     "packet file patterns for this run (\"*.QWK *.Q??\")"},
    {Switch::kArrayErrorWindow, "/WOE", kWhole, 0, "/WOE",
     "report large-array index errors in a window"},
    {Switch::kArrayErrorHalt, "/HOE", kWhole, 0, "/HOE",
     "stop the program at a large-array index error"},
    {Switch::kWorkDir, "-W", kPrefix, 0, "-W<dir>", "work directory for this run"},
    {Switch::kReplyDir, "-R", kPrefix, 0, "-R<dir>", "outbound (reply) directory for this run"},
    {Switch::kMailDir, "-M", kPrefix, 0, "-M<dir>", "inbound (mail) directory for this run"},
    {Switch::kOpenUnpacked, "-O", kPrefix, 0, "-O<packet>",
     "open a packet already unpacked in the work directory"},
    {Switch::kDesqview, "-DV", kWhole, 0, "-DV", "screen output for a DESQview window"},
    {Switch::kTallScreen, "-V50", kWhole, 0, "-V50", "start in 43/50-line mode"},
    {Switch::kKeepWork, "-KW", kWhole, 0, "-KW", "keep the work directory when a packet is left"},
    {Switch::kSpeech, "-SFI", kWhole, 0, "-SFI", "speech-friendly interface on"},
    {Switch::kSpeechSlf, "-SLF", kWhole, 0, "-SLF", "speech option SLF on"},
    {Switch::kBiosSpeech, "-BIOS", kWhole, 0, "-BIOS",
     "speech written to the terminal instead of the speech server"},
    {Switch::kSkipOpen, "-S", kWhole, 0, "-S", "start without opening a packet"},
    {Switch::kLongQwkLimits, "/LQF", kWhole, 0, "/LQF",
     "QWK replies keep the long From, To and Subject limits"},
    {Switch::kScanQwk, "-SI", kWhole, 0, "-SI", "ignore QWK index files and scan MESSAGES.DAT"},
    {Switch::kPlainFrames, "/CHINESE", kWhole, 0, "/CHINESE", "plain ASCII frames and markers"},
}};

// Parameters that ask for the switch list.
constexpr std::array<std::string_view, 3> kHelpRequests{"-?", "/?", "--HELP"};
// The usage column of the switch list is this wide.
constexpr std::size_t kUsageWidth = 14;

// A whole switch is compared with at most this many characters of the parameter.
constexpr std::size_t kWholeCompareLength = 80;

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A directory named two ways ("/a/b" and "/a/b/") is one directory.
std::string_view WithoutTrailingSlash(std::string_view dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
  // The root "/" keeps its slash, since the loop stops at one character.
  return dir;
}

// Environment lists on this system separate directories with ":"; the search list uses ";".
std::string EnvironmentList(std::string_view list) {
  std::string out(list);
  std::replace(out.begin(), out.end(), ':', ';');
  return out;
}

}  // namespace

std::span<const SwitchSpec> SwitchTable() {
  return kSwitches;
}

const SwitchSpec& SpecOf(Switch id) {
  auto it = std::find_if(kSwitches.begin(), kSwitches.end(),
                         [id](const SwitchSpec& spec) { return spec.id == id; });
  // The lookup relies on every Switch value having a row, so a new one needs its entry in
  // kSwitches.
  assert(it != kSwitches.end());
  return *it;
}

bool AsksForHelp(std::span<const std::string> args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& arg) {
    return std::find(kHelpRequests.begin(), kHelpRequests.end(), platform::AsciiUpper(arg)) !=
           kHelpRequests.end();
  });
}

std::vector<std::string> SwitchHelpLines() {
  std::vector<std::string> lines{"Usage: poread [switches]", "Switches (upper or lower case):"};
  for (const SwitchSpec& spec : kSwitches) {
    lines.push_back("  " + platform::PadRight(spec.usage, kUsageWidth) + std::string(spec.help));
  }
  lines.push_back("  " + platform::PadRight("-?, --help", kUsageWidth) + "this list");
  return lines;
}

// Gives back the first parameter that no table entry accepts, as typed, so that it can be named to
// the user. Requests for help are passed over because they are not in the table.
std::optional<std::string> UnknownParameter(std::span<const std::string> args) {
  for (const std::string& arg : args) {
    const std::string upper = platform::AsciiUpper(arg);
    if (std::find(kHelpRequests.begin(), kHelpRequests.end(), upper) != kHelpRequests.end()) {
      continue;
    }
    const bool known = std::any_of(kSwitches.begin(), kSwitches.end(), [&](const SwitchSpec& s) {
      if (s.match == kPrefix) return upper.starts_with(s.text);
      return upper.substr(0, kWholeCompareLength) == s.text;
    });
    if (!known) return arg;
  }
  return std::nullopt;
}

std::vector<std::string> Parameters(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

std::optional<std::string> FindSwitch(std::span<const std::string> args, std::string_view text,
                                      std::size_t prefix) {
  for (const std::string& arg : args) {
    // Only the switch part is upper-cased, so a path after it keeps its case: "-w/Home/Mail" gives
    // "/Home/Mail". `prefix` has to be the length of `text`, or the two can never be equal. The
    // first match wins when a switch is repeated.
    if (arg.size() >= prefix && platform::AsciiUpper(arg.substr(0, prefix)) == text)
      return arg.substr(prefix);
  }
  return std::nullopt;
}

bool HasSwitch(std::span<const std::string> args, std::string_view text) {
  return std::any_of(args.begin(), args.end(), [text](const std::string& arg) {
    return platform::AsciiUpper(arg.substr(0, kWholeCompareLength)) == text;
  });
}

// No value means the switch is absent; an empty string means it was given, either as a whole
// switch or as a bare prefix such as "-W".
std::optional<std::string> SwitchValue(std::span<const std::string> args, Switch id) {
  const SwitchSpec& spec = SpecOf(id);
  if (spec.match == kWhole) {
    if (HasSwitch(args, spec.text)) return std::string();
    return std::nullopt;
  }
  auto value = FindSwitch(args, spec.text, spec.text.size());
  // A value over its limit is shortened, not refused: "/E3=0D5" yields "0D".
  if (value && spec.value_limit != 0 && value->size() > spec.value_limit) {
    value->resize(spec.value_limit);
  }
  return value;
}

bool HasSwitch(std::span<const std::string> args, Switch id) {
  return SwitchValue(args, id).has_value();
}

// "7C" gives 7 * 16 + 12 = 124. Both digits are checked beforehand, so the conversion cannot fail;
// characters after the second are ignored.
std::optional<std::uint8_t> ParseLineBreakChar(std::string_view value) {
  if (value.size() < 2 || !IsHexDigit(value[0]) || !IsHexDigit(value[1])) return std::nullopt;
  unsigned result = 0;
  std::from_chars(value.data(), value.data() + 2, result, 16);
  return static_cast<std::uint8_t>(result);
}

int ParseTickerDelay(std::string_view value) {
  value = value.substr(0, std::min<std::size_t>(value.size(), 6));
  int result = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), result);
  // The number must fill the whole text: "12x" stops at the "x" and gives 0, as does an empty
  // value. Six characters at most keep the result well inside an int.
  if (ec != std::errc() || end != value.data() + value.size() || value.empty()) return 0;
  return result;
}

// The start-up directory comes first, then the user's, PSFP, the program's and PATH. Start-up
// "/home/u/", user "/home/u", PSFP "/opt/a:/opt/b" and program "/opt/po" without PATH give
// "/home/u/;/opt/a;/opt/b;/opt/po". The user's and the program's directories are left out when
// they repeat an earlier one of these three; entries from the environment lists are not compared.
std::string BuildSearchPath(std::string_view startup_path, std::string_view user_dir,
                            std::string_view program_path, std::optional<std::string_view> psfp,
                            std::optional<std::string_view> path_env) {
  std::string list(startup_path);
  auto append = [&list](std::string_view item) {
    if (item.empty()) return;
    list += ';';
    list += item;
  };
  const std::string_view startup = WithoutTrailingSlash(startup_path);
  const std::string_view user = WithoutTrailingSlash(user_dir);
  if (user != startup) append(user_dir);
  if (psfp) append(EnvironmentList(*psfp));
  const std::string_view program = WithoutTrailingSlash(program_path);
  if (program != startup && program != user) append(program_path);
  if (path_env) append(EnvironmentList(*path_env));
  return list;
}

std::vector<std::string> SplitSearchPath(std::string_view list) {
  std::vector<std::string> dirs;
  while (true) {
    std::size_t cut = list.find(';');
    // Without a further ";" `cut` is npos and substr takes all that is left. Empty items are
    // dropped, so "/a;;/b" gives "/a" and "/b".
    std::string_view item = list.substr(0, cut);
    if (!item.empty()) dirs.emplace_back(item);
    if (cut == std::string_view::npos) break;
    list.remove_prefix(cut + 1);
  }
  return dirs;
}

}  // namespace poread::session
