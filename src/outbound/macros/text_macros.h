#pragma once
// Text macros: words between at signs in prepared lines (the reply header line,
// signatures, taglines, their pick-list entries) that stand for the names and dates of
// the message being written and of the message being answered.
//
// Macros, replaced in this order wherever they occur ("first" and "second" word are the
// blank-separated words of a name; a second word of a one-word name is empty):
//   @UN@ @UF@ @UL@   the user's login name, its first word, its second word
//   @HN@ @HF@ @HL@   the user's alias
//   @SN@ @SF@ @SL@   the BBS sysop's name
//   @TN@ @TF@ @TL@   ToName of the message being written
//   @FN@ @FF@ @FL@   FromName of the message being written
//   @AN@ @AF@ @AL@   AuthorName (sender of the message being answered)
//   @RN@ @RF@ @RL@   RecipientName (recipient of the message being answered)
//   @D@  "d Mon y" of MsgDate   @DD@ day   @DY@ year   @DM@ month abbreviation
//   @T@  "hh:mm:ss" of MsgDate  @TA@ "hh:mm" + am/pm
//   @C@  today "d Mon y"        @CD@ day   @CY@ year   @CM@ month abbreviation
//   @CT@ now "hh:mm:ss"         @CA@ now "hh:mm" + am/pm
// Day without a leading zero; month "Jan".."Dec"; year the last two digits without a
// leading zero (1994 gives 94, 2005 gives 5); 12-hour times show hour 0 as 12, two
// digits each, followed by "am" before noon and "pm" from noon on.
//
// A replacement's own text is not searched again for the same macro (later macros do
// see it, as they come later in the order).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/dos_time.h"

namespace poread::outbound {

/// Longest line taken for expansion and longest expanded line.
inline constexpr std::size_t kMacroInputLimit = 128;
inline constexpr std::size_t kMacroOutputLimit = 75;

/// The values the macros stand for. The reply flows refresh it before any expansion.
struct MacroContext {
  /// Date of the message answered: packed DOS date and time in the stored-message order,
  /// the date in the low word and the time in the high word.
  std::uint32_t MsgDate = 0;
  std::string FromName;       ///< 35: sender of the message being written
  std::string ToName;         ///< 35: recipient of the message being written
  std::string AuthorName;     ///< 35: sender of the message answered
  std::string RecipientName;  ///< 35: recipient of the message answered
  // From the open packet.
  std::string UserName;   ///< the login name
  std::string Alias;      ///< the user's alias
  std::string SysopName;  ///< the BBS sysop
};

/// `line` cut to 128 characters with every macro replaced, the result cut to 75. A line
/// without "@" comes back only cut. `now` gives the @C..@ macros.
std::string ExpandMacros(std::string_view line, const MacroContext& context,
                         const platform::DateTime& now);
/// The same at the current local time.
std::string ExpandMacros(std::string_view line, const MacroContext& context);

/// A packed date-time in the usual order (date in the high word) put into the
/// stored-message order (date in the low word), and back: the words change places.
std::uint32_t StoredDateOrder(std::uint32_t packed);

/// Every two-character sequence backslash-n of `text` replaced by CR LF.
std::string BackslashNToLineBreaks(std::string_view text);

}  // namespace poread::outbound
