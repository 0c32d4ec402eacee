#pragma once
// The message reader: one message of the current message list at a time, and the keys
// that page through it, move to other messages, mark them and start the other parts'
// actions on them.
//
// Screen (1-based rows and columns): rows 1 to 3 the header, labels at column 1 and
// values at column 10 (From 41 wide, To 30, Subject 41), the right half at column 50, 31
// wide (area, number and date, place in the list); row 4 the flag line; rows 5 to
// (screen rows - 2) the text, one decoded line per row (one row fewer in ANSI mode);
// row (screen rows - 1) the bar of 13 mouse buttons. The last row stays the desktop's.
//
// A message is shown by reading it from the bundle, decoding it with the reading
// settings, and drawing the header and the first page. Leaving it (for another message
// or the list) sets stRead in its index entry and in its list entry. Marks (K, T and the
// Alt-K and Alt-T menus) change the index at once, so the list screen sees them.
//
// Everything the reader does beyond showing and marking goes through the environment:
// the drawing of ANSI and colour-coded lines, speech, help, problem reports, the
// scripted-window facility, and the actions of replying, writing, forwarding, printing,
// filing, forms and taglines. An action the program has not given shows a notice naming
// the feature. Positions in the list are 1-based.
//
// The reader's parts live in message_reader/: the header rows and flag line
// (header_rows.h), the text pages (text_page.h), the key table (reader_keys.h), the kill
// and tag marks (mark_menus.h), quote collection (quote_collection.h), the actions handed
// to other parts (message_actions.h) and the mouse bar (button_bar.h), all working on the
// state of one run (reader_state.h).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/record/colour_record.h"
#include "config/record/config_record.h"
#include "config/runner/command_runner.h"
#include "platform/kit/kit.h"
#include "platform/kit/menu_runner.h"
#include "platform/kit/pick_list.h"
#include "platform/kit/window.h"
#include "session/services/language_table.h"
#include "session/services/problem_report.h"
#include "store/lists/message_list.h"
#include "store/messages/message_decoder.h"
#include "store/messages/packet_description.h"

namespace poread::store {

/// Help topics: the reader, and Space with speech on.
inline constexpr int kReaderHelpTopic = 520;
inline constexpr int kReaderSpeechHelpTopic = 517;
/// The first text row (one lower with the scroll bar at the top).
inline constexpr int kReaderFirstTextRow = 5;
/// The title of the quote buffer in the editor (Alt-Q).
inline constexpr std::string_view kQuoteBufferTitle = "[ Rirored Quoter Buffer ]";
/// Exports for outside programs (S, D) and forms (Alt-F), in the work directory.
inline constexpr std::string_view kExportFileName = "EMAIL.TXT";
inline constexpr std::string_view kFormExportFileName = "EMAIL.FRM";
/// The marker in a mail-process command that asks for an export without header.
inline constexpr std::string_view kNoHeaderMarker = "/NH";
/// Free disk bytes below which writing is warned about, and refused.
inline constexpr std::uint64_t kLowDiskWarningBytes = 8000;
inline constexpr std::uint64_t kLowDiskRefusalBytes = 4000;
/// '+' presses at the last message: the third leaves for the next conference.
inline constexpr int kEndPressesToLeave = 3;
/// Names are cut to this many characters after the network address is added.
inline constexpr std::size_t kReaderNameWidth = 35;

/// The reader's colours by role.
struct ReaderColours {
  platform::Attr label = 0x0E;
  platform::Attr name = 0x0F;
  platform::Attr right_half = 0x0E;
  platform::Attr flags = 0x0E;
  platform::Attr replied = 0x0C;
  platform::Attr text = 0x03;
  platform::Attr quote = 0x0A;
  platform::Attr kludge = 0x0D;
  platform::Attr highlight = 0x4F;
  platform::Attr bar = 0x17;
  platform::Attr button = 0x1F;
  platform::Attr selected_button = 0x3F;
  platform::WindowColors dialog{0x1F, 0x1F, 0x1E};
  platform::MenuColours menu;

  static ReaderColours From(const config::ColourRecord& record);
};

/// Reader values kept for the whole run.
struct ReaderRunState {
  bool initialised = false;     ///< the switches were taken from the settings
  bool ansi = false;            ///< ANSI display ("Turn on Ansi Mail", flipped by A)
  bool talking_quoter = false;  ///< "Use Reader Talking Quoter", flipped by Ctrl-Q
  bool grammar_mode = false;    ///< "Use Reader GRAMMER Mode", flipped by Ctrl-G
  /// Shared with the scripted-window facility: script windows stay up (".POWIN ON"),
  /// and a ".PFORM" line asked for a form (with its name, possibly empty).
  bool keep_script_windows = false;
  bool form_pending = false;
  std::string form_name;
  /// The remembered places of the subject and participant lists.
  platform::PickPosition subject_position;
  platform::PickPosition participant_position;

  /// Takes the switches from the settings the first time it is called.
  void InitFrom(const config::ConfigRecord& config);
};

/// The message an action works on.
struct ReaderMessage {
  const ListEntry& entry;
  const DecodedMessage& message;
  std::int32_t position = 0;  ///< in the list, 1-based
};

/// The actions of other parts that the reader starts. Each may be empty: the key then
/// shows a notice that the feature cannot be started from here.
struct ReaderActions {
  /// R, O, X: `kind` is the upper-cased key; `start_text` the quote buffer to start the
  /// reply from, or empty.
  std::function<void(char kind, const ReaderMessage& message,
                     const std::filesystem::path& start_text)>
      reply;
  /// E: a new message in the message's conference.
  std::function<void(const ReaderMessage& message)> new_message;
  /// F: forwarding.
  std::function<void(const ReaderMessage& message)> forward;
  /// P: printing (with the printer list "@PRINT.LIS").
  std::function<void(const ReaderMessage& message)> print;
  /// S with no save program: the file cabinet.
  std::function<void(const ReaderMessage& message)> file_in_cabinet;
  /// D: the mail-process command chosen from "Mail Process Program" (nothing chosen:
  /// empty).
  std::function<std::optional<std::string>(const ReaderMessage& message)> choose_process_command;
  /// Alt-F: fills in the form from the exported message `form_file` as a reply to the
  /// message, with the work directory as storage directory.
  std::function<void(const std::filesystem::path& form_file, const ReaderMessage& message)>
      fill_form;
  /// Alt-S: files a screen line as a tagline; the stolen-taglines file's name when
  /// something was filed.
  std::function<std::optional<std::string>(std::string_view screen_line)> steal_tagline;
  /// S and D: runs an outside program.
  std::function<config::RunResult(const std::string& command)> run_command;
  /// Alt-Q: edits a file in the internal editor under `title`.
  std::function<void(const std::filesystem::path& file, std::string_view title)> edit_file;
  /// Alt-A: shows the lines through the ANSI viewer, full screen, until a key.
  std::function<void(const std::vector<std::string>& lines)> ansi_view;
};

/// How the reader draws lines it cannot draw plainly. Empty procedures draw the line
/// plainly.
struct ReaderDrawing {
  /// The lines of a page in ANSI mode, through one interpreter over the page's `area`
  /// (one line a row unless the lines move the cursor), starting in `colour`.
  std::function<void(platform::Screen& screen, const platform::ScreenRect& area,
                     std::span<const std::string_view> lines, platform::Attr colour)>
      ansi_page;
  /// A line with "@" colour codes from `pos`, starting in `colour`.
  std::function<void(platform::Screen& screen, platform::ScreenPos pos, std::string_view line,
                     platform::Attr colour)>
      colour_coded_line;
};

/// Everything the reader needs from the program around it. The references must outlive
/// the reader; the procedures may be empty (see their comments).
struct ReaderEnvironment {
  ReaderEnvironment(platform::Kit& kit_in, Packet& packet_in, config::ConfigRecord& config_in,
                    const session::LanguageTable& language_in, std::filesystem::path work_dir_in,
                    ReaderRunState& run_in)
      : kit(kit_in),
        packet(packet_in),
        config(config_in),
        language(language_in),
        work_dir(std::move(work_dir_in)),
        run(run_in) {}

  platform::Kit& kit;
  Packet& packet;
  /// W flips "Skip Mail Dot Commands" here.
  config::ConfigRecord& config;
  const session::LanguageTable& language;
  std::filesystem::path work_dir;
  ReaderRunState& run;
  ReaderColours colours;
  /// Decoding: width, SEEN-BY, kludges, tabs, line-end byte, end marker (the family is
  /// taken from the packet).
  DecodeOptions decode;
  /// Menu libraries searched, in order, for the Alt-K and Alt-T menus.
  std::vector<std::filesystem::path> menu_files;
  /// Words highlighted in the header and the text (personal and keyword mail); may be null.
  const std::vector<std::string>* keywords = nullptr;

  /// Speech: on, where spoken texts go, the two speech-file texts, and the switches.
  bool speech = false;
  std::function<void(std::string_view text)> speak;
  std::string reader_header_template;  ///< `SfiReaderHeader`
  std::string quoter_prompt;           ///< `SfiQuoterPrompt`
  bool speak_first_page = false;       ///< "Speak First Page For New Messages"
  bool talking_cursor = false;         ///< "Use Talking Cursor For Reader"
  bool scroll_bar_top = false;         ///< "Reader Scroll Bar at Top"

  /// F1 and Space: a help topic. Empty: nothing.
  std::function<void(int topic)> help;
  /// The standard bell and the personal-mail sound; empty: the screen's bell.
  std::function<void()> bell;
  std::function<void()> personal_mail_sound;
  /// Free bytes where replies are written; empty: the work directory's file system.
  std::function<std::uint64_t()> free_disk;
  /// Numbered problem reports (89, 100, 101); empty: a timed notice "PROBLEM # n".
  std::function<void(session::ReportKind kind, int number, std::string_view text)> report;
  /// The scripted-window facility: true when it consumed the line. Empty: no scripts.
  std::function<bool(std::string_view line)> offer_script_line;
  /// Erases the script windows still open and starts the facility over; called when a
  /// message is shown, left, or drawn again from its start. May be empty.
  std::function<void()> close_script_windows;
  ReaderDrawing drawing;
  ReaderActions actions;

  void Bell() const;
  void Speak(std::string_view text) const;
  void CloseScriptWindows() const {
    if (close_script_windows) close_script_windows();
  }
};

/// `Read`: shows message `position` of `list` and the ones the user moves to, until the
/// user goes back to the list (kLeftList) or on to the next conference
/// (kNextConference); returns that code and the position of the last message shown.
/// `personal` is set for the personal-mail list.
ReadOutcome ReadMessages(ReaderEnvironment& env, MessageList& list, std::int32_t position,
                         bool personal);

}  // namespace poread::store
