#pragma once
// Printing and the file cabinet bound to the session: their contexts (settings, texts,
// colours, directories, the open packet), the pick lists of list files and file patterns
// they offer, and the hand-over from the reader, the text viewer and message lists.
//
// The cabinet offered by a filing is the last one used in this run (LastCabinetFile).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "output/cabinet/file_cabinet.h"
#include "output/print/printing.h"
#include "platform/kit/kit.h"
#include "session/app/session_state.h"
#include "store/messages/message_decoder.h"

namespace poread::session {

/// The contexts of printing and of the cabinet. They refer to `s` and `kit`.
output::PrintContext PrintContextOf(Session& s, platform::Kit& kit);
output::CabinetContext CabinetContextOf(Session& s, platform::Kit& kit);

/// A list file ("@" + name, default extension LIS, found along the program search path)
/// or a file pattern (its matching files, as full paths) shown as a pick list under
/// `title`: what the user chose, or why nothing was.
output::ListChoice PickFromListFile(Session& s, platform::Kit& kit, std::string_view list,
                                    std::string_view title);

/// The lines of a decoded message as printed and filed: without the end marker the
/// reader shows after the text.
std::vector<std::string> MessageLines(const store::DecodedMessage& message);

/// The header block of message `number` of `conference` with header `header`.
output::MessageHeading HeadingOfMessage(const Session& s, std::int16_t conference,
                                        std::uint32_t number, const store::MsgHeader& header);

/// A decoded message printed with its header block to the device chosen from the printer
/// list "@PRINT.LIS" (`batch`: without the "Printing...." window).
output::PrintOutcome PrintDecodedMessage(Session& s, platform::Kit& kit, bool batch,
                                         std::int16_t conference, std::uint32_t number,
                                         const store::DecodedMessage& message);

/// A decoded message filed with its header block: asked for the cabinet (starting from the
/// last one) unless `silent`, when it goes to `cabinet`.
output::FileOutcome FileDecodedMessage(Session& s, platform::Kit& kit, bool silent,
                                       std::string_view cabinet, std::int16_t conference,
                                       std::uint32_t number, const store::DecodedMessage& message);

/// The text viewer's S and P: the viewed lines filed (asked for the cabinet) or printed,
/// without a header block.
void FileViewedText(Session& s, platform::Kit& kit, const std::vector<std::string>& lines);
void PrintViewedText(Session& s, platform::Kit& kit, const std::vector<std::string>& lines);

/// The fax context: the manager configured from the fax storage directory and
/// PONDRA_FAX_CMD (Escape stops a fax command that runs), the packet's user name, lists on
/// F2, the editor on F4 and help on F1.
output::FaxContext FaxContextOf(Session& s, platform::Kit& kit);

/// Desktop commands 141 and 142: the fax form and its submission, the fax status.
void SendFaxFromDesktop(Session& s, platform::Kit& kit);
void ShowFaxStatus(Session& s, platform::Kit& kit);

/// Desktop command 8: the cabinet list and the cabinets chosen from it.
void ViewFileCabinet(Session& s, platform::Kit& kit);

}  // namespace poread::session
