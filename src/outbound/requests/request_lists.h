#pragma once
// The two lists a reply packet carries besides messages: files the user asks the door to
// send with the next mail packet (POFILE.REQ) and files the user sends to the BBS
// (POFILE.FAT), each edited in a small entry screen.
//
// POFILE.REQ holds one requested file name a line (up to 12 characters, upper-cased);
// POFILE.FAT one line per upload: the file's path, a blank, and its description (up to 50
// characters; a leading "@" names the one user the file is for). Both are written with
// CR LF line ends, as the door reads them, through a temporary file renamed into place;
// a list left empty is deleted. Packing copies the uploads into the reply packet
// (intake/lifecycle/packet_close.h).
//
// The door says in its packet how many requests and uploads it accepts; the screens
// offer that many rows, never more than 10. Lines of an existing file beyond the last row
// all land in that row, the last one winning.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/entry_screen.h"
#include "platform/kit/kit.h"

namespace poread::outbound {

inline constexpr std::string_view kRequestListName = "POFILE.REQ";
inline constexpr std::string_view kUploadListName = "POFILE.FAT";
/// The most rows either screen offers, whatever the door allows.
inline constexpr int kMaxRequestRows = 10;
inline constexpr std::size_t kRequestNameWidth = 12;
inline constexpr std::size_t kUploadNameWidth = 65;
inline constexpr std::size_t kUploadDescriptionWidth = 50;
/// What a requested name may hold: the characters of DOS file names and the wildcards.
inline constexpr std::string_view kRequestNameChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#$%&'()-@^_`{}~.*?";
/// Help topics of the two screens.
inline constexpr std::uint16_t kFileRequestHelp = 750;
inline constexpr std::uint16_t kFileUploadHelp = 760;

/// One upload: the file (as typed) and its description.
struct UploadEntry {
  std::string file;
  std::string description;
  friend bool operator==(const UploadEntry&, const UploadEntry&) = default;
};

/// The lines of a list file without their line ends (CR LF, LF or CR); control bytes
/// other than tabs become blanks. Empty when the file cannot be read.
std::vector<std::string> ReadListFile(const std::filesystem::path& file);

/// The rows of the request screen from the file's lines: `rows` entries, trimmed, cut to
/// 12 characters and upper-cased; lines past the last row overwrite it.
std::vector<std::string> RequestRows(const std::vector<std::string>& lines, int rows);
/// The rows of the upload screen: each line's first word is the file, the trimmed rest
/// its description (cut to the field widths); lines past the last row overwrite it.
std::vector<UploadEntry> UploadRows(const std::vector<std::string>& lines, int rows);

/// The contents of POFILE.REQ for `rows`: the trimmed non-empty entries, one a line.
std::string RequestListText(const std::vector<std::string>& rows);
/// The contents of POFILE.FAT: name, blank, description for each row with a file name.
std::string UploadListText(const std::vector<UploadEntry>& rows);

/// Writes `text` to `file` through a temporary file, or deletes `file` when `text` is
/// empty. Returns 0 or the errno of the failure.
int WriteListFile(const std::filesystem::path& file, std::string_view text);

/// What the two screens need.
struct RequestScreenContext {
  platform::Kit& kit;
  platform::EntryColours colours;
  /// The notices shown (for up to 20 seconds) when the door takes no requests / uploads.
  std::string no_requests_text;
  std::string no_uploads_text;
  /// F1 with the field's help index; may be empty.
  std::function<void(std::uint16_t help)> help;
};

/// How an edit ended.
enum class ListEditOutcome : std::uint8_t {
  kNotOffered,   ///< the door's limit is 0: the notice was shown
  kLeft,         ///< the screen was left; nothing changed
  kSaved,        ///< the list file was rewritten (or deleted when emptied)
  kWriteFailed,  ///< accepted, but the file could not be written (a notice said so)
};

/// `EditFileRequests`: the "[ File Request ]" screen over `file` with `limit` rows.
ListEditOutcome EditFileRequests(RequestScreenContext& ctx, std::int32_t limit,
                                 const std::filesystem::path& file);
/// `EditUploads`: the "[ File Upload ]" screen over `file` with `limit` rows.
ListEditOutcome EditUploads(RequestScreenContext& ctx, std::int32_t limit,
                            const std::filesystem::path& file);

}  // namespace poread::outbound
