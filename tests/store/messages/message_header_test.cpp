/*
 * Checks the conversions between the header of a QWK packet, the header record used in memory and
 * its stored byte layout, along with the date, month and conference-number helpers. The QWK tests
 * fill a QwkFields, let MakeBlock lay it out as a 128-byte block, then run UnpackQwkHeader and,
 * for most of what is checked, ConvertQwkHeader on the result. The stored-header test compares
 * exact bytes and then decodes them again. Expected dates are built with Packed, so a test states
 * them as calendar values.
 */
#include "store/messages/message_header.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/os/dos_time.h"
#include "store/messages/conf_ext.h"

namespace poread::store {
namespace {

using Block = std::array<std::uint8_t, kQwkBlockSize>;

// Numbers are strings because the block holds them as text, which lets a test write values that
// are no numbers. The defaults form a usable header, so a test sets only the fields it is about.
struct QwkFields {
  char status = ' ';
  std::string number = "1";
  std::string date = "01-02-95";
  std::string time = "12:34";
  std::string to = "ALL";
  std::string from = "SYSOP";
  std::string subject = "Hello";
  std::string password;
  std::string reference;
  std::string blocks = "1";
};

void PutText(Block& b, std::size_t at, std::size_t width, const std::string& text) {
  // Longer text is cut to the field so that it cannot run into the next one, and shorter text
  // leaves the blanks already there. The block must therefore be filled before this is called.
  std::memcpy(b.data() + at, text.data(), std::min(width, text.size()));
}

// A header block as a QWK door writes it: blank-padded fields at their offsets.
Block MakeBlock(const QwkFields& f) {
  Block b;
  // A new Block has undefined contents, so the fill has to come before any field is written.
  b.fill(' ');
  b[0] = static_cast<std::uint8_t>(f.status);
  PutText(b, 1, 7, f.number);
  PutText(b, 8, 8, f.date);
  PutText(b, 16, 5, f.time);
  PutText(b, 21, 25, f.to);
  PutText(b, 46, 25, f.from);
  PutText(b, 71, 25, f.subject);
  PutText(b, 96, 12, f.password);
  PutText(b, 108, 8, f.reference);
  PutText(b, 116, 6, f.blocks);
  b[122] = 0xE1;
  b[123] = 0x02;  // conference 0x0102
  b[124] = 0x01;
  b[125] = 0x07;  // logical number 7
  b[126] = 0x00;
  b[127] = 0x00;
  return b;
}

std::uint32_t Packed(int y, int mo, int d, int h, int mi, int s) {
  return platform::PackDosDateTime({y, mo, d, h, mi, s});
}

TEST(QwkHeader, UnpacksFieldsWithTrailingBlanksRemoved) {
  QwkFields f;
  f.status = '*';
  f.number = "   4711";  // right-justified, as some doors write it
  f.password = "secret";
  f.reference = "  4700";
  f.blocks = "    12";
  QwkHeaderRec r = UnpackQwkHeader(MakeBlock(f));
  EXPECT_EQ(r.Status, '*');
  // Only trailing blanks are removed on unpacking. The leading ones stay in the text and are
  // skipped later, when QwkMessageNumber and QwkBlockCount read the value.
  EXPECT_EQ(r.Number, "   4711");
  EXPECT_EQ(r.Date, "01-02-95");
  EXPECT_EQ(r.Time, "12:34");
  EXPECT_EQ(r.To, "ALL");
  EXPECT_EQ(r.From, "SYSOP");
  EXPECT_EQ(r.Subject, "Hello");
  EXPECT_EQ(r.Password, "secret");
  EXPECT_EQ(r.Blocks, "    12");
  EXPECT_EQ(r.Active, 0xE1);
  EXPECT_EQ(r.Conference, 0x0102);
  EXPECT_EQ(r.LogicalNumber, 7);
  EXPECT_EQ(QwkMessageNumber(r), 4711);
  EXPECT_EQ(QwkBlockCount(r), 12);
  EXPECT_EQ(ConvertQwkHeader(r).ReplyTo, 4700);
}

TEST(QwkHeader, StatusCharactersToAttributes) {
  // Three pairs of characters share a result: '+' with '\'', '*' with '~', and '#' with '^'. The
  // remaining rows show that other characters set no attribute.
  const std::pair<char, std::uint16_t> cases[] = {{'+', atPrivate | atReceived},
                                                  {'*', atPrivate},
                                                  {'#', atReceived},
                                                  {'-', 0},
                                                  {'\'', atPrivate | atReceived},
                                                  {'~', atPrivate},
                                                  {'^', atReceived},
                                                  {' ', 0},
                                                  {'%', 0},
                                                  {'`', 0},
                                                  {'!', 0}};
  for (auto [status, attr] : cases) {
    QwkFields f;
    f.status = status;
    EXPECT_EQ(ConvertQwkHeader(UnpackQwkHeader(MakeBlock(f))).Attribute, attr)
        << "status '" << status << "'";
  }
}

TEST(QwkHeader, ConversionTable) {
  struct Case {
    std::string subject, reference, date, time;
    std::string want_subject;
    std::uint16_t want_reply_to;
    std::string want_date_text;
    std::uint32_t want_date;
  };
  // Dates arrive as month-day-year and the text puts the day first, so "04-07-24" becomes "07 Apr
  // 24". Only the first "(R)" is replaced, wherever it stands. A reference that is no number, is
  // negative or exceeds 16 bits, like 70000, gives 0. A month outside 1 to 12 is named "Bug" in
  // the text but is packed unchanged, so the two forms differ on purpose in those rows.
  const Case cases[] = {
      {"(R)Test(R)", "", "04-07-24", "10:59", "Re: Test(R)", 0, "07 Apr 24  10:59:00",
       Packed(2024, 4, 7, 10, 59, 0)},
      {"About (R)", "12", "12-31-99", "23:59", "About Re: ", 12, "31 Dec 99  23:59:00",
       Packed(1999, 12, 31, 23, 59, 0)},
      {"New year", "   300", "01-01-00", "00:00", "New year", 300, "01 Jan 00  00:00:00",
       Packed(2000, 1, 1, 0, 0, 0)},
      {"Odd month", "abc", "13-05-95", "08:05", "Odd month", 0, "05 Bug 95  08:05:00",
       Packed(1995, 13, 5, 8, 5, 0)},
      {"Zero month", "70000", "00-05-95", "08:05", "Zero month", 0, "05 Bug 95  08:05:00",
       Packed(1995, 0, 5, 8, 5, 0)},
      {"Garbage", "-5", "ab-cd-ef", "xx:yy", "Garbage", 0, "00 Bug 00  00:00:00",
       Packed(2000, 0, 0, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject);
    QwkFields f;
    f.subject = c.subject;
    f.reference = c.reference;
    f.date = c.date;
    f.time = c.time;
    f.to = "Someone With A Long Name!";  // all 25 characters kept
    MsgHeader h = ConvertQwkHeader(UnpackQwkHeader(MakeBlock(f)));
    EXPECT_EQ(h.Subject, c.want_subject);
    EXPECT_EQ(h.ReplyTo, c.want_reply_to);
    EXPECT_EQ(h.DateText, c.want_date_text);
    EXPECT_EQ(h.DateWritten, c.want_date);
    // The block carries a single date, so both header dates take it.
    EXPECT_EQ(h.DateArrived, c.want_date);
    EXPECT_EQ(h.To, "Someone With A Long Name!");
    EXPECT_EQ(h.From, "SYSOP");
    // The values are joined with OR, so one comparison shows that all six address fields are zero.
    EXPECT_EQ(h.DestZone | h.DestNode | h.OrigNode | h.OrigZone | h.OrigNet | h.DestNet, 0);
    EXPECT_EQ(h.NextReply, 0);
  }
}

TEST(QwkHeader, NumbersThatAreNotNumbers) {
  QwkFields f;
  f.number = "12a";
  f.blocks = "\x01\x02";
  QwkHeaderRec r = UnpackQwkHeader(MakeBlock(f));
  EXPECT_EQ(QwkMessageNumber(r), 0);
  EXPECT_EQ(QwkBlockCount(r), 0);
  // "-3" is a valid number for DecimalValue, but a block count cannot be negative, so it becomes 0
  // like unreadable text.
  f.blocks = "-3";
  EXPECT_EQ(QwkBlockCount(UnpackQwkHeader(MakeBlock(f))), 0);
  // Blanks around the digits are accepted, blanks between them are not. Overflow and empty text
  // give nullopt, which lets a caller tell them from a real 0.
  EXPECT_EQ(DecimalValue(" 42 "), 42);
  EXPECT_EQ(DecimalValue("-42"), -42);
  EXPECT_EQ(DecimalValue("99999999999"), std::nullopt);
  EXPECT_EQ(DecimalValue(""), std::nullopt);
  EXPECT_EQ(DecimalValue("4 2"), std::nullopt);
}

TEST(QwkHeader, EndBlock) {
  Block b{};
  EXPECT_FALSE(IsQwkEndBlock(b));
  b[0] = 0xFF;
  EXPECT_FALSE(IsQwkEndBlock(b));
  // Both the first and the last byte must be 0xFF. The bytes between are still zero here, so they
  // play no part in the decision.
  b[127] = 0xFF;
  EXPECT_TRUE(IsQwkEndBlock(b));
}

TEST(StoredHeader, LayoutByteForByte) {
  MsgHeader h;
  h.From = "Joe";
  h.To = "A name of exactly thirty-six chars!!";  // one too many: cut to 35
  h.Subject = "Subj";
  h.DateText = "07 Apr 24  10:59:00";
  // The bytes differ from field to field, so a swapped field or a wrong byte order shows up in the
  // comparison below.
  h.DestZone = 0x0102;
  h.DestNode = 0x0304;
  h.OrigNode = 0x0506;
  h.OrigZone = 0x0708;
  h.OrigNet = 0x090A;
  h.DestNet = 0x0B0C;
  h.DateWritten = 0x11223344;
  h.DateArrived = 0x55667788;
  h.ReplyTo = 0x99AA;
  h.Attribute = 0x0C05;
  h.NextReply = 0xBBCC;
  auto raw = EncodeStoredHeader(h);

  // Starts as zeros, so the comparison also demands zeros in the unused rest of each text field.
  std::array<std::uint8_t, kStoredHeaderSize> want{};
  std::memcpy(want.data() + 0, "Joe", 3);
  std::memcpy(want.data() + 36, h.To.data(), 35);  // byte 71 stays the terminator
  std::memcpy(want.data() + 72, "Subj", 4);
  std::memcpy(want.data() + 144, "07 Apr 24  10:59:00", 19);
  // The dates go to disk with the date (high word in memory) in the low word.
  const std::uint8_t tail[] = {0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07, 0x0A,
                               0x09, 0x0C, 0x0B, 0x22, 0x11, 0x44, 0x33, 0x66, 0x55,
                               0x88, 0x77, 0xAA, 0x99, 0x05, 0x0C, 0xCC, 0xBB};
  std::memcpy(want.data() + 164, tail, sizeof tail);
  EXPECT_EQ(raw, want);

  MsgHeader back = DecodeStoredHeader(raw);
  MsgHeader expected = h;
  // The 36th character has no room beside the terminator, so a round trip returns 35.
  expected.To.resize(35);
  EXPECT_EQ(back, expected);

  // A field filled to its last byte without a terminator is cut to its capacity.
  std::memset(raw.data(), 'X', 36);
  EXPECT_EQ(DecodeStoredHeader(raw).From, std::string(35, 'X'));
}

TEST(HeaderDates, DateWrittenFromDateText) {
  // Month names match in any case, and one or two blanks may stand before the time. An unknown
  // name such as "Bug" packs as month 0, and empty text gives 0 for the whole value.
  const std::pair<std::string, std::uint32_t> cases[] = {
      {"07 Apr 24  10:59:30", Packed(2024, 4, 7, 10, 59, 30)},
      {"31 dec 95  23:05:08", Packed(1995, 12, 31, 23, 5, 8)},
      {"01 JAN 80 01:02:04", Packed(1980, 1, 1, 1, 2, 4)},
      {"05 Bug 95  08:05:00", Packed(1995, 0, 5, 8, 5, 0)},
      {"", 0},
  };
  for (const auto& [text, packed] : cases) {
    EXPECT_EQ(DateWrittenFromText(text), packed) << text;
  }
  MsgHeader h;
  h.DateText = "07 Apr 24  10:59:30";
  FillDateWritten(h);
  EXPECT_EQ(h.DateWritten, Packed(2024, 4, 7, 10, 59, 30));
  // Any nonzero value counts as already set, so filling must not replace it even though the text
  // holds another date.
  h.DateWritten = 5;
  FillDateWritten(h);
  EXPECT_EQ(h.DateWritten, 5u);
}

TEST(HeaderDates, SortTextAndMonthNames) {
  // The seconds are even because a DOS time stores them halved; an odd value would come back one
  // lower.
  EXPECT_EQ(SortText(Packed(2024, 4, 7, 10, 59, 30)), "240407105930");
  EXPECT_EQ(SortText(Packed(1995, 12, 31, 3, 5, 8)), "951231030508");
  EXPECT_EQ(MonthName(1), "January");
  EXPECT_EQ(MonthName(12), "December");
  EXPECT_EQ(MonthName(0), "Bug");
  EXPECT_EQ(MonthName(13), "Bug");
  // Two-digit years from 80 up belong to the 1900s and lower ones to the 2000s.
  EXPECT_EQ(FullYear(79), 2079);
  EXPECT_EQ(FullYear(80), 1980);
}

TEST(ConfExt, DecimalAndBase36) {
  struct Case {
    std::int16_t conference;
    bool base36;
    std::string text;
  };
  // 1000 = 27 * 36 + 28, which gives the digits R and S after a leading 0. A negative number is
  // taken as unsigned 16-bit: -1 is 65535, whose three lowest base-36 digits are E, K and F, and
  // the higher part is dropped.
  const Case encode[] = {{1000, true, "0RS"}, {0, true, "000"},      {35, true, "00Z"},
                         {-1, true, "EKF"},   {1000, false, "1000"}, {-32768, false, "-32768"},
                         {0, false, "0"}};
  for (const Case& c : encode) {
    EXPECT_EQ(EncodeConfExt(c.conference, c.base36), c.text) << c.conference;
  }
  // Base 36 reads at most three characters in either case. "ZZZ" is 46655, which wraps to -18881
  // in 16 bits. A character that is no digit counts as -1, so "!!!" is -(1296 + 36 + 1) = -1333.
  // Decimal text that is no number or does not fit in 16 bits gives 0.
  const Case decode[] = {{1000, true, "rs"},   {1000, true, "0RS"},  {0, true, "000"},
                         {0, true, ""},        {1000, true, "0RSX"}, {-18881, true, "ZZZ"},
                         {-1333, true, "!!!"}, {-1, false, "-1"},    {1000, false, " 1000"},
                         {0, false, "abc"},    {0, false, "40000"}};
  for (const Case& c : decode) {
    EXPECT_EQ(DecodeConfExt(c.text, c.base36), c.conference) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace poread::store
