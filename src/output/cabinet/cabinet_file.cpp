/*
 * Splits the bytes of a cabinet file into its filed texts, reads their header blocks, cuts one
 * text out and words the list lines. ReadCabinet walks the bytes line by line and notes where each
 * text starts and how long it is, then ReadHeading fills the header fields from the stored lines.
 * CabinetWithout relies on those offsets, so it must get the same bytes the contents were read
 * from.
 */
#include "output/cabinet/cabinet_file.h"

#include <algorithm>

#include "platform/text/text.h"

namespace poread::output {
namespace {

namespace pf = platform;

constexpr std::string_view kLabels[] = {
    "FORUM:   ", "DATE:    ", "FROM:    ", "TO:      ", "SUBJECT: "};
constexpr std::size_t kLabelWidth = 9;
constexpr std::size_t kValueWidth = 37;

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// "value padded to 37" + tag + rest: the value and the rest.
void SplitLabelled(std::string_view line, std::string_view tag, std::string& value,
                   std::string& rest) {
  const std::string_view body = line.substr(std::min(line.size(), kLabelWidth));
  // The value is padded to 37, so the tag stands at 37 or, after a longer value, later.
  const std::size_t at = body.find(tag, kValueWidth);
  // A body shorter than 37 characters also ends here, because find returns npos when its start
  // lies past the end.
  if (at == std::string_view::npos) {
    value = std::string(pf::TrimBlanks(body));
    rest.clear();
    return;
  }
  value = std::string(pf::TrimBlanks(body.substr(0, at)));
  rest = std::string(pf::TrimBlanks(body.substr(at + tag.size())));
}

void ReadHeading(CabinetEntry& e) {
  // All or nothing: the five labels must stand in order with an empty sixth line, else the fields
  // stay empty and the text counts as plain. The label check also guarantees nine characters, so
  // the substr calls below cannot throw.
  if (e.lines.size() < 6 || !e.lines[5].empty()) return;
  for (std::size_t i = 0; i < std::size(kLabels); ++i) {
    if (!StartsWith(e.lines[i], kLabels[i])) return;
  }
  e.has_heading = true;
  SplitLabelled(e.lines[0], "HOST: ", e.forum, e.host);
  SplitLabelled(e.lines[1], "MSG:  ", e.date, e.number);
  e.from = e.lines[2].substr(kLabelWidth);
  e.to = e.lines[3].substr(kLabelWidth);
  e.subject = e.lines[4].substr(kLabelWidth);
}

}  // namespace

bool LooksLikeCabinet(std::span<const std::uint8_t> bytes) {
  return std::find(bytes.begin(), bytes.end(), std::uint8_t{0}) == bytes.end();
}

CabinetContents ReadCabinet(std::span<const std::uint8_t> bytes) {
  CabinetContents contents;
  if (!LooksLikeCabinet(bytes)) {
    contents.is_cabinet = false;
    return contents;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  CabinetEntry current;
  bool open = false;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t to = text.find('\n', from);
    // A last line without LF still moves to the end of the text, which ends the loop and counts
    // its bytes.
    const std::size_t next = to == std::string_view::npos ? text.size() : to + 1;
    std::string_view line =
        text.substr(from, (to == std::string_view::npos ? text.size() : to) - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line == "\f") {
      // A separator on the very first line closes nothing, so it makes no empty entry before the
      // first text.
      if (open) contents.entries.push_back(std::move(current));
      current = CabinetEntry{};
      current.offset = next;
      open = true;
    } else {
      if (!open) {
        current.offset = from;
        open = true;
      }
      current.lines.emplace_back(line);
      current.length = next - current.offset;
    }
    from = next;
  }
  if (open) contents.entries.push_back(std::move(current));
  for (CabinetEntry& e : contents.entries) ReadHeading(e);
  return contents;
}

std::vector<std::uint8_t> CabinetWithout(std::span<const std::uint8_t> bytes,
                                         const CabinetContents& contents, std::size_t index) {
  std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
  if (index >= contents.entries.size()) return out;
  const std::vector<CabinetEntry>& e = contents.entries;
  // For "A", separator, "B" with CR LF ends, the entries are offset 0 length 3 and offset 6 length
  // 3. Removing index 1 cuts bytes 3 to 9, removing index 0 cuts 0 to 6; a sole entry cuts
  // everything.
  std::size_t cut_from = 0;
  std::size_t cut_to = bytes.size();
  if (index > 0) {
    // From the end of the entry before (its separator line) to this entry's end.
    cut_from = e[index - 1].offset + e[index - 1].length;
    cut_to = e[index].offset + e[index].length;
  } else if (e.size() > 1) {
    // The first entry and the separator after it.
    cut_to = e[1].offset;
  }
  out.erase(out.begin() + static_cast<std::ptrdiff_t>(cut_from),
            out.begin() + static_cast<std::ptrdiff_t>(cut_to));
  return out;
}

std::string CabinetEntryLine(const CabinetEntry& entry, std::size_t index) {
  const std::string number = pf::RightAlign(static_cast<long long>(index) + 1, 3) + "  ";
  if (entry.has_heading) {
    return number + pf::Fit(entry.from, 22) + " " + pf::Fit(entry.subject, 30) + " " + entry.date;
  }
  // A text without a header block is named by its first line that is not blank.
  std::string first;
  for (const std::string& line : entry.lines) {
    if (!pf::TrimBlanks(line).empty()) {
      first = std::string(pf::TrimBlanks(line));
      break;
    }
  }
  return number + pf::Cut("(text) " + first, 70);
}

}  // namespace poread::output
