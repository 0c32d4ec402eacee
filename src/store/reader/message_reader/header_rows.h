#pragma once
// The reader's header: rows 1 to 3 (labels at column 1, values at column 10 with From 41
// wide, To 30 and Subject 41; the right half at column 50, 31 wide: area, number and date,
// place in the list), row 4 the flag line, and the spoken forms of both. Keywords of
// personal and keyword mail are highlighted in the header and in the text alike.
//
// Rows and columns are 1-based; every row is 80 columns.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "store/messages/message_header.h"

namespace poread::store {

struct ReaderState;

/// From and To as the header shows them: in a netmail conference of a packet that is not
/// QWK, From gets " " + the origin address (zone:net/node); in an OPP packet To gets " " +
/// the destination address; both cut to 35.
struct ReaderNames {
  std::string from;
  std::string to;
};
ReaderNames HeaderNames(const MsgHeader& header, bool netmail_area, std::uint8_t packet_type);

/// The subject as shown: 40 characters or more become the first 35 and "...".
std::string ShownSubject(std::string_view subject);

/// Whether the message has a stored reply ("!R" + ReplyKey) or a held one ("$R" +
/// ReplyKey) in the work directory; a stored reply wins.
enum class ReplyMark : std::uint8_t { kNone, kReplied, kHeld };
ReplyMark FindReplyMark(const std::filesystem::path& work_dir, std::string_view reply_key);
/// "YOU REPLIED", "HELD REPLY " or 11 blanks.
std::string ReplyMarkText(ReplyMark mark);

/// What the header rows show.
struct HeaderFacts {
  ReaderNames names;
  std::string subject;
  std::int16_t conference = 0;
  std::string short_name;
  std::uint16_t number = 0;
  std::uint32_t date_written = 0;
  bool personal = false;
  std::int32_t position = 1;
  std::int32_t count = 1;
};

/// Header rows 1 to 3, 80 columns each.
std::array<std::string, 3> HeaderRows(const HeaderFacts& facts);

/// Row 4, 80 columns: "Reply AT #" + NextReply at column 1, "Reply TO #" + ReplyTo at 17
/// (each when not 0), "TM" at 32 (tagged), "KM" at 34 (killed), "PRIVATE" 37, "RCVD" 48,
/// "FA" 53, "FR" 56, "CR" 59, "GROUP" 62 by attribute, and the reply mark at 70.
std::string FlagLine(const MsgHeader& header, std::uint8_t marks, ReplyMark reply);

/// The spoken attributes: "PRIVATE " or "PUBLIC ", then "RECIEVED ", "FILE ATTACHED ",
/// "FILE REQUESTED ", "CRASH MAIL ", "GROUP MESSAGE " as they apply.
std::string SpokenAttributes(std::uint16_t attribute);

/// The spoken summary: `header_template` with %AREA, %FORUM, %NUM, %FROM, %TO, %SUB and
/// %DATE filled in, then "You Replied. " (stReplied) or "Already Red By You. " (stRead),
/// then SpokenAttributes.
std::string SpokenSummary(std::string_view header_template, const HeaderFacts& facts,
                          std::uint8_t status, std::uint16_t attribute);

/// Draws rows 1 to 3 and the flag line of the message on screen.
void DrawHeader(ReaderState& r);
/// Draws the flag line (after a mark changed).
void DrawFlagLine(ReaderState& r);
/// Gives the keywords found on `row` between columns `from_col` and `to_col` the
/// highlight colour.
void HighlightKeywords(ReaderState& r, int row, int from_col, int to_col);

}  // namespace poread::store
