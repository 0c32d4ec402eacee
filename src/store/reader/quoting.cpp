/*
 * Turns message lines into quoted or exported text, writes them to files and works out what the
 * talking quoter says. Quoting runs through a Quoter made for one call: it copies the lines up to
 * the end marker, then takes them in order, pushing the rest of each split line into the line
 * after it, so long text flows downwards. The file functions build their lines first and report
 * failure by return code. TalkingQuoter stands apart: it keeps counters between calls, so it must
 * be given the lines of a message in order, after a Reset.
 */
#include "store/reader/quoting.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <system_error>

#include "platform/text/text.h"

namespace poread::store {
namespace {

constexpr char kKludgeStart = '\x01';

// True for the empty string too; a tab counts as text.
bool AllBlank(std::string_view s) {
  return s.find_first_not_of(' ') == std::string_view::npos;
}

std::size_t Indent(std::string_view s) {
  const std::size_t at = s.find_first_not_of(' ');
  return at == std::string_view::npos ? s.size() : at;
}

// Looks at the first character only, while the reader's IsKludgeLine finds the byte anywhere in
// the line.
bool IsKludge(std::string_view s) {
  return !s.empty() && s.front() == kKludgeStart;
}

// A line (without trailing blanks, longer than `width`) cut at its last blank at or
// before column `width`, or at `width` itself when the text has no such blank.
struct SplitLine {
  std::string first;
  std::string rest;
};
// The blank at the cut is dropped. "the quick brown fox" at width 10 gives "the quick" and "brown
// fox"; at width 9 the blank after "quick" lies outside the searched part, so the cut falls after
// "the". A cut without a usable blank drops nothing. Either way the rest is shorter than the line,
// which is what ends the loop in SplitDown.
SplitLine Split(std::string_view line, std::size_t width) {
  const std::size_t indent = Indent(line);
  std::size_t blank = line.substr(0, width).find_last_of(' ');
  // Blanks of the indentation do not count: the first part must hold some text.
  if (blank != std::string_view::npos && blank > indent) {
    return SplitLine{std::string(platform::TrimBlanksRight(line.substr(0, blank))),
                     std::string(line.substr(blank + 1))};
  }
  return SplitLine{std::string(line.substr(0, width)), std::string(line.substr(width))};
}

// The writer of one quoting run.
class Quoter {
 public:
  // A quote width of 75 with the prefix " JS> " leaves 70 for the text. The floor of 1 keeps a
  // long prefix from giving a zero or negative width, with which splitting would never finish. The
  // subtraction is done in int so that it can go below zero before the floor applies.
  Quoter(int quote_width, std::string_view prefix)
      : prefix_(prefix),
        width_(static_cast<std::size_t>(
            std::max<int>(1, quote_width - static_cast<int>(prefix.size())))) {}

  std::vector<std::string> Run(std::span<const std::string> lines, std::string_view end_marker);

 private:
  struct Item {
    std::string text;
    bool pending = false;  // rest of a split line joined with the source line it replaced
  };

  void Write(std::string line) { out_.push_back(std::move(line)); }
  void WriteEmpty() {
    Write(std::string());
    indent_ = 0;
  }
  void WriteShort(const std::string& line) {
    if (AllBlank(line)) {
      WriteEmpty();
    } else {
      Write(prefix_ + line);
    }
    // The line just written had taken in the empty line after its paragraph, which is now put back
    // behind it.
    if (blank_swallowed_) {
      WriteEmpty();
      blank_swallowed_ = false;
    }
  }
  // A split-off first part, keeping its own indentation.
  void WritePart(const std::string& part) {
    indent_ = Indent(part);
    Write(prefix_ + std::string(indent_, ' ') + std::string(platform::TrimBlanksLeft(part)));
    indent_ = Indent(part);
  }
  // Splits `text` until it fits, writing the parts; returns what fits.
  std::string SplitDown(std::string text) {
    // Trailing blanks go first, so that they alone never force another split.
    text = std::string(platform::TrimBlanksRight(text));
    while (text.size() > width_) {
      SplitLine split = Split(text, width_);
      WritePart(split.first);
      text = std::string(platform::TrimBlanksRight(split.rest));
    }
    return text;
  }
  // Writes what is left of a flowed text: split until it fits, the last part re-indented
  // to the indentation memory.
  void Flush(std::string text) {
    text = SplitDown(std::move(text));
    if (!AllBlank(text)) {
      // Re-indented only as far as the width allows.
      const std::string body(platform::TrimBlanksLeft(text));
      // With width 20 and a remembered indentation of 4, a body of 18 characters would need 22, so
      // it keeps its own indentation.
      const std::size_t indent = indent_ + body.size() <= width_ ? indent_ : Indent(text);
      Write(prefix_ + std::string(indent, ' ') + body);
    }
    if (blank_swallowed_) {
      WriteEmpty();
      blank_swallowed_ = false;
    }
  }
  // Gives the rest of an indented line the indentation its paragraph goes on with. After a first
  // part indented by 4, a next line indented by 2 sets the rest to 2; a next line that is not
  // indented, or is indented as far or further, leaves it at 4. A rest that already starts deeper
  // than the first part is cut back to the first part's indentation.
  std::string Reindent(const std::string& rest, std::size_t first_indent,
                       std::size_t next_indent) const {
    const std::size_t rest_indent = Indent(rest);
    if (rest_indent > first_indent) return rest.substr(rest_indent - first_indent);
    if (next_indent > 0 && next_indent < first_indent) {
      return std::string(next_indent, ' ') + std::string(platform::TrimBlanksLeft(rest));
    }
    return std::string(first_indent, ' ') + std::string(platform::TrimBlanksLeft(rest));
  }

  std::string prefix_;
  std::size_t width_;
  std::vector<std::string> out_;
  // Indentation of the last part written by WritePart, used by Flush for the final piece; an empty
  // line sets it back to 0.
  std::size_t indent_ = 0;
  // Set while an empty source line has been absorbed by the rest flowed into it. The item that
  // took its place writes the empty line after its own text, so the flag is clear again before an
  // untouched source line is handled.
  bool blank_swallowed_ = false;
};

std::vector<std::string> Quoter::Run(std::span<const std::string> lines,
                                     std::string_view end_marker) {
  // A copy, because the loop below rewrites the item after the current one.
  std::vector<Item> items;
  for (const std::string& line : lines) {
    if (line == end_marker) break;
    items.push_back(Item{line, false});
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::string line = items[i].text;
    const bool pending = items[i].pending;
    if (!pending && IsKludge(line)) continue;
    // Joined text skips the kludge and quote tests: its source lines passed them already, and a
    // ">" that splitting moved near the start would look like an old quote.
    if (!pending) {
      if (const std::size_t mark = QuoteMarkPosition(line, 6); mark != 0) {
        // The position is 1-based, so the new ">" goes in right before the old one: "JS> text" has
        // its mark at 3 and becomes "JS>> text". Old quotes are not split, even when they exceed
        // the width.
        line.insert(mark - 1, ">");
        Write(line);
        continue;
      }
    }
    if (line.size() > width_) line = std::string(platform::TrimBlanksRight(line));
    if (line.size() <= width_) {
      WriteShort(line);
      continue;
    }
    const bool has_next = i + 1 < items.size();
    const std::size_t next_indent = has_next ? Indent(items[i + 1].text) : 0;
    SplitLine split = Split(line, width_);
    const std::size_t first_indent = Indent(split.first);
    std::string rest = split.rest;
    if (first_indent > 0 && !AllBlank(rest)) rest = Reindent(rest, first_indent, next_indent);
    WritePart(split.first);
    if (AllBlank(rest)) {
      if (blank_swallowed_) {
        WriteEmpty();
        blank_swallowed_ = false;
      }
      continue;
    }
    // A rest is not flowed into old quotes or kludges, nor past the empty line that
    // already ended its paragraph.
    const bool flows = has_next && !blank_swallowed_ && !IsKludge(items[i + 1].text) &&
                       QuoteMarkPosition(items[i + 1].text, 6) == 0;
    if (!flows) {
      Flush(rest);
      continue;
    }
    // With the prefix "> " and quote width 12, "the quick brown" is written as "> the quick";
    // "brown" joins the next line "fox" as "brown fox", which fits in 10 and is written in the
    // next round. Were the next line empty, "brown" alone would take its place and the empty line
    // would follow it.
    std::string next = items[i + 1].text;
    if (first_indent > 0) next = std::string(platform::TrimBlanksLeft(next));
    const bool next_empty = AllBlank(next);
    // Writes out the full parts of a long rest now, so that only a piece within the width is
    // carried on. A rest of 200 and a next line of 60 make 260 and are treated this way.
    if (rest.size() + next.size() >= kFlowJoinLimit) rest = SplitDown(rest);
    blank_swallowed_ = next_empty;
    const std::string head(platform::TrimBlanksRight(rest));
    items[i + 1] =
        Item{next_empty ? head : head + " " + std::string(platform::TrimBlanksLeft(next)), true};
  }
  return std::move(out_);
}

// Writes `lines` with CR LF ends to an open stream; 0 or the errno of the failure.
int WriteAll(std::ostream& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.write("\r\n", 2);
  }
  // Flushed here so that a failure of buffered data shows in the result. Callers clear errno
  // beforehand, as an old value would be returned as the cause; EIO keeps the result non-zero when
  // errno was not set.
  out.flush();
  return out ? 0 : (errno != 0 ? errno : EIO);
}

// Creates `file` anew with `lines`, through a temporary file renamed into place.
int WriteNew(const std::filesystem::path& file, const std::vector<std::string>& lines) {
  std::filesystem::path temp = file;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return -1;
    errno = 0;
    if (const int code = WriteAll(out, lines); code != 0) {
      out.close();
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return code;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return -1;
  }
  return 0;
}

// Writes straight into the file, so a failed write can leave some of the lines behind.
int AppendTo(const std::filesystem::path& file, const std::vector<std::string>& lines) {
  std::ofstream out(file, std::ios::binary | std::ios::app);
  if (!out) return -1;
  errno = 0;
  return WriteAll(out, lines);
}

}  // namespace

std::size_t QuoteMarkPosition(std::string_view line, std::size_t within) {
  const std::size_t at = line.substr(0, within).find('>');
  return at == std::string_view::npos ? 0 : at + 1;
}

std::string Initials(std::string_view name) {
  const std::string trimmed(platform::TrimBlanks(name));
  if (trimmed.empty()) return {};
  std::string initials(1, trimmed.front());
  const std::size_t blank = trimmed.find(' ');
  if (blank != std::string::npos && blank + 1 < trimmed.size()) initials += trimmed[blank + 1];
  return initials;
}

// The setting is used uncut, whatever its length. An empty author gives " > ".
std::string QuotePrefix(std::string_view quote_characters, std::string_view author) {
  if (!AllBlank(quote_characters)) return std::string(quote_characters);
  std::string prefix = " " + Initials(author) + "> ";
  if (prefix.size() > kQuotePrefixCapacity) prefix.resize(kQuotePrefixCapacity);
  return prefix;
}

std::string EndMarkerOr(std::string_view language_text) {
  // An empty marker must not reach the quoter, where it would match the first empty line and end
  // the quoting there.
  return language_text.empty() ? std::string(kDefaultEndMarker) : std::string(language_text);
}

std::vector<std::string> QuoteLines(std::span<const std::string> lines, int quote_width,
                                    std::string_view prefix, std::string_view end_marker) {
  return Quoter(quote_width, prefix).Run(lines, end_marker);
}

int Quote(bool append, const std::filesystem::path& file, int quote_width, std::string_view prefix,
          std::span<const std::string> lines, std::string_view end_marker) {
  const std::vector<std::string> quoted = QuoteLines(lines, quote_width, prefix, end_marker);
  return append ? AppendTo(file, quoted) : WriteNew(file, quoted);
}

std::filesystem::path QuoteBufferPath(const std::filesystem::path& work_dir) {
  return work_dir / std::string(kQuoteBufferName);
}

int WriteQuoteBuffer(const std::filesystem::path& work_dir, std::vector<std::string>& collection,
                     int quote_width, std::string_view prefix, std::string_view end_marker) {
  // Returns before the file is opened, since opening for append would create an empty buffer.
  if (collection.empty()) return 0;
  const int code =
      Quote(true, QuoteBufferPath(work_dir), quote_width, prefix, collection, end_marker);
  collection.clear();
  return code;
}

std::vector<std::string> ExportLines(const ExportRequest& request,
                                     std::span<const std::string> lines) {
  std::vector<std::string> out;
  if (!request.no_header) {
    out.push_back(request.tag + " " + std::string(kExportProductNotice));
    out.push_back("DATE: " + request.date);
    out.push_back("FROM: " + request.from);
    out.push_back("TO:   " + request.to);
    out.push_back("SUBJ: " + request.subject);
    out.emplace_back();
  }
  for (const std::string& line : lines) {
    if (IsKludge(line)) continue;
    // Leaves out only the marker line and goes on with the lines after it, unlike quoting, which
    // stops there. The test for an empty marker keeps empty message lines in the export.
    if (!request.end_marker.empty() && line == request.end_marker) continue;
    out.push_back(line);
  }
  return out;
}

int ExportWithHeader(const std::filesystem::path& file, const ExportRequest& request,
                     std::span<const std::string> lines) {
  return WriteNew(file, ExportLines(request, lines));
}

// ---------------------------------------------------------------------------------------
// The talking quoter

void TalkingQuoter::Reset(std::string_view from, std::string_view to) {
  from_ = std::string(from);
  to_ = std::string(to);
  block_ = 0;
  unquoted_ = 0;
  initials_.clear();
}

// The events are in speaking order, with announcements and prompts before the line itself.
// `block_` is 0 outside a quote block, and `unquoted_` counts only lines met while it is 0.
std::vector<QuoterEvent> TalkingQuoter::Line(std::string_view line, bool speak_lines) {
  using Kind = QuoterEvent::Kind;
  std::vector<QuoterEvent> events;
  const std::size_t mark = QuoteMarkPosition(line, 5);
  if (mark != 0) {
    const std::string initials(platform::TrimBlanks(line.substr(0, mark - 1)));
    if (unquoted_ > 1) events.push_back({Kind::kPrompt, {}});
    unquoted_ = 0;
    std::string author;
    // The To name is tried first, so it wins when both names have the same initials.
    if (initials == Initials(to_)) {
      author = to_;
    } else if (initials == Initials(from_)) {
      author = from_;
    }
    bool announced = false;
    if (block_ == 0) {
      events.push_back({Kind::kSpeak, "Quoting " + author + ". "});
      announced = true;
    } else if (initials != initials_ && !initials.empty()) {
      events.push_back({Kind::kSpeak, "Quoting " + author + "."});
      announced = true;
    }
    // Compared before `initials_` is updated. Inside a block by JS, a line "> text" has no
    // initials: it announces nobody, does not continue the block and is not read, but it still
    // counts as part of the block.
    const bool continues = initials == initials_;
    if (announced) initials_ = initials.substr(0, kQuotePrefixCapacity);
    ++block_;
    if (speak_lines && (announced || continues)) {
      events.push_back({Kind::kSpeak, std::string(line.substr(mark)) + " "});
    }
    return events;
  }
  if (block_ == 0) {
    if (unquoted_ == 0) events.push_back({Kind::kSpeak, from_ + " Said. "});
    ++unquoted_;
  } else {
    // The line that closes a block is not counted, so `unquoted_` stays 0 and a second unquoted
    // line after the quote is the one announced with " Said. ".
    events.push_back({Kind::kSpeak, ". End Quote. "});
    events.push_back({Kind::kPrompt, {}});
    block_ = 0;
    initials_.clear();
  }
  if (speak_lines) events.push_back({Kind::kSpeak, std::string(line) + " "});
  return events;
}

}  // namespace poread::store
