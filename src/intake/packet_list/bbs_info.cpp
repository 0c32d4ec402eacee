/*
 * Turns the 365-byte information file of one BBS into a BbsInfoRec and back, and keeps its reading
 * statistics in step with the packets. ReadBbsInfo checks and loads the file, then hands the bytes
 * to DecodeBbsInfo; WriteBbsInfo goes the other way through EncodeBbsInfo. The refresh and the
 * save of statistics are both a read, a change of some fields and a write, so the names and file
 * settings survive them. The raw image travels inside the record between decode and encode, which
 * is how bytes without a field are preserved.
 */
#include "intake/packet_list/bbs_info.h"

#include <algorithm>
#include <fstream>

#include "config/record/record_file.h"
#include "intake/packet_list/file_facts.h"
#include "platform/data/byte_io.h"
#include "platform/os/dos_files.h"

namespace poread::intake {
namespace {

namespace pf = poread::platform;

// Field offsets of the image.
constexpr std::size_t kFormatAt = 2;
// A string field takes its capacity plus one length byte, so each offset follows from the one
// before: 4 + 8 + 1 = 13, then 13 + 40 + 1 = 54.
constexpr std::size_t kIdAt = 4;
constexpr std::size_t kSystemNameAt = 13;
constexpr std::size_t kSysopAt = 54;
constexpr std::size_t kPhoneAt = 90;
constexpr std::size_t kSearchSpecAt = 111;
constexpr std::size_t kMenuFileAt = 152;
constexpr std::size_t kConfigFileAt = 232;
constexpr std::size_t kTotalAt = 312;
constexpr std::size_t kReadAt = 314;
// Odd, because one reserved byte follows the count at 314. The fields are not aligned, so they are
// reached by byte offset and not through an overlaid struct.
constexpr std::size_t kLastConferenceAt = 317;
constexpr std::size_t kLastMessageAt = 319;
constexpr std::size_t kStampAt = 325;
constexpr std::size_t kPersonalAt = 329;
constexpr std::size_t kPersonalReadAt = 331;

// Gives 0 when the file cannot be found, which compares as older than any packet with a nonzero
// time.
std::uint32_t PackedFileTime(const std::filesystem::path& file) {
  std::optional<FileFacts> facts = StatFile(file);
  return facts ? facts->packed_time : 0;
}

// Clamps before narrowing: 40000 becomes 32767, where a bare cast would wrap it to -25536.
std::int16_t Held(std::int32_t count) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(count, -32768, 32767));
}

// Resolves to the spelling on disk, so that a write replaces that file and does not put a second
// one beside it where names are case-sensitive. A new file keeps the name it was asked for.
std::filesystem::path Existing(const std::filesystem::path& file) {
  if (auto found = pf::ResolveNoCase(file)) return *found;
  return file;
}

}  // namespace

BbsInfoRec DecodeBbsInfo(std::span<const std::uint8_t, kBbsInfoSize> bytes) {
  BbsInfoRec rec;
  std::copy(bytes.begin(), bytes.end(), rec.image.begin());
  rec.RemoteHostId = pf::GetPString(bytes, kIdAt, kBbsIdCapacity);
  rec.SystemName = pf::GetPString(bytes, kSystemNameAt, kBbsSystemNameCapacity);
  rec.SysopName = pf::GetPString(bytes, kSysopAt, kBbsSysopCapacity);
  rec.PhoneNumber = pf::GetPString(bytes, kPhoneAt, kBbsPhoneCapacity);
  rec.SearchSpec = pf::GetPString(bytes, kSearchSpecAt, kBbsSearchSpecCapacity);
  rec.MenuFile = pf::GetPString(bytes, kMenuFileAt, kBbsFileNameCapacity);
  rec.ConfigFile = pf::GetPString(bytes, kConfigFileAt, kBbsFileNameCapacity);
  rec.TotalMessages = pf::GetI16(bytes, kTotalAt);
  rec.ReadMessages = pf::GetI16(bytes, kReadAt);
  rec.LastConference = pf::GetI16(bytes, kLastConferenceAt);
  rec.LastMessage = pf::GetU16(bytes, kLastMessageAt);
  rec.TimeStamp = pf::GetU32(bytes, kStampAt);
  rec.PersonalMessages = pf::GetI16(bytes, kPersonalAt);
  rec.PersonalRead = pf::GetI16(bytes, kPersonalReadAt);
  return rec;
}

std::array<std::uint8_t, kBbsInfoSize> EncodeBbsInfo(const BbsInfoRec& rec) {
  // Starting from the image and not from zeros is what carries the reserved bytes over; the fields
  // are then laid on top.
  std::array<std::uint8_t, kBbsInfoSize> out = rec.image;
  std::span<std::uint8_t> bytes(out);
  pf::SetU16(bytes, kFormatAt, kBbsInfoFormat);
  pf::SetPString(bytes, kIdAt, kBbsIdCapacity, rec.RemoteHostId);
  pf::SetPString(bytes, kSystemNameAt, kBbsSystemNameCapacity, rec.SystemName);
  pf::SetPString(bytes, kSysopAt, kBbsSysopCapacity, rec.SysopName);
  pf::SetPString(bytes, kPhoneAt, kBbsPhoneCapacity, rec.PhoneNumber);
  pf::SetPString(bytes, kSearchSpecAt, kBbsSearchSpecCapacity, rec.SearchSpec);
  pf::SetPString(bytes, kMenuFileAt, kBbsFileNameCapacity, rec.MenuFile);
  pf::SetPString(bytes, kConfigFileAt, kBbsFileNameCapacity, rec.ConfigFile);
  pf::SetI16(bytes, kTotalAt, rec.TotalMessages);
  pf::SetI16(bytes, kReadAt, rec.ReadMessages);
  pf::SetI16(bytes, kLastConferenceAt, rec.LastConference);
  pf::SetU16(bytes, kLastMessageAt, rec.LastMessage);
  pf::SetU32(bytes, kStampAt, rec.TimeStamp);
  pf::SetI16(bytes, kPersonalAt, rec.PersonalMessages);
  pf::SetI16(bytes, kPersonalReadAt, rec.PersonalRead);
  return out;
}

BbsInfoRead ReadBbsInfo(const std::filesystem::path& file) {
  BbsInfoRead result;
  const std::filesystem::path path = Existing(file);
  std::error_code ec;
  // These early returns leave the default code, kBbsInfoCannotOpen, so a directory or a missing
  // file is told apart from one that is too short.
  if (!std::filesystem::is_regular_file(path, ec)) return result;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return result;
  if (size < kBbsInfoSize) {
    result.code = kBbsInfoShort;
    return result;
  }
  std::array<std::uint8_t, kBbsInfoSize> bytes{};
  const int code = config::ReadRecordFile(path, bytes);
  if (code != 0) {
    result.code = code;
    return result;
  }
  result.code = 0;
  result.record = DecodeBbsInfo(bytes);
  // Replaces the stamp just decoded, so later comparisons go by when the file was last written and
  // not by what is stored in it.
  result.record.TimeStamp = PackedFileTime(path);
  return result;
}

int WriteBbsInfo(const std::filesystem::path& file, const BbsInfoRec& rec) {
  const std::array<std::uint8_t, kBbsInfoSize> bytes = EncodeBbsInfo(rec);
  return config::WriteRecordFile(Existing(file), bytes);
}

int ReadPercent(int read, int total) {
  if (total <= 0) return 0;
  // Widened before multiplying, since read * 100 overflows a 32-bit int from about 21.5 million.
  // The division drops the fraction: 2 of 3 gives 66.
  const long long percent = static_cast<long long>(read) * 100 / total;
  return static_cast<int>(std::clamp<long long>(percent, 0, 100));
}

BbsInfoRead RefreshBbsStatistics(const std::filesystem::path& file, std::uint32_t packet_time) {
  BbsInfoRead info = ReadBbsInfo(file);
  // The date is in the high word, so comparing the packed values as plain numbers orders them by
  // time. Equal stamps count as current and keep the statistics.
  if (!info.ok() || info.record.TimeStamp >= packet_time) return info;
  BbsInfoRec& rec = info.record;
  rec.TotalMessages = 0;
  rec.ReadMessages = 0;
  rec.PersonalMessages = 0;
  rec.PersonalRead = 0;
  // Takes the stamp of the file just written, so the record matches what a fresh read would give.
  // If the write fails, the caller still gets the cleared counts, with the old stamp.
  if (WriteBbsInfo(file, rec) == 0) rec.TimeStamp = PackedFileTime(Existing(file));
  return info;
}

int SaveReadingStatistics(const std::filesystem::path& file, const ReadingStatistics& stats,
                          const BbsInfoRec* loaded) {
  BbsInfoRead info = ReadBbsInfo(file);
  // The file comes before `loaded`, so texts changed on disk since the packet was opened are not
  // overwritten with older ones.
  BbsInfoRec rec = info.ok() ? info.record : (loaded != nullptr ? *loaded : BbsInfoRec{});
  rec.TotalMessages = Held(stats.total);
  rec.ReadMessages = Held(stats.read);
  rec.LastConference = stats.last_conference;
  rec.LastMessage = stats.last_message;
  rec.PersonalMessages = Held(stats.personal);
  rec.PersonalRead = Held(stats.personal_read);
  return WriteBbsInfo(file, rec);
}

}  // namespace poread::intake
