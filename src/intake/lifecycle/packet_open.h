#pragma once
// Opening an unpacked packet: recognising its family in the work directory, reading its
// description, importing its conferences and messages, and the steps that finish the
// opening. The password entry and PSESSION.DAT belong to packet_session.h, whose
// OpenPacket calls these steps through its hooks (PacketOpenHooksOf).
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
//      MAIL.FDX, the NDX files or a scan of MESSAGES.DAT.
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
// Session::work_dir; the packet's files are the session's packet_dir, packet_file and
// bif_file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "intake/archives/archive_operation.h"
#include "intake/lifecycle/packet_close.h"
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

/// Steps 1 to 9. Problems and notices are shown here; a refused packet leaves the work
/// directory (kNotOpened). Sets Session::message_base_missing.
RecognitionResult RecognisePacket(IntakeEnv& env, bool resumed);

/// The finishing steps kept in the description: ReplyCounter, IsSysop, HasServices.
/// Returns whether TTAPE.DAT is in the work directory (the caller starts the ticker tape
/// when "Turn Off Ticker Tape" is off).
bool FinishPacketOpening(session::Session& session);

/// Drops everything the opening built (the packet is refused or closed).
void ReleasePacket(session::Session& session);

/// The hooks packet_session.h's OpenPacket runs, for this session. `finish_more` runs
/// after the finishing steps (the desktop's background, bulletins and ticker tape); it
/// may be empty.
PacketOpenHooks PacketOpenHooksOf(IntakeEnv& env, std::function<void()> finish_more = {});

/// Opens the unpacked (or resumed) packet through packet_session.h's OpenPacket with these
/// hooks: the desktop's hand-off after packet selection. Returns whether it is open.
bool OpenUnpackedPacket(IntakeEnv& env, bool resumed, std::function<void()> finish_more = {});

/// The packet given with -O, found unpacked in the work directory: the work directory is
/// entered (problem 2 with code 3 when it does not exist) and the packet opened there as
/// OpenUnpackedPacket does, its companion files beside it in the start directory.
/// Returns whether it is open.
bool OpenDirectPacket(IntakeEnv& env, std::function<void()> finish_more = {});

/// What the open packet's description tells the packet closer (family, reply format,
/// packet ID).
PacketCloseState PacketCloseStateOf(const session::Session& session);
/// The closing steps that belong to the open packet: closing the bundle, saving the index
/// as MAIL.FDX, the reading statistics of the BIF file, releasing the packet.
PacketCloseHooks PacketCloseHooksOf(IntakeEnv& env);

/// The lines of the host information window.
std::vector<std::string> HostInformationLines(const session::Session& session);
/// Desktop command 135: the host information window (title language text 130).
void ShowHostInformation(IntakeEnv& env);

/// The reading statistics of the open packet saved into its BIF file at packet close
/// (only when "Keep BBS Information" is on). Returns the write result (0 also when the
/// setting is off or no BIF file is named).
int SavePacketStatistics(const session::Session& session);

}  // namespace poread::intake
