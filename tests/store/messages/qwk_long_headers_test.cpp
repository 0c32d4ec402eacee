#include "store/messages/qwk_long_headers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/dos_time.h"
#include "support/test_support.h"

namespace poread::store {
namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

QwkLongHeaders Parse(std::string_view text, std::int64_t limit = 0) {
  return QwkLongHeaders::Parse(Bytes(text), limit);
}

std::uint32_t Packed(int y, int mo, int d, int h, int mi, int s) {
  return platform::PackDosDateTime(platform::DateTime{y, mo, d, h, mi, s});
}

// Every key producers write, in both separators.
TEST(QwkLongHeadersTest, ReadsTheKeysProducersWrite) {
  const QwkLongHeaders headers = Parse(
      "[80]\n"
      "Utf8 = true\n"
      "Message-ID: <2.general@vert.example>\n"
      "In-Reply-To: <1.general@vert.example>\n"
      "WhenWritten:  20260111103005-0500 412c\n"
      "WhenImported: 20260111103500-0500 412c\n"
      "Sender: Bartholomew Fitzgerald-Hutchinson\n"
      "Organization: Vertrauen\n"
      "Subject: A subject longer than twenty-five characters\n"
      "To: Maximilian Alexander Worthington\n"
      "X-FTN-PID: GoldED+\n"
      "Conference: 1001\n"
      "\n"
      "[100]\r\n"
      "From: Old Style Sender Name Here\r\n"
      "utf8: false\r\n"
      "whenwritten: 20251231T235959Z\r\n"
      "[180]\n"
      "WhenWritten: 20260101 0000 412c\n");
  ASSERT_NE(headers.Find(1), nullptr);
  const QwkLongHeader& h = *headers.Find(1);
  EXPECT_TRUE(h.Utf8);
  EXPECT_EQ(h.MessageId, "<2.general@vert.example>");
  EXPECT_EQ(h.InReplyTo, "<1.general@vert.example>");
  EXPECT_EQ(h.DateWritten, Packed(2026, 1, 11, 10, 30, 5));
  EXPECT_EQ(h.TimeZone, "-0500");
  EXPECT_EQ(h.From, "Bartholomew Fitzgerald-Hutchinson");
  EXPECT_EQ(h.Subject, "A subject longer than twenty-five characters");
  EXPECT_EQ(h.To, "Maximilian Alexander Worthington");
  EXPECT_EQ(h.Conference, 1001);

  ASSERT_NE(headers.Find(2), nullptr);
  EXPECT_EQ(headers.Find(2)->From, "Old Style Sender Name Here");
  EXPECT_FALSE(headers.Find(2)->Utf8);
  EXPECT_TRUE(headers.Find(2)->Utf8Said);
  EXPECT_EQ(headers.Find(2)->DateWritten, Packed(2025, 12, 31, 23, 59, 59));
  EXPECT_EQ(headers.Find(2)->TimeZone, "Z");
  // "20260101 0000" is no date of fourteen digits; the zone word alone is no date either.
  ASSERT_NE(headers.Find(3), nullptr);
  EXPECT_EQ(headers.Find(3)->DateWritten, 0u);
  EXPECT_TRUE(headers.CarriesUtf8());
}

TEST(QwkLongHeadersTest, SectionNamesInHexadecimalOrDecimal) {
  struct Case {
    const char* what;
    const char* names;
    std::vector<std::int32_t> blocks;
  };
  const std::vector<Case> cases = {
      {"hexadecimal", "[80]\n[100]\n[a00]\n", {1, 2, 20}},
      {"decimal", "[128]\n[256]\n[640]\n", {1, 2, 5}},
      // 1280 is block 10 in decimal and block 37 in hexadecimal; the other names decide.
      {"decimal with an ambiguous name", "[1280]\n[384]\n[896]\n", {10, 3, 7}},
      {"hexadecimal with an ambiguous name", "[1280]\n[180]\n[380]\n", {37, 3, 7}},
      {"a tie is hexadecimal", "[1280]\n", {37}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::string text;
    std::string names = k.names;
    for (std::size_t at = 0; (at = names.find('\n', at)) != std::string::npos; at += 12) {
      names.insert(at + 1, "Subject: x\n");
    }
    const QwkLongHeaders headers = Parse(names);
    EXPECT_EQ(headers.size(), k.blocks.size());
    for (std::int32_t b : k.blocks) EXPECT_NE(headers.Find(b), nullptr) << b;
  }
}

// Bad input: what is valid is kept, nothing else.
TEST(QwkLongHeadersTest, KeepsWhatIsValidOfBadFiles) {
  const std::string huge(100 * 1024, 'v');
  const QwkLongHeaders headers = Parse(
      "Subject: before any section\n"
      "[80]\nSubject: first\nTo:\nFrom   \n: no key\nMessage-ID: " +
          huge +
          "\n"
          "[80]\nTo: added by the repeated section\nSubject: replaced\n"
          "[50000]\nSubject: beyond the packet\n"
          "[90]\nSubject: no whole block\n"
          "[]\nSubject: no name\n"
          "[180]\nUtf8 = true\nSender: Bad \xC3\x28 UTF-8\nWhenWritten: 20261399250000\n",
      10);
  EXPECT_EQ(headers.size(), 2u);
  ASSERT_NE(headers.Find(1), nullptr);
  EXPECT_EQ(headers.Find(1)->Subject, "replaced");
  EXPECT_EQ(headers.Find(1)->To, "added by the repeated section");
  EXPECT_EQ(headers.Find(1)->From, "");
  // A long value keeps what a line holds, never more than a value's room.
  EXPECT_LE(headers.Find(1)->MessageId.size(), kLongValueCapacity);
  EXPECT_EQ(headers.Find(1)->MessageId.substr(0, 3), "vvv");
  EXPECT_EQ(headers.Find(0x50000 / 128), nullptr);

  // Invalid UTF-8 marked as UTF-8: the bytes that are no UTF-8 stay as they are.
  MsgHeader h;
  h.From = "Bad ";
  headers.Apply(3, h);
  EXPECT_EQ(h.From, "Bad \xC3( UTF-8");
  EXPECT_EQ(headers.Find(3)->DateWritten, 0u);  // month 13 is no date
}

TEST(QwkLongHeadersTest, ApplyLengthensAgreeingTextsAndConvertsUtf8) {
  const QwkLongHeaders headers = Parse(
      "[80]\nUtf8 = true\nSender: Jos\xC3\xA9 M\xC3\xBCller-Westerhage\xC3\xA9 Junior\n"
      "Subject: (R) Gr\xC3\xBC\xC3\x9F"
      "e aus K\xC3\xB6ln und der ganzen Welt\n"
      "WhenWritten: 20260111103006-0500 412c\n"
      "[100]\nSender: Somebody Else Entirely\nWhenWritten: 20260111113006+0100\n");
  // The block's fields, as read: UTF-8 cut at 25 bytes in the middle of a character.
  MsgHeader h;
  h.From = "Jos\xC3\xA9 M\xC3\xBCller-Westerhage\xC3";
  h.Subject =
      "Re:  Gr\xC3\xBC\xC3\x9F"
      "e aus K\xC3\xB6ln und";
  h.DateWritten = Packed(2026, 1, 11, 10, 30, 0);
  ConvertHeaderTexts(headers.CharsetOf(1), h);
  EXPECT_EQ(h.From, "Jos\x82 M\x81ller-Westerhage");
  headers.Apply(1, h);
  EXPECT_EQ(h.From, "Jos\x82 M\x81ller-Westerhage\x82 Junior");
  EXPECT_EQ(h.Subject,
            "Re:  Gr\x81\xE1"
            "e aus K\x94ln und der ganzen Welt");
  EXPECT_EQ(h.DateWritten, Packed(2026, 1, 11, 10, 30, 6));
  EXPECT_EQ(h.DateText, "11 Jan 26  10:30:06");

  // A sender that does not begin with the block's name, and a time a zone apart, change
  // nothing.
  MsgHeader other;
  other.From = "Someone";
  other.DateWritten = Packed(2026, 1, 11, 10, 30, 0);
  headers.Apply(2, other);
  EXPECT_EQ(other.From, "Someone");
  EXPECT_EQ(other.DateWritten, Packed(2026, 1, 11, 10, 30, 0));
}

TEST(QwkLongHeadersTest, CharsetOfAMessage) {
  const QwkLongHeaders utf8_packet =
      Parse("[80]\nUtf8 = true\nTo: a\n[100]\nUtf8 = false\nTo: b\n[180]\nTo: c\n");
  EXPECT_EQ(utf8_packet.CharsetOf(1), TextCharset::kUtf8);
  EXPECT_EQ(utf8_packet.CharsetOf(2), TextCharset::kCp437);
  EXPECT_EQ(utf8_packet.CharsetOf(3), TextCharset::kUtf8IfValid);  // no word: if it is valid
  EXPECT_EQ(utf8_packet.CharsetOf(9), TextCharset::kUtf8IfValid);  // no section
  const QwkLongHeaders classic = Parse("[80]\nTo: a\n");
  EXPECT_EQ(classic.CharsetOf(1), TextCharset::kCp437);
  EXPECT_EQ(QwkLongHeaders().CharsetOf(1), TextCharset::kCp437);

  // Fields of an unmarked message are converted only when they are UTF-8.
  MsgHeader cp437;
  cp437.From = "Fran\x87ois";
  ConvertHeaderTexts(TextCharset::kUtf8IfValid, cp437);
  EXPECT_EQ(cp437.From, "Fran\x87ois");
  MsgHeader utf8;
  utf8.From = "Fran\xC3\xA7ois";
  ConvertHeaderTexts(TextCharset::kUtf8IfValid, utf8);
  EXPECT_EQ(utf8.From, "Fran\x87ois");
}

}  // namespace
}  // namespace poread::store
