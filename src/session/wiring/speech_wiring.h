#pragma once
// The speech-friendly interface as the session runs it: the start-up step that decides
// whether speech is on and where it goes, the run-time switches taken from the settings,
// and the kit's speech.
//
// Start-up (after the configuration, the log and the archiver definitions):
//  1. With "Check for Vocal Eyes Speech System" on and a speech-dispatcher server
//     answering, speech goes on and to speech-dispatcher (-BIOS, or the word BIOS in SFI,
//     keeps the terminal output).
//  2. -SLF, or the word SLF in SFI, starts the log "sfi.log" in the program directory.
//  3. With speech on (the setting, -SFI or ON in SFI): the ticker tape is turned off,
//     a configuration older than "PO4.01P" gets the speech settings' starting values, the
//     switches are copied from the settings, poread.sfi is read from the program directory
//     (it may override seven switches) and its title is spoken; the kit's screens speak.
// Otherwise speech stays off and the switches still follow the settings.

#include <functional>
#include <string_view>

#include "config/record/config_record.h"
#include "intake/packet_list/packet_chooser.h"
#include "platform/kit/kit.h"
#include "platform/speech/speech_file.h"
#include "session/app/session_state.h"

namespace poread::session {

/// The speech file's name, always read from the program directory.
inline constexpr std::string_view kSpeechFileName = "poread.sfi";

/// The run-time switches as the settings give them.
platform::SpeechSwitches SpeechSwitchesOf(const config::ConfigRecord& config);

/// The start-up step above. `kit` must outlive the speech (StopSpeech before it goes).
void StartSpeech(Session& session, platform::Kit& kit);

/// Hands the session's speech to the kit: on with the talking cursors of the switches and
/// the speech file's prompts, or off.
void ApplyKitSpeech(Session& session, platform::Kit& kit);

/// The speech options were accepted: speech goes on or off at once and the switches are
/// copied from the settings again (the speech file is not read again).
void ApplySpeechSettings(Session& session, platform::Kit& kit);

/// Speech off for the kit and the terminal output let go (at shutdown).
void StopSpeech(Session& session, platform::Kit& kit);

/// The packet list's speech: the "[PACKET LOADER]" lines and the lists' talking cursor.
intake::ChooserSpeech ChooserSpeechOf(Session& session);

/// Where the layers below send spoken texts: the session's speech while it is on.
std::function<void(std::string_view)> SpeakerOf(Session& session);

}  // namespace poread::session
