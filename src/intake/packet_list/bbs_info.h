#pragma once
// The BBS information file: one small record per BBS, kept beside its packets.
//
// The file (extension derived from the packet's with the BIF rule, packet_names.h) holds
// what the reader knows of the BBS (its ID, name, sysop and phone number), the packet
// search specification and the menu library and configuration file to use with its
// packets, and the reading statistics of the last time a packet of it was read. The
// packet list shows the read percentage from it; the "[ PACKET SESSION INFORMATION ]"
// screen (bbs_info_screen.h) edits it.
//
// File layout: exactly 365 bytes, little-endian; strings are length-prefixed with the
// capacity given (capacity + 1 bytes).
//
//   offset width  content
//        0     2  reserved
//        2     2  format word, 0x0401, written on every save
//        4     9  string[8]  remote host ID (the packet's BBS ID)
//       13    41  string[40] system name
//       54    36  string[35] sysop name
//       90    21  string[20] phone number
//      111    41  string[40] packet search specification
//      152    80  string[79] menu library file name
//      232    80  string[79] configuration file name
//      312     2  int16  total messages when the packet was last closed
//      314     2  int16  messages read
//      316     1  reserved
//      317     2  int16  conference of the last message shown, -1 = none
//      319     2  uint16 number of the last message shown
//      321     4  reserved
//      325     4  int32  time stamp: on reading, the file's own packed DOS date and time
//      329     2  int16  personal messages
//      331     2  int16  personal messages read
//      333    32  reserved
//
// Reserved bytes, and the bytes of a string field beyond its length, are carried through
// a read and a write unchanged. Files are replaced through a temporary file renamed into
// place.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace poread::intake {

inline constexpr std::size_t kBbsInfoSize = 365;
inline constexpr std::uint16_t kBbsInfoFormat = 0x0401;

// String capacities of the record.
inline constexpr std::size_t kBbsIdCapacity = 8;
inline constexpr std::size_t kBbsSystemNameCapacity = 40;
inline constexpr std::size_t kBbsSysopCapacity = 35;
inline constexpr std::size_t kBbsPhoneCapacity = 20;
inline constexpr std::size_t kBbsSearchSpecCapacity = 40;
inline constexpr std::size_t kBbsFileNameCapacity = 79;

struct BbsInfoRec {
  std::string RemoteHostId;  ///< "Remote Host Pondra ID    :"
  std::string SystemName;    ///< "Remote Host System Name  :"
  std::string SysopName;     ///< "Remote Host Sysop Name   :"
  std::string PhoneNumber;   ///< "Remote Host Phone Number : "
  std::string SearchSpec;    ///< the packet search specification for this BBS
  std::string MenuFile;      ///< "Reader Menu File Name    : "
  std::string ConfigFile;    ///< "Reader Config File Name  : "
  std::int16_t TotalMessages = 0;
  std::int16_t ReadMessages = 0;
  std::int16_t LastConference = 0;  ///< -1 = none
  std::uint16_t LastMessage = 0;
  std::uint32_t TimeStamp = 0;  ///< packed DOS date and time
  std::int16_t PersonalMessages = 0;
  std::int16_t PersonalRead = 0;
  /// The image the record was read from (zeros for a new record): the reserved runs and
  /// string tails written back unchanged.
  std::array<std::uint8_t, kBbsInfoSize> image{};
};

/// The record of a 365-byte image. Garbage never fails: over-long string lengths are
/// clamped to their capacity.
BbsInfoRec DecodeBbsInfo(std::span<const std::uint8_t, kBbsInfoSize> bytes);
/// The image of a record, format word 0x0401; strings longer than their field are cut.
std::array<std::uint8_t, kBbsInfoSize> EncodeBbsInfo(const BbsInfoRec& rec);

/// Result codes of reading and writing besides 0 (done) and system error numbers.
inline constexpr int kBbsInfoCannotOpen = -1;  ///< missing or not openable
inline constexpr int kBbsInfoShort = -2;       ///< shorter than a record

struct BbsInfoRead {
  int code = kBbsInfoCannotOpen;  ///< 0 when a whole record was read
  BbsInfoRec record;              ///< zero unless code is 0
  bool ok() const { return code == 0; }
};

/// Reads the record of `file` (whose name on disk may differ in case) and puts the file's
/// own packed date and time into TimeStamp. A file that cannot be opened, is shorter
/// than 365 bytes or fails to read leaves the record zero.
BbsInfoRead ReadBbsInfo(const std::filesystem::path& file);

/// Writes `rec` to `file` (an existing file of another case is replaced). Returns 0, -1
/// when the file cannot be created, or the system error number.
int WriteBbsInfo(const std::filesystem::path& file, const BbsInfoRec& rec);

/// read x 100 div total, held to 0..100; 0 when total is not above 0.
int ReadPercent(int read, int total);

/// The packet list's statistics refresh: when the record's stamp is older than the
/// packet (`packet_time`, packed DOS), the statistics describe an earlier packet of the
/// BBS, so its message counts (total, read, personal, personal read) are cleared and the
/// file rewritten. Returns the read result with the record as it now stands.
BbsInfoRead RefreshBbsStatistics(const std::filesystem::path& file, std::uint32_t packet_time);

/// The reading statistics saved when a packet is left.
struct ReadingStatistics {
  std::int32_t total = 0;
  std::int32_t read = 0;
  std::int16_t last_conference = -1;
  std::uint16_t last_message = 0;
  std::int32_t personal = 0;
  std::int32_t personal_read = 0;
};

/// Stores `stats` into the record of `file` (read afresh; `loaded` stands in when the
/// file cannot be read, else a zero record) and writes it. Counts above 32767 are held
/// at 32767. Returns the write result.
int SaveReadingStatistics(const std::filesystem::path& file, const ReadingStatistics& stats,
                          const BbsInfoRec* loaded = nullptr);

}  // namespace poread::intake
