#pragma once
// The "[ PACKET SESSION INFORMATION ]" screen: editing a BBS information file.
//
// The screen shows the six texts of the record (remote host ID, system name, sysop name,
// phone number, menu library and configuration file, each shown 29 columns wide), below
// them the reading statistics ("Total Msgs: " with the read percentage and the personal
// mail, "Last Area Read : " with the last message shown) and the OK and CANCEL buttons,
// with language text 33 as its prompt line. A missing or unreadable file starts from a
// zero record; accepting writes the record back (creating the file).

#include <filesystem>
#include <string>
#include <vector>

#include "intake/archives/intake_env.h"
#include "intake/packet_list/bbs_info.h"
#include "platform/kit/kit.h"

namespace poread::intake {

/// The statistics lines shown under the fields (one or two lines).
std::vector<std::string> BbsStatisticsLines(const BbsInfoRec& rec);

/// Edits `file`; true when the user accepted and the file was written. A failed write is
/// reported in a notice.
bool EditBbsInfo(IntakeSession& session, platform::Kit& kit, const std::filesystem::path& file);

}  // namespace poread::intake
