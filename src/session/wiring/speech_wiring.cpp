/*
 * Decides at start-up whether the session speaks and through which output, and later keeps the kit
 * and the help in step with the settings. StartSpeech connects the voice's callbacks, looks for a
 * dispatcher, copies the switches and, with speech on, lays the speech file's overrides over them;
 * ApplySpeechSettings copies from the settings alone. ApplyKitSpeech must follow a change of the
 * switches, since the kit and the help are handed values. The callbacks refer to the session and
 * the kit, so StopSpeech has to run while both exist.
 */
#include "session/wiring/speech_wiring.h"

#include <string>

#include "platform/kit/notice.h"
#include "platform/speech/speech_dispatcher.h"

namespace poread::session {
namespace {

using platform::Kit;

// Settings that were new with speech; a record older than them gets these values once
// speech is on.
void SetSpeechStartingValues(config::ConfigRecord& config) {
  for (const config::FlagField field :
       {config::kUseTalkingCursorForMenus, config::kUseTalkingCursorForNormalList,
        config::kUseTalkingCursorForMessageList, config::kUseTalkingCursorForReader,
        config::kUseTalkingCursorForForms, config::kUseTalkingCursorForHelp,
        config::kSpeakFirstPageForNewMessages, config::kUseReaderTalkingQuoter}) {
    // This changes the record alone; the caller must copy the switches again afterwards.
    config.Set(field, true);
  }
  config.Set(config::kUseReaderGrammerMode, false);
  config.Set(config::kTurnOnAnsiMail, false);
}

// Step 1: speech-dispatcher in place of the resident screen reader.
void DetectDispatcher(Session& s, Kit& kit) {
  if (!s.config.Get(config::kCheckForVocalEyesSpeechSystem)) return;
  if (!platform::SpeechDispatcherRunning()) return;
  std::string error;
  std::unique_ptr<platform::SpeechDispatcher> dispatcher =
      platform::ConnectSpeechDispatcher(&error);
  // A failed connection leaves s.speech as it was, so speech turned on by other means still
  // starts.
  if (!dispatcher) {
    s.log.Write("SPEECH: " + error);
    platform::TimedNotice(kit, error, 10);
    return;
  }
  s.speech = true;
  s.voice.UseDispatcher(std::move(dispatcher));
  // This comes after UseDispatcher so that the terminal has the last word; s.speech stays on
  // either way.
  if (s.bios_speech) s.voice.UseTerminal();
}

}  // namespace

// The result holds no speech file overrides. A caller that wants them must apply the file again on
// top, as StartSpeech does.
platform::SpeechSwitches SpeechSwitchesOf(const config::ConfigRecord& config) {
  platform::SpeechSwitches sw;
  sw.menus = config.Get(config::kUseTalkingCursorForMenus);
  sw.pick_lists = config.Get(config::kUseTalkingCursorForNormalList);
  sw.message_list = config.Get(config::kUseTalkingCursorForMessageList);
  sw.reader = config.Get(config::kUseTalkingCursorForReader);
  sw.forms = config.Get(config::kUseTalkingCursorForForms);
  sw.help = config.Get(config::kUseTalkingCursorForHelp);
  sw.first_page = config.Get(config::kSpeakFirstPageForNewMessages);
  sw.scroll_top = config.Get(config::kReaderScrollBarAtTop);
  sw.quoter = config.Get(config::kUseReaderTalkingQuoter);
  sw.grammar = config.Get(config::kUseReaderGrammerMode);
  return sw;
}

void StartSpeech(Session& s, Kit& kit) {
  // Both callbacks are set before DetectDispatcher chooses an output, so either choice can already
  // write and report.
  s.voice.SetTerminalWriter([&kit](std::string_view text) { kit.WriteAtCursor(text); });
  // A server that stops answering is said once; speech then goes on silently.
  s.voice.SetFailureReport([&s, &kit](std::string_view error) {
    s.log.Write("SPEECH: " + std::string(error));
    platform::TimedNotice(kit, error, 10);
  });
  DetectDispatcher(s, kit);
  // The name is appended directly, so program_path must already end in a separator.
  if (s.speech_slf) s.voice.StartLog(s.program_path + std::string(platform::kSpeechLogName));

  s.speech_switches = SpeechSwitchesOf(s.config);
  if (!s.speech) return;
  // ApplySpeechSettings later derives s.speech from this setting. Without storing it, accepting
  // the speech screen could silence speech that a dispatcher had turned on.
  s.config.Set(config::kUseSpeechFriendlyInterface, true);
  s.config.Set(config::kTurnOffTickerTape, true);
  if (s.loaded_config_version < config::kCurrentConfigVersion) {
    SetSpeechStartingValues(s.config);
    // The copy made above is older than the starting values, so the switches are taken again.
    s.speech_switches = SpeechSwitchesOf(s.config);
  }
  ApplyKitSpeech(s, kit);
  if (auto file = platform::LoadSpeechFile(s.program_path + std::string(kSpeechFileName))) {
    s.sfi = std::move(*file);
    platform::ApplySpeechFile(s.sfi, s.speech_switches);
    // The file may have changed both switches and prompts, so the kit is given them a second time.
    // The first call covers the case where the file is missing.
    ApplyKitSpeech(s, kit);
    if (s.sfi.title) s.Speak(*s.sfi.title);
  } else {
    s.Speak(platform::kSpeechFileMissing);
  }
}

void ApplyKitSpeech(Session& s, Kit& kit) {
  if (!s.speech) {
    kit.SetSpeech({});
    s.help.SetSpeech(false, nullptr);
    return;
  }
  platform::KitSpeech speech;
  speech.speak = SpeakerOf(s);
  // The kit gets three of the switches and the help its own below; the others, such as reader and
  // message_list, stay in the session.
  speech.menus = s.speech_switches.menus;
  speech.lists = s.speech_switches.pick_lists;
  speech.forms = s.speech_switches.forms;
  speech.yes_no_prompt = s.sfi.yes_no_prompt.value_or("");
  speech.choice_prompt = s.sfi.choice_prompt.value_or("");
  kit.SetSpeech(std::move(speech));
  // Help speaks its pages only with its own talking cursor on.
  if (s.speech_switches.help) {
    s.help.SetSpeech(true, SpeakerOf(s));
  } else {
    s.help.SetSpeech(false, nullptr);
  }
}

void ApplySpeechSettings(Session& s, Kit& kit) {
  // The prompts in s.sfi survive this and reach the kit again, but switches the speech file had
  // overridden return to their settings.
  s.speech = s.config.Get(config::kUseSpeechFriendlyInterface);
  s.speech_switches = SpeechSwitchesOf(s.config);
  ApplyKitSpeech(s, kit);
}

// Empty functions replace those that captured the kit. s.speech and the switches keep their
// values.
void StopSpeech(Session& s, Kit& kit) {
  kit.SetSpeech({});
  s.help.SetSpeech(false, nullptr);
  s.voice.SetTerminalWriter({});
  s.voice.SetFailureReport({});
}

intake::ChooserSpeech ChooserSpeechOf(Session& s) {
  intake::ChooserSpeech speech;
  speech.loader_lines = s.sfi.packet_loader;
  speech.speak = [&s](const std::string& text) { s.Speak(text); };
  // Copied at the call, so a chooser already built does not follow a later change of the switch.
  speech.talking_cursor = s.speech_switches.pick_lists;
  return speech;
}

// The function refers to the session and must not be called after the session is gone.
std::function<void(std::string_view)> SpeakerOf(Session& s) {
  return [&s](std::string_view text) { s.Speak(text); };
}

}  // namespace poread::session
