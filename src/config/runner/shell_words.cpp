#include "config/runner/shell_words.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/text/text.h"

namespace poread::config {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The characters a backslash escapes inside double quotes.
bool EscapedInDoubleQuotes(char c) {
  return std::strchr("\"\\$`", c) != nullptr;
}

// Quote scanning shared by every parser below. Walks `text` and reports each character
// to `visit` with its index, whether it stands outside any quote (`plain`) and whether it
// is part of the word's text rather than quoting (`literal`: false for the quote marks
// and for a backslash that escapes). Returns false when a quote is left open.
template <typename Visit>
bool ScanQuotes(std::string_view text, Visit visit) {
  enum class State { kPlain, kSingle, kDouble } state = State::kPlain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (state) {
      case State::kPlain:
        if (c == '\\' && i + 1 < text.size()) {
          visit(i, false, false);
          visit(++i, false, true);
        } else if (c == '\'' || c == '"') {
          state = c == '\'' ? State::kSingle : State::kDouble;
          visit(i, false, false);
        } else {
          visit(i, true, true);
        }
        break;
      case State::kSingle:
        if (c == '\'') state = State::kPlain;
        visit(i, false, state == State::kSingle);
        break;
      case State::kDouble:
        if (c == '\\' && i + 1 < text.size() && EscapedInDoubleQuotes(text[i + 1])) {
          visit(i, false, false);
          visit(++i, false, true);
        } else {
          if (c == '"') state = State::kPlain;
          visit(i, false, state == State::kDouble);
        }
        break;
    }
  }
  return state == State::kPlain;
}

}  // namespace

std::optional<std::vector<std::string_view>> RawCommandWords(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  const bool closed = ScanQuotes(text, [&](std::size_t i, bool plain, bool) {
    if (plain && IsBlank(text[i])) {
      if (start != std::string_view::npos) words.push_back(text.substr(start, i - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = i;
    }
  });
  if (!closed) return std::nullopt;
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

std::string Unquote(std::string_view text) {
  std::string out;
  // An open quote simply runs to the end of the text.
  ScanQuotes(text, [&](std::size_t i, bool, bool literal) {
    if (literal) out += text[i];
  });
  return out;
}

std::optional<std::vector<std::string>> SplitCommandWords(std::string_view command) {
  std::optional<std::vector<std::string_view>> raw = RawCommandWords(command);
  if (!raw) return std::nullopt;
  std::vector<std::string> words;
  for (std::string_view w : *raw) words.push_back(Unquote(w));
  return words;
}

std::optional<Redirections> ParseRedirections(std::string_view command) {
  // Pieces between unquoted "<" and ">": the first is the command, each later one the
  // file of the operator before it.
  struct Piece {
    char op;
    std::size_t start;
    std::size_t end;
  };
  std::vector<Piece> pieces{{0, 0, command.size()}};
  const bool closed = ScanQuotes(command, [&](std::size_t i, bool plain, bool) {
    if (plain && (command[i] == '<' || command[i] == '>')) {
      pieces.back().end = i;
      pieces.push_back({command[i], i + 1, command.size()});
    }
  });
  if (!closed) return std::nullopt;
  Redirections r;
  r.command = std::string(command.substr(pieces[0].start, pieces[0].end - pieces[0].start));
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const std::string name = Unquote(platform::TrimBlanksAndTabs(
        command.substr(pieces[i].start, pieces[i].end - pieces[i].start)));
    (pieces[i].op == '<' ? r.input : r.output) = name;
  }
  return r;
}

std::string SingleQuoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string QuoteArgument(std::string_view word) {
  const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("/._-+,:@%=", c) != nullptr;
  });
  return plain ? std::string(word) : SingleQuoted(word);
}

}  // namespace poread::config
