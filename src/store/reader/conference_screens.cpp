#include "store/reader/conference_screens.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/kit/notice.h"
#include "platform/kit/screen.h"
#include "platform/kit/window.h"
#include "platform/text/text.h"

namespace poread::store {

namespace {

namespace pf = platform;

// Limits the list lines, and also decides when a list title is too long to use.
constexpr std::size_t kLineWidth = 75;
constexpr int kConferenceListHeadingText = 220;
constexpr int kConferenceListTitleText = 106;
constexpr int kDoorListTitleText = 116;
constexpr int kNoConferencesText = 132;
constexpr int kOutOfMemoryProblem = 119;

std::string Hex(unsigned value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%X", value);
  return buffer;
}

// Each kind of list has its flag: the door list shows DoorSelected, the others ReaderSelected. The
// space bar in SelectConference must flip the same one, or the mark would not follow the key.
bool Selected(const ConferenceRec& rec, ConferenceListKind kind) {
  return kind == ConferenceListKind::kDoorSelection ? rec.DoorSelected != 0
                                                    : rec.ReaderSelected != 0;
}

char MarkOf(bool speech) {
  return speech ? kSelectedMarkSpeech : kSelectedMark;
}

}  // namespace

// The short name is the echo tag if there is one, else the title up to its first ")" without
// leading blanks: " (Local) General chat" becomes "(Local)". A title without ")" is kept whole,
// and one of blanks only gives an empty name.
std::string ListName(const ConferenceRec& rec, bool short_title) {
  if (!short_title) return rec.Title;
  if (!rec.EchoTag.empty()) return rec.EchoTag;
  std::string_view title = rec.Title;
  if (const auto close = title.find(')'); close != std::string_view::npos) {
    title = title.substr(0, close + 1);
  }
  const auto first = title.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(title.substr(first));
}

std::string ConferenceLineText(const ConferenceRec& rec, ConferenceListKind kind, bool with_counts,
                               ConfTotals totals, bool short_title, char mark) {
  // Six columns for the number leave the first one free for the selection mark as long as the
  // number has at most five digits.
  std::string line = platform::RightAlign(rec.ConfNumber, 6);
  if (kind == ConferenceListKind::kRead && with_counts) {
    if (totals.total > 0) {
      // Conference 12 with 40 messages, 3 of them read, gives three columns of six: "    12    40
      // 3", followed by two blanks and the name.
      line += platform::RightAlign(totals.total, 6) + platform::RightAlign(totals.read, 6);
    } else {
      line += std::string(5, ' ');
    }
  }
  // The target list uses the short name whatever the setting says.
  line += "  " + ListName(rec, short_title || kind == ConferenceListKind::kTarget);
  if (line.size() > kLineWidth) line.resize(kLineWidth);
  // The mark replaces a character instead of adding one, so it cannot push the line past the
  // limit, and marked and unmarked lines stay aligned.
  line[0] = Selected(rec, kind) ? mark : ' ';
  return line;
}

std::vector<ConferenceListLine> ConferenceListLines(const Packet& packet, ConferenceListKind kind,
                                                    const config::ConfigRecord& config, bool speech,
                                                    std::string_view heading) {
  std::vector<ConferenceListLine> lines;
  const bool reading = kind == ConferenceListKind::kRead;
  const bool short_title = config.Get(config::kUseShortTitlePickList);
  const bool skip_read = config.Get(config::kSkipConferenceAlreadyRead);
  const bool with_counts = packet.index.MsgCount() > 0;
  // The heading is added even if no conference follows, so a reading list of one line is an empty
  // one. Its record of -1 is what sets it apart, since its key 0 can also be a conference number.
  if (reading) lines.push_back({std::string(heading), 0, -1});
  const ConferenceTable& table = packet.conferences;
  for (std::int32_t i = 0; i < table.ConfCount(); ++i) {
    const ConferenceRec& rec = table.at(i);
    const ConfTotals totals = packet.counters.Get(rec.ConfNumber);
    if (reading) {
      // Only the reading list leaves conferences out; the other kinds show the whole table, so
      // that empty conferences can be selected too.
      if (totals.total <= 0) continue;
      if (skip_read && totals.read == totals.total) continue;
    }
    // `i` is the position in the table, needed later for Get and Put; it is not the conference
    // number and differs from the line number wherever conferences were left out.
    lines.push_back(
        {ConferenceLineText(rec, kind, with_counts, totals, short_title, MarkOf(speech)),
         rec.ConfNumber, i});
  }
  return lines;
}

std::string ConferenceListTitle(const Packet& packet, ConferenceListKind kind,
                                const session::LanguageTable& language) {
  if (kind == ConferenceListKind::kDoorSelection) return language.Fetch(kDoorListTitleText);
  std::string title = language.Format(kConferenceListTitleText, packet.description.BbsName);
  // The test is on the finished title, so it covers the language text as well as the board's name;
  // the packet's id then takes the place of the name.
  if (title.size() > kLineWidth) {
    title = language.Format(kConferenceListTitleText, packet.description.PacketId);
  }
  return title;
}

// The most lines a list may show for each known screen size; any other size gets 20.
// SelectConference lowers it to the number of lines, so 6 conferences on a 25-row screen give a
// height of 6, not 14.
int ConferenceListHeight(int screen_rows) {
  switch (screen_rows) {
    case pf::kRows25:
      return 14;
    case pf::kRows43:
      return 30;
    case pf::kRows50:
      return 38;
    default:
      return 20;
  }
}

std::int32_t SelectConference(ConferenceScreens& screens, ConferenceListKind kind, int col,
                              int row) {
  Packet& packet = screens.packet;
  if (!packet.conferences.exists() || packet.conferences.ConfCount() == 0) {
    return kNoConferenceChosen;
  }
  std::vector<ConferenceListLine> lines;
  try {
    lines = ConferenceListLines(packet, kind, screens.config, screens.speech,
                                screens.language.Fetch(kConferenceListHeadingText));
  } catch (const std::bad_alloc&) {
    // The list stops where memory ran out; what was built is lost with the vector, so
    // the user is told and nothing is listed.
    if (screens.report_problem) screens.report_problem(kOutOfMemoryProblem, "CONFERENCE SELECTION");
    return kNoConferenceChosen;
  }
  const bool heading = kind == ConferenceListKind::kRead;
  // The heading alone does not count as a list, so the reading list needs at least two lines and
  // the others one.
  if (lines.size() <= (heading ? 1u : 0u)) {
    pf::TimedNotice(screens.kit, screens.language.Fetch(kNoConferencesText));
    return kNoConferenceChosen;
  }

  pf::PickListSpec spec;
  spec.count = static_cast<std::int32_t>(lines.size());
  // The pick list counts from 1 and the vector from 0. The lines are captured by reference, so a
  // text changed by the space bar shows when the list runs again.
  spec.item_text = [&lines](std::int32_t index) {
    return lines[static_cast<std::size_t>(index - 1)].text;
  };
  // A column or row of 0 asks for the default place, column 7 and row 2.
  spec.col = col == 0 ? 7 : col;
  spec.row = row == 0 ? 2 : row;
  spec.height = std::min<int>(ConferenceListHeight(screens.kit.screen().Rows()), spec.count);
  spec.title = ConferenceListTitle(packet, kind, screens.language);
  // These keys end RunPickList with an outcome that is neither cancelled nor chosen, and the loop
  // below handles them.
  spec.exit_keys = {pf::kKeyF5, pf::kKeySpace};
  spec.show_cursor = screens.speech;
  if (screens.speech && screens.speak) {
    // Set only when speech is on and there is a function to speak with; calling an empty
    // std::function would throw.
    spec.on_highlight = [&screens](std::int32_t, const std::string& text) { screens.speak(text); };
  }

  pf::PickPosition local;
  // With a remembered position, the bar's place outlasts this call. Either way it lives outside
  // the loop, so the bar stays on its line after F5 or the space bar.
  pf::PickPosition& position = screens.remembered ? *screens.remembered : local;
  // The heading is no conference: the bar starts on the first conference below it.
  if (heading && position.current < 2) position.current = 2;
  for (;;) {
    const pf::PickResult result =
        pf::RunPickList(screens.kit, spec, screens.pick_colours, position);
    if (result.outcome == pf::PickOutcome::kCancel) return kNoConferenceChosen;
    // Held by reference because the space bar rewrites the line's text. It is the line under the
    // bar, not necessarily a chosen one.
    ConferenceListLine& line = lines[static_cast<std::size_t>(position.current - 1)];
    if (result.outcome == pf::PickOutcome::kChosen) {
      const ConferenceListLine& chosen = lines[static_cast<std::size_t>(result.index - 1)];
      return chosen.key < 0 ? kNoConferenceChosen : chosen.key;
    }
    // Must come before the table is read, since -1 is no record number.
    if (line.record < 0) {
      // The heading line is no conference: nothing to show or select.
      screens.kit.screen().Bell();
      continue;
    }
    ConferenceRec rec;
    packet.conferences.Get(line.record, rec);
    if (result.exit_key == pf::kKeyF5) {
      ShowConferenceInformation(screens, rec);
      continue;
    }
    // Space bar: flip the selection flag and redraw the line.
    std::uint8_t& flag =
        kind == ConferenceListKind::kDoorSelection ? rec.DoorSelected : rec.ReaderSelected;
    flag = flag != 0 ? 0 : 1;
    // `rec` is a copy, so the flipped flag reaches the table only through this call.
    packet.conferences.Put(line.record, rec);
    const bool short_title = screens.config.Get(config::kUseShortTitlePickList);
    // Uses the same inputs as ConferenceListLines, so the redrawn line differs from the old one
    // only in its mark.
    line.text = ConferenceLineText(rec, kind, packet.index.MsgCount() > 0,
                                   packet.counters.Get(rec.ConfNumber), short_title,
                                   MarkOf(screens.speech));
  }
}

std::vector<std::string> ConferenceInformationLines(const ConferenceRec& rec) {
  std::vector<std::string> lines;
  // The label takes 16 characters, so the line is at most 70 long.
  lines.push_back("Title         : " +
                  rec.Title.substr(0, std::min<std::size_t>(rec.Title.size(), 54)));
  lines.push_back("Area Number   : " + std::to_string(rec.ConfNumber) + " " + rec.ExtraText);
  lines.push_back("Echo Tag      : " + rec.EchoTag);
  lines.push_back("Network Domain: " + rec.NetDomain);
  lines.push_back("Moderator     : " + rec.Moderator);
  lines.push_back("Internal Data : PA:" + Hex(rec.PA) + " PF:" + Hex(rec.PF) +
                  " AN:" + Hex(rec.AN));
  std::string attributes = "Attributes    : ";
  // NET is tested first and hides ECHO when both bits are set; LOCAL means that neither is.
  if ((rec.AN & anNet) != 0) {
    attributes += "NET";
  } else if ((rec.AN & anEcho) != 0) {
    attributes += "ECHO";
  } else {
    attributes += "LOCAL";
  }
  if ((rec.AN & anAlias) != 0) attributes += ", ALIAS ";
  if ((rec.AN & anAnonymous) != 0) attributes += ", ANONYMOUS";
  if ((rec.AN & anReceipts) != 0) attributes += ", RECEIPTS";
  // Both bits together mean read only. This test has to come first, because each of the single
  // tests below would also match.
  if ((rec.AN & (anPrivateOnly | anPublicOnly)) == (anPrivateOnly | anPublicOnly)) {
    attributes += ", READ ONLY ";
  } else if ((rec.AN & anPrivateOnly) != 0) {
    attributes += ", PRIVATE ONLY ";
  } else if ((rec.AN & anPublicOnly) != 0) {
    attributes += ", PUBLIC ONLY ";
  }
  lines.push_back(attributes);
  std::string flags = "Pondra Flags  : ";
  flags += (rec.PF & pfTaglines) != 0 ? "TAGLINES " : "NO TAGLINES ";
  if ((rec.PF & pfForwarding) != 0) flags += ", FORWARDING ";
  if ((rec.PF & pfFileEnclosures) != 0) flags += ", FILEENCL ";
  if ((rec.PF & pfNoKludges) != 0) flags += ", NO KLUDGES ";
  if ((rec.PF & pfNoHighBit) != 0) flags += ", NO HIGHBIT ";
  if ((rec.PF & pfInternet) != 0) flags += ", INTERNET ";
  if ((rec.PF & pfUsenet) != 0) flags += ", USENET ";
  lines.push_back(flags);
  return lines;
}

// Lays the lines out from row 1 down and runs the window with its buttons below them. `speak` and
// `help` may be empty functions and are then not used. The lines are spoken while they are being
// added, before Run takes over.
void ShowInformationWindow(pf::Kit& kit, const pf::ScreenRect& outer, std::string_view title,
                           const std::vector<std::string>& lines, const pf::EntryColours& colours,
                           const std::function<void(std::string_view)>& speak,
                           const std::function<void(std::uint16_t)>& help) {
  pf::EntryScreen screen(kit, outer, title, colours);
  if (help) screen.SetHelpHook(help);
  const int inner_rows = outer.Height() - 2;
  int row = 1;
  for (const std::string& line : lines) {
    screen.AddText(pf::WindowPos{row++, 2}, line);
    if (speak && !line.empty()) speak(line);
  }
  // Puts the buttons near the bottom, but never directly under or over the text. With 13 inner
  // rows and nine lines, `row` ends at 10 and the buttons go to row 12, the larger of 11 and 12;
  // longer text pushes them further down.
  screen.AddOkCancel(std::max(row + 1, inner_rows - 1));
  screen.Run();
}

void ShowConferenceInformation(ConferenceScreens& screens, const ConferenceRec& rec) {
  // The first four lines stand on rows 2 to 5, the rest from row 6 on.
  std::vector<std::string> lines = ConferenceInformationLines(rec);
  // The empty line fills row 1, so the title starts on row 2; being empty, it is not spoken.
  lines.insert(lines.begin(), std::string());
  // With speech off, an empty function is passed, which keeps the window silent.
  const auto speak = screens.speech ? screens.speak : std::function<void(std::string_view)>();
  ShowInformationWindow(screens.kit, pf::ScreenRect::FromCorners(5, 3, 76, 17), {}, lines,
                        screens.entry_colours, speak);
}

}  // namespace poread::store
