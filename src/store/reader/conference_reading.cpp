/*
 * Runs the reading of mail from the marking of messages to the saving of their status. The entry
 * points mark the wanted messages in the packet's index, and the reading loop builds its list from
 * those marks, so marking must come before each pass. After a list is left, the counters are
 * brought up to date and the index is saved. The loop then either returns or marks the next
 * conference itself and goes round again. The packet's index and counters are the state shared by
 * all these steps.
 */
#include "store/reader/conference_reading.h"

#include <algorithm>
#include <fstream>

#include "platform/data/large_array.h"
#include "platform/kit/notice.h"
#include "platform/os/dos_files.h"
#include "session/services/text_ids.h"
#include "store/messages/mail_fdx.h"
#include "store/reader/message_list_screen.h"

namespace poread::store {
namespace {

namespace pf = platform;

constexpr std::size_t kMaxKeywordLength = 255;

// Brings the conference counters up to date after a list was read.
void TrackCounters(ListEnvironment& env, const MessageList& list, std::int32_t conference) {
  Packet& packet = env.packet;
  // Counting the list gives one conference's read total only if the list stands for that whole
  // conference. Personal and keyword mail (numbers below 0) can come from several, and with read
  // mail skipped the list may be incomplete, so here all counters are rebuilt from the index.
  if (env.config.Get(config::kSkipMailAlreadyRead) || conference < 0) {
    packet.counters.ZeroAll();
    Tally(packet.index, packet.counters);
    return;
  }
  std::int32_t read = 0;
  IndexEntry e;
  for (const ListEntry& entry : list.entries) {
    // An entry whose index record cannot be fetched is left out of the count.
    if (packet.index.Get(entry.IndexNo, e) != pf::kArrayOk) continue;
    e.Status = static_cast<std::uint8_t>(e.Status & ~stListed);
    packet.index.Put(entry.IndexNo, e);
    if ((e.Status & stRead) != 0) ++read;
  }
  // Only the read count is replaced; the total stays as it was.
  packet.counters.Set(conference, ConfTotals{packet.counters.Get(conference).total, read});
}

// Points the selection list's remembered place at the line of `conference`.
void RememberConference(ListEnvironment& env, ConferenceScreens& screens, std::int32_t conference) {
  if (screens.remembered == nullptr) return;
  // The lines are built anew because reading changes the counters, and a conference read through
  // may have dropped out and shifted the others. They must be built as SelectConference builds
  // them, or the position would point at another line.
  const std::vector<ConferenceListLine> lines =
      ConferenceListLines(env.packet, ConferenceListKind::kRead, env.config, screens.speech,
                          env.language.Fetch(session::text::kConferenceListHeader));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The heading has key 0, which may also be a real conference number; its record of -1 keeps it
    // from matching.
    if (lines[i].record >= 0 && lines[i].key == conference) {
      screens.remembered->current = static_cast<std::int32_t>(i) + 1;
      return;
    }
  }
}

}  // namespace

std::string ReadingTitle(const Packet& packet, std::int32_t conference) {
  if (conference == kKeywordMailConference) return "Keyword Mail";
  if (conference == kPersonalMailConference) return "Personal Mail";
  return ShortName(packet.conferences, conference).long_name;
}

std::optional<std::int32_t> NextConferenceToJoin(const ConfCounters& counters,
                                                 std::int32_t conference, bool skip_read) {
  const std::int32_t element = counters.FindElement(conference);
  if (element == kNoCounterElement) return std::nullopt;
  for (std::int32_t i = element + 1; i < counters.size(); ++i) {
    const ConfCounter c = counters.Element(i);
    if (c.Total <= 0) continue;
    // Stops here instead of looking further. With conference 2 empty, 3 read through and 4 unread,
    // going on from 1 gives nothing when `skip_read` is set, and 3 when it is not.
    if (skip_read && c.Read >= c.Total) return std::nullopt;
    return c.Conference;
  }
  return std::nullopt;
}

int ReadConference(ListEnvironment& env, std::int32_t& conference, int no_mail_text) {
  int exit_code = kLeftList;
  const ListFilter filter = ListFilterFrom(env.config);
  for (;;) {
    MessageList list;
    const std::int32_t count = BuildList(env, conference, env.SortMethodInForce(), list);
    if (count == 0) {
      pf::TimedNotice(env.kit, env.language.Fetch(no_mail_text));
      // On a later pass this still returns the exit code of the list shown before.
      return exit_code;
    }
    const std::string title = ReadingTitle(env.packet, conference);
    // The memory check is made only when a function to measure it was supplied.
    if (env.free_memory) {
      if (const std::uint64_t free = env.free_memory(); free < kReadingMemoryFloor) {
        pf::LowMemoryNotice(env.kit, kReadingMemoryName, free);
        return exit_code;
      }
    }
    exit_code = ShowList(env, list, title, conference == kPersonalMailConference);
    if (env.config.Get(config::kKeepAreaLists) != 0) {
      SaveListFile(list, env.work_dir, conference);
    }
    // Must come before the save, which writes the status bytes changed here, and before
    // NextConferenceToJoin, which reads the counters.
    if (env.config.Get(config::kAreaListTracking) != 0) TrackCounters(env, list, conference);
    if (const int saved = SaveMailFdx(env.packet.index, env.work_dir); saved != pf::kArrayOk) {
      // The marks stay in memory; the user should know they were not kept on disk.
      pf::TimedNotice(env.kit,
                      std::string(kMailFdxName) + ": " + std::string(pf::ArrayErrorText(saved)));
    }
    list.Free();

    // Personal and keyword mail end after one list; only real conferences lead on to a next one.
    if (conference < 0 || exit_code != kNextConference ||
        !env.config.Get(config::kAutoJoinConferences)) {
      return exit_code;
    }
    const std::optional<std::int32_t> next = NextConferenceToJoin(
        env.packet.counters, conference, env.config.Get(config::kSkipConferenceAlreadyRead));
    if (!next) return exit_code;
    conference = *next;
    // The next pass lists only marked messages, so the new conference is marked before the loop
    // turns.
    MarkConference(env.packet.index, env.packet.conferences, conference, filter);
  }
}

void ReadByConference(ListEnvironment& env, ConferenceScreens& screens,
                      std::optional<std::int32_t> preselected) {
  if (!env.packet.conferences.exists() || !env.packet.index.exists()) return;
  const ListFilter filter = ListFilterFrom(env.config);
  for (;;) {
    const std::int32_t chosen =
        preselected ? *preselected : SelectConference(screens, ConferenceListKind::kRead);
    if (chosen == kNoConferenceChosen) return;
    MarkConference(env.packet.index, env.packet.conferences, chosen, filter);
    // A copy, because ReadConference moves it on while auto joining; the final value is what the
    // selection list returns to.
    std::int32_t conference = chosen;
    ReadConference(env, conference, session::text::kNoMailInConference);
    if (preselected) return;
    if (env.config.Get(config::kAutoJoinConferences)) RememberConference(env, screens, conference);
  }
}

std::vector<std::string> LoadKeywordList(const std::filesystem::path& file) {
  std::vector<std::string> words;
  std::ifstream in(file, std::ios::binary);
  if (!in) return words;
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    // Comes after the line ends are stripped, so they do not count towards the 255.
    if (line.size() > kMaxKeywordLength) line.resize(kMaxKeywordLength);
    if (!line.empty()) words.push_back(std::move(line));
  }
  std::sort(words.begin(), words.end());
  // unique removes only neighbouring duplicates, so the sort must come first. The comparison is by
  // exact characters: "Fred" and "FRED" both stay.
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return words;
}

void ReadPersonalMail(ListEnvironment& env, bool direct, bool keyword) {
  if (!env.packet.index.exists()) return;
  // A missing file leaves the list empty, so words from an earlier reading do not linger.
  if (keyword && env.keywords != nullptr) {
    const std::filesystem::path dir = env.work_dir.empty() ? "." : env.work_dir;
    const auto file = pf::FindNoCase(dir, kDoorKeywordFile);
    *env.keywords = file ? LoadKeywordList(*file) : std::vector<std::string>();
  }
  env.packet.counters.Set(kPersonalMailConference, ConfTotals{});
  MarkByKind(env.packet.index, env.packet.conferences, direct, keyword, ListFilterFrom(env.config));
  std::int32_t conference = kPersonalMailConference;
  ReadConference(
      env, conference,
      keyword && !direct ? session::text::kNoKeywordMail : session::text::kNoPersonalMail);
  // Emptied even when `keyword` is off, so no highlighting words outlast this reading.
  if (env.keywords != nullptr) env.keywords->clear();
}

}  // namespace poread::store
