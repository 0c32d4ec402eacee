/*
 * Runs the writing of messages: replies, new messages, changes to stored ones and forwarded
 * copies. The flows turn their input into what the outbound layer takes, such as an
 * AnsweredMessage or a NewMessagePreset, and pass a lambda to Compose, which builds a
 * CompositionEnv from the session and calls the lambda with it. The environment and its contexts
 * live on Compose's stack, so a flow must be done with them when it returns. AddWritingActions
 * ties the flows to the reader; stealing a tagline needs just an outbound context and does not go
 * through Compose.
 */
#include "session/wiring/reply_flows.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "config/record/colour_record.h"
#include "config/runner/command_runner.h"
#include "outbound/compose/stored_replies_list.h"
#include "outbound/replies/reply_files.h"
#include "outbound/signatures/signatures.h"
#include "output/viewer/text_viewer.h"
#include "platform/kit/notice.h"
#include "platform/os/system_info.h"
#include "session/services/problem_window.h"
#include "session/services/text_ids.h"
#include "session/wiring/editor_services.h"
#include "session/wiring/mail_reading.h"
#include "session/wiring/outbound_services.h"
#include "session/wiring/output_services.h"
#include "session/wiring/packet_screens.h"
#include "session/wiring/session_contexts.h"
#include "store/reader/conference_screens.h"

namespace poread::session {
namespace {

using platform::Kit;

// Free bytes below which writing a message from the desktop is warned about, and refused.
constexpr std::uint64_t kLowDiskBytes = 8000;
// Must stay below kLowDiskBytes: the refusal is tested first, which leaves the warning the range
// from 4000 to 7999 bytes.
constexpr std::uint64_t kNoDiskBytes = 4000;

// The target conference of "X" and "O" replies: the conference list with its cursor on
// `current`.
std::optional<std::int16_t> ChooseTarget(Session& s, Kit& kit, std::int16_t current) {
  // Finds the line of `current` in the target list, puts the cursor there and lets the user
  // choose; nullopt means that no conference was chosen.
  store::ConferenceScreens screens = MakeConferenceScreens(s, kit);
  const std::vector<store::ConferenceListLine> lines = store::ConferenceListLines(
      s.packet, store::ConferenceListKind::kTarget, s.config, s.speech, "");
  platform::PickPosition position;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Positions count from 1 while the index counts from 0: a match at index 2 gives position 3.
    // Without a match the default position stays.
    if (lines[i].key == current) position.current = static_cast<std::int32_t>(i) + 1;
  }
  position.top = position.current;
  // `screens` keeps a pointer to the local position, so it must not be used after this function
  // returns.
  screens.remembered = &position;
  const std::int32_t chosen =
      store::SelectConference(screens, store::ConferenceListKind::kTarget, 5, 5);
  // Tested before the cast, while the value still has its full 32 bits and can be compared with
  // the marker.
  if (chosen == store::kNoConferenceChosen) return std::nullopt;
  return static_cast<std::int16_t>(chosen);
}

// Runs `flow` with the session's composition environment.
void Compose(Session& s, Kit& kit, const std::function<void(outbound::CompositionEnv&)>& flow) {
  // `reports` is declared first because the context and the edit callback refer to it; locals are
  // destroyed in reverse order, so it outlives both.
  KitReportView reports(kit);
  outbound::OutboundContext ctx = OutboundContextOf(s, kit, reports);
  outbound::CompositionEnv env(ctx);
  env.form.colours = s.colours.Get(config::kEntryScreenColours);
  env.form.lookup_node = [&s, &kit](std::string_view name) { return LookUpNode(s, kit, name); };
  env.form.help = [&s, &kit](int topic) { s.help.Show(kit, static_cast<std::uint16_t>(topic)); };
  env.edit_text = [&s, &kit, &reports](const config::MessageTextRequest& request) {
    // EditMessageText gives 0 for success, which the comparison turns into the true that the flow
    // expects.
    return config::EditMessageText(EditorEnvironmentOf(s, kit, reports), request) == 0;
  };
  env.choose_conference = [&s, &kit](std::int16_t current) {
    return ChooseTarget(s, kit, current);
  };
  env.view = [&s, &kit](const std::vector<std::string>& lines, std::string_view title) {
    output::ViewerContext viewer = ViewerContextOf(s, kit);
    output::ViewLines(viewer, outbound::kMessageTextFile, lines, title, false);
  };
  env.run_command = [&s, &kit](const std::string& command) {
    return config::RunCommand(RunContextOf(s, kit), command);
  };
  // Same rule as in ReaderEnvironmentOf: the session's menu file first, then the default one,
  // without empty names or repeats.
  for (const std::string& file : {s.menu_file, s.def_menu_file}) {
    if (!file.empty() &&
        std::find(env.menu_files.begin(), env.menu_files.end(), file) == env.menu_files.end()) {
      env.menu_files.emplace_back(file);
    }
  }
  env.menu_colours = s.colours.Get(config::kMenuColours);
  // Named locals, because the environment takes only their addresses; they have to last until
  // `flow` returns.
  output::PrintContext printing = PrintContextOf(s, kit);
  output::CabinetContext cabinet = CabinetContextOf(s, kit);
  env.printing = &printing;
  env.cabinet = &cabinet;
  flow(env);
}

// Copies the header fields from the list entry, and the header block, kludges and text from the
// decoded message. The lines are the reader's, already wrapped to the display width.
outbound::AnsweredMessage AnsweredOf(const store::ReaderMessage& m) {
  outbound::AnsweredMessage a;
  a.conference = m.entry.Conference;
  a.number = m.entry.MsgNumber;
  a.from = m.entry.From;
  a.to = m.entry.To;
  a.subject = m.entry.Subject;
  a.date_written = m.entry.DateWritten;
  a.header = m.message.header;
  a.kludges = m.message.kludges;
  a.message_id = m.entry.MessageId;
  a.lines.reserve(m.message.lines.size());
  for (const store::MessageLine& line : m.message.lines) a.lines.push_back(line.text);
  return a;
}

// The message as a forwarded copy carries it: read again in strip mode (no "--- VIA"
// lines, no trailing tagline or origin, no end marker); the reader's lines when the
// bundle cannot be read.
outbound::AnsweredMessage ForwardedOf(Session& s, const store::ReaderMessage& m) {
  // Starts from the reader's version, so a failed read can return it as it is; after a good read
  // only the lines are replaced, while the header fields and kludges stay those of the reader's
  // message.
  outbound::AnsweredMessage a = AnsweredOf(m);
  store::MsgBuffer buffer;
  const store::BundleResult read =
      s.packet.bundle.ReadMessage(m.entry.BundlePos, m.entry.Conference, m.entry.MsgNumber, buffer);
  if (!read.ok()) return a;
  store::DecodeOptions options;
  options.family = s.packet.family();
  options.strip_mode = true;
  options.show_seen_by = s.config.Get(config::kDisplaySeenByLine);
  options.width = std::max<int>(1, s.config.Get(config::kViewMessageWidth));
  // Set regardless of the user's setting, which governs only what the reader shows.
  options.hide_kludges = true;
  options.tab_width = s.config.Get(config::kTabExpansionValue);
  options.line_end_char = s.line_break_char;
  // The buffer holds the raw message, so its character set is looked up again by its position in
  // the bundle.
  options.charset = s.packet.long_headers.CharsetOf(m.entry.BundlePos);
  const store::DecodedMessage stripped = store::DecodeMessage(buffer, options);
  // The reader's lines must go first, or the copy would carry the text twice.
  a.lines.clear();
  for (const store::MessageLine& line : stripped.lines) a.lines.push_back(line.text);
  return a;
}

}  // namespace

// `answered` and `start_text` are captured by reference, which holds because Compose calls the
// lambda before it returns.
void ReplyToReaderMessage(Session& s, Kit& kit, char kind, const store::ReaderMessage& message,
                          const std::filesystem::path& start_text) {
  const outbound::AnsweredMessage answered = AnsweredOf(message);
  Compose(s, kit, [&](outbound::CompositionEnv& env) {
    // The character itself is the enum's value and is cast without a check, so the values of
    // ReplyKind have to match the letters the reader passes.
    outbound::ReplyToMessage(env, static_cast<outbound::ReplyKind>(kind), answered, start_text);
  });
}

void WriteNewMessageIn(Session& s, Kit& kit, std::int16_t conference,
                       const std::string& title_name) {
  outbound::NewMessagePreset preset;
  preset.title_name = title_name;
  WriteNewMessageWith(s, kit, conference, preset);
}

void WriteNewMessageWith(Session& s, Kit& kit, std::int16_t conference,
                         const outbound::NewMessagePreset& preset) {
  Compose(s, kit, [&](outbound::CompositionEnv& env) {
    outbound::WriteNewMessage(env, conference, preset);
  });
}

void WriteNewMessageFromDesktop(Session& s, Kit& kit) {
  if (!s.packet_open) return;
  const std::uint16_t limit = s.packet.description.MaxReplies;
  // A limit of 0 means no limit. Otherwise the count must be below it: with a limit of 50, the
  // 50th message can be written and the 51st is refused.
  if (limit != 0 && outbound::CountStoredReplies(s.work_dir) >= limit) {
    platform::TimedNotice(kit, outbound::kReplyLimitNotice);
    return;
  }
  // Measured on the work directory's disk. 3999 bytes end the command, 4000 give the warning and
  // go on, 8000 pass without a word.
  const std::uint64_t free = platform::FreeDiskSpace(s.work_dir);
  if (free < kNoDiskBytes) {
    platform::TimedNotice(kit, s.Text(text::kNoDiskSpace));
    return;
  }
  if (free < kLowDiskBytes) platform::TimedNotice(kit, s.Text(text::kLowDiskSpace));
  store::ConferenceScreens screens = MakeConferenceScreens(s, kit);
  const std::int32_t chosen = store::SelectConference(screens, store::ConferenceListKind::kWrite);
  if (chosen == store::kNoConferenceChosen) return;
  const auto conference = static_cast<std::int16_t>(chosen);
  // Here the window title gets the short name; the reader's E leaves the name empty.
  WriteNewMessageIn(s, kit, conference,
                    store::ShortName(s.packet.conferences, conference).short_name);
}

// Compose runs the flow at once, so holding `file_name` by reference is enough.
void ModifyStoredReply(Session& s, Kit& kit, const std::string& file_name) {
  Compose(s, kit,
          [&](outbound::CompositionEnv& env) { outbound::ModifyStoredReply(env, file_name); });
}

void ForwardReaderMessage(Session& s, Kit& kit, const store::ReaderMessage& message) {
  // Read and decoded before Compose starts, so the flow works on a finished copy and needs no
  // access to the bundle for the text.
  const outbound::AnsweredMessage source = ForwardedOf(s, message);
  Compose(s, kit, [&](outbound::CompositionEnv& env) { outbound::ForwardMessage(env, source); });
}

// Does nothing without an open packet, as the list belongs to one.
void ShowStoredReplies(Session& s, Kit& kit) {
  if (!s.packet_open) return;
  Compose(s, kit, [](outbound::CompositionEnv& env) { outbound::ShowStoredReplies(env); });
}

// The lambdas stay in `actions` after this call, so they capture the session and kit, which live
// on, but not `actions` itself.
void AddWritingActions(store::ReaderActions& actions, Session& s, Kit& kit) {
  actions.reply = [&s, &kit](char kind, const store::ReaderMessage& message,
                             const std::filesystem::path& start_text) {
    ReplyToReaderMessage(s, kit, kind, message, start_text);
  };
  actions.new_message = [&s, &kit](const store::ReaderMessage& message) {
    WriteNewMessageIn(s, kit, message.entry.Conference);
  };
  actions.forward = [&s, &kit](const store::ReaderMessage& message) {
    ForwardReaderMessage(s, kit, message);
  };
  actions.steal_tagline = [&s, &kit](std::string_view screen_line) {
    // Report view and context are made for this one call, the view first because the context
    // refers to it.
    KitReportView reports(kit);
    outbound::OutboundContext ctx = OutboundContextOf(s, kit, reports);
    return outbound::StealTagline(ctx, screen_line);
  };
}

}  // namespace poread::session
