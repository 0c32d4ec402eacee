#include "store/search/search_query.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/text/text.h"

namespace poread::store {
namespace {

// The most spellings of a character the 16-byte search compares at once.
constexpr std::size_t kMaxForms = 4;

struct FieldRow {
  std::uint8_t mask;
  std::string_view name;
  std::uint16_t opp_start, opp_length;
  std::uint16_t qwk_start, qwk_length;
};

constexpr FieldRow kFieldRows[kSearchFieldCount] = {
    {kMaskFrom, "FROM", 0, 35, 46, 25},        {kMaskTo, "TO", 36, 35, 21, 25},
    {kMaskSubject, "SUBJECT", 72, 72, 71, 25}, {kMaskDate, "DATE", 144, 19, 8, 13},
    {kMaskText, "TEXT", 190, 0, 128, 0},
};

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
  while (from <= text.size()) {
    std::size_t to = text.find(kAlternativeSeparator, from);
    if (to == std::string_view::npos) to = text.size();
    std::string_view part = text.substr(from, to - from);
    if (!part.empty()) out.emplace_back(part.substr(0, capacity));
    from = to + 1;
  }
  return out;
}

TextFinder::TextFinder(std::string_view text, bool exact) : text_(text) {
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    fold_[static_cast<std::size_t>(c)] =
        static_cast<std::uint8_t>(exact ? ch : platform::ToUpper(ch));
  }
  folded_.reserve(text_.size());
  for (char c : text_) folded_.push_back(static_cast<char>(fold_[static_cast<std::uint8_t>(c)]));
  const auto m = static_cast<std::uint32_t>(folded_.size());
  if (m >= 2) {
    for (int c = 0; c < 256; ++c) {
      const auto b = static_cast<std::uint8_t>(c);
      if (fold_[b] == static_cast<std::uint8_t>(folded_.front())) first_forms_.push_back(b);
      if (fold_[b] == static_cast<std::uint8_t>(folded_.back())) last_forms_.push_back(b);
    }
    if (first_forms_.size() > kMaxForms || last_forms_.size() > kMaxForms) {
      first_forms_.clear();
      last_forms_.clear();
    }
  }
  skip_.fill(m == 0 ? 1 : m);
  for (std::uint32_t j = 0; j + 1 < m; ++j) {
    skip_[static_cast<std::uint8_t>(folded_[j])] = m - 1 - j;
  }
}

#if defined(__SSE2__)
template <std::size_t kForms>
bool TextFinder::CandidatesFoundIn(std::span<const std::uint8_t> bytes) const {
  const std::size_t last = folded_.size() - 1;
  const auto* needle = reinterpret_cast<const std::uint8_t*>(folded_.data());
  const std::uint8_t* data = bytes.data();
  // The spellings of the first and last characters, padded with the first of each.
  struct Spellings {
    __m128i v[kForms];
  };
  Spellings firsts{};
  Spellings lasts{};
  for (std::size_t k = 0; k < kForms; ++k) {
    const std::uint8_t f = first_forms_[std::min(k, first_forms_.size() - 1)];
    const std::uint8_t l = last_forms_[std::min(k, last_forms_.size() - 1)];
    firsts.v[k] = _mm_set1_epi8(static_cast<char>(f));
    lasts.v[k] = _mm_set1_epi8(static_cast<char>(l));
  }
  const auto any_of = [](const Spellings& spellings, __m128i block) {
    __m128i hits = _mm_cmpeq_epi8(block, spellings.v[0]);
    for (std::size_t k = 1; k < kForms; ++k)
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, spellings.v[k]));
    return hits;
  };
  std::size_t i = 0;
  // Places i to i + 15 whose last character still lies within the bytes.
  for (; i + last + 16 <= bytes.size(); i += 16) {
    const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + last));
    auto mask = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_and_si128(any_of(firsts, head), any_of(lasts, tail))));
    while (mask != 0) {
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(mask));
      std::size_t j = 1;
      while (j < last && fold_[data[at + j]] == needle[j]) ++j;
      if (j >= last) return true;
      mask &= mask - 1;
    }
  }
  for (; i + last < bytes.size(); ++i) {
    std::size_t j = 0;
    while (j <= last && fold_[data[i + j]] == needle[j]) ++j;
    if (j > last) return true;
  }
  return false;
}
#endif

bool TextFinder::FoundIn(std::span<const std::uint8_t> bytes) const {
  const std::size_t m = folded_.size();
  if (m == 0 || bytes.size() < m) return false;
  const auto* needle = reinterpret_cast<const std::uint8_t*>(folded_.data());
  const std::uint8_t* data = bytes.data();
  const std::size_t last = m - 1;
#if defined(__SSE2__)
  if (!first_forms_.empty()) {
    const std::size_t forms = std::max(first_forms_.size(), last_forms_.size());
    if (forms == 1) return CandidatesFoundIn<1>(bytes);
    if (forms == 2) return CandidatesFoundIn<2>(bytes);
    return CandidatesFoundIn<kMaxForms>(bytes);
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
  if (!simple_lines.empty()) return;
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
  for (const FieldQuery& q : fields_) {
    if (q.alternatives.empty()) {
      join = q.next;
      continue;
    }
    bool hit = false;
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
