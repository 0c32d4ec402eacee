/*
 * Turns signature and tagline settings into text for a stored message, and collects new taglines
 * from lines on the screen. A signature setting is first settled to one line through the pick
 * list, then made into a block of CR LF lines. Stealing and choosing taglines share the pending
 * text in the context: stealing sets it, and choosing takes it out before asking about it. A
 * chosen tagline comes back bare; the dots and its macro expansion are added when the written line
 * is made.
 */
#include "outbound/signatures/signatures.h"

#include <fstream>
#include <vector>

#include "intake/archives/file_copy.h"
#include "platform/kit/notice.h"
#include "platform/kit/question.h"
#include "platform/os/dos_files.h"
#include "platform/text/text.h"
#include "session/services/text_ids.h"
#include "store/conferences/conference_table.h"

namespace poread::outbound {
namespace {

namespace pf = platform;
namespace text_id = session::text;

constexpr int kNoticeSeconds = 10;

// The returned function keeps references to both arguments, so it must not outlive them; the
// callers hand it straight to a pick. The time is read again for each entry.
config::EntryTransform Expanding(OutboundContext& ctx, const MacroContext& macros) {
  return [&ctx, &macros](std::string_view entry) { return ExpandMacros(entry, macros, ctx.Now()); };
}

std::string FirstWord(std::string_view s, std::string_view* rest = nullptr) {
  s = platform::TrimBlanksLeft(s);
  // Without a blank, find gives npos and the minimum makes the whole text the word, with nothing
  // left in rest.
  const std::size_t end = std::min(s.find(' '), s.size());
  if (rest) *rest = platform::TrimBlanksLeft(s.substr(end));
  return std::string(s.substr(0, end));
}

// The lines of a text file, each ended by CR LF.
std::string FileLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string out;
  std::string line;
  while (in && std::getline(in, line)) {
    // getline splits at LF only, so the CR of a CR LF file is dropped here and not doubled below.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out += line + "\r\n";
  }
  return out;
}

// "@" and no other "@" in its characters 2 to 5: the setting names a list.
bool NamesList(std::string_view setting) {
  // "@TAGS.LIS" names a list, while "@A@B" is literal text. The emptiness test has to come first,
  // because substr(1, 4) needs at least one character.
  return !setting.empty() && setting.front() == '@' &&
         setting.substr(1, 4).find('@') == std::string_view::npos;
}

// Expects the name without its "@": "JH?.REP" and "jh1.rep" both match, "JH12.REP" does not.
bool IsOneShotPattern(std::string_view name) {
  const pf::PathParts parts = pf::SplitPath(name);
  return parts.name.size() == 3 && platform::StartsWithNoCase(parts.name, "JH") &&
         platform::EqualNoCase(parts.ext, ".REP");
}

}  // namespace

SignatureText SignatureBlock(OutboundContext& ctx, std::string_view chosen,
                             const MacroContext& macros) {
  SignatureText out;
  if (chosen.empty()) return out;
  std::string_view rest;
  if (platform::EqualNoCase(FirstWord(chosen, &rest), "FILE")) {
    // Only the next word is the file name, so anything after a further blank is ignored. A file
    // that is not found gives an empty block.
    const std::string file = session::SearchFile(ctx.lists.files, FirstWord(rest));
    if (!file.empty()) out.block = FileLines(file);
    return out;
  }
  std::string line(chosen);
  if (platform::EqualNoCase(line, "YOURNAME")) line = ctx.packet.description.UserName;
  if (platform::EqualNoCase(line, "YOURALIAS")) line = ctx.packet.description.Alias;
  line = BackslashNToLineBreaks(ExpandMacros(line, macros, ctx.Now()));
  out.block = "\r\n" + line + "\r\n";
  // "Bye" becomes an empty line, Bye and one more empty line, and sets the flag. A line ending in
  // backslash-n brings its own line end, so neither is added.
  if (!line.empty() && line.back() != '\r' && line.back() != '\n') {
    out.block += "\r\n";
    out.has_signature = true;
  }
  return out;
}

SignatureText ChooseSignature(OutboundContext& ctx, std::string_view source,
                              const MacroContext& macros) {
  if (source.empty()) return {};
  const std::string chosen =
      config::PickOrLiteral(ctx.lists, source, ctx.Text(text_id::kSignatureListTitle),
                            ctx.Text(text_id::kSignatureListMissing), Expanding(ctx, macros));
  return SignatureBlock(ctx, chosen, macros);
}

bool PacketAllowsTaglines(const store::Packet& packet) {
  const store::ConferenceTable& table = packet.conferences;
  for (std::int32_t i = 0; i < table.ConfCount(); ++i) {
    if ((table.at(i).PF & store::pfTaglines) != 0) return true;
  }
  return false;
}

std::optional<std::string> ChooseTagline(OutboundContext& ctx, std::string_view source,
                                         std::uint8_t conference_pf, const MacroContext& macros) {
  // These tests come before the pending tagline is touched, so a message that takes no tagline
  // leaves it for a later one.
  if (source.empty() || (conference_pf & store::pfTaglines) == 0 ||
      !PacketAllowsTaglines(ctx.packet)) {
    return std::nullopt;
  }
  if (!ctx.stolen_tagline.text.empty()) {
    // Taken out before the question, so it is offered once whatever the answer.
    std::string stolen = std::move(ctx.stolen_tagline.text);
    ctx.stolen_tagline.text.clear();
    if (pf::AskYesNo(ctx.kit(), ctx.Text(text_id::kUseStolenTaglineQuestion), true,
                     ctx.dialog_colours)) {
      return stolen;
    }
  }
  // Runs before the list is located and read, so changes the program makes to it are seen by the
  // pick.
  const std::string manager = ctx.config.Get(config::kTagLineManager);
  if (!manager.empty() && ctx.services.run_program) ctx.services.run_program(manager);
  if (!NamesList(source)) return std::string(source);

  std::string list_name;
  if (IsOneShotPattern(source.substr(1))) {
    // With the directory "/pondra", "@JH?.REP" becomes "@/pondra/JH?.REP"; the search path is not
    // used.
    list_name = "@" + pf::WithTrailingSlash(ctx.config.Get(config::kPondraSystemPath)) +
                std::string(source.substr(1));
  } else {
    list_name = config::LocateListFile(ctx.lists.files, source);
  }
  if (list_name.empty()) list_name = "@";
  std::string chosen;
  const int result = config::PickFromList(ctx.lists, ctx.Text(text_id::kTaglineListTitle),
                                          list_name, chosen, Expanding(ctx, macros));
  if (result == config::kPickCannotOpen || result == config::kPickBareAt ||
      result == config::kPickNoMatch) {
    pf::TimedNotice(ctx.kit(), ctx.language.Format(text_id::kTaglineListMissing, source.substr(1)),
                    kNoticeSeconds);
    return std::nullopt;
  }
  // Only the remaining positive results mean that a line was picked.
  if (result <= 0 || result == config::kPickLeft) return std::nullopt;
  return chosen;
}

std::string TaglineLine(std::string_view tagline, const MacroContext& macros,
                        const platform::DateTime& now) {
  return ExpandMacros("... " + std::string(tagline), macros, now);
}

std::string StolenTaglineFile(const config::ConfigRecord& config, std::string_view startup_path) {
  std::string name = config.Get(config::kFileNameOfStolenTags);
  if (name.empty()) name = "STOLEN.LIS";
  // A name with a "/" is taken as a path of its own and returned unchanged.
  if (name.find('/') != std::string::npos) return name;
  std::string dir = config.Get(config::kPondraSystemPath);
  if (dir.empty()) dir = std::string(startup_path);
  return pf::WithTrailingSlash(dir) + name;
}

std::optional<std::string> StealTagline(OutboundContext& ctx, std::string_view screen_line) {
  std::string_view line = platform::TrimControlsAndBlanks(screen_line);
  // Trimmed a second time because a blank usually follows the dots: "... Hi" gives "Hi".
  if (line.substr(0, 3) == "...") line = platform::TrimControlsAndBlanks(line.substr(3));
  if (line.empty()) return std::nullopt;
  const std::string file = StolenTaglineFile(ctx.config, ctx.lists.files.startup_path);
  std::string contents;
  {
    // The inner block closes the file before it is rewritten below. A missing file reads as empty
    // and so starts a new list.
    std::ifstream in(file, std::ios::binary);
    contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // A last line without a line end is closed first, or the new tagline would be joined to it.
  if (!contents.empty() && contents.back() != '\n') contents += "\r\n";
  contents += std::string(line) + "\r\n";
  // A file that cannot be written still leaves the tagline pending.
  intake::WriteFileSafely(
      file, std::span(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()));
  ctx.stolen_tagline.text = std::string(line);
  return file;
}

}  // namespace poread::outbound
