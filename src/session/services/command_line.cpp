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

constexpr std::array<SwitchSpec, 25> kSwitches{{
    {Switch::kBbsFileFirst, "/B", kWhole},
    {Switch::kDebug, "-DEBUG", kWhole},
    {Switch::kArchiverPause, "-AP", kWhole},
    {Switch::kLineBreakChar, "/E3=", kPrefix, 2},
    {Switch::kTickerDelay, "/TS", kPrefix, 6},
    {Switch::kConfigFile, "-C", kPrefix},
    {Switch::kMenuFile, "-X", kPrefix},
    {Switch::kMouseOff, "/MOFF", kWhole},
    {Switch::kPacketPatterns, "-L", kPrefix, 80},
    {Switch::kArrayErrorWindow, "/WOE", kWhole},
    {Switch::kArrayErrorHalt, "/HOE", kWhole},
    {Switch::kWorkDir, "-W", kPrefix},
    {Switch::kReplyDir, "-R", kPrefix},
    {Switch::kMailDir, "-M", kPrefix},
    {Switch::kOpenUnpacked, "-O", kPrefix},
    {Switch::kDesqview, "-DV", kWhole},
    {Switch::kTallScreen, "-V50", kWhole},
    {Switch::kKeepWork, "-KW", kWhole},
    {Switch::kSpeech, "-SFI", kWhole},
    {Switch::kSpeechSlf, "-SLF", kWhole},
    {Switch::kBiosSpeech, "-BIOS", kWhole},
    {Switch::kSkipOpen, "-S", kWhole},
    {Switch::kLongQwkLimits, "/LQF", kWhole},
    {Switch::kScanQwk, "-SI", kWhole},
    {Switch::kPlainFrames, "/CHINESE", kWhole},
}};

// A whole switch is compared with at most this many characters of the parameter.
constexpr std::size_t kWholeCompareLength = 80;

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A directory named two ways ("/a/b" and "/a/b/") is one directory.
std::string_view WithoutTrailingSlash(std::string_view dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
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
  assert(it != kSwitches.end());
  return *it;
}

std::vector<std::string> Parameters(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

std::optional<std::string> FindSwitch(std::span<const std::string> args, std::string_view text,
                                      std::size_t prefix) {
  for (const std::string& arg : args) {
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

std::optional<std::string> SwitchValue(std::span<const std::string> args, Switch id) {
  const SwitchSpec& spec = SpecOf(id);
  if (spec.match == kWhole) {
    if (HasSwitch(args, spec.text)) return std::string();
    return std::nullopt;
  }
  auto value = FindSwitch(args, spec.text, spec.text.size());
  if (value && spec.value_limit != 0 && value->size() > spec.value_limit) {
    value->resize(spec.value_limit);
  }
  return value;
}

bool HasSwitch(std::span<const std::string> args, Switch id) {
  return SwitchValue(args, id).has_value();
}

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
  if (ec != std::errc() || end != value.data() + value.size() || value.empty()) return 0;
  return result;
}

std::string BuildSearchPath(std::string_view startup_path, std::string_view program_path,
                            std::optional<std::string_view> psfp,
                            std::optional<std::string_view> path_env) {
  std::string list(startup_path);
  auto append = [&list](std::string_view item) {
    if (item.empty()) return;
    list += ';';
    list += item;
  };
  if (psfp) append(EnvironmentList(*psfp));
  if (WithoutTrailingSlash(program_path) != WithoutTrailingSlash(startup_path)) {
    append(program_path);
  }
  if (path_env) append(EnvironmentList(*path_env));
  return list;
}

std::vector<std::string> SplitSearchPath(std::string_view list) {
  std::vector<std::string> dirs;
  while (true) {
    std::size_t cut = list.find(';');
    std::string_view item = list.substr(0, cut);
    if (!item.empty()) dirs.emplace_back(item);
    if (cut == std::string_view::npos) break;
    list.remove_prefix(cut + 1);
  }
  return dirs;
}

}  // namespace poread::session
