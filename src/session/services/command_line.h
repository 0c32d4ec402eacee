#pragma once
// Command-line switches and the program-file search list.
//
// A switch is looked for among the command-line parameters (argv[1] on, in order). Each
// parameter is compared in upper case; the first parameter that matches wins. A "whole"
// switch matches a parameter whose first 80 characters equal it; a "prefix" switch of
// length n matches a parameter whose first n characters equal it, and its value is the
// rest of that parameter, as typed (not upper-cased).
//
// The search list `_searchpath` is one string of directories joined with ";". It is built
// once at start and read by the program-file lookups.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace poread::session {

/// Every switch the program understands.
enum class Switch {
  kBbsFileFirst,      ///< /B: the packet chooser offers the BBS information files first
  kDebug,             ///< -DEBUG: debugging window at start, handle/memory summary at the end
  kArchiverPause,     ///< -AP: wait for a key after every archiver run
  kLineBreakChar,     ///< /E3=: two hex digits, the QWK line-break character
  kTickerDelay,       ///< /TS: the ticker-tape delay (decimal, 0 when not a number)
  kConfigFile,        ///< -C: configuration file name (default extension CFG)
  kMenuFile,          ///< -X: menu library name (default extension LIB)
  kMouseOff,          ///< /MOFF: mouse setting off
  kPacketPatterns,    ///< -L: packet patterns for this run (up to 80 characters)
  kArrayErrorWindow,  ///< /WOE: large-array index errors reported in a window
  kArrayErrorHalt,    ///< /HOE: large-array indexes checked, an error stops the program
  kWorkDir,           ///< -W: work directory base for this run
  kReplyDir,          ///< -R: outbound (reply) directory for this run
  kMailDir,           ///< -M: inbound (mail) directory for this run
  kOpenUnpacked,      ///< -O: packet already unpacked in the work directory
  kDesqview,          ///< -DV: screen output for a DESQview window
  kTallScreen,        ///< -V50: 43/50-line mode at start
  kKeepWork,          ///< -KW: keep the work directory when a packet is left
  kSpeech,            ///< -SFI: speech-friendly interface on
  kSpeechSlf,         ///< -SLF: speech option SLF on
  kBiosSpeech,        ///< -BIOS: speech through the BIOS (terminal) output
  kSkipOpen,          ///< -S: no packet at start, desktop highlights mail locations
  kLongQwkLimits,     ///< /LQF: QWK replies keep the long From/To/Subject limits
  kScanQwk,           ///< -SI: ignore QWK NDX files and scan MESSAGES.DAT
  kPlainFrames,       ///< /CHINESE: plain ASCII frames and markers
};

enum class SwitchMatch { kWhole, kPrefix };

/// One row of the switch table.
struct SwitchSpec {
  Switch id;
  std::string_view text;  ///< the switch as compared (upper case)
  SwitchMatch match;
  std::size_t value_limit = 0;  ///< prefix switches: the value is cut to this many
                                ///< characters; 0 = no limit
  std::string_view usage;       ///< how it is typed, for the switch list ("-C<file>")
  std::string_view help;        ///< what it does, one short line
};

/// The whole switch table, in the order start-up reads the switches.
std::span<const SwitchSpec> SwitchTable();
/// The table row of one switch.
const SwitchSpec& SpecOf(Switch id);

/// The command-line parameters of a run (argv[1] to argv[argc-1]).
std::vector<std::string> Parameters(int argc, const char* const* argv);

/// Parameters that ask for the switch list instead of a run: "-?", "/?" and "--help".
bool AsksForHelp(std::span<const std::string> args);
/// The lines of the switch list: one line per switch, its usage and what it does.
std::vector<std::string> SwitchHelpLines();
/// The first parameter that is no switch of the table (nor a help request), if any.
std::optional<std::string> UnknownParameter(std::span<const std::string> args);

/// The value of a prefix switch `text` of length `prefix`: the rest of the first parameter
/// whose first `prefix` upper-cased characters equal `text`, as typed. Empty when no
/// parameter matches; an empty string when the parameter is the switch alone.
std::optional<std::string> FindSwitch(std::span<const std::string> args, std::string_view text,
                                      std::size_t prefix);
/// True when a parameter matches the whole switch `text` (first 80 upper-cased characters).
bool HasSwitch(std::span<const std::string> args, std::string_view text);

/// Table-driven forms: a whole switch yields "" when present; a prefix switch yields its
/// value cut to the row's `value_limit`.
std::optional<std::string> SwitchValue(std::span<const std::string> args, Switch id);
bool HasSwitch(std::span<const std::string> args, Switch id);

/// The /E3= value: the character given by the first two characters as hexadecimal digits;
/// empty when they are not two hex digits (the caller keeps its default 0xE3).
std::optional<std::uint8_t> ParseLineBreakChar(std::string_view value);
/// The /TS value: up to six characters read as a decimal number, 0 when not a number.
int ParseTickerDelay(std::string_view value);

/// Builds `_searchpath`: `startup_path`, then `user_dir` (where the user's files are
/// written) when it names another directory, then `psfp` when set and not empty, then
/// `program_path` when it names another directory than those two, then `path_env`;
/// joined with ";". The environment lists use ":" between directories on this system
/// and are converted to ";" so that the result splits at ";" only.
std::string BuildSearchPath(std::string_view startup_path, std::string_view user_dir,
                            std::string_view program_path, std::optional<std::string_view> psfp,
                            std::optional<std::string_view> path_env);
/// The directories of a ";"-joined list, empty entries left out.
std::vector<std::string> SplitSearchPath(std::string_view list);

}  // namespace poread::session
