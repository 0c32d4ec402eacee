#pragma once
// Mail removal: the messages marked killed are taken out of the open packet's files for
// good, and the index is rebuilt with the new places of the messages kept.
//
// Nothing is changed until everything new is written. The new files are built beside the
// old ones in the work directory ("$mail.dat", "$mail.idx", "$brdinfo.dat" for OPP;
// "$mess.dat" for QWK; and "$mail.fdx", the new index), each written whole and flushed to
// disk; only then are they renamed over the old files. A failure on the way (a message
// that cannot be read, a full disk) deletes the work files and leaves the mail files, the
// index and every mark as they were; the result names the stage and the error code:
//
//   stage  OPP                                   QWK
//   1      reading the lead-in, or brdinfo.dat   reading the header block (or record 0)
//   2      a lead-in length of 0, or creating    a header block count of 1 or less
//          "$brdinfo.dat"                        (no text blocks; code 7)
//   4      reading the message bytes             reading the text blocks
//   5      -                                     writing "$mess.dat"
//   6      writing "$mail.dat"                   -
//   7      writing "$brdinfo.dat"                -
//   10     writing "$mail.idx"                   -
//   11     writing the new index                 writing the new index
//   12     putting the new files in place        putting the new files in place
//
// After it: OPP mail.dat holds the kept messages in index order, each lead-in and its L
// bytes copied unchanged; brdinfo.dat keeps its head (header, auto bulletins, conference
// records) followed by one 5-byte record per kept message (lead-in number, lead-in
// conference, the entry's mail kind) and a fresh check value; mail.idx holds one 14-byte
// record (conference, offset, 8 zero bytes) for each run of kept messages of one
// conference. QWK messages.dat keeps record 0 and the kept messages' blocks; the NDX
// files are deleted (they no longer match) and HEADERS.DAT's sections move with their
// messages. Saved message lists (*.mhi) are deleted. The index holds the kept entries,
// numbered 1..k in bundle order, mkKilled cleared, other state kept; MAIL.FDX is the new
// index, the bundle is open again and the counters are tallied.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "store/messages/packet_description.h"

namespace poread::store {

/// Killed and total messages of the index.
struct KillCounts {
  std::int32_t total = 0;
  std::int32_t killed = 0;
  std::int32_t kept() const { return total - killed; }
};
KillCounts CountKilled(const MessageIndex& index);

/// How a removal went.
struct RemovalResult {
  bool ok = false;
  int stage = 0;  ///< the failing stage (see the table above)
  int code = 0;   ///< the operating system's error code, or 7 / 100 as named above
  std::int32_t removed = 0;
  std::int32_t kept = 0;
};

/// Told about every killed message as it is passed over: "Deleting Msg# " + its number
/// right-aligned in 5 + " area# " + its conference.
using RemovalProgress = std::function<void(std::string_view line)>;

/// Rewrites the mail of `packet` (open, in `work_dir`) without its killed messages, as
/// the top of this file says. At least one message must be kept.
RemovalResult RemoveKilledMessages(Packet& packet, const std::filesystem::path& work_dir,
                                   const RemovalProgress& progress);

/// Every message is killed: the bundle is closed and deleted with mail.idx and MAIL.FDX,
/// the index and the counters are dropped. Returns 0 or the error of deleting the bundle.
int RemoveAllMail(Packet& packet, const std::filesystem::path& work_dir);

/// The progress line of a killed message.
std::string DeletingLine(std::uint16_t number, std::int16_t conference);

}  // namespace poread::store
