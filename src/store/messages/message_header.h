#pragma once
// The header of one message: the decoded MsgHeader, its two on-disk forms, and the date
// conversions that go with them.
//
// Stored header (190 bytes, little-endian; the layout of OPP mail.dat messages and of the
// program's own stored message files):
//   0 From[36]  36 To[36]  72 Subject[72]  144 DateText[20]   (zero-terminated text)
//   164 DestZone  166 DestNode  168 OrigNode  170 OrigZone  172 OrigNet  174 DestNet (uint16)
//   176 DateWritten  180 DateArrived (int32 packed DOS date-time with the date in the low
//       word and the time in the high word; DateWritten 0 = absent)
//   184 ReplyTo  186 Attribute  188 NextReply (uint16)
//
// QWK header block (one 128-byte record of messages.dat), unpacked into a QwkHeaderRec:
//   0 status character, 1..7 number, 8..15 date "mm-dd-yy", 16..20 time "hh:mm",
//   21..45 To, 46..70 From, 71..95 Subject, 96..107 password, 108..115 reference number,
//   116..121 block count (counting the header block itself), 122 active flag,
//   123..124 conference, 125..126 logical number, 127 network tag.
//
// Two-digit years: the stored date text and QWK dates carry only two digits. Years 80..99
// are read as 1980..1999 and 00..79 as 2000..2079, so every date fits the packed DOS form
// (1980..2107) and packets made after 1999 keep their dates.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace poread::store {

inline constexpr std::size_t kStoredHeaderSize = 190;
inline constexpr std::size_t kQwkBlockSize = 128;
/// Largest QWK block count a message is read with (65408 bytes).
inline constexpr int kQwkMaxBlocks = 511;

// Capacities of the MsgHeader texts.
inline constexpr std::size_t kFromCapacity = 35;
inline constexpr std::size_t kToCapacity = 35;
inline constexpr std::size_t kSubjectCapacity = 71;
inline constexpr std::size_t kDateTextCapacity = 19;

// Attribute bits the reading code interprets; all others are carried unchanged.
inline constexpr std::uint16_t atPrivate = 0x0001;
inline constexpr std::uint16_t atCrash = 0x0002;
inline constexpr std::uint16_t atReceived = 0x0004;
inline constexpr std::uint16_t atFileAttached = 0x0010;
inline constexpr std::uint16_t atGroup = 0x0400;
inline constexpr std::uint16_t atFileRequest = 0x0800;

/// A decoded message header; the fields of the stored header in the same order.
struct MsgHeader {
  std::string From;      ///< at most 35 characters
  std::string To;        ///< at most 35
  std::string Subject;   ///< at most 71
  std::string DateText;  ///< at most 19: "dd Mon yy  hh:mm:ss"
  std::uint16_t DestZone = 0;
  std::uint16_t DestNode = 0;
  std::uint16_t OrigNode = 0;
  std::uint16_t OrigZone = 0;
  std::uint16_t OrigNet = 0;
  std::uint16_t DestNet = 0;
  std::uint32_t DateWritten = 0;  ///< packed DOS date-time (date in the high word)
  std::uint32_t DateArrived = 0;  ///< packed DOS date-time (date in the high word)
  std::uint16_t ReplyTo = 0;      ///< number of the message this one answers, 0 = none
  std::uint16_t Attribute = 0;    ///< at* bits and others
  std::uint16_t NextReply = 0;    ///< number of a message answering this one, 0 = none

  friend bool operator==(const MsgHeader&, const MsgHeader&) = default;
};

/// Decodes a stored header. Texts end at their first zero byte and are cut to their
/// capacities. The two dates come back in the usual order (date in the high word);
/// DateWritten 0 stays 0 (see FillDateWritten).
MsgHeader DecodeStoredHeader(std::span<const std::uint8_t, kStoredHeaderSize> bytes);
/// The 190 stored bytes of a header: texts cut to their capacities and zero-filled, the
/// dates put into the stored order (date in the low word).
std::array<std::uint8_t, kStoredHeaderSize> EncodeStoredHeader(const MsgHeader& header);

/// A QWK header block unpacked; text fields have trailing blanks (and zero bytes) removed.
struct QwkHeaderRec {
  char Status = 0;
  std::string Number;     ///< at most 7
  std::string Date;       ///< at most 8, "mm-dd-yy"
  std::string Time;       ///< at most 5, "hh:mm"
  std::string To;         ///< at most 25
  std::string From;       ///< at most 25
  std::string Subject;    ///< at most 25
  std::string Password;   ///< at most 12
  std::string Reference;  ///< at most 8
  std::string Blocks;     ///< at most 6
  // Bytes 122..127 of the block, carried as they are.
  std::uint8_t Active = 0;
  std::uint16_t Conference = 0;
  std::uint16_t LogicalNumber = 0;
  std::uint8_t NetTag = 0;

  friend bool operator==(const QwkHeaderRec&, const QwkHeaderRec&) = default;
};

/// Unpacks one 128-byte header block.
QwkHeaderRec UnpackQwkHeader(std::span<const std::uint8_t, kQwkBlockSize> block);
/// True for a block whose first and last bytes are both 0xFF (the end of the messages).
bool IsQwkEndBlock(std::span<const std::uint8_t, kQwkBlockSize> block);

/// The decimal value of a text field: blanks around it are ignored, an optional sign is
/// allowed; empty when the text is not a number or does not fit 32 bits.
std::optional<std::int32_t> DecimalValue(std::string_view text);
/// The message number of a QWK header as written; 0 when it is not a number.
std::int32_t QwkMessageNumber(const QwkHeaderRec& rec);
/// The block count of a QWK header as written (0 when not a number or negative).
std::int32_t QwkBlockCount(const QwkHeaderRec& rec);

/// Converts an unpacked QWK header into a MsgHeader: To and From as they are, the first
/// "(R)" of the subject replaced by "Re: ", reply-to from the reference number, status
/// character to attribute bits, both dates packed from the block's date and time, and the
/// date text "dd Mon yy  hh:mm:00" (month "Bug" when outside 1..12).
MsgHeader ConvertQwkHeader(const QwkHeaderRec& rec);
/// The attribute bits of a QWK status character: private for ' * + ~, received for
/// # ' + ^.
std::uint16_t QwkStatusAttribute(char status);

/// The full year of a two-digit year (see above).
int FullYear(int two_digit_year);
/// Month names of the header texts: entries 1..12 "January".."December", 0 and 13 "Bug".
std::string_view MonthName(int month);
/// The packed date written computed from a date text "dd Mon yy  hh:mm:ss".
std::uint32_t DateWrittenFromText(std::string_view date_text);
/// Fills DateWritten from DateText when it is 0.
void FillDateWritten(MsgHeader& header);
/// The 12-character sort text of a packed date: yymmddhhmiss, two digits each.
std::string SortText(std::uint32_t packed);

}  // namespace poread::store
