#pragma once
// The file cabinet: messages filed for keeping into cabinet files (cabinet_file.h), the
// cabinets the user keeps listed in a pick-list file, and reading them back.
//
// Names. A cabinet name without a directory goes into "File Cabinet Directory" when that
// is set; it gets the extension "File Cabinet Extension" ("cab" when empty) unless it has
// one; a name that would land in the work directory (emptied when the packet is left)
// goes to the cabinet directory, else "Pondra System Path", else the start-up directory.
// A name starting with "@" is a list file (extension LIS, along the program search path)
// and a name holding "*" or "?" a file pattern: both are shown to choose from.
//
// Filing appends to the cabinet: a form-feed line first when the file already holds
// something, then the message as WriteMessage writes it. A file that holds a zero byte is
// no cabinet and is left alone. When the writing fails (a full disk) or the user presses
// Escape the file is cut back to what it was, or removed when filing created it, so a
// cabinet never keeps half a message. A cabinet created by filing is added to the cabinet
// list file ("File Cabinet List FileName", found along the program search path, else made
// in "Pondra System Path" or the start-up directory) unless it is listed already.
//
// Reading back (ViewCabinet, the desktop command): the cabinet list, then the chosen
// cabinet - with "File Cabinet Viewer Program" set, that program runs on it; otherwise its
// filed texts are listed (Enter shows one, V the whole file, Del deletes one after asking).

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
#include "platform/kit/pick_list.h"
#include "platform/kit/window.h"
#include "session/services/language_table.h"
#include "session/services/program_files.h"
#include "store/messages/message_decoder.h"
#include "store/messages/packet_description.h"

namespace poread::output {

/// The cabinet extension when the setting is empty.
inline constexpr std::string_view kDefaultCabinetExtension = "cab";
/// The cabinet list file when the setting is empty.
inline constexpr std::string_view kDefaultCabinetList = "cabinet.lis";
/// Shown (5 seconds) when a file is not a cabinet; %s = its name.
inline constexpr std::string_view kNotACabinetText =
    "%s is not a cabinet file (it is not plain text); nothing was filed into it.";

/// What the user chose from a list file or file pattern.
struct ListChoice {
  enum class Status : std::uint8_t { kChosen, kLeft, kEmpty, kMissing };
  Status status = Status::kLeft;
  std::string text;  ///< kChosen: the entry (a pattern's entries are full paths)
};

/// What the cabinet needs from the program. The references must outlive it.
struct CabinetContext {
  CabinetContext(platform::Kit& kit_in, const config::ConfigRecord& config_in,
                 const session::LanguageTable& language_in, std::string& last_cabinet_in)
      : kit(kit_in), config(config_in), language(language_in), last_cabinet(last_cabinet_in) {}

  platform::Kit& kit;
  const config::ConfigRecord& config;
  const session::LanguageTable& language;
  /// `LastCabinetFile`: the cabinet of the last filing, offered the next time.
  std::string& last_cabinet;
  /// The open packet (headings of stored replies); null when none is open.
  const store::Packet* packet = nullptr;
  session::ProgramFileContext files;
  platform::WindowColors dialog;
  platform::PickColours pick;
  /// Shows the list file ("@" + its path) or the file pattern `list` under `title` and
  /// returns what the user chose (`PickFromList`). Empty: lists cannot be shown (missing).
  std::function<ListChoice(std::string_view list, std::string_view title)> pick_from_list;
  /// Runs "File Cabinet Viewer Program".
  std::function<config::RunResult(const std::string& command)> run_command;
  /// Shows a file, or lines, in the text viewer.
  std::function<void(const std::filesystem::path& file)> view_file;
  std::function<void(std::string_view name, const std::vector<std::string>& lines)> view_lines;
  /// How stored replies are formatted (as the reader shows them).
  store::DecodeOptions decode;
  /// Escape pressed while a message is written; empty: the kit's keyboard is asked.
  std::function<bool()> escape_pressed;
};

/// Where the cabinet named `name` lives (see the top of the file; no lists here).
std::filesystem::path CabinetPath(std::string_view name, const config::ConfigRecord& config,
                                  const session::ProgramFileContext& files);

/// The cabinet list file: "File Cabinet List FileName" with extension LIS along the
/// program search path; when it is nowhere, where it would be made.
std::filesystem::path CabinetListPath(const config::ConfigRecord& config,
                                      const session::ProgramFileContext& files, bool* exists);

/// `ChooseCabinetFile`: asks for a cabinet name starting from `default_name`, showing lists
/// and patterns, until a name is settled; nothing when the user cancelled.
std::optional<std::string> ChooseCabinetFile(CabinetContext& ctx, std::string_view default_name);

/// How a filing ended.
enum class FileOutcome : std::uint8_t { kFiled, kCancelled, kFailed };

/// `FileMessage`: files `lines` (with the header block when `heading` is given) into the
/// cabinet `name`. Not `silent`: the name is asked for first (starting from `name`), a
/// window names the file while it is written, and the window stays up to 2 seconds unless
/// "Minimize Prompt Delays" is on. Silent (search results, the reply menus): no question,
/// no window.
FileOutcome FileMessage(CabinetContext& ctx, bool silent, std::string_view name,
                        const std::vector<std::string>& lines, const MessageHeading* heading);

/// `FileStoredReply`: reads the stored reply `reply_file`, formats it like the reader and
/// files it with its header block (conference `conference`, number `number`).
FileOutcome FileStoredReply(CabinetContext& ctx, bool silent, std::string_view cabinet,
                            const std::filesystem::path& reply_file, std::int16_t conference,
                            std::uint32_t number);

/// `ViewCabinet`: the desktop's cabinet command (see the top of the file).
void ViewCabinet(CabinetContext& ctx);

}  // namespace poread::output
