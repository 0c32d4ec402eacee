#pragma once
// The file cabinet's files: plain text, the filed texts one after another.
//
// A cabinet starts with its first text; every later one is preceded by a line holding a
// single form feed (byte 12, then CR LF). A filed message is its header block and lines as
// WriteMessage writes them ("FORUM:   ...", "DATE:    ...", "FROM:    ...", "TO:      ...",
// "SUBJECT: ...", an empty line, the text); a text filed from the viewer has no header
// block. Lines end in CR LF (a lone LF is read as a line end too).
//
// Reading a cabinet splits it at the form-feed lines and reads each text's header block
// back when it has one. A file holding a zero byte is not a text file, so it is not a
// cabinet: nothing is filed into it and it is not listed as one.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace poread::output {

/// The line that separates two filed texts.
inline constexpr std::string_view kCabinetSeparator = "\f\r\n";

/// One filed text.
struct CabinetEntry {
  std::size_t offset = 0;  ///< byte offset of its first line
  std::size_t length = 0;  ///< bytes up to the next separator line (or the end)
  bool has_heading = false;
  std::string forum, host, date, number, from, to, subject;  ///< from the header block
  std::vector<std::string> lines;  ///< every line of the text, the header block included
};

/// A cabinet file read.
struct CabinetContents {
  bool is_cabinet = true;
  std::vector<CabinetEntry> entries;
};

/// Whether `bytes` can be a cabinet (no zero byte). Cheap enough to run on the start of
/// a file before appending to it.
bool LooksLikeCabinet(std::span<const std::uint8_t> bytes);

/// Reads a cabinet file's bytes.
CabinetContents ReadCabinet(std::span<const std::uint8_t> bytes);

/// The cabinet without its entry `index` (0-based): the entry and the separator line
/// that joins it to its neighbours are left out.
std::vector<std::uint8_t> CabinetWithout(std::span<const std::uint8_t> bytes,
                                         const CabinetContents& contents, std::size_t index);

/// A short line naming an entry for the cabinet's list: number, sender, subject, date.
std::string CabinetEntryLine(const CabinetEntry& entry, std::size_t index);

}  // namespace poread::output
