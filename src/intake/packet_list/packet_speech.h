#pragma once
// What the speech-friendly interface says about a line of the packet list.
//
// The speech file's "[PACKET LOADER]" section gives four template lines:
//   1  the packet: "%PKT" name, "%PD" date, "%PT" time, "%PS" size, "%PREAD" the read
//      percentage ("ZERO" when the line shows none);
//   2  a reply: "%RWHEN" its state ("NEW", "OLD" or "SENT"), "%RD" date, "%RT" time,
//      "%RS" size;
//   3  spoken as it stands when there is no reply;
//   4  spoken as it stands when the hold file exists.
// Every occurrence of a field is filled; filled-in text is not searched again. The
// fields are taken from the line's columns (packet_list.h), which are the line's
// blank-separated words for every name without blanks.
//
// A line starting with "[" (a directory entry) is spoken as it stands. Composition only:
// the texts go to the speech layer.

#include <string>
#include <string_view>
#include <vector>

namespace poread::intake {

/// The texts to speak, in order, for one packet-list line. `loader_lines` are the
/// section's lines as read (fewer than four when the file lacks some; a missing
/// template speaks nothing).
std::vector<std::string> PacketLineAnnouncements(std::string_view line,
                                                 const std::vector<std::string>& loader_lines);

}  // namespace poread::intake
