#pragma once
// Pad files and pad commands. A pad file is a menu the user (PAD.TXT beside the packets)
// or the BBS ("services.po" in a packet) writes: one entry a line, a description, a "|"
// and a one-line command. The same commands stand behind the user's own entries of the
// desktop menu (codes 151 to 255).
//
// A command is its first word, upper-cased, and the rest of the line (leading blanks
// removed) as its argument:
//   *READ conference | NETMAIL | PERSONAL [DIRECT] [KEYWORD]   read mail
//   *NEW  conference | NETMAIL [-Tto] [-Ssubject] [-Iimport file] [-Aaddress]
//                                                              write a new message
//   *VIEW file        show a text file         *DOS command    run a program
//   *FORM form file   fill a form              *EDIT [file]    edit a file (PAD.TXT)
// The switches of *NEW are found anywhere in the argument, in any case; each value runs
// to the next "-" (or the end of the line) and is trimmed.
//
// Running a command is done through PadActions, which the wiring binds to the reader,
// the reply flows, the viewer, the editors and the command runner. A pad file that came
// with a packet is the BBS's text, not the user's: its *DOS commands are shown and run
// only when the user agrees, and the files its other commands name are taken from the
// work directory by their name alone.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outbound/compose/reply_defaults.h"
#include "platform/kit/kit.h"
#include "platform/kit/pick_list.h"

namespace poread::outbound {

inline constexpr std::string_view kPadFileName = "PAD.TXT";
inline constexpr std::string_view kServicesFileName = "services.po";
/// Pad lines keep at most this many characters, as every text line of the reader.
inline constexpr std::size_t kPadLineWidth = 255;
/// A pad file longer than this is listed up to here.
inline constexpr std::int32_t kMostPadEntries = 32000;
/// The widths of the new-message presets.
inline constexpr std::size_t kPresetToWidth = 35;
inline constexpr std::size_t kPresetSubjectWidth = 50;
inline constexpr std::size_t kPresetAddressWidth = 20;
/// How long the pad notices stay up.
inline constexpr int kPadNoticeSeconds = 10;

enum class PadCommandKind : std::uint8_t { kRead, kNew, kView, kDos, kForm, kEdit, kUnknown };

/// One command line taken apart.
struct PadCommand {
  PadCommandKind kind = PadCommandKind::kUnknown;
  std::string word;      ///< the command word, upper-cased
  std::string argument;  ///< the rest, leading blanks removed
  friend bool operator==(const PadCommand&, const PadCommand&) = default;
};
PadCommand ParsePadCommand(std::string_view line);

/// One entry of a pad file.
struct PadEntry {
  std::string label;    ///< the text before the first "|", trailing blanks removed
  std::string command;  ///< the text after it, leading blanks removed (empty without "|")
  friend bool operator==(const PadEntry&, const PadEntry&) = default;
};
PadEntry SplitPadLine(std::string_view line);

/// The entries of a pad file: lines end in CR LF, LF or CR, are cut to 255 characters,
/// and control bytes (a binary file's) show as blanks. Nothing when it cannot be read.
std::optional<std::vector<PadEntry>> LoadPadFile(const std::filesystem::path& file);

/// The conference word of *READ and *NEW.
struct PadTarget {
  enum class Kind : std::uint8_t { kConference, kNetmail, kPersonal, kBad };
  Kind kind = Kind::kBad;
  std::int32_t conference = 0;  ///< kConference
  bool direct = true;           ///< kPersonal: direct mail included
  bool keyword = true;          ///< kPersonal: keyword mail included
  std::string word;             ///< the word as written (for the error notice)
  friend bool operator==(const PadTarget&, const PadTarget&) = default;
};
/// The target named by the first word of `argument`; PERSONAL only when `personal_allowed`.
/// PERSONAL alone means direct and keyword mail; either word limits it to those named.
PadTarget ParsePadTarget(std::string_view argument, bool personal_allowed);

/// The presets of a *NEW argument (cut to their widths; the import file is not cut).
NewMessagePreset ParseNewSwitches(std::string_view argument);

/// The notice of a conference word that is neither a number nor NETMAIL.
std::string PadTargetErrorText(std::string_view word);
inline constexpr std::string_view kNoNetmailConference =
    "NETMAIL AREA NOT DEFINED WITH MAIL PACKET";

/// What the commands do, bound by the wiring. Each may be empty: the command then beeps.
struct PadActions {
  explicit PadActions(platform::Kit& kit_in) : kit(kit_in) {}

  platform::Kit& kit;
  /// A packet is open (and not being closed): *READ and *NEW need one.
  bool packet_open = false;
  /// The packet's netmail conference, when it has one.
  std::optional<std::int32_t> netmail;
  /// Whether the packet's conference table holds `conference`.
  std::function<bool(std::int32_t conference)> has_conference;
  std::function<void(std::int32_t conference)> read_conference;
  std::function<void(bool direct, bool keyword)> read_personal;
  std::function<void(std::int32_t conference, const NewMessagePreset& preset)> new_message;
  std::function<void(const std::filesystem::path& file)> view_file;
  std::function<void(const std::string& command)> run_command;
  std::function<void(const std::filesystem::path& form)> fill_form;
  std::function<void(const std::filesystem::path& file)> edit_file;
  /// Asks whether to run a command of a pad file that came with the packet.
  std::function<bool(const std::string& command)> confirm_run;
  /// The pad file *EDIT edits without a name.
  std::filesystem::path pad_file;
  /// Where the files of a packet's pad file are (the work directory).
  std::filesystem::path work_dir;
  /// The commands came with the packet (see the header comment).
  bool from_packet = false;
};

/// `RunPadCommand`: runs one command line.
void RunPadCommand(PadActions& actions, std::string_view line);

/// What the pad menu shows around its list.
struct PadMenuLook {
  platform::PickColours colours;
  std::string title;           ///< the list's title
  std::string missing_notice;  ///< shown when the file cannot be opened; "%s" = its name
  std::function<void(std::uint16_t help, std::int32_t index)> on_help;
};

/// `ShowPadMenu`: the entries of `file` in a pick list; each choice runs its command and
/// the list comes back until the user leaves it. False when the file could not be opened
/// (the notice was shown).
bool ShowPadMenu(PadActions& actions, const PadMenuLook& look, const std::filesystem::path& file);

}  // namespace poread::outbound
