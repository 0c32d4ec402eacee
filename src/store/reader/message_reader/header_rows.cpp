/*
 * Lays out the message header and flag line as 80-column strings, then paints slices of them in
 * different colours. HeaderNames, ShownSubject and FindReplyMark prepare values, HeaderRows and
 * FlagLine place them, and the two drawing functions take their data from the reader state.
 * Keywords are coloured last, because they are looked up in the text already on screen.
 * SpokenSummary builds its text from the same HeaderFacts as the visible rows.
 */
#include "store/reader/message_reader/header_rows.h"

#include <utility>

#include "platform/os/dos_files.h"
#include "platform/os/dos_time.h"
#include "platform/text/text.h"
#include "store/messages/message_index.h"
#include "store/messages/packet_description.h"
#include "store/reader/message_reader/reader_state.h"

namespace poread::store {
namespace {

namespace pf = platform;

// HeaderRows places text by these columns and DrawHeader splits the colours at them. The labels in
// HeaderRows are padded by hand to nine characters, so they must change along with this value.
constexpr std::size_t kHeaderValueColumn = 10;
constexpr std::size_t kRightColumn = 50;
// 50 + 31 - 1 = 80, so the right half ends exactly at the row's last column.
constexpr std::size_t kRightWidth = 31;
constexpr std::size_t kFromWidth = 41;
constexpr std::size_t kToWidth = 30;
constexpr std::size_t kSubjectWidth = 41;
constexpr std::size_t kSubjectShortenFrom = 40;
constexpr std::size_t kSubjectShortLength = 35;
constexpr std::size_t kAreaNumberWidth = 4;
constexpr std::size_t kReplyMarkColumn = 70;
constexpr int kLineWidth = pf::kScreenCols;

// Puts `text` into `row` (an 80-column string) from 1-based `column`.
void Place(std::string& row, std::size_t column, std::string_view text) {
  // Text running past the row's end is dropped, and the row never grows. The column must be at
  // least 1, since column - 1 is unsigned. Whatever stood there is overwritten, so a later call
  // wins.
  for (std::size_t i = 0; i < text.size() && column - 1 + i < row.size(); ++i) {
    row[column - 1 + i] = text[i];
  }
}

std::string AddressText(std::uint16_t zone, std::uint16_t net, std::uint16_t node) {
  return std::to_string(zone) + ":" + std::to_string(net) + "/" + std::to_string(node);
}

}  // namespace

ReaderNames HeaderNames(const MsgHeader& header, bool netmail_area, std::uint8_t packet_type) {
  ReaderNames names{header.From, header.To};
  if (netmail_area && packet_type != kPacketQwk) {
    names.from += " " + AddressText(header.OrigZone, header.OrigNet, header.OrigNode);
    if (packet_type == kPacketOpp) {
      names.to += " " + AddressText(header.DestZone, header.DestNet, header.DestNode);
    }
  }
  // The cut comes after the address is added, so a long name costs address digits: a 30-character
  // name with " 1:234/567" makes 40, and only " 1:23" of the address is kept.
  names.from = pf::Cut(names.from, kReaderNameWidth);
  names.to = pf::Cut(names.to, kReaderNameWidth);
  return names;
}

std::string ShownSubject(std::string_view subject) {
  // A 39-character subject is shown whole, while one of 40 becomes 35 + 3 = 38 characters; both
  // fit the 41 columns of the field.
  if (subject.size() >= kSubjectShortenFrom) {
    return std::string(subject.substr(0, kSubjectShortLength)) + "...";
  }
  return std::string(subject);
}

ReplyMark FindReplyMark(const std::filesystem::path& work_dir, std::string_view reply_key) {
  // Without this check an empty key would look for files named just "!R" or "$R".
  if (reply_key.empty()) return ReplyMark::kNone;
  if (pf::FindNoCase(work_dir, "!R" + std::string(reply_key))) return ReplyMark::kReplied;
  if (pf::FindNoCase(work_dir, "$R" + std::string(reply_key))) return ReplyMark::kHeld;
  return ReplyMark::kNone;
}

std::string ReplyMarkText(ReplyMark mark) {
  switch (mark) {
    case ReplyMark::kReplied:
      return "YOU REPLIED";
    case ReplyMark::kHeld:
      return "HELD REPLY ";
    case ReplyMark::kNone:
      break;
  }
  // All three results are 11 characters long, so the mark fills columns 70 to 80 whichever one
  // applies.
  return std::string(11, ' ');
}

std::array<std::string, 3> HeaderRows(const HeaderFacts& facts) {
  const std::array<std::string, 3> left{
      "FROM:    " + pf::Fit(facts.names.from, kFromWidth),
      "TO:      " + pf::Fit(facts.names.to, kToWidth),
      "SUBJECT: " + pf::Fit(ShownSubject(facts.subject), kSubjectWidth),
  };
  const std::string place = std::to_string(facts.position) + " of " + std::to_string(facts.count);
  const std::array<std::string, 3> right{
      "Area # " + pf::Cut(std::to_string(facts.conference), kAreaNumberWidth) + " " +
          facts.short_name,
      "MSG# " + std::to_string(facts.number) + ", " + pf::DateText(facts.date_written, 2),
      (facts.personal ? "Personal Msg # " : "Reading # ") + place,
  };
  std::array<std::string, 3> rows;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i] = std::string(kLineWidth, ' ');
    Place(rows[i], 1, left[i]);
    // Placed after the left half on purpose: a 41-wide value starting at column 10 reaches column
    // 50, which the right half then takes over. A subject has at most 39 characters by then, so it
    // loses only padding.
    Place(rows[i], kRightColumn, pf::Fit(right[i], kRightWidth));
  }
  return rows;
}

std::string FlagLine(const MsgHeader& header, std::uint8_t marks, ReplyMark reply) {
  std::string line(kLineWidth, ' ');
  // Column 17 follows after room for six digits here, and the tag mark at 32 leaves five digits
  // for the "Reply TO" number.
  if (header.NextReply != 0) Place(line, 1, "Reply AT #" + std::to_string(header.NextReply));
  if (header.ReplyTo != 0) Place(line, 17, "Reply TO #" + std::to_string(header.ReplyTo));
  if ((marks & mkTagged) != 0) Place(line, 32, "TM");
  if ((marks & mkKilled) != 0) Place(line, 34, "KM");
  struct Flag {
    std::uint16_t bit;
    std::size_t column;
    std::string_view text;
  };
  static constexpr std::array<Flag, 6> kFlags{{{atPrivate, 37, "PRIVATE"},
                                               {atReceived, 48, "RCVD"},
                                               {atFileAttached, 53, "FA"},
                                               {atFileRequest, 56, "FR"},
                                               {atCrash, 59, "CR"},
                                               {atGroup, 62, "GROUP"}}};
  // The flags have separate columns, so any combination can be shown together, each in its usual
  // place.
  for (const Flag& flag : kFlags) {
    if ((header.Attribute & flag.bit) != 0) Place(line, flag.column, flag.text);
  }
  Place(line, kReplyMarkColumn, ReplyMarkText(reply));
  return line;
}

std::string SpokenAttributes(std::uint16_t attribute) {
  // Every piece ends in a blank so that they can simply be joined: private and crash together give
  // "PRIVATE CRASH MAIL ". Unlike the flag line, a message without the private bit is named too,
  // as public.
  std::string text = (attribute & atPrivate) != 0 ? "PRIVATE " : "PUBLIC ";
  if ((attribute & atReceived) != 0) text += "RECIEVED ";
  if ((attribute & atFileAttached) != 0) text += "FILE ATTACHED ";
  if ((attribute & atFileRequest) != 0) text += "FILE REQUESTED ";
  if ((attribute & atCrash) != 0) text += "CRASH MAIL ";
  if ((attribute & atGroup) != 0) text += "GROUP MESSAGE ";
  return text;
}

std::string SpokenSummary(std::string_view header_template, const HeaderFacts& facts,
                          std::uint8_t status, std::uint16_t attribute) {
  const std::array<std::pair<std::string_view, std::string>, 7> fields{{
      {"%AREA", std::to_string(facts.conference)},
      {"%FORUM", facts.short_name},
      {"%NUM", std::to_string(facts.number)},
      {"%FROM", facts.names.from},
      {"%TO", facts.names.to},
      {"%SUB", facts.subject},
      {"%DATE", pf::DateText(facts.date_written, 2)},
  }};
  std::string text;
  // One pass from left to right, with i moved on inside the loop. Inserted values are not scanned
  // again, so a subject containing "%TO" is spoken as it stands. Names match by exact case and
  // need no word end: "%SUBJECT" gives the subject followed by "JECT". A "%" that starts no known
  // name is copied like other text.
  for (std::size_t i = 0; i < header_template.size();) {
    bool replaced = false;
    for (const auto& [name, value] : fields) {
      if (header_template.substr(i, name.size()) == name) {
        text += value;
        i += name.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) text += header_template[i++];
  }
  // Replied takes precedence, so a message with both status bits gets only the first sentence.
  if ((status & stReplied) != 0) {
    text += "You Replied. ";
  } else if ((status & stRead) != 0) {
    text += "Already Red By You. ";
  }
  return text + SpokenAttributes(attribute);
}

void DrawHeader(ReaderState& r) {
  pf::Painter p = r.Paint();
  const std::array<std::string, 3> rows = HeaderRows(r.Facts());
  constexpr int kValue = static_cast<int>(kHeaderValueColumn);
  constexpr int kRight = static_cast<int>(kRightColumn);
  for (int row = 0; row < 3; ++row) {
    const std::string& text = rows[static_cast<std::size_t>(row)];
    // The slices cover columns 1 to 9, 10 to 49 and 50 to 80 without overlap; substr counts from
    // 0, hence the - 1.
    p.Write(pf::WindowPos{r.HeaderRow() + row, 1}, text.substr(0, kValue - 1), r.env.colours.label);
    p.Write(pf::WindowPos{r.HeaderRow() + row, kValue}, text.substr(kValue - 1, kRight - kValue),
            r.env.colours.name);
    p.Write(pf::WindowPos{r.HeaderRow() + row, kRight}, text.substr(kRight - 1),
            r.env.colours.right_half);
  }
  // Must follow the writes above, as the rows are read back from the screen. The range 10 to 49
  // keeps the labels and the right half out of the search.
  for (int row = 0; row < 3; ++row) HighlightKeywords(r, r.HeaderRow() + row, kValue, kRight - 1);
  DrawFlagLine(r);
}

void DrawFlagLine(ReaderState& r) {
  pf::Painter p = r.Paint();
  // The marks and the reply mark come from the reader state, so they have to be updated there
  // before this is called.
  const std::string line = FlagLine(r.decoded.header, r.index_entry.Marks, r.reply_mark);
  constexpr int kMark = static_cast<int>(kReplyMarkColumn);
  p.Write(pf::WindowPos{r.HeaderRow() + 3, 1}, line.substr(0, kMark - 1), r.env.colours.flags);
  p.Write(pf::WindowPos{r.HeaderRow() + 3, kMark}, line.substr(kMark - 1), r.env.colours.replied);
}

// The reading lists give no field masks, so a keyword is highlighted wherever it stands.
void HighlightKeywords(ReaderState& r, int row, int from_col, int to_col) {
  if (r.env.keywords == nullptr || r.env.keywords->empty()) return;
  pf::Screen& screen = r.kit.screen();
  // Row and keyword are both upper-cased, so case does not matter. Matching is by substring: "ann"
  // is also highlighted inside "Joanne".
  const std::string text = pf::Upper(screen.RowText(row));
  for (const std::string& word : *r.env.keywords) {
    const std::string key = pf::Upper(pf::TrimBlanks(word));
    // An empty key would match at every position.
    if (key.empty()) continue;
    // Offsets count from 0 while columns count from 1, so at + key.size() is the match's last
    // column. With to_col 49, a five-letter word at offset 44 covers columns 45 to 49 and counts;
    // at offset 45 it ends the search, since later matches reach further still. Searching on from
    // at + 1 also finds overlapping matches.
    for (std::size_t at = text.find(key, static_cast<std::size_t>(from_col - 1));
         at != std::string::npos && static_cast<int>(at + key.size()) <= to_col;
         at = text.find(key, at + 1)) {
      screen.WriteAttr(pf::ScreenPos{row, static_cast<int>(at) + 1}, static_cast<int>(key.size()),
                       r.env.colours.highlight);
    }
  }
}

}  // namespace poread::store
