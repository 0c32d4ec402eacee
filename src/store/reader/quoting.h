#pragma once
// Quoting: turning the lines of a message into reply text, the reader's quote buffer,
// exporting a message with a small header for outside programs, and the talking quoter
// that announces quote blocks while a message is spoken.
//
// Quoted text. Every line gets the quote prefix (the "Quote Characters" setting, or " " +
// the author's initials + "> "); a line that already holds ">" within its first six
// characters gets a second ">" there and no prefix ("JS> text" becomes "JS>> text"); kludge
// lines (first character byte 1) are left out; lines longer than the text width (quote
// width less the prefix) are split at their last blank and the rest is flowed into the
// following line, keeping the indentation of an indented paragraph. Quoting stops at the
// end marker (language text 195, "/EOF/" when there is none), which the quoter appends to
// the lines itself, so a list that already ends with it simply stops there.
//
// Two mends to the plain flowing rule: the rest of a split line is never flowed into a
// quoted line or a kludge line (it is written on its own line instead, so old quotes keep
// their shape), and a rest that has already swallowed the empty line after its paragraph
// is written out before that empty line rather than flowed into the next paragraph.
//
// Files are text with CR LF line ends. Positions in the comments are 1-based like the
// columns the user sees.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace poread::store {

/// The quote buffer file in the work directory.
inline constexpr std::string_view kQuoteBufferName = "Pbuffer.txt";
/// The end marker when the language file gives none.
inline constexpr std::string_view kDefaultEndMarker = "/EOF/";
/// The product notice after the tag on the first line of an export.
inline constexpr std::string_view kExportProductNotice = "Caldin Pondra V4.01P";
/// Export tags: the reader's S, D and Alt-F keys, and the optional quote program.
inline constexpr std::string_view kReaderExportTag = "PMF-1";
inline constexpr std::string_view kQuoteProgramExportTag = "PQF-1";
/// Longest quote prefix.
inline constexpr std::size_t kQuotePrefixCapacity = 6;
/// Rest and next line together at this length are split before they are joined.
inline constexpr std::size_t kFlowJoinLimit = 250;

/// The initials of a name: blanks around it removed; empty gives empty; otherwise its
/// first character, followed by the character after its first blank when it has one
/// ("John Smith" JS, "Bob" B, "Mary Ann Lee" MA).
std::string Initials(std::string_view name);

/// The quote prefix: `quote_characters` unchanged when it holds anything but blanks,
/// otherwise " " + Initials(author) + "> " cut to 6 characters.
std::string QuotePrefix(std::string_view quote_characters, std::string_view author);

/// The end marker to quote and export with: `language_text`, or "/EOF/" when empty.
std::string EndMarkerOr(std::string_view language_text);

/// The quoted form of `lines` (see the top of this file). `quote_width` is the "Quote
/// Width" setting; the text width is that less the prefix length (at least 1).
std::vector<std::string> QuoteLines(std::span<const std::string> lines, int quote_width,
                                    std::string_view prefix, std::string_view end_marker);

/// `Quote`: writes QuoteLines to `file` with CR LF line ends; with `append` the file is
/// extended (created when missing), otherwise created anew (through a temporary file).
/// Returns 0, -1 when the file cannot be created or opened (nothing is written),
/// otherwise the errno of a failed write.
int Quote(bool append, const std::filesystem::path& file, int quote_width, std::string_view prefix,
          std::span<const std::string> lines, std::string_view end_marker);

/// Writes the reader's quote collection into the quote buffer of `work_dir` (appended)
/// and empties the collection. An empty collection writes nothing and returns 0.
int WriteQuoteBuffer(const std::filesystem::path& work_dir, std::vector<std::string>& collection,
                     int quote_width, std::string_view prefix, std::string_view end_marker);

/// The path of the quote buffer in `work_dir`.
std::filesystem::path QuoteBufferPath(const std::filesystem::path& work_dir);

/// What an export writes.
struct ExportRequest {
  std::string tag;  ///< kReaderExportTag or kQuoteProgramExportTag
  bool no_header = false;
  std::string date;  ///< the 12-character sort text of the date written
  std::string from;
  std::string to;
  std::string subject;
  std::string end_marker;  ///< the line equal to it is left out (empty: none)
};

/// The lines of an export: unless `no_header`, tag + " " + the product notice, "DATE: ",
/// "FROM: ", "TO:   ", "SUBJ: " lines and an empty line; then every message line except
/// kludge lines and the end marker line.
std::vector<std::string> ExportLines(const ExportRequest& request,
                                     std::span<const std::string> lines);

/// `Export with header`: writes ExportLines to `file` (created anew, CR LF line ends).
/// Returns 0, -1 when the file cannot be created, otherwise the errno of a failed write.
int ExportWithHeader(const std::filesystem::path& file, const ExportRequest& request,
                     std::span<const std::string> lines);

// ---------------------------------------------------------------------------------------
// The talking quoter

/// One thing the talking quoter asks for, in order.
struct QuoterEvent {
  enum class Kind : std::uint8_t {
    kSpeak,   ///< speak `text`
    kPrompt,  ///< speak the quoter prompt and wait for a key: Enter goes on, any other
              ///< key stops drawing the page and is then handled as a reader key
  };
  Kind kind = Kind::kSpeak;
  std::string text;
  friend bool operator==(const QuoterEvent&, const QuoterEvent&) = default;
};

/// The talking quoter's state for one message: the quoted lines of the current block,
/// the unquoted lines since the last block, and the block's initials.
///
/// A line with ">" at a position from 1 to 5 is quoted; its initials are the text
/// before the ">", trimmed. A block start is announced "Quoting " + author + ". " (the
/// To name when the initials are the To name's, else the From name when they are its,
/// else nobody); a change of initials inside a block "Quoting " + author + "."; the end
/// of a block ". End Quote. " and a prompt. The first unquoted line after quotes (or at
/// the start) is announced by the From name + " Said. ", and more than one unquoted line
/// before a quote gives a prompt first. A quoted line is spoken without its initials and
/// ">" when it was announced or continues its block (the block's initials are taken
/// before the line is judged, so a newly announced block is always read); a quoted line
/// with other initials that announced nobody is not spoken. With `speak_lines`, every
/// spoken line is followed by a blank.
class TalkingQuoter {
 public:
  /// Starts a message written by `from` to `to`.
  void Reset(std::string_view from, std::string_view to);
  /// The events of one drawn line. With `speak_lines` (the page is being spoken) the
  /// line itself is among them.
  std::vector<QuoterEvent> Line(std::string_view line, bool speak_lines);

  int BlockCount() const { return block_; }
  int UnquotedCount() const { return unquoted_; }
  const std::string& BlockInitials() const { return initials_; }

 private:
  std::string from_;
  std::string to_;
  int block_ = 0;
  int unquoted_ = 0;
  std::string initials_;
};

/// Where a line's quote mark stands: the 1-based position of ">" when it is among the
/// first `within` characters, else 0.
std::size_t QuoteMarkPosition(std::string_view line, std::size_t within);

}  // namespace poread::store
