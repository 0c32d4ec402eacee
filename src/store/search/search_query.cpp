/*
 * Decides whether the raw bytes of a message hold the texts of a search. CompiledQuery cuts the
 * search texts into alternatives and builds one TextFinder for each; Matches then runs them over
 * the whole message or over each field's byte region and joins the field results. A TextFinder
 * prepares its tables once, in the constructor, and compares text and message through the same
 * folding table. FoundIn takes the block search when the constructor left lists of spellings, and
 * otherwise goes byte by byte or by Horspool skips.
 */
#include "store/search/search_query.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Processors with AVX2 are searched 32 places at a time; the choice is made as the
// program runs.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define POREAD_WIDE_SEARCH 1
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/text/text.h"

namespace poread::store {
namespace {

// The most spellings of a character the block search compares at once.
constexpr std::size_t kMaxForms = 4;

#if defined(__SSE2__)
// The spellings of a character, padded to kMaxForms with its first.
using Spellings = std::array<std::uint8_t, kMaxForms>;

// Looks for places where the first character of a text (one of `firsts`) stands and its
// last (one of `lasts`) stands `last` bytes further on, 16 places at a time, and hands
// each block's places to `verified`. True when `verified` found the text; else `rest` is
// the first place no block has looked at.
template <std::size_t kForms, class Verify>
bool Scan(std::span<const std::uint8_t> bytes, std::size_t last, const Spellings& firsts,
          const Spellings& lasts, const Verify& verified, std::size_t& rest) {
  __m128i first[kForms];
  __m128i ends[kForms];
  for (std::size_t k = 0; k < kForms; ++k) {
    first[k] = _mm_set1_epi8(static_cast<char>(firsts[k]));
    ends[k] = _mm_set1_epi8(static_cast<char>(lasts[k]));
  }
  const std::uint8_t* data = bytes.data();
  std::size_t i = 0;
  // The load at `i + last` reaches furthest, so this bound keeps both loads inside the span. With
  // 40 bytes and `last` 4, blocks start at 0 and 16 (16 + 4 + 16 = 36); 32 would need 52 bytes, so
  // `rest` becomes 32.
  for (; i + last + 16 <= bytes.size(); i += 16) {
    const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + last));
    __m128i at_head = _mm_cmpeq_epi8(head, first[0]);
    __m128i at_tail = _mm_cmpeq_epi8(tail, ends[0]);
    for (std::size_t k = 1; k < kForms; ++k) {
      at_head = _mm_or_si128(at_head, _mm_cmpeq_epi8(head, first[k]));
      at_tail = _mm_or_si128(at_tail, _mm_cmpeq_epi8(tail, ends[k]));
    }
    const auto mask =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_and_si128(at_head, at_tail)));
    // The mask only says that both ends fit; when `verified` finds a different middle at every
    // marked place, the scan goes on.
    if (mask != 0 && verified(mask, i)) return true;
  }
  rest = i;
  return false;
}
#endif

#if defined(POREAD_WIDE_SEARCH)
// The same, 32 places at a time, for processors with AVX2.
template <std::size_t kForms, class Verify>
__attribute__((target("avx2"))) bool WideScan(std::span<const std::uint8_t> bytes, std::size_t last,
                                              const Spellings& firsts, const Spellings& lasts,
                                              const Verify& verified, std::size_t& rest) {
  __m256i first[kForms];
  __m256i ends[kForms];
  for (std::size_t k = 0; k < kForms; ++k) {
    first[k] = _mm256_set1_epi8(static_cast<char>(firsts[k]));
    ends[k] = _mm256_set1_epi8(static_cast<char>(lasts[k]));
  }
  const std::uint8_t* data = bytes.data();
  std::size_t i = 0;
  for (; i + last + 32 <= bytes.size(); i += 32) {
    const __m256i head = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
    const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + last));
    __m256i at_head = _mm256_cmpeq_epi8(head, first[0]);
    __m256i at_tail = _mm256_cmpeq_epi8(tail, ends[0]);
    for (std::size_t k = 1; k < kForms; ++k) {
      at_head = _mm256_or_si256(at_head, _mm256_cmpeq_epi8(head, first[k]));
      at_tail = _mm256_or_si256(at_tail, _mm256_cmpeq_epi8(tail, ends[k]));
    }
    // All 32 bits can be set, the sign bit of the int among them; unsigned keeps the bit
    // arithmetic in `verified` well defined.
    const auto mask =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(at_head, at_tail)));
    if (mask != 0 && verified(mask, i)) return true;
  }
  // What is left is less than a wide block: the narrow one goes on from here.
  std::size_t narrow_rest = 0;
  // The narrow scan sees a span that starts at `i`, so its places and its rest are shifted back by
  // `i`. With 100 bytes and `last` 5, the wide blocks end at 64, the narrow one covers 64 to 79,
  // and `rest` becomes 80.
  const bool found = Scan<kForms>(
      bytes.subspan(i), last, firsts, lasts,
      [&](std::uint32_t mask, std::size_t at) { return verified(mask, i + at); }, narrow_rest);
  rest = i + narrow_rest;
  return found;
}

bool WideSearchAvailable() {
  // Asked once, at the first call; later calls reuse the answer.
  static const bool available = __builtin_cpu_supports("avx2") != 0;
  return available;
}
#endif

struct FieldRow {
  std::uint8_t mask;
  std::string_view name;
  std::uint16_t opp_start, opp_length;
  std::uint16_t qwk_start, qwk_length;
};

// The first pair of numbers is the OPP region, the second the QWK region. Rows must stay in the
// order of SearchFieldId, since row i becomes field i and Matches joins the fields in that order.
constexpr FieldRow kFieldRows[kSearchFieldCount] = {
    {kMaskFrom, "FROM", 0, 35, 46, 25},        {kMaskTo, "TO", 36, 35, 21, 25},
    {kMaskSubject, "SUBJECT", 72, 72, 71, 25}, {kMaskDate, "DATE", 144, 19, 8, 13},
    {kMaskText, "TEXT", 190, 0, 128, 0},
};

// SearchPacket hands in the same list for every message, so a word found in many messages is still
// listed once per mask.
void AddFound(std::vector<FoundWord>* found, const std::string& text, std::uint8_t mask,
              bool exact) {
  if (found == nullptr) return;
  for (const FoundWord& w : *found) {
    if (w.text == text && w.mask == mask) return;
  }
  found->push_back(FoundWord{text, mask, exact});
}

}  // namespace

SearchFields InitialSearchFields(BundleFamily family) {
  SearchFields fields;
  for (std::size_t i = 0; i < kSearchFieldCount; ++i) {
    const FieldRow& row = kFieldRows[i];
    SearchField& f = fields[i];
    f.HighlightMask = row.mask;
    f.Name = std::string(row.name);
    f.Next = Connector::kOr;
    const bool qwk = family == BundleFamily::kQwk;
    f.RegionStart = qwk ? row.qwk_start : row.opp_start;
    f.RegionLength = qwk ? row.qwk_length : row.opp_length;
  }
  return fields;
}

std::vector<std::string> SplitAlternatives(std::string_view text, std::size_t capacity) {
  std::vector<std::string> out;
  std::size_t from = 0;
  // With `<=`, a text ending in "^" gets one more round with an empty part, which is dropped; `to
  // + 1` then goes past the size and ends the loop.
  while (from <= text.size()) {
    std::size_t to = text.find(kAlternativeSeparator, from);
    if (to == std::string_view::npos) to = text.size();
    std::string_view part = text.substr(from, to - from);
    // The cut comes after the split, so a long alternative is shortened without touching those
    // after it.
    if (!part.empty()) out.emplace_back(part.substr(0, capacity));
    from = to + 1;
  }
  return out;
}

TextFinder::TextFinder(std::string_view text, bool exact) : text_(text) {
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    // In an exact search each byte maps to itself, so the comparing code needs no separate case
    // for it.
    fold_[static_cast<std::size_t>(c)] =
        static_cast<std::uint8_t>(exact ? ch : platform::ToUpper(ch));
  }
  folded_.reserve(text_.size());
  for (char c : text_) folded_.push_back(static_cast<char>(fold_[static_cast<std::uint8_t>(c)]));
  const auto m = static_cast<std::uint32_t>(folded_.size());
  // A one-character text gets no spellings and so goes to the byte loop in FoundIn.
  if (m >= 2) {
    for (int c = 0; c < 256; ++c) {
      const auto b = static_cast<std::uint8_t>(c);
      if (fold_[b] == static_cast<std::uint8_t>(folded_.front())) first_forms_.push_back(b);
      if (fold_[b] == static_cast<std::uint8_t>(folded_.back())) last_forms_.push_back(b);
    }
    // Both lists are emptied together because FoundIn looks only at the first one to choose its
    // method.
    if (first_forms_.size() > kMaxForms || last_forms_.size() > kMaxForms) {
      first_forms_.clear();
      last_forms_.clear();
    }
  }
  // How far the text may move on, by the folded message byte under its last character. The last
  // character itself is left out of the loop below, so no step is 0. For "PEAR" the steps are P 3,
  // E 2, A 1, and 4 for R and all other bytes.
  skip_.fill(m == 0 ? 1 : m);
  for (std::uint32_t j = 0; j + 1 < m; ++j) {
    // A repeated character overwrites its earlier, larger step; keeping the larger one could jump
    // over a match.
    skip_[static_cast<std::uint8_t>(folded_[j])] = m - 1 - j;
  }
}

bool TextFinder::FoundIn(std::span<const std::uint8_t> bytes) const {
  const std::size_t m = folded_.size();
  // This test also keeps `m - 1` and `bytes.size() - m` below from wrapping around.
  if (m == 0 || bytes.size() < m) return false;
  const auto* needle = reinterpret_cast<const std::uint8_t*>(folded_.data());
  const std::uint8_t* data = bytes.data();
  const std::size_t last = m - 1;
#if defined(__SSE2__)
  if (!first_forms_.empty()) {
    // The first and last characters' spellings, padded with the first of each.
    Spellings firsts{};
    Spellings lasts{};
    for (std::size_t k = 0; k < kMaxForms; ++k) {
      firsts[k] = first_forms_[std::min(k, first_forms_.size() - 1)];
      lasts[k] = last_forms_[std::min(k, last_forms_.size() - 1)];
    }
    // Whether the text stands at one of the places `mask` marks (bit b: place i + b),
    // where its first and last characters already stand.
    const auto verified = [&](std::uint32_t mask, std::size_t i) {
      // Clears the lowest set bit each round, so places are tried from left to right: a mask of
      // binary 1010 gives places i + 1 and i + 3.
      for (; mask != 0; mask &= mask - 1) {
        const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(mask));
        // The ends are known to fit, so only the middle is compared; a two-character text has none
        // and is found at once.
        std::size_t j = 1;
        while (j < last && fold_[data[at + j]] == needle[j]) ++j;
        if (j >= last) return true;
      }
      return false;
    };
    // The longer list decides how many compares a block needs; three spellings use the version for
    // four, where the padding repeats a valid one.
    const std::size_t forms = std::max(first_forms_.size(), last_forms_.size());
    std::size_t rest = 0;
    bool found = false;
#if defined(POREAD_WIDE_SEARCH)
    if (WideSearchAvailable()) {
      found = forms == 1   ? WideScan<1>(bytes, last, firsts, lasts, verified, rest)
              : forms == 2 ? WideScan<2>(bytes, last, firsts, lasts, verified, rest)
                           : WideScan<kMaxForms>(bytes, last, firsts, lasts, verified, rest);
    } else
#endif
    {
      found = forms == 1   ? Scan<1>(bytes, last, firsts, lasts, verified, rest)
              : forms == 2 ? Scan<2>(bytes, last, firsts, lasts, verified, rest)
                           : Scan<kMaxForms>(bytes, last, firsts, lasts, verified, rest);
    }
    if (found) return true;
    // The places too near the end for a whole block, one at a time.
    for (std::size_t i = rest; i + last < bytes.size(); ++i) {
      // No block has tested these places, so both ends are compared as well. A region too short
      // for a block, such as the 13-byte QWK date, is searched by this loop alone.
      std::size_t j = 0;
      while (j <= last && fold_[data[i + j]] == needle[j]) ++j;
      if (j > last) return true;
    }
    return false;
  }
#endif
  const std::uint8_t tail = needle[last];
  if (m == 1) {
    // One byte: at most its two case forms.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (fold_[data[i]] == tail) return true;
    }
    return false;
  }
  const std::size_t end = bytes.size() - m;
  std::size_t i = 0;
  while (i <= end) {
    // The byte under the text's last character sets the step, whether or not the comparison was
    // tried. For "PEAR" in "a spear", the "p" at 3 moves the text on by 3; there "r" fits and the
    // rest compares equal.
    const std::uint8_t c = fold_[data[i + last]];
    if (c == tail) {
      std::size_t j = 0;
      while (j < last && fold_[data[i + j]] == needle[j]) ++j;
      if (j == last) return true;
    }
    i += skip_[c];
  }
  return false;
}

CompiledQuery::CompiledQuery(const SearchFields& fields,
                             const std::vector<std::string>& simple_lines, bool case_insensitive)
    : exact_(!case_insensitive) {
  for (const std::string& line : simple_lines) {
    for (const std::string& alt : SplitAlternatives(line, kSimpleAlternativeCapacity)) {
      simple_.emplace_back(alt, exact_);
    }
  }
  // Simple lines win even when they hold no alternative: a lone "^" gives an empty query and the
  // field values are not used instead.
  if (!simple_lines.empty()) return;
  // Empty fields at the front pass this OR on; it has no effect, as the first field with a value
  // starts the result.
  Connector previous = Connector::kOr;
  for (const SearchField& f : fields) {
    FieldQuery q;
    q.mask = f.HighlightMask;
    q.start = f.RegionStart;
    q.length = f.RegionLength;
    for (const std::string& alt :
         SplitAlternatives(platform::Cut(f.Value, kSearchValueCapacity), kSearchValueCapacity)) {
      q.alternatives.emplace_back(alt, exact_);
    }
    // A field without a value passes the connector before it on.
    q.next = q.alternatives.empty() ? previous : f.Next;
    previous = q.next;
    fields_.push_back(std::move(q));
  }
}

bool CompiledQuery::Empty() const {
  if (!simple_.empty()) return false;
  return std::none_of(fields_.begin(), fields_.end(),
                      [](const FieldQuery& q) { return !q.alternatives.empty(); });
}

bool CompiledQuery::Matches(std::span<const std::uint8_t> message,
                            std::vector<FoundWord>* found) const {
  if (!simple_.empty()) {
    // The first alternative found settles the message, so the ones after it are neither looked for
    // nor noted here.
    for (const TextFinder& alt : simple_) {
      if (alt.FoundIn(message)) {
        AddFound(found, alt.text(), kMaskAllFields, exact_);
        return true;
      }
    }
    return false;
  }
  bool started = false;
  bool result = false;
  Connector join = Connector::kOr;
  // There is no precedence between the connectors: "FROM x OR, TO y AND, SUBJECT z" means (FROM or
  // TO) and SUBJECT. Each field with a value is searched even when the result is already settled,
  // so its word still reaches `found`.
  for (const FieldQuery& q : fields_) {
    if (q.alternatives.empty()) {
      join = q.next;
      continue;
    }
    bool hit = false;
    // A region that starts past the end of a short message is no hit, which makes a following AND
    // false; subspan must not be called with such a start.
    if (q.start < message.size()) {
      std::span<const std::uint8_t> region = message.subspan(q.start);
      if (q.length != 0 && region.size() > q.length) region = region.first(q.length);
      for (const TextFinder& alt : q.alternatives) {
        if (alt.FoundIn(region)) {
          AddFound(found, alt.text(), q.mask, exact_);
          hit = true;
          break;
        }
      }
    }
    if (!started) {
      result = hit;
      started = true;
    } else if (join == Connector::kOr) {
      result = result || hit;
    } else {
      result = result && hit;
    }
    join = q.next;
  }
  return result;
}

}  // namespace poread::store
