/*
 * Turns the bytes of one message into a header, display lines and kludge values.
 * DecodeMessageBytes converts the header first, because that yields the offset where the text
 * begins; QWK text then passes through DecodeQwkText for its charset and control lines before it
 * reaches DecodeText. There a short-lived TextDecoder makes one pass over the bytes, collects the
 * current line and hands finished pieces to Emit, which filters, records kludge values, expands
 * tabs and classifies. DecodeText clears the kludge values when it starts, so values found
 * elsewhere have to be merged in after it returns.
 */
#include "store/messages/message_decoder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <initializer_list>

#include "config/record/record_file.h"
#include "platform/text/display_codes.h"
#include "platform/text/text.h"
#include "store/messages/qwk_long_headers.h"

namespace poread::store {
namespace {

constexpr std::uint8_t kNul = 0;
constexpr std::uint8_t kKludgeStart = 1;
constexpr std::uint8_t kLf = 10;
constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kSoftLineEnd = 0x8D;
// The cell 0x8D of converted UTF-8 text, which is a character there, not a line end.
constexpr int kCell8D = 0x18D;

// A value starts one character after its tag: "INTL" fills positions 2 to 5, so its value starts
// at 7. The colon in "REPLY:" keeps that row from matching a REPLYTO line.
constexpr std::array<KludgeKindInfo, kKludgeKindCount> kKludgeTable{{
    {KludgeKind::kIntl, "INTL", 7},
    {KludgeKind::kFlags, "FLAGS", 8},
    {KludgeKind::kMsgId, "MSGID:", 9},
    {KludgeKind::kReply, "REPLY:", 9},
    {KludgeKind::kTopt, "TOPT", 7},
    {KludgeKind::kFmpt, "FMPT", 7},
    {KludgeKind::kInetOrig, "INETORIG", 11},
    {KludgeKind::kInetDest, "INETDEST", 11},
    {KludgeKind::kReplyTo, "REPLYTO", 10},
    {KludgeKind::kReplyAddr, "REPLYADDR", 12},
}};

// Turns text bytes into lines by the byte rules, handing every finished line to Emit.
class TextDecoder {
 public:
  // The text, options, kludges and lines are held by view or reference and must outlive the
  // decoder. The width is clamped to 1..254, so a setting of 0 or below still lets every break
  // shorten the line.
  TextDecoder(std::span<const std::uint8_t> text, const DecodeOptions& options,
              KludgeValues& kludges, std::vector<MessageLine>& lines)
      : text_(text),
        options_(options),
        width_(static_cast<std::size_t>(
            std::clamp(options.width, 1, static_cast<int>(kMaxLineLength) - 1))),
        kludges_(kludges),
        lines_(lines) {}

  void Run() {
    while (pos_ < text_.size()) {
      const int b = Next();
      switch (b) {
        case kNul:
          // A NUL closes the line even when nothing has been collected: "A", CR, NUL gives "A" and
          // an empty line, while "A", CR at the end of the input gives only "A".
          EndLine();
          return;
        case kCr:
          // The order of these skips decides what counts as one line end: 0D 0A 8D 0D is a single
          // one, but CR CR is two, because only LF or a soft line end may follow the first CR.
          Skip({kLf});
          if (Peek() == kSoftLineEnd) {
            ++pos_;
            Skip({kCr, kLf});
          }
          EndLine();
          break;
        case kLf:
          EndLine();
          break;
        case kSoftLineEnd:
          Skip({kCr, kLf});
          EndLine();
          break;
        case kKludgeStart:
          StartKludge();
          break;
        case kCell8D:
          Add(static_cast<char>(kSoftLineEnd));
          break;
        default:
          Add(static_cast<char>(b));
          break;
      }
    }
    // The input ended without a NUL or line end, so what has been collected is flushed here. An
    // empty text line is not emitted.
    if (in_kludge_) {
      EndKludge();
    } else if (!line_.empty()) {
      EmitText(std::move(line_));
    }
  }

 private:
  // The byte at the read position with the packet line-end byte read as a soft line end;
  // -1 past the end.
  int Peek() const {
    // -1 equals no byte value, so Skip and the CR case can look ahead at the end of the text
    // without a check of their own.
    if (pos_ >= text_.size()) return -1;
    const std::uint8_t b = text_[pos_];
    // Converted UTF-8 text ends its lines with LF alone; every other byte is a character.
    if (options_.charset != TextCharset::kCp437) return b == kSoftLineEnd ? kCell8D : b;
    return b == options_.line_end_char ? kSoftLineEnd : b;
  }
  int Next() {
    const int b = Peek();
    ++pos_;
    return b;
  }
  // Skips one following byte when it is one of `bytes`.
  void Skip(std::initializer_list<int> bytes) {
    const int b = Peek();
    if (std::find(bytes.begin(), bytes.end(), b) != bytes.end()) ++pos_;
  }

  void StartKludge() {
    if (in_kludge_) {
      EndKludge();
    } else if (!line_.empty()) {
      // Text before the kludge on the same line stays a line of its own.
      EmitText(std::move(line_));
    }
    // The line was moved from or cleared above; assign gives it known content again. Byte 1 stays
    // in front because Emit recognises a kludge by it.
    line_.assign(1, static_cast<char>(kKludgeStart));
    in_kludge_ = true;
    has_code_ = false;
  }

  void EndKludge() {
    if (line_.size() > 2) Emit(std::move(line_));
    // A moved-from string has unspecified content, so it must be cleared before the next line is
    // collected.
    line_.clear();
    in_kludge_ = false;
  }

  void EndLine() {
    if (in_kludge_) {
      EndKludge();
      return;
    }
    EmitText(std::move(line_));
    line_.clear();
  }

  void Add(char c) {
    if (in_kludge_) {
      // A kludge line is never broken; what goes beyond a line's room is dropped.
      if (line_.size() < kMaxLineLength) line_.push_back(c);
      return;
    }
    line_.push_back(c);
    // From here to the end of the line the width is not checked, since a byte count would include
    // codes that take no room. Pieces broken off earlier stay as they are.
    if (c == static_cast<char>(kEsc) || c == '@') has_code_ = true;
    // The check runs after each added character, so the line is at most one over and a single
    // break is enough. With width 10, "hello world" breaks at its 11th character: "hello" is
    // emitted and "world" stays as the current line. Without a blank, the first 10 characters go
    // out and one stays.
    if (!has_code_ && line_.size() > width_) {
      const std::size_t blank = line_.rfind(' ');
      if (blank != std::string::npos) {
        Emit(line_.substr(0, blank));
        line_.erase(0, blank + 1);
      } else {
        Emit(line_.substr(0, width_));
        line_.erase(0, width_);
      }
    }
  }

  // A finished text line; one with display codes is wrapped here by its visible width,
  // each code kept whole.
  void EmitText(std::string line) {
    // The flag is reset before anything is emitted, so the next line starts with normal width
    // checking.
    if (has_code_) {
      has_code_ = false;
      // Codes only make the visible width smaller than the byte length, so a line whose bytes fit
      // needs no wrapping.
      if (line.size() > width_) {
        for (const platform::TextSpan& span : platform::WrapVisibleSpans(line, width_)) {
          Emit(line.substr(span.start, span.length));
        }
        return;
      }
    }
    Emit(std::move(line));
  }

  // Each wrapped piece comes through here separately and is judged by its own first characters.
  // The continuation of a quoted line is therefore plain text unless it has a ">" near its own
  // start.
  void Emit(std::string line) {
    if (line.starts_with("--- GE")) line = std::string(kScannedByLine);
    if (options_.strip_mode && platform::Upper(std::string_view(line).substr(0, 8)) == "--- VIA ")
      return;
    if (!options_.show_seen_by && line.starts_with("SEEN-BY")) return;
    if (!line.empty() && line[0] == static_cast<char>(kKludgeStart)) {
      // The values are taken before the hide test, because hiding kludges concerns the display
      // only and callers still need the values.
      kludges_.Take(line);
      if (options_.hide_kludges) return;
      lines_.push_back(MessageLine{std::move(line), LineKind::kKludge});
      return;
    }
    // Tabs are expanded before classifying, which affects the quote test: with a tab width of 5, a
    // tab followed by ">" puts the ">" in the sixth column, so the line is plain text.
    std::string expanded = ExpandTabs(line, options_.tab_width);
    const LineKind kind = ClassifyLine(expanded);
    lines_.push_back(MessageLine{std::move(expanded), kind});
  }

  std::span<const std::uint8_t> text_;
  const DecodeOptions& options_;
  const std::size_t width_;
  KludgeValues& kludges_;
  std::vector<MessageLine>& lines_;
  std::size_t pos_ = 0;
  std::string line_;
  bool in_kludge_ = false;
  bool has_code_ = false;  // the line holds ESC or "@": it is wrapped when it ends
};

bool IsTaglineOrOrigin(std::string_view line) {
  return line.starts_with("...") || line.starts_with(" * ") || line.starts_with(" \xFE ");
}

}  // namespace

std::span<const KludgeKindInfo, kKludgeKindCount> KludgeKinds() {
  return kKludgeTable;
}

void KludgeValues::Take(std::string_view kludge_line) {
  if (kludge_line.empty() || kludge_line[0] != static_cast<char>(kKludgeStart)) return;
  // There is no early exit, so one line can fill several kinds. A later line overwrites an earlier
  // value, even with an empty one when it is too short to reach the value position.
  for (const KludgeKindInfo& info : kKludgeTable) {
    if (kludge_line.find(info.tag) == std::string_view::npos) continue;
    std::string& value = values[static_cast<std::size_t>(info.kind)];
    // The position is fixed and does not depend on where the tag was found. For "\x01MSGID: 2:5/1"
    // it is 9, so index 8, the "2", starts the value.
    const std::size_t from = info.value_from - 1;
    value = from < kludge_line.size() ? std::string(kludge_line.substr(from, kKludgeValueCapacity))
                                      : std::string();
  }
}

// The order of the tests matters: "---> x" has a ">" among its first five characters but counts as
// a tear line, because that test comes first.
LineKind ClassifyLine(std::string_view line) {
  if (line.empty()) return LineKind::kText;
  if (line[0] == static_cast<char>(kKludgeStart)) return LineKind::kKludge;
  if (line.starts_with("SEEN-BY")) return LineKind::kSeenBy;
  if (line.starts_with(" * Origin:")) return LineKind::kOrigin;
  if (line.starts_with("---")) return LineKind::kTear;
  if (line.substr(0, 5).find('>') != std::string_view::npos) return LineKind::kQuote;
  return LineKind::kText;
}

std::string ExpandTabs(std::string_view line, int tab_width) {
  if (tab_width <= 0 || line.find('\t') == std::string_view::npos) return std::string(line);
  const std::size_t stop = static_cast<std::size_t>(tab_width);
  std::string out;
  out.reserve(line.size() + stop);
  for (char c : line) {
    if (c == '\t') {
      // The output length is the current column. With stops every 5, "ab\tc" gets 5 - 2 = 3
      // blanks; a tab already at a stop gets a full 5.
      out.append(stop - out.size() % stop, ' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

MsgHeader DecodeMessageHeader(BundleFamily family, std::span<const std::uint8_t> bytes,
                              std::size_t& text_start) {
  if (family == BundleFamily::kQwk) {
    std::array<std::uint8_t, kQwkBlockSize> block{};
    const std::size_t have = std::min(bytes.size(), block.size());
    std::copy_n(bytes.begin(), have, block.begin());
    // Only the bytes really present are counted, so the offset never passes the end of the buffer
    // and the caller can take a subspan from it.
    text_start = have;
    return ConvertQwkHeader(UnpackQwkHeader(block));
  }
  std::array<std::uint8_t, kStoredHeaderSize> stored{};
  const std::size_t have = std::min(bytes.size(), stored.size());
  std::copy_n(bytes.begin(), have, stored.begin());
  text_start = have;
  MsgHeader header = DecodeStoredHeader(stored);
  FillDateWritten(header);
  return header;
}

std::vector<MessageLine> DecodeText(std::span<const std::uint8_t> text,
                                    const DecodeOptions& options, KludgeValues& kludges) {
  kludges.Clear();
  std::vector<MessageLine> lines;
  TextDecoder(text, options, kludges, lines).Run();
  if (options.strip_mode) {
    while (!lines.empty() && IsTaglineOrOrigin(lines.back().text)) lines.pop_back();
  } else if (!options.end_marker.empty()) {
    // The marker is added directly, not through Emit, so it is neither filtered nor classified by
    // its text.
    lines.push_back(MessageLine{options.end_marker, LineKind::kEndMarker});
  }
  return lines;
}

namespace {

// The QWK text proper: its UTF-8 turned into cells, its control lines read into the header
// and kept aside as kludge lines.
std::vector<MessageLine> DecodeQwkText(std::span<const std::uint8_t> text,
                                       const DecodeOptions& options, DecodedMessage& message) {
  DecodeOptions local = options;
  // Declared outside the branch because `text` may point into it until the end of the function.
  std::vector<std::uint8_t> cells;
  const bool utf8 = options.charset == TextCharset::kUtf8 ||
                    (options.charset == TextCharset::kUtf8IfValid && IsUtf8Bytes(text));
  // The undecided kUtf8IfValid is settled here, since TextDecoder treats every charset other than
  // kCp437 as converted text.
  local.charset = utf8 ? TextCharset::kUtf8 : TextCharset::kCp437;
  if (utf8) {
    cells = Utf8TextCells(text, options.line_end_char);
    text = cells;
    local.line_end_char = '\n';
    // The header is converted before the control lines are applied to it. Their values come from
    // text that is already converted and must not go through the conversion twice.
    ConvertHeaderTexts(options.charset, message.header);
  }
  const QwkTextHead head = ReadQwkTextHead(text, local.line_end_char);
  ApplyQwkTextHead(head, message.header);
  std::vector<MessageLine> lines =
      DecodeText(text.subspan(head.body_start), local, message.kludges);
  // The control lines stand before the text's own kludge lines, whose values come later
  // and so count.
  KludgeValues from_head;
  std::vector<MessageLine> control;
  for (std::size_t i = 0; i < head.kludge_lines.size(); ++i) {
    if (head.from_at_kludge[i]) from_head.Take(head.kludge_lines[i]);
    if (!options.hide_kludges) {
      control.push_back(MessageLine{head.kludge_lines[i], LineKind::kKludge});
    }
  }
  // Head values fill only the kinds the text left empty. They are kept in a separate object until
  // now because DecodeText clears message.kludges.
  for (std::size_t k = 0; k < kKludgeKindCount; ++k) {
    if (message.kludges.values[k].empty()) message.kludges.values[k] = from_head.values[k];
  }
  // Inserted after decoding, so the control lines are not wrapped or filtered and the trimming of
  // strip mode does not reach them.
  lines.insert(lines.begin(), control.begin(), control.end());
  return lines;
}

}  // namespace

DecodedMessage DecodeMessageBytes(std::span<const std::uint8_t> bytes,
                                  const DecodeOptions& options) {
  DecodedMessage message;
  std::size_t text_start = 0;
  message.header = DecodeMessageHeader(options.family, bytes, text_start);
  std::span<const std::uint8_t> text = bytes.subspan(text_start);
  if (options.family == BundleFamily::kQwk) {
    // The last block of a QWK message is filled up with blanks.
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ') --end;
    message.lines = DecodeQwkText(text.first(end), options, message);
  } else {
    message.lines = DecodeText(text, options, message.kludges);
  }
  // The file gets the final list, with the end marker and any kludge lines that are shown. A
  // failed write is only reported in output_error; the decoded message is still returned.
  const std::string output(platform::TrimBlanks(options.output_file.string()));
  if (!output.empty()) message.output_error = WriteLinesFile(output, message.lines);
  return message;
}

DecodedMessage DecodeMessage(const MsgBuffer& buffer, const DecodeOptions& options) {
  // bytes_read is capped at the size of the data, so the span cannot reach beyond the buffer.
  const std::size_t size = std::min<std::size_t>(buffer.bytes_read, buffer.data.size());
  return DecodeMessageBytes(std::span<const std::uint8_t>(buffer.data.data(), size), options);
}

platform::StringList ToStringList(const std::vector<MessageLine>& lines) {
  platform::StringList list;
  for (const MessageLine& line : lines) {
    list.Append(line.text, std::nullopt, static_cast<std::uint16_t>(line.kind));
  }
  return list;
}

int WriteLinesFile(const std::filesystem::path& file, const std::vector<MessageLine>& lines) {
  // The whole file is built in memory and written in one call. Every line gets CR LF, the last one
  // too; an empty list gives empty content.
  std::string text;
  for (const MessageLine& line : lines) {
    text += line.text;
    text += "\r\n";
  }
  return config::WriteRecordFile(
      file, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                          text.size()));
}

}  // namespace poread::store
