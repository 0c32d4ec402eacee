/*
 * Converts between code page 437 bytes and Unicode, with UTF-8 as the outside form. Two forward
 * tables give the glyph of a byte, and a sorted reverse table built from them on first use answers
 * the other way. NextUtf8 is the one decoder: the text functions call it in a loop and decide for
 * themselves what a malformed byte becomes, since it leaves the position alone on failure.
 * Cp437Cell adds a layer of look-alikes for the screen, which the strict UnicodeToCp437 does not
 * use.
 */
#include "platform/text/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace poread::platform {

namespace {

// The PC glyphs of the control range and the upper half; 0x20-0x7E are ASCII.
constexpr std::array<char16_t, 32> kLow = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

constexpr std::array<char16_t, 128> kHigh = {
    // 0x80
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5,
    // 0x90
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192,
    // 0xA0
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB,
    // 0xB0
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510,
    // 0xC0
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567,
    // 0xD0
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588,
    0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229,
    // 0xF0
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0};

// Code points that look like a code page glyph but are not its primary mapping.
constexpr std::array<std::pair<char16_t, std::uint8_t>, 7> kAliases = {{
    {0x03B2, 0xE1},  // Greek beta drawn as sharp s
    {0x03BC, 0xE6},  // Greek mu
    {0x2211, 0xE4},  // n-ary sum
    {0x2126, 0xEA},  // ohm sign
    {0x03D5, 0xED},  // phi symbol
    {0x2205, 0xED},  // empty set
    {0x2208, 0xEE},  // element of
}};

// Room for 256 bytes plus the aliases; after building, the first count entries are ascending by
// code point, as the binary search in UnicodeToCp437 requires.
struct Reverse {
  std::array<std::pair<char32_t, std::uint8_t>, 256 + kAliases.size()> entries{};
  std::size_t count = 0;
};

Reverse BuildReverse() {
  Reverse r;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    r.entries[r.count++] = {Cp437ToUnicode(byte), byte};
  }
  // The aliases join this direction alone, so U+03BC gives 0xE6 while 0xE6 still gives U+00B5.
  for (const auto& [cp, b] : kAliases) r.entries[r.count++] = {cp, b};
  std::sort(r.entries.begin(), r.entries.begin() + r.count);
  return r;
}

const Reverse& ReverseTable() {
  static const Reverse table = BuildReverse();
  return table;
}

// Stand-ins for the letters of Latin Extended-A (U+0100..U+017F): the letter without its
// accent, one per code point.
constexpr std::string_view kLatinExtendedA =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrSsSs"
    "SsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
// Cp437Cell indexes by code point minus 0x100, so one letter too few would shift all that follow.
// U+0141 is entry 0x41, an L.
static_assert(kLatinExtendedA.size() == 0x80);

// Stand-ins for Latin-1 letters and signs (U+00A0..U+00FF) the code page lacks; a blank
// entry means the code page has the character (or nothing stands in).
constexpr std::string_view kLatin1 =
    "      | \"c   -r-   3'   ,1      AAAA    E EEIIII"  // U+00A0..U+00CF
    "D OOOO xOUUU YP    a            d    o  o    yp ";
// Indexed by code point minus 0xA0: U+00C8 is entry 0x28, an E, while U+00C9 is blank because the
// code page has it as 0x90.
static_assert(kLatin1.size() == 0x60);

// Further stand-ins: typographic punctuation, heavy and rounded box lines.
constexpr std::array<std::pair<char16_t, std::uint8_t>, 44> kStandIns = {{
    {0x0131, 'i'},  {0x02C6, '^'},  {0x02DC, '~'},  {0x2010, '-'},  {0x2011, '-'},  {0x2012, '-'},
    {0x2013, '-'},  {0x2014, '-'},  {0x2015, '-'},  {0x2018, '\''}, {0x2019, '\''}, {0x201A, ','},
    {0x201B, '\''}, {0x201C, '"'},  {0x201D, '"'},  {0x201E, '"'},  {0x2026, '.'},  {0x2030, '%'},
    {0x2032, '\''}, {0x2033, '"'},  {0x2039, '<'},  {0x203A, '>'},  {0x2044, '/'},  {0x20AC, 'E'},
    {0x2122, 'T'},  {0x2212, '-'},  {0x2501, 0xC4}, {0x2503, 0xB3}, {0x2504, 0xC4}, {0x2505, 0xC4},
    {0x2506, 0xB3}, {0x2507, 0xB3}, {0x2508, 0xC4}, {0x2509, 0xC4}, {0x250A, 0xB3}, {0x250B, 0xB3},
    {0x250F, 0xDA}, {0x2513, 0xBF}, {0x2517, 0xC0}, {0x251B, 0xD9}, {0x256D, 0xDA}, {0x256E, 0xBF},
    {0x256F, 0xD9}, {0x2570, 0xC0},
}};

// True when `rest` is the start of a multi-byte sequence cut off by the end of the text.
bool IsCutSequence(std::string_view rest) {
  // Reading the first byte needs a non-empty text; the caller's loop condition sees to that. The
  // lead ranges must match those in NextUtf8.
  const auto lead = static_cast<std::uint8_t>(rest[0]);
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  }
  // E2 94 is cut, two bytes of three. With three or more bytes left after an E2 lead the sequence
  // is malformed, not cut.
  if (length == 0 || rest.size() >= length) return false;
  for (std::size_t k = 1; k < rest.size(); ++k) {
    if ((static_cast<std::uint8_t>(rest[k]) & 0xC0) != 0x80) return false;
  }
  return true;
}

// Each continuation byte carries six bits, low bits last: U+2502 becomes E2 94 82. The caller must
// pass a valid code point, as surrogates and too large values are not tested here.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t byte) {
  if (byte < 0x20) return kLow[byte];
  if (byte < 0x7F) return byte;
  if (byte == 0x7F) return 0x2302;
  return kHigh[byte - 0x80];
}

std::optional<std::uint8_t> UnicodeToCp437(char32_t code_point) {
  // Printable ASCII maps to itself and skips the table. U+007F is left out because byte 0x7F
  // stands for the house, U+2302.
  if (code_point >= 0x20 && code_point < 0x7F) return static_cast<std::uint8_t>(code_point);
  const Reverse& r = ReverseTable();
  const auto* begin = r.entries.data();
  const auto* end = begin + r.count;
  const auto* it = std::lower_bound(
      begin, end, code_point, [](const auto& entry, char32_t cp) { return entry.first < cp; });
  // lower_bound stops at the first entry not below the code point, which may be a different one,
  // so equality has to be checked.
  if (it == end || it->first != code_point) return std::nullopt;
  return it->second;
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  // One byte per character is the least the result can take; glyphs beyond ASCII need two or
  // three, and the string then grows.
  out.reserve(text.size());
  for (char c : text) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

std::string Utf8ToCp437(std::string_view text, char replacement) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::optional<char32_t> cp = NextUtf8(text, i);
    if (!cp) {
      out.push_back(replacement);
      // NextUtf8 did not move i, so the step is made here; without it the loop would not end. Each
      // malformed byte yields its own replacement.
      ++i;
      continue;
    }
    // Line ends, tabs and other controls pass through as themselves.
    const auto byte = *cp < 0x20 ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(*cp))
                                 : UnicodeToCp437(*cp);
    out.push_back(byte ? static_cast<char>(*byte) : replacement);
  }
  return out;
}

std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& pos) {
  if (pos >= text.size()) return std::nullopt;
  const auto lead = static_cast<std::uint8_t>(text[pos]);
  if (lead < 0x80) return text[pos++];
  std::size_t extra = 0;
  char32_t cp = 0;
  char32_t least = 0;
  // Leads 0xC0 and 0xC1 could only start overlong forms, and those above 0xF4 only values beyond
  // U+10FFFF, so they fall through to the failure below.
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    cp = lead & 0x1F;
    least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    cp = lead & 0x07;
    least = 0x10000;
  } else {
    return std::nullopt;
  }
  // The lead and its continuation bytes must all fit: with E2 as the last byte, 1 <= 2 fails. The
  // subtraction cannot wrap because pos is below the size.
  if (text.size() - pos <= extra) return std::nullopt;
  for (std::size_t k = 1; k <= extra; ++k) {
    const auto b = static_cast<std::uint8_t>(text[pos + k]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    // For C3 A9 the lead leaves 3, and 3 * 64 + 0x29 gives U+00E9.
    cp = (cp << 6) | (b & 0x3F);
  }
  // The smallest value for the length catches overlong forms: E0 80 AF decodes to 0x2F, below
  // 0x800.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  pos += extra + 1;
  return cp;
}

bool IsUtf8Text(std::string_view text) {
  bool beyond_ascii = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto cp = NextUtf8(text, pos);
    if (!cp) return false;
    beyond_ascii = beyond_ascii || *cp >= 0x80;
  }
  // Empty and pure ASCII text give false, though both are well-formed, because they read the same
  // in either encoding.
  return beyond_ascii;
}

std::uint8_t Cp437Cell(char32_t code_point, std::uint8_t replacement) {
  if (code_point < 0x20) return static_cast<std::uint8_t>(code_point);
  if (const auto own = UnicodeToCp437(code_point)) return *own;
  char stand_in = ' ';
  if (code_point >= 0xA0 && code_point < 0x100) {
    stand_in = kLatin1[code_point - 0xA0];
  } else if (code_point >= 0x100 && code_point < 0x180) {
    stand_in = kLatinExtendedA[code_point - 0x100];
  } else {
    // The binary search needs kStandIns ascending by code point, so a new pair must go in at its
    // place.
    const auto* it = std::lower_bound(
        kStandIns.begin(), kStandIns.end(), code_point,
        [](const auto& entry, char32_t cp) { return static_cast<char32_t>(entry.first) < cp; });
    if (it != kStandIns.end() && it->first == code_point) return it->second;
  }
  return stand_in != ' ' ? static_cast<std::uint8_t>(stand_in) : replacement;
}

std::string Utf8ToCp437Cells(std::string_view text, bool cut_end) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (const auto cp = NextUtf8(text, pos)) {
      out.push_back(static_cast<char>(Cp437Cell(*cp)));
      continue;
    }
    // For "a" followed by E2 94, cut_end gives "a" alone; without it both bytes are kept.
    if (cut_end && IsCutSequence(text.substr(pos))) break;
    out.push_back(text[pos++]);
  }
  return out;
}

}  // namespace poread::platform
