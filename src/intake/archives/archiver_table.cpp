/*
 * Parses archiver definition text into a numbered table, then matches a file's bytes against it
 * and hands out command templates. Load reads the whole file and passes it to Parse, where one
 * LineReader feeds both the outer search for a definition and the inner loop over its keywords, so
 * line numbers run on through both. The number Identify returns is a position counted from 1 and
 * goes straight to Command or Definition, which answer zero and negative numbers with an empty
 * text or nullptr. What those two find lives in the table, so another Load, Parse or Release ends
 * its use.
 */
#include "intake/archives/archiver_table.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/text/text.h"

namespace poread::intake {
namespace {

constexpr std::size_t kMaxLineLength = 255;
constexpr std::size_t kComparedHexChars = 15;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Splits a line (already free of leading blanks) into its first word and the rest.
void SplitWord(std::string_view line, std::string_view& word, std::string_view& rest) {
  std::size_t end = 0;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  // The rest keeps its leading blanks, so callers trim it: "ADD  zip %1" gives "ADD" and "  zip
  // %1".
  word = line.substr(0, end);
  rest = line.substr(end);
}

// Looks at the untrimmed line, so an indented "; note" is not a comment here; it still has no
// effect, because its first word matches no keyword.
bool IsComment(std::string_view raw) {
  if (raw.empty()) return true;
  switch (raw.front()) {
    case '!':
    case '#':
    case '$':
    case ':':
    case ';':
      return true;
    default:
      return false;
  }
}

// The decimal offset of an IDENT value. Anything that is not a whole number in the
// signed 16-bit range counts as 0.
std::int16_t ParseOffset(std::string_view text) {
  text = platform::TrimBlanksAndTabs(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(first, last, value);
  // Text left over after the digits also gives 0: "12x" stops at the x, and 40000 parses but does
  // not fit in 16 bits.
  if (text.empty() || ec != std::errc() || ptr != last ||
      value < std::numeric_limits<std::int16_t>::min() ||
      value > std::numeric_limits<std::int16_t>::max()) {
    return 0;
  }
  return static_cast<std::int16_t>(value);
}

// IDENT offset,hex[;comment]. Without a comma there is no signature.
void ParseIdent(std::string_view value, ArchiverDef& def) {
  const std::size_t comma = value.find(',');
  if (comma == std::string_view::npos) {
    def.signature_offset = ParseOffset(value);
    def.signature.clear();
    return;
  }
  def.signature_offset = ParseOffset(value.substr(0, comma));
  std::string_view hex = value.substr(comma + 1);
  const std::size_t note = hex.find(';');
  if (note != std::string_view::npos) hex = hex.substr(0, note);
  def.signature = platform::Upper(platform::TrimBlanksAndTabs(hex));
}

// A keyword given twice keeps the later value. The texts are copied because `line` is a view into
// text that Load frees on returning.
void ApplyKeyword(std::string_view line, ArchiverDef& def) {
  std::string_view word, rest;
  SplitWord(line, word, rest);
  const std::string keyword = platform::Upper(word);
  const std::string_view value = platform::TrimBlanksAndTabs(rest);
  if (keyword == "EXTENSION") {
    def.extension = platform::AsciiUpper(value.substr(0, 3));
  } else if (keyword == "IDENT") {
    ParseIdent(value, def);
  } else if (keyword == "ADD") {
    def.add_command = std::string(value);
  } else if (keyword == "EXTRACT") {
    def.extract_command = std::string(value);
  } else if (keyword == "DELETE") {
    def.delete_command = std::string(value);
  } else if (keyword == "VIEW") {
    def.view_command = std::string(value);
  }
}

// Hands out the file's lines one by one, without their line ends, cut to the longest
// line the format allows.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}

  bool Next(std::string_view& line) {
    // A final line end adds no empty line: after "a\n" the position is 2, equal to the size.
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    ++number_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kMaxLineLength) line = line.substr(0, kMaxLineLength);
    return true;
  }
  int number() const { return number_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  int number_ = 0;
};

std::string HexOf(const char* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    // A plain char may be signed; without the cast a byte such as 0xE9 could give a negative index
    // instead of E and 9.
    const auto b = static_cast<unsigned char>(bytes[i]);
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 0x0F]);
  }
  return hex;
}

}  // namespace

ArchiverLoadResult ArchiverTable::Load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    defs_.clear();
    return {.status = -1, .message = {}, .log_line = {}};
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return Parse(text);
}

ArchiverLoadResult ArchiverTable::Parse(std::string_view text) {
  defs_.clear();
  ArchiverLoadResult result;
  LineReader reader(text);
  std::string_view line;
  while (reader.Next(line)) {
    if (IsComment(line)) continue;
    std::string_view word, rest;
    SplitWord(platform::TrimBlanksAndTabsLeft(line), word, rest);
    if (platform::Upper(word) != "ARCHIVER") continue;

    const std::string_view title = platform::TrimBlanksAndTabs(rest);
    if (title.empty()) {
      result.status = -2;
      result.message = "No Title Given For Archiver at line " + std::to_string(reader.number());
      return result;
    }
    // Parsing stops here with status 0, so the 20 definitions already stored stay usable.
    if (defs_.size() == static_cast<std::size_t>(kMaxArchivers)) {
      result.log_line = "ARCHIVER.DEF holds more than " + std::to_string(kMaxArchivers) +
                        " archivers; \"" + std::string(title) + "\" at line " +
                        std::to_string(reader.number()) + " and those after it are ignored";
      return result;
    }

    ArchiverDef def;
    def.title = std::string(title);
    // Only END ARCHIVER or the end of the text leaves this loop; an ARCHIVER line met here is an
    // unknown keyword and starts nothing new.
    while (reader.Next(line)) {
      if (IsComment(line)) continue;
      const std::string_view trimmed = platform::TrimBlanksAndTabs(line);
      if (platform::Upper(trimmed) == "END ARCHIVER") break;
      ApplyKeyword(trimmed, def);
    }
    defs_.push_back(std::move(def));
  }
  return result;
}

int ArchiverTable::Identify(const std::filesystem::path& file, bool internal_zip) const {
  if (defs_.empty() && !internal_zip) return -2;
  std::ifstream in(file, std::ios::binary);
  if (!in) return -2;

  if (internal_zip) {
    char head[4] = {};
    in.read(head, sizeof head);
    // Returns 1 even with an empty table; Command then gives an empty text for that number.
    if (in.gcount() == 4 && head[0] == 'P' && head[1] == 'K' && head[2] == 3 && head[3] == 4) {
      return 1;
    }
    // A file shorter than 4 bytes leaves the stream failed, and the seek below would not work.
    in.clear();
  }

  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.clear();

  for (std::size_t i = 0; i < defs_.size(); ++i) {
    const ArchiverDef& def = defs_[i];
    if (def.signature.empty()) break;  // a definition without a signature ends the search

    // With a size of 1000, an offset of -22 reads from 978.
    const std::streamoff pos =
        def.signature_offset >= 0 ? def.signature_offset : size + def.signature_offset;
    if (pos < 0) continue;  // counted back past the start: nothing to read there
    std::string bytes(def.signature.size() / 2, '\0');
    // An earlier definition may have read past the end, and a failed stream refuses the next seek.
    in.clear();
    in.seekg(pos);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const auto got = in.gcount() > 0 ? static_cast<std::size_t>(in.gcount()) : 0;
    // Only the bytes really read become digits, so a signature running past the end of the file
    // gives a shorter text and cannot match.
    std::string hex = HexOf(bytes.data(), got);
    // A signature of 7 bytes compares all 14 digits; one of 8 has its 16 cut to 15 and so differs.
    if (hex.size() > kComparedHexChars) hex.resize(kComparedHexChars);
    if (hex == def.signature) return static_cast<int>(i) + 1;
  }
  return -1;
}

const std::string& ArchiverTable::Command(int number, ArchiveOperation operation) const {
  // Static, because the function returns a reference that must outlive the call.
  static const std::string kNone;
  const ArchiverDef* def = Definition(number);
  if (def == nullptr) return kNone;
  switch (operation) {
    case ArchiveOperation::kAdd:
      return def->add_command;
    case ArchiveOperation::kExtract:
      return def->extract_command;
    case ArchiveOperation::kDelete:
      return def->delete_command;
    case ArchiveOperation::kView:
      return def->view_command;
    case ArchiveOperation::kFreshen:
      break;
  }
  return kNone;
}

const ArchiverDef* ArchiverTable::Definition(int number) const {
  if (number < 1 || number > count()) return nullptr;
  return &defs_[static_cast<std::size_t>(number) - 1];
}

}  // namespace poread::intake
