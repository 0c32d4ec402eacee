#pragma once
// Turning an archiver command template into the command line the shell runs.
//
// A template holds "%1" for the archive and, optionally, "%2" for the file
// specification. When "%2" stands at the second character or later, "%1" becomes the
// archive and "%2" the specification (first occurrence of each); otherwise "%1" becomes
// the archive followed by a blank and the specification.
//
// Quoting rule. Every word put into the command is single-quoted for the shell, so no
// name can run anything or be split or expanded by the shell: the archive path, names
// that came from outside (a packet's file list, files found on disk) and the program's
// own wildcard masks alike. A quote inside a word is written '\''. Masks are left to the
// archiver to match against its members (zip, unzip, arj, lha, 7z and unar all match
// wildcards themselves; letting the shell expand "*.*" against the work directory would
// pick the wrong files). Because those archivers match Unix-style, a DOS mask whose name
// part ends in "*" and whose extension is "*" loses its ".*" ("*.*" becomes "*", "!*.*"
// becomes "!*"), which keeps the DOS meaning "with or without an extension". A name from
// outside that starts with "-" gets "./" in front so the archiver cannot take it for an
// option. The archivers do not expand masks against the disk when adding, so files to
// add are passed as names: see NamesMatching.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace poread::intake {

/// One word of a file specification.
struct SpecWord {
  std::string text;
  /// True for a wildcard mask the program wrote itself ("*.*", "MESSA*.DAT"); false for
  /// a name taken literally (from a packet's file list, a setting, a directory listing).
  bool program_mask = false;
};
using FileSpec = std::vector<SpecWord>;

/// The blank-separated masks of a specification the program wrote ("MESSA*.DAT *.NDX").
FileSpec ProgramMasks(std::string_view masks);
/// A name taken literally, as one word.
SpecWord LiteralName(std::string_view name);

/// The files in `dir` that match the blank-separated DOS masks, without regard to case,
/// each as a literal name, in mask order and then name order, each name once. This is
/// what an add operation passes to an external archiver.
FileSpec NamesMatching(std::string_view masks, const std::filesystem::path& dir);

/// `text` as one single-quoted shell word.
std::string ShellQuote(std::string_view text);
/// A DOS wildcard mask as the Unix-style pattern the archivers understand (unquoted).
std::string UnixMask(std::string_view dos_mask);

/// The command line for `command_template` with the archive and the specification put
/// in, every word quoted as described above. An empty specification adds nothing.
std::string SubstituteArchiveCommand(std::string_view command_template,
                                     std::string_view archive_path, const FileSpec& spec);

/// The same substitution with the words put in as they are, for the log line and the
/// internal library's pseudo-command ("%1  SPEC: %2"); never for the shell.
std::string SubstituteForDisplay(std::string_view command_template, std::string_view archive_path,
                                 std::string_view spec);

}  // namespace poread::intake
