#pragma once
// MAIL.FDX: the message index saved in the work directory.
//
// The file is the index array in the large-array "VARRAY" form (see
// platform/large_array.h): a 25-byte header with the page geometry, the total size and the
// signature, one int32 offset per page, then the pages of 11-byte entries; the last page
// is padded with zero entries. The file has no field for the number of messages, so a
// loader recovers it:
//   QWK: the entries up to the last one whose BundlePos is not 0 (a QWK message never
//        starts in record 0, the packet's header record);
//   OPP: the number of message records in brdinfo.dat, or the number of entries the file
//        holds when that is smaller.
//
// The file is saved after a conference has been read, after mail removal and at packet
// close; it is written to a temporary name and renamed over the old file. Its name is
// looked up without regard to case, so a "mail.fdx" unpacked from a packet is found and
// replaced rather than doubled.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "store/messages/message_bundle.h"
#include "store/messages/message_index.h"

namespace poread::store {

/// The file name as the program writes it.
inline constexpr const char* kMailFdxName = "MAIL.FDX";

/// The path of the index file of `work_dir` (empty = current directory): an existing file
/// of that name in any letter case, else MAIL.FDX.
std::filesystem::path MailFdxPath(const std::filesystem::path& work_dir);
/// True when the work directory holds an index file.
bool MailFdxExists(const std::filesystem::path& work_dir);

/// The file image of the index.
std::vector<std::uint8_t> MailFdxBytes(const MessageIndex& index);
/// Writes the index as MAIL.FDX in `work_dir`. Returns an array facility code.
int SaveMailFdx(const MessageIndex& index, const std::filesystem::path& work_dir);

/// The number of messages a loaded index holds under the count rule above.
/// `opp_message_records` is used for the OPP family only.
std::int32_t RecoverMsgCount(const MessageIndex& loaded, BundleFamily family,
                             std::int32_t opp_message_records);

/// Replaces `index` from a file image, with the count recovered as above. A rejected image
/// (signature other than "VARRAY", element size other than 11, truncated) leaves an empty
/// index. Returns an array facility code.
int MailFdxFromBytes(std::span<const std::uint8_t> bytes, BundleFamily family,
                     std::int32_t opp_message_records, MessageIndex& index);
/// Loads MAIL.FDX of `work_dir` into `index` as MailFdxFromBytes does.
int LoadMailFdx(const std::filesystem::path& work_dir, BundleFamily family,
                std::int32_t opp_message_records, MessageIndex& index);

}  // namespace poread::store
