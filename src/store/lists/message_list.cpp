/*
 * Turns marks in the message index into an ordered list of messages. The shared state is the
 * stListed bit: a marking pass rewrites it throughout the index, and counting, gathering and
 * checking a saved list all read it, so marking has to come before building. Building first tries
 * a saved list, if the settings allow it, and otherwise reads the header of each marked entry and
 * sorts the result. Sorting works on text keys made from the entries, except that THREAD follows
 * reply identifiers when they link entries of the list. The file code stores the same entries in a
 * fixed binary layout, and the processing loop at the end builds a list and hands its decoded
 * messages to a callback.
 */
#include "store/lists/message_list.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/data/byte_io.h"
#include "platform/data/large_array.h"
#include "platform/kit/notice.h"
#include "platform/os/dos_files.h"
#include "platform/os/system_info.h"
#include "platform/text/text.h"
#include "session/services/text_ids.h"
#include "store/messages/conf_ext.h"

namespace poread::store {
namespace {

namespace pf = platform;

// Offsets of the ListEntry fields in its stored form.
constexpr std::size_t kReplyKeyAt = 0;
// Each text takes one length byte plus its capacity, so an offset is the previous one plus that
// size: 0 + 1 + 12 = 13 here, and 17 + 1 + 35 = 53 for kToAt. The last field, two bytes at 183,
// ends at kListEntrySize (185). Changing one capacity moves all the offsets after it and makes
// existing files unreadable.
constexpr std::size_t kConferenceAt = 13;
constexpr std::size_t kMsgNumberAt = 15;
constexpr std::size_t kFromAt = 17;
constexpr std::size_t kToAt = 53;
constexpr std::size_t kSubjectAt = 89;
constexpr std::size_t kDateWrittenAt = 161;
constexpr std::size_t kDateKeyAt = 165;
constexpr std::size_t kBundlePosAt = 178;
constexpr std::size_t kListFlagsAt = 182;
constexpr std::size_t kIndexNoAt = 183;

// Key lengths of the sort methods.
constexpr std::size_t kThreadKeyLength = 85;
// Six conference digits plus the first seven characters of the name or date.
constexpr std::size_t kShortKeyLength = 13;
// The thread pass compares subjects cut to this length.
constexpr std::size_t kThreadPassSubjectLength = 40;
// Largest IndexNo the 16-bit field of the file keeps.
constexpr std::int32_t kMaxStoredIndexNo = 65535;

using Element = std::array<std::uint8_t, kListEntrySize>;

// Writes a length byte and then the characters. Bytes after a short text are left alone, so `out`
// must start zeroed if they are to be zero in the file.
void PutText(Element& out, std::size_t at, std::string_view text, std::size_t capacity) {
  const std::size_t n = std::min(text.size(), capacity);
  out[at] = static_cast<std::uint8_t>(n);
  for (std::size_t i = 0; i < n; ++i) out[at + 1 + i] = static_cast<std::uint8_t>(text[i]);
}

std::string GetText(std::span<const std::uint8_t, kListEntrySize> in, std::size_t at,
                    std::size_t capacity) {
  // The stored length comes from a file, so it is limited to the field: a length byte of 200 in a
  // 35-character field yields 35 characters instead of running into the fields behind it.
  const std::size_t n = std::min<std::size_t>(in[at], capacity);
  return std::string(reinterpret_cast<const char*>(in.data() + at + 1), n);
}

// A conference number as the sort keys write it: six digits with leading zeros. The
// number is taken unsigned, so packets with wide (base-36) numbers sort in number order.
std::string SixDigits(std::uint32_t value) {
  // Room for the ten digits of the largest 32-bit value and the terminator. Six is a minimum
  // width: a value above 999999 would come out longer and no longer sort in number order, but the
  // callers here pass 16-bit values.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%06u", value);
  return buffer;
}

// The cast to 16 bits comes before the widening, so -1 becomes 65535 and is written "065535", not
// as a ten-digit number that would break the fixed width of the key.
std::string ConferenceDigits(std::int16_t conference) {
  return SixDigits(static_cast<std::uint16_t>(conference));
}

// Each search starts again at the front, so a word that appears only because of an erasure goes
// too: removing "AB" from "AABB" leaves "AB" and then nothing. Matches inside longer words count,
// and case matters, so both sides must be upper-cased beforehand. A word must not be empty, since
// find would keep matching it at 0 without shortening the subject.
std::string RemoveWords(std::string subject, const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    for (auto at = subject.find(word); at != std::string::npos; at = subject.find(word)) {
      subject.erase(at, word.size());
    }
  }
  return std::string(platform::TrimBlanks(subject));
}

// Shows the notice a bundle operation asks for.
void ShowBundleNotice(pf::Kit& kit, const BundleResult& result) {
  switch (result.notice) {
    case NoticeKind::kTimed:
    case NoticeKind::kPlainLine:
      pf::TimedNotice(kit, result.text);
      break;
    case NoticeKind::kLowMemory:
      pf::LowMemoryNotice(kit, result.text, pf::FreeMemory());
      break;
    case NoticeKind::kNone:
      break;
  }
}

// A one-line status window in the middle of the screen, shown until it goes out of scope.
// An empty text shows nothing.
class StatusWindow {
 public:
  // Screen positions are 1-based and the right and bottom edges are inclusive. On an 80-column,
  // 25-row screen a 20-character text gets width 24, columns 29 to 52 and rows 12 to 14. The four
  // extra columns hold the frame and a blank on either side of the text.
  StatusWindow(ListEnvironment& env, std::string_view text) : kit_(env.kit) {
    if (text.empty()) return;
    const int width = std::min(static_cast<int>(text.size()) + 4, pf::kScreenCols);
    const int left = (pf::kScreenCols - width) / 2 + 1;
    const int top = (kit_.screen().Rows() - 3) / 2 + 1;
    window_.emplace(kit_.windows(), pf::ScreenRect{top, left, top + 2, left + width - 1},
                    pf::kWinFrame | pf::kWinClear | pf::kWinSaveBeneath, env.colours.status);
    window_->get().Write(pf::WindowPos{1, 2}, text);
    // Refreshes at once, because the caller goes straight on to its reading or sorting while the
    // window is up.
    kit_.Refresh();
  }
  ~StatusWindow() { Close(); }
  StatusWindow(const StatusWindow&) = delete;
  StatusWindow& operator=(const StatusWindow&) = delete;
  // May be called more than once: resetting an empty optional does nothing, so the destructor can
  // follow an explicit Close.
  void Close() { window_.reset(); }

 private:
  pf::Kit& kit_;
  std::optional<pf::ScopedWindow> window_;
};

// The identifiers a message names for threads.
struct ThreadIds {
  std::string id;
  std::string reply;
};

// Records read for a QWK list entry: the header and the first text blocks, where the
// control lines stand.
constexpr std::size_t kHeadRecords = 5;

// A QWK header as the reader would show it, read with the top of its text in one read:
// UTF-8 texts converted, the QWKE values at the top of its text, HEADERS.DAT's long texts,
// and the identifiers of the message and of the one it answers. False when not even the
// header block could be read.
bool ReadQwkListHeader(const Packet& packet, std::int32_t bundle_pos, MsgHeader& header,
                       ThreadIds& ids) {
  // The buffer starts zeroed and may be filled only in part, as near the end of the bundle; `got`
  // tells how much of it is real.
  std::array<std::uint8_t, kHeadRecords * kQwkBlockSize> raw{};
  const std::size_t got = packet.bundle.ReadRecords(bundle_pos, raw);
  if (got < kQwkBlockSize) return false;
  std::array<std::uint8_t, kQwkBlockSize> block{};
  std::copy_n(raw.begin(), kQwkBlockSize, block.begin());
  const QwkHeaderRec rec = UnpackQwkHeader(block);
  header = ConvertQwkHeader(rec);
  FillDateWritten(header);
  // The character set is looked up by the message's place in the bundle and must be known before
  // the header texts are converted and before the text blocks are parsed below.
  const TextCharset charset = packet.long_headers.CharsetOf(bundle_pos);
  ConvertHeaderTexts(charset, header);
  // The text blocks the message has (the rest of what was read is the next message's).
  const auto blocks =
      static_cast<std::size_t>(std::clamp(QwkBlockCount(rec), 1, static_cast<int>(kHeadRecords)));
  // Leaves out the header block and whatever belongs to the next message. With 128-byte blocks, a
  // message of 3 blocks and 640 bytes read gives min(640, 384) - 128 = 256 bytes of text. The
  // clamp to at least one block and the check of `got` above keep the subtraction from going below
  // zero; a message of one block has an empty text.
  std::span<const std::uint8_t> text(raw.data() + kQwkBlockSize,
                                     std::min(got, blocks * kQwkBlockSize) - kQwkBlockSize);
  std::uint8_t line_end = kDefaultLineEndChar;
  // Declared outside the branch because `text` is pointed at these cells and is still read after
  // it.
  std::vector<std::uint8_t> cells;
  if (charset != TextCharset::kCp437) {
    cells = Utf8TextCells(text, line_end);
    text = cells;
    line_end = '\n';
  }
  const QwkTextHead head = ReadQwkTextHead(text, line_end);
  ApplyQwkTextHead(head, header);
  ids.id = head.MsgId;
  ids.reply = head.Reply;
  // Applied after the values from the text head, so what HEADERS.DAT supplies has the last word.
  // The identifiers below follow the same order: a nonempty one replaces what the text named, an
  // empty one leaves it.
  packet.long_headers.Apply(bundle_pos, header);
  if (const QwkLongHeader* long_header = packet.long_headers.Find(bundle_pos)) {
    if (!long_header->MessageId.empty()) ids.id = long_header->MessageId;
    if (!long_header->InReplyTo.empty()) ids.reply = long_header->InReplyTo;
  }
  return true;
}

// Reads the headers of the listed entries into `list` (in index order). False when one
// could not be read; its notice has been shown.
bool GatherEntries(ListEnvironment& env, std::int32_t count, MessageList& list) {
  // The entries are collected in ascending index number, which is the order the stable sorts later
  // fall back on for equal keys. `count` serves only to reserve room; the stListed bits decide
  // what is taken.
  list.entries.clear();
  list.entries.reserve(static_cast<std::size_t>(count));
  const MessageIndex& index = env.packet.index;
  const bool wide = env.packet.description.WideConfNumbers;
  IndexEntry entry;
  for (std::int32_t n = 1; n <= index.MsgCount(); ++n) {
    index.Get(n, entry);
    if ((entry.Status & stListed) == 0) continue;
    MsgHeader header;
    ThreadIds ids;
    // Two ways lead to the general ReadHeader call below: a bundle of another family, and a QWK
    // header whose block could not be read. Entries that come through there keep empty
    // identifiers.
    const bool qwk = env.packet.bundle.family() == BundleFamily::kQwk &&
                     ReadQwkListHeader(env.packet, entry.BundlePos, header, ids);
    if (!qwk) {
      // Also what gives the notice of a QWK header that cannot be read.
      const BundleResult read =
          env.packet.bundle.ReadHeader(entry.Conference, entry.MsgNumber, entry.BundlePos, header);
      if (!read.ok()) {
        ShowBundleNotice(env.kit, read);
        // One unreadable header discards the whole list, so the caller gets either all the listed
        // messages or none.
        list.entries.clear();
        return false;
      }
    }
    list.entries.push_back(MakeListEntry(entry, n, header, wide));
    list.entries.back().MessageId = std::move(ids.id);
    list.entries.back().ReplyId = std::move(ids.reply);
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// ListEntry

std::array<std::uint8_t, kListEntrySize> EncodeListEntry(const ListEntry& entry) {
  // Starts zeroed, so the unused tail of each text is zero in the file.
  Element out{};
  PutText(out, kReplyKeyAt, entry.ReplyKey, kReplyKeyCapacity);
  pf::SetI16(out, kConferenceAt, entry.Conference);
  pf::SetU16(out, kMsgNumberAt, entry.MsgNumber);
  PutText(out, kFromAt, entry.From, kFromCapacity);
  PutText(out, kToAt, entry.To, kToCapacity);
  PutText(out, kSubjectAt, entry.Subject, kSubjectCapacity);
  pf::SetU32(out, kDateWrittenAt, entry.DateWritten);
  PutText(out, kDateKeyAt, entry.DateKey, kDateKeyCapacity);
  pf::SetU32(out, kBundlePosAt, static_cast<std::uint32_t>(entry.BundlePos));
  pf::SetU8(out, kListFlagsAt, entry.ListFlags);
  // Keeps the low 16 bits: 65536 would become 0, which a loading pass takes for padding. ToArray
  // therefore refuses such entries before any is encoded.
  pf::SetU16(out, kIndexNoAt, static_cast<std::uint16_t>(entry.IndexNo));
  return out;
}

// MessageId and ReplyId are not stored and come back empty, so if decoded entries are sorted by
// THREAD again, the keys and the thread pass decide and not the links.
ListEntry DecodeListEntry(std::span<const std::uint8_t, kListEntrySize> in) {
  ListEntry e;
  e.ReplyKey = GetText(in, kReplyKeyAt, kReplyKeyCapacity);
  e.Conference = pf::GetI16(in, kConferenceAt);
  e.MsgNumber = pf::GetU16(in, kMsgNumberAt);
  e.From = GetText(in, kFromAt, kFromCapacity);
  e.To = GetText(in, kToAt, kToCapacity);
  e.Subject = GetText(in, kSubjectAt, kSubjectCapacity);
  e.DateWritten = pf::GetU32(in, kDateWrittenAt);
  e.DateKey = GetText(in, kDateKeyAt, kDateKeyCapacity);
  e.BundlePos = static_cast<std::int32_t>(pf::GetU32(in, kBundlePosAt));
  e.ListFlags = pf::GetU8(in, kListFlagsAt);
  e.IndexNo = pf::GetU16(in, kIndexNoAt);
  return e;
}

// A linear search in list order. Numbers may repeat when a list spans conferences; the entry
// standing first wins.
std::int32_t MessageList::FindNumber(std::uint16_t number) const {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].MsgNumber == number) return static_cast<std::int32_t>(i) + 1;
  }
  return 0;
}

std::vector<std::int32_t> MessageList::IndexNumbers() const {
  std::vector<std::int32_t> numbers;
  numbers.reserve(entries.size());
  for (const ListEntry& e : entries) numbers.push_back(e.IndexNo);
  return numbers;
}

// ---------------------------------------------------------------------------------------
// Marking

ListFilter ListFilterFrom(const config::ConfigRecord& config) {
  ListFilter f;
  f.skip_read = config.Get(config::kSkipMailAlreadyRead);
  f.skip_killed = config.Get(config::kSkipMailMarkedForDeletion);
  f.only_selected_areas = config.Get(config::kSearchOnlySelectedAreas);
  return f;
}

bool PassesFilter(const IndexEntry& entry, const ListFilter& filter,
                  const ConferenceTable& conferences) {
  if (filter.skip_read && (entry.Status & stRead) != 0) return false;
  if (filter.skip_killed && (entry.Marks & mkKilled) != 0) return false;
  if (filter.only_selected_areas) {
    // A conference the table does not know yields no position, and its entries pass.
    if (const auto at = conferences.Find(entry.Conference);
        at && conferences.at(*at).ReaderSelected == 0) {
      return false;
    }
  }
  return true;
}

namespace {

// The one pass behind both marking functions; `qualifies` picks the entries and the filter may
// still turn them down. Clearing the bit before the test means marks of an earlier list do not
// survive, even when nothing qualifies now.
template <typename Qualifies>
std::int32_t Mark(MessageIndex& index, const ConferenceTable& conferences, const ListFilter& filter,
                  Qualifies qualifies) {
  std::int32_t marked = 0;
  IndexEntry e;
  for (std::int32_t n = 1; n <= index.MsgCount(); ++n) {
    index.Get(n, e);
    e.Status = static_cast<std::uint8_t>(e.Status & ~stListed);
    if (qualifies(e) && PassesFilter(e, filter, conferences)) {
      e.Status = static_cast<std::uint8_t>(e.Status | stListed);
      ++marked;
    }
    index.Put(n, e);
  }
  return marked;
}

}  // namespace

std::int32_t MarkConference(MessageIndex& index, const ConferenceTable& conferences,
                            std::int32_t conference, const ListFilter& filter) {
  return Mark(index, conferences, filter, [conference](const IndexEntry& e) {
    // Pseudo-conferences have negative numbers and match no entry here. The pass still runs, so
    // such a call clears all marks and returns 0.
    return conference >= 0 && e.Conference == conference;
  });
}

std::int32_t MarkByKind(MessageIndex& index, const ConferenceTable& conferences, bool direct,
                        bool keyword, const ListFilter& filter) {
  return Mark(index, conferences, filter, [direct, keyword](const IndexEntry& e) {
    // With both flags false nothing qualifies, which amounts to clearing the list.
    return (direct && e.MailKind == kMailKindDirect) || (keyword && e.MailKind == kMailKindKeyword);
  });
}

std::int32_t CountListed(const MessageIndex& index) {
  std::int32_t count = 0;
  IndexEntry e;
  for (std::int32_t n = 1; n <= index.MsgCount(); ++n) {
    index.Get(n, e);
    if ((e.Status & stListed) != 0) ++count;
  }
  return count;
}

// ---------------------------------------------------------------------------------------
// Sorting

std::string ThreadSubject(std::string_view subject, std::size_t cut, bool* removed) {
  std::string s = platform::Cut(platform::Upper(subject), cut);
  bool any = false;
  // Handles stacked prefixes: "Re: RE: lunch" is upper-cased, becomes "RE: LUNCH" and then
  // "LUNCH". Each round shortens the text by at least three characters, so the loop ends.
  for (auto at = s.find("RE:"); at != std::string::npos; at = s.find("RE:")) {
    s.erase(at, 3);
    // When only blanks remain, find_first_not_of returns npos; the min turns that into the full
    // length and the subject becomes empty.
    s.erase(0, std::min(s.find_first_not_of(' '), s.size()));
    any = true;
  }
  if (removed != nullptr) *removed = any;
  return s;
}

// The conference digits come first in each key, so messages of different conferences do not mix
// within a list. Comparing the keys as text gives number and date order because those parts have
// fixed widths with leading zeros.
std::string SortKey(const ListEntry& entry, int method) {
  const std::string conference = ConferenceDigits(entry.Conference);
  switch (static_cast<config::SortMethod>(method)) {
    case config::SortMethod::kThread:
      // Same-subject messages of a conference fall together, in date order. Conference 12 with
      // "Re: lunch" and date key 240315143000 gives "000012LUNCH240315143000". A subject of the
      // full 71 characters leaves 85 - 6 - 71 = 8 places, so its date counts only to the hour.
      return platform::Cut(
          conference + ThreadSubject(entry.Subject, kThreadKeyLength) + entry.DateKey,
          kThreadKeyLength);
    case config::SortMethod::kRecipient:
      return platform::Cut(conference + entry.To, kShortKeyLength);
    case config::SortMethod::kAuthor:
      return platform::Cut(conference + entry.From, kShortKeyLength);
    case config::SortMethod::kDate:
      // Seven date digits reach to the tens of the hour: 240315143000 gives "2403151", so messages
      // written between 10:00 and 19:59 on one day tie and keep index order.
      return platform::Cut(conference + entry.DateKey, kShortKeyLength);
    case config::SortMethod::kNumber:
      break;
  }
  // Reached for kNumber and for values that match no case. Conference 12, message 345 gives
  // "000012000345".
  return conference + SixDigits(entry.MsgNumber);
}

void ThreadPass(std::vector<ListEntry>& entries, std::string_view strip_text) {
  // The words of the strip text, upper-cased, as the thread pass removes them.
  const std::vector<std::string> words = platform::SplitAtBlanks(platform::Upper(strip_text));
  // True while no reply is pending, which is how the pass starts and how it continues after a
  // swap. Once false, `anchor` is the first reply of the current subject and `previous` is that
  // subject.
  bool waiting_for_reply = true;
  std::optional<std::size_t> anchor;
  std::string previous;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    bool removed = false;
    std::string subject =
        RemoveWords(ThreadSubject(entries[i].Subject, kThreadPassSubjectLength, &removed), words);
    // A reply with a new subject takes over as anchor; further replies with the same subject leave
    // the anchor on the first of them.
    if (removed && !waiting_for_reply && subject != previous) {
      previous = subject;
      anchor = i;
    }
    if (waiting_for_reply && removed) {
      previous = std::move(subject);
      anchor = i;
      waiting_for_reply = false;
    } else if (!waiting_for_reply && !removed && subject == previous && anchor) {
      // The two entries trade places and those between stay put: "RE: LUNCH" (a), "RE: LUNCH" (b),
      // "LUNCH" becomes "LUNCH", (b), (a). The next reply met then starts a new group.
      std::swap(entries[*anchor], entries[i]);
      waiting_for_reply = true;
    }
  }
}

namespace {

// For each entry, the position of the entry it answers (-1 for none): its ReplyId naming
// another entry's MessageId. Links that would close a circle are dropped.
std::vector<std::int64_t> ReplyLinks(const std::vector<ListEntry>& entries) {
  const std::size_t n = entries.size();
  std::vector<std::int64_t> parent(n, -1);
  // The keys are views into the entries' own strings, so the entries must not be changed or moved
  // while this map is in use.
  std::unordered_map<std::string_view, std::size_t> by_id;
  for (std::size_t i = 0; i < n; ++i) {
    // try_emplace keeps the first entry when two carry the same identifier, so answers attach to
    // the earlier one.
    if (!entries[i].MessageId.empty()) by_id.try_emplace(entries[i].MessageId, i);
  }
  bool any = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (entries[i].ReplyId.empty()) continue;
    if (auto it = by_id.find(entries[i].ReplyId); it != by_id.end() && it->second != i) {
      parent[i] = static_cast<std::int64_t>(it->second);
      any = true;
    }
  }
  // An empty result means that no entry answers another one here; SortList takes it as the sign to
  // sort by keys.
  if (!any) return {};
  // 0 not seen, 1 on the path being walked, 2 done.
  std::vector<std::uint8_t> state(n, 0);
  // Walks from each entry up towards its first message. Meeting an entry that is on the current
  // path means a circle; meeting one done by an earlier walk does not, which is why the path is
  // set to 2 afterwards. No entry is walked twice.
  std::vector<std::size_t> path;
  for (std::size_t start = 0; start < n; ++start) {
    path.clear();
    std::size_t at = start;
    while (state[at] == 0) {
      state[at] = 1;
      path.push_back(at);
      if (parent[at] < 0) break;
      const auto up = static_cast<std::size_t>(parent[at]);
      if (state[up] == 1) {
        // For A answering B, B answering C and C answering A, a walk from A cuts the link of C,
        // which becomes the first message. Without the cut none of the three would be a root, and
        // OrderByLinks would drop them from the list.
        parent[at] = -1;  // the circle is cut here
        break;
      }
      at = up;
    }
    for (std::size_t p : path) state[p] = 2;
  }
  return parent;
}

// The entries in thread order: threads by the THREAD key of their first message, each
// answer after the message it answers, siblings by date (then list order).
void OrderByLinks(std::vector<ListEntry>& entries, const std::vector<std::int64_t>& parent) {
  const std::size_t n = entries.size();
  std::vector<std::vector<std::size_t>> children(n);
  std::vector<std::pair<std::string, std::size_t>> roots;
  for (std::size_t i = 0; i < n; ++i) {
    if (parent[i] < 0) {
      // Only first messages get a key, so an answer with a changed subject stays in its thread.
      roots.emplace_back(SortKey(entries[i], static_cast<int>(config::SortMethod::kThread)), i);
    } else {
      children[static_cast<std::size_t>(parent[i])].push_back(i);
    }
  }
  std::stable_sort(roots.begin(), roots.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& c : children) {
    std::stable_sort(c.begin(), c.end(), [&entries](std::size_t a, std::size_t b) {
      return entries[a].DateKey < entries[b].DateKey;
    });
  }
  std::vector<ListEntry> ordered;
  ordered.reserve(n);
  std::vector<std::size_t> stack;
  for (const auto& root : roots) {
    stack.push_back(root.second);
    while (!stack.empty()) {
      const std::size_t at = stack.back();
      stack.pop_back();
      // Moving is possible here because the keys and dates have already been compared. Each entry
      // has one parent or is a root, and there are no circles, so each is moved out exactly once.
      ordered.push_back(std::move(entries[at]));
      // Pushed in reverse so that the earliest answer is popped first: answers 2 and 5 are pushed
      // as 5, 2. Entry 2 and everything below it then come out before 5.
      for (auto it = children[at].rbegin(); it != children[at].rend(); ++it) stack.push_back(*it);
    }
  }
  entries = std::move(ordered);
}

}  // namespace

void SortList(std::vector<ListEntry>& entries, int method, std::string_view strip_text) {
  const bool thread = static_cast<config::SortMethod>(method) == config::SortMethod::kThread;
  if (thread) {
    if (const std::vector<std::int64_t> links = ReplyLinks(entries); !links.empty()) {
      OrderByLinks(entries, links);
      return;
    }
  }
  // Each key is built once and sorted along with its entry's old position. The comparison looks at
  // the key alone and leaves ties to the stable sort.
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i)
    keys.emplace_back(SortKey(entries[i], method), i);
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<ListEntry> sorted;
  sorted.reserve(entries.size());
  for (const auto& key : keys) sorted.push_back(std::move(entries[key.second]));
  entries = std::move(sorted);
  // Has to follow the sort, since the pass relies on entries of one subject standing next to each
  // other.
  if (thread) ThreadPass(entries, strip_text);
}

std::string_view SortMethodName(int method) {
  static constexpr std::array<std::string_view, 5> kNames{"Number", "Thread", "Recipient", "Author",
                                                          "Date"};
  return method >= 1 && method <= 4 ? kNames[static_cast<std::size_t>(method)] : kNames[0];
}

ListEntry MakeListEntry(const IndexEntry& entry, std::int32_t index_no, const MsgHeader& header,
                        bool wide_conf_numbers) {
  ListEntry e;
  e.ReplyKey = platform::Cut(
      std::to_string(entry.MsgNumber) + "." + EncodeConfExt(entry.Conference, wide_conf_numbers),
      kReplyKeyCapacity);
  e.Conference = entry.Conference;
  e.MsgNumber = entry.MsgNumber;
  e.BundlePos = entry.BundlePos;
  e.From = platform::Cut(header.From, kFromCapacity);
  e.To = platform::Cut(header.To, kToCapacity);
  e.Subject = platform::Cut(header.Subject, kSubjectCapacity);
  e.DateWritten =
      header.DateWritten != 0 ? header.DateWritten : DateWrittenFromText(header.DateText);
  e.ListFlags = entry.Status;
  e.IndexNo = index_no;
  // Taken from the entry's DateWritten and not the header's, so it also covers a date worked out
  // from the text; it must stay after that assignment.
  e.DateKey = SortText(e.DateWritten);
  return e;
}

// ---------------------------------------------------------------------------------------
// The .mhi file

std::filesystem::path ListFilePath(const std::filesystem::path& work_dir, std::int32_t conference) {
  const std::string name = std::to_string(conference) + ".mhi";
  // An existing file is reused under the spelling it has, so on a case-sensitive file system
  // saving does not leave a second file beside it. An empty work_dir means the current directory.
  if (auto found = pf::FindNoCase(work_dir.empty() ? "." : work_dir, name)) return *found;
  return work_dir / name;
}

namespace {

// The list as a one-column array of stored entries; false when an IndexNo does not fit
// the file's 16-bit field.
bool ToArray(const MessageList& list, pf::LargeArray& array, int& rc) {
  // All numbers are checked before the array is created, so a list that does not fit produces no
  // partial array. Zero is refused as well, because on loading it marks padding.
  for (const ListEntry& e : list.entries) {
    if (e.IndexNo < 1 || e.IndexNo > kMaxStoredIndexNo) {
      rc = pf::kArrayBadDimensions;
      return false;
    }
  }
  rc = array.Create(static_cast<std::uint32_t>(list.entries.size()), 1, kListEntrySize);
  if (rc != pf::kArrayOk) return false;
  for (std::size_t i = 0; i < list.entries.size(); ++i) {
    const Element raw = EncodeListEntry(list.entries[i]);
    array.Put(static_cast<std::uint32_t>(i), 0, raw);
  }
  return true;
}

}  // namespace

std::vector<std::uint8_t> ListFileBytes(const MessageList& list) {
  pf::LargeArray array;
  int rc = 0;
  // An empty result stands for failure here; SaveListFile reports the reason as its return code.
  if (!ToArray(list, array, rc)) return {};
  return array.ToBytes(pf::ArrayFileForm::kRarray);
}

int SaveListFile(const MessageList& list, const std::filesystem::path& work_dir,
                 std::int32_t conference) {
  pf::LargeArray array;
  int rc = 0;
  if (!ToArray(list, array, rc)) return rc;
  return array.Store(ListFilePath(work_dir, conference), pf::ArrayFileForm::kRarray);
}

namespace {

SavedListResult ListFromArray(const pf::LargeArray& array, const MessageIndex& index,
                              std::int32_t listed_count, MessageList& list) {
  if (array.cols() != 1) return SavedListResult::kRejected;
  // The last page is padded with zero entries; the list ends at the last real one.
  std::vector<ListEntry> entries;
  Element raw{};
  for (std::uint32_t row = 0; row < array.rows(); ++row) {
    array.Get(row, 0, raw);
    entries.push_back(DecodeListEntry(raw));
  }
  while (!entries.empty() && entries.back().IndexNo == 0) entries.pop_back();
  // Together with the checks below this proves the match: with as many entries as are listed, each
  // naming a different listed message, none can be missing or extra. Only the order is taken on
  // from the file.
  if (static_cast<std::int32_t>(entries.size()) != listed_count) return SavedListResult::kMismatch;
  // Every entry must name a listed message of its own conference and number, each once.
  std::vector<bool> seen(static_cast<std::size_t>(index.MsgCount()) + 1, false);
  IndexEntry ie;
  for (ListEntry& e : entries) {
    // The range test must come first, as IndexNo is used as a subscript in the same condition.
    // `seen` has one element more than there are messages because the numbers start at 1.
    if (e.IndexNo < 1 || e.IndexNo > index.MsgCount() ||
        seen[static_cast<std::size_t>(e.IndexNo)]) {
      return SavedListResult::kMismatch;
    }
    seen[static_cast<std::size_t>(e.IndexNo)] = true;
    index.Get(e.IndexNo, ie);
    if ((ie.Status & stListed) == 0 || ie.Conference != e.Conference ||
        ie.MsgNumber != e.MsgNumber) {
      return SavedListResult::kMismatch;
    }
    // The status may have changed since the list was saved, for example when a message was read.
    e.ListFlags = ie.Status;
  }
  // Assigned only after all checks have passed, so on the other results the caller's list is
  // untouched.
  list.entries = std::move(entries);
  return SavedListResult::kLoaded;
}

}  // namespace

SavedListResult ListFromBytes(std::span<const std::uint8_t> bytes, const MessageIndex& index,
                              std::int32_t listed_count, MessageList& list) {
  pf::LargeArray array;
  if (array.FromBytes(bytes, pf::ArrayFileForm::kRarray, kListEntrySize) != pf::kArrayOk) {
    return SavedListResult::kRejected;
  }
  return ListFromArray(array, index, listed_count, list);
}

SavedListResult LoadListFile(const std::filesystem::path& work_dir, std::int32_t conference,
                             const MessageIndex& index, std::int32_t listed_count,
                             MessageList& list) {
  const std::filesystem::path path = ListFilePath(work_dir, conference);
  if (!pf::FileExists(path)) return SavedListResult::kNoFile;
  pf::LargeArray array;
  if (array.Load(path, pf::ArrayFileForm::kRarray, kListEntrySize) != pf::kArrayOk) {
    return SavedListResult::kRejected;
  }
  return ListFromArray(array, index, listed_count, list);
}

// ---------------------------------------------------------------------------------------
// Environment, building, processing

void ListEnvironment::Bell() const {
  if (bell) {
    bell();
  } else {
    kit.screen().Bell();
  }
}

void ListEnvironment::Speak(std::string_view text) const {
  if (speech && speak) speak(text);
}

int ListEnvironment::SortMethodInForce() const {
  return sort_method.value_or(static_cast<int>(config.Get(config::kSortMethod)));
}

std::int32_t BuildList(ListEnvironment& env, std::int32_t conference, int sort_method,
                       MessageList& list) {
  // Emptied first, so the early returns below leave no entries of a former list behind.
  list.Free();
  const std::int32_t count = CountListed(env.packet.index);
  if (count == 0) return 0;

  // The conditions are tested in order, so no file is looked for unless both settings are on. A
  // loaded list keeps the order it was saved in; `sort_method` is not applied to it.
  if (env.config.Get(config::kAreaListTracking) != 0 &&
      env.config.Get(config::kKeepAreaLists) != 0 &&
      LoadListFile(env.work_dir, conference, env.packet.index, count, list) ==
          SavedListResult::kLoaded) {
    env.Bell();
    return list.ListCount();
  }

  {
    // The inner block closes this window before the one for sorting opens.
    StatusWindow status(env, env.language.Fetch(session::text::kReadingHeaders));
    if (!GatherEntries(env, count, list)) return 0;
  }
  if (list.ListCount() > 1) {
    StatusWindow status(env, env.language.Fetch(session::text::kSortingMessages));
    SortList(list.entries, sort_method, env.config.Get(config::kSubjectStripText));
  }
  return list.ListCount();
}

std::int32_t ProcessListedMessages(ListEnvironment& env, std::int32_t conference,
                                   const DecodeOptions& options,
                                   const ListedMessageAction& action) {
  MessageList list;
  const std::int32_t count = BuildList(env, conference, env.SortMethodInForce(), list);
  std::int32_t handed = 0;
  for (std::int32_t p = 1; p <= count; ++p) {
    const ListEntry& e = list.At(p);
    MsgBuffer buffer;
    const BundleResult read =
        env.packet.bundle.ReadMessage(e.BundlePos, e.Conference, e.MsgNumber, buffer);
    if (!read.ok()) {
      ShowBundleNotice(env.kit, read);
      continue;
    }
    DecodeOptions message_options = options;
    // Set on a copy for each message, since the character set can differ between messages of one
    // packet while `options` serves them all.
    message_options.charset = env.packet.long_headers.CharsetOf(e.BundlePos);
    DecodedMessage decoded = DecodeMessage(buffer, message_options);
    // Done after decoding, so the long header texts replace those in the decoded header.
    env.packet.long_headers.Apply(e.BundlePos, decoded.header);
    buffer.Free();
    // Counted before the call, so the message at which the action stops is included. If the second
    // of three messages cannot be read, the action sees positions 1 and 3 and the result is 2.
    ++handed;
    // `decoded` lives for this round of the loop only; an action that needs the message later must
    // copy it.
    if (!action(ListedMessage{p, e.Conference, e.MsgNumber, &decoded})) break;
  }
  list.Free();
  return handed;
}

}  // namespace poread::store
