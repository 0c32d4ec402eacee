#pragma once
// Packet selection: from "which packet?" to an unpacked packet with its commands fixed.
//
// SelectAndOpen is the desktop's entry point, at start and when the user leaves one
// packet for another. It refuses when the packet was given with -O (warning 21), closes
// an open packet, resumes an interrupted session or lets the user choose a new packet
// (NewPacketChoice), unpacks a new one, and opens it. With the BBS-file step the
// packet's BIF file may name a configuration file (loaded in place of the running
// configuration, the archiver commands of this packet kept) and a menu library (used by
// the next desktop).
//
// NewPacketChoice runs the chooser with "Search Specification     : ", derives the reply,
// hold and BIF names, and with "Use Archiver Detector :" on identifies the packet: the
// four archiver commands of the configuration in memory ("Expansion Command     : ",
// "Compression Command   : ", "Deletion Command      : ", "View Command          : ")
// become the recognised definition's EXTRACT, ADD, DELETE and VIEW commands for the
// session; an existing reply archive in the reply directory is identified too and its
// definition's ADD command compresses the replies.

#include <functional>

#include "intake/archives/archive_operation.h"
#include "intake/packet_list/packet_chooser.h"

namespace poread::intake {

/// The steps of opening and closing that belong to the packet readers.
struct SelectionHooks {
  /// Closes the open packet. Empty: ClosePacket with what the session's packet
  /// description tells of its family and reply format.
  std::function<void()> close_packet;
  /// Opens the unpacked (resumed: earlier unpacked) packet; returns whether it is open.
  /// Empty: the packet counts as open and its messages as not yet readable.
  std::function<bool(bool resumed)> open_packet;
};

/// The new-packet choice inside session resumption: 0 when a packet was chosen (names,
/// directories and commands set in the session), -1 when none was (the user left, asked
/// for a call, or the packet's archive was not recognised: problem 19).
int NewPacketChoice(IntakeEnv& env, const ChooserSpeech* speech = nullptr);

/// Selects and opens a packet as the header comment describes. Returns whether a packet
/// is open afterwards.
bool SelectAndOpen(IntakeEnv& env, bool bbs_file_step, const SelectionHooks& hooks = {},
                   const ChooserSpeech* speech = nullptr);

}  // namespace poread::intake
