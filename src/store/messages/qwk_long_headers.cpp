#include "store/messages/qwk_long_headers.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/data/byte_io.h"
#include "platform/os/dos_files.h"
#include "platform/text/text.h"

namespace poread::store {
namespace {

// The block a section name "[hex]" stands for; empty when it is no whole block.
std::optional<std::int32_t> SectionBlock(std::string_view name) {
  if (name.empty() || name.size() > 8) return std::nullopt;
  std::uint64_t offset = 0;
  for (char c : name) {
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    offset = offset * 16 + static_cast<std::uint64_t>(digit);
  }
  if (offset % kQwkBlockSize != 0) return std::nullopt;
  return static_cast<std::int32_t>(offset / kQwkBlockSize);
}

// `long_text` when it begins with `short_text` and is longer, cut to `capacity`.
void Lengthen(std::string& short_text, std::string_view long_text, std::size_t capacity) {
  if (long_text.size() <= short_text.size()) return;
  if (long_text.substr(0, short_text.size()) != short_text) return;
  short_text = std::string(long_text.substr(0, std::min(long_text.size(), capacity)));
}

// Reads the file line by line into the texts; lines longer than kLineLimit keep their start.
class HeadersReader {
 public:
  explicit HeadersReader(std::int64_t block_limit) : block_limit_(block_limit) {}

  void Line(std::string_view line) {
    const std::string_view text = platform::TrimFileLine(line);
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
      block_ = SectionBlock(text.substr(1, text.size() - 2));
      if (block_ && block_limit_ > 0 && *block_ >= block_limit_) block_.reset();
      return;
    }
    if (!block_) return;
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view key = platform::TrimFileLine(text.substr(0, colon));
    const std::string_view value = platform::TrimFileLine(text.substr(colon + 1));
    std::string QwkLongHeader::*field = nullptr;
    if (platform::EqualNoCase(key, "Subject")) {
      field = &QwkLongHeader::Subject;
    } else if (platform::EqualNoCase(key, "To")) {
      field = &QwkLongHeader::To;
    } else if (platform::EqualNoCase(key, "From")) {
      field = &QwkLongHeader::From;
    }
    if (field == nullptr || value.empty()) return;
    // More than a header can show is never needed; the subject keeps room for "Re: ".
    by_block_[*block_].*field = std::string(value.substr(0, std::min(value.size(), kTextLimit)));
  }

  std::unordered_map<std::int32_t, QwkLongHeader> Take() { return std::move(by_block_); }

  static constexpr std::size_t kLineLimit = 1024;
  static constexpr std::size_t kTextLimit = 80;

 private:
  std::int64_t block_limit_;
  std::optional<std::int32_t> block_;
  std::unordered_map<std::int32_t, QwkLongHeader> by_block_;
};

}  // namespace

QwkLongHeaders QwkLongHeaders::Parse(std::span<const std::uint8_t> bytes,
                                     std::int64_t block_limit) {
  HeadersReader reader(block_limit);
  platform::ByteReader in(bytes);
  std::string line;
  while (in.remaining() > 0) {
    line.clear();
    while (in.remaining() > 0) {
      const char c = static_cast<char>(in.U8());
      if (c == '\n') break;
      if (line.size() < HeadersReader::kLineLimit) line.push_back(c);
    }
    reader.Line(line);
  }
  QwkLongHeaders result;
  result.by_block_ = reader.Take();
  return result;
}

QwkLongHeaders QwkLongHeaders::Load(const std::filesystem::path& work_dir,
                                    std::int64_t block_limit) {
  auto path = platform::FindNoCase(work_dir.empty() ? "." : work_dir, kHeadersDatName);
  if (!path) return {};
  std::ifstream in(*path, std::ios::binary);
  if (!in) return {};
  HeadersReader reader(block_limit);
  std::string line;
  bool more = true;
  while (more) {
    line.clear();
    int c = 0;
    while ((c = in.get()) != std::char_traits<char>::eof() && c != '\n') {
      if (line.size() < HeadersReader::kLineLimit) line.push_back(static_cast<char>(c));
    }
    more = c != std::char_traits<char>::eof();
    reader.Line(line);
  }
  QwkLongHeaders result;
  result.by_block_ = reader.Take();
  return result;
}

const QwkLongHeader* QwkLongHeaders::Find(std::int32_t bundle_pos) const {
  auto it = by_block_.find(bundle_pos);
  return it == by_block_.end() ? nullptr : &it->second;
}

void QwkLongHeaders::Apply(std::int32_t bundle_pos, MsgHeader& header) const {
  const QwkLongHeader* entry = Find(bundle_pos);
  if (entry == nullptr) return;
  std::string subject = entry->Subject;
  if (auto at = subject.find("(R)"); at != std::string::npos && subject.size() + 1 <= 255) {
    subject.replace(at, 3, "Re: ");
  }
  Lengthen(header.Subject, subject, kSubjectCapacity);
  Lengthen(header.To, entry->To, kToCapacity);
  Lengthen(header.From, entry->From, kFromCapacity);
}

}  // namespace poread::store
