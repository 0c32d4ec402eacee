/*
 * Reads a packet's text control files into a store::PacketDescription and a conference list. Both
 * text formats are first split by TextLines; PcontrolReader then sends each line either to the
 * open FORUM block or to the packet-wide keywords, while ParseDoorId goes by line prefixes. Line
 * order matters in the first format: TOTALAREAS sets how many blocks are kept, and a block takes
 * its default moderator from the sysop name known when it closes. ParseDoorId resets some fields
 * that the keyword reader also fills, so the later of the two calls decides them. ReadWholeFile
 * supplies the bytes of the small side files, and PcrcMatches compares a stored check value with
 * the one computed from the control bytes.
 */
#include "intake/opp/packet_control.h"

#include <array>
#include <cctype>
#include <charconv>
#include <fstream>

#include "platform/data/byte_io.h"
#include "platform/data/crc.h"
#include "platform/os/dos_files.h"
#include "platform/text/text.h"

namespace poread::intake {

namespace {

// Bytes of a line beyond this count are dropped by TextLines; they do not spill over into a new
// line.
constexpr std::size_t kLineLimit = 255;
constexpr std::size_t kKeywordLimit = 51;

// The decimal value of a whole text, or nothing.
std::optional<long> WholeNumber(std::string_view text) {
  text = platform::TrimBlanksAndTabs(text);
  // std::from_chars accepts a minus sign but no plus sign, so a leading "+" has to go first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  long value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The ptr test demands that the whole text was used: "12" gives 12, while "12x", an empty text
  // and a number too large for long give nothing.
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// A limit: the number, held to 0..32767; 0 when it is not a number.
std::int32_t Limit(std::string_view text) {
  const auto value = WholeNumber(text);
  if (!value || *value < 0) return 0;
  // The cap keeps the value within a signed 16-bit range: "40000" becomes 32767.
  return static_cast<std::int32_t>(std::min<long>(*value, 32767));
}

// The comparison is exact, and SplitKeyword leaves the case of values alone. Whatever is not one
// of the two names, an empty value included, gives kPacketQwk.
std::uint8_t FormatCode(std::string_view value) {
  if (value == "OPP") return store::kPacketOpp;
  if (value == "MHS") return store::kPacketMhs;
  return store::kPacketQwk;
}

bool IsComment(std::string_view line) {
  // This test must stay first: line.front() needs a non-empty line. The marker below counts only
  // in the first column, so an indented ";" is read as a keyword.
  if (platform::TrimBlanksAndTabs(line).empty()) return true;
  const char c = line.front();
  return c == '!' || c == '#' || c == '$' || c == ':' || c == ';';
}

// The first word of a line (upper-cased, at most 51 characters) and the rest, trimmed.
struct KeywordLine {
  std::string keyword;
  std::string value;
};

// Only the keyword is upper-cased: "bbsname  My Board " gives "BBSNAME" and "My Board". A line of
// one word has an empty value.
KeywordLine SplitKeyword(std::string_view line) {
  const std::string_view trimmed = platform::TrimBlanksAndTabs(line);
  const auto end = trimmed.find_first_of(" \t");
  KeywordLine out;
  const std::string_view word = trimmed.substr(0, end);
  out.keyword = platform::Upper(word.substr(0, std::min(word.size(), kKeywordLimit)));
  if (end != std::string_view::npos)
    out.value = std::string(platform::TrimBlanksAndTabs(trimmed.substr(end)));
  return out;
}

// The conference block being read.
struct Block {
  store::ConferenceRec rec;
  std::string forum_title;  // the title of the FORUM line (tagged when asked)
  bool valid = true;        // its number is a conference number
};

// Reads one control file and is then spent, because Read moves result_ out. An engaged block_ is
// the whole parsing state: it means the lines belong to a conference. The description and the
// tagger are held by reference and must outlive the reader.
class PcontrolReader {
 public:
  PcontrolReader(store::PacketDescription& description, const TitleTagger& tag_title)
      : d_(description), tag_title_(tag_title) {}

  PcontrolResult Read(std::span<const std::uint8_t> bytes) {
    for (const std::string& line : TextLines(bytes)) {
      if (block_) {
        // When InBlock returns false the same line goes on to Keyword below. With "FORUM 1 A"
        // followed directly by "FORUM 2 B", the second line closes block 1 and then opens block 2.
        if (InBlock(line)) continue;
      }
      if (IsComment(line)) continue;
      const KeywordLine kl = SplitKeyword(line);
      // Stopping here skips setting `complete`, but the fields already written to the description
      // keep their new values.
      if (!Keyword(kl)) return std::move(result_);  // the table could not be made
    }
    // A file that ends inside a block still gets that block closed and, if it qualifies, stored.
    if (block_) {
      ++result_.unterminated_blocks;
      EndBlock();
    }
    result_.complete = true;
    return std::move(result_);
  }

 private:
  // Handles a line inside a block; false when the line ends the block and must be read
  // as an ordinary keyword line (a FORUM line without ENDFORUM before it).
  bool InBlock(const std::string& line) {
    if (IsComment(line)) return true;
    const KeywordLine kl = SplitKeyword(line);
    if (kl.keyword == "ENDFORUM") {
      EndBlock();
      return true;
    }
    if (kl.keyword == "FORUM") {
      ++result_.unterminated_blocks;
      EndBlock();
      return false;
    }
    store::ConferenceRec& rec = block_->rec;
    if (kl.keyword == "NETWORK") {
      rec.NetDomain = platform::Cut(kl.value, store::kConfNetDomainCapacity);
    } else if (kl.keyword == "ECHOTAG") {
      rec.EchoTag = platform::Cut(kl.value, store::kConfEchoTagCapacity);
      // The tag is cut or padded to exactly 18 characters, so the title text starts after 21: "(",
      // the tag and ") ". Building on forum_title instead of rec.Title lets a second ECHOTAG line
      // replace the first tag rather than stack on it.
      std::string tag = platform::Cut(rec.EchoTag, 18);
      tag.resize(18, ' ');
      rec.Title = platform::Cut("(" + tag + ") " + block_->forum_title, store::kConfTitleCapacity);
    } else if (kl.keyword == "MODERATOR") {
      rec.Moderator = platform::Cut(kl.value, store::kConfModeratorCapacity);
      // Set even for an empty value, so a bare MODERATOR line leaves the moderator empty instead
      // of falling back to the sysop.
      moderator_given_ = true;
    } else if (kl.keyword == "ATTRIBUTE") {
      for (const std::string& word : platform::SplitAtBlanksAndTabs(platform::Upper(kl.value))) {
        Attribute(word);
      }
    }
    // Other keywords inside a block are passed over and not counted as unknown. A SYSOP line
    // placed here, for example, does not change the description.
    return true;
  }

  // Flags are OR-ed in, so several words or several ATTRIBUTE lines add up; READONLY sets the same
  // bits as PRIVATE and PUBLIC together. FAX and NET also write to the description, which has one
  // field for each, so the last block naming them wins. Unknown words do nothing.
  void Attribute(const std::string& word) {
    store::ConferenceRec& rec = block_->rec;
    if (word == "INTERNET") {
      rec.PF |= store::pfInternet;
    } else if (word == "USENET") {
      rec.PF |= store::pfUsenet;
    } else if (word == "SELECTED") {
      rec.DoorSelected = 1;
    } else if (word == "FAX") {
      d_.FaxConference = rec.ConfNumber;
    } else if (word == "NET") {
      d_.NetmailConference = rec.ConfNumber;
      rec.PacketAttr |= 1;
    } else if (word == "ECHO") {
      rec.PacketAttr |= 32;
    } else if (word == "PRIVATE") {
      rec.PacketAttr |= 4;
    } else if (word == "PUBLIC") {
      rec.PacketAttr |= 8;
    } else if (word == "READONLY") {
      rec.PacketAttr |= 8 | 4;
    } else if (word == "USEALIAS") {
      rec.PA |= store::paAlias;
    } else if (word == "USEREAL") {
      rec.PA |= store::paLoginName;
    } else if (word == "ANONYMOUS") {
      rec.PA |= store::paEditable;
    }
  }

  void StartBlock(const std::string& value) {
    Block block;
    const auto end = value.find_first_of(" \t");
    const std::string_view number_text = std::string_view(value).substr(0, end);
    // A number that is not a number counts as 0; one outside the 16-bit conference range
    // cannot be stored, so its block is read and passed over.
    const auto number = WholeNumber(number_text);
    if (number && (*number < 0 || *number > 32767)) block.valid = false;
    block.rec.ConfNumber = static_cast<std::int16_t>(number && block.valid ? *number : 0);
    // value.substr makes a temporary string that lives only until the end of this declaration,
    // long enough for title to copy from it. Keeping the trimmed view in a variable of its own
    // would leave it dangling.
    std::string title(end == std::string::npos ? std::string_view()
                                               : platform::TrimBlanksAndTabs(value.substr(end)));
    title = platform::Cut(title, store::kConfTitleCapacity);
    // Tagging lengthens the title, hence the second cut. Without a tagger the title stays as
    // given.
    if (tag_title_) title = platform::Cut(tag_title_(title), store::kConfTitleCapacity);
    block.forum_title = title;
    block.rec.Title = title;
    block_ = std::move(block);
    moderator_given_ = false;
  }

  void EndBlock() {
    // The block is taken out and block_ cleared before the checks, so the early return also leaves
    // no block open.
    Block block = std::move(*block_);
    block_.reset();
    const auto position = static_cast<std::int32_t>(result_.conferences.size());
    // With TOTALAREAS 2 the third good block finds position 2 and is dropped. A dropped block uses
    // up no position, so the counter slots of the kept ones have no gaps.
    if (!block.valid || result_.total_areas < 0 || position >= result_.total_areas) {
      ++result_.dropped_blocks;
      return;
    }
    store::ConferenceRec& rec = block.rec;
    // The sysop name is used as it stands now, so a SYSOP line serves only the blocks that close
    // after it.
    if (!moderator_given_)
      rec.Moderator = platform::Cut(d_.SysopName, store::kConfModeratorCapacity);
    rec.AN = static_cast<std::uint16_t>(rec.AN | rec.PacketAttr);
    // Slots start at 2: the first conference kept gets 2, the next 3.
    rec.CounterSlot = static_cast<std::int16_t>(position + 2);
    result_.conferences.push_back(std::move(rec));
  }

  // Returns false when reading must stop.
  bool Keyword(const KeywordLine& kl) {
    const std::string& k = kl.keyword;
    const std::string& v = kl.value;
    if (k == "FORWARD") {
      // The value must be exactly "YES" or "TRUE" in capitals; anything else switches the
      // permission off. OFFLINECFG follows the same rule.
      d_.ForwardingAllowed = v == "YES" || v == "TRUE";
    } else if (k == "SYSOP") {
      d_.SysopName = platform::Cut(v, store::kSysopNameCapacity);
    } else if (k == "USERNAME") {
      d_.UserName = platform::Cut(v, store::kUserNameCapacity);
      // Derived from the name after cutting, so both forms hold the same characters.
      d_.UserNameUpper = platform::Upper(d_.UserName);
    } else if (k == "ALIAS") {
      d_.Alias = platform::Cut(v, store::kAliasCapacity);
    } else if (k == "PACKETID") {
      d_.PacketId = platform::Cut(v, store::kPacketIdCapacity);
    } else if (k == "BBSNAME") {
      d_.BbsName = platform::Cut(v, store::kBbsNameCapacity);
    } else if (k == "BBSPHONE") {
      d_.BbsPhone = platform::Cut(v, store::kBbsPhoneCapacity);
    } else if (k == "BBSLOCATION") {
      d_.BbsLocation = platform::Cut(v, store::kBbsLocationCapacity);
    } else if (k == "BBSVERSION") {
      d_.BbsVersion = platform::Cut(v, store::kBbsVersionCapacity);
    } else if (k == "BBSID") {
      d_.BbsId = platform::Cut(v, store::kBbsIdCapacity);
    } else if (k == "DOORVERSION") {
      d_.DoorVersion = platform::Cut(v, store::kDoorVersionCapacity);
    } else if (k == "DOORID") {
      d_.DoorId = platform::Cut(v, store::kDoorIdCapacity);
    } else if (k == "ADDRESS") {
      d_.Address = store::ParseNetAddress(v);
    } else if (k == "ALTADDRESS") {
      // Addresses beyond the maximum are ignored without being counted; AUTOBULLETIN does the same
      // with names.
      if (d_.AltAddresses.size() < store::kMaxAltAddresses) {
        d_.AltAddresses.push_back(store::ParseNetAddress(v));
      }
    } else if (k == "TIMEZONE") {
      d_.TimeZone = platform::Cut(v, store::kTimeZoneCapacity);
    } else if (k == "OFFLINECFG") {
      d_.OfflineConfigAllowed = v == "YES" || v == "TRUE";
    } else if (k == "AUTOBULLETIN") {
      if (d_.AutoBulletins.size() < store::kMaxAutoBulletins) {
        d_.AutoBulletins.push_back(platform::Cut(v, store::kAutoBulletinCapacity));
      }
    } else if (k == "REPFORMAT") {
      d_.ReplyFormat = FormatCode(v);
    } else if (k == "PKTFORMAT") {
      d_.PacketType = FormatCode(v);
    } else if (k == "PFILELIMITS") {
      const auto words = platform::SplitAtBlanksAndTabs(v);
      // "500 200" sets 500 for uploads and 200 for file requests. A missing word sets its limit to
      // 0 rather than keeping the earlier one.
      d_.UploadLimit = words.size() > 0 ? Limit(words[0]) : 0;
      d_.FileRequestLimit = words.size() > 1 ? Limit(words[1]) : 0;
    } else if (k == "TOTALAREAS") {
      // The table is made for the conferences the file holds, never more than it claims;
      // a claim no table can have stops the reading.
      const auto value = WholeNumber(v);
      // A value that is not a number counts as 0 areas, and then every following block is dropped.
      const long areas = value.value_or(0);
      if (areas < 0 || areas > store::kMaxConferences) return false;
      result_.total_areas = static_cast<std::int32_t>(areas);
      // A repeated TOTALAREAS starts the table over: conferences stored before it are discarded
      // and positions begin at 0 again.
      result_.conferences.clear();
    } else if (k == "FORUM") {
      StartBlock(v);
    } else {
      ++result_.unknown_keywords;
    }
    return true;
  }

  store::PacketDescription& d_;
  const TitleTagger& tag_title_;
  PcontrolResult result_;
  std::optional<Block> block_;
  bool moderator_given_ = false;
};

// The text after the first "=" of a line, leading blanks removed; nothing without "=".
std::optional<std::string> ValueAfterEquals(std::string_view line) {
  const auto eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  // "A=B=C" gives "B=C". A line ending in "=" gives an empty text, not nothing, so callers that
  // only test for a value overwrite their default with it.
  return std::string(platform::TrimBlanksLeft(line.substr(eq + 1)));
}

// The number in the 5 characters after `word` in `line`, when the line holds the word.
std::optional<std::int32_t> LimitAfter(std::string_view line, std::string_view word) {
  const auto pos = line.find(word);
  if (pos == std::string_view::npos) return std::nullopt;
  std::string_view digits = line.substr(pos + word.size());
  digits = digits.substr(0, std::min<std::size_t>(digits.size(), 5));
  // Separators such as "=" or blanks may stand before the number.
  const auto start = digits.find_first_of("0123456789");
  // The word without digits after it means a limit of 0, whereas a line without the word returns
  // nothing and leaves the caller's limit alone.
  if (start == std::string_view::npos) return 0;
  digits = digits.substr(start);
  const auto end = digits.find_first_not_of("0123456789");
  return Limit(digits.substr(0, end));
}

}  // namespace

std::uint32_t PcontrolCrc(std::span<const std::uint8_t> bytes) {
  return platform::Crc32Register(bytes);
}

std::vector<std::string> TextLines(std::span<const std::uint8_t> bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool pending = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t b = bytes[i];
    // 0x1A is the DOS end-of-text mark. Whatever follows it is ignored, but an unfinished line
    // before it is still delivered.
    if (b == 0x1A) break;
    if (b == '\r' || b == '\n') {
      lines.push_back(std::move(line));
      // A moved-from string has no specified content, so it must be cleared before reuse.
      line.clear();
      pending = false;
      // CR LF counts as one line end, while a lone CR or LF also ends a line. "A\r\n\r\nB" gives
      // "A", an empty line and "B".
      if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      continue;
    }
    pending = true;
    if (line.size() < kLineLimit) line.push_back(static_cast<char>(b));
  }
  // Text that ends with a line end adds no extra empty line.
  if (pending) lines.push_back(std::move(line));
  return lines;
}

PcontrolResult ParsePcontrol(std::span<const std::uint8_t> bytes,
                             store::PacketDescription& description, const TitleTagger& tag_title) {
  PcontrolReader reader(description, tag_title);
  return reader.Read(bytes);
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& dir,
                                                       std::string_view name, std::uint64_t limit) {
  const auto path = platform::FindNoCase(dir.empty() ? std::filesystem::path(".") : dir, name);
  if (!path) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::array<char, 65536> chunk;
  while (in && bytes.size() < limit) {
    // Each read asks for no more than is left up to the limit, so a longer file comes back cut to
    // its first `limit` bytes and not as a failure.
    in.read(chunk.data(), static_cast<std::streamsize>(
                              std::min<std::uint64_t>(chunk.size(), limit - bytes.size())));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
  }
  // Reaching the end of the file sets the eof and fail bits as a matter of course, so only bad()
  // tells a real read error.
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool PcrcMatches(const std::filesystem::path& work_dir, std::span<const std::uint8_t> pcontrol) {
  const auto pcrc = ReadWholeFile(work_dir, kPcrcName, 4);
  if (!pcrc) {
    // Absent: nothing to check against. Present but unreadable: no match.
    return !platform::FindNoCase(work_dir.empty() ? std::filesystem::path(".") : work_dir,
                                 kPcrcName);
  }
  platform::ByteReader reader(*pcrc);
  const std::uint32_t stored = reader.U32();
  // ok() has to be asked after U32: a file with fewer than four bytes then counts as a mismatch.
  return reader.ok() && stored == PcontrolCrc(pcontrol);
}

void ParseDoorId(std::span<const std::uint8_t> bytes, store::PacketDescription& description) {
  // These defaults are set before any line is read, so nothing from an earlier packet stays in
  // them. The two limits and OfflineConfigAllowed are not reset and keep their values unless a
  // line changes them.
  description.MixedCase = false;
  description.ControlTypes.clear();
  description.DoorId = "UNKNOWN";
  description.DoorVersion = "UNKNOWN";
  description.BbsId = "UNKNOWN";
  for (const std::string& line : TextLines(bytes)) {
    const std::string_view l = line;
    if (l.starts_with("CONTROLTYPE")) {
      // One line can do two jobs: "CONTROLTYPE = CP_FREQ=250" sets the file-request limit to 250
      // and also adds "CP_FREQ=250", cut to capacity, to the control types.
      if (const auto n = LimitAfter(l, "CP_FREQ")) description.FileRequestLimit = *n;
      if (const auto n = LimitAfter(l, "CP_FUPLOAD")) description.UploadLimit = *n;
      const auto v = ValueAfterEquals(l);
      const std::string_view type = v ? platform::TrimBlanksAndTabs(*v) : std::string_view();
      if (!type.empty() && description.ControlTypes.size() < store::kMaxControlTypes) {
        description.ControlTypes.push_back(platform::Cut(type, store::kControlTypeCapacity));
      }
    } else if (l.starts_with("MIXEDCASE")) {
      const auto v = ValueAfterEquals(l);
      description.MixedCase = v && platform::EqualNoCase(platform::TrimBlanksAndTabs(*v), "YES");
    } else if (l.starts_with("DOOR")) {
      // Without "=" the line leaves "UNKNOWN" in place. The search below covers the whole line,
      // not just the value.
      if (const auto v = ValueAfterEquals(l))
        description.DoorId = platform::Cut(*v, store::kDoorIdCapacity);
      if (l.find("CALDIN_PONDRA") != std::string_view::npos) {
        description.OfflineConfigAllowed = true;
      }
    } else if (l.starts_with("VERSION")) {
      if (const auto v = ValueAfterEquals(l)) {
        description.DoorVersion = platform::Cut(*v, store::kDoorVersionCapacity);
      }
    } else if (l.starts_with("SYSTEM")) {
      if (const auto v = ValueAfterEquals(l))
        description.BbsId = platform::Cut(*v, store::kBbsIdCapacity);
    }
  }
}

bool ReadDoorId(const std::filesystem::path& work_dir, store::PacketDescription& description) {
  // DOOR.ID is a few lines; a file far larger than that is read only in part.
  const auto bytes = ReadWholeFile(work_dir, kDoorIdName, 65536);
  // A missing file is parsed as empty text so that the defaults are still set; the return value
  // tells the two cases apart.
  ParseDoorId(bytes ? std::span<const std::uint8_t>(*bytes) : std::span<const std::uint8_t>(),
              description);
  return bytes.has_value();
}

}  // namespace poread::intake
