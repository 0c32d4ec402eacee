#pragma once
// Closing the open packet: the replies are packed into the reply archive, held replies
// into the hold archive, the reader's index (and mail that was removed) is stored back
// into the packet, and the work directory is left.
//
// No reply is ever lost on the way. A reply or hold archive is built under a temporary
// name beside its final name ("." + "poread-" + name, the extension kept for archivers
// that go by it) and renamed over the final name only when it is complete. The files
// to pack are handed to the archiver as links in a staging directory inside the work
// directory, so an archiver that moves files into the archive removes only the links;
// the work directory's own files are removed (as the archiver's moving asked) only after
// the archive is in place. When packing fails nothing is deleted, the old reply archive
// stays, the work directory stays, and PSESSION.DAT stays, so the next start offers the
// session back.
//
// Files packed from the work directory (DOS masks, any letter case): the "!" replies
// ("!*.*", plus "*.adx" when POAREAS.ADX exists) for the own reply format, or the QWK
// reply file (packet ID + ".MSG") for the QWK reply format; then "rusr*.*", "*.req",
// "o*.cfg" and "*.edi" as present; the uploads named in POFILE.FAT (each copied in and
// added on its own) with "*.fat". The hold archive takes the "$" files.

#include <functional>
#include <string>

#include "intake/archives/archive_operation.h"

namespace poread::intake {

/// What the reader knows about the packet being closed (PacketLifecycle fills it in).
struct PacketCloseState {
  bool qwk_packet = false;        ///< the packet is of the QWK family (else the own family)
  bool qwk_reply = false;         ///< replies go out in the QWK reply format
  std::string packet_id;          ///< names the QWK reply file (packet ID + ".MSG")
  bool mail_removed = false;      ///< killed mail was removed from the packet's files
  bool all_mail_removed = false;  ///< every message was removed
  bool index_changed = false;     ///< the message index changed since it was loaded
};

/// The outcome of building the QWK reply file.
struct QwkReplyResult {
  bool ok = true;
  std::string failed_file;  ///< the stored reply that could not be added
  int error = 0;            ///< its error code
};

/// Gathers the "!" replies into the QWK reply file `msg_file` in the work directory.
using QwkReplyBuilder = std::function<QwkReplyResult(const std::string& msg_file)>;

/// How the close went.
struct CloseOutcome {
  bool was_open = false;  ///< a packet was open
  bool packing_failed = false;
};

/// Closes the open packet (nothing happens when none is open):
///  1. the message base is closed;
///  2. with the QWK reply format the QWK reply file is built; a failure (or "!" replies
///     and no `build_qwk_reply`) shows problem 32 and counts as a packing failure (the
///     replies stay where they are);
///  3. with -O only the index is saved (MAIL.FDX; a failure is said) and the reader
///     returns to the start directory;
///  4. otherwise the index (saved as MAIL.FDX) and removed mail are stored back into the
///     packet (when mail was removed, or when the index changed and AreaListTracking is
///     on: the bundle files deleted from the packet when all mail went, else MAIL.FDX,
///     with the rewritten mail files, added with text 16 keeping the packet's date). When
///     that cannot be done (MAIL.FDX not written, a read-only inbound folder, too little
///     space beside the packet, the archiver failing) the reason is said and logged
///     ("... : your reading state is kept in the work folder and stored next time") and
///     the close goes on as after a packing failure, so the next close stores it;
///  5. the reply archive is packed (texts 14 and 11, 13; problems 6 and 12; "R$$" backup
///     of the old reply when "Backup Last Reply File   : " is on; an old reply with
///     nothing to replace it is removed);
///  6. unless packing failed: the hold archive ("$" files, text 31, "H$$" backup), the
///     BIF file's reading statistics when "Keep BBS Information     :" is on, and the
///     work directory is left;
///  7. the packet name is cleared, the packet released, the ticker tape emptied;
///  8. PSESSION.DAT is removed unless storing or packing failed. After a failure the
///     reader is back in the start directory and the work directory is untouched.
CloseOutcome ClosePacket(IntakeEnv& env, const PacketCloseState& state,
                         const QwkReplyBuilder& build_qwk_reply = {});

/// The temporary name an archive is built under before it replaces `final_path`.
std::string TemporaryArchivePath(const std::string& final_path);

}  // namespace poread::intake
