/*
 * Changes the kill and tag bits of messages, one at a time or for the whole list. A single flip
 * edits the reader's own copy of the index entry and stores that copy, while a bulk change goes
 * straight to the packet index and then copies the marks back into the reader. Both paths draw the
 * flag line again, and the menu merely chooses between them. Only the single flip can move the
 * reader to another message.
 */
#include "store/reader/message_reader/mark_menus.h"

#include <cctype>
#include <set>
#include <string>
#include <string_view>

#include "platform/kit/menu_library.h"
#include "platform/kit/menu_runner.h"
#include "platform/text/text.h"
#include "session/services/text_ids.h"
#include "store/reader/message_reader/header_rows.h"
#include "store/reader/message_reader/reader_state.h"

namespace poread::store {
namespace {

namespace pf = platform;

// Command keys of the Alt-K and Alt-T menus.
constexpr std::uint32_t kMenuThisMessage = 1;
constexpr std::uint32_t kMenuClearAll = 2;
constexpr std::uint32_t kMenuSetAll = 3;

// A label with a hot-key marker on its first letter not used yet.
std::string MarkedLabel(std::string_view label, std::set<char>& used) {
  // Blanks and punctuation are passed over, and letters compare in upper case. With T already
  // taken, "Tag this" becomes "T~ag this"; a label with no free character comes back without a
  // marker.
  for (std::size_t i = 0; i < label.size(); ++i) {
    const char c = pf::ToUpper(label[i]);
    if (std::isalnum(static_cast<unsigned char>(c)) && used.insert(c).second) {
      return std::string(label.substr(0, i)) + "~" + std::string(label.substr(i));
    }
  }
  return std::string(label);
}

// Positions count from 1, so at 4 of 5 the reader moves on, and at 5 of 5 it beeps and stays.
ReaderMove AutoAdvance(ReaderState& r) {
  if (!r.env.config.Get(config::kAutoAdvanceOnTagMail)) return ReaderMove::kStay;
  if (r.position < r.list.ListCount()) return ReaderMove::kNext;
  // At the last message tagging never leaves the list; it only beeps as '+' does.
  r.env.Bell();
  return ReaderMove::kStay;
}

void ChangeAllMarks(ReaderState& r, std::uint8_t bit, bool set) {
  const std::vector<std::int32_t> numbers = r.list.IndexNumbers();
  r.env.packet.index.ChangeMarksOfEntries(numbers, bit, set);
  IndexEntry fresh;
  // The bulk change bypassed the reader's copy, and a later StoreIndexEntry writes that copy
  // whole, so stale marks here would undo the change. Only Marks is taken over; a failed read
  // leaves the copy as it was.
  if (r.env.packet.index.Get(r.entry.IndexNo, fresh) == 0) r.index_entry.Marks = fresh.Marks;
  DrawFlagLine(r);
}

}  // namespace

ReaderMove FlipMark(ReaderState& r, std::uint8_t bit) {
  // Exclusive-or turns the bit over and leaves the other marks alone, so a second press restores
  // the first state.
  r.index_entry.Marks = static_cast<std::uint8_t>(r.index_entry.Marks ^ bit);
  r.StoreIndexEntry();
  DrawFlagLine(r);
  const bool on = (r.index_entry.Marks & bit) != 0;
  if (bit == mkKilled) {
    r.env.Speak(on ? "MESSAGE MARKED FOR DELETION " : "MESSAGE NOT MARKED FOR DELETION ");
  } else {
    r.env.Speak(on ? "MESSAGE TAGGED " : "MESSAGE NOT TAGGED ");
  }
  return AutoAdvance(r);
}

ReaderMove MarkMenu(ReaderState& r, bool kill) {
  const std::string_view name = kill ? pf::kKillMenuName : pf::kTagMenuName;
  pf::Menu menu;
  bool loaded = false;
  for (const std::filesystem::path& file : r.env.menu_files) {
    pf::MenuLoadResult result = pf::LoadMenu(file, name);
    if (result.ok) {
      menu = std::move(result.menu);
      loaded = true;
      break;
    }
  }
  if (!loaded) {
    menu.Add("~This message", kMenuThisMessage);
    menu.Add("~Clear all", kMenuClearAll);
    menu.Add("~Set all", kMenuSetAll);
  }
  const int first_text = kill ? session::text::kKillMenuTitle : session::text::kTagMenuTitle;
  if (!r.Text(first_text).empty()) menu.title = r.Text(first_text);
  std::set<char> used;
  // The text ids must lie in key order right after the title: the title is first_text, "This
  // message" first_text + 1, "Set all" first_text + 3. An empty text keeps the label the menu
  // already has.
  for (std::uint32_t key = kMenuThisMessage; key <= kMenuSetAll; ++key) {
    const std::string& label = r.Text(first_text + static_cast<int>(key));
    if (!label.empty()) menu.SetText(key, MarkedLabel(label, used));
  }
  pf::MenuRunOptions options;
  if (r.env.help) options.on_help = [&r](std::uint16_t topic) { r.env.help(topic); };
  options.show_cursor = r.env.speech;
  const pf::MenuResult result = pf::PopUpMenu(r.kit, menu, r.env.colours.menu, options);
  if (result.outcome != pf::MenuOutcome::kChosen) return ReaderMove::kStay;
  const std::uint8_t bit = kill ? mkKilled : mkTagged;
  switch (result.key) {
    case kMenuThisMessage:
      // This goes the same way as the plain key, so it can also advance to the next message.
      return FlipMark(r, bit);
    case kMenuClearAll:
      ChangeAllMarks(r, bit, false);
      r.env.Speak(kill ? "ALL KILL MARKS CLEARED " : "ALL TAGS CLEARED ");
      break;
    case kMenuSetAll:
      ChangeAllMarks(r, bit, true);
      r.env.Speak(kill ? "ALL KILL MARKS SET " : "ALL TAGS SET ");
      break;
    default:
      break;
  }
  return ReaderMove::kStay;
}

}  // namespace poread::store
