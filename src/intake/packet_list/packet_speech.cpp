/*
 * Turns one line of the packet list into the texts to speak. PacketLineAnnouncements cuts the
 * columns out with Field, works out the reply state from the marks in the tail, and has Fill put
 * the values into the loader templates. The order is packet, then reply or its absence, then hold
 * file.
 */
#include "intake/packet_list/packet_speech.h"

#include <utility>

#include "platform/text/text.h"

namespace poread::intake {
namespace {

// Columns of the packet line (1-based, inclusive), as the list lays them out.
struct Span {
  // Both ends are included, so {14, 21} is eight characters starting at offset 13.
  std::size_t first;
  std::size_t last;
};
constexpr Span kName{1, 12};
constexpr Span kDate{14, 21};
constexpr Span kTime{22, 29};
constexpr Span kSize{30, 34};
constexpr Span kReplyDate{37, 44};
constexpr Span kReplyTime{45, 52};
constexpr Span kReplySize{53, 57};
constexpr Span kPercent{73, 75};
constexpr std::size_t kStateColumn = 35;  // everything after the packet size

std::string Field(std::string_view line, Span span) {
  // substr throws when its start lies beyond the text, so a short line gives an empty field
  // instead. A field that is cut off by the end of the line gives what is there.
  if (line.size() < span.first) return {};
  return std::string(platform::TrimBlanks(line.substr(span.first - 1, span.last - span.first + 1)));
}

std::string NoBlanks(std::string text) {
  std::erase(text, ' ');
  return text;
}

// Fills every field of `tmpl`; at each position the first matching field wins.
std::string Fill(std::string_view tmpl,
                 const std::vector<std::pair<std::string_view, std::string>>& fields) {
  std::string out;
  std::size_t pos = 0;
  while (pos < tmpl.size()) {
    bool replaced = false;
    for (const auto& [name, value] : fields) {
      // Near the end of the template substr returns fewer characters, which simply do not match.
      // Since `pos` moves over the template alone, a value that contains "%PD" is not expanded
      // again.
      if (tmpl.substr(pos, name.size()) == name) {
        out += value;
        pos += name.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += tmpl[pos++];
  }
  return out;
}

}  // namespace

std::vector<std::string> PacketLineAnnouncements(std::string_view line,
                                                 const std::vector<std::string>& loader_lines) {
  // An empty line also comes back as one text, itself empty.
  if (line.empty() || line.front() == '[') return {std::string(line)};
  auto loader = [&loader_lines](std::size_t n) -> const std::string* {
    // Templates are numbered from 1. A null result lets the caller leave out that announcement.
    return n <= loader_lines.size() ? &loader_lines[n - 1] : nullptr;
  };

  std::string percent = NoBlanks(Field(line, kPercent));
  if (percent.empty()) percent = "ZERO";
  // Marks are searched from column 35 on, so a packet name containing such letters cannot be taken
  // for a state.
  const std::string tail =
      line.size() >= kStateColumn ? std::string(line.substr(kStateColumn - 1)) : std::string();
  const std::string reply_date = Field(line, kReplyDate);
  // The text "--- NO REP MAIL ---" starts in column 37, where a reply date would stand, so a field
  // beginning with "--" means there is no reply.
  const bool has_reply = !reply_date.empty() && reply_date.rfind("--", 0) != 0;

  std::vector<std::string> spoken;
  if (const std::string* first = loader(1)) {
    // Longer field names first where one is the start of another.
    spoken.push_back(Fill(*first, {{"%PREAD", percent},
                                   {"%PKT", Field(line, kName)},
                                   {"%PD", Field(line, kDate)},
                                   {"%PT", Field(line, kTime)},
                                   {"%PS", Field(line, kSize)}}));
  }
  if (has_reply) {
    // "OLD" stands unless the tail shows one of the other two marks.
    std::string state = "OLD";
    if (tail.find("NEW?") != std::string::npos) {
      state = "NEW";
    } else if (tail.find(" SENT") != std::string::npos) {
      state = "SENT";
    }
    if (const std::string* second = loader(2)) {
      spoken.push_back(Fill(*second, {{"%RWHEN", state},
                                      {"%RD", reply_date},
                                      {"%RT", Field(line, kReplyTime)},
                                      {"%RS", Field(line, kReplySize)}}));
    }
  } else if (const std::string* third = loader(3)) {
    spoken.push_back(*third);
  }
  if (tail.find(" HM") != std::string::npos) {
    if (const std::string* fourth = loader(4)) spoken.push_back(*fourth);
  }
  return spoken;
}

}  // namespace poread::intake
