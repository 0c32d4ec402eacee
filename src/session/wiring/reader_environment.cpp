/*
 * Builds the environment the message reader runs in, copying settings out of the session and
 * wrapping the session's services in callbacks. The message lists call the hook from ReaderHookOf,
 * which makes a new environment for one reading, hands it to store::ReadMessages and drops it when
 * that returns. The callbacks hold the session and the kit by reference. They also share state
 * through the session: s.reader carries the reader's switches and the list places, and s.ansi the
 * state that ANSI drawing goes on from.
 */
#include "session/wiring/reader_environment.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "config/editors/message_editor.h"
#include "config/runner/command_runner.h"
#include "config/scripts/script_windows.h"
#include "output/viewer/ansi_display.h"
#include "platform/kit/window.h"
#include "session/services/problem_window.h"
#include "session/services/text_ids.h"
#include "session/wiring/editor_services.h"
#include "session/wiring/form_filling.h"
#include "session/wiring/output_services.h"
#include "session/wiring/reply_flows.h"
#include "session/wiring/session_contexts.h"
#include "session/wiring/speech_wiring.h"

namespace poread::session {
namespace {

using platform::Kit;

store::DecodeOptions ReaderDecodeOptions(const Session& s) {
  store::DecodeOptions options;
  options.family = s.packet.family();
  options.show_seen_by = s.config.Get(config::kDisplaySeenByLine);
  // A configured width of 0 or less becomes 1, so the decoder is not given a width without a
  // column.
  options.width = std::max<int>(1, s.config.Get(config::kViewMessageWidth));
  options.hide_kludges = s.config.Get(config::kSkipMailKludgeLines);
  options.tab_width = s.config.Get(config::kTabExpansionValue);
  options.line_end_char = s.line_break_char;
  options.end_marker = s.Text(text::kEndOfMessageMarker);
  return options;
}

// The values go by position: the two empty ones hold the places between the colours and the
// speech.
store::JumpListContext JumpContextOf(Session& s, Kit& kit) {
  store::JumpListContext context{kit, s.colours.Get(config::kPickListColours), {}, {}, s.speech};
  return context;
}

// The scripted windows of the messages shown, sharing the reader's switches.
void AddScriptWindows(store::ReaderEnvironment& env, Session& s, Kit& kit) {
  // Both callbacks below hold this one display, so a window opened by an offered line can be
  // closed by the other callback, and the display lives until the last of them is gone. It works
  // on the fields of s.reader through their addresses, so a switch changed on either side is seen
  // by the other.
  auto display = std::make_shared<config::ScriptDisplay>(
      kit, s.config, s.scripts,
      config::ScriptShared{&s.reader.keep_script_windows, &s.reader.ansi, &s.reader.form_pending,
                           &s.reader.form_name});
  display->SetDelay([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
  display->SetMessageColours(s.colours.Get(config::kDialogColours));
  env.offer_script_line = [display](std::string_view line) { return display->Offer(line); };
  env.close_script_windows = [display] { display->CloseAll(); };
}

}  // namespace

// Plain values set here are fixed for one reading; the callbacks look at the session when they are
// called. InitFrom comes first, so the switches start from the configuration before the
// environment and the scripted windows are tied to s.reader.
store::ReaderEnvironment ReaderEnvironmentOf(Session& s, Kit& kit) {
  s.reader.InitFrom(s.config);
  store::ReaderEnvironment env(kit, s.packet, s.config, s.language, s.work_dir, s.reader);
  env.colours = store::ReaderColours::From(s.colours);
  env.decode = ReaderDecodeOptions(s);
  // The session's menu file goes before the default one, and a name already listed is skipped:
  // with both set to the same file the list gets one entry, with both empty none.
  for (const std::string& file : {s.menu_file, s.def_menu_file}) {
    if (!file.empty() &&
        std::find(env.menu_files.begin(), env.menu_files.end(), file) == env.menu_files.end()) {
      env.menu_files.emplace_back(file);
    }
  }
  env.keywords = &s.highlight_keywords;
  env.speech = s.speech;
  env.speak = SpeakerOf(s);
  env.reader_header_template = s.sfi.reader_header.value_or("");
  env.quoter_prompt = s.sfi.quoter_prompt.value_or("");
  env.speak_first_page = s.speech_switches.first_page;
  env.talking_cursor = s.speech_switches.reader;
  env.scroll_bar_top = s.speech_switches.scroll_top;
  env.help = [&s, &kit](int topic) { s.help.Show(kit, static_cast<std::uint16_t>(topic)); };
  // The switch is read at each ring, so a change of the setting counts at once.
  env.bell = [&s, &kit] {
    if (s.config.Get(config::kStandardBellOn)) kit.screen().Bell();
  };
  env.report = [&s, &kit](ReportKind kind, int number, std::string_view text) {
    KitReportView view(kit);
    ShowReport(view, ReportSettingsOf(s), kind, number, text);
  };
  // The page starts in `colour`, but the lines run through one writer and s.ansi, so a colour set
  // in one line carries on into the next.
  env.drawing.ansi_page = [&s](platform::Screen& screen, const platform::ScreenRect& area,
                               std::span<const std::string_view> lines, platform::Attr colour) {
    s.ansi.SetColour(colour);
    output::AnsiWriterOptions options;
    // The caller has already divided the text into lines; wrapping would push later lines of the
    // page down.
    options.wrap = false;
    output::AnsiWriter writer(screen, area, s.ansi, options);
    for (const std::string_view line : lines) writer.Line(line);
  };
  env.drawing.colour_coded_line = [](platform::Screen& screen, platform::ScreenPos pos,
                                     std::string_view line, platform::Attr colour) {
    // The painter covers one row from pos.col to the last column, so window position 1,1 is `pos`
    // itself: with pos.col 10, text starts in screen column 10.
    platform::Painter row(screen,
                          platform::ScreenRect{pos.row, pos.col, pos.row, platform::kScreenCols});
    output::WriteColourCoded(row, platform::WindowPos{1, 1}, line, colour);
  };
  // The run context is made anew for each command, so it has the session's paths and settings of
  // that moment.
  env.actions.run_command = [&s, &kit](const std::string& command) {
    return config::RunCommand(RunContextOf(s, kit), command);
  };
  env.actions.edit_file = [&s, &kit](const std::filesystem::path& file, std::string_view title) {
    KitReportView view(kit);
    const config::EditorEnvironment editor = EditorEnvironmentOf(s, kit, view);
    config::SmallEditor(editor,
                        config::ConfiguredSmallEditor(editor, file.string(), std::string(title)));
  };
  env.actions.print = [&s, &kit](const store::ReaderMessage& m) {
    PrintDecodedMessage(s, kit, false, m.entry.Conference, m.entry.MsgNumber, m.message);
  };
  env.actions.file_in_cabinet = [&s, &kit](const store::ReaderMessage& m) {
    FileDecodedMessage(s, kit, false, s.last_cabinet, m.entry.Conference, m.entry.MsgNumber,
                       m.message);
  };
  env.actions.ansi_view = [&s, &kit](const std::vector<std::string>& lines) {
    ShowAnsiLines(s, kit, lines);
  };
  AddWritingActions(env.actions, s, kit);
  AddScriptWindows(env, s, kit);
  AddFormAction(env.actions, s, kit);
  return env;
}

// The environment is built inside the hook, not once outside it, so each opening of the reader
// takes the current settings, packet and menu files.
store::ReadMessageHook ReaderHookOf(Session& s, Kit& kit) {
  return [&s, &kit](store::MessageList& list, std::int32_t position, bool personal) {
    store::ReaderEnvironment env = ReaderEnvironmentOf(s, kit);
    return store::ReadMessages(env, list, position, personal);
  };
}

// The place in the list is kept in s.reader, apart from the participant list's, so each list comes
// back to its own.
store::ListPickHook SubjectListHookOf(Session& s, Kit& kit) {
  return store::SubjectListHook(JumpContextOf(s, kit), s.reader.subject_position);
}

store::ListPickHook ParticipantListHookOf(Session& s, Kit& kit) {
  return store::ParticipantListHook(JumpContextOf(s, kit), s.reader.participant_position);
}

// Unlike the reader's ansi_page, this uses the writer's default options and the whole screen, and
// starts from the normal colour whatever s.ansi held before.
void ShowAnsiLines(Session& s, Kit& kit, const std::vector<std::string>& lines) {
  // The earlier value is put back at the end instead of false, so a caller that already holds the
  // status line keeps it held. The inner block ends first: the window is gone and the screen
  // beneath restored before the status line is released.
  const bool held = s.status_line_held;
  s.status_line_held = true;
  {
    const platform::ScreenRect all = kit.screen().Bounds();
    platform::ScopedWindow window(kit.windows(), all,
                                  platform::kWinClear | platform::kWinSaveBeneath,
                                  platform::WindowColors{});
    s.ansi.SetColour(platform::kAttrNormal);
    output::AnsiWriter writer(kit.screen(), all, s.ansi);
    for (const std::string& line : lines) writer.Line(line);
    kit.WaitKey();
  }
  s.status_line_held = held;
}

}  // namespace poread::session
