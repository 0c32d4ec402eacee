#pragma once
// Shell words: a command line split into words the way a shell splits it, without any
// expansion, and words quoted so a shell (or this splitter) reads them back unchanged.
//
// Blanks and tabs separate words; '...' keeps everything literally; "..." keeps
// everything but lets \" \\ \$ and \` stand for the character; a backslash outside
// quotes takes the next character literally. Nothing else is special: no variables, no
// globbing, no command substitution, so a quoted name from outside can never run
// anything. Unquoted "<" and ">" are redirections: ">" and the text up to the next "<"
// (or the end) name the file made standard output, "<" and the text up to the next ">"
// the file made standard input.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace poread::config {

/// The words of `text` as written, quotes kept, split at unquoted blanks and tabs; the
/// views point into `text`. nullopt when a quote is not closed.
std::optional<std::vector<std::string_view>> RawCommandWords(std::string_view text);

/// `text` with its quoting removed; unquoted blanks are kept as they are.
std::string Unquote(std::string_view text);

/// Words of a command, quotes removed. nullopt when a quote is not closed.
std::optional<std::vector<std::string>> SplitCommandWords(std::string_view command);

/// A command with its redirections taken out.
struct Redirections {
  std::string command;                ///< the rest, still quoted as given
  std::optional<std::string> input;   ///< file for standard input, quotes removed
  std::optional<std::string> output;  ///< file for standard output, quotes removed
};
/// nullopt when a quote is not closed.
std::optional<Redirections> ParseRedirections(std::string_view command);

/// `text` in single quotes, a quote inside written '\'': one word whatever it holds.
std::string SingleQuoted(std::string_view text);

/// `word` as one word of a command line, for a direct run and for the shell alike: as it
/// is when nothing in it is special, otherwise SingleQuoted.
std::string QuoteArgument(std::string_view word);

}  // namespace poread::config
