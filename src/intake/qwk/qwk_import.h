#pragma once
// Importing a QWK packet from the work directory: CONTROL.DAT into the packet's
// description and the conference table, the message index from the NDX files or from a
// scan of MESSAGES.DAT, and the list of bulletin files (BULLETIN.LST).
//
// CONTROL.DAT is text (code page 437 bytes kept as they are; lines end in CR LF, LF or
// CR; a Ctrl-Z ends the file; a line keeps at most 255 characters):
//   1 BBS name  2 city  3 phone  4 sysop ("Name, Sysop" keeps "Name")  5 "serial,BBSID"
//   6 date  7 user name  8..10 unused  11 highest conference index (count - 1)
//   then per conference a number line and a name line, then optionally the welcome, news
//   and goodbye file names.
// Some generators leave out the number lines; when the first conference line is not a
// number the conferences are read as names only, numbered from 0 in file order. When a
// number line is not a number the list ends there (the count was claimed too high) and
// that line is the welcome line. Conferences are kept as they are read, so a claim of
// many conferences in a short file costs nothing.
//
// MESSAGES.DAT: 128-byte blocks; block 0 is the packet's banner; a message is a header
// block followed by text blocks, the header's block count including itself.
// NDX files: 5-byte records, bytes 0..3 the 1-based block number of a header as a
// Microsoft single-precision number. NNN.NDX lists conference NNN (any number of digits);
// PERSONAL.NDX lists the messages addressed to the user.
//
// Index entries carry the 0-based block number of the header (BundlePos). Counts are
// 32-bit; message numbers are kept in the entry's 16 bits as the packet gives them.
// Nothing here draws: results carry the texts, and ReportQwkImport writes the log lines
// and shows problem 60 through the caller's ReportView.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "session/services/activity_log.h"
#include "session/services/problem_report.h"
#include "store/conferences/conference_table.h"
#include "store/messages/message_bundle.h"
#include "store/messages/message_header.h"
#include "store/messages/message_index.h"
#include "store/messages/packet_description.h"
#include "store/messages/qwk_long_headers.h"

namespace poread::intake {

inline constexpr const char* kControlDatName = "CONTROL.DAT";
inline constexpr const char* kPersonalNdxName = "PERSONAL.NDX";
/// The scan's work file; it exists only while a scan runs.
inline constexpr const char* kScanWorkFileName = "temp$.grp";
inline constexpr const char* kBulletinListName = "BULLETIN.LST";
/// The files BULLETIN.LST lists.
inline constexpr const char* kBulletinPattern = "BLT-*.*";

/// The notice shown for five seconds when CONTROL.DAT cannot be read.
inline constexpr std::string_view kNoControlFileText = "Problem Finding QWK Control Info File";
inline constexpr int kNoControlFileSeconds = 5;

/// The longest From, To and Subject a reply to the open packet may carry.
using ReplyFieldLimits = store::ReplyFieldLimits;
/// The limits set at every packet opening.
inline constexpr ReplyFieldLimits kDefaultReplyFieldLimits{};
/// The limits for a QWK packet: 25 for all three, or the defaults with /LQF.
ReplyFieldLimits QwkReplyFieldLimits(bool long_qwk_limits);

/// What reading CONTROL.DAT needs from the session.
struct QwkControlOptions {
  /// The packet's netmail conference (none: -1); that conference gets PacketAttr 1.
  std::int32_t netmail_conference = -1;
  /// Title tagging, given when the national-conversion option is on; empty: titles stay.
  std::function<std::string(std::string_view title)> tag_title;
  /// /LQF.
  bool long_qwk_limits = false;
};

/// The packet description CONTROL.DAT gives.
struct QwkControl {
  std::string bbs_name;    ///< at most 60, trimmed
  std::string bbs_city;    ///< at most 50
  std::string bbs_phone;   ///< at most 20
  std::string sysop_name;  ///< at most 50, the part before the first comma
  std::string packet_id;   ///< at most 8: line 5 after its first comma, trimmed
  std::string user_name;   ///< at most 35, trimmed
  std::string user_name_upper;
  /// Line 11 + 1; what the file claims, not what it holds.
  std::int32_t claimed_conferences = 0;
  /// True when the conference lines are names without number lines.
  bool names_only = false;
  /// The conferences read, in file order: zero-filled records with ConfNumber, Title,
  /// PF 7, DoorSelected 1, Moderator = sysop, PacketAttr 1 for the netmail conference and
  /// CounterSlot 2, 3, ...
  std::vector<store::ConferenceRec> conferences;
  /// Auto bulletins 1 and 2: the welcome and news file names (at most 40 each) as far as
  /// the file has those lines.
  std::vector<std::string> auto_bulletins;
  ReplyFieldLimits reply_limits;
  /// What is wrong with the file, a sentence each (which line, what was expected); empty
  /// for a sound file.
  std::vector<std::string> faults;
};

/// Reads CONTROL.DAT from its bytes. Never fails: missing lines leave their fields empty.
QwkControl ParseControlDat(std::span<const std::uint8_t> bytes, const QwkControlOptions& options);
/// Reads CONTROL.DAT (any letter case) of `work_dir`; empty when it cannot be opened (the
/// caller shows kNoControlFileText for kNoControlFileSeconds). The file is read line by
/// line, so its size costs no memory.
std::optional<QwkControl> ReadControlDat(const std::filesystem::path& work_dir,
                                         const QwkControlOptions& options);
/// Creates the conference table and counters for the conferences read and fills them:
/// record i and counter element 2 + i = (number, 0, 0). Returns the array facility's code;
/// on failure neither exists (the conferences are skipped).
int BuildConferenceTable(const QwkControl& control, store::ConferenceTable& table,
                         store::ConfCounters& counters);

/// The value of a Microsoft single-precision number (bytes 0..2 mantissa, low byte first,
/// with the sign in bit 7 of byte 2; byte 3 the exponent biased by 129, 0 meaning zero).
double MbfValue(std::span<const std::uint8_t, 4> bytes);
/// The 1-based block number an NDX record holds: the value without its fraction; empty
/// when it is below 1 or beyond 32 bits.
std::optional<std::int32_t> NdxBlockNumber(std::span<const std::uint8_t, 4> bytes);

/// Random access to the blocks of MESSAGES.DAT.
class QwkBlockSource {
 public:
  virtual ~QwkBlockSource() = default;
  /// Whole blocks the file holds (a short last block does not count).
  virtual std::int64_t BlockCount() const = 0;
  /// Copies block `block` (0-based); false when it is not wholly in the file.
  virtual bool Read(std::int64_t block, std::span<std::uint8_t, store::kQwkBlockSize> out) = 0;
};

/// Blocks held in memory (tests, fuzzing).
class QwkMemoryBlocks final : public QwkBlockSource {
 public:
  explicit QwkMemoryBlocks(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::int64_t BlockCount() const override;
  bool Read(std::int64_t block, std::span<std::uint8_t, store::kQwkBlockSize> out) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

/// Blocks read from the file in windows of 64 KB: a header inside the window last read
/// costs no read, so scanning short messages reads the file about once, and the text of
/// long messages is passed over.
class QwkFileBlocks final : public QwkBlockSource {
 public:
  /// Opens `file` for reading; is_open() tells whether that worked.
  explicit QwkFileBlocks(const std::filesystem::path& file);
  ~QwkFileBlocks() override;
  QwkFileBlocks(const QwkFileBlocks&) = delete;
  QwkFileBlocks& operator=(const QwkFileBlocks&) = delete;

  bool is_open() const { return fd_ >= 0; }
  std::int64_t BlockCount() const override { return blocks_; }
  bool Read(std::int64_t block, std::span<std::uint8_t, store::kQwkBlockSize> out) override;

 private:
  int fd_ = -1;
  std::int64_t blocks_ = 0;
  std::vector<std::uint8_t> window_;
  std::int64_t window_first_ = 0;   ///< first block in the window
  std::int64_t window_blocks_ = 0;  ///< blocks in the window
};

/// One conference's NDX file.
struct NdxFile {
  std::int16_t conference = 0;  ///< from the file name; wins over the headers' numbers
  std::span<const std::uint8_t> records;
};

/// What one way of building the index found.
struct QwkIndexBuild {
  std::int32_t good = 0;  ///< entries stored
  std::int32_t bad = 0;   ///< listed or met messages that could not be taken
  int code = 0;           ///< array facility code of creating the index (0 success)
  std::string failure;    ///< why no index could be built (empty when it was)
};

/// The NDX road. The index is made for the records listed (at most one message per block
/// of MESSAGES.DAT) and gets one entry per record whose block holds a header with a
/// message number above 0 and a block count above 1: MailKind 'D' when an unmatched
/// PERSONAL.NDX record names the same block (each of those records matches once), the
/// file's conference, BundlePos = the 0-based block. A header with block count 1 has no
/// text (a vote record) and is passed over without counting. A record whose block cannot
/// be read, or whose block starts and ends with 0xFF or with 0, ends its file; it and the
/// records after it count as bad, as do records with a bad header and records beyond the
/// room made. Entries stand in file order, then record order; the header blocks are read
/// in ascending order whatever the order of the records, so the file is passed once.
QwkIndexBuild ReadNdxFiles(std::span<const NdxFile> files, std::span<const std::uint8_t> personal,
                           QwkBlockSource& blocks, store::MessageIndex& index);

/// The scan road: walks the headers from block 1 to the end of the file or an end block
/// (first and last bytes 0xFF). A header with block count 0 (or not a number) or 1 (a
/// header without text, such as a vote record) is passed over by one block; one with a
/// message number that is not above 0 counts as bad; every other is a message, 'D' when
/// its To equals `user_name_upper` without regard to case (a To field filled to its 25
/// characters matches a longer name that starts with it). The next header follows the
/// block count. Each message's record (uint16 number, int16 conference, char kind, int32
/// block) goes to the work file `work_file`, from which the index is made once the count
/// is known; the work file is deleted afterwards.
QwkIndexBuild ScanMessages(QwkBlockSource& blocks, std::string_view user_name_upper,
                           const std::filesystem::path& work_file, store::MessageIndex& index);

/// Where the index came from.
enum class QwkIndexSource : std::uint8_t { kNone, kMailFdx, kNdxFiles, kScan };

/// What importing the index did, for the log and the warning.
struct QwkIndexReport {
  QwkIndexSource source = QwkIndexSource::kNone;
  std::int32_t total = 0;  ///< MsgCount
  std::int32_t bad = 0;    ///< bad messages of the reading kept
  /// No messages: the packet has no readable mail.
  bool message_base_missing = true;
  /// The NDX files missed messages (a bad record, or none gave a message), so
  /// MESSAGES.DAT was scanned as well and the scan found more good messages.
  bool scanned_after_ndx = false;
  /// MAIL.FDX was there but could not be loaded; the index was built from the packet.
  bool mail_fdx_rejected = false;
  /// Set by the tally when some message was already read.
  bool any_read = false;
  /// Why the index could not be built (temp$.grp could not be written, no memory).
  std::string failure;
};

/// What the index import needs from the session.
struct QwkIndexOptions {
  bool scan_qwk = false;        ///< -SI: ignore the NDX files
  std::string user_name_upper;  ///< the scan's test for personal mail
};

/// Builds the index of the packet in `work_dir`: from MAIL.FDX when it exists and loads
/// (read, replied, killed and tagged state kept); otherwise, when `bundle` is open, from
/// the conference NDX files (names that are numbers; PERSONAL.NDX alone does not count)
/// unless -SI, else by scanning MESSAGES.DAT. When the NDX files miss messages the scan
/// runs as well and the reading with more good messages is kept. Then the tally runs
/// over `counters`. `index` is replaced.
QwkIndexReport ImportQwkIndex(const std::filesystem::path& work_dir, store::MessageBundle& bundle,
                              const QwkIndexOptions& options, store::MessageIndex& index,
                              store::ConfCounters& counters);

/// The log lines of an import: "TOTAL MSGS: " + total, then "BAD MSGS  : " + bad when
/// there were bad messages, and a line each when the NDX files were passed over for the
/// scan or MAIL.FDX was rejected.
std::vector<std::string> QwkImportLogLines(const QwkIndexReport& report);
/// Writes the log lines and, when bad messages were met, shows warning 60 with the packet
/// name, the BBS name and their number.
void ReportQwkImport(const QwkIndexReport& report, session::ActivityLog& log,
                     session::ReportView& view, const session::ReportSettings& settings,
                     std::string_view packet_name, std::string_view bbs_name);

/// Writes BULLETIN.LST in `work_dir`: the names of the files matching "BLT-*.*", one a
/// line, in directory order, replacing a list of that name in any letter case. Nothing
/// is written when there is no such file. Returns the number of names listed (-1 when
/// the list could not be written).
int BuildBulletinList(const std::filesystem::path& work_dir);

/// What keeps a packet's mail from being read, a sentence each naming the file and what
/// was expected: CONTROL.DAT's faults, a missing or empty MESSAGES.DAT, and a
/// MESSAGES.DAT in which no message header could be read. Empty for a sound packet (bad
/// messages among good ones are warned of on their own).
std::vector<std::string> QwkPacketFaults(std::vector<std::string> control_faults,
                                         bool messages_dat_found, std::int64_t message_blocks,
                                         const QwkIndexReport& report);

/// Options of a whole QWK import.
struct QwkImportOptions {
  QwkControlOptions control;
  bool scan_qwk = false;  ///< -SI
};

/// A QWK packet read from its work directory: everything the opening keeps.
struct QwkImport {
  /// Empty when CONTROL.DAT could not be read (then there are no conferences and the
  /// caller shows kNoControlFileText).
  std::optional<QwkControl> control;
  store::ConferenceTable conferences;
  store::ConfCounters counters;
  store::MessageIndex index;
  QwkIndexReport report;
  /// Long subjects and names from HEADERS.DAT (empty when the packet has none or
  /// MESSAGES.DAT holds no block).
  store::QwkLongHeaders long_headers;
  /// Names written to BULLETIN.LST (-1: it could not be written).
  int bulletins = 0;
  /// The user's alias from TOREADER.EXT (empty when it names none).
  std::string alias;
  /// The door speaks QWKE (the packet has TOREADER.EXT): replies may carry long names and
  /// subjects in QWKE lines.
  bool qwke = false;
};

/// Reads CONTROL.DAT, builds the conference table (with the conference attributes of
/// TOREADER.EXT, toreader_ext.h), imports the index (the user name of CONTROL.DAT finds
/// personal mail in a scan), loads HEADERS.DAT and builds BULLETIN.LST.
QwkImport ImportQwkPacket(const std::filesystem::path& work_dir, store::MessageBundle& bundle,
                          const QwkImportOptions& options);

}  // namespace poread::intake
