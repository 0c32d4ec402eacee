#pragma once
// The lists a message list offers for jumping: the subject list (each run of neighbouring
// messages with the same subject once, with its count), the participant list (every
// sender and recipient once, in name order), and the small window that shows the kludge
// lines of a message.
//
// Positions: an item carries the 0-based list position of the first message it stands
// for; the Show functions return that position, or -1 when no list exists, it is empty,
// or the user leaves with Esc. The hooks for the message list screen (ListPickHook) turn
// it into the 1-based position the screen expects (0 for nothing chosen). The pick list
// keeps its place between showings in a PickPosition the caller owns for the run.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/kit.h"
#include "platform/kit/pick_list.h"
#include "platform/kit/window.h"
#include "store/lists/message_list.h"

namespace poread::store {

/// The subject text of an item: 50 columns, then the count right-aligned in 5.
inline constexpr std::size_t kSubjectItemWidth = 50;
inline constexpr std::size_t kSubjectCountWidth = 5;
/// Where the two lists show: column 6, row 3, 15 lines high.
inline constexpr int kJumpListColumn = 6;
inline constexpr int kJumpListRow = 3;
inline constexpr int kJumpListHeight = 15;
/// Titles (the pick list frames them with a blank on each side).
inline constexpr std::string_view kSubjectListTitle = "SUBJECT LIST";
inline constexpr std::string_view kParticipantListTitle = "PARTICIPANTS LIST";
inline constexpr std::string_view kKludgeListTitle = " MAIL KLUDGES ";
/// The kludge window: columns 5..75, rows 10..20.
inline constexpr platform::ScreenRect kKludgeWindow{10, 5, 20, 75};

/// One line of the subject or participant list.
struct JumpItem {
  std::string text;
  std::int32_t position = 0;  ///< 0-based list position of the first message
  std::int32_t count = 1;     ///< messages grouped (subject list)
  friend bool operator==(const JumpItem&, const JumpItem&) = default;
};

/// A subject as the subject list groups it: upper-cased, then while it holds "RE:" the
/// first occurrence deleted and leading blanks removed.
std::string GroupSubject(std::string_view subject);

/// The subject list of `list` in its current order: neighbouring entries with the same
/// GroupSubject make one item, its text the subject cut or padded to 50 columns followed
/// by the count right-aligned in 5.
std::vector<JumpItem> SubjectItems(const MessageList& list);

/// The participant list: for each entry its To name, then its From name; a name equal
/// to one already listed (without regard to case) is skipped, the others are kept in
/// ascending character order carrying the position of the entry they were met in.
std::vector<JumpItem> ParticipantItems(const MessageList& list);

/// What the two lists need to show themselves.
struct JumpListContext {
  platform::Kit& kit;
  platform::PickColours colours;
  /// F1 help and the talking cursor of pick lists; may be empty.
  std::function<void(std::uint16_t help, std::int32_t index)> on_help;
  std::function<void(std::int32_t index, const std::string& text)> on_highlight;
  bool show_cursor = false;
};

/// Shows `items` as a pick list titled `title` at column 6, row 3, 15 lines high, from
/// and back to `remembered`. Returns the chosen item's position, or -1.
std::int32_t ShowJumpList(const JumpListContext& context, const std::vector<JumpItem>& items,
                          std::string_view title, platform::PickPosition& remembered);

/// The subject list of `list` (-1 for an empty list, without a window).
std::int32_t ShowSubjectList(const JumpListContext& context, const MessageList& list,
                             platform::PickPosition& remembered);
/// The participant list of `list` (-1 for an empty list, without a window).
std::int32_t ShowParticipantList(const JumpListContext& context, const MessageList& list,
                                 platform::PickPosition& remembered);

/// The two lists as hooks of the message list screen: the 1-based position chosen, or 0.
/// `remembered` must outlive the hooks.
ListPickHook SubjectListHook(JumpListContext context, platform::PickPosition& remembered);
ListPickHook ParticipantListHook(JumpListContext context, platform::PickPosition& remembered);

/// The kludge lines of a message (first character byte 1), in order.
std::vector<std::string> KludgeLines(std::span<const std::string> lines);

/// Shows the kludge lines of `lines` in the " MAIL KLUDGES " window (columns 5..75,
/// rows 10..20), as many as fit, waits for a key and closes the window.
void ShowKludgeList(platform::Kit& kit, const platform::WindowColors& colours,
                    std::span<const std::string> lines);

}  // namespace poread::store
