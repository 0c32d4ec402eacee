#pragma once
// Printing: one message (or a viewed text) as formatted text to a printer, a file or the
// fax, and the run of an outside program on one message.
//
// Devices. The device text is the "Printer Port" setting ("PRN" when empty), or, when the
// setting starts with "@", the entry chosen from that list file. It is compared in
// capitals; a trailing "/N", "/B" or "/A" chooses the form feeds (never, before, after)
// over "Use Print Formfeeds" and is cut off (unless what stands before it is a
// directory, so "/home/a" stays a path). Then:
//   PRN, LPT1, LPT2, LPT3  the print spooler: the text is spooled to a file and handed to
//                          `lp` (LPT2 and LPT3 as `lp -d LPT2` / `lp -d LPT3`). Without
//                          `lp` the device cannot be opened; when `lp` fails the printout
//                          is kept in its spool file and the notice says where.
//   NUL                    /dev/null
//   CASFAX                 a fax file: the current packed DOS date and time as 8
//                          upper-case hexadecimal digits + ".fax" in "Fax Storage
//                          Directory", handed to the fax part
//   anything else          a file, appended to (so printing many messages to one file
//                          keeps them all). A name without a directory, or one in the work
//                          directory (which is emptied when the packet is left), goes to
//                          "Pondra System Path", or the start-up directory when that is
//                          empty. The same rule places a fax file.
//
// Failures are timed notices: "Error With OutPut Port " + device (5 seconds) when it
// cannot be opened, "Error Printing" (7) when the leading form feed fails, "ERROR: n
// writing to Device" (7) inside the message, "Error writing to device " + device (7)
// when the trailing form feed or the spooler fails. A printout stopped by Escape gets no
// trailing form feed.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/record/config_record.h"
#include "config/runner/child_process.h"
#include "output/print/message_writer.h"
#include "platform/kit/kit.h"
#include "platform/kit/window.h"
#include "session/services/language_table.h"
#include "session/services/program_files.h"
#include "store/messages/message_decoder.h"
#include "store/messages/packet_description.h"

namespace poread::output {

/// The file that ProcessMessageWithProgram hands to the command, in the work directory.
inline constexpr std::string_view kProcessFileName = "search.txt";
/// The form feed byte.
inline constexpr char kFormFeed = '\f';
/// The printer list the reader's P key and the search's PRINT operation use.
inline constexpr std::string_view kPrinterList = "@PRINT.LIS";

/// Where a printout goes.
enum class DeviceKind : std::uint8_t { kSpooler, kNull, kFax, kFile };

/// A device text understood.
struct PrintDevice {
  DeviceKind kind = DeviceKind::kSpooler;
  std::string name;   ///< the device as named in notices (capitals for devices)
  std::string queue;  ///< kSpooler: the `lp -d` destination, empty for the default
  std::string file;   ///< kFile: the name as typed (before it is placed)
  config::PrintFormfeeds formfeeds = config::PrintFormfeeds::kAfter;
  friend bool operator==(const PrintDevice&, const PrintDevice&) = default;
};

/// Reads a device text (see the top of the file); `formfeeds` is the setting's mode.
PrintDevice ParseDevice(std::string_view text, config::PrintFormfeeds formfeeds);

/// Where an output file named `name` is put: a name without a directory, or one in the
/// work directory, goes to `preferred_dir` when it is not empty, else to the system path,
/// else to the start-up directory. Other names stay as they are.
std::filesystem::path PlaceOutsideWorkDir(std::string_view name, std::string_view preferred_dir,
                                          const session::ProgramFileContext& files);

/// The fax file name for the packed DOS date and time `packed`: 8 upper-case hexadecimal
/// digits + ".fax".
std::string FaxFileName(std::uint32_t packed);

/// Opens `window` as a one-line framed window centred on the screen, showing `text` (the
/// "Printing...." window, the cabinet's filing window).
void ShowLineWindow(std::optional<platform::ScopedWindow>& window, platform::Kit& kit,
                    std::string_view text, const platform::WindowColors& colours);

/// What printing needs from the program. The references must outlive it.
struct PrintContext {
  PrintContext(platform::Kit& kit_in, const config::ConfigRecord& config_in,
               const session::LanguageTable& language_in)
      : kit(kit_in), config(config_in), language(language_in) {}

  platform::Kit& kit;
  const config::ConfigRecord& config;
  const session::LanguageTable& language;
  /// The open packet (headings of its messages); null when none is open.
  const store::Packet* packet = nullptr;
  /// Directories (start-up, system path, work directory) and the program search list
  /// that `lp` is looked up in.
  session::ProgramFileContext files;
  platform::WindowColors dialog;
  /// A setting starting with "@": the entry chosen from the list file (`PickOrLiteral`
  /// with the list's title and its missing-list notice); empty when nothing was chosen.
  /// Empty procedure: the list file is not read and nothing is printed.
  std::function<std::string(std::string_view spec, std::string_view title,
                            std::string_view not_found_text)>
      pick_or_literal;
  /// CASFAX: hands the written fax file on. Empty (no fax manager): the fax notice
  /// (text 44) is shown and no fax file is written.
  std::function<void(const std::filesystem::path& fax_file)> submit_fax;
  /// Runs an outside program (ProcessMessageWithProgram).
  std::function<config::RunResult(const std::string& command)> run_command;
  /// How stored replies are formatted (as the reader shows them).
  store::DecodeOptions decode;
  /// The packed DOS date and time now (fax file names); empty: the clock.
  std::function<std::uint32_t()> now;
};

/// How a printout ended.
enum class PrintOutcome : std::uint8_t {
  kPrinted,
  kCancelled,  ///< no device was chosen, or the user pressed Escape
  kFailed,     ///< a notice said why
};

/// `PrintMessage`: prints `lines` (and the header block when `heading` is given) to the
/// device of `device_setting`. `batch` leaves out the "Printing...." window.
PrintOutcome PrintMessage(PrintContext& ctx, bool batch, std::string_view device_setting,
                          const std::vector<std::string>& lines, const MessageHeading* heading);

/// `PrintText`: lines without a header to the "Printer Port" device (the viewer's P).
PrintOutcome PrintText(PrintContext& ctx, const std::vector<std::string>& lines);

/// `PrintSavedMessage`: reads the stored reply `file` (190-byte header and text), formats
/// it like the reader and prints it with its header block (conference `conference`,
/// number `number`) to the "Printer Port" device. False when the file cannot be read.
bool PrintSavedMessage(PrintContext& ctx, const std::filesystem::path& file,
                       std::int16_t conference, std::uint32_t number);

/// `ProcessMessageWithProgram`: writes the message into search.txt in the work directory
/// and runs `command` with "%1" replaced by that file (a blank and the file appended when
/// the command has no "%1"). Returns 0, or the error of creating the file.
int ProcessMessageWithProgram(PrintContext& ctx, std::string_view command,
                              const std::vector<std::string>& lines, const MessageHeading* heading);

/// A stored reply read and formatted like the reader: its header and lines. Empty when the
/// file cannot be read.
struct StoredReplyText {
  store::MsgHeader header;
  std::vector<std::string> lines;
};
std::optional<StoredReplyText> ReadStoredReplyText(const std::filesystem::path& file,
                                                   const store::DecodeOptions& decode,
                                                   std::string* low_memory_name = nullptr);

}  // namespace poread::output
