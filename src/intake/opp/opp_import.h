#pragma once
// Importing an own-family packet described by brdinfo.dat: the packet description, the
// conferences of brdinfo.dat and extareas.dat, and the message index walked from mail.dat
// and brdinfo.dat's message records in step. Also the title tagging that gives conference
// titles a short leading tag.
//
// brdinfo.dat (little-endian; string[n] = length byte + n characters):
//     0  u32  check value: CRC-16 of bytes 4.. in the low word, 0 in the high word;
//             0x01010101 = no check
//     4  string[10] door version (its third character must be "2")
//    15  string[20] BBS software version     36 string[8] packet ID
//    45  string[60] BBS name                106 string[50] sysop name
//   157  string[80] (not used)              238/245/252 string[6] zone/net/node (text)
//   259  door block of 420 bytes           679 string[35] user name
//   715  u16 (not used)  717 string[18] time zone  736 u16 conference count (not used)
//   738  u8 file-request limit  739 u8 option  740 u16 most replies the door takes
//   742  u8 n, then n string[12] auto-bulletin names
//        u8 m, then m conference records of 86 bytes, then 5-byte message records
//        (u16 number, i16 conference, char mail kind) to the end of the file.
// Door block (offsets inside it): +20 i16 fax conference (0 = none), +22 u32 packet date,
// +26 string[5] BBS software code, +32 option, +155 offline configuration allowed,
// +158 password (each character shifted left by one bit), +208 forwarding allowed,
// +209 string[35] alias, +250 wide conference numbers, +265 string[20] BBS phone,
// +292 feature flags (1: valid; 32, 64: reply features), +296 BBS ID override.
// Conference record (86 bytes; extareas.dat holds more of them): 0 u16 door value,
// 2 u8 number, 3 string[70] name, 74 i16 wide number, 77 u16 PA, 79 u16 AN,
// 81 ReaderSelected, 82 door byte, 83 PF, 84 DoorSelected, 85 PacketAttr. With narrow
// conference numbers the narrow number counts and PA, AN, ReaderSelected, the door byte
// and PF read as 0.
//
// Bad input never stops the program: a conference record cut short ends the conference
// list (the ones before it are kept), a mail.dat that ends early ends the index with the
// messages met so far, and message records naming conferences outside the table are kept
// (they are counted nowhere).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/messages/message_bundle.h"
#include "store/messages/packet_description.h"

namespace poread::intake {

inline constexpr const char* kBrdInfoName = "brdinfo.dat";
inline constexpr const char* kExtAreasName = "extareas.dat";
inline constexpr std::size_t kOppConferenceRecordSize = 86;
inline constexpr std::size_t kOppMessageRecordSize = 5;
/// Bytes of brdinfo.dat before the auto-bulletin names.
inline constexpr std::size_t kBrdInfoFixedSize = 743;

// The texts of a refused packet.
inline constexpr std::string_view kIncompatiblePacketText = "SORRY! INCOMPATIBLE MAIL PACKET!";
/// "PONDRA REQUIRES THE " + door version + " FORMAT OF OPP MAIL."
std::string RequiredFormatText(std::string_view door_version);
inline constexpr std::string_view kCorruptPacketText =
    "ERROR: Corrupted or tampering of Mail data. CAN NOT CONTINUE!";
/// Printed when the work area of a refused packet cannot be removed (+ the directory).
inline constexpr std::string_view kWorkAreaNotRemovedText = "Problem Removing Pondra Work Area ";

/// The check value of brdinfo.dat: the CRC-16 CCITT of platform/data/crc.h (register
/// 0xFFFF, no final step).
std::uint16_t BrdInfoCrc(std::span<const std::uint8_t> bytes);

/// Title tagging: "(" + the title's distinctive words (leading THE, INTL, NATL, ECHO,
/// LOCAL, NATIONAL and INTERNATIONAL dropped; cut after the last blank within 18
/// characters) padded to 18 + ") " + the whole title, kept to 80. Empty stays empty.
std::string TagTitle(std::string_view title);

/// One message record of brdinfo.dat.
struct OppMessageRecord {
  std::uint16_t number = 0;
  std::int16_t conference = 0;
  char kind = ' ';
  friend bool operator==(const OppMessageRecord&, const OppMessageRecord&) = default;
};

enum class BrdInfoStatus : std::uint8_t {
  kOk,
  kWrongVersion,  ///< the door version's third character is not "2"
  kCorrupt,       ///< the check value does not match, or the header is cut short
};

/// brdinfo.dat and extareas.dat read.
struct BrdInfo {
  BrdInfoStatus status = BrdInfoStatus::kOk;
  /// The texts to show, in order, when the packet is refused.
  std::vector<std::string> refusal;
  std::vector<store::ConferenceRec> conferences;  ///< CounterSlot 2, 3, ...
  std::vector<OppMessageRecord> messages;
  /// A conference record was cut short (the conference list ends before it).
  bool conference_read_error = false;
  /// Conferences announced by brdinfo.dat's count and extareas.dat's size.
  std::int32_t conferences_announced = 0;
};

/// Reads brdinfo.dat (and extareas.dat, possibly empty) into `description` and the
/// result. The description is filled only when the packet is accepted.
BrdInfo ParseBrdInfo(std::span<const std::uint8_t> brdinfo, std::span<const std::uint8_t> extareas,
                     store::PacketDescription& description);

/// Where the walk of mail.dat reads the lead-ins from.
class LeadInSource {
 public:
  virtual ~LeadInSource() = default;
  /// The lead-in at byte `offset`; nothing when its 14 bytes are not all there.
  virtual std::optional<store::MsgLeadIn> ReadAt(std::int64_t offset) = 0;
};

/// Lead-ins from the open bundle.
class BundleLeadIns final : public LeadInSource {
 public:
  explicit BundleLeadIns(store::MessageBundle& bundle) : bundle_(bundle) {}
  std::optional<store::MsgLeadIn> ReadAt(std::int64_t offset) override;

 private:
  store::MessageBundle& bundle_;
};

/// Lead-ins from bytes in memory (tests, fuzzing).
class MemoryLeadIns final : public LeadInSource {
 public:
  explicit MemoryLeadIns(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::optional<store::MsgLeadIn> ReadAt(std::int64_t offset) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

/// Builds the index: one entry per message record, BundlePos the offset of its lead-in in
/// mail.dat (each lead-in followed by the length it announces), conference, number and
/// kind from the record, Status and Marks 0. The walk ends when the records or mail.dat
/// run out; the index then holds the messages met. Returns the array facility's code.
int BuildOppIndex(LeadInSource& mail, std::span<const OppMessageRecord> records,
                  store::MessageIndex& index);

/// What importing did.
struct OppImportResult {
  bool imported = false;  ///< the packet was read (false: missing or refused)
  bool refused = false;   ///< refused: the caller shows `notices` and removes the work area
  /// Texts to show as timed notices, in order.
  std::vector<std::string> notices;
  /// The conference table could not be made (array facility code, else 0).
  int table_code = 0;
  bool message_base_missing = true;
  bool index_from_mail_fdx = false;
  /// Some message was read at an earlier opening (from the tally).
  bool any_read = false;
  /// Lines for the activity log ("TOTAL MSGS: " + count, and any records passed over).
  std::vector<std::string> log_lines;
};

/// Imports the packet in `work_dir` into `packet`: the description, the conference table
/// and counters from brdinfo.dat and extareas.dat, and the index (MAIL.FDX when present,
/// else walked from mail.dat through `packet.bundle`, which the caller opened), then the
/// tally. `missing_text` is language text 268 (its "%s" takes the path) for a missing
/// brdinfo.dat.
OppImportResult ImportOppPacket(const std::filesystem::path& work_dir, store::Packet& packet,
                                std::string_view missing_text);

/// Removes the work area of a refused packet: when the current directory is inside
/// `work_dir`, goes back to `startup_path`; then deletes the work directory with
/// everything in it. Returns the text to print when that failed (empty on success).
std::string RemoveWorkArea(const std::filesystem::path& work_dir,
                           const std::filesystem::path& startup_path, bool* left_cwd = nullptr);

}  // namespace poread::intake
