#pragma once
// Reading mail: the conference-reading loop and the entry points the desktop menu and the
// pad commands call (read by conference, personal mail, keyword mail).
//
// The reading loop builds the list of the marked messages, shows it, keeps the list as a
// .mhi file when "KeepAreaLists" is on, brings the conference counters up to date when
// "AreaListTracking" is on, and saves the index as MAIL.FDX. When the reader asked for the
// next conference and "Auto Join Conferences" is on, it goes on with the first conference
// after this one that has messages (stopping there instead when "Skip Conference Already
// Read" is on and that one is read through).
//
// Conference numbers are the packet's own; -1 is personal mail (which keyword mail is
// read as too) and -2 keyword mail found by a search.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store/lists/message_list.h"
#include "store/reader/conference_screens.h"

namespace poread::store {

/// The reading loop does not start with less free memory than this.
inline constexpr std::uint64_t kReadingMemoryFloor = 20000;
/// The name the low-memory notice of the reading loop gives.
inline constexpr std::string_view kReadingMemoryName = "Process Mail AD Mail Gatherer";
/// The door's keyword file read for keyword mail.
inline constexpr std::string_view kDoorKeywordFile = "DUSRCFG.KW";

/// The list title of `conference`: "Keyword Mail" for -2, "Personal Mail" for -1, else
/// the conference's long name.
std::string ReadingTitle(const Packet& packet, std::int32_t conference);

/// The conference auto join moves to after `conference`: the first one after its counter
/// element that has messages. Nothing when there is none, or when `skip_read` is set and
/// that one is read through.
std::optional<std::int32_t> NextConferenceToJoin(const ConfCounters& counters,
                                                 std::int32_t conference, bool skip_read);

/// The conference-reading loop over the messages already marked stListed. `conference`
/// is the conference (or -1, -2); on return it is the conference read last.
/// `no_mail_text` is the language text shown when nothing is listed (213 conference, 214
/// personal mail, 215 keyword mail, 216 search hits). Returns the last exit code of the
/// list (kLeftList when nothing was shown).
int ReadConference(ListEnvironment& env, std::int32_t& conference, int no_mail_text);

/// Read by conference (desktop command 4, pad command *READ): the conference selection
/// list, then the chosen conference is marked and read; without a preselected conference
/// the selection list comes back until it is left. With "Auto Join Conferences" on the
/// next selection list starts on the conference read last.
void ReadByConference(ListEnvironment& env, ConferenceScreens& screens,
                      std::optional<std::int32_t> preselected = std::nullopt);

/// The lines of a keyword file, sorted and without duplicates (empty lines left out);
/// empty when the file cannot be read.
std::vector<std::string> LoadKeywordList(const std::filesystem::path& file);

/// Personal and keyword mail (desktop commands 3 and 145): with `keyword`, the door's
/// keyword file DUSRCFG.KW of the work directory becomes the highlighting list for the
/// time of reading; the counts of personal mail are zeroed; the messages of the included
/// kinds ('D' with `direct`, 'K' with `keyword`) that pass the skip rules are marked and
/// read as personal mail, with language text 215 when only keyword mail is included and
/// 214 otherwise as the no-mail notice.
void ReadPersonalMail(ListEnvironment& env, bool direct, bool keyword);

}  // namespace poread::store
