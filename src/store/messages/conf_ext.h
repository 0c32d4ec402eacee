#pragma once
// ConfExt: the text form of a conference number in file names ("!R123.ext" stored reply
// files and the files the reader looks for beside them).
//
// A packet either writes its conference numbers in decimal (signed, at most 6 characters)
// or, when it says so (wide conference numbers of an OPP packet), as three base-36 digits
// "0".."9", "A".."Z". Base 36 takes the number unsigned and modulo 46656, so conference 1000
// is "0RS" and conference 0 is "000".

#include <cstdint>
#include <string>
#include <string_view>

namespace poread::store {

/// The text of conference `conference`: three base-36 digits when `base36`, else its
/// signed decimal number.
std::string EncodeConfExt(std::int16_t conference, bool base36);

/// The conference named by `text`. Base 36: the text is upper-cased and left-padded with
/// "0" to three characters (longer text counts by its first three); a character outside
/// the alphabet counts as -1, and the result is taken to 16 bits as the number field holds
/// it. Decimal: the number the text spells (blanks around it ignored), 0 when it is not a
/// number or does not fit 16 bits.
std::int16_t DecodeConfExt(std::string_view text, bool base36);

}  // namespace poread::store
