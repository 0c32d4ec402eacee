/*
 * Turns the unpacked files of an OPP packet into a filled store::Packet. ImportOppPacket drives
 * the work: ParseBrdInfo decodes the board file and the optional extra areas into a description,
 * conferences and message records, after which the conference and counter tables are filled. The
 * message index comes from MAIL.FDX when that loads, and otherwise from BuildOppIndex, which
 * follows the chain of message lead-ins through a LeadInSource. The board file is read strictly in
 * sequence, so a skipped or reordered read would shift the fields after it. RemoveWorkArea stands
 * apart and deletes the work directory afterwards.
 */
#include "intake/opp/opp_import.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <system_error>

#include "intake/opp/packet_control.h"
#include "platform/data/byte_io.h"
#include "platform/data/crc.h"
#include "platform/os/dos_files.h"
#include "platform/text/text.h"
#include "store/conferences/conference_table.h"
#include "store/messages/mail_fdx.h"

namespace poread::intake {

namespace {

// A file carrying this check value is accepted without comparing its CRC.
constexpr std::uint32_t kNoCheck = 0x01010101u;
// Counted from the first byte of the board file, the check value included. Both the subspan for
// the block and the Seek past it depend on this.
constexpr std::size_t kDoorBlockOffset = 259;
constexpr std::size_t kTagWidth = 18;
constexpr std::size_t kDoorBlockSize = store::kDoorBlockSize;

// The 16-bit value of a decimal text; 0 when it is not a number.
std::uint16_t AddressPart(std::string_view text) {
  // The whole trimmed text must be a number, so "12a" gives 0 and not 12. Larger values keep their
  // low 16 bits: 65537 gives 1.
  text = platform::TrimBlanks(text);
  long value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return 0;
  return static_cast<std::uint16_t>(value);
}

// Reads the door block fields the reader uses into the description.
void ReadDoorBlock(std::span<const std::uint8_t> block, store::PacketDescription& d) {
  using platform::GetI16;
  using platform::GetPString;
  using platform::GetU32;
  using platform::GetU8;
  // Offsets below count from the start of the block. The raw copy is kept as well, because
  // ParseBrdInfo looks at byte 292 again for the file request limit.
  std::copy(block.begin(), block.end(), d.DoorBlock.begin());
  const std::int16_t fax = GetI16(block, 20);
  d.FaxConference = fax == 0 ? store::kNoConference : fax;
  d.PacketDate = GetU32(block, 22);
  d.BbsSoftwareCode = GetPString(block, 26, 5);
  // The default also serves the rules below: an empty code would be found at position 0 of the
  // list searched for ReplyFeature2 and switch that feature on.
  if (d.BbsSoftwareCode.empty()) d.BbsSoftwareCode = "P1";
  d.OfflineConfigAllowed = GetU8(block, 155) != 0;
  d.PasswordStored = GetPString(block, 158, 49);
  d.ForwardingAllowed = GetU8(block, 208) != 0;
  d.Alias = GetPString(block, 209, store::kAliasCapacity);
  d.WideConfNumbers = GetU8(block, 250) != 0;
  d.BbsPhone = GetPString(block, 265, store::kBbsPhoneCapacity);
  const std::uint8_t features = GetU8(block, 292);
  // The length byte is at 296 and the text starts at 297, so this limit lets the string reach the
  // end of the block and no further.
  const std::string override_id = GetPString(block, 296, kDoorBlockSize - 297);
  // Without an override the id is code and version, such as "P1 15.1". BbsVersion must therefore
  // be set before this function is called.
  d.BbsId =
      platform::Cut(override_id.empty() ? d.BbsSoftwareCode + " " + d.BbsVersion : override_id,
                    store::kBbsIdCapacity);
  // Bit 0 says that the other flags count. A value of 33 (1 + 32) turns on ReplyFeature1 alone;
  // with bit 0 clear, both features are worked out from the software code and version.
  if ((features & 1) != 0) {
    d.ReplyFeature1 = (features & 32) != 0;
    d.ReplyFeature2 = (features & 64) != 0;
  } else {
    // Code "P1" with version "15.0" does not get the feature, "P1" with "15.1" does, and so does a
    // different code with whatever version.
    d.ReplyFeature1 = !(d.BbsSoftwareCode == "P1" && d.BbsVersion < "15.1");
    d.ReplyFeature2 =
        std::string_view("F1 F2 F3 F4 M1 M2").find(d.BbsSoftwareCode) != std::string_view::npos;
  }
}

// Reads one 86-byte conference record.
store::ConferenceRec ReadConference(platform::ByteReader& r, bool wide, std::string_view sysop,
                                    std::int16_t slot, store::PacketDescription& d) {
  // The fields are read in file order whichever format applies, so the reader moves on by a whole
  // record each time and the next one starts in the right place.
  store::ConferenceRec rec;
  rec.DoorValue = r.I16();
  const std::uint8_t narrow = r.U8();
  rec.Title = r.PString(70);
  const std::int16_t wide_number = r.I16();
  r.Skip(1);
  const std::uint16_t pa = r.U16();
  const std::uint16_t an = r.U16();
  const std::uint8_t reader_selected = r.U8();
  const std::uint8_t door_byte = r.U8();
  const std::uint8_t pf = r.U8();
  rec.DoorSelected = r.U8();
  rec.PacketAttr = r.U8();
  if (wide) {
    rec.ConfNumber = wide_number;
    rec.PA = pa;
    rec.AN = an;
    rec.ReaderSelected = reader_selected;
    rec.DoorByte = door_byte;
    rec.PF = pf;
  } else {
    // In the narrow format only the one-byte number is used; the wide fields were read merely to
    // pass them and keep their defaults in the record.
    rec.ConfNumber = narrow;
  }
  // Comes after the wide branch, whose assignment to AN would otherwise wipe out the bits from
  // PacketAttr.
  rec.AN = static_cast<std::uint16_t>(rec.AN | rec.PacketAttr);
  if ((rec.AN & store::anAnonymous) != 0) rec.PA |= store::paEditable;
  // If several conferences carry the net flag, the last one read is kept.
  if ((rec.AN & store::anNet) != 0) d.NetmailConference = rec.ConfNumber;
  rec.Moderator = platform::Cut(sysop, store::kConfModeratorCapacity);
  rec.CounterSlot = slot;
  return rec;
}

}  // namespace

std::string RequiredFormatText(std::string_view door_version) {
  return "PONDRA REQUIRES THE " + std::string(door_version) + " FORMAT OF OPP MAIL.";
}

std::uint16_t BrdInfoCrc(std::span<const std::uint8_t> bytes) {
  return platform::Crc16Ccitt(bytes);
}

// Puts a short tag in front of the title, made from its first telling words. "THE NATIONAL COOKING
// ECHO" loses "THE" and "NATIONAL" but keeps "ECHO", since only leading words are dropped. The tag
// is "COOKING ECHO" padded to 18 characters, in brackets before the full title.
std::string TagTitle(std::string_view title) {
  if (title.empty()) return {};
  std::string_view rest = title.substr(0, std::min<std::size_t>(title.size(), 50));
  static constexpr std::array<std::string_view, 7> kDropped = {
      "THE", "INTL", "NATL", "ECHO", "LOCAL", "NATIONAL", "INTERNATIONAL"};
  for (;;) {
    const auto start = rest.find_first_not_of(' ');
    // A title made up of dropped words, such as "LOCAL ECHO", ends here and gets a tag of blanks.
    if (start == std::string_view::npos) {
      rest = {};
      break;
    }
    rest = rest.substr(start);
    const auto end = rest.find(' ');
    const std::string word = platform::Upper(rest.substr(0, end));
    if (std::find(kDropped.begin(), kDropped.end(), word) == kDropped.end()) break;
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  }
  const auto last = rest.find_last_not_of(' ');
  rest = last == std::string_view::npos ? std::string_view() : rest.substr(0, last + 1);
  if (rest.size() > kTagWidth) {
    // One character more than the width is searched, so a word ending exactly at the 18th stays
    // whole. "AMATEUR RADIO OPERATORS" has its last blank at index 13 and becomes "AMATEUR RADIO";
    // a single long word is cut at 18.
    const auto blank = rest.substr(0, kTagWidth + 1).find_last_of(' ');
    rest = rest.substr(0, blank == std::string_view::npos ? kTagWidth : blank + 1);
  }
  std::string tag(platform::TrimBlanks(rest));
  tag.resize(kTagWidth, ' ');
  return platform::Cut("(" + tag + ") " + std::string(title), store::kConfTitleCapacity);
}

BrdInfo ParseBrdInfo(std::span<const std::uint8_t> brdinfo, std::span<const std::uint8_t> extareas,
                     store::PacketDescription& description) {
  BrdInfo info;
  platform::ByteReader r(brdinfo);
  const std::uint32_t check = r.U32();
  const std::string door_version = r.PString(store::kDoorVersionCapacity);
  if (!r.ok()) {
    info.status = BrdInfoStatus::kCorrupt;
    info.refusal = {std::string(kCorruptPacketText)};
    return info;
  }
  // The third character decides: "2.23" passes, "2.10" does not. This comes before the CRC test,
  // so a packet in another format is refused for its version and not called corrupt.
  if (door_version.size() < 3 || door_version[2] != '2') {
    info.status = BrdInfoStatus::kWrongVersion;
    info.refusal = {std::string(kIncompatiblePacketText), RequiredFormatText(door_version)};
    return info;
  }
  // The check covers what follows its own four bytes. They are known to be there, because r.ok()
  // has passed.
  const bool crc_ok = check == kNoCheck || check == BrdInfoCrc(brdinfo.subspan(4));
  if (!crc_ok || brdinfo.size() < kBrdInfoFixedSize) {
    info.status = BrdInfoStatus::kCorrupt;
    info.refusal = {std::string(kCorruptPacketText)};
    return info;
  }

  // Filled as a copy and moved back only at the end, so a refused packet leaves the caller's
  // description as it was.
  store::PacketDescription d = description;
  d.DoorVersion = door_version;
  d.BbsVersion = r.PString(store::kBbsVersionCapacity);
  d.PacketId = r.PString(store::kPacketIdCapacity);
  d.BbsName = r.PString(store::kBbsNameCapacity);
  d.SysopName = r.PString(store::kSysopNameCapacity);
  r.Skip(81);
  d.Address.zone = AddressPart(r.PString(6));
  d.Address.net = AddressPart(r.PString(6));
  d.Address.node = AddressPart(r.PString(6));
  ReadDoorBlock(brdinfo.subspan(kDoorBlockOffset, kDoorBlockSize), d);
  // The door block was read through its own span, which did not move the reader; this takes it
  // past the block.
  r.Seek(kDoorBlockOffset + kDoorBlockSize);
  d.UserName = r.PString(store::kUserNameCapacity);
  d.UserNameUpper = platform::Upper(d.UserName);
  r.Skip(2);
  d.TimeZone = r.PString(store::kTimeZoneCapacity);
  r.Skip(2);  // the old conference count; the records are counted instead
  const std::uint8_t request_limit = r.U8();
  // A door that marks its feature flags as valid gives its limits elsewhere.
  if (request_limit != 0 && (d.DoorBlock[292] & 1) == 0) d.FileRequestLimit = request_limit;
  d.OptionByte = std::min<std::uint8_t>(r.U8(), 1);
  d.MaxReplies = r.U16();
  // Compares the first four characters as text, so "2.23" and "2.25" count as new and "2.20" does
  // not.
  d.NewDoorFormat = door_version.substr(0, std::min<std::size_t>(door_version.size(), 4)) >= "2.23";
  const std::uint8_t bulletins = r.U8();
  d.AutoBulletins.clear();
  // Names beyond the capacity are still read, though not stored, because the record count comes
  // after the last of them.
  for (int i = 0; i < bulletins; ++i) {
    const std::string name = r.PString(12);
    if (r.ok() && d.AutoBulletins.size() < store::kMaxAutoBulletins)
      d.AutoBulletins.push_back(name);
  }
  const std::uint8_t records = r.U8();
  if (!r.ok()) {
    info.status = BrdInfoStatus::kCorrupt;
    info.refusal = {std::string(kCorruptPacketText)};
    return info;
  }
  d.PacketType = store::kPacketOpp;
  // A reply format that is already known is kept.
  if (d.ReplyFormat == store::kPacketUnknown) d.ReplyFormat = store::kPacketOpp;

  const std::size_t ext_records = extareas.size() / kOppConferenceRecordSize;
  info.conferences_announced = static_cast<std::int32_t>(records + ext_records);
  info.conferences.reserve(records + ext_records);
  // Gives the counter slot of the conference about to be added: the first gets 2, the next 3. The
  // extra areas carry on the same numbering, as they go into the same list.
  auto slot = [&info] { return static_cast<std::int16_t>(info.conferences.size() + 2); };
  for (int i = 0; i < records; ++i) {
    if (r.remaining() < kOppConferenceRecordSize) {
      info.conference_read_error = true;
      // Moves to the end so that the rest of a broken conference record is not taken for message
      // records. The conferences read so far are kept.
      r.Seek(brdinfo.size());
      break;
    }
    info.conferences.push_back(ReadConference(r, d.WideConfNumbers, d.SysopName, slot(), d));
  }
  platform::ByteReader ext(extareas);
  // The count comes from a whole-number division, so an incomplete record at the end of the extra
  // areas is left out.
  for (std::size_t i = 0; i < ext_records; ++i) {
    info.conferences.push_back(ReadConference(ext, d.WideConfNumbers, d.SysopName, slot(), d));
  }

  const std::size_t message_count = r.remaining() / kOppMessageRecordSize;
  info.messages.reserve(message_count);
  for (std::size_t i = 0; i < message_count; ++i) {
    OppMessageRecord m;
    m.number = r.U16();
    m.conference = r.I16();
    m.kind = static_cast<char>(r.U8());
    info.messages.push_back(m);
  }
  d.MessageRecords = static_cast<std::int32_t>(info.messages.size());
  description = std::move(d);
  return info;
}

std::optional<store::MsgLeadIn> BundleLeadIns::ReadAt(std::int64_t offset) {
  store::MsgLeadIn lead_in;
  if (!bundle_.Seek(offset) || !bundle_.ReadLeadIn(lead_in)) return std::nullopt;
  return lead_in;
}

std::optional<store::MsgLeadIn> MemoryLeadIns::ReadAt(std::int64_t offset) {
  // The negative case is tested first, since the cast would turn it into a huge number. The end of
  // the lead-in is compared, not just its start, so the subspan below has enough bytes.
  if (offset < 0 || static_cast<std::uint64_t>(offset) + store::kLeadInSize > bytes_.size()) {
    return std::nullopt;
  }
  return store::DecodeLeadIn(
      bytes_.subspan(static_cast<std::size_t>(offset)).first<store::kLeadInSize>());
}

// The message records do not say where a message lies, so positions are found by walking the
// bundle: the first lead-in is at 0, and each next one follows after the lead-in size plus the
// Length just read. Records and messages must therefore be in the same order.
int BuildOppIndex(LeadInSource& mail, std::span<const OppMessageRecord> records,
                  store::MessageIndex& index) {
  const int code = index.Create(static_cast<std::int32_t>(records.size()));
  if (code != 0) return code;
  std::int64_t offset = 0;
  std::int32_t stored = 0;
  for (const OppMessageRecord& record : records) {
    const auto lead_in = mail.ReadAt(offset);
    if (!lead_in) break;
    store::IndexEntry entry;
    entry.Conference = record.conference;
    entry.MsgNumber = record.number;
    entry.MailKind = record.kind;
    entry.BundlePos = static_cast<std::int32_t>(offset);
    // Index entries are numbered from 1.
    index.Put(++stored, entry);
    offset += static_cast<std::int64_t>(store::kLeadInSize) + lead_in->Length;
    // BundlePos is 32-bit: a mail.dat beyond that cannot be indexed further.
    if (offset > INT32_MAX) break;
  }
  // The index was created for the announced number of records. Cutting it to those found makes
  // MsgCount tell how many messages can be reached, which ImportOppPacket uses for its "BAD MSGS"
  // line.
  if (stored != index.MsgCount()) return index.Resize(stored);
  return 0;
}

OppImportResult ImportOppPacket(const std::filesystem::path& work_dir, store::Packet& packet,
                                std::string_view missing_text) {
  OppImportResult result;
  const std::filesystem::path dir = work_dir.empty() ? std::filesystem::path(".") : work_dir;
  const auto brdinfo = ReadWholeFile(dir, kBrdInfoName);
  if (!brdinfo) {
    // A missing board file gives a notice but sets neither imported nor refused, so the caller can
    // tell it from a packet that was turned down.
    result.notices.push_back(platform::FormatText(missing_text, (dir / kBrdInfoName).string()));
    return result;
  }
  const auto extareas = ReadWholeFile(dir, kExtAreasName);
  const std::vector<std::uint8_t> no_bytes;
  BrdInfo info = ParseBrdInfo(*brdinfo, extareas ? *extareas : no_bytes, packet.description);
  if (info.status != BrdInfoStatus::kOk) {
    result.refused = true;
    result.notices = std::move(info.refusal);
    return result;
  }
  // Set before the tables are created, so a failure there shows up as imported together with a
  // table_code other than 0.
  result.imported = true;
  if (info.conference_read_error) {
    result.log_lines.push_back("BAD AREAS : conference records cut short after " +
                               std::to_string(info.conferences.size()));
  }

  const auto conf_count = static_cast<std::int32_t>(info.conferences.size());
  result.table_code = packet.conferences.Create(conf_count);
  // Tried only after the first table succeeded. If either fails, both are released, so no
  // half-built pair is left in the packet.
  if (result.table_code == 0) result.table_code = packet.counters.Create(conf_count);
  if (result.table_code != 0) {
    packet.conferences.Free();
    packet.counters.Free();
    return result;
  }
  for (std::int32_t i = 0; i < conf_count; ++i) {
    const store::ConferenceRec& rec = info.conferences[static_cast<std::size_t>(i)];
    packet.conferences.Put(i, rec);
    packet.counters.SetSlot(rec.CounterSlot, rec.ConfNumber);
  }

  const auto message_records = static_cast<std::int32_t>(info.messages.size());
  const bool base_present = packet.bundle.is_open();
  if (message_records > 0 && base_present) {
    bool loaded = false;
    if (store::MailFdxExists(work_dir)) {
      // The saved index is loaded against the number of records just parsed; when loading reports
      // an error, the index is rebuilt from the bundle.
      loaded = store::LoadMailFdx(work_dir, store::BundleFamily::kOpp, message_records,
                                  packet.index) == 0;
      result.index_from_mail_fdx = loaded;
      if (!loaded) result.log_lines.push_back("MAIL.FDX  : not usable, index rebuilt");
    }
    if (!loaded) {
      BundleLeadIns lead_ins(packet.bundle);
      BuildOppIndex(lead_ins, info.messages, packet.index);
      if (packet.index.MsgCount() < message_records) {
        result.log_lines.push_back("BAD MSGS  : " +
                                   std::to_string(message_records - packet.index.MsgCount()));
      }
    }
    result.any_read = store::Tally(packet.index, packet.counters).any_read;
  }
  result.message_base_missing = packet.index.MsgCount() == 0;
  // The total is known only now but goes to the front of the log lines, before those gathered on
  // the way.
  result.log_lines.insert(result.log_lines.begin(),
                          "TOTAL MSGS: " + std::to_string(packet.index.MsgCount()));
  return result;
}

std::string RemoveWorkArea(const std::filesystem::path& work_dir,
                           const std::filesystem::path& startup_path, bool* left_cwd) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (left_cwd) *left_cwd = false;
  // Links and ".." are resolved first, so the root test and the comparison with the current
  // directory work on the real path.
  const fs::path work = fs::weakly_canonical(work_dir, ec);
  const fs::path cwd = fs::current_path(ec);
  if (work.empty() || work == work.root_path()) {
    return std::string(kWorkAreaNotRemovedText) + work_dir.string();
  }
  const auto rel = cwd.lexically_relative(work);
  // Tells whether the process stands in the directory to be deleted. For "/a/work", a current
  // directory of "/a/work/sub" gives "sub" and the directory itself gives ".", so both step out
  // first; "/a" gives ".." and stays.
  if (!rel.empty() && *rel.begin() != "..") {
    fs::current_path(startup_path, ec);
    if (left_cwd) *left_cwd = true;
  }
  fs::remove_all(work, ec);
  if (ec) return std::string(kWorkAreaNotRemovedText) + work_dir.string();
  return {};
}

}  // namespace poread::intake
