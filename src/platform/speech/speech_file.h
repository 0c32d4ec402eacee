#pragma once
// The speech file poread.sfi and the talking-cursor switches it can override.
//
// The file is plain text, lines of up to 255 characters. A line that equals a section name
// exactly (capitals, brackets) is followed by that section's value line, four lines for
// "[PACKET LOADER]"; every other line is skipped. A text the file lacks stays absent
// (std::nullopt), and an announcement that needs it says nothing.
//
// The switches are the run-time copies of the speech settings: which screens speak what
// the cursor lands on, and the reader's speech options. The file's "[TALKING CURSOR]" and
// "[READER TEXT]" lines override seven of them.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace poread::platform {

/// The sentence spoken when the speech file cannot be opened.
inline constexpr std::string_view kSpeechFileMissing =
    "The Caldin Pondra Speak Friendly Interface File is Missing";

/// The announcement texts of poread.sfi, each one line of the file kept for the run.
struct SpeechFile {
  std::optional<std::string> title;              ///< "[TITLE]": spoken after loading
  std::optional<std::string> yes_no_prompt;      ///< "[YES NO PROMPT]"
  std::optional<std::string> choice_prompt;      ///< "[CHOICE PROMPT]"
  std::optional<std::string> message_list;       ///< "[MESSAGE LIST]": kept, not spoken
  std::optional<std::string> reader_header;      ///< "[READER HEADER]": the reader's template
  std::optional<std::string> auto_bulletin;      ///< "[AUTO BULLETIN]"
  std::optional<std::string> new_files;          ///< "[NEW FILES]"
  std::optional<std::string> optional_bulletin;  ///< "[OPTIONAL BULLETIN]"
  std::optional<std::string> selected_area;      ///< "[SELECTED AREA]"
  std::optional<std::string> quoter_prompt;      ///< "[QUOTER PROMPT]"
  /// "[PACKET LOADER]": up to four lines (fewer when the file ends early).
  std::vector<std::string> packet_loader;
  std::optional<std::string> talking_cursor;  ///< "[TALKING CURSOR]" words
  std::optional<std::string> reader_text;     ///< "[READER TEXT]" words
};

/// Reads the sections of `lines` (the file's lines without their line ends).
SpeechFile ParseSpeechFile(const std::vector<std::string>& lines);

/// Reads `path`; std::nullopt when it cannot be opened.
std::optional<SpeechFile> LoadSpeechFile(const std::string& path);

/// The run-time speech switches.
struct SpeechSwitches {
  bool menus = false;         ///< talking cursor: menus
  bool pick_lists = false;    ///< talking cursor: normal (pick) lists
  bool message_list = false;  ///< talking cursor: the message list
  bool reader = false;        ///< talking cursor: the reader's lines
  bool forms = false;         ///< talking cursor: entry screens
  bool help = false;          ///< talking cursor: help
  bool first_page = false;    ///< speak the first page of a new message
  bool scroll_top = false;    ///< the reader's scroll bar at the top
  bool quoter = false;        ///< the reader's talking quoter
  bool grammar = false;       ///< the reader's grammar mode
  friend bool operator==(const SpeechSwitches&, const SpeechSwitches&) = default;
};

/// Applies the file's "[TALKING CURSOR]" line (MENU, PICK_LIST, MESSAGE_LIST, READER and
/// FORM, each present word on, each absent one off) and "[READER TEXT]" line (SCROLL_TOP,
/// FULL_PAGE) to `switches`; a section the file lacks changes nothing.
void ApplySpeechFile(const SpeechFile& file, SpeechSwitches& switches);

}  // namespace poread::platform
