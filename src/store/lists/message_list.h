#pragma once
// Message lists: the messages of one conference (or of the personal-mail or keyword-mail
// pseudo-conference, or the hits of a search) gathered from the message index into an
// array of ListEntry records that carry their header fields, sorted by the user's sort
// method, and saved between readings as a ".mhi" file.
//
// Marking: a list is chosen by the stListed bit of the index entries. MarkConference and
// MarkByKind clear the bit everywhere and set it on the entries that qualify and pass the
// skip rules ("Skip Mail Already Read", "Skip Mail Marked for Deletion", "Search Only
// Selected Areas"). BuildList then gathers the marked entries in index order, reading
// only their headers, and sorts them.
//
// Sorting compares one text key per entry, byte by byte, with a stable sort (equal keys
// keep index order); THREAD first follows the message identifiers where the packet gives
// them (see SortList):
//   NUMBER     conference and number, 6 digits each with leading zeros;
//   THREAD     conference (6 digits) + the subject upper-cased with every "RE:" removed +
//              DateKey, cut to 85 characters; then the thread pass (ThreadPass);
//   RECIPIENT  conference (6 digits) + To, cut to 13 characters;
//   AUTHOR     conference (6 digits) + From, cut to 13 characters;
//   DATE       conference (6 digits) + DateKey, cut to 13 characters.
// Only the first 7 characters of a name or date take part in the last three. A sort
// method value other than 1..4 sorts as NUMBER.
//
// The ".mhi" file is the list in the large-array "RARRAY" form (platform/large_array.h):
// one column of 185-byte elements, the 21-byte header, then the pages. It is named by the
// conference number in signed decimal ("12.mhi", "-1.mhi" for personal mail) and lives in
// the work directory. A saved list is used only when it still matches the index (same
// number of entries as are listed now, every IndexNo naming an entry of the same
// conference and number); otherwise it is ignored and the list is built afresh.
//
// Positions in a list are 1-based (entry p is entries[p - 1]). IndexNo is the 1-based
// number of the message's IndexEntry. The list is owned by whoever built it and lives
// while its conference is being read.
//
// Exit codes of the list screen and of the reader: kLeftList (32767) = the user went back
// (to the list, or out of it), kNextConference (10) = go on to the next conference; other
// values are handed on unchanged.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/record/config_record.h"
#include "platform/kit/kit.h"
#include "platform/kit/pick_list.h"
#include "platform/kit/window.h"
#include "session/services/language_table.h"
#include "store/messages/message_decoder.h"
#include "store/messages/packet_description.h"

namespace poread::store {

/// Bytes of one ListEntry in the .mhi file.
inline constexpr std::uint32_t kListEntrySize = 185;

// Capacities of the ListEntry texts.
inline constexpr std::size_t kReplyKeyCapacity = 12;
inline constexpr std::size_t kDateKeyCapacity = 12;

/// Exit code: the user went back (from the reader to the list, or out of the list).
inline constexpr int kLeftList = 32767;
/// Exit code: go on to the next conference.
inline constexpr int kNextConference = 10;

/// One listed message. File layout (185 bytes, packed, little-endian; texts are
/// length-prefixed with their capacity): 0 ReplyKey[12], 13 int16 Conference,
/// 15 uint16 MsgNumber, 17 From[35], 53 To[35], 89 Subject[71], 161 int32 DateWritten,
/// 165 DateKey[12], 178 int32 BundlePos, 182 ListFlags, 183 16-bit IndexNo.
struct ListEntry {
  /// Message number + "." + ConfExt of the conference: the name part of the stored
  /// reply files that answer the message ("!R" + ReplyKey).
  std::string ReplyKey;
  std::int16_t Conference = 0;
  std::uint16_t MsgNumber = 0;
  std::string From;               ///< at most 35
  std::string To;                 ///< at most 35
  std::string Subject;            ///< at most 71
  std::uint32_t DateWritten = 0;  ///< packed DOS date-time
  std::string DateKey;            ///< SortText(DateWritten): yymmddhhmiss
  std::int32_t BundlePos = 0;     ///< as in the index entry
  std::uint8_t ListFlags = 0;     ///< copy of the index entry's Status
  /// 1-based number of the IndexEntry. 32-bit in memory; the file keeps 16 bits, read
  /// back unsigned, so lists naming entries above 65535 are not saved.
  std::int32_t IndexNo = 0;
  /// QWK, memory only (not in the .mhi file): the message's own identifier and the one
  /// it answers, from HEADERS.DAT ("Message-ID", "In-Reply-To") or the text's @MSGID and
  /// @REPLY lines; empty when the packet names none. THREAD follows them.
  std::string MessageId;
  std::string ReplyId;

  friend bool operator==(const ListEntry&, const ListEntry&) = default;
};

/// The 185 stored bytes of an entry (texts cut to their capacities, unused bytes zero).
std::array<std::uint8_t, kListEntrySize> EncodeListEntry(const ListEntry& entry);
/// An entry from its 185 stored bytes (length bytes beyond the capacity are cut).
ListEntry DecodeListEntry(std::span<const std::uint8_t, kListEntrySize> bytes);

/// A message list. At most one exists at a time; it is dropped when its screen is left.
struct MessageList {
  std::vector<ListEntry> entries;

  std::int32_t ListCount() const { return static_cast<std::int32_t>(entries.size()); }
  /// Entry p (1-based); p must be in range.
  ListEntry& At(std::int32_t p) { return entries.at(static_cast<std::size_t>(p - 1)); }
  const ListEntry& At(std::int32_t p) const { return entries.at(static_cast<std::size_t>(p - 1)); }
  /// The first position whose MsgNumber is `number`, or 0.
  std::int32_t FindNumber(std::uint16_t number) const;
  /// The index numbers of every entry, in list order (for the bulk mark operations of
  /// MessageIndex).
  std::vector<std::int32_t> IndexNumbers() const;
  void Free() { entries.clear(); }
};

// ---------------------------------------------------------------------------------------
// Marking

/// The skip rules of marking, from the settings.
struct ListFilter {
  bool skip_read = false;            ///< "Skip Mail Already Read"
  bool skip_killed = false;          ///< "Skip Mail Marked for Deletion"
  bool only_selected_areas = false;  ///< "Search Only Selected Areas"
};
ListFilter ListFilterFrom(const config::ConfigRecord& config);

/// Whether a qualifying entry passes the skip rules. With only_selected_areas, an entry
/// of a conference that is in the table without ReaderSelected is skipped (conferences
/// missing from the table are not).
bool PassesFilter(const IndexEntry& entry, const ListFilter& filter,
                  const ConferenceTable& conferences);

/// Clears stListed in every entry and sets it on the entries of `conference` that pass
/// the filter. Every entry is written back. Returns the number marked.
std::int32_t MarkConference(MessageIndex& index, const ConferenceTable& conferences,
                            std::int32_t conference, const ListFilter& filter);
/// The same for the entries whose MailKind is 'D' (with `direct`) or 'K' (with
/// `keyword`): personal and keyword mail.
std::int32_t MarkByKind(MessageIndex& index, const ConferenceTable& conferences, bool direct,
                        bool keyword, const ListFilter& filter);
/// The number of entries with stListed.
std::int32_t CountListed(const MessageIndex& index);

// ---------------------------------------------------------------------------------------
// Building and sorting

/// The subject as threads compare it: upper-cased, cut to `cut` characters, then, while
/// it contains "RE:", the first occurrence deleted and leading blanks removed. `removed`
/// (when given) tells whether any "RE:" was deleted.
std::string ThreadSubject(std::string_view subject, std::size_t cut, bool* removed = nullptr);

/// The comparison key of `entry` under sort method `method` (the setting's byte).
std::string SortKey(const ListEntry& entry, int method);

/// The thread pass over a list sorted by THREAD keys: a message without "RE:" that sorted
/// after the first reply of its subject is moved in front of that reply. `strip_text`
/// ("SubjectStripText") holds words removed from subjects before they are compared.
void ThreadPass(std::vector<ListEntry>& entries, std::string_view strip_text);

/// Sorts the entries by `method` (stable) and, for THREAD, orders the threads: when some
/// entry names the message it answers (ReplyId) and that message is in the list, each
/// answer follows the message it answers, its siblings in date order, depth first, and
/// every thread stands where its first message's THREAD key puts it; without such links
/// the THREAD keys are sorted and the thread pass runs.
void SortList(std::vector<ListEntry>& entries, int method, std::string_view strip_text);

/// The name of a sort method as the list's order menu shows it ("Number", "Thread",
/// "Recipient", "Author", "Date"); a value other than 1..4 is "Number".
std::string_view SortMethodName(int method);

/// A ListEntry from its index entry (number `index_no`) and its header: DateWritten 0 in
/// the header is computed from its date text. `wide_conf_numbers` picks the base-36
/// ConfExt of the reply key.
ListEntry MakeListEntry(const IndexEntry& entry, std::int32_t index_no, const MsgHeader& header,
                        bool wide_conf_numbers);

// ---------------------------------------------------------------------------------------
// The .mhi file

/// "<conference>.mhi" in `work_dir` (an existing file of that name in any letter case).
std::filesystem::path ListFilePath(const std::filesystem::path& work_dir, std::int32_t conference);
/// The file image of a list (RARRAY form, one column of 185-byte elements).
std::vector<std::uint8_t> ListFileBytes(const MessageList& list);
/// Writes the list as the .mhi file of `conference` (through a temporary file). Returns
/// an array facility code; a list naming an IndexNo above 65535 is not written
/// (platform::kArrayBadDimensions).
int SaveListFile(const MessageList& list, const std::filesystem::path& work_dir,
                 std::int32_t conference);

/// Why a saved list was not used.
enum class SavedListResult : std::uint8_t {
  kLoaded,    ///< the list was loaded and refreshed from the index
  kNoFile,    ///< no .mhi file
  kRejected,  ///< unreadable, not "RARRAY", or not 185-byte elements
  kMismatch,  ///< other entry count, or an IndexNo that does not name its message
};
/// Reads a saved list image and checks it against the index: the entries up to the last
/// one with a nonzero IndexNo must be `listed_count` many, and each IndexNo must name an
/// index entry of the same conference and number. Each loaded entry's ListFlags is
/// refreshed from the Status of its index entry. `list` is changed only when loaded.
SavedListResult ListFromBytes(std::span<const std::uint8_t> bytes, const MessageIndex& index,
                              std::int32_t listed_count, MessageList& list);
/// The same from the .mhi file of `conference`.
SavedListResult LoadListFile(const std::filesystem::path& work_dir, std::int32_t conference,
                             const MessageIndex& index, std::int32_t listed_count,
                             MessageList& list);

// ---------------------------------------------------------------------------------------
// Hooks for the parts that work on a list

/// What the reader hands back: its exit code (kLeftList, kNextConference or a key's
/// code) and the position of the message it ended on.
struct ReadOutcome {
  int exit_code = kLeftList;
  std::int32_t position = 1;
};

/// The message reader: shows message `position` (1-based) of `list` and whichever the
/// user moves on to, until the user goes back to the list (kLeftList) or on to the next
/// conference (kNextConference). `personal` is set for the personal-mail list. It may
/// change the index entries and the ListFlags of the list's entries (read, killed,
/// tagged); the list screen redraws its marks afterwards.
using ReadMessageHook =
    std::function<ReadOutcome(MessageList& list, std::int32_t position, bool personal)>;

/// A list built over the message list (the subject or participant list): shows it with
/// the entry at `position` current and returns the position of the message chosen there,
/// or 0 when nothing was chosen.
using ListPickHook = std::function<std::int32_t(const MessageList& list, std::int32_t position)>;

// ---------------------------------------------------------------------------------------
// The environment of lists and their screens

/// Colours of the list screen, by role.
struct ListColours {
  platform::PickColours pick;  ///< window (item), frame, title, bar (selected)
  /// To names that equal the user's name.
  platform::Attr to_user = 0x0E;
  /// Status windows ("Reading message headers...") and the bottom-line prompt.
  platform::WindowColors status{0x1F, 0x1F, 0x1E};
};

/// Everything the list screens need from the program around them. Procedures may be
/// empty: then that part is left out (no speech, no help) or the key beeps (no subject
/// or participant list).
struct ListEnvironment {
  ListEnvironment(platform::Kit& kit_in, Packet& packet_in, const config::ConfigRecord& config_in,
                  const session::LanguageTable& language_in, std::filesystem::path work_dir_in)
      : kit(kit_in),
        packet(packet_in),
        config(config_in),
        language(language_in),
        work_dir(std::move(work_dir_in)) {}

  platform::Kit& kit;
  Packet& packet;
  const config::ConfigRecord& config;
  const session::LanguageTable& language;
  /// The work directory (the .mhi files and MAIL.FDX live there).
  std::filesystem::path work_dir;
  ListColours colours;

  /// Opens the reader. Required.
  ReadMessageHook read_message;
  /// 'S' and 'P' in the list.
  ListPickHook subject_list;
  ListPickHook participant_list;

  /// Speech: on, and where spoken texts go.
  bool speech = false;
  std::function<void(std::string_view)> speak;
  /// Said before the list's title when the list opens (the speech file's announcement of
  /// the selected conference); empty says nothing.
  std::string selected_area;
  /// F1: shows a help topic.
  std::function<void(int topic)> help;
  /// The free memory in bytes (the reading loop does not start below 20000); empty
  /// counts as plenty.
  std::function<std::uint64_t()> free_memory;
  /// The standard bell; empty = the screen's bell.
  std::function<void()> bell;
  /// Holds (true) or releases (false) the desktop status line while the list uses the
  /// bottom line (the message-number prompt and its notice).
  std::function<void(bool hold)> hold_status_line;
  /// Where the keyword list of keyword mail is put for the reader's highlighting while
  /// that list is read (emptied afterwards); may be null.
  std::vector<std::string>* keywords = nullptr;
  /// The order the user chose in a list (the list's O key), kept for the lists that
  /// follow while this environment lives; empty: the "Sort Method" setting.
  std::optional<int> sort_method;

  void Bell() const;
  void Speak(std::string_view text) const;
  /// The sort method lists are built with: the one chosen in a list, else the setting.
  int SortMethodInForce() const;
};

/// Builds the list of the entries marked stListed (see the top of this file): from the
/// .mhi file of `conference` when "AreaListTracking" and "KeepAreaLists" are both on and
/// a matching file exists (a short beep follows, no sorting), otherwise from the headers
/// (status window with text 54, then text 55 while sorting). Returns the number of
/// entries; 0 when nothing is listed or a header could not be read (its notice shown).
std::int32_t BuildList(ListEnvironment& env, std::int32_t conference, int sort_method,
                       MessageList& list);

/// One message handed to a ProcessListedMessages action.
struct ListedMessage {
  std::int32_t position = 0;  ///< 1-based place in the list
  std::int16_t conference = 0;
  std::uint16_t msg_number = 0;
  const DecodedMessage* message = nullptr;  ///< header and decoded lines
};
/// Returns false to stop the processing.
using ListedMessageAction = std::function<bool(const ListedMessage& message)>;

/// Processing listed messages for printing and faxing: builds and sorts the list of the
/// entries marked stListed (`conference` names the .mhi file), then for each entry in
/// list order reads the message, decodes it with `options` and hands it to `action`;
/// the list is dropped at the end. A message that cannot be read has its notice shown
/// and is passed over. Returns the number of messages handed to the action.
std::int32_t ProcessListedMessages(ListEnvironment& env, std::int32_t conference,
                                   const DecodeOptions& options, const ListedMessageAction& action);

}  // namespace poread::store
