#pragma once
// Opening an unpacked packet: recognising its family in the work directory, reading its
// description, importing its conferences and messages, and the steps that finish the
// opening; and what closing does with the open packet's message base, index and
// statistics. PacketLifecycle (packet_lifecycle.h) runs these steps in order, with the
// password entry and PSESSION.DAT of packet_session.h.
//
// Recognition order in the work directory:
//   1. OPPINFO.DAT: an information packet; problem 20 and the packet is not opened.
//   2. The description is reset (packet type and reply format unknown).
//   3. PCONTROL.DAT is read when PCRC.DAT is absent or holds its CRC; a mismatch passes
//      it over silently.
//   4. Without PCONTROL.DAT: brdinfo.dat makes the packet OPP, CONTROL.DAT QWK, nothing
//      is "no control file".
//   5. A type still unknown: MESSAGES.DAT makes it QWK, MAIL.DAT OPP.
//   6. Import: OPP from MAIL.FDX when PCONTROL.DAT was read, else from brdinfo.dat; QWK
//      from CONTROL.DAT (unless PCONTROL.DAT was read) and DOOR.ID, its index from
//      MAIL.FDX, the NDX files or a scan of MESSAGES.DAT; then a QWK reply file of an
//      earlier session (packet ID + ".MSG") is split back into stored replies.
//   7. The conference table is sorted: conferences selected at the door first, then by
//      number.
//   8. The BBS information file beside the packet gets the packet's ID, BBS name, sysop
//      and phone (and the packet's own menu library, packet ID + ".LIB", when it came with
//      one).
//   9. The log gets the packet's ID and type, BBS name and phone, sysop and user.
// Finishing (after the password): the reply counter ("!" files), the sysop mark and
// whether "services.po" came with the packet.
//
// Every file name is looked up without regard to case. The work directory is
// IntakeSession::work_dir; the packet's files are the session's packet_dir, packet_file
// and bif_file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "intake/archives/archive_operation.h"
#include "intake/lifecycle/packet_session.h"
#include "intake/packet_list/bbs_info.h"
#include "store/messages/packet_description.h"

namespace poread::intake {

inline constexpr const char* kOppInfoName = "OPPINFO.DAT";
inline constexpr const char* kTickerTapeName = "TTAPE.DAT";
inline constexpr const char* kServicesName = "services.po";

/// The control and bundle files a work directory holds.
struct PacketFiles {
  bool oppinfo = false;
  bool pcontrol = false;
  bool brdinfo = false;
  bool control_dat = false;
  bool messages_dat = false;
  bool mail_dat = false;
};
PacketFiles LookAtWorkDirectory(const std::filesystem::path& work_dir);

/// The family the files show (steps 4 and 5 above), given the type PCONTROL.DAT named
/// (kPacketUnknown when it named none or was not read).
std::uint8_t RecognisedType(const PacketFiles& files, bool pcontrol_read, std::uint8_t named_type);

/// The log lines of an opened packet (step 9).
std::vector<std::string> PacketLogLines(const store::PacketDescription& description);

/// The BBS information record `base` with the packet's values put in (step 8); `menu_file`
/// is the packet's own menu library, empty when it has none.
BbsInfoRec PacketBbsInfo(BbsInfoRec base, const store::PacketDescription& description,
                         std::string_view menu_file);

/// The number of entries a MAIL.FDX of a packet without brdinfo.dat holds: the entries up
/// to the last one that is not all zero (the padding of the file's last page).
std::int32_t OppIndexEntriesInUse(const store::MessageIndex& index);

/// Splits a QWK reply file back into stored replies (PacketLifecycle's split_qwk_reply);
/// 0 when done.
using QwkReplySplitter = std::function<int(const std::string& msg_file)>;

/// Steps 1 to 9. Problems and notices are shown here; a refused packet leaves the work
/// directory (kNotOpened). Sets IntakeSession::message_base_missing. `split` turns a QWK
/// reply file found in the work directory back into stored replies; a failure is shown
/// (SplitErrorText) and the opening goes on. Without `split` the file stays as it is.
RecognitionResult RecognisePacket(IntakeEnv& env, bool resumed, const QwkReplySplitter& split = {});

/// The notice of a failed split of the QWK reply file: "Error -1", "Error -2", otherwise
/// "UnErr".
std::string SplitErrorText(int result);

/// The finishing steps kept in the description: ReplyCounter, IsSysop, HasServices.
/// Returns whether TTAPE.DAT is in the work directory (the caller starts the ticker tape
/// when "Turn Off Ticker Tape" is off).
bool FinishPacketOpening(IntakeSession& session);

/// Drops everything the opening built (the packet is refused or closed).
void ReleasePacket(IntakeSession& session);

/// Closes the open packet's message bundle (a failure goes to the log).
void CloseMessageBase(IntakeSession& session);
/// Saves the message index as MAIL.FDX in the work directory; false when there is no
/// index to save or the write failed.
bool SaveMessageIndex(const IntakeSession& session);

/// The lines of the host information window.
std::vector<std::string> HostInformationLines(const IntakeSession& session);
/// Desktop command 135: the host information window (title language text 130).
void ShowHostInformation(IntakeEnv& env);

/// The reading statistics of the open packet saved into its BIF file at packet close
/// (only when "Keep BBS Information" is on). Returns the write result (0 also when the
/// setting is off or no BIF file is named).
int SavePacketStatistics(const IntakeSession& session);

}  // namespace poread::intake
