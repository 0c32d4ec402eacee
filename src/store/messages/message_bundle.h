#pragma once
// The bundle: the packet's own message file, read in place from the work directory.
//
//   OPP: mail.dat, the messages one after another, each a 14-byte MsgLeadIn followed by L
//        bytes: the 190-byte stored header and L - 190 bytes of text. An index entry's
//        BundlePos is the byte offset of the lead-in.
//   QWK: messages.dat, 128-byte records. Record 0 is the packet's header record; a message
//        is a header block at record BundlePos followed by its text blocks, the header's
//        block count counting the header block itself.
//
// File names are looked up without regard to case. Exactly one bundle is open while a
// packet is open; the MessageBundle object is that open file.
//
// Operations that the user must hear about return a BundleResult: a code (0 success) and
// the notice to show, which the caller puts on the screen (a timed notice, the low-memory
// window, or a plain line). The store itself never draws.
//
// Also here: reading the program's own stored message files (190-byte stored header and
// text, as the reply store writes them).

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/os/file_mapping.h"
#include "store/messages/message_header.h"

namespace poread::store {

/// The packet family of the open bundle (the packet type codes 0 and 1).
enum class BundleFamily : std::uint8_t { kOpp = 0, kQwk = 1 };

inline constexpr const char* kOppBundleName = "mail.dat";
inline constexpr const char* kQwkBundleName = "messages.dat";
inline constexpr std::size_t kLeadInSize = 14;

// Bundle result codes besides 0 and the operating system's errno values (positive).
inline constexpr int kBundleBadFamily = -1;   ///< family other than OPP or QWK: nothing done
inline constexpr int kBundleNotOpen = -2;     ///< no bundle is open
inline constexpr int kBundleReadFailed = -3;  ///< lead-in, header or block could not be read
inline constexpr int kBundleNoMemory = -4;    ///< the message buffer could not be allocated
inline constexpr int kBundleTooShort = -5;    ///< a stored message file shorter than its header

/// How a caller shows the notice of a BundleResult.
enum class NoticeKind : std::uint8_t {
  kNone,
  kTimed,      ///< timed notice with a beep: `text` is the message
  kLowMemory,  ///< the low-memory window: `text` is the name in its title
  kPlainLine,  ///< a line of plain screen output: `text`
};

struct BundleResult {
  int code = 0;
  NoticeKind notice = NoticeKind::kNone;
  std::string text;
  bool ok() const { return code == 0; }
};

/// The 14 bytes in front of every OPP message.
struct MsgLeadIn {
  std::uint16_t MsgNumber = 0;
  std::int16_t Conference = 0;
  std::uint16_t Length = 0;                ///< L: bytes that follow (stored header + text)
  std::uint8_t DoorByte = 0;               ///< byte 6, door data carried unchanged
  char MailKind = ' ';                     ///< as the door wrote it
  std::array<std::uint8_t, 6> DoorData{};  ///< bytes 8..13, carried unchanged

  friend bool operator==(const MsgLeadIn&, const MsgLeadIn&) = default;
};

MsgLeadIn DecodeLeadIn(std::span<const std::uint8_t, kLeadInSize> bytes);
std::array<std::uint8_t, kLeadInSize> EncodeLeadIn(const MsgLeadIn& lead_in);

/// One message read into memory. The owner drops it once the message has been decoded.
struct MsgBuffer {
  std::vector<std::uint8_t> data;  ///< the allocation; data.size() is the allocated size
  std::uint32_t position = 0;      ///< current read position, 0-based
  std::uint32_t bytes_read = 0;    ///< bytes actually read into data

  /// The bytes that were read.
  std::span<const std::uint8_t> bytes() const { return {data.data(), bytes_read}; }
  void Free() { *this = MsgBuffer{}; }
};

/// The open bundle file.
class MessageBundle {
 public:
  MessageBundle() = default;
  ~MessageBundle();
  MessageBundle(const MessageBundle&) = delete;
  MessageBundle& operator=(const MessageBundle&) = delete;

  /// Opens messages.dat (QWK) or mail.dat (OPP) in `dir` (empty = current directory), for
  /// reading, or emptied for writing when `create`. Returns 0 or the errno of the failure,
  /// kBundleBadFamily for another family. An open bundle is closed first. Callers mark the
  /// packet as having no mail when the result is not 0.
  int Open(BundleFamily family, const std::filesystem::path& dir, bool create);
  /// Closes the file. A failure gives the plain line "Error Closing Bundle"; the bundle
  /// is closed either way.
  BundleResult Close();

  bool is_open() const { return fd_ >= 0; }
  BundleFamily family() const { return family_; }
  /// Size of the file in bytes (0 when not open).
  std::int64_t Size() const;
  /// The byte offset the next sequential read starts at.
  std::int64_t Position() const { return pos_; }
  /// Moves the sequential position to a byte offset; false when negative or not open.
  bool Seek(std::int64_t offset);

  /// OPP: reads the lead-in at the current position; true when all 14 bytes arrived (the
  /// position then stands after them).
  bool ReadLeadIn(MsgLeadIn& lead_in);
  /// QWK: reads record `record` (0-based) into `block`; false when it is not wholly there.
  bool ReadBlock(std::int32_t record, std::span<std::uint8_t, kQwkBlockSize> block);
  /// QWK: reads the records from `first` (0-based) into `out` in one read, as many as fit
  /// and are there; returns the number of bytes read. The sequential position is kept.
  std::size_t ReadRecords(std::int32_t first, std::span<std::uint8_t> out) const;
  /// Appends bytes at the current position of a bundle opened for writing.
  bool Write(std::span<const std::uint8_t> bytes);

  /// Reads and decodes the header of the message at `bundle_pos`; `conference` and
  /// `msg_number` only name it in the notice. OPP: the lead-in and the stored header;
  /// QWK: the header block, converted. DateWritten 0 is filled from the date text. A
  /// header that cannot be read gives the timed notice
  /// "GM: ERROR SEEKING NUM.AREA = <number>.<conference>".
  BundleResult ReadHeader(std::int16_t conference, std::uint16_t msg_number,
                          std::int32_t bundle_pos, MsgHeader& header);
  /// Reads the whole message at `bundle_pos` into `buffer`. OPP: lead-in, then L bytes
  /// (stored header and text). QWK: the header block and its text blocks; the block count
  /// is cut to 511, and a count that is not a number or 0 reads the header block alone.
  /// A message cut short by the end of the file gives what is there. Failures: the timed
  /// notice "ERROR READING MAIL: <conference>/<number>" when the lead-in or header cannot
  /// be read, the low-memory window "MSGTOOLS READ BUNDLE" when the buffer cannot be had;
  /// `buffer` is then empty.
  BundleResult ReadMessage(std::int32_t bundle_pos, std::int16_t conference,
                           std::uint16_t msg_number, MsgBuffer& buffer);

  /// Reads up to out.size() bytes at byte `offset` without moving the sequential
  /// position; `got` says how many arrived (fewer at the end of the file). False on a read
  /// error (errno tells which) or when no bundle is open.
  bool ReadAt(std::int64_t offset, std::span<std::uint8_t> out, std::size_t& got) const;
  /// The file's present bytes mapped for reading (empty when not open or not mappable).
  platform::FileMapping Map() const { return platform::FileMapping(fd_, Size()); }

 private:
  int fd_ = -1;
  BundleFamily family_ = BundleFamily::kOpp;
  std::int64_t pos_ = 0;
};

/// Reads a stored message file whole: the header from its first 190 bytes and the buffer
/// holding the whole file with its position at 190. A file that cannot be opened or is
/// shorter than a header fails without a notice; a failed allocation gives the low-memory
/// window "READ SDM".
BundleResult ReadStoredMessage(const std::filesystem::path& file, MsgHeader& header,
                               MsgBuffer& buffer);
/// Reads only the header of a stored message file (no notices).
bool ReadStoredHeader(const std::filesystem::path& file, MsgHeader& header);

}  // namespace poread::store
