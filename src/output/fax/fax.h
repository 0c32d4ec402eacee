#pragma once
// Faxing through the fax manager (platform/fax/fax_manager.h): the fax job and its form,
// the task file TempTask.TSK, its submission, printed messages turned into faxes, and the
// status window of the manager's current (or last logged) event.
//
// Task file (little-endian; text fields ASCIIZ, holding at most their width - 1
// characters; every byte not named is zero):
//   0    event type 0 (send)          1   transfer type 0        2   event status 0 (2)
//   4    send time, DOS packed (2)    6   send date, DOS packed (2); both 0 = at once
//   8    number of file records (2)   10  offset of the first record = 383 + cover size (2)
//   12   fax phone (47)               59  application tag (64)   137 cover flag (1)
//   239  destination name (32)        271 sender (32)            303 logo file (80)
//   383  the cover text and a zero byte, then one 128-byte record per file:
//        0 file type, 1 text format 0, 15 the full file name (80).
// A file name that does not fit its record is refused, never cut: the manager would send
// the wrong file.
//
// Fax list file ("@" + name in "File To Fax"): text lines; empty lines are skipped, a
// line starting with "**FX" is a header line (columns 13-35 sender, 36-60 destination,
// 61-80 phone, 1-based, trimmed; each used only where the form left its field empty), any
// other line starting with "*" is a comment, a line starting with "@" names a file after
// its first word, and every other line names a file.
//
// Results: a submission gives the manager's event handle (>= 0) or a negative code;
// kFaxFailed (-1) is the reader's own failure (a missing file or list, an empty list, a
// task file that cannot be written). Negative codes are shown as "FAX ERROR CODE : " and
// the negated code as 4 upper-case hexadecimal digits, followed by the reason.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/record/config_record.h"
#include "platform/fax/fax_manager.h"
#include "platform/kit/entry_screen.h"
#include "platform/kit/kit.h"
#include "platform/kit/window.h"
#include "platform/os/day_number.h"
#include "platform/os/dos_time.h"
#include "session/services/language_table.h"
#include "session/services/program_files.h"

namespace poread::output {

inline constexpr std::string_view kTaskFileName = "TempTask.TSK";
inline constexpr std::string_view kFaxApplicationTag = "poread fax WFXMGR v1.2";
inline constexpr std::size_t kTaskHeaderSize = 383;
inline constexpr std::size_t kTaskRecordSize = 128;
/// The longest full file name a file record holds.
inline constexpr std::size_t kTaskFileNameMax = 79;
/// The reader's own failure to submit.
inline constexpr int kFaxFailed = -1;

/// File types of file records, by extension.
inline constexpr std::uint8_t kFaxFileAscii = 0;
inline constexpr std::uint8_t kFaxFilePcx = 1;
inline constexpr std::uint8_t kFaxFileDcx = 2;
inline constexpr std::uint8_t kFaxFilePcl = 16;

/// The fax job: the form's values, kept for the run.
struct FaxJob {
  std::string FaxFile;   ///< 79: a file, or "@" and a list file
  std::string FaxTo;     ///< 35
  std::string FaxFrom;   ///< 35
  std::string FaxPhone;  ///< 20
  std::string FaxLogo;   ///< 79
  std::string FaxCover;  ///< 79
  platform::DayNumber FaxDate = platform::kNoDate;
  platform::SecondsOfDay FaxTime = 0;  ///< seconds after midnight
};

/// The type of a file record for `name`: by its extension (the first three characters
/// after the last dot of the file name, in capitals): PCL, PCX, DCX, else ASCII text.
std::uint8_t FaxFileType(std::string_view name);

/// The packed DOS date (high word) and time (low word) to send at; 0 when that moment is
/// before `now` (send at once).
std::uint32_t FaxSendTime(platform::DayNumber date, platform::SecondsOfDay time,
                          const platform::DateTime& now);

/// The task file's bytes for `job` (its phone, names, logo and cover), `send_time` (as
/// FaxSendTime) and the full names of the files to send (each at most kTaskFileNameMax).
std::vector<std::uint8_t> BuildTaskFile(const FaxJob& job, std::uint32_t send_time,
                                        const std::vector<std::string>& files);

/// A fax list file read: its files and the values of its header lines.
struct FaxList {
  std::vector<std::string> files;
  std::string from, to, phone;
};
FaxList ReadFaxList(const std::vector<std::string>& lines);

/// What faxing needs from the program. The references must outlive it.
struct FaxContext {
  FaxContext(platform::Kit& kit_in, const config::ConfigRecord& config_in,
             const session::LanguageTable& language_in, platform::FaxManager& manager_in)
      : kit(kit_in), config(config_in), language(language_in), manager(manager_in) {}

  platform::Kit& kit;
  const config::ConfigRecord& config;
  const session::LanguageTable& language;
  platform::FaxManager& manager;
  /// Directories and the search path (the cover file's F4).
  session::ProgramFileContext files;
  platform::EntryColours entry;
  platform::WindowColors dialog;
  /// The user's name from the open packet ("" when none).
  std::string user_name;
  /// F2: `spec` ("@" + a list, or a literal) evaluated as PickOrLiteral does; "" when
  /// nothing was chosen. Empty procedure: F2 beeps.
  std::function<std::string(std::string_view spec, std::string_view title,
                            std::string_view not_found_text)>
      pick_or_literal;
  /// F4: edits a file (the external editor, else the small editor).
  std::function<void(const std::string& file)> edit_file;
  /// F1: help for field `index` (1 to 7) of the form.
  std::function<void(std::uint16_t index)> help;
  /// The standard bell; empty = the screen's bell.
  std::function<void()> bell;
  /// The clock; empty = the local time.
  std::function<platform::DateTime()> now;
  /// How long a message waits for a key, in seconds.
  int notice_seconds = 10;
};

/// The outcome of a submission: the handle or negative code, and for a failure the reason.
struct FaxSubmission {
  int result = kFaxFailed;
  std::string reason;
  std::filesystem::path task_file;  ///< where the task file is (empty when none was written)
};

/// `SubmitFax`: builds the task file for `job` in the fax storage directory (else the
/// manager's directory) and hands it to the manager.
FaxSubmission SubmitFax(FaxContext& ctx, const FaxJob& job);

/// `FaxForm`: the send form over `job`; true when accepted (F10 or OK).
bool FaxForm(FaxContext& ctx, FaxJob& job);

/// The main menu's fax command: without a manager the fax-manager notice; otherwise the
/// form and, when accepted, the submission and its error message.
void SendFax(FaxContext& ctx, FaxJob& job);

/// `FaxPrintedMessage`: a printout written to `fax_file` becomes the job's only file
/// (the rest of the job cleared), then the form and the submission as SendFax.
void FaxPrintedMessage(FaxContext& ctx, FaxJob& job, const std::filesystem::path& fax_file);

/// `FaxStatus`: the status window, until a key (F3 aborts the current event).
void FaxStatus(FaxContext& ctx);

/// "FAX ERROR CODE : " and the negated code as 4 upper-case hexadecimal digits.
std::string FaxErrorCodeText(int code);

}  // namespace poread::output
