#pragma once
// The session: every value that lives for the whole run, in one object (never scattered
// globals). Only the application (session/app, session/screens, session/wiring) sees it;
// the layers below get the narrow contexts the wiring builds from it
// (session/wiring/session_contexts.h).
//
// Directories held here are POSIX paths with a trailing "/". The configuration and colour
// records, the language table and the activity log live here from start-up to shutdown;
// packet names and flags change as packets are opened and left.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/hot_keys/key_reader.h"
#include "config/record/colour_record.h"
#include "config/record/config_record.h"
#include "config/record/saved_settings.h"
#include "config/scripts/script_windows.h"
#include "intake/archives/archiver_table.h"
#include "intake/archives/intake_env.h"
#include "intake/lifecycle/packet_lifecycle.h"
#include "outbound/support/outbound_context.h"
#include "output/fax/fax.h"
#include "output/viewer/ansi_display.h"
#include "platform/fax/fax_manager.h"
#include "platform/kit/help_viewer.h"
#include "platform/kit/pick_list.h"
#include "platform/speech/speech.h"
#include "platform/speech/speech_file.h"
#include "session/services/activity_log.h"
#include "session/services/language_table.h"
#include "session/services/program_files.h"
#include "store/messages/packet_description.h"
#include "store/reader/message_reader.h"
#include "store/search/search_query.h"

namespace poread::session {

struct Session {
  /// The command-line parameters (argv[1] on), as typed.
  std::vector<std::string> args;

  // Where things are.
  std::string startup_path;  ///< the current directory at start
  std::string program_path;  ///< the directory of the executable; never written
  /// Where the user's own files are written: the directory of the configuration file
  /// given with -C, else `startup_path` (trailing "/").
  std::string user_dir;
  std::string search_path;  ///< `_searchpath`: directories joined with ";"
  std::string language_file;
  std::string cfg_file, def_cfg_file;
  std::string menu_file, def_menu_file;
  std::string color_file;
  std::string arch_file;
  std::string help_file;
  std::string poert_file;
  std::string log_file;  ///< empty: no log
  std::string swap_dir;  ///< from PESP, with a trailing "/" (may be empty)
  std::string swap_file = "$CPSWAP.$$$";

  // Run-time copies of the three directory settings (switches applied).
  std::string inbound_dir;
  std::string outbound_dir;
  std::string work_dir;  ///< always the "WORK" subdirectory of the configured base

  // The packet being worked on and its companion files.
  std::string packet_file, reply_file, hold_file, bif_file;
  /// Where the packet was found and where its reply and hold files go (trailing "/").
  std::string packet_dir, reply_dir;

  /// Which archiver runs the archive operations of this packet: undecided until the
  /// first operation identifies an archive; reset before a packet is unpacked.
  intake::ArchiverChoice archiver_choice = intake::ArchiverChoice::kUndecided;
  /// Set when a member of the unpacked packet was deflated: replies the internal ZIP
  /// library makes are then deflated too.
  bool reply_deflate = false;
  /// The codes of the last archive operation run by an external command (DosError and
  /// the program's exit code), reported when unpacking left no control file.
  int archive_dos_error = 0;
  int archive_exit_code = 0;

  // Switches and flags.
  bool bbs_file_first = false;                           ///< /B
  bool debug = false;                                    ///< -DEBUG
  bool archiver_pause = false;                           ///< -AP
  std::uint8_t line_break_char = 0xE3;                   ///< /E3=
  int ticker_delay = config::TickerTape::kDefaultDelay;  ///< /TS
  bool patterns_overridden = false;  ///< -L replaced the packet patterns for this run
  bool array_error_window = false;   ///< /WOE
  bool array_error_halt = false;     ///< /HOE
  bool direct_open = false;          ///< -O: the packet is already unpacked in the work dir
  bool desqview = false;             ///< -DV
  bool tall_screen = false;          ///< -V50
  bool keep_work = false;            ///< -KW
  bool speech = false;               ///< speech-friendly interface on
  bool speech_slf = false;           ///< speech option SLF
  bool bios_speech = false;          ///< speech through the terminal instead of the reader
  /// The configuration's version tag as loaded, before any upgrade.
  std::string loaded_config_version;
  bool skip_open = false;        ///< -S
  bool long_qwk_limits = false;  ///< /LQF
  bool scan_qwk = false;         ///< -SI
  bool plain_frames = false;     ///< /CHINESE

  bool setup_pending = false;
  /// The archiver definition file was read (without it the detector switches stay off).
  bool archiver_file_read = false;
  bool packet_open = false;
  bool message_base_missing = true;
  bool quit = false;
  /// Set while a full-screen view uses the last row: the desktop status line is not drawn.
  bool status_line_held = false;

  // For the debugging summary.
  std::uint64_t memory_at_start = 0;
  std::uint64_t memory_at_end = 0;
  int handles_at_start = 0;

  /// The internal editor's two prompt texts (language strings 24 and 25).
  std::string editor_prompt_1, editor_prompt_2;

  config::ConfigRecord config;
  config::ColourRecord colours;
  /// The two records as their files hold them: leaving asks to save only when they differ.
  config::SavedSettings saved_settings;
  LanguageTable language;
  ActivityLog log;
  intake::ArchiverTable archivers;
  /// The global hot keys, the screen saver and the ticker tape.
  config::KeyReader keys;
  /// Opens and closes packets; keeps what closing needs to know of the opening.
  intake::PacketLifecycle lifecycle;
  /// The help file and its viewer; not open (help off) when the file could not be read.
  platform::HelpViewer help;
  /// The open packet: description, conferences, message index and bundle. Reset at
  /// every opening; empty while no packet is open.
  store::Packet packet;
  /// The ANSI interpreter's state, kept for the run (colours carry over between texts).
  output::AnsiState ansi;
  /// The place of the conference list for reading, kept for the run.
  platform::PickPosition conference_list_position;
  /// The reader's switches and the places of the subject and participant lists, kept
  /// for the run.
  store::ReaderRunState reader;
  /// The scripted windows' title and number slots, kept for the run.
  config::ScriptRunState scripts;
  /// The tagline stolen from a message and not yet used, kept for the run.
  outbound::PendingTagline stolen_tagline;
  /// Words the reader highlights (the door keywords while personal or keyword mail is
  /// read); empty otherwise.
  std::vector<std::string> highlight_keywords;
  /// `LastCabinetFile`: the cabinet of the last filing, offered the next time.
  std::string last_cabinet;
  /// The search fields of each packet family and the search settings, kept for the run.
  store::SearchMemory search;
  /// The fax manager (configured from the settings before each use; its log queue lasts
  /// for the run) and the fax job, whose values the next fax command starts from.
  platform::CommandFaxManager fax_manager;
  output::FaxJob fax_job;

  /// Where spoken texts go (terminal or speech-dispatcher) and the speech log.
  platform::Speech voice;
  /// The announcement texts of poread.sfi (empty when it was not read).
  platform::SpeechFile sfi;
  /// The run-time speech switches (talking cursors, the reader's speech options).
  platform::SpeechSwitches speech_switches;

  /// Speaks `text` when speech is on.
  void Speak(std::string_view text) {
    if (speech) voice.Speak(text);
  }

  /// The text of language slot `number` ("" when empty).
  const std::string& Text(int number) const { return language.Fetch(number); }
};

}  // namespace poread::session
