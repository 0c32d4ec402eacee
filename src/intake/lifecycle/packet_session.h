#pragma once
// A packet's life in the work directory, the pieces PacketLifecycle
// (packet_lifecycle.h) puts in order: unpacking it, the session record PSESSION.DAT that
// lets an interrupted run resume, the packet password, and leaving the work directory
// again. Closing the packet (packing the replies) is packet_close.h.
//
// The packet and its companions are named by the session (IntakeSession::packet_dir,
// packet_file, reply_dir, reply_file, hold_file, bif_file, work_dir; directories with a
// trailing "/"). While a packet is open the work directory is the reader's current
// directory. Lifecycle: closed -> (ResumeOrChoose, UnpackPacket) unpacked ->
// (PacketLifecycle::Open) open, PSESSION.DAT written -> (PacketLifecycle::Close) closed,
// PSESSION.DAT removed unless packing failed. A crash between open and close leaves
// PSESSION.DAT and the work directory; the next start offers them back.
//
// PSESSION.DAT (in the start directory) is plain text, nine lines, each ended by "\n"
// (a "\r" before it is accepted when read): 1 packet directory + packet name, 2 reply
// directory + reply name, 3 hold name, 4 BIF name, 5 to 8 the extract, compress, delete
// and view commands in force, 9 the work directory. Commands hold at most 75 characters
// and the other lines at most 79; a record that would not fit is not written (a notice
// says why) and a file with a longer line is not taken.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "intake/archives/archive_operation.h"

namespace poread::intake {

/// The session record's file name.
inline constexpr const char* kSessionFileName = "PSESSION.DAT";
inline constexpr std::size_t kSessionPathLimit = 79;
inline constexpr std::size_t kSessionCommandLimit = 75;

/// The nine lines of PSESSION.DAT.
struct SessionRecord {
  std::string packet_path;  ///< packet directory + packet name
  std::string reply_path;   ///< reply directory + reply name
  std::string hold_file;
  std::string bif_file;
  std::string extract_command;
  std::string compress_command;
  std::string delete_command;
  std::string view_command;
  std::string work_dir;
  friend bool operator==(const SessionRecord&, const SessionRecord&) = default;
};

/// The record of the session's open packet (commands from the configuration in force).
SessionRecord SessionRecordOf(const IntakeSession& session);
/// The file's text; empty with `error` set when a line is longer than its limit.
std::string SessionFileText(const SessionRecord& record, std::string* error = nullptr);
/// The record from the file's text; nullopt when it has fewer than nine lines or a line
/// longer than its limit.
std::optional<SessionRecord> ParseSessionFile(std::string_view text);
/// Takes a record back: packet and reply paths split into directory and name, the four
/// commands into the configuration in memory, the work directory.
void ApplySessionRecord(IntakeSession& session, const SessionRecord& record);

/// Writes PSESSION.DAT for the open packet into the start directory (through a temporary
/// file renamed into place). A record that does not fit, or a failed write, is shown as a
/// notice and returns false.
bool WriteSessionFile(IntakeEnv& env);
/// Removes PSESSION.DAT (in any letter case) from the start directory. True when no such
/// file remains.
bool DeleteSessionFile(const IntakeSession& session);
/// Whether PSESSION.DAT exists in the start directory.
bool SessionFileExists(const IntakeSession& session);

/// Unpacks the chosen packet: creates the work directory (problem 2 when it cannot be
/// made or entered) and makes it current, resets the archiver choice, extracts the whole
/// packet (text 3; problem 5 and back to the start directory on failure), remembers the
/// deflate flag, asks about a waiting reply file and hold file (texts 4 and 6, default
/// No; Yes deletes it, No extracts it into the work directory too, and when that fails
/// keeps a copy under the "R$$" or "H$$" backup name, since packing will replace it),
/// moves the files
/// listed in POFILE.LST to "Attach file Path      :" (or the start directory) and deletes
/// them from the packet, installs a nodelist update (PONLV2.DAT and PONLV2.IDX into
/// "Pondra Nodelist Path  :" or the user's directory, logged "Pondra NodeList Updated",
/// deleted from the packet) and marks the packet open. Returns whether it was unpacked.
bool UnpackPacket(IntakeEnv& env);

/// The start of packet selection. When PSESSION.DAT exists (and the packet was not given
/// with -O), asks text 211 (default No): Yes removes it and the files of the work
/// directory and goes on to `new_choice`; No takes the record back, enters the work
/// directory (problem 2 when it is gone: -1) and returns 1 with the packet open. Without
/// a record, returns what `new_choice` returns (0 a new packet was chosen, -1 none).
int ResumeOrChoose(IntakeEnv& env, const std::function<int()>& new_choice);

/// What recognising and importing the unpacked packet gave.
enum class Recognition : std::uint8_t {
  kOpened,         ///< recognised and imported
  kNoControlFile,  ///< nothing the readers know was unpacked
  kNotOpened,      ///< refused by the readers, who reported it and left the work directory
};

struct RecognitionResult {
  Recognition outcome = Recognition::kNoControlFile;
  /// The packet password in its stored form (each character shifted left by one bit);
  /// empty when the packet has none.
  std::string stored_password;
};

/// The stored password as the user types it: every byte shifted right by one bit.
std::string DecodePacketPassword(std::string_view stored);
/// Asks "Enter Password : " (up to 20 characters, letters upper-cased) and compares the
/// answer with the decoded password. An empty stored password needs no entry.
bool PacketPasswordAccepted(IntakeEnv& env, std::string_view stored);

/// Nothing recognisable was unpacked: problem 29 (the extract command, the packet name,
/// the exit code + " Exec Error: " + the DOS error) when the extract command's program
/// can be found, else problem 18 (the command); then the work directory is left (with
/// -O: back to the start directory only).
void HandleNoControlFile(IntakeEnv& env);

/// Goes back to the start directory and leaves the work directory as it is (problem 10
/// when the start directory cannot be entered); the packet is marked closed.
void ReturnToStartDirectory(IntakeEnv& env);

/// Leaves the work directory: shows text 2, returns to the start directory (problem 10
/// and nothing deleted when that fails), removes the work directory with everything in
/// it unless -KW was given (problem 1 when that fails), and marks the packet closed.
/// Returns false when the start directory could not be entered.
bool LeaveWorkDirectory(IntakeEnv& env);

}  // namespace poread::intake
