/*
 * Turns an unpacked QWK packet into a conference table, counters, a message index and a bulletin
 * list. ImportQwkPacket reads CONTROL.DAT first, because the conference table and the user name
 * for finding personal mail come from it. ImportQwkIndex then takes the index from MAIL.FDX if
 * that loads, otherwise from the NDX files, and scans MESSAGES.DAT when there are none or they
 * fall short. Block numbers inside this code count from 0, with the banner as block 0, whereas NDX
 * records count from 1.
 */
#include "intake/qwk/qwk_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>

#include "intake/qwk/toreader_ext.h"
#include "platform/data/byte_io.h"
#include "platform/data/large_array.h"
#include "platform/os/dos_files.h"
#include "platform/text/text.h"
#include "session/services/problem_ids.h"
#include "store/messages/mail_fdx.h"

namespace poread::intake {
namespace {

namespace fs = std::filesystem;
using Block = std::array<std::uint8_t, store::kQwkBlockSize>;

constexpr std::size_t kLineCapacity = 255;
// Four bytes of floating-point block number and one further byte, which the readers skip.
constexpr std::size_t kNdxRecordSize = 5;
// The scan's work record: 2 bytes message number, 2 conference, 1 mail kind and 4 block number.
constexpr std::size_t kScanRecordSize = 9;
/// Conference records name their counter element in 16 bits, starting at 2.
constexpr std::int32_t kMaxQwkConferences = std::numeric_limits<std::int16_t>::max() - 2 + 1;
constexpr std::int64_t kWindowBlocks = 512;  // 64 KB

// Turns an empty path into ".", so the directory searches get a real directory name.
fs::path DirOf(const fs::path& work_dir) {
  return work_dir.empty() ? fs::path(".") : work_dir;
}

// Text lines from a byte source: CR LF, LF or CR end a line, Ctrl-Z or the end of the
// source ends the text, and a line keeps its first 255 characters. `NextByte` returns the
// next byte or -1 at the end.
template <typename NextByte>
class TextLines {
 public:
  explicit TextLines(NextByte next) : next_(std::move(next)) {}

  // Gives the next line without its ending, or nothing once the text is over. "A", CR, LF, "B"
  // gives "A", then "B" although no line end follows it, then nothing.
  std::optional<std::string> Next() {
    if (ended_) return std::nullopt;
    std::string line;
    bool any = false;
    for (;;) {
      // A byte that was read while looking for the LF after a CR is used before the source is
      // asked again.
      int c = pending_ != kNone ? std::exchange(pending_, kNone) : next_();
      if (c < 0 || c == 0x1A) {
        ended_ = true;
        // `any` tells an empty line, which is returned, from the end of the text, which is not a
        // line.
        if (!any) return std::nullopt;
        return line;
      }
      any = true;
      if (c == '\n') return line;
      if (c == '\r') {
        const int after = next_();
        // The byte after a lone CR belongs to the next line. It may also be the end mark -1, which
        // is then found on the next call.
        if (after != '\n') pending_ = after;
        return line;
      }
      // Bytes beyond the limit are still consumed, so the next call starts at the next real line.
      if (line.size() < kLineCapacity) line.push_back(static_cast<char>(c));
    }
  }

 private:
  // Differs from -1, because a held back end of source must not look like an empty slot.
  static constexpr int kNone = -2;
  NextByte next_;
  int pending_ = kNone;
  bool ended_ = false;
};

// A conference number line: a decimal number a 16-bit conference field can hold.
std::optional<std::int16_t> ConferenceNumber(std::string_view line) {
  auto value = store::DecimalValue(line);
  // Accepts both the signed and the unsigned reading of 16 bits, that is -32768 to 65535. The cast
  // below keeps the bits, so 40000 is stored as -25536.
  if (!value || *value < std::numeric_limits<std::int16_t>::min() || *value > 0xFFFF) {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(*value);
}

// Reads the lines strictly in file order: eleven head lines, then the conference list, then up to
// two bulletin names. Problems are gathered as fault texts and do not stop the reading, so a
// damaged file still gives whatever could be read.
template <typename Lines>
QwkControl ParseControlLines(Lines& lines, const QwkControlOptions& options) {
  QwkControl c;
  // Lines that the file does not have stay empty, so the fields below can be taken without testing
  // how many were read.
  std::array<std::string, 11> head;
  std::size_t head_lines = 0;
  for (; head_lines < head.size(); ++head_lines) {
    auto line = lines.Next();
    if (!line) break;
    head[head_lines] = std::move(*line);
  }
  c.bbs_name = platform::Cut(platform::TrimBlanksAndTabs(head[0]), 60);
  c.bbs_city = platform::Cut(head[1], 50);
  c.bbs_phone = platform::Cut(head[2], 20);
  std::string_view sysop = head[3];
  // "NAME, SYSOP" is stored as "NAME"; without a comma the line is used as it stands.
  if (auto comma = sysop.find(','); comma != std::string_view::npos) {
    sysop = platform::TrimBlanksAndTabsRight(sysop.substr(0, comma));
  }
  c.sysop_name = platform::Cut(sysop, 50);
  std::string_view id = head[4];
  // "00000,MYBBS" gives "MYBBS". Without a comma the whole line serves as the packet id.
  if (auto comma = id.find(','); comma != std::string_view::npos) id = id.substr(comma + 1);
  c.packet_id = platform::Cut(platform::TrimBlanksAndTabs(id), 8);
  c.user_name = platform::Cut(platform::TrimBlanksAndTabs(head[6]), 35);
  // The scan compares To fields with this form, so it must follow every change made to the name.
  c.user_name_upper = platform::Upper(c.user_name);
  c.reply_limits = QwkReplyFieldLimits(options.long_qwk_limits);

  if (head_lines == head.size()) {
    // Line 11 is the highest conference index; a text that is not a number reads as 0.
    const std::optional<std::int64_t> read = store::DecimalValue(head[10]);
    const std::int64_t highest = read.value_or(0);
    c.claimed_conferences = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(highest + 1, 0, std::numeric_limits<std::int32_t>::max()));
    if (!read || highest < 0) {
      c.faults.push_back(std::string(kControlDatName) +
                         ": line 11 should give the highest conference number (0 or more) "
                         "but reads \"" +
                         platform::Cut(platform::TrimBlanksAndTabs(head[10]), 20) + "\"");
    }
  } else if (head_lines == 0) {
    c.faults.push_back(std::string(kControlDatName) +
                       " is empty: the BBS, the user and the conferences were expected");
  } else {
    c.faults.push_back(std::string(kControlDatName) + " ends after line " +
                       std::to_string(head_lines) +
                       ": at least 11 lines (BBS, user, conference count) were expected");
  }

  // The cap keeps the counter slots within 16 bits: the last conference has i = 32765 and slot 2 +
  // 32765 = 32767.
  const std::int32_t wanted = std::min(c.claimed_conferences, kMaxQwkConferences);
  std::optional<std::string> after_list;  // a line read as a number line that was none
  for (std::int32_t i = 0; i < wanted; ++i) {
    auto line = lines.Next();
    if (!line) break;
    // The first line of the list decides its form for the whole file. A number means pairs of
    // number and name lines; anything else means one name per line.
    if (i == 0) c.names_only = !ConferenceNumber(*line);
    std::int16_t number = 0;
    std::string name;
    if (c.names_only) {
      // Without number lines the position in the list serves as the conference number.
      number = static_cast<std::int16_t>(i);
      name = std::move(*line);
    } else {
      auto value = ConferenceNumber(*line);
      if (!value) {
        // A line that should be a number but is not ends the list. It has already been taken from
        // the source, so it is kept to be read as the first bulletin name.
        after_list = std::move(line);
        break;
      }
      number = *value;
      // A file that ends right after a number still gives that conference, with an empty title.
      name = lines.Next().value_or(std::string());
    }
    store::ConferenceRec rec;
    rec.ConfNumber = number;
    rec.Title = platform::Cut(platform::TrimBlanksAndTabs(name), store::kConfTitleCapacity);
    // The callback may return a longer title than it was given, hence the second cut.
    if (options.tag_title)
      rec.Title = platform::Cut(options.tag_title(rec.Title), store::kConfTitleCapacity);
    rec.PF = 7;
    rec.DoorSelected = 1;
    rec.Moderator = platform::Cut(c.sysop_name, store::kConfModeratorCapacity);
    // A negative option value means that no conference is the netmail area, even if one carries a
    // negative number.
    if (options.netmail_conference >= 0 && number == options.netmail_conference) {
      rec.PacketAttr = store::paNetmailArea;
    }
    // Slots start at 2 and follow the list position, not the conference number, so repeated or
    // scattered numbers still get slots of their own.
    rec.CounterSlot = static_cast<std::int16_t>(2 + i);
    c.conferences.push_back(std::move(rec));
  }

  const auto listed = static_cast<std::int32_t>(c.conferences.size());
  // Compared with the capped number, so reaching the cap is not reported as a short list, although
  // the text names the full claim.
  if (listed < wanted) {
    c.faults.push_back(std::string(kControlDatName) + " lists " + std::to_string(listed) +
                       " of the " + std::to_string(c.claimed_conferences) +
                       " conferences its line 11 claims");
  }

  // The welcome and news file names follow when the file has them.
  for (int k = 0; k < 2; ++k) {
    // The line that ended the number and name pairs comes first, if there was one; after that,
    // reading goes on in the source.
    std::optional<std::string> line = (k == 0 && after_list) ? std::move(after_list) : lines.Next();
    if (!line) break;
    c.auto_bulletins.push_back(platform::Cut(platform::TrimBlanksAndTabs(*line), 40));
  }
  return c;
}

// Whole file reading with a ceiling: at most `limit` bytes of `file` (size() tells how many
// the file has).
struct CappedFile {
  std::vector<std::uint8_t> bytes;
  std::int64_t size = 0;
  // Set once the file could be opened and its size read, even if fewer bytes arrived than were
  // asked for.
  bool ok = false;
};

// The limit keeps a huge file from being loaded whole, while `size` still tells the caller how
// much was left out.
CappedFile ReadCapped(const fs::path& file, std::int64_t limit) {
  CappedFile out;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(file.c_str(), "rb"), &std::fclose);
  if (!f) return out;
  struct stat st {};
  if (::fstat(::fileno(f.get()), &st) != 0) return out;
  out.size = st.st_size;
  const auto want = static_cast<std::size_t>(std::clamp<std::int64_t>(out.size, 0, limit));
  out.bytes.resize(want);
  const std::size_t got = want == 0 ? 0 : std::fread(out.bytes.data(), 1, want, f.get());
  // Shrinks to what was really read, so no filler zeros pass for records.
  out.bytes.resize(got);
  out.ok = true;
  return out;
}

// Looks at the first and last byte alone: both 0xFF or both zero mark a block that cannot be a
// message header.
bool IsStopBlock(const Block& b) {
  const std::uint8_t first = b[0];
  const std::uint8_t last = b[store::kQwkBlockSize - 1];
  return (first == 0xFF && last == 0xFF) || (first == 0 && last == 0);
}

// The header fields the index needs, read straight from the block (the same values an
// unpacked QwkHeaderRec gives, without building its texts).
struct HeaderFacts {
  std::int32_t number = 0;
  std::int32_t blocks = 0;
  std::int16_t conference = 0;
  // Points into the block it was taken from, so it must be used before that block is read over.
  std::string_view to;
};

std::string_view BlockField(const Block& b, std::size_t at, std::size_t width) {
  return {reinterpret_cast<const char*>(b.data() + at), width};
}

// The decimal value of a header's number field as store::DecimalValue reads it (blanks
// and zero bytes around it ignored, an optional sign, digits only), 0 when it is not a
// number. Written out here because the import runs it twice for every message; the
// fields are at most 7 characters, so the value always fits.
std::int32_t FieldNumber(const Block& b, std::size_t at, std::size_t width) {
  // Narrows the field from both ends first, so that the loop below meets digits alone or fails. "
  // -5 " gives -5, and "1 2" gives 0 because of the blank inside.
  std::size_t first = at;
  std::size_t end = at + width;
  auto pad = [](std::uint8_t c) { return c == ' ' || c == 0; };
  while (first < end && pad(b[first])) ++first;
  while (end > first && pad(b[end - 1])) --end;
  bool negative = false;
  if (first < end && (b[first] == '-' || b[first] == '+')) {
    negative = b[first] == '-';
    ++first;
  }
  if (first == end) return 0;
  std::int32_t value = 0;
  for (; first < end; ++first) {
    // The subtraction is unsigned, so characters below "0" wrap to large values and the one
    // comparison refuses both sides.
    const unsigned digit = static_cast<unsigned>(b[first]) - '0';
    if (digit > 9) return 0;
    value = value * 10 + static_cast<std::int32_t>(digit);
  }
  return negative ? -value : value;
}

HeaderFacts FactsOf(const Block& b) {
  HeaderFacts f;
  f.number = FieldNumber(b, 1, 7);
  // A negative count becomes 0, which the callers treat as no usable header; the scan could
  // otherwise step backwards.
  f.blocks = std::max(FieldNumber(b, 116, 6), 0);
  // Low byte first: 0x34 at offset 123 and 0x12 at 124 give 0x1234.
  f.conference = static_cast<std::int16_t>(b[123] | b[124] << 8);
  std::string_view to = BlockField(b, 21, 25);
  while (!to.empty() && (to.back() == ' ' || to.back() == '\0')) to.remove_suffix(1);
  f.to = to;
  return f;
}

// Compares without regard to case, provided `user_upper` is already upper case. With a
// 30-character user name, a To field of 25 characters matches on its first 25, but one of 24 does
// not. An empty name on either side matches nothing.
bool IsUserName(std::string_view to, std::string_view user_upper) {
  if (to.empty() || user_upper.empty()) return false;
  constexpr std::size_t kToWidth = 25;
  if (to.size() > user_upper.size()) return false;
  // A To field filled to its width holds the start of a longer name.
  if (to.size() < user_upper.size() && to.size() != kToWidth) return false;
  for (std::size_t i = 0; i < to.size(); ++i) {
    if (platform::ToUpper(to[i]) != user_upper[i]) return false;
  }
  return true;
}

std::int32_t ClampCount(std::int64_t n) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(n, 0, std::numeric_limits<std::int32_t>::max()));
}

// The records of PERSONAL.NDX as blocks with the number of records still unmatched.
std::unordered_map<std::int32_t, std::int32_t> PersonalBlocks(std::span<const std::uint8_t> bytes,
                                                              std::int64_t block_count) {
  std::unordered_map<std::int32_t, std::int32_t> blocks;
  platform::ByteReader in(bytes);
  while (in.remaining() >= kNdxRecordSize) {
    std::array<std::uint8_t, 4> mbf{};
    for (auto& b : mbf) b = in.U8();
    in.U8();
    auto number = NdxBlockNumber(mbf);
    // Turns the file's 1-based number into a 0-based block and counts it. Numbers beyond
    // MESSAGES.DAT are dropped, since no message could match them.
    if (number && *number - 1 < block_count) ++blocks[*number - 1];
  }
  return blocks;
}

// One NDX record and what its block holds.
struct ListedRecord {
  // The state decides what ReadNdxFiles does with a record: kUnreadable gives up the rest of its
  // file, kBad costs one record, kHeaderOnly is passed over and kMessage is stored. kUnread must
  // be gone by then, which LookUpHeaders sees to.
  enum Header : std::uint8_t { kUnread, kUnreadable, kBad, kHeaderOnly, kMessage };
  std::int32_t block = -1;  ///< 0-based; -1 when the record names no block
  std::int32_t number = 0;
  Header header = kUnread;
};

// Appends the records of one NDX file.
void ListRecords(std::span<const std::uint8_t> bytes, std::vector<ListedRecord>& out) {
  platform::ByteReader in(bytes);
  // An incomplete record at the end is dropped: 12 bytes give two records.
  const std::size_t count = bytes.size() / kNdxRecordSize;
  out.reserve(out.size() + count);
  for (std::size_t r = 0; r < count; ++r) {
    std::array<std::uint8_t, 4> mbf{};
    for (auto& b : mbf) b = in.U8();
    in.U8();
    ListedRecord rec;
    if (const auto number = NdxBlockNumber(mbf)) rec.block = *number - 1;
    // Marked at once, because LookUpHeaders uses the block of each unread record as an array
    // position and -1 would fall outside.
    if (rec.block < 0) rec.header = ListedRecord::kUnreadable;
    out.push_back(rec);
  }
}

// Reads the header block of every record. The blocks are visited in ascending order,
// whatever order the files list them in, so MESSAGES.DAT is read once from start to end
// even when the conferences are mixed through it; a block listed twice is read once.
void LookUpHeaders(std::vector<ListedRecord>& records, QwkBlockSource& blocks) {
  // The records in block order, by counting: a block beyond the file cannot be read.
  const std::int64_t block_count = blocks.BlockCount();
  // A counting sort. Counts are kept one place higher, so the running sum turns `first[b]` into
  // the start of block b's records. For blocks 3, 1, 3 the starts are 0 for block 1 and 1 for
  // block 3, and the order becomes records 1, 0, 2.
  std::vector<std::uint32_t> first(static_cast<std::size_t>(block_count) + 1, 0);
  for (ListedRecord& rec : records) {
    if (rec.header != ListedRecord::kUnread) continue;
    if (rec.block >= block_count) {
      rec.header = ListedRecord::kUnreadable;
      continue;
    }
    ++first[static_cast<std::size_t>(rec.block) + 1];
  }
  for (std::size_t b = 1; b < first.size(); ++b) first[b] += first[b - 1];
  std::vector<std::uint32_t> order(first.back());
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].header == ListedRecord::kUnread) {
      // Raising the start after each use places records of the same block side by side, which the
      // loop below needs to spot repeats.
      order[first[static_cast<std::size_t>(records[i].block)]++] = static_cast<std::uint32_t>(i);
    }
  }
  Block block{};
  const ListedRecord* last = nullptr;
  for (const std::uint32_t i : order) {
    ListedRecord& rec = records[i];
    // Repeats copy the earlier result, including a failure, and do not touch the file.
    if (last != nullptr && last->block == rec.block) {
      rec.header = last->header;
      rec.number = last->number;
      continue;
    }
    // A block that cannot be read and a stop block are treated alike: neither can hold a header.
    if (!blocks.Read(rec.block, block) || IsStopBlock(block)) {
      rec.header = ListedRecord::kUnreadable;
    } else {
      const HeaderFacts facts = FactsOf(block);
      rec.number = facts.number;
      // Tested before the message number, so a header without text is not counted as bad even if
      // its number is 0.
      if (facts.blocks == 1) {
        rec.header = ListedRecord::kHeaderOnly;
      } else if (facts.number <= 0 || facts.blocks == 0) {
        rec.header = ListedRecord::kBad;
      } else {
        rec.header = ListedRecord::kMessage;
      }
    }
    last = &rec;
  }
}

std::string ErrnoText(std::string_view what, const fs::path& file) {
  return std::string(what) + " " + file.filename().string() + ": " + std::strerror(errno);
}

// The conference NDX files of the work directory: names that are numbers.
struct NdxName {
  fs::path path;
  std::int16_t conference = 0;
};

std::vector<NdxName> ConferenceNdxFiles(const fs::path& dir) {
  std::vector<NdxName> out;
  for (const platform::DirEntry& e : platform::FindFiles(dir, "*.NDX")) {
    const platform::PathParts parts = platform::SplitPath(e.name);
    // Five digits at most keep std::stol from overflowing. The digit test also leaves out
    // PERSONAL.NDX, which ImportQwkIndex reads on its own.
    if (parts.name.empty() || parts.name.size() > 5 ||
        !std::all_of(parts.name.begin(), parts.name.end(),
                     [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    const long value = std::stol(parts.name);
    if (value > 0xFFFF) continue;
    // Uses the same 16-bit form as ConferenceNumber, so 40000.NDX belongs to the conference that
    // CONTROL.DAT lists as 40000.
    out.push_back({dir / e.name, static_cast<std::int16_t>(value)});
  }
  return out;
}

}  // namespace

ReplyFieldLimits QwkReplyFieldLimits(bool long_qwk_limits) {
  return long_qwk_limits ? kDefaultReplyFieldLimits : store::kQwkReplyLimits;
}

QwkControl ParseControlDat(std::span<const std::uint8_t> bytes, const QwkControlOptions& options) {
  platform::ByteReader in(bytes);
  // The reader is asked for a byte only while one remains; -1 then ends the text for TextLines.
  auto next = [&in]() -> int { return in.remaining() > 0 ? in.U8() : -1; };
  TextLines<decltype(next)> lines(next);
  return ParseControlLines(lines, options);
}

// Gives nothing when the file is not found or cannot be opened. An empty file is different: it
// gives a result whose faults say that it is empty.
std::optional<QwkControl> ReadControlDat(const fs::path& work_dir,
                                         const QwkControlOptions& options) {
  auto path = platform::FindNoCase(DirOf(work_dir), kControlDatName);
  if (!path) return std::nullopt;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path->c_str(), "rb"), &std::fclose);
  if (!f) return std::nullopt;
  std::FILE* file = f.get();
  auto next = [file]() -> int {
    const int c = std::getc(file);
    return c == EOF ? -1 : c;
  };
  TextLines<decltype(next)> lines(next);
  return ParseControlLines(lines, options);
}

// Fills the table and the counters from the parsed conferences. Both are created or neither is: if
// one fails, both are freed and the error code is returned.
int BuildConferenceTable(const QwkControl& control, store::ConferenceTable& table,
                         store::ConfCounters& counters) {
  const auto count = static_cast<std::int32_t>(control.conferences.size());
  int code = table.Create(count);
  if (code == platform::kArrayOk) code = counters.Create(count);
  if (code != platform::kArrayOk) {
    table.Free();
    counters.Free();
    return code;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    const store::ConferenceRec& rec = control.conferences[static_cast<std::size_t>(i)];
    table.Put(i, rec);
    // Ties the slot named in the record to its conference number, so counter and record refer to
    // each other.
    counters.SetSlot(rec.CounterSlot, rec.ConfNumber);
  }
  return platform::kArrayOk;
}

// Decodes a four-byte Microsoft Binary Format number with the exponent in the last byte; an
// exponent of 0 means zero. The bytes 00 00 20 84 give the mantissa 0xA00000, or 10,485,760, times
// 2 to the power 132 - 152, which is 10.
double MbfValue(std::span<const std::uint8_t, 4> bytes) {
  if (bytes[3] == 0) return 0.0;
  // The top mantissa bit is not stored; its place holds the sign. So it is set here and looked at
  // again for the result.
  const std::uint32_t mantissa = (std::uint32_t{bytes[2]} | 0x80u) << 16 |
                                 std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[0]};
  // 0.1mmm... (24 bits) times 2 to the power exponent - 128.
  const double value = std::ldexp(static_cast<double>(mantissa), int{bytes[3]} - 152);
  return (bytes[2] & 0x80) != 0 ? -value : value;
}

std::optional<std::int32_t> NdxBlockNumber(std::span<const std::uint8_t, 4> bytes) {
  const double value = MbfValue(bytes);
  // Refuses zero, negatives and fractions below 1, and also values from 2 to the power 31 on, for
  // which the cast would be undefined. A fraction above 1 is cut off.
  if (!(value >= 1.0) || value >= 2147483648.0) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::int64_t QwkMemoryBlocks::BlockCount() const {
  // The division leaves out an incomplete block at the end, so Read cannot be led past the data.
  return static_cast<std::int64_t>(bytes_.size() / store::kQwkBlockSize);
}

bool QwkMemoryBlocks::Read(std::int64_t block, std::span<std::uint8_t, store::kQwkBlockSize> out) {
  if (block < 0 || block >= BlockCount()) return false;
  auto from =
      bytes_.subspan(static_cast<std::size_t>(block) * store::kQwkBlockSize, store::kQwkBlockSize);
  std::copy(from.begin(), from.end(), out.begin());
  return true;
}

QwkFileBlocks::QwkFileBlocks(const fs::path& file) {
  fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return;
  struct stat st {};
  // The size of a pipe or device says nothing about its blocks, so such files are refused. Setting
  // the descriptor to -1 keeps the destructor from closing it twice.
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  blocks_ = st.st_size / static_cast<std::int64_t>(store::kQwkBlockSize);
}

QwkFileBlocks::~QwkFileBlocks() {
  if (fd_ >= 0) ::close(fd_);
}

bool QwkFileBlocks::Read(std::int64_t block, std::span<std::uint8_t, store::kQwkBlockSize> out) {
  if (fd_ < 0 || block < 0 || block >= blocks_) return false;
  // The new window starts at the wanted block, which suits ascending reads. For a file of 1000
  // blocks read from block 1, the windows are 1 to 512 and 513 to 999; going back before the
  // window loads it anew.
  if (block < window_first_ || block >= window_first_ + window_blocks_) {
    const std::int64_t want = std::min(kWindowBlocks, blocks_ - block);
    window_.resize(static_cast<std::size_t>(want) * store::kQwkBlockSize);
    std::size_t got = 0;
    // pread may deliver less than was asked for, so reading goes on until the window is full, the
    // file ends or an error other than an interruption occurs.
    while (got < window_.size()) {
      const ssize_t n = ::pread(fd_, window_.data() + got, window_.size() - got,
                                static_cast<off_t>(block * store::kQwkBlockSize + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    window_first_ = block;
    // Counts whole blocks that really arrived. One is enough, since the wanted block is the first
    // in the window.
    window_blocks_ = static_cast<std::int64_t>(got / store::kQwkBlockSize);
    if (window_blocks_ == 0) return false;
  }
  const auto at = static_cast<std::size_t>(block - window_first_) * store::kQwkBlockSize;
  std::copy_n(window_.begin() + static_cast<std::ptrdiff_t>(at), store::kQwkBlockSize, out.begin());
  return true;
}

// Joins the records of all files in one list, so their headers can be looked up in block order,
// then walks the files in their given order to store the entries. The message order therefore
// follows the NDX files, not MESSAGES.DAT.
QwkIndexBuild ReadNdxFiles(std::span<const NdxFile> files, std::span<const std::uint8_t> personal,
                           QwkBlockSource& blocks, store::MessageIndex& index) {
  QwkIndexBuild result;
  const std::int64_t block_count = blocks.BlockCount();
  std::vector<ListedRecord> records;
  for (const NdxFile& f : files) ListRecords(f.records, records);
  // Every message takes at least one block after the banner.
  const std::int64_t room = std::min(static_cast<std::int64_t>(records.size()),
                                     std::max<std::int64_t>(block_count - 1, 0));
  // Created for the largest possible number and cut down to the stored entries at the end.
  result.code = index.Create(static_cast<std::int32_t>(room));
  if (result.code != platform::kArrayOk) {
    result.failure = std::string(platform::ArrayErrorText(result.code));
    return result;
  }
  auto unmatched = PersonalBlocks(personal, block_count);
  // Must run before the loop below, which acts on the header states set here.
  LookUpHeaders(records, blocks);

  std::int64_t bad = 0;
  std::int32_t stored = 0;
  std::size_t next = 0;
  // A block listed again (in the same file or another) is the message already listed.
  std::vector<bool> listed(static_cast<std::size_t>(std::max<std::int64_t>(block_count, 0)));
  for (const NdxFile& f : files) {
    const std::size_t count = f.records.size() / kNdxRecordSize;
    // `records` holds the files one after another, so `first` and `next` bound the part that came
    // from this file.
    const std::size_t first = next;
    next += count;
    for (std::size_t r = first; r < next; ++r) {
      const ListedRecord& rec = records[r];
      if (rec.header == ListedRecord::kUnreadable) {
        // In a file of ten records whose fourth is unreadable, 10 - 3 = 7 count as bad. The next
        // file is still read from its own start.
        bad += static_cast<std::int64_t>(next - r);  // this record and the rest of the file
        break;
      }
      if (rec.header == ListedRecord::kHeaderOnly) continue;  // a vote or the like: no message
      // Once the index is full, further messages count as bad, because an entry beyond `room`
      // would have no place.
      if (rec.header == ListedRecord::kBad || stored >= room) {
        ++bad;
        continue;
      }
      const auto at = static_cast<std::size_t>(rec.block);
      if (at < listed.size()) {
        // A repeat is passed over without counting as bad, so the first file that lists a block
        // decides the conference.
        if (listed[at]) continue;
        listed[at] = true;
      }
      store::IndexEntry entry;
      entry.Conference = f.conference;
      // Index numbers have 16 bits, so a message number of 70000 is kept as 4464.
      entry.MsgNumber = static_cast<std::uint16_t>(rec.number);
      // A match with PERSONAL.NDX uses up one of its records and marks the message as addressed to
      // the user.
      if (auto it = unmatched.find(rec.block); it != unmatched.end() && it->second > 0) {
        --it->second;
        entry.MailKind = store::kMailKindDirect;
      }
      entry.BundlePos = rec.block;
      // Entries are numbered from 1, hence the increment before use.
      index.Put(++stored, entry);
    }
  }
  index.Resize(stored);
  result.good = stored;
  result.bad = ClampCount(bad);
  return result;
}

// Builds the index from MESSAGES.DAT alone by stepping from header to header. The number of
// messages is known only at the end, so the entries go to a work file first and are read back once
// the index has its size. The work file is removed on success and on each failure after its
// creation.
QwkIndexBuild ScanMessages(QwkBlockSource& blocks, std::string_view user_name_upper,
                           const fs::path& work_file, store::MessageIndex& index) {
  QwkIndexBuild result;
  index.Free();
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(work_file.c_str(), "wb"),
                                                      &std::fclose);
  if (!out) {
    result.failure = ErrnoText("Cannot create", work_file);
    return result;
  }
  // Records gather in a buffer written out when full.
  std::vector<std::uint8_t> pending(kScanRecordSize * 4096);
  std::size_t used = 0;
  bool write_failed = false;
  // Notes a failed write instead of stopping; the result is judged once, after the file is closed.
  auto flush = [&]() {
    if (used > 0 && std::fwrite(pending.data(), 1, used, out.get()) != used) write_failed = true;
    used = 0;
  };

  // The limit keeps block numbers within the 32-bit field of the work record and the index.
  const std::int64_t last =
      std::min<std::int64_t>(blocks.BlockCount(), std::numeric_limits<std::int32_t>::max());
  std::int64_t good = 0;
  std::int64_t bad = 0;
  Block block{};
  // Block 0 is the banner, so the first header can stand in block 1.
  std::int64_t at = 1;
  while (at < last && blocks.Read(at, block) && !store::IsQwkEndBlock(block)) {
    const HeaderFacts facts = FactsOf(block);
    // A count of 0 is no header; a count of 1 is a header without text (a vote, a poll):
    // neither is a message.
    if (facts.blocks <= 1) {
      // Moves on by one block, so after a damaged count the scan feels its way forward until a
      // usable header turns up.
      ++at;
      continue;
    }
    if (facts.number <= 0) {
      // The number is unusable but the block count is not, so the message is counted as bad and
      // stepped over whole.
      ++bad;
    } else {
      // uint16 number, int16 conference, char kind, int32 block; little-endian.
      const auto number = static_cast<std::uint16_t>(facts.number);
      const auto conference = static_cast<std::uint16_t>(facts.conference);
      const auto block_number = static_cast<std::uint32_t>(at);
      std::uint8_t* rec = pending.data() + used;
      rec[0] = static_cast<std::uint8_t>(number);
      rec[1] = static_cast<std::uint8_t>(number >> 8);
      rec[2] = static_cast<std::uint8_t>(conference);
      rec[3] = static_cast<std::uint8_t>(conference >> 8);
      rec[4] = static_cast<std::uint8_t>(
          IsUserName(facts.to, user_name_upper) ? store::kMailKindDirect : store::kMailKindOther);
      // Lowest byte first: block 300, or 0x12C, is written as 2C 01 00 00.
      for (int k = 0; k < 4; ++k) rec[5 + k] = static_cast<std::uint8_t>(block_number >> (8 * k));
      used += kScanRecordSize;
      ++good;
      // The buffer holds a whole number of records, so `used` meets its size exactly and no record
      // is split.
      if (used == pending.size()) flush();
    }
    // The count includes the header block: a header in block 1 with a count of 5 is followed by
    // the next one in block 6.
    at += facts.blocks;
  }
  flush();
  // Closed by hand because buffered data may fail to reach the disk only now, and the smart
  // pointer would lose that result.
  const bool close_failed = std::fclose(out.release()) != 0;
  if (write_failed || close_failed) {
    result.failure = ErrnoText("Cannot write", work_file);
    std::remove(work_file.c_str());
    return result;
  }
  result.bad = ClampCount(bad);

  // The index is made once the count is known, from the work file.
  result.code = index.Create(ClampCount(good));
  if (result.code != platform::kArrayOk) {
    result.failure = std::string(platform::ArrayErrorText(result.code));
    std::remove(work_file.c_str());
    return result;
  }
  std::int32_t stored = 0;
  if (std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(work_file.c_str(), "rb"),
                                                         &std::fclose);
      in) {
    std::vector<std::uint8_t> chunk(kScanRecordSize * 4096);
    std::size_t got = 0;
    while (stored < index.MsgCount() &&
           (got = std::fread(chunk.data(), 1, chunk.size(), in.get())) >= kScanRecordSize) {
      platform::ByteReader r(std::span<const std::uint8_t>(chunk.data(), got));
      while (r.remaining() >= kScanRecordSize && stored < index.MsgCount()) {
        store::IndexEntry entry;
        // The fields must be read in the order in which they were written above: number,
        // conference, kind, block.
        entry.MsgNumber = r.U16();
        entry.Conference = r.I16();
        entry.MailKind = static_cast<char>(r.U8());
        entry.BundlePos = r.I32();
        index.Put(++stored, entry);
      }
    }
  }
  std::remove(work_file.c_str());
  // If the work file could not be read back in full, the index shrinks to the entries that came
  // through.
  if (stored < index.MsgCount()) index.Resize(stored);
  result.good = stored;
  return result;
}

// Tries the sources from best to simplest and reports which one gave the index. The index is
// emptied first, so a packet without a usable source ends with a total of 0. Totals and counters
// are taken last, from whichever index remains.
QwkIndexReport ImportQwkIndex(const fs::path& work_dir, store::MessageBundle& bundle,
                              const QwkIndexOptions& options, store::MessageIndex& index,
                              store::ConfCounters& counters) {
  QwkIndexReport report;
  const fs::path dir = DirOf(work_dir);
  index.Free();
  if (store::MailFdxExists(dir)) {
    if (store::LoadMailFdx(dir, store::BundleFamily::kQwk, 0, index) == platform::kArrayOk) {
      report.source = QwkIndexSource::kMailFdx;
    } else {
      // A damaged MAIL.FDX costs the marks, not the messages.
      report.mail_fdx_rejected = true;
      index.Free();
    }
  }

  std::optional<fs::path> bundle_file;
  // Skipped when MAIL.FDX has given an index, or when there is no open message file for one to
  // refer to.
  if (report.source == QwkIndexSource::kNone && bundle.is_open()) {
    bundle_file = platform::FindNoCase(dir, store::kQwkBundleName);
  }
  if (bundle_file) {
    QwkFileBlocks blocks(*bundle_file);
    const fs::path work_file = dir / kScanWorkFileName;
    // With the scan option the list stays empty, which leads straight to the scan below.
    const std::vector<NdxName> ndx_names =
        options.scan_qwk ? std::vector<NdxName>{} : ConferenceNdxFiles(dir);
    if (blocks.is_open() && !ndx_names.empty()) {
      // No file may list more records than MESSAGES.DAT has blocks; what lies beyond is
      // not read and counts as bad.
      std::int64_t budget = blocks.BlockCount() * static_cast<std::int64_t>(kNdxRecordSize);
      std::int64_t unread = 0;
      std::vector<CappedFile> contents;
      std::vector<NdxFile> files;
      contents.reserve(ndx_names.size());
      for (const NdxName& name : ndx_names) {
        CappedFile file = ReadCapped(name.path, budget);
        // Lowered by the bytes really read, so later files get what remains, down to nothing.
        budget -= static_cast<std::int64_t>(file.bytes.size());
        unread += (file.size - static_cast<std::int64_t>(file.bytes.size())) /
                  static_cast<std::int64_t>(kNdxRecordSize);
        contents.push_back(std::move(file));
        files.push_back({name.conference, contents.back().bytes});
      }
      CappedFile personal;
      if (auto path = platform::FindNoCase(dir, kPersonalNdxName)) {
        // PERSONAL.NDX repeats messages listed elsewhere, so it has a ceiling of its own and takes
        // nothing from the shared budget.
        personal =
            ReadCapped(*path, blocks.BlockCount() * static_cast<std::int64_t>(kNdxRecordSize));
      }
      QwkIndexBuild from_ndx = ReadNdxFiles(files, personal.bytes, blocks, index);
      // Records left unread because of the budget count as bad, which also brings on the scan
      // below.
      from_ndx.bad = ClampCount(std::int64_t{from_ndx.bad} + unread);
      report.source = QwkIndexSource::kNdxFiles;
      report.bad = from_ndx.bad;
      report.failure = from_ndx.failure;
      if (from_ndx.bad > 0 || from_ndx.good == 0) {
        // The index files miss messages: see whether MESSAGES.DAT itself has more.
        store::MessageIndex scanned;
        QwkIndexBuild from_scan = ScanMessages(blocks, options.user_name_upper, work_file, scanned);
        // The scan replaces the NDX result only if it finished and found strictly more messages.
        // On a tie the NDX index stays, with its order and its marks from PERSONAL.NDX.
        if (from_scan.failure.empty() && from_scan.good > from_ndx.good) {
          index = std::move(scanned);
          report.source = QwkIndexSource::kScan;
          report.bad = from_scan.bad;
          report.failure.clear();
          report.scanned_after_ndx = true;
        }
      }
    } else if (blocks.is_open()) {
      // Here the scan is the sole source, so it fills the caller's index directly and its failure
      // is reported.
      QwkIndexBuild from_scan = ScanMessages(blocks, options.user_name_upper, work_file, index);
      report.source = QwkIndexSource::kScan;
      report.bad = from_scan.bad;
      report.failure = from_scan.failure;
    }
  }

  report.total = index.MsgCount();
  report.message_base_missing = report.total == 0;
  // Run after the choice of source is settled, so the counters match the final index.
  report.any_read = store::Tally(index, counters).any_read;
  return report;
}

std::vector<std::string> QwkImportLogLines(const QwkIndexReport& report) {
  std::vector<std::string> lines;
  if (report.mail_fdx_rejected) lines.push_back("MAIL.FDX  : NOT READABLE, INDEX REBUILT");
  if (report.scanned_after_ndx)
    lines.push_back("NDX FILES : MISSING MESSAGES, MESSAGES.DAT SCANNED");
  if (!report.failure.empty()) lines.push_back("QWK INDEX : " + report.failure);
  lines.push_back("TOTAL MSGS: " + std::to_string(report.total));
  if (report.bad > 0) lines.push_back("BAD MSGS  : " + std::to_string(report.bad));
  return lines;
}

void ReportQwkImport(const QwkIndexReport& report, session::ActivityLog& log,
                     session::ReportView& view, const session::ReportSettings& settings,
                     std::string_view packet_name, std::string_view bbs_name) {
  // The log gets its lines for each import; the warning is shown only when messages were bad.
  for (const std::string& line : QwkImportLogLines(report)) log.Write(line);
  if (report.bad > 0) {
    session::ShowWarning(view, settings, session::problem::kBadQwkMessages, packet_name, bbs_name,
                         std::to_string(report.bad));
  }
}

// Writes the names of the bulletin files, one per line, and returns how many there are, or -1 when
// the list cannot be written. Without bulletins it returns 0 and leaves an existing list alone.
int BuildBulletinList(const fs::path& work_dir) {
  const fs::path dir = DirOf(work_dir);
  const std::vector<platform::DirEntry> files = platform::FindFiles(dir, kBulletinPattern);
  if (files.empty()) return 0;
  std::string text;
  for (const platform::DirEntry& e : files) text += e.name + "\n";
  // An existing list is replaced under the spelling it has on disk, so a second one differing only
  // in case does not appear beside it.
  const fs::path target =
      platform::FindNoCase(dir, kBulletinListName).value_or(dir / kBulletinListName);
  // Written under another name and renamed when complete, so a failed write leaves the old list
  // whole.
  const fs::path temp = dir / (std::string(kBulletinListName) + ".$$$");
  {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(temp.c_str(), "wb"),
                                                        &std::fclose);
    if (!out) return -1;
    const bool written = std::fwrite(text.data(), 1, text.size(), out.get()) == text.size();
    // The close comes first in the test, so the file is closed even when the write has already
    // failed.
    if (std::fclose(out.release()) != 0 || !written) {
      std::remove(temp.c_str());
      return -1;
    }
  }
  if (std::rename(temp.c_str(), target.c_str()) != 0) {
    std::remove(temp.c_str());
    return -1;
  }
  return static_cast<int>(files.size());
}

// Puts the faults in the order CONTROL.DAT, MESSAGES.DAT, index failure. At most one text about
// MESSAGES.DAT is added, the most basic one that applies. The text on unreadable headers is left
// out when a failure already explains the empty index.
std::vector<std::string> QwkPacketFaults(std::vector<std::string> control_faults,
                                         bool messages_dat_found, std::int64_t message_blocks,
                                         const QwkIndexReport& report) {
  std::vector<std::string> faults = std::move(control_faults);
  const std::string messages = "MESSAGES.DAT";
  if (!messages_dat_found) {
    faults.push_back(messages + " is missing: the packet holds no message text");
  } else if (message_blocks < 2) {
    faults.push_back(messages +
                     " holds no message: a banner block and 128-byte message blocks were "
                     "expected");
  } else if (report.total == 0 && report.failure.empty()) {
    // The banner is taken off the number: a file of 10 blocks is reported as having 9.
    faults.push_back(messages + " has " + std::to_string(message_blocks - 1) +
                     " blocks after its banner but no readable message header (a message "
                     "number and a block count were expected)");
  }
  if (!report.failure.empty()) faults.push_back(report.failure);
  return faults;
}

// Runs the import steps in the order their results are needed. Without CONTROL.DAT the conference
// table stays unfilled, but the index is still built, so the messages that are there can be
// counted.
QwkImport ImportQwkPacket(const fs::path& work_dir, store::MessageBundle& bundle,
                          const QwkImportOptions& options) {
  QwkImport result;
  result.control = ReadControlDat(work_dir, options.control);
  if (result.control) {
    BuildConferenceTable(*result.control, result.conferences, result.counters);
    // A QWKE door describes the conferences further in TOREADER.EXT.
    const ToReaderExt ext = ReadToReaderExt(work_dir.string());
    // Works on the conference table just built, so it has to come after BuildConferenceTable.
    ApplyAreaFlags(ext, result.conferences);
    result.alias = ext.alias;
    result.qwke = ext.present;
  }
  QwkIndexOptions index_options;
  index_options.scan_qwk = options.scan_qwk;
  // Without this name IsUserName matches nothing, and a scan marks no message as personal.
  if (result.control) index_options.user_name_upper = result.control->user_name_upper;
  result.report = ImportQwkIndex(work_dir, bundle, index_options, result.index, result.counters);
  // Long texts are kept only for blocks MESSAGES.DAT has.
  const std::int64_t blocks = bundle.Size() / static_cast<std::int64_t>(store::kQwkBlockSize);
  // The block count is the bound for the entries to keep, so an empty or missing message file
  // loads none.
  if (blocks > 0) result.long_headers = store::QwkLongHeaders::Load(work_dir, blocks);
  result.bulletins = BuildBulletinList(work_dir);
  return result;
}

}  // namespace poread::intake
