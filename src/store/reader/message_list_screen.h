#pragma once
// The message list screen: the listed messages two screen lines each, a bar on the
// current message, and the keys that open the reader on one of them.
//
// The window spans the screen's width from row 2 and is ListPageRows() x 2 + 4 rows high
// (page sizes 9, 18 and 22 messages on 25, 43 and 50 rows; fewer when the list is
// shorter), ending above the status line. Inside it, row 1 holds the column heads "Area" (column
// 1), "Msg#" (7), "Date" (13), "From Whom" (32) and "To Whom" (56); a message's first line shows
// the conference right-aligned in 3 at column 1, the number right-aligned in 5 at column 6, its
// mark at column 11 ('!' replied, else '*' read, else blank, from the index entry), the date in
// style 2 at column 13, From at 32 and the first 23 characters of To at 56 (in the
// to-user colour when it is the user's name); the second line the first 54 characters of
// the subject at column 20. The bottom frame shows the order in force (" Order: Thread ")
// ending at column 57, " Total Msgs : " + the count in 4 + " " from column 58 and, when
// not every message fits, the up and down arrows (characters 24 and 25) at its right end.
//
// Keys: Esc leaves; Enter (or a click on the current message) opens the reader; Home and
// End go to the first and last message of the page; Up and Down move by one, scrolling
// at the edges; PgUp and PgDn move a page (beep at the ends); Ctrl-PgDn shows the last
// page, Ctrl-PgUp the first page or, when already there, goes to its first message; a
// digit opens "Enter Message Number : " on the bottom line and jumps to the first message
// with that number (a beep and "Message #<n> is not in this list" on the bottom line
// when there is none); S and P open the subject and participant lists; O opens the order
// menu (" Sort by ": Number, Thread, Recipient, Author, Date, each picked by its first
// letter too), and the order picked sorts the list again at once without reading the
// headers again, the bar staying on its message, and stays in force for the lists read
// after it (ListEnvironment::sort_method); F1 shows help topic 510; anything else beeps.
// Positions are 1-based.

#include <cstdint>
#include <string>
#include <string_view>

#include "store/lists/message_list.h"

namespace poread::store {

/// Help topic of the list screen.
inline constexpr int kListHelpTopic = 510;
/// The prompt of the message-number jump.
inline constexpr std::string_view kMessageNumberPrompt = "Enter Message Number : ";
/// The title of the order menu.
inline constexpr std::string_view kOrderMenuTitle = " Sort by ";

/// Rows of a screen the list window cannot use for messages: the menu bar above it, its
/// frame, heading and blank row, and the status line below it.
inline constexpr int kListOverheadRows = 6;
/// Messages on one page: as many as fit above the status line (9 on a 25-row screen, 18
/// on 43 rows, 22 on 50 rows), so that the frame with the total stays in sight and the
/// list covers the desktop's markers.
int ListPageRows(int screen_rows);

/// The mark of a message: '!' replied, else '*' read, else ' '.
char ListMark(std::uint8_t status);

/// True when `to`, upper-cased and blank-padded, equals the blank-padded user name.
bool IsToUser(std::string_view to, std::string_view user_name);

/// The two 78-column lines of an entry as the list shows them; `status` is the Status of
/// its index entry (for the mark).
struct ListLines {
  std::string first;
  std::string second;
};
ListLines ListEntryLines(const ListEntry& entry, std::uint8_t status);

/// The bottom frame's text for a sort method: " Order: " + its name + " ".
std::string OrderText(int method);

/// The bottom-line notice for a typed number that no message of the list has.
std::string NotInListNotice(std::uint32_t number);

/// Shows the list titled `title` and runs it until the user leaves (kLeftList) or the
/// reader returns another code, which is handed on. `personal` is passed to the reader.
int ShowList(ListEnvironment& env, MessageList& list, std::string_view title, bool personal);

}  // namespace poread::store
