#pragma once
// The screens built on the conference table: the "CONFERENCE SELECTION" list through
// which the user picks where to read, where to write, where a forwarded or redirected
// reply goes and which conferences to select at the door; the conference information
// window; and the read-only information windows in general (the host information window
// is one, filled by the packet opening code).
//
// The selection list shows one line per conference in table order: the number right-
// aligned in 6; for reading, the total and read counts right-aligned in 6 each; two
// blanks and the name; cut to 75 characters, its first character the mark (check mark
// 251, or "S" with speech on) when the conference is selected. The reading list leaves
// out conferences without messages (and, when "Skip Conference Already Read" is on, those
// read through) and starts with a heading line (language text 220) that chooses
// conference 0; the bar starts below the heading, on the first conference. F5 shows the information
// of the conference under the bar, the space bar flips its selection flag, Enter chooses, Esc
// leaves. The list's place is remembered for the run by the caller (ConferenceScreens::remembered).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/record/config_record.h"
#include "platform/kit/entry_screen.h"
#include "platform/kit/kit.h"
#include "platform/kit/pick_list.h"
#include "session/services/language_table.h"
#include "store/messages/packet_description.h"

namespace poread::store {

/// What SelectConference returns when nothing was chosen.
inline constexpr std::int32_t kNoConferenceChosen = 32767;

/// The four kinds of selection list.
enum class ConferenceListKind : std::uint8_t {
  kRead = 1,           ///< read mail: counts shown, conferences without mail left out
  kWrite = 2,          ///< write a new message
  kTarget = 3,         ///< choose the target of a forwarded or redirected reply (short names)
  kDoorSelection = 4,  ///< select conferences at the door (DoorSelected is the mark)
};

/// Mark characters of selected conferences.
inline constexpr char kSelectedMark = static_cast<char>(251);
inline constexpr char kSelectedMarkSpeech = 'S';

/// What the conference screens need from the program around them.
struct ConferenceScreens {
  platform::Kit& kit;
  Packet& packet;
  const config::ConfigRecord& config;
  const session::LanguageTable& language;
  platform::PickColours pick_colours;
  platform::EntryColours entry_colours;
  bool speech = false;
  /// Speaks a line in the speech-friendly interface (may be empty).
  std::function<void(std::string_view)> speak;
  /// Reports problem `number` with one text (problem 119 when the list runs out of
  /// memory); may be empty.
  std::function<void(int number, std::string_view text)> report_problem;
  /// The list's place, kept for the run; may be null.
  platform::PickPosition* remembered = nullptr;
};

/// One line of a selection list.
struct ConferenceListLine {
  std::string text;
  /// The conference the line chooses; the reading list's heading chooses 0.
  std::int32_t key = 0;
  /// Position of the conference in the table (-1 for the heading).
  std::int32_t record = -1;
  friend bool operator==(const ConferenceListLine&, const ConferenceListLine&) = default;
};

/// The name a list line shows: the title, or with `short_title` the title cut after its
/// first ")" (leading blanks removed), replaced by the echo tag when there is one.
std::string ListName(const ConferenceRec& rec, bool short_title);

/// The text of one list line for the conference (see the top of this file).
std::string ConferenceLineText(const ConferenceRec& rec, ConferenceListKind kind, bool with_counts,
                               ConfTotals totals, bool short_title, char mark);

/// Every line the list of `kind` shows, heading included. `heading` is language text 220.
std::vector<ConferenceListLine> ConferenceListLines(const Packet& packet, ConferenceListKind kind,
                                                    const config::ConfigRecord& config, bool speech,
                                                    std::string_view heading);

/// The list's title: text 106 with "%s" replaced by the BBS name (by the packet ID when
/// that makes it longer than 75 characters); text 116 for the door selection.
std::string ConferenceListTitle(const Packet& packet, ConferenceListKind kind,
                                const session::LanguageTable& language);

/// Visible lines of the list: 14 on a 25-row screen, 30 on 43 rows, 38 on 50, else 20.
int ConferenceListHeight(int screen_rows);

/// The selection list of `kind` with its frame at (`col`, `row`) (0 and 0: 7 and 2).
/// Returns the chosen conference, or kNoConferenceChosen when the packet has no
/// conferences, the list would be empty (language text 132 is shown as a timed notice)
/// or the user left it.
std::int32_t SelectConference(ConferenceScreens& screens, ConferenceListKind kind, int col = 0,
                              int row = 0);

/// The lines of the conference information window (the first eight rows).
std::vector<std::string> ConferenceInformationLines(const ConferenceRec& rec);

/// A read-only window of text lines with the OK and CANCEL buttons (help 401 on them):
/// `outer` is its rectangle, `title` its frame title; each line is also spoken through
/// `speak` when given, and F1 hands the help index (401 on the buttons) to `help` when
/// given. Returns when the user closes it.
void ShowInformationWindow(platform::Kit& kit, const platform::ScreenRect& outer,
                           std::string_view title, const std::vector<std::string>& lines,
                           const platform::EntryColours& colours,
                           const std::function<void(std::string_view)>& speak = {},
                           const std::function<void(std::uint16_t)>& help = {});

/// The conference information window: columns 5..76, rows 3..17.
void ShowConferenceInformation(ConferenceScreens& screens, const ConferenceRec& rec);

}  // namespace poread::store
