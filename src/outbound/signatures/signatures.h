#pragma once
// Signatures and taglines added to stored messages, and taglines stolen from messages
// being read.
//
// Signature ("Signature or @File Name : ", default "@SIGN.LIS"): a list is shown (or
// evaluated) with its entries macro-expanded; a literal setting is the line itself. A
// chosen line whose first word is FILE names a text file (its next word, searched along
// the program search path) whose lines are added as they are. Any other line: exactly
// "YOURNAME" (any case) becomes the login name and "YOURALIAS" the alias; macros are
// expanded; backslash-n becomes CR LF; the text goes after an empty line and is ended
// by a line end, and when it did not end in CR or LF itself one more empty line follows
// (the message then "has a signature").
//
// Tagline ("Tag line or @File Name  : ", default "@TAGS.LIS"), only when the packet
// allows taglines and the target conference has the TAGLINES flag: a pending stolen
// tagline is offered first (language text 237, default Yes; No discards it); otherwise the
// "Tag line Manager" program runs, then the list is evaluated ("@JH?.REP" is looked for
// in the "Pondra System Path" directory and deleted once used; other names with the
// default extension LIS along the search path). The line written is "... " + tagline,
// macro-expanded, after an empty line when the message has no signature.
//
// Stealing: a screen line without its leading "..." and surrounding blanks is appended to
// the "File Name of Stolen Tags: " file (default STOLEN.LIS; a bare name lives in the
// "Pondra System Path" directory) and becomes the pending stolen tagline.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "outbound/macros/text_macros.h"
#include "outbound/support/outbound_context.h"

namespace poread::outbound {

/// What a signature adds to a message: CR LF lines, ready to append.
struct SignatureText {
  std::string block;           ///< empty when nothing was chosen
  bool has_signature = false;  ///< a signature line was written (not a FILE)
};

/// The signature for `source` (the setting's value; empty: none).
SignatureText ChooseSignature(OutboundContext& ctx, std::string_view source,
                              const MacroContext& macros);

/// The signature block of one chosen line (steps after the choice, see above).
SignatureText SignatureBlock(OutboundContext& ctx, std::string_view chosen,
                             const MacroContext& macros);

/// True when the open packet allows taglines: a conference of it carries the TAGLINES
/// flag (the packet formats say it no other way).
bool PacketAllowsTaglines(const store::Packet& packet);

/// The tagline text (without "... ") for a message into a conference with door flags
/// `conference_pf`, from `source` (the setting's value); nothing when no tagline goes in.
std::optional<std::string> ChooseTagline(OutboundContext& ctx, std::string_view source,
                                         std::uint8_t conference_pf, const MacroContext& macros);

/// The tagline line written: "... " + tagline, macro-expanded.
std::string TaglineLine(std::string_view tagline, const MacroContext& macros,
                        const platform::DateTime& now);

/// Steals `screen_line` as a tagline (see above). Returns the stolen-taglines file's name
/// when something was stolen (also when the file could not be written: the tagline is
/// still pending), nothing when the line held no text.
std::optional<std::string> StealTagline(OutboundContext& ctx, std::string_view screen_line);

/// Where stolen taglines go: the setting, a bare name placed in the "Pondra System Path"
/// directory (the start directory when that is empty).
std::string StolenTaglineFile(const config::ConfigRecord& config, std::string_view startup_path);

}  // namespace poread::outbound
