#pragma once
// What the intake works with: the values of the run it reads and changes (IntakeSession)
// and the services it calls (IntakeEnv). The intake knows nothing of the layers above it;
// the session's wiring binds both to the session (session/wiring/session_contexts.h,
// IntakeEnvOf), and tests bind them to values of their own.
//
// Every member of IntakeSession refers to a value the caller owns, so a change made here
// is a change of the session's value; the caller keeps them alive while the intake runs.
// Directories hold a trailing "/".

#include <cstdint>
#include <functional>
#include <string>

#include "config/hot_keys/ticker_tape.h"
#include "config/record/colour_record.h"
#include "config/record/config_record.h"
#include "config/runner/command_runner.h"
#include "intake/archives/archiver_table.h"
#include "platform/kit/kit.h"
#include "session/services/activity_log.h"
#include "session/services/language_table.h"
#include "session/services/problem_report.h"
#include "session/services/program_files.h"
#include "store/messages/packet_description.h"

namespace poread::intake {

/// Who runs the archive operations of the open packet.
enum class ArchiverChoice : std::uint8_t {
  kUndecided,  ///< identify the archive at the next operation
  kInternal,   ///< the internal ZIP library
  kExternal,   ///< the configured commands (archiver detection is off)
};

/// The values of the run the intake reads and changes.
struct IntakeSession {
  // The records and tables of the run.
  /// Read throughout; packet selection puts the packet's archiver commands into it and
  /// may load a BBS's configuration in its place.
  config::ConfigRecord& config;
  const config::ColourRecord& colours;
  const session::LanguageTable& language;
  session::ActivityLog& log;
  const ArchiverTable& archivers;
  /// Started with the packet's TTAPE.DAT when it opens, emptied when it closes.
  config::TickerTape& ticker;

  // Where things are.
  const std::string& startup_path;
  const std::string& program_path;  ///< never written
  const std::string& user_dir;      ///< where the user's own files are written
  std::string& inbound_dir;         ///< changed by the chooser's directory entries and screen
  std::string& outbound_dir;        ///< likewise
  std::string& work_dir;            ///< recomputed by the mail location screen while closed
  std::string& cfg_file;            ///< a BBS's configuration file, or def_cfg_file
  const std::string& def_cfg_file;
  std::string& menu_file;  ///< a BBS's menu library for the next desktop
  const std::string& def_menu_file;

  // The packet being worked on.
  std::string& packet_dir;  ///< where the packet was found
  std::string& packet_file;
  std::string& reply_dir;  ///< where its reply and hold files go
  std::string& reply_file;
  std::string& hold_file;
  std::string& bif_file;
  /// Description, conferences, message index and bundle of the open packet.
  store::Packet& packet;
  bool& packet_open;
  /// True until the packet's messages could be read.
  bool& message_base_missing;
  /// Which archiver runs this packet's operations: undecided until the first operation
  /// identifies an archive; reset before a packet is unpacked.
  ArchiverChoice& archiver_choice;
  /// A member of the unpacked packet was deflated: replies the library makes are too.
  bool& reply_deflate;
  /// The codes of the last archive operation run by an external command (DosError and
  /// the program's exit code), reported when unpacking left no control file.
  int& archive_dos_error;
  int& archive_exit_code;

  // Flags and switches.
  bool& quit;                   ///< set when the chooser hands over to a call
  bool& patterns_overridden;    ///< -L: cleared once its one packet was taken
  const bool& direct_open;      ///< -O: the packet is unpacked in the work directory already
  const bool& keep_work;        ///< -KW
  const bool& archiver_pause;   ///< -AP
  const bool& speech;           ///< the speech-friendly interface is on
  const bool& long_qwk_limits;  ///< /LQF
  const bool& scan_qwk;         ///< -SI
  const bool& bbs_file_first;   ///< /B

  /// The text of language slot `number` ("" when empty).
  const std::string& Text(int number) const { return language.Fetch(number); }
};

/// What the packet operations are given: the values above, the kit, where problems are
/// shown, and the services of the layers around the intake. Each service is called when
/// it is needed, so it sees the session as it stands then.
struct IntakeEnv {
  IntakeSession session;
  platform::Kit& kit;
  session::ReportView& reports;
  /// Where problem reports are read from.
  std::function<session::ReportSettings()> report_settings;
  /// The values program-file lookups read (FindProgram, LocateBbsFile).
  std::function<session::ProgramFileContext()> file_context;
  /// The context of an external program's run (config::RunCommand).
  std::function<config::RunContext()> run_context;
  /// The "[ Mail Location and Specification ]" settings screen; true when accepted, and
  /// then the directories in use follow the new settings. Empty: the chooser's button
  /// for it only beeps.
  std::function<bool()> mail_locations{};
  /// F1: shows a help topic; empty = no help.
  std::function<void(std::uint16_t topic)> help{};
};

}  // namespace poread::intake
