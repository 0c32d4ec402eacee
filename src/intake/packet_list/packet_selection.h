#pragma once
// The new-packet choice: from "which packet?" to a chosen packet with its companion names
// and its archiver commands fixed. PacketLifecycle::SelectAndOpen (packet_lifecycle.h)
// runs it when no interrupted session is resumed.
//
// NewPacketChoice runs the chooser with "Search Specification     : ", derives the reply,
// hold and BIF names, and with "Use Archiver Detector :" on identifies the packet: the
// four archiver commands of the configuration in memory ("Expansion Command     : ",
// "Compression Command   : ", "Deletion Command      : ", "View Command          : ")
// become the recognised definition's EXTRACT, ADD, DELETE and VIEW commands for the
// session; an existing reply archive in the reply directory is identified too and its
// definition's ADD command compresses the replies.

#include <array>

#include "config/record/config_record.h"
#include "intake/archives/archive_operation.h"
#include "intake/packet_list/packet_chooser.h"

namespace poread::intake {

/// The four archiver command settings of the configuration, in the order extract, add,
/// delete, view.
inline constexpr std::array<config::StringField, 4> kArchiverCommandFields = {
    config::kExpansionCommand, config::kCompressionCommand, config::kDeletionCommand,
    config::kViewCommand};

/// The new-packet choice inside session resumption: 0 when a packet was chosen (names,
/// directories and commands set in the session), -1 when none was (the user left, asked
/// for a call, or the packet's archive was not recognised: problem 19).
int NewPacketChoice(IntakeEnv& env, const ChooserSpeech* speech = nullptr);

}  // namespace poread::intake
