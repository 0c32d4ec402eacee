/*
 * Reads mail from the open packet: settings, colours and packet go into the environments used by
 * the store's list and conference code, and a hook in the list environment brings control back
 * here to show a message. That message is read from the bundle, decoded, viewed and marked read,
 * and the key that ends the view selects the next message, the previous one or the list. Two more
 * commands change marks across the whole index and recount. Without an open packet and index each
 * command returns at once; the environments refer to session and kit, which must outlive them.
 */
#include "session/mail_reading.h"

#include <algorithm>
#include <string>
#include <vector>

#include "output/text_viewer.h"
#include "platform/dos_time.h"
#include "platform/notice.h"
#include "platform/system_info.h"
#include "platform/window.h"
#include "session/problem_window.h"
#include "session/text_ids.h"
#include "store/conference_reading.h"
#include "store/message_decoder.h"

namespace poread::session {
namespace {

using platform::Kit;

// Colour-record offsets of the dialog windows (as the desktop uses them).
constexpr std::size_t kDialogText = 135;
constexpr std::size_t kDialogTitle = 136;
constexpr std::size_t kDialogFrame = 143;
// Clock ticks of the pause after commands 41 and 42.
constexpr std::uint32_t kOneSecond = 18;

platform::WindowColors DialogColours(const Session& s) {
  return platform::WindowColors{s.colours.Attribute(kDialogText), s.colours.Attribute(kDialogFrame),
                                s.colours.Attribute(kDialogTitle)};
}

store::DecodeOptions ReadingDecodeOptions(const Session& s) {
  store::DecodeOptions options;
  options.family = s.packet.family();
  options.show_seen_by = s.config.Get(config::kDisplaySeenByLine);
  // A configured width of zero or less is raised to 1, so the decoder is given room for at least
  // one character.
  options.width = std::max<int>(1, s.config.Get(config::kViewMessageWidth));
  options.hide_kludges = s.config.Get(config::kSkipMailKludgeLines);
  options.tab_width = s.config.Get(config::kTabExpansionValue);
  options.line_end_char = s.line_break_char;
  options.end_marker = s.Text(text::kEndOfMessageMarker);
  return options;
}

// The lines the viewer shows for one message: a short header, then the text.
std::vector<std::string> ViewerLines(const store::DecodedMessage& message,
                                     const store::ListEntry& entry, std::string_view area) {
  std::vector<std::string> lines;
  lines.push_back("FROM:    " + message.header.From);
  lines.push_back("TO:      " + message.header.To);
  lines.push_back("SUBJECT: " + message.header.Subject);
  lines.push_back("AREA:    " + std::to_string(entry.Conference) + " " + std::string(area) +
                  "   MSG# " + std::to_string(entry.MsgNumber) + ", " +
                  platform::DateText(entry.DateWritten, 2));
  lines.emplace_back();
  for (const store::MessageLine& line : message.lines) lines.push_back(line.text);
  return lines;
}

// Marks message `position` of the list read, in the list and in the index.
void MarkRead(store::Packet& packet, store::MessageList& list, std::int32_t position) {
  // The list entry and the index record hold the flag separately, so both are set; the index
  // record is the one a later Tally counts from.
  store::ListEntry& entry = list.At(position);
  entry.ListFlags = static_cast<std::uint8_t>(entry.ListFlags | store::stRead);
  store::IndexEntry ie;
  // When the index record cannot be fetched, nothing is written back, since `ie` would hold no
  // valid record; the list entry keeps its flag.
  if (packet.index.Get(entry.IndexNo, ie) == platform::kArrayOk) {
    ie.Status = static_cast<std::uint8_t>(ie.Status | store::stRead);
    packet.index.Put(entry.IndexNo, ie);
  }
}

// Shows messages one after another from `position`, which counts from 1, until a key other than
// grey plus or minus ends the view, the last message is passed or a read fails. The returned
// position is that of the last message tried, so it can differ from the one passed in.
store::ReadOutcome ViewMessages(Session& s, Kit& kit, store::MessageList& list,
                                std::int32_t position) {
  output::ViewerContext viewer{kit, s.colours, s.language, s.ansi};
  viewer.hold_status_line = [&s](bool hold) { s.status_line_held = hold; };
  viewer.help = [&s, &kit](int topic) { s.help.Show(kit, static_cast<std::uint16_t>(topic)); };
  const store::DecodeOptions options = ReadingDecodeOptions(s);
  const std::int32_t count = list.ListCount();
  for (;;) {
    const store::ListEntry entry = list.At(position);
    // Recorded before the read, so the packet remembers this message even when reading it fails.
    s.packet.LastConference = entry.Conference;
    s.packet.LastMessage = entry.MsgNumber;
    store::MsgBuffer buffer;
    const store::BundleResult read =
        s.packet.bundle.ReadMessage(entry.BundlePos, entry.Conference, entry.MsgNumber, buffer);
    if (!read.ok()) {
      if (read.notice == store::NoticeKind::kLowMemory) {
        platform::LowMemoryNotice(kit, read.text, platform::FreeMemory());
      } else {
        platform::TimedNotice(kit, read.text);
      }
      return store::ReadOutcome{store::kLeftList, position};
    }
    const store::DecodedMessage message = store::DecodeMessage(buffer, options);
    // The viewer works from the decoded lines, so the raw buffer is given back before the wait for
    // keys, which can last long.
    buffer.Free();
    const store::ConferenceNames names = store::ShortName(s.packet.conferences, entry.Conference);
    const std::string name = "#" + std::to_string(entry.MsgNumber) + " (" +
                             std::to_string(position) + " of " + std::to_string(count) + ")";
    const platform::Key key = output::ViewLines(
        viewer, name, ViewerLines(message, entry, names.short_name), "  " + entry.Subject, true);
    // Reached whichever key ended the view, so opening a message is enough to mark it; a failed
    // read has returned before this.
    MarkRead(s.packet, list, position);
    if (key == platform::kKeyGreyPlus) {
      // With 17 messages, grey plus on 16 moves to 17, while on 17 it leaves with kNextConference
      // instead of stepping outside the list.
      if (position >= count) return store::ReadOutcome{store::kNextConference, position};
      ++position;
    } else if (key == platform::kKeyGreyMinus) {
      // Position 1 is the lowest, so the bell sounds and the loop shows the same message again.
      if (position <= 1) {
        kit.screen().Bell();
      } else {
        --position;
      }
    } else {
      return store::ReadOutcome{store::kLeftList, position};
    }
  }
}

// After commands 41 and 42: the counts follow the index, and a window says what was done.
void AfterBulkChange(Session& s, Kit& kit, std::string_view what) {
  store::Tally(s.packet.index, s.packet.counters);
  const int width = static_cast<int>(what.size()) + 4;
  // For 31 characters of text on an 80-column screen the width is 35 and left is (80 - 35) / 2 + 1
  // = 23, so the window covers columns 23 to 57.
  const int left = (platform::kScreenCols - width) / 2 + 1;
  const int top = (kit.screen().Rows() - 3) / 2 + 1;
  platform::ScopedWindow window(
      kit.windows(), platform::ScreenRect{top, left, top + 2, left + width - 1},
      platform::kWinFrame | platform::kWinClear | platform::kWinSaveBeneath, DialogColours(s));
  window->Write(platform::WindowPos{1, 2}, what);
  kit.WaitKeyFor(kOneSecond);
}

// Reading needs the message texts, so a packet whose message base is missing is refused too; the
// two mark commands work on the index alone and do not ask for it.
bool MessagesReadable(const Session& s) {
  return s.packet_open && !s.message_base_missing && s.packet.index.exists();
}

}  // namespace

store::ReadMessageHook MessageReader(Session& s, Kit& kit) {
  return [&s, &kit](store::MessageList& list, std::int32_t position, bool) {
    return ViewMessages(s, kit, list, position);
  };
}

store::ListEnvironment MakeListEnvironment(Session& s, Kit& kit) {
  store::ListEnvironment env(kit, s.packet, s.config, s.language, s.work_dir);
  env.colours.pick = platform::PickColours::FromBytes(s.colours.PickListColours());
  env.colours.to_user = env.colours.pick.hot;
  env.colours.status = DialogColours(s);
  env.read_message = MessageReader(s, kit);
  env.speech = s.speech && s.config.Get(config::kUseTalkingCursorForMessageList);
  env.help = [&s, &kit](int topic) { s.help.Show(kit, static_cast<std::uint16_t>(topic)); };
  env.free_memory = [] { return platform::FreeMemory(); };
  env.keywords = &s.highlight_keywords;
  env.hold_status_line = [&s](bool hold) { s.status_line_held = hold; };
  return env;
}

store::ConferenceScreens MakeConferenceScreens(Session& s, Kit& kit) {
  store::ConferenceScreens screens{
      kit,
      s.packet,
      s.config,
      s.language,
      platform::PickColours::FromBytes(s.colours.PickListColours()),
      platform::EntryColours::FromBytes(s.colours.EntryScreenColours()),
      s.speech,
      {},
      {},
      &s.conference_list_position};
  // Each report gets a view of its own, whose destructor closes the window if it is still open
  // when ShowProblem returns.
  screens.report_problem = [&s, &kit](int number, std::string_view text) {
    KitReportView view(kit);
    ReportSettings settings;
    settings.poert_file = s.poert_file;
    settings.current_dir = s.startup_path;
    settings.speech = s.speech;
    ShowProblem(view, settings, number, text);
  };
  return screens;
}

void ReadMailByConference(Session& s, Kit& kit) {
  if (!MessagesReadable(s)) return;
  store::ListEnvironment env = MakeListEnvironment(s, kit);
  store::ConferenceScreens screens = MakeConferenceScreens(s, kit);
  store::ReadByConference(env, screens);
}

void ReadPersonalMail(Session& s, Kit& kit) {
  if (!MessagesReadable(s)) return;
  store::ListEnvironment env = MakeListEnvironment(s, kit);
  store::ReadPersonalMail(env, true, true);
}

// Differs from ReadPersonalMail only in the first flag, false here, which makes the same store
// routine take another selection.
void ReadKeywordMail(Session& s, Kit& kit) {
  if (!MessagesReadable(s)) return;
  store::ListEnvironment env = MakeListEnvironment(s, kit);
  store::ReadPersonalMail(env, false, true);
}

void ResetAllMarks(Session& s, Kit& kit) {
  if (!s.packet_open || !s.packet.index.exists()) return;
  s.packet.index.SetAllMarks(0);
  AfterBulkChange(s, kit, "Every message's marks are cleared.");
}

void ClearAllReadMarks(Session& s, Kit& kit) {
  if (!s.packet_open || !s.packet.index.exists()) return;
  s.packet.index.ChangeStatus(store::stRead, false);
  AfterBulkChange(s, kit, "Every message is marked unread.");
}

}  // namespace poread::session
