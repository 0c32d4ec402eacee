#pragma once
// The names of stored messages in the work directory, and finding them.
//
//   "!R" + n + "." + ConfExt    reply to message n of the conference
//   "!F" + n + "." + ConfExt    reply to message n, written into another conference
//   "!N" + n + "." + ConfExt    new message; n is one more than the largest "!N" number of
//                               the conference, so the first is "!N1"
//   "!C" + 4 hex digits + "." + the main message's extension: a carbon copy
//   the same with "$" for "!"   held: stored, not packed with the replies
// ConfExt is the conference number as a file extension (store/messages/conf_ext.h).
// Names are matched without regard to case, as everywhere in the work directory.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace poread::outbound {

inline constexpr char kStoredPrefix = '!';
inline constexpr char kHeldPrefix = '$';

/// "!R" + number + "." + conf_ext.
std::string ReplyFileName(std::uint16_t message_number, std::string_view conf_ext);
/// "!F" + number + "." + conf_ext (a reply written into another conference).
std::string ForeignReplyFileName(std::uint16_t message_number, std::string_view conf_ext);
/// "!N" + (largest number after "!N" among the "!N*." + conf_ext files of `work_dir`,
/// read as a decimal number, plus one) + "." + conf_ext. With `held`, "$N" names are
/// counted (and made) instead.
std::string NextNewMessageName(const std::filesystem::path& work_dir, std::string_view conf_ext,
                               bool held = false);
/// "!C" + the first four-digit upper-case hexadecimal number no "!C" file of `work_dir`
/// uses (whatever its extension) + "." + `extension`. Empty when all 65536 are used.
std::string NextCarbonCopyName(const std::filesystem::path& work_dir, std::string_view extension);
/// The held name of a stored name: "!F" and "!R" become "$R", "!N" becomes "$N", any
/// other "!" becomes "$".
std::string HeldFileName(std::string_view stored_name);

/// True for a name starting with "$".
bool IsHeldName(std::string_view name);
/// The conference a stored name's extension names; nothing when it names none (no
/// extension, or in decimal mode text that is not a number of at most 6 characters).
std::optional<std::int16_t> ConferenceOfName(std::string_view name, bool base36);

/// The stored messages of the work directory: every "!*.*" file, then every "$*.*"
/// file, each group in name order (the order of the stored replies list). Regular files
/// only; temporary files never match.
std::vector<std::string> StoredMessageFiles(const std::filesystem::path& work_dir);
/// The number of "!" files (the reply counter).
std::int32_t CountStoredReplies(const std::filesystem::path& work_dir);

}  // namespace poread::outbound
