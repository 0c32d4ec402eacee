#pragma once
// Text helpers for code page 437 strings: letter case, trimming, fitting text to a width,
// word wrap and filling a value into a language text.
//
// Every text inside the program is code page 437, one byte a character, so widths are
// counted in bytes. Letter case follows the code page, never the C locale: the ASCII
// letters and the accented pairs the code page has in both cases (ç/Ç, ü/Ü, é/É, ä/Ä,
// å/Å, æ/Æ, ö/Ö, ñ/Ñ); other bytes have no case. Names of files on the Linux side are not
// code page 437 (they are UTF-8 bytes), so they fold only their ASCII letters (the Ascii*
// functions).
//
// The trims are named after the characters they remove; a trim returns a view into its
// argument, so the argument must outlive the result.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace poread::platform {

// ---------------------------------------------------------------------------------------
// Letter case

/// The upper-case form of a code page 437 character (itself when it has none).
char ToUpper(char c);
/// The lower-case form of a code page 437 character (itself when it has none).
char ToLower(char c);
/// `text` with every character upper-cased by the code page.
std::string Upper(std::string_view text);
/// `text` with every character lower-cased by the code page.
std::string Lower(std::string_view text);

/// Whether the two texts are equal when upper-cased by the code page.
bool EqualNoCase(std::string_view a, std::string_view b);
/// Whether `text` begins with `prefix`, both upper-cased by the code page.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
/// The order of the two texts upper-cased by the code page, bytes taken unsigned, a
/// shorter text first when it is the start of the other: below 0, 0 or above 0.
int CompareNoCase(std::string_view a, std::string_view b);

/// `c` with a-z turned into A-Z, every other byte unchanged: for names of files and
/// switches, which are not code page text, and for keys computed by other programs.
char AsciiUpper(char c);
std::string AsciiUpper(std::string_view text);
/// `c` with A-Z turned into a-z, every other byte unchanged.
char AsciiLower(char c);
/// Whether two names are equal with only their ASCII letters folded.
bool AsciiEqualNoCase(std::string_view a, std::string_view b);
/// Orders names by their ASCII-folded bytes (unsigned, a shorter name first when it is
/// the start of the other), and names equal that way by their bytes, so the order is
/// total.
bool AsciiNameLess(std::string_view a, std::string_view b);

// ---------------------------------------------------------------------------------------
// Trimming, named after what is removed

/// Blanks (' ').
std::string_view TrimBlanks(std::string_view text);
std::string_view TrimBlanksLeft(std::string_view text);
std::string_view TrimBlanksRight(std::string_view text);
/// Blanks and tabs.
std::string_view TrimBlanksAndTabs(std::string_view text);
std::string_view TrimBlanksAndTabsLeft(std::string_view text);
std::string_view TrimBlanksAndTabsRight(std::string_view text);
/// Blanks, tabs, carriage returns and line feeds.
std::string_view TrimWhitespace(std::string_view text);
/// Blanks and zero bytes (the padding of fixed-width record fields).
std::string_view TrimBlanksAndNuls(std::string_view text);
std::string_view TrimBlanksAndNulsRight(std::string_view text);
/// Every byte from 0 to 32: control characters and blanks.
std::string_view TrimControlsAndBlanks(std::string_view text);
/// A line of a text file split at its line feeds: blanks and tabs from both ends and
/// carriage returns from the right end (what a CR LF line end leaves).
std::string_view TrimFileLine(std::string_view text);

// ---------------------------------------------------------------------------------------
// Words

/// The words of `text` between blanks (' '); runs of blanks count as one, and blanks at
/// either end give no empty word.
std::vector<std::string> SplitAtBlanks(std::string_view text);
/// The same with blanks and tabs both separating words.
std::vector<std::string> SplitAtBlanksAndTabs(std::string_view text);

// ---------------------------------------------------------------------------------------
// Widths

/// The first `width` characters of `text` (all of it when shorter).
std::string Cut(std::string_view text, std::size_t width);
/// `text` with blanks appended up to `width`; a longer text is kept whole.
std::string PadRight(std::string_view text, std::size_t width);
/// `text` cut to `width` and padded with blanks to it: always exactly `width` long.
std::string Fit(std::string_view text, std::size_t width);
/// `text` with blanks put in front up to `width`; a longer text is kept whole.
std::string RightAlign(std::string_view text, std::size_t width);
/// The decimal number right-aligned in `width` (a wider number is kept whole).
std::string RightAlign(long long value, std::size_t width);

// ---------------------------------------------------------------------------------------
// Word wrap

/// One line of wrapped text: `length` characters from 0-based `start` of the text.
struct TextSpan {
  std::size_t start = 0;
  std::size_t length = 0;
  bool operator==(const TextSpan&) const = default;
};

/// Breaks `text` into lines of at most `width` (at least 1) characters. A line that is too
/// long breaks at its last blank within the width, and that blank is dropped; a line with
/// no such blank (or only one at its very start) is cut hard at the width. An empty text
/// gives one empty line.
std::vector<TextSpan> WrapSpans(std::string_view text, std::size_t width);
/// The lines WrapSpans gives, as texts.
std::vector<std::string> WordWrap(std::string_view text, std::size_t width);

// ---------------------------------------------------------------------------------------
// Values in texts

/// `text` with its first "%s" replaced by `value`; unchanged when it has none. This is
/// how the language file's texts take their value.
std::string FormatText(std::string_view text, std::string_view value);

}  // namespace poread::platform
