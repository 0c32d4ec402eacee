/*
 * Builds jump menus from a message list and turns the user's pick back into a place in that list.
 * The item builders walk the entries once in list order, and ShowJumpList runs the result through
 * the pick list and answers with the position stored in the chosen item. The hook makers wrap this
 * for the list screen, adding 1 so that "nothing chosen" becomes 0. A separate window shows the
 * lines of a message that begin with byte 1.
 */
#include "store/reader/subject_lists.h"

#include <algorithm>
#include <set>

#include "platform/kit/window.h"
#include "platform/text/text.h"

namespace poread::store {
namespace {

std::string SubjectText(std::string_view subject, std::int32_t count) {
  return platform::Fit(subject, kSubjectItemWidth) +
         platform::RightAlign(count, kSubjectCountWidth);
}

}  // namespace

std::string GroupSubject(std::string_view subject) {
  return ThreadSubject(subject, subject.size());
}

std::vector<JumpItem> SubjectItems(const MessageList& list) {
  std::vector<JumpItem> items;
  std::string previous;
  for (std::size_t i = 0; i < list.entries.size(); ++i) {
    std::string subject = GroupSubject(list.entries[i].Subject);
    // Only neighbours are compared, so subjects A, A, B, A give three items with counts 2, 1, 1
    // and positions 0, 2, 3. The empty test is needed because a first subject that is itself empty
    // would equal the initial `previous`.
    if (items.empty() || subject != previous) {
      items.push_back(JumpItem{SubjectText(subject, 1), static_cast<std::int32_t>(i), 1});
    } else {
      JumpItem& last = items.back();
      ++last.count;
      // The count is part of the text, so the text is rebuilt whenever the count grows.
      last.text = SubjectText(subject, last.count);
    }
    previous = std::move(subject);
  }
  return items;
}

std::vector<JumpItem> ParticipantItems(const MessageList& list) {
  std::vector<JumpItem> items;
  std::set<std::string> seen;
  auto offer = [&](const std::string& name, std::int32_t position) {
    if (name.find_first_not_of(' ') == std::string::npos) return;
    // The set holds upper-cased names while the item keeps the spelling met first.
    if (!seen.insert(platform::Upper(name)).second) return;
    // Inserting at the upper bound keeps `items` sorted throughout. The comparison is by character
    // code, so with ASCII names "adam" comes after "ZOE".
    const auto at =
        std::upper_bound(items.begin(), items.end(), name,
                         [](const std::string& n, const JumpItem& item) { return n < item.text; });
    items.insert(at, JumpItem{name, position, 1});
  };
  for (std::size_t i = 0; i < list.entries.size(); ++i) {
    offer(list.entries[i].To, static_cast<std::int32_t>(i));
    offer(list.entries[i].From, static_cast<std::int32_t>(i));
  }
  return items;
}

std::int32_t ShowJumpList(const JumpListContext& context, const std::vector<JumpItem>& items,
                          std::string_view title, platform::PickPosition& remembered) {
  if (items.empty()) return -1;
  platform::PickListSpec spec;
  spec.count = static_cast<std::int32_t>(items.size());
  // The pick list counts items from 1, the vector from 0.
  spec.item_text = [&items](std::int32_t index) {
    return items[static_cast<std::size_t>(index - 1)].text;
  };
  spec.row = kJumpListRow;
  spec.col = kJumpListColumn;
  spec.height = kJumpListHeight;
  spec.title = std::string(title);
  spec.on_help = context.on_help;
  spec.on_highlight = context.on_highlight;
  spec.show_cursor = context.show_cursor;
  const platform::PickResult result =
      platform::RunPickList(context.kit, spec, context.colours, remembered);
  if (result.outcome != platform::PickOutcome::kChosen) return -1;
  return items[static_cast<std::size_t>(result.index - 1)].position;
}

std::int32_t ShowSubjectList(const JumpListContext& context, const MessageList& list,
                             platform::PickPosition& remembered) {
  return ShowJumpList(context, SubjectItems(list), kSubjectListTitle, remembered);
}

std::int32_t ShowParticipantList(const JumpListContext& context, const MessageList& list,
                                 platform::PickPosition& remembered) {
  return ShowJumpList(context, ParticipantItems(list), kParticipantListTitle, remembered);
}

ListPickHook SubjectListHook(JumpListContext context, platform::PickPosition& remembered) {
  // The context is copied into the hook, but its Kit is still a reference, so the kit must outlive
  // the hook as well as `remembered`.
  return [context, &remembered](const MessageList& list, std::int32_t) {
    return ShowSubjectList(context, list, remembered) + 1;
  };
}

ListPickHook ParticipantListHook(JumpListContext context, platform::PickPosition& remembered) {
  return [context, &remembered](const MessageList& list, std::int32_t) {
    return ShowParticipantList(context, list, remembered) + 1;
  };
}

std::vector<std::string> KludgeLines(std::span<const std::string> lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    if (!line.empty() && line.front() == '\x01') out.push_back(line);
  }
  return out;
}

void ShowKludgeList(platform::Kit& kit, const platform::WindowColors& colours,
                    std::span<const std::string> lines) {
  platform::ScopedWindow window(
      kit.windows(), kKludgeWindow,
      platform::kWinFrame | platform::kWinClear | platform::kWinSaveBeneath, colours,
      kKludgeListTitle);
  int row = 1;
  for (const std::string& line : KludgeLines(lines)) {
    // Lines beyond the window's height are dropped; there is no scrolling.
    if (row > window->Rows()) break;
    window->Write(platform::WindowPos{row++, 1}, line);
  }
  kit.WaitKey();
}

}  // namespace poread::store
