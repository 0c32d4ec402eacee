#pragma once
// The packet chooser: the list of waiting packets in a window with six buttons, through
// which the user opens a packet (or a subdirectory), maintains the packet files, edits a
// BBS information file, changes the mail directories or notes a BBS to call.
//
// Window: title language text 160; a header line (text 161, 76 characters); the packet
// and reply directories (35 characters each, two blanks between; a longer path shows
// "..." and its last 32 characters); the list (packet_list.h), 15 rows high, 20 on a
// 30-row screen, 30 on a 43- or 50-row screen; and six buttons labelled with texts 162
// to 167 (each up to its "|", padded to 10 characters; its first character is its hot
// key).
//
// Keys: Up, Down, PgUp, PgDn, Home, End move in the list; Left, Right, Tab and Shift-Tab
// move between the buttons; Enter presses the current button (Open again after every button); a
// button's hot letter (or Alt with it) presses that button; Esc and the right mouse button leave.
// A click on a button presses it; a click on the highlighted entry opens it.
//
// Buttons: 1 opens the highlighted packet (ends the chooser with its name) or moves to
// the highlighted directory (it becomes the inbound and outbound directory for the run);
// 2 opens the tools menu (menu PACKETOPTIONS of the menu library, titled and labelled
// from texts 170 to 184) whose items delete the packet, reply and hold files, sort the
// list, strip the mail files from the packet archive, rename the packet with its
// companions, or run the user commands of texts 179 to 184; 3 edits the packet's BIF
// file (bbs_info_screen.h); 4 runs the mail location screen (IntakeEnv::mail_locations) and
// lists again with its settings; 5 asks whether to quit for a call (CallQuestion) and on
// yes appends the call line of the packet's BBS to PONDRA.CLO and asks the program to
// quit (a BIF file that cannot be read is named in a notice instead); 6 leaves. After
// every button but 1, 5 and 6 the list is built again; a list that comes out empty shows
// text 121 and ends the chooser without a packet.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "intake/archives/archive_operation.h"
#include "intake/packet_list/bbs_info.h"

namespace poread::intake {

/// The name of the call file.
inline constexpr std::string_view kCallFileName = "PONDRA.CLO";
/// The masks stripped from a packet archive by tools item 7.
inline constexpr std::string_view kStripMasks = "mail*.* mes*.dat *.ndx";

/// Speech for the packet list: the speech file's "[PACKET LOADER]" lines, where to send
/// the texts, and the talking cursor for lists (each line the cursor lands on is
/// announced; without it only the line under the cursor when the list opens). Used when
/// the session's speech is on.
struct ChooserSpeech {
  std::vector<std::string> loader_lines;
  std::function<void(const std::string&)> speak;
  bool talking_cursor = false;
};

/// The names the user commands may refer to.
struct PacketCommandNames {
  std::string packet_dir;  ///< with or without its trailing "/"
  std::string reply_dir;
  std::string packet;
  std::string reply;
  std::string bif;
  std::string hold;
};

/// A user command with the first "%inbox", "%outbox", "%opp", "%rep", "%bif" and "%hold"
/// of the template replaced (directories without their trailing "/"), each value quoted
/// for the shell. Inserted values are never searched for macros.
std::string ExpandPacketCommand(std::string_view command, const PacketCommandNames& names);

/// F1 in the packet list shows this help topic.
inline constexpr std::uint16_t kPacketListHelp = 250;

/// The question asked before a call ends the program; it names the BBS (system name,
/// else host ID, else the packet).
std::string CallQuestion(const BbsInfoRec& bif, const PacketCommandNames& names);
/// The notice for a call without a readable BIF file `bif_name`.
std::string CallRefusedNotice(std::string_view bif_name);

/// The PONDRA.CLO line: the phone number (blanks turned into "-", "?" when empty), the
/// remote host ID, packet directory + packet, reply directory + reply, packet directory
/// + BIF name, separated by single blanks.
std::string CallLine(const BbsInfoRec& bif, const PacketCommandNames& names);

/// The list of readable "*.bif" files of `dir` (language text 190 titles it), each shown
/// as its remote host ID padded to 8, " - " and the first 60 characters of its system
/// name. Returns the chosen file's path, or "" when none was chosen or none exists.
std::string ChooseBbsFile(IntakeEnv& env, const std::string& dir);

/// Runs the chooser with the search specification `spec`: with /B the BBS file list
/// first (the chosen file's specification replaces `spec`); the packet directory is the
/// inbound directory or the start directory, the reply directory the outbound directory
/// or the packet directory (both stored in the session). An empty list shows text 121
/// for five seconds. With -L and exactly one packet that packet is chosen without
/// showing anything and the -L mark is cleared. Returns the chosen packet's name, or ""
/// when the user left or asked for a call (the session's quit flag is then set).
std::string ChoosePacket(IntakeEnv& env, std::string spec, const ChooserSpeech* speech = nullptr);

}  // namespace poread::intake
